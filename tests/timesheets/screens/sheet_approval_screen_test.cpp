/*
 * Drives the approver's screen and the clerk's submission button against a prepared database,
 * working controls found by object name and reading back grids, message texts and tables. Both
 * fixtures build on SheetApprovalTest and its sheet 00000001. The first submits the sheet and
 * becomes the approver of step 1 before the form is built; the second leaves the sheet unsubmitted
 * and registers the submission action before its form is built. Answers to message boxes are
 * queued before the click that raises them, in the order of the questions. The step list and the
 * sheet state are then read from the fixture to prove what was stored.
 */
#include "screen_controls.h"
#include "sheet_approval_fixture.h"

#include "timesheets/screens/MatchingScreen.h"
#include "timesheets/screens/SheetApprovalScreen.h"
#include "platform/screens/FlexGrid.h"
#include "support/DropDownKeys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Gives each test one sheet in approval, standing at step 1 of a two-step path, with E8 as the
// user who may decide that step.
class SheetApprovalScreenTest : public SheetApprovalTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the inserts below select from the stored lines of
        // sheet 00000001.
        SheetApprovalTest::SetUp();
        db().exec("INSERT INTO 考勤类别 (考勤类别编号, 类别, 扣减, 调休单) VALUES ('C1', '假', 1, 0)");
        db().exec("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('A1', '事假', '天数', 'C1')");
        // The detail id is looked up from the employee's line, so an employee without a line would
        // get no record. 1.0 and 1.5 add up to the 2.50 expected in the totals row.
        for (const auto& [no, qty] : {std::pair{"E1", 1.0}, std::pair{"E2", 1.5}})
            db().exec("INSERT INTO 考勤记录 (详细ID, 考勤项目编号, 考勤项目, 数量) SELECT 详细ID, 'A1', '事假', ? FROM 考勤表详细 "
                      "WHERE 员工编号 = ? AND 考勤表编号 = '00000001'",
                      {qty, no});
        // The path must exist before submit(), because a submission without one is refused. Step 2
        // belongs to another post, A3, so a sheet that moves on leaves this user's waiting list.
        pathStep(1, "D2", "A1");
        pathStep(2, "D2", "A3");
        submit();
        // The approver of step 1.
        SetCurrentUserStrings({QStringLiteral("E8"), QStringLiteral("审批者"), QStringLiteral("D2"), QStringLiteral("二部"),
                               QStringLiteral("A1"), QStringLiteral("审批岗")});
        // The form is built after the submission and the change of user, so the tree it loads
        // already shows the sheet as waiting; the tests read it without a refresh.
        form = std::make_unique<frm考勤表审批>();
        form->resize(1000, 720);
        form->show();
    }
    void TearDown() override
    {
        // The form goes before the base fixture is torn down, so no widget outlives the state it
        // works on.
        form.reset();
        SheetApprovalTest::TearDown();
    }
    // Looked up afresh on each call, because deciding the sheet or choosing a year changes the
    // tree. Null means that the sheet is not in the waiting branch, which the tests use as proof.
    QTreeWidgetItem* waitingNode() { return form->sheetNode(QStringLiteral("DSP"), sheetId); }
    void openWaiting()
    {
        // A failed ASSERT in this helper returns from the helper alone; the calling test runs on
        // with its next line.
        ASSERT_NE(waitingNode(), nullptr);
        form->TreeView1_NodeClick(waitingNode());
        ASSERT_TRUE(form->openSheet().has_value());
    }
    FlexGrid* grid(const char* name) { return control<FlexGrid>(form.get(), name); }
    QPushButton* button(const char* name) { return control<QPushButton>(form.get(), name); }

    std::unique_ptr<frm考勤表审批> form;
};

} // namespace

TEST_F(SheetApprovalScreenTest, AWaitingSheetOpensReadOnlyWithItsTotalsAndSteps)
{
    auto* tree = control<QTreeWidget>(form.get(), "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "待审批考勤表");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "已审批考勤表");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "202403 一部[编号:00000001]");
    // No sheet is open yet, so there is nothing to agree to although one is waiting in the tree.
    EXPECT_FALSE(button("Command1")->isEnabled());

    openWaiting();
    FlexGrid* g = grid("MSFlexGrid1");
    ASSERT_EQ(g->Rows(), 5);  // two header rows, two lines, totals
    // Sheet lines start at row 2, below the two header rows, and column 3 holds the staff number.
    EXPECT_EQ(g->TextMatrix(2, 3), "E1");
    EXPECT_EQ(g->TextMatrix(3, 3), "E2");
    EXPECT_EQ(g->TextMatrix(4, 1), "合计");
    EXPECT_EQ(g->TextMatrix(4, 0), "");
    // Column 10 is the first item column: 1.0 for E1 and 1.5 for E2 give 2.50, written with two
    // decimals.
    EXPECT_EQ(g->TextMatrix(4, 10), "2.50");
    // 姓名 and 夜班数 stand once over both header rows, "考勤" once over 常日班 and 按工时.
    EXPECT_EQ(g->fixedCellBlock(1, 4), QRect(4, 0, 1, 2));
    // The rectangle reads as column, row, columns, rows: (9, 0, 1, 2) is column 9 over rows 0 and
    // 1, while (5, 0, 2, 1) below covers columns 5 and 6 in row 0 alone.
    EXPECT_EQ(g->fixedCellBlock(1, 9), QRect(9, 0, 1, 2));
    EXPECT_EQ(g->fixedCellBlock(0, 6), QRect(5, 0, 2, 1));
    // The day counts are totalled too, the attendance first among them.
    for (int c : {7, 8, 9}) {
        // An empty cell converts to 0, so a line without a figure does not upset the expected sum.
        const double sum = g->TextMatrix(2, c).toDouble() + g->TextMatrix(3, c).toDouble();
        EXPECT_EQ(g->TextMatrix(4, c), QString::number(sum, 'f', 2)) << c;
    }
    // Without this check the loop above would also pass on a sheet of blank lines, where 0 and 0
    // give 0.00.
    EXPECT_NE(g->TextMatrix(4, 8), "0.00") << "the lines have attendance";
    EXPECT_TRUE(button("Command1")->isEnabled());
    EXPECT_TRUE(button("Command2")->isEnabled());
    EXPECT_TRUE(button("Command4")->isEnabled());
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_1")->text(), "审批处理");
    FlexGrid* steps = grid("MSFlexGrid3");
    // One header row and one step: the path has two steps, but the second is not listed before the
    // first is agreed.
    ASSERT_EQ(steps->Rows(), 2);
    EXPECT_EQ(steps->TextMatrix(1, 0), "1");
    EXPECT_EQ(steps->TextMatrix(1, 1), "D2 二部");
    EXPECT_EQ(steps->TextMatrix(1, 2), "员工E8");

    // A click on the root leaves nothing open.
    form->TreeView1_NodeClick(tree->topLevelItem(0));
    // An emptied sheet grid keeps its two header rows, so 2 means no lines. The pointer stays good
    // because the same grid is refilled.
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_FALSE(button("Command1")->isEnabled());
    EXPECT_FALSE(button("Command4")->isEnabled());
}

TEST_F(SheetApprovalScreenTest, AnHoursSheetShowsItsHourColumns)
{
    // The form already exists here; the change still counts because the sheet is read when its
    // node is clicked.
    db().exec("UPDATE 考勤表 SET 按小时 = 1");
    // Both lines get 22 working days on purpose: the merge check below needs equal figures one
    // above the other.
    db().exec("UPDATE 考勤表详细 SET 工作日天数 = 22");
    db().exec("UPDATE 考勤表详细 SET 常日班 = 1, 工作日天数 = 22, 出勤天数 = 21, 法定工作小时 = 174, 实际出勤小时 = 190, "
              "平时加班小时 = 16 WHERE 员工编号 = 'E1'");
    openWaiting();
    FlexGrid* g = grid("MSFlexGrid1");
    // The nine titles fill columns 5 to 13, hence titles[c - 5], and push the first item column
    // from 10 to 14.
    const QStringList titles{"常日班", "工作天数", "出勤天数", "法定工作小时", "实际出勤小时", "夜班天数", "平时加班小时", "节日加班小时",
                             "午餐补贴天数"};
    for (int c = 5; c < 14; ++c) {
        EXPECT_EQ(g->TextMatrix(0, c), titles[c - 5]) << c;
        EXPECT_EQ(g->fixedCellBlock(1, c), QRect(c, 0, 1, 2)) << "one title over both header rows: " << c;
    }
    // The 常日班 flag shows as 是, and figures the updates leave alone show as empty text, not as 0.
    const QStringList e1{"是", "22", "21", "174", "190", "", "16", "", ""};
    for (int c = 5; c < 14; ++c)
        EXPECT_EQ(g->TextMatrix(2, c), e1[c - 5]) << c;
    // Equal figures of neighbouring lines stay apart: only the headers of number columns merge.
    ASSERT_EQ(g->TextMatrix(3, 6), "22");
    // Starts at 6 because column 5 holds the 是 flag, not a number. Row 3 is E2's line, directly
    // below E1's.
    for (int c = 6; c < 14; ++c) {
        EXPECT_FALSE(g->MergeCol(c)) << c;
        EXPECT_FALSE(g->isMergedWithAbove(3, c)) << c;
    }
    // The item column follows the nine hour columns, and its total of 2.50 moves with it.
    EXPECT_EQ(g->TextMatrix(1, 14), "A1 \n事假");
    EXPECT_EQ(g->TextMatrix(4, 14), "2.50");
}

TEST_F(SheetApprovalScreenTest, AgreeingMovesTheSheetOnAndEmptiesTheScreen)
{
    openWaiting();
    // No answer is queued, yet the approval goes through: an unanswered confirmation counts as
    // agreement in these tests.
    button("Command1")->click();
    EXPECT_EQ(dialogs().messages(), QStringList{"确认同意本考勤表？"});
    // Agreeing to step 1 opens step 2, so the approval is not finished; the sheet merely stops
    // waiting for this user.
    EXPECT_EQ(steps(), std::vector<int>({1, 2}));
    EXPECT_EQ(waitingNode(), nullptr);
    EXPECT_FALSE(button("Command1")->isEnabled());
    EXPECT_EQ(grid("MSFlexGrid1")->Rows(), 2);
    EXPECT_EQ(grid("MSFlexGrid3")->Rows(), 1);

    // With 2024 chosen the sheet stands under YSP, the branch of sheets this user has decided,
    // although step 2 is still open.
    form->chooseYear(2024);
    EXPECT_NE(form->sheetNode(QStringLiteral("YSP"), sheetId), nullptr);
}

TEST_F(SheetApprovalScreenTest, RefusingAsksForAnOpinionFirst)
{
    openWaiting();
    // The confirmation comes before the check for an opinion, so both messages appear. The empty
    // opinion stops the refusal and leaves the sheet in approval, ready for the second try.
    button("Command2")->click();
    EXPECT_EQ(dialogs().messages(), QStringList({"确认不通过本考勤表？", "请输入审批意见！"}));
    EXPECT_EQ(sheetState(), "审批中");

    control<QPlainTextEdit>(form.get(), "Text1")->setPlainText(QStringLiteral("天数不对"));
    button("Command2")->click();
    // One refusal ends the whole approval, even at step 1 of two.
    EXPECT_EQ(sheetState(), "审批结束（审批未通过）");
    EXPECT_EQ(waitingNode(), nullptr);
}

TEST_F(SheetApprovalScreenTest, AYearChoiceResetsTheScreen)
{
    openWaiting();
    // The sheet belongs to 2024, so under 2023 it is missing from the waiting branch as well.
    form->chooseYear(2023);
    EXPECT_FALSE(form->openSheet().has_value());
    EXPECT_FALSE(button("Command1")->isEnabled());
    EXPECT_FALSE(button("Command7")->isEnabled());
    EXPECT_EQ(grid("MSFlexGrid1")->Rows(), 2);
    EXPECT_EQ(waitingNode(), nullptr);
    // The handler is called directly because click() on a disabled button does nothing. The steps
    // staying at {1} shows that the handler itself checks for an open sheet.
    form->Command1_Click();  // nothing to decide
    EXPECT_EQ(steps(), std::vector<int>({1}));
    // This button takes the click even with no sheet open and answers with a message.
    button("Command5")->click();  // nothing to export
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择考勤表！"));
}

// The year list by keys: Enter takes the year as the click does (the open sheet closed) and the focus is
// back on the list's button.
TEST_F(SheetApprovalScreenTest, TheYearListByKeys)
{
    form->activateWindow();
    // The focus check at the end has a meaning only while this window is the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    openWaiting();
    auto* years = control<QListWidget>(form.get(), "List1");
    auto* box = control<QLineEdit>(form.get(), "Text5");
    const QString before = box->text();
    // The first lambda describes the state in which no year has been taken: the old text in the
    // box and the sheet still open. The second moves to the last year in the list.
    DropDownByKeys(button("Command3"), years, [&] { return box->text() == before && form->openSheet().has_value(); },
                   [&] { years->setCurrentRow(years->count() - 1); });
    const QString year = years->item(years->count() - 1)->text();
    EXPECT_TRUE(box->text().startsWith(year)) << box->text().toStdString();
    EXPECT_FALSE(form->openSheet().has_value());
    EXPECT_FALSE(years->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button("Command3"));
}

TEST_F(SheetApprovalScreenTest, OverviewDayPanelAndDrillDownReadTheDaysBehindTheSheet)
{
    // An absence on 5 March with one unit of A1: it feeds the coloured day cell, the item list and
    // the drill-down below.
    const qint64 absent = result("E1", QDate(2024, 3, 5), kDayAbsent, true);
    item(absent, "A1", 1);
    const qint64 night = result("E1", QDate(2024, 3, 6), kDayNormal, true);
    db().exec("UPDATE 考勤机数据匹配信息 SET 夜班 = 1, 考勤次数 = 3 WHERE ID = ?", {night});
    item(result("E1", QDate(2024, 4, 2), kDayNormal, true), "A1", 1);  // after the period
    openWaiting();

    button("Command4")->click();
    FlexGrid* m = grid("MSFlexGrid2");
    ASSERT_TRUE(m->isVisible());
    // Five leading columns, then one for each day of March: day d stands in column 5 + d - 1, so 5
    // March is column 9 and 31 March column 35.
    EXPECT_EQ(m->Cols(), 5 + 31);
    EXPECT_EQ(m->Rows(), 4);  // header, two lines, totals
    EXPECT_EQ(m->TextMatrix(0, 5), "01");
    // The column carries its date as the number yyyymmdd, so a day is known without reading the
    // two-digit title.
    EXPECT_EQ(m->ColData(5 + 30), 20240331);
    // The colour value holds blue in the high byte and red in the low one, so RGB(0,192,192) is
    // 0xC0C000.
    EXPECT_EQ(m->cellBackColorAt(1, 5 + 4), 0xC0C000u);  // absent: RGB(0,192,192)
    EXPECT_EQ(m->cellBackColorAt(1, 5 + 5), 0xC0C0C0u);  // night shift
    EXPECT_EQ(m->TextMatrix(1, 5 + 5), "3");
    EXPECT_EQ(button("Command4")->text(), "关闭数据匹配");

    // This grid has a single header row, so E1 is in row 1 here but in row 2 of the sheet grid.
    m->setRow(1);
    m->setCol(5 + 4);
    form->MSFlexGrid2_Click();
    EXPECT_TRUE(control<QWidget>(form.get(), "Picture5")->isVisible());
    auto* dayMark = control<QWidget>(form.get(), "Picture3");
    // The mark's geometry is relative to its own parent, so the cell's rectangle is asked for in
    // that parent's coordinates.
    EXPECT_EQ(dayMark->geometry(), shownCellIn(*m, 1, 5 + 4, dayMark->parentWidget())) << "the day's mark lies on its cell";
    EXPECT_EQ(control<QLabel>(form.get(), "Label1_10")->text(), "2024年03月05日 E1 员工E1");
    FlexGrid* items = grid("MSFlexGrid6");
    ASSERT_EQ(items->Rows(), 2);
    EXPECT_EQ(items->TextMatrix(1, 1), "A1 事假");

    FlexGrid* g = grid("MSFlexGrid1");
    // Row 2, column 10 is E1's cell for item A1, the figure whose days the drill-down lists.
    g->setRow(2);
    g->setCol(10);
    form->MSFlexGrid1_Click();
    auto* mark = control<QWidget>(form.get(), "Picture2");
    EXPECT_EQ(mark->geometry(), shownCellIn(*g, 2, 10, mark->parentWidget())) << "the cell's mark lies on the cell";
    FlexGrid* drill = grid("MSFlexGrid5");
    // Header, 5 March and subtotal. The record of 2 April has the same employee and item but lies
    // outside the sheet's month.
    ASSERT_EQ(drill->Rows(), 3);  // the day in the period and the subtotal
    EXPECT_EQ(drill->TextMatrix(1, 1), "2024-03-05");
    EXPECT_EQ(drill->TextMatrix(2, 1), "小计");
    EXPECT_EQ(drill->TextMatrix(2, 4), "1");
    EXPECT_TRUE(control<QWidget>(form.get(), "Picture4")->isVisible());

    // The totals line opens nothing.
    control<QWidget>(form.get(), "Picture4")->hide();
    // Row 4 is the totals row after two headers and two lines. The panel was hidden just before,
    // so a visible one could come only from this click.
    g->setRow(4);
    form->MSFlexGrid1_Click();
    EXPECT_FALSE(control<QWidget>(form.get(), "Picture4")->isVisible());
}

// ---- The clerk's submission button

namespace {

// Gives the clerk's screen a saved but unsubmitted sheet, with a one-step path and the submission
// action connected to Command10.
class ClerkSubmissionTest : public SheetApprovalTest {
protected:
    void SetUp() override
    {
        SheetApprovalTest::SetUp();
        pathStep(1, "D2", "A1");
        recordSavedDays(sheetId);
        // Registered before the form is built and kept in DayProcessing(), which outlives the
        // form.
        RegisterSheetSubmission();
        form = std::make_unique<frm考勤表>();
        form->resize(1000, 720);
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        // The action table is shared by the whole process. Left in place, the entry would reach
        // later tests, such as those that expect Command10 to answer that the function is not yet
        // available.
        DayProcessing().actions.erase(QStringLiteral("Command10"));
        SheetApprovalTest::TearDown();
    }
    void openSheet()
    {
        auto* tree = control<QTreeWidget>(form.get(), "TreeView1");
        // The node text continues with the sheet's state after the number, hence the match on the
        // start; sheets hang below month nodes, hence the recursive search.
        const auto nodes = tree->findItems(QStringLiteral("00000001"), Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_EQ(nodes.size(), 1);
        form->TreeView1_NodeClick(nodes.first());
        ASSERT_EQ(form->openSheetId(), sheetId);
    }
    QPushButton* submitButton() { return control<QPushButton>(form.get(), "Command10"); }

    std::unique_ptr<frm考勤表> form;
};

} // namespace

TEST_F(ClerkSubmissionTest, TheClerksButtonSubmitsTheOpenSheetAndThenShowsItsSteps)
{
    openSheet();
    ASSERT_EQ(submitButton()->text(), "提交考勤表");
    // 否 to the first question ends the click at once, so no second answer is needed.
    dialogs().answer(MsgResult::No);  // not now
    submitButton()->click();
    EXPECT_TRUE(steps().empty());

    // Messages pile up over the test; the count taken here lets the check below see those of the
    // second click alone.
    const auto before = dialogs().messages().size();
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::No);  // submitted as last saved
    submitButton()->click();
    EXPECT_EQ(dialogs().messages().mid(before),
              QStringList({"确认要考勤表提交审批吗？", "是否要保存202403月的考勤表？", "提交审批成功！"}));
    EXPECT_EQ(steps(), std::vector<int>({1}));
    EXPECT_EQ(sheetState(), "审批中");
    // The same button has changed its job: with the sheet in approval, the next click opens the
    // step panel and submits nothing.
    EXPECT_EQ(submitButton()->text(), "审批情况");

    submitButton()->click();
    auto* panel = control<QFrame>(form.get(), "Picture7");
    EXPECT_TRUE(panel->isVisible());
    FlexGrid* g = panel->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid3"));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_EQ(g->TextMatrix(1, 2), "员工E8");
}

// E1 left the unit on the 14th after the sheet was saved: submitted as stored it is refused naming his
// days; answered 是, his line is computed again over the days it holds, goes in and is shown so.
TEST_F(ClerkSubmissionTest, ASheetWhoseDaysChangedGoesInOnlyComputedAgain)
{
    // The stored line still covers the whole month, while the unit now holds E1 from 1 to 14
    // March; 15 to 31 March are the days the refusal names.
    db().exec("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'E1'", {QDate(2024, 3, 14)});
    openSheet();
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::No);
    submitButton()->click();
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("E1 员工E1：2024-03-15至2024-03-31"))) << dialogs().lastMessage().toStdString();
    EXPECT_TRUE(steps().empty());

    // The second 是 accepts the save, and it is this save that computes the line again before the
    // submission checks it.
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    submitButton()->click();
    EXPECT_EQ(dialogs().lastMessage(), kSheetSubmittedOkMessage);
    EXPECT_EQ(sheetState(), kSheetInApproval);
    // 1 to 14 March leaves 14 days of attendance in the stored line.
    EXPECT_EQ(count("SELECT 出勤天数 FROM 考勤表详细 WHERE 考勤表编号 = '00000001' AND 员工编号 = 'E1'"), 14);
    const FlexGrid* g = form->sheetGrid();
    bool shown = false;
    // The line is searched by staff number, so the test does not depend on row order; the flag
    // makes it fail when E1 is missing.
    for (int r = 2; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 3) == QStringLiteral("E1")) {
            EXPECT_EQ(g->TextMatrix(r, 8), QStringLiteral("14"));
            shown = true;
        }
    EXPECT_TRUE(shown);
    EXPECT_EQ(submitButton()->text(), "审批情况");
}

// Unsettled abnormal days refuse before any question, naming the first employee and day.
TEST_F(ClerkSubmissionTest, ARefusedSubmissionKeepsTheButton)
{
    // E2's open day is the earlier one, 4 March against 9 March, so E2 is expected in the message
    // although E1 has the lower number.
    db().exec("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤情况, 已处理) VALUES ('E2', ?, 3, 0)", {QDate(2024, 3, 4)});
    db().exec("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤情况, 已处理) VALUES ('E1', ?, 1, 0)", {QDate(2024, 3, 9)});
    openSheet();
    const auto before = dialogs().messages().size();
    submitButton()->click();
    const QStringList shown = dialogs().messages().mid(before);
    // Exactly one message proves that neither the submit nor the save question came before the
    // refusal.
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.first().startsWith(kSheetIrregularDaysMessage));
    EXPECT_TRUE(shown.first().contains(QStringLiteral("E2 员工E2，2024-03-04"))) << shown.first().toStdString();
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(submitButton()->text(), "提交考勤表");
}

// The save the clerk confirmed stays stored when the submission is then refused.
TEST_F(ClerkSubmissionTest, AConfirmedSaveStaysWhenTheSubmissionIsRefused)
{
    // Without a path the submission fails, but this is found out after the clerk's save has been
    // carried out.
    db().exec("DELETE FROM 考勤表审批路径设置");
    openSheet();
    ASSERT_FALSE(form->sheet().lines.empty());
    // The figure is changed in the form's own sheet, without the cell editor; the save takes it
    // from there.
    form->sheet().lines[0].baseAttendance = 17;
    const QString staffNo = form->sheet().lines[0].staffNo;
    dialogs().answer(MsgResult::Yes);
    dialogs().answer(MsgResult::Yes);
    submitButton()->click();
    EXPECT_EQ(dialogs().lastMessage(), kSheetNoPathMessage);
    EXPECT_TRUE(steps().empty());
    // 17 in the table means that the save is not undone with the refused submission.
    EXPECT_EQ(count("SELECT 出勤天数 FROM 考勤表详细 WHERE 考勤表编号 = '00000001' AND 员工编号 = ?", {staffNo}), 17);
}
