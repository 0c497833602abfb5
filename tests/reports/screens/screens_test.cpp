// The three screens driven by their controls, offscreen.
#include "ReportsScreenFixture.h"

#include "output/OutputReaders.h"
#include "output/screens/ExcelExport.h"
#include "platform/Connections.h"
#include "platform/DesktopServices.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/Printer.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "reports/screens/MovementScreen.h"
#include "reports/screens/ReminderScreen.h"
#include "reports/screens/StatisticsScreen.h"
#include "staff/StaffBrowserLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Base fixture for the screen tests. It lays a small department tree and one HR right under the
// tests, opens a form at a fixed size and drives it through its named controls, then reads back
// grids, dialog messages and exported files. Derived fixtures add posts, staff and holdings in
// their own SetUp, after calling this one. A test that needs another user logs in before it opens
// the form.
class ReportScreens : public ReportsTest {
protected:
    // The base SetUp runs first because dept and hrRight write to the database it prepares. The
    // result is two separate trees, D1 alone and D2 with D3 below, so a test can tell a department
    // inside the user's subtree from one outside it.
    void SetUp() override
    {
        ReportsTest::SetUp();
        auto opener = std::make_unique<RecordingOpener>();
        // The raw pointer is taken before the move, which leaves the unique_ptr null.
        // DesktopServices owns the opener from then on; opener_ only observes it.
        opener_ = opener.get();
        DesktopServices::SetOpener(std::move(opener));
        // D1 (HR, post H1) and D2 above D3.
        dept(QStringLiteral("D1"));
        dept(QStringLiteral("D2"));
        dept(QStringLiteral("D3"), QStringLiteral("D2"));
        hrRight(QStringLiteral("D1"), QStringLiteral("H1"));
    }
    // A form from open() belongs to the test body and is already destroyed here, so this closes
    // the top-level windows still left. Pending events are processed before the opener is removed
    // and the base tears down what the screens work on.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QApplication::processEvents();
        DesktopServices::SetOpener(nullptr);
        ReportsTest::TearDown();
    }

    // Creates, sizes and shows the form but doesn't call Form_Activate; the movement tests do that
    // themselves, as their dates and rights are set up by then. The caller owns the form, and
    // pointers to its controls are valid only as long as the returned unique_ptr lives.
    template <class T>
    std::unique_ptr<T> open()
    {
        auto form = std::make_unique<T>();
        form->resize(1000, 700);
        form->show();
        return form;
    }

    // Sets the check state on the tree item itself, so a cascade to the departments below comes
    // from the form's own handling. The function returns void because ASSERT_TRUE needs it; a
    // missing node ends this helper and marks the test failed, but the test body goes on.
    void tick(QWidget* form, const QString& code, bool on = true)
    {
        QTreeWidgetItem* node = FindDepartmentNode(control<QTreeWidget>(form, "TreeView1"), code);
        ASSERT_TRUE(node) << code.toStdString();
        node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }

    // Row 0 is the header, so reading starts at row 1 unless told otherwise; the statistics counts
    // have two header rows and pass 2. A grid with nothing but its header gives an empty list.
    static QStringList column(FlexGrid* grid, int col, int firstRow = 1)
    {
        QStringList out;
        for (int r = firstRow; r < grid->Rows(); ++r)
            out << grid->TextMatrix(r, col);
        return out;
    }

    // The export dialog the screen opened, written into a file and read back.
    XlsxWorkbook exportAndRead(QWidget* form, const QString& file)
    {
        // The dialog is looked up among the form's children, so the test must have clicked the
        // export control first. EXPECT with an early return stands in for ASSERT, which can't be
        // used in a function that returns a value.
        frmToExcel* dialog = form->findChild<frmToExcel*>();
        EXPECT_TRUE(dialog);
        if (!dialog)
            return {};
        // The path goes in before the button is clicked. click() runs the connected slot before it
        // returns, so the file can be read on the next line.
        dialog->Text1(0)->setText(dir_.filePath(file));
        dialog->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        return ReadXlsx(dir_.filePath(file));
    }

    QTemporaryDir dir_;
    RecordingOpener* opener_ = nullptr;
};

// Movements: D1 with a holding begun on 2026-01-10 and one ended on 2026-02-10.
class MovementScreen : public ReportScreens {
protected:
    // Dates are chosen around the end of January 2026. Up to 31 January only E1's start on the
    // 10th counts; E3's start on 1 February and E2's end on 10 February fall in only when the
    // range runs longer. D1 thus has one arrival and one departure, D3 one arrival.
    void SetUp() override
    {
        ReportScreens::SetUp();
        post(QStringLiteral("P1"), QStringLiteral("D1"));
        post(QStringLiteral("P2"), QStringLiteral("D1"));
        post(QStringLiteral("P3"), QStringLiteral("D3"));
        for (const char* no : {"E1", "E2", "E3"})
            employee(QString::fromLatin1(no));
        hold(QStringLiteral("E1"), QStringLiteral("P1"), true, QDate(2026, 1, 10));
        hold(QStringLiteral("E2"), QStringLiteral("P2"), true, QDate(2025, 1, 1), QDate(2026, 2, 10));
        hold(QStringLiteral("E3"), QStringLiteral("P3"), true, QDate(2026, 2, 1));
    }
};

TEST_F(MovementScreen, KeepsItsDatesAndListsTheRangeOfTheLastCount)
{
    auto form = open<Frm员工变动情况>();
    form->Form_Activate();
    // Tag reads "1" here and "0" in the test that logs in without the right, where the other tree
    // takes over.
    EXPECT_EQ(form->Tag(), QStringLiteral("1"));
    QDateEdit* from = control<QDateEdit>(form.get(), "DTPicker1_0");
    QDateEdit* to = control<QDateEdit>(form.get(), "DTPicker1_1");
    EXPECT_EQ(from->date(), QDate(2026, 1, 1));
    EXPECT_EQ(to->date(), today());

    // Ticking D2 ticks D3 below it; each department keeps its own row.
    tick(form.get(), QStringLiteral("D1"));
    tick(form.get(), QStringLiteral("D2"));
    // With the range cut to January, E1's start on 10 January is the only event inside it. Column
    // 4 therefore shows 1 for D1, column 5 shows no departure, and a count of zero appears as an
    // empty cell.
    to->setDate(QDate(2026, 1, 31));
    click(form.get(), "Command1");
    FlexGrid* table = control<FlexGrid>(form.get(), "MSFlexGrid1");
    EXPECT_EQ(column(table, 7), (QStringList{"D1", "D2", "D3"}));
    EXPECT_EQ(column(table, 4), (QStringList{"1", "", ""}));
    EXPECT_EQ(column(table, 5), (QStringList{"", "", ""}));

    // A later change of the dates, and a re-activation, leave the range of that count to the lists.
    to->setDate(QDate(2026, 3, 1));
    form->Form_Activate();
    EXPECT_EQ(to->date(), QDate(2026, 3, 1));
    // The click handler is called directly, so the row it works on has to be set first; row 1 is
    // D1. The date field now says 1 March, which would take in E2's end on 10 February. The list
    // of leavers staying empty proves that the lists use the counted range up to 31 January.
    table->setRow(1);
    form->MSFlexGrid1_Click();
    FlexGrid* added = control<FlexGrid>(form.get(), "MSFlexGrid2");
    FlexGrid* left = control<FlexGrid>(form.get(), "MSFlexGrid3");
    EXPECT_EQ(column(added, 2), QStringList{"E1"});
    EXPECT_EQ(column(added, 1), QStringList{"部门D1"});
    EXPECT_TRUE(column(left, 2).isEmpty());

    click(form.get(), "Command2");
    // The exported title carries the counted range too, ending on 31 January and not on the 1
    // March still shown in the date field.
    const XlsxWorkbook book = exportAndRead(form.get(), QStringLiteral("变动.xlsx"));
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("员工变动情况")});
    EXPECT_EQ(book.text(QStringLiteral("A1")), QStringLiteral("员工变动情况 统计时间：2026-01-01-2026-01-31"));
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
}

TEST_F(MovementScreen, CollapsedTheTableReachesTheBarAndThePanelKeepsItsTitle)
{
    auto form = open<Frm员工变动情况>();
    form->Form_Activate();
    QWidget* table = control<QWidget>(form.get(), "MSFlexGrid1");
    QWidget* panel = control<QWidget>(form.get(), "Picture2");
    QWidget* bar = control<QWidget>(form.get(), "Picture1");
    QWidget* title = control<QWidget>(form.get(), "Picture3");
    // The lists open empty: their header only, no row that reads as a person.
    EXPECT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid1")->Rows(), 1);
    EXPECT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid2")->Rows(), 1);
    // Collapsed is checked twice, before and after an expansion, so that a height left over from
    // the expanded state would show up.
    for (const bool expanded : {false, true, false}) {
        form->setDetailExpanded(expanded);
        // Layout changes are applied through the event loop; without this the geometry read below
        // could still be the one from before the switch.
        QApplication::processEvents();
        // The title's height is the unit for the limits below, which keeps them independent of
        // font and style.
        const int titleHeight = title->height();
        if (expanded) {
            EXPECT_GT(panel->height(), 4 * titleHeight);
            continue;
        }
        EXPECT_LE(panel->height(), 2 * titleHeight) << "only the title shows";
        // geometry() is relative to the parent, so the comparison needs table, panel and bar to
        // share one. QRect::bottom() is the last row inside the rectangle, so widgets that touch
        // give a difference of 1, not 0.
        EXPECT_LE(panel->geometry().top() - table->geometry().bottom(), 2 * titleHeight);
        EXPECT_LE(bar->geometry().top() - panel->geometry().bottom(), titleHeight);
    }
}

TEST_F(MovementScreen, ExportBeforeACountSaysSo)
{
    auto form = open<Frm员工变动情况>();
    form->Form_Activate();
    // The form is activated but no count has run, so the export button answers with the message
    // instead of a dialog.
    click(form.get(), "Command2");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请先按“统计”再输出"));
}

TEST_F(MovementScreen, WithoutTheRightOnlyTheOwnSubtreeCanBeCounted)
{
    // The login comes before the form is opened, so that the form starts with the rights of D2's
    // post Q1. Only H1 in D1 was given the HR right.
    loginAs(QStringLiteral("D2"), QStringLiteral("Q1"));
    auto form = open<Frm员工变动情况>();
    form->Form_Activate();
    EXPECT_EQ(form->Tag(), QStringLiteral("0"));
    QTreeWidget* tree = control<QTreeWidget>(form.get(), "TreeView2");
    EXPECT_FALSE(tree->isHidden());
    EXPECT_TRUE(control<QTreeWidget>(form.get(), "TreeView1")->isHidden());
    QPushButton* count = control<QPushButton>(form.get(), "Command1");

    QTreeWidgetItem* outside = FindDepartmentNode(tree, QStringLiteral("D1"));
    tree->setCurrentItem(outside);
    // setCurrentItem changes the selection but is no click, so the handler is called by hand with
    // the same node. D1 lies outside D2's subtree: the message appears and the count button is
    // disabled.
    form->TreeView2_NodeClick(outside);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("不属于您的部门，无法显示相关人员信息"));
    EXPECT_FALSE(count->isEnabled());

    // The refusal from D1 is cleared so that the empty check below speaks for the click on D3
    // alone.
    dialogs().clear();
    QTreeWidgetItem* below = FindDepartmentNode(tree, QStringLiteral("D3"));
    tree->setCurrentItem(below);
    form->TreeView2_NodeClick(below);
    EXPECT_TRUE(dialogs().messages().isEmpty());
    // click() does nothing on a disabled button, so the test stops here instead of reading a table
    // that was never filled. The count then runs over the form's opening range, 1 January to
    // today, which holds E3's start on 1 February.
    ASSERT_TRUE(count->isEnabled());
    count->click();
    FlexGrid* table = control<FlexGrid>(form.get(), "MSFlexGrid1");
    EXPECT_EQ(column(table, 7), QStringList{"D3"});
    // The one department's lists are filled at once.
    EXPECT_EQ(column(control<FlexGrid>(form.get(), "MSFlexGrid2"), 2), QStringList{"E3"});
}

// Statistics: D1 and D3 each with one woman and one man in post; one unposted and one leaver.
class StatisticsScreen : public ReportScreens {
protected:
    // The loops number the staff S1 to S4: S1 (女) and S2 (男) in D1, S3 (女) and S4 (男) in D3, with
    // 正式工号 1 to 4. U1 has no holding and L1 has a leaving date, so neither belongs to the staff in
    // post.
    void SetUp() override
    {
        ReportScreens::SetUp();
        int n = 0;
        for (const char* d : {"D1", "D3"})
            for (const char* sex : {"女", "男"}) {
                const QString no = QStringLiteral("S%1").arg(++n);
                employee(no, {{QStringLiteral("性别"), QString::fromUtf8(sex)}, {QStringLiteral("正式工号"), QString::number(n)}});
                post(QStringLiteral("P") + no, QString::fromLatin1(d));
                hold(no, QStringLiteral("P") + no, true, QDate(2020, 1, 1));
            }
        employee(QStringLiteral("U1"));
        employee(QStringLiteral("L1"), {{QStringLiteral("离职日期"), QDate(2025, 1, 1)}});
        // 无 is stored between the two real values, so that the education list can show it leaves
        // that entry out and closes the gap.
        for (const char* value : {"本科", "无", "大专"})
            db().exec(QStringLiteral("INSERT INTO 编辑列表信息 (Index_Text, NewAdd_Text) VALUES ('学历', ?)"), {QString::fromUtf8(value)});
    }

    // Ticks the sex condition and picks its 女 choice. The choice counts only while Check1_0 is
    // ticked, which a later test uses to take the condition out again.
    void women(QWidget* form)
    {
        control<QCheckBox>(form, "Check1_0")->setChecked(true);
        control<QRadioButton>(form, "Option2")->setChecked(true);
    }
};

// Tab reads the conditions as they stand, row by row and left to right, each 全选 right after its box.
TEST_F(StatisticsScreen, TabReadsTheConditionsInTheirRows)
{
    auto form = open<frm人事统计信息>();
    QWidget* frame = control<QWidget>(form.get(), "Frame1");
    QStringList boxes;
    QWidget* w = control<QCheckBox>(form.get(), "Check1_0");
    // The focus chain is a ring, so the walk needs limits. It holds widgets of other kinds and
    // from outside the frame, which the filter skips, and names already seen are dropped if the
    // ring comes round. Nineteen boxes are expected, and stopping at twenty lets one extra box
    // show up as a difference.
    for (int i = 0; i < 200 && w && boxes.size() < 20; ++i, w = w->nextInFocusChain())
        if (auto* box = qobject_cast<QCheckBox*>(w); box && frame->isAncestorOf(box) && !boxes.contains(box->objectName()))
            boxes << box->objectName();
    // Rows: 性别 学历 职称 技术等级 | 工种 政治面貌 员工类别 岗位类别 | 年龄 工龄 入司日期范围 不计算兼职岗位.
    EXPECT_EQ(boxes, (QStringList{"Check1_0", "Check1_1", "Check4", "Check1_2", "Check5", "Check1_3", "Check6",
                                  "Check1_4", "Check7", "Check1_5", "Check8", "Check1_7", "Check10", "Check1_9", "Check9",
                                  "Check1_6", "Check1_8", "Check1_10", "Check3"}));
}

// With the conditions panel up, Tab goes round what the panel and the form show, never onto a control
// the panel covers; once it goes, the form's controls are in the Tab order again.
TEST_F(StatisticsScreen, TabNeverStopsUnderTheConditionsPanel)
{
    auto form = open<frm人事统计信息>();
    form->resize(1000, 700);
    form->show();
    form->activateWindow();
    // The window must be active before keys are sent, because QApplication::focusWidget() returns
    // null while no window of the application has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
    auto* panel = control<QWidget>(form.get(), "Picture2");
    auto* conditions = control<QPushButton>(form.get(), "Command6");
    conditions->click();
    ASSERT_TRUE(panel->isVisible());
    control<QCheckBox>(form.get(), "Check1_0")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 80; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        // The focused widget may sit several parents deep, so its rectangle is mapped to the
        // form's coordinates, the ones the panel's geometry is in. A widget outside the panel
        // passes only if the panel's rectangle doesn't hold it whole.
        const QRect at(focus->mapTo(form.get(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(panel->isAncestorOf(focus) || !panel->geometry().contains(at)) << focus->objectName().toStdString();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Escape goes to whichever control has the focus after the 80 tabs and must close the panel
    // from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(panel->isVisible());
    EXPECT_TRUE(conditions->focusPolicy() & Qt::TabFocus);
}

TEST_F(StatisticsScreen, CountsTheTickedDepartmentsWithTheirShares)
{
    auto form = open<frm人事统计信息>();
    EXPECT_TRUE(form->DeptHrRight());
    QListWidget* education = control<QListWidget>(form.get(), "List1");
    // The count is asserted first because item(0) and item(1) are read without a null check.
    ASSERT_EQ(education->count(), 2);
    EXPECT_EQ(education->item(0)->text(), QStringLiteral("本科"));
    EXPECT_EQ(education->item(1)->text(), QStringLiteral("大专"));

    tick(form.get(), QStringLiteral("D1"));
    tick(form.get(), QStringLiteral("D2"));  // D3 follows
    women(form.get());
    click(form.get(), "Command1");
    ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    FlexGrid* roster = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // The 女 condition leaves S1 and S3, whose numbers 1 and 3 the roster shows padded to six
    // digits.
    EXPECT_EQ(column(roster, 3), (QStringList{"000001", "000003"}));
    FlexGrid* counts = control<FlexGrid>(form.get(), "MSFlexGrid2");
    // The counts table has two header rows, titles in row 0 and their parts in row 1. Its
    // departments start at row 2, hence the 2 passed to column() below.
    EXPECT_EQ(counts->TextMatrix(1, 3), QStringLiteral("人数"));
    // The title merged over 人数 and 比例 fits the two columns whole.
    EXPECT_GE(counts->ColWidth(3) + counts->ColWidth(4), counts->textWidthTwips(counts->TextMatrix(0, 3)));
    EXPECT_EQ(column(counts, 1, 2), (QStringList{"部门D1", "部门D3"}));
    // Head counts are of the whole department, not of the staff the condition picks: D1 and D3
    // each have 2 people, of whom 1 is a woman, which gives the 50.00% in column 4. The equal
    // numbers also make the case where merging alike cells would join two departments.
    EXPECT_EQ(column(counts, 2, 2), (QStringList{"2", "2"}));
    EXPECT_FALSE(counts->isMergedWithAbove(3, 2)) << "two departments' head counts stay apart";
    EXPECT_FALSE(counts->MergeCol(2));
    // The rectangle is column, row, width and height in cells: the title in column 2 starts at row
    // 0 and covers both header rows.
    EXPECT_EQ(counts->fixedCellBlock(1, 2), QRect(2, 0, 1, 2));
    EXPECT_EQ(column(counts, 4, 2), (QStringList{"50.00%", "50.00%"}));

    // Leavers: the whole company, one summary line.
    control<QRadioButton>(form.get(), "Option3_2")->click();
    EXPECT_FALSE(control<QTreeWidget>(form.get(), "TreeView1")->isEnabled());
    EXPECT_EQ(control<QCheckBox>(form.get(), "Check1_10")->text(), QStringLiteral("离职日期范围"));
    // The sex condition is taken out so that the leavers are counted without it. L1 is then the
    // only one: 1 of 1 is 100.00%.
    control<QCheckBox>(form.get(), "Check1_0")->setChecked(false);
    click(form.get(), "Command1");
    EXPECT_EQ(column(roster, 1), QStringList{"离职"});
    EXPECT_EQ(counts->TextMatrix(2, 2), QStringLiteral("1"));
    EXPECT_EQ(counts->TextMatrix(2, 4), QStringLiteral("100.00%"));

    // A ticked condition without its value is refused, the results stay.
    control<QCheckBox>(form.get(), "Check1_1")->setChecked(true);
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请在学历列表中选择学历"));
    EXPECT_EQ(column(roster, 1), QStringList{"离职"});
}

TEST_F(StatisticsScreen, WithoutTheRightOnlyTheOwnSubtreeAndStaffInPost)
{
    loginAs(QStringLiteral("D2"), QStringLiteral("Q1"));
    auto form = open<frm人事统计信息>();
    EXPECT_FALSE(form->DeptHrRight());
    EXPECT_FALSE(control<QRadioButton>(form.get(), "Option3_1")->isEnabled());
    EXPECT_FALSE(control<QRadioButton>(form.get(), "Option3_2")->isEnabled());

    // D1 is ticked although it lies outside the subtree. As the only tick it leaves nothing to
    // count, so the message appears; together with D3 it is simply left out.
    tick(form.get(), QStringLiteral("D1"));
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择统计的部门或者你没有的查看勾选部门的权限！"));

    // D1 ticked with D3 inside the subtree: D1 is dropped silently.
    tick(form.get(), QStringLiteral("D3"));
    dialogs().clear();
    click(form.get(), "Command1");
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(column(control<FlexGrid>(form.get(), "MSFlexGrid2"), 1, 2), QStringList{"部门D3"});

    // The company-wide populations are refused in the run too.
    form->按离职人员统计();
    // The run is started directly because its radio button is disabled for this user. D3 is still
    // ticked and was countable a moment ago, so the refusal comes from the population asked for
    // and not from the departments.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择统计的部门或者你没有的查看勾选部门的权限！"));
}

// The conditions panel opens at the form's top left corner, across the form; each condition's list sits
// right under its box.
TEST_F(StatisticsScreen, ConditionListsSitUnderTheirBoxes)
{
    auto form = open<frm人事统计信息>();
    form->resize(1020, 700);
    click(form.get(), "Command6");
    // The panel and its lists get their final places when the layout runs, so events are processed
    // before positions are read.
    QApplication::processEvents();
    QWidget* panel = control<QWidget>(form.get(), "Picture2");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    EXPECT_EQ(panel->width(), form->width());
    // Check1_1 .. Check1_5 over List1 .. List5, Check1_7 over List8, Check1_9 over List7.
    const std::pair<int, int> pairs[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 8}, {9, 7}};
    for (const auto& [box, list] : pairs) {
        auto* check = control<QWidget>(form.get(), QStringLiteral("Check1_%1").arg(box).toUtf8().constData());
        // The byte array behind constData() is a temporary that lives until the end of the full
        // expression, long enough for the lookup.
        auto* values = control<QWidget>(form.get(), QStringLiteral("List%1").arg(list).toUtf8().constData());
        // A box and its list need not share a parent, so both edges are mapped to the form before
        // they are compared. The list may start from 0 to 12 pixels below the box.
        const int checkBottom = check->mapTo(form.get(), QPoint(0, check->height())).y();
        const int listTop = values->mapTo(form.get(), QPoint(0, 0)).y();
        EXPECT_GE(listTop, checkBottom) << "List" << list;
        EXPECT_LE(listTop - checkBottom, 12) << "List" << list << ": a gap above the list";
    }
}

TEST_F(StatisticsScreen, TicksCascadeOnlyWhileTheSwitchIsOn)
{
    auto form = open<frm人事统计信息>();
    QTreeWidget* tree = control<QTreeWidget>(form.get(), "TreeView1");
    QTreeWidgetItem* d3 = FindDepartmentNode(tree, QStringLiteral("D3"));
    tick(form.get(), QStringLiteral("D2"));
    EXPECT_EQ(d3->checkState(0), Qt::Checked);
    // With the switch off, unticking D2 leaves D3 as the earlier cascade set it. The button below
    // still reaches D3, so its work doesn't depend on the cascade.
    control<QCheckBox>(form.get(), "Check2")->setChecked(false);
    tick(form.get(), QStringLiteral("D2"), false);
    EXPECT_EQ(d3->checkState(0), Qt::Checked);

    QPushButton* all = control<QPushButton>(form.get(), "Command2");
    all->click();
    EXPECT_EQ(FindDepartmentNode(tree, QStringLiteral("D1"))->checkState(0), Qt::Checked);
    EXPECT_EQ(all->text(), QStringLiteral("全部不选"));
    all->click();
    EXPECT_EQ(d3->checkState(0), Qt::Unchecked);
    EXPECT_EQ(all->text(), QStringLiteral("选择全部"));
}

TEST_F(StatisticsScreen, PrintsAndExportsTheRoster)
{
    auto form = open<frm人事统计信息>();
    tick(form.get(), QStringLiteral("D1"));
    click(form.get(), "Command1");
    // The header and D1's two people, S1 and S2; the two 正式 on the printed page below match these
    // rows.
    ASSERT_EQ(control<FlexGrid>(form.get(), "MSFlexGrid1")->Rows(), 3);

    const QString pdf = dir_.filePath(QStringLiteral("roster.pdf"));
    Printer::Current().setPdfOutput(pdf);
    // The answer is queued before the click, since the question comes up while the click is still
    // running.
    dialogs().answer(MsgResult::No);  // a roster wider than the paper is printed as it is
    click(form.get(), "Command3");
    // Printer::Current() is shared, so the PDF path is cleared again before a later print could
    // write to the same file.
    Printer::Current().setPdfOutput(QString());
    const PdfDocument doc = ReadPdf(pdf);
    ASSERT_GE(doc.pageCount(), 1);
    EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("人事信息统计")));
    // The roster is wider than the paper and printed centred: its middle columns show.
    EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("性别"))) << doc.pages[0].toStdString();
    EXPECT_EQ(doc.pages[0].count(QStringLiteral("正式")), 2) << doc.pages[0].toStdString();

    click(form.get(), "Command5");
    const XlsxWorkbook book = exportAndRead(form.get(), QStringLiteral("名册.xlsx"));
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("人事统计信息列表")});
    EXPECT_EQ(book.text(QStringLiteral("A1")), QStringLiteral("人事统计信息列表"));
    bool found = false;
    // The name may stand in whichever cell the column layout gives it, so the cells are searched
    // instead of naming one.
    for (const auto& [ref, cell] : book.cells)
        found = found || cell.value == QStringLiteral("员工S2");
    EXPECT_TRUE(found);
}

// Reminders: probation ends in D1 and D3, contracts in D1.
class ReminderScreen : public ReportScreens {
protected:
    // Probation ends in 3 days for all five, inside the 10-day setting. A2 is entered before A1,
    // so a listing in order of entry would differ from the one by staff number that the tests
    // expect.
    void SetUp() override
    {
        ReportScreens::SetUp();
        setting(QStringLiteral("转正提醒"), QStringLiteral("10"));
        setting(QStringLiteral("合同到期提醒"), QStringLiteral("30"));
        const struct {
            const char* no;
            const char* dept;
        } staff[] = {{"A2", "D1"}, {"A1", "D1"}, {"C1", "D3"}, {"C2", "D3"}, {"C3", "D3"}};
        for (const auto& s : staff) {
            const QString no = QString::fromLatin1(s.no);
            employee(no, {{QStringLiteral("试用期截止日期"), today().addDays(3)}});
            post(QStringLiteral("P") + no, QString::fromLatin1(s.dept));
            hold(no, QStringLiteral("P") + no, true, QDate(2020, 1, 1));
        }
        // A1 gets HT1 ending tomorrow and A2 gets HT2 ending the day after, both inside the 30-day
        // setting. Each contract number thus points to one employee.
        int n = 0;
        for (const char* no : {"A1", "A2"})
            db().exec(QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, 劳动合同类型, 通过) "
                                     "VALUES (?, ?, ?, ?, ?, '固定期限', 1)"),
                      {QStringLiteral("HT%1").arg(++n), QString::fromLatin1(no), QDate(2024, 1, 1), today().addDays(n),
                       QDate(2024, 1, 1)});
    }

    // Picks the category by its exact text and calls the click handler directly. The departments
    // must be ticked beforehand, as the listing is made during this call.
    void run(frm人事信息提醒* form, const QString& category)
    {
        QTreeWidget* kinds = control<QTreeWidget>(form, "TreeView2");
        const QList<QTreeWidgetItem*> found = kinds->findItems(category, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        form->TreeView2_NodeClick(found.first());
    }
};

TEST_F(ReminderScreen, NumbersRowsAcrossTheTickedDepartments)
{
    auto form = open<frm人事信息提醒>();
    tick(form.get(), QStringLiteral("D1"));
    tick(form.get(), QStringLiteral("D2"));  // reaches D3
    run(form.get(), QStringLiteral("转正提醒"));
    FlexGrid* grid = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // Numbering goes on from one department to the next: A1 and A2 of D1 take 1 and 2, and D3's
    // three people follow with 3 to 5.
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(column(grid, 2), (QStringList{"A1", "A2", "C1", "C2", "C3"}));
    EXPECT_EQ(control<QLineEdit>(form.get(), "Text1")->text(), QStringLiteral("10"));
    EXPECT_EQ(control<QLabel>(form.get(), "Label5")->text(), QStringLiteral("转正提醒"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Panel5"))->text(), QStringLiteral("统计完成!"));

    click(form.get(), "Label6");
    const XlsxWorkbook book = exportAndRead(form.get(), QStringLiteral("提醒.xlsx"));
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("转正提醒列表")});
    EXPECT_EQ(book.text(QStringLiteral("A2")), QStringLiteral("统计日期：2026-03-15"));
}

TEST_F(ReminderScreen, ASortedContractRowOpensItsOwnEmployeesContract)
{
    std::vector<ContractRequest> opened;
    // The lambda stands in for the contract window and records what it would be asked to open. It
    // holds a reference to the local vector, so it is removed at the end of the test.
    ReminderContractOpener() = [&](const ContractRequest& r) { opened.push_back(r); };
    auto form = open<frm人事信息提醒>();
    tick(form.get(), QStringLiteral("D1"));
    run(form.get(), QStringLiteral("合同到期提醒"));
    FlexGrid* grid = control<FlexGrid>(form.get(), "MSFlexGrid1");
    ASSERT_EQ(grid->Cols(), 15);
    EXPECT_EQ(column(grid, 2), (QStringList{"A1", "A2"}));

    // A double-click on the header of 工号: ascending (no change), then descending.
    grid->Refresh();
    QHeaderView* header = grid->horizontalHeader();
    // Five pixels inside the section keeps the click on the title and off its edge, where a header
    // handles resizing.
    const QPoint onStaffNo(header->sectionViewportPosition(2) + 5, 5);
    // A double-click is a click, then the double-click.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onStaffNo);
        emit header->sectionDoubleClicked(2);
    }
    // The second double-click turns the order round while column 0 still counts 1, 2 from the top.
    // Sorting from the header must open no contract either.
    EXPECT_EQ(column(grid, 2), (QStringList{"A2", "A1"}));
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "2"}));
    EXPECT_TRUE(opened.empty());

    // The first row is now A2's: its contract opens.
    grid->Refresh();
    // The header isn't part of the model, so model row 0 is the grid's row 1, the first listed
    // person.
    const QModelIndex first = grid->model()->index(0, 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    emit grid->doubleClicked(first);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].staffNo, QStringLiteral("A2"));
    // HT2 is A2's contract. A lookup by the row's place before the sort would have given A1 and
    // HT1.
    EXPECT_EQ(opened[0].contractNo, QStringLiteral("HT2"));
    EXPECT_EQ(opened[0].name, QStringLiteral("员工A2"));
    EXPECT_EQ(opened[0].category, QStringLiteral("正式工"));
    ReminderContractOpener() = nullptr;
}

TEST_F(ReminderScreen, WithoutTheRightOnlyTheOwnDepartmentIsShown)
{
    loginAs(QStringLiteral("D2"), QStringLiteral("Q1"));
    auto form = open<frm人事信息提醒>();
    QTreeWidget* tree = control<QTreeWidget>(form.get(), "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("D2 部门D2"));
    // D3 lies below D2 but isn't shown: without the right this screen is limited to the one
    // department, where the other two screens accept the whole subtree.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(control<QTreeWidget>(form.get(), "TreeView2")->topLevelItemCount(), 4);

    // The post's own '人事' right (HrAuditRight) shows every department.
    hrRight(QStringLiteral("D2"), QStringLiteral("Q1"));
    // The login is repeated and a second form opened after the right is granted, so that this form
    // starts with it.
    loginAs(QStringLiteral("D2"), QStringLiteral("Q1"));
    auto full = open<frm人事信息提醒>();
    EXPECT_TRUE(FindDepartmentNode(control<QTreeWidget>(full.get(), "TreeView1"), QStringLiteral("D1")));
}

} // namespace
