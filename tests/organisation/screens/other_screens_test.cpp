// The lookup lists, the posts-and-holders view, the staff-number rules screen and the menu items.
#include "OrgScreenFixture.h"

#include "organisation/screens/DepartmentStaffScreen.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/screens/LookupListScreen.h"
#include "organisation/LookupLists.h"
#include "organisation/screens/Screens.h"
#include "organisation/screens/StaffNumberRuleScreen.h"
#include "organisation/StaffNumberRules.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"
#include "support/AccessKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

class OtherScreensTest : public OrgScreenTest {};

// Save, delete and close each answer their own Alt key.
TEST_F(OtherScreensTest, LookupListButtonsHaveDistinctAccessKeys)
{
    frm人事参数设置 form;
    EXPECT_EQ(SharedAccessKeys(&form), QStringList());
    // The delete button's letter is not named in this test; only the empty list above covers it.
    EXPECT_EQ(control<QPushButton>(&form, "comAdd_B")->text(), QStringLiteral("上传(&C)"));
    EXPECT_EQ(control<QPushButton>(&form, "comClose_B")->text(), QStringLiteral("退出(&E)"));
}

// All steps share one form and build on each other's rows: 大专 and 本科 after the adds, 硕士 and 本科
// after the change, 硕士 alone after the delete.
TEST_F(OtherScreensTest, LookupListsStoreEachTabUnderItsKind)
{
    frm人事参数设置 form;
    auto* tabs = control<QTabBar>(&form, "TabStrip1");
    ASSERT_EQ(tabs->count(), 14);
    tabs->setCurrentIndex(2);
    // setCurrentIndex emits currentChanged but not tabBarClicked, which stands for the mouse
    // press, so that signal is sent as well.
    emit tabs->tabBarClicked(2);
    EXPECT_EQ(control<QLabel>(&form, "Label1")->text(), QStringLiteral("文化程度"));
    auto* box = control<QLineEdit>(&form, "txtAdd");
    // The surrounding spaces matter: the third add types a bare 大专 and is refused as a duplicate,
    // which works only if the spaces do not count.
    box->setText(QStringLiteral("  大专 "));
    click(&form, "comAdd_B");
    box->setText(QStringLiteral("本科"));
    click(&form, "comAdd_B");
    box->setText(QStringLiteral("大专"));
    click(&form, "comAdd_B");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("新增信息已存在！"));
    // The stored kind is 学历 although the label of the same tab reads 文化程度, so a caption cannot be
    // used as the key. Three presses leave two rows because the last one is refused.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 编辑列表信息 WHERE Index_Text = '学历'")), 2);

    // Picking an entry switches to changing it.
    auto* list = control<QListWidget>(&form, "List1");
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    // With chAdd unticked, the same comAdd_B button overwrites the picked entry instead of
    // inserting a new one.
    EXPECT_FALSE(control<QCheckBox>(&form, "chAdd")->isChecked());
    box->setText(QStringLiteral("硕士"));
    click(&form, "comAdd_B");
    // The row with the lowest ID, first stored as 大专, now reads 硕士, so the change was made in
    // place.
    EXPECT_EQ(text(QStringLiteral("SELECT NewAdd_Text FROM 编辑列表信息 ORDER BY ID")), QStringLiteral("硕士"));

    // Deleting quotes the entry that goes, whatever the box holds.
    list->setCurrentRow(1);
    box->setText(QStringLiteral("别的"));
    // The earlier refusal message has to go first, because the check below compares the complete
    // list of messages.
    dialogs().clear();
    click(&form, "comDel_B");
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("确认要删除“本科”？")});
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 编辑列表信息")), 1);

    // Coming back to the window keeps a value being typed.
    box->setText(QStringLiteral("博士"));
    form.Form_Activate();
    EXPECT_EQ(box->text(), QStringLiteral("博士"));
}

// Data for the posts view: D1 with its child D2, and X as a separate root. D1 has the held post
// 0001, the vacant 0002 and the reserved 0003; X has only the vacant 0009. The signed-in user is
// set up with D1, which makes X a foreign branch.
class HoldersViewTest : public OtherScreensTest {
protected:
    void SetUp() override
    {
        OtherScreensTest::SetUp();
        deptCategory(QStringLiteral("01"), QStringLiteral("职能部门"));
        postCategory(QStringLiteral("01"), QStringLiteral("管理类"));
        dept(QStringLiteral("D1"));
        dept(QStringLiteral("D2"), QStringLiteral("D1"));
        dept(QStringLiteral("X"));
        post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("经理"));
        post(QStringLiteral("0002"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("文员"));
        post(QStringLiteral("0003"), QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("出纳"));
        post(QStringLiteral("0009"), QStringLiteral("X"), QStringLiteral("01"), QStringLiteral("司机"));
        employee(QStringLiteral("E1"));
        hold(QStringLiteral("E1"), QStringLiteral("0001"), true);
        // There is no WHERE, so every holding gets this date. That is fine while E1's is the only
        // one; a second hold() above this line would be dated too.
        db().exec(QStringLiteral("UPDATE 岗位员工new SET 入岗日期 = ?"), {QDate(2023, 3, 1)});
        // 0003 is held for a pending hire.
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'LS-000003', 拟入岗员工编号 = 'LS-000003' WHERE 岗位代号 = '0003'"));
    }

    // Finds a row by the post code in column 10, so tests need not rely on the sort order. Row 0
    // holds the headings and is skipped. On a miss the test is marked failed but goes on, with 0
    // pointing at the heading row.
    static int rowOf(FlexGrid* grid, const QString& post)
    {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 10) == post)
                return r;
        ADD_FAILURE() << "no row of " << post.toStdString();
        return 0;
    }
};

TEST_F(HoldersViewTest, ListsHoldersVacanciesAndHistory)
{
    // This row turns Tag from "0" to "1". It must be in the table before the form is built,
    // because Tag is checked straight after construction.
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D1', '0099')"));
    frm部门员工岗位 form;
    EXPECT_EQ(form.Tag(), QStringLiteral("1"));
    ClickDepartment(&form, QStringLiteral("D1"));
    auto* list = control<FlexGrid>(&form, "MSFlexGrid1");
    // One heading row plus 0001, 0002 and 0003. The reserved post is listed here even though it
    // does not count as vacant further down; D2 has no posts to add.
    ASSERT_EQ(list->Rows(), 4);
    const int vacantRow = rowOf(list, QStringLiteral("0002"));
    EXPECT_EQ(list->TextMatrix(vacantRow, 5), QStringLiteral("无入岗员工"));
    EXPECT_EQ(list->TextMatrix(vacantRow, 8), QStringLiteral("未知"));
    const int heldRow = rowOf(list, QStringLiteral("0001"));
    EXPECT_EQ(list->TextMatrix(heldRow, 4), QStringLiteral("经理"));
    EXPECT_EQ(list->TextMatrix(heldRow, 5), QStringLiteral("员工E1"));
    EXPECT_EQ(list->TextMatrix(heldRow, 6), QStringLiteral("2023年03月01日"));
    EXPECT_EQ(list->TextMatrix(heldRow, 8), QStringLiteral("主要"));
    // Zero width hides column 11 while its cells stay in the grid.
    EXPECT_EQ(list->ColWidth(11), 0);

    // Vacant posts of the department: the reserved post is not vacant.
    control<QCheckBox>(&form, "Check1")->click();
    auto* vacant = control<FlexGrid>(&form, "MSFlexGrid3");
    ASSERT_EQ(vacant->Rows(), 2);
    EXPECT_EQ(vacant->TextMatrix(1, 10), QStringLiteral("0002"));
    control<QCheckBox>(&form, "Check1")->click();
    // Unticking empties the list down to its heading row.
    EXPECT_EQ(vacant->Rows(), 1);

    // The whole company's vacant posts, by department (length, then code).
    control<QCheckBox>(&form, "Check2")->click();
    QStringList codes;
    for (int r = 1; r < vacant->Rows(); ++r)
        codes << vacant->TextMatrix(r, 10);
    // X has one character and D1 two, so 0009 of X comes before 0002 of D1. Plain text order would
    // put D1 first.
    EXPECT_EQ(codes, (QStringList{"0009", "0002"}));

    // The history of the held post.
    list->setRow(heldRow);
    click(&form, "Command1");
    auto* history = control<FlexGrid>(&form, "MSFlexGrid2");
    ASSERT_EQ(history->Rows(), 2);
    EXPECT_EQ(history->TextMatrix(1, 3), QStringLiteral("E1"));
    // The same date as in the holders list, where it reads 2023年03月01日; the two grids format it
    // differently.
    EXPECT_EQ(history->TextMatrix(1, 5), QStringLiteral("2023-03-01"));
    EXPECT_EQ(control<QPushButton>(&form, "Command1")->text(), QStringLiteral("关闭显示"));

    // With the company list ticked, the export offers that list under its own title.
    click(&form, "cmdExcel");
    auto* exporter = form.findChild<QWidget*>(QStringLiteral("frmToExcel"));
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(control<QLineEdit>(exporter, "Text1(1)")->text(), QStringLiteral("全公司未入岗部门岗位列表"));
    exporter->close();
}

// No department is clicked, so no post is selected when the button is pressed. The caption must
// stay at its opening text, since nothing was opened.
TEST_F(HoldersViewTest, HistoryWithoutAPostSaysSo)
{
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D1', '0099')"));
    frm部门员工岗位 form;
    click(&form, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先在列表中选择一个岗位"));
    EXPECT_EQ(control<QPushButton>(&form, "Command1")->text(), QStringLiteral("显示历史员工"));
}

TEST_F(HoldersViewTest, WithoutTheRightOnlyTheOwnBranchIsListedAndHeadersSort)
{
    // No row is added to the rights table here, which is what gives Tag "0" and hides the
    // company-wide box.
    frm部门员工岗位 form;
    EXPECT_EQ(form.Tag(), QStringLiteral("0"));
    // The form is never shown, so isVisible() would be false for any of its controls; isHidden()
    // tells whether this one was hidden itself.
    EXPECT_TRUE(control<QCheckBox>(&form, "Check2")->isHidden());
    ClickDepartment(&form, QStringLiteral("X"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("不属于您的部门，无法显示相关人员信息"));
    auto* list = control<FlexGrid>(&form, "MSFlexGrid1");
    // The refused click leaves only the heading row, so no post of X gets through along with the
    // message.
    EXPECT_EQ(list->Rows(), 1);
    ClickDepartment(&form, QStringLiteral("D1"));
    EXPECT_EQ(list->Rows(), 4);

    // First press ascending with "▼", the next descending with "▲".
    const auto press = [&](int col) {
        // The section number equals the grid column: pressing 4 marks the heading in column 4.
        // Sending the signal directly works without showing the form.
        list->horizontalHeader()->sectionClicked(col);
    };
    press(4);
    EXPECT_EQ(list->TextMatrix(0, 4), QStringLiteral("▼岗位名称"));
    const QString first = list->TextMatrix(1, 4);
    press(4);
    EXPECT_EQ(list->TextMatrix(0, 4), QStringLiteral("▲岗位名称"));
    // The three post names differ, so reversing the order must move the former first row to the
    // end.
    EXPECT_EQ(list->TextMatrix(list->Rows() - 1, 4), first);
    // Column 0 is a running number by position, so it reads 1 in the top row whichever post sorts
    // there.
    EXPECT_EQ(list->TextMatrix(1, 0), QStringLiteral("1"));
    press(5);
    // Sorting by another column takes the mark off the old heading and starts ascending again.
    EXPECT_EQ(list->TextMatrix(0, 4), QStringLiteral("岗位名称"));
    EXPECT_EQ(list->TextMatrix(0, 5), QStringLiteral("▼员工姓名"));
}

TEST_F(OtherScreensTest, LookupListsAreReadAgainWhenTheWindowIsActivatedAgain)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // ShowAsChildWindow needs the area in place to return a subwindow frame, so this comes before
    // the form is shown.
    SetMainWindowArea(&area);
    auto* form = new frm人事参数设置;
    QMdiSubWindow* frame = ShowAsChildWindow(form);
    auto* list = control<QListWidget>(form, "List1");
    EXPECT_EQ(list->count(), 0);
    // The form opens on its first tab, so new entries need that tab's kind to show up in List1.
    const QString kind = LookupTabs().front().kind;
    const auto addEntry = [&](const char* text) {
        db().exec(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES (?, ?)"),
                  {kind, QString::fromUtf8(text)});
    };

    // Another workstation adds an entry; coming back to the window shows it.
    addEntry("甲");
    // The blank window takes the activation away. Without it, frame would already be active and
    // activating it would change nothing.
    ShowAsChildWindow(new QWidget);
    area.setActiveSubWindow(frame);
    EXPECT_EQ(list->count(), 1);

    // A value being typed is kept: no re-read then.
    control<QLineEdit>(form, "txtAdd")->setText(QStringLiteral("正在输入"));
    addEntry("乙");
    // With two windows in the area, the next one is the blank one, so the line after it brings the
    // form back again.
    area.activateNextSubWindow();
    area.setActiveSubWindow(frame);
    // The table now holds 甲 and 乙, but the list still shows 甲 alone because txtAdd is not empty.
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(control<QLineEdit>(form, "txtAdd")->text(), QStringLiteral("正在输入"));

    // The area is a local object, so the global pointer to it is cleared before it is destroyed.
    SetMainWindowArea(nullptr);
    area.closeAllSubWindows();
}

// Follows one rule through its life on a single form: created, a duplicate refused, a category
// attached, the composition changed from 1 to 3 and back, then deleted. Each step needs the state
// left by the one before, so the order cannot be changed.
TEST_F(OtherScreensTest, StaffNumberRulesFromNothing)
{
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    dept(QStringLiteral("D1"));
    postCategory(QStringLiteral("P1"), QStringLiteral("管理类"));
    frm工号规则设置 form;
    EXPECT_EQ(control<QLabel>(&form, "Label6")->text(), QStringLiteral("3 位数"));
    click(&form, "Command10");
    control<QLineEdit>(&form, "Text2")->setText(QStringLiteral("正式员工编号"));
    control<QLineEdit>(&form, "Text3")->setText(QStringLiteral("18"));
    control<QLineEdit>(&form, "Text1")->setText(QStringLiteral("0000"));
    click(&form, "Command12");
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则名称 WHERE 类别码 = '18' AND 流水号位数 = '0000'")), 1);
    // Saving a new rule also writes one detail row. The code is in 类别码 in the rule table but in
    // 类别代码 in the detail table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则 WHERE 类别代码 = '18'")), 1);
    EXPECT_EQ(control<QTreeWidget>(&form, "TreeView3")->topLevelItemCount(), 1);

    // A second rule with the same code is refused.
    click(&form, "Command10");
    control<QLineEdit>(&form, "Text2")->setText(QStringLiteral("又一个"));
    control<QLineEdit>(&form, "Text3")->setText(QStringLiteral("18"));
    click(&form, "Command12");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("类别代码18已被其他编码规则使用,请重新输入!"));
    auto* rules = control<QTreeWidget>(&form, "TreeView3");
    // After the refused entry, this makes the stored rule the one the following steps work on.
    form.SelectRule(rules->topLevelItem(0));

    // The category goes to the rule.
    click(&form, "Command13");
    auto* free = control<QTreeWidget>(&form, "TreeView1");
    ASSERT_EQ(free->topLevelItemCount(), 1);
    free->setCurrentItem(free->topLevelItem(0));
    emit free->itemClicked(free->topLevelItem(0), 0);
    click(&form, "Command9");
    // The tie is the rule's code written into the category's own row, so 18 here is what links Y1
    // to the rule.
    EXPECT_EQ(text(QStringLiteral("SELECT 类别码 FROM 员工类别")), QStringLiteral("18"));
    EXPECT_EQ(control<QTreeWidget>(&form, "TreeView4")->topLevelItemCount(), 1);

    // Composition 3: asked once (no listed rows), then a row for the department.
    dialogs().clear();
    control<QRadioButton>(&form, "Option1(3)")->click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("确定要改成按部门代码 + 流水号?")});
    EXPECT_EQ(count(QStringLiteral("SELECT 编码规则 FROM 员工工号编码规则名称")), 3);
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    ASSERT_EQ(grid->Rows(), 2);  // the single row stays and is listed
    // The click handler is given no cell by the signal, so the current row and column are set
    // before it is sent.
    grid->setRow(1);
    grid->setCol(1);
    emit grid->Click();
    // The first save is refused because the row has no department code yet. D1 is then taken from
    // the tree and 68 put in column 2, and the same button stores the row.
    click(&form, "Command4");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请设置部门代码"));
    click(&form, "Command1");
    auto* departments = control<QTreeWidget>(&form, "TreeView2");
    departments->setCurrentItem(FindDepartmentNode(departments, QStringLiteral("D1")));
    click(&form, "Command5");
    grid->setTextMatrix(1, 2, QStringLiteral("68"));
    click(&form, "Command4");
    EXPECT_EQ(text(QStringLiteral("SELECT 部门编号 FROM 员工工号编码规则 WHERE 部门代码 = '68'")), QStringLiteral("D1"));

    // Back to composition 1: both questions, the rows go, a fresh single row comes.
    dialogs().clear();
    control<QRadioButton>(&form, "Option1(1)")->click();
    EXPECT_EQ(dialogs().messages().size(), 2);
    // Together the two counts show that a single row is left and that it names no department, so
    // the row for D1 with 68 is gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则 WHERE 部门编号 IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则")), 1);

    // Deleting the rule unties the category.
    click(&form, "Command11");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工号编码规则名称")), 0);
    EXPECT_TRUE(text(QStringLiteral("SELECT 类别码 FROM 员工类别")).isEmpty());
}

// The post-category list dropped down under a detail row's "…" takes the keys: the focus in it, Esc closes it
// back on the "…" without choosing, Enter chooses.
TEST_F(OtherScreensTest, StaffNumberRulePostListTakesTheKeys)
{
    employeeCategory(QStringLiteral("Y1"), QStringLiteral("正式工"));
    dept(QStringLiteral("D1"));
    postCategory(QStringLiteral("P1"), QStringLiteral("管理类"));
    StaffNumberRule rule;
    rule.categoryCode = QStringLiteral("18");
    rule.name = QStringLiteral("正式员工编号");
    rule.composition = 5;  // department, category and post category
    // Stored before the form is built, so that the rule tree already lists it when the form opens.
    AddStaffNumberRule(db(), rule);
    frm工号规则设置 form;
    form.show();
    form.activateWindow();
    // isVisible() and focusWidget() mean something only in a shown, active window, so the test
    // stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* rules = control<QTreeWidget>(&form, "TreeView3");
    ASSERT_EQ(rules->topLevelItemCount(), 1);
    form.SelectRule(rules->topLevelItem(0));
    click(&form, "Command2");
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    ASSERT_GE(grid->Rows(), 2);
    grid->setRow(1);
    // Column 3 holds the post category; the click on it has to bring out the "…" button checked
    // below.
    grid->setCol(3);
    emit grid->Click();
    auto* dots = control<QPushButton>(&form, "Command6");
    auto* list = control<QListWidget>(&form, "List1");
    ASSERT_TRUE(dots->isVisible());
    dots->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dots, Qt::Key_Return);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dots);
    EXPECT_TRUE(grid->TextMatrix(1, 3).isEmpty()) << "Esc chooses nothing";

    QTest::keyClick(dots, Qt::Key_Return);
    ASSERT_TRUE(list->isVisible());
    ASSERT_GE(list->count(), 1);
    // No arrow key is pressed first, so the list has to open with its first entry current for
    // Enter to choose item 0.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(grid->TextMatrix(1, 3), list->item(0)->text());
}

// For each menu text, the command must open the right screen, and a second run must reuse it
// instead of creating another.
TEST_F(OtherScreensTest, EveryMenuItemOpensItsScreen)
{
    RegisterOrganisationScreens();
    // Menu text and the object name of its screen. They do not always match: 岗位类别设置 opens frm岗位设置,
    // so the pairs are written out.
    const std::pair<const char*, const char*> items[] = {
        {"职能部门信息", "frm部门设置"},   {"部门岗位信息", "frm部门岗位设置"}, {"员工岗位查询", "frm部门员工岗位"},
        {"人事参数设置", "frm人事参数设置"}, {"员工类别设置", "frm员工类别"},       {"部门类别设置", "frm部门类别"},
        {"岗位类别设置", "frm岗位设置"},     {"工号编号规则设置", "frm工号规则设置"},
    };
    for (const auto& [item, screen] : items) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(RunMenuCommand(QString::fromUtf8(item)));
        QWidget* shown = nullptr;
        // Only top-level widgets are searched. A screen placed inside an MDI area would not be
        // found, so this relies on no area being set.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::fromUtf8(screen) && w->isVisible())
                shown = w;
        ASSERT_NE(shown, nullptr);
        // The same command shows the same instance again.
        ASSERT_TRUE(RunMenuCommand(QString::fromUtf8(item)));
        // Unlike the search above, this counts hidden windows too, so a second instance that was
        // created but not shown is also caught.
        int instances = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            instances += w->objectName() == QString::fromUtf8(screen) ? 1 : 0;
        EXPECT_EQ(instances, 1);
        // Removes the screen so that it does not stay open while the next item is checked or after
        // the test.
        delete shown;
    }
}

} // namespace
