// 按人员排班 driven through its controls: access, the range, the day editor, the uniform panel,
// continuation and the department's shifts.
#include "PersonScheduleFixture.h"
#include "SchedScreenFixture.h"

#include "platform/screens/FlexGrid.h"
#include "scheduling/screens/PersonScheduleScreen.h"
#include "shell/screens/TreeHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

namespace {

// The helpers find widgets by object name and emit signals by hand, so the slots run directly
// without a shown window. In the people grid, rows 0 and 1 are headings and columns 0 to 2 hold 序,
// 工号 and 姓名. People therefore start at row 2 and days at column 3: with the range opening on 1
// May, 3 + 5 is the 6th. The arithmetic is left visible in the tests so that the day can be read
// off.
class PersonScheduleScreenTest : public PersonScheduleTest {
protected:
    // Everything is seeded before a test builds its form, because the form reads the database
    // while it is built and again when a department is chosen. Rows added after that need a reload
    // to be seen.
    void SetUp() override
    {
        PersonScheduleTest::SetUp();
        company();
        shift("D", "08:00:00", "17:00:00", 0, 255);
        // The trailing 1 puts the end on the following day: scheduled on the 9th, this shift is
        // stored as 22:00 on the 9th to 06:00 on the 10th.
        shift("N", "22:00:00", "06:00:00", 1);
        // D1 is given D but not N. Its shift list thus holds "无" at row 0 and D at row 1, and N
        // appears at row 2 once a test links it too.
        db().exec(QStringLiteral("INSERT INTO 部门班次 (部门编号, 班次代号) VALUES ('D1', 'D')"));
    }
    // Must keep returning void, since ASSERT_NE leaves the function with a bare return. A failure
    // there ends this helper and not the calling test.
    static void chooseD1(frm按人员排班调整& form)
    {
        auto* tree = control<QTreeWidget>(&form, "TreeView1");
        QTreeWidgetItem* node = FindNodeByKey(tree, QStringLiteral("$D1"));
        ASSERT_NE(node, nullptr);
        emit tree->itemClicked(node, 0);
    }
    // The current cell is moved before Click is emitted, as the handler sees it after a real
    // click. A form that refuses the move has to put the old cell back itself.
    static void clickCell(QWidget* form, const char* grid, int row, int col)
    {
        auto* g = control<FlexGrid>(form, grid);
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }
    // setText raises textChanged but not textEdited, so typing simulated here reaches no handler
    // connected to textEdited.
    static void type(QWidget* form, const char* name, const QString& text) { control<QLineEdit>(form, name)->setText(text); }
    // Asks isHidden and not isVisible, because most tests do not show the form: isVisible is false
    // for any child of an unshown window, while isHidden reports whether the widget itself was
    // hidden.
    static bool shown(QWidget* form, const char* name) { return !control<QWidget>(form, name)->isHidden(); }
    // The row is made current before the signal, so a handler may use either the current row or
    // the item passed. The row must exist, since item() gives null beyond the end.
    static void pick(QWidget* form, const char* list, int row)
    {
        auto* l = control<QListWidget>(form, list);
        l->setCurrentRow(row);
        emit l->itemClicked(l->item(row));
    }
};

TEST_F(PersonScheduleScreenTest, WithoutTheRightOrAClerkPostTheScreenIsLocked)
{
    // The right has to go before the form is built, as access is settled in the constructor: the
    // refusal is already among the messages on the next line.
    revokeRight();
    frm按人员排班调整 form;
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("您不是考勤人员，不能处理考勤事务。")});
    EXPECT_TRUE(control<QPushButton>(&form, "Command9")->isHidden());
    EXPECT_FALSE(control<QPushButton>(&form, "Label2(0)")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(&form, "Image3")->isEnabled());
    EXPECT_FALSE(control<QDateEdit>(&form, "Text3(0)")->isEnabled());
    // Zero rows means that not even the two heading rows were laid out.
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->Rows(), 0);
    EXPECT_FALSE(form.scope().allowsAny());
}

TEST_F(PersonScheduleScreenTest, AClerkChoosesAmongHisUnitsDepartmentsOnly)
{
    revokeRight();
    dept(QStringLiteral("D2"));
    dept(QStringLiteral("D3"));
    // The returned 考勤ID ties the next two inserts together: the clerk's post and the departments
    // he may handle both hang on this unit.
    const qint64 unit = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期) "
                                                   "VALUES ('K1', '一组', 'D1', 'D1', ?)"),
                                    {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, '0001', ?)"), {unit, QDate(2020, 1, 1)});
    // D3 goes in before D1 so that the expected tree order cannot come from the order of
    // insertion. D2 is left out and must be missing from the tree, which leaves two nodes.
    for (const char* d : {"D3", "D1"})
        db().exec(QStringLiteral("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期) VALUES (?, ?, ?)"),
                  {unit, QString::fromUtf8(d), QDate(2020, 1, 1)});
    frm按人员排班调整 form;
    EXPECT_TRUE(dialogs().messages().isEmpty());
    auto* tree = control<QTreeWidget>(&form, "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("D1 部门D1"));
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);
    chooseD1(form);
    // Two heading rows plus four lines of people, the same count that a holder of the full right
    // gets for D1.
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->Rows(), 2 + 4);
}

TEST_F(PersonScheduleScreenTest, TheRightShowsTheTreeAndADepartmentLoadsItsHoldings)
{
    dept(QStringLiteral("D2"));
    frm按人员排班调整 form;
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(control<QTreeWidget>(&form, "TreeView1")->topLevelItemCount(), 2);
    EXPECT_EQ(control<QLabel>(&form, "Label1(2)")->text(), QStringLiteral("排班天数：31天"));
    chooseD1(form);
    EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("D1 部门D1"));
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    ASSERT_EQ(grid->Rows(), 2 + 4);  // E1, E2 for each of his posts, E3 (category 02 is one of D1's too)
    // Three fixed columns and one for each of the 31 days of May.
    EXPECT_EQ(grid->Cols(), 3 + 31);
    EXPECT_EQ(grid->TextMatrix(0, 3), QStringLiteral("周三"));
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("5-1"));
    // The column carries its date as a yyyymmdd number, so 1 May 2024 is 20240501, while the
    // heading shows the short form 5-1.
    EXPECT_EQ(grid->ColData(3), 20240501);
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("E1"));
    EXPECT_TRUE(control<QPushButton>(&form, "Image3")->isEnabled());
    // The department's shifts are offered in the day editor's list.
    EXPECT_EQ(control<QListWidget>(&form, "List1")->count(), 2);
}

// 序, 工号 and 姓名 stay at the left edge while the days scroll sideways; a click there is the grid's.
TEST_F(PersonScheduleScreenTest, TheThreeFixedColumnsStayWhileTheDaysScroll)
{
    frm按人员排班调整 form;
    // Narrow enough that 31 day columns do not fit. Without a scroll range the rest of the test
    // would prove nothing, hence the later assertion that the maximum is above 0.
    form.resize(700, 500);
    form.show();
    chooseD1(form);
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    // Lets the pending layout run, because the scroll bar's maximum is settled only once the shown
    // grid has been laid out.
    QApplication::processEvents();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    // Where 工号 of the second line stood before scrolling, 工号 still shows.
    const QModelIndex e1 = grid->model()->index(0, 1);
    // Back to the left edge to measure where 工号 stands unscrolled; the same point is then probed
    // with the days scrolled fully right.
    grid->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    // visualRect answers in viewport coordinates but childAt expects the grid's own, so the point
    // is mapped between them.
    const QPoint at = grid->viewport()->mapTo(grid, grid->visualRect(e1).center());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // childAt finds the innermost widget at the point, which is a table's viewport; its parent is
    // the view that draws the frozen columns. If nothing lies there, the null fails the assertion
    // below instead of crashing.
    auto* shownBy = qobject_cast<QTableView*>(grid->childAt(at) ? grid->childAt(at)->parentWidget() : nullptr);
    ASSERT_NE(shownBy, nullptr);
    const QModelIndex there = shownBy->indexAt(shownBy->viewport()->mapFrom(grid, at));
    EXPECT_EQ(there.column(), 1);
    EXPECT_EQ(there.data().toString(), QStringLiteral("E1"));
    // The days right of them are the last ones of the range.
    EXPECT_GT(grid->columnViewportPosition(3 + 30), 0);
    // Clicking the frozen 姓名 of the third line makes it the grid's current cell.
    int clicks = 0;
    QObject::connect(grid, &FlexGrid::Click, [&] { ++clicks; });
    // Model rows leave out the two heading rows, so model row 1 is grid row 3, as the check on
    // Row() expects.
    const QModelIndex name = shownBy->model()->index(1, 2);
    QTest::mouseClick(shownBy->viewport(), Qt::LeftButton, {}, shownBy->visualRect(name).center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 2);
    // Making a column at the far left current would normally scroll a table back to it. A click on
    // a frozen column must leave the days where they were.
    EXPECT_EQ(grid->horizontalScrollBar()->value(), grid->horizontalScrollBar()->maximum());
}

TEST_F(PersonScheduleScreenTest, ARangeIsCutTo365DaysAndMayNotEndBeforeItStarts)
{
    frm按人员排班调整 form;
    auto* first = control<QDateEdit>(&form, "Text3(0)");
    auto* last = control<QDateEdit>(&form, "Text3(1)");
    // Both ends count: first + 399 spans 400 days, and the cut to 365 puts the end at first + 364.
    // setDate emits its signal synchronously, so the outcome can be checked at once.
    last->setDate(first->date().addDays(399));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("最多显示365天的排班信息"));
    EXPECT_EQ(last->date(), first->date().addDays(364));
    EXPECT_EQ(control<QLabel>(&form, "Label1(2)")->text(), QStringLiteral("排班天数：365天"));
    // No department has been chosen here, so the day columns follow the range alone.
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->Cols(), 3 + 365);
    dialogs().clear();
    // A refused end date falls back to the last accepted one, here first + 364, and not to the
    // start date.
    last->setDate(first->date().addDays(-1));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("结束日期不能早于开始日期！"));
    EXPECT_EQ(last->date(), first->date().addDays(364));
}

TEST_F(PersonScheduleScreenTest, TheDayEditorSavesADayAndItsFollowingDays)
{
    frm按人员排班调整 form;
    chooseD1(form);
    clickCell(&form, "MSFlexGrid1", 2, 3 + 10);  // E1's leaving day: nothing opens
    EXPECT_FALSE(shown(&form, "Picture4"));
    clickCell(&form, "MSFlexGrid1", 2, 3 + 5);
    ASSERT_TRUE(shown(&form, "Picture4"));
    EXPECT_EQ(control<QLabel>(&form, "Label3(2)")->text(), QStringLiteral("日期：2024年05月06日 周一"));
    EXPECT_EQ(control<QLabel>(&form, "Label6(0)")->text(), QStringLiteral("20240506"));
    // This button starts a continuation. It is off while the day has nothing stored and comes on
    // further down for the 7th, which the night shifts have filled by then.
    EXPECT_FALSE(control<QPushButton>(&form, "Label2(3)")->isEnabled());

    // Saving without times is refused.
    click(&form, "Label2(2)");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("上班时间非法"));
    pick(&form, "List1", 1);
    EXPECT_EQ(control<QLineEdit>(&form, "Label6(1)")->text(), QStringLiteral("08"));
    EXPECT_EQ(control<QLineEdit>(&form, "Label6(5)")->text(), QStringLiteral("17"));
    EXPECT_EQ(control<QLabel>(&form, "Label6(8)")->text(), QStringLiteral("D 班D"));
    // Other times than the shift's: No writes nothing, Yes saves them without the shift.
    type(&form, "Label6(1)", QStringLiteral("8"));
    type(&form, "Label6(3)", QStringLiteral("30"));
    dialogs().answer(MsgResult::No);
    click(&form, "Label2(2)");
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("上下班时间同【D 班D】")));
    EXPECT_EQ(rowsOf("E1"), 0);
    dialogs().answer(MsgResult::Yes);
    click(&form, "Label2(2)");
    // The stored text begins with start, end and shift code, and ends with the rest-day mark. The
    // empty third part shows that the shift was dropped.
    EXPECT_EQ(stored("E1", "20240506"), QStringLiteral("20240506 08:30|20240506 17:00|||0"));
    EXPECT_EQ(control<QLabel>(&form, "Label6(8)")->text(), QString());
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->cellBackColorAt(2, 3 + 5), kSameDayColour);

    // A night shift for the day and the next five: E1 leaves on the 10th, so up to the 9th.
    db().exec(QStringLiteral("INSERT INTO 部门班次 (部门编号, 班次代号) VALUES ('D1', 'N')"));
    // N was linked after the department had been loaded, so the offered shifts are read again
    // before row 2 can be picked.
    form.获取部门班次();
    clickCell(&form, "MSFlexGrid1", 2, 3 + 5);
    pick(&form, "List1", 2);
    EXPECT_EQ(control<QLineEdit>(&form, "Label6(4)")->text(), QStringLiteral("20240507"));
    // Five following days would reach the 11th, but the run stops at the 9th. The 6th is
    // overwritten, not added, so E1 ends with four rows: 6th, 7th, 8th and 9th.
    type(&form, "Label6(28)", QStringLiteral("5"));
    click(&form, "Label2(2)");
    EXPECT_EQ(stored("E1", "20240509"), QStringLiteral("20240509 22:00|20240510 06:00|N||0"));
    EXPECT_EQ(rowsOf("E1"), 4);
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->cellBackColorAt(2, 3 + 8), kOvernightColour);

    // The next day, then a rest day.
    click(&form, "Label2(5)");
    EXPECT_EQ(control<QLabel>(&form, "Label6(0)")->text(), QStringLiteral("20240507"));
    EXPECT_TRUE(control<QPushButton>(&form, "Label2(3)")->isEnabled());
    // Ticking the rest day empties the shift field at once. Saving then replaces the night shift
    // with a row that holds nothing but the rest mark.
    control<QCheckBox>(&form, "Check5")->click();
    EXPECT_TRUE(control<QLabel>(&form, "Label6(8)")->text().isEmpty());
    click(&form, "Label2(2)");
    EXPECT_EQ(stored("E1", "20240507"), QStringLiteral("||||1"));
}

// Another day clicked, or the next day stepped to, over times typed into the open day editor asks
// first: 否 keeps the typing and the day, 是 shows the other day. Nothing typed, nothing asked.
TEST_F(PersonScheduleScreenTest, AnotherDayOverTypedTimesAsksFirst)
{
    struct Case {
        bool uniform;
        const char* box;
        const char* panel;
    };
    for (const Case& c : {Case{false, "Label6(1)", "Picture4"}, Case{true, "Label7(1)", "Picture1"}}) {
        SCOPED_TRACE(c.box);
        frm按人员排班调整 form;
        chooseD1(form);
        // Set before the click, because this box decides which of the two panels a clicked day
        // opens.
        control<QCheckBox>(&form, "Check4")->setChecked(c.uniform);
        clickCell(&form, "MSFlexGrid1", 2, 3 + 5);
        ASSERT_TRUE(shown(&form, c.panel));
        type(&form, c.box, QStringLiteral("09"));
        dialogs().clear();
        dialogs().answer(MsgResult::No);
        clickCell(&form, "MSFlexGrid1", 2, 3 + 6);
        EXPECT_EQ(dialogs().messages(), QStringList{kReopenDayQuestion});
        EXPECT_TRUE(shown(&form, c.panel));
        EXPECT_EQ(control<QLineEdit>(&form, c.box)->text(), QStringLiteral("09"));
        // clickCell had already moved the grid to the 7th, so the form must have set the column
        // back to the 6th, the day still being edited.
        EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid1")->Col(), 3 + 5);

        dialogs().answer(MsgResult::Yes);
        clickCell(&form, "MSFlexGrid1", 2, 3 + 6);
        // The 7th has nothing stored, so an empty box proves that the typed 09 was not carried
        // over to it.
        EXPECT_TRUE(control<QLineEdit>(&form, c.box)->text().isEmpty());
        dialogs().clear();
        // The editor is open but untouched since the last change of day, so this move must pass
        // without a question.
        clickCell(&form, "MSFlexGrid1", 2, 3 + 5);
        EXPECT_TRUE(dialogs().messages().isEmpty());
    }
}

// E1's May is on a submitted sheet: a day scheduled into it is asked about first, naming the sheet;
// 否 writes nothing.
TEST_F(PersonScheduleScreenTest, ADayOfASubmittedSheetIsAskedAboutBeforeItIsScheduled)
{
    onSubmittedMay(submittedMay(), QStringLiteral("E1"), QStringLiteral("P1"));
    frm按人员排班调整 form;
    chooseD1(form);
    clickCell(&form, "MSFlexGrid1", 2, 3 + 5);
    pick(&form, "List1", 1);
    // No comes first on purpose: the second pass does not pick the shift again, so it also proves
    // that a refusal leaves the editor open with its times.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        dialogs().clear();
        dialogs().answer(answer);
        click(&form, "Label2(2)");
        // value(0) gives an empty string when no message came, so a missing question fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(dialogs().messages().value(0),
                  QStringLiteral("员工E1 员工E1自2024-05-06起的考勤已在已提交或已审批的考勤表中。\n已提交：24050001（一组 202405）。"
                                 "继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。\n\n是否继续？"));
        EXPECT_EQ(rowsOf("E1"), answer == MsgResult::Yes ? 1 : 0);
    }
}

TEST_F(PersonScheduleScreenTest, TheUniformPanelWritesTheCurrentAndTheChosenEmployees)
{
    frm按人员排班调整 form;
    chooseD1(form);
    control<QCheckBox>(&form, "Check4")->setChecked(true);
    clickCell(&form, "MSFlexGrid1", 2, 3 + 2);
    ASSERT_TRUE(shown(&form, "Picture1"));
    auto* available = control<QListWidget>(&form, "List2");
    // E1 is the current employee, whose cell was clicked, and is therefore not offered among the
    // others.
    ASSERT_EQ(available->count(), 2);  // E2 once for his two posts, E3
    EXPECT_EQ(available->item(0)->text(), QStringLiteral("E2 员工E2"));
    available->setCurrentRow(0);
    click(&form, "Label2(11)");
    EXPECT_EQ(control<QListWidget>(&form, "List3")->count(), 1);
    EXPECT_EQ(available->count(), 1);
    type(&form, "Label7(1)", QStringLiteral("09"));
    type(&form, "Label7(2)", QStringLiteral("00"));
    type(&form, "Label7(4)", QStringLiteral("18"));
    type(&form, "Label7(5)", QStringLiteral("00"));
    // One following day: the 3rd and the 4th are written for E1 and E2 alike, giving two rows to
    // each.
    type(&form, "Label7(9)", QStringLiteral("1"));
    click(&form, "Label2(10)");
    EXPECT_EQ(rowsOf("E1"), 2);
    EXPECT_EQ(rowsOf("E2"), 2);
    EXPECT_EQ(stored("E2", "20240504"), QStringLiteral("20240504 09:00|20240504 18:00|||0"));
    // Giving E2 back offers him again.
    control<QListWidget>(&form, "List3")->setCurrentRow(0);
    // E2 is still in the chosen list after saving, which is why he can be picked there and handed
    // back.
    click(&form, "Label2(12)");
    EXPECT_EQ(available->count(), 2);
}

TEST_F(PersonScheduleScreenTest, ContinuationNeedsAPointAndWritesAfterTheCurrentDay)
{
    // Two stored days make the pattern to be repeated: a day shift on the 3rd and a night shift on
    // the 4th.
    day("E1", "20240503", "20240503 08:00", "20240503 17:00", "D");
    day("E1", "20240504", "20240504 22:00", "20240505 06:00", "N");
    frm按人员排班调整 form;
    chooseD1(form);
    clickCell(&form, "MSFlexGrid1", 2, 3 + 3);
    click(&form, "Label2(3)");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先选择延续点，然后按延续排班确定按钮"));
    EXPECT_TRUE(form.continuationMode());
    EXPECT_TRUE(shown(&form, "Command4"));
    // Confirming without a point writes nothing and keeps the choice open.
    dialogs().clear();
    click(&form, "Command4");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先选择延续点，然后按延续排班确定按钮"));
    EXPECT_EQ(rowsOf("E1"), 2);
    // A click on another row chooses the column on the continuation row; the preview colours the targets.
    clickCell(&form, "MSFlexGrid1", 3, 3 + 2);
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid1");
    // With the 3rd as the point and the 4th as the current day, the pattern is two days long. The
    // 6th thus takes after the 4th, and the preview gives it the night shift's colour.
    EXPECT_EQ(grid->cellBackColorAt(2, 3 + 5), grid->cellBackColorAt(2, 3 + 3));
    // Cancel restores the colours and writes nothing.
    click(&form, "Command1");
    EXPECT_FALSE(form.continuationMode());
    // The 6th had no colour before the preview, as nothing is stored for it.
    EXPECT_EQ(grid->cellBackColorAt(2, 3 + 5), FlexGrid::kNoColor);
    EXPECT_EQ(rowsOf("E1"), 2);

    // The order matters: the current day is clicked first, then continuation is started, then the
    // click on the 3rd counts as the point and not as opening a day.
    clickCell(&form, "MSFlexGrid1", 2, 3 + 3);
    click(&form, "Label2(3)");
    clickCell(&form, "MSFlexGrid1", 2, 3 + 2);
    click(&form, "Command4");
    EXPECT_FALSE(form.continuationMode());
    // 5th to 9th (E1 leaves on the 10th): day, night, day, night, day.
    EXPECT_EQ(rowsOf("E1"), 7);
    EXPECT_EQ(stored("E1", "20240506"), QStringLiteral("20240506 22:00|20240507 06:00|N||0"));
    EXPECT_EQ(stored("E1", "20240509"), QStringLiteral("20240509 08:00|20240509 17:00|D||0"));
    // A reload while choosing ends the continuation.
    clickCell(&form, "MSFlexGrid1", 2, 3 + 3);
    click(&form, "Label2(3)");
    control<QCheckBox>(&form, "Check2")->click();
    EXPECT_FALSE(form.continuationMode());
    EXPECT_FALSE(shown(&form, "Command4"));
}

// Both shift lists drop below their field and ▼ without covering them, say why they offer only "无",
// and go away by Escape or with their panel.
TEST_F(PersonScheduleScreenTest, TheShiftListsDropBelowTheirButtonAndSayWhyTheyAreEmpty)
{
    // Takes away the link made in SetUp before the form loads, leaving "无" and the hint as the two
    // entries.
    db().exec(QStringLiteral("DELETE FROM 部门班次"));
    struct Case {
        bool uniform;
        const char* button;
        const char* list;
        const char* field;
        const char* close;
    };
    const Case cases[] = {{false, "Image2", "List1", "Label6(8)", "Image1(0)"}, {true, "Image5", "List4", "Label7(8)", "Image1(2)"}};
    frm按人员排班调整 form;
    // The form has to be shown at a real size here, since isVisible and the comparison of
    // positions mean nothing on a window that was not laid out.
    form.resize(1024, 700);
    form.show();
    chooseD1(form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        control<QCheckBox>(&form, "Check4")->setChecked(c.uniform);
        clickCell(&form, "MSFlexGrid1", 2, 3 + 5);
        auto* list = control<QListWidget>(&form, c.list);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("无"));
        EXPECT_EQ(list->item(1)->text(), kNoDepartmentShifts);
        EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);

        click(&form, c.button);
        ASSERT_TRUE(list->isVisible());
        // Buttons and fields sit inside panels, so their rectangles are mapped to the form.
        // list->geometry() is relative to the list's parent, so the comparison holds as long as
        // the lists are direct children of the form.
        const auto rectOn = [&form](const char* name) {
            QWidget* w = control<QWidget>(&form, name);
            return QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
        };
        EXPECT_FALSE(list->geometry().intersects(rectOn(c.button)));
        EXPECT_FALSE(list->geometry().intersects(rectOn(c.field)));
        EXPECT_TRUE(form.rect().contains(list->geometry()));
        // The hint cannot be picked: the list stays open.
        emit list->itemClicked(list->item(1));
        EXPECT_TRUE(list->isVisible());
        // Sent straight to the list, so the test does not depend on which widget has the focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(list, &escape);
        EXPECT_FALSE(list->isVisible());

        // Opened a second time so that closing the panel, and not Escape, is what has to hide it.
        click(&form, c.button);
        ASSERT_TRUE(list->isVisible());
        click(&form, c.close);
        EXPECT_FALSE(list->isVisible()) << "the list goes with its panel";
    }
}

TEST_F(PersonScheduleScreenTest, TheDepartmentShiftPanelStoresTheMarks)
{
    frm按人员排班调整 form;
    chooseD1(form);
    click(&form, "Image3");
    EXPECT_TRUE(shown(&form, "Picture6"));
    auto* grid = control<FlexGrid>(&form, "MSFlexGrid3");
    // A heading and both shifts: the panel lists N as well, though D1 does not have it yet, and
    // shows D1's own by a mark in column 1.
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("D"));
    EXPECT_FALSE(grid->TextMatrix(1, 1).isEmpty());
    clickCell(&form, "MSFlexGrid3", 2, 3);  // not the mark column
    EXPECT_TRUE(grid->TextMatrix(2, 1).isEmpty());
    // A click on the mark column toggles it: D loses its mark and N gains one, so saving must both
    // delete a link and insert one.
    clickCell(&form, "MSFlexGrid3", 1, 1);
    clickCell(&form, "MSFlexGrid3", 2, 1);
    click(&form, "Label2(6)");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 部门班次 WHERE 部门编号 = 'D1' AND 班次代号 = 'N'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 部门班次 WHERE 部门编号 = 'D1' AND 班次代号 = 'D'")), 0);
    auto* offer = control<QListWidget>(&form, "List4");
    // The offer is renewed by saving, without choosing the department again: "无" and N, with D
    // gone.
    ASSERT_EQ(offer->count(), 2);
    EXPECT_EQ(offer->item(1)->text(), QStringLiteral("N     班N    22:00-06:00"));
}

} // namespace
