// Each settings screen's main path, driven through its controls offscreen.
#include "SettingsScreenFixture.h"

#include "attendance/screens/SettingsScreens.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/FlexGrid.h"
#include "support/DropDownKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the attendance settings screens through their controls and checks what comes out: the
// recorded dialogs, the rows in the database and the contents of the grids. A typical test seeds
// rights, posts, units and scopes through the fixture, builds a form, then presses, types and
// picks with the helpers declared here. Those helpers look a control up by its name and, where
// setting a value alone does not count as a user's act, emit the signal that a real click would
// send. The dialog recorder is shared by all steps of a test, so an answer is set before the press
// that asks, and the record is cleared where an exact list of messages is compared.
class SettingsScreensTest : public SettingsTest {
protected:
    // A clerk with the 人事 right in D1, its posts P1-P3 and a unit over D1 and category C1.
    qint64 unitOverThreePosts()
    {
        hrRight("D1", "P1");
        for (const char* p : {"P1", "P2", "P3"})
            post(p, "D1");
        // The unit comes before its scopes because both scope rows are keyed by its id.
        const qint64 u = unit("U");
        scope(u, "D1");
        categoryScope(u, "G1", "C1");
        return u;
    }
    static void type(QWidget* form, const char* box, const QString& t) { control<QLineEdit>(form, box)->setText(t); }
    static void clickNode(QWidget* form, const char* tree, const QString& code)
    {
        auto* t = control<QTreeWidget>(form, tree);
        // A failed ASSERT returns from this helper alone, so the calling test goes on with its
        // next line and may report further failures that follow from this one.
        QTreeWidgetItem* node = FindDepartmentNode(t, code);
        ASSERT_NE(node, nullptr) << code.toStdString();
        // Making the node current does not send itemClicked, so the signal is emitted by hand. The
        // current item is set first, so a handler that reads it from the tree sees the same node
        // as the one in the signal.
        t->setCurrentItem(node);
        emit t->itemClicked(node, 0);
    }
    static void clickItem(QWidget* form, const char* list, int index)
    {
        auto* l = control<QListWidget>(form, list);
        // The index counts from 0, and item() gives null at or beyond count(), so the bound is
        // checked before the item is used.
        ASSERT_LT(index, l->count());
        l->setCurrentRow(index);
        emit l->itemClicked(l->item(index));
    }
    static void clickCell(QWidget* form, const char* grid, int row, int col)
    {
        auto* g = control<FlexGrid>(form, grid);
        // Click carries no arguments, so row and column must be in place on the grid before it is
        // emitted. Row 0 is the header, which makes 1 the first row of data.
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }
    static void choose(QWidget* form, const char* box, int index)
    {
        auto* b = control<QComboBox>(form, box);
        // setCurrentIndex does not send activated, which Qt keeps for a user's own choice, hence
        // the second step. Tests that call setCurrentIndex directly set the box without that
        // signal.
        b->setCurrentIndex(index);
        emit b->activated(index);
    }
    // Looked up as QAbstractButton because the text is all that is needed, whatever kind of button
    // it is.
    static QString caption(QWidget* form, const char* button) { return control<QAbstractButton>(form, button)->text(); }
    // The count includes the header row: an empty list gives 1 and a list of two units gives 3.
    static int rows(QWidget* form, const char* grid) { return control<FlexGrid>(form, grid)->Rows(); }
};

// Another unit clicked over typed unit fields asks first: 否 keeps the typing and the unit, 是 shows the
// clicked unit. Nothing typed, nothing asked.
TEST_F(SettingsScreensTest, AnotherUnitOverTypedFieldsAsksFirst)
{
    hrRight("D1", "P1");
    const qint64 first = unit(QStringLiteral("U1"));
    const qint64 second = unit(QStringLiteral("U2"));
    frm考勤部门及负责考勤部门范围设置 form;
    ASSERT_EQ(rows(&form, "MSFlexGrid3"), 3);
    clickCell(&form, "MSFlexGrid3", 1, 1);
    ASSERT_EQ(form.chosenUnit(), first);
    auto* name = control<QLineEdit>(&form, "Text7");
    // This typing is the unsaved change that makes the form ask. Without it the click on the
    // second unit would go through silently.
    type(&form, "Text7", QStringLiteral("改过的名称"));
    // No has to come before Yes. After No the first unit and the typed name are still there, so
    // the second pass starts from the same state; after Yes the typing is gone and there would be
    // nothing left to ask about.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        dialogs().clear();
        dialogs().answer(answer);
        clickCell(&form, "MSFlexGrid3", 2, 1);
        EXPECT_EQ(dialogs().messages(), QStringList{kReopenUnitQuestion});
        EXPECT_EQ(form.chosenUnit(), answer == MsgResult::No ? first : second);
        // Compares two truth values: the typed name must still be in the box exactly when the
        // answer was No, so one line covers both passes.
        EXPECT_EQ(name->text() == QStringLiteral("改过的名称"), answer == MsgResult::No);
    }
    // After Yes the second unit is shown with nothing typed over it, so going back to the first
    // must raise no question.
    dialogs().clear();
    clickCell(&form, "MSFlexGrid3", 1, 1);
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(form.chosenUnit(), first);
}

// Follows one unit through its whole life on a single form: created, given a clerk, an approval
// step and a scope, then ended. Each part builds on the unit saved before it, so the blocks cannot
// be reordered.
TEST_F(SettingsScreensTest, UnitScreenWithScopeClerksAndPath)
{
    dept("D2", "D1");
    employee("E1");
    post("P1", "D1", "G1", "E1");
    hrRight("D1", "P9");  // 人事 counts by department here
    frm考勤部门及负责考勤部门范围设置 form;
    EXPECT_FALSE(control<QGroupBox>(&form, "Frame1")->isEnabled());  // nothing written under 考勤ID 0
    EXPECT_FALSE(control<QCheckBox>(&form, "Check1")->isHidden());
    // The entry for people without a post belongs to the scope tree alone; the tree that picks the
    // unit's own department must not offer it.
    EXPECT_EQ(FindDepartmentNode(control<QTreeWidget>(&form, "TreeView1"), kNoPostEntry), nullptr);
    EXPECT_NE(FindDepartmentNode(control<QTreeWidget>(&form, "TreeView2"), kNoPostEntry), nullptr);

    // Command17 is a toggle: while a unit is being added it reads 取消, and a successful save turns
    // it back to 新增, which is checked further down.
    click(&form, "Command17");
    EXPECT_EQ(caption(&form, "Command17"), QStringLiteral("取消"));
    click(&form, "Command13");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入考勤类型编号！"));
    clickNode(&form, "TreeView1", "D1");
    // The department box shows code, space and name, while the number box is filled with the bare
    // code. That prefilled number is why the next save gets past the check for a missing one.
    EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("D1 部门D1"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text6")->text(), QStringLiteral("D1"));
    type(&form, "Text7", QStringLiteral("一组"));
    // 40 lies outside 0-31, so the save is refused. The form stays in adding with its other boxes
    // kept, and retyping the day as 25 is enough for the next press to succeed.
    type(&form, "Text8", QStringLiteral("40"));
    click(&form, "Command13");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("只能输入0-31范围内的数据"));
    type(&form, "Text8", QStringLiteral("25"));
    click(&form, "Command13");
    const qint64 u = form.chosenUnit();
    // The id is above 0 once the unit is stored, and the later queries all use it, so the test
    // stops here if the save failed.
    ASSERT_GT(u, 0);
    EXPECT_EQ(text("SELECT 部门名称 FROM 考勤部门设置 WHERE 考勤ID = ? AND 考勤部门编号 = 'D1' AND 考勤截止日期 = 25", {u}),
              QStringLiteral("D1 部门D1"));
    EXPECT_EQ(caption(&form, "Command17"), QStringLiteral("新增"));
    // Header plus the new unit.
    EXPECT_EQ(rows(&form, "MSFlexGrid3"), 2);

    clickCell(&form, "MSFlexGrid3", 1, 1);
    EXPECT_TRUE(control<QGroupBox>(&form, "Frame1")->isEnabled());
    EXPECT_EQ(caption(&form, "Command3"), QStringLiteral("取消"));  // no clerk yet: adding
    // The list offers the holder of a post: P1 was seeded with E1, so entry 0 brings his name into
    // Text3.
    clickItem(&form, "List1", 0);
    EXPECT_EQ(control<QLineEdit>(&form, "Text3")->text(), QStringLiteral("员工E1"));
    click(&form, "Command4");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤人员设置 WHERE 考勤ID = ? AND 岗位编号 = 'P1' AND 姓名 = '员工E1'", {u}), 1);
    EXPECT_EQ(rows(&form, "MSFlexGrid1"), 2);

    // The path is still empty, so its button already reads 取消, as the clerk's did. With a new step
    // being entered no existing one is chosen, and both arrows must say so instead of moving
    // something.
    EXPECT_EQ(caption(&form, "Command9"), QStringLiteral("取消"));
    for (const char* arrow : {"Command12_0", "Command12_1"}) {
        dialogs().clear();
        click(&form, arrow);
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择要移动的审批环节！")) << arrow;
    }
    clickNode(&form, "TreeView3", "D1");
    clickItem(&form, "List2", 0);
    click(&form, "Command10");
    // Reads the stored sequence number itself, not a row count: the first step of a path gets 1.
    EXPECT_EQ(count("SELECT 序号 FROM 考勤表审批路径设置 WHERE 考勤ID = ? AND 岗位编号 = 'P1'", {u}), 1);
    // Starting another step shows the number it would get, one past the last stored: 1 + 1 = 2.
    click(&form, "Command9");
    EXPECT_EQ(control<QLabel>(&form, "Label1_5")->text(), QStringLiteral("序号：2"));

    click(&form, "Command18");
    EXPECT_FALSE(control<QFrame>(&form, "Picture1")->isHidden());
    auto* scopeTree = control<QTreeWidget>(&form, "TreeView2");
    FindDepartmentNode(scopeTree, "D1")->setCheckState(0, Qt::Checked);  // ticks D2 below it too
    // Selects the first post category, G1, which the second count below looks for.
    control<QListWidget>(&form, "List3")->item(0)->setSelected(true);
    click(&form, "Command16");
    // Two rows are expected from one tick: D1 itself and D2, which was ticked along with it. An
    // open scope row is one whose 终止日期 is null.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤范围设置 WHERE 考勤ID = ? AND 终止日期 IS NULL", {u}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤岗位类别范围设置 WHERE 考勤ID = ? AND 岗位类别编号 = 'G1'", {u}), 1);

    click(&form, "Command14");  // the recorder answers Yes
    // Ending a unit writes an end date and leaves the row in the table, so the check looks for a
    // filled 终止日期, not for a missing row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤部门设置 WHERE 考勤ID = ? AND 终止日期 IS NOT NULL", {u}), 1);
}

// Each unit's scope panel shows its own "全选" state; a part left empty is said before it is saved,
// since the unit then has no new members to propose.
TEST_F(SettingsScreensTest, TheScopePanelShowsEachUnitsOwnChoiceAndAsksBeforeAnEmptyPart)
{
    hrRight("D1", "P1");
    // U1 is given everything the panel can offer: D1 and the no-post entry, both post categories
    // and both employee categories. U2 gets one entry of each kind, so not one of its three 全选
    // boxes may be ticked.
    const qint64 whole = unit(QStringLiteral("U1"));
    for (const QString& d : {QStringLiteral("D1"), kNoPostEntry})
        scope(whole, d);
    categoryScope(whole, "G1", "C1");
    categoryScope(whole, "G2", "C2");
    const qint64 part = unit(QStringLiteral("U2"));
    scope(part, "D1");
    categoryScope(part, "G1", "C1");
    frm考勤部门及负责考勤部门范围设置 form;
    // Packs the three boxes into a string, one character for each in the order listed, so 111
    // means that all are ticked and a failure shows which one differs.
    auto ticks = [&] {
        QString out;
        for (const char* box : {"Check3", "Check4", "Check5"})
            out += control<QCheckBox>(&form, box)->isChecked() ? u'1' : u'0';
        return out;
    };
    ASSERT_EQ(rows(&form, "MSFlexGrid3"), 3);
    clickCell(&form, "MSFlexGrid3", 1, 1);
    ASSERT_EQ(form.chosenUnit(), whole);
    click(&form, "Command18");
    EXPECT_EQ(ticks(), QStringLiteral("111"));
    clickCell(&form, "MSFlexGrid3", 2, 1);
    ASSERT_EQ(form.chosenUnit(), part);
    // The panel is opened again after the change of unit, since it is this press that shows the
    // chosen unit's scope.
    click(&form, "Command18");
    EXPECT_EQ(ticks(), QStringLiteral("000")) << "the other unit's ticks do not stay";

    // 全选 of the employee categories ticked and cleared: nothing chosen there.
    click(&form, "Check5");
    // The first press selects the whole list and the second clears it, including C1, which the
    // unit had before. That leaves the empty part the save has to ask about.
    click(&form, "Check5");
    EXPECT_TRUE(control<QListWidget>(&form, "List4")->selectedItems().isEmpty());
    // Counts open rows alone, so a category that was ended on saving no longer counts even if its
    // row is kept.
    const QString live = QStringLiteral("SELECT COUNT(*) FROM 考勤员工类别范围设置 WHERE 考勤ID = ? AND 终止日期 IS NULL");
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    click(&form, "Command16");
    EXPECT_EQ(dialogs().messages(),
              QStringList{QStringLiteral("员工类别没有选择任何项目，保存后本考勤部门将没有可新增的员工。\n是否仍要保存？")});
    // The stored C1 must survive although the list on screen is empty, since No stops the save
    // before it writes.
    EXPECT_EQ(count(live, {part}), 1) << "No saves nothing";
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command16");
    // With Yes the empty choice is really stored, so the count falls from 1 to 0.
    EXPECT_EQ(count(live, {part}), 0);

    // A whole choice is saved without the question (only the overlap with U2 over D1 is said).
    dialogs().clear();
    clickCell(&form, "MSFlexGrid3", 1, 1);
    click(&form, "Command18");
    click(&form, "Command16");
    // The exact list matters: a question about an empty part would appear here as a second
    // message.
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("以下部门同时属于其他考勤部门的考勤范围：D1")});
}

// Each pick list drops down at its "…" button, inside the form, and goes away when an entry is chosen.
TEST_F(SettingsScreensTest, UnitScreenPickListsOpenAtTheirButtons)
{
    employee("E1");
    post("P1", "D1", "G1", "E1");
    hrRight("D1", "P9");
    unit(QStringLiteral("U1"));
    frm考勤部门及负责考勤部门范围设置 form;
    form.resize(1000, 700);
    // A child widget is not visible, and its layout is not settled, until the window is shown and
    // the pending events have run. The positions compared below depend on both.
    form.show();
    QApplication::processEvents();
    clickCell(&form, "MSFlexGrid3", 1, 1);
    click(&form, "Command9");  // adding a step opens the department tree by itself
    // The buttons toggle their lists, so a tree left open here would be closed by the first press
    // in the loop instead of opened.
    control<QWidget>(&form, "TreeView3")->hide();
    const struct {
        const char* button;
        const char* list;
    } cases[] = {{"Command1", "TreeView1"}, {"Command2", "List1"}, {"Command7", "TreeView3"}, {"Command8", "List2"}};
    for (const auto& c : cases) {
        auto* button = control<QPushButton>(&form, c.button);
        auto* list = control<QWidget>(&form, c.list);
        click(&form, c.button);
        ASSERT_TRUE(list->isVisible()) << c.list;
        // A button may sit inside a nested container, so its corner is mapped to form coordinates
        // before it is compared with the list's geometry.
        const QRect at(button->mapTo(&form, QPoint(0, 0)), button->size());
        const QRect shown = list->geometry();
        EXPECT_TRUE(form.rect().contains(shown)) << c.list;
        // Either edge will do: the list may line up with the button's right side or its left.
        EXPECT_TRUE(shown.right() == at.right() || shown.left() == at.left()) << c.list;
        // QRect's bottom() is the last row inside the rectangle, so touching edges differ by one.
        // A button at y 100 and 20 high ends at 119; a list below it starts at 120, one above it
        // ends at 99.
        EXPECT_TRUE(shown.top() == at.bottom() + 1 || shown.bottom() == at.top() - 1) << c.list;
        click(&form, c.button);
        EXPECT_FALSE(list->isVisible()) << c.list << " hides again on its button";
    }

    // A department chosen in the path's tree closes it and opens the post list at the post's button.
    click(&form, "Command7");
    clickNode(&form, "TreeView3", "D1");
    EXPECT_FALSE(control<QWidget>(&form, "TreeView3")->isVisible());
    auto* posts = control<QListWidget>(&form, "List2");
    ASSERT_TRUE(posts->isVisible());
    // The button's last column inside is x + width - 1, to match QRect's right(): x 300 and width
    // 30 give 329.
    EXPECT_EQ(posts->geometry().right(), control<QPushButton>(&form, "Command8")->mapTo(&form, QPoint(0, 0)).x() +
                                             control<QPushButton>(&form, "Command8")->width() - 1);
    clickItem(&form, "List2", 0);
    EXPECT_FALSE(posts->isVisible());
    click(&form, "Command2");
    clickItem(&form, "List1", 0);
    EXPECT_FALSE(control<QWidget>(&form, "List1")->isVisible());
}

// The approval path's pickers by keys: Enter on a department takes it and drops the post list down with
// the focus in it; Enter on a post takes it and the focus is back on the "…" it all began from. Opening
// one pick list closes another left open, so Esc has one to close.
TEST_F(SettingsScreensTest, UnitScreenPickListsByKeys)
{
    employee("E1");
    post("P1", "D1", "G1", "E1");
    hrRight("D1", "P9");
    unit(QStringLiteral("U1"));
    frm考勤部门及负责考勤部门范围设置 form;
    form.resize(1000, 700);
    form.show();
    form.activateWindow();
    // Keyboard focus exists only in an active window; without this wait focusWidget() could be
    // null and the focus checks would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    clickCell(&form, "MSFlexGrid3", 1, 1);
    auto* tree = control<QTreeWidget>(&form, "TreeView3");
    auto* posts = control<QListWidget>(&form, "List2");
    auto* dept = control<QLineEdit>(&form, "Text4");
    auto* post = control<QLineEdit>(&form, "Text5");
    // Hidden first so that the keys on its button open the tree, not close it.
    tree->hide();
    // Left open on purpose: once the department tree drops down, this list must have closed, which
    // is checked after the keys.
    click(&form, "Command2");
    ASSERT_TRUE(control<QWidget>(&form, "List1")->isVisible());
    // The texts from before are kept to tell moving through a list from choosing in it: they may
    // not change until Enter.
    const QString deptBefore = dept->text();
    const QString postBefore = post->text();
    // The first lambda tells whether the department box is still untouched; the second moves the
    // tree to D1 without a click, so that the choice comes from the keys.
    DropDownByKeys(control<QPushButton>(&form, "Command7"), tree, [&] { return dept->text() == deptBefore; },
                   [&] { tree->setCurrentItem(FindDepartmentNode(tree, QStringLiteral("D1"))); });
    EXPECT_FALSE(control<QWidget>(&form, "List1")->isVisible()) << "two pick lists open at once";
    EXPECT_EQ(dept->text(), QStringLiteral("D1 部门D1"));
    EXPECT_FALSE(tree->isVisible());
    ASSERT_TRUE(posts->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), posts);
    // The arrow moves within the list and leaves the box alone; Return on the next key press is
    // what takes the post.
    QTest::keyClick(posts, Qt::Key_Down);
    EXPECT_EQ(post->text(), postBefore) << "an arrow chose";
    QTest::keyClick(posts, Qt::Key_Return);
    EXPECT_FALSE(posts->isVisible());
    EXPECT_TRUE(post->text().startsWith(QStringLiteral("P1 "))) << post->text().toStdString();
    // The focus goes back to the department's button, where the sequence began, not to Command8,
    // the post list's own button.
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>(&form, "Command7"));
}

// E1 is a member in order, E2 holds a post in scope without being a member and so counts as the
// one new employee, and E3 is a member who counts as the one leaver. The three grids show members,
// new employees and leavers in that order.
TEST_F(SettingsScreensTest, MembershipScreenListsEditsAddsAndEnds)
{
    const qint64 u = unitOverThreePosts();
    employee("E1");
    hold("E1", "P1");
    member(u, "E1", "P1", kMainPost);
    employee("E2");
    hold("E2", "P2");
    employee("E3", "正式工", true);
    hold("E3", "P3");
    const qint64 gone = member(u, "E3", "P3", kMainPost);

    frm员工考勤部门设置 form;
    ASSERT_EQ(control<QComboBox>(&form, "Combo1")->count(), 1);
    choose(&form, "Combo1", 0);
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("当前有1个新增员工"), QStringLiteral("当前有1个离开员工")}));
    ASSERT_EQ(rows(&form, "MSFlexGrid1"), 3);  // E1 and E3, who still holds his post
    EXPECT_TRUE(control<QPushButton>(&form, "Command4")->isEnabled());

    // Column 6 is switched and saved by the click itself, with no editor in between, so the table
    // is read right away.
    clickCell(&form, "MSFlexGrid1", 1, 6);
    EXPECT_EQ(count("SELECT 常日班 FROM 员工考勤部门设置 WHERE 员工编号 = 'E1'"), 1);
    clickCell(&form, "MSFlexGrid1", 1, 8);
    // One line edit serves the editable columns: a click on column 8 puts it on the hours, and one
    // on column 9 on the start date.
    auto* editor = control<QLineEdit>(&form, "Text1");
    EXPECT_FALSE(editor->isHidden());
    editor->setText(QStringLiteral("160"));
    // setText does not send returnPressed, and that signal is what commits the value, so it is
    // emitted by hand.
    emit editor->returnPressed();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E1' AND 工时标准 = 160"), 1);
    clickCell(&form, "MSFlexGrid1", 1, 9);
    // Month 13 is no date, so the entry is refused. The editor stays on its cell, and the
    // corrected date is committed without another click.
    editor->setText(QStringLiteral("2022-13-01"));
    emit editor->returnPressed();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("开始考勤日期非法"));
    editor->setText(QStringLiteral("2024-02-15"));
    emit editor->returnPressed();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E1' AND 设置日期 = ?", {QDate(2024, 2, 15)}), 1);

    // Text that is no number counts as 0 hours, which the button refuses.
    type(&form, "Text2", QStringLiteral("abc"));
    click(&form, "Command6");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("综合工时不能为0"));

    click(&form, "Command10");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E2' AND 终止日期 IS NULL"), 1);
    // E2 moves from one grid to the other: members go from 3 rows to 4, and the new employees fall
    // to the header alone.
    EXPECT_EQ(rows(&form, "MSFlexGrid1"), 4);
    EXPECT_EQ(rows(&form, "MSFlexGrid2"), 1);

    // The end date comes from this picker, so it is set before the press that ends the leaver's
    // membership.
    control<QDateEdit>(&form, "DTPicker2")->setDate(QDate(2024, 4, 30));
    click(&form, "Command8");
    // Looks for E3's row by its own id, which proves that the existing membership was ended and
    // kept.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE ID = ? AND 终止日期 = ?", {gone, QDate(2024, 4, 30)}), 1);
    EXPECT_EQ(rows(&form, "MSFlexGrid3"), 1);
}

// A membership never starts before the hire: 全部添加确定 starts a later hire at his own date and says so;
// the start typed in the member grid may not lie before it.
TEST_F(SettingsScreensTest, AddingAllStartsEachMemberNoEarlierThanHisHire)
{
    unitOverThreePosts();
    // The start is the later of the picker's date, 2024-05-01, and the hire date. E1 was hired in
    // 2020 and starts on 1 May; E2, hired on 10 June, starts that day; E3 has no hire date and
    // takes the picker's.
    const struct {
        const char* staffNo;
        const char* post;
        // A QVariant so that E3's missing hire date can be bound as null.
        QVariant hired;
        QDate start;
    } cases[] = {
        {"E1", "P1", QDate(2020, 3, 1), QDate(2024, 5, 1)},
        {"E2", "P2", QDate(2024, 6, 10), QDate(2024, 6, 10)},
        {"E3", "P3", QVariant(), QDate(2024, 5, 1)},
    };
    for (const auto& c : cases) {
        employee(c.staffNo);
        db().exec("UPDATE 员工档案 SET 入职日期 = ? WHERE 工号 = ?", {c.hired, QString::fromUtf8(c.staffNo)});
        hold(c.staffNo, c.post);
    }
    frm员工考勤部门设置 form;
    choose(&form, "Combo1", 0);
    ASSERT_EQ(rows(&form, "MSFlexGrid2"), 4);
    control<QDateEdit>(&form, "DTPicker1")->setDate(QDate(2024, 5, 1));
    // Choosing the unit may have raised messages of its own; they are dropped before the press
    // under test.
    dialogs().clear();
    click(&form, "Command11");
    EXPECT_EQ(dialogs().lastMessage(),
              QStringLiteral("以下员工的入职日期晚于添加开始日期，考勤从其入职日期开始：\nE2 员工E2 2024-06-10"));
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    ASSERT_EQ(grid->Rows(), 4);
    for (const auto& c : cases) {
        const QString no = QString::fromUtf8(c.staffNo);
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 设置日期 = ?", {no, c.start}), 1) << c.staffNo;
        // Row 0 is the header, so 0 can stand for not found, and the loop stops as soon as a row
        // is set. Column 3 holds the staff number and column 9 the start date.
        int row = 0;
        for (int r = 1; r < grid->Rows() && !row; ++r)
            if (grid->TextMatrix(r, 3) == no)
                row = r;
        ASSERT_GT(row, 0) << c.staffNo << " is not in the member grid";
        EXPECT_EQ(grid->TextMatrix(row, 9), c.start.toString(QStringLiteral("yyyy-MM-dd"))) << c.staffNo;
    }
    // A start typed before the hire is refused with the hire date; on it, it is taken.
    const qint64 e2 = count("SELECT ID FROM 员工考勤部门设置 WHERE 员工编号 = 'E2'");
    // The limit itself is allowed: 9 June, the day before the hire, is refused, while 10 June in
    // the call below must go through.
    EXPECT_EQ(messageOf([&] { SetMemberStart(db(), e2, QDate(2024, 6, 9)); }),
              QStringLiteral("开始考勤日期不能早于员工的入职日期2024-06-10"));
    SetMemberStart(db(), e2, QDate(2024, 6, 10));
}

// The unit's May sheet is submitted: adding a member from a day of it asks first, naming the sheet; 否
// adds nobody, and the candidate stays offered.
TEST_F(SettingsScreensTest, AddingAMemberIntoASubmittedSheetsDaysAsksFirst)
{
    const qint64 u = unitOverThreePosts();
    // A filled 提交日期 makes the sheet count as submitted. Its month, 202405, is what the start dates
    // below fall into or miss.
    db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24050001', ?, '202405', ?, 1, 0)",
              {u, QDateTime(QDate(2024, 6, 2), QTime(9, 0))});
    employee("E2");
    hold("E2", "P2");
    frm员工考勤部门设置 form;
    choose(&form, "Combo1", 0);
    ASSERT_EQ(rows(&form, "MSFlexGrid2"), 2);
    control<QDateEdit>(&form, "DTPicker1")->setDate(QDate(2024, 5, 20));
    // Both ways of adding must ask. No changes nothing, so the second button meets the same
    // candidate and the same empty table as the first.
    for (const char* button : {"Command10", "Command11"}) {
        SCOPED_TRACE(button);
        dialogs().clear();
        dialogs().answer(MsgResult::No);
        click(&form, button);
        // value(0) gives an empty string if nothing was said, so the check fails without reading
        // past the list. The start alone is compared because the text goes on after the bracket.
        EXPECT_TRUE(dialogs().messages().value(0).startsWith(QStringLiteral("员工E2 员工E2自2024-05-20起的考勤已在已提交或已审批的考勤表中。\n已提交：24050001（")));
        EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E2'"), 0);
        EXPECT_EQ(rows(&form, "MSFlexGrid2"), 2);
    }
    dialogs().clear();
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command11");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E2'"), 1);
    // June is open: no question.
    control<QDateEdit>(&form, "DTPicker1")->setDate(QDate(2024, 6, 1));
    // E3 is seeded after the form was built, so the unit is chosen again below to read the
    // candidates afresh.
    employee("E3");
    hold("E3", "P3");
    choose(&form, "Combo1", 0);
    // Cleared after the choice, not before it, because choosing a unit reports its new employees.
    dialogs().clear();
    click(&form, "Command11");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = 'E3' AND 设置日期 = ?", {QDate(2024, 6, 1)}), 1);
    // Other messages may appear here; it is the question whether to go on that must be missing.
    EXPECT_TRUE(dialogs().messages().filter(QStringLiteral("是否继续")).isEmpty());
}

TEST_F(SettingsScreensTest, ItemScreenAsksForCategoriesFirst)
{
    Frm考勤项目 form;
    // The form is not shown in this test, so its activation is called directly. With no category
    // stored it opens the category panel already in adding.
    form.Form_Activate();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请设置考勤类别"));
    EXPECT_FALSE(control<QWidget>(&form, "Picture2")->isHidden());
    EXPECT_EQ(caption(&form, "Command1"), QStringLiteral("取消"));
    type(&form, "Text4", QStringLiteral("K1"));
    type(&form, "Text5", QStringLiteral("请假"));
    // The tick is stored as 1 in 扣减, which the query after the save reads back.
    control<QCheckBox>(&form, "Check1")->setChecked(true);
    click(&form, "Command2");
    EXPECT_EQ(count("SELECT 扣减 FROM 考勤类别 WHERE 考勤类别编号 = 'K1'"), 1);
    click(&form, "Command4");
    // Once Command4 is pressed, the item's category box offers the category just saved, and the
    // item part is in adding because no item exists yet.
    EXPECT_EQ(control<QComboBox>(&form, "Combo2")->count(), 1);

    EXPECT_EQ(caption(&form, "cmdAdd"), QStringLiteral("取消新增"));
    type(&form, "Text1", QStringLiteral("A1"));
    type(&form, "Text2", QStringLiteral("事假"));
    // Entry 4 of this box is 天数, the value the query below expects in 考勤方式.
    control<QComboBox>(&form, "Combo1")->setCurrentIndex(4);
    control<QComboBox>(&form, "Combo2")->setCurrentIndex(0);
    click(&form, "cmdOk");
    // The table keeps the category's bare code, while the grid shows code and name together.
    EXPECT_EQ(text("SELECT 考勤类别 FROM 考勤项目 WHERE 考勤项目编号 = 'A1' AND 考勤方式 = '天数'"), QStringLiteral("K1"));
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->TextMatrix(1, 4), QStringLiteral("K1 请假"));
    // The second press is still an add with the same number, so it must be refused as a duplicate
    // and not change the item.
    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤项目编号不能重复，请输入新的编号"));

    // Tests the upper limit from both sides: 32 is refused, 31 is stored.
    type(&form, "Text7", QStringLiteral("32"));
    click(&form, "Command6");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("只能输入0-31范围内的数据"));
    type(&form, "Text7", QStringLiteral("31"));
    click(&form, "Command6");
    EXPECT_EQ(LoadSystemCutOffDay(db()), 31);

    clickCell(&form, "MSFlexGrid1", 1, 1);
    // The number cannot be edited on an existing item, because it identifies the stored row.
    EXPECT_FALSE(control<QLineEdit>(&form, "Text1")->isEnabled());
    click(&form, "cmdDel");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤项目"), 0);
    // Deleting the last item leaves the list empty, so the screen is back in adding.
    EXPECT_EQ(caption(&form, "cmdAdd"), QStringLiteral("取消新增"));
}

// The item and category buttons keep a button's width, side by side at the right, whatever the window's.
TEST_F(SettingsScreensTest, ItemScreenButtonsKeepTheirWidths)
{
    Frm考勤项目 form;
    form.resize(1000, 640);
    form.show();
    form.Form_Activate();
    // Widths are real only after the layout has run, so the form is shown and its events processed
    // first.
    QApplication::processEvents();
    for (const char* name : {"cmdAdd", "cmdOk", "cmdDel", "Command1", "Command2", "Command3", "Command4"}) {
        auto* b = control<QPushButton>(&form, name);
        ASSERT_TRUE(b);
        // Two bounds catch a stretched button: twice its own preferred width, so a hint of 80
        // allows up to 160, and a quarter of the widget it sits in.
        EXPECT_LE(b->width(), 2 * b->sizeHint().width()) << name;
        EXPECT_LT(b->width(), b->parentWidget()->width() / 4) << name;
    }
    auto* add = control<QPushButton>(&form, "cmdAdd");
    auto* del = control<QPushButton>(&form, "cmdDel");
    EXPECT_LT(add->x(), del->x()) << "新增, 确定, 删除 in that order";
}

// 新增 starts every control of the item and the category from its default, whatever was shown before.
TEST_F(SettingsScreensTest, ItemScreenNewStartsFromDefaults)
{
    Frm考勤项目 form;
    form.Form_Activate();
    type(&form, "Text4", QStringLiteral("01"));
    type(&form, "Text5", QStringLiteral("请假"));
    // Both boxes are ticked so that the state shown differs from the defaults; otherwise the test
    // could not tell a reset from no change.
    control<QCheckBox>(&form, "Check1")->setChecked(true);
    control<QCheckBox>(&form, "Check2")->setChecked(true);
    click(&form, "Command2");
    // Choosing the saved category shows its values again, and 新增 must then clear them.
    clickCell(&form, "MSFlexGrid2", 1, 1);
    click(&form, "Command1");
    EXPECT_EQ(caption(&form, "Command1"), QStringLiteral("取消"));
    EXPECT_FALSE(control<QCheckBox>(&form, "Check1")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(&form, "Check2")->isChecked());
    type(&form, "Text4", QStringLiteral("02"));
    type(&form, "Text5", QStringLiteral("加班"));
    click(&form, "Command2");
    // The first query shows that the cleared tick is also what gets stored for 02; the second that
    // 01 kept its own 1 and was not written over.
    EXPECT_EQ(count("SELECT 扣减 FROM 考勤类别 WHERE 考勤类别编号 = '02'"), 0);
    EXPECT_EQ(count("SELECT 扣减 FROM 考勤类别 WHERE 考勤类别编号 = '01'"), 1);
    click(&form, "Command4");

    type(&form, "Text1", QStringLiteral("A1"));
    type(&form, "Text2", QStringLiteral("事假"));
    control<QComboBox>(&form, "Combo1")->setCurrentIndex(4);
    control<QComboBox>(&form, "Combo2")->setCurrentIndex(0);
    click(&form, "cmdOk");
    // Shows the saved item with its boxes filled, so that the blank state after cmdAdd is a real
    // reset.
    clickCell(&form, "MSFlexGrid1", 1, 1);
    click(&form, "cmdAdd");
    EXPECT_EQ(caption(&form, "cmdAdd"), QStringLiteral("取消新增"));
    for (const char* box : {"Combo1", "Combo2"})
        EXPECT_EQ(control<QComboBox>(&form, box)->currentIndex(), -1) << box;
    for (const char* box : {"Text1", "Text2", "Text3"})
        EXPECT_TRUE(control<QLineEdit>(&form, box)->text().isEmpty()) << box;
}

// An item changed by another workstation since the grid read it is not saved over: the clerk is told, his
// typing stays in the boxes, and once the screen is opened again the save goes through.
TEST_F(SettingsScreensTest, ItemScreenRefusesASaveOverAnotherWorkstationsAndKeepsTheTyping)
{
    // The category comes first because the item refers to it by its code, 01.
    AddAttendanceCategory(db(), {"01", QStringLiteral("请假"), {}, false, false});
    AddAttendanceItem(db(), {"A1", QStringLiteral("事假"), QStringLiteral("天数"), "01", {}});
    Frm考勤项目 form;
    // The form has to read the item before the other connection changes it; the clash depends on
    // that order.
    form.Form_Activate();
    clickCell(&form, "MSFlexGrid1", 1, 1);
    type(&form, "Text2", QStringLiteral("病假"));
    type(&form, "Text3", QStringLiteral("本人填写"));
    // A second connection plays the other workstation. It passes the item as it read it along with
    // the changed one, and its update succeeds because the row has not changed since.
    auto other = openSecondConnection();
    const AttendanceItem read = LoadAttendanceItems(*other).front();
    AttendanceItem changed = read;
    changed.name = QStringLiteral("婚假");
    UpdateAttendanceItem(*other, read, changed);

    click(&form, "cmdOk");
    EXPECT_EQ(dialogs().lastMessage(), kItemChangedMessage);
    // The other workstation's name is still stored, so the refused save wrote nothing.
    EXPECT_EQ(LoadAttendanceItems(db()).front().name, QStringLiteral("婚假"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text2")->text(), QStringLiteral("病假"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text3")->text(), QStringLiteral("本人填写"));

    // Opened again (the other's values read), the clerk's save stands.
    Frm考勤项目 again;
    // A new form reads the row as it now stands, 婚假, so its save no longer rests on outdated
    // values.
    again.Form_Activate();
    clickCell(&again, "MSFlexGrid1", 1, 1);
    type(&again, "Text2", QStringLiteral("病假"));
    click(&again, "cmdOk");
    EXPECT_EQ(LoadAttendanceItems(db()).front().name, QStringLiteral("病假"));
}

// A press with nothing chosen to act on names what is missing.
TEST_F(SettingsScreensTest, PressesWithoutAChoiceSaySo)
{
    {
        frm按工时考勤设置 hours;
        // Nothing is chosen in the list, so the press must ask for a category and end none. The
        // inner block destroys this form before the next screen is built.
        click(&hours, "Command3");
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择要终止的岗位类别！"));
    }
    hrRight("D1", "P1");
    post("P1", "D1");
    const qint64 u = unit("U");
    scope(u, "D1");
    categoryScope(u, "G1", "C1");
    employee("E1");
    hold("E1", "P1");
    member(u, "E1", "P1", kMainPost);
    frm员工考勤部门设置 form;
    dialogs().clear();
    // No unit is chosen yet, so the first message is about the missing unit; with one chosen, the
    // same button gets a step further and finds no fitting member.
    click(&form, "Command6");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择考勤类型并列出员工！"));
    choose(&form, "Combo1", 0);
    // Header plus E1. The list is not empty, so the message that follows concerns how its members
    // are recorded, not missing staff.
    ASSERT_EQ(rows(&form, "MSFlexGrid1"), 2);
    dialogs().clear();
    click(&form, "Command6");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("列表中没有按综合工时考勤的员工！"));
}

TEST_F(SettingsScreensTest, HoursAndMappingScreens)
{
    frm按工时考勤设置 hours;
    auto* categories = control<QListWidget>(&hours, "List1");
    ASSERT_EQ(categories->count(), 2);
    categories->item(0)->setSelected(true);
    click(&hours, "Command1");
    EXPECT_EQ(rows(&hours, "MSFlexGrid1"), 2);
    // The category is still selected, so this is the same addition again. It is refused against
    // the list on screen, before anything has been saved.
    click(&hours, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该部门已存在相同的岗位类别！请重新选择"));
    click(&hours, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工时考勤设置 WHERE 职能部门编号 = 'D1' AND 岗位类别编号 = 'G1' AND CzyDH = 'T001'"), 1);
    clickCell(&hours, "MSFlexGrid1", 1, 1);
    click(&hours, "Command3");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("已成功终止该岗位类别！"));
    // An ended category leaves the list, so the header alone remains.
    EXPECT_EQ(rows(&hours, "MSFlexGrid1"), 1);

    // The mapping screen is built after this item exists, so it has something to offer.
    AddAttendanceCategory(db(), {"K1", QStringLiteral("出勤"), {}, false, false});
    AddAttendanceItem(db(), {"A1", QStringLiteral("夜班"), QStringLiteral("天数"), "K1", {}});
    frm对应考勤项目设置 mapping;
    click(&mapping, "Command1");
    // The checks come one at a time: with nothing chosen the project name is asked for, and with a
    // name but no item the item is asked for.
    click(&mapping, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择项目名称！"));
    control<QComboBox>(&mapping, "Combo1")->setCurrentIndex(3);
    choose(&mapping, "Combo2", 0);
    click(&mapping, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择对应考勤项目！"));
    control<QComboBox>(&mapping, "Combo3")->setCurrentIndex(0);
    click(&mapping, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    // Entry 3 of the first box is the name 夜班天数, under which the item's code is stored.
    EXPECT_EQ(text("SELECT 考勤项目编号 FROM 工时项目对应考勤项目设置 WHERE 工时项目名称 = '夜班天数'"), QStringLiteral("A1"));
    ASSERT_EQ(rows(&mapping, "MSFlexGrid1"), 2);
    click(&mapping, "Command1");
    // The same name as the stored one, so the save is refused even though the other boxes are
    // filled correctly.
    control<QComboBox>(&mapping, "Combo1")->setCurrentIndex(3);
    choose(&mapping, "Combo2", 0);
    control<QComboBox>(&mapping, "Combo3")->setCurrentIndex(0);
    click(&mapping, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("已存在相同项目名称，不能重复设置！"));
    clickCell(&mapping, "MSFlexGrid1", 1, 1);
    click(&mapping, "Command3");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("删除成功！"));
    EXPECT_EQ(rows(&mapping, "MSFlexGrid1"), 1);
}

// On the item list and the mapping list the header ends with the last column: the room beyond it is as
// blank as the cells' below, while the mapping list's own uncaptioned column keeps its header box.
TEST_F(SettingsScreensTest, HeadersEndAtTheLastColumn)
{
    Frm考勤项目 items;
    frm对应考勤项目设置 mapping;
    const struct {
        QWidget* form;
        const char* grid;
    } cases[] = {{&items, "MSFlexGrid1"}, {&mapping, "MSFlexGrid1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        c.form->resize(1400, 700);
        c.form->show();
        QApplication::processEvents();
        auto* grid = control<FlexGrid>(c.form, c.grid);
        // The grid is made wider than its columns need, so that there is room to the right of the
        // last one to look at.
        grid->setMinimumWidth(1300);
        QApplication::processEvents();
        QHeaderView* header = grid->horizontalHeader();
        // The left edge of the last column plus its width gives the x where the columns end: 600 +
        // 120 = 720.
        const int last = header->sectionViewportPosition(grid->Cols() - 1) + header->sectionSize(grid->Cols() - 1);
        ASSERT_LT(last + 20, header->width());
        const QImage shot = header->grab().toImage();
        // Takes a pixel 20 beyond the last column at half height, and no further right than 5
        // inside the header's edge. With columns ending at 720 in a header 1300 wide it is read at
        // 740.
        const QColor beyond = shot.pixelColor(std::min(header->width() - 5, last + 20), header->height() / 2);
        // Base is the background colour of the cells, so a header box drawn beyond the last column
        // would show up as a different colour.
        EXPECT_EQ(beyond, grid->palette().color(QPalette::Base)) << beyond.name().toStdString();
    }
    // The uncaptioned sixth column of the mapping list is there and drawn.
    EXPECT_GT(control<FlexGrid>(&mapping, "MSFlexGrid1")->columnWidth(5), 0);
}

TEST_F(SettingsScreensTest, PeriodAndLimitScreens)
{
    frm考勤期设置 period;
    // With nothing stored the screen offers the whole month, 1 to 31.
    EXPECT_EQ(control<QLineEdit>(&period, "Text1")->text(), QStringLiteral("1"));
    EXPECT_EQ(control<QLineEdit>(&period, "Text2")->text(), QStringLiteral("31"));
    // The text itself must be an integer: 12.0 is refused although its value is whole.
    type(&period, "Text1", QStringLiteral("12.0"));
    click(&period, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入整数！"));
    // A start after the end is accepted: 26 to 25 is stored as typed.
    type(&period, "Text1", QStringLiteral("26"));
    type(&period, "Text2", QStringLiteral("25"));
    click(&period, "Command1");
    // Saving twice must leave one row, so the second press replaces the setting and does not add
    // another.
    click(&period, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("设置完成！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤期设置 WHERE 起始日期 = 26 AND 截止日期 = 25"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 考勤期设置"), 1);

    frm迟到早退期限设置 limits;
    EXPECT_EQ(rows(&limits, "MSFlexGrid1"), 1);
    click(&limits, "Command1");
    EXPECT_EQ(caption(&limits, "Command1"), QStringLiteral("取消新增"));
    control<QComboBox>(&limits, "Combo1")->setCurrentIndex(0);
    // As with the period, a fraction is refused and the form stays in adding, so correcting the
    // box is enough.
    type(&limits, "Text1", QStringLiteral("10.5"));
    click(&limits, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入整数！"));
    type(&limits, "Text1", QStringLiteral("10"));
    click(&limits, "Command2");
    EXPECT_EQ(count("SELECT 时限 FROM 迟到早退期限表 WHERE 名称 = '迟到'"), 10);
    // Still adding after the save, so the same name counts as a duplicate.
    click(&limits, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("选择的名称在列表中已存在！"));
    clickCell(&limits, "MSFlexGrid1", 1, 1);
    click(&limits, "Command1");  // back to editing the chosen row
    clickCell(&limits, "MSFlexGrid1", 1, 1);
    type(&limits, "Text1", QStringLiteral("15"));
    // Now an existing row is being edited, so the same name is allowed: the limit goes from 10 to
    // 15 and the table still holds one row.
    click(&limits, "Command2");
    EXPECT_EQ(count("SELECT 时限 FROM 迟到早退期限表 WHERE 名称 = '迟到'"), 15);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 迟到早退期限表"), 1);
}

} // namespace
