// Pending hires and record changes, their submission along the approval paths, and regularisation.
#include "browser_fixture.h"

#include "staff/ApprovalSubmission.h"
#include "staff/browser_approvals.h"
#include "shell/ClerkUser.h"

#include <gtest/gtest.h>

namespace {

// The value of 类型 in 员工档案Temp. It decides where the steps of an item go: a hire's to 员工录用审批, a
// change's to 员工档案信息修改审批.
const QString kHire = QStringLiteral("员工录用");
const QString kChange = QStringLiteral("档案信息修改");

// Department 0102 has the head post P-HEAD, held by 8001, and 0103 has no head. P-A, P-M and P-T
// belong to the categories 01, 02 and 03, and it is the category that decides whether an item goes
// to the head or along a path. No path is set here: a test that needs one adds it, and several
// rely on its absence.
class BrowserApprovalsTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        positionCategory("03", "技术", true, false);  // head step for hires only
        headOffice();
        dept("0103", "无主管部", "01");
        post("P-A", "0102", "操作工", "01");
        post("P-M", "0102", "主管助理", "02");
        post("P-T", "0102", "技术员", "03");
        post("P-HEAD", "0102", "部门经理", "02", true);
        post("P-HR1", "0101", "人事审核");
        post("P-HR2", "0101", "人事经理");
        person("8001", "经理甲");
        hold("P-HEAD", "8001");
        logIn("7001", "0102", "P-A");
    }

    // Writes the item straight into the table, so a test can put it in any state. The defaults
    // describe one never submitted: no dates, not returned, no result. The ID it returns is what
    // the step tables and the _temp tables keep as TempID.
    qint64 staged(const QString& type, const QString& staffNo, const QString& name, const QString& postCode,
                  const QString& submitDept = "0102", const QVariant& submittedAt = {}, const QVariant& decidedAt = {},
                  int returned = 0, const QVariant& agreed = {})
    {
        // The submitting department is bound twice, for 提交部门 and for 部门, so the order of the
        // values must follow the column list exactly.
        return db().insert("INSERT INTO 员工档案Temp (类型, 工号, 姓名, 员工类别, 提交部门, 岗位编号, 部门, 提交时间, 审批日期, "
                           "退回管理处, 审批结果) VALUES (?, ?, ?, '正式工', ?, ?, ?, ?, ?, ?, ?)",
                           {type, staffNo, name, submitDept, postCode, submitDept, submittedAt, decidedAt, returned, agreed});
    }

    // The table name is put into the text because a placeholder can stand for a value but not for
    // a table.
    int steps(const QString& table, qint64 itemId)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TempID = ?").arg(table), {itemId});
    }

    // What an approver does on a return: the step and the item are marked.
    void returnItem(const QString& stepTable, const QString& itemTable, qint64 itemId)
    {
        // Steps already decided have an 审批日期 and are passed over, so just the open step is marked.
        // The item table differs by flow: 员工档案Temp for hires and changes, 员工档案 for regularisation,
        // where TempID is the ID of the employee's record.
        db().exec(QStringLiteral("UPDATE %1 SET 退回 = 1, 退回日期 = ?, 退回原因 = '资料不全' WHERE TempID = ? AND 审批日期 IS NULL")
                      .arg(stepTable),
                  {today(), itemId});
        db().exec(QStringLiteral("UPDATE %1 SET 退回管理处 = 1 WHERE ID = ?").arg(itemTable), {itemId});
    }
};

struct RuleCase {
    const char* what;
    ApprovalFlow flow;
    const char* post;
    const char* submitterDept;
    int stepNo;             // -1: refused
    // Holds the expected department code or, where stepNo is -1, the exact refusal message.
    const char* deptOrMessage;
    const char* postCode;
};

// Each case runs on the same paths and posts, so two cases that differ in flow, post or department
// show the effect of that one input. Where a category has a path of its own, it names another post
// than the default path, so that the result tells which was used.
class FirstStepRuleTest : public BrowserApprovalsTest, public ::testing::WithParamInterface<RuleCase> {
protected:
    void SetUp() override
    {
        BrowserApprovalsTest::SetUp();
        // Default path starting at 2; a path for category 01; none for 02 and 03.
        pathStep("员工录用审批路径", "999", 3, "0101", "P-HR2");
        // Step 3 was entered before step 2, so the lookup has to go by the lowest number and not
        // by the first row stored.
        pathStep("员工录用审批路径", "999", 2, "0101", "P-HR1");
        pathStep("员工录用审批路径", "01", 1, "0101", "P-HR2");
        pathStep("员工信息修改审批路径", "01", 1, "0101", "P-HR1");
        pathStep("员工信息修改审批路径", "03", 1, "0101", "P-HR2");
        pathStep("员工转正审批路径", "999", 1, "0101", "P-HR1");
        // An ended head post in 0103 does not count.
        post("P-OLDHEAD", "0103", "前经理", "02", false);
        // Makes the post a head post and ends it on 2023-01-01 in one statement. An item sent from
        // 0103 must still be refused for want of a head.
        db().exec("UPDATE 岗位信息new SET 部门主管 = 1, 终止日期 = ? WHERE 岗位代号 = 'P-OLDHEAD'",
                  {QDateTime(QDate(2023, 1, 1), QTime(0, 0))});
    }
};

// One body serves both outcomes: an expected refusal that yields a step fails at the first ASSERT,
// and an expected step that is refused fails in the handler, which prints the message received.
TEST_P(FirstStepRuleTest, HeadPostOrFirstPathStep)
{
    const RuleCase& c = GetParam();
    try {
        const FirstApprovalStep step =
            FindFirstApprovalStep(db(), c.flow, QString::fromUtf8(c.post), QString::fromUtf8(c.submitterDept));
        ASSERT_GE(c.stepNo, 0) << c.what << ": expected a refusal";
        EXPECT_EQ(step.stepNo, c.stepNo) << c.what;
        EXPECT_EQ(step.deptCode, QString::fromUtf8(c.deptOrMessage)) << c.what;
        EXPECT_EQ(step.postCode, QString::fromUtf8(c.postCode)) << c.what;
    } catch (const AppError& e) {
        ASSERT_LT(c.stepNo, 0) << c.what << ": refused with " << e.what();
        EXPECT_EQ(e.message(), QString::fromUtf8(c.deptOrMessage)) << c.what;
    }
}

// Step 0 stands for the head post, and a path keeps its own numbering, so the default hire path
// starts at 2. For P-T, of category 03, a hire goes to P-HEAD as step 0 while a change takes path
// step 1 at P-HR2. The head is sought in the submitter's department, not in that of the post: P-M
// lies in 0102, yet sent from 0103 it is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStepRuleTest,
    ::testing::Values(
        RuleCase{"no post: lowest step of '999', its own number", ApprovalFlow::Hire, "", "0102", 2, "0101", "P-HR1"},
        RuleCase{"no post and no '999' path", ApprovalFlow::RecordChange, "", "0102", -1, "尚未设置审批路径，暂时不能提交", ""},
        RuleCase{"no post: '999' path of the flow", ApprovalFlow::Regularisation, "", "0102", 1, "0101", "P-HR1"},
        RuleCase{"category path", ApprovalFlow::Hire, "P-A", "0102", 1, "0101", "P-HR2"},
        RuleCase{"category without a path does not fall back", ApprovalFlow::Regularisation, "P-A", "0102", -1,
                 "尚未设置审批路径，暂时不能提交", ""},
        RuleCase{"head flag: the submitter's head post, without a path", ApprovalFlow::Hire, "P-M", "0102", 0, "0102",
                 "P-HEAD"},
        RuleCase{"hire flag only: a change follows the path", ApprovalFlow::RecordChange, "P-T", "0102", 1, "0101",
                 "P-HR2"},
        RuleCase{"hire flag only: a hire goes to the head", ApprovalFlow::Hire, "P-T", "0102", 0, "0102", "P-HEAD"},
        RuleCase{"no open head post in the submitter's department", ApprovalFlow::RecordChange, "P-M", "0103", -1,
                 "尚未设置您所在部门谁是主管，暂时不能提交", ""},
        RuleCase{"unknown post", ApprovalFlow::Hire, "P-NONE", "0102", -1, "该岗位不存在或没有岗位类别，暂时不能提交", ""}));

// A step is addressed to a post, not to a person. A vacant head post therefore takes the item and
// does not turn the submission down.
TEST_F(BrowserApprovalsTest, HeadPostWithoutHolderIsStillTheFirstStep)
{
    db().exec("UPDATE 岗位信息new SET 工号 = NULL WHERE 岗位代号 = 'P-HEAD'");
    const FirstApprovalStep step = FindFirstApprovalStep(db(), ApprovalFlow::Hire, "P-M", "0102");
    EXPECT_EQ(step.postCode, QStringLiteral("P-HEAD"));
}

// P-M goes to the head, so no path is needed and the step has number 0. Besides the step, the
// submission date is checked, since a later submission is judged by the state of the item.
TEST_F(BrowserApprovalsTest, SubmissionWritesTheFirstStepAndStampsTheItem)
{
    const qint64 hire = staged(kHire, "LS-000001", "新人", "P-M");
    EXPECT_EQ(SubmitStagedItem(db(), hire, "0102", today()), SubmissionKind::First);
    const auto step = db().row("SELECT * FROM 员工录用审批 WHERE TempID = ?", {hire});
    ASSERT_TRUE(step);
    EXPECT_EQ(step->integer(u"序号"), 0);
    EXPECT_EQ(step->text(u"部门"), QStringLiteral("0102"));
    EXPECT_EQ(step->text(u"岗位"), QStringLiteral("P-HEAD"));
    EXPECT_EQ(step->integer(u"退回"), 0);
    EXPECT_TRUE(step->isNull(u"审批日期"));
    EXPECT_EQ(DateOf(value("SELECT 提交时间 FROM 员工档案Temp WHERE ID = ?", {hire})), today());
    // The ID is looked up in the other flow's table too, because a step written there would count
    // for a record change.
    EXPECT_EQ(steps("员工档案信息修改审批", hire), 0) << "a hire's steps go to the hire table";
}

// The path is looked up for category 01, and none is set in this test. The refusal has to leave
// the item without a submission date, or it would look as if it were in approval with no step to
// decide.
TEST_F(BrowserApprovalsTest, RefusedSubmissionWritesNothing)
{
    const qint64 change = staged(kChange, "1001", "张三", "P-A");  // no path for changes of category 01 here
    try {
        SubmitStagedItem(db(), change, "0102", today());
        FAIL() << "refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kNoPathMessage);
    }
    EXPECT_TRUE(value("SELECT 提交时间 FROM 员工档案Temp WHERE ID = ?", {change}).isNull());
    EXPECT_EQ(steps("员工档案信息修改审批", change), 0);
}

TEST_F(BrowserApprovalsTest, SecondWorkstationSubmittingTheSameItemChangesNothing)
{
    const qint64 change = staged(kChange, "1001", "张三", "P-M");
    auto other = openSecondConnection();
    EXPECT_EQ(SubmitStagedItem(db(), change, "0102", today()), SubmissionKind::First);
    try {
        // Sent with the next day's date, so that an overwritten stamp would show in the last check
        // even if no second step were written.
        SubmitStagedItem(*other, change, "0102", today().addDays(1));
        FAIL() << "already submitted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kStateChangedMessage);
    }
    EXPECT_EQ(steps("员工档案信息修改审批", change), 1);
    EXPECT_EQ(DateOf(value("SELECT 提交时间 FROM 员工档案Temp WHERE ID = ?", {change})), today());
}

TEST_F(BrowserApprovalsTest, OtherDepartmentsItemsAreNotSubmitted)
{
    // P-M has a head to go to in 0102, so the refusal cannot come from a missing first step. It
    // comes from the item, which belongs to 0101.
    const qint64 change = staged(kChange, "1001", "张三", "P-M", "0101");
    EXPECT_THROW(SubmitStagedItem(db(), change, "0102", today()), AppError);
    EXPECT_EQ(steps("员工档案信息修改审批", change), 0);
}

// The super user has no department: his items carry the record's, and he keeps those of every department.
TEST_F(BrowserApprovalsTest, TheSuperUserKeepsTheItemsOfEveryDepartment)
{
    // For an ordinary clerk his own department, 0102, wins over the record's 0101. For the super
    // user the record's is taken.
    EXPECT_EQ(SubmittingDepartment(CurrentClerkUser(), "0101"), QStringLiteral("0102"));
    EXPECT_EQ(KeptSubmitterDepartment(CurrentClerkUser()), std::optional<QString>("0102"));
    // Changes the login for the rest of the test, so the ordinary clerk's answers have to be
    // checked before it.
    UseSuperUserLogin();
    EXPECT_EQ(SubmittingDepartment(CurrentClerkUser(), "0101"), QStringLiteral("0101"));
    // No value means no filter by department; the calls below pass it on to the list, the
    // submission and the deletion.
    EXPECT_EQ(KeptSubmitterDepartment(CurrentClerkUser()), std::nullopt);

    pathStep("员工录用审批路径", "01", 1, "0101", "P-HR1");
    const qint64 own = staged(kHire, "LS-000001", "甲", "P-A");
    const qint64 other = staged(kHire, "LS-000002", "乙", "P-A", "0101");
    const qint64 third = staged(kHire, "LS-000003", "丙", "P-A", "0103");
    QList<qint64> ids;
    for (const SqlRow& r : LoadPendingItems(db(), KeptSubmitterDepartment(CurrentClerkUser()), today()))
        ids << r.integer(u"ID");
    EXPECT_EQ(ids, (QList<qint64>{own, other, third}));
    EXPECT_EQ(SubmitStagedItem(db(), other, KeptSubmitterDepartment(CurrentClerkUser()), today()), SubmissionKind::First);
    DeletePendingItem(db(), third, KeptSubmitterDepartment(CurrentClerkUser()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案Temp WHERE ID = ?", {third}), 0);
}

TEST_F(BrowserApprovalsTest, ResubmissionReopensTheReturnedStepAndAddsNone)
{
    pathStep("员工信息修改审批路径", "01", 1, "0101", "P-HR1");
    const qint64 change = staged(kChange, "1001", "张三", "P-A");
    // Dated ten days back, so that the renewed date after the resubmission can be told from the
    // first one.
    SubmitStagedItem(db(), change, "0102", today().addDays(-10));
    // The first step agreed, the second returned the item.
    db().exec("UPDATE 员工档案信息修改审批 SET 审批日期 = ?, 同意 = 1 WHERE TempID = ?", {today().addDays(-5), change});
    // The second step is written by hand, as open. returnItem then marks this one alone, because
    // the first already has a decision date.
    db().exec("INSERT INTO 员工档案信息修改审批 (TempID, 序号, 部门, 岗位) VALUES (?, 2, '0101', 'P-HR2')", {change});
    returnItem("员工档案信息修改审批", "员工档案Temp", change);

    auto other = openSecondConnection();
    // A resubmission goes on at the step that returned the item. The count stays at 2, and the
    // agreement given at step 1 is not asked for again.
    EXPECT_EQ(SubmitStagedItem(db(), change, "0102", today()), SubmissionKind::Resubmission);
    EXPECT_EQ(steps("员工档案信息修改审批", change), 2);
    const auto last = db().row("SELECT * FROM 员工档案信息修改审批 WHERE TempID = ? AND 序号 = 2", {change});
    EXPECT_EQ(last->integer(u"退回"), 0);
    EXPECT_TRUE(last->isNull(u"退回日期"));
    // The reason outlives the return, so the approver can still see what he had asked for.
    EXPECT_EQ(last->text(u"退回原因"), QStringLiteral("资料不全"));
    const auto item = db().row("SELECT * FROM 员工档案Temp WHERE ID = ?", {change});
    EXPECT_EQ(item->integer(u"退回管理处"), 0);
    EXPECT_EQ(item->date(u"提交时间"), today());
    // The item is now submitted and no longer marked as returned, so a second workstation finds
    // nothing it could resubmit.
    EXPECT_THROW(SubmitStagedItem(*other, change, "0102", today()), AppError) << "resubmitted already";
}

TEST_F(BrowserApprovalsTest, PendingListKeepsOpenItemsAndThisMonthsOnly)
{
    const QVariant lastMonth(QDate(2024, 2, 10));
    const QVariant thisMonth(QDate(2024, 3, 2));
    staged(kHire, "LS-1", "甲", "", "0102", lastMonth, lastMonth, 0, 1);  // decided last month: hidden
    // Open items have no age limit: sent in February and still undecided, it stays on the March
    // list.
    const qint64 undecided = staged(kHire, "LS-2", "乙", "", "0102", lastMonth);
    // The month of the decision counts, not that of the submission: sent on 02-10 and decided on
    // 03-02, it is shown, whereas the first item, decided on 02-10, is not.
    const qint64 decidedNow = staged(kHire, "LS-3", "丙", "", "0102", lastMonth, thisMonth, 0, 0);
    const qint64 fresh = staged(kChange, "1001", "丁", "");
    staged(kChange, "1002", "戊", "", "0101");  // another department
    QList<qint64> ids;
    for (const SqlRow& r : LoadPendingItems(db(), "0102", today()))
        ids << r.integer(u"ID");
    // The item never submitted comes first although it was stored last. Its date is null, and
    // SQLite and PostgreSQL place nulls at opposite ends by default, so the order must not be left
    // to the engine.
    EXPECT_EQ(ids, (QList<qint64>{fresh, undecided, decidedNow}));
}

TEST_F(BrowserApprovalsTest, PendingRowCellsFollowTheLayout)
{
    const qint64 id = staged(kHire, "LS-000009", "己", "P-A", "0102", QDate(2024, 3, 1), QVariant(), 1);
    db().exec("UPDATE 员工档案Temp SET 岗位薪金 = 1234.5 WHERE ID = ?", {id});
    // The item is submitted and marked as returned, so the result column shows the return and not
    // an open approval.
    const QStringList cells = PendingListCells(*LoadPendingItem(db(), id), 1);
    // An ASSERT, because the checks below index into the list and a shorter one would be read past
    // its end.
    ASSERT_EQ(cells.size(), PendingCol::Count);
    EXPECT_EQ(cells[PendingCol::Type], kHire);
    EXPECT_EQ(cells[PendingCol::Submission], QStringLiteral("提交"));
    EXPECT_EQ(cells[PendingCol::Result], QStringLiteral("退回修改"));
    EXPECT_EQ(cells[PendingCol::Salary], QStringLiteral("1234.50"));
    EXPECT_EQ(cells[PendingCol::PostCode], QStringLiteral("P-A"));
    EXPECT_EQ(cells[PendingCol::Department], QStringLiteral("0102"));
    EXPECT_EQ(cells[PendingCol::StagedId], QString::number(id));
    db().exec("UPDATE 员工档案Temp SET 岗位薪金 = NULL WHERE ID = ?", {id});
    // A missing salary is shown as a plain 0, without the two decimals that 1234.5 gets as
    // 1234.50.
    EXPECT_EQ(PendingListCells(*LoadPendingItem(db(), id), 1)[PendingCol::Salary], QStringLiteral("0"));
}

// A staged hire may already occupy its post under a provisional number, both as holder and as
// planned holder. Deleting the item must clear both columns, or the post would stay taken by
// someone who no longer exists.
TEST_F(BrowserApprovalsTest, DeletingANeverSubmittedHireFreesItsPost)
{
    const qint64 hire = staged(kHire, "LS-000005", "新人", "P-A");
    db().exec("UPDATE 岗位信息new SET 工号 = 'LS-000005', 拟入岗员工编号 = 'LS-000005' WHERE 岗位代号 = 'P-A'");
    db().exec("INSERT INTO 社会关系new_temp (TempID) VALUES (?)", {hire});
    db().exec("INSERT INTO 工作经历new_temp (TempID) VALUES (?)", {hire});
    db().exec("INSERT INTO 教育经历new_temp (TempID, 脱产) VALUES (?, 0)", {hire});
    db().exec("INSERT INTO 操作证New_temp (TempID, 操作证) VALUES (?, '电工证')", {hire});
    // The photo hangs on the staff number and not on TempID, so it needs a deletion of its own,
    // apart from the four _temp tables.
    db().exec("INSERT INTO 员工录用照片 (工号) VALUES ('LS-000005')");
    const qint64 change = staged(kChange, "1001", "张三", "P-A");

    DeletePendingItem(db(), hire, "0102");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案Temp WHERE ID = ?", {hire}), 0);
    for (const char* t : {"社会关系new_temp", "工作经历new_temp", "教育经历new_temp", "操作证New_temp"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TempID = ?").arg(QString::fromUtf8(t)), {hire}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工录用照片"), 0);
    EXPECT_TRUE(value("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P-A'").isNull());
    EXPECT_TRUE(value("SELECT 拟入岗员工编号 FROM 岗位信息new WHERE 岗位代号 = 'P-A'").isNull());

    DeletePendingItem(db(), change, "0102");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案Temp"), 0);
}

TEST_F(BrowserApprovalsTest, DeletingAnItemSubmittedMeanwhileDeletesNothing)
{
    pathStep("员工录用审批路径", "01", 1, "0101", "P-HR1");
    const qint64 hire = staged(kHire, "LS-000006", "新人", "P-A");
    // A row in a dependent table, to show that the refused deletion did not take the details and
    // leave the item behind.
    db().exec("INSERT INTO 社会关系new_temp (TempID) VALUES (?)", {hire});
    auto other = openSecondConnection();
    // Submitted over the second connection, so the deletion meets a state its own side has not
    // seen. It has to test the stored state, or it would remove an item that an approver is to
    // decide.
    SubmitStagedItem(*other, hire, "0102", today());
    try {
        DeletePendingItem(db(), hire, "0102");
        FAIL() << "submitted meanwhile";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kStateChangedMessage);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工档案Temp WHERE ID = ?", {hire}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 社会关系new_temp WHERE TempID = ?", {hire}), 1);
}

// Three steps: one agreed, one returned, and one whose post P-GONE does not exist. The third
// carries a full decision, so nothing but its missing post keeps it off the list.
TEST_F(BrowserApprovalsTest, StepListShowsApproverHolderResultAndReturn)
{
    const qint64 hire = staged(kHire, "LS-7", "新人", "P-M", "0102", QDate(2024, 3, 1));
    db().exec("INSERT INTO 员工录用审批 (TempID, 序号, 部门, 岗位, 审批人, 审批意见, 审批日期, 同意) "
              "VALUES (?, 0, '0102', 'P-HEAD', '经理甲', '同意录用', '2024-03-02', 1)", {hire});
    db().exec("INSERT INTO 员工录用审批 (TempID, 序号, 部门, 岗位, 审批意见, 退回, 退回日期, 退回原因) "
              "VALUES (?, 1, '0101', 'P-HR1', '请补充', 1, '2024-03-03', '缺学历')", {hire});
    db().exec("INSERT INTO 员工录用审批 (TempID, 序号, 部门, 岗位, 审批日期, 同意) "
              "VALUES (?, 2, '0101', 'P-GONE', '2024-03-04', 0)", {hire});
    const std::vector<StepListRow> list = LoadApprovalSteps(db(), ApprovalFlow::Hire, hire);
    ASSERT_EQ(list.size(), 2u) << "a step whose post no longer exists is left out";
    EXPECT_EQ(list[0].approver, QStringLiteral("经理甲"));
    EXPECT_EQ(list[0].result, QStringLiteral("同意"));
    EXPECT_EQ(list[0].deptName, QStringLiteral("生产部"));
    EXPECT_EQ(list[1].approver, QString()) << "a vacant post shows no name";
    // The opinion and the reason for the return are joined without a separator: 请补充 and 缺学历.
    EXPECT_EQ(list[1].opinion, QStringLiteral("请补充缺学历"));
    EXPECT_EQ(list[1].result, kReturnedStepText);
    EXPECT_TRUE(list[1].returned);
}

// Four fields are set on the staged side to what the live record holds or nearly so; a difference
// remains in the phone number, 138 against 139, and in the probation flag, 1 against 0. The equal
// salary of 3000 must not appear.
TEST_F(BrowserApprovalsTest, ComparisonListsOnlyDifferingFields)
{
    const qint64 id = person("1001", "张三");
    db().exec("UPDATE 员工档案 SET 试用期 = 0, 岗位薪金 = 3000, 手机号码 = '139' WHERE ID = ?", {id});
    const qint64 change = staged(kChange, "1001", "张三", "");
    db().exec("UPDATE 员工档案Temp SET 性别 = '男', 入职日期 = '2021-01-01', 试用期 = 1, 岗位薪金 = 3000, 手机号码 = '138' "
              "WHERE ID = ?", {change});
    const std::vector<ComparisonLine> lines = CompareRecordChange(db(), change);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].label, QStringLiteral("手机号码"));
    EXPECT_EQ(lines[0].staged, QStringLiteral("138"));
    EXPECT_EQ(lines[0].live, QStringLiteral("139"));
    // The flag is compared as stored but shown as 是 or 否, and it comes after the phone number: the
    // lines have an order of their own.
    EXPECT_EQ(lines[1].label, QStringLiteral("试用期"));
    EXPECT_EQ(lines[1].staged, QStringLiteral("是"));
    EXPECT_EQ(lines[1].live, QStringLiteral("否"));
}

// Regularisation works on the live record: submission date, decision and return mark stand in 员工档案
// itself, and the steps carry that record's ID as TempID. So steps() and returnItem() take a
// record ID here, not that of a staged item.
class RegularisationTest : public BrowserApprovalsTest {
protected:
    void SetUp() override
    {
        BrowserApprovalsTest::SetUp();
        pathStep("员工转正审批路径", "01", 1, "0101", "P-HR1");
        probation = onProbation("6001", "试用甲", "P-A");
    }

    // Sets up what the list asks for: an open holding, the probation flag and an end date. Tests
    // of the listing take one of these away.
    qint64 onProbation(const QString& staffNo, const QString& name, const QString& postCode)
    {
        const qint64 id = person(staffNo, name);
        hold(postCode, staffNo);
        db().exec("UPDATE 员工档案 SET 试用期 = 1, 试用期截止日期 = '2024-04-30' WHERE ID = ?", {id});
        return id;
    }

    RegularisationSubmission item(qint64 id) const
    {
        return {id, QStringLiteral("表现良好"), QDate(2024, 5, 1)};
    }

    // Lists for department 0102 alone; the super user's test therefore loads its list itself.
    QList<qint64> listed()
    {
        QList<qint64> ids;
        for (const ProbationRow& r : LoadProbationList(db(), "0102", today()))
            ids << r.recordId;
        return ids;
    }

    qint64 probation = 0;
};

// The super user keeps every department's probationers; the first step follows the post's department.
TEST_F(RegularisationTest, TheSuperUserListsAndSubmitsEveryDepartmentsProbationers)
{
    // Of category 01 like P-A, but in 0103, so a list limited to the clerk's own department would
    // miss its holder.
    post("P-S", "0103", "销售", "01");
    const qint64 sales = onProbation("6009", "销售乙", "P-S");
    UseSuperUserLogin();
    QList<qint64> ids;
    for (const ProbationRow& r : LoadProbationList(db(), KeptSubmitterDepartment(CurrentClerkUser()), today()))
        ids << r.recordId;
    // Asks for membership alone, so the order of the two is left open.
    EXPECT_TRUE(ids.contains(probation) && ids.contains(sales)) << ids.size();
    EXPECT_EQ(SubmitRegularisation(db(), item(probation), KeptSubmitterDepartment(CurrentClerkUser()), today()), SubmissionKind::First);
    EXPECT_EQ(steps("员工转正审批", probation), 1);
}

// Each of the first three people fails a single condition: no post, no end of probation, already
// regular. The fourth sits in another department, and the submitting department on his record
// brings him onto the list.
TEST_F(RegularisationTest, ListingRules)
{
    const qint64 noPost = person("6002", "无岗");
    db().exec("UPDATE 员工档案 SET 试用期 = 1, 试用期截止日期 = '2024-04-30' WHERE ID = ?", {noPost});
    const qint64 noEnd = onProbation("6003", "无截止", "P-M");
    db().exec("UPDATE 员工档案 SET 试用期截止日期 = NULL WHERE ID = ?", {noEnd});
    const qint64 regular = onProbation("6004", "已转正", "P-T");
    db().exec("UPDATE 员工档案 SET 转正日期 = '2024-01-01' WHERE ID = ?", {regular});
    // Post elsewhere, hire submitted by this department: listed.
    const qint64 elsewhere = onProbation("6005", "外派", "P-HR1");
    db().exec("UPDATE 员工档案 SET 提交部门 = '0102' WHERE ID = ?", {elsewhere});
    EXPECT_EQ(listed(), (QList<qint64>{probation, elsewhere}));
    const std::vector<ProbationRow> rows = LoadProbationList(db(), "0102", today());
    EXPECT_TRUE(rows[0].submittable());
    EXPECT_EQ(rows[1].deptName, QStringLiteral("人事部"));
    EXPECT_EQ(rows[0].cells(1).size(), ProbationCol::Count);
}

// The proposed date goes to 拟转正日期 and 转正日期 stays null. Written there at once, it would make him
// regular before anyone agreed, and the list would drop him.
TEST_F(RegularisationTest, SubmissionKeepsTheDateAsideUntilAgreed)
{
    EXPECT_EQ(SubmitRegularisation(db(), item(probation), "0102", today()), SubmissionKind::First);
    const auto staff = db().row("SELECT * FROM 员工档案 WHERE ID = ?", {probation});
    EXPECT_TRUE(staff->isNull(u"转正日期"));
    EXPECT_EQ(staff->date(u"拟转正日期"), QDate(2024, 5, 1));
    EXPECT_EQ(staff->text(u"试用情况"), QStringLiteral("表现良好"));
    EXPECT_EQ(staff->date(u"提交时间"), today());
    const auto step = db().row("SELECT * FROM 员工转正审批 WHERE TempID = ?", {probation});
    EXPECT_EQ(step->integer(u"序号"), 1);
    EXPECT_EQ(step->text(u"岗位"), QStringLiteral("P-HR1"));
    EXPECT_THROW(SubmitRegularisation(db(), item(probation), "0102", today()), AppError) << "in approval";
}

TEST_F(RegularisationTest, ReturnedEmployeeStaysListedAndIsResubmitted)
{
    // Forty days back puts the submission in an earlier month, so he is listed because he was
    // returned and not because the submission is recent.
    SubmitRegularisation(db(), item(probation), "0102", today().addDays(-40));  // last month
    returnItem("员工转正审批", "员工档案", probation);
    EXPECT_EQ(listed(), QList<qint64>{probation}) << "returned: still listed after a rebuild";
    const std::vector<ProbationRow> rows = LoadProbationList(db(), "0102", today());
    EXPECT_EQ(rows[0].state.result, kReturned);
    EXPECT_TRUE(rows[0].submittable());

    RegularisationSubmission again = item(probation);
    // A different text, so that the check on 试用情况 below can tell whether the resubmission stored
    // it.
    again.evaluation = QStringLiteral("已补充");
    EXPECT_EQ(SubmitRegularisation(db(), again, "0102", today()), SubmissionKind::Resubmission);
    EXPECT_EQ(steps("员工转正审批", probation), 1);
    const auto staff = db().row("SELECT * FROM 员工档案 WHERE ID = ?", {probation});
    EXPECT_EQ(staff->integer(u"退回管理处"), 0);
    EXPECT_EQ(staff->date(u"提交时间"), today());
    EXPECT_EQ(staff->text(u"试用情况"), QStringLiteral("表现良好")) << "a resubmission stores no new evaluation";
    EXPECT_EQ(db().row("SELECT 退回 FROM 员工转正审批 WHERE TempID = ?", {probation})->integer(u"退回"), 0);
}

TEST_F(RegularisationTest, RefusedEmployeeCanBeSubmittedAgain)
{
    // Unlike a return, a refusal closes the step. The next submission counts as a first one and
    // adds a second step beside the refused one.
    SubmitRegularisation(db(), item(probation), "0102", QDate(2024, 1, 10));
    db().exec("UPDATE 员工转正审批 SET 审批日期 = '2024-01-20', 同意 = 0 WHERE TempID = ?", {probation});
    // The decision stands both on the step and on the record. The new submission must clear the
    // record's copy, or the fresh approval would look decided already.
    db().exec("UPDATE 员工档案 SET 审批日期 = '2024-01-20', 审批结果 = 0 WHERE ID = ?", {probation});
    ASSERT_EQ(listed(), QList<qint64>{probation}) << "refused months ago: still listed";
    EXPECT_EQ(SubmitRegularisation(db(), item(probation), "0102", today()), SubmissionKind::First);
    EXPECT_EQ(steps("员工转正审批", probation), 2);
    const auto staff = db().row("SELECT * FROM 员工档案 WHERE ID = ?", {probation});
    EXPECT_TRUE(staff->isNull(u"审批日期"));
    EXPECT_TRUE(staff->isNull(u"审批结果"));
}

TEST_F(RegularisationTest, OneRefusalInAWalkLeavesEveryEmployeeUntouched)
{
    const qint64 second = onProbation("6006", "试用乙", "P-M");  // head step, no head in 0103
    logIn("7001", "0103", "P-X");
    // Both must belong to 0103 as items, or the first submission would be refused as well and
    // there would be nothing to undo.
    db().exec("UPDATE 员工档案 SET 提交部门 = '0103' WHERE ID IN (?, ?)", {probation, second});
    {
        // The first submission succeeds inside this outer transaction and the second is refused.
        // EXPECT_THROW swallows the exception, so it is the end of the block, reached without a
        // commit, that takes the first one back.
        Transaction t(db());
        SubmitRegularisation(db(), item(probation), "0103", today());
        EXPECT_THROW(SubmitRegularisation(db(), item(second), "0103", today()), AppError);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工转正审批"), 0);
    EXPECT_TRUE(value("SELECT 提交时间 FROM 员工档案 WHERE ID = ?", {probation}).isNull());
}

} // namespace
