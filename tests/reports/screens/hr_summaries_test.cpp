// The HR summaries: scope, personnel costs, new hires, leavers and movements, on their screens.
#include "grid_text.h"
#include "ReportsScreenFixture.h"
#include "SummaryFixture.h"

#include "output/OutputReaders.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/PostHoldings.h"
#include "output/screens/ExcelExport.h"
#include "output/screens/GridSort.h"
#include "platform/Connections.h"
#include "platform/screens/FlexGrid.h"
#include "reports/HrSummaries.h"
#include "reports/screens/HrSummaryScreens.h"
#include "reports/screens/PayItemPicker.h"
#include "reports/ReportScope.h"
#include "shell/CurrentUser.h"
#include "shell/Rights.h"
#include "support/TabWalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>
#include <memory>

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Reads from row 1, so a 合计 line at the bottom is part of the result, often as an empty cell.
QStringList columnOf(FlexGrid* grid, int col)
{
    QStringList out;
    for (int r = 1; r < grid->Rows(); ++r)
        out << grid->TextMatrix(r, col);
    return out;
}

// Shared base of the HR summary tests: it opens screens over the summary company and reaches their
// controls by name. Windows still open are closed and their pending events handled before the base
// class takes down the data under them.
class HrSummaries : public SummaryTest {
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QApplication::processEvents();
        SummaryTest::TearDown();
    }

    template <class T>
    std::unique_ptr<T> open()
    {
        auto form = std::make_unique<T>();
        form->resize(1000, 700);
        form->show();
        return form;
    }

    // The tick goes through the tree item as a user's would, so the screen's own cascade and
    // refusal run. A failed ASSERT leaves just this helper, and the calling test goes on.
    static void tick(QWidget* form, const QString& code, bool on = true)
    {
        QTreeWidgetItem* node = FindDepartmentNode(control<QTreeWidget>(form, "TreeView1"), code);
        ASSERT_TRUE(node) << code.toStdString();
        node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // A department that is not in the tree reads as not ticked, the same as one that is there
    // without a tick.
    static bool ticked(QWidget* form, const QString& code)
    {
        QTreeWidgetItem* node = FindDepartmentNode(control<QTreeWidget>(form, "TreeView1"), code);
        return node && node->checkState(0) == Qt::Checked;
    }
    static void setDate(QWidget* form, const char* name, const QDate& d) { control<QDateEdit>(form, name)->setDate(d); }
    static void check(QWidget* form, const char* name, bool on = true) { control<QCheckBox>(form, name)->setChecked(on); }
    static QString status(QWidget* form) { return control<QWidget>(form, "StatusBar1")->findChild<QLabel*>(QStringLiteral("Panel5"))->text(); }

    // The personnel costs of January 2024 as the tests describe them.
    void januaryCosts()
    {
        payItem(QStringLiteral("001"), QStringLiteral("基本工资"));
        payItem(QStringLiteral("002"), QStringLiteral("津贴"));
        // In January 0001 gets 100 + 200 = 300 of item 001 and 50 of 002, and 0002 gets 400 of
        // 001. That makes 700 and 50 for department 11, against 80 of item 002 for department 12.
        cost(QStringLiteral("0001"), QStringLiteral("11"), QStringLiteral("P11"), QStringLiteral("001"), 100, at(2024, 1, 1));
        // The last minute of the month still belongs to it, so a bound of 31 January at midnight
        // would lose these 200.
        cost(QStringLiteral("0001"), QStringLiteral("11"), QStringLiteral("P13"), QStringLiteral("001"), 200, at(2024, 1, 31, 23, 59));
        cost(QStringLiteral("0001"), QStringLiteral("11"), QStringLiteral("P11"), QStringLiteral("002"), 50, at(2024, 1, 15));
        cost(QStringLiteral("0002"), QStringLiteral("11"), QStringLiteral("P13"), QStringLiteral("001"), 400, at(2024, 1, 10));
        cost(QStringLiteral("0010"), QStringLiteral("12"), QStringLiteral("P12"), QStringLiteral("002"), 80, at(2024, 1, 10));
        // Item 999 is not among the pay items added above.
        cost(QStringLiteral("0011"), QStringLiteral("12"), QStringLiteral("P12"), QStringLiteral("999"), 60, at(2024, 1, 10));
        // Outside the month on either side.
        cost(QStringLiteral("0001"), QStringLiteral("11"), QStringLiteral("P11"), QStringLiteral("001"), 1000, at(2023, 12, 31, 23, 59));
        // Midnight of 1 February is already the next month. The 1000 here and in the line before
        // would stand out in any sum that took them in.
        cost(QStringLiteral("0002"), QStringLiteral("11"), QStringLiteral("P11"), QStringLiteral("001"), 1000, at(2024, 2, 1));
    }

    QTemporaryDir dir_;
};

// ---- Scope ----

TEST_F(HrSummaries, ScopeFollowsTheRightsOfTheUsersDepartment)
{
    // A login, the number of departments it should see, and whether its scope is the whole
    // company. The six are 1, 11, 111, 112, 12 and 121.
    struct Case {
        const char* name;
        std::function<void()> login;
        int nodes;
        bool company;
    };
    const Case cases[] = {
        {"'人事' of another post of his department",
         [this] {
             // The right is stored for post PX while the user holds P11, so it is the department
             // that has to match.
             hrRight(QStringLiteral("11"), QStringLiteral("PX"));
             loginAs(QStringLiteral("11"), QStringLiteral("P11"));
         },
         6, true},
        {"HrAuditRight",
         [this] {
             // The order matters: loginAs() clears the right that the next line sets.
             loginAs(QStringLiteral("11"), QStringLiteral("P11"));
             SetHrAuditRight(true);
         },
         6, true},
        {"super user", [] { UseSuperUserLogin(); }, 6, true},
        {"none", [this] { loginAs(QStringLiteral("12"), QStringLiteral("P12")); }, 1, false},
        {"unknown department", [this] { loginAs(QStringLiteral("99"), QStringLiteral("P99")); }, 0, false},
    };
    for (const Case& c : cases) {
        c.login();
        const ScopedTree s = HrSummaryScope(db(), CurrentClerkUser());
        EXPECT_EQ(static_cast<int>(s.tree.entries().size()), c.nodes) << c.name;
        EXPECT_EQ(s.scope.company(), c.company) << c.name;
        EXPECT_EQ(s.scope.allows(QStringLiteral("121")), c.company) << c.name;
        // Removes the row written by the first case, which would otherwise give the right to later
        // users of department 11.
        db().exec(QStringLiteral("DELETE FROM 专项审核权限表"));
    }
    // Without the right the own department is its only node, and nothing below it counts.
    loginAs(QStringLiteral("12"), QStringLiteral("P12"));
    const ScopedTree own = HrSummaryScope(db(), CurrentClerkUser());
    EXPECT_EQ(own.tree.linkOf(0).code, QStringLiteral("12"));
    EXPECT_TRUE(own.scope.allows(QStringLiteral("12")));
    // 121 lies below 12 and is still dropped: this scope is the department itself, not its
    // subtree.
    EXPECT_EQ(own.scope.restrict({QStringLiteral("12"), QStringLiteral("121")}), QStringList{QStringLiteral("12")});
}

TEST_F(HrSummaries, TickingADepartmentTicksItsWholeSubtreeAndAllTicksEverything)
{
    auto form = open<frmRpt岗位变动汇总表>();
    tick(form.get(), QStringLiteral("1"));
    for (const char* code : {"11", "111", "112", "12", "121"})
        EXPECT_TRUE(ticked(form.get(), QString::fromLatin1(code))) << code;
    tick(form.get(), QStringLiteral("1"), false);
    EXPECT_FALSE(ticked(form.get(), QStringLiteral("121")));
    control<QCheckBox>(form.get(), "Check1")->click();
    EXPECT_EQ(TickedDepartmentCodes(control<QTreeWidget>(form.get(), "TreeView1")).size(), 6);
}

// ---- Personnel costs ----

TEST_F(HrSummaries, PersonnelCostsSumEachEmployeesItemsPerDepartment)
{
    // Follows the January costs through both grids of the screen: one line per department in
    // MSFlexGrid2, one per employee in MSFlexGrid1, each closed by a 合计 line.
    januaryCosts();
    auto form = open<frm人事成本统计>();
    control<QLineEdit>(form.get(), "Text1")->setText(QStringLiteral("202401"));
    check(form.get(), "Check2", false);
    tick(form.get(), QStringLiteral("11"));
    tick(form.get(), QStringLiteral("12"));
    click(form.get(), "Command1");
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();

    FlexGrid* summary = control<FlexGrid>(form.get(), "MSFlexGrid2");
    // The header, two departments and the total make four rows.
    ASSERT_EQ(summary->Rows(), 4);
    EXPECT_EQ(rowOf(summary, 0).mid(3), (QStringList{"基本工资", "津贴"}));
    EXPECT_EQ(rowOf(summary, 1), (QStringList{"1", "11 部门11", "2", "700.00", "50.00"}));
    // Both 0010 and 0011 count here, although the 60 of 0011 belong to the unknown item and enter
    // no amount.
    EXPECT_EQ(rowOf(summary, 2), (QStringList{"2", "12 部门12", "2", "0.00", "80.00"}));
    EXPECT_EQ(rowOf(summary, 3), (QStringList{"", "合计", "4", "700.00", "130.00"}));

    FlexGrid* detail = control<FlexGrid>(form.get(), "MSFlexGrid1");
    ASSERT_EQ(detail->Rows(), 6);
    // The 300.00 joins 100 on P11 and 200 on P13.
    EXPECT_EQ(rowOf(detail, 1), (QStringList{"1", "11 部门11", "0001", "员工0001", "300.00", "50.00"}));
    // Where an employee has nothing of an item his cell stays blank, whereas the department
    // summary writes 0.00.
    EXPECT_EQ(rowOf(detail, 2), (QStringList{"2", "11 部门11", "0002", "员工0002", "400.00", ""}));
    EXPECT_EQ(rowOf(detail, 3), (QStringList{"3", "12 部门12", "0010", "员工0010", "", "80.00"}));
    // An item unknown to the pay items gives no column but its employee keeps his line.
    EXPECT_EQ(rowOf(detail, 4), (QStringList{"4", "12 部门12", "0011", "员工0011", "", ""}));
    // The totals agree with the summary: 300 + 400 = 700 and 50 + 80 = 130. The 60 of item 999 are
    // in neither.
    EXPECT_EQ(rowOf(detail, 5), (QStringList{"", "", "", "合计", "700.00", "130.00"}));

    // The export goes by tab.
    click(form.get(), "Command5");
    frmToExcel* dialog = form->findChild<frmToExcel*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Text1(1)->text(), QStringLiteral("人事费用汇总统计"));
    dialog->close();
    // The second tab holds the detail grid, so the same button must now offer the detail title.
    control<QTabWidget>(form.get(), "TabStrip1")->setCurrentIndex(1);
    click(form.get(), "Command5");
    // The dialog closed above may still be a child of the form, so the newer one is taken from the
    // end of the list.
    const auto dialogs2 = form->findChildren<frmToExcel*>();
    EXPECT_EQ(dialogs2.back()->Text1(2)->text(), QStringLiteral("人事费用明细统计"));
}

// An employee's amounts are split by post: his lines under two posts of a department stay apart when
// another employee's line comes between them in post-name order, and join when none does.
TEST_F(HrSummaries, PersonnelCostDetailSplitsAnEmployeeByPost)
{
    januaryCosts();
    // Opens a new screen for each run and returns the text of both grids, because the form and its
    // grids are gone once the lambda ends.
    const auto run = [this] {
        auto form = open<frm人事成本统计>();
        control<QLineEdit>(form.get(), "Text1")->setText(QStringLiteral("202401"));
        check(form.get(), "Check2", false);
        tick(form.get(), QStringLiteral("11"));
        click(form.get(), "Command1");
        return std::pair{gridLines(control<FlexGrid>(form.get(), "MSFlexGrid2")),
                         gridLines(control<FlexGrid>(form.get(), "MSFlexGrid1"))};
    };
    // 0001 on P11 and P13, 0002 on P13 only: 0001's two posts come together.
    auto [summary, detail] = run();
    EXPECT_EQ(summary.at(0), (QStringList{"1", "11 部门11", "2", "700.00", "50.00"}));
    EXPECT_EQ(detail.at(0), (QStringList{"1", "11 部门11", "0001", "员工0001", "300.00", "50.00"}));

    // With 0002 also on P11, and P13 first by its name, each holds a line per post.
    cost(QStringLiteral("0002"), QStringLiteral("11"), QStringLiteral("P11"), QStringLiteral("002"), 30, at(2024, 1, 5));
    // The new name sorts before 岗位P11, so the P13 lines of both employees now come ahead of their
    // P11 lines.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 岗位名称 = '一线岗' WHERE 岗位代号 = 'P13'"));
    std::tie(summary, detail) = run();
    // The third column counts the lines of the detail, not people: two employees with two posts
    // each give 4. The 80.00 is the old 50 plus the 30 just added.
    EXPECT_EQ(summary.at(0), (QStringList{"1", "11 部门11", "4", "700.00", "80.00"}));
    // In post order the staff run 0001, 0002, 0001, 0002. Lines are joined just with their
    // neighbour, so 0001 keeps 200 for P13 apart from 100 and 50 for P11.
    EXPECT_EQ(detail, (Lines{{"1", "11 部门11", "0001", "员工0001", "200.00", ""},
                             {"2", "11 部门11", "0002", "员工0002", "400.00", ""},
                             {"3", "11 部门11", "0001", "员工0001", "100.00", "50.00"},
                             {"4", "11 部门11", "0002", "员工0002", "", "30.00"},
                             {"", "", "", "合计", "700.00", "80.00"}}));
}

// Reads the report without a screen, first by post category and then by employee category. A
// filter that holds no value is not applied.
TEST_F(HrSummaries, PersonnelCostsFilterByCategories)
{
    januaryCosts();
    postCategory(QStringLiteral("02"), QStringLiteral("技术类"));
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 岗位类别代号 = '02' WHERE 岗位代号 = 'P13'"));
    db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('R2', '临时工')"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 员工类别 = '临时工' WHERE 工号 = '0010'"));
    // P13 alone was moved to 技术类, which leaves its January lines: 200 for 0001 and 400 for 0002.
    CostQuery q{QDate(2024, 1, 1), {QStringLiteral("11"), QStringLiteral("12")}, QStringList{QStringLiteral("技术类")}, {}};
    CostReport r = ReadPersonnelCosts(db(), q);
    ASSERT_EQ(r.lines.size(), 2u);
    // An amount is optional, as the blank cells of the detail show, so it has to be dereferenced
    // to be compared.
    EXPECT_EQ(*r.lines[0].amounts[0], 200);
    EXPECT_EQ(*r.lines[1].amounts[0], 400);
    // Dropping the post filter matters: 0010 sits on P12, which is not in 技术类, and both filters
    // together would find nobody.
    q.postCategories.reset();
    q.employeeCategories = QStringList{QStringLiteral("临时工")};
    r = ReadPersonnelCosts(db(), q);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].staffNo, QStringLiteral("0010"));
    // The item columns come from the lines that were found. 0010 has item 002 alone, so 001 gets
    // no column although it is a known pay item.
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].code, QStringLiteral("002"));
}

// Ticks are checked against the user's rights as they are set: first with his own department
// alone, then with the departments below it added.
TEST_F(HrSummaries, PersonnelCostTicksFollowTheUsersRights)
{
    loginAs(QStringLiteral("11"), QStringLiteral("P11"));
    auto form = open<frm人事成本统计>();
    EXPECT_FALSE(control<QPushButton>(form.get(), "Command2")->isEnabled());
    tick(form.get(), QStringLiteral("11"));
    EXPECT_TRUE(ticked(form.get(), QStringLiteral("11")));
    // The cascade ticks only what the user may see.
    EXPECT_FALSE(ticked(form.get(), QStringLiteral("111")));
    EXPECT_TRUE(dialogs().messages().isEmpty());
    for (const char* refused : {"12", "111"}) {
        // Cleared for each department, so the message checked below must come from this tick and
        // not from the round before.
        dialogs().clear();
        tick(form.get(), QString::fromLatin1(refused));
        EXPECT_FALSE(ticked(form.get(), QString::fromLatin1(refused))) << refused;
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("您不能查看这个部门的人事成本信息")) << refused;
    }

    // With 人事查看下级部门 of his post the departments below his own are accepted.
    right(kRightHrSubDepartments, QStringLiteral("11"), QStringLiteral("P11"));
    // A second screen is opened once the right has been added, and the checks go on there.
    auto sub = open<frm人事成本统计>();
    dialogs().clear();
    tick(sub.get(), QStringLiteral("11"));
    EXPECT_TRUE(ticked(sub.get(), QStringLiteral("111")));
    tick(sub.get(), QStringLiteral("12"));
    EXPECT_FALSE(ticked(sub.get(), QStringLiteral("12")));
    // Ticking 11 with its subtree gave no message, so the one message comes from 12, which is not
    // below his department.
    EXPECT_EQ(dialogs().messages().size(), 1);

    // The month is strict.
    for (const char* bad : {"2024-1", "202413", "20241", ""}) {
        dialogs().clear();
        control<QLineEdit>(sub.get(), "Text1")->setText(QString::fromLatin1(bad));
        click(sub.get(), "Command1");
        EXPECT_EQ(dialogs().lastMessage(), kBadCostMonth) << bad;
    }
    // A valid month is returned as its first day.
    EXPECT_EQ(ParseCostMonth(QStringLiteral("202402")), QDate(2024, 2, 1));
}

// ---- New hires ----

class NewHireSummary : public HrSummaries {
protected:
    // Three hires on chosen dates: 0001 on 5 January, 0002 on 31 January and 0003 on 16 February.
    // 0001 also moves from P11 to P12 on 1 February, which gives him two main holdings. The roster
    // rows give 0001 and 0003 their pay from February on.
    void SetUp() override
    {
        HrSummaries::SetUp();
        employee(QStringLiteral("0003"));
        db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ? WHERE 工号 = '0001'"), {QDate(2024, 1, 5)});
        db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ?, 离职日期 = ? WHERE 工号 = '0002'"),
                  {QDate(2024, 1, 31), QDate(2024, 3, 1)});
        db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ? WHERE 工号 = '0003'"), {QDate(2024, 2, 16)});
        hold(QStringLiteral("0001"), QStringLiteral("P11"), true, QDate(2024, 1, 5), QDate(2024, 2, 1));
        hold(QStringLiteral("0001"), QStringLiteral("P12"), true, QDate(2024, 2, 1));
        hold(QStringLiteral("0002"), QStringLiteral("P13"), true, QDate(2024, 1, 31), QDate(2024, 3, 1));
        hold(QStringLiteral("0003"), QStringLiteral("P121"), true, QDate(2024, 2, 16));
        payItem(QStringLiteral("001"), QStringLiteral("基本工资"), {}, 1);
        // The quote in the name shows that an item name can be used as a column title without
        // breaking the query.
        payItem(QStringLiteral("002"), QStringLiteral("奖金'A"), {}, 2);
        const qint64 r1 = roster(QStringLiteral("0001"), QStringLiteral("P12"), QDate(2024, 2, 1));
        rosterItem(r1, QStringLiteral("0001"), QStringLiteral("001"), 1500);
        // Of the two items of 0001 this one ended on the day it began, so his current pay is 1500
        // and not 2499.
        rosterItem(r1, QStringLiteral("0001"), QStringLiteral("002"), 999, QDate(2024, 2, 1));  // ended
        const qint64 r3 = roster(QStringLiteral("0003"), QStringLiteral("P121"), QDate(2024, 2, 16));
        rosterItem(r3, QStringLiteral("0003"), QStringLiteral("001"), 1234.5);
        // An ended roster row of the same holding counts for nothing.
        const qint64 old = roster(QStringLiteral("0003"), QStringLiteral("P121"), QDate(2024, 2, 16), QDate(2024, 2, 20));
        rosterItem(old, QStringLiteral("0003"), QStringLiteral("001"), 5000);
    }
};

// The range runs from 5 January to 15 February. It takes in 0001 on its very first day and misses
// 0003, hired on the 16th, by one day.
TEST_F(NewHireSummary, JoiningDatesListEveryMainHoldingOfATickedDepartment)
{
    auto form = open<frmRPT人事新进人员汇总表>();
    tick(form.get(), QStringLiteral("1"));
    check(form.get(), "Check2");
    setDate(form.get(), "DTPicker1", QDate(2024, 1, 5));
    setDate(form.get(), "DTPicker2", QDate(2024, 2, 15));
    // A ticked item adds nothing to a joining-date run.
    control<QTreeWidget>(form.get(), "TreeView3")->topLevelItem(0)->setCheckState(0, Qt::Checked);
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    ASSERT_EQ(g->Rows(), 4) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(g->Cols(), 10);
    // 0001 appears under both departments, so an ended main holding is listed as well as the open
    // one. There is no 合计 line here: the header and three holdings make the four rows.
    EXPECT_EQ(columnOf(g, 1), (QStringList{"部门11", "部门11", "部门12"}));
    EXPECT_EQ(columnOf(g, 3), (QStringList{"0001", "0002", "0001"}));
    // Column 6 is the joining date. The pay start beside it stays empty in a run by joining date.
    EXPECT_EQ(rowOf(g, 1).mid(6, 2), (QStringList{"2024-01-05", ""}));
    EXPECT_EQ(status(form.get()), kRunDone);
    EXPECT_FALSE(control<QWidget>(form.get(), "Picture1")->isVisible());
}

// Both conditions are switched on with ranges that disagree. Joining on 5 or 6 January would admit
// 0001 alone, so finding 0003 as well proves that the pay start decided.
TEST_F(NewHireSummary, PayStartWinsAndSumsTheTickedCurrentItems)
{
    auto form = open<frmRPT人事新进人员汇总表>();
    tick(form.get(), QStringLiteral("1"));
    check(form.get(), "Check2");
    check(form.get(), "Check3");
    setDate(form.get(), "DTPicker1", QDate(2024, 1, 5));
    setDate(form.get(), "DTPicker2", QDate(2024, 1, 6));
    setDate(form.get(), "DTPicker3", QDate(2024, 2, 1));
    setDate(form.get(), "DTPicker4", QDate(2024, 2, 29));
    // No item ticked: refused, and the status cleared.
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择工资项目"));
    // An empty status shows that the refused run left no notice of a run in progress or done.
    EXPECT_EQ(status(form.get()), QString());

    QTreeWidget* items = control<QTreeWidget>(form.get(), "TreeView3");
    ASSERT_EQ(items->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i)
        items->topLevelItem(i)->setCheckState(0, Qt::Checked);
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    ASSERT_EQ(g->Rows(), 4) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(rowOf(g, 0).mid(9), (QStringList{"基本工资", "奖金'A"}));
    // The 0 stands for the ended item of 999.
    EXPECT_EQ(rowOf(g, 1).mid(1), (QStringList{"部门12", "岗位P12", "0001", "员工0001", "正式工", "2024-01-05", "2024-02-01", "", "1500", "0"}));
    EXPECT_EQ(rowOf(g, 2).mid(3, 1), QStringList{"0003"});
    // The ended roster row of 5000 is not added: 0003 keeps 1234.5.
    EXPECT_EQ(rowOf(g, 2).mid(9), (QStringList{"1234.5", "0"}));
    // 1500 + 1234.5 = 2734.5. Figures show as short as they are until a sort formats them.
    EXPECT_EQ(rowOf(g, 3), (QStringList{"", "合计", "", "", "", "", "", "", "", "2734.5", "0"}));

    // A header sort keeps the 合计 line last, renumbers and shows two decimals.
    g->Refresh();
    QHeaderView* header = g->horizontalHeader();
    // A point five pixels inside the header of column 3, the staff number. It has to be taken
    // after the refresh, when the section's position is settled.
    const QPoint onStaffNo(header->sectionViewportPosition(3) + 5, 5);
    // The click tells the sort which column is meant and the double-click signal starts it. After
    // the second round the order is descending, 0003 before 0001, which differs from the order the
    // run gave.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onStaffNo);
        emit header->sectionDoubleClicked(3);
    }
    EXPECT_EQ(columnOf(g, 3), (QStringList{"0003", "0001", ""}));
    EXPECT_EQ(columnOf(g, 0), (QStringList{"1", "2", ""}));
    EXPECT_EQ(rowOf(g, 3).mid(9), (QStringList{"2734.50", "0.00"}));

    // The export names the pay-start pickers, which ran.
    click(form.get(), "Command5");
    frmToExcel* dialog = form->findChild<frmToExcel*>();
    ASSERT_TRUE(dialog);
    // The joining pickers still stand in January, so a subtitle with February can come from the
    // pay-start pickers alone.
    EXPECT_EQ(dialog->Tag(), QStringLiteral("年月范围：2024年02月-2024年02月"));
    dialog->Text1(0)->setText(dir_.filePath(QStringLiteral("hires.xlsx")));
    // The file is really written and read back. Title and subtitle must arrive in the first two
    // rows, and the sheet takes the title as its name.
    dialog->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    const XlsxWorkbook book = ReadXlsx(dir_.filePath(QStringLiteral("hires.xlsx")));
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("新进人员汇总统计")});
    EXPECT_EQ(book.text(QStringLiteral("A1")), QStringLiteral("新进人员汇总统计"));
    EXPECT_EQ(book.text(QStringLiteral("A2")), QStringLiteral("年月范围：2024年02月-2024年02月"));
}

// ---- The sort hook ----

TEST(ReportFrameSort, KeepsTheTotalLineLastWithTwoDecimals)
{
    FlexGrid grid;
    grid.setCols(6);
    grid.setRows(4);
    // The 合计 figures are deliberately not the sums of the lines above, which would be 4 and 6.
    // Getting 1500.00 and 1234.50 back shows that the sort keeps the total's own figures and does
    // not add up again.
    const QStringList lines[] = {{"1", "B", "", "", "3", "4"}, {"2", "A", "", "", "1", "2"}, {"", "合计", "", "", "1500", "1234.5"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            grid.setTextMatrix(r + 1, c, lines[r][c]);
    // Without a header press nothing is sorted; the lines are renumbered and the 合计 line rebuilt.
    ReportFrame::SortKeepingTotal(grid, nullptr, 4);
    EXPECT_EQ(columnOf(&grid, 1), (QStringList{"B", "A", "合计"}));
    EXPECT_EQ(columnOf(&grid, 0), (QStringList{"1", "2", ""}));
    EXPECT_EQ(rowOf(&grid, 3).mid(4), (QStringList{"1500.00", "1234.50"}));
    // A grid without a 合计 line is only renumbered.
    grid.setTextMatrix(3, 1, QStringLiteral("C"));
    ReportFrame::SortKeepingTotal(grid, nullptr, 4);
    EXPECT_EQ(columnOf(&grid, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(grid.TextMatrix(3, 4), QStringLiteral("1500.00"));
}

// ---- LeaverSummary ----

class LeaverSummary : public HrSummaries {
protected:
    // L1, L2 and L3 leave on the first day of December, the last day of February and the first day
    // of March, so that each lies on a month's edge. Of them L2 alone has a roster row, and thus a
    // date on which his pay stopped.
    void SetUp() override
    {
        HrSummaries::SetUp();
        const struct {
            const char* no;
            QDate left;
        } leavers[] = {{"L1", QDate(2023, 12, 1)}, {"L2", QDate(2024, 2, 29)}, {"L3", QDate(2024, 3, 1)}};
        for (const auto& l : leavers) {
            const QString no = QString::fromLatin1(l.no);
            employee(no, {{QStringLiteral("离职日期"), l.left}, {QStringLiteral("离职原因"), QStringLiteral("个人原因")}});
            hold(no, QStringLiteral("P11"), true, QDate(2020, 1, 1), l.left);
        }
        // Still employed, his pay stopped in February.
        hold(QStringLiteral("0010"), QStringLiteral("P12"), true, QDate(2020, 1, 1));
        // 0010 has no leaving date, so he can be found by his pay stop alone.
        roster(QStringLiteral("0010"), QStringLiteral("P12"), QDate(2020, 1, 1), QDate(2024, 2, 10));
        roster(QStringLiteral("L2"), QStringLiteral("P11"), QDate(2020, 1, 1), QDate(2024, 2, 29));
    }
    // An empty optional means that the condition is not used. With both given, a line has to meet
    // both.
    std::vector<LeaverLine> read(std::optional<std::pair<QDate, QDate>> months, std::optional<std::pair<QDate, QDate>> stop)
    {
        return ReadLeavers(db(), {{QStringLiteral("11"), QStringLiteral("12")}, months, stop});
    }
    static QStringList staff(const std::vector<LeaverLine>& lines)
    {
        QStringList out;
        for (const LeaverLine& l : lines)
            out << l.staffNo;
        return out;
    }
};

TEST_F(LeaverSummary, LeavingMonthsAreWholeMonthsAndPayStopIsANDed)
{
    // The days inside the months do not count: 20 December to 5 February is read as 1 December to
    // 29 February. That brings in L1 and L2, while L3 of 1 March stays out.
    const auto months = std::make_pair(QDate(2023, 12, 20), QDate(2024, 2, 5));
    const auto february = std::make_pair(QDate(2024, 2, 1), QDate(2024, 2, 29));
    EXPECT_EQ(staff(read(months, {})), (QStringList{"L1", "L2"}));
    const std::vector<LeaverLine> stopped = read({}, february);
    // Pay stopped on 29 February for L2 and on 10 February for 0010. L1 and L3 have no roster row
    // and so no pay stop.
    EXPECT_EQ(staff(stopped), (QStringList{"L2", "0010"}));
    EXPECT_FALSE(stopped[1].left.isValid());
    EXPECT_EQ(stopped[1].payStop, QDate(2024, 2, 10));
    // 0010 never left and L1 has no pay stop, so L2 is the one that meets both conditions.
    EXPECT_EQ(staff(read(months, february)), QStringList{"L2"});
    // A range that ends before it starts finds nobody and raises no error.
    EXPECT_TRUE(read({}, std::make_pair(QDate(2024, 3, 1), QDate(2024, 2, 1))).empty());
}

// A roster row that ends before it starts (moves of one month) paid no day, so it stopped no pay.
TEST_F(LeaverSummary, ARosterRowThatEndsBeforeItStartsStopsNoPay)
{
    // The row ends in February, inside the range asked for, so L3 would be listed if the end date
    // alone were looked at.
    roster(QStringLiteral("L3"), QStringLiteral("P11"), QDate(2024, 2, 20), QDate(2024, 2, 15));
    EXPECT_EQ(staff(read({}, std::make_pair(QDate(2024, 2, 1), QDate(2024, 2, 29)))), (QStringList{"L2", "0010"}));
}

// The missing department is reported before the missing condition, so the test supplies them one
// at a time in that order.
TEST_F(LeaverSummary, TheScreenRefusesWithoutConditionsAndExportsItsRun)
{
    auto form = open<frmRPT人事离职人员汇总表>();
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("尚未选择部门，无法进行统计！"));
    tick(form.get(), QStringLiteral("11"));
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("请选择统计条件，离职日期或停薪日期！"));
    EXPECT_EQ(status(form.get()), QString());
    check(form.get(), "Check3");
    setDate(form.get(), "DTPicker3", QDate(2024, 2, 1));
    setDate(form.get(), "DTPicker4", QDate(2024, 2, 29));
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // 0010 also had his pay stopped in February, but his post is in department 12, which is not
    // ticked. One line remains below the header.
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_EQ(rowOf(g, 1), (QStringList{"1", "部门11", "岗位P11", "L2", "员工L2", "正式工", "2024-02-29", "2024-02-29", "个人原因"}));
    click(form.get(), "Command5");
    EXPECT_EQ(form->findChild<frmToExcel*>()->Tag(), QStringLiteral("年月范围：2024年02月-2024年02月"));
}

// ---- PostMovementSummary ----

class PostMovementSummary : public HrSummaries {
protected:
    // Plays one January through the posting functions themselves, so that each kind of movement
    // occurs. The order matters, because later steps look up holdings that earlier ones opened.
    // All steps share one transaction and are committed at the end.
    void SetUp() override
    {
        HrSummaries::SetUp();
        setToday(QDate(2024, 1, 1));
        const Stamp stamp{QStringLiteral("9999"), at(2024, 1, 1)};
        Database& d = db();
        using namespace PostHoldings;
        Transaction t(d);
        StartHolding(d, {QStringLiteral("0001"), QStringLiteral("P11"), true, QDate(2024, 1, 5), QStringLiteral("首次入岗"), {}, {}}, stamp);
        StartHolding(d, {QStringLiteral("0001"), QStringLiteral("P111"), false, QDate(2024, 1, 10), QStringLiteral("兼任"), {}, {}}, stamp);
        StartHolding(d, {QStringLiteral("0002"), QStringLiteral("P13"), true, QDate(2024, 1, 6), {}, {}, {}}, stamp);
        // P13 has one open holding at this point, that of 0002, so front() is his.
        Transfer(d, OpenHoldingsOfPost(d, QStringLiteral("P13")).front(),
                 {QStringLiteral("0002"), QStringLiteral("P12"), true, QDate(2024, 1, 20), QStringLiteral("调往12"), {}, {}}, stamp);
        // P111 becomes the main post of 0001 and P11 a secondary one. That is why ending P11 in
        // the next step is a 兼职离岗 and not a 离岗.
        ChangeMainPost(d, QStringLiteral("0001"), QStringLiteral("P111"), QDate(2024, 1, 25), stamp);
        EndHolding(d, OpenHoldingsOfPost(d, QStringLiteral("P11")).front(), QDate(2024, 1, 26), {}, stamp);
        StartHolding(d, {QStringLiteral("0010"), QStringLiteral("P121"), true, QDate(2024, 1, 7), {}, {}, {}}, stamp);
        // 0010 held no post but this one, as his main post, so its end is listed as a plain 离岗.
        EndHolding(d, OpenHoldingsOfPost(d, QStringLiteral("P121")).front(), QDate(2024, 1, 28), {}, stamp);
        t.commit();
    }
    // Without a second argument, all kinds are asked for. The dates cover the whole of January, so
    // department and kind alone can narrow the result.
    std::vector<PostMovementLine> read(const QStringList& depts, const QStringList& kinds = MovementKinds())
    {
        return ReadMovements(db(), {depts, kinds, QDate(2024, 1, 1), QDate(2024, 1, 31)});
    }
};

TEST_F(PostMovementSummary, EveryKindIsListedWithTheNoteOfTheNewHolding)
{
    const std::vector<PostMovementLine> all = read({QStringLiteral("11"), QStringLiteral("111"), QStringLiteral("12"), QStringLiteral("121")});
    QStringList seen;
    for (const PostMovementLine& m : all)
        seen << m.staffNo + u' ' + m.kind + u' ' + m.note;
    // The lines come by date, from the 5th to the 28th. The change of main post carries 兼任, the
    // note P111 was taken up with. The departures and the two starts without a note end in a bare
    // space.
    EXPECT_EQ(seen, (QStringList{"0001 入岗 首次入岗", "0002 入岗 ", "0010 入岗 ", "0001 兼职入岗 兼任", "0002 调岗 调往12",
                                 "0001 主职调整 兼任", "0001 兼职离岗 ", "0010 离岗 "}));
    const PostMovementLine& transfer = all[4];
    EXPECT_EQ(transfer.oldDept, QStringLiteral("部门11"));
    EXPECT_EQ(transfer.oldPost, QStringLiteral("岗位P13"));
    EXPECT_EQ(transfer.newDept, QStringLiteral("部门12"));
    EXPECT_EQ(transfer.date, QDate(2024, 1, 20));
    const PostMovementLine& leaving = all[7];
    // A departure has no new side, and the post that was left stands on the old one.
    EXPECT_TRUE(leaving.newDept.isEmpty() && leaving.newPost.isEmpty());
    EXPECT_EQ(leaving.oldPost, QStringLiteral("岗位P121"));
}

// Checks the refusals in their order, department before kind, and then which movements a user of
// department 11 gets to see.
TEST_F(PostMovementSummary, AUserOfADepartmentSeesOnlyMovementsTouchingIt)
{
    loginAs(QStringLiteral("11"), QStringLiteral("P11"));
    auto form = open<frmRpt岗位变动汇总表>();
    QTreeWidget* tree = control<QTreeWidget>(form.get(), "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("尚未选择部门，无法进行统计！"));
    tick(form.get(), QStringLiteral("11"));
    click(form.get(), "Command1");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("尚未选择变动类型，无法进行统计！"));
    control<QCheckBox>(form.get(), "Check3")->click();
    setDate(form.get(), "DTPicker1", QDate(2024, 1, 1));
    setDate(form.get(), "DTPicker2", QDate(2024, 1, 31));
    click(form.get(), "Command1");
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // Five of the eight movements have department 11 on one side. The transfer of 0002 to P12
    // counts through the post he left, and the main post change of 0001 through P11. His start on
    // P111 and both movements of 0010 are missing.
    EXPECT_EQ(columnOf(g, 1), (QStringList{"0001", "0002", "0002", "0001", "0001"}));
    EXPECT_EQ(columnOf(g, 8), (QStringList{"入岗", "入岗", "调岗", "主职调整", "兼职离岗"}));
    EXPECT_EQ(columnOf(g, 9), (QStringList{"首次入岗", "", "调往12", "兼任", ""}));
    // The last line is the departure from P11, which leaves the new side empty.
    EXPECT_EQ(columnOf(g, 6).last(), QString());
    EXPECT_EQ(columnOf(g, 7).first(), QStringLiteral("2024-01-05"));
    click(form.get(), "Command5");
    EXPECT_EQ(form->findChild<frmToExcel*>()->Tag(), QStringLiteral("变动日期范围：2024年01月01日-2024年01月31日"));
}

// ---- Pay item picker ----

TEST_F(HrSummaries, PayItemTreePutsItemsWithoutACategoryUnderOneTaxGroupFirst)
{
    payCategory(QStringLiteral("A"), QStringLiteral("固定"));
    payCategory(QStringLiteral("B"), QStringLiteral("空类"));
    // Item 2 alone gets a place in the order. By text it would come after 10 and 11, so finding it
    // first proves that the place goes before the code.
    for (const char* code : {"10", "2", "11"})
        payItem(QString::fromLatin1(code), QStringLiteral("项") + QString::fromLatin1(code), QStringLiteral("A"), code[0] == '2' ? 1 : -1);
    payItem(QStringLiteral("T1"), QStringLiteral("个税"));
    payItem(QStringLiteral("T2"), QStringLiteral("其它"), QStringLiteral("ZZ"));
    QTreeWidget tree;
    FillPayItemTree(&tree, ReadPayItemTree(db()));
    // The tax group and 固定 are the two nodes: 空类 has no items and is left out. T1 has no category
    // and T2 names the unknown ZZ, so both go under the tax group.
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("GDS 个人调节税"));
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
    QStringList codes;
    for (int i = 0; i < tree.topLevelItem(1)->childCount(); ++i)
        codes << tree.topLevelItem(1)->child(i)->text(0).section(u' ', 0, 0);
    EXPECT_EQ(codes, (QStringList{"2", "10", "11"}));
    // The flat list takes in just the items that have a place in the order, here item 2.
    EXPECT_EQ(ReadPayItemList(db()).size(), 1u);
    tree.topLevelItem(1)->child(2)->setCheckState(0, Qt::Checked);
    const std::vector<PayItemColumn> ticked = TickedPayItems(&tree);
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked[0].code, QStringLiteral("11"));
    EXPECT_EQ(ticked[0].name, QStringLiteral("项11"));
    // Codes are left as placeholders to be bound, and the columns are called c1 and c2. Item names
    // thus never enter the SQL, whatever characters they hold.
    EXPECT_EQ(PivotColumns(PivotSource::PayslipItems, 2),
              QStringLiteral("SUM(CASE WHEN 工资单项目明细.工资项目编号 = ? THEN 工资单项目明细.金额 ELSE 0 END) AS c1, "
                             "SUM(CASE WHEN 工资单项目明细.工资项目编号 = ? THEN 工资单项目明细.金额 ELSE 0 END) AS c2"));
}

// The picker has two views, a tree by category and a list by order, and reads its ticks from the
// one in use. T has place 1, item 1 place 2, and item 2 none.
TEST_F(HrSummaries, PayItemPickerTicksTheViewInUse)
{
    payCategory(QStringLiteral("A"), QStringLiteral("固定"));
    payItem(QStringLiteral("1"), QStringLiteral("基本"), QStringLiteral("A"), 2);
    payItem(QStringLiteral("2"), QStringLiteral("补贴"), QStringLiteral("A"));
    payItem(QStringLiteral("T"), QStringLiteral("个税"), {}, 1);
    QWidget host;
    PayItemPicker picker(&host, QStringLiteral("按顺序显示工资项目"));
    picker.load(db());
    QTreeWidget* tree = picker.tree();
    // Ticking the tax group ticks its items; the group adds no column itself.
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(picker.tickedItems().size(), 1u);
    EXPECT_EQ(picker.tickedItems()[0].code, QStringLiteral("T"));
    control<QCheckBox>(&picker, "Check2")->click();
    EXPECT_EQ(picker.tickedItems().size(), 3u);
    // Switching to the list while 全选 is ticked unticks; the list comes in 顺序 order, unticked.
    control<QCheckBox>(&picker, "Check3")->click();
    EXPECT_FALSE(control<QCheckBox>(&picker, "Check2")->isChecked());
    // Item 2 has no place in the order, so the list shows two of the three items.
    ASSERT_EQ(picker.list()->topLevelItemCount(), 2);
    EXPECT_EQ(picker.list()->topLevelItem(0)->text(0), QStringLiteral("T 个税"));
    EXPECT_TRUE(picker.tickedItems().empty());
    picker.list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The second line of the list is item 1, with place 2, and the tick is now read from the list.
    ASSERT_EQ(picker.tickedItems().size(), 1u);
    EXPECT_EQ(picker.tickedItems()[0].name, QStringLiteral("基本"));
}

TEST_F(HrSummaries, TheConditionPanelShowsCentredAndHides)
{
    auto form = open<frmRPT人事离职人员汇总表>();
    QWidget* panel = control<QWidget>(form.get(), "Picture1");
    EXPECT_FALSE(panel->isVisible());
    click(form.get(), "Command4");
    EXPECT_TRUE(panel->isVisible());
    // One pixel is allowed because the centre of an even width falls between two pixels and is
    // rounded.
    EXPECT_LE(std::abs(panel->geometry().center().x() - form->rect().center().x()), 1);
    // Command4 shows the panel and hides it again, while Command3, pressed below with the panel
    // open, hides it.
    click(form.get(), "Command4");
    EXPECT_FALSE(panel->isVisible());
    click(form.get(), "Command4");
    click(form.get(), "Command3");
    EXPECT_FALSE(panel->isVisible());
    // A double-click before any run changes nothing.
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    emit g->DblClick();
    EXPECT_EQ(g->Rows(), g->FixedRows());
}

// ---- Export requests, before any run ----

TEST_F(HrSummaries, EachScreenHandsItsTitleAndSubtitleToTheExport)
{
    // The screens are of different classes, so each case wraps open() in a function that returns a
    // plain QWidget. The tests need no run: titles and subtitles must be right from the start.
    struct Case {
        std::function<std::unique_ptr<QWidget>()> open;
        const char* button;
        const char* title;
        const char* subtitle;
    };
    // The pickers are left as the screens set them, so the expected dates are those of the
    // fixture's pinned clock, 15 March 2026. The personnel costs send no subtitle.
    const Case cases[] = {
        {[this] { return std::unique_ptr<QWidget>(open<frmRPT人事新进人员汇总表>()); }, "Command5", "新进人员汇总统计",
         "年月范围：2026年03月-2026年03月"},
        {[this] { return std::unique_ptr<QWidget>(open<frmRPT人事离职人员汇总表>()); }, "Command5", "离职人员汇总统计",
         "年月范围：2026年03月-2026年03月"},
        {[this] { return std::unique_ptr<QWidget>(open<frmRpt岗位变动汇总表>()); }, "Command5", "员工岗位变动汇总统计",
         "变动日期范围：2026年03月15日-2026年03月15日"},
        {[this] { return std::unique_ptr<QWidget>(open<frm人事成本统计>()); }, "Command5", "人事费用汇总统计", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> form = c.open();
        click(form.get(), c.button);
        frmToExcel* dialog = form->findChild<frmToExcel*>();
        ASSERT_TRUE(dialog) << c.title;
        EXPECT_EQ(dialog->Text1(1)->text(), QString::fromUtf8(c.title));
        // Both text fields are offered the same title.
        EXPECT_EQ(dialog->Text1(2)->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog->Tag(), QString::fromUtf8(c.subtitle)) << c.title;
    }
}

TEST_F(HrSummaries, TheGridsOpenWithTheirHeaderOnly)
{
    // An empty row under the header would read as a stray record before any run.
    const std::function<std::unique_ptr<QWidget>()> screens[] = {
        [this] { return std::unique_ptr<QWidget>(open<frmRPT人事新进人员汇总表>()); },
        [this] { return std::unique_ptr<QWidget>(open<frmRPT人事离职人员汇总表>()); },
        [this] { return std::unique_ptr<QWidget>(open<frmRpt岗位变动汇总表>()); },
        [this] { return std::unique_ptr<QWidget>(open<frm人事动态信息统计>()); },
    };
    for (const auto& openScreen : screens) {
        std::unique_ptr<QWidget> form = openScreen();
        const FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
        // Comparing with FixedRows and not with 1 also suits a screen that has more than one
        // header row.
        EXPECT_EQ(g->Rows(), g->FixedRows()) << form->objectName().toStdString();
    }
}

// ---- The screens from their menu items ----

TEST_F(HrSummaries, HeadcountDynamicsShowsItsPictureWithoutInventedFigures)
{
    auto form = open<frm人事动态信息统计>();
    FlexGrid* g = control<FlexGrid>(form.get(), "MSFlexGrid1");
    // One leading column and twelve months make 13, so December is found at index 12.
    EXPECT_EQ(g->Cols(), 13);
    EXPECT_EQ(g->TextMatrix(0, 12), QStringLiteral("十二月"));
    EXPECT_EQ(g->Rows(), 1);
    // No bar of a height that no figure gave: only the frame and the base line are drawn.
    QStringList shapes;
    // The picture's parts are told by the start of their names, so a bar drawn under such a name
    // would turn up in this list and fail the test.
    for (QFrame* f : form->findChildren<QFrame*>())
        if (f->objectName().startsWith(QStringLiteral("Shape")) || f->objectName().startsWith(QStringLiteral("Line")))
            shapes << f->objectName();
    // Sorted so that the comparison does not depend on the order in which the form created its
    // children.
    shapes.sort();
    EXPECT_EQ(shapes, (QStringList{QStringLiteral("Line1"), QStringLiteral("Shape1")}));
    EXPECT_NE(form->findChild<QLabel*>(QStringLiteral("Label1_11")), nullptr);
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

// Tab goes from the tab strip into the page shown and from its grid on to the buttons below.
TEST_F(HrSummaries, PersonnelCostsTabGoesFromTheStripIntoItsPage)
{
    auto form = open<frm人事成本统计>();
    // The walk goes through the buttons in this order and ends on the strip again, which shows
    // that the tab order is a closed ring.
    const QStringList buttons{"Command6", "Command1", "Command5", "Command4", "TabStrip1"};
    auto* strip = control<QTabWidget>(form.get(), "TabStrip1");
    // Six presses of Tab give seven names, the starting control included. The grid of the page
    // behind must not be among them.
    EXPECT_EQ(TabWalk(strip, 6), (QStringList{"TabStrip1", "MSFlexGrid2"} + buttons));
    // With the second page in front, its own grid takes the place of the first one, and the rest
    // of the ring stays the same.
    strip->setCurrentIndex(1);
    EXPECT_EQ(TabWalk(strip, 6), (QStringList{"TabStrip1", "MSFlexGrid1"} + buttons));
}

} // namespace
