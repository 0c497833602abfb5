// The payroll period reports: a month by payment kind and by staff category with the detail, the yearly table
// of one item, the raises of one item, and their screens.
#include "grid_text.h"
#include "ReportsScreenFixture.h"
#include "PayslipFixture.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "output/screens/ExcelExport.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "reports/screens/PayrollPeriodScreens.h"
#include "reports/PayrollPeriods.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/TreeHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The columns of each line from first to last.
Lines columns(const Lines& lines, int first, int last)
{
    // Both bounds are inclusive, so columns(lines, 1, 3) keeps three cells of each line. This lets
    // a test compare a few columns of a wide report without spelling out the rest.
    Lines out;
    for (const QStringList& l : lines)
        out.push_back(l.mid(first, last - first + 1));
    return out;
}

// The fixture of the tests below. It adds three kinds of helper to PayReportTest: runs for the
// monthly report, dated amount rows for the raise report, and functions that work a form's
// controls by object name as a user would.
class PayrollPeriods : public PayReportTest {
protected:
    // A run by payment kind sets the flag and leaves the categories empty; flag 1 selects the
    // lines marked 全部入卡, 0 the cash lines. The date is the 10th, yet payslips of 202401 are found,
    // so the day plays no part. Items 001 and 002 become the two amount columns.
    static MonthlyPayRun byCard(int flag, const QStringList& depts = {"11", "12"})
    {
        MonthlyPayRun run{depts, items({"001", "002"}), QDate(2024, 1, 10), flag, std::nullopt};
        return run;
    }
    // The counterpart of byCard: the flag is left empty and the categories are set. Lines of such
    // a run carry two more amounts after the items, 应发金额 and 实发金额.
    static MonthlyPayRun byCategory(const QStringList& categories, const QStringList& depts = {"11", "12"})
    {
        return {depts, items({"001", "002"}), QDate(2024, 1, 10), std::nullopt, categories};
    }

    // A dated row of an item of a membership.
    void itemRow(qint64 membership, const QString& staffNo, const QString& month, const QVariant& amount,
                 const QDate& set = QDate(2024, 1, 1), const QString& remark = {})
    {
        // The item is fixed at 001, so a test that needs rows of another item writes its own
        // INSERT. The end date of 2030 lies past every month the tests ask for.
        db().exec(QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, 终止日期, 备注) "
                                 "VALUES (?, ?, '001', '基本工资', ?, ?, ?, ?, ?)"),
                  {membership, staffNo, amount, month, set, QDate(2030, 1, 1), remark});
    }
    // 0001: 800 -> 900 on his first membership, 1000 -> 1200 on his second; 0002 unchanged; 0010 new.
    void raises()
    {
        // The 700 of 202301 is a decoy: 800 of 202401 is later and has to be the amount compared
        // with 900.
        const qint64 m1 = roster(QStringLiteral("0001"), QStringLiteral("P11"), QDate(2023, 1, 1));
        itemRow(m1, QStringLiteral("0001"), QStringLiteral("202301"), 700);
        itemRow(m1, QStringLiteral("0001"), QStringLiteral("202401"), 800);
        // The setting date and the remark differ from the defaults because the raise report shows
        // both, taken from the row of the month asked for.
        itemRow(m1, QStringLiteral("0001"), QStringLiteral("202403"), 900, QDate(2024, 3, 2), QStringLiteral("年度调整"));
        const qint64 m2 = roster(QStringLiteral("0001"), QStringLiteral("P13"), QDate(2024, 2, 1));
        itemRow(m2, QStringLiteral("0001"), QStringLiteral("202402"), 1000);
        itemRow(m2, QStringLiteral("0001"), QStringLiteral("202403"), 1200, QDate(2024, 3, 3));
        const qint64 m3 = roster(QStringLiteral("0002"), QStringLiteral("P13"), QDate(2023, 1, 1));
        // Equal amounts in February and March: rows are found, but the report must give no line
        // for them.
        itemRow(m3, QStringLiteral("0002"), QStringLiteral("202402"), 500);
        itemRow(m3, QStringLiteral("0002"), QStringLiteral("202403"), 500);
        const qint64 m4 = roster(QStringLiteral("0010"), QStringLiteral("P12"), QDate(2023, 1, 1));
        // A first row with nothing earlier on its membership is not a raise, so 0010 gives no line
        // either.
        itemRow(m4, QStringLiteral("0010"), QStringLiteral("202403"), 600);
        firstMembership_ = m1;
    }
    // The membership of 0001 that starts in 2023, kept so that a test can add a row to it after
    // raises(). It is 0 until raises() has run.
    qint64 firstMembership_ = 0;

    // The form has to be shown, since isVisible() on a child is false while its window is hidden
    // and the cell geometry is compared on screen. The caller owns the form, and its controls die
    // with it.
    template <class T>
    std::unique_ptr<T> open()
    {
        auto form = std::make_unique<T>();
        form->resize(1000, 700);
        form->show();
        return form;
    }
    static void tick(QWidget* form, const QString& code)
    {
        // A failed ASSERT leaves this helper only; the calling test runs on, which is why the
        // message names the code that was not found.
        QTreeWidgetItem* node = FindDepartmentNode(control<QTreeWidget>(form, "TreeView1"), code);
        ASSERT_TRUE(node) << code.toStdString();
        node->setCheckState(0, Qt::Checked);
    }
    // Walks the whole tree at every depth and compares node keys. Items have the key X plus their
    // code, such as X001, and the group of items without a category has FGDS. Gives null when no
    // node has the key.
    static QTreeWidgetItem* itemNode(QWidget* form, const QString& key)
    {
        for (QTreeWidgetItemIterator it(control<QTreeWidget>(form, "TreeView2")); *it; ++it)
            if (NodeKey(*it) == key)
                return *it;
        return nullptr;
    }
    // For the monthly forms, whose item nodes have check boxes. The code must be in the tree, as
    // the node is used at once.
    static void tickItem(QWidget* form, const QString& code) { itemNode(form, u'X' + code)->setCheckState(0, Qt::Checked); }
    // For the forms that take one item: their nodes have no check box, and the choice is made by
    // the click signal. The key is passed whole, so a group node can be clicked as well.
    static void chooseItem(QWidget* form, const QString& key)
    {
        QTreeWidget* tree = control<QTreeWidget>(form, "TreeView2");
        QTreeWidgetItem* node = itemNode(form, key);
        ASSERT_TRUE(node);
        emit tree->itemClicked(node, 0);
    }
    static void tickCategory(QWidget* form, const QString& name)
    {
        // An entry reads as code, space, name, for example "R1 正式工". Matching the space together
        // with the name keeps a longer name with the same ending from being ticked.
        QListWidget* list = control<QListWidget>(form, "List1");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(u' ' + name))
                list->item(i)->setCheckState(Qt::Checked);
    }
    static void setDate(QWidget* form, const char* name, const QDate& d) { control<QDateEdit>(form, name)->setDate(d); }
    static QString status(QWidget* form)
    {
        return control<QWidget>(form, "StatusBar1")->findChild<QLabel*>(QStringLiteral("Panel5"))->text();
    }
    // A click on a cell of the summary.
    static void clickCell(FlexGrid* g, int row, int col)
    {
        // Click() carries no position, so the current row and column must be set before it is
        // emitted.
        g->setRow(row);
        g->setCol(col);
        emit g->Click();
    }
    // A header press on the column, then the double-click that sorts.
    static void sortBy(FlexGrid* g, int col)
    {
        // The order matters: sectionViewportPosition depends on the scroll offset, so the column
        // is scrolled into view and pending events are handled before x is taken. The press lands
        // in the middle of the section, away from the resize edges. DblClick() names no column, so
        // the press has to come first.
        g->Refresh();
        g->scrollTo(g->model()->index(1, col));
        QApplication::processEvents();
        QHeaderView* header = g->horizontalHeader();
        const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        emit g->DblClick();
    }
};

// ---- The lines, checked by hand against the fixture ----

TEST_F(PayrollPeriods, TheMonthlySummaryCountsLinesOfThePaymentKindOrTheCategories)
{
    // The field departments holds the code behind each department line, without an entry for 合计.
    // Three expected lines therefore go with two codes.
    struct Case {
        const char* what;
        MonthlyPayRun run;
        Lines expected;
        QStringList departments;
    };
    // In dept 12 the 正式工 case is the sum of the card and cash cases: 2000 + 800 = 2800 for item
    // 001, 0 + 200 = 200 for item 002, and a count of 2 though both payslips belong to 0010. A
    // department without matching lines is left out, and when no department has a line there is no
    // 合计 either.
    const Case cases[] = {
        {"card", byCard(1),
         {{"1", "部门11", "1", "3000.00", "500.00", ""},
          {"2", "部门12", "1", "2000.00", "0.00", ""},
          {"", "合计", "2", "5000.00", "500.00", ""}},
         {"11", "12"}},
        {"cash", byCard(0),
         {{"1", "部门11", "1", "2500.00", "0.00", ""},
          {"2", "部门12", "1", "800.00", "200.00", ""},
          {"", "合计", "2", "3300.00", "200.00", ""}},
         {"11", "12"}},
        {"正式工: two payslips of 0010 count twice", byCategory({"正式工"}),
         {{"1", "部门11", "1", "3000.00", "500.00", "3500.00", "3400.00", ""},
          {"2", "部门12", "2", "2800.00", "200.00", "3000.00", "2800.00", ""},
          {"", "合计", "3", "5800.00", "700.00", "6500.00", "6200.00", ""}},
         {"11", "12"}},
        {"ticked order, a category nobody carries", byCategory({"临时工", "合同工"}, {"12", "11"}),
         {{"1", "部门11", "1", "2500.00", "0.00", "2500.00", "2400.00", ""},
          {"", "合计", "1", "2500.00", "0.00", "2500.00", "2400.00", ""}},
         {"11"}},
        {"a parent counts its own lines only", byCard(1, {"1", "111"}), {}, {}},
        {"no department", byCard(1, {}), {}, {}},
    };
    for (const Case& c : cases) {
        const MonthlyPaySummary got = MonthlyPaySummaryLines(db(), c.run);
        EXPECT_EQ(got.lines, c.expected) << c.what;
        EXPECT_EQ(got.lineDepartments, c.departments) << c.what;
    }
}

TEST_F(PayrollPeriods, TheDetailListsTheEmployeesOfTheLinesWithTheRunsConditions)
{
    // A line without a staff record and one on a post that does not exist count in 人数 only.
    payslip(QStringLiteral("F"), QStringLiteral("T3"), QStringLiteral("202401"), 1);
    // 9999 has no staff record, while its department and post exist.
    const qint64 ghost = payLine(QStringLiteral("F"), QStringLiteral("9999"), QStringLiteral("12"), QStringLiteral("P12"),
                                 {{QStringLiteral("001"), 100}});
    // Here the employee exists and the post PX does not, so each of the two lines fails on a
    // different link.
    const qint64 lost = payLine(QStringLiteral("F"), QStringLiteral("0011"), QStringLiteral("12"), QStringLiteral("PX"),
                                {{QStringLiteral("001"), 70}});
    // Marked as card lines so that byCard(1) selects them.
    db().exec(QStringLiteral("UPDATE 工资单明细 SET 全部入卡 = 1 WHERE 明细ID IN (?, ?)"), {ghost, lost});
    // The count rises from 1 to 3 while the amount stays 2000.00: the 100 and the 70 of the two
    // added lines are not summed.
    EXPECT_EQ(MonthlyPaySummaryLines(db(), byCard(1)).lines[1], (QStringList{"2", "部门12", "3", "2000.00", "0.00", ""}));

    struct Case {
        const char* what;
        MonthlyPayRun run;
        QStringList departments;
        Lines expected;
    };
    // The two added lines appear in no case below. The detail also merges payslips: 0010 counts
    // twice in the summary by category but has one line here with 2000 + 800 = 2800.00. The total
    // covers just the departments passed in, and a run without matches gives no 合计.
    const Case cases[] = {
        {"card, every department", byCard(1), {"11", "12"},
         {{"1", "部门11", "0001", "员工0001", kCard1, "3000.00", "500.00", ""},
          {"2", "部门12", "0010", "员工0010", kCard10, "2000.00", "0.00", ""},
          {"", "合计", "", "", "", "5000.00", "500.00", ""}}},
        {"cash, one department", byCard(0), {"12"},
         {{"1", "部门12", "0010", "员工0010", kCard10, "800.00", "200.00", ""},
          {"", "合计", "", "", "", "800.00", "200.00", ""}}},
        {"正式工, one line per department and employee", byCategory({"正式工"}), {"11", "12"},
         {{"1", "部门11", "0001", "员工0001", "3000.00", "500.00", ""},
          {"2", "部门12", "0010", "员工0010", "2800.00", "200.00", ""},
          {"", "合计", "", "", "5800.00", "700.00", ""}}},
        {"nothing of the kind", byCategory({"合同工"}), {"11"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonthlyPayDetailLines(db(), c.run, c.departments), c.expected) << c.what;
}

TEST_F(PayrollPeriods, TheYearlyTableCountsTheStartMonthAndOneMainPostPerEmployee)
{
    // 0001: two ended main holdings from one day (the later row wins) and a second post; 0002: his open main
    // holding over a later ended one; 0010: none.
    hold(QStringLiteral("0001"), QStringLiteral("P11"), true, QDate(2020, 1, 1), QDate(2023, 1, 1));
    // Same start and end as the row before it, so only the order of the rows can decide; the table
    // must show 岗位P13.
    hold(QStringLiteral("0001"), QStringLiteral("P13"), true, QDate(2020, 1, 1), QDate(2023, 1, 1));
    // A second post that is still open must not displace the main one, even though both main
    // holdings of 0001 have ended.
    hold(QStringLiteral("0001"), QStringLiteral("P111"), false, QDate(2023, 1, 1));
    hold(QStringLiteral("0002"), QStringLiteral("P11"), true, QDate(2021, 1, 1));
    // This holding starts later than the one on P11 but has ended. Choosing by start date alone
    // would show 岗位P12 instead of 岗位P11.
    hold(QStringLiteral("0002"), QStringLiteral("P12"), true, QDate(2022, 1, 1), QDate(2022, 6, 1));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ?, 身份证号码 = '110101199001011234' WHERE 工号 = '0001'"),
              {QDate(2019, 3, 1)});
    // From January 31 to February 1 is one day, yet both months must be counted whole. Comparing
    // days instead of months would lose the January amounts.
    const YearlyPayRun run{{"11", "12"}, items({"001"}).front(), QDate(2024, 1, 31), QDate(2024, 2, 1)};
    const Lines lines = YearlyPayLines(db(), run);
    ASSERT_EQ(lines.size(), 4u);
    // Unlike the monthly summary, this table numbers its 合计 line as well. 0010 holds no post and
    // still gets a line, with the post left empty.
    EXPECT_EQ(columns(lines, 0, 5), (Lines{{"1", "0001", "员工0001", "部门11", "岗位P13", "正式工"},
                                           {"2", "0002", "员工0002", "部门11", "岗位P11", "临时工"},
                                           {"3", "0010", "员工0010", "部门12", "", "正式工"},
                                           {"4", "合计", "", "", "", ""}}));
    EXPECT_EQ(lines[0][6], QStringLiteral("2019-03-01"));
    EXPECT_EQ(lines[0].mid(10, 2), (QStringList{"110101199001011234", kCard1}));
    // Two month columns and the sum of the row: 3000 + 3100 = 6100 for 0001. The last line adds
    // downwards, 3000 + 2500 + 2800 = 8300, and its own sum 8300 + 5600 = 13900 matches the row
    // sums. A month without pay shows 0.00.
    EXPECT_EQ(columns(lines, kYearlyFirstAmountCol, kYearlyFirstAmountCol + 2),
              (Lines{{"3000.00", "3100.00", "6100.00"},
                     {"2500.00", "2500.00", "5000.00"},
                     {"2800.00", "0.00", "2800.00"},
                     {"8300.00", "5600.00", "13900.00"}}));
    // Only the item's rows: 002 gives 0001 and 0010 lines, not 0002.
    const YearlyPayRun other{{"11", "12"}, items({"002"}).front(), QDate(2024, 1, 1), QDate(2024, 1, 1)};
    EXPECT_EQ(columns(YearlyPayLines(db(), other), 1, 1), (Lines{{"0001"}, {"0010"}, {"合计"}}));

    // A start on the 31st is the awkward case: April has no such day and must still be listed
    // once. The end month is included although the range reaches just its first day.
    EXPECT_EQ(MonthsBetween(QDate(2022, 3, 31), QDate(2022, 5, 1)), (QStringList{"202203", "202204", "202205"}));
    // A range that runs backwards gives an empty list, not an error.
    EXPECT_TRUE(MonthsBetween(QDate(2022, 5, 1), QDate(2022, 3, 1)).isEmpty());
    // The label depends on the last two digits of the month. 11 and 12 are the numbers that take
    // two characters, so both are checked.
    const std::pair<const char*, const char*> labels[] = {{"202201", "一月小计"}, {"202203", "三月小计"},
                                                          {"202211", "十一月小计"}, {"202212", "十二月小计"}};
    for (const auto& [month, label] : labels)
        EXPECT_EQ(MonthColumnLabel(QString::fromLatin1(month)), QString::fromUtf8(label)) << month;
}

TEST_F(PayrollPeriods, ARaiseComparesEachMembershipWithItsLatestEarlierRow)
{
    raises();
    db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ? WHERE 工号 = '0001'"), {QDate(2019, 3, 1)});
    // The 20th stands for the whole of March, as rows are matched by their month 202403.
    // Memberships are compared one by one: 0001 has two of them and so gets two lines, 800 to 900
    // and 1000 to 1200, not one line for the person.
    const PayRaiseRun run{{"11", "12"}, items({"001"}).front(), QDate(2024, 3, 20)};
    Lines lines = PayRaiseLines(db(), run);
    ASSERT_EQ(lines.size(), 3u);
    // The entry date belongs to the employee, so it repeats on both lines of 0001 and stays empty
    // on 合计.
    EXPECT_EQ(columns(lines, 6, 6), (Lines{{"2019-03-01"}, {"2019-03-01"}, {""}}));
    EXPECT_EQ(columns(lines, 0, 5), (Lines{{"1", "0001", "员工0001", "部门11", "岗位P11", ""},
                                           {"2", "0001", "员工0001", "部门11", "岗位P13", ""},
                                           {"3", "合计", "", "", "", ""}}));
    // The totals add the amounts shown: 800 + 1000 = 1800 before and 900 + 1200 = 2100 after.
    EXPECT_EQ(columns(lines, 7, 11), (Lines{{"2024-03-02", "202403", "800.00", "900.00", "年度调整"},
                                            {"2024-03-03", "202403", "1000.00", "1200.00", ""},
                                            {"", "", "1800.00", "2100.00", ""}}));
    // A second January row set later is the earlier amount.
    itemRow(firstMembership_, QStringLiteral("0001"), QStringLiteral("202401"), 850, QDate(2024, 1, 20));
    // The added row has the same month as the 800 but was set on January 20 instead of January 1,
    // so 850 replaces 800 as the amount before.
    lines = PayRaiseLines(db(), run);
    EXPECT_EQ(lines[0][kRaiseBeforeCol], QStringLiteral("850.00"));
    // Rows found but none changed: 合计 alone; no rows: nothing.
    EXPECT_EQ(PayRaiseLines(db(), {{"11", "12"}, items({"001"}).front(), QDate(2024, 2, 1)}).back(),
              (QStringList{"1", "合计", "", "", "", "", "", "", "", "0.00", "0.00", ""}));
    // No row carries the month 202405, so even 合计 is missing. February above is different: it has
    // rows of 1000 and 500, but each is the first on its membership, so the total stands alone
    // with zeros.
    EXPECT_TRUE(PayRaiseLines(db(), {{"11", "12"}, items({"001"}).front(), QDate(2024, 5, 1)}).empty());
    EXPECT_TRUE(PayRaiseLines(db(), {{"12"}, items({"002"}).front(), QDate(2024, 3, 1)}).empty());
}

TEST_F(PayrollPeriods, ARaiseOfADepartmentWithoutItsRecordGivesNoLine)
{
    raises();
    // Written by hand because the membership has to name department 99, which has no record of its
    // own. The insert returns the new 对应ID that the amount rows refer to.
    const qint64 m = db().insert(QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                                                "VALUES ('T1', '99', 'P11', '0011', ?)"),
                                 {QDate(2023, 1, 1)}, QStringLiteral("对应ID"));
    itemRow(m, QStringLiteral("0011"), QStringLiteral("202402"), 100);
    // 100 to 200 would be a raise in a known department, so the empty result below comes from the
    // missing department record.
    itemRow(m, QStringLiteral("0011"), QStringLiteral("202403"), 200);
    // A department code longer than eight characters.
    const QString longCode = QStringLiteral("12-长代码-000001");
    dept(longCode, QStringLiteral("12"));
    post(QStringLiteral("PL1"), longCode);
    // 0010 now has two memberships. The one on P12 has no earlier row, so the line expected for
    // 0010 can only come from the long code.
    const qint64 l = roster(QStringLiteral("0010"), QStringLiteral("PL1"), QDate(2023, 1, 1));
    itemRow(l, QStringLiteral("0010"), QStringLiteral("202402"), 300);
    itemRow(l, QStringLiteral("0010"), QStringLiteral("202403"), 350);
    const PayItemColumn item = items({"001"}).front();
    EXPECT_TRUE(PayRaiseLines(db(), {{"99"}, item, QDate(2024, 3, 1)}).empty());
    // Bound and, past the bound list's length, read whole.
    QStringList many{"99", "11", "12", longCode};
    // Codes without a record. They bring the list from 4 to 74 entries and add no line.
    for (int i = 0; i < 70; ++i)
        many << QStringLiteral("Z%1").arg(i);
    // A short and a long list must give the same lines in the same order. The count of departments
    // is printed on failure to tell the two apart.
    for (const QStringList& departments : {many.mid(0, 4), many}) {
        const Lines lines = PayRaiseLines(db(), {departments, item, QDate(2024, 3, 1)});
        EXPECT_EQ(columns(lines, 1, 3), (Lines{{"0001", "员工0001", "部门11"},
                                               {"0001", "员工0001", "部门11"},
                                               {"0010", "员工0010", QStringLiteral("部门") + longCode},
                                               {"合计", "", ""}}))
            << departments.size();
    }
}

TEST_F(PayrollPeriods, TheEarlierRowIsTheLatestMonthThenSettingThenRowOfTheSameStaffNumberAndItem)
{
    // One amount row. Without a staff number of its own the row takes the number of the
    // membership, and without an item it belongs to 001.
    struct Row {
        const char* month;
        double amount;
        QDate set;
        const char* staffNo = nullptr;  // another staff number on the membership
        const char* item = "001";
    };
    struct Case {
        const char* what;
        const char* staffNo;
        const char* post;
        std::vector<Row> rows;  // in the order written; the last is the month's row
        const char* before;
        const char* after;
    };
    const QDate jan5(2024, 1, 5);
    // Each case holds a decoy that wins if one rule is dropped: 800 if the row order is ignored,
    // 999 if the staff number is, 300 if the setting date goes before the month, and 100 if the
    // item is. The nullptr in the last case is there to reach the item field behind it.
    const Case cases[] = {
        {"one month and setting: the later row", "0001", "P11", {{"202401", 800, jan5}, {"202401", 850, jan5}, {"202403", 900, jan5}}, "850.00", "900.00"},
        {"another staff number's row", "0002", "P13", {{"202402", 500, jan5}, {"202402", 999, QDate(2024, 2, 9), "0011"}, {"202403", 700, jan5}}, "500.00", "700.00"},
        {"the later month before the later setting", "0010", "P12", {{"202402", 400, jan5}, {"202312", 300, QDate(2024, 2, 1)}, {"202403", 450, jan5}}, "400.00", "450.00"},
        {"another item's row", "0011", "P11", {{"202401", 60, jan5}, {"202402", 100, jan5, nullptr, "002"}, {"202403", 70, jan5}}, "60.00", "70.00"},
    };
    for (const Case& c : cases) {
        const QString no = QString::fromLatin1(c.staffNo);
        const qint64 m = roster(no, QString::fromLatin1(c.post), QDate(2023, 1, 1));
        // The rows go in one at a time in the order listed, since the first case is decided by
        // which row was written later. itemRow() cannot be used here because it fixes the item at
        // 001.
        for (const Row& r : c.rows)
            db().exec(QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 金额, 执行年月, 设置日期, 终止日期) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {m, r.staffNo ? QString::fromLatin1(r.staffNo) : no, QString::fromLatin1(r.item), r.amount,
                       QString::fromLatin1(r.month), r.set, QDate(2030, 1, 1)});
    }
    const Lines lines = PayRaiseLines(db(), {{"11", "12"}, items({"001"}).front(), QDate(2024, 3, 1)});
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    // Department 11 first (0001, 0002, 0011), then 12.
    const size_t at[] = {0, 1, 3, 2};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QStringList& line = lines[at[i]];
        EXPECT_EQ(line[1], QString::fromLatin1(cases[i].staffNo)) << cases[i].what;
        EXPECT_EQ(line.mid(kRaiseBeforeCol, 2), (QStringList{cases[i].before, cases[i].after})) << cases[i].what;
    }
}

TEST_F(PayrollPeriods, ARaiseWritesItsAmountsAsFixedTextInTheOrderOfStaffNumbers)
{
    // Staff numbers alike in their first eight characters, shorter and longer, lower case and Chinese;
    // amounts at halves, negative, tiny and beyond ten digits.
    struct Case {
        const char* staffNo;
        double before, after;
    };
    // Listed out of order on purpose, so that the order of insertion cannot pass for the sorted
    // one.
    const Case cases[] = {
        {"AB123456789", 7, 8},
        {"工号1", 3, 4},
        {"AB12345678", 1234567.895, 12345678901.2345},
        {"ab", 1, 2},
        {"AB12", 0.005, 2.675},
        {"AB123456780", 123456789012.345, 1},
        {"AB1234567", -12.345, -0.004},
    };
    // The impossible date can only be stored as text, so that part of the test is limited to
    // SQLite. On another engine AB12 has no date given here, and the empty cell is expected in
    // either case.
    const bool lite = db().engine() == SqlEngine::SQLite;
    for (const Case& c : cases) {
        const QString no = QString::fromUtf8(c.staffNo);
        QVariantMap fields;
        // A stored text that is no calendar day shows empty (SQLite keeps any text).
        if (no == u"AB12" && lite)
            fields.insert(QStringLiteral("入职日期"), QStringLiteral("2024-02-30"));
        // A real date next to the impossible one shows that the column is filled for a valid day.
        if (no == u"AB1234567")
            fields.insert(QStringLiteral("入职日期"), QDate(2023, 2, 28));
        employee(no, fields);
        const qint64 m = roster(no, QStringLiteral("P11"), QDate(2023, 1, 1));
        itemRow(m, no, QStringLiteral("202401"), c.before);
        itemRow(m, no, QStringLiteral("202403"), c.after);
    }
    const Lines lines = PayRaiseLines(db(), {{"11"}, items({"001"}).front(), QDate(2024, 3, 1)});
    // The order expected is by character code: a shorter number comes before a longer one that
    // begins with it, capitals before lower case, Chinese last. A comparison that ignores case
    // would put ab in front of AB12.
    const char* const order[] = {"AB12", "AB1234567", "AB12345678", "AB123456780", "AB123456789", "ab", "工号1"};
    ASSERT_EQ(lines.size(), std::size(order) + 1);
    // Sums of the amounts as stored, not as shown. Adding up rounded texts could differ from the
    // total by a cent.
    double before = 0, after = 0;
    for (size_t i = 0; i < std::size(order); ++i) {
        const QString no = QString::fromUtf8(order[i]);
        // The lines are in sorted order and the cases are not, so the case is looked up by staff
        // number. Each entry of order occurs in cases, so the search has a result.
        const Case& c = *std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return no == QString::fromUtf8(k.staffNo); });
        EXPECT_EQ(lines[i].mid(0, 3), (QStringList{QString::number(i + 1), no, QStringLiteral("员工") + no})) << i;
        EXPECT_EQ(lines[i][kRaiseBeforeCol], FixedText(c.before, 2)) << order[i];
        EXPECT_EQ(lines[i][kRaiseAfterCol], FixedText(c.after, 2)) << order[i];
        before += c.before;
        after += c.after;
    }
    // Halves round away from zero by their decimal value: 0.005 gives 0.01 and 2.675 gives 2.68,
    // although the double nearest to 2.675 lies slightly below it. Plain binary rounding would
    // give 2.67.
    EXPECT_EQ(columns(lines, kRaiseBeforeCol, kRaiseAfterCol).front(), (QStringList{"0.01", "2.68"}));
    // The same holds below zero, -12.345 to -12.35. An amount that rounds to nothing loses its
    // sign: -0.004 shows 0.00, not -0.00.
    EXPECT_EQ(columns(lines, kRaiseBeforeCol, kRaiseAfterCol)[1], (QStringList{"-12.35", "0.00"}));
    EXPECT_EQ(lines[0][6], QString());
    EXPECT_EQ(lines[1][6], QStringLiteral("2023-02-28"));
    EXPECT_EQ(lines.back().mid(kRaiseBeforeCol, 2), (QStringList{FixedText(before, 2), FixedText(after, 2)}));
}

TEST_F(PayrollPeriods, EachRunSendsAsManyStatementsForTwoAsForTwoHundredDepartments)
{
    // Gives the raise run rows to work on, so that its count is not that of an empty result.
    raises();
    QStringList many{"11", "12"};
    // 198 new departments, Y000 to Y197, make 200 together with 11 and 12.
    for (int i = 0; i < 198; ++i) {
        const QString code = QStringLiteral("Y%1").arg(i, 3, 10, QLatin1Char('0'));
        dept(code, QStringLiteral("1"));
        many << code;
    }
    const PayItemColumn item = items({"001"}).front();
    struct Case {
        const char* what;
        std::function<void(const QStringList&)> run;
    };
    const Case cases[] = {
        {"summary", [&](const QStringList& d) { MonthlyPaySummaryLines(db(), byCategory({"正式工"}, d)); }},
        {"detail", [&](const QStringList& d) { MonthlyPayDetailLines(db(), byCard(1), d); }},
        {"yearly", [&](const QStringList& d) { YearlyPayLines(db(), {d, item, QDate(2024, 1, 1), QDate(2024, 12, 1)}); }},
        {"raises", [&](const QStringList& d) { PayRaiseLines(db(), {d, item, QDate(2024, 3, 1)}); }},
    };
    for (const Case& c : cases) {
        // The counter runs on for the whole connection, so each run is measured as a difference.
        // Equal counts show that nothing is queried per department, and the check for 1 also
        // catches a report that splits into a fixed number of statements.
        qint64 before = db().statementCount();
        c.run({"11", "12"});
        const qint64 two = db().statementCount() - before;
        before = db().statementCount();
        c.run(many);
        EXPECT_EQ(db().statementCount() - before, two) << c.what;
        EXPECT_EQ(two, 1) << c.what;
    }
}

// ---- Screens ----

TEST_F(PayrollPeriods, TheMonthlyScreensRefuseInTheirOrderAndDrillDownByTheLinesCode)
{
    // A second department named 部门11 with a card line of 0011.
    dept(QStringLiteral("13"), QStringLiteral("1"), QStringLiteral("部门11"));
    // The post links the line below to department 13, whose name equals that of 11. With two equal
    // names on the grid, a drill-down that went by name would mix the two departments.
    post(QStringLiteral("P31"), QStringLiteral("13"));
    const qint64 line = payLine(QStringLiteral("A"), QStringLiteral("0011"), QStringLiteral("13"), QStringLiteral("P31"),
                                {{QStringLiteral("001"), 400}});
    db().exec(QStringLiteral("UPDATE 工资单明细 SET 全部入卡 = 1 WHERE 明细ID = ?"), {line});

    auto kind = open<frmRpt工资月表按发放类型统计>();
    EXPECT_EQ(control<QDateEdit>(kind.get(), "DTPicker1")->date(), today());
    // Departments are ticked first, so the missing item is what stops the run.
    tick(kind.get(), QStringLiteral("11"));
    tick(kind.get(), QStringLiteral("13"));
    setDate(kind.get(), "DTPicker1", QDate(2024, 1, 1));
    click(kind.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资项目！"));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("提醒"));
    // A refused run leaves the status bar empty; 统计完成！ appears after a run that went through.
    EXPECT_EQ(status(kind.get()), QString());
    tickItem(kind.get(), QStringLiteral("001"));
    // On this form Check4 selects the card lines instead of cash.
    click(kind.get(), "Check4");
    click(kind.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(kind.get(), "MSFlexGrid1");
    EXPECT_EQ(headerOf(g), (QStringList{"序", "部门", "人数", "基本工资", "明细"}));
    EXPECT_EQ(gridLines(g), (Lines{{"1", "部门11", "1", "3000.00", ""}, {"2", "部门11", "1", "400.00", ""}, {"", "合计", "2", "3400.00", ""}}));
    EXPECT_EQ(status(kind.get()), QStringLiteral("统计完成！"));
    EXPECT_EQ(g->FixedCols(), 3);

    // The button shows over a 明细 cell only; the detail of the second line lists its own department.
    QPushButton* button = control<QPushButton>(kind.get(), "Command2");
    // Column 3 is the amount and column 4 is 明细, so two clicks in the same row show that the
    // column decides.
    clickCell(g, 2, 3);
    EXPECT_FALSE(button->isVisible());
    clickCell(g, 2, 4);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->geometry(), shownCellIn(*g, 2, 4, button->parentWidget())) << "the button covers the cell clicked";
    // Conditions changed after the run do not reach the detail.
    click(kind.get(), "Check4");
    setDate(kind.get(), "DTPicker1", QDate(2024, 2, 1));
    // The form now says cash and February, yet the detail must still be the card line of January
    // with 400.00, because it belongs to the run on the grid.
    button->click();
    FlexGrid* detail = control<FlexGrid>(kind.get(), "MSFlexGrid2");
    EXPECT_TRUE(control<QWidget>(kind.get(), "Picture2")->isVisible());
    EXPECT_EQ(headerOf(detail), (QStringList{"序", "部门名称", "工号", "姓名", "银行卡号", "基本工资", ""}));
    EXPECT_EQ(gridLines(detail), (Lines{{"1", "部门11", "0011", "员工0011", "", "400.00", ""}, {"", "合计", "", "", "", "400.00", ""}}));
    // The last column has an empty heading and no width, so the user does not see it.
    EXPECT_EQ(detail->ColWidth(detail->Cols() - 1), 0);
    click(kind.get(), "Command7");
    EXPECT_FALSE(control<QWidget>(kind.get(), "Picture2")->isVisible());
    // Row 3 is 合计. Its detail covers the departments of all lines in the run, here 11 and 13.
    clickCell(g, 3, 4);
    button->click();
    EXPECT_EQ(columns(gridLines(detail), 1, 2), (Lines{{"部门11", "0001"}, {"部门11", "0011"}, {"合计", ""}}));

    auto nature = open<frmRpt工资月表按员工性质统计>();
    QListWidget* list = control<QListWidget>(nature.get(), "List1");
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("R1 正式工"));
    // With neither category nor item chosen, the message about the category shows that it is
    // checked first. It also has a different title from the message about the item.
    click(nature.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您没有选择员工类别，无法进行统计！"));
    EXPECT_EQ(dialogs().lastTitle(), Dialogs::AppTitle());
    // On this form Check4 ticks the categories in the list, unlike the form above, where it
    // selects the payment kind.
    click(nature.get(), "Check4");
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    click(nature.get(), "Check4");
    tickCategory(nature.get(), QStringLiteral("正式工"));
    click(nature.get(), "Command1");
    // No department is ticked yet either, so the item is asked for before a department could be.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资项目！"));
    tickItem(nature.get(), QStringLiteral("001"));
    tick(nature.get(), QStringLiteral("12"));
    setDate(nature.get(), "DTPicker1", QDate(2024, 1, 1));
    click(nature.get(), "Command1");
    g = control<FlexGrid>(nature.get(), "MSFlexGrid1");
    EXPECT_EQ(headerOf(g), (QStringList{"序", "部门", "人数", "基本工资", "应发金额", "实发金额", "明细"}));
    // Item 001 alone is ticked, but 应发金额 is 3000.00, 200 more than the item's 2800.00. It comes
    // from the whole payslip and is not the sum of the columns shown.
    EXPECT_EQ(gridLines(g), (Lines{{"1", "部门12", "2", "2800.00", "3000.00", "2800.00", ""},
                                   {"", "合计", "2", "2800.00", "3000.00", "2800.00", ""}}));
    clickCell(g, 1, 6);
    control<QPushButton>(nature.get(), "Command2")->click();
    detail = control<FlexGrid>(nature.get(), "MSFlexGrid2");
    EXPECT_EQ(headerOf(detail), (QStringList{"序", "部门名称", "工号", "姓名", "基本工资", ""}));
    EXPECT_EQ(gridLines(detail), (Lines{{"1", "部门12", "0010", "员工0010", "2800.00", ""}, {"", "合计", "", "", "2800.00", ""}}));
}

TEST_F(PayrollPeriods, TheOneItemScreensChooseItemNodesOnlyAndCheckInTheirOrder)
{
    auto year = open<frmRpt工资年统计表>();
    // The range opens from January of the current year to the current month; the fixture's day
    // lies in March 2026.
    EXPECT_EQ(control<QDateEdit>(year.get(), "DTPicker1")->date(), QDate(2026, 1, 1));
    EXPECT_EQ(control<QDateEdit>(year.get(), "DTPicker2")->date(), QDate(2026, 3, 1));
    EXPECT_EQ(control<QLabel>(year.get(), "Label2")->text(), QStringLiteral("至"));
    QLabel* chosen = control<QLabel>(year.get(), "Label6");
    // The three items without a category stand under one group; it is not an item to choose.
    ASSERT_EQ(control<QTreeWidget>(year.get(), "TreeView2")->topLevelItemCount(), 1);
    EXPECT_EQ(control<QTreeWidget>(year.get(), "TreeView2")->topLevelItem(0)->childCount(), 3);
    // Without check state data the node has no check box, so one item is chosen by a click.
    EXPECT_FALSE(itemNode(year.get(), QStringLiteral("X001"))->data(0, Qt::CheckStateRole).isValid());
    // The group is clicked once before an item and once after it: it neither sets a choice nor
    // clears the one made.
    chooseItem(year.get(), QStringLiteral("FGDS"));
    EXPECT_EQ(chosen->text(), QString());
    chooseItem(year.get(), QStringLiteral("X001"));
    chooseItem(year.get(), QStringLiteral("FGDS"));
    EXPECT_EQ(chosen->text(), QStringLiteral("基本工资"));
    // The label shows the name and its tag holds the code.
    EXPECT_EQ(Tag(chosen), QStringLiteral("001"));

    // An empty label is enough for the form to ask for an item again. The range is then set across
    // two years, so both conditions fail together and the first message shows which is checked
    // first.
    chosen->clear();
    setDate(year.get(), "DTPicker1", QDate(2023, 12, 1));
    setDate(year.get(), "DTPicker2", QDate(2024, 2, 1));
    click(year.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("统计年份必须在同一年中，请重新选择！"));
    setDate(year.get(), "DTPicker1", QDate(2024, 1, 1));
    click(year.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择收费项目！"));
    chooseItem(year.get(), QStringLiteral("X001"));
    // A start after the end stops silently.
    setDate(year.get(), "DTPicker1", QDate(2024, 3, 1));
    // The last message would still be the one from the earlier click, so silence is shown by the
    // number of messages staying the same.
    const qsizetype messages = dialogs().messages().size();
    click(year.get(), "Command1");
    EXPECT_EQ(dialogs().messages().size(), messages);
    setDate(year.get(), "DTPicker1", QDate(2024, 1, 1));
    tick(year.get(), QStringLiteral("11"));
    click(year.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(year.get(), "MSFlexGrid1");
    EXPECT_EQ(headerOf(g).mid(9), (QStringList{"转正日期", "身份证号码", "银行账号", "一月小计", "二月小计", "小计"}));
    // The header, two employees of department 11, and 合计.
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(rowOf(g, 3).mid(0, 2), (QStringList{"3", "合计"}));
    EXPECT_EQ(g->MergeCells(), static_cast<int>(FlexGrid::flexMergeRestrictColumns));
    EXPECT_TRUE(g->MergeCol(1));

    // Nothing is chosen on this form. Its message says 工资项目 where the yearly form says 收费项目.
    auto raise = open<frm员工调薪统计>();
    click(raise.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资项目！"));
    EXPECT_EQ(control<QDateEdit>(raise.get(), "DTPicker1")->displayFormat(), QStringLiteral("yyyy年MM月"));
}

TEST_F(PayrollPeriods, HeaderSortsKeepTheTotalLastOnTheFourGrids)
{
    raises();
    // 0001 on card 445, and a second 11 employee paid to a card that sorts before it as text, after it as a number.
    payLine(QStringLiteral("A"), QStringLiteral("0011"), QStringLiteral("11"), QStringLiteral("P11"), {{QStringLiteral("001"), 100}});
    // A card number of twenty digits is larger than the other as a number but smaller as text, so
    // the sort shows which comparison is used.
    db().exec(QStringLiteral("UPDATE 工资单明细 SET 全部入卡 = 1, 卡号 = '12345678901234567890' WHERE 员工编号 = '0011'"));
    struct Case {
        const char* what;
        // Each function returns a form that has already been run, so the loop below is left with
        // the sorting alone.
        std::function<std::unique_ptr<QWidget>()> open;
        const char* grid;
        int sortCol;
        QStringList sorted;  // column sortCol of the data lines after one sort
        QStringList total;   // the 合计 line after the sort
    };
    auto monthly = [this] {
        auto form = open<frmRpt工资月表按发放类型统计>();
        tick(form.get(), QStringLiteral("11"));
        tickItem(form.get(), QStringLiteral("001"));
        click(form.get(), "Check4");
        setDate(form.get(), "DTPicker1", QDate(2024, 1, 1));
        click(form.get(), "Command1");
        FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
        // With one department ticked, row 2 is 合计; its 明细 cell opens the detail grid that is to be
        // sorted.
        clickCell(g, 2, 4);
        control<QPushButton>(form.get(), "Command2")->click();
        return std::unique_ptr<QWidget>(std::move(form));
    };
    auto oneItem = [](std::unique_ptr<QWidget> form, const QDate& from) {
        tick(form.get(), QStringLiteral("11"));
        chooseItem(form.get(), QStringLiteral("X001"));
        setDate(form.get(), "DTPicker1", from);
        // The yearly form has a second date and the raise form does not, so the range is closed
        // only where the control exists.
        if (form->findChild<QDateEdit*>(QStringLiteral("DTPicker2")))
            setDate(form.get(), "DTPicker2", QDate(2024, 3, 1));
        click(form.get(), "Command1");
        return form;
    };
    // Card numbers are compared as text and amounts as numbers: 900.00 comes before 1200.00, which
    // as text would be the other way round. In the yearly total 100 + 2500 + 3000 = 5600 for
    // January, and March has no pay.
    const Case cases[] = {
        {"detail by card number", monthly, "MSFlexGrid2", 4, {"12345678901234567890", kCard1},
         {"", "合计", "", "", "", "3100.00", ""}},
        {"yearly", [&] { return oneItem(std::unique_ptr<QWidget>(open<frmRpt工资年统计表>()), QDate(2024, 1, 1)); },
         "MSFlexGrid1", 12, {"100.00", "2500.00", "3000.00"},
         {"", "合计", "", "", "", "", "", "", "", "", "", "", "5600.00", "5600.00", "0.00", "11200.00"}},
        {"raises by the amount after", [&] { return oneItem(std::unique_ptr<QWidget>(open<frm员工调薪统计>()), QDate(2024, 3, 1)); },
         "MSFlexGrid1", kRaiseAfterCol, {"900.00", "1200.00"},
         {"", "合计", "", "", "", "", "", "", "", "1800.00", "2100.00", ""}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> form = c.open();
        FlexGrid* g = control<FlexGrid>(form.get(), c.grid);
        // The data lines plus the header and 合计.
        ASSERT_EQ(g->Rows(), c.sorted.size() + 2) << c.what;
        sortBy(g, c.sortCol);
        QStringList sorted;
        // Column 0 has to count 1, 2, 3 again after the sort instead of moving with the lines. The
        // yearly 合计, numbered before a sort, has an empty first cell after it.
        for (int r = 1; r <= c.sorted.size(); ++r) {
            sorted << g->TextMatrix(r, c.sortCol);
            EXPECT_EQ(g->TextMatrix(r, 0), QString::number(r)) << c.what;
        }
        EXPECT_EQ(sorted, c.sorted) << c.what;
        EXPECT_EQ(rowOf(g, g->Rows() - 1), c.total) << c.what;
    }
}

TEST_F(PayrollPeriods, EachExportButtonHandsItsGridTitleAndTheRunsSubtitle)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> open;
        const char* button;
        const char* title;
        const char* subtitle;
        bool modal;
    };
    // Brings any of the four forms to a finished run. The forms differ in their controls, so each
    // step looks for what is there: a category list, check boxes in the item tree, a second date,
    // a detail button.
    auto ran = [](std::unique_ptr<QWidget> form, bool card) {
        tick(form.get(), QStringLiteral("11"));
        if (auto* list = form->findChild<QListWidget*>(QStringLiteral("List1")))
            list->item(0)->setCheckState(Qt::Checked);
        // Item trees with check boxes belong to the monthly forms; the others take a click on one
        // item.
        if (form->findChild<QTreeWidget*>(QStringLiteral("TreeView2"))->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid())
            tickItem(form.get(), QStringLiteral("001"));
        else
            chooseItem(form.get(), QStringLiteral("X001"));
        if (card)
            click(form.get(), "Check4");
        setDate(form.get(), "DTPicker1", QDate(2024, 1, 1));
        if (form->findChild<QDateEdit*>(QStringLiteral("DTPicker2")))
            setDate(form.get(), "DTPicker2", QDate(2024, 2, 1));
        click(form.get(), "Command1");
        // Only the monthly forms have this button. The last column is 明细 and row 1 the first
        // department, so the detail grid is filled and its own export can be tried.
        if (auto* button = form->findChild<QPushButton*>(QStringLiteral("Command2"))) {
            FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
            clickCell(g, 1, g->Cols() - 1);
            button->click();
        }
        // Moved after the run: the export still describes the run.
        setDate(form.get(), "DTPicker1", QDate(2020, 5, 1));
        return form;
    };
    auto kind = [this] { return std::unique_ptr<QWidget>(open<frmRpt工资月表按发放类型统计>()); };
    auto nature = [this] { return std::unique_ptr<QWidget>(open<frmRpt工资月表按员工性质统计>()); };
    // Before a run the subtitle follows the dates on the form, hence 2026. After it the subtitle
    // has to stay at 2024 although the date was moved to 2020. Summary titles have full-width
    // brackets and detail titles plain ones, and the texts are compared exactly. Exports from a
    // detail open modal, those from a main grid do not.
    const Case cases[] = {
        {"kind, before a run", kind, "Command5", "工资发放月表（按发放类型）", "统计年月：2026年03月", false},
        {"kind, summary", [&] { return ran(kind(), true); }, "Command5", "工资发放月表（按发放类型）", "统计年月：2024年01月", false},
        {"kind, card detail", [&] { return ran(kind(), true); }, "Command8", "工资发放月表(按发放类型统计)",
         "统计年月：2024年01月 全部入卡", true},
        {"kind, cash detail", [&] { return ran(kind(), false); }, "Command8", "工资发放月表(按发放类型统计)",
         "统计年月：2024年01月 现金", true},
        {"nature, summary", [&] { return ran(nature(), false); }, "Command5", "工资发放月表（按员工性质）", "统计年月：2024年01月", false},
        {"nature, detail", [&] { return ran(nature(), false); }, "Command8", "工资发放月表(按员工性质统计)", "统计年月：2024年01月", true},
        {"yearly, before a run", [this] { return std::unique_ptr<QWidget>(open<frmRpt工资年统计表>()); }, "Command5",
         "员工工资年统计表", "年月范围：2026年01月-2026年03月", false},
        {"yearly", [&] { return ran(std::unique_ptr<QWidget>(open<frmRpt工资年统计表>()), false); }, "Command5",
         "员工工资年统计表", "年月范围：2024年01月-2024年02月", false},
        {"raises", [&] { return ran(std::unique_ptr<QWidget>(open<frm员工调薪统计>()), false); }, "Command5", "员工调薪统计表",
         "统计年月：2024年01月", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> form = c.open();
        click(form.get(), c.button);
        // The dialog is found as a child of the form whose button opened it.
        frmToExcel* dialog = form->findChild<frmToExcel*>();
        ASSERT_TRUE(dialog) << c.what;
        EXPECT_EQ(dialog->Text1(1)->text(), QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(dialog->Text1(2)->text(), QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(dialog->Tag(), QString::fromUtf8(c.subtitle)) << c.what;
        EXPECT_EQ(dialog->isModal(), c.modal) << c.what;
        // Deleted before the next case; this also removes it from its parent, so the form does not
        // delete it a second time.
        delete dialog;
    }
}

TEST_F(PayrollPeriods, TheScreensOpenFromTheirMenuItems)
{
    // The menu commands are unknown until the screens are registered, so this comes first.
    RegisterPayrollPeriodScreens();
    const std::pair<const char*, const char*> screens[] = {
        {"工资月表按发放类型统计", "frmRpt工资月表按发放类型统计"},
        {"工资月表按员工性质统计", "frmRpt工资月表按员工性质统计"},
        {"员工工资年统计表", "frmRpt工资年统计表"},
        {"员工调薪统计", "frm员工调薪统计"},
    };
    for (const auto& [item, form] : screens) {
        ASSERT_TRUE(RunMenuCommand(QString::fromUtf8(item))) << item;
        QApplication::processEvents();
        // The opened screen is looked for among the top-level windows by object name, because the
        // command returns just whether it ran.
        bool found = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            found = found || w->objectName() == QString::fromUtf8(form);
        EXPECT_TRUE(found) << form;
    }
    // Opening the four screens must not raise a message; if one appears, its text is printed.
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
}

} // namespace
