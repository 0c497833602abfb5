/*
 * Fills the test database with a small organisation by writing rows straight into the tables, so a
 * test can start from states the services would refuse to create. Rows that refer to each other
 * are tied by code, and hold() also updates the post and staff rows, so those must exist first.
 * Only moveInto goes through the holding service. The two readers at the end fetch a single value
 * for checks.
 */
#include "OrgFixture.h"

#include "organisation/PostHoldings.h"

#include <thread>

void OrgTest::deptCategory(const QString& code, const QString& name)
{
    db().exec(QStringLiteral("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称, 起始日期) VALUES (?, ?, ?)"),
              {code, name, QDate(2020, 1, 1)});
}

void OrgTest::postCategory(const QString& code, const QString& name, const QString& remark)
{
    // An empty remark is written as Null.
    db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 备注) VALUES (?, ?, ?)"),
              {code, name, remark.isEmpty() ? QVariant() : QVariant(remark)});
}

void OrgTest::employeeCategory(const QString& code, const QString& name, const QString& ruleCode)
{
    db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称, 类别码) VALUES (?, ?, ?)"),
              {code, name, ruleCode.isEmpty() ? QVariant() : QVariant(ruleCode)});
}

void OrgTest::dept(const QString& code, const QString& superior, qint64 position, int quota, const QString& category)
{
    // The level is 0 even under a superior, so tests that depend on levels set them afterwards. A
    // negative quota is stored as Null, meaning none was given.
    db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 级别, 编制人数, 起始日期, "
                             "显示协调位置) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {code, QStringLiteral("部门") + code, category, 0, quota < 0 ? QVariant() : QVariant(quota),
               QDate(2020, 1, 1), position});
    link(code, superior, at(2020, 1, 1));
}

void OrgTest::link(const QString& code, const QString& superior, const QDateTime& start, const QDateTime& end)
{
    // The default end is an invalid date, stored as Null, which marks the link as open.
    db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期, 终止日期) VALUES (?, ?, ?, ?)"),
              {code, superior, start, end.isValid() ? QVariant(end) : QVariant()});
}

void OrgTest::post(const QString& code, const QString& dept, const QString& category, const QString& name, bool head)
{
    // The serial number comes from the code: 0001 gives 1, and a code that is not a number gives
    // 0.
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期, 部门主管) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {code, code.toInt(), name, dept, category, QDate(2020, 1, 1), head ? 1 : 0});
}

void OrgTest::employee(const QString& staffNo, const QString& category)
{
    db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES (?, ?, ?)"),
              {staffNo, QStringLiteral("员工") + staffNo, category});
}

void OrgTest::hold(const QString& staffNo, const QString& post, bool main, const QDate& start)
{
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, ?, ?)"),
              {post, staffNo, main ? 1 : 0, start});
    // The post names its holder whether the holding is main or part-time; the staff record names
    // only the main post.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {staffNo, post});
    if (main)
        db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = ? WHERE 工号 = ?"), {post, staffNo});
}

// The employee needs an open holding beforehand, since the first one found is the one transferred.
// All the work runs on the connection passed in, not on db().
void OrgTest::moveInto(Database& on, const QString& staffNo, const QString& post)
{
    PostHoldings::StartRequest into;
    into.staffNo = staffNo;
    into.post = post;
    into.main = true;
    into.start = QDate(2024, 3, 1);
    Transaction t(on);
    PostHoldings::Transfer(on, PostHoldings::OpenHoldingsOfEmployee(on, staffNo).front(), into, stamp());
    t.commit();
}

int OrgTest::count(const QString& sql, const SqlParams& params)
{
    // A Null value reads as 0.
    return db().scalar(sql, params).toInt();
}

QString OrgTest::text(const QString& sql, const SqlParams& params)
{
    return TextOf(db().scalar(sql, params));
}
