// Steps of the category paths: numbering from the stored rows, orphan steps, two workstations, and
// what the submission flows read after each edit.
#include "ApprovalsFixture.h"

#include "approvals/ApprovalPaths.h"

namespace {

const QString kChange = QStringLiteral("员工信息修改审批路径");
const QDate kToday(2024, 5, 1);

class PathStepsTest : public ApprovalsTest {
protected:
    qint64 append(const QString& category, const QString& dept, const QString& post)
    {
        return AppendPathStep(db(), StepTable::RecordChange, category, dept, post, kToday);
    }
    qint64 idOf(const QString& post, const QString& category = QStringLiteral("01"))
    {
        return db().scalar(QStringLiteral("SELECT ID FROM 员工信息修改审批路径 WHERE 岗位类别 = ? AND 岗位编号 = ?"), {category, post})
            .toLongLong();
    }
    // The step naming `post` as the path's list shows it.
    PathStep shownStep(const QString& post, const QString& category = QStringLiteral("01"))
    {
        for (const PathStep& s : LoadPathSteps(db(), StepTable::RecordChange, category, false))
            if (s.postCode == post)
                return s;
        return {};
    }
    // The first approver of a record change of an employee holding `post`, submitted from D1.
    QString firstStep(const QString& post)
    {
        const FirstApprovalStep s = FindFirstApprovalStep(db(), ApprovalFlow::RecordChange, post, QStringLiteral("D1"));
        return QStringLiteral("%1 %2 %3").arg(s.stepNo).arg(s.deptCode, s.postCode);
    }
};

TEST_F(PathStepsTest, EditsKeepNumbersGaplessAroundAHiddenOrphanStep)
{
    // Step 1 names a post that was deleted: the old screen hid it and numbered by the rows it showed.
    rawStep(kChange, QStringLiteral("01"), 1, QStringLiteral("D1"), QStringLiteral("PX"));
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P1"));
    append(QStringLiteral("01"), QStringLiteral("D2"), QStringLiteral("P3"));
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"PX:1", "P1:2", "P3:3"}));

    // The orphan is listed, flagged, so it can be dealt with.
    const std::vector<PathStep> steps = LoadPathSteps(db(), StepTable::RecordChange, QStringLiteral("01"), false);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].postMissing);
    EXPECT_FALSE(steps[1].approverGone());
    EXPECT_EQ(steps[1].holderName, QString());
    EXPECT_EQ(steps[2].holderName, QStringLiteral("员工E3"));
    EXPECT_EQ(CountGoneApprovers(steps), 1);
    EXPECT_EQ(firstStep(QStringLiteral("P2")), QStringLiteral("1 D1 PX"));

    // Moving the last step up swaps it with its neighbour only.
    MovePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), idOf(QStringLiteral("P3")), idOf(QStringLiteral("P1")), true);
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"PX:1", "P3:2", "P1:3"}));

    // Deleting the orphan closes the gap; the flows now start at the path's real first approver.
    DeletePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), shownStep(QStringLiteral("PX")));
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P3:1", "P1:2"}));
    EXPECT_EQ(firstStep(QStringLiteral("P2")), QStringLiteral("1 D2 P3"));

    // Moving the first step down, then deleting the middle of three.
    MovePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), idOf(QStringLiteral("P3")), idOf(QStringLiteral("P1")), false);
    EXPECT_EQ(firstStep(QStringLiteral("P2")), QStringLiteral("1 D1 P1"));
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P2"));
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P1:1", "P3:2", "P2:3"}));
    DeletePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), shownStep(QStringLiteral("P3")));
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P1:1", "P2:2"}));

    // Changing a step's approver keeps its number.
    ChangePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), shownStep(QStringLiteral("P1")), QStringLiteral("D2"),
                   QStringLiteral("P3"), kToday);
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P3:1", "P2:2"}));
    EXPECT_EQ(firstStep(QStringLiteral("P2")), QStringLiteral("1 D2 P3"));
}

TEST_F(PathStepsTest, HeadStepAndNoPostPathAfterEdits)
{
    // Category 02 asks for the department head first, whatever its path holds.
    append(QStringLiteral("02"), QStringLiteral("D2"), QStringLiteral("P3"));
    EXPECT_EQ(firstStep(QStringLiteral("P3")), QStringLiteral("0 D1 P1"));

    // '999' serves items without a post; category 01 has no path and does not fall back to it.
    append(QStringLiteral("999"), QStringLiteral("D2"), QStringLiteral("P3"));
    append(QStringLiteral("999"), QStringLiteral("D1"), QStringLiteral("P1"));
    EXPECT_EQ(firstStep(QString()), QStringLiteral("1 D2 P3"));
    EXPECT_EQ(messageOf([&] { firstStep(QStringLiteral("P2")); }), kNoPathMessage);
    MovePathStep(db(), StepTable::RecordChange, QStringLiteral("999"), idOf(QStringLiteral("P1"), QStringLiteral("999")),
                 idOf(QStringLiteral("P3"), QStringLiteral("999")), true);
    EXPECT_EQ(firstStep(QString()), QStringLiteral("1 D1 P1"));
    DeletePathStep(db(), StepTable::RecordChange, QStringLiteral("999"), shownStep(QStringLiteral("P1"), QStringLiteral("999")));
    EXPECT_EQ(firstStep(QString()), QStringLiteral("1 D2 P3"));
    EXPECT_EQ(numbering(kChange, QStringLiteral("999")), (QStringList{"P3:1"}));

    // The three flows keep their own tables.
    AppendPathStep(db(), StepTable::Hire, QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P2"), kToday);
    AppendPathStep(db(), StepTable::Regularisation, QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P1"), kToday);
    const FirstApprovalStep hire = FindFirstApprovalStep(db(), ApprovalFlow::Hire, QStringLiteral("P2"), QStringLiteral("D1"));
    const FirstApprovalStep regular =
        FindFirstApprovalStep(db(), ApprovalFlow::Regularisation, QStringLiteral("P2"), QStringLiteral("D1"));
    EXPECT_EQ(hire.postCode, QStringLiteral("P2"));
    EXPECT_EQ(regular.postCode, QStringLiteral("P1"));
}

TEST_F(PathStepsTest, OnlyOpenPostsOfOpenDepartmentsAreStored)
{
    const struct {
        const char* dept;
        const char* post;
        bool stored;
    } cases[] = {
        {"D1", "P1", true},   // open post of an open department
        {"D2", "P4", false},  // ended post
        {"D9", "P9", false},  // post of an ended department
        {"D1", "P3", false},  // post of another department
        {"D1", "PX", false},  // no such post
        {"D2", "P5", true},   // reserved for a pending hire, still a post
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.post);
        const QString failure =
            messageOf([&] { append(QStringLiteral("01"), QString::fromUtf8(c.dept), QString::fromUtf8(c.post)); });
        EXPECT_EQ(failure.isEmpty(), c.stored);
        if (!c.stored) {
            EXPECT_EQ(failure, kApproverGoneMessage);
        }
    }
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P1:1", "P5:2"}));
    // An unknown category has no path to add to.
    EXPECT_EQ(messageOf([&] { append(QStringLiteral("77"), QStringLiteral("D1"), QStringLiteral("P1")); }), kPathChangedMessage);
}

TEST_F(PathStepsTest, TwoConnectionsEditingOnePath)
{
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P1"));
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P2"));
    append(QStringLiteral("01"), QStringLiteral("D2"), QStringLiteral("P3"));
    // This screen saw P3 below P2; another workstation deletes P2 meanwhile.
    const std::vector<PathStep> seen = LoadPathSteps(db(), StepTable::RecordChange, QStringLiteral("01"), false);
    auto other = openSecondConnection();
    DeletePathStep(*other, StepTable::RecordChange, QStringLiteral("01"), seen[1]);
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P1:1", "P3:2"}));

    // The move computed from the old list writes nothing.
    EXPECT_EQ(messageOf([&] {
                  MovePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), seen[2].id, seen[1].id, true);
              }),
              kPathChangedMessage);
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P1:1", "P3:2"}));
    // Deleting or changing the step that is gone is refused, not reported as done.
    EXPECT_EQ(messageOf([&] { DeletePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), seen[1]); }),
              kPathChangedMessage);
    EXPECT_EQ(messageOf([&] {
                  ChangePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), seen[1], QStringLiteral("D1"),
                                 QStringLiteral("P1"), kToday);
              }),
              kPathChangedMessage);
    // A new step is numbered from the stored rows, not from the stale list.
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P2"));
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P1:1", "P3:2", "P2:3"}));

    // Two workstations adding at the same moment both get a number of their own.
    const auto failures = onTwoWorkstations([](Database& d, int w) {
        AppendPathStep(d, StepTable::RecordChange, QStringLiteral("02"), QStringLiteral("D1"),
                       w == 0 ? QStringLiteral("P1") : QStringLiteral("P2"), kToday);
    });
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工信息修改审批路径 WHERE 岗位类别 = '02'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(序号) FROM 员工信息修改审批路径 WHERE 岗位类别 = '02'")), 2);
}

TEST_F(PathStepsTest, PendingItemsOfACategory)
{
    EXPECT_EQ(PendingItemsOfCategory(db(), ApprovalFlow::RecordChange, QStringLiteral("01")), 0);
    pendingChange(QStringLiteral("P2"), 1);  // category 01
    pendingChange(QStringLiteral("P1"), 0);  // category 01, at the head step
    pendingChange(QStringLiteral("P3"), 1);  // category 02
    pendingChange(QString(), 2);             // no post: '999'
    // A decided step is no longer in flight.
    db().exec(QStringLiteral("UPDATE 员工档案信息修改审批 SET 审批日期 = ? WHERE 序号 = 2"), {kToday});
    pendingChange(QString(), 1);
    EXPECT_EQ(PendingItemsOfCategory(db(), ApprovalFlow::RecordChange, QStringLiteral("01")), 2);
    EXPECT_EQ(PendingItemsOfCategory(db(), ApprovalFlow::RecordChange, QStringLiteral("02")), 1);
    EXPECT_EQ(PendingItemsOfCategory(db(), ApprovalFlow::RecordChange, QStringLiteral("999")), 1);
    // Other flows count their own items.
    EXPECT_EQ(PendingItemsOfCategory(db(), ApprovalFlow::Hire, QStringLiteral("01")), 0);
    EXPECT_EQ(PendingItemsOfCategory(db(), ApprovalFlow::Regularisation, QStringLiteral("01")), 0);
}

TEST_F(PathStepsTest, NoSixteenBitLimits)
{
    // Step IDs above 32767 move and delete like any other.
    db().exec(QStringLiteral("INSERT INTO 员工信息修改审批路径 (ID, 岗位类别, 序号, 部门编号, 岗位编号) VALUES (40000, '01', 1, 'D1', 'P1')"));
    db().exec(QStringLiteral("INSERT INTO 员工信息修改审批路径 (ID, 岗位类别, 序号, 部门编号, 岗位编号) VALUES (70000, '01', 2, 'D1', 'P2')"));
    MovePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), 70000, 40000, true);
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P2:1", "P1:2"}));
    DeletePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), shownStep(QStringLiteral("P2")));
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P1:1"}));
}

TEST_F(PathStepsTest, AStepChangeOverAnotherWorkstationsChangeIsRefused)
{
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P1"));
    const qint64 id = idOf(QStringLiteral("P1"));
    // The workstations name different approvers, and each opening one neither named before.
    const QString posts[] = {QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P1")};
    int openings = 0;
    const auto stored = [&] {
        return TextOf(db().scalar(QStringLiteral("SELECT 岗位编号 FROM 员工信息修改审批路径 WHERE ID = ?"), {id}));
    };
    expectSavesOverAnotherRefused({{"step",
                                    [&] {
                                        PathStep shown;
                                        for (const PathStep& s : LoadPathSteps(db(), StepTable::RecordChange, QStringLiteral("01"), false))
                                            if (s.id == id)
                                                shown = s;
                                        // Two of the three posts the step does not name now, in turn.
                                        std::array<QString, 2> names;
                                        size_t k = 0;
                                        for (int i = 0; i < 3 && k < 2; ++i) {
                                            const QString& p = posts[(openings + i) % 3];
                                            if (p != shown.postCode)
                                                names[k++] = p;
                                        }
                                        ++openings;
                                        return OpenedSave{[=](Database& on, int ws) {
                                                              const QString dept = names[size_t(ws)] == u"P3" ? QStringLiteral("D2")
                                                                                                              : QStringLiteral("D1");
                                                              ChangePathStep(on, StepTable::RecordChange, QStringLiteral("01"), shown, dept,
                                                                             names[size_t(ws)], kToday);
                                                          },
                                                          names};
                                    },
                                    stored, kStepChangedMessage}});
}

// A delete of a step as listed, after another workstation named another approver for it, deletes nothing.
TEST_F(PathStepsTest, AStepDeleteOverAnotherWorkstationsChangeIsRefused)
{
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P1"));
    append(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("P2"));
    const struct {
        const char* name;
        const char* dept;
        const char* post;
    } changes[] = {{"another post", "D1", "P3"}, {"another department", "D2", "P1"}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const PathStep listed = shownStep(QStringLiteral("P1"));
        db().exec(QStringLiteral("UPDATE 员工信息修改审批路径 SET 部门编号 = ?, 岗位编号 = ? WHERE ID = ?"),
                  {QString::fromUtf8(c.dept), QString::fromUtf8(c.post), listed.id});
        EXPECT_EQ(messageOf([&] { DeletePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), listed); }),
                  kStepChangedMessage);
        EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{QStringLiteral("%1:1").arg(QString::fromUtf8(c.post)), "P2:2"}));
        db().exec(QStringLiteral("UPDATE 员工信息修改审批路径 SET 部门编号 = ?, 岗位编号 = ? WHERE ID = ?"),
                  {QStringLiteral("D1"), QStringLiteral("P1"), listed.id});
    }
    DeletePathStep(db(), StepTable::RecordChange, QStringLiteral("01"), shownStep(QStringLiteral("P1")));
    EXPECT_EQ(numbering(kChange, QStringLiteral("01")), (QStringList{"P2:1"}));
}

} // namespace
