// The batch panels offscreen, driven by their controls over a roster held by a stand-in host.
#include "payroll_fixture.h"

#include "payroll/screens/BatchPayPanels.h"
#include "payroll/screens/PayPanels.h"
#include "payroll/BatchPaySettings.h"
#include "payroll/PayItems.h"

#include "payroll/screens/RosterScreen.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "support/UserSwitch.h"
#include "support/ReopenQuestions.h"

#include <QApplication>
#include <QDateEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

// Drives the batch pay panels through their buttons, lists and grids, and checks the resulting
// dialogs, panel contents and database rows. One fixture gives the panels an in-memory host whose
// rows are kept in step with database rows, so the panels run without the roster screen. The other
// mounts them on that screen and opens them by its buttons. Without the screen, a test calls
// LoadStructures() and then Open() before it uses the controls. Answers to questions are queued in
// dialogs() before the click that raises them.
class StandInRoster : public RosterBatchHost {
public:
    // The panels receive copies of these entries, so a change here shows up when a panel asks for
    // the roster again.
    std::vector<RosterGridEntry> rows;
    // The calls to SetRosterStructure in order, kept so that a test can check how many were made
    // and with what text.
    std::vector<std::pair<qint64, QString>> structuresSet;
    QString CurrentPayslipTypeCode() const override { return QStringLiteral("T1"); }
    PayMonth ListMonth() const override { return PayMonth::Of(QDate(2024, 5, 1)); }
    std::vector<RosterGridEntry> RosterGridEntries() const override { return rows; }
    std::optional<RosterGridEntry> MarkedRosterEntry() const override { return std::nullopt; }
    QDate AddStartDate() const override { return QDate(2024, 5, 15); }
    // The call is logged even if no row has this membership. A matching row takes the new text, so
    // the next RosterGridEntries() reports the employee as having that structure.
    void SetRosterStructure(qint64 membership, const QString& text) override
    {
        structuresSet.emplace_back(membership, text);
        for (RosterGridEntry& r : rows)
            if (r.membershipId == membership)
                r.structure = text;
    }
    void RefreshRosterLists() override {}
};

class BatchPanelsTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("一部"));
        post("P1", "D1");
        employee("E1", QStringLiteral("张三"));
        employee("E2", QStringLiteral("李四"));
        employee("E3", QStringLiteral("王五"), QStringLiteral("临时工"));
        // add() copies the lines of this structure into pay items, so the structure and both its
        // lines must exist before the first add().
        structureId = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG1', '标准')");
        db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 金额, 发放日期, 顺序, 应发项) VALUES (?, '0001', '基本工资', 1000, 10, 1, 1)",
                  {structureId});
        // The formula item is stored with amount 0. A result of 2000 (1000*2) therefore shows that
        // the formula was worked out, while 0 shows that the stored amount was used.
        db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 金额, 发放日期, 顺序, 应发项, 公式) "
                  "VALUES (?, '0002', '岗位工资', 0, 10, 2, 1, '[0001]*2')",
                  {structureId});
        add("E1", QStringLiteral("张三"), QStringLiteral("出纳"), QStringLiteral("正式工"), QStringLiteral("JG1 标准"));
        // The trailing blanks in the post and the structure are deliberate: the post list must
        // merge both spellings of 出纳, while the batch adjustment compares the structure text
        // exactly.
        add("E2", QStringLiteral("李四"), QStringLiteral("出纳 "), QStringLiteral("正式工"), QStringLiteral("JG1 标准 "));
        // E3 has no structure and so gets no pay items, which leaves one candidate for the uniform
        // setup.
        add("E3", QStringLiteral("王五"), QStringLiteral("会计"), QStringLiteral("临时工"), QString());
    }
    // Writes one membership to the database and mirrors it in host.rows under the same id, so what
    // a panel reads from the host leads to real rows. The post text goes into the host row alone;
    // the database row is on P1 whatever is passed.
    void add(const QString& staffNo, const QString& name, const QString& post, const QString& category, const QString& structure)
    {
        const qint64 id = db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 工资结构) "
                                      "VALUES ('T1', 'D1', 'P1', ?, ?, '2020-01-01', ?)",
                                      {staffNo, category, structure.isEmpty() ? QVariant() : QVariant(structure)},
                                      QStringLiteral("对应ID"));
        host.rows.push_back({int(host.rows.size()) + 1, id, QStringLiteral("D1 一部"), post, staffNo, name, category, structure,
                             QStringLiteral("0.00"), QStringLiteral("0.00"), QDate()});
        // Gives the membership the structure's lines as current items for 202401, the state that a
        // later adjustment replaces. A line's formula result is not worked out here.
        if (!structure.isEmpty())
            for (const StructureLine& l : ReadStructureLines(db(), structureId))
                AddCurrentPayItem(db(), PayItemRowOfLine(id, staffNo, l, "202401", QDate(2024, 1, 1)));
    }
    // setCurrentIndex() does not emit activated, which Qt reserves for a choice by the user, so
    // the signal is sent by hand. A text that is not in the box gives index -1, so callers must
    // pass an existing entry.
    static void choose(QComboBox* box, const QString& text)
    {
        box->setCurrentIndex(box->findText(text));
        emit box->activated(box->currentIndex());
    }
    // The text must be in the list, because first() may not be called on an empty result.
    static void select(QListWidget* list, const QString& text)
    {
        list->findItems(text, Qt::MatchExactly).first()->setSelected(true);
    }
    // Click carries no position, so the row and column have to be set before it is emitted.
    static void clickCell(FlexGrid* grid, int row, int col)
    {
        grid->setRow(row);
        grid->setCol(col);
        emit grid->Click();
    }
    StandInRoster host;
    qint64 structureId = 0;
};

TEST_F(BatchPanelsTest, ListsByStructureExactlyAndByPostAndCategory)
{
    BatchAdjustmentPanel p(host);
    p.LoadStructures();
    p.Open();
    EXPECT_EQ(p.List4->count(), 2);  // 出纳, 会计 (trimmed)
    EXPECT_EQ(p.List5->count(), 2);
    choose(p.Combo4, QStringLiteral("JG1 标准"));
    EXPECT_EQ(p.List8->item(0)->text(), QStringLiteral("应发工资"));
    // The entry at index 4 is blank and the structure's own items start at index 5.
    EXPECT_EQ(p.Combo6->itemText(4), QString());
    EXPECT_EQ(p.Combo6->itemText(5), QStringLiteral("0001 基本工资"));
    QTest::mouseClick(p.Command20, Qt::LeftButton);
    EXPECT_EQ(p.MSFlexGrid7->Rows(), 1);  // nothing selected
    select(p.List4, QStringLiteral("出纳"));
    select(p.List5, QStringLiteral("正式工"));
    QTest::mouseClick(p.Command20, Qt::LeftButton);
    // Rows() counts the title row, so 2 means one employee.
    ASSERT_EQ(p.MSFlexGrid7->Rows(), 2);  // E2's structure has a trailing blank
    EXPECT_EQ(p.MSFlexGrid7->TextMatrix(1, 4), "E1");
    EXPECT_EQ(p.MSFlexGrid7->TextMatrix(1, 1), kTickedMark);
    clickCell(p.MSFlexGrid7, 1, 1);
    EXPECT_EQ(p.MSFlexGrid7->TextMatrix(1, 1), kUntickedMark);
    // After two clicks the row is ticked and the caption offers to untick everything: the caption
    // names what the next click will do, not the present state.
    QTest::mouseClick(p.Command21, Qt::LeftButton);
    QTest::mouseClick(p.Command21, Qt::LeftButton);
    EXPECT_EQ(p.MSFlexGrid7->TextMatrix(1, 1), kTickedMark);
    EXPECT_EQ(p.Command21->text(), QStringLiteral("全部不选"));
}

TEST_F(BatchPanelsTest, SingleItemFromThePanel)
{
    BatchAdjustmentPanel p(host);
    p.LoadStructures();
    p.Open();
    p.show();
    choose(p.Combo4, QStringLiteral("JG1 标准"));
    // This box takes the place of selecting posts and categories, so the lists are left untouched
    // in this test.
    p.Check11->setChecked(true);
    QTest::mouseClick(p.Command20, Qt::LeftButton);
    p.Option1[1]->click();
    // The text has six digits but month 99 does not exist. The refusals below come one at a time:
    // first the month, then the missing item, then the missing amount.
    p.Text4->setText("999999");
    QTest::mouseClick(p.Command18, Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("新标准执行日期非法"));
    p.Text4->setText("202406");
    QTest::mouseClick(p.Command18, Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择要调整的工资项目"));
    p.List6->setCurrentRow(0);
    // This choice works with an increase on the present amount, so the amount field has to become
    // editable.
    p.Option3[2]->click();
    EXPECT_TRUE(p.Text25->isEnabled());
    // The answer is queued first because the question is asked while the click is still being
    // handled. The attempt that fails for want of an amount gets its own Yes, and the repeat gets
    // another.
    dialogs().answer(MsgResult::Yes);
    QTest::mouseClick(p.Command18, Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请输入增减金额"));
    p.Text25->setText("12.5");
    dialogs().answer(MsgResult::Yes);
    QTest::mouseClick(p.Command18, Qt::LeftButton);
    // A completed adjustment closes the panel, while the refusals above left it open for
    // correction.
    EXPECT_FALSE(p.isVisible());
    // One current row per membership is expected, not the old and the new side by side. E1's goes
    // from 1000 to 1000 + 12.5 = 1012.5 and from month 202401 to 202406.
    const auto rows = CurrentPayItemsOf(db(), {host.rows[0].membershipId, host.rows[1].membershipId}, "0001");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].amount, 1012.5);
    EXPECT_EQ(rows[0].month, "202406");
}

TEST_F(BatchPanelsTest, DailyWageFormulaEditor)
{
    BatchAdjustmentPanel p(host);
    p.LoadStructures();
    p.Open();
    QTest::mouseClick(p.Command27, Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资结构"));
    choose(p.Combo4, QStringLiteral("JG1 标准"));
    // Entry 0 is the total 应发工资, so the structure's items start at 1. The clicks build the text
    // piece by piece at the caret: 基本工资, then * from button 4, 2 from button 13 and + from button
    // 2, then 岗位工资.
    emit p.List8->itemClicked(p.List8->item(1));
    p.CmdFormula[4]->click();
    p.CmdFormula[13]->click();
    p.CmdFormula[2]->click();
    emit p.List8->itemClicked(p.List8->item(2));
    EXPECT_EQ(p.Text16->toPlainText(), QStringLiteral("基本工资*2+岗位工资"));
    QTextCursor c = p.Text16->textCursor();
    // Positions count characters: 基本工资 takes 0 to 4, * and 2 and + follow, and 岗位工资 runs from 7 to
    // 11.
    c.setPosition(9);  // inside 岗位工资
    // textCursor() returns a copy, so moving it has no effect on the editor until it is set back.
    p.Text16->setTextCursor(c);
    p.SelectNameAtCaret();
    EXPECT_EQ(p.Text16->textCursor().selectedText(), QStringLiteral("岗位工资"));
    c.setPosition(7);  // right after +
    p.Text16->setTextCursor(c);
    p.SelectNameAtCaret();
    EXPECT_TRUE(p.Text16->textCursor().selectedText().isEmpty());
    // At the very start there is no character before the caret, yet the name that follows is
    // selected. That differs from position 7, where an operator stands directly before the caret.
    c.setPosition(0);
    p.Text16->setTextCursor(c);
    p.SelectNameAtCaret();
    EXPECT_EQ(p.Text16->textCursor().selectedText(), QStringLiteral("基本工资"));
    QTest::mouseClick(p.Command25, Qt::LeftButton);  // Del removes the selected name
    EXPECT_EQ(p.Text16->toPlainText(), QStringLiteral("*2+岗位工资"));
    // At the end of the text the two delete buttons differ: Command25 works forward and finds
    // nothing, while Command24 removes the character before the caret, here the last one of 岗位工资.
    c.movePosition(QTextCursor::End);
    p.Text16->setTextCursor(c);
    QTest::mouseClick(p.Command25, Qt::LeftButton);  // nothing behind the caret
    QTest::mouseClick(p.Command24, Qt::LeftButton);
    EXPECT_EQ(p.Text16->toPlainText(), QStringLiteral("*2+岗位工"));
    p.Text16->setPlainText(QStringLiteral("应发工资/10"));
    // With a structure chosen, the same button that refused at the start saves the formula to that
    // structure.
    QTest::mouseClick(p.Command27, Qt::LeftButton);
    EXPECT_EQ(ReadDailyWageFormula(db(), structureId), QStringLiteral("应发工资/10"));

    p.Check11->setChecked(true);
    QTest::mouseClick(p.Command20, Qt::LeftButton);
    // This page applies the saved formula to the employees' stored amounts: (1000 + 0) / 10 = 100.
    // Working out 岗位工资 first would give (1000 + 2000) / 10 = 300.
    p.Option1[2]->click();
    p.Text4->setText("202406");
    QTest::mouseClick(p.Command18, Qt::LeftButton);
    // Stored amounts: 1000 + 0 for the formula item.
    EXPECT_DOUBLE_EQ(db().scalar("SELECT 日工资 FROM 工资单类型对应员工 WHERE 对应ID = ?", {host.rows[0].membershipId}).toDouble(), 100);
}

TEST_F(BatchPanelsTest, UniformSetupFromThePanel)
{
    UniformSetupPanel p(host);
    p.LoadStructures();
    p.Open();
    EXPECT_EQ(p.List2->count(), 2);
    select(p.List2, QStringLiteral("会计"));
    // A post alone lists nobody; the employees appear once a category is selected as well.
    EXPECT_EQ(p.List9->count(), 0);
    select(p.List3, QStringLiteral("临时工"));
    ASSERT_EQ(p.List9->count(), 1);
    EXPECT_EQ(p.List9->item(0)->text(), QStringLiteral("E3\t王五"));
    // Nobody is picked at this point either, yet the message is about the structure, so that check
    // comes first.
    QTest::mouseClick(p.Command3[0], Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资结构"));
    choose(p.Combo1, QStringLiteral("JG1 标准"));
    // One title column plus one column for each of the structure's two lines.
    EXPECT_EQ(p.MSFlexGrid5->Cols(), 3);
    EXPECT_EQ(p.MSFlexGrid5->TextMatrix(10, 1), QStringLiteral("分"));
    // The earlier refusal must be cleared, or the check for an empty message list below would fail
    // because of it.
    dialogs().clear();
    QTest::mouseClick(p.Command3[0], Qt::LeftButton);  // nobody picked: no work, no message
    EXPECT_TRUE(dialogs().messages().isEmpty());
    p.List9->item(0)->setSelected(true);
    QTest::mouseClick(p.Command3[0], Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("统一设置员工福利待遇处理完成!"));
    // E3 now has a structure in host.rows, so the panel no longer offers it. This keeps a second
    // click from setting up the same employee again.
    EXPECT_EQ(p.List9->count(), 0);
    ASSERT_EQ(host.structuresSet.size(), 1u);
    EXPECT_EQ(host.structuresSet[0].second, QStringLiteral("JG1 标准"));
    // Both lines of the structure became pay items, the formula line included.
    EXPECT_EQ(CurrentPayItems(db(), host.rows[2].membershipId).size(), 2u);
}

TEST_F(BatchPanelsTest, OverviewEditsItemCellsOnly)
{
    PayOverviewPanel p(host);
    p.LoadStructures();
    p.Open();
    p.resize(900, 600);
    // isVisible() is false for a child of a hidden window, so the checks on the cell editor need
    // the panel shown.
    p.show();
    // The picker must display the ISO form whatever the locale of the machine.
    EXPECT_EQ(p.DTPicker3->text(), p.DTPicker3->date().toString(QStringLiteral("yyyy-MM-dd")));
    QTest::mouseClick(p.Command2[3], Qt::LeftButton);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择一览表"));
    choose(p.Combo2, QStringLiteral("JG1 标准"));
    p.Text3[0]->setText("2024");
    p.Text3[1]->setText("05");
    QTest::mouseClick(p.Command2[3], Qt::LeftButton);
    ASSERT_EQ(p.MSFlexGrid6->Rows(), 4);  // E1 and E2 (E2's text has a trailing blank but the same code)
    // The grid has two title rows, so E1 is row 2. Column 3 is 基本工资, column 4 the formula item
    // worked out as 1000*2, and column 5 the total 1000 + 2000.
    EXPECT_EQ(p.MSFlexGrid6->TextMatrix(2, 4), "2000.00");
    EXPECT_EQ(p.MSFlexGrid6->TextMatrix(2, 5), "3000.00");
    // Column 2 lies before the item columns, so the click must not open the editor.
    clickCell(p.MSFlexGrid6, 2, 2);
    EXPECT_FALSE(p.Text18->isVisible());
    clickCell(p.MSFlexGrid6, 2, 4);
    // A formula amount follows from other items, so its cell can be looked at but not typed over.
    EXPECT_TRUE(p.Text18->isReadOnly());
    clickCell(p.MSFlexGrid6, 2, 3);
    ASSERT_TRUE(p.Text18->isVisible());
    EXPECT_FALSE(p.Text18->isReadOnly());
    EXPECT_EQ(p.Text18->geometry(), shownCellIn(*p.MSFlexGrid6, 2, 3, p.Text18->parentWidget())) << "the editor covers its cell";
    p.Text18->setText("1500");
    // Return saves the amount, works out the row again and moves one cell right: 1500 gives 1500*2
    // = 3000 for the formula item and 4500 for the total.
    QTest::keyClick(p.Text18, Qt::Key_Return);
    EXPECT_EQ(p.MSFlexGrid6->TextMatrix(2, 3), "1500.00");
    EXPECT_EQ(p.MSFlexGrid6->TextMatrix(2, 4), "3000.00");
    EXPECT_EQ(p.MSFlexGrid6->TextMatrix(2, 5), "4500.00");
    EXPECT_EQ(p.MSFlexGrid6->Col(), 4);
    EXPECT_DOUBLE_EQ(CurrentPayItemsOf(db(), {host.rows[0].membershipId}, "0001")[0].amount, 1500);
    // The arrows stay on item cells: Left stops at the first item, Down moves to the next row.
    QTest::keyClick(p.Text18, Qt::Key_Left);
    QTest::keyClick(p.Text18, Qt::Key_Left);
    EXPECT_EQ(p.MSFlexGrid6->Col(), 3);
    QTest::keyClick(p.Text18, Qt::Key_Down);
    EXPECT_EQ(p.MSFlexGrid6->Row(), 3);
    EXPECT_TRUE(p.Text18->isVisible());
}

// Typing not yet saved, then an action that reads the record again: the question first; 否 keeps the
// typing where it was, 是 reads the stored values. Nothing typed, nothing asked.
TEST_F(BatchPanelsTest, ReadingAgainOverTypedInputAsksFirst)
{
    BatchAdjustmentPanel adjust(host);
    adjust.LoadStructures();
    adjust.Open();
    PayOverviewPanel overview(host);
    overview.LoadStructures();
    overview.Open();
    overview.resize(900, 600);
    overview.show();
    choose(overview.Combo2, QStringLiteral("JG1 标准"));
    overview.Text3[0]->setText("2024");
    overview.Text3[1]->setText("05");
    QTest::mouseClick(overview.Command2[3], Qt::LeftButton);
    ASSERT_EQ(overview.MSFlexGrid6->Rows(), 4);
    // A case holds its name, the steps to open, type and read again, a reader for what the editor
    // now shows, and the expected question. The reader of the second case also requires row 2, so
    // typing that moved along to the newly clicked row would count as lost.
    std::vector<ReopenCase> cases = {
        {"daily-wage formula", [&] { choose(adjust.Combo4, QStringLiteral("JG1 标准")); },
         [&] { adjust.Text16->setPlainText(QStringLiteral("应发工资/21")); },
         [&] { choose(adjust.Combo4, QStringLiteral("JG1 标准")); }, [&] { return adjust.Text16->toPlainText(); },
         kReopenDailyWageQuestion},
        {"overview amount, another cell", [&] { clickCell(overview.MSFlexGrid6, 2, 3); },
         [&] { overview.Text18->setText("1777"); }, [&] { clickCell(overview.MSFlexGrid6, 3, 3); },
         [&] { return overview.Text18->isVisible() && overview.MSFlexGrid6->Row() == 2 ? overview.Text18->text() : QString(); },
         kReopenPayQuestion},
        {"overview amount, list read again", [&] { clickCell(overview.MSFlexGrid6, 2, 3); },
         [&] { overview.Text18->setText("1777"); }, [&] { QTest::mouseClick(overview.Command2[3], Qt::LeftButton); },
         [&] { return overview.Text18->isVisible() ? overview.Text18->text() : QString(); }, kReopenPayQuestion},
    };
    // A wide column, so that the grid scrolls its item cells out of sight.
    QScrollBar* across = overview.MSFlexGrid6->horizontalScrollBar();
    // The events are processed so that the grid has laid out the new width before anyone reads the
    // scroll bar's range.
    const auto widen = [&] {
        overview.MSFlexGrid6->setColWidth(overview.MSFlexGrid6->Cols() - 3, 30000);
        QCoreApplication::processEvents();
    };
    widen();
    const auto scrollAway = [&] {
        // With a range of 0 nothing would scroll and the editor would stay in sight, so the case
        // would pass without testing anything. A failed ASSERT leaves this lambda, not the test.
        ASSERT_GT(across->maximum(), 0);
        across->setValue(across->maximum());
    };
    // The editor is hidden while its cell is scrolled away, so visibility cannot tell whether
    // typing is pending. This case expects the question even then. Scrolling back to 0 first puts
    // the cell in view for the click.
    cases.push_back({"overview amount, scrolled out of sight, list read again", [&] { across->setValue(0); clickCell(overview.MSFlexGrid6, 2, 3); },
                     [&] { overview.Text18->setText("1777"); },
                     [&] {
                         scrollAway();
                         QTest::mouseClick(overview.Command2[3], Qt::LeftButton);
                         // Reading the list may set the column widths anew, so the wide column is
                         // restored before the next scroll.
                         widen();
                     },
                     [&] {
                         // The editor has to be brought back into view before its visibility says
                         // anything about the typing.
                         across->setValue(0);
                         return overview.Text18->isVisible() ? overview.Text18->text() : QString();
                     },
                     kReopenPayQuestion});
    CheckReopenQuestions(dialogs(), cases);
    // Neither answer may store the typed 1777: one keeps it in the editor, the other drops it.
    EXPECT_DOUBLE_EQ(CurrentPayItemsOf(db(), {host.rows[0].membershipId}, "0001")[0].amount, 1000) << "nothing typed was saved";

    // Scrolled out of sight and back, the editor is on its cell with the typed amount, which then saves.
    across->setValue(0);
    clickCell(overview.MSFlexGrid6, 2, 3);
    overview.Text18->setText("1500");
    // Scrolling must hide the editor without closing it, because the unsaved amount exists nowhere
    // else.
    scrollAway();
    EXPECT_FALSE(overview.Text18->isVisible());
    across->setValue(0);
    ASSERT_TRUE(overview.Text18->isVisible());
    // The position is compared again because the cell has moved twice since the editor was opened.
    EXPECT_EQ(overview.Text18->geometry(), shownCellIn(*overview.MSFlexGrid6, 2, 3, overview.Text18->parentWidget()));
    EXPECT_EQ(overview.Text18->text(), "1500");
    QTest::keyClick(overview.Text18, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(CurrentPayItemsOf(db(), {host.rows[0].membershipId}, "0001")[0].amount, 1500);
}

// The panels mounted on the roster screen, opened by its buttons over the roster it lists.
class MountedPanelsTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // The screen obtains its panels from registered factories, so this has to come before a
        // test builds the form. TearDown removes them again.
        RegisterBatchPayPanels();
        dept("D1", QStringLiteral("一部"));
        dept("D2", QStringLiteral("二部"));
        type("T1");
        scope("T1", "D1", "C1", "01");
        // scope() covered D1; the second department is needed because E03 works there.
        db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T1', 'D2')");
        // The current user's department and post match the permission row that follows, which
        // grants 工资管理 to D1 and PC.
        ChangeCurrentUser({.staffNo = "C01", .deptCode = "D1", .postCode = "PC"});
        db().exec("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('工资管理', 'D1', 'PC')");
        structureId = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG1', '标准')");
        db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 金额, 发放日期, 顺序, 应发项) VALUES (?, '0001', '基本工资', 800, 10, 1, 1)",
                  {structureId});
        // Each employee has a post of their own, such as PE01, and the membership refers to the
        // holding of that post.
        for (const auto& [staffNo, deptCode] : {std::pair{"E01", "D1"}, std::pair{"E02", "D1"}, std::pair{"E03", "D2"}}) {
            employee(staffNo, QStringLiteral("员工") + staffNo);
            const QString postCode = QStringLiteral("P") + staffNo;
            post(postCode, deptCode);
            const qint64 holdingId = holding(postCode, staffNo);
            // 工资结构 is left out and stays NULL, so all three start as candidates and any row with a
            // structure later on was set by the panel.
            db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 岗位情况, 岗位员工ID) "
                      "VALUES ('T1', ?, ?, ?, '正式工', '2024-01-01', '主要岗位', ?)",
                      {deptCode, postCode, staffNo, holdingId});
        }
    }
    void TearDown() override
    {
        // The form goes first, while the factories, the current user and the database it was built
        // on are still in place.
        form.reset();
        for (auto kind : {RosterBatchPanelKind::UniformSetup, RosterBatchPanelKind::Adjustment, RosterBatchPanelKind::Overview})
            SetRosterBatchPanelFactory(kind, nullptr);
        ClearCurrentUser();
        PayrollTest::TearDown();
    }
    qint64 structureId = 0;
    std::unique_ptr<frm员工工资福利待遇设定> form;
};

TEST_F(MountedPanelsTest, UniformSetupThenAdjustmentFromTheRosterScreen)
{
    form = std::make_unique<frm员工工资福利待遇设定>();
    form->resize(1024, 768);
    form->show();
    form->Form_Activate();
    form->TreeView2_NodeClick(form->TreeView2->topLevelItem(0));
    // One title row and three employees, before any department narrows the list.
    ASSERT_EQ(form->MSFlexGrid1->Rows(), 4);
    // The cast gives null both for a panel that was not created and for one of another type, and
    // the assertion below catches either.
    auto* setup = dynamic_cast<UniformSetupPanel*>(form->batchPanel(RosterBatchPanelKind::UniformSetup));
    auto* adjust = dynamic_cast<BatchAdjustmentPanel*>(form->batchPanel(RosterBatchPanelKind::Adjustment));
    ASSERT_TRUE(setup && adjust && form->batchPanel(RosterBatchPanelKind::Overview));
    EXPECT_EQ(setup->objectName(), "Picture2");
    EXPECT_EQ(form->findChild<QWidget*>("Picture8"), form->batchPanel(RosterBatchPanelKind::Overview));

    form->Command1[0]->click();
    ASSERT_TRUE(setup->isVisible());
    // These two boxes stand for choosing the posts and categories one by one; together they list
    // all three employees.
    setup->Check13->click();
    setup->Check14->click();
    ASSERT_EQ(setup->List9->count(), 3);
    setup->Combo1->setCurrentIndex(setup->Combo1->findText(QStringLiteral("JG1 标准")));
    emit setup->Combo1->activated(setup->Combo1->currentIndex());
    // A department click refills the roster grid under the open panel: the picked entry still names E03.
    QTreeWidgetItem* d1 = nullptr;
    for (QTreeWidgetItemIterator it(form->TreeView1); *it; ++it)
        if ((*it)->text(0).startsWith("D1 "))
            d1 = *it;
    ASSERT_NE(d1, nullptr);
    // E03 belongs to D2, so the grid now has no row for it. The setup has to work from the picked
    // entry and its membership; a remembered grid row would point to someone else or to nothing.
    form->TreeView1_NodeClick(d1);
    ASSERT_EQ(setup->List9->item(2)->text().left(3), "E03");
    setup->List9->item(2)->setSelected(true);
    setup->Command3[0]->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("统一设置员工福利待遇处理完成!"));
    // The query takes the first row with a structure, and the count that follows confirms one pay
    // item for the structure's single line.
    EXPECT_EQ(db().scalar("SELECT 员工编号 FROM 工资单类型对应员工 WHERE 工资结构 IS NOT NULL").toString(), "E03");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 工资福利待遇 WHERE 员工编号 = 'E03'").toInt(), 1);
    // This picks the people still listed, so that D1's rows in the grid get the structure that the
    // adjustment below filters on.
    setup->Check10->click();
    setup->Command3[0]->click();
    EXPECT_EQ(form->MSFlexGrid1->TextMatrix(1, 6), QStringLiteral("JG1 标准"));

    // Setting the row does not run the click handler, so it is called directly to mark the
    // employee before the next panel opens.
    form->MSFlexGrid1->setRow(1);
    form->MSFlexGrid1_Click();
    form->Command1[1]->click();
    ASSERT_TRUE(adjust->isVisible());
    EXPECT_EQ(adjust->List4->count(), 2);  // the posts of D1's rows
    adjust->Combo4->setCurrentIndex(adjust->Combo4->findText(QStringLiteral("JG1 标准")));
    emit adjust->Combo4->activated(adjust->Combo4->currentIndex());
    adjust->Check11->setChecked(true);
    adjust->Command20->click();
    // A title row plus E01 and E02. E03 has the same structure but is outside the department
    // shown, so the panel works on the rows the screen lists, not on the whole type.
    EXPECT_EQ(adjust->MSFlexGrid7->Rows(), 3);
}

// The uniform panel shows the whole start month and every title row of the structure's lines, on the
// small screen and the large one.
TEST_F(MountedPanelsTest, UniformPanelShowsTheWholeMonthAndEveryLineRow)
{
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
        // The assignment destroys the form of the previous size once the new one has been built.
        form = std::make_unique<frm员工工资福利待遇设定>();
        form->resize(size);
        form->show();
        form->Form_Activate();
        form->TreeView2_NodeClick(form->TreeView2->topLevelItem(0));
        auto* setup = dynamic_cast<UniformSetupPanel*>(form->batchPanel(RosterBatchPanelKind::UniformSetup));
        ASSERT_TRUE(setup);
        form->Command1[0]->click();
        setup->Combo1->setCurrentIndex(setup->Combo1->findText(QStringLiteral("JG1 标准")));
        emit setup->Combo1->activated(setup->Combo1->currentIndex());
        setup->Text1->setText(QStringLiteral("202612"));
        // The layout has to settle before widths and heights are measured.
        QApplication::processEvents();
        const QLineEdit* month = setup->Text1;
        // The field must leave 8 pixels beyond the width of the six digits in its own font.
        EXPECT_GE(month->width(), month->fontMetrics().horizontalAdvance(month->text()) + 8) << size.width();
        FlexGrid* grid = setup->MSFlexGrid5;
        ASSERT_EQ(grid->Rows(), 11);
        int rowsHeight = 0;
        // RowHeight() is in twips and the viewport in pixels, so each height is converted before
        // it is added. A viewport at least as high as the sum shows all 11 rows without vertical
        // scrolling.
        for (int r = 0; r < grid->Rows(); ++r)
            rowsHeight += grid->RowHeight(r) / kTwipsPerPixel;
        EXPECT_GE(grid->viewport()->height(), rowsHeight) << size.width();
    }
}

// Each panel opens at least at the size its layout needs, inside the screen, whichever page it shows.
TEST_F(MountedPanelsTest, PanelsOpenAtTheSizeTheirLayoutNeedsInsideTheScreen)
{
    form = std::make_unique<frm员工工资福利待遇设定>();
    form->resize(1024, 768);
    form->show();
    form->Form_Activate();
    form->TreeView2_NodeClick(form->TreeView2->topLevelItem(0));
    const auto fits = [this](QWidget* panel, const char* what) {
        ASSERT_TRUE(panel->isVisible()) << what;
        // The needed size is capped at the form's, because a panel larger than the form could not
        // also lie inside it as the last check demands.
        const QSize need = panel->minimumSizeHint().boundedTo(form->size());
        EXPECT_GE(panel->width(), need.width()) << what;
        EXPECT_GE(panel->height(), need.height()) << what;
        EXPECT_TRUE(form->rect().contains(panel->geometry())) << what;
    };
    form->Command1[0]->click();
    fits(form->batchPanel(RosterBatchPanelKind::UniformSetup), "统一设置工资福利");
    form->Command1[1]->click();
    auto* adjust = dynamic_cast<BatchAdjustmentPanel*>(form->batchPanel(RosterBatchPanelKind::Adjustment));
    ASSERT_TRUE(adjust);
    // The pages differ in content, so the size is checked after every switch; a panel sized for
    // its first page alone could cut off another.
    for (QRadioButton* page : adjust->Option1) {
        page->click();
        fits(adjust, qPrintable(page->text()));
    }
    form->Command6->click();
    fits(form->batchPanel(RosterBatchPanelKind::Overview), "工资福利一览表");
    // The overview is put away before the test goes back to the roster grid.
    form->batchPanel(RosterBatchPanelKind::Overview)->hide();

    // One employee's pay items and their history.
    form->MSFlexGrid1->setRow(1);
    // Command5 opens the pay items of one employee, so a row has to be marked first.
    form->MSFlexGrid1_Click();
    form->Command5->click();
    fits(form->findChild<QWidget*>("Picture3"), "员工工资福利待遇");
    // The history is opened from within the pay item panel, so this step depends on Command5
    // having been clicked.
    form->findChild<QPushButton*>("Command36")->click();
    fits(form->findChild<QWidget*>("Picture4"), "岗位变动情况");
}

} // namespace
