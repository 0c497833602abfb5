/*
 * Fills the test database with the company data that report tests read, and sets the clock and
 * login they run under. SetUp lets the base class prepare the database first, then pins the time,
 * logs in the super user and adds one post category and one employee category. The helpers write
 * rows straight into the tables and link them by code. Create posts and employees before an open
 * holding, because hold() also updates their rows. TearDown drops the login and the test clock
 * before the base class finishes.
 */
#include "ReportsFixture.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"

void ReportsTest::SetUp()
{
    DbTest::SetUp();
    setToday(today());
    ClearCurrentUser();
    UseSuperUserLogin();
    postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
    // employee() gives new staff the category 正式工 by name, so the category has to exist before a
    // test adds anybody.
    db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('R1', '正式工')"));
}

void ReportsTest::TearDown()
{
    ClearCurrentUser();
    SetClockForTests(QDateTime());
    DbTest::TearDown();
}

void ReportsTest::setToday(const QDate& d)
{
    SetClockForTests(QDateTime(d, QTime(10, 0)));
}

void ReportsTest::dept(const QString& code, const QString& superior, const QString& name, int quota)
{
    // An empty name becomes 部门 plus the code, so department 11 reads 部门11. A negative quota is
    // stored as Null, while 0 stays a real quota of nobody.
    db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 编制人数, 起始日期, 显示协调位置) VALUES (?, ?, ?, ?, ?)"),
              {code, name.isEmpty() ? QStringLiteral("部门") + code : name, quota < 0 ? QVariant() : QVariant(quota),
               QDate(2020, 1, 1), 0});
    db().exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES (?, ?, ?)"),
              {code, superior, QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
}

void ReportsTest::postCategory(const QString& code, const QString& name)
{
    db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES (?, ?)"), {code, name});
}

void ReportsTest::post(const QString& code, const QString& dept, const QString& category)
{
    // The counter is static and runs on through all tests of the process, so a post's 流水号 depends
    // on what ran earlier.
    static int serial = 0;
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {code, ++serial, QStringLiteral("岗位") + code, dept, category, QDate(2020, 1, 1)});
}

void ReportsTest::employee(const QString& staffNo, const QVariantMap& fields)
{
    // These three columns always get a value, and params holds their defaults at the same
    // positions. A field that names one of them replaces the default in place, since an INSERT may
    // not list a column twice.
    QStringList columns{QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("员工类别")};
    SqlParams params{staffNo, QStringLiteral("员工") + staffNo, QStringLiteral("正式工")};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const int i = static_cast<int>(columns.indexOf(it.key()));
        if (i >= 0) {
            params[i] = it.value();
            continue;
        }
        columns << it.key();
        params << it.value();
    }
    db().exec(QStringLiteral("INSERT INTO 员工档案 (%1) VALUES (%2)").arg(columns.join(u','), BoundList(columns.size())),
              params);
}

void ReportsTest::hold(const QString& staffNo, const QString& post, bool main, const QDate& start, const QDate& end)
{
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, ?, ?, ?)"),
              {post, staffNo, main ? 1 : 0, start, end.isValid() ? QVariant(end) : QVariant()});
    // An ended holding is history: it leaves the current holder of the post and the employee's
    // current post as they are.
    if (end.isValid())
        return;
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {staffNo, post});
    if (main)
        db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = ? WHERE 工号 = ?"), {post, staffNo});
}

void ReportsTest::setting(const QString& name, const QVariant& value)
{
    // Deleting first lets a test set the same name twice and still leave one row.
    db().exec(QStringLiteral("DELETE FROM 系统设置表 WHERE 名称 = ?"), {name});
    db().exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)"), {name, value});
}

void ReportsTest::hrRight(const QString& dept, const QString& post)
{
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', ?, ?)"), {dept, post});
}

void ReportsTest::loginAs(const QString& dept, const QString& post)
{
    ClearCurrentUser();
    SetCurrentUserStrings({QStringLiteral("U001"), QStringLiteral("用户"), dept, QStringLiteral("部门") + dept, post,
                           QStringLiteral("岗位") + post});
    // Tests that need this right must set it after loginAs(), which takes it away each time.
    SetHrAuditRight(false);
}
