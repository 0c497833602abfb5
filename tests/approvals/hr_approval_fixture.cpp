/*
 * Seeds a small company into the test database and wraps the approval calls that the HR approval
 * tests repeat. SetUp writes reference rows first, then staff, and logs in the department head;
 * TearDown undoes the user and the clock. The staging helpers create pending rows, the submit
 * helpers send them into a flow, and openStep then finds the step that awaits a decision. They
 * share the database, the test clock and the current user, and the approver helpers repeat codes
 * seeded in SetUp, so a changed code must be changed in both places.
 */
#include "hr_approval_fixture.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"
#include "staff/record_saves.h"
#include "shell/ClerkUser.h"

#include <thread>
#include <utility>

using namespace HrApproval;

namespace {

void exec(Database& db, const QString& sql, const SqlParams& params = {})
{
    db.exec(sql, params);
}

}  // namespace

void HrApprovalTest::SetUp()
{
    // The base setup comes first because the code below already uses the database. The clock is
    // fixed at 09:00 on today(), the same time the approver helpers put into their Approver
    // values.
    DbTest::SetUp();
    SetClockForTests(QDateTime(today(), QTime(9, 0)));
    Database& d = db();
    for (const auto& [code, name] : {std::pair{u"D1", u"人事部"}, std::pair{u"D2", u"业务部"}})
        exec(d, QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 级别, 起始日期) VALUES (?, ?, '01', 0, ?)"),
             {QString::fromUtf16(code), QString::fromUtf16(name), QDate(2020, 1, 1)});
    // 01: path P11 then P12; 02: the head first, then P12; 03: no path of its own.
    exec(d, QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 部门主管审批L, 部门主管审批X) VALUES "
                           "('01', '普通', 0, 0), ('02', '主管审批', 1, 1), ('03', '无路径', 0, 0)"));
    // P21 alone carries the head flag, which makes it the head post of D2. P23 is the only post in
    // category 02 and P25 the only one in 03, so a test picks its path by picking the post.
    const struct {
        const char16_t* code;
        const char16_t* dept;
        const char16_t* category;
        const char16_t* name;
        int head;
    } posts[] = {{u"P11", u"D1", u"01", u"人事专员", 0}, {u"P12", u"D1", u"01", u"人事经理", 0},
                 {u"P21", u"D2", u"01", u"部门经理", 1}, {u"P22", u"D2", u"01", u"业务员", 0},
                 {u"P23", u"D2", u"02", u"主管助理", 0}, {u"P24", u"D2", u"01", u"试用岗", 0},
                 {u"P25", u"D2", u"03", u"临时岗", 0}};
    // Incremented before use, so the posts get serials 1 (P11) to 7 (P25) in the order listed.
    int serial = 0;
    for (const auto& p : posts)
        exec(d, QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期, 部门主管) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf16(p.code), ++serial, QString::fromUtf16(p.name), QString::fromUtf16(p.dept),
              QString::fromUtf16(p.category), QDate(2020, 1, 1), p.head});
    // The three flows get identical paths in their own tables. A table name cannot be a bound
    // parameter, so it goes in through arg while the values stay bound. Category 999 is the path
    // for items without a post; category 03 gets no rows at all.
    for (ApprovalFlow flow : {ApprovalFlow::Hire, ApprovalFlow::RecordChange, ApprovalFlow::Regularisation}) {
        const QString sql = QStringLiteral("INSERT INTO %1 (岗位类别, 序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)").arg(PathTableOf(flow));
        exec(d, sql, {QStringLiteral("01"), 1, QStringLiteral("D1"), QStringLiteral("P11")});
        exec(d, sql, {QStringLiteral("01"), 2, QStringLiteral("D1"), QStringLiteral("P12")});
        exec(d, sql, {QStringLiteral("02"), 1, QStringLiteral("D1"), QStringLiteral("P12")});
        exec(d, sql, {QStringLiteral("999"), 1, QStringLiteral("D1"), QStringLiteral("P11")});
        exec(d, sql, {QStringLiteral("999"), 2, QStringLiteral("D1"), QStringLiteral("P12")});
    }
    // 正式工 numbers "A" + four digits (rule 1); 临时工 has no rule.
    exec(d, QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称, 类别码) VALUES ('1', '正式工', 'A'), ('2', '临时工', NULL)"));
    exec(d, QStringLiteral("INSERT INTO 员工工号编码规则名称 (类别码, 编码类别名称, 编码规则, 流水号位数) VALUES ('A', '正式', 1, '0000')"));
    exec(d, QStringLiteral("INSERT INTO 员工工号编码规则 (类别代码, 流水号, 正式流水号) VALUES ('A', 41, 7)"));

    const struct {
        const char16_t* no;
        const char16_t* name;
        const char16_t* post;
    } staff[] = {{u"A001", u"甲", u"P11"}, {u"B001", u"乙", u"P12"}, {u"H001", u"主管", u"P21"}, {u"E100", u"试用员", u"P24"}};
    // A staff member is stored in three places that must agree: the record, the main-post link and
    // the holder on the post itself. P22, P23 and P25 get no holder here, which leaves them free
    // to hire into.
    for (const auto& s : staff) {
        const QString no = QString::fromUtf16(s.no), post = QString::fromUtf16(s.post);
        exec(d, QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 岗位编号, 入职日期, 手机号码, 复转, 银行帐号, 提交部门) "
                               "VALUES (?, ?, '正式工', ?, ?, '13900000000', '复员', '6222-old', 'D2')"),
             {no, QString::fromUtf16(s.name), post, QDate(2023, 1, 1)});
        exec(d, QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
             {post, no, QDate(2023, 1, 1)});
        exec(d, QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {no, post});
    }
    // Only E100 is put on probation; it ends fifteen days after today(), so a regularisation
    // submitted in a test comes before the end date.
    exec(d, QStringLiteral("UPDATE 员工档案 SET 试用期 = 1, 试用期截止日期 = ? WHERE 工号 = 'E100'"), {QDate(2024, 6, 30)});
    // The strings are positional: staff number, name, department code and name, post code and
    // name. They must match the seeded rows of H001, D2 and P21.
    SetCurrentUserStrings({QStringLiteral("H001"), QStringLiteral("主管"), QStringLiteral("D2"), QStringLiteral("业务部"),
                           QStringLiteral("P21"), QStringLiteral("部门经理")});
}

void HrApprovalTest::TearDown()
{
    // The user and the clock are set through free functions rather than fixture members, so they
    // are undone explicitly, in the reverse order of SetUp.
    ClearCurrentUser();
    SetClockForTests(QDateTime());
    DbTest::TearDown();
}

Approver HrApprovalTest::approverA()
{
    return {QStringLiteral("A001"), QStringLiteral("D1"), QStringLiteral("P11"), QStringLiteral("甲"), QDateTime(today(), QTime(9, 0))};
}

Approver HrApprovalTest::approverB()
{
    return {QStringLiteral("B001"), QStringLiteral("D1"), QStringLiteral("P12"), QStringLiteral("乙"), QDateTime(today(), QTime(9, 0))};
}

Approver HrApprovalTest::head()
{
    return {QStringLiteral("H001"), QStringLiteral("D2"), QStringLiteral("P21"), QStringLiteral("主管"), QDateTime(today(), QTime(9, 0))};
}

qint64 HrApprovalTest::stageHire(const QString& name, const QString& post)
{
    // The row goes in without a staff number, because the provisional number is built from the ID
    // that this insert returns.
    const qint64 id = db().insert(
        QStringLiteral("INSERT INTO 员工档案Temp (类型, 部门, 提交部门, 姓名, 员工类别, 证件名, 身份证号码, 外籍, 岗位编号, 入职日期, "
                       "复转, 开户银行, 银行帐号, 职务职位, 岗位薪金, CzyDH) VALUES ('员工录用', '业务部', 'D2', ?, '正式工', '护照', "
                       "'E12345678', 1, ?, ?, '复员', '工商银行', '6222-1', '经理', 3000, 'H001')"),
        {name, post, QDate(2024, 6, 1)});
    // Pads the ID with zeros to six digits: ID 42 gives LS-000042. A longer ID is not cut.
    const QString provisional = QStringLiteral("LS-%1").arg(id, 6, 10, QChar(u'0'));
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 工号 = ? WHERE ID = ?"), {provisional, id});
    // Both the holder and the intended employee of the post are overwritten, so pass a vacant
    // post; an occupied one would lose its holder.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ?, 拟入岗员工编号 = ? WHERE 岗位代号 = ?"), {provisional, provisional, post});
    return id;
}

void HrApprovalTest::submit(qint64 stagedId)
{
    SubmitStagedItem(db(), stagedId, QStringLiteral("D2"), today());
}

qint64 HrApprovalTest::stageChange(const QString& staffNo, const QHash<QString, QVariant>& changes)
{
    // Staged by the head of D2, whoever is logged in for the test.
    const QStringList user = CurrentUserStrings();
    SetCurrentUserStrings({QStringLiteral("H001"), QStringLiteral("主管"), QStringLiteral("D2"), QStringLiteral("业务部"),
                           QStringLiteral("P21"), QStringLiteral("部门经理")});
    // The result is dereferenced at once, so staffNo must name a stored employee.
    const SqlRow loaded = *StaffRecord::LoadRecordByStaffNo(db(), staffNo);
    StaffRecord::StagedChange c;
    // Starts from all stored fields and lays the changes over them, so fields the test does not
    // mention keep their stored values. The untouched row also goes along as c.loaded.
    c.fields = StaffRecord::FieldsOfRow(loaded);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        c.fields.insert(it.key(), it.value());
    c.staffNo = staffNo;
    c.deptCode = QStringLiteral("D2");
    // Taken from the stored record, not from the changes: a change that moves the employee to
    // another post is still staged under the present one.
    c.postCode = loaded.text(u"岗位编号");
    c.loaded = loaded;
    const qint64 id = StaffRecord::StageRecordChange(db(), CurrentClerkUser(), c);
    SetCurrentUserStrings(user);
    return id;
}

qint64 HrApprovalTest::probationerId()
{
    return value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = 'E100'")).toLongLong();
}

void HrApprovalTest::submitRegularisation(const QDate& proposed)
{
    // The commit is reached only if the submission returns; an exception leaves the function
    // before it.
    Transaction t(db());
    SubmitRegularisation(db(), {probationerId(), QStringLiteral("表现良好"), proposed}, QStringLiteral("D2"), today());
    t.commit();
}

StepRef HrApprovalTest::openStep(ApprovalFlow flow, qint64 itemId)
{
    // A step is open while its decision date is Null. The query has no ordering, so it counts on
    // an item having one open step at a time.
    const QVariant id =
        db().scalar(QStringLiteral("SELECT ID FROM %1 WHERE TempID = ? AND 审批日期 IS NULL").arg(StepTableOf(flow)), {itemId});
    // ASSERT_ macros need a void function, so this only records the failure and the function still
    // returns a StepRef. Read this message first when a later check fails too.
    EXPECT_FALSE(id.isNull()) << "no open step";
    return {flow, IntegerOf(id), itemId};
}

int HrApprovalTest::count(const QString& sql, const SqlParams& params)
{
    return static_cast<int>(IntegerOf(db().scalar(sql, params)));
}

QVariant HrApprovalTest::value(const QString& sql, const SqlParams& params)
{
    return db().scalar(sql, params);
}
