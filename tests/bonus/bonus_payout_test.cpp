// Paying approved forms into personnel costs, and the form's workbook.
#include "BonusFixture.h"

#include "output/OutputReaders.h"
#include "bonus/BonusPayout.h"
#include "bonus/BonusWorkbook.h"
#include "payout/SubjectRules.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Bonus;

namespace {

// Pays approved forms out and compares what reaches the cost table, the form's state and its line
// dates, then writes the form's workbook and reads it back cell by cell. Payout tests obtain a
// form number from ApprovedForm, hand it to PayOutForm and read the result through Costs, which
// returns the whole table. Cost rows therefore pile up within a test, and one that pays several
// forms empties the table before comparing again. The account of a line comes from the form or
// from a rule book, which is either the fixture's recording source, the payment subsystem's own,
// or a lookup passed in directly.
class BonusPayoutTest : public BonusTest {
protected:
    // The steps must run in this order, since agreement needs a submitted form. With the defaults
    // a choice that needs an account stays without one, which RefusalsAndGuards relies on.
    QString ApprovedForm(BudgetChoice budget, const QString& account = {}, const QString& budgetDept = {})
    {
        HeaderFields f;
        f.title = "发放";
        f.item = "B01";
        f.taxMethod = "一般计税";
        f.budget = budget;
        f.budgetAccount = account;
        f.budgetDept = budgetDept;
        const SavedForm s = CreateForm(db(), f, "D1", "制单员", Today());
        AddStandardLines(s.number);
        // The route has the single post A1, so one agreement completes the approval and leaves the
        // form at 未发放.
        Submit(s.number, {"A1"});
        AgreeForm(db(), s.number, ApproverOf("A1"), "", Today());
        return s.number;
    }
    // "部门编号|岗位编号|员工编号|项目|金额|预算|预算部门|预算科目" per cost row, by ID.
    QStringList Costs()
    {
        QStringList out;
        // QString::number keeps six significant digits and no trailing zeros: 50.5 stays 50.5, but
        // 12345.67 would read 12345.7. Keep test amounts short. Blank budget fields leave a row
        // ending in "||".
        for (const SqlRow& r : db().rows("SELECT * FROM 人事费用 ORDER BY ID"))
            out << QStringList{r.text(u"部门编号"), r.text(u"岗位编号"), r.text(u"员工编号"), r.text(u"项目"),
                               QString::number(r.number(u"金额")), r.text(u"预算"), r.text(u"预算部门"), r.text(u"预算科目")}
                       .join('|');
        return out;
    }
    // One rule is spread over four tables tied together by 流水号, so each rule in a test needs its
    // own number. The pay item is fixed at B01, the item ApprovedForm uses.
    void AddRule(int number, const QString& subject, const QString& post, const QString& staff)
    {
        db().exec("INSERT INTO 工资项目对应财务科目索引 (流水号, 财务科目编号) VALUES (?, ?)", {number, subject});
        db().exec("INSERT INTO 工资项目对应财务科目 (流水号, 工资项目编号, 工资项目) VALUES (?, 'B01', '季度奖')", {number});
        db().exec("INSERT INTO 工资项目对应岗位 (流水号, 岗位类别) VALUES (?, ?)", {number, post});
        db().exec("INSERT INTO 工资项目对应员工 (流水号, 员工类别) VALUES (?, ?)", {number, staff});
    }
};

TEST_F(BonusPayoutTest, EachBudgetChoiceBooksEveryLine)
{
    struct Case {
        BudgetChoice choice;
        const char* account;
        const char* dept;
        QStringList costs;
    };
    const Case cases[] = {
        {BudgetChoice::None, "", "", {"D1|P1|E1|B01|100|0||", "D1|P4|E1|B01|50.5|0||", "D1|P2|E2|B01|200|0||"}},
        {BudgetChoice::OwnDepartment, "5501", "", {"D1|P1|E1|B01|100|1|D1|5501", "D1|P4|E1|B01|50.5|1|D1|5501",
                                                    "D1|P2|E2|B01|200|1|D1|5501"}},
        {BudgetChoice::Designated, "55", "D2", {"D1|P1|E1|B01|100|1|D2|55", "D1|P4|E1|B01|50.5|1|D2|55",
                                                "D1|P2|E2|B01|200|1|D2|55"}},
        {BudgetChoice::EmployeeDepartment, "", "", {"D1|P1|E1|B01|100|1|D1|S-BOTH", "D1|P4|E1|B01|50.5|1|D1|未设置",
                                                    "D1|P2|E2|B01|200|1|D1|S-STAFF"}},
    };
    for (const Case& c : cases) {
        // Costs reads the whole table, so rows of the previous case would spoil the comparison and
        // the MIN(日期) below.
        db().exec("DELETE FROM 人事费用");
        const QString n = ApprovedForm(c.choice, c.account, c.dept);
        EXPECT_EQ(CheckPayout(db(), n), PayoutReadiness::Ready);
        EXPECT_EQ(PayOutForm(db(), n, Today()), 3);
        EXPECT_EQ(Costs(), c.costs) << BudgetCaption(c.choice).toStdString();
        EXPECT_EQ(State(n), "已发放");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单详细 WHERE 奖金单编号 = ? AND 日期 = ?", {n, Today()}).toInt(), 3);
        // The cost date is today at midnight, with no time of day.
        EXPECT_EQ(DateTimeOf(Value("SELECT MIN(日期) FROM 人事费用")), QDateTime(Today(), QTime(0, 0)));
    }
}

TEST_F(BonusPayoutTest, TheRuleBookIsAskedPerLineUnderTheEmployeeDepartmentChoiceOnly)
{
    const QString n = ApprovedForm(BudgetChoice::EmployeeDepartment);
    PayOutForm(db(), n, Today());
    // The line's item, the employee's category name and the code of the line post's category.
    EXPECT_EQ(ruleBookQuestions, QStringList({"B01|正式工|C1", "B01|正式工|C2", "B01|临时工|C2"}));
    EXPECT_EQ(Costs(), QStringList({"D1|P1|E1|B01|100|1|D1|S-BOTH", "D1|P4|E1|B01|50.5|1|D1|未设置",
                                    "D1|P2|E2|B01|200|1|D1|S-STAFF"}));
    // The three questions of the first payout would otherwise still be listed and hide whether the
    // second one asked any.
    ruleBookQuestions.clear();
    PayOutForm(db(), ApprovedForm(BudgetChoice::None), Today());
    EXPECT_TRUE(ruleBookQuestions.isEmpty());

    // Without the payment subsystem's rule book the choice is refused and nothing is written.
    SetSubjectSource({});
    const QString other = ApprovedForm(BudgetChoice::EmployeeDepartment);
    EXPECT_EQ(messageOf([&] { PayOutForm(db(), other, Today()); }), kNoRuleBookMessage);
    EXPECT_EQ(State(other), "未发放");
    // This choice takes its account, 55, from the form, so it pays out even with no rule book set.
    EXPECT_EQ(messageOf([&] { PayOutForm(db(), ApprovedForm(BudgetChoice::OwnDepartment, "55"), Today()); }), "");
}

TEST_F(BonusPayoutTest, ThePaymentSubsystemsRuleBookLevels)
{
    SetSubjectSource(PaymentSubjectSource());
    // E1 正式工 on P1 (C1) and P4 (C2); E2 临时工 on P2 (C2).
    AddRule(5, "S-ANY", kAnyCategory, kAnyCategory);
    AddRule(4, "S-POST", "C2", kAnyCategory);
    AddRule(3, "S-STAFF", kAnyCategory, "正式工");
    // E1 on P1 fits S-BOTH, S-STAFF and S-ANY and gets S-BOTH; E1 on P4 fits S-STAFF, S-POST and
    // S-ANY and gets S-STAFF; E2 on P2 fits S-POST and S-ANY and gets S-POST.
    AddRule(2, "S-BOTH", "C1", "正式工");
    PayOutForm(db(), ApprovedForm(BudgetChoice::EmployeeDepartment), Today());
    EXPECT_EQ(Costs(), QStringList({"D1|P1|E1|B01|100|1|D1|S-BOTH", "D1|P4|E1|B01|50.5|1|D1|S-STAFF",
                                    "D1|P2|E2|B01|200|1|D1|S-POST"}));
    db().exec("DELETE FROM 人事费用");
    // Removing only the post row is enough to stop rule 4 from matching, so E2's line falls back
    // to S-ANY. A new form is needed each time because a paid one is refused.
    db().exec("DELETE FROM 工资项目对应岗位 WHERE 流水号 = 4");
    PayOutForm(db(), ApprovedForm(BudgetChoice::EmployeeDepartment), Today());
    EXPECT_EQ(Costs().last(), "D1|P2|E2|B01|200|1|D1|S-ANY");
    db().exec("DELETE FROM 人事费用");
    // Now no rule fits E2 on P2. The line is still booked, with 未设置 as its account.
    db().exec("DELETE FROM 工资项目对应岗位 WHERE 流水号 = 5");
    PayOutForm(db(), ApprovedForm(BudgetChoice::EmployeeDepartment), Today());
    EXPECT_EQ(Costs().last(), "D1|P2|E2|B01|200|1|D1|未设置");
}

TEST_F(BonusPayoutTest, ALineWhosePostIsGoneIsStillBooked)
{
    const QString n = ApprovedForm(BudgetChoice::EmployeeDepartment);
    // The records go after approval, while the form's lines still name them. Inner joins on these
    // two tables would lose E1's P1 line and E2's line and book one row instead of three.
    db().exec("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P1'");
    db().exec("DELETE FROM 员工档案 WHERE 工号 = 'E2'");
    EXPECT_EQ(PayOutForm(db(), n, Today()), 3);
    EXPECT_EQ(Costs().size(), 3);
}

TEST_F(BonusPayoutTest, RefusalsAndGuards)
{
    const QString noAccount = ApprovedForm(BudgetChoice::OwnDepartment);
    EXPECT_EQ(CheckPayout(db(), noAccount), PayoutReadiness::NeedsAccount);
    EXPECT_EQ(messageOf([&] { PayOutForm(db(), noAccount, Today()); }), kNoBudgetAccountMessage);
    EXPECT_EQ(State(noAccount), "未发放");

    const SavedForm draft = NewForm();
    EXPECT_EQ(CheckPayout(db(), draft.number), PayoutReadiness::NoLines);
    AddStandardLines(draft.number);
    EXPECT_EQ(messageOf([&] { PayOutForm(db(), draft.number, Today()); }), kFormChangedMessage) << "not approved";

    const QString n = ApprovedForm(BudgetChoice::None);
    PayOutForm(db(), n, Today());
    // A second payout gets the same refusal as an unapproved form, and the three rows counted next
    // belong to the first payout alone.
    EXPECT_EQ(messageOf([&] { PayOutForm(db(), n, Today()); }), kFormChangedMessage);
    EXPECT_EQ(Costs().size(), 3);
}

TEST_F(BonusPayoutTest, TwoWorkstationsPayOnce)
{
    const QString n = ApprovedForm(BudgetChoice::None);
    const auto refusals = onTwoWorkstations([&](Database& d, int) { PayOutForm(d, n, Today()); });
    // Exactly one workstation must be refused. Three cost rows, not six or none, show that the
    // other one paid.
    EXPECT_EQ(QStringList({refusals[0], refusals[1]}).filter(kFormChangedMessage).size(), 1);
    EXPECT_EQ(Costs().size(), 3);
}

TEST_F(BonusPayoutTest, AFailureHalfwayWritesNothing)
{
    const QString n = ApprovedForm(BudgetChoice::EmployeeDepartment);
    int asked = 0;
    // The first line gets its account and the second question throws, so the failure falls in the
    // middle of the form. The EmployeeDepartment choice is needed for the lookup to be asked at
    // all.
    const SubjectLookup failing = [&](const QString&, const QString&, const QString&) -> QString {
        if (++asked == 2)
            throw AppError("科目读取失败");
        return "S";
    };
    EXPECT_EQ(messageOf([&] { PayOutForm(db(), n, Today(), failing); }), "科目读取失败");
    EXPECT_TRUE(Costs().isEmpty());
    EXPECT_EQ(State(n), "未发放");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM 奖金单详细 WHERE 日期 IS NOT NULL").toInt(), 0);
}

TEST(BonusWorkbook, RangeNomAndFileNames)
{
    // Columns count from 0. For 155, 155 / 26 = 5 remainder 25, giving E and Z; 156 would need F
    // as first letter and returns an empty name.
    const std::pair<int, const char*> cases[] = {{0, "A4"}, {25, "Z4"}, {26, "AA4"}, {51, "AZ4"}, {52, "BA4"}, {155, "EZ4"}, {156, ""}};
    for (auto [col, name] : cases)
        EXPECT_EQ(RangeNom(col, 4), QString(name)) << col;
    EXPECT_EQ(WorkbookFileName("a/b\\c:..", "J2026-00000001"), "a_b_c_.._J2026-00000001.xlsx");
    // Leading dots are replaced one by one, so "../" becomes three underscores, while the dots
    // after "c:" above stay.
    EXPECT_EQ(WorkbookFileName("../上级", "J1"), "___上级_J1.xlsx");
}

TEST(BonusWorkbook, CellsFormatsAndBordersReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(WorkbookFileName("三月/奖金", "J2026-00000001"));
    WorkbookLines lines;
    lines.headers = {"序  ", "部门" + QString(28, ' '), "岗位", "岗位情况", "员工", "金额     "};
    // Only the amount column is written as numbers; the others stay text, which is what keeps 0001
    // from turning into 1.
    lines.numeric = {false, false, false, false, false, true};
    lines.rows = {{"1", "D1 财务部", "P1 会计", "主职", "0001 张三", "100.00"}, {"*2", "D1 财务部", "P2 出纳", "兼职", "0002 李四", "50.5"}};
    WriteBonusWorkbook(path, "三月/奖金", "J2026-00000001", lines, QDate(2026, 3, 10));
    // Written twice: the sheet is rewritten, not added again.
    WriteBonusWorkbook(path, "三月/奖金", "J2026-00000001", lines, QDate(2026, 3, 10));
    const XlsxWorkbook book = ReadXlsx(path, "清单");
    // The filter matches substrings, so a second sheet with a suffixed name would be counted too.
    EXPECT_EQ(book.sheetNames.filter("清单").size(), 1);
    EXPECT_EQ(book.text("A1"), "三月/奖金");
    // The title spans the six given columns; the signature column G is added by the writer and
    // lies outside the merge.
    EXPECT_TRUE(book.merges.contains("A1:F1"));
    EXPECT_EQ(book.style("A1").fontSize, 18);
    EXPECT_EQ(book.text("F2"), "No. J2026-00000001");
    EXPECT_EQ(book.text("B3"), "部门" + QString(28, ' '));
    EXPECT_EQ(book.text("G3"), "签名     ");
    EXPECT_TRUE(book.style("G3").borders);
    EXPECT_EQ(book.text("E4"), "0001 张三") << "codes keep their leading zeros";
    EXPECT_EQ(book.style("E4").numberFormat, "@");
    EXPECT_TRUE(book.isNumber("F5"));
    EXPECT_EQ(book.text("F5"), "50.5");
    // The stored value stays 50.5 and the format shows it with two decimals.
    EXPECT_EQ(book.style("F5").numberFormat, "0.00_ ");
    EXPECT_TRUE(book.style("G5").borders);
    EXPECT_EQ(book.style("A5").fontSize, 10.5);
    EXPECT_EQ(book.text("A4"), "1");
    EXPECT_EQ(book.style("A4").horizontal, "center");
    EXPECT_EQ(book.text("A5"), "*2");
    // Title, number and headers take rows 1 to 3 and the two lines rows 4 and 5, so the footer
    // lands on row 6.
    EXPECT_EQ(book.text("A6"), "制单人：");
    EXPECT_EQ(book.text("G6"), "2026-03-10");
}

} // namespace
