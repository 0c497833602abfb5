// Each scheduling screen's main path, driven through its controls offscreen.
#include "SchedScreenFixture.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/screens/ScheduleScreen.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/screens/ShiftScreen.h"
#include "scheduling/screens/TeamMemberScreen.h"
#include "scheduling/screens/TeamScreen.h"
#include "scheduling/screens/sched_ui.h"
#include "scheduling/Teams.h"
#include "scheduling/TimeSlots.h"
#include "shell/CurrentUser.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/ClerkUser.h"
#include "support/UserSwitch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Drives the scheduling screens as a clerk would, but without a real user: controls are looked up
// by object name, filled or pressed, and the outcome is read back from the widgets, the recorded
// dialogs and the database. A question is asked inside the press that raises it, so a test queues
// its reply with dialogs().answer() before that press. dialogs().clear() comes before a check of
// messages() so that earlier prompts do not count. ScheduleScreenTest further down adds two teams
// and two time slots to the same base.
class ScreensTest : public SchedTest {
protected:
    static void type(QWidget* form, const char* box, const QString& text) { control<QLineEdit>(form, box)->setText(text); }
    // Makes the node current before emitting the signal, as a real click would, so handlers that
    // read currentItem() agree with the item passed to them. With twice set it emits
    // itemDoubleClicked alone, without the itemClicked that precedes it under a real mouse. A
    // missing key fails the test, but the ASSERT leaves just this helper: the caller's next lines
    // still run.
    static void clickNode(QWidget* form, const char* tree, const QString& key, bool twice = false)
    {
        auto* t = control<QTreeWidget>(form, tree);
        QTreeWidgetItem* node = FindNodeByKey(t, key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        t->setCurrentItem(node);
        if (twice)
            emit t->itemDoubleClicked(node, 0);
        else
            emit t->itemClicked(node, 0);
    }
    // Click() carries no position, so row and column are set on the grid first and the handler has
    // to read them from there. Emitting before both are set would act on the previously current
    // cell.
    static void clickCell(QWidget* form, const char* grid, int row, int col)
    {
        auto* g = control<FlexGrid>(form, grid);
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so it is emitted by
    // hand here. Tests that call setCurrentIndex() directly reach just the handlers of the index
    // change.
    static void choose(QWidget* form, const char* box, int index)
    {
        auto* b = control<QComboBox>(form, box);
        b->setCurrentIndex(index);
        emit b->activated(index);
    }
};

// Takes one shift through its life: refused inputs first, then added, renamed and ended. The
// refusals build on one another, because the boxes keep what was typed after a failed save.
TEST_F(ScreensTest, ShiftCatalogue)
{
    Frm班次设置 form;
    EXPECT_FALSE(control<QPushButton>(&form, "Command6")->isEnabled());  // nothing chosen, nothing to end
    // Command7 both starts and cancels an addition, and its caption tells which: 取消新增 while one is
    // open, 新增 again once the save has gone through.
    click(&form, "Command7");
    EXPECT_EQ(control<QPushButton>(&form, "Command7")->text(), QStringLiteral("取消新增"));
    click(&form, "Command9");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("班次代号不能为空，请输入班次代号！"));
    // The blanks around the code are deliberate: " 01 " must be recognised as the reserved 01, so
    // the comparison has to work on the trimmed text.
    type(&form, "Text3", QStringLiteral(" 01 "));
    click(&form, "Command9");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("班次代号不能设置为01，01系统默认为休息！"));
    type(&form, "Text3", QStringLiteral("D"));
    type(&form, "Text4", QStringLiteral("白班"));
    click(&form, "Command9");
    // The time boxes still hold the noon that 新增 puts in them, so 12:00 to 12:00 is refused as
    // well: an end equal to the start needs a day gap just as an earlier one does.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("下班时间小于上班时间，请选择间隔天数！"));
    control<QTimeEdit>(&form, "DTPicker2")->setTime(QTime(8, 0));
    control<QTimeEdit>(&form, "DTPicker3")->setTime(QTime(17, 0));
    // Capacity is free text and its leading number counts: "3组" is stored as 3.
    type(&form, "Text2", QStringLiteral("3组"));
    click(&form, "Command9");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次设置 WHERE 班次代号 = 'D' AND 容量 = 3 AND 上班时间 = '08:00:00'")), 1);
    EXPECT_EQ(control<QTreeWidget>(&form, "TreeView1")->topLevelItemCount(), 1);
    EXPECT_GT(form.editingTarget(), 0);  // the new ID is read back
    EXPECT_EQ(control<QPushButton>(&form, "Command7")->text(), QStringLiteral("新增"));

    // Keys in this tree are "B" followed by the shift code, so code D is found as "BD".
    clickNode(&form, "TreeView1", QStringLiteral("BD"));
    type(&form, "Text4", QStringLiteral("早班"));
    click(&form, "Command9");
    EXPECT_EQ(text(QStringLiteral("SELECT 班次名称 FROM 班次设置")), QStringLiteral("早班"));
    // Ending a shift keeps its row and fills 终止日期; the list leaves ended shifts out. Hence one row
    // with an end date in the table, and no node in the tree.
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command6");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次设置 WHERE 终止日期 IS NOT NULL")), 1);
    EXPECT_EQ(control<QTreeWidget>(&form, "TreeView1")->topLevelItemCount(), 0);
}

// A shift changed by another workstation since it was chosen is not saved over: the clerk is told and his
// typing stays; chosen again, his save goes through.
TEST_F(ScreensTest, AShiftSavedOverAnotherWorkstationsIsRefusedAndTheTypingKept)
{
    db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) "
                             "VALUES ('D', '白班', '08:00:00', '17:00:00', 0, 1, ?)"),
              {QDate(2024, 1, 1)});
    // The order matters: the form must load the shift before the other connection changes it, or
    // its copy would already be the new one and there would be no conflict to refuse.
    Frm班次设置 form;
    clickNode(&form, "TreeView1", QStringLiteral("BD"));
    type(&form, "Text4", QStringLiteral("早班"));
    // A separate connection stands in for the other workstation. It loads the current row, changes
    // the name and saves by the ordinary route, so the form's copy is out of date without the form
    // knowing.
    auto other = openSecondConnection();
    Shift changed = *LoadShiftByCode(*other, QStringLiteral("D"));
    changed.name = QStringLiteral("中班");
    UpdateShift(*other, changed);

    click(&form, "Command9");
    EXPECT_EQ(dialogs().lastMessage(), kShiftChangedMessage);
    EXPECT_EQ(text(QStringLiteral("SELECT 班次名称 FROM 班次设置")), QStringLiteral("中班"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text4")->text(), QStringLiteral("早班"));

    // Choosing it again over the typing asks: 否 keeps the typing, 是 shows the stored shift.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        // Cleared on each pass, so the comparison with a one-element list proves that this click
        // asked exactly once. 否 has to come first, since 是 replaces the typing that the question
        // depends on.
        dialogs().clear();
        dialogs().answer(answer);
        clickNode(&form, "TreeView1", QStringLiteral("BD"));
        EXPECT_EQ(dialogs().messages(), QStringList{kReopenShiftQuestion});
        EXPECT_EQ(control<QLineEdit>(&form, "Text4")->text(), answer == MsgResult::No ? QStringLiteral("早班") : QStringLiteral("中班"));
    }
    dialogs().clear();
    clickNode(&form, "TreeView1", QStringLiteral("BD"));
    EXPECT_TRUE(dialogs().messages().isEmpty()) << "nothing typed, nothing asked";
    // The same name that was refused above is now accepted, because reopening the shift gave the
    // form the row as it currently stands.
    type(&form, "Text4", QStringLiteral("早班"));
    click(&form, "Command9");
    EXPECT_EQ(text(QStringLiteral("SELECT 班次名称 FROM 班次设置")), QStringLiteral("早班"));
}

// After a save the list's current node is the shift the boxes show, also once Tab reaches the list, so
// that 终止 and the highlight speak of the same shift.
TEST_F(ScreensTest, TheSavedShiftIsTheListsCurrentNode)
{
    db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) "
                             "VALUES ('02', '早班', '08:00:00', '17:00:00', 0, 1, ?)"),
              {QDate(2024, 1, 1)});
    Frm班次设置 form;
    form.show();
    auto* tree = control<QTreeWidget>(&form, "TreeView1");
    // Opening the screen chooses no shift, so a current node seen later must come from the save.
    EXPECT_EQ(tree->currentItem(), nullptr);
    click(&form, "Command7");
    type(&form, "Text3", QStringLiteral("03"));
    type(&form, "Text4", QStringLiteral("夜班"));
    control<QTimeEdit>(&form, "DTPicker2")->setTime(QTime(8, 0));
    control<QTimeEdit>(&form, "DTPicker3")->setTime(QTime(17, 0));
    click(&form, "Command9");
    // One stored shift plus the one just added. The new one is not the sole node, so finding B03
    // current cannot be mere luck of a single-entry list.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(NodeKey(tree->currentItem()), QStringLiteral("B03"));
    // Focus is put elsewhere first so that the tree really gains it. A Qt item view without a
    // current item picks one itself on gaining focus, which could put the highlight on 02 while
    // the boxes show 03.
    control<QLineEdit>(&form, "Text4")->setFocus(Qt::TabFocusReason);
    tree->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(NodeKey(tree->currentItem()), QStringLiteral("B03"));
    // Saved again after a change, it stays current.
    type(&form, "Text4", QStringLiteral("大夜班"));
    click(&form, "Command9");
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(NodeKey(tree->currentItem()), QStringLiteral("B03"));
}

// 新增 reads the server's date: with the server gone the user is told why, and the program goes on.
TEST_F(ScreensTest, AddWithTheServerGoneIsToldAndTheProgramGoesOn)
{
    Frm班次设置 form;
    form.show();
    // The clock and the connection are taken away after the form is built, so the first to meet
    // the loss is the press on 新增 and not the loading of the list.
    SetClockForTests(QDateTime());
    SetMainConnection(nullptr);
    QTest::mouseClick(control<QPushButton>(&form, "Command7"), Qt::LeftButton);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("数据库连接未打开。")});
    // The caption is still 新增, which shows that the failed press did not leave the form half way
    // into an addition.
    EXPECT_EQ(control<QPushButton>(&form, "Command7")->text(), QStringLiteral("新增"));
    EXPECT_TRUE(form.isVisible());
}

// A code that other records refer to must not change under them. D is used by a department and N
// by none, so the two shifts show the locked and the open state side by side, by mouse and by
// keyboard.
TEST_F(ScreensTest, AShiftCodeInUseIsReadOnlyWithANote)
{
    for (const char* code : {"D", "N"})
        db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) "
                                 "VALUES (?, '班', '08:00:00', '17:00:00', 0, 1, ?)"),
                  {QString::fromUtf8(code), QDate(2024, 1, 1)});
    // This one row is what makes D count as in use.
    db().exec(QStringLiteral("INSERT INTO 部门班次 (部门编号, 班次代号) VALUES ('D1', 'D')"));
    Frm班次设置 form;
    auto* code = control<QLineEdit>(&form, "Text3");
    auto* note = control<QLabel>(&form, "Label9");
    ASSERT_NE(note, nullptr);
    clickNode(&form, "TreeView1", QStringLiteral("BD"));
    EXPECT_TRUE(code->isReadOnly());
    // The form is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() tells whether the label would appear if the form did.
    EXPECT_TRUE(note->isVisibleTo(&form));
    EXPECT_EQ(note->text(), QStringLiteral("该班次已被使用，班次代号不能修改。"));
    clickNode(&form, "TreeView1", QStringLiteral("BN"));
    EXPECT_FALSE(code->isReadOnly());
    EXPECT_FALSE(note->isVisibleTo(&form));

    // By keys: Enter on a shift fills its fields as a click does, and an arrow onto the next one chooses it.
    auto* tree = control<QTreeWidget>(&form, "TreeView1");
    QTreeWidgetItem* night = FindNodeByKey(tree, QStringLiteral("BN"));
    QTreeWidgetItem* day = FindNodeByKey(tree, QStringLiteral("BD"));
    ASSERT_TRUE(night && day);
    tree->setCurrentItem(night);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(code->text(), "N");
    EXPECT_FALSE(code->isReadOnly());
    // The test does not rely on how the list sorts the two shifts. It compares their positions on
    // screen and presses the arrow that leads from N to D.
    const bool dayAbove = tree->visualItemRect(day).top() < tree->visualItemRect(night).top();
    QTest::keyClick(tree, dayAbove ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(tree->currentItem(), day) << "the two shifts are neighbours";
    EXPECT_EQ(code->text(), "D");
    EXPECT_TRUE(code->isReadOnly());

    // D is still on show and locked here, so this also proves that starting an addition lifts the
    // lock left by the shift shown before.
    click(&form, "Command7");  // a new shift takes any free code
    EXPECT_FALSE(code->isReadOnly());
    EXPECT_FALSE(note->isVisibleTo(&form));
}

// Hours and minutes are typed into the time boxes: a click picks the part under the pointer.
TEST_F(ScreensTest, ShiftTimesAreTypedAfterAClickIntoTheHours)
{
    db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) "
                             "VALUES ('D', '白班', '09:15:00', '18:45:00', 0, 1, ?)"),
              {QDate(2024, 1, 1)});
    Frm班次设置 form;
    form.show();
    form.activateWindow();
    // Keyboard focus inside the time boxes depends on an active window, so the test stops here if
    // the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* on = control<QTimeEdit>(&form, "DTPicker2");
    auto* off = control<QTimeEdit>(&form, "DTPicker3");
    clickNode(&form, "TreeView1", QStringLiteral("BD"));
    // The stored 09:15 is shown first, so that the noon seen after 新增 is known to be put there by
    // the press and not left from an empty form.
    EXPECT_EQ(on->time(), QTime(9, 15));
    QTest::mouseClick(control<QPushButton>(&form, "Command7"), Qt::LeftButton);
    EXPECT_EQ(on->text(), QStringLiteral("12:00:00")) << "新增 starts from noon";
    EXPECT_EQ(off->text(), QStringLiteral("12:00:00"));
    type(&form, "Text3", QStringLiteral("N"));
    // Four digits fill two parts: after "08" the box moves on from hours to minutes and takes
    // "30", giving 08:30. In the same way "1715" gives 17:15.
    for (auto [box, keys] : {std::pair{on, "0830"}, std::pair{off, "1715"}}) {
        auto* line = box->findChild<QLineEdit*>();
        // The click goes to the line edit inside the time box, four pixels from its left edge,
        // which is where the hours stand. Starting in another part would put the digits in the
        // wrong place.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(4, line->height() / 2));
        // Lets anything the click has queued take effect before the keys arrive, so a late
        // selection change cannot disturb the typing.
        QApplication::processEvents();
        QTest::keyClicks(box, QString::fromLatin1(keys));
    }
    EXPECT_EQ(on->time(), QTime(8, 30));
    EXPECT_EQ(off->time(), QTime(17, 15));
    QTest::mouseClick(control<QPushButton>(&form, "Command9"), Qt::LeftButton);
    EXPECT_EQ(dialogs().messages(), QStringList());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次设置 WHERE 班次代号 = 'N' AND 上班时间 = '08:30:00' AND 下班时间 = '17:15:00'")),
              1);
}

// Adds a category, then a team under it, then shows the difference between deleting and ending a
// team that has members. Command2 saves whichever panel is open, so the node or button pressed
// before it decides what is written.
TEST_F(ScreensTest, TeamsAndCategories)
{
    frm班组设置 form;
    EXPECT_EQ(control<QLineEdit>(&form, "Text9")->text(), QStringLiteral("D1 部门D1"));
    click(&form, "Command7");
    type(&form, "Text1", QStringLiteral("C1"));
    type(&form, "Text2", QStringLiteral("保洁"));
    click(&form, "Command2");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组类别 WHERE 部门编号 = 'D1'")), 1);

    // Category nodes are keyed "P " plus the code, team nodes "C " plus the row's ID, both with a
    // blank. Choosing a category opens panel 1 and adding a team opens panel 2.
    clickNode(&form, "TreeView1", QStringLiteral("P C1"));
    EXPECT_EQ(form.activePanel(), 1);
    click(&form, "Command1");
    EXPECT_EQ(form.activePanel(), 2);
    type(&form, "Text4", QStringLiteral("A"));
    type(&form, "Text5", QStringLiteral("甲班"));
    // Both boxes get 8.5, yet replacing Text7 alone gets past the refusal. The whole-number rule
    // therefore holds for the head count in Text7, while Text6 may have a fraction.
    type(&form, "Text6", QStringLiteral("8.5"));
    type(&form, "Text7", QStringLiteral("8.5"));
    click(&form, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入整数！"));
    type(&form, "Text7", QStringLiteral("5"));
    click(&form, "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择颜色！"));
    // The colour is stored as a number, 65535 for this button, and must lead back to the same
    // button when the team is reopened below.
    control<QRadioButton>(&form, "Option1_2")->setChecked(true);
    click(&form, "Command2");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组设置 WHERE 班组编号 = 'A' AND 颜色 = 65535 AND 人数 = 5")), 1);
    const qint64 id = IntegerOf(db().scalar(QStringLiteral("SELECT ID FROM 班组设置")));

    clickNode(&form, "TreeView1", QStringLiteral("C %1").arg(id));
    // The code of a stored team is locked, as later rows refer to the team by it.
    EXPECT_FALSE(control<QLineEdit>(&form, "Text4")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>(&form, "Option1_2")->isChecked());
    // A single member is enough to rule out deletion. Ending is still allowed and ends the open
    // memberships along with the team, so no member is left in a team that has closed.
    member(id, QStringLiteral("E1"), QDate(2024, 1, 1));
    click(&form, "Command8");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该班组已经添加过人员，无法删除！"));
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command3");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组设置 WHERE 终止日期 IS NOT NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 终止日期 IS NULL")), 0);
}

// A click on another category or team over typed input asks first, naming what is typed into: 否 keeps
// the typing and the node it belongs to, 是 shows the clicked record as stored. Nothing typed, nothing asked.
TEST_F(ScreensTest, OpeningATeamOrCategoryOverTypedInputAsksFirst)
{
    category(QStringLiteral("C1"));
    category(QStringLiteral("C2"));
    const QString a = QStringLiteral("C %1").arg(team(QStringLiteral("A")));
    const QString b = QStringLiteral("C %1").arg(team(QStringLiteral("B")));
    // In each case shown is the node being typed into and other the one clicked over it; box is
    // the name field belonging to that kind of node.
    struct Case {
        QString shown, other;
        const char* box;
        QString question;
    };
    for (const Case& c : {Case{QStringLiteral("P C1"), QStringLiteral("P C2"), "Text2", kReopenTeamCategoryQuestion},
                          Case{a, b, "Text5", kReopenTeamQuestion}}) {
        SCOPED_TRACE(c.box);
        frm班组设置 form;
        auto* tree = control<QTreeWidget>(&form, "TreeView1");
        auto* box = control<QLineEdit>(&form, c.box);
        // Both nodes are visited before anything is typed, to note their stored names and to show
        // that moving between unchanged records works.
        clickNode(&form, "TreeView1", c.other);
        const QString other = box->text();
        clickNode(&form, "TreeView1", c.shown);
        const QString stored = box->text();
        // Were the two names the same, the checks below could not tell which record the box shows,
        // so the test stops here.
        ASSERT_NE(stored, other);
        type(&form, c.box, QStringLiteral("改过的名称"));
        dialogs().clear();
        dialogs().answer(MsgResult::No);
        clickNode(&form, "TreeView1", c.other);
        EXPECT_EQ(dialogs().messages(), QStringList{c.question});
        EXPECT_EQ(box->text(), QStringLiteral("改过的名称"));
        // clickNode has already made the other node current, so on 否 the form must move the
        // highlight back to the node whose typing it keeps.
        EXPECT_EQ(NodeKey(tree->currentItem()), c.shown);

        dialogs().answer(MsgResult::Yes);
        clickNode(&form, "TreeView1", c.other);
        EXPECT_EQ(box->text(), other);
        dialogs().clear();
        clickNode(&form, "TreeView1", c.shown);
        EXPECT_TRUE(dialogs().messages().isEmpty());
        EXPECT_EQ(box->text(), stored);
    }
}

// Puts an employee into a team, makes him its leader, hands him the team's duty and takes him out
// again. The list of candidates and the grid of members are checked together, since a person moves
// from one to the other.
TEST_F(ScreensTest, TeamMembership)
{
    category(QStringLiteral("C1"));
    const qint64 teamA = team(QStringLiteral("A"));
    // Each employee needs a post in D1 and must hold it to be offered in the list, as the list
    // shows people through their posts.
    for (const char* e : {"E1", "E2"}) {
        employee(QString::fromUtf8(e));
        post(QStringLiteral("P") + QString::fromUtf8(e), QStringLiteral("D1"));
        hold(QString::fromUtf8(e), QStringLiteral("P") + QString::fromUtf8(e));
    }
    frm班组人员设置 form;
    auto* list = control<QListWidget>(&form, "List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("{主职}")));
    // The team is chosen by a double click, and its key here is "C" plus the ID with no blank,
    // unlike the "C %1" keys of frm班组设置.
    clickNode(&form, "TreeView2", QStringLiteral("C%1").arg(teamA), true);
    EXPECT_EQ(form.teamId(), teamA);
    click(&form, "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择员工"));
    list->item(0)->setCheckState(Qt::Checked);
    control<QDateEdit>(&form, "DTPicker1")->setDate(QDate(2024, 5, 3));
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command1");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 工号 = 'E1' AND 终止日期 IS NULL")), 1);
    // E1 has left the candidates and E2 remains. The grid has two rows because row 0 is the
    // heading.
    EXPECT_EQ(list->count(), 1);
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("E1"));

    click(&form, "Command4");
    // count() returns the number the query yields, here the value of 班长 itself: 1 means that E1 is
    // now leader.
    EXPECT_EQ(count(QStringLiteral("SELECT 班长 FROM 班组人员设置")), 1);

    // The team's saved duty reaches a member from the day given.
    db().exec(QStringLiteral("INSERT INTO 班组上岗设置 (班组编号, 时间段ID, 日期, 上班时间, 下班时间) VALUES ('A', ?, '20240504', '08:00', '16:00')"),
              {slot(QStringLiteral("C1"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"), 0)});
    // Called directly with a start of 3 May, so the team's duty of 4 May falls within reach. E1's
    // own row joins date and time into one text, "20240504 08:00".
    form.员工上班时间设置(QStringLiteral("E1"), QDate(2024, 5, 3));
    EXPECT_EQ(text(QStringLiteral("SELECT 上班时间 FROM 员工工作时间表 WHERE 工号 = 'E1'")), QStringLiteral("20240504 08:00"));
    clickCell(&form, "MSFlexGrid1", 1, 4);
    EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("√"));
    // The end date lies after the joining date of 3 May. Once ended, the member leaves the grid
    // and its heading row is all that remains.
    control<QDateEdit>(&form, "DTPicker1")->setDate(QDate(2024, 5, 20));
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command3");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 终止日期 IS NULL")), 0);
    EXPECT_EQ(grid->Rows(), 1);
}

// The super user holds no post and no right rows, yet passes every team, scheduling and clerk check.
TEST_F(ScreensTest, TheSuperUserReachesEveryDepartmentsTeams)
{
    dept(QStringLiteral("D2"));
    category(QStringLiteral("C1"));
    category(QStringLiteral("C2"), QStringLiteral("D2"));
    // The unit belongs to D2, and its new 考勤ID is kept so that the lookup further down can be
    // checked against this very row.
    const qint64 unit = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                                   "开始日期) VALUES ('K1', '一组', 'D2', 'D2', ?)"),
                                    {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    // A post that keeps no unit is told so.
    ChangeCurrentUser({.deptCode = "D2", .postCode = "P9"});
    EXPECT_EQ(获取考勤ID(db(), CurrentClerkUser(), fixedNow().date()), std::nullopt);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("您不是考勤人员，不能处理考勤事务。")});
    // Emptied before the login changes, so the closing check that nothing was said concerns the
    // super user alone.
    dialogs().clear();
    UseSuperUserLogin();

    frm排班设置 schedule;
    auto* categories = control<QComboBox>(&schedule, "Combo1");
    // The two categories lie in different departments, so a count of 2 shows that the choice is
    // not narrowed to one of them.
    EXPECT_EQ(categories->count(), 2);
    EXPECT_GE(categories->findData(QStringLiteral("C2")), 0);
    frm班组设置 teams;
    EXPECT_TRUE(control<QPushButton>(&teams, "Command6")->isEnabled());
    frm班组人员设置 members;
    EXPECT_TRUE(control<QPushButton>(&members, "Command7")->isEnabled());
    EXPECT_TRUE(MayKeepTeamsOf(db(), CurrentClerkUser(), QStringLiteral("D2")));
    EXPECT_TRUE(MayKeepMembersOf(db(), CurrentClerkUser(), QStringLiteral("D2")));
    EXPECT_TRUE(MayScheduleDepartment(db(), CurrentClerkUser(), QStringLiteral("D2")));
    EXPECT_EQ(获取考勤ID(db(), CurrentClerkUser(), fixedNow().date()), unit);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
}

// Where a missing right keeps a screen to the user's own department, the screen says which right; a
// department without teams says where they are made.
TEST_F(ScreensTest, ScreensKeptToTheOwnDepartmentNameTheMissingRight)
{
    dept(QStringLiteral("D2"));
    struct Case {
        const char* screen;
        std::function<std::unique_ptr<QWidget>()> open;
        QString note;
    };
    // Each case holds a function that builds the screen, not a finished one: the screens are
    // opened again after the login changes, and have to read the rights of the user then logged
    // in.
    const Case cases[] = {
        {"班组设置", [] { return std::make_unique<frm班组设置>(); }, kOwnDepartmentTeamsOnly},
        {"班组人员设置", [] { return std::make_unique<frm班组人员设置>(); }, kOwnDepartmentMembersOnly},
        {"按班组排班", [] { return std::make_unique<frm排班设置>(); }, kOwnDepartmentCategoriesOnly},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QWidget> form = c.open();
        auto* note = control<QLabel>(form.get(), "LabelRight");
        EXPECT_TRUE(note->isVisibleTo(form.get())) << c.screen;
        EXPECT_EQ(note->text(), c.note) << c.screen;
    }
    // D1 has no team category: the scheduling list and the team list say so.
    frm排班设置 schedule;
    EXPECT_EQ(control<QComboBox>(&schedule, "Combo1")->placeholderText(), kNoTeamsInDepartment);
    frm班组人员设置 members;
    auto* teams = control<QTreeWidget>(&members, "TreeView2");
    ASSERT_EQ(teams->topLevelItemCount(), 1);
    EXPECT_EQ(teams->topLevelItem(0)->text(0), kNoTeamsInDepartment);
    // The line is an explanation and not a team, so it has no flags and cannot be selected or
    // chosen.
    EXPECT_EQ(teams->topLevelItem(0)->flags(), Qt::NoItemFlags);

    UseSuperUserLogin();
    for (const Case& c : cases) {
        const std::unique_ptr<QWidget> form = c.open();
        EXPECT_FALSE(control<QLabel>(form.get(), "LabelRight")->isVisibleTo(form.get())) << c.screen;
    }
    // With the right another department is chosen; one without teams says so too.
    category(QStringLiteral("C2"), QStringLiteral("D2"));
    team(QStringLiteral("B"), QStringLiteral("C2"));
    frm班组人员设置 anyDepartment;
    clickNode(&anyDepartment, "TreeView1", QStringLiteral("$D2"), true);
    auto* d2Teams = control<QTreeWidget>(&anyDepartment, "TreeView2");
    ASSERT_EQ(d2Teams->topLevelItemCount(), 1);
    EXPECT_EQ(d2Teams->topLevelItem(0)->childCount(), 1);
    clickNode(&anyDepartment, "TreeView1", QStringLiteral("$D1"), true);
    // Still one top-level item: the explanation has taken the place of D2's category and is not
    // added below it.
    ASSERT_EQ(d2Teams->topLevelItemCount(), 1);
    EXPECT_EQ(d2Teams->topLevelItem(0)->text(0), kNoTeamsInDepartment);
}

// A press that needs a category, a node or a member names what is missing.
TEST_F(ScreensTest, PressesWithoutAChoiceSaySo)
{
    category(QStringLiteral("C1"));
    frm排班设置 schedule;
    control<QComboBox>(&schedule, "Combo1")->setCurrentIndex(-1);
    for (const char* b : {"Command9", "Command13"}) {
        dialogs().clear();
        // A disabled button ignores a press, so it is enabled by hand to reach the check behind
        // it.
        control<QPushButton>(&schedule, b)->setEnabled(true);
        click(&schedule, b);
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择班组类型！")) << b;
    }
    frm班组设置 teams;
    // Clears whatever node is current after opening, so that the press really has nothing to act
    // on.
    control<QTreeWidget>(&teams, "TreeView1")->setCurrentItem(nullptr);
    dialogs().clear();
    click(&teams, "Command8");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择要删除的班组类别或班组！"));
    frm班组人员设置 members;
    dialogs().clear();
    click(&members, "Command4");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择员工"));
}

// Gives the schedule tests a small, fixed world: teams A and B of category C1 with one member
// each, E1 and E2, a day slot, and a night slot that starts on 10 May. Both slots take one team at
// a time, so a second team on the same day and slot is refused.
class ScheduleScreenTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        category(QStringLiteral("C1"));
        teamA = team(QStringLiteral("A"));
        teamB = team(QStringLiteral("B"), QStringLiteral("C1"), 65280);
        slot(QStringLiteral("C1"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"), 0, 1);
        // The shift ends on the following day, hence the gap of 1. The late start leaves 1 to 9
        // May closed for this slot, which the refusal in PlanAndSaveAMonth relies on.
        slot(QStringLiteral("C1"), QStringLiteral("22:00:00"), QStringLiteral("06:00:00"), 1, 1, QDate(2024, 5, 10));
        for (const char* e : {"E1", "E2"})
            employee(QString::fromUtf8(e));
        member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
        member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    }
    qint64 teamA = 0, teamB = 0;
};

// Grid rows run by slot and then by team below two heading rows: 2 is A by day, 3 is B by day, 4
// is A by night, 5 is B by night. The plan counts the same rows from 0, so grid row 5 is plan row
// 3. Days start at column 3, with the 1st there in the first grid and the 16th in the second.
TEST_F(ScheduleScreenTest, PlanAndSaveAMonth)
{
    frm排班设置 form;
    EXPECT_FALSE(control<QPushButton>(&form, "Command8")->isEnabled());
    EXPECT_EQ(control<QDateEdit>(&form, "DTPicker1")->date(), QDate(2024, 5, 1));
    choose(&form, "Combo1", 0);
    EXPECT_TRUE(control<QPushButton>(&form, "Command8")->isEnabled());
    auto* first = control<FlexGrid>(&form, "MSFlexGrid1");
    auto* second = control<FlexGrid>(&form, "MSFlexGrid2");
    ASSERT_EQ(first->Rows(), 6);             // two teams by two slots
    EXPECT_EQ(first->Cols(), 3 + 15 + 3);
    EXPECT_EQ(second->Cols(), 3 + 16 + 3);  // May has 31 days
    EXPECT_EQ(first->TextMatrix(1, 3), QStringLiteral("01"));
    // 1 May 2024 is a Wednesday. Weekday and day number stand in two heading rows, which is why
    // the teams begin at row 2.
    EXPECT_EQ(first->TextMatrix(0, 3), QStringLiteral("周三"));
    EXPECT_EQ(first->TextMatrix(2, 0), QStringLiteral("2"));
    EXPECT_EQ(first->TextMatrix(2, 1), QStringLiteral("A 班组A"));
    EXPECT_EQ(first->TextMatrix(2, 2), QStringLiteral("08:00-16:00"));

    clickCell(&form, "MSFlexGrid1", 2, 3);  // A, day slot, the 1st
    EXPECT_EQ(first->cellBackColorAt(2, 3), 255u);
    clickCell(&form, "MSFlexGrid1", 3, 3);  // B on the same slot: capacity 1
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("同一时间段只能设置1个班组"));
    clickCell(&form, "MSFlexGrid1", 5, 3);  // B at night before the slot starts
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("01日该时间段还未启用，你不能排班"));
    clickCell(&form, "MSFlexGrid2", 5, 3);  // B at night on the 16th
    EXPECT_TRUE(form.plan().isPlanned(3, 16));
    click(&form, "Command8");
    // Two accepted cells with one member per team give two rows; the two refused clicks have left
    // nothing behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表")), 2);
    // The night duty of the 16th ends a day later, so its end is stored with the date of the 17th.
    EXPECT_EQ(text(QStringLiteral("SELECT 下班时间 FROM 员工工作时间表 WHERE 工号 = 'E2'")), QStringLiteral("20240517 06:00"));

    // A refresh shows what was saved.
    click(&form, "Command9");
    EXPECT_TRUE(form.plan().isPlanned(0, 1));
    EXPECT_EQ(second->cellBackColorAt(5, 3), 65280u);

    // The last duty day (the 16th) has one row for two live slots: the check says why it cannot go on.
    EXPECT_FALSE(form.检查最后排班数据完整性());
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("由于最后设置的排班中还有时段没有设置班组")));
}

// E1's May is on a submitted sheet: the month save and a leave mark reaching his days there ask first,
// naming the sheet; 否 writes nothing.
TEST_F(ScheduleScreenTest, ChangesIntoASubmittedSheetsDaysAskFirst)
{
    onSubmittedMay(submittedMay(), QStringLiteral("E1"), QStringLiteral("P1"));
    // The %1 takes the last digit of the first day affected; arg(1) makes it 2024-05-01.
    const QString question = QStringLiteral("员工E1 员工E1自2024-05-0%1起的考勤已在已提交或已审批的考勤表中。\n已提交：24050001（一组 202405）。"
                                            "继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。\n\n是否继续？");
    frm排班设置 form;
    choose(&form, "Combo1", 0);
    clickCell(&form, "MSFlexGrid1", 2, 3);  // A, day slot, the 1st
    // 否 leaves the planned day on the grid, so the second press saves the same plan without a new
    // click.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        dialogs().clear();
        dialogs().answer(answer);
        click(&form, "Command8");
        // Just the first message is compared, since a save that goes on after 是 may say more.
        // value(0) yields an empty text if nothing was asked, so the check fails without reading
        // past the list.
        EXPECT_EQ(dialogs().messages().value(0), question.arg(1));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'E1'")), answer == MsgResult::Yes ? 1 : 0);
    }
    click(&form, "Command11");
    choose(&form, "Combo2", 0);
    clickCell(&form, "MSFlexGrid4", 1, 1);
    click(&form, "Command12");
    // Entry 2 is 事假. The range starts on the 1st, where the save above gave E1 a duty row, so the
    // leave reaches into the submitted sheet.
    control<QComboBox>(&form, "Combo4")->setCurrentIndex(2);
    control<QDateEdit>(&form, "DTPicker5_2")->setDate(QDate(2024, 5, 1));
    control<QDateEdit>(&form, "DTPicker5_3")->setDate(QDate(2024, 5, 2));
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    click(&form, "Command17");
    EXPECT_EQ(dialogs().messages().value(0), question.arg(1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 休假 = 1")), 0);
}

// Days clicked and not saved are asked about before a month, a category or a refresh loads over them:
// 否 keeps them and the choice shown, 是 loads; nothing clicked, nothing asked.
TEST_F(ScheduleScreenTest, ALoadOverClickedDaysAsksFirst)
{
    frm排班设置 form;
    choose(&form, "Combo1", 0);
    auto* month = control<QDateEdit>(&form, "DTPicker1");
    clickCell(&form, "MSFlexGrid1", 2, 3);  // A, day slot, the 1st
    ASSERT_TRUE(form.plan().isPlanned(0, 1));
    dialogs().clear();
    dialogs().answer(MsgResult::No);
    // Setting the date is enough to start a load, and on 否 the form has to put May back itself.
    month->setDate(QDate(2024, 6, 1));
    dialogs().answer(MsgResult::No);
    click(&form, "Command9");
    // Exactly two questions, one for the month and one for the refresh: putting the month back
    // must not ask a third time.
    EXPECT_EQ(dialogs().messages(), QStringList(2, kReopenPlanQuestion));
    EXPECT_EQ(month->date(), QDate(2024, 5, 1));
    EXPECT_TRUE(form.plan().isPlanned(0, 1));

    dialogs().answer(MsgResult::Yes);
    click(&form, "Command9");
    // The clicked day was not saved, so loading from the database drops it. The plan then counts
    // as unchanged, which is why the next change of month asks nothing.
    EXPECT_FALSE(form.plan().isPlanned(0, 1));
    dialogs().clear();
    month->setDate(QDate(2024, 6, 1));
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(form.plan().month(), 6);
}

// Opens the slot panel over the plan, adds a slot that runs past midnight, and returns to a plan
// that has to include it.
TEST_F(ScheduleScreenTest, TimeSlotPanel)
{
    frm排班设置 form;
    choose(&form, "Combo1", 0);
    click(&form, "Command4");
    EXPECT_TRUE(control<QFrame>(&form, "Picture1")->isVisibleTo(&form));
    auto* slotList = control<FlexGrid>(&form, "MSFlexGrid3");
    EXPECT_EQ(slotList->Rows(), 3);
    click(&form, "Command2");
    // 20:00 to 08:00 is refused until Combo3 gives a gap of one day, the same rule as for shifts.
    control<QTimeEdit>(&form, "DTPicker2")->setTime(QTime(20, 0));
    control<QTimeEdit>(&form, "DTPicker3")->setTime(QTime(8, 0));
    click(&form, "Command7");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("下班时间小于上班时间，请选择间隔天数！"));
    control<QComboBox>(&form, "Combo3")->setCurrentIndex(1);
    // A capacity without a number in it is not refused but stored as 1.
    type(&form, "Text1", QStringLiteral("abc"));
    click(&form, "Command7");
    EXPECT_EQ(slotList->Rows(), 4);
    EXPECT_EQ(slotList->TextMatrix(3, 5), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组时间段设置 WHERE 上班时间 = '20:00:00' AND 间隔天数 = 1 AND 容量 = 1")), 1);
    dialogs().answer(MsgResult::Yes);
    click(&form, "Command1");
    EXPECT_EQ(slotList->TextMatrix(3, 7), QStringLiteral("2024-05-01"));
    click(&form, "Command6");
    EXPECT_FALSE(control<QFrame>(&form, "Picture1")->isVisibleTo(&form));
    // Two heading rows plus two teams by three slots make 8, up from 6 before the slot was added.
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->Rows(), 8);  // the new slot shows for the month
}

// Follows one member, E1, through leave, substitutes, time-off slips and a swap with the other
// team. The steps share one form and one saved month, so each relies on the rows and the selection
// left by those before it.
TEST_F(ScheduleScreenTest, MembersLeaveSubstitutesAndSlips)
{
    TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5);
    // Plan row 0 is A by day and row 3 is B by night. B starts on the 10th because the night slot
    // is closed before then, so on the days used below both E1 and E2 have duty.
    for (int d = 1; d <= 31; ++d) {
        plan.plan(0, d);
        if (d >= 10)
            plan.plan(3, d);
    }
    SaveMonth(db(), QStringLiteral("C1"), plan);

    frm排班设置 form;
    choose(&form, "Combo1", 0);
    click(&form, "Command11");
    auto* teams = control<QComboBox>(&form, "Combo2");
    ASSERT_EQ(teams->count(), 2);
    choose(&form, "Combo2", 0);
    auto* members = control<FlexGrid>(&form, "MSFlexGrid4");
    ASSERT_EQ(members->Rows(), 2);
    // Leave is entered for one person, so its button waits until a member's row has been clicked.
    EXPECT_FALSE(control<QPushButton>(&form, "Command12")->isEnabled());
    clickCell(&form, "MSFlexGrid4", 1, 1);
    EXPECT_TRUE(control<QPushButton>(&form, "Command12")->isEnabled());

    click(&form, "Command12");
    click(&form, "Command17");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请确定休假的类别"));
    control<QComboBox>(&form, "Combo4")->setCurrentIndex(2);
    control<QDateEdit>(&form, "DTPicker5_2")->setDate(QDate(2024, 5, 12));
    control<QDateEdit>(&form, "DTPicker5_3")->setDate(QDate(2024, 5, 13));
    // Check2 marks the leave as needing a substitute, stored as 顶班 = 1. The 12th and 13th have one
    // duty row each, hence the count of 2.
    control<QCheckBox>(&form, "Check2")->setChecked(true);
    click(&form, "Command17");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 休假 = 1 AND 休假类型 = '事假' AND 顶班 = 1")), 2);

    // The picker offers the other team's members for each of his rows in the range.
    form.resize(1000, 700);
    form.show();
    click(&form, "Command19");
    auto* picker = control<FlexGrid>(&form, "MSFlexGrid5");
    ASSERT_EQ(picker->Rows(), 3);
    EXPECT_EQ(picker->TextMatrix(1, 0), QStringLiteral("20240512 星期日"));
    EXPECT_EQ(picker->TextMatrix(1, 1), QStringLiteral("08:00 - 16:00"));
    clickCell(&form, "MSFlexGrid5", 1, 2);
    {
        // The drop-down button sits at the right end of the substitute cell, its tree beside the cell.
        auto* drop = control<QPushButton>(&form, "Command20");
        ASSERT_FALSE(drop->isHidden());
        // A widget's geometry is relative to its parent, so the cell is converted to the
        // coordinates of the button's parent, and further down to those of the tree's own parent.
        const QRect cell = shownCellIn(*picker, 1, 2, drop->parentWidget());
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(drop->geometry().right(), cell.right());
        EXPECT_EQ(drop->geometry().top(), cell.top());
        EXPECT_LE(drop->height(), cell.height());
        EXPECT_LT(drop->width(), cell.width());
        drop->click();
        auto* tree = control<QTreeWidget>(&form, "TreeView2");
        ASSERT_FALSE(tree->isHidden());
        EXPECT_EQ(tree->geometry().right(), shownCellIn(*picker, 1, 2, tree->parentWidget()).right());
        // The tree may open below or above the cell, depending on the room there is, but must not
        // cover it.
        EXPECT_TRUE(tree->geometry().top() > cell.bottom() || tree->geometry().bottom() < cell.top());
    }
    // Employee nodes are keyed "Y" plus the number. Row 1, the 12th, gets E2 as substitute, while
    // the click in column 3 of row 2 marks the 13th as 调休; Command21 then saves both.
    clickNode(&form, "TreeView2", QStringLiteral("YE2"));
    clickCell(&form, "MSFlexGrid5", 2, 3);
    click(&form, "Command21");
    EXPECT_EQ(text(QStringLiteral("SELECT 顶班人 FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240512'")), QStringLiteral("员工E2"));
    EXPECT_EQ(count(QStringLiteral("SELECT 调休 FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240513'")), 1);
    // The substitute has a record of his own: 工号 is E2, who steps in, and 顶班人工号 is E1, whose duty
    // it is. There is one, as the 13th was given no substitute.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工顶班设置 WHERE 工号 = 'E2' AND 顶班人工号 = 'E1'")), 1);

    // Slips: 调休 enables the viewer.
    db().exec(QStringLiteral("INSERT INTO 员工调休单 (调休单编号, 工号, 日期, 流水号, 作废, 加班数量, 双倍) VALUES ('TX1', 'E1', ?, 1, 0, 7.5, 1)"),
              {QDate(2024, 4, 6)});
    click(&form, "Command12");
    control<QComboBox>(&form, "Combo4")->setCurrentIndex(5);
    ASSERT_TRUE(control<QPushButton>(&form, "Command23")->isEnabled());
    click(&form, "Command23");
    EXPECT_EQ(control<QLabel>(&form, "Label1_2")->text(), QStringLiteral("第 1 张 共 1 张"));
    EXPECT_EQ(control<QLabel>(&form, "Label1_15")->text(), QStringLiteral("TX1"));
    // The slip's 加班数量 appears as entered, and its 双倍 = 1 is shown as 国定假.
    EXPECT_EQ(control<QLabel>(&form, "Label1_31")->text(), QStringLiteral("7.5"));
    EXPECT_EQ(control<QLabel>(&form, "Label1_29")->text(), QStringLiteral("国定假"));
    // With a single slip there is nowhere to page to, so the press must leave the viewer at 1 of
    // 1.
    click(&form, "Command25_1");
    EXPECT_EQ(control<QLabel>(&form, "Label1_2")->text(), QStringLiteral("第 1 张 共 1 张"));

    // The swap panel lists the other team.
    clickCell(&form, "MSFlexGrid4", 1, 1);
    click(&form, "Command3");
    click(&form, "Command15");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择对调的员工"));
    clickNode(&form, "TreeView1", QStringLiteral("YE2"));
    control<QDateEdit>(&form, "DTPicker5_0")->setDate(QDate(2024, 5, 20));
    control<QDateEdit>(&form, "DTPicker5_1")->setDate(QDate(2024, 5, 21));
    click(&form, "Command15");
    // Both members have duty on the 20th and 21st, so the swap moves E1's two days to team B.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'E1' AND 班组编号 = 'B'")), 2);
}

} // namespace
