/*
 * Drives the clerk's month sheet screen through its tree, buttons, cell editor and close request,
 * and compares the grid, the sheet held in memory and the tables. Command4 builds a sheet in
 * memory, typing changes it there, Command11 stores it after a question, and a click on a tree
 * node reads it back. Figures not yet stored are the state that matters: closing, changing the
 * unit or reopening the sheet asks before dropping them. The tree shows what was last read, so
 * tests that change tables behind the form refresh it themselves. Message boxes are mostly
 * answered from a queue filled before the click.
 */
#include "screen_controls.h"
#include "sheet_fixture.h"

#include "timesheets/screens/MatchingScreen.h"
#include "output/screens/ExcelExport.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"
#include "support/DialogKeys.h"
#include "timesheets/AttendanceSheets.h"
#include "platform/screens/MainConnection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <functional>

namespace {

// Sets up one unit with employees A and B for March 2024. Row 2 of the grid is A, row 3 is B, and
// lines[1] is B in memory; many checks count on this order.
class SheetScreenTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // The unit's id is needed by the two memberships below.
        unitId = unit();
        // Four holidays leave 31 - 4 = 27 working days, the figure expected in the grid. A month
        // with no holidays entered cannot be built at all.
        for (int d : {2, 3, 9, 10})
            holiday(202403, d);
        standardItems();
        org(QStringLiteral("D1"), QStringLiteral("P1"));
        person(QStringLiteral("A"), QStringLiteral("甲"));
        person(QStringLiteral("B"), QStringLiteral("乙"));
        member(unitId, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
        member(unitId, QStringLiteral("B"), QStringLiteral("D1"), QStringLiteral("P1"), {});
        // Four settled hours of SJ for A: they fill A's SJ cell with 4 and take half a day off the
        // attendance, 27 - 0.5 = 26.5.
        settled(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("SJ"), 4);
        // Built after the data, because the form reads units, months and sheets while loading and
        // the first test checks them without a refresh.
        form = std::make_unique<frm考勤表>();
        form->resize(1000, 720);
        form->show();
    }
    void TearDown() override
    {
        // Destroyed before the base fixture takes down the state the form works on.
        form.reset();
        SheetTest::TearDown();
    }
    QPushButton* button(const char* name) { return control<QPushButton>(form.get(), name); }
    FlexGrid* grid() { return form->sheetGrid(); }
    QTreeWidget* tree() { return control<QTreeWidget>(form.get(), "TreeView1"); }
    // The tree has one top node for each month of the year, so March is at index 2.
    QTreeWidgetItem* monthNode(int month) { return tree()->topLevelItem(month - 1); }
    // Reads the captions the tree shows, not the tables; after a change made directly in the
    // database it needs 考勤表列表() first.
    QStringList sheetNodes(int month)
    {
        QStringList out;
        for (int i = 0; i < monthNode(month)->childCount(); ++i)
            out << monthNode(month)->child(i)->text(0);
        return out;
    }
    // The one queued 是 is for the save question. Use this where Command4 asks nothing: in a month
    // without a sheet, or with a refused one.
    void createAndSave()
    {
        button("Command4")->click();
        dialogs().answer(MsgResult::Yes);
        button("Command11")->click();
    }

    qint64 unitId = 0;
    std::unique_ptr<frm考勤表> form;
};

TEST_F(SheetScreenTest, LoadingShowsTheGroupAndTheYearsMonths)
{
    EXPECT_EQ(control<QComboBox>(form.get(), "Combo2")->currentText(), QStringLiteral("K1 一组"));
    // With 0 the sheet runs over the whole month, as the 27 working days show; a unit with 20 ends
    // its period on the 20th.
    EXPECT_EQ(control<QLabel>(form.get(), "Label9")->text(), QStringLiteral("考勤截止日期： 0"));
    ASSERT_EQ(tree()->topLevelItemCount(), 12);
    EXPECT_EQ(monthNode(3)->text(0), QStringLiteral("202403"));
    // March is the chosen month from the start, so tests can press Command4 without clicking a
    // month node first.
    EXPECT_TRUE(monthNode(3)->isExpanded());
    EXPECT_FALSE(monthNode(4)->isExpanded());
    EXPECT_TRUE(button("Command4")->isEnabled());
    for (const char* off : {"Command10", "Command11", "Command3"})
        EXPECT_FALSE(button(off)->isEnabled()) << off;
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
}

TEST_F(SheetScreenTest, CreateEditSaveAndOpen)
{
    button("Command4")->click();
    ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
    // Two header rows and two employees; this grid has no totals row, unlike the approver's.
    ASSERT_EQ(grid()->Rows(), 4);
    EXPECT_EQ(form->sheet().state, kSheetNew);
    EXPECT_TRUE(button("Command11")->isEnabled());
    EXPECT_FALSE(button("Command10")->isEnabled());
    // Items by category, then code: MM, SJ (C1), CD (C2); then the two hidden columns.
    ASSERT_EQ(grid()->Cols(), 15);
    // Ten leading columns (0 to 9), three items (10 to 12) and two hidden columns (13 and 14) make
    // 15.
    EXPECT_EQ(grid()->TextMatrix(1, 5), QStringLiteral("常日班"));
    EXPECT_EQ(grid()->TextMatrix(0, 10), QStringLiteral("C1 C1类"));
    EXPECT_EQ(grid()->TextMatrix(1, 11), QStringLiteral("SJ \r\nSJ项"));
    // Hidden means width 0: the columns still exist and keep their text, and column 14 carries the
    // line id.
    EXPECT_EQ(grid()->ColWidth(13), 0);
    EXPECT_EQ(grid()->ColWidth(14), 0);
    EXPECT_EQ(grid()->TextMatrix(2, 3), QStringLiteral("A"));
    // Column 7 holds the working days, column 8 the attendance left after deductions; B, without
    // any items, keeps the full 27 there.
    EXPECT_EQ(grid()->TextMatrix(2, 7), QStringLiteral("27"));
    EXPECT_EQ(grid()->TextMatrix(2, 8), QStringLiteral("26.5"));
    EXPECT_EQ(grid()->TextMatrix(2, 11), QStringLiteral("4"));
    EXPECT_EQ(grid()->TextMatrix(3, 8), QStringLiteral("27"));

    // The cell editor: a click into an item cell, typing, Enter.
    grid()->setRow(3);
    // Column 11 is SJ, which is empty for B, so the typing starts from nothing.
    grid()->setCol(11);
    form->MSFlexGrid1_Click();
    auto* editor = control<QLineEdit>(form.get(), "Text1");
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(form->highlightedRow(), 3);
    // The x is refused and the 8 stays. Of the next three keys the second point is refused, which
    // leaves 8.5 in the cell before Enter is pressed.
    QTest::keyClicks(editor, QStringLiteral("8x"));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("只能输入数字和小数点"));
    QTest::keyClicks(editor, QStringLiteral(".5."));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("小数点已经存在"));
    EXPECT_EQ(grid()->TextMatrix(3, 11), QStringLiteral("8.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid()->TextMatrix(3, 8), QStringLiteral("25.9")) << "27 less 8.5 hours, 1.0625 rounded to 1.1";
    EXPECT_EQ(grid()->Col(), 12) << "Enter moves on to the next column";
    grid()->setCol(12);
    // Row 3, column 12 is the last item of the last employee. Enter has nowhere to go, so
    // Picture8, the frame of the editor, disappears.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(control<QWidget>(form.get(), "Picture8")->isVisible()) << "the last cell of the last line";
    grid()->setRow(2);
    grid()->setCol(7);
    form->MSFlexGrid1_Click();
    // Column 8 is worked out from the other figures and cannot be typed, so Enter jumps from 7 to
    // 9.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid()->Col(), 9) << "the computed column is skipped";
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(grid()->Row(), 2) << "no move above the first line";
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(grid()->Row(), 3);
    EXPECT_EQ(form->highlightedRow(), 3);
    // The highlight has moved along with the cursor: row 2 is back to no colour and row 3 has one.
    EXPECT_EQ(grid()->cellBackColorAt(2, 8), FlexGrid::kNoColor);
    EXPECT_NE(grid()->cellBackColorAt(3, 8), FlexGrid::kNoColor);
    EXPECT_EQ(grid()->cellBackColorAt(3, 5), FlexGrid::kNoColor) << "fixed columns keep their colours";

    // 否 stores nothing and brings no further message, so the question itself remains the last one.
    dialogs().answer(MsgResult::No);
    button("Command11")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 0);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("是否要保存202403月的考勤表？"));
    dialogs().answer(MsgResult::Yes);
    button("Command11")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(sheetNodes(3), QStringList{QStringLiteral("00000001 未提交")});
    EXPECT_TRUE(button("Command10")->isEnabled());
    EXPECT_EQ(form->sheet().state, kSheetUnsubmitted);
    // Item quantities are stored by line id, so the employee is found through the line table.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                                                "WHERE l.员工编号 = 'B' AND r.考勤项目编号 = 'SJ'")).toDouble(), 8.5);
    EXPECT_NE(grid()->TextMatrix(2, 14), QString()) << "the line id arrives with the save";

    // Open it again from the tree.
    form->TreeView1_NodeClick(monthNode(3));
    // A click on the month closes the sheet and leaves the two header rows; saving is off because
    // no sheet is open.
    EXPECT_EQ(grid()->Rows(), 2);
    EXPECT_FALSE(button("Command11")->isEnabled());
    form->TreeView1_NodeClick(monthNode(3)->child(0));
    ASSERT_EQ(grid()->Rows(), 4);
    // The typed hours and the attendance computed from them both survive the way through the
    // database.
    EXPECT_EQ(grid()->TextMatrix(3, 11), QStringLiteral("8.5"));
    EXPECT_EQ(grid()->TextMatrix(3, 8), QStringLiteral("25.9"));
    EXPECT_TRUE(button("Command11")->isEnabled());
    EXPECT_EQ(button("Command10")->text(), QStringLiteral("提交考勤表"));
    EXPECT_EQ(form->openSheetId(), form->sheet().sheetId);
    grid()->setRow(2);
    grid()->setCol(11);
    form->MSFlexGrid1_Click();
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("1.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    dialogs().answer(MsgResult::Yes);
    button("Command11")->click();
    // A sheet that is already stored reports 修改成功！, a new one 保存成功！.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                                                "WHERE l.员工编号 = 'A' AND r.考勤项目编号 = 'SJ'")).toDouble(), 1.5);
    // The second save changed the stored sheet in place and added no second one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 1);

    // Submission comes with the approval side.
    button("Command10")->click();
    // This fixture registers no submission action for Command10, so the button has nothing to run
    // and says so.
    EXPECT_EQ(dialogs().lastMessage(), kNotYetAvailable);
}

// Closing with figures the stored sheet does not hold (a new sheet, typed cells, automatic processing) asks
// first; No keeps the screen open. A sheet as stored closes without a question.
TEST_F(SheetScreenTest, AScrollThatHidesTheEditorLeavesTheFocusInTheGrid)
{
    form->resize(520, 560);  // narrow enough for the sheet grid to scroll sideways
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    button("Command4")->click();
    ASSERT_EQ(grid()->Rows(), 4);
    // The month box is watched because digits typed after the focus is lost could land there and
    // change the month.
    auto* month = control<QLineEdit>(form.get(), "Text6");
    auto* editor = control<QLineEdit>(form.get(), "Text1");
    QScrollBar* bar = grid()->horizontalScrollBar();
    // Lets the resize and the new columns take effect, so that the scroll bar has its real range
    // before it is checked.
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    const QString monthBefore = month->text();
    // Each way of scrolling goes to or towards the other end, so the bar moves wherever the
    // previous run left it.
    const std::vector<std::pair<const char*, std::function<void()>>> scrolls = {
        {"scroll bar", [&] { bar->setValue(bar->value() == 0 ? bar->maximum() : 0); }},
        {"wheel", [&] {
             const QPointF at(10, 10);
             // One wheel notch is 120: negative scrolls right from the start, positive scrolls
             // back to the left.
             QWheelEvent e(at, grid()->viewport()->mapToGlobal(at), QPoint(), QPoint(bar->value() == 0 ? -120 : 120, 0),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(grid()->viewport(), &e);
         }},
    };
    for (const auto& [how, scroll] : scrolls) {
        SCOPED_TRACE(how);
        grid()->setRow(2);
        grid()->setCol(11);
        form->MSFlexGrid1_Click();
        ASSERT_EQ(QApplication::focusWidget(), editor);
        // The first key replaces the old content: the cell reads 3, not the earlier figure with a
        // 3 behind it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        EXPECT_EQ(grid()->TextMatrix(2, 11), QStringLiteral("3"));
        const int before = bar->value();
        scroll();
        ASSERT_NE(bar->value(), before);
        // Hiding a widget that has the focus makes Qt pass it to the next one in the tab order;
        // here the grid must have it, or the next digit would go to some other field.
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), grid());
        // Typing again edits the grid's current cell, wherever the focus went.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        // The 7 typed into the grid opens the editor on the current cell again, replaces the 3 and
        // leaves the month alone.
        EXPECT_EQ(month->text(), monthBefore);
        EXPECT_EQ(grid()->TextMatrix(2, 11), QStringLiteral("7"));
        EXPECT_EQ(QApplication::focusWidget(), editor);
    }
}

TEST_F(SheetScreenTest, ClosingWithUnsavedFiguresAsksFirst)
{
    const QString question = QStringLiteral("考勤表已修改但尚未保存，是否放弃修改？");
    button("Command4")->click();
    dialogs().answer(MsgResult::No);
    // close() returns false when the form turns the close event down, which is how 否 keeps the
    // window.
    EXPECT_FALSE(form->close()) << "a new sheet";
    EXPECT_EQ(dialogs().lastMessage(), question);
    EXPECT_TRUE(form->isVisible());

    dialogs().answer(MsgResult::Yes);
    button("Command11")->click();
    const auto before = dialogs().messages().size();
    // Written straight into the sheet, past the cell editor: the check has to notice changed
    // figures, not just typing.
    form->sheet().lines[1].quantities.items[QStringLiteral("SJ")] = 2;  // as a recomputation after processing leaves it
    dialogs().answer(MsgResult::No);
    EXPECT_FALSE(form->close()) << "changed after the save";
    EXPECT_EQ(dialogs().messages().mid(before), QStringList{question});

    // The screen deletes itself when it closes, so the sheet as stored is only asked whether it would ask.
    form->TreeView1_NodeClick(monthNode(3)->child(0));
    EXPECT_FALSE(form->hasUnsavedChanges()) << "as stored";
}

TEST_F(SheetScreenTest, AnExistingSheetOfTheMonth)
{
    createAndSave();
    ASSERT_EQ(sheetNodes(3), QStringList{QStringLiteral("00000001 未提交")});

    // No: the unsubmitted sheet opens and nothing is built.
    dialogs().answer(MsgResult::No);
    // 否 leads to the existing sheet instead of a new one, so the clerk still ends up with a sheet
    // on the screen.
    button("Command4")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤表已经建立，是否要删除已有考勤表？"));
    EXPECT_EQ(form->sheet().sheetNumber, QStringLiteral("00000001"));

    // Yes: a new sheet, which replaces the old one when it is saved.
    dialogs().answer(MsgResult::Yes);
    button("Command4")->click();
    // The new sheet exists in memory alone. The tree keeps the old one, which is not deleted
    // before the save.
    EXPECT_EQ(form->sheet().state, kSheetNew);
    EXPECT_EQ(sheetNodes(3).size(), 1);
    dialogs().answer(MsgResult::Yes);
    button("Command11")->click();
    // The old sheet is deleted in the same save, so its number is taken again.
    EXPECT_EQ(sheetNodes(3), QStringList{QStringLiteral("00000001 未提交")});
    // Two lines, not four: the lines of the replaced sheet went with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")), 2);

    // In approval: only opened, Yes or No.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ?"), {QDateTime(today, QTime(9, 0))});
    // The submission date was set directly in the table, so the tree has to be read again before
    // its node shows the new state.
    form->考勤表列表();
    form->TreeView1_NodeClick(monthNode(3)->child(0));
    EXPECT_EQ(monthNode(3)->child(0)->text(0), QStringLiteral("00000001 审批中"));
    EXPECT_EQ(button("Command10")->text(), QStringLiteral("审批情况"));
    EXPECT_TRUE(button("Command10")->isEnabled());
    // A sheet in approval can be viewed, but no longer saved.
    EXPECT_FALSE(button("Command11")->isEnabled());
    // Empties the grid first; otherwise the two rows expected after 否 could not show that the
    // sheet stayed closed.
    form->TreeView1_NodeClick(monthNode(3));
    dialogs().answer(MsgResult::No);
    button("Command4")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤表审批中，不能新建！，是否要查看考勤表？"));
    EXPECT_EQ(grid()->Rows(), 2);
    dialogs().answer(MsgResult::Yes);
    button("Command4")->click();
    EXPECT_EQ(grid()->Rows(), 4);
    EXPECT_EQ(form->sheet().state, kSheetInApproval);

    // Refused: a new sheet is built beside it.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 0"), {QDateTime(today, QTime(10, 0))});
    // An approval date with 审批通过 at 0 makes the sheet a refused one. It is kept with its number,
    // so the new sheet becomes 00000002.
    form->考勤表列表();
    createAndSave();
    EXPECT_EQ(sheetNodes(3), (QStringList{QStringLiteral("00000001 审批结束（审批未通过）"), QStringLiteral("00000002 未提交")}));
}

// A sheet another workstation stored after this screen read its tree: the question about it, or the
// refusal of a second sheet, shows that sheet, the tree read again.
TEST_F(SheetScreenTest, AnotherWorkstationsSheetOfTheMonthIsShown)
{
    // Builds and saves a sheet for the same unit and month without the form, whose tree then knows
    // nothing about it.
    const auto storeElsewhere = [&] {
        AttendanceSheet other = BuildMonthSheet(db(), unitId, 2024, 3, false);
        SaveNewAttendanceSheet(db(), other, CurrentClerkUser(), GetServerDate().date());
        return other.sheetNumber;
    };
    // Asked about it at 新建考勤表, No opens it.
    const QString first = storeElsewhere();
    // Proves that the tree is out of date, so the question below must come from a fresh look at
    // the database.
    ASSERT_TRUE(sheetNodes(3).isEmpty());
    dialogs().answer(MsgResult::No);
    button("Command4")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("考勤表已经建立，是否要删除已有考勤表？"));
    EXPECT_EQ(form->sheet().sheetNumber, first);
    EXPECT_EQ(sheetNodes(3), QStringList{first + QStringLiteral(" 未提交")});

    // Stored while this clerk built his: his save is refused and the stored one shown.
    DeleteAttendanceSheet(db(), form->sheet().sheetId);
    // The first sheet has just been deleted; reading the tree again gives the second half an empty
    // month to start from.
    form->考勤表列表();
    button("Command4")->click();
    ASSERT_EQ(form->sheet().state, kSheetNew);
    // Stored between building and saving here, so the clash can be noticed by the save alone.
    const QString second = storeElsewhere();
    dialogs().answer(MsgResult::Yes);
    button("Command11")->click();
    EXPECT_EQ(dialogs().lastMessage(), SheetBuiltElsewhere(0).message());
    // The clerk's own unsaved sheet gives way to the stored one, and the refused save leaves no
    // second sheet in the table.
    EXPECT_EQ(form->sheet().sheetNumber, second);
    EXPECT_EQ(form->sheet().state, kSheetUnsubmitted);
    EXPECT_EQ(sheetNodes(3), QStringList{second + QStringLiteral(" 未提交")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 1);
}

TEST_F(SheetScreenTest, AMonthWithoutHolidaysKeepsTheGrid)
{
    // Holidays were entered for March alone, so April stops at the message before any line is
    // built.
    form->TreeView1_NodeClick(monthNode(4));
    button("Command4")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("未设置2024年04月的节假日，请设置"));
    EXPECT_EQ(grid()->Rows(), 2);
    EXPECT_FALSE(button("Command11")->isEnabled());
}

TEST_F(SheetScreenTest, ExportNamesTheMonth)
{
    button("Command4")->click();
    button("Command19")->click();
    // The export window is found as a child of the sheet screen; its tag and both text boxes carry
    // the month of the open sheet.
    auto* excel = form->findChild<frmToExcel*>();
    ASSERT_NE(excel, nullptr);
    EXPECT_EQ(excel->Tag(), QStringLiteral("考勤年月：2024年03月"));
    EXPECT_EQ(excel->Text1(1)->text(), QStringLiteral("2024年03月考勤汇总表"));
    EXPECT_EQ(excel->Text1(2)->text(), QStringLiteral("2024年03月考勤汇总表"));
}

TEST_F(SheetScreenTest, ACategoryCaptionAndBothLinesOfAPostShowWhole)
{
    // The long caption is set before Command4, because the headings are made when the sheet is
    // built.
    db().exec(QStringLiteral("UPDATE 考勤类别 SET 类别 = ? WHERE 考勤类别编号 = ?"),
              {QStringLiteral("请假及其他各类缺勤"), QStringLiteral("C2")});
    button("Command4")->click();
    FlexGrid* g = grid();
    // C2 has one item (CD): its column takes the whole caption.
    ASSERT_EQ(g->TextMatrix(0, 12), QStringLiteral("C2 请假及其他各类缺勤"));
    // Column widths and the measured text are both in twips, so they compare directly.
    EXPECT_GE(g->ColWidth(12), g->textWidthTwips(g->TextMatrix(0, 12)));
    // C1 spans two columns that share what its caption needs.
    EXPECT_GE(g->ColWidth(10) + g->ColWidth(11), g->textWidthTwips(g->TextMatrix(0, 10)));
    // A post's code and name stand on two lines, both inside the row.
    ASSERT_TRUE(g->TextMatrix(2, 2).contains(u'\n'));
    // Line spacing is in pixels and row height in twips, hence the factor; two lines need twice
    // the spacing.
    EXPECT_GE(g->RowHeight(2), 2 * g->fontMetrics().lineSpacing() * kTwipsPerPixel);
}

// Switching to another unit clears the sheet, asking first while it holds unsaved figures; No keeps the
// sheet and its unit.
TEST_F(SheetScreenTest, AnotherUnitNeverShowsThePreviousUnitsSheet)
{
    // A second unit with its cut-off on the 20th, so that a period left over from the first unit
    // would show.
    const qint64 other = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                                    "开始日期, 考勤截止日期) VALUES ('K2', '二组', 'D1', '一部', ?, 20)"),
                                     {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)"), {other, QDate(2020, 1, 1)});
    auto* units = control<QComboBox>(form.get(), "Combo2");
    // The list is loaded again so that the new unit is in it. QComboBox emits activated for a
    // user's choice and not for setCurrentIndex, so the signal is sent by hand.
    const auto chooseUnit = [&](qint64 id) {
        form->loadKQLX();
        const int at = units->findData(id);
        ASSERT_GE(at, 0);
        units->setCurrentIndex(at);
        emit units->activated(at);
    };
    chooseUnit(unitId);
    button("Command4")->click();
    ASSERT_EQ(grid()->Rows(), 4);
    const QString question = QStringLiteral("考勤表已修改但尚未保存，是否放弃修改？");

    dialogs().clear();
    dialogs().answer(MsgResult::No);
    chooseUnit(other);
    EXPECT_EQ(dialogs().messages(), QStringList{question});
    // The combo box had already moved to the other unit when the question came; 否 has to put it
    // back, or list and sheet would disagree.
    EXPECT_EQ(units->currentData().toLongLong(), unitId) << "the list shows the sheet's unit again";
    EXPECT_EQ(form->selectedGroupId(), unitId);
    EXPECT_EQ(grid()->Rows(), 4);
    EXPECT_TRUE(button("Command11")->isEnabled());

    dialogs().answer(MsgResult::Yes);
    chooseUnit(other);
    EXPECT_EQ(form->selectedGroupId(), other);
    // Grid, lines in memory, buttons and matching grid must be cleared together: any one left over
    // would show or act on the first unit's figures.
    EXPECT_EQ(grid()->Rows(), 2) << "the other unit's sheet is gone";
    EXPECT_TRUE(form->sheet().lines.empty());
    for (const char* off : {"Command11", "Command10", "Command2", "Command3"})
        EXPECT_FALSE(button(off)->isEnabled()) << off;
    EXPECT_FALSE(form->matchingGrid()->isVisible());
    EXPECT_EQ(form->sheet().unitId, other);
    EXPECT_EQ(control<QLabel>(form.get(), "Label9")->text(), QStringLiteral("考勤截止日期： 20"));
    // The cut-off day 20 ends the March period on 20 March, where the first unit runs to the end
    // of the month.
    EXPECT_EQ(form->sheet().period.last, QDate(2024, 3, 20)) << "the period of the unit chosen";

    // A saved sheet without changes goes without a question.
    chooseUnit(unitId);
    // Saved and then left untouched, the sheet holds nothing to lose, so changing the unit needs
    // no question.
    createAndSave();
    ASSERT_EQ(grid()->Rows(), 4);
    dialogs().clear();
    chooseUnit(other);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
    EXPECT_EQ(grid()->Rows(), 2);
    EXPECT_FALSE(button("Command11")->isEnabled());
}

// Figures never merge with an equal neighbour (an employee's 夜班数 is his own); the texts the layout names
// (部门 to 姓名) merge down the lines, and the headers stand once over both header rows.
TEST_F(SheetScreenTest, NumberColumnsNeverMergeTheirLines)
{
    // Both employees work the same two night shifts, which gives them equal figures in
    // neighbouring rows; with different figures the test would prove nothing.
    for (const char* no : {"A", "B"})
        for (int d : {4, 5})
            shift(QString::fromUtf8(no), QDate(2024, 3, d), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    button("Command4")->click();
    FlexGrid* g = grid();
    ASSERT_EQ(g->Rows(), 4);
    g->Refresh();
    for (int c : {7, 9}) {
        // An empty cell would make the comparison with the row below worthless.
        ASSERT_FALSE(g->TextMatrix(2, c).isEmpty()) << c;
        EXPECT_EQ(g->TextMatrix(3, c), g->TextMatrix(2, c)) << c;
        EXPECT_FALSE(g->isMergedWithAbove(3, c)) << c;
        EXPECT_FALSE(g->MergeCol(c)) << "a printout merges runs of a merge column: " << c;
        EXPECT_EQ(g->rowSpan(0, c), 1) << c;
        EXPECT_EQ(g->rowSpan(1, c), 1) << c;
    }
    // A heading can cover both header rows without its column being a merge column; the two are
    // independent.
    EXPECT_FALSE(g->MergeCol(0));
    EXPECT_EQ(g->fixedCellBlock(1, 0), QRect(0, 0, 1, 2));
    EXPECT_EQ(g->fixedCellBlock(1, 9), QRect(9, 0, 1, 2));
    EXPECT_EQ(g->TextMatrix(3, 1), g->TextMatrix(2, 1));
    EXPECT_TRUE(g->isMergedWithAbove(3, 1)) << "one department cell over its lines";
}

// The bottom bar left to right: 新建考勤表, 考勤处理, 考勤数据匹配, the batch buttons, 保存考勤表, 提交考勤表,
// 输出EXCEL, and 退出 at the right end.
// Another workstation saves the open sheet: the save here is refused naming the lines it changed, and
// the typing stays; a click on the sheet's node then asks before it drops the typing (否 keeps it, 是
// shows the stored sheet), and asks nothing once nothing is typed.
TEST_F(SheetScreenTest, AStaleSaveNamesTheChangedLinesAndAReopenAsksFirst)
{
    createAndSave();
    const qint64 sheetId = form->openSheetId();
    ASSERT_NE(sheetId, 0);
    {
        // The second connection plays the other workstation. The block closes it again before the
        // save here is tried.
        auto other = openSecondConnection();
        AttendanceSheet s = OpenAttendanceSheet(*other, sheetId, false);
        // B's CD goes from 0 to 3 and the nights from 0 to 2, the two differences the refusal has
        // to name. A's line is not touched.
        s.lines[1].quantities.items[QStringLiteral("CD")] = 3;  // B
        s.lines[1].nights = 2;
        SaveOpenAttendanceSheet(*other, s, CurrentClerkUser(), GetServerDate().date());
    }
    // Types into row 2, column 11, A's SJ cell; Enter takes the figure into the sheet.
    const auto typeIntoA = [&](const QString& text) {
        grid()->setRow(2);
        grid()->setCol(11);
        form->MSFlexGrid1_Click();
        auto* editor = control<QLineEdit>(form.get(), "Text1");
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    typeIntoA(QStringLiteral("1.5"));

    // Two boxes come up, each closed with Enter: first the save question, then the refusal whose
    // text is checked.
    const QStringList refused = AnswerByKeys("stale save", {Qt::Key_Return, Qt::Key_Return}, [&] { button("Command11")->click(); });
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused[1], kSheetChangedMessage + QStringLiteral("。\n其他用户保存的以下各行与您打开时不同，重新打开后请再录入您的修改："
                                                               "\n乙（B）：夜班数 0→2，CD项 0→3"));
    EXPECT_EQ(grid()->TextMatrix(2, 11), QStringLiteral("1.5")) << "the typing stays";
    // Still 4 in the table: the refused save wrote nothing, not even for A, whose line nobody else
    // had changed.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                                                "WHERE l.员工编号 = 'A' AND r.考勤项目编号 = 'SJ'")).toDouble(), 4);

    QTreeWidgetItem* node = monthNode(3)->child(0);
    // The item's rectangle is in viewport coordinates, so the node is scrolled into view and the
    // mouse event goes to the viewport.
    const auto clickNode = [&] {
        tree()->scrollToItem(node);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node).center());
    };
    // Escape answers 否 and Enter 是.
    EXPECT_EQ(AnswerByKeys("reopen, 否", {Qt::Key_Escape}, clickNode), QStringList{kReopenSheetQuestion});
    EXPECT_EQ(grid()->TextMatrix(2, 11), QStringLiteral("1.5"));
    // B's stored CD is 3 by now. The empty cell shows that nothing of the stored sheet was mixed
    // into the one kept open.
    EXPECT_EQ(grid()->TextMatrix(3, 12), QString()) << "B's CD as opened";
    EXPECT_TRUE(form->hasUnsavedFigures());

    EXPECT_EQ(AnswerByKeys("reopen, 是", {Qt::Key_Return}, clickNode), QStringList{kReopenSheetQuestion});
    // After 是 both lines come from the database: A is back to 4, B has the other workstation's 3.
    EXPECT_EQ(grid()->TextMatrix(2, 11), QStringLiteral("4"));
    EXPECT_EQ(grid()->TextMatrix(3, 12), QStringLiteral("3"));
    EXPECT_FALSE(form->hasUnsavedFigures());

    const auto before = dialogs().messages().size();
    clickNode();
    EXPECT_EQ(dialogs().messages().size(), before) << "nothing typed, nothing asked";
    // The clerk types his own again on the fresh sheet, and it saves.
    typeIntoA(QStringLiteral("1.5"));
    // The same change now goes through, because the reopened sheet matches what is stored.
    dialogs().answer(MsgResult::Yes);
    button("Command11")->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("修改成功！"));
}

TEST_F(SheetScreenTest, TheButtonBarRunsInTheWorkingOrder)
{
    // The batch buttons are shown by hand, because a layout gives no place to hidden widgets and
    // their positions would mean nothing.
    for (const char* batch : {"Command18", "Command9", "Command17"})
        button(batch)->show();
    // Lays the bar out at once instead of waiting for the event loop, so the positions read below
    // are current.
    form->findChild<QWidget*>(QStringLiteral("Picture1"))->layout()->activate();
    const char* order[] = {"Command4", "Command2", "Command3", "Command18", "Command9", "Command17",
                           "Command11", "Command10", "Command19", "Command6"};
    // Comparing each button with the one before it is enough to fix the order of the whole row.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(button(order[i - 1])->x(), button(order[i])->x()) << order[i - 1] << " before " << order[i];
    EXPECT_TRUE(button("Command13")->isHidden());
}

} // namespace
