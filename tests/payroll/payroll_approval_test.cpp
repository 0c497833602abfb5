// The payroll approval flow: submission, decisions step by step, refusals, races and failures.
#include "payroll_fixture.h"

#include "payroll/PayrollApproval.h"
#include "payroll/PayslipTypeSetup.h"

namespace {

// Drives a payslip through its approval path against a real test database. Each test lays out path
// steps, submits a slip and then decides its open step, reading the results back from the slip,
// its step rows, the inbox and the trail. Submission opens one step row, and each agreement opens
// the next step in force until the last one passes the slip. Later tests cover edits to the path,
// payslip types and scopes, where a save carries the version the screen read and is refused if the
// stored one has changed since.
class PayrollApprovalTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("财务部"));
        dept("D2", QStringLiteral("总经办"));
        post("P1", "D1");
        post("P2", "D1");
        post("P3", "D2");
        type("T");
    }
    // The path steps must be stored before this is called, because submission without a step in
    // force is refused and throws.
    void submit(const QString& slipNo)
    {
        slip(slipNo, "T");
        SubmitPayslipForApproval(db(), slipNo, QDate(2024, 5, 16));
    }
    // Reads the row afresh at each call, so an assertion sees what the last decision stored and
    // not an earlier copy.
    std::optional<SqlRow> slipRow(const QString& no)
    {
        return db().row("SELECT 审批日期, 审批通过, 提交审批日期 FROM 工资单 WHERE 工资单编号 = ?", {no});
    }
};

TEST_F(PayrollApprovalTest, PathWalkedToThePass)
{
    pathStep("T", 1, "D1", "P1");
    pathStep("T", 2, "D1", "P2");
    pathStep("T", 3, "D2", "P3");
    submit("S1");
    EXPECT_EQ(slipRow("S1")->date(u"提交审批日期"), QDate(2024, 5, 16));
    // Only the first step has a row at this point. Rows for steps 2 and 3 appear as the step
    // before each is agreed.
    EXPECT_EQ(steps("S1"), std::vector<int>({1}));
    ASSERT_EQ(PayslipInbox(db(), "D1", "P1").size(), 1u);
    EXPECT_EQ(PayslipInbox(db(), "D1", "P1")[0].text(), QStringLiteral("T工资 S1 (发放日期：10日)"));
    EXPECT_EQ(decide("S1", "D1", "P1", true), DecisionOutcome::NextStep);
    // The inbox lists undecided steps, so P1's entry goes as soon as its step is stamped.
    EXPECT_TRUE(PayslipInbox(db(), "D1", "P1").empty());
    EXPECT_EQ(decide("S1", "D1", "P2", true, QStringLiteral("同意发放")), DecisionOutcome::NextStep);
    // Two of three steps are agreed, yet the slip's own approval date stays Null: it is written
    // with the final outcome, not with each step.
    EXPECT_TRUE(slipRow("S1")->isNull(u"审批日期"));
    EXPECT_EQ(decide("S1", "D2", "P3", true), DecisionOutcome::Passed);
    EXPECT_EQ(steps("S1"), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(slipRow("S1")->integer(u"审批通过"), 1);
    // The date is the one decide puts into the decision, 20 May 2024, not the fixture's clock,
    // which stands at 15 May.
    EXPECT_EQ(slipRow("S1")->date(u"审批日期"), QDate(2024, 5, 20));

    const auto trail = PayslipTrail(db(), "S1");
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail[1].opinion, QStringLiteral("同意发放"));
    EXPECT_TRUE(trail[0].opinion.isEmpty());
    EXPECT_TRUE(db().scalar("SELECT 审批意见 FROM 工资单审批 WHERE ID = ?", {trail[0].id}).isNull()) << "no opinion: Null";
    EXPECT_EQ(trail[2].approverText, QStringLiteral("总经办 P3岗 审批人"));
    EXPECT_EQ(DecidedPayslipSteps(db(), "D1", "P2", *PayMonth::FromText("202405")).size(), 1u);
    EXPECT_TRUE(DecidedPayslipSteps(db(), "D1", "P2", *PayMonth::FromText("202404")).empty());
}

TEST_F(PayrollApprovalTest, EndedStepSkippedAndPostNamedTwice)
{
    pathStep("T", 1, "D1", "P1");
    // This step ended on 1 January 2024, before the submission of 16 May, so the walk goes from
    // step 1 straight to step 3 and keeps the path's own numbers.
    pathStep("T", 2, "D1", "P2", QDate(2024, 1, 1));
    pathStep("T", 3, "D1", "P1");
    submit("S1");
    EXPECT_EQ(decide("S1", "D1", "P1", true), DecisionOutcome::NextStep);
    ASSERT_EQ(PayslipInbox(db(), "D1", "P1").size(), 1u) << "the same post again";
    EXPECT_EQ(decide("S1", "D1", "P1", true), DecisionOutcome::Passed);
    EXPECT_EQ(steps("S1"), std::vector<int>({1, 3}));
}

TEST_F(PayrollApprovalTest, RefusalNeedsAnOpinionAndEndsTheApproval)
{
    pathStep("T", 1, "D1", "P1");
    pathStep("T", 2, "D1", "P2");
    submit("S1");
    // An empty opinion and one of blanks alone are both refused. Nothing is stamped on failure, so
    // the second round finds the same step still open.
    for (const char* opinion : {"", "   "}) {
        EXPECT_EQ(messageOf([&] { decide("S1", "D1", "P1", false, opinion); }), kOpinionRequiredMessage);
        EXPECT_TRUE(db().scalar("SELECT 审批日期 FROM 工资单审批 WHERE 工资单编号 = 'S1'").isNull());
    }
    EXPECT_EQ(decide("S1", "D1", "P1", false, QStringLiteral("金额有误")), DecisionOutcome::Refused);
    EXPECT_EQ(slipRow("S1")->integer(u"审批通过"), 0);
    EXPECT_FALSE(slipRow("S1")->isNull(u"审批日期"));
    // No row for step 2 is written: a refusal closes the slip at the step where it is given.
    EXPECT_EQ(steps("S1"), std::vector<int>({1}));
    EXPECT_EQ(db().scalar("SELECT 同意 FROM 工资单审批 WHERE 工资单编号 = 'S1'").toInt(), 0);
}

TEST_F(PayrollApprovalTest, OnlyTheNamedPostDecidesOnce)
{
    pathStep("T", 1, "D1", "P1");
    pathStep("T", 2, "D1", "P2");
    submit("S1");
    EXPECT_EQ(messageOf([&] { decide("S1", "D1", "P2", true); }), kStateChangedMessage) << "a post the step does not name";
    EXPECT_EQ(steps("S1"), std::vector<int>({1}));

    // The row id is read once, before the race, so that both workstations aim at the same step.
    // Looking it up inside the lambda could hand the slower one the row of step 2, and its refusal
    // would then be for the wrong post.
    const qint64 step = openStep("S1");
    const auto refusals = onTwoWorkstations([&](Database& on, int) {
        PayslipDecision d;
        d.stepRowId = step;
        d.slipNo = "S1";
        d.deptCode = "D1";
        d.postCode = "P1";
        d.approverName = "x";
        d.agreed = true;
        d.on = QDate(2024, 5, 20);
        DecidePayslipStep(on, d);
    });
    // A workstation that succeeds leaves an empty message. Adding the two booleans gives 1 only
    // when exactly one decision went through.
    EXPECT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1) << refusals[0].toStdString() << refusals[1].toStdString();
    // The losing decision must not open step 2 a second time, which would show here as 1, 2, 2.
    EXPECT_EQ(steps("S1"), std::vector<int>({1, 2}));
}

TEST_F(PayrollApprovalTest, FailureAfterTheStampLeavesTheStepOpen)
{
    pathStep("T", 1, "D1", "P1");
    submit("S1");
    // The payslip's approval was ended elsewhere: the final marks cannot be written, so nothing is.
    db().exec("UPDATE 工资单 SET 审批日期 = '2024-05-18', 审批通过 = 0 WHERE 工资单编号 = 'S1'");
    EXPECT_EQ(messageOf([&] { decide("S1", "D1", "P1", true); }), kStateChangedMessage);
    // openStep looks only for a row without a decision date, so finding one proves that the stamp
    // on the step did not outlive the failed write to the slip.
    EXPECT_NE(openStep("S1"), 0) << "the stamp was rolled back";
}

TEST_F(PayrollApprovalTest, SubmissionNeedsAPathAndHappensOnce)
{
    // The slip is stored directly, without the submit helper, because the first submission here
    // has to fail for want of a path.
    slip("S1", "T");
    EXPECT_EQ(messageOf([&] { SubmitPayslipForApproval(db(), "S1", QDate(2024, 5, 16)); }), kNoPayrollPathMessage);
    EXPECT_TRUE(slipRow("S1")->isNull(u"提交审批日期"));
    pathStep("T", 1, "D1", "P1", QDate(2024, 1, 1));
    pathStep("T", 2, "D1", "P2");
    // Step 1 ended on 1 January 2024, so the approval opens at step 2. The earlier refused attempt
    // left no submission date that could block this one.
    EXPECT_EQ(SubmitPayslipForApproval(db(), "S1", QDate(2024, 5, 16)).stepNo, 2) << "the first step in force";
    EXPECT_EQ(messageOf([&] { SubmitPayslipForApproval(db(), "S1", QDate(2024, 5, 16)); }), kStateChangedMessage);
}

TEST_F(PayrollApprovalTest, TrailShowsAStepWhosePostIsGone)
{
    pathStep("T", 1, "D1", "P1");
    // Neither D9 nor P9 is ever created, so the step points at a department and a post that cannot
    // be looked up.
    pathStep("T", 2, "D9", "P9");
    submit("S1");
    decide("S1", "D1", "P1", true);
    const auto trail = PayslipTrail(db(), "S1");
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_TRUE(trail[1].postGone);
    // The codes stand in for the missing names, and the text ends in a blank because the step is
    // undecided and has no approver name to follow it.
    EXPECT_EQ(trail[1].approverText, QStringLiteral("D9 P9 "));
    // The step can still be found by its codes, though the post record does not exist.
    EXPECT_TRUE(PayslipInbox(db(), "D9", "P9").size() == 1u);
}

TEST_F(PayrollApprovalTest, PathEditsKeepNumbersOneToN)
{
    pathStep("T", 1, "D1", "P1");
    const qint64 broken = pathStep("T", 2, "D9", "P9");  // department and post gone
    pathStep("T", 3, "D1", "P2", QDate(2024, 1, 1));       // ended: neither listed nor renumbered
    const qint64 added = AddPayrollPathStep(db(), "T", "D2", "P3", QDate(2024, 5, 15));
    // Reads the path again at each call, so each check sees the numbering after the latest edit.
    auto numbers = [&] {
        std::vector<std::pair<qint64, int>> out;
        for (const PayrollPathStep& s : PayrollPathSteps(db(), "T"))
            out.push_back({s.id, s.number});
        return out;
    };
    auto path = PayrollPathSteps(db(), "T");
    ASSERT_EQ(path.size(), 3u);
    EXPECT_TRUE(path[1].broken);
    EXPECT_EQ(path[2].id, added);
    EXPECT_EQ(path[2].number, 3) << "counted over every step in force, the broken one too";
    // Moving up swaps neighbours: the added step goes from 3 to 2 and the broken one from 2 to 3.
    // Deleting the broken step afterwards leaves numbers 1 and 2 without a gap.
    EXPECT_TRUE(MovePayrollPathStep(db(), "T", added, true));
    EXPECT_EQ(numbers()[1], std::make_pair(added, 2));
    // The first step has nothing above it to change places with, so the call reports false and
    // does not throw.
    EXPECT_FALSE(MovePayrollPathStep(db(), "T", numbers()[0].first, true)) << "the first step up";
    DeletePayrollPathStep(db(), "T", broken);
    ASSERT_EQ(numbers().size(), 2u);
    EXPECT_EQ(numbers()[1].second, 2);
    // The ended step keeps the number 3 it had, even while a step in force held 3 as well. Numbers
    // are unique only among the steps in force.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 审批环节序号 FROM 工资审批路径 WHERE 终止日期 IS NOT NULL")), 3);
    EXPECT_EQ(messageOf([&] { AddPayrollPathStep(db(), "T", "D1", "", QDate(2024, 5, 15)); }), QStringLiteral("请选择审批岗位"));
    // Called on the spot, this takes a snapshot of the added step after its move. The change below
    // needs that current version, since one read before the move would carry the old number.
    const auto shown = [&] {
        for (const PayrollPathStep& s : PayrollPathSteps(db(), "T"))
            if (s.id == added)
                return s;
        return PayrollPathStep{};
    }();
    ChangePayrollPathStep(db(), shown, "D1", "P2");
    EXPECT_EQ(PayrollPathSteps(db(), "T")[1].postCode, "P2");

    slip("S1", "T");
    SubmitPayslipForApproval(db(), "S1", QDate(2024, 5, 16));
    EXPECT_EQ(PayslipsInApproval(db(), "T"), 1);
}

} // namespace

namespace {

TEST_F(PayrollApprovalTest, TypeCodeTakenOnceFromTwoWorkstations)
{
    type("E01", QDate(2024, 1, 1));
    EXPECT_EQ(messageOf([&] { AddPayslipType(db(), "E01", "x", "", QDate(2024, 5, 1)); }),
              QStringLiteral("E01类型编号已经存在，请输入新的编号")) << "an ended type keeps its code";
    // Both workstations insert the same code at once. One must be refused, and the count below
    // shows that a single row was stored.
    const auto refusals = onTwoWorkstations([](Database& on, int) { AddPayslipType(on, "N01", "新", "", QDate(2024, 5, 1)); });
    EXPECT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型 WHERE 类型编号 = 'N01'")), 1);
}

// A type shown on two workstations and saved on both: the second save, made over what the first changed,
// is refused with the clerk's boxes left as typed; shown again, it saves.
TEST_F(PayrollApprovalTest, AStaleSaveOfAPayslipTypeIsRefused)
{
    // Reads the type as a screen would on opening it. A default PayslipType comes back if T is not
    // in force, and the name checks below would then fail.
    const auto shown = [&] {
        for (const PayslipType& t : PayslipTypesInForce(db()))
            if (t.code == "T")
                return t;
        return PayslipType{};
    };
    const PayslipType first = shown();
    UpdatePayslipType(db(), first, "甲", "", first.start);
    // The same copy is used a second time. The first save has already turned the stored name into
    // 甲, so this one rests on values that no longer hold.
    EXPECT_EQ(messageOf([&] { UpdatePayslipType(db(), first, "乙", "", first.start); }), kPayslipTypeChangedMessage);
    EXPECT_EQ(shown().name, "甲");
    // A fresh read makes the save valid again, and the returned version carries the new name.
    EXPECT_EQ(UpdatePayslipType(db(), shown(), "乙", "备注", first.start.addDays(1)).name, "乙");
    EXPECT_EQ(messageOf([&] { UpdatePayslipType(db(), first, "丙", "", first.start); }), kPayslipTypeChangedMessage)
        << "the remark and the start are of the version too";
    if (db().engine() != SqlEngine::PostgreSQL)
        return;  // the race below needs two server connections
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round must open the type anew. With the copy of an earlier round both saves would
        // be stale and both refused, and the race would show nothing.
        const PayslipType opened = shown();
        const auto refusals = onTwoWorkstations([&](Database& on, int ws) {
            UpdatePayslipType(on, opened, QStringLiteral("名%1-%2").arg(round).arg(ws), opened.remark, opened.start);
        });
        ASSERT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1);
        // An empty message marks the workstation that saved, and the other one must hold the
        // changed message, not some other failure.
        const int winner = refusals[0].isEmpty() ? 0 : 1;
        EXPECT_EQ(refusals[size_t(1 - winner)], kPayslipTypeChangedMessage);
        EXPECT_EQ(shown().name, QStringLiteral("名%1-%2").arg(round).arg(winner)) << "the winner's name stays";
    }
}

// A path step or the type's scopes saved from a screen that read them before another workstation's save
// is refused, the other's values kept; of two saves at once one stands.
TEST_F(PayrollApprovalTest, PathAndScopeSavesOverAnotherWorkstationsSaveAreRefused)
{
    const qint64 step = pathStep("T", 1, "D1", "P1");
    const auto stepShown = [&] {
        for (const PayrollPathStep& s : PayrollPathSteps(db(), "T"))
            if (s.id == step)
                return s;
        return PayrollPathStep{};
    };
    // What a screen opens: a save by either workstation over what it read, and what each would store.
    int openings = 0;
    // Each entry gives a label, a function that opens the record and returns the save with its two
    // possible results, a reader of the stored value and the message expected on refusal.
    expectSavesOverAnotherRefused({
        {"approval path step",
         [&] {
             // The current post is removed from the three candidates so that both saves make a
             // real change and differ from each other. With P1 stored, workstation 0 saves P2 and
             // workstation 1 saves P3, which lies in D2.
             const PayrollPathStep opened = stepShown();
             QStringList others{"P1", "P2", "P3"};
             others.removeAll(opened.postCode);
             // The save captures by value because it runs after this function has returned and its
             // locals are gone.
             return OpenedSave{[=](Database& on, int ws) {
                               const QString post = others[ws];
                               ChangePayrollPathStep(on, opened, post == "P3" ? "D2" : "D1", post);
                           },
                           {others[0], others[1]}};
         },
         [&] { return stepShown().postCode; }, kPayrollPathStepChangedMessage},
        {"payslip type scopes",
         [&] {
             const PayslipTypeScope opened = ReadPayslipTypeScope(db(), "T");
             // The counter makes each opening's values new: the first gives c1-0 and c1-1, the
             // second c2-0 and c2-1. A value left by an earlier round cannot then pass for the
             // present winner's.
             const int n = ++openings;
             const auto category = [n](int ws) { return QStringLiteral("c%1-%2").arg(n).arg(ws); };
             return OpenedSave{[=](Database& on, int ws) {
                               // The edit is made on a copy, because the untouched scope goes
                               // along as the version the screen read.
                               PayslipTypeScope s = opened;
                               s.staffCategories = QStringList{category(ws)};
                               SavePayslipTypeScope(on, "T", opened, s);
                           },
                           {category(0), category(1)}};
         },
         [&] { return ReadPayslipTypeScope(db(), "T").staffCategories.join(u','); }, kPayslipTypeScopeChangedMessage},
    });
}

} // namespace
