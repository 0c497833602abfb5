// The in-box, the decisions and the return, step by step through the paths, on both engines.
#include "hr_approval_fixture.h"

#include "platform/Database.h"

using namespace HrApproval;

namespace {

// Adds nothing to the shared fixture; the name of its own only groups these tests in one suite.
class Decisions : public HrApprovalTest {};

// Reduces an in-box to its display texts in list order, so one comparison with a QStringList
// catches a missing, an extra and a misplaced item alike.
QStringList texts(const std::vector<InboxItem>& items)
{
    QStringList l;
    for (const InboxItem& i : items)
        l << i.text;
    return l;
}

}  // namespace

// An item whose submitting department is empty or no longer exists still reaches its approver.
TEST_F(Decisions, InboxListsItemsWithoutASubmittingDepartment)
{
    const qint64 empty = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
    const qint64 gone = stageHire(QStringLiteral("李四"), QStringLiteral("P22"));
    submit(empty);
    submit(gone);
    // Both updates come after submit, so the steps are already open and only the listing meets the
    // bad department: once as NULL, once as a code without a match.
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 提交部门 = NULL WHERE ID = ?"), {empty});
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 提交部门 = 'D9' WHERE ID = ?"), {gone});
    // Without a department name the text begins at the bracketed post. 李四 was submitted second but
    // comes first, which shows that ByName and not the submission order is at work.
    EXPECT_EQ(texts(LoadInbox(db(), ApprovalFlow::Hire, QStringLiteral("D1"), QStringLiteral("P11"), InboxOrder::ByName)),
              (QStringList{QStringLiteral("[主管] 李四"), QStringLiteral("[主管] 王五")}));
}

TEST_F(Decisions, InboxListsTheOpenStepsNamingThePostOnly)
{
    const qint64 first = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
    const qint64 second = stageHire(QStringLiteral("李四"), QStringLiteral("P22"));
    submit(first);
    submit(second);
    // A submitter unknown as staff shows no brackets rather than empty ones.
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET CzyDH = 'nobody' WHERE ID = ?"), {second});

    // The text is built as department, submitter's post in brackets, then the hire's name. 王五 was
    // submitted first and leads here, the reverse of the ByName order.
    EXPECT_EQ(texts(LoadInbox(db(), ApprovalFlow::Hire, QStringLiteral("D1"), QStringLiteral("P11"), InboxOrder::BySubmission)),
              (QStringList{QStringLiteral("业务部[主管] 王五"), QStringLiteral("业务部 李四")}));
    // The same two open steps are asked for with one argument changed at a time: post, department,
    // flow. P12 decides the second step, so an item must not show there before its turn.
    EXPECT_TRUE(LoadInbox(db(), ApprovalFlow::Hire, QStringLiteral("D1"), QStringLiteral("P12"), InboxOrder::ByName).empty());
    EXPECT_TRUE(LoadInbox(db(), ApprovalFlow::Hire, QStringLiteral("D2"), QStringLiteral("P11"), InboxOrder::ByName).empty());
    EXPECT_TRUE(LoadInbox(db(), ApprovalFlow::RecordChange, QStringLiteral("D1"), QStringLiteral("P11"), InboxOrder::ByName).empty());

    // Decided and returned steps leave the in-box.
    AgreeStep(db(), openStep(ApprovalFlow::Hire, first), approverA(), {}, std::nullopt, {});
    // A returned step keeps an empty 审批日期, so the in-box has to leave out returned steps as well
    // as decided ones.
    ReturnStep(db(), openStep(ApprovalFlow::Hire, second), approverA(), QStringLiteral("缺资料"));
    EXPECT_TRUE(LoadInbox(db(), ApprovalFlow::Hire, QStringLiteral("D1"), QStringLiteral("P11"), InboxOrder::BySubmission).empty());
    // Agreement moved the first hire on to P12; the returned one stays behind, hence exactly one
    // item.
    const std::vector<InboxItem> b = LoadInbox(db(), ApprovalFlow::Hire, QStringLiteral("D1"), QStringLiteral("P12"), InboxOrder::BySubmission);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].itemId, first);
    // The 3 is the argument passed in, not a count from the database, which holds one open item
    // here.
    EXPECT_EQ(FlowNodeText(ApprovalFlow::Hire, 3), QStringLiteral("员工信息录用审批 （3件）"));
}

TEST_F(Decisions, TwoStepPathsEndInTheirEffectForEachFlow)
{
    const qint64 hire = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
    submit(hire);
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("手机号码"), QStringLiteral("13111111111")}});
    submit(change);
    submitRegularisation(QDate(2024, 7, 1));
    // A regularisation has no staged row: its item ID is the ID of the employee's own row in 员工档案.
    const qint64 regular = probationerId();

    // Only the hire needs a number at its last step, so the other two flows pass none.
    const struct {
        ApprovalFlow flow;
        qint64 item;
        std::optional<NumberChoice> number;
    } cases[] = {{ApprovalFlow::Hire, hire, typed(QStringLiteral("N001"))},
                 {ApprovalFlow::RecordChange, change, std::nullopt},
                 {ApprovalFlow::Regularisation, regular, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(StepTableOf(c.flow).toStdString());
        const StepRef first = openStep(c.flow, c.item);
        // AgreementFinishes only asks: it is false while another step follows and leaves the step
        // open for the call below.
        EXPECT_FALSE(AgreementFinishes(db(), first));
        EXPECT_EQ(AgreeStep(db(), first, approverA(), QString(), std::nullopt, {}).outcome, AgreeOutcome::NextStep);
        // The decided row is read back by its ID. The empty opinion must be stored as NULL and not
        // as an empty text.
        const SqlRow stamped = *db().row(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(StepTableOf(c.flow)), {first.stepId});
        EXPECT_TRUE(stamped.isNull(u"审批意见"));
        EXPECT_EQ(stamped.text(u"审批人"), QStringLiteral("甲"));
        EXPECT_EQ(stamped.date(u"审批日期"), today());
        EXPECT_EQ(stamped.integer(u"同意"), 1);

        // Each step is a row of its own, so the open step has to be looked up again after every
        // agreement.
        const StepRef second = openStep(c.flow, c.item);
        EXPECT_EQ(value(QStringLiteral("SELECT 序号 FROM %1 WHERE ID = ?").arg(StepTableOf(c.flow)), {second.stepId}).toInt(), 2);
        EXPECT_TRUE(AgreementFinishes(db(), second));
        // Only the post the step names decides it.
        EXPECT_EQ(messageOf([&] { AgreeStep(db(), second, approverA(), QString(), c.number, QStringLiteral("h")); }),
                  kStateChangedMessage);
        // The same StepRef still works after the attempt by the wrong approver, which shows that
        // the refused call left the step undecided.
        EXPECT_EQ(AgreeStep(db(), second, approverB(), QStringLiteral("同意"), c.number, QStringLiteral("h")).outcome,
                  AgreeOutcome::Finished);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TempID = ? AND 审批日期 IS NULL").arg(StepTableOf(c.flow)),
                        {c.item}),
                  0);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'N001'")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT 手机号码 FROM 员工档案 WHERE 工号 = 'E100'")).toString(), QStringLiteral("13111111111"));
    // A hire and a change carry their result on the staged row; the regularisation is checked on
    // the live record below.
    for (qint64 id : {hire, change})
        EXPECT_EQ(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {id}).toInt(), 1);
    // The date asked for becomes the regularisation date.
    const SqlRow e = *db().row(QStringLiteral("SELECT * FROM 员工档案 WHERE ID = ?"), {regular});
    EXPECT_EQ(e.date(u"转正日期"), QDate(2024, 7, 1));
    EXPECT_EQ(e.integer(u"审批结果"), 1);
    EXPECT_EQ(e.date(u"审批日期"), today());
    // No number was passed with the regularisation, so the regular number stays empty.
    EXPECT_TRUE(e.isNull(u"正式工号"));
}

TEST_F(Decisions, HeadStepLeadsToTheCategorysFirstStepAndNoPostFollowsTheDefaultPath)
{
    const qint64 hire = stageHire(QStringLiteral("王五"), QStringLiteral("P23"));
    submit(hire);
    StepRef step = openStep(ApprovalFlow::Hire, hire);
    // The head step lies in another department and has 序号 0, which puts it before the category's
    // own steps that start at 1.
    EXPECT_EQ(value(QStringLiteral("SELECT 部门 || '/' || 岗位 || '/' || 序号 FROM 员工录用审批 WHERE ID = ?"), {step.stepId}).toString(),
              QStringLiteral("D2/P21/0"));
    AgreeStep(db(), step, head(), QString(), std::nullopt, {});
    step = openStep(ApprovalFlow::Hire, hire);
    // A hire into P22 starts at P11, but this one goes from the head straight to P12: the path
    // follows the category of the post.
    EXPECT_EQ(value(QStringLiteral("SELECT 岗位 || '/' || 序号 FROM 员工录用审批 WHERE ID = ?"), {step.stepId}).toString(),
              QStringLiteral("P12/1"));
    // Category 02's own path ends here, whatever the default path still holds.
    EXPECT_TRUE(AgreementFinishes(db(), step));

    // A change without a post walks '999'.
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("手机号码"), QStringLiteral("1")}});
    // The post is cleared before submit so that the very first step is already chosen without one.
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 岗位编号 = NULL WHERE ID = ?"), {change});
    submit(change);
    AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverA(), QString(), std::nullopt, {});
    // The open step is compared with the row for P12, so this proves that the default path leads
    // there after the first agreement.
    EXPECT_EQ(openStep(ApprovalFlow::RecordChange, change).stepId,
              value(QStringLiteral("SELECT ID FROM 员工档案信息修改审批 WHERE TempID = ? AND 岗位 = 'P12'"), {change}).toLongLong());
}

TEST_F(Decisions, RefusalNeedsAnOpinionAndEndsTheItem)
{
    const qint64 hire = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
    submit(hire);
    const StepRef step = openStep(ApprovalFlow::Hire, hire);
    EXPECT_EQ(messageOf([&] { RefuseStep(db(), step, approverA(), QString()); }), kOpinionRequired);
    // The refused call wrote nothing: the same step is still open and is used again below.
    EXPECT_EQ(openStep(ApprovalFlow::Hire, hire).stepId, step.stepId);

    RefuseStep(db(), step, approverA(), QStringLiteral(" "));  // blanks are an opinion
    const SqlRow s = *db().row(QStringLiteral("SELECT * FROM 员工录用审批 WHERE ID = ?"), {step.stepId});
    EXPECT_EQ(s.integer(u"同意"), 0);
    // The blank is kept as typed; trimming it would turn it into the empty opinion rejected above.
    EXPECT_EQ(s.text(u"审批意见"), QStringLiteral(" "));
    // A refusal opens no further step, so the first row stays the only one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ?"), {hire}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {hire}).toInt(), 0);
    // A valid opinion does not help once the step is decided; the stale StepRef is rejected.
    EXPECT_EQ(messageOf([&] { RefuseStep(db(), step, approverA(), QStringLiteral("再拒")); }), kStateChangedMessage);

    submitRegularisation(QDate(2024, 7, 1));
    RefuseStep(db(), openStep(ApprovalFlow::Regularisation, probationerId()), approverA(), QStringLiteral("不合格"));
    const SqlRow e = *db().row(QStringLiteral("SELECT * FROM 员工档案 WHERE ID = ?"), {probationerId()});
    EXPECT_EQ(e.integer(u"审批结果"), 0);
    // The date asked for at submission reaches the record only by agreement.
    EXPECT_TRUE(e.isNull(u"转正日期"));
}

TEST_F(Decisions, ReturnedItemsComeBackOnTheSameStepWhenResubmitted)
{
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("手机号码"), QStringLiteral("1")}});
    submit(change);
    const StepRef step = openStep(ApprovalFlow::RecordChange, change);
    EXPECT_EQ(messageOf([&] { ReturnStep(db(), step, approverA(), QString()); }), kReasonRequired);
    // The quotes in the reason must survive the way into the database and back; the opinion read
    // from the review below is compared with the same text.
    ReturnStep(db(), step, approverA(), QStringLiteral("请补充'说明'"));
    SqlRow s = *db().row(QStringLiteral("SELECT * FROM 员工档案信息修改审批 WHERE ID = ?"), {step.stepId});
    EXPECT_EQ(s.integer(u"退回"), 1);
    EXPECT_EQ(s.date(u"退回日期"), today());
    // A return is not a decision: 退回 and 退回日期 are set while the approval date stays empty.
    EXPECT_TRUE(s.isNull(u"审批日期"));
    EXPECT_EQ(value(QStringLiteral("SELECT 退回管理处 FROM 员工档案Temp WHERE ID = ?"), {change}).toInt(), 1);
    // Until the item is submitted again, even the right approver cannot decide the returned step.
    EXPECT_EQ(messageOf([&] { AgreeStep(db(), step, approverA(), QString(), std::nullopt, {}); }), kStateChangedMessage);

    submit(change);
    // Resubmitting reopens the existing row instead of starting the path afresh, so the step ID is
    // unchanged and the reason is still there to be shown.
    EXPECT_EQ(openStep(ApprovalFlow::RecordChange, change).stepId, step.stepId);
    const ItemReview review = LoadChangeReview(db(), change, QStringLiteral("甲"));
    EXPECT_EQ(review.opinion(), QStringLiteral("请补充'说明'"));

    // A regularisation flags the employee's own row.
    submitRegularisation(QDate(2024, 7, 1));
    ReturnStep(db(), openStep(ApprovalFlow::Regularisation, probationerId()), approverA(), QStringLiteral("再观察"));
    EXPECT_EQ(value(QStringLiteral("SELECT 退回管理处 FROM 员工档案 WHERE ID = ?"), {probationerId()}).toInt(), 1);
}

TEST_F(Decisions, TwoWorkstationsDecidingOneStepWriteOnce)
{
    const qint64 hire = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
    submit(hire);
    const StepRef step = openStep(ApprovalFlow::Hire, hire);
    // Both workstations use a StepRef read beforehand, so neither knows of the other's decision.
    // Each slot of the result holds that workstation's error message and is empty on success.
    const std::array<QString, 2> failures = onTwoWorkstations([&](Database& d, int w) {
        if (w == 0)
            AgreeStep(d, step, approverA(), QString(), std::nullopt, {});
        else
            RefuseStep(d, step, approverA(), QStringLiteral("不同意"));
    });
    // The two bools add up as integers: 0 would mean that both failed, 2 that both wrote.
    EXPECT_EQ(failures[0].isEmpty() + failures[1].isEmpty(), 1) << failures[0].toStdString() << failures[1].toStdString();
    EXPECT_EQ(failures[0].isEmpty() ? failures[1] : failures[0], kStateChangedMessage);
    // COALESCE turns an open result into -1, because toInt would read NULL as 0, the value of a
    // refusal.
    const int result = value(QStringLiteral("SELECT COALESCE(审批结果, -1) FROM 员工档案Temp WHERE ID = ?"), {hire}).toInt();
    // Either side may win. An agreement leaves the item open with a second step, two rows in all;
    // a refusal closes it with one row.
    if (failures[0].isEmpty()) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ?"), {hire}), 2);
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ?"), {hire}), 1);
    }
}

TEST_F(Decisions, RegularisationWithTheSettingTakesACheckedRegularNumber)
{
    db().exec(QStringLiteral("UPDATE 系统设置表 SET 值 = '1' WHERE 名称 = '转正工号处理'"));
    EXPECT_TRUE(AskRegularNumber(db()));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 正式工号 = 'R9' WHERE 工号 = 'A001'"));
    submitRegularisation(QDate(2024, 7, 1));
    AgreeStep(db(), openStep(ApprovalFlow::Regularisation, probationerId()), approverA(), QString(), std::nullopt, {});
    const StepRef last = openStep(ApprovalFlow::Regularisation, probationerId());
    // A typed regular number may be neither another's regular number nor anyone's staff number.
    for (const QString& taken : {QStringLiteral("R9"), QStringLiteral("B001")}) {
        // CheckNumberChoice reports the clash ahead of the agreement, and AgreeStep must still
        // refuse the number by itself.
        EXPECT_EQ(CheckNumberChoice(db(), typed(taken), StaffNumberKind::Formal), kNumberInUse);
        EXPECT_EQ(messageOf([&] { AgreeStep(db(), last, approverB(), QString(), typed(taken), {}); }), kNumberInUse);
    }
    EXPECT_EQ(openStep(ApprovalFlow::Regularisation, probationerId()).stepId, last.stepId);

    // The rule's proposal moves the regular counter.
    const std::optional<StaffNumberProposal> p =
        ProposeStaffNumber(db(), QStringLiteral("正式工"), QStringLiteral("P24"), StaffNumberKind::Formal);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->number, QStringLiteral("A0008"));
    // The proposal travels with the number, which lets the agreement advance the counter it came
    // from: the regular one ends at 8, the ordinary one stays at 41.
    const AgreeResult r = AgreeStep(db(), last, approverB(), QString(), NumberChoice{p->number, p}, {});
    EXPECT_EQ(r.staffNo, QStringLiteral("A0008"));
    EXPECT_EQ(value(QStringLiteral("SELECT 正式工号 FROM 员工档案 WHERE ID = ?"), {probationerId()}).toString(), QStringLiteral("A0008"));
    EXPECT_EQ(value(QStringLiteral("SELECT 正式流水号 FROM 员工工号编码规则")).toInt(), 8);
    EXPECT_EQ(value(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则")).toInt(), 41);
}

TEST_F(Decisions, SettingValuesReadAsTruth)
{
    // Any spelling of truth the column may hold: a number other than zero or the word True. Text
    // that is neither, such as abc, counts as off.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"-1", true}, {"True", true}, {"0", false}, {"False", false}, {"abc", false}};
    EXPECT_FALSE(AskRegularNumber(db()));  // shipped off
    db().exec(QStringLiteral("DELETE FROM 系统设置表 WHERE 名称 = '转正工号处理'"));
    EXPECT_FALSE(AskRegularNumber(db()));  // a missing row is off
    // The row must exist again before the loop, since an UPDATE without a matching row changes
    // nothing and every case would read as off.
    db().exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES ('转正工号处理', '0')"));
    for (const auto& c : cases) {
        db().exec(QStringLiteral("UPDATE 系统设置表 SET 值 = ? WHERE 名称 = '转正工号处理'"), {QString::fromLatin1(c.value)});
        EXPECT_EQ(AskRegularNumber(db()), c.on) << c.value;
    }
}
