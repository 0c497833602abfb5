// The two rule screens driven through their controls offscreen.
#include "SchedScreenFixture.h"

#include "output/screens/ExcelExport.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/screens/ShiftRuleScreens.h"
#include "shell/MenuCommands.h"
#include "shell/screens/TreeHelpers.h"
#include "support/TabWalk.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Drives two shift rule forms through their named controls and checks the grids, messages and
// database rows that result. The first form stores a rule for each chosen employee, lays it over a
// month, saves the days and carries the rule into the next month; the second carries the month of
// a whole department. RuleScreensTest fills the database before each test, and its click helpers
// set the current cell before emitting the signal the form listens to. The order of presses
// matters: department, post category, employees, rule and its save, then the month.
// everyDepartment is the scope for rows saved directly, without a form.
SchedulingScope everyDepartment()
{
    SchedulingScope s;
    s.kind = SchedulingScope::Kind::AllDepartments;
    return s;
}

// Category C1 has time slots for shifts A and N only. Shift B is defined without a slot, which
// leaves one shift that can still be added to the legend. E1 and E2 hold separate posts, and the
// department's list shows both.
class RuleScreensTest : public SchedTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the statements below add to its database.
        SchedTest::SetUp();
        // This row gives the user the scheduling right. Without it both forms open with a refusal
        // message and their saves are turned down.
        db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('排班设置', 'D1', '0001')"));
        // The employee list is filled by ticked post categories, so one has to exist for List7 to
        // offer a first item.
        db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '普通')"));
        category(QStringLiteral("C1"));
        shift("A", "08:00:00", "16:00:00", 0, 255);
        shift("N", "22:00:00", "06:00:00", 1, 65280);
        shift("B", "09:00:00", "17:00:00", 0, 255);
        // B is left out here on purpose: the time slot test counts on it being the only shift
        // missing from the legend.
        for (const char* code : {"A", "N"}) {
            const auto s = db().row(QStringLiteral("SELECT * FROM 班次设置 WHERE 班次代号 = ?"), {QString::fromUtf8(code)});
            // Shifts keep their times with seconds and slots without, so "08:00:00" is cut to
            // "08:00" before it is stored.
            const qint64 id = slot(QStringLiteral("C1"), s->text(u"上班时间").left(5), s->text(u"下班时间").left(5),
                                   static_cast<int>(s->integer(u"间隔天数")));
            // slot() is not given a code, so the shift's code and name are written afterwards. The
            // legend finds a slot's shift by this code.
            db().exec(QStringLiteral("UPDATE 班组时间段设置 SET 班次代号 = ?, 班次名称 = ? WHERE ID = ?"),
                      {QString::fromUtf8(code), s->text(u"班次名称"), id});
        }
        post(QStringLiteral("P2"), QStringLiteral("D1"));
        employee(QStringLiteral("E1"));
        employee(QStringLiteral("E2"));
        hold(QStringLiteral("E1"), QStringLiteral("P1"));
        hold(QStringLiteral("E2"), QStringLiteral("P2"));
    }
    // An offset of 1 means the shift ends on the day after it starts, as with N from 22:00 to
    // 06:00. The name is the code with 班 before it, which is what tooltips and tree items are
    // compared with.
    void shift(const char* code, const char* on, const char* off, int offset, qint64 colour)
    {
        db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 颜色, 起始日期) "
                                 "VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
                  {QString::fromUtf8(code), QStringLiteral("班") + QString::fromUtf8(code), QString::fromUtf8(on),
                   QString::fromUtf8(off), offset, colour, QDate(2024, 1, 1)});
    }
    // Emits the signal directly instead of sending a mouse event, so the tree's current item stays
    // as it was. A failed ASSERT leaves only this helper; the calling test goes on.
    static void clickNode(QWidget* form, const char* tree, const QString& key)
    {
        auto* t = control<QTreeWidget>(form, tree);
        QTreeWidgetItem* node = FindNodeByKey(t, key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        emit t->itemClicked(node, 0);
    }
    // Click carries no arguments, so row and column must be set before it is emitted, or the form
    // would act on the previous cell.
    static void clickCell(QWidget* form, const char* grid, int row, int col)
    {
        auto* g = control<FlexGrid>(form, grid);
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }
    static QString cell(QWidget* form, const char* grid, int row, int col)
    {
        return control<FlexGrid>(form, grid)->TextMatrix(row, col);
    }
    // Dates are stored as text such as 20241215, so the prefix 202412 matches one month. Rest days
    // have no row, which makes this a count of working days.
    int rowsIn(const QString& monthPrefix, const QString& staffNo)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = ? AND 日期 LIKE ?"),
                     {staffNo, monthPrefix + u'%'});
    }
};

TEST_F(RuleScreensTest, RuleScreenMainPath)
{
    frm按人员排班设置 form;
    // With the right in place, opening the form says nothing. This is the counterpart of the
    // refusal seen when the right is missing.
    EXPECT_TRUE(dialogs().messages().isEmpty());
    clickNode(&form, "TreeView1", QStringLiteral("$D1"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("D1 部门D1"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text5")->text(), QStringLiteral("类别C1"));
    // Four rows are the header, the rest code 01, A and N. Rest therefore sits in row 1 and A in
    // row 2, which the stamping below relies on.
    EXPECT_EQ(control<FlexGrid>(&form, "MSFlexGrid3")->Rows(), 4);
    EXPECT_EQ(cell(&form, "MSFlexGrid3", 1, 2), QStringLiteral("01"));

    auto* list1 = control<QListWidget>(&form, "List1");
    auto* list2 = control<QListWidget>(&form, "List2");
    control<QListWidget>(&form, "List7")->item(0)->setCheckState(Qt::Checked);
    // Label7 acts as a link: it lists the employees of the ticked categories in List1, and
    // Command3 then puts them all into List2 while List1 keeps them.
    click(&form, "Label7");
    ASSERT_EQ(list1->count(), 2);
    click(&form, "Command3");
    EXPECT_EQ(list2->count(), 2);
    click(&form, "Label7");
    click(&form, "Command3");  // both are chosen already
    EXPECT_EQ(list2->count(), 2);
    EXPECT_EQ(list1->count(), 2);

    // Stamp A into cell 1 and rest into cell 2.
    control<FlexGrid>(&form, "MSFlexGrid3")->setRow(2);
    // A click in the rule grid writes the code of the legend's current row into the clicked cell,
    // so the legend row has to be chosen first.
    clickCell(&form, "MSFlexGrid2", 1, 1);
    control<FlexGrid>(&form, "MSFlexGrid3")->setRow(1);
    clickCell(&form, "MSFlexGrid2", 1, 2);
    EXPECT_EQ(cell(&form, "MSFlexGrid2", 1, 1), QStringLiteral("A"));
    EXPECT_EQ(cell(&form, "MSFlexGrid2", 1, 2), QStringLiteral("01"));
    EXPECT_EQ(form.legend().tooltip(cell(&form, "MSFlexGrid2", 1, 1)), QStringLiteral("班A 08:00-16:00"));

    // Laying the month works from stored rules, not from the cells just stamped, so it is refused
    // until Command14 has saved "A,01".
    click(&form, "Command8");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("选中的员工中存在未设置班次规则，请先保存设置班次规则！"));
    click(&form, "Command14");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("班次规则设置成功！"));
    // One open row for each of the two employees; a rule without an end date is the live one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置 WHERE 班次规则 = 'A,01' AND 终止日期 IS NULL")), 2);

    // A date in the middle of the month selects the whole month. December is chosen so that the
    // following month also crosses into a new year.
    control<QDateEdit>(&form, "DTPicker1")->setDate(QDate(2024, 12, 15));
    EXPECT_EQ(control<QLabel>(&form, "Label9")->text(), QStringLiteral("2024-12-01至2024-12-31"));
    EXPECT_EQ(control<QLabel>(&form, "Label10")->text(), QStringLiteral("2025-01-01至2025-01-31"));
    // 1 December 2024 was a Sunday. Row 0 holds weekdays and the day codes begin in row 2, below
    // two header rows.
    EXPECT_EQ(cell(&form, "MSFlexGrid1", 0, 1), QStringLiteral("周日"));
    click(&form, "Command8");
    EXPECT_EQ(cell(&form, "MSFlexGrid1", 2, 1), QStringLiteral("A"));
    EXPECT_EQ(cell(&form, "MSFlexGrid1", 2, 2), QStringLiteral("01"));
    // The rule has two codes, so odd days get A and even days 01. Day 31 is odd and ends the month
    // on A.
    EXPECT_EQ(cell(&form, "MSFlexGrid1", 2, 31), QStringLiteral("A"));
    click(&form, "Command11");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("排班设置成功！"));
    // Of 31 days, 16 are odd and carry A. The 15 rest days are not stored.
    EXPECT_EQ(rowsIn(QStringLiteral("202412"), QStringLiteral("E1")), 16);
    EXPECT_EQ(rowsIn(QStringLiteral("202412"), QStringLiteral("E2")), 16);

    click(&form, "Command15");
    // isHidden is asked rather than isVisible because the form itself is never shown here, and a
    // child of an unshown window is never visible.
    EXPECT_FALSE(control<QGroupBox>(&form, "Frame5")->isHidden());
    // Both months' grids show "序" once over their two header rows.
    for (const char* grid : {"MSFlexGrid1", "MSFlexGrid4"})
        EXPECT_EQ(control<FlexGrid>(&form, grid)->fixedCellBlock(1, 0), QRect(0, 0, 1, 2)) << grid;
    click(&form, "Command10");
    EXPECT_EQ(cell(&form, "MSFlexGrid4", 2, 1), QStringLiteral("01"));  // the month ended on the rule's first code
    EXPECT_EQ(cell(&form, "MSFlexGrid4", 2, 2), QStringLiteral("A"));
    click(&form, "Command16");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("结转排班设置成功！"));
    // January starts on 01, so A falls on the 15 even days from the 2nd to the 30th.
    EXPECT_EQ(rowsIn(QStringLiteral("202501"), QStringLiteral("E1")), 15);
    // The first working day after the carry is 2 January, and its start is stored as the date and
    // the shift's time together.
    EXPECT_EQ(text(QStringLiteral("SELECT 上班时间 FROM 员工工作时间表 WHERE 工号 = 'E2' AND 日期 = '20250102'")),
              QStringLiteral("20250102 08:00"));
    click(&form, "Command17");
    EXPECT_TRUE(control<QGroupBox>(&form, "Frame5")->isHidden());

    // A rule that the month's end does not match empties the next month and says so.
    control<FlexGrid>(&form, "MSFlexGrid1")->setTextMatrix(2, 31, QStringLiteral("N"));
    // Day 31 now holds N, which is no part of the rule "A,01", so no start of the rule matches the
    // month's end.
    click(&form, "Command10");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("未匹配到上月设置的规则，请核对数据！"));
    EXPECT_EQ(cell(&form, "MSFlexGrid4", 2, 1), QString());

    // Showing a chosen employee: his rule and his month, "01" on days without a row; the changed day
    // not saved is asked about first.
    list2->setCurrentRow(0);
    // setCurrentRow alone does not emit itemClicked, so the signal is sent by hand once the row is
    // set.
    emit list2->itemClicked(list2->item(0));
    EXPECT_EQ(dialogs().lastMessage(), kReopenPersonMonthQuestion);
    EXPECT_EQ(cell(&form, "MSFlexGrid1", 2, 1), QStringLiteral("A"));
    EXPECT_EQ(cell(&form, "MSFlexGrid1", 2, 2), QStringLiteral("01"));
    // Removing the shown employee from the chosen list also clears both grids, so his codes do not
    // stay behind for the one who remains.
    click(&form, "Command4");
    EXPECT_EQ(list2->count(), 1);
    EXPECT_EQ(cell(&form, "MSFlexGrid2", 1, 1), QString());
    EXPECT_EQ(cell(&form, "MSFlexGrid1", 2, 1), QString());
}

// Showing another chosen employee over a stamped rule cell or a changed day of the month asks first,
// naming which: 否 keeps the input and the employee it was started on, 是 shows the clicked employee.
// Nothing changed, nothing asked.
TEST_F(RuleScreensTest, ShowingAnotherEmployeeOverUnsavedInputAsksFirst)
{
    // The row is where the codes stand: 1 in the rule grid under a single header row, 2 in the
    // month grid under weekday and day number.
    struct Case {
        const char* grid;
        int row;
        QString question;
    };
    for (const Case& c : {Case{"MSFlexGrid2", 1, kReopenRuleQuestion}, Case{"MSFlexGrid1", 2, kReopenPersonMonthQuestion}}) {
        SCOPED_TRACE(c.grid);
        // Each case gets a new form, so input left in one grid cannot raise the question for the
        // other.
        frm按人员排班设置 form;
        clickNode(&form, "TreeView1", QStringLiteral("$D1"));
        control<QListWidget>(&form, "List7")->item(0)->setCheckState(Qt::Checked);
        click(&form, "Label7");
        click(&form, "Command3");
        auto* list2 = control<QListWidget>(&form, "List2");
        ASSERT_EQ(list2->count(), 2);
        // Moves the current row before the signal, as a real click does. The form has to move it
        // back when the answer is 否.
        const auto show = [&](int row) {
            list2->setCurrentRow(row);
            emit list2->itemClicked(list2->item(row));
        };
        show(0);
        // Neither employee has a rule or schedule rows in this test, so the value read for the
        // first also holds for the second after the switch.
        const QString stored = cell(&form, c.grid, c.row, 1);
        control<FlexGrid>(&form, c.grid)->setTextMatrix(c.row, 1, QStringLiteral("N"));
        dialogs().clear();
        dialogs().answer(MsgResult::No);
        show(1);
        // Compares the whole list of messages, so a second question or one about the wrong grid
        // would fail too.
        EXPECT_EQ(dialogs().messages(), QStringList{c.question});
        EXPECT_EQ(cell(&form, c.grid, c.row, 1), QStringLiteral("N"));
        // The selection returns to the first employee. Otherwise the kept input would appear to
        // belong to the person who was clicked.
        EXPECT_EQ(list2->currentRow(), 0);

        dialogs().answer(MsgResult::Yes);
        show(1);
        EXPECT_EQ(cell(&form, c.grid, c.row, 1), stored);
        dialogs().clear();
        // The earlier 是 dropped the changed cell, so going back finds nothing unsaved and asks
        // nothing.
        show(0);
        EXPECT_TRUE(dialogs().messages().isEmpty());
    }
}

TEST_F(RuleScreensTest, RuleScreenTimeSlots)
{
    frm按人员排班设置 form;
    // No department is chosen yet, and so no category is known to which slots could be added.
    click(&form, "Command9");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("尚未设置班组类别，请设置！"));
    clickNode(&form, "TreeView1", QStringLiteral("$D1"));
    click(&form, "Command12");
    auto* shifts = control<QTreeWidget>(&form, "TreeView2");
    // The tree offers all three shifts, including A and N, which the legend already has.
    ASSERT_EQ(shifts->topLevelItemCount(), 3);
    EXPECT_EQ(shifts->topLevelItem(0)->text(0), QStringLiteral("A 班A      [08:00-16:00]"));
    for (int i = 0; i < 3; ++i)
        shifts->topLevelItem(i)->setCheckState(0, Qt::Checked);
    click(&form, "Command9");
    auto* legend = control<FlexGrid>(&form, "MSFlexGrid3");
    ASSERT_EQ(legend->Rows(), 5);  // rest, A, B, N: B added once
    EXPECT_EQ(legend->TextMatrix(3, 2), QStringLiteral("B"));

    // 班次终止 ends the current row's slot; on the rest row it does nothing.
    clickCell(&form, "MSFlexGrid3", 1, 2);
    // The rest row has no time slot behind it, so there is nothing to end and the button is
    // switched off.
    EXPECT_FALSE(control<QPushButton>(&form, "Command7")->isEnabled());
    clickCell(&form, "MSFlexGrid3", 3, 2);
    EXPECT_TRUE(control<QPushButton>(&form, "Command7")->isEnabled());
    click(&form, "Command7");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("确定要终止该时间段的班次吗？"));
    // The question is followed by the slot's end, and the legend is read again: header, rest, A
    // and N remain.
    EXPECT_EQ(legend->Rows(), 4);
    EXPECT_EQ(form.legend().find(QStringLiteral("B")), nullptr);
}

TEST_F(RuleScreensTest, CarryScreenMainPath)
{
    ScheduleSave may;
    may.deptCode = QStringLiteral("D1");
    may.categoryCode = QStringLiteral("C1");
    may.first = QDate(2024, 5, 1);
    may.last = QDate(2024, 5, 31);
    // A line is the staff number, the name and one code for each day. E1 alternates and ends day
    // 31 on A; E2 works N throughout.
    may.lines = {{QStringLiteral("E1"), {}, LayRule({QStringLiteral("A"), QStringLiteral("01")}, 31)},
                 {QStringLiteral("E2"), {}, QStringList(31, QStringLiteral("N"))}};
    // The empty map stands for the rules shown before the save, since E1 has none yet. The carry
    // needs these rules as well as the saved days.
    SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), {QStringLiteral("E1")}, {}, QStringLiteral("A,01"),
                  QStringLiteral("T001"), QDate(2024, 5, 1));
    SaveShiftRule(db(), everyDepartment(), QStringLiteral("D1"), {QStringLiteral("E2")}, {}, QStringLiteral("N"),
                  QStringLiteral("T001"), QDate(2024, 5, 1));
    SaveScheduleRange(db(), everyDepartment(), LoadShiftLegend(db(), QStringLiteral("C1"), {}, QDate(2024, 5, 1)), may);

    frm按人员排班结转 form;
    EXPECT_EQ(control<QLabel>(&form, "Label3")->text(), QStringLiteral("2024-05-01至2024-05-31"));
    clickNode(&form, "TreeView1", QStringLiteral("$D1"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text2")->text(), QStringLiteral("类别C1"));
    click(&form, "Command1");
    auto* overview = control<FlexGrid>(&form, "MSFlexGrid1");
    // Two header rows and one row for each employee, so E1 is in row 2 and E2 in row 3.
    ASSERT_EQ(overview->Rows(), 4);
    // Three leading columns, 31 days and the rule at the end. Day d therefore stands in column 2 +
    // d, and the rule in column 34.
    EXPECT_EQ(overview->Cols(), 3 + 31 + 1);
    EXPECT_EQ(overview->TextMatrix(2, 0), QStringLiteral("2"));
    EXPECT_EQ(overview->TextMatrix(2, 1), QStringLiteral("E1"));
    EXPECT_EQ(overview->TextMatrix(2, 3), QStringLiteral("A"));
    // The cell takes the colour stored with shift A.
    EXPECT_EQ(overview->cellBackColorAt(2, 3), 255u);
    EXPECT_EQ(overview->TextMatrix(2, 4), QStringLiteral("01"));
    EXPECT_EQ(overview->TextMatrix(3, 34), QStringLiteral("N"));
    // 序 and 班次规则 stand once over both header rows; a day keeps its weekday above its number.
    for (const int c : {0, 34})
        EXPECT_EQ(overview->fixedCellBlock(1, c), QRect(c, 0, 1, 2)) << c;
    EXPECT_EQ(overview->fixedCellBlock(1, 3), QRect(3, 1, 1, 1));
    // Adding the same department again must not list its employees twice.
    click(&form, "Command1");
    EXPECT_EQ(overview->Rows(), 4);

    click(&form, "Command3");
    EXPECT_FALSE(control<QGroupBox>(&form, "Frame2")->isHidden());
    // While the next month's frame is open, the buttons that could change the month it is carried
    // from are switched off. Closing the frame gives them back.
    for (const char* b : {"Command1", "Command3", "Command7", "Command8"})
        EXPECT_FALSE(control<QPushButton>(&form, b)->isEnabled()) << b;
    click(&form, "Command2");
    auto* next = control<FlexGrid>(&form, "MSFlexGrid2");
    ASSERT_EQ(next->Rows(), 4);
    // E1's May ended on A, the first code of "A,01", so June begins with the second.
    EXPECT_EQ(next->TextMatrix(2, 3), QStringLiteral("01"));
    EXPECT_EQ(next->TextMatrix(2, 4), QStringLiteral("A"));
    // Column 3 + 29 is 30 June, the last day of the carried month.
    EXPECT_EQ(next->TextMatrix(3, 3 + 29), QStringLiteral("N"));
    click(&form, "Command4");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("结转排班设置成功！"));
    // E1 works the 15 even days of June, while E2, whose rule is the single code N, works all 30.
    EXPECT_EQ(rowsIn(QStringLiteral("202406"), QStringLiteral("E1")), 15);
    EXPECT_EQ(rowsIn(QStringLiteral("202406"), QStringLiteral("E2")), 30);
    // The night shift of 30 June ends on 1 July, so the end date has to roll over into the next
    // month.
    EXPECT_EQ(text(QStringLiteral("SELECT 下班时间 FROM 员工工作时间表 WHERE 工号 = 'E2' AND 日期 = '20240630'")),
              QStringLiteral("20240701 06:00"));
    click(&form, "Command5");
    EXPECT_TRUE(control<QGroupBox>(&form, "Frame2")->isHidden());
    EXPECT_TRUE(control<QPushButton>(&form, "Command1")->isEnabled());

    // An employee whose month end matches no start of his rule is named, not carried.
    overview->setTextMatrix(3, 3 + 30, QStringLiteral("A"));
    click(&form, "Command3");
    click(&form, "Command2");
    // Only E1 is left below the two header rows. E2's May now ends on A, which his rule N does not
    // contain.
    EXPECT_EQ(next->Rows(), 3);
    EXPECT_EQ(form.leftOut(), QStringList{QStringLiteral("E2 员工E2")});
    click(&form, "Command5");

    click(&form, "Command7");
    ASSERT_TRUE(IsLoaded<frmToExcel>());
    EXPECT_EQ(DefaultInstance<frmToExcel>()->Tag(), QStringLiteral("2024-05-01至2024-05-31"));
    EXPECT_EQ(DefaultInstance<frmToExcel>()->Text1(2)->text(), QStringLiteral("员工排班一览表"));
    // The export form is a default instance that outlives the press, so it is deleted here and not
    // left loaded for later tests.
    delete DefaultInstance<frmToExcel>();
}

TEST_F(RuleScreensTest, UserWithoutRightOrClerkEntryIsReadOnly)
{
    // Takes away the right that SetUp granted. Both forms still open and show data.
    db().exec(QStringLiteral("DELETE FROM 专项审核权限表"));
    {
        frm按人员排班结转 form;
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
        // The department is filled in without a click on the tree.
        EXPECT_EQ(control<QLineEdit>(&form, "Text1")->text(), QStringLiteral("部门D1"));
        EXPECT_TRUE(control<QPushButton>(&form, "Command9")->isHidden());
        EXPECT_FALSE(control<QPushButton>(&form, "Command4")->isEnabled());
        // Closing the next month's frame stores nothing, so its button stays enabled while the
        // save button does not.
        EXPECT_TRUE(control<QPushButton>(&form, "Command5")->isEnabled());
        // The legend object holds A and N only; the rest code is added by the grid and is not one
        // of its rows.
        EXPECT_EQ(form.legend().rows.size(), 2u);
    }
    dialogs().clear();
    frm按人员排班设置 form;
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    EXPECT_EQ(control<QLineEdit>(&form, "Text5")->text(), QStringLiteral("类别C1"));
    control<QListWidget>(&form, "List7")->item(0)->setCheckState(Qt::Checked);
    click(&form, "Label7");
    click(&form, "Command3");
    ASSERT_EQ(control<QListWidget>(&form, "List2")->count(), 2);
    control<FlexGrid>(&form, "MSFlexGrid3")->setRow(2);
    clickCell(&form, "MSFlexGrid2", 1, 1);
    // Employees can be chosen and cells stamped without the right. It is the save that refuses,
    // and the count below shows that no rule was written.
    click(&form, "Command14");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班次规则设置")), 0);
}

// A press that needs a department, a category, chosen employees or a time slot names what is missing.
TEST_F(RuleScreensTest, PressesWithoutAChoiceSaySo)
{
    {
        frm按人员排班结转 form;
        click(&form, "Command1");
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择部门！"));
    }
    frm按人员排班设置 form;
    // Each press needs something different that is absent on a newly opened form: a department,
    // chosen employees or a slot.
    const struct {
        const char* button;
        const char16_t* message;
    } cases[] = {{"Label7", u"请选择部门！"}, {"Command11", u"尚未选择员工！"}, {"Command7", u"请选择要终止的班次！"}};
    for (const auto& c : cases) {
        dialogs().clear();
        click(&form, c.button);
        EXPECT_EQ(dialogs().lastMessage(), QString::fromUtf16(c.message)) << c.button;
    }
    clickNode(&form, "TreeView1", QStringLiteral("$D1"));
    dialogs().clear();
    // A department is now chosen, so the same press gets as far as the next check, the ticked post
    // category.
    click(&form, "Label7");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择岗位类别！"));
    control<FlexGrid>(&form, "MSFlexGrid3")->setRow(1);  // the rest row heads the list
    dialogs().clear();
    click(&form, "Command7");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择要终止的班次！"));
}

TEST_F(RuleScreensTest, OpenedByTheirNames)
{
    RegisterShiftRuleScreens();
    for (const char* name : {"frm按人员排班设置", "frm按人员排班结转", "按人员排班设置", "按人员排班结转"})
        EXPECT_TRUE(HasMenuCommand(QString::fromUtf8(name))) << name;
    // Counts instead of asking for one entry, so a form that is missing or listed twice is
    // noticed.
    int listed = 0;
    for (const UnreachableScreen& s : UnreachableScreens())
        if (s.topMenu == QStringLiteral("排班管理") && s.screenName.startsWith(QStringLiteral("frm按人员排班")))
            ++listed;
    EXPECT_EQ(listed, 2);
    // Running the command by name opens the form's default instance, which is why it is deleted
    // afterwards.
    ASSERT_TRUE(RunMenuCommand(QStringLiteral("frm按人员排班结转")));
    ASSERT_TRUE(IsLoaded<frm按人员排班结转>());
    delete DefaultInstance<frm按人员排班结转>();
}

// Tab goes down each list's column, its caption's box or link first, and over a grid's buttons before the
// grid, as the screen is seen.
TEST_F(RuleScreensTest, RuleScreenIsTabbedInTheOrderSeen)
{
    frm按人员排班设置 form;
    form.resize(1280, 960);
    // Tab passes over hidden widgets, so the form has to be shown, and large enough to lay out its
    // columns, before the walk.
    form.show();
    // The starting box plus 22 steps gives the 23 names listed.
    EXPECT_EQ(TabWalk(control<QWidget>(&form, "Text1"), 22),
              (QStringList{"Text1", "Command1", "Check1", "List7", "Label7", "List1", "Command2", "Command3", "Command4",
                           "Command5", "Label6", "List2", "Text5", "DTPicker1", "Command7", "Command12", "MSFlexGrid3",
                           "Command14", "MSFlexGrid2", "Command8", "Command11", "Command15", "MSFlexGrid1"}));
}

} // namespace
