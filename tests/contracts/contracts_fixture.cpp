/*
 * Builds the rows and process state that the contract tests start from, and gives them short
 * helpers over the contract tables. SetUp fixes the clock, inserts the organisation and logs in on
 * P1; TearDown drops that login and clock again. The helpers write contracts and paths with direct
 * SQL, so a test can put a contract in a chosen state without running the engine's own checks. A
 * test that submits a contract for 类别1 has to call setPath first.
 */
#include "ContractsFixture.h"

#include "support/ProcessState.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"

#include <thread>

namespace {

// Any post other than P3 falls to D1, so a further post in D2 needs its own case here.
QString deptOf(const QString& post)
{
    return post == u"P3" ? QStringLiteral("D2") : QStringLiteral("D1");
}

} // namespace

void ContractsTest::SetUp()
{
    DbTest::SetUp();
    SetClockForTests(now());
    Database& d = db();
    for (const char* c : {"1", "2", "3"})
        d.exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES (?, ?)"),
               {QString::fromUtf8(c), QStringLiteral("类别") + QString::fromUtf8(c)});
    for (const char* dept : {"D1", "D2"})
        d.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES (?, ?)"),
               {QString::fromUtf8(dept), QStringLiteral("部门") + QString::fromUtf8(dept)});
    const struct {
        const char* post;
        const char* name;
        const char* staff;
    } posts[] = {{"P1", "人事主管", "E1"}, {"P2", "文员", "E2"}, {"P3", "经理", "E3"}};
    int serial = 1;
    for (const auto& p : posts) {
        const QString post = QString::fromUtf8(p.post);
        const QString staff = QString::fromUtf8(p.staff);
        d.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 工号) VALUES (?, ?, ?, ?, ?)"),
               {post, serial++, QString::fromUtf8(p.name), deptOf(post), staff});
        d.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 岗位编号) VALUES (?, ?, '类别1', ?)"),
               {staff, QStringLiteral("员工") + staff, post});
    }
    d.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('E8', '员工E8', '类别2')"));
    d.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('E9', '员工E9', '类别3')"));
    // L3 gets a settings row and a category link but no step rows, so a lookup for 类别3 finds a
    // path with an empty step list, which differs from finding no path.
    d.exec(QStringLiteral("INSERT INTO 员工合同信息审批路径设置 (审批路径代号, 审批路径名称, 单级流转) VALUES ('L3', '无环节', 1)"));
    d.exec(QStringLiteral("INSERT INTO 员工合同信息审批路径对应员工类别 (审批路径代号, 员工类别代号) VALUES ('L3', '3')"));
    for (const char* t : {"固定期限", "无固定期限"})
        d.exec(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES ('合同类型', ?)"), {QString::fromUtf8(t)});
    d.exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D1', 'P1')"));
    loginAs(QStringLiteral("P1"));
}

void ContractsTest::TearDown()
{
    // The user and the clock are held outside the fixture object, so without this reset they would
    // carry over into the next test of the same process.
    TestProcessState::CloseWindows();
    ClearCurrentUser();
    SetClockForTests({});
    DbTest::TearDown();
}

void ContractsTest::loginAs(const QString& post)
{
    // Any post but P1 and P2 logs in as E3.
    const QString staff = post == u"P1" ? QStringLiteral("E1") : post == u"P2" ? QStringLiteral("E2") : QStringLiteral("E3");
    SetCurrentUserStrings({staff, QStringLiteral("员工") + staff, deptOf(post), QStringLiteral("部门") + deptOf(post), post,
                           QStringLiteral("岗位") + post});
}

void ContractsTest::setPath(bool singleLevel, const std::vector<std::pair<int, QString>>& steps)
{
    // The key L1 is fixed and nothing is deleted first, so call this once per test. Step numbers
    // are stored as given, in any order.
    db().exec(QStringLiteral("INSERT INTO 员工合同信息审批路径设置 (审批路径代号, 审批路径名称, 单级流转) VALUES ('L1', '路径1', ?)"),
              {singleLevel ? 1 : 0});
    db().exec(QStringLiteral("INSERT INTO 员工合同信息审批路径对应员工类别 (审批路径代号, 员工类别代号) VALUES ('L1', '1')"));
    for (const auto& [n, post] : steps)
        db().exec(QStringLiteral("INSERT INTO 员工合同信息审批路径 (审批路径代号, 审批环节序号, 部门代号, 岗位代号) VALUES ('L1', ?, ?, ?)"),
                  {n, deptOf(post), post});
}

qint64 ContractsTest::contract(const QString& no, const QString& staffNo, const QDate& start, const QDate& end)
{
    // The signing date repeats the start date. The submission and approval columns are left out,
    // and nothing here checks that the employee exists.
    return db().insert(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, 劳动合同类型) "
                                      "VALUES (?, ?, ?, ?, ?, '固定期限')"),
                       {no, staffNo, start, end, start});
}

void ContractsTest::approve(qint64 id, const QVariant& terminated)
{
    // Writes the outcome only, with no path snapshot or step rows. A null end leaves the contract
    // 履行中, while any date makes it 已结束履行.
    db().exec(QStringLiteral("UPDATE 员工合同信息 SET 提交日期 = ?, 流转结束日期 = ?, 通过 = 1, 合同中止日期 = ? WHERE ID = ?"),
              {QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 2), QTime(8, 0)), terminated, id});
}

int ContractsTest::count(const QString& sql, const SqlParams& params)
{
    return db().scalar(sql, params).toInt();
}

QString ContractsTest::status(qint64 id)
{
    // The result is dereferenced unchecked, so the id must belong to a stored contract.
    return LoadContract(db(), id)->status();
}

Approver ContractsTest::approver(const QString& post) const
{
    // The name 审批人P1 differs from the post holder's 员工E1, which lets a test see whether a step
    // shows the holder or the person who decided.
    return {deptOf(post), post, QStringLiteral("审批人") + post};
}

