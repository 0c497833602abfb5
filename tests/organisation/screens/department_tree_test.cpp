// The department tree: superiors from the latest link, left-out branches, ties, loops, sibling orders.
#include "OrgScreenFixture.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tree as "code@depth" in node order.
QStringList shape(const DepartmentTree& t)
{
    QStringList out;
    for (const DepartmentTreeEntry& e : t.entries())
        out << QStringLiteral("%1@%2").arg(t.links()[static_cast<size_t>(e.link)].code).arg(e.depth);
    return out;
}

class DepartmentTreeTest : public OrgTest {};

TEST_F(DepartmentTreeTest, SuperiorsComeFromTheLatestLinkAndBrokenBranchesAreLeftOut)
{
    dept(QStringLiteral("A"), {}, 1);
    dept(QStringLiteral("B"), {}, 2);
    // C was under A, then moved under B: the older (ended) link no longer counts.
    dept(QStringLiteral("C"), QStringLiteral("A"), 1);
    db().exec(QStringLiteral("UPDATE 上级部门new SET 终止日期 = ? WHERE 职能部门编号 = 'C'"), {at(2022, 1, 1)});
    link(QStringLiteral("C"), QStringLiteral("B"), at(2022, 1, 1));
    // X is ended: X and its child Y are not in the tree.
    dept(QStringLiteral("X"), {}, 3);
    db().exec(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'X'"), {at(2023, 1, 1)});
    dept(QStringLiteral("Y"), QStringLiteral("X"), 1);
    // Z names a superior that does not exist.
    dept(QStringLiteral("Z"), QStringLiteral("NOPE"), 1);
    // P and Q are each other's superior: a loop reaches no root.
    dept(QStringLiteral("P"), QStringLiteral("Q"), 1);
    dept(QStringLiteral("Q"), QStringLiteral("P"), 1);
    // A root whose link holds Null, and one without any link.
    dept(QStringLiteral("N"), {}, 4);
    db().exec(QStringLiteral("UPDATE 上级部门new SET 上级部门编号 = NULL WHERE 职能部门编号 = 'N'"));
    dept(QStringLiteral("L"), {}, 5);
    db().exec(QStringLiteral("DELETE FROM 上级部门new WHERE 职能部门编号 = 'L'"));

    const DepartmentTree t = DepartmentTree::Load(db(), SiblingOrder::DisplayPosition);
    EXPECT_EQ(shape(t), (QStringList{"A@0", "B@0", "C@1", "N@0", "L@0"}));
    EXPECT_TRUE(t.isWithin(QStringLiteral("C"), QStringLiteral("B")));
    EXPECT_FALSE(t.isWithin(QStringLiteral("C"), QStringLiteral("A")));
    EXPECT_EQ(t.entryOf(QStringLiteral("Y")), -1);
    EXPECT_EQ(t.subtree(QStringLiteral("B")), (std::vector<QString>{"B", "C"}));
}

TEST_F(DepartmentTreeTest, LinksWithTheSameLatestStartGiveOneNodeTheSameWayEveryTime)
{
    dept(QStringLiteral("A"), {}, 1);
    dept(QStringLiteral("B"), {}, 2);
    // D: an ended and an open link start together; the open one wins.
    dept(QStringLiteral("D"), QStringLiteral("A"), 1);
    db().exec(QStringLiteral("UPDATE 上级部门new SET 终止日期 = 起始日期 WHERE 职能部门编号 = 'D'"));
    link(QStringLiteral("D"), QStringLiteral("B"), at(2020, 1, 1));
    // E: two ended links start together; the later row wins.
    dept(QStringLiteral("E"), QStringLiteral("B"), 2);
    db().exec(QStringLiteral("UPDATE 上级部门new SET 终止日期 = ? WHERE 职能部门编号 = 'E'"), {at(2021, 1, 1)});
    link(QStringLiteral("E"), QStringLiteral("A"), at(2020, 1, 1), at(2021, 1, 1));

    for (int i = 0; i < 3; ++i) {
        const DepartmentTree t = DepartmentTree::Load(db(), SiblingOrder::DisplayPosition);
        EXPECT_EQ(shape(t), (QStringList{"A@0", "E@1", "B@0", "D@1"}));
    }
}

TEST_F(DepartmentTreeTest, SiblingOrders)
{
    const std::vector<DepartmentLink> links = {
        {"10", "十", "", 2}, {"9", "九", "", 1}, {"2", "二", "", 1}, {"100", "百", "", 0}, {"11", "子", "9", 0},
    };
    struct Case {
        SiblingOrder order;
        QStringList expected;
    };
    const Case cases[] = {
        // Equal positions fall back to length and code.
        {SiblingOrder::DisplayPosition, {"100@0", "2@0", "9@0", "11@1", "10@0"}},
        {SiblingOrder::Code, {"10@0", "100@0", "2@0", "9@0", "11@1"}},
        {SiblingOrder::LengthThenCode, {"2@0", "9@0", "11@1", "10@0", "100@0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(DepartmentTree::Build(links, c.order)), c.expected);
}

TEST_F(DepartmentTreeTest, ChildrenFollowTheNodeOrderAndASelfLoopIsLeftOut)
{
    const DepartmentTree t = DepartmentTree::Build(
        {{"R", "", "", 0}, {"S", "", "R", 2}, {"T", "", "R", 1}, {"U", "", "T", 0}, {"V", "", "V", 0}},
        SiblingOrder::DisplayPosition);
    EXPECT_EQ(shape(t), (QStringList{"R@0", "T@1", "U@2", "S@1"}));
    const std::vector<int> kids = t.children(t.entryOf(QStringLiteral("R")));
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(t.linkOf(kids[0]).code, QStringLiteral("T"));
    EXPECT_EQ(t.linkOf(kids[1]).code, QStringLiteral("S"));
    EXPECT_EQ(t.children(-1).size(), 1u);
}

TEST_F(DepartmentTreeTest, ATickCoversTheWholeSubtreeAndLeavesParentsAndSiblingsAlone)
{
    const DepartmentTree t = DepartmentTree::Build(
        {{"R", "", "", 0}, {"S", "", "R", 2}, {"T", "", "R", 1}, {"U", "", "T", 0}, {"W", "", "", 1}},
        SiblingOrder::DisplayPosition);
    QTreeWidget tree;
    DepartmentTreeStyle style;
    style.checkable = true;
    FillDepartmentTree(&tree, t, style);
    CascadeTicks(&tree);
    FindDepartmentNode(&tree, QStringLiteral("R"))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(TickedDepartmentCodes(&tree), (QStringList{"R", "T", "U", "S"}));
    // Unticking a child takes its own subtree only; the parent stays ticked.
    FindDepartmentNode(&tree, QStringLiteral("T"))->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(TickedDepartmentCodes(&tree), (QStringList{"R", "S"}));
    // Ticking a leaf touches nothing else.
    FindDepartmentNode(&tree, QStringLiteral("U"))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(TickedDepartmentCodes(&tree), (QStringList{"R", "U", "S"}));
}

TEST_F(DepartmentTreeTest, ATreeReachedByTabFramesOnlyTheNodeTheScreenShows)
{
    // A filled tree chooses nothing by itself, nor when Tab reaches it: no department is shown yet. The
    // first Down takes the first node.
    const DepartmentTree t = DepartmentTree::Build({{"R", "", "", 0}, {"S", "", "R", 0}}, SiblingOrder::DisplayPosition);
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* tree = new QTreeWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(tree);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (int fill = 0; fill < 2; ++fill) {  // a refill too
        before->setFocus();
        FillDepartmentTree(tree, t, DepartmentTreeStyle());
        EXPECT_EQ(tree->currentItem(), nullptr) << fill;
        tree->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(tree->currentItem(), nullptr) << fill;
        QTest::keyClick(tree, Qt::Key_Down);
        EXPECT_EQ(DepartmentCodeOf(tree->currentItem()), QStringLiteral("R")) << fill;
    }
    // What the screen chooses stays chosen.
    tree->setCurrentItem(FindDepartmentNode(tree, QStringLiteral("S")));
    before->setFocus();
    tree->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(DepartmentCodeOf(tree->currentItem()), QStringLiteral("S"));
}

} // namespace
