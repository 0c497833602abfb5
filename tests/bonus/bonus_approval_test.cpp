// Submission along a chosen route, the desk's decisions, return and resubmission.
#include "BonusFixture.h"

using namespace Bonus;

namespace {

class BonusApprovalTest : public BonusTest {
protected:
    // Lines are added before the submission, which is refused for a form without them. The number
    // returned is the key that the desk's calls take.
    QString SubmittedForm(const QStringList& route)
    {
        const SavedForm s = NewForm();
        AddStandardLines(s.number);
        Submit(s.number, route);
        return s.number;
    }
    // A step is open while it has neither a decision date nor a return date, so a returned step
    // counts as closed until the form is resubmitted.
    int OpenSteps(const QString& number)
    {
        return Value("SELECT COUNT(*) FROM 奖金单审批 WHERE 奖金单编号 = ? AND 审批日期 IS NULL AND 退回日期 IS NULL", {number})
            .toInt();
    }
    // The inbox is asked for by department and post together. The department comes from the
    // fixture's own table, so the tests name the post alone.
    QStringList Inbox(const QString& post)
    {
        QStringList out;
        for (const InboxForm& f : InboxOf(db(), ApproverOf(post).dept, post))
            out << f.number;
        return out;
    }
};

TEST_F(BonusApprovalTest, SubmissionNeedsLinesItemAndTaxMethod)
{
    // Each of the three forms lacks one thing and has the others, so the message shows which check
    // refused it.
    const SavedForm empty = NewForm();
    EXPECT_EQ(messageOf([&] { Submit(empty.number, {"A1"}); }), kNoLinesMessage);
    const SavedForm noMethod = NewForm("无计税", "");
    AddStandardLines(noMethod.number);
    EXPECT_EQ(messageOf([&] { Submit(noMethod.number, {"A1"}); }), kNoTaxMethodMessage);
    HeaderFields f;
    f.title = "无项目";
    f.taxMethod = "一般计税";
    // Created directly because NewForm sets item B01 on each form. The lines added next carry B01
    // themselves, so it is the header's missing item that is found.
    const SavedForm noItem = CreateForm(db(), f, "D1", "a", Today());
    AddStandardLines(noItem.number);
    EXPECT_EQ(messageOf([&] { Submit(noItem.number, {"A1"}); }), kNoItemMessage);
    // The form still lacks its item, yet the message is about the route, so an empty route is
    // checked first.
    EXPECT_EQ(messageOf([&] { Submit(noItem.number, {}); }), kNoRouteMessage);
    // The refusals must leave neither a route nor a submission date, or a form would be half
    // submitted.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单审批流程").toInt(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单 WHERE 提交日期 IS NOT NULL").toInt(), 0);
}

TEST_F(BonusApprovalTest, ThreeStepsThroughToUnpaid)
{
    const QString n = SubmittedForm({"A1", "A2", "P3"});
    // The whole route of three is stored at submission, while the table of steps starts with the
    // first one. Each agreement then adds the next.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单审批流程 WHERE 奖金单编号 = ?", {n}).toInt(), 3);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单审批 WHERE 奖金单编号 = ?", {n}).toInt(), 1);
    EXPECT_EQ(State(n), "审批中");
    EXPECT_EQ(Inbox("A1"), QStringList{n});
    EXPECT_EQ(messageOf([&] { Submit(n, {"A1"}); }), kFormChangedMessage) << "a second submission adds no route";
    EXPECT_EQ(messageOf([&] { AgreeForm(db(), n, ApproverOf("A2"), "", Today()); }), kStateChangedMessage)
        << "only the post of the open step decides";

    AgreeForm(db(), n, ApproverOf("A1", "甲"), "", Today());
    EXPECT_EQ(Inbox("A1"), QStringList{});
    EXPECT_EQ(Inbox("A2"), QStringList{n});
    // An empty opinion on agreeing is stored as 同意. Refusing and returning demand a text instead.
    EXPECT_EQ(Value("SELECT 审批意见 FROM 奖金单审批 WHERE 奖金单编号 = ? AND 序 = 1", {n}).toString(), "同意");
    AgreeForm(db(), n, ApproverOf("A2", "乙"), "好", Today());
    EXPECT_EQ(State(n), "审批中");
    AgreeForm(db(), n, ApproverOf("P3", "丙"), "", Today());
    EXPECT_EQ(State(n), "未发放");
    EXPECT_EQ(OpenSteps(n), 0);
    const std::vector<TrailStep> trail = TrailOf(db(), n);
    // The trail counts from 0, so trail[1] is step 2 and trail[2] the last. The size must be right
    // before these are indexed.
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail[1].person, "乙");
    EXPECT_EQ(trail[1].opinion, "好");
    EXPECT_EQ(trail[2].result.toInt(), 1);
}

TEST_F(BonusApprovalTest, StepsOneAndThreeOnOnePost)
{
    // With A1 at both ends of the route, the post doesn't identify the step. An advance that
    // looked up the first A1 would go back to step 2 after step 3.
    const QString n = SubmittedForm({"A1", "A2", "A1"});
    AgreeForm(db(), n, ApproverOf("A1"), "", Today());
    EXPECT_EQ(Inbox("A1"), QStringList{});
    AgreeForm(db(), n, ApproverOf("A2"), "", Today());
    EXPECT_EQ(Inbox("A1"), QStringList{n});
    // The open step is number 3. Step 1, on the same post, keeps its decision.
    EXPECT_EQ(Value("SELECT 序 FROM 奖金单审批 WHERE 奖金单编号 = ? AND 审批日期 IS NULL", {n}).toInt(), 3);
    AgreeForm(db(), n, ApproverOf("A1"), "", Today());
    EXPECT_EQ(State(n), "未发放");
}

TEST_F(BonusApprovalTest, ReturnAndResubmissionToTheSameStep)
{
    const QString n = SubmittedForm({"A1", "A2"});
    AgreeForm(db(), n, ApproverOf("A1"), "", Today());
    // A reason made of blanks counts as none.
    EXPECT_EQ(messageOf([&] { ReturnForm(db(), n, ApproverOf("A2"), "  ", Today()); }), kNoReasonMessage);
    ReturnForm(db(), n, ApproverOf("A2"), "请补充说明", Today());
    EXPECT_EQ(State(n), "退回");
    EXPECT_EQ(Inbox("A2"), QStringList{});
    EXPECT_EQ(OpenSteps(n), 0);
    // Two steps stand here, the agreed first and the returned second. Resubmission must reopen the
    // second and not add a third, so the first approver isn't asked again.
    const int steps = Value("SELECT COUNT(*) FROM 奖金单审批 WHERE 奖金单编号 = ?", {n}).toInt();
    ResubmitForm(db(), n);
    EXPECT_EQ(State(n), "审批中");
    // Resubmission sets the flag to 0, not NULL. The state rules read both as not returned.
    EXPECT_EQ(Value("SELECT 退回 FROM 奖金单 WHERE 编号 = ?", {n}).toInt(), 0);
    EXPECT_EQ(Inbox("A2"), QStringList{n});
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单审批 WHERE 奖金单编号 = ?", {n}).toInt(), steps) << "no step added";
    // The reason outlives the resubmission, so the approver can still see what was asked for.
    EXPECT_EQ(Value("SELECT 退回原因 FROM 奖金单审批 WHERE 奖金单编号 = ? AND 序 = 2", {n}).toString(), "请补充说明");
    EXPECT_EQ(messageOf([&] { ResubmitForm(db(), n); }), kFormChangedMessage) << "only a returned form";
    AgreeForm(db(), n, ApproverOf("A2"), "", Today());
    EXPECT_EQ(State(n), "未发放");
}

TEST_F(BonusApprovalTest, RefusalNeedsAnOpinionAndEndsTheApproval)
{
    const QString n = SubmittedForm({"A1", "A2"});
    EXPECT_EQ(messageOf([&] { RefuseForm(db(), n, ApproverOf("A1"), "   ", Today()); }), kNoOpinionMessage);
    EXPECT_EQ(State(n), "审批中");
    // The quotes within the opinion must be stored as they are, which the check below compares.
    RefuseForm(db(), n, ApproverOf("A1"), "预算不足 'x'", Today());
    EXPECT_EQ(State(n), "未审批通过");
    EXPECT_EQ(Value("SELECT 审批意见 FROM 奖金单审批 WHERE 奖金单编号 = ?", {n}).toString(), "预算不足 'x'");
    // Step 2 is not created after a refusal, so A2 is not asked at all.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单审批 WHERE 奖金单编号 = ?", {n}).toInt(), 1);
    EXPECT_EQ(messageOf([&] { AgreeForm(db(), n, ApproverOf("A1"), "", Today()); }), kStateChangedMessage);
}

TEST_F(BonusApprovalTest, AStepWhosePostRowWasDeletedStillAdvancesByItsNumber)
{
    const QString n = SubmittedForm({"A1", "A2", "P3"});
    AgreeForm(db(), n, ApproverOf("A1"), "", Today());
    // The post of a step already decided vanishes from the master data. Finding the next step by
    // way of that post would fail here, while counting on from the step's number gives 3.
    db().exec("DELETE FROM 岗位信息new WHERE 岗位代号 = 'A1'");
    AgreeForm(db(), n, ApproverOf("A2"), "", Today());
    EXPECT_EQ(Value("SELECT 序 FROM 奖金单审批 WHERE 奖金单编号 = ? AND 审批日期 IS NULL", {n}).toInt(), 3);
    EXPECT_EQ(TrailOf(db(), n).size(), 3u) << "the trail still lists the step of the deleted post";
}

TEST_F(BonusApprovalTest, TwoWorkstationsDecidingOneStep)
{
    const QString n = SubmittedForm({"A1", "A2"});
    // Both agree to the same step. Whichever comes second finds it decided and gets the message,
    // the other an empty string.
    const auto refusals = onTwoWorkstations([&](Database& d, int) { AgreeForm(d, n, ApproverOf("A1"), "", Today()); });
    EXPECT_EQ(QStringList({refusals[0], refusals[1]}).filter(kStateChangedMessage).size(), 1);
    EXPECT_TRUE(refusals[0].isEmpty() || refusals[1].isEmpty());
    // Step 1 and one step 2. If both agreements had gone through, a second advance could have
    // shown up here as a further row.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单审批 WHERE 奖金单编号 = ?", {n}).toInt(), 2);
    EXPECT_EQ(OpenSteps(n), 1);
}

TEST_F(BonusApprovalTest, OneOpenStepPerForm)
{
    const QString n = SubmittedForm({"A1"});
    // The row is written past the approval functions, so the refusal comes from the database
    // itself: a second open step can't be stored for a form whose first is undecided.
    EXPECT_THROW(db().exec("INSERT INTO 奖金单审批 (奖金单编号, 序, 部门, 岗位) VALUES (?, 2, 'D1', 'A2')", {n}), DbError);
}

} // namespace
