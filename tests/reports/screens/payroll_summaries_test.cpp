// The payroll summaries: the payslip reader, the five reports' lines, the payroll scope and the screens.
#include "grid_text.h"
#include "ReportsScreenFixture.h"
#include "PayslipFixture.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "output/screens/ExcelExport.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "reports/screens/PayItemPicker.h"
#include "reports/PayrollSummaries.h"
#include "reports/screens/PayrollSummaryScreens.h"
#include "reports/PayslipPivot.h"
#include "reports/ReportScope.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"
#include "shell/screens/TreeHelpers.h"
#include "support/UserSwitch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Fixture for the payroll summary tests. The pay report fixture supplies the database and
// payslips; this class adds two sets of helpers. One builds a PayrollRun, so that a report can be
// called without a screen. The other opens a form and works its trees, date boxes and status bar
// through control names, as a user would. Expected amounts throughout are sums over the fixture's
// payslips plus whatever rows a test adds first.
class PayrollSummaries : public PayReportTest {
protected:
    // Leaving out the end date gives a run of one month: a null `to` is replaced by `from`. The
    // last field stays unset, and tests that compare the pivot methods set r.method on the
    // returned run.
    static PayrollRun run(const QStringList& depts, const QStringList& codes, const QDate& from, const QDate& to = {})
    {
        return {depts, items(codes), from, to.isValid() ? to : from, std::nullopt};
    }
    static const QStringList& bothDepartments()
    {
        static const QStringList d{QStringLiteral("11"), QStringLiteral("12")};
        return d;
    }
    static const QStringList& twoItems()
    {
        static const QStringList i{QStringLiteral("001"), QStringLiteral("002")};
        return i;
    }
    // The departments given and more new ones (prefix000 ..., under company 1) than a statement binds as
    // values.
    QStringList withManyDepartments(QStringList depts, const QString& prefix)
    {
        // One more than the limit is added, so the list is over it even when `depts` comes in
        // empty. The number is padded to three digits, so prefix Y gives Y000, Y001 and so on,
        // apart from the fixture's numeric codes. The new departments get no payslips, so a report
        // over the longer list must show the same lines as over the given departments alone.
        for (int i = 0; i < kMaxBoundDepartments + 1; ++i) {
            const QString code = prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            dept(code, QStringLiteral("1"));
            depts << code;
        }
        return depts;
    }

    // The caller owns the form, which closes and goes when the pointer does. It has to be shown,
    // because isVisible() of a child is false as long as its window is hidden, and the panel
    // checks rely on that. The fixed size gives the grid header room for the mouse click in the
    // sort test.
    template <class T>
    std::unique_ptr<T> open()
    {
        auto form = std::make_unique<T>();
        form->resize(1000, 700);
        form->show();
        return form;
    }
    // The ASSERT leaves only this helper, not the test that called it: with an unknown department
    // code the failure is recorded and the test goes on with nothing ticked.
    static void tick(QWidget* form, const QString& code, bool on = true)
    {
        QTreeWidgetItem* node = FindDepartmentNode(control<QTreeWidget>(form, "TreeView1"), code);
        ASSERT_TRUE(node) << code.toStdString();
        node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Walks the nodes of every level, since items hang below category roots in one view and stand
    // at the top in another. Item nodes are known by an X before the code, so "001" looks for the
    // key "X001". A code that no node carries ticks nothing and reports nothing; it shows up only
    // in the results of the run.
    static void tickItem(QWidget* form, const char* tree, const QString& code)
    {
        for (QTreeWidgetItemIterator it(control<QTreeWidget>(form, tree)); *it; ++it)
            if (NodeKey(*it) == u'X' + code)
                (*it)->setCheckState(0, Qt::Checked);
    }
    static void setDate(QWidget* form, const char* name, const QDate& d) { control<QDateEdit>(form, name)->setDate(d); }
    // The text a finished run leaves in the status bar. A run that was refused must leave it
    // empty, which is how the tests tell that nothing was computed.
    static QString status(QWidget* form)
    {
        return control<QWidget>(form, "StatusBar1")->findChild<QLabel*>(QStringLiteral("Panel5"))->text();
    }
};

// ---- The five reports' lines, checked by hand against the fixture ----

TEST_F(PayrollSummaries, EachReportSumsTheApprovedItemRowsOfItsDepartmentsAndMonths)
{
    // The days are different on purpose: only the month of a date counts. The 17th must still
    // bring all of January, and a range ending on 29 February takes the whole of that month.
    const QDate dec(2023, 12, 1), jan(2024, 1, 17), feb(2024, 2, 29);
    // The report is held as a function, so it runs in the loop below, where a difference is
    // reported with the name of its case.
    struct Case {
        const char* what;
        std::function<Lines()> lines;
        Lines expected;
    };
    // Each line is a number, the group's names, one amount per item and a last column that is
    // empty in data lines. In the total it reads 0.00, but stays empty for taxable pay; gross and
    // net has no such column and numbers its total. Ticking 1 and 111 beside 11 adds nothing: 11
    // stays 5500.00, with no line for the other two. Department 12 asked for item 003 gets a line
    // for 202401 alone, with 0.00, and none for December or February. No departments, or a
    // reversed range, gives no lines at all, not even a total.
    const Case cases[] = {
        {"by department, January",
         [&] { return DepartmentPayLines(db(), run(bothDepartments(), twoItems(), jan)); },
         {{"1", "部门11", "2", "5500.00", "500.00", ""},
          {"2", "部门12", "2", "2800.00", "200.00", ""},
          {"", "合计", "4", "8300.00", "700.00", "0.00"}}},
        {"by department, parents and children ticked count for themselves only",
         [&] { return DepartmentPayLines(db(), run({"1", "11", "111", "12"}, twoItems(), jan)); },
         {{"1", "部门11", "2", "5500.00", "500.00", ""},
          {"2", "部门12", "2", "2800.00", "200.00", ""},
          {"", "合计", "4", "8300.00", "700.00", "0.00"}}},
        {"by department, lines follow the ticked order",
         [&] { return DepartmentPayLines(db(), run({"12", "11"}, {"002"}, jan)); },
         {{"1", "部门12", "2", "200.00", ""}, {"2", "部门11", "2", "500.00", ""}, {"", "合计", "4", "700.00", "0.00"}}},
        {"by employee, December to February",
         [&] { return EmployeePayLines(db(), run(bothDepartments(), twoItems(), dec, feb)); },
         {{"1", "部门11", "0001", "员工0001", "9000.00", "1000.00", ""},
          {"2", "部门11", "0002", "员工0002", "5000.00", "0.00", ""},
          {"3", "部门12", "0010", "员工0010", "2800.00", "200.00", ""},
          {"", "合计", "", "", "16800.00", "1200.00", "0.00"}}},
        {"by employee, a range that ends before it starts",
         [&] { return EmployeePayLines(db(), run(bothDepartments(), twoItems(), feb, dec)); }, {}},
        {"by month, December to February",
         [&] { return MonthPayLines(db(), run(bothDepartments(), twoItems(), dec, feb)); },
         {{"1", "202312", "2900.00", "0.00", ""},
          {"2", "202401", "8300.00", "700.00", ""},
          {"3", "202402", "5600.00", "500.00", ""},
          {"", "合计", "16800.00", "1200.00", "0.00"}}},
        {"by month, an item no month carries",
         [&] { return MonthPayLines(db(), run({"12"}, {"003"}, dec, feb)); },
         {{"1", "202401", "0.00", ""}, {"", "合计", "0.00", "0.00"}}},
        {"gross and net, approved payslips only (C's 9999 is not approved)",
         [&] { return GrossNetMonthLines(db(), run(bothDepartments(), {"001"}, jan)); },
         {{"1", "202401", "8300.00", "9000.00", "8600.00"}, {"2", "合计", "8300.00", "9000.00", "8600.00"}}},
        {"taxable pay, January",
         [&] { return TaxablePayLines(db(), run(bothDepartments(), twoItems(), jan)); },
         {{"1", "0001", "部门11", "员工0001", "", "", "岗位P11", "", "", "", "", "", "3000.00", "500.00", ""},
          {"2", "0002", "部门11", "员工0002", "", "", "岗位P13", "", "", "", "", "", "2500.00", "0.00", ""},
          {"3", "0010", "部门12", "员工0010", "", "", "岗位P12", "", "", "", "", "", "2800.00", "200.00", ""},
          {"", "合计", "", "", "", "", "", "", "", "", "", "", "8300.00", "700.00", ""}}},
        {"taxable pay, one item: 合计 under it alone",
         [&] { return TaxablePayLines(db(), run({"12"}, {"001"}, jan)); },
         {{"1", "0010", "部门12", "员工0010", "", "", "岗位P12", "", "", "", "", "", "2800.00", ""},
          {"", "合计", "", "", "", "", "", "", "", "", "", "", "2800.00", ""}}},
        {"no department ticked", [&] { return DepartmentPayLines(db(), run({}, twoItems(), jan)); }, {}},
    };
    // Whole line lists are compared, so order and numbering count as well as amounts. EXPECT lets
    // the remaining reports run after one has failed.
    for (const Case& c : cases) {
        const Lines got = c.lines();
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(PayrollSummaries, StaffRecordsLinesWithoutItemsAndOtherDepartmentsCountAsEachReportSays)
{
    // An employee without a staff record in 11; a line of 0011 in 121 without item rows; an amount of 0001
    // recorded under 111 on his line of 11; a voided approved payslip.
    payslip(QStringLiteral("F"), QStringLiteral("T3"), QStringLiteral("202401"), 1);
    // This line tells the reports apart. By department it counts: 11 shows 3 lines and 5500 + 100
    // = 5600.00. By employee, by month and in taxable pay it drops out, because 9999 has no staff
    // record, and 11 stays at 3000 + 2500 = 5500.00.
    const qint64 line = payLine(QStringLiteral("F"), QStringLiteral("9999"), QStringLiteral("11"), QStringLiteral("P11"),
                                {{QStringLiteral("001"), 100}});
    payLine(QStringLiteral("F"), QStringLiteral("0011"), QStringLiteral("121"), QStringLiteral("P121"), {});
    // The item row added next has to hang on a line the fixture has already made, so its ID is
    // looked up by payslip and staff number.
    const qint64 own = IntegerOf(db().scalar(QStringLiteral("SELECT 明细ID FROM 工资单明细 WHERE 工资单编号 = 'A' AND 员工编号 = '0001'")));
    // The line belongs to 11 but the item row says 111, and each report must settle that its own
    // way. By employee the 70 makes a line of its own under 111; by department it appears under
    // neither; by month for 11 alone it is left out; taxable pay follows the line and shows it in
    // 11.
    payLineItem(own, QStringLiteral("A"), QStringLiteral("111"), QStringLiteral("0001"), QStringLiteral("003"), 70);
    payslip(QStringLiteral("V"), QStringLiteral("T1"), QStringLiteral("202401"), 1);
    // The payslip stays approved and only gets a void date. If it were still counted, its 5 would
    // turn the 3000.00 of 0001 into 3005.00.
    db().exec(QStringLiteral("UPDATE 工资单 SET 作废日期 = ? WHERE 工资单编号 = 'V'"), {QDate(2024, 1, 25)});
    payLine(QStringLiteral("V"), QStringLiteral("0001"), QStringLiteral("11"), QStringLiteral("P11"), {{QStringLiteral("001"), 5}});
    Q_UNUSED(line);
    const QDate jan(2024, 1, 1);
    const QStringList all{"11", "111", "12", "121"};
    const QStringList i13{"001", "003"};
    // By department: the employee without a staff record is counted; 111 has no line of its own, 121 no item rows.
    EXPECT_EQ(DepartmentPayLines(db(), run(all, i13, jan)),
              (Lines{{"1", "部门11", "3", "5600.00", "0.00", ""},
                     {"2", "部门12", "2", "2800.00", "0.00", ""},
                     {"", "合计", "5", "8400.00", "0.00", "0.00"}}));
    // By employee: the record is needed; the amount under 111 counts there.
    EXPECT_EQ(EmployeePayLines(db(), run(all, i13, jan)),
              (Lines{{"1", "部门11", "0001", "员工0001", "3000.00", "0.00", ""},
                     {"2", "部门11", "0002", "员工0002", "2500.00", "0.00", ""},
                     {"3", "部门111", "0001", "员工0001", "0.00", "70.00", ""},
                     {"4", "部门12", "0010", "员工0010", "2800.00", "0.00", ""},
                     {"", "合计", "", "", "8300.00", "70.00", "0.00"}}));
    // Only 11 is ticked, so both extras stay out: the 100 of 9999 for want of a staff record, and
    // the 70 because its item row is under 111.
    EXPECT_EQ(MonthPayLines(db(), run({"11"}, i13, jan)),
              (Lines{{"1", "202401", "5500.00", "0.00", ""}, {"", "合计", "5500.00", "0.00", "0.00"}}));
    // Taxable pay: by the line's department, the record needed.
    const Lines taxable = TaxablePayLines(db(), run({"11"}, i13, jan));
    // The lines are read by index next, so a wrong count has to stop the test here. Three are
    // expected: 0001, 0002 and the total.
    ASSERT_EQ(taxable.size(), 3u);
    // Columns 0 to 11 hold the number and the personal fields; mid(12) leaves the two item amounts
    // and the empty last column.
    EXPECT_EQ(taxable[0].mid(12), (QStringList{"3000.00", "70.00", ""}));
    EXPECT_EQ(taxable[2].mid(12), (QStringList{"5500.00", "70.00", ""}));
}

TEST_F(PayrollSummaries, TheStaffRecordGoesByTheItemRowsStaffNumberForFewAndForEveryDepartment)
{
    // January in 11: 9999 has no staff record, but an item row of 0002 sits on his line; an item row of 8888
    // (no record) sits on 0001's line.
    payslip(QStringLiteral("F"), QStringLiteral("T3"), QStringLiteral("202401"), 1);
    // The ID of this line is kept because an item row of another employee is hung on it next.
    // Without that row the line would add nothing to the month, as 9999 has no staff record.
    const qint64 stranger = payLine(QStringLiteral("F"), QStringLiteral("9999"), QStringLiteral("11"), QStringLiteral("P11"),
                                    {{QStringLiteral("001"), 100}});
    payLineItem(stranger, QStringLiteral("F"), QStringLiteral("11"), QStringLiteral("0002"), QStringLiteral("003"), 40);
    const qint64 own = IntegerOf(db().scalar(QStringLiteral("SELECT 明细ID FROM 工资单明细 WHERE 工资单编号 = 'A' AND 员工编号 = '0001'")));
    payLineItem(own, QStringLiteral("A"), QStringLiteral("11"), QStringLiteral("8888"), QStringLiteral("003"), 9);
    const QStringList many = withManyDepartments(QStringList{QStringLiteral("11")}, QStringLiteral("Y"));
    const QDate jan(2024, 1, 1);
    // 5500 is 0001 and 0002 under item 001; the 100 of 9999 is missing. The 40 counts because its
    // own row says 0002, who has a record, and the 9 does not because its row says 8888. Joining
    // the staff record by the line's number instead would turn this around: the 40 would be lost
    // and the 9 counted.
    const Lines expected{{"1", "202401", "5500.00", "40.00", ""}, {"", "合计", "5500.00", "40.00", "0.00"}};
    // Six runs for one expected result: a list short enough to bind and one beyond the limit, each
    // with the three pivot methods. The number of departments and the method must affect only how
    // the rows are read.
    for (const QStringList& depts : {QStringList{QStringLiteral("11")}, many})
        for (PivotMethod method : {PivotMethod::GroupByItem, PivotMethod::CaseColumns, PivotMethod::ItemRows}) {
            // The method is forced on the run, so that every way of reading is exercised rather
            // than the one that would be picked when it is left unset.
            PayrollRun r = run(depts, {"001", "003"}, jan);
            r.method = method;
            EXPECT_EQ(MonthPayLines(db(), r), expected) << depts.size() << " departments, method " << int(method);
        }
}

TEST_F(PayrollSummaries, TaxablePayGoesByTheLineAndTheStaffRecordOfEachItemRowForEveryMethod)
{
    // January, besides A and B (0010 has a line in each): in F, 9999 without a staff record with an item row of
    // 0002 on his line, a second line of 0001 under another post in G, and a line of 0002 under a post that has no
    // record; an item row of 8888 (no record) on 0001's line of A.
    payslip(QStringLiteral("F"), QStringLiteral("T3"), QStringLiteral("202401"), 1);
    // 9999's own 100 goes, since its item row has no staff record, but the 40 of 0002 added next
    // keeps the line alive. It therefore appears under 9999 with 0.00 for item 001 and 40.00 for
    // item 002.
    const qint64 stranger = payLine(QStringLiteral("F"), QStringLiteral("9999"), QStringLiteral("11"), QStringLiteral("P11"),
                                    {{QStringLiteral("001"), 100}});
    payLineItem(stranger, QStringLiteral("F"), QStringLiteral("11"), QStringLiteral("0002"), QStringLiteral("002"), 40);
    payslip(QStringLiteral("G"), QStringLiteral("T3"), QStringLiteral("202401"), 1);
    // Same employee, same month and same department, but another post. The 10 must not be added to
    // the 3000.00 of his P11 line.
    payLine(QStringLiteral("G"), QStringLiteral("0001"), QStringLiteral("11"), QStringLiteral("P13"), {{QStringLiteral("001"), 10}});
    // No post record exists for PX, so the line falls out of the report. Were it kept, its 20
    // would raise the total of 8310.00.
    payLine(QStringLiteral("F"), QStringLiteral("0002"), QStringLiteral("11"), QStringLiteral("PX"), {{QStringLiteral("001"), 20}});
    const qint64 own = IntegerOf(db().scalar(QStringLiteral("SELECT 明细ID FROM 工资单明细 WHERE 工资单编号 = 'A' AND 员工编号 = '0001'")));
    payLineItem(own, QStringLiteral("A"), QStringLiteral("11"), QStringLiteral("8888"), QStringLiteral("003"), 9);
    const QStringList many = withManyDepartments(bothDepartments(), QStringLiteral("Y"));
    // The totals below add up as 3000 + 10 + 2500 + 0 + 2800 = 8310 for item 001 and 500 + 40 +
    // 200 = 740 for item 002. Lines go by department before staff number, which is why 9999 of 11
    // stands ahead of 0010 of 12.
    const QDate jan(2024, 1, 1);
    // 9999's line keeps the staff record of its item row's 0002 (empty fields here); the line under PX and
    // 8888's item row go; 0001's two posts make two lines, 0010's two payslips one.
    const Lines expected{
        {"1", "0001", "部门11", "员工0001", "", "", "岗位P11", "", "", "", "", "", "3000.00", "500.00", "0.00", ""},
        {"2", "0001", "部门11", "员工0001", "", "", "岗位P13", "", "", "", "", "", "10.00", "0.00", "0.00", ""},
        {"3", "0002", "部门11", "员工0002", "", "", "岗位P13", "", "", "", "", "", "2500.00", "0.00", "0.00", ""},
        {"4", "9999", "部门11", "员工9999", "", "", "岗位P11", "", "", "", "", "", "0.00", "40.00", "0.00", ""},
        {"5", "0010", "部门12", "员工0010", "", "", "岗位P12", "", "", "", "", "", "2800.00", "200.00", "0.00", ""},
        {"", "合计", "", "", "", "", "", "", "", "", "", "", "8310.00", "740.00", "0.00", ""}};
    for (const QStringList& depts : {bothDepartments(), many})
        for (PivotMethod method : {PivotMethod::GroupByItem, PivotMethod::CaseColumns, PivotMethod::ItemRows}) {
            PayrollRun r = run(depts, {"001", "002", "003"}, jan);
            r.method = method;
            EXPECT_EQ(TaxablePayLines(db(), r), expected) << depts.size() << " departments, method " << int(method);
        }
}

TEST_F(PayrollSummaries, TaxablePayKeepsLinesApartWhoseItemRowsCarryTheSameStaffNumber)
{
    // January, payslip H: 0001's line in 11 and 0010's in 12, one after the other, both with item rows recorded
    // under 0002. Each amount stays on its own line, whatever staff number its item rows carry.
    payslip(QStringLiteral("H"), QStringLiteral("T3"), QStringLiteral("202401"), 1);
    // Both lines are made without item rows, because the rows they need carry another staff number
    // than the line's own and have to be added by hand.
    const qint64 first = payLine(QStringLiteral("H"), QStringLiteral("0001"), QStringLiteral("11"), QStringLiteral("P11"), {});
    // The two lines follow each other, and their item rows will share the number 0002. A reader
    // that started a new group only when the item row's staff number changed would run them
    // together.
    const qint64 second = payLine(QStringLiteral("H"), QStringLiteral("0010"), QStringLiteral("12"), QStringLiteral("P12"), {});
    // Expected on 0001's line: 3000 + 70 = 3070.00. The 9 of the next row goes to 0010: 200 + 9 =
    // 209.00. The line of 0002 himself stays at 2500.00, although both rows carry his number.
    payLineItem(first, QStringLiteral("H"), QStringLiteral("11"), QStringLiteral("0002"), QStringLiteral("001"), 70);
    payLineItem(second, QStringLiteral("H"), QStringLiteral("12"), QStringLiteral("0002"), QStringLiteral("002"), 9);
    const QStringList many = withManyDepartments(bothDepartments(), QStringLiteral("Y"));
    const Lines expected{
        {"1", "0001", "部门11", "员工0001", "", "", "岗位P11", "", "", "", "", "", "3070.00", "500.00", ""},
        {"2", "0002", "部门11", "员工0002", "", "", "岗位P13", "", "", "", "", "", "2500.00", "0.00", ""},
        {"3", "0010", "部门12", "员工0010", "", "", "岗位P12", "", "", "", "", "", "2800.00", "209.00", ""},
        {"", "合计", "", "", "", "", "", "", "", "", "", "", "8370.00", "709.00", ""}};
    for (const QStringList& depts : {bothDepartments(), many})
        for (PivotMethod method : {PivotMethod::GroupByItem, PivotMethod::CaseColumns, PivotMethod::ItemRows}) {
            PayrollRun r = run(depts, twoItems(), QDate(2024, 1, 1));
            r.method = method;
            EXPECT_EQ(TaxablePayLines(db(), r), expected) << depts.size() << " departments, method " << int(method);
        }
}

TEST_F(PayrollSummaries, EveryPivotMethodAndLongDepartmentListsGiveTheSameGroups)
{
    // More departments than are bound: the rows are read for the company and kept by code.
    QStringList many;
    // The generated departments have no payslips. Only 11, added after the loop, brings rows, so
    // the long list must give the groups that 11 gives alone.
    for (int i = 0; i < kMaxBoundDepartments + 6; ++i) {
        const QString code = QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'));
        dept(code, QStringLiteral("1"));
        many << code;
    }
    many << QStringLiteral("11");
    // One way of asking the pivot reader: how to group, which department decides, what to count
    // and which filters to set. The fields are copied one by one into a PayslipPivotQuery by
    // read() below. An unset optional leaves that filter unset in the query.
    struct Shape {
        std::vector<PayslipKey> keys;
        PayslipDepartmentOf of;
        bool lineCount;
        // Filters of the period reports.
        bool postRecord;
        std::optional<int> cardFlag;
        std::optional<QStringList> categories;
        bool lineTotals;
    };
    // Kept as an optional so that it fits the Shape field as it stands; several shapes below share
    // it.
    const std::optional<QStringList> regular = QStringList{QStringLiteral("正式工")};
    // No amounts are written out for these shapes. Each is read in several ways and the answers
    // are compared with one another, so a new combination of keys, department rule and filters
    // needs only a new entry here. It must find rows in 11, both for the range and for January
    // alone.
    const Shape shapes[] = {
        {{PayslipKey::LineDepartment}, PayslipDepartmentOf::ItemAndLine, true, false, std::nullopt, std::nullopt, false},
        {{PayslipKey::ItemDepartment, PayslipKey::ItemStaffNo, PayslipKey::StaffName}, PayslipDepartmentOf::Item, false,
         false, std::nullopt, std::nullopt, false},
        {{PayslipKey::Month}, PayslipDepartmentOf::Item, false, false, std::nullopt, std::nullopt, false},
        {{PayslipKey::LineStaffNo, PayslipKey::LinePostName}, PayslipDepartmentOf::Line, false, false, std::nullopt,
         std::nullopt, false},
        // The kept department is a key already read.
        {{PayslipKey::LineDepartment, PayslipKey::LineDepartmentName}, PayslipDepartmentOf::Line, true, false,
         std::nullopt, std::nullopt, false},
        // Names whose codes are keys, read once per group.
        {{PayslipKey::ItemDepartment, PayslipKey::ItemDepartmentName, PayslipKey::ItemStaffNo, PayslipKey::StaffName},
         PayslipDepartmentOf::Item, false, false, std::nullopt, std::nullopt, false},
        {{PayslipKey::LineStaffNo, PayslipKey::MainPostName, PayslipKey::LinePost, PayslipKey::LinePostName},
         PayslipDepartmentOf::Line, false, true, std::nullopt, std::nullopt, false},
        {{PayslipKey::LineDepartment, PayslipKey::LineDepartmentName, PayslipKey::ItemStaffNo, PayslipKey::StaffName,
          PayslipKey::LineCard},
         PayslipDepartmentOf::Line, false, true, 1, std::nullopt, false},
        // The category condition on a staff record joined by a key, and on one joined per item row.
        {{PayslipKey::LineDepartment, PayslipKey::ItemStaffNo, PayslipKey::StaffCategory}, PayslipDepartmentOf::Line,
         false, false, std::nullopt, regular, false},
        {{PayslipKey::LineDepartment, PayslipKey::LineDepartmentName}, PayslipDepartmentOf::Line, true, true,
         std::nullopt, regular, true},
        // Months and departments only: the item rows summed per item before the columns pick from them, with a
        // name joined outside and the category condition on the staff record of each item row.
        {{PayslipKey::Month, PayslipKey::ItemDepartment, PayslipKey::ItemDepartmentName}, PayslipDepartmentOf::Item,
         false, false, std::nullopt, regular, false},
        {{PayslipKey::ItemDepartmentName, PayslipKey::Month}, PayslipDepartmentOf::ItemAndLine, false, true, 1,
         std::nullopt, false},
    };
    // A range of months, and one month (groups of a line or finer are then summed as the rows come).
    QString from, to;
    // Captures the month variables by reference, so the loop below switches the range by assigning
    // them, without another parameter. They must be set before the first call.
    auto read = [&](const Shape& s, const QStringList& depts, PivotMethod method) {
        PayslipPivotQuery q;
        q.fromMonth = from;
        q.toMonth = to;
        q.departments = depts;
        q.departmentOf = s.of;
        // The items are asked for out of code order, so a method that put its amounts in code
        // order would differ from one that kept the order of the request.
        q.items = items({"002", "001"});
        q.keys = s.keys;
        q.lineCount = s.lineCount;
        q.postRecord = s.postRecord;
        q.cardFlag = s.cardFlag;
        q.staffCategories = s.categories;
        q.lineTotals = s.lineTotals;
        q.method = method;
        QStringList out;
        // Each group becomes one text: keys, amounts, line count, gross and net, joined by bars. A
        // difference in any of them then shows as a readable string in the failure message.
        for (const PayslipPivotRow& r : ReadPayslipPivot(db(), q)) {
            QStringList texts;
            for (const QVariant& k : r.keys)
                texts << TextOf(k);
            // QString::number writes a double with six significant digits by default. Tiny
            // rounding differences between a sum made by the database and one made in code
            // therefore do not count as a difference.
            for (double a : r.amounts)
                texts << QString::number(a);
            texts << QString::number(r.lines) << QString::number(r.gross) << QString::number(r.net);
            out << texts.join(u'|');
        }
        // The comparison is about the groups, not their order, and rows may come in a different
        // order from each method.
        out.sort();
        return out;
    };
    // Both ranges are needed because a single month may be summed by another path than a range, as
    // noted at the month variables.
    for (const auto& [first, last] : {std::pair{"202312", "202402"}, std::pair{"202401", "202401"}}) {
        from = QString::fromLatin1(first);
        to = QString::fromLatin1(last);
        for (const Shape& s : shapes) {
            // The reading with a single department and CaseColumns serves as the measure for the
            // five that follow.
            const QStringList expected = read(s, {QStringLiteral("11")}, PivotMethod::CaseColumns);
            // Without this, a shape that found nothing would pass every comparison below, since
            // empty lists are equal.
            EXPECT_FALSE(expected.isEmpty()) << first;
            EXPECT_EQ(read(s, {QStringLiteral("11")}, PivotMethod::GroupByItem), expected) << first;
            EXPECT_EQ(read(s, many, PivotMethod::GroupByItem), expected) << first;
            EXPECT_EQ(read(s, many, PivotMethod::CaseColumns), expected) << first;
            EXPECT_EQ(read(s, {QStringLiteral("11")}, PivotMethod::ItemRows), expected) << first;
            EXPECT_EQ(read(s, many, PivotMethod::ItemRows), expected) << first;
        }
    }
}

TEST_F(PayrollSummaries, EveryMethodSumsAMoveCodesOfOtherCaseAndNullAmountsAlike)
{
    // February: 0010 moved to 11, with an item whose code differs from a ticked one by case only, and 0002
    // under 12 with nothing but a Null amount; 002 of 0010's February line is Null too.
    payslip(QStringLiteral("G"), QStringLiteral("T1"), QStringLiteral("202402"), 1);
    // Ab1 and aB1 are two items. Only Ab1 is ticked, so the February line of 0010 must show 7.00;
    // matching without regard to case would give 18.00.
    payLine(QStringLiteral("G"), QStringLiteral("0010"), QStringLiteral("11"), QStringLiteral("P11"),
            {{QStringLiteral("001"), 1000}, {QStringLiteral("002"), 1}, {QStringLiteral("Ab1"), 7}, {QStringLiteral("aB1"), 11}});
    payLine(QStringLiteral("G"), QStringLiteral("0002"), QStringLiteral("12"), QStringLiteral("P12"), {{QStringLiteral("002"), 1}});
    // The amounts are first written as 1 and then set to Null, for both lines of payslip G at
    // once. If a Null row were counted with its former value, February would show 502.00 instead
    // of 500.00 for item 002.
    db().exec(QStringLiteral("UPDATE 工资单项目明细 SET 金额 = NULL WHERE 工资单编号 = 'G' AND 工资项目编号 = '002'"));
    const QStringList many = withManyDepartments(bothDepartments(), QStringLiteral("Z"));
    const QStringList codes{"001", "002", "Ab1"};
    // By employee, 0010 has two lines, 1000.00 under 11 and 2800.00 under 12, because the group
    // includes the department. 0002 under 12 has nothing but a Null row, yet that row is enough
    // for a line of zeros. By month, February grows from 5600 to 6600 and the total from 16800 to
    // 17800.
    const QDate dec(2023, 12, 1), feb(2024, 2, 1);
    const Lines byEmployee{{"1", "部门11", "0001", "员工0001", "9000.00", "1000.00", "0.00", ""},
                           {"2", "部门11", "0002", "员工0002", "5000.00", "0.00", "0.00", ""},
                           {"3", "部门11", "0010", "员工0010", "1000.00", "0.00", "7.00", ""},
                           {"4", "部门12", "0002", "员工0002", "0.00", "0.00", "0.00", ""},
                           {"5", "部门12", "0010", "员工0010", "2800.00", "200.00", "0.00", ""},
                           {"", "合计", "", "", "17800.00", "1200.00", "7.00", "0.00"}};
    const Lines byMonth{{"1", "202312", "2900.00", "0.00", "0.00", ""},
                        {"2", "202401", "8300.00", "700.00", "0.00", ""},
                        {"3", "202402", "6600.00", "500.00", "7.00", ""},
                        {"", "合计", "17800.00", "1200.00", "7.00", "0.00"}};
    for (const QStringList& depts : {bothDepartments(), many})
        for (PivotMethod method : {PivotMethod::GroupByItem, PivotMethod::CaseColumns, PivotMethod::ItemRows}) {
            PayrollRun r = run(depts, codes, dec, feb);
            r.method = method;
            EXPECT_EQ(EmployeePayLines(db(), r), byEmployee) << depts.size() << " departments, method " << int(method);
            EXPECT_EQ(MonthPayLines(db(), r), byMonth) << depts.size() << " departments, method " << int(method);
        }
}

// ---- Scope ----

TEST_F(PayrollSummaries, ThePayrollScopeFollowsRightsAndClerkRows)
{
    // Sets up one payslip type with one clerk and the departments it serves. An invalid end date
    // is stored as Null, which makes the clerk row open-ended.
    auto clerkType = [this](const QString& type, const QString& staffNo, const QDate& start, const QDate& end,
                            const QStringList& depts) {
        db().exec(QStringLiteral("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期) VALUES (?, ?, ?)"),
                  {type, QStringLiteral("类型") + type, QDate(2020, 1, 1)});
        db().exec(QStringLiteral("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期) "
                                 "VALUES (?, '11', 'P11', ?, ?, ?)"),
                  {type, staffNo, start, end.isValid() ? QVariant(end) : QVariant()});
        for (const QString& d : depts)
            db().exec(QStringLiteral("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES (?, ?)"), {type, d});
    };
    // Both dates are judged against the fixture's today(), which falls in March 2026. If that day
    // is moved, these dates and the end date of K3 have to move with it.
    const QDate past(2025, 1, 1), future(2026, 6, 1);
    // K1 and K2 both serve 12 and have the same clerk. His scope must be the union of the two,
    // with 12 listed once.
    clerkType(QStringLiteral("K1"), QStringLiteral("0001"), past, {}, {"11", "12"});
    clerkType(QStringLiteral("K2"), QStringLiteral("0001"), past, {}, {"12"});
    clerkType(QStringLiteral("K3"), QStringLiteral("0002"), past, QDate(2026, 3, 1), {"11"});
    clerkType(QStringLiteral("K4"), QStringLiteral("0010"), future, {}, {"11"});
    // The clerk row itself is in force. Only the leaving date set next keeps 0011 from getting
    // department 11.
    clerkType(QStringLiteral("K5"), QStringLiteral("0011"), past, {}, {"11"});
    db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = '0011'"), {QDate(2026, 1, 1)});
    // The right is given to post P121 of department 121, while the case below logs in there under
    // P999. He still gets the whole company, so the department decides and not the post.
    right(QStringLiteral("人事"), QStringLiteral("121"), QStringLiteral("P121"));

    // The login is a function because it changes the current user for the whole process. It must
    // run right before its own check, not while the table is built.
    struct Case {
        const char* who;
        std::function<void()> login;
        bool company;
        QStringList codes;
    };
    // Returns the login as a function to be run later. The HrAuditRight is set on every login, to
    // false as well, so that the case that has it does not pass company scope on to the clerk
    // cases after it.
    auto as = [this](const char* dept, const char* post, const char* staffNo, bool hr = false) {
        return [=, this] {
            loginAs(QString::fromUtf8(dept), QString::fromUtf8(post));
            ChangeCurrentUser({.staffNo = QString::fromUtf8(staffNo)});
            SetHrAuditRight(hr);
        };
    };
    const Case cases[] = {
        {"super user", [] { UseSuperUserLogin(); }, true, {}},
        {"'人事' row of another post of his department", as("121", "P999", "0002"), true, {}},
        {"HrAuditRight", as("12", "P12", "0002", true), true, {}},
        {"clerk of two types serving 12", as("11", "P11", "0001"), false, {"11", "12"}},
        {"clerk row ended", as("11", "P13", "0002"), false, {}},
        {"clerk row not yet started", as("12", "P12", "0010"), false, {}},
        {"clerk who has left", as("12", "P12", "0011"), false, {}},
    };
    for (const Case& c : cases) {
        c.login();
        const ScopedTree scoped = PayrollScope(db(), CurrentClerkUser(), today());
        EXPECT_EQ(scoped.scope.company(), c.company) << c.who;
        // For company scope only the flag is checked; the list of codes and the tree below concern
        // clerks.
        if (c.company)
            continue;
        EXPECT_EQ(scoped.scope.codes(), c.codes) << c.who;
        QStringList listed;
        for (const DepartmentTreeEntry& e : scoped.tree.entries()) {
            listed << scoped.tree.links()[static_cast<size_t>(e.link)].code;
            // The tree a clerk gets is flat. 11 and 12 stand as roots, without their parent 1, to
            // which his scope does not reach.
            EXPECT_EQ(e.depth, 0) << c.who;
        }
        EXPECT_EQ(listed, c.codes) << c.who;
    }
    // The gross-and-net screen's own rule: his department alone without HrAuditRight, whatever his types.
    as("11", "P11", "0001")();
    // 0001 is the clerk of K1 and K2, whose scope was 11 and 12 a moment ago. This screen must
    // still offer 11 alone, and without children.
    auto form = open<frm工资项目按员工年月统计>();
    auto* tree = control<QTreeWidget>(form.get(), "TreeView1");
    // The root is read by index below, so a tree without roots has to stop the test here.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("11 部门11"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    as("11", "P11", "0001", true)();
    // A second form is opened once the right is granted, since the first was built under the
    // narrower login. Its tree starts at the company, department 1.
    auto whole = open<frm工资项目按员工年月统计>();
    EXPECT_EQ(control<QTreeWidget>(whole.get(), "TreeView1")->topLevelItem(0)->text(0), QStringLiteral("1 部门1"));
}

// ---- Screens ----

TEST_F(PayrollSummaries, TheDepartmentScreenRunsItsPivotAndRefusesWithoutItems)
{
    auto form = open<frmRpt工资汇总表>();
    EXPECT_EQ(control<QCheckBox>(form.get(), "Check3")->text(), QStringLiteral("按顺序显示工资项目"));
    EXPECT_EQ(control<QDateEdit>(form.get(), "DTPicker1")->date(), today());
    // Only the root is ticked, yet the result below has lines for 11 and 12. The screen passes the
    // tick on to the departments underneath; the report itself counts a ticked parent for itself
    // only.
    tick(form.get(), QStringLiteral("1"));
    setDate(form.get(), "DTPicker1", QDate(2024, 1, 31));
    // Departments and date are set and no item is, so the missing item is the only ground for
    // refusal.
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资项目！"));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("提醒"));
    EXPECT_EQ(status(form.get()), QString());
    // The item with a quote in its name heads its column and runs.
    tickItem(form.get(), "TreeView2", QStringLiteral("001"));
    tickItem(form.get(), "TreeView2", QStringLiteral("003"));
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    EXPECT_EQ(headerOf(g), (QStringList{"序", "部门名称", "人数", "基本工资", kQuotedItemName, ""}));
    EXPECT_EQ(gridLines(g), (Lines{{"1", "部门11", "2", "5500.00", "0.00", ""},
                                   {"2", "部门12", "2", "2800.00", "0.00", ""},
                                   {"", "合计", "4", "8300.00", "0.00", "0.00"}}));
    EXPECT_EQ(status(form.get()), QStringLiteral("统计完成！"));
    EXPECT_FALSE(control<QWidget>(form.get(), "Picture3")->isVisible());
    // The number, the department name and the count stay in place when the grid is scrolled
    // sideways; the item columns move.
    EXPECT_EQ(g->FixedCols(), 3);
}

TEST_F(PayrollSummaries, TheMonthScreenChecksDepartmentsItemsAndTheRangeInThatOrder)
{
    auto form = open<frmRpt工资项目按年月统计>();
    // The form starts with everything wrong at once: a reversed range, no department and no item.
    // Each click below mends one thing and must bring up the next message, which fixes the order
    // of the checks.
    setDate(form.get(), "DTPicker1", QDate(2024, 2, 1));
    setDate(form.get(), "DTPicker2", QDate(2024, 1, 31));
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择部门！"));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("提示！"));
    tick(form.get(), QStringLiteral("1"));
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资项目！"));
    tickItem(form.get(), "TreeView2", QStringLiteral("002"));
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("选择日期有误，请重新选择！"));
    EXPECT_EQ(status(form.get()), QString());
    // From the 31st to the 1st of the next month is two months.
    setDate(form.get(), "DTPicker1", QDate(2023, 12, 31));
    setDate(form.get(), "DTPicker2", QDate(2024, 1, 1));
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    EXPECT_EQ(gridLines(g), (Lines{{"1", "202312", "0.00", ""}, {"2", "202401", "700.00", ""}, {"", "合计", "700.00", "0.00"}}));
    EXPECT_EQ(g->FixedCols(), 2);
    // Items ticked in the hidden view do not count: the list starts unticked.
    click(form.get(), "Check3");
    // The departments are still ticked and the range is valid, so this message can only come from
    // the item check on the view now shown.
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资项目！"));
}

TEST_F(PayrollSummaries, HeaderSortsKeepTheTotalLastOnTheEmployeeAndTaxableScreens)
{
    struct Case {
        // The two forms have different types; returning them as QWidget lets one loop drive both.
        std::function<std::unique_ptr<QWidget>()> open;
        int sortCol;
        QStringList firstAfterSort;  // column sortCol of the data lines after one sort
        QStringList total;           // the 合计 line after the sort
    };
    // Before the sort, the employee screen lists 9000, 5000 and 2800, and the taxable one 3000,
    // 2500 and 2800. Neither is in rising order, so a sort that did nothing would be noticed.
    const Case cases[] = {
        {[this] { return std::unique_ptr<QWidget>(open<frmRpt工资明细统计>()); }, 4,
         {"2800.00", "5000.00", "9000.00"}, {"", "合计", "", "", "16800.00", "1200.00", "0.00"}},
        {[this] { return std::unique_ptr<QWidget>(open<frmrpt计税工资统计>()); }, 12,
         {"2500.00", "2800.00", "3000.00"},
         {"", "合计", "", "", "", "", "", "", "", "", "", "", "8300.00", "700.00", ""}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> form = c.open();
        tick(form.get(), QStringLiteral("11"));
        tick(form.get(), QStringLiteral("12"));
        tickItem(form.get(), "TreeView2", QStringLiteral("001"));
        tickItem(form.get(), "TreeView2", QStringLiteral("002"));
        setDate(form.get(), "DTPicker1", QDate(2023, 12, 1));
        // The taxable screen has no second date box and covers one month. Its only box was just
        // set to December, so it is moved on to January, the month its expected amounts are for.
        if (form->findChild<QDateEdit*>(QStringLiteral("DTPicker2")))
            setDate(form.get(), "DTPicker2", QDate(2024, 2, 1));
        else
            setDate(form.get(), "DTPicker1", QDate(2024, 1, 1));
        click(form.get(), "Command1");
        FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
        // The header, three data lines and the total. The rows are read by number below, so
        // another count has to stop the case.
        ASSERT_EQ(g->Rows(), 5) << form->objectName().toStdString();
        // The last column, empty in the data lines, has no width and so is not seen.
        EXPECT_EQ(g->ColWidth(g->Cols() - 1), 0);
        g->Refresh();
        // Column 12 can lie outside the visible part of the grid, and a click only reaches a
        // section inside the viewport. The position is therefore taken after scrolling there and
        // after the pending events have run.
        g->scrollTo(g->model()->index(1, c.sortCol));
        QApplication::processEvents();
        QHeaderView* header = g->horizontalHeader();
        ASSERT_LT(header->sectionViewportPosition(c.sortCol), header->viewport()->width());
        // The middle of the section is used because a press near its edge would take hold of the
        // border and resize the column.
        const int x = header->sectionViewportPosition(c.sortCol) + header->sectionSize(c.sortCol) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        // DblClick carries no column, so the click on the header just before it has to settle
        // which one is sorted. The order of the two must stay.
        emit g->DblClick();
        QStringList sorted;
        for (int r = 1; r < 4; ++r)
            sorted << g->TextMatrix(r, c.sortCol);
        EXPECT_EQ(sorted, c.firstAfterSort) << form->objectName().toStdString();
        // The lines are numbered anew after the sort: the smallest amount was third or second
        // before, and its line now reads 1.
        EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("1"));
        // The total is larger than every data line, so its place at the end would prove little by
        // itself; the whole row is compared to show that its label and sums came through
        // unchanged.
        EXPECT_EQ(rowOf(g, 4), c.total) << form->objectName().toStdString();
    }
}

TEST_F(PayrollSummaries, EachScreenHandsTheSubtitleOfItsRunToTheExport)
{
    struct Case {
        std::function<std::unique_ptr<QWidget>()> open;
        const char* button;
        const char* title;
        const char* before;  // from the pickers (today)
        const char* after;   // of a run over December to February, January on one-month screens
    };
    const Case cases[] = {
        {[this] { return std::unique_ptr<QWidget>(open<frmRpt工资汇总表>()); }, "Command5", "人事工资汇总统计",
         "年月范围：2026年03月", "年月范围：2024年01月"},
        {[this] { return std::unique_ptr<QWidget>(open<frmRpt工资明细统计>()); }, "Command5", "人事工资明细统计",
         "年月范围：2026年03月-2026年03月", "年月范围：2023年12月-2024年02月"},
        {[this] { return std::unique_ptr<QWidget>(open<frmRpt工资项目按年月统计>()); }, "Command5", "工资项目按年月统计",
         "年月范围：2026年03月-2026年03月", "年月范围：2023年12月-2024年02月"},
        {[this] { return std::unique_ptr<QWidget>(open<frmrpt计税工资统计>()); }, "Command5", "计税工资统计",
         "年月范围：2026年03月", "年月范围：2024年01月"},
        {[this] { return std::unique_ptr<QWidget>(open<frm工资项目按员工年月统计>()); }, "Command2", "工资项目按年月统计",
         "年月范围：2026年03月-2026年03月", "年月范围：2023年12月-2024年02月"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> form = c.open();
        // The export is asked for before any run, so there is no run to take the months from and
        // the date boxes supply them. They start on today(), hence March 2026 at both ends.
        click(form.get(), c.button);
        frmToExcel* dialog = form->findChild<frmToExcel*>();
        ASSERT_TRUE(dialog) << c.title;
        EXPECT_EQ(dialog->Text1(1)->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog->Tag(), QString::fromUtf8(c.before)) << c.title;
        // The dialog is a child of the form and would still be found by the search after the run.
        // Removing it makes sure the second search returns the new one.
        delete dialog;
        tick(form.get(), QStringLiteral("1"));
        tickItem(form.get(), "TreeView2", QStringLiteral("001"));
        // Screens with a second date box run December to February, the others January alone. The
        // `after` texts in the table depend on this choice.
        const bool range = form->findChild<QDateEdit*>(QStringLiteral("DTPicker2")) != nullptr;
        setDate(form.get(), "DTPicker1", range ? QDate(2023, 12, 1) : QDate(2024, 1, 1));
        if (range)
            setDate(form.get(), "DTPicker2", QDate(2024, 2, 1));
        click(form.get(), "Command1");
        // Pickers moved after the run do not change what the export says.
        setDate(form.get(), "DTPicker1", QDate(2020, 5, 1));
        click(form.get(), c.button);
        dialog = form->findChild<frmToExcel*>();
        ASSERT_TRUE(dialog) << c.title;
        EXPECT_EQ(dialog->Tag(), QString::fromUtf8(c.after)) << c.title;
    }
}

TEST_F(PayrollSummaries, TheGrossAndNetScreenDocksItsPanelAndCountsApprovedPayslipsOnly)
{
    // Categories and items are entered out of order, so the order in the tree cannot simply be
    // that of entry.
    payCategory(QStringLiteral("B"), QStringLiteral("补贴类"));
    payCategory(QStringLiteral("A"), QStringLiteral("固定类"));
    payItem(QStringLiteral("10"), QStringLiteral("十"), QStringLiteral("A"));
    payItem(QStringLiteral("2"), QStringLiteral("二"), QStringLiteral("B"));
    payItem(QStringLiteral("11"), QStringLiteral("十一"), QStringLiteral("A"));
    auto form = open<frm工资项目按员工年月统计>();
    QTreeWidget* items = control<QTreeWidget>(form.get(), "TreeView2");
    // By code length and code; each root where its first item stands.
    QStringList roots;
    for (int i = 0; i < items->topLevelItemCount(); ++i)
        roots << items->topLevelItem(i)->text(0);
    // Item 2 has the shortest code and brings its category B to the front, then 10 and 11 bring A,
    // and the three-digit items come last with GDS. The order of the category codes themselves, A
    // before B, plays no part.
    EXPECT_EQ(roots, (QStringList{"B 补贴类", "A 固定类", "GDS 个人调节税"}));
    EXPECT_EQ(items->topLevelItem(1)->child(0)->text(0), QStringLiteral("10 十"));
    EXPECT_EQ(items->topLevelItem(1)->child(1)->text(0), QStringLiteral("11 十一"));

    // Ticking a root ticks its whole subtree.
    items->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(items->topLevelItem(1)->child(1)->checkState(0), Qt::Checked);
    // The ticks are taken back because the run further down expects a single item column; 10 and
    // 11 would add two more.
    items->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(items->topLevelItem(1)->child(1)->checkState(0), Qt::Unchecked);

    QPushButton* label = control<QPushButton>(form.get(), "Label6");
    QWidget* panel = control<QWidget>(form.get(), "Picture1");
    EXPECT_TRUE(panel->isVisible());
    label->click();
    EXPECT_FALSE(panel->isVisible());
    // The button's text is broken over several lines, so the line breaks are taken out before
    // comparing. With the panel hidden it offers to show the conditions.
    EXPECT_EQ(label->text().remove(u'\n'), QStringLiteral("显示条件"));
    label->click();
    EXPECT_TRUE(panel->isVisible());

    tick(form.get(), QStringLiteral("1"));
    tickItem(form.get(), "TreeView2", QStringLiteral("001"));
    setDate(form.get(), "DTPicker1", QDate(2024, 1, 1));
    setDate(form.get(), "DTPicker2", QDate(2024, 1, 1));
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // Here an item column is headed by code and name together, and there is no empty last column
    // as in the other reports.
    EXPECT_EQ(headerOf(g), (QStringList{"序", "年月", "001 基本工资", "应发金额", "实发金额"}));
    EXPECT_EQ(gridLines(g), (Lines{{"1", "202401", "8300.00", "9000.00", "8600.00"},
                                   {"2", "合计", "8300.00", "9000.00", "8600.00"}}));
    EXPECT_EQ(status(form.get()), QStringLiteral("统计完成！"));
}

TEST_F(PayrollSummaries, ThePickerOrdersCategoriesAsTextAndCountsTheShownViewOnly)
{
    // The codes are chosen so that text and number order disagree: as text 10 comes before 2.
    payCategory(QStringLiteral("2"), QStringLiteral("二类"));
    payCategory(QStringLiteral("10"), QStringLiteral("十类"));
    // The last argument gives this item a place in the ordered list. Item 11 is entered without
    // one and so appears only in the tree.
    payItem(QStringLiteral("21"), QStringLiteral("二一"), QStringLiteral("2"), 5);
    payItem(QStringLiteral("11"), QStringLiteral("十一"), QStringLiteral("10"));
    auto form = open<frmRpt工资明细统计>();
    QTreeWidget* tree = control<QTreeWidget>(form.get(), "TreeView2");
    QStringList roots;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        roots << tree->topLevelItem(i)->text(0);
    // The fixture's three items have no category row: one group, first.
    EXPECT_EQ(roots, (QStringList{"GDS 个人调节税", "10 十类", "2 二类"}));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
    // Ticked in the tree, then the list shown: the list (items with an order only) starts unticked.
    tickItem(form.get(), "TreeView2", QStringLiteral("001"));
    click(form.get(), "Check3");
    QTreeWidget* list = control<QTreeWidget>(form.get(), "TreeView3");
    // The fixture's three items and 21. Item 11 is missing, as it has no order.
    EXPECT_EQ(list->topLevelItemCount(), 4);
    tickItem(form.get(), "TreeView3", QStringLiteral("21"));
    tick(form.get(), QStringLiteral("11"));
    setDate(form.get(), "DTPicker1", QDate(2024, 1, 1));
    setDate(form.get(), "DTPicker2", QDate(2024, 1, 1));
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // The only item column is 21, ticked in the list. Item 001 is still ticked in the hidden tree
    // and must not add a column.
    EXPECT_EQ(headerOf(g), (QStringList{"序", "部门名称", "员工编号", "员工姓名", "二一", ""}));
    // No payslip has an item row for 21. The employee is listed all the same, with zero, because
    // his other item rows make the group.
    EXPECT_EQ(g->TextMatrix(1, 4), QStringLiteral("0.00"));
}

TEST_F(PayrollSummaries, TheScreensOpenFromTheirMenuItems)
{
    // The menu commands are unknown until the screens are registered, so this has to come before
    // the first RunMenuCommand.
    RegisterPayrollSummaryScreens();
    // The two lists go together by position: the menu text at i must open the form named at i. A
    // new screen needs an entry in both.
    const char* const items[] = {"工资月表按部门统计", "工资月表按员工统计", "工资项目按年月统计", "计税工资统计", "员工工资按年月统计"};
    const char* const forms[] = {"frmRpt工资汇总表", "frmRpt工资明细统计", "frmRpt工资项目按年月统计", "frmrpt计税工资统计",
                                 "frm工资项目按员工年月统计"};
    for (size_t i = 0; i < std::size(items); ++i) {
        ASSERT_TRUE(RunMenuCommand(QString::fromUtf8(items[i]))) << items[i];
        QApplication::processEvents();
        // The form is looked for among the application's top-level windows by object name, since
        // the menu command hands back no pointer to it.
        bool found = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            found = found || w->objectName() == QString::fromUtf8(forms[i]);
        EXPECT_TRUE(found) << forms[i];
    }
    // A form that opened but put up a message on the way would pass the search above; this check
    // catches it.
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
}

} // namespace

// The floating conditions by keyboard alone: Tab runs down the department column, through the items and the
// month and ends on 统计 and 关闭; Enter on 关闭 and Esc anywhere on the panel close it.
TEST_F(PayrollSummaries, TheConditionsPanelFollowsTheKeyboard)
{
    auto form = open<frmRpt工资汇总表>();
    form->activateWindow();
    // Qt gives keyboard focus only within the active window. Without the wait focusWidget() could
    // be null, and the Tab walk would end at once.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* panel = control<QWidget>(form.get(), "Picture3");
    click(form.get(), "Command4");
    ASSERT_TRUE(panel->isVisible());

    QWidget* at = control<QWidget>(form.get(), "TreeView1");
    at->setFocus(Qt::TabFocusReason);
    // A date box takes Tab from part to part (year, month, day) before it lets the focus go.
    QStringList order;
    // The walk ends when the focus leaves the panel, is nowhere, or returns to a control already
    // seen. The limit of 16 only stops a walk that never gets there: eight controls, one of them
    // taking three Tabs, need ten.
    for (int i = 0; i < 16 && at && panel->isAncestorOf(at); ++i) {
        // A control that keeps the focus after a Tab, as the date box does between its parts, is
        // written down once.
        if (order.isEmpty() || order.back() != at->objectName()) {
            if (order.contains(at->objectName()))
                break;
            order << at->objectName();
        }
        // The key goes to the control that holds the focus now, and the next one is read back from
        // the application, so the order found is Qt's own and not one assumed here.
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
    }
    EXPECT_EQ(order, (QStringList{"TreeView1", "Check1", "TreeView2", "Check2", "Check3", "DTPicker1", "Command1",
                                  "Command3"}));

    QTest::keyClick(control<QWidget>(form.get(), "Command3"), Qt::Key_Return);
    EXPECT_FALSE(panel->isVisible());

    click(form.get(), "Command4");
    ASSERT_TRUE(panel->isVisible());
    control<QWidget>(form.get(), "TreeView2")->setFocus();
    // Escape is sent to whatever really has the focus within the item tree, not to the panel, to
    // show that the key works from inside a control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    // Closing the panel by either key must not start a run, so the status is still empty.
    EXPECT_EQ(status(form.get()), QString());
}
