/*
 * Drives the monthly hours sheet screen through its own buttons, grids and tree, and checks the
 * grid text, the stored rows and the messages shown. The fixture lays down two members with shifts
 * and punches in March 2024; a test then opens the screen by its menu command and usually builds a
 * sheet, saves it, reads the punches and matches them, in an order the buttons' enabled states
 * partly enforce. Dialog replies are set before the click that raises the question. The database
 * and the dialog recorder are shared between the test body and the screen, so a result can be
 * checked on both sides.
 */
#include "hours_sheet_fixture.h"

#include "timesheets/screens/HoursSheetScreen.h"
#include "platform/screens/Colors.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"
#include "support/ClosedSheetRows.h"
#include "support/DialogKeys.h"
#include "platform/screens/MainConnection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Provides one regular and one irregular member, so that matching has both outcomes to show. In
// the upper grid rows 0 and 1 are headings, S1 is row 2 and S2 is row 3; the tests rely on these
// positions.
class HoursSheetScreen : public HoursSheetTest {
protected:
    void SetUp() override
    {
        HoursSheetTest::SetUp();
        hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
        standardItems();
        // Ties the actual hours figure to item CD. The tests expect a figure matched or typed in
        // column 9 to turn up in the CD column as well.
        mapping(QStringLiteral("实际出勤小时"), QStringLiteral("CD"));
        hoursMember(QStringLiteral("S1"));
        hoursMember(QStringLiteral("S2"));
        // Both members are due 08:00 to 17:00 on the 4th and the 5th. S1 punches 07:55 and 17:05
        // on both days and so covers each shift. S2 comes at 08:10 on the 4th and has no punches
        // on the 5th, which makes him the irregular one. Changing these times changes the hours
        // and row counts expected below.
        for (int d : {4, 5}) {
            shift(QStringLiteral("S1"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
            shift(QStringLiteral("S2"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
            punch(QStringLiteral("S1"), at(d, 7, 55));
            punch(QStringLiteral("S1"), at(d, 17, 5));
        }
        punch(QStringLiteral("S2"), at(4, 8, 10));
        punch(QStringLiteral("S2"), at(4, 17, 0));
        RegisterHoursSheetScreens();
    }
    void TearDown() override
    {
        // The screens must be gone before the base fixture is torn down, and the next test must
        // start without an instance left over from this one.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        // processEvents() does not deliver deferred deletes by itself, so they are sent
        // explicitly. Several rounds are run because destroying one object can post further events
        // or deletions.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        // A screen that refused to close, for instance over unsaved figures, would still be loaded
        // and fail the test here.
        EXPECT_FALSE(IsLoaded<Frm月工时考勤表>());
        HoursSheetTest::TearDown();
    }
    // Opens the screen the way a user does, through the menu command, and hands back the default
    // instance. EXPECT is used because the fatal ASSERT macros cannot be used in a function that
    // returns a value. The tests do not delete the pointer; TearDown closes the window.
    Frm月工时考勤表* open()
    {
        EXPECT_TRUE(RunMenuCommand(QStringLiteral("月工时考勤表")));
        return DefaultInstance<Frm月工时考勤表>();
    }
    // Finds a column by its exact title in heading row 0, or by a code that starts the text in row
    // 1. The space after the code is part of the match, so "CD" does not find a longer code
    // beginning with the same letters. Gives -1 when nothing matches.
    static int column(FlexGrid* g, const QString& title)
    {
        for (int c = 0; c < g->Cols(); ++c)
            if (g->TextMatrix(0, c) == title || g->TextMatrix(1, c).startsWith(title + u' '))
                return c;
        return -1;
    }
    // Click carries no cell, so the current row and column must be set before it is emitted;
    // otherwise the handler would act on the previous cell.
    void click(FlexGrid* g, int row, int col)
    {
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }
};

// Follows a sheet through its whole life: built, matched, saved, submitted, and then refused a
// second time for the same month. Each stage depends on the one before it, and the button states
// are checked in between.
TEST_F(HoursSheetScreen, BuildsMatchesSavesAndSubmits)
{
    Frm月工时考勤表* f = open();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(f->TreeView1->topLevelItemCount(), 12);
    FlexGrid* g = f->MSFlexGrid1;
    EXPECT_EQ(g->Cols(), 14 + 3 + 2);

    f->Command4->click();
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(2, 3), QStringLiteral("S1"));
    EXPECT_EQ(g->TextMatrix(2, 6), QStringLiteral("2"));
    EXPECT_EQ(g->TextMatrix(2, 8), QStringLiteral("174"));
    EXPECT_TRUE(f->Command11->isEnabled());
    EXPECT_FALSE(f->Command10->isEnabled());
    EXPECT_FALSE(f->Command3->isEnabled());  // matching only after the punches are read

    f->Command2->click();
    EXPECT_EQ(f->MSFlexGrid2->Cols(), 5 + 31);
    {
        // Each day column is titled with its day of the month, read whole in its narrow column; the
        // date itself goes with the column.
        FlexGrid* lower = f->MSFlexGrid2;
        const QDate first = QDate::fromString(QString::number(lower->ColData(5)), QStringLiteral("yyyyMMdd"));
        ASSERT_TRUE(first.isValid());
        for (int k = 0; k < 31; ++k) {
            // The column data holds the date as a number, so day k of the sheet is expected in
            // column 5 + k: for k = 3 in a sheet starting on 1 March 2024, column 8 holds 20240304
            // and its title reads "04".
            EXPECT_EQ(lower->ColData(5 + k), first.addDays(k).toString(QStringLiteral("yyyyMMdd")).toLongLong()) << k;
            EXPECT_EQ(lower->TextMatrix(0, 5 + k), first.addDays(k).toString(QStringLiteral("dd"))) << k;
        }
        // The five leading columns may have shortened titles; from column 5 on, none may.
        for (int c : cutColumns(*lower))
            EXPECT_LT(c, 5) << "day column " << c << " cuts its title";
    }
    f->Command17->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤机数据读取完成！"));
    EXPECT_TRUE(f->Command3->isEnabled());
    f->Command3->click();
    // Two shifts of nine hours give 18. The five minutes before and after each shift add nothing.
    // The same 18 must stand in the CD column through the mapping.
    EXPECT_EQ(g->TextMatrix(2, 9), QStringLiteral("18"));
    EXPECT_EQ(g->TextMatrix(2, column(g, "CD")), QStringLiteral("18"));
    // S2 gets no figure from matching: his late arrival and his day without punches are listed in
    // the lower grid instead.
    EXPECT_EQ(g->TextMatrix(3, 9), QString());
    ASSERT_EQ(f->MSFlexGrid2->Rows(), 2);  // only S2 has irregular days
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(1, 3), QStringLiteral("S2"));

    // The reply has to be in place before the click, since the save asks its question inside the
    // click handler.
    dialogs().answer(MsgResult::Yes);
    f->Command11->click();
    EXPECT_FALSE(f->isNewSheet());
    ASSERT_NE(f->sheet().sheetId, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 实际出勤小时 = 18")), 1);
    // This item pointer is used again after submission, so the test also relies on the tree
    // changing the node's text in place, not replacing the node.
    QTreeWidgetItem* node = f->sheetNode(f->sheet().sheetId);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->text(0), QStringLiteral("00000001 未提交"));
    EXPECT_TRUE(f->Command10->isEnabled());

    // Gives the unit an approval path with a single step before the sheet is submitted. The
    // approval grid then has two rows, which fits one heading and that step.
    db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, 1, 'D1', 'P1')"), {unitId});
    dialogs().answer(MsgResult::Yes);
    f->Command10->click();
    EXPECT_EQ(f->Command10->text(), QStringLiteral("审批情况"));
    EXPECT_EQ(node->text(0), QStringLiteral("00000001 审批中"));
    EXPECT_EQ(f->MSFlexGrid3->Rows(), 2);
    EXPECT_FALSE(f->Command11->isEnabled());
    EXPECT_FALSE(f->Command9->isEnabled());

    // The month's sheet under approval: no new one.
    dialogs().answer(MsgResult::No);
    f->Command4->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤表已经建立，不能新建！，是否要查看考勤表？"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 1);
}

// Closing with matched figures the stored sheet does not hold asks first; No keeps the screen open.
// Stored by another workstation while this clerk built his: his save is refused and the stored sheet shown.
TEST_F(HoursSheetScreen, ASheetAnotherWorkstationStoredMeanwhileIsShown)
{
    Frm月工时考勤表* f = open();
    f->Command4->click();
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 4);
    // Built and saved straight through the database functions, after the screen has built its own
    // copy. The screen therefore still holds a new sheet when its save meets the stored one.
    HoursSheet other = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), other, CurrentClerkUser(), GetServerDate().date());
    dialogs().answer(MsgResult::Yes);
    f->Command11->click();
    EXPECT_EQ(dialogs().lastMessage(), SheetBuiltElsewhere(0).message());
    // The screen has dropped its own sheet for the stored one, so number, state and selected tree
    // node must agree with it, and the refused save must not have left a second row.
    EXPECT_EQ(f->sheet().number, other.number);
    EXPECT_EQ(f->sheet().state, kSheetUnsubmitted);
    ASSERT_TRUE(f->TreeView1->currentItem());
    EXPECT_EQ(f->TreeView1->currentItem()->text(0), other.number + QStringLiteral(" 未提交"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 1);
}

// Covers the two ways a sheet becomes unsaved: it has been built but not yet stored, or matching
// has changed figures after a save. In both cases answering No makes close() return false and
// leaves the screen loaded.
TEST_F(HoursSheetScreen, ClosingWithUnsavedFiguresAsksFirst)
{
    const QString question = QStringLiteral("考勤表已修改但尚未保存，是否放弃修改？");
    Frm月工时考勤表* f = open();
    f->Command4->click();
    dialogs().answer(MsgResult::No);
    EXPECT_FALSE(f->close()) << "a new sheet";
    EXPECT_EQ(dialogs().lastMessage(), question);

    dialogs().answer(MsgResult::Yes);
    f->Command11->click();
    EXPECT_FALSE(f->hasUnsavedChanges()) << "as saved";
    // Matching after the save puts S1's 18 hours into the grid while the stored rows still lack
    // them, which is what sets the unsaved state again.
    f->Command17->click();
    f->Command3->click();
    EXPECT_TRUE(f->hasUnsavedChanges()) << "matched hours";
    dialogs().answer(MsgResult::No);
    EXPECT_FALSE(f->close());
    EXPECT_EQ(dialogs().lastMessage(), question);
    EXPECT_TRUE(IsLoaded<Frm月工时考勤表>());
}

// A click on a sheet's node or another month over typed figures asks first: 否 keeps the typing, the tree
// and the month; 是 shows the stored sheet. Nothing typed, nothing asked.
TEST_F(HoursSheetScreen, AReopenOverTypedFiguresAsksFirst)
{
    Frm月工时考勤表* f = open();
    f->Command4->click();
    dialogs().answer(MsgResult::Yes);
    f->Command11->click();
    QTreeWidgetItem* node = f->TreeView1->currentItem();
    ASSERT_TRUE(node);
    FlexGrid* g = f->MSFlexGrid1;
    const int cd = column(g, "CD");
    const QString stored = g->TextMatrix(2, cd);
    click(g, 2, cd);
    // setText() does not emit textEdited, which Qt sends only for editing by the user, so the test
    // emits it to make the change count as typing. Text1_Enter() then commits the value to the
    // cell.
    f->Text1->setText(QStringLiteral("190"));
    emit f->Text1->textEdited(f->Text1->text());
    f->Text1_Enter();
    ASSERT_EQ(g->TextMatrix(2, cd), QStringLiteral("190"));

    // A real mouse click goes through the tree's own selection handling, unlike a direct call of
    // the handler. The node is scrolled into view first because the rectangle of an item out of
    // sight is not usable as a click position.
    const auto clickNode = [&] {
        f->TreeView1->scrollToItem(node);
        QTest::mouseClick(f->TreeView1->viewport(), Qt::LeftButton, {}, f->TreeView1->visualItemRect(node).center());
    };
    const auto otherMonth = [&] { f->DTPicker1->setDate(QDate(2024, 4, 1)); };
    // Escape stands for 否 and Return for 是. Comparing with a list of one also proves the question
    // comes once: putting the month back to March after a refusal is itself a date change and must
    // not ask again.
    EXPECT_EQ(AnswerByKeys("reopen, 否", {Qt::Key_Escape}, clickNode), QStringList{kReopenHoursSheetQuestion});
    EXPECT_EQ(AnswerByKeys("another month, 否", {Qt::Key_Escape}, otherMonth), QStringList{kReopenHoursSheetQuestion});
    EXPECT_EQ(g->TextMatrix(2, cd), QStringLiteral("190"));
    EXPECT_EQ(f->DTPicker1->date(), QDate(2024, 3, 1));
    EXPECT_EQ(f->TreeView1->currentItem(), node);

    EXPECT_EQ(AnswerByKeys("reopen, 是", {Qt::Key_Return}, clickNode), QStringList{kReopenHoursSheetQuestion});
    // Compared as numbers because the reloaded cell may be written differently from the text noted
    // earlier; an empty cell and "0", for example, both convert to 0.
    EXPECT_EQ(g->TextMatrix(2, cd).toDouble(), stored.toDouble()) << g->TextMatrix(2, cd).toStdString();
    const auto before = dialogs().messages().size();
    clickNode();
    EXPECT_EQ(dialogs().messages().size(), before) << "nothing typed, nothing asked";
}

// Checks that the mapped CD column follows typing in column 9 but is left alone when the editor
// merely opens, and that committing a value recalculates the dependent columns.
TEST_F(HoursSheetScreen, EditorRecalculatesAndMirrorsOnlyEdits)
{
    Frm月工时考勤表* f = open();
    f->Command4->click();
    FlexGrid* g = f->MSFlexGrid1;
    const int sj = column(g, "SJ");
    const int cd = column(g, "CD");
    ASSERT_GT(sj, 0);
    // Puts a differing 7 into both the grid and the sheet data, so that any copying done on
    // opening the editor would overwrite it and be noticed.
    g->setTextMatrix(2, cd, QStringLiteral("7"));
    f->sheet().lines[0].items[QStringLiteral("CD")] = 7;
    click(g, 2, 9);  // opening the editor copies nothing
    ASSERT_FALSE(f->Text1->isHidden());
    EXPECT_EQ(f->Text1->geometry(), shownCellIn(*g, 2, 9, f->Text1->parentWidget())) << "the editor covers its cell";
    EXPECT_EQ(g->TextMatrix(2, cd), QStringLiteral("7"));
    f->Text1->clear();
    // Real key strokes are needed here because they emit textEdited. CD already shows 190 before
    // Text1_Enter() is called, so the mirroring happens during typing and not on commit.
    QTest::keyClicks(f->Text1, QStringLiteral("190"));
    EXPECT_EQ(g->TextMatrix(2, cd), QStringLiteral("190"));
    f->Text1_Enter();
    // 190 hours entered against the 174 in column 8 leave 16. Enter also moves the editor on to
    // the next column, 10.
    EXPECT_EQ(g->TextMatrix(2, 11), QStringLiteral("16"));
    EXPECT_EQ(g->Col(), 10);

    // Item SJ is entered in hours but taken off in days. Twelve hours count as 1.5 days, that is
    // eight hours to a day, so S1's two days drop to 0.5.
    click(g, 2, sj);
    f->Text1->setText(QStringLiteral("12"));
    emit f->Text1->textEdited(f->Text1->text());
    f->Text1_Enter();
    EXPECT_EQ(g->TextMatrix(2, 7), QStringLiteral("0.5"));  // 2 days less 12 hours as 1.5 days

    // Letters are refused.
    QTest::keyClicks(f->Text1, QStringLiteral("a"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("只能输入数字和小数点"));
}

// Guards against a day entry being counted more than once. The entry made for S2 goes into his SJ
// total, and neither viewing it again nor confirming it unchanged may add to that total.
TEST_F(HoursSheetScreen, DayEntryReopenedWithoutChangingTotals)
{
    Frm月工时考勤表* f = open();
    f->Command4->click();
    dialogs().answer(MsgResult::Yes);
    f->Command11->click();
    f->Command2->click();
    f->Command17->click();
    f->Command3->click();
    FlexGrid* lower = f->MSFlexGrid2;
    ASSERT_EQ(lower->Rows(), 2);
    // Five leading columns, then the days from the 1st, so the 4th is column 5 + 3 = 8.
    const int day4 = 5 + 3;
    click(lower, 1, day4);  // S2 late on the 4th
    ASSERT_FALSE(f->Picture5->isHidden());
    EXPECT_EQ(f->MSFlexGrid4->Rows(), 3);
    f->Combo1->setCurrentIndex(f->Combo1->findText(QStringLiteral("SJ SJ项")));
    f->Text3->setText(QStringLiteral("1"));
    f->Command7->click();
    FlexGrid* g = f->MSFlexGrid1;
    const int sj = column(g, "SJ");
    EXPECT_EQ(g->TextMatrix(3, sj), QStringLiteral("1"));
    EXPECT_EQ(lower->cellBackColorAt(1, day4), VbColorValue(QColor(255, 128, 0)));

    // Opened and closed twice, confirmed with the same entry: the totals stay.
    for (int i = 0; i < 2; ++i) {
        click(lower, 1, day4);
        EXPECT_EQ(f->Combo1->currentText(), QStringLiteral("SJ SJ项"));
        EXPECT_EQ(f->Text3->text(), QStringLiteral("1"));
        f->Command5->click();
        EXPECT_EQ(g->TextMatrix(3, sj), QStringLiteral("1"));
    }
    // Confirming must replace the earlier entry. If it were simply added again, the total would
    // read 2 and a second row would be stored.
    click(lower, 1, day4);
    f->Command7->click();
    EXPECT_EQ(g->TextMatrix(3, sj), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细")), 1);
}

// A day another unit's submitted sheet counts: the entry and the slip of the day panel are refused in the
// writer, and the screen says so, with nothing stored and the slip's 确定 to be pressed again.
TEST_F(HoursSheetScreen, ADayAClosedSheetCountsRefusesTheEntryAndTheSlipAndSaysSo)
{
    // Set before the screen opens; further down the slip button is expected to be enabled once
    // Check1 is ticked.
    db().exec(QStringLiteral("UPDATE 考勤类别 SET 调休单 = 1 WHERE 考勤类别编号 = 'C1'"));
    const qint64 k2 = ClosedSheetRows::InsertUnit(db());
    ClosedSheetRows::InsertSheetCounting(db(), QStringLiteral("KQ990001"), k2, QStringLiteral("202403"), QStringLiteral("S2"),
                                         ClosedSheetRows::Holders().back(), QDate(2024, 3, 1), QDate(2024, 3, 31));
    Frm月工时考勤表* f = open();
    f->Command4->click();
    dialogs().answer(MsgResult::Yes);
    f->Command11->click();
    f->Command2->click();
    f->Command17->click();
    f->Command3->click();
    // The other unit's sheet changes state only after this screen has saved and matched. The
    // refusal must therefore come from a check made when the entry is written, not from what the
    // screen loaded earlier.
    ClosedSheetRows::SetState(db(), QStringLiteral("KQ990001"), ClosedSheetRows::States()[1], today);
    const QString refusal = ClosedSheetRows::ClosedDayRefusal(QStringLiteral("S2 员工S2"), QDate(2024, 3, 4),
                                                              QStringLiteral("KQ990001（二组 202403）"));
    FlexGrid* lower = f->MSFlexGrid2;
    ASSERT_EQ(lower->Rows(), 2);
    click(lower, 1, 5 + 3);  // S2 on the 4th
    ASSERT_FALSE(f->Picture5->isHidden());
    f->Combo1->setCurrentIndex(f->Combo1->findText(QStringLiteral("SJ SJ项")));
    f->Text3->setText(QStringLiteral("1"));
    // Clears the recorded messages so that the text compared next can only come from this click.
    dialogs().clear();
    f->Command7->click();
    EXPECT_EQ(dialogs().lastMessage(), refusal);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细")), 0);

    // The slip is a second way of writing to the same day, so it must meet the same refusal and
    // leave its own table empty.
    f->Check1->setChecked(true);
    ASSERT_TRUE(f->Command1->isEnabled());
    f->Command1->click();
    ASSERT_FALSE(f->Picture4->isHidden());
    dialogs().clear();
    f->Command8->click();
    EXPECT_EQ(dialogs().lastMessage(), refusal);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工调休单")), 0);
    EXPECT_TRUE(f->Command8->isEnabled());
}

// Takes a stored sheet through being reopened from the tree, having a column hidden, being rebuilt
// for the same month and finally being deleted. The ids noted at the start tell a rebuild in place
// from a new sheet.
TEST_F(HoursSheetScreen, StoredSheetReopenedRebuiltHiddenColumnsAndDeleted)
{
    Frm月工时考勤表* f = open();
    f->Command4->click();
    dialogs().answer(MsgResult::Yes);
    f->Command11->click();
    const qint64 id = f->sheet().sheetId;
    const qint64 firstLine = f->sheet().lines.front().lineId;

    // Picked again from the tree: the stored sheet, editable.
    f->TreeView1_NodeClick(f->sheetNode(id)->parent());
    // The parent node is not a sheet, so just the two heading rows remain and there is nothing to
    // save.
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_FALSE(f->Command11->isEnabled());
    f->TreeView1_NodeClick(f->sheetNode(id));
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 4);
    EXPECT_TRUE(f->Command9->isEnabled());
    EXPECT_EQ(f->Command10->text(), QStringLiteral("提交考勤表"));

    // The column chooser hides and shows a column of the sheet grid.
    f->Command13->click();
    ASSERT_FALSE(f->Picture8->isHidden());
    EXPECT_EQ(f->Grid1->Cols(), f->MSFlexGrid1->Cols());
    EXPECT_EQ(f->Grid1->ColWidth(f->Grid1->Cols() - 1), 0);
    // Noted before hiding, because showing the column again must bring back this width and not
    // some default.
    const int width = f->MSFlexGrid1->ColWidth(9);
    f->Grid1->setCol(9);
    emit f->Grid1->DblClick();
    EXPECT_EQ(f->MSFlexGrid1->ColWidth(9), 0);
    // A double click hides the column and empties its cell in row 2 of the chooser; a single click
    // on the same column shows it again.
    EXPECT_EQ(f->Grid1->TextMatrix(2, 9), QString());
    emit f->Grid1->Click();
    EXPECT_EQ(f->MSFlexGrid1->ColWidth(9), width);

    // 新建考勤表 on the month of an unsubmitted sheet: rebuilt in place.
    dialogs().answer(MsgResult::Yes);
    f->Command4->click();
    EXPECT_EQ(f->sheet().sheetId, id);
    // The sheet keeps its id while its first line gets a new one, so a line id held from before a
    // rebuild no longer refers to the current sheet.
    EXPECT_NE(f->sheet().lines.front().lineId, firstLine);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 1);

    dialogs().answer(MsgResult::Yes);
    f->Command9->click();
    // Deleting must remove the detail rows along with the sheet row, and take the node out of the
    // tree.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")), 0);
    EXPECT_EQ(f->sheetNode(id), nullptr);
}

// The user is replaced before the screen opens, since the message and the disabled controls are
// expected straight after opening. Building and choosing a month are blocked and the tree stays
// empty, yet reading the punches remains available.
TEST_F(HoursSheetScreen, NotAClerk)
{
    SetCurrentUserStrings({QStringLiteral("X1"), QStringLiteral("某人"), QStringLiteral("D1"), QStringLiteral("一部"),
                           QStringLiteral("P7"), QStringLiteral("别岗")});
    Frm月工时考勤表* f = open();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    EXPECT_FALSE(f->Command4->isEnabled());
    EXPECT_FALSE(f->DTPicker1->isEnabled());
    EXPECT_EQ(f->TreeView1->topLevelItemCount(), 0);
    EXPECT_TRUE(f->Command17->isEnabled());
}

// The super user keeps no clerk row and still works a unit's sheets.
TEST_F(HoursSheetScreen, TheSuperUserPassesTheClerkCheck)
{
    // The login has to change before open(), because the clerk check shows its result as the
    // screen opens.
    UseSuperUserLogin();
    Frm月工时考勤表* f = open();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
    EXPECT_TRUE(f->Command4->isEnabled());
    EXPECT_TRUE(f->DTPicker1->isEnabled());
}

} // namespace
