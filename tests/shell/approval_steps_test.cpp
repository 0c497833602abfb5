// The flow-neutral approval core, driven by a flow whose columns differ from the HR flows' names.
#include "support/DbFixture.h"

#include "platform/AppError.h"
#include "shell/ApprovalSteps.h"

namespace {

// Exercises the approval functions against a real database through an ApprovalFlowTables value
// that names each table and column, so the same code can serve flows with other names. An item
// starts either at its department head, as step 0, or at the lowest number of its unit's path.
// From then on two calls alternate: StampApprovalStep decides the open row and returns its number,
// and AdvanceApproval takes that number and opens the next one. Refusals arrive as exceptions,
// whose text messageOf hands to the checks.
ApprovalFlowTables sheetFlow()
{
    ApprovalFlowTables f;
    f.pathTable = QStringLiteral("考勤表审批路径设置");
    f.pathKey = QStringLiteral("考勤ID");
    f.stepTable = QStringLiteral("考勤表审批");
    f.stepItem = QStringLiteral("考勤表编号");
    f.stepNo = QStringLiteral("审批环节序号");
    f.stepDept = QStringLiteral("部门代号");
    f.stepPost = QStringLiteral("岗位代号");
    return f;
}

class ApprovalStepsTest : public DbTest {
protected:
    void pathRow(int unit, int no, const QString& dept, const QString& post)
    {
        db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)"),
                  {unit, no, dept, post});
    }
    // Each row is a department head's post, since 部门主管 is fixed at 1. An ended post gets an end
    // date in 2021, while a current one has NULL there.
    void headPost(const QString& dept, const QString& post, bool ended = false)
    {
        db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期, "
                                 "终止日期, 部门主管) VALUES (?, 1, ?, ?, '01', ?, ?, 1)"),
                  {post, post, dept, QDate(2020, 1, 1), ended ? QVariant(QDate(2021, 1, 1)) : QVariant()});
    }
    // Finds the open step by its missing decision date. This relies on an item having one
    // undecided row at a time, which holds as long as each step is stamped before the next is
    // opened.
    qint64 openStepId(const QString& sheet)
    {
        return IntegerOf(db().scalar(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"), {sheet}));
    }
};

TEST_F(ApprovalStepsTest, FirstStepIsTheHeadAsZeroOrThePathsRealFirstNumber)
{
    const ApprovalFlowTables f = sheetFlow();
    EXPECT_EQ(messageOf([&] { FirstStepOfItem(db(), f, 7, false, "D1"); }), kNoPathMessage);
    EXPECT_EQ(messageOf([&] { FirstStepOfItem(db(), f, 7, true, "D1"); }), kNoHeadPostMessage);
    headPost("D1", "H0", true);  // an ended head post does not count
    EXPECT_EQ(messageOf([&] { FirstStepOfItem(db(), f, 7, true, "D1"); }), kNoHeadPostMessage);
    headPost("D1", "H1");
    // The path rows go in out of order, 3 before 2, so the expected 2 must come from comparing
    // numbers and not from insertion order.
    pathRow(7, 3, "D9", "P3");
    pathRow(7, 2, "D8", "P2");
    pathRow(8, 1, "D7", "P1");  // another unit's path
    const ApproverStep head = FirstStepOfItem(db(), f, 7, true, "D1");
    EXPECT_EQ(head.stepNo, 0);
    EXPECT_EQ(head.postCode, QStringLiteral("H1"));
    const ApproverStep first = FirstStepOfItem(db(), f, 7, false, "D1");
    EXPECT_EQ(first.stepNo, 2);
    EXPECT_EQ(first.postCode, QStringLiteral("P2"));
}

TEST_F(ApprovalStepsTest, DecisionsWalkThePathOverItsGapsAndAreGuarded)
{
    const ApprovalFlowTables f = sheetFlow();
    pathRow(7, 1, "D8", "P1");
    pathRow(7, 4, "D9", "P4");
    // The head's step 0 is inserted directly because the path table holds only steps 1 and 4.
    InsertApprovalStep(db(), f, QStringLiteral("00000001"), {0, "D1", "H1"});

    ApprovalDecision byHead{"D1", "H1", QStringLiteral("主管"), QVariant(), QDate(2024, 3, 5), true};
    ApprovalDecision wrongPost = byHead;
    wrongPost.postCode = QStringLiteral("P9");
    const qint64 headStep = openStepId("00000001");
    // A stamp must match the row's item as well as the decider's post. Either mismatch gives the
    // same message as a step already decided, and leaves the row open for the valid stamp below.
    EXPECT_EQ(messageOf([&] { StampApprovalStep(db(), f, headStep, QStringLiteral("00000001"), wrongPost); }),
              kStateChangedMessage);
    EXPECT_EQ(messageOf([&] { StampApprovalStep(db(), f, headStep, QStringLiteral("00000002"), byHead); }),
              kStateChangedMessage) << "a step of another item";

    const int decided = StampApprovalStep(db(), f, headStep, QStringLiteral("00000001"), byHead);
    EXPECT_EQ(decided, 0);
    EXPECT_EQ(messageOf([&] { StampApprovalStep(db(), f, headStep, QStringLiteral("00000001"), byHead); }),
              kStateChangedMessage) << "decided once only";
    // Advancing also inserts the new row, which is why openStepId finds step 1 right afterwards.
    const auto second = AdvanceApproval(db(), f, QStringLiteral("00000001"), 7, decided);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->stepNo, 1);

    // Two workstations decide the same open step: one wins, the other is told.
    const qint64 step1 = openStepId("00000001");
    auto other = openSecondConnection();
    const ApprovalDecision byP1{"D8", "P1", QStringLiteral("甲"), QStringLiteral("同意"), QDate(2024, 3, 6), true};
    // The second connection stamps first, so the fixture's connection holds a step id that was
    // open when it was read but is decided by now.
    EXPECT_EQ(StampApprovalStep(*other, f, step1, QStringLiteral("00000001"), byP1), 1);
    EXPECT_EQ(messageOf([&] { StampApprovalStep(db(), f, step1, QStringLiteral("00000001"), byP1); }),
              kStateChangedMessage);

    const auto third = AdvanceApproval(db(), f, QStringLiteral("00000001"), 7, 1);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->stepNo, 4) << "the smallest number above, over the gap";
    const qint64 step4 = openStepId("00000001");
    EXPECT_EQ(StampApprovalStep(db(), f, step4, QStringLiteral("00000001"),
                                {"D9", "P4", QStringLiteral("乙"), QVariant(), QDate(2024, 3, 7), true}),
              4);
    EXPECT_FALSE(AdvanceApproval(db(), f, QStringLiteral("00000001"), 7, 4)) << "the path ends: final marks are the caller's";
    // The three approved rows are steps 0, 1 and 4, so the refused stamps added or approved
    // nothing further.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤表审批 WHERE 同意 = 1")).toInt(), 3);
}

} // namespace
