// Resignation, its revocation and the deletion of a record: each all or nothing, with its rights.
#include "browser_fixture.h"

#include "staff/browser_actions.h"

#include <gtest/gtest.h>

namespace {

class BrowserActionsTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        dept("01", "总公司");
        dept("0102", "生产部", "01");
        dept("0103", "销售部", "01");
        post("P-A", "0102", "操作工");
        post("P-B", "0103", "销售员");
        post("P-X", "0103", "空岗");
        employee = person("1001", "张三");
        hold("P-A", "1001", true, QDate(2021, 1, 1));
        hold("P-B", "1001", false, QDate(2022, 6, 1));
        logIn("9001", "0102", "P-HR");
    }

    BrowserActor hr() const
    {
        BrowserActor a;
        a.rights = BrowserRights::Hr;
        a.deptCode = QStringLiteral("0101");
        a.deptBranch = {QStringLiteral("0101")};
        return a;
    }

    BrowserActor departmentUser(const QString& deptCode) const
    {
        BrowserActor a = hr();
        a.rights = BrowserRights::Department;
        a.deptCode = deptCode;
        a.deptBranch = {deptCode};
        return a;
    }

    void memberships()
    {
        for (const char* p : {"P-A", "P-B", "P-X"}) {
            db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 员工编号, 岗位编号) VALUES (1, '1001', ?)", {QString::fromUtf8(p)});
            db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                      "VALUES ('T1', '0102', ?, '1001', '2021-01-01')",
                      {QString::fromUtf8(p)});
        }
    }

    ResignationRequest request(QDate date = QDate(2024, 3, 31)) const
    {
        ResignationRequest r;
        r.recordId = employee;
        r.rowPost = QStringLiteral("P-A");
        r.date = date;
        r.category = QStringLiteral("辞职");
        return r;
    }

    qint64 employee = 0;
};

TEST_F(BrowserActionsTest, ResignationEndsEveryHoldingWithItsLogAndEveryMembership)
{
    memberships();
    contract("HT-1", "1001", QDate(2025, 12, 31));
    contract("HT-2", "1001", QDate(2025, 12, 31), true, false, false);
    ResignationRequest r = request();
    r.explanation = QStringLiteral("个人原因");
    r.attendThisMonth = false;
    RecordResignation(db(), r, hr(), now());

    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = '1001' AND 离岗日期 = ?", {r.date}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位信息new WHERE 工号 = '1001'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 工号 = '1001' AND 日期 = ?", {r.date}), 2)
        << "one log row per ended holding";
    const auto staff = db().row("SELECT * FROM 员工档案 WHERE ID = ?", {employee});
    EXPECT_TRUE(staff->isNull(u"岗位编号"));
    EXPECT_EQ(staff->date(u"离职日期"), r.date);
    EXPECT_EQ(staff->text(u"离职类别"), QStringLiteral("辞职"));
    EXPECT_EQ(staff->text(u"离职原因"), QStringLiteral("个人原因"));
    EXPECT_EQ(DateOf(value("SELECT 合同中止日期 FROM 员工合同信息 WHERE 合同编号 = 'HT-1'")), r.date);
    EXPECT_TRUE(value("SELECT 合同中止日期 FROM 员工合同信息 WHERE 合同编号 = 'HT-2'").isNull()) << "in approval";

    // Attendance ends before the month (last day of February), pay keeps the month (its last day); both
    // ended posts and the row's post; the post he never held keeps its membership.
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 员工考勤部门设置 WHERE 岗位编号 = 'P-B'")), QDate(2024, 2, 29));
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 员工考勤部门设置 WHERE 岗位编号 = 'P-A'")), QDate(2024, 2, 29));
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 岗位编号 = 'P-B'")), r.date);
    EXPECT_TRUE(value("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 岗位编号 = 'P-X'").isNull());
}

TEST_F(BrowserActionsTest, ResignationFailingPartWayWritesNothing)
{
    memberships();
    contract("HT-1", "1001", QDate(2025, 12, 31));
    // The contracts are ended after the holdings and the record: make that statement fail.
    if (TestDb::Engine() == SqlEngine::SQLite) {
        db().exec("CREATE TRIGGER block_contract BEFORE UPDATE ON 员工合同信息 BEGIN SELECT RAISE(ABORT, 'blocked'); END");
    } else {
        db().exec("CREATE FUNCTION block_contract() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'blocked'; END $$ "
                  "LANGUAGE plpgsql");
        db().exec("CREATE TRIGGER block_contract BEFORE UPDATE ON 员工合同信息 FOR EACH ROW EXECUTE FUNCTION block_contract()");
    }
    EXPECT_THROW(RecordResignation(db(), request(), hr(), now()), AppError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位信息new WHERE 工号 = '1001'"), 2);
    EXPECT_EQ(value("SELECT 岗位编号 FROM 员工档案 WHERE ID = ?", {employee}).toString(), QStringLiteral("P-A"));
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {employee}).isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工岗位调动信息"), 0);
}

TEST_F(BrowserActionsTest, ResignationBeforeTheLatestStartIsRefused)
{
    memberships();
    // The part-time holding started after that date.
    try {
        RecordResignation(db(), request(QDate(2022, 1, 31)), hr(), now());
        FAIL() << "refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kResignDateMessage);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NOT NULL"), 0);
}

TEST_F(BrowserActionsTest, ResignationChecksCategoryRightsAndState)
{
    ResignationRequest noCategory = request();
    noCategory.category = QStringLiteral("  ");
    try {
        RecordResignation(db(), noCategory, hr(), now());
        FAIL() << "a category is required";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kResignCategoryMessage);
    }
    EXPECT_THROW(RecordResignation(db(), request(), departmentUser("0104"), now()), AppError) << "not his department";
    RecordResignation(db(), request(), departmentUser("0103"), now());  // his part-time post lies there
    try {
        RecordResignation(db(), request(), hr(), now());
        FAIL() << "resigned twice";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kAlreadyResignedMessage);
    }
}

TEST_F(BrowserActionsTest, UnpostedEmployeeResignsWithTheRowsEmptyPost)
{
    const qint64 id = person("3001", "未岗");
    db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
              "VALUES ('T1', '未入岗员工', '', '3001', '2021-01-01')");
    ResignationRequest r = request();
    r.recordId = id;
    r.rowPost = QString();
    r.payThisMonth = false;
    RecordResignation(db(), r, hr(), now());
    EXPECT_EQ(DateOf(value("SELECT 终止日期 FROM 工资单类型对应员工 WHERE 员工编号 = '3001'")), QDate(2024, 2, 29));
    EXPECT_EQ(DateOf(value("SELECT 离职日期 FROM 员工档案 WHERE 工号 = '3001'")), r.date);
}

TEST_F(BrowserActionsTest, RevocationClearsOnlyTheResignation)
{
    RecordResignation(db(), request(), hr(), now());
    RevokeResignation(db(), employee, QStringLiteral("张三"), hr());
    const auto staff = db().row("SELECT * FROM 员工档案 WHERE ID = ?", {employee});
    EXPECT_TRUE(staff->isNull(u"离职日期"));
    EXPECT_TRUE(staff->isNull(u"离职类别"));
    EXPECT_TRUE(staff->isNull(u"岗位编号")) << "he is now without a post";
    EXPECT_EQ(count("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NULL"), 0) << "nothing is reopened";

    try {
        RevokeResignation(db(), employee, QStringLiteral("张三"), hr());
        FAIL() << "not resigned";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("【张三】还没有离职不能撤销！"));
    }
    const qint64 noCategory = person("4001", "无类别");
    resigned("4001", QDate(2024, 1, 1), QVariant());
    EXPECT_THROW(RevokeResignation(db(), noCategory, QStringLiteral("无类别"), hr()), AppError);
}

TEST_F(BrowserActionsTest, DepartmentUserRevokesOnlyHisDepartmentsResigned)
{
    const qint64 id = person("1002", "李四");
    hold("P-X", "1002");  // last main post in 销售部
    ResignationRequest r = request();
    r.recordId = id;
    r.rowPost = QStringLiteral("P-X");
    RecordResignation(db(), r, hr(), now());
    EXPECT_THROW(RevokeResignation(db(), id, QStringLiteral("李四"), departmentUser("0102")), AppError);
    RevokeResignation(db(), id, QStringLiteral("李四"), departmentUser("0103"));
    EXPECT_TRUE(value("SELECT 离职日期 FROM 员工档案 WHERE ID = ?", {id}).isNull());

    // Whose last post was part-time is in no department's resigned list.
    RecordResignation(db(), request(), hr(), now());
    EXPECT_THROW(RevokeResignation(db(), employee, QStringLiteral("张三"), departmentUser("0103")), AppError);
}

TEST_F(BrowserActionsTest, DeletionOnlyOfNeverPostedRecordsByHr)
{
    const qint64 id = person("5001", "新人");
    for (const char* table : {"社会关系new", "教育经历new", "工作经历new"})
        db().exec(QStringLiteral("INSERT INTO %1 (工号) VALUES ('5001')").arg(QString::fromUtf8(table)));
    db().exec("INSERT INTO 员工照片 (工号) VALUES ('5001')");
    db().exec("INSERT INTO 操作证New (工号, 操作证) VALUES ('5001', '电工证')");
    db().exec("INSERT INTO 奖惩记录 (员工编号, 奖惩名称) VALUES ('5001', '嘉奖')");

    EXPECT_THROW(DeleteStaffRecord(db(), id, departmentUser("0102")), AppError);
    // Renamed on another workstation since the browser listed him: refused, nothing deleted.
    StaffRowRef listed;
    listed.recordId = id;
    listed.staffNo = QStringLiteral("5001");
    listed.name = QStringLiteral("新人");
    db().exec("UPDATE 员工档案 SET 姓名 = ? WHERE ID = ?", {QStringLiteral("改名"), id});
    try {
        DeleteStaffRecord(db(), id, hr(), listed);
        FAIL() << "renamed since listed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kStaffRecordChangedMessage);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = '5001'"), 1);
    listed.name = QStringLiteral("改名");
    DeleteStaffRecord(db(), id, hr(), listed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = '5001'"), 0);
    for (const char* table : {"社会关系new", "教育经历new", "工作经历new", "员工照片"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 工号 = '5001'").arg(QString::fromUtf8(table))), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 操作证New WHERE 工号 = '5001'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 奖惩记录 WHERE 员工编号 = '5001'"), 1);

    // Once held a post, even though left: refused.
    const qint64 left = person("5002", "曾入岗");
    heldBefore("P-X", "5002", QDate(2020, 1, 1), QDate(2020, 6, 30));
    try {
        DeleteStaffRecord(db(), left, hr());
        FAIL() << "held a post";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kPlacedCannotDeleteMessage);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = '5002'"), 1);
}

} // namespace
