// The picker and the five path screens, driven through their controls offscreen.
#include "ApprovalsScreenFixture.h"

#include "approvals/ApprovalPaths.h"
#include "approvals/screens/ApproverPicker.h"
#include "approvals/screens/CategoryPathScreen.h"
#include "approvals/screens/NamedPathScreen.h"
#include "approvals/screens/Screens.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "shell/MenuCommands.h"
#include "support/TabWalk.h"

#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QStringList itemTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

void choose(QComboBox* box, const QString& code)
{
    const int i = box->findData(code);
    ASSERT_GE(i, 0) << code.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

void clickRow(QWidget* form, const char* grid, int row, int col = 1)
{
    auto* g = control<FlexGrid>(form, grid);
    g->setRow(row);
    g->setCol(col);
    emit g->Click();
}

void pickPost(QWidget* form, const QString& code)
{
    auto* list = control<QListWidget>(form, "List2");
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == code) {
            list->setCurrentRow(i);
            emit list->itemClicked(list->item(i));
            return;
        }
    ADD_FAILURE() << "no post " << code.toStdString();
}

using ScreensTest = ApprovalsTest;

TEST_F(ScreensTest, PickerOffersOpenPostsAndShowsReservedOnes)
{
    QStringList texts;
    for (const ApproverPost& p : ApproverPosts(db(), QStringLiteral("D2")))
        texts << ApproverPostText(p, PostEntryStyle::Parentheses) << ApproverPostText(p, PostEntryStyle::Brackets)
              << ApproverPostText(p, PostEntryStyle::Plain);
    // P4 is ended and not offered; P5's provisional number is no holder.
    EXPECT_EQ(texts, (QStringList{"P3 工程师(员工E3)", "P3 工程师 [员工E3]", "P3 工程师", "P5 技术员(已预留)",
                                  "P5 技术员 [已预留]", "P5 技术员"}));
    EXPECT_EQ(PostTextWithoutHolder(QStringLiteral("P3 工程师(员工E3)")), QStringLiteral("P3 工程师"));
    EXPECT_EQ(PostTextWithoutHolder(QStringLiteral("P3 工程师 [无]")), QStringLiteral("P3 工程师"));
    EXPECT_EQ(PostTextWithoutHolder(QStringLiteral("P3 工程师")), QStringLiteral("P3 工程师"));

    // A department without a department category still offers its posts.
    db().exec(QStringLiteral("UPDATE 职能部门new SET 职能部门类别代号 = NULL WHERE 职能部门编号 = 'D2'"));
    EXPECT_EQ(ApproverPosts(db(), QStringLiteral("D2")).size(), 2u);
}

TEST_F(ScreensTest, PickerPanels)
{
    frm员工信息修改审批路径设置 form;
    form.show();
    choose(control<QComboBox>(&form, "Combo1"), QStringLiteral("01"));
    auto* tree = control<QTreeWidget>(&form, "TreeView3");
    auto* posts = control<QListWidget>(&form, "List2");
    // A department opens its post list; a post closes it.
    EXPECT_FALSE(tree->isVisible());
    click(&form, "Command7");
    EXPECT_TRUE(tree->isVisible());
    ClickDepartment(&form, "TreeView3", QStringLiteral("D2"));
    EXPECT_FALSE(tree->isVisible());
    EXPECT_TRUE(posts->isVisible());
    pickPost(&form, QStringLiteral("P5"));
    EXPECT_FALSE(posts->isVisible());
    EXPECT_EQ(control<QLineEdit>(&form, "Text5")->text(), QStringLiteral("P5 技术员"));
    // The department button shows the tree with the box's department selected under its opened superior,
    // and hides it again.
    click(&form, "Command7");
    ASSERT_TRUE(tree->isVisible());
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("D2 部门D2"));
    EXPECT_TRUE(tree->currentItem()->parent()->isExpanded());
    click(&form, "Command7");
    EXPECT_FALSE(tree->isVisible());
    // The post button shows the list with the box's post selected.
    click(&form, "Command8");
    ASSERT_TRUE(posts->isVisible());
    EXPECT_EQ(posts->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("P5"));
    click(&form, "Command8");
    EXPECT_FALSE(posts->isVisible());
}

// The picker by keys: the department tree opens with the focus, an arrow only moves, Esc closes it back
// onto "…"; Enter on a department opens the post list with the focus, Enter on a post takes it, and the keys
// are back on "…", never on the 岗位类别 box where an arrow would switch the category.
TEST_F(ScreensTest, PickerPanelsByKeys)
{
    frm员工信息修改审批路径设置 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* category = control<QComboBox>(&form, "Combo1");
    choose(category, QStringLiteral("01"));
    auto* tree = control<QTreeWidget>(&form, "TreeView3");
    auto* posts = control<QListWidget>(&form, "List2");
    auto* opener = control<QPushButton>(&form, "Command7");
    auto* dept = control<QLineEdit>(&form, "Text4");
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Return);
    ASSERT_TRUE(tree->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(dept->text().isEmpty()) << "an arrow chose";
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), opener);

    QTest::keyClick(opener, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), tree);
    tree->setCurrentItem(FindDepartmentNode(tree, QStringLiteral("D2")));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(dept->text(), QStringLiteral("D2 部门D2"));
    EXPECT_FALSE(tree->isVisible());
    ASSERT_TRUE(posts->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), posts);
    ASSERT_NE(posts->currentItem(), nullptr) << "the focus shows no post";
    const QString post = PostTextWithoutHolder(posts->currentItem()->text());
    QTest::keyClick(posts, Qt::Key_Return);
    EXPECT_FALSE(posts->isVisible());
    EXPECT_EQ(control<QLineEdit>(&form, "Text5")->text(), post);
    EXPECT_EQ(QApplication::focusWidget(), opener);
    QTest::keyClick(opener, Qt::Key_Down);
    EXPECT_EQ(category->currentData().toString(), QStringLiteral("01"));
    EXPECT_EQ(dept->text(), QStringLiteral("D2 部门D2"));
}

// The contract path's 对应员工类别 panel by keys: Enter on a path's cell opens it with the focus, Esc closes it
// back onto the grid; Enter in its list takes the categories chosen, as 确定 does.
TEST_F(ScreensTest, CategoryPanelByKeys)
{
    frm员工合同审批路径设置 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    click(&form, "comAdd");
    control<QLineEdit>(&form, "Text1(0)")->setText(QStringLiteral("HT1"));
    control<QLineEdit>(&form, "Text1(1)")->setText(QStringLiteral("合同一"));
    click(&form, "comSave");
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    auto* panel = control<QWidget>(&form, "Picture2");
    auto* list = control<QListWidget>(&form, "List1");
    grid->setFocus(Qt::TabFocusReason);
    grid->setRow(1);
    grid->setCol(5);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid);

    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(panel->isVisible());
    list->setFocus(Qt::TabFocusReason);
    list->clearSelection();
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(list->selectedItems().size(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径对应员工类别 WHERE 审批路径代号 = 'HT1'")), 1)
        << dialogs().lastMessage().toStdString();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

TEST_F(ScreensTest, EachScreenOpensFromItsMenuItem)
{
    RegisterApprovalScreens();
    Database* before = &MainConnection();
    const std::pair<const char*, const char*> items[] = {
        {"员工信息修改审核路径设置", "frm员工信息修改审批路径设置"}, {"员工转正审批路径设置", "frm员工转正审批路径设置"},
        {"员工录用审批路径设置", "frm员工录用审批路径设置"},         {"员工合同审批路径设置", "frm员工合同审批路径设置"},
        {"员工离职审批路径设置", "frm员工离职审批路径设置"},
    };
    for (const auto& [item, screen] : items) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(RunMenuCommand(QString::fromUtf8(item)));
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::fromUtf8(screen) && w->isVisible())
                shown = w;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
        // The shared connection is the same one, still open.
        EXPECT_EQ(&MainConnection(), before);
        EXPECT_EQ(MainConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位类别")).toInt(), 2);
        delete shown;
    }
}

TEST_F(ScreensTest, CategoryPathScreen)
{
    rawStep(QStringLiteral("员工录用审批路径"), QStringLiteral("01"), 1, QStringLiteral("D1"), QStringLiteral("PX"));
    frm员工录用审批路径设置 form;
    auto* add = control<QPushButton>(&form, "Command9");
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid2");
    // Nothing acts before a category is chosen.
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(control<QPushButton>(&form, "Command10")->isEnabled());
    EXPECT_EQ(itemTexts(control<QComboBox>(&form, "Combo1")).last(), QStringLiteral("999 不确定岗位"));

    // An empty path: adding mode at once; the picker stores step 1.
    choose(control<QComboBox>(&form, "Combo1"), QStringLiteral("999"));
    EXPECT_EQ(add->text(), QStringLiteral("取消"));
    EXPECT_FALSE(control<QPushButton>(&form, "Command11")->isEnabled());
    click(&form, "Command10");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择部门"));
    // The tree holds open departments only.
    EXPECT_EQ(FindDepartmentNode(control<QTreeWidget>(&form, "TreeView3"), QStringLiteral("D9")), nullptr);
    ClickDepartment(&form, "TreeView3", QStringLiteral("D2"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text4")->text(), QStringLiteral("D2 部门D2"));
    EXPECT_EQ(itemTexts(control<QListWidget>(&form, "List2")), (QStringList{"P3 工程师(员工E3)", "P5 技术员(已预留)"}));
    click(&form, "Command10");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择岗位"));
    pickPost(&form, QStringLiteral("P3"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text5")->text(), QStringLiteral("P3 工程师"));
    // The boxes take only what is picked.
    EXPECT_TRUE(control<QLineEdit>(&form, "Text5")->isReadOnly());
    click(&form, "Command10");
    EXPECT_EQ(numbering(QStringLiteral("员工录用审批路径"), QStringLiteral("999")), (QStringList{"P3:1"}));
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("P3 工程师(员工E3)"));
    EXPECT_EQ(add->text(), QStringLiteral("添加"));

    // A path with a step whose post is gone: listed, with a warning; a new step goes after it.
    dialogs().clear();
    choose(control<QComboBox>(&form, "Combo1"), QStringLiteral("01"));
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_TRUE(grid->TextMatrix(1, 2).startsWith(QStringLiteral("PX")));
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("有 1 个审批环节")));
    click(&form, "Command9");
    EXPECT_EQ(control<QLabel>(&form, "Label1(5)")->text(), QStringLiteral("序号：2"));
    ClickDepartment(&form, "TreeView3", QStringLiteral("D1"));
    pickPost(&form, QStringLiteral("P1"));
    click(&form, "Command10");
    EXPECT_EQ(numbering(QStringLiteral("员工录用审批路径"), QStringLiteral("01")), (QStringList{"PX:1", "P1:2"}));

    // ↑ on the new step with one hire pending: the count is told first; No leaves the path as it is.
    db().exec(QStringLiteral("INSERT INTO 员工档案Temp (ID, 类型, 员工类别, 岗位编号, 提交部门) VALUES (500, '员工录用', '类别1', 'P2', 'D1')"));
    db().exec(QStringLiteral("INSERT INTO 员工录用审批 (TempID, 序号, 部门, 岗位) VALUES (500, 1, 'D1', 'PX')"));
    clickRow(&form, "MSFlexGrid2", 2);
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    click(&form, "Command12(0)");
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("该岗位类别有 1 项审批正在进行中")));
    EXPECT_EQ(numbering(QStringLiteral("员工录用审批路径"), QStringLiteral("01")), (QStringList{"PX:1", "P1:2"}));
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command12(0)");
    EXPECT_EQ(numbering(QStringLiteral("员工录用审批路径"), QStringLiteral("01")), (QStringList{"P1:1", "PX:2"}));
    EXPECT_EQ(grid->Row(), 1);  // the moved step stays current

    // Deleting the orphan: the question names the pending item and the step.
    clickRow(&form, "MSFlexGrid2", 2);
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command11");
    EXPECT_EQ(dialogs().messages().first(),
              QStringLiteral("该岗位类别有 1 项审批正在进行中，它们的下一审批人将随之改变。\n确认要删除第 2 审批环节?"));
    EXPECT_EQ(numbering(QStringLiteral("员工录用审批路径"), QStringLiteral("01")), (QStringList{"P1:1"}));
    EXPECT_EQ(grid->Rows(), 2);

    // Changing the current step keeps its number.
    clickRow(&form, "MSFlexGrid2", 1);
    ClickDepartment(&form, "TreeView3", QStringLiteral("D1"));
    pickPost(&form, QStringLiteral("P2"));
    click(&form, "Command10");
    EXPECT_EQ(numbering(QStringLiteral("员工录用审批路径"), QStringLiteral("01")), (QStringList{"P2:1"}));
    EXPECT_EQ(FindFirstApprovalStep(db(), ApprovalFlow::Hire, QStringLiteral("P2"), QStringLiteral("D1")).postCode,
              QStringLiteral("P2"));
}

TEST_F(ScreensTest, ContractPathScreen)
{
    frm员工合同审批路径设置 form;
    auto* steps = control<QGroupBox>(&form, "Frame2");
    EXPECT_FALSE(steps->isEnabled());
    // A new path becomes the selected one, with its own empty step list.
    click(&form, "comAdd");
    control<QLineEdit>(&form, "Text1(0)")->setText(QStringLiteral("HT1"));
    control<QLineEdit>(&form, "Text1(1)")->setText(QStringLiteral("合同一"));
    click(&form, "comSave");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径设置 WHERE 审批路径代号 = 'HT1'")), 1);
    EXPECT_TRUE(steps->isEnabled());
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid2")->Rows(), 1);

    click(&form, "comSAdd");
    EXPECT_EQ(control<QLineEdit>(&form, "txtLinkNumber")->text(), QStringLiteral("1"));
    ClickDepartment(&form, "TreeView1", QStringLiteral("D2"));
    EXPECT_EQ(itemTexts(control<QComboBox>(&form, "cobGW")), (QStringList{"P3 工程师 [员工E3]", "P5 技术员 [已预留]"}));
    click(&form, "comSSave");
    click(&form, "comSAdd");
    EXPECT_EQ(control<QLineEdit>(&form, "txtLinkNumber")->text(), QStringLiteral("2"));
    ClickDepartment(&form, "TreeView1", QStringLiteral("D1"));
    control<QComboBox>(&form, "cobGW")->setCurrentIndex(control<QComboBox>(&form, "cobGW")->findData(QStringLiteral("P1")));
    click(&form, "comSSave");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径 WHERE 审批路径代号 = 'HT1'")), 2);
    // ↑ on step 2 makes it step 1 and keeps it current.
    click(&form, "txtUp");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 岗位代号 FROM 员工合同信息审批路径 WHERE 审批环节序号 = 1")).toString(),
              QStringLiteral("P1"));
    EXPECT_EQ(control<QLineEdit>(&form, "txtLinkNumber")->text(), QStringLiteral("1"));

    // The category panel: a whole choice is applied or refused.
    click(&form, "comAdd");
    control<QLineEdit>(&form, "Text1(0)")->setText(QStringLiteral("HT2"));
    control<QLineEdit>(&form, "Text1(1)")->setText(QStringLiteral("合同二"));
    click(&form, "comSave");
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid2")->Rows(), 1);  // the new path's steps, not HT1's
    QStringList listed;
    for (const CategoryLink& l : ContractCategoryLinks(db()))
        if (l.pathCode == u"HT1")
            listed << l.categoryCode;
    SetContractPathCategories(db(), QStringLiteral("HT1"), {QStringLiteral("1")}, listed);
    clickRow(&form, "MSFlexGrid1", 2, 5);
    auto* list = control<QListWidget>(&form, "List1");
    ASSERT_EQ(list->count(), 3);
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    dialogs().clear();
    click(&form, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("1 类别1 已经有设置，一个员工类别只能设置一次"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径对应员工类别 WHERE 审批路径代号 = 'HT2'")), 0);
    list->item(0)->setSelected(false);
    click(&form, "Command1");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径对应员工类别 WHERE 审批路径代号 = 'HT2'")), 1);
    EXPECT_FALSE(control<QWidget>(&form, "Picture2")->isVisible());

    // Deleting HT2 (no steps) removes its link too.
    dialogs().answer(MsgResult::Yes);
    click(&form, "comDel");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径对应员工类别")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径设置")), 1);
    EXPECT_FALSE(steps->isEnabled());
}

// 删除 before a path is picked says what it needs.
TEST_F(ScreensTest, DeletingWithoutAPathSaysSo)
{
    frm员工合同审批路径设置 contract;
    frm员工离职审批路径设置 resignation;
    for (QWidget* form : std::initializer_list<QWidget*>{&contract, &resignation}) {
        dialogs().clear();
        click(form, "comDel");
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先选择要删除的审批路径")) << form->objectName().toStdString();
    }
}

TEST_F(ScreensTest, ResignationPathScreen)
{
    frm员工离职审批路径设置 form;
    // Before a path is picked: nothing to act on.
    clickRow(&form, "MSFlexGrid1", 0);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有可以编辑的信息,请重新查询!"));
    EXPECT_FALSE(control<QGroupBox>(&form, "Frame2")->isEnabled());
    for (const char* code : {"L1", "L2"}) {
        click(&form, "comAdd");
        control<QLineEdit>(&form, "Text1(0)")->setText(QString::fromUtf8(code));
        control<QLineEdit>(&form, "Text1(1)")->setText(QStringLiteral("离职"));
        choose(control<QComboBox>(&form, "cobLB"), QString::fromUtf8(code) == u"L1" ? QStringLiteral("1") : QStringLiteral("2"));
        click(&form, "comSave");
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工离职审批路径设置")), 2);
    // Editing L2 onto L1's category is refused as creating would be.
    choose(control<QComboBox>(&form, "cobLB"), QStringLiteral("1"));
    dialogs().clear();
    click(&form, "comSave");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("已经存员工类别代号为 1的审批路径，不能重复设置！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工离职审批路径设置 WHERE 员工类别代号 = '1'")), 1);

    // A step of the selected path; the post list shows no holders.
    click(&form, "comSAdd");
    ClickDepartment(&form, "TreeView1", QStringLiteral("D2"));
    EXPECT_EQ(itemTexts(control<QComboBox>(&form, "cobGW")), (QStringList{"P3 工程师", "P5 技术员"}));
    click(&form, "comSSave");
    const qint64 l2 = db().scalar(QStringLiteral("SELECT ID FROM 员工离职审批路径设置 WHERE 审批路径代号 = 'L2'")).toLongLong();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工离职审批路径 WHERE 路径设置ID = ? AND 岗位代号 = 'P3'"), {l2}), 1);
    // Switching paths reloads the step list.
    clickRow(&form, "MSFlexGrid1", 1);
    EXPECT_EQ(control<QLineEdit>(&form, "Text1(0)")->text(), QStringLiteral("L1"));
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid2")->Rows(), 1);
    clickRow(&form, "MSFlexGrid1", 2);
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid2")->Rows(), 2);
    // A path with a step stays.
    click(&form, "comDel");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("员工离职审批路径已经关联,不能删除！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工离职审批路径设置")), 2);
}

} // namespace

namespace {

// Tab goes down the path's fields as they are seen: the category and the parallel box above the note.
TEST_F(ScreensTest, PathFieldsAreTabbedInTheOrderSeen)
{
    frm员工离职审批路径设置 resignation;
    resignation.resize(900, 640);
    resignation.show();
    EXPECT_EQ(TabWalk(control<QWidget>(&resignation, "Text1(0)"), 6),
              (QStringList{"Text1(0)", "Text1(1)", "cobLB", "Check1", "Text1(2)", "comAdd", "comSave"}));
    frm员工合同审批路径设置 contract;
    contract.resize(900, 640);
    contract.show();
    EXPECT_EQ(TabWalk(control<QWidget>(&contract, "Text1(0)"), 5),
              (QStringList{"Text1(0)", "Text1(1)", "Check1", "Text1(2)", "comAdd", "comSave"}));
}

} // namespace

