// The working calendar's screens and the schedule viewer, driven through their controls offscreen.
#include "SchedScreenFixture.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/screens/CalendarScreens.h"
#include "scheduling/screens/ViewerScreen.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "support/DropDownKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

// Drives the calendar, tolerance, entitlement and viewer screens as a user would, and checks what
// they show, store and say. A test seeds the database first, since the forms read it when they are
// built, then sets controls by name and fires clicks. The outcome is read from grids, labels,
// recorded dialogs and SQL. The helpers here set a control's state before emitting its click
// signal, and the derived fixtures add the rows that their screens need.
class CalendarScreensTest : public SchedTest {
protected:
    // Setting the text from code raises textChanged but is not held back by a validator or key
    // filter, so texts that a user could not type can still reach the form.
    static void type(QWidget* form, const char* box, const QString& text) { control<QLineEdit>(form, box)->setText(text); }
    // Selecting an item from code does not emit itemClicked, so the signal is sent by hand after
    // the tick and the selection are in place. The assertion leaves this helper only; the calling
    // test goes on.
    static void clickNode(QWidget* form, const QString& key, bool tick = false)
    {
        auto* t = control<QTreeWidget>(form, "TreeView1");
        QTreeWidgetItem* node = FindNodeByKey(t, key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        if (tick)
            node->setCheckState(0, Qt::Checked);
        t->setCurrentItem(node);
        emit t->itemClicked(node, 0);
    }
    // Click carries no position, so the row and column must be set on the grid before it is
    // emitted.
    static void clickCell(QWidget* form, const char* grid, int row, int col)
    {
        auto* g = control<FlexGrid>(form, grid);
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }
};

TEST_F(CalendarScreensTest, DayShiftHoursAddOneRowAndChangeIt)
{
    {
        frm常日班上下班时间设置 form;
        // With nothing stored, the form opens on these defaults and its tag is 0.
        EXPECT_EQ(control<QTimeEdit>(&form, "DTPicker1")->time(), QTime(12, 0));
        EXPECT_EQ(control<QTimeEdit>(&form, "DTPicker2")->time(), QTime(0, 0));
        EXPECT_EQ(Tag(&form), QStringLiteral("0"));
        click(&form, "Command1");
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("设置完成！"));
        // Saving a second time from the same form must change the row that the first save added,
        // which the count of 1 below confirms.
        control<QTimeEdit>(&form, "DTPicker1")->setTime(QTime(7, 5));
        click(&form, "Command1");
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 常日班上下班时间设置")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 上班时间 FROM 常日班上下班时间设置")), QStringLiteral("07:05:00"));
    // A new form shows what was stored and not what the first form still held; its tag is now 1.
    frm常日班上下班时间设置 again;
    EXPECT_EQ(control<QTimeEdit>(&again, "DTPicker1")->time(), QTime(7, 5));
    EXPECT_EQ(Tag(&again), QStringLiteral("1"));
}

// A window of its own that looks like a dialog: Esc closes it as its 关闭 does.
TEST_F(CalendarScreensTest, DayShiftHoursCloseOnEsc)
{
    // Allocated on the heap because WA_DeleteOnClose makes Qt delete the form, which would be
    // fatal for a local object.
    auto* form = new frm常日班上下班时间设置;
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> alive(form);
    form->show();
    form->activateWindow();
    // The key test needs an active window, and activation is asynchronous, so the test waits for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form; }));
    QTest::keyClick(control<QTimeEdit>(form, "DTPicker1"), Qt::Key_Escape);
    QApplication::processEvents();
    // Either outcome counts as closed: the form is already deleted and the pointer cleared, or it
    // is hidden with its deletion still pending.
    EXPECT_TRUE(!alive || !alive->isVisible());
    delete alive.data();
}

TEST_F(CalendarScreensTest, HolidaySheetColoursBlocksAndSavesTheMonth)
{
    frm年度假期设置 form;
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    // Columns run from Sunday at 0 to Saturday at 6 and rows count weeks from 1. In May 2024, day
    // d is in column (d + 2) % 7, so the 1st is in column 3 and the 9th in column 4.
    EXPECT_EQ(form.shownYear(), 2024);
    EXPECT_EQ(form.shownMonth(), 5);
    EXPECT_EQ(control<QListWidget>(&form, "List1")->count(), 12);
    EXPECT_FALSE(control<QLabel>(&form, "Label8")->isHidden());
    EXPECT_EQ(control<QLabel>(&form, "Label8")->text(), QStringLiteral("202405未进行节假日设置"));
    // May 2024 starts on a Wednesday: the 4th is a Saturday in the first week row.
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("1"));
    // Saturdays have their colour before anything is chosen, although the month has not been set
    // up yet.
    EXPECT_EQ(grid->cellBackColorAt(1, 6), 0x0080C0FFu);
    EXPECT_TRUE(grid->TextMatrix(1, 0).isEmpty());

    // A block selected upwards and leftwards from the 9th (row 2, Thursday) to the 1st's row and Monday.
    grid->setRow(2);
    grid->setCol(4);
    // The far corner lies above and to the left of the start, so the form has to order the bounds
    // itself. The block covers rows 1 to 2 and columns 1 to 4, which hold the 1st, 2nd and 6th to
    // 9th.
    grid->setRowSel(1);
    grid->setColSel(1);
    click(&form, "Command5");
    for (int d : {1, 2, 6, 7, 8, 9})
        EXPECT_EQ(grid->cellBackColorAt(d <= 4 ? 1 : 2, (d + 2) % 7), 0x00FFFF80u) << d;
    EXPECT_EQ(grid->cellBackColorAt(1, 1), kVbWindowBackground);  // no day there: left alone
    click(&form, "Command1");
    EXPECT_TRUE(control<QLabel>(&form, "Label8")->isHidden()) << "the saved month is set up";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 年度假期设置 WHERE 年月 = 202405 AND 类型 = '国定假日'")), 6);
    // The weekends are saved along with the coloured block, though nobody touched them: 4, 5, 11,
    // 12, 18, 19, 25 and 26 May.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 年度假期设置 WHERE 年月 = 202405 AND 类型 = '双休日'")), 8);

    // Another month drops unsaved colours; coming back shows the stored month without the note.
    control<QListWidget>(&form, "List1")->setCurrentRow(0);
    EXPECT_EQ(form.shownMonth(), 1);
    // The list counts from 0, so entry 4 is May. The cell checked below, row 2 and column 2, is
    // the 7th.
    control<QListWidget>(&form, "List1")->setCurrentRow(4);
    EXPECT_TRUE(control<QLabel>(&form, "Label8")->isHidden());
    EXPECT_EQ(grid->cellBackColorAt(2, 2), 0x00FFFF80u);
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(CalendarScreensTest, HolidayYearButtonsStopAt2009AndRefuseBadYears)
{
    frm年度假期设置 form;
    type(&form, "Text1", QStringLiteral("2010"));
    // Command3_0 goes back a year and Command3_1 forward. Either one also rebuilds the month list
    // and shows January.
    click(&form, "Command3_0");
    EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("2009"));
    EXPECT_EQ(control<QListWidget>(&form, "List1")->item(0)->text(), QStringLiteral("200901"));
    EXPECT_EQ(form.shownYear(), 2009);
    EXPECT_EQ(form.shownMonth(), 1);
    // Already at the lowest year, so the click leaves it at 2009.
    click(&form, "Command3_0");
    EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("2009"));
    click(&form, "Command3_1");
    EXPECT_EQ(form.shownYear(), 2010);
    type(&form, "Text1", QStringLiteral("1 or"));
    click(&form, "Command3_1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("年份必须是2009年以后的四位数字"));
    // After a refused text, the sheet still shows the last valid year.
    EXPECT_EQ(form.shownYear(), 2010);
}

TEST_F(CalendarScreensTest, TolerancesSaveGroupByGroupForTickedDepartments)
{
    dept(QStringLiteral("D2"));
    dept(QStringLiteral("D3"));
    frm上下班考勤时段区间设置 form;
    auto* tree = control<QTreeWidget>(&form, "TreeView1");
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(FindNodeByKey(tree, QStringLiteral("$D1"))->checkState(0), Qt::Unchecked);

    type(&form, "Text1_0", QStringLiteral("5"));
    type(&form, "Text1_1", QStringLiteral("10"));
    click(&form, "Command2");  // nothing ticked: nothing written, nothing said
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤上下班时间区间设置")), 0);
    EXPECT_TRUE(dialogs().messages().isEmpty());

    // One click ticks all three departments. D3 is then taken out again, so the save must follow
    // the single ticks and not the box.
    control<QCheckBox>(&form, "Check1")->click();
    FindNodeByKey(tree, QStringLiteral("$D3"))->setCheckState(0, Qt::Unchecked);
    click(&form, "Command2");
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("保存成功！")});
    // Two values for each of two departments, D1 and D2, give four rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤上下班时间区间设置")), 4);

    // Nothing, a lone point, a lone minus and an unfinished number are all refused. Zero has to be
    // typed, as an empty box does not stand for it.
    for (const char* bad : {"", ".", "-", "1-"}) {
        dialogs().clear();
        type(&form, "Text1_2", QString::fromUtf8(bad));
        click(&form, "Command3");
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("用餐休息时间必须输入数值，可以是0")) << bad;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤上下班时间区间设置")), 4);

    control<QCheckBox>(&form, "Check1")->click();  // unticks every node
    EXPECT_TRUE(TickedDepartmentCodes(tree).isEmpty());
    // Clicking a department loads its stored values into the boxes. The third was never saved, so
    // it shows 0 in place of the refused text left in the box.
    clickNode(&form, QStringLiteral("$D2"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text1_0")->text(), QStringLiteral("5"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text1_1")->text(), QStringLiteral("10"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text1_2")->text(), QStringLiteral("0"));
    // D3 was unticked at the save, so its boxes go back to 0 and do not keep D2's values.
    clickNode(&form, QStringLiteral("$D3"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text1_0")->text(), QStringLiteral("0"));
}

// Seeds the categories, one employee holding post P1, and a second department. Employees are
// listed by department and both categories, so all of these must exist before the form is built.
class EntitlementScreenTest : public CalendarScreensTest {
protected:
    void SetUp() override
    {
        CalendarScreensTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '生产')"));
        db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('1', '正式工')"));
        employee(QStringLiteral("E1"));
        db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ?, 参加工作日期 = ? WHERE 工号 = 'E1'"),
                  {QDate(2020, 1, 15), QDate(2024, 2, 1)});
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'E1' WHERE 岗位代号 = 'P1'"));
        dept(QStringLiteral("D2"));
    }
    // Opens a category picker, ticks its box for all entries and confirms. The three clicks must
    // come in this order.
    static void chooseAll(QWidget* form, const char* button, const char* all, const char* ok)
    {
        click(form, button);
        control<QCheckBox>(form, all)->click();
        click(form, ok);
    }
};

TEST_F(EntitlementScreenTest, AnHrDepartmentListsEmployeesAndSavesTheirDays)
{
    // This row has to be there before the form is built, since the tree is filled on loading. It
    // is what opens both departments to the user.
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D1', 'ANY')"));
    frm员工年假设置 form;
    auto* tree = control<QTreeWidget>(&form, "TreeView1");
    EXPECT_EQ(tree->topLevelItemCount(), 2);  // every department
    EXPECT_EQ(control<QLineEdit>(&form, "Text4")->text(), QStringLiteral("2024"));
    chooseAll(&form, "Command1_1", "Check1", "Label2_3");
    EXPECT_EQ(control<QLineEdit>(&form, "Text2")->text(), QStringLiteral("1 正式工"));
    chooseAll(&form, "Command1_2", "Check2", "Label2_6");
    clickNode(&form, QStringLiteral("$D1"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("D1 部门D1"));
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("E1"));
    EXPECT_EQ(grid->TextMatrix(1, 5), QStringLiteral("0.3"));  // 工龄 from February
    EXPECT_EQ(grid->TextMatrix(1, 6), QStringLiteral("4.3"));  // 司龄 from January 2020
    EXPECT_EQ(grid->TextMatrix(1, 7), QStringLiteral("0"));
    click(&form, "Label2_1");  // no days typed and no row stored: nothing to write
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有要保存的年假天数"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工公休假设置")), 0);

    clickCell(&form, "MSFlexGrid1", 1, 2);  // any column opens the editor on the days
    auto* editor = control<QLineEdit>(&form, "Text5");
    EXPECT_FALSE(editor->isHidden());
    editor->setText(QStringLiteral("12"));
    // Text entered in the editor reaches the days column at once, without leaving the cell.
    EXPECT_EQ(grid->TextMatrix(1, 7), QStringLiteral("12"));
    click(&form, "Label2_1");
    EXPECT_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 年度 = 2024 AND 工号 = 'E1'"))), 12.0);
    EXPECT_FALSE(grid->TextMatrix(1, 9).isEmpty());  // the line now carries its row

    grid->setTextMatrix(1, 7, QStringLiteral("1.5"));  // pasted past the key filter
    click(&form, "Label2_1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("第1行的年假天数必须是整数"));
    // An emptied cell is saved as 0 because the line already has a stored row. Earlier, a line
    // without a row had nothing to write, so clearing a value does not delete the row or add
    // another.
    grid->setTextMatrix(1, 7, QString());
    click(&form, "Label2_1");
    EXPECT_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 工号 = 'E1'"))), 0.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工公休假设置")), 1);

    type(&form, "Text4", QStringLiteral("2023"));  // a change of the year empties the list
    EXPECT_EQ(grid->Rows(), 1);
    // Two digits are refused when the list is asked for, and the grid stays at its heading row.
    type(&form, "Text4", QStringLiteral("24"));
    click(&form, "Label2_0");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("年度必须是四位数字"));
    EXPECT_EQ(grid->Rows(), 1);
}

TEST_F(EntitlementScreenTest, OtherUsersPickOnlyTheirOwnPostsDepartments)
{
    // Moves post P1 from E1, who got it in SetUp, to T001. With no 人事 row, the tree then offers D1
    // alone, though D2 exists too.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'T001' WHERE 岗位代号 = 'P1'"));
    frm员工年假设置 form;
    auto* tree = control<QTreeWidget>(&form, "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("D1 部门D1"));  // fixed on loading
    EXPECT_TRUE(control<QPushButton>(&form, "Command1_0")->isHidden());
    click(&form, "Label2_0");  // no categories chosen: nothing listed, and the user is told why
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->Rows(), 1);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("请先选择部门、员工类别和岗位类别")});
    // The next check compares the whole list of messages, so the earlier one has to be removed.
    dialogs().clear();
    click(&form, "Label2_1");  // nor is anything to save
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("没有要保存的年假天数")});
}

TEST_F(EntitlementScreenTest, LabelButtonsPaintTheirOwnBackground)
{
    frm员工年假设置 form;
    form.resize(1000, 620);
    form.show();
    // Lets the layout settle, so that the buttons have their final places before the picture is
    // taken.
    QApplication::processEvents();
    const struct {
        const char* button;
        QColor back;
    } cases[] = {{"Label2_0", QColor(14, 118, 180)}, {"Label2_2", QColor(14, 118, 180)}};
    for (const auto& c : cases) {
        auto* b = control<QPushButton>(&form, c.button);
        // The picture is taken from the form, cut to the button's area, so it shows what ends up
        // on screen there. The pixel is near the corner, away from the caption.
        const QImage image = form.grab(QRect(b->mapTo(&form, QPoint(0, 0)), b->size())).toImage();
        EXPECT_EQ(image.pixelColor(2, 2), c.back) << c.button;
    }
    // Label2_3 belongs to this picker, which must be open before the button's colours can be seen.
    click(&form, "Command1_1");
    auto* ok = control<QPushButton>(&form, "Label2_3");
    const QImage image = form.grab(QRect(ok->mapTo(&form, QPoint(0, 0)), ok->size())).toImage();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(192, 192, 0));
}

// Seeds one night shift, from 22:00 on 5 May to 06:00 on the 6th, with five punches on the first
// date and one on the second. The viewer tests depend on these numbers: five are more than a month
// row can show.
class ViewerScreenTest : public CalendarScreensTest {
protected:
    void SetUp() override
    {
        CalendarScreensTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '生产')"));
        employee(QStringLiteral("E1"));
        hold(QStringLiteral("E1"), QStringLiteral("P1"));
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 员工编号, 岗位编号, 设置日期, 常日班) VALUES (1, 'E1', 'P1', ?, 0)"),
                  {QDate(2021, 1, 1)});
        db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假) "
                                 "VALUES ('E1', '20240505', '20240505 22:00', '20240506 06:00', 0)"));
        for (const QTime& t : {QTime(21, 55), QTime(23, 0), QTime(23, 10), QTime(23, 20), QTime(23, 30)})
            db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间) VALUES ('E1', ?)"), {QDateTime(QDate(2024, 5, 5), t)});
        db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间) VALUES ('E1', ?)"), {QDateTime(QDate(2024, 5, 6), QTime(6, 2))});
    }
};

// The year and month lists by keys: Enter takes the entry into its box as the click does and the focus is
// back on the list's button.
TEST_F(ViewerScreenTest, TheYearAndMonthListsByKeys)
{
    frm员工排班及出勤情况 form;
    form.resize(1000, 700);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const struct {
        const char* button;
        const char* list;
        const char* box;
        const char* chosen;
    } cases[] = {{"Command2_1", "List2", "Text1_1", "06"}, {"Command2_0", "List1", "Text1_0", "2023"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto* list = control<QListWidget>(&form, c.list);
        auto* box = control<QLineEdit>(&form, c.box);
        auto* button = control<QPushButton>(&form, c.button);
        const QString before = box->text();
        // The helper gets two callbacks: one tells whether the box is still unchanged, the other
        // selects the wanted entry in the list.
        DropDownByKeys(button, list, [&] { return box->text() == before; },
                       [&] { list->setCurrentItem(list->findItems(QString::fromUtf8(c.chosen), Qt::MatchExactly).value(0)); });
        EXPECT_EQ(box->text(), QString::fromUtf8(c.chosen));
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), button);
    }
}

TEST_F(ViewerScreenTest, TheMonthGridTheDayPanelAndTheMonthWindow)
{
    frm员工排班及出勤情况 form;
    form.resize(1000, 700);
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    EXPECT_EQ(control<QLineEdit>(&form, "Text1_0")->text(), QStringLiteral("2024"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text1_1")->text(), QStringLiteral("05"));
    EXPECT_EQ(control<QTreeWidget>(&form, "TreeView1")->currentItem()->text(0), QStringLiteral("D1 部门D1"));
    // Six leading columns come before the days, so day d is in column 5 + d: the 5th in column 10
    // and the 31st in column 36.
    EXPECT_EQ(grid->Cols(), 6 + 31);
    EXPECT_EQ(grid->TextMatrix(0, 36), QStringLiteral("31"));
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("E1"));
    EXPECT_EQ(grid->TextMatrix(1, 5), QStringLiteral("查看"));
    EXPECT_EQ(grid->cellBackColorAt(1, 5 + 5), kViewerNightWorkColour);
    EXPECT_EQ(grid->cellBackColorAt(1, 5 + 4), kViewerRestColour);
    EXPECT_EQ(grid->TextMatrix(1, 5 + 5), kPunchMark);
    // The 6th has no shift of its own, but the punch at 06:02 still marks it.
    EXPECT_EQ(grid->TextMatrix(1, 5 + 6), kPunchMark);
    EXPECT_TRUE(grid->TextMatrix(1, 5 + 4).isEmpty());

    // A night shift without a matching result lists the punches of both dates.
    clickCell(&form, "MSFlexGrid1", 1, 5 + 5);
    EXPECT_FALSE(control<QFrame>(&form, "Picture5")->isHidden());
    EXPECT_FALSE(control<QFrame>(&form, "Picture3")->isHidden());
    EXPECT_EQ(control<QLabel>(&form, "Label1_10")->text(),
              QStringLiteral("2024年 05月 05日   【E1 员工E1】  尚未进行匹配处理"));
    EXPECT_EQ(control<QLabel>(&form, "Label2_0")->text(), QStringLiteral("20240505 22:00"));
    EXPECT_EQ(control<QLabel>(&form, "Label2_2")->text(), QStringLiteral("无"));
    auto* punches = control<FlexGrid>(&form, "MSFlexGrid4");
    // Five punches of the 5th and one of the 6th, a column for each.
    ASSERT_EQ(punches->Cols(), 6);
    EXPECT_EQ(punches->TextMatrix(0, 5), QStringLiteral("考勤6"));
    EXPECT_EQ(punches->TextMatrix(1, 5), QStringLiteral("2024-05-06 06:02"));
    // The click handler moves the selection to the six leading columns, so the clicked day does
    // not stay selected.
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->ColSel(), 5);

    // A rest day of a scheduled month.
    clickCell(&form, "MSFlexGrid1", 1, 5 + 4);
    // No row exists for the 4th. Since the month does have a schedule, the missing row is shown as
    // rest, with no end time and no punch columns.
    EXPECT_EQ(control<QLabel>(&form, "Label2_0")->text(), QStringLiteral("休息"));
    EXPECT_TRUE(control<QLabel>(&form, "Label2_1")->text().isEmpty());
    EXPECT_EQ(punches->Cols(), 0);

    // The employee columns open the month window instead.
    clickCell(&form, "MSFlexGrid1", 1, 2);
    EXPECT_TRUE(control<QFrame>(&form, "Picture5")->isHidden());
    EXPECT_FALSE(control<QFrame>(&form, "Picture2")->isHidden());
    auto* month = control<FlexGrid>(&form, "MSFlexGrid2");
    // A heading and 31 days, so the row number is the day of the month.
    ASSERT_EQ(month->Rows(), 32);
    EXPECT_EQ(month->TextMatrix(5, 1), QStringLiteral("20240505 22:00 - 20240506 06:00"));
    // Columns 2 to 5 hold the first four punches: 21:55, 23:00, 23:10 and 23:20. The fifth does
    // not fit, so column 6 offers the rest. The 6th has one punch and an empty cell there.
    EXPECT_EQ(month->TextMatrix(5, 5), QStringLiteral("23:20"));
    EXPECT_EQ(month->TextMatrix(5, 6), QStringLiteral("更多"));
    EXPECT_TRUE(month->TextMatrix(6, 6).isEmpty());
    clickCell(&form, "MSFlexGrid2", 5, 6);
    EXPECT_FALSE(control<QFrame>(&form, "Picture4")->isHidden());
    auto* more = control<FlexGrid>(&form, "MSFlexGrid3");
    // The list repeats all five punches of the date below its heading, and 23:30 is the last of
    // them.
    ASSERT_EQ(more->Rows(), 6);
    EXPECT_EQ(more->TextMatrix(5, 1), QStringLiteral("23:30"));
    // Clicking the same column on a day without more punches closes the list again.
    clickCell(&form, "MSFlexGrid2", 6, 6);
    EXPECT_TRUE(control<QFrame>(&form, "Picture4")->isHidden());

    // Another month rebuilds the columns: February 2100 has 28 days.
    control<QLineEdit>(&form, "Text1_0")->setText(QStringLiteral("2100"));
    control<QLineEdit>(&form, "Text1_1")->setText(QStringLiteral("02"));
    EXPECT_EQ(grid->Cols(), 6 + 28);
    EXPECT_TRUE(control<QFrame>(&form, "Picture2")->isHidden());
    ASSERT_EQ(grid->Rows(), 2);
    // Column 7 is 2 February. An empty month is kept apart from rest: the 4th of May had the rest
    // colour because other days of its month were scheduled.
    EXPECT_EQ(grid->cellBackColorAt(1, 7), FlexGrid::kNoColor);  // no schedule row in that month: unknown
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
}

} // namespace
