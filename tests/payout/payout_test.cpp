// The payout: tax settlement, card and transfer data, confirmation with the personnel-cost postings.
#include "payout_fixture.h"

#include "payroll/IncomeTax.h"
#include "payroll/PayslipLineColumns.h"
#include "payout/SubjectRules.h"
#include "platform/StatementTrace.h"
#include "platform/TypedText.h"

#include <QRegularExpression>

#include <chrono>
#include <latch>
#include <thread>

namespace {

TEST(IncomeTaxFunction, ThresholdBracketsFloorAndRounding)
{
    TaxSettings s;
    s.threshold = 5000;
    s.brackets = {{1, 0, 3000, 3, 0}, {2, 3000, 12000, 10, 210}, {3, 12000, 25000, 20, 1410}};
    struct Case {
        double income;
        double taxable, rate, tax;
    };
    for (const Case& c : {
             Case{5000, 0, 0, 0},                // at the threshold
             Case{8000, 3000, 10, 90},           // the edge belongs to the next bracket
             Case{7999.99, 2999.99, 3, 90},      // 89.9997 rounds to 90.00
             Case{35000, 30000, 20, 4590},       // above the last bracket: its rate
             Case{5033.33, 33.33, 3, 0},         // 0.9999: 1 or less stands as 0
             Case{5033.3333, 33.3333, 3, 0},     // exactly 1
             Case{5411.52, 411.52, 3, 12.35},    // 12.3456 kept as 12.35
         }) {
        const IncomeTax t = 计算个人所得税(c.income, s);
        EXPECT_NEAR(t.taxable, c.taxable, 1e-9) << c.income;
        EXPECT_EQ(t.rate, c.rate) << c.income;
        EXPECT_DOUBLE_EQ(t.tax, c.tax) << c.income;
        EXPECT_EQ(t.income, c.income);
    }
}

TEST_F(PayoutTest, SettlementCountsTheRightLinesAndStampsExactlyThem)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S0", "202404");
    const qint64 earlier = line("S0", "E1", r1, "P1", {{"A01", 1000, 1}});
    approvedSlip("S1");
    const qint64 d1 = line("S1", "E1", r1, "P1", {{"A01", 8000, 1}, {"B01", 500}, {"A02", 200, 1, 1}, {"TAX", 77, 0, 1},
                                                  {"P", 999, 0, 0, 1}});
    approvedSlip("S2", "202405", false);  // not approved
    line("S2", "E1", r1, "P1", {{"A01", 3000, 1}});
    approvedSlip("S3", "202406");  // a later month
    line("S3", "E1", r1, "P1", {{"A01", 3000, 1}});
    approvedSlip("S4", "202403");  // already taxed
    const qint64 taxedBefore = line("S4", "E1", r1, "P1", {{"A01", 4000, 1}});
    db().exec("UPDATE 工资单项目明细 SET 计税日期 = '2024-03-31' WHERE 明细ID = ?", {taxedBefore});
    bonus("E1", 500, QDate(2024, 5, 31));
    bonus("E1", 700, QVariant());              // not paid out
    bonus("E1", 900, QDate(2024, 5, 2), 1, 1);  // spread over the year
    bonus("E1", 300, QDate(2024, 5, 2), 0);     // tax-free
    bonus("E1", 400, QDate(2024, 6, 1));        // a later month

    auto lines = LoadStoredPayslip(db(), "S1").rows;
    ASSERT_EQ(lines.size(), 1u);
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1", lines);
    // 8000 − 200 + 1000 + 500 = 9300; 4300 above the threshold at 10 % less 210.
    EXPECT_DOUBLE_EQ(run.lines[0].tax.income, 9300);
    EXPECT_DOUBLE_EQ(lines[0].个人所得税, 220);
    EXPECT_DOUBLE_EQ(lines[0].实发金额, 8000 + 500 - 200 - 220);
    SavePayoutTax(db(), run, "T", clerk, fixedNow());

    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 工资项目编号 = 'TAX'", {d1})), 220);
    EXPECT_EQ(NumberOf(value("SELECT 所得税 FROM 工资单明细 WHERE 明细ID = ?", {d1})), 220);
    EXPECT_EQ(NumberOf(value("SELECT 实发金额 FROM 工资单 WHERE 工资单编号 = 'S1'")), 8080);
    EXPECT_FALSE(value("SELECT 所得税计算日期 FROM 工资单 WHERE 工资单编号 = 'S1'").isNull());
    const auto record = db().row("SELECT * FROM 员工个人所得税 WHERE 工资单编号 = 'S1'");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(u"月份"), "202405");
    EXPECT_EQ(record->number(u"应纳税所得额"), 4300);
    EXPECT_EQ(record->number(u"税率"), 10);
    EXPECT_EQ(record->number(u"金额"), 220);
    // Stamped: the counted pay lines (S0 and S1's taxable ones) and the one counted bonus.
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 = ?", {QDate(2024, 5, 15)})), 3);
    EXPECT_FALSE(value("SELECT 计税日期 FROM 工资单项目明细 WHERE 明细ID = ?", {earlier}).isNull());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 奖金单详细 WHERE 计税日期 IS NOT NULL")), 1);
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 奖金单详细 WHERE 计税日期 IS NOT NULL")), 500);
    // Settled once: a second save is refused.
    EXPECT_FALSE(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }).isEmpty());
}

// The income-tax item is never income, however it is flagged or spelled and whatever it holds: the payout
// counts what the payslip's tax counted.
TEST_F(PayoutTest, TheTaxItemIsNeverTaxableIncome)
{
    struct Case {
        const char* code;
        double stored;
        int taxable;
    };
    const Case cases[] = {{"TAX", 0, 0}, {"TAX", 190, 1}, {"tax ", 500, 1}};
    for (int k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.stored));
        const QString staff = QStringLiteral("X%1").arg(k), slipNo = QStringLiteral("S%1").arg(k);
        approvedSlip(slipNo);
        line(slipNo, staff, roster(staff, "P1", true), "P1", {{"A01", 9000, 1}, {c.code, c.stored, c.taxable, 1}});
        auto lines = LoadStoredPayslip(db(), slipNo).rows;
        const PayoutTaxRun run = ComputePayoutTax(db(), slipNo, lines);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_DOUBLE_EQ(run.lines[0].tax.income, 9000);
        EXPECT_DOUBLE_EQ(run.lines[0].tax.tax, 190);
        EXPECT_DOUBLE_EQ(lines[0].实发金额, 9000 - 190);
        SavePayoutTax(db(), run, "T", clerk, fixedNow());
        EXPECT_EQ(NumberOf(value("SELECT 收入合计 FROM 员工个人所得税 WHERE 工资单编号 = ?", {slipNo})), 9000);
    }
}

// PostgreSQL folds codes of plain ASCII by a cheaper collation: a code with other letters is still
// folded by the database's own, in the computation's sums and in the save's check alike.
TEST_F(PayoutTest, ATaxItemOfNonAsciiLettersIsFoldedToo)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite's NOCASE folds ASCII letters only";
    WriteSystemSetting(db(), kTaxItemSetting, "ＴＡＸ");
    const qint64 r = roster("W1", "P1", true);
    approvedSlip("W0", "202404");
    line("W0", "W1", r, "P1", {{"A01", 1000, 1}, {"ｔａｘ", 300, 1}});
    approvedSlip("W2");
    line("W2", "W1", r, "P1", {{"A01", 8000, 1}, {" ｔａｘ ", 190, 1, 1}});
    const PayoutTaxRun run = ComputePayoutTax(db(), "W2");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(run.lines[0].tax.income, 9000);
    EXPECT_DOUBLE_EQ(run.lines[0].tax.tax, 190);
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }), "");
    EXPECT_EQ(NumberOf(value("SELECT 收入合计 FROM 员工个人所得税 WHERE 工资单编号 = 'W2'")), 9000);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 IS NOT NULL")), 4);
}

TEST_F(PayoutTest, TwoTaxedLinesTaxOnceAndCardAmountsSurvive)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E1", "P2", true), r3 = roster("E2", "P2", false);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}});
    line("S1", "E1", r2, "P2", {{"A01", 2000, 1}, {"TAX", 50, 0, 1}});
    const qint64 c = line("S1", "E2", r3, "P2", {{"A01", 9000, 1}, {"TAX", 40, 0, 1}});
    const qint64 a = detailOf("S1", r1), b = detailOf("S1", r2);
    db().exec("UPDATE 工资单明细 SET 入卡金额 = 1234 WHERE 明细ID = ?", {a});
    auto lines = LoadStoredPayslip(db(), "S1").rows;
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1", lines);
    SavePayoutTax(db(), run, "T", clerk, fixedNow());
    // 8000 in all for E1: 3000 above the threshold, taxed once on his first line.
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 工资项目编号 = 'TAX'", {a})), 90);
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 工资项目编号 = 'TAX'", {b})), 0);
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 工资项目编号 = 'TAX'", {c})), 0);
    EXPECT_EQ(NumberOf(value("SELECT 实发金额 FROM 工资单明细 WHERE 明细ID = ?", {b})), 2000);
    EXPECT_EQ(NumberOf(value("SELECT 实发金额 FROM 工资单明细 WHERE 明细ID = ?", {c})), 9000);
    EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单明细 WHERE 明细ID = ?", {a})), 1234);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 1);
    EXPECT_EQ(NumberOf(value("SELECT 实发金额 FROM 工资单 WHERE 工资单编号 = 'S1'")), 5910 + 2000 + 9000);
}

TEST_F(PayoutTest, PayInNoBracketRefusesTheSettlementNamingTheEmployees)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}}, 9000);
    line("S1", "E2", r2, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}}, 6000);
    db().exec("DELETE FROM 所得税设置 WHERE 基数开始值 = 3000");  // an old table with a gap
    auto lines = LoadStoredPayslip(db(), "S1").rows;
    EXPECT_EQ(messageOf([&] { ComputePayoutTax(db(), "S1", lines); }),
              "不能计算个人所得税：\nE1 E1名：应纳税所得额 4000 不在个人所得税设置的任何税级内，请补齐税级后再计算");
    EXPECT_EQ(lines[0].实发金额, 9000) << "the lines stay as they were";
    EXPECT_EQ(lines[0].个人所得税, 0);
}

TEST_F(PayoutTest, TwoPayslipsOfAMonthKeepOneRecordEach)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
    approvedSlip("S2");
    line("S2", "E1", r1, "P1", {{"A01", 1000, 1}, {"TAX", 0, 0, 1}});
    for (const char* no : {"S1", "S2"}) {
        auto lines = LoadStoredPayslip(db(), no).rows;
        SavePayoutTax(db(), ComputePayoutTax(db(), no, lines), "T", clerk, fixedNow());
    }
    // The first settlement taxed both payslips' income; the second finds nothing new.
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 员工个人所得税 WHERE 工资单编号 = 'S1'")), 290);
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 员工个人所得税 WHERE 工资单编号 = 'S2'")), 0);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 2);
}

// A payslip of a month settled after another one of the month pays the month's tax less what the first
// settled: the threshold counts once, whether the new income is pay of another pay day or a bonus.
TEST_F(PayoutTest, ALaterPayslipOfTheMonthPaysTheMonthsTaxLessWhatWasSettled)
{
    struct Case {
        const char* label;
        double pay;    // the second payslip's taxable pay
        double bonus;  // a bonus paid out between the two settlements
        double tax;    // the second payslip's tax
        double taxable;
        QString refund = {};
    };
    // The first payslip: 9000, 4000 above the threshold at 10 % less 210 = 190.
    int n = 0;
    for (const Case& c : {Case{"another pay day", 1000, 0, 100, 5000},      // 5000 at 10 % less 210 = 290, less 190
                          Case{"a bonus", 500, 500, 100, 5000},
                          Case{"nothing new", 0, 0, 0, 4000},
                          // 60 for the month: 130 withheld too much, refunded by no one unasked
                          Case{"a taxed deduction", -2000, 0, 0, 2000,
                               "本月已扣缴个人所得税190.00元，多于本月应纳的60.00元，应退还130.00元（不会自动退还，请另行办理）"}}) {
        SCOPED_TRACE(c.label);
        const QString staff = QStringLiteral("F%1").arg(++n), first = QStringLiteral("S%1a").arg(n),
                      second = QStringLiteral("S%1b").arg(n);
        employee(staff, staff);
        const qint64 r1 = roster(staff, "P1", true);
        approvedSlip(first);
        line(first, staff, r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
        auto firstLines = LoadStoredPayslip(db(), first).rows;
        SavePayoutTax(db(), ComputePayoutTax(db(), first, firstLines), "T", clerk, fixedNow());
        ASSERT_EQ(NumberOf(value("SELECT 金额 FROM 员工个人所得税 WHERE 工资单编号 = ?", {first})), 190);

        approvedSlip(second);
        const ItemLine pay = c.pay < 0 ? ItemLine{"A02", -c.pay, 1, 1} : ItemLine{"A01", c.pay, 1};
        const qint64 d2 = line(second, staff, r1, "P1", {pay, {"B01", 3000}, {"TAX", 0, 0, 1}});
        if (c.bonus != 0)
            bonus(staff, c.bonus, QDate(2024, 5, 20));
        auto secondLines = LoadStoredPayslip(db(), second).rows;
        const PayoutTaxRun run = ComputePayoutTax(db(), second, secondLines);
        EXPECT_DOUBLE_EQ(secondLines[0].个人所得税, c.tax);
        // Withheld above the month's tax: said with the amount, not paid back on its own.
        EXPECT_EQ(run.refunds, c.refund.isEmpty() ? QStringList() : QStringList{staff + u' ' + staff + QStringLiteral("名：") + c.refund});
        SavePayoutTax(db(), run, "T", clerk, fixedNow());
        EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 工资项目编号 = 'TAX'", {d2})), c.tax);
        const auto record = db().row("SELECT * FROM 员工个人所得税 WHERE 工资单编号 = ?", {second});
        ASSERT_TRUE(record);
        EXPECT_EQ(record->number(u"收入合计"), c.pay + c.bonus) << "this payslip's part of the month's income";
        EXPECT_EQ(record->number(u"应纳税所得额"), c.taxable) << "the whole month's";
        EXPECT_EQ(record->number(u"金额"), c.tax);
    }
}

// A payslip confirmed without its tax is asked about; the settlement that then gathers earlier months'
// pay into its month names those months and how many employees they concern.
TEST_F(PayoutTest, UnsettledTaxIsAskedAboutAndEarlierMonthsGatheredAreNamed)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P1", true);
    approvedSlip("S3", "202403");
    line("S3", "E1", r1, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}});
    line("S3", "E2", r2, "P1", {{"A01", 5500, 1}, {"TAX", 0, 0, 1}});
    approvedSlip("S4", "202404");
    line("S4", "E1", r1, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}});
    approvedSlip("S5", "202405");
    line("S5", "E1", r1, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}});
    line("S5", "E2", r2, "P1", {{"A01", 5500, 1}, {"TAX", 0, 0, 1}});
    // Nothing to ask about: a payslip of employees not taxed by it, and one whose lines are taxed already.
    const qint64 untaxedRoster = roster("E2", "P2", false);
    approvedSlip("SN", "202403");
    line("SN", "E2", untaxedRoster, "P2", {{"A01", 800, 1}});
    EXPECT_FALSE(PayoutTaxUnsettled(db(), "SN"));

    EXPECT_TRUE(PayoutTaxUnsettled(db(), "S3"));
    EXPECT_EQ(UnsettledTaxQuestion("S3"), "工资单S3的个人所得税尚未计算，是否继续发放确认？");
    ConfirmPayout(db(), "S3", "T", clerk, fixedNow());  // still allowed after the question
    ConfirmPayout(db(), "S4", "T", clerk, fixedNow());

    auto lines = LoadStoredPayslip(db(), "S5").rows;
    const PayoutTaxRun run = ComputePayoutTax(db(), "S5", lines);
    const std::vector<std::pair<QString, int>> months{{"202403", 2}, {"202404", 1}};
    EXPECT_EQ(run.earlierMonths, months);
    EXPECT_EQ(run.earlierStaff, 2);
    EXPECT_EQ(EarlierIncomeQuestion(run), "本次计算包含以前月份尚未计算个人所得税的工资：2024年03月（2人）、2024年04月（1人），"
                                          "共2名员工。这些收入将全部计入2024年05月的个人所得税，是否保存？");
    // E1: three months' 18000 in one month.
    EXPECT_DOUBLE_EQ(run.lines[0].tax.income, 18000);
    SavePayoutTax(db(), run, "T", clerk, fixedNow());
    EXPECT_FALSE(PayoutTaxUnsettled(db(), "S5"));

    // A month settled in its turn gathers nothing earlier.
    approvedSlip("S6", "202406");
    line("S6", "E1", r1, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}});
    auto next = LoadStoredPayslip(db(), "S6").rows;
    const PayoutTaxRun settled = ComputePayoutTax(db(), "S6", next);
    EXPECT_TRUE(settled.earlierMonths.empty());
    EXPECT_EQ(EarlierIncomeQuestion(settled), QString());
}

// An earlier month's untaxed rows, each marked tax item or not by its code however spelled: a deduction
// counts negative, the tax item never counts (nor gathers its month, whatever it holds), a row of 0 counts
// without gathering its month; the save's stamp agrees with what the computation counted.
TEST_F(PayoutTest, EarlierUntaxedRowsCountByTheirTaxItemMark)
{
    struct Case {
        const char* name;
        std::vector<ItemLine> earlier;
        double income;  // with the month's own 6000
        bool gathered;
        int stamped;  // item rows stamped, the month's own included
    };
    const Case cases[] = {
        {"pay and a deduction", {{"A01", 1000, 1}, {"A02", 300, 1, 1}}, 6700, true, 3},
        {"only a tax item spelled otherwise", {{" tax", 800, 1, 1}}, 6000, false, 2},
        {"a tax item beside pay of 0", {{"Tax ", 800, 1}, {"A01", 0, 1}}, 6000, false, 3},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString staff = QStringLiteral("G%1").arg(k), early = QStringLiteral("GE%1").arg(k),
                      slipNo = QStringLiteral("GS%1").arg(k);
        ++k;
        const qint64 r = roster(staff, "P1", true);
        approvedSlip(early, "202404");
        line(early, staff, r, "P1", c.earlier);
        approvedSlip(slipNo, "202405");
        line(slipNo, staff, r, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}});
        auto lines = LoadStoredPayslip(db(), slipNo).rows;
        const PayoutTaxRun run = ComputePayoutTax(db(), slipNo, lines);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_DOUBLE_EQ(run.lines[0].tax.income, c.income);
        EXPECT_EQ(run.earlierMonths.empty(), !c.gathered);
        SavePayoutTax(db(), run, "T", clerk, fixedNow());
        EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 i JOIN 工资单明细 d ON d.明细ID = i.明细ID "
                                  "WHERE d.员工编号 = ? AND i.计税日期 IS NOT NULL",
                                  {staff})),
                  c.stamped);
        EXPECT_EQ(NumberOf(value("SELECT 收入合计 FROM 员工个人所得税 WHERE 工资单编号 = ?", {slipNo})), c.income);
    }
}

// The tax item known by every spelling: the item catalogue's own code spelled another way, a code the
// catalogue lacks, and the setting's; another catalogue item is never taken for it. The same with the
// catalogue emptied, where every code is folded.
TEST_F(PayoutTest, TheTaxItemIsKnownByTheCatalogueAndByCodesItLacks)
{
    db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 人事费用) VALUES (' tax', '税', 0), ('TAXES', '税费', 0)");
    const qint64 r = roster("K1", "P1", true);
    approvedSlip("K0", "202404");
    line("K0", "K1", r, "P1", {{"A01", 1000, 1}, {" tax", 300, 1}, {"TAXES", 70, 1}});
    approvedSlip("K2");
    line("K2", "K1", r, "P1", {{"A01", 8000, 1}, {"tAx ", 190, 1, 1}});
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "catalogue emptied" : "catalogue");
        if (emptied)
            db().exec("DELETE FROM 工资项目");
        const PayoutTaxRun run = ComputePayoutTax(db(), "K2");
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_DOUBLE_EQ(run.lines[0].tax.income, 9070);
        EXPECT_EQ(run.lines[0].taxItemCode, QStringLiteral("tAx "));
        EXPECT_EQ(run.taxItemCodes, (QStringList{QStringLiteral(" tax"), QStringLiteral("tAx ")}));
    }
}

// The save's check leaves the tax item's rows out by the codes the computation read them under: two of
// them on one line (spelled two ways) are left out all the same, and one spelled a new way on a payslip
// approved since the computation counts, so that the save is refused.
TEST_F(PayoutTest, TheCheckLeavesOutTheTaxItemRowsTheComputationRead)
{
    const qint64 r = roster("H1", "P1", true);
    approvedSlip("H0", "202404");
    line("H0", "H1", r, "P1", {{"A01", 1000, 1}, {"Tax ", 300, 1}});
    approvedSlip("H2");
    line("H2", "H1", r, "P1", {{"A01", 8000, 1}, {"TAX", 0, 1, 1}, {" tax", 40, 1, 1}});
    const PayoutTaxRun run = ComputePayoutTax(db(), "H2");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(run.lines[0].tax.income, 9000);
    EXPECT_FALSE(run.taxItemCodesComplete);
    // Checked as after another workstation's write: on SQLite only then.
    openSecondConnection()->exec(QStringLiteral("UPDATE 工资项目 SET 项目名称 = ? WHERE 项目编号 = 'B01'"), {QStringLiteral("x")});
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }), "");
    EXPECT_EQ(NumberOf(value("SELECT 收入合计 FROM 员工个人所得税 WHERE 工资单编号 = 'H2'")), 9000);

    const qint64 r2 = roster("H3", "P1", true);
    approvedSlip("H5");
    line("H5", "H3", r2, "P1", {{"A01", 8000, 1}, {"TAX", 0, 0, 1}});
    const PayoutTaxRun next = ComputePayoutTax(db(), "H5");
    EXPECT_TRUE(next.taxItemCodesComplete);
    EXPECT_EQ(next.taxItemCodes, QStringList{QStringLiteral("TAX")});
    approvedSlip("H4", "202404");
    line("H4", "H3", r2, "P1", {{"tAx", 90, 1}});
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), next, "T", clerk, fixedNow()); }),
              "计算个人所得税之后又有工资或奖金审批通过或计税，本次计算没有保存，请重新计算个人所得税");
    EXPECT_TRUE(value("SELECT 所得税计算日期 FROM 工资单 WHERE 工资单编号 = 'H5'").isNull());
    // Computed again, it saves, the new row left out as the tax item's.
    const PayoutTaxRun again = ComputePayoutTax(db(), "H5");
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), again, "T", clerk, fixedNow()); }), "");
    EXPECT_EQ(NumberOf(value("SELECT 收入合计 FROM 员工个人所得税 WHERE 工资单编号 = 'H5'")), 8000);
}

TEST_F(PayoutTest, SettlementNamesTheLinesWhoseItemsSumBelowZero)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 2400, 1}, {"A02", 160, 1, 1}, {"B02", 3000, 0, 1}, {"TAX", 0, 0, 1}});
    line("S1", "E2", r2, "P1", {{"A01", 2400, 1}, {"B02", 2400, 0, 1}, {"TAX", 0, 0, 1}});
    auto lines = LoadStoredPayslip(db(), "S1").rows;
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1", lines);
    EXPECT_EQ(lines[0].实发金额, 0);
    EXPECT_EQ(lines[1].实发金额, 0);
    EXPECT_EQ(run.negativeNets, QStringList{QStringLiteral("E1 E1名：实发金额为负（-760.00），已按0计")}) << "exactly 0 is no shortfall";
}

TEST_F(PayoutTest, IncomeApprovedAfterTheComputationIsNotStampedUntaxed)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
    auto lines = LoadStoredPayslip(db(), "S1").rows;
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1", lines);
    approvedSlip("S0", "202404");
    line("S0", "E1", r1, "P1", {{"A01", 100, 1}});
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }),
              "计算个人所得税之后又有工资或奖金审批通过或计税，本次计算没有保存，请重新计算个人所得税");
    EXPECT_TRUE(value("SELECT 所得税计算日期 FROM 工资单 WHERE 工资单编号 = 'S1'").isNull());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 IS NOT NULL")), 0);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 0);
}

// Another workstation's change between the computation and the save is found as this one's is.
TEST_F(PayoutTest, UntaxedIncomeChangedByAnotherWorkstationRefusesTheSave)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S0", "202404");
    line("S0", "E1", r1, "P1", {{"A01", 1000, 1}});
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
    auto lines = LoadStoredPayslip(db(), "S1").rows;
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1", lines);
    auto other = openSecondConnection();
    EXPECT_EQ(other->exec(QStringLiteral("UPDATE 工资单项目明细 SET 金额 = ? WHERE 工资单编号 = ?"), {1100, QStringLiteral("S0")}), 1);
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }),
              "计算个人所得税之后又有工资或奖金审批通过或计税，本次计算没有保存，请重新计算个人所得税");
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 0);
    // Computed again, it saves.
    auto again = LoadStoredPayslip(db(), "S1").rows;
    SavePayoutTax(db(), ComputePayoutTax(db(), "S1", again), "T", clerk, fixedNow());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 1);
}

TEST_F(PayoutTest, UntaxedIncomeChangedAtTheSameCountRefusesTheSave)
{
    struct Case {
        const char* what;
        const char* change;
    };
    const Case cases[] = {
        {"a pay amount", "UPDATE 工资单项目明细 SET 金额 = 1100 WHERE 工资单编号 = 'S0'"},
        {"a bonus amount", "UPDATE 奖金单详细 SET 金额 = 600"},
        {"E2's line taxed, E1's approved",
         "UPDATE 工资单项目明细 SET 计税日期 = '2024-05-01' WHERE 员工编号 = 'E2' AND 工资单编号 = 'S0'; "
         "UPDATE 工资单 SET 审批日期 = '2024-05-10', 审批通过 = 1 WHERE 工资单编号 = 'S9'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"工资单项目明细", "工资单明细", "工资单", "奖金单详细", "工资单类型对应员工"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
        const qint64 r1 = roster("E1", "P1", true);
        const qint64 r2 = roster("E2", "P1", true);
        approvedSlip("S0", "202404");
        line("S0", "E1", r1, "P1", {{"A01", 1000, 1}});
        line("S0", "E2", r2, "P1", {{"A01", 1000, 1}});
        approvedSlip("S9", "202404", false);
        line("S9", "E1", r1, "P1", {{"A01", 1000, 1}});
        approvedSlip("S1");
        line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
        line("S1", "E2", r2, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
        bonus("E1", 500, QDate(2024, 5, 3));
        auto lines = LoadStoredPayslip(db(), "S1").rows;
        const PayoutTaxRun run = ComputePayoutTax(db(), "S1", lines);
        db().execBatch(QString::fromUtf8(c.change).split(QStringLiteral("; ")));
        EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }),
                  "计算个人所得税之后又有工资或奖金审批通过或计税，本次计算没有保存，请重新计算个人所得税");
        EXPECT_TRUE(value("SELECT 所得税计算日期 FROM 工资单 WHERE 工资单编号 = 'S1'").isNull());
        EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 0);
    }
}

// Untaxed rows the check counts as the computation did, checked as after another workstation's write: a
// row without an amount counts as a row of 0, and an employee whose only rows taken are his tax item's
// counts nothing.
TEST_F(PayoutTest, TheCheckCountsRowsWithoutAnAmountAndNothingOfTheTaxItemAlone)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P1", true);
    approvedSlip("S0", "202404");
    const qint64 d0 = line("S0", "E1", r1, "P1", {{"A01", 1000, 1}, {"B01", 200, 1}});
    db().exec(QStringLiteral("UPDATE 工资单项目明细 SET 金额 = NULL WHERE 明细ID = ? AND 工资项目编号 = 'B01'"), {d0});
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
    line("S1", "E2", r2, "P1", {{"TAX", 0, 1, 1}});
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1");
    EXPECT_EQ(run.untaxed.payLines.at(QStringLiteral("E1")), 3);
    EXPECT_EQ(run.untaxed.payLines.count(QStringLiteral("E2")), 0u);
    openSecondConnection()->exec(QStringLiteral("UPDATE 工资项目 SET 项目名称 = ? WHERE 项目编号 = 'B01'"), {QStringLiteral("x")});
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }), "");
    // 9000 + 1000 = 10000: 5000 above the threshold at 10 % less 210 = 290.
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 员工个人所得税 WHERE 员工编号 = 'E1'")), 290);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 IS NOT NULL")), 4);
}

TEST_F(PayoutTest, RefusalsWithoutTaxItemOrClerk)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}});
    auto lines = LoadStoredPayslip(db(), "S1").rows;
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1", lines);
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", ClerkUser{"D1", "P1", "K999"}, fixedNow()); }), "你无权处理工资发放");
    WriteSystemSetting(db(), kTaxItemSetting, "");
    EXPECT_EQ(messageOf([&] { ComputePayoutTax(db(), "S1", lines); }), "因为没有设置计税项目，不能计算个人所得税");
}

TEST_F(PayoutTest, TwoWorkstationsSettleOnce)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
    const auto refused = onTwoWorkstations([&](Database& on, int) {
        auto lines = LoadStoredPayslip(on, "S1").rows;
        SavePayoutTax(on, ComputePayoutTax(on, "S1", lines), "T", clerk, fixedNow());
    });
    EXPECT_EQ(int(refused[0].isEmpty()) + int(refused[1].isEmpty()), 1) << refused[0].toStdString() << refused[1].toStdString();
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), 1);
}

// A tax item counted as taxable and stamped already by the month's first settlement (both payslips were
// approved before it): the second settlement still writes its amount, and saves.
TEST_F(PayoutTest, ATaxItemStampedByAnEarlierSettlementOfTheMonthSavesTheNext)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 1, 1}});
    approvedSlip("S2");
    const qint64 d2 = line("S2", "E1", r1, "P1", {{"A01", 1000, 1}, {"TAX", 55, 1, 1}});
    SavePayoutTax(db(), ComputePayoutTax(db(), "S1"), "T", clerk, fixedNow());
    // The first took the month's pay, the second payslip's included: nothing new is taxed by the second.
    EXPECT_EQ(NumberOf(value("SELECT 收入合计 FROM 员工个人所得税 WHERE 工资单编号 = 'S1'")), 10000);
    EXPECT_FALSE(value("SELECT 计税日期 FROM 工资单项目明细 WHERE 明细ID = ? AND 工资项目编号 = 'TAX'", {d2}).isNull());
    const PayoutTaxRun run = ComputePayoutTax(db(), "S2");
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); }), "");
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 工资项目编号 = 'TAX'", {d2})), 0);
    EXPECT_EQ(NumberOf(value("SELECT 实发金额 FROM 工资单明细 WHERE 明细ID = ?", {d2})), 1000);
}

// The settlement reads of each line's items only their sum, in one pass with the untaxed pay (summed by the
// server on PostgreSQL; on SQLite handed to the client within the engine's pass, one row returned), and the
// save writes stamps and tax amounts in one pass over the item rows on PostgreSQL; on SQLite the stamps,
// then the tax items' amounts by their keys. A check of the untaxed sums goes through the stamp's pass.
TEST_F(PayoutTest, SettlementReadsItemSumsAndPassesOverTheItemRowsOnce)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P1", true);
    approvedSlip("S0", "202404");
    line("S0", "E1", r1, "P1", {{"A01", 1000, 1}});
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 9000, 1}, {"A02", 300, 1, 1}, {"TAX", 10, 0, 1}, {"P", 50, 0, 0, 1}});
    line("S1", "E2", r2, "P1", {{"A01", 7000, 1}, {"TAX", 10, 0, 1}});
    bonus("E2", 500, QDate(2024, 5, 3));
    QStringList seen;
    const StatementTrace previous = SetStatementTrace([&](const QString& sql, const QVariantList&) { seen << sql.simplified(); });
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1");
    const QStringList computing = seen;
    seen.clear();
    SavePayoutTax(db(), run, "T", clerk, fixedNow());
    SetStatementTrace(previous);
    const QStringList saving = seen;
    int itemReads = 0;  // one pass over the item rows for the lines and the untaxed pay alike
    for (const QString& sql : computing)
        if (sql.contains(QStringLiteral("FROM 工资单项目明细"))) {
            EXPECT_TRUE(sql.contains(QStringLiteral("GROUP BY")) ||
                        sql.startsWith(QStringLiteral("SELECT COUNT(") + Database::callRow({}).chopped(2)))
                << sql.toStdString();
            ++itemReads;
        }
    EXPECT_EQ(itemReads, 1);
    QStringList itemStatements;  // "read" or "write", in order
    for (const QString& sql : saving) {
        if (sql.contains(QStringLiteral("UPDATE 工资单项目明细")))
            itemStatements << QStringLiteral("write");
        else if (sql.startsWith(QStringLiteral("INSERT INTO 计税盖章明细")))
            itemStatements << QStringLiteral("lines");  // the lines with untaxed rows, by their index
        else if (sql.startsWith(QStringLiteral("UPDATE 工资单 SET 计税完毕")))
            itemStatements << QStringLiteral("mark");  // looks only at the lines the stamp did not take
        else if (sql.contains(QStringLiteral("工资单项目明细"))) {
            EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT")) && sql.contains(QStringLiteral("GROUP BY"))) << sql.toStdString();
            itemStatements << QStringLiteral("read");
        }
    }
    // Stamps and amounts in one pass on PostgreSQL, the stamp and then the amounts by their keys on SQLite,
    // which reads no sums again when nothing was written since the computation. On a server the save is
    // made again, with the check, when another's transaction (any on the server) ended meanwhile.
    if (db().engine() == SqlEngine::SQLite) {
        EXPECT_EQ(itemStatements, (QStringList{"lines", "write", "write", "mark"}));
    } else {
        const QStringList once{"lines", "write", "mark"};
        EXPECT_TRUE(itemStatements == once || itemStatements == once + once) << itemStatements.join(u' ').toStdString();
    }
    // 9000 + 1000 − 300 = 9700: 4700 above the threshold at 10 % less 210 = 260; E2 7500: 2500 at 3 % = 75.
    EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 工资单项目明细 WHERE 工资单编号 = 'S1' AND 员工编号 = 'E1' AND 工资项目编号 = 'TAX'")), 260);
    EXPECT_EQ(NumberOf(value("SELECT 实发金额 FROM 工资单明细 WHERE 工资单编号 = 'S1' AND 员工编号 = 'E1'")), 9000 - 300 - 260);
    EXPECT_EQ(NumberOf(value("SELECT 实发金额 FROM 工资单明细 WHERE 工资单编号 = 'S1' AND 员工编号 = 'E2'")), 7000 - 75);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 IS NOT NULL")), 4);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 奖金单详细 WHERE 计税日期 IS NOT NULL")), 1);
}

// The save checks the untaxed income again unless nothing at all was written since the computation
// began; a write elsewhere, by this connection or another, only costs that check.
TEST_F(PayoutTest, TheSaveChecksTheUntaxedIncomeAgainAfterAnyWrite)
{
    struct Case {
        const char* what;
        int writer;  // 0 none, 1 this connection, 2 another
        bool checked;
    };
    const Case cases[] = {
        {"nothing written", 0, false},
        {"this connection wrote elsewhere", 1, true},
        {"another connection wrote elsewhere", 2, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each try its own payslips, the earlier ones' settled; whether the save checked.
        auto settle = [&] {
            db().exec(QStringLiteral("DELETE FROM 工资单类型对应员工"));
            db().exec(QStringLiteral("DELETE FROM 奖金单详细"));
            db().exec(QStringLiteral("DELETE FROM 员工个人所得税"));
            const QString earlier = QStringLiteral("S0%1").arg(++n), slip = QStringLiteral("S1%1").arg(n);
            const qint64 r1 = roster("E1", "P1", true);
            approvedSlip(earlier, "202404");
            line(earlier, "E1", r1, "P1", {{"A01", 1000, 1}});
            approvedSlip(slip);
            line(slip, "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
            bonus("E1", 500, QDate(2024, 5, 3));
            const PayoutTaxRun run = ComputePayoutTax(db(), slip);
            const QString elsewhere = QStringLiteral("UPDATE 工资项目 SET 项目名称 = ? WHERE 项目编号 = 'B01'");
            if (c.writer == 1)
                db().exec(elsewhere, {QString::fromUtf8(c.what)});
            if (c.writer == 2)
                openSecondConnection()->exec(elsewhere, {QString::fromUtf8(c.what)});
            QStringList seen;
            const StatementTrace previous = SetStatementTrace([&](const QString& sql, const QVariantList&) { seen << sql.simplified(); });
            SavePayoutTax(db(), run, "T", clerk, fixedNow());
            SetStatementTrace(previous);
            // 9000 + 1000 + 500 = 10500: 5500 above the threshold at 10 % less 210 = 340.
            EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 员工个人所得税 WHERE 员工编号 = 'E1'")), 340);
            EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 IS NOT NULL")), 2 * n);
            EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 奖金单详细 WHERE 计税日期 IS NOT NULL")), 1);
            return seen.filter(QStringLiteral("FROM 员工个人所得税")).size() > 0;
        };
        bool checked = settle();
        // On a server any transaction that ends meanwhile, other tests' too, costs the check: tried again,
        // and on a server never quiet that long only the amounts above are what the case can show.
        const bool server = db().engine() == SqlEngine::PostgreSQL;
        for (int again = 0; checked && !c.checked && server && again < 20; ++again)
            checked = settle();
        if (c.checked || !server || !checked) {
            EXPECT_EQ(checked, c.checked);
        }
    }
}

// On a server others write while the save runs: a settlement of another workstation that stamps one of
// the untaxed rows and ends while this save waits for that row is found after the save's last statement;
// the save is undone and made again with the check, which refuses it when the other committed and saves
// when it rolled back.
TEST_F(PayoutTest, ASettlementEndingWhileTheSaveRunsIsCheckedAfterAll)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer in at a time";
    struct Case {
        const char* what;
        bool otherCommits;
        QString message;
    };
    const Case cases[] = {
        {"the other committed", true, QStringLiteral("计算个人所得税之后又有工资或奖金审批通过或计税，本次计算没有保存，请重新计算个人所得税")},
        {"the other rolled back", false, QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One try on payslips of its own: the stamps the save ran.
        auto race = [&] {
            db().exec(QStringLiteral("DELETE FROM 工资单项目明细"));
            db().exec(QStringLiteral("DELETE FROM 工资单明细"));
            db().exec(QStringLiteral("DELETE FROM 工资单"));
            db().exec(QStringLiteral("DELETE FROM 工资单类型对应员工"));
            db().exec(QStringLiteral("DELETE FROM 员工个人所得税"));
            const QString earlier = QStringLiteral("S0%1").arg(++n), slip = QStringLiteral("S1%1").arg(n);
            const qint64 r1 = roster("E1", "P1", true);
            approvedSlip(earlier, "202404");
            line(earlier, "E1", r1, "P1", {{"A01", 1000, 1}});
            approvedSlip(slip);
            line(slip, "E1", r1, "P1", {{"A01", 9000, 1}, {"TAX", 0, 0, 1}});
            const PayoutTaxRun run = ComputePayoutTax(db(), slip);
            const qint64 saver = IntegerOf(db().scalar(QStringLiteral("SELECT pg_backend_pid()")));
            std::latch holding(1);
            std::string failure;
            std::thread other([&] {
                bool held = false;
                try {
                    auto on = openSecondConnection();
                    Transaction t(*on);
                    on->exec(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = ? WHERE 工资单编号 = ?"), {QDate(2024, 5, 2), earlier});
                    held = true;
                    holding.count_down();
                    // Ends once the save waits for the row it holds.
                    const QString waiting = QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted");
                    for (int k = 0; k < 1000 && IntegerOf(on->scalar(waiting, {saver})) == 0; ++k)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    if (c.otherCommits)
                        t.commit();
                } catch (const std::exception& e) {
                    failure = e.what();
                    if (!held)
                        holding.count_down();
                }
            });
            holding.wait();
            QStringList stamps;
            const StatementTrace previous = SetStatementTrace([&](const QString& sql, const QVariantList&) {
                if (sql.startsWith(QStringLiteral("UPDATE 工资单项目明细")) || sql.startsWith(QStringLiteral("WITH u AS (UPDATE 工资单项目明细")))
                    stamps << sql;
            });
            const QString refusal = messageOf([&] { SavePayoutTax(db(), run, "T", clerk, fixedNow()); });
            SetStatementTrace(previous);
            other.join();
            EXPECT_EQ(failure, "");
            EXPECT_EQ(refusal.toStdString(), c.message.toStdString());
            EXPECT_EQ(value("SELECT 所得税计算日期 FROM 工资单 WHERE 工资单编号 = ?", {slip}).isNull(), c.otherCommits);
            EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税")), c.otherCommits ? 0 : 1);
            if (!c.otherCommits) {  // 9000 + 1000: 5000 above the threshold at 10 % less 210 = 290.
                EXPECT_EQ(NumberOf(value("SELECT 金额 FROM 员工个人所得税 WHERE 员工编号 = 'E1'")), 290);
            }
            return stamps;
        };
        // First stamped unchecked, then again with the check; checked at once when any transaction on the
        // server (other tests' too) ended between the computation and the save: tried again.
        // A server never quiet that long leaves only the outcome above, which each try checked.
        QStringList stamps = race();
        for (int again = 0; stamps.size() == 1 && again < 20; ++again)
            stamps = race();
        ASSERT_LE(stamps.size(), 2);
        EXPECT_TRUE(stamps.back().contains(QStringLiteral("RETURNING")));
        if (stamps.size() == 2) {
            EXPECT_FALSE(stamps[0].contains(QStringLiteral("RETURNING")));
        }
    }
}

TEST(CardCommit, EntryRules)
{
    using O = CardCommit::Outcome;
    using C = PayslipLineColumn;
    struct Case {
        const char* what;
        PayslipLineColumn field;
        const char* typed;
        CardCells before;
        bool confirmed;
        O outcome;
        CardCells after;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"transfer lowers card", C::Transfer, "1000", {"4500.00", "K", "", "", ""}, false, O::Written,
         {"4000.00", "K", "", "", "1000.00"}, ""},
        {"transfer leaves card", C::Transfer, "1000", {"3000.00", "K", "", "", ""}, false, O::Written,
         {"3000.00", "K", "", "", "1000.00"}, ""},
        {"transfer above net asks", C::Transfer, "6000", {"3000.00", "", "", "", ""}, false, O::AskFirst,
         {"3000.00", "", "", "", ""}, "划账金额不能超过实发金额，划账金额是否正确？"},
        {"transfer above net, Yes", C::Transfer, "6000", {"3000.00", "", "", "", ""}, true, O::Written,
         {"0", "", "", "", "6000.00"}, ""},
        {"card above limit", C::Card, "4000.01", {"", "", "", "", "1000.00"}, false, O::Refused,
         {"", "", "", "", "1000.00"}, "扣除划账金额后，入卡金额不能大于4000.00"},
        {"card at limit", C::Card, "4000", {"", "", "", "", "1000.00"}, false, O::Written,
         {"4000.00", "", "", "", "1000.00"}, ""},
        {"12.5 formatted", C::Card, "12.5", {}, false, O::Written, {"12.50", "", "", "", ""}, ""},
        {"emptied stays empty", C::Card, "", {"12.50", "", "", "", ""}, false, O::Written, {"", "", "", "", ""}, ""},
        {"card number as typed", C::CardNo, "6222", {}, false, O::Written, {"", "6222", "", "", ""}, ""},
        {"card number with a quote", C::CardNo, "62'22", {"", "6201", "", "", ""}, false, O::Refused,
         {"", "6201", "", "", ""}, "卡号中只能输入数字！"},
        {"card number with a pasted line end", C::CardNo, "6222\r\n", {}, false, O::Refused, {}, "卡号中只能输入数字！"},
        {"company", C::Agency, "劳务", {}, false, O::Written, {"", "", "劳务", "", ""}, ""},
        {"account", C::Account, "001", {}, false, O::Written, {"", "", "", "001", ""}, ""},
    };
    for (const Case& c : cases) {
        const CardCommit r = CommitCardCell(PayslipTrailField(c.field), c.typed, 5000, c.before, c.confirmed);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.what;
        for (C column : {C::Card, C::CardNo, C::Agency, C::Account, C::Transfer})
            EXPECT_EQ(r.cells[column], c.after[column]) << c.what;
    }
    // The save's checks: the first offending row.
    EXPECT_EQ(CheckCardRows({{0, 0, "E1", "", 100, {"0.00", "", "", "", ""}}, {0, 0, "E2", "", 100, {"", "", "", "", ""}}}), "");
    EXPECT_EQ(CheckCardRows({{0, 0, "E1", "", 100, {"0.01", "", "", "", ""}}}), "你还有员工没有设置卡号，请核对");
    EXPECT_EQ(CheckCardRows({{0, 0, "E1", "", 100, {"", "", "", "1", "-5"}}}),
              "你还有员工没有设置劳务代理公司或划账的银行账号，请核对");
}

TEST_F(PayoutTest, CardSaveWritesLinesAndRosterBound)
{
    const qint64 r1 = roster("E1", "P1", false);
    approvedSlip("S1");
    const qint64 d = line("S1", "E1", r1, "P1", {{"A01", 5000}}, 5000);
    SaveCardData(db(), "S1", {{d, r1, "E1", "甲", 5000, {"4000.00", "6201", "O'Brien 劳务", "99", "1000.00"}}}, true, "T",
                 clerk, fixedNow().date());
    const auto l = db().row("SELECT * FROM 工资单明细 WHERE 明细ID = ?", {d});
    EXPECT_EQ(l->number(u"入卡金额"), 4000);
    EXPECT_EQ(l->text(u"卡号"), "6201");
    EXPECT_EQ(l->text(u"单位名称"), "O'Brien 劳务");
    EXPECT_EQ(TextOf(value("SELECT 卡号 FROM 工资单类型对应员工 WHERE 对应ID = ?", {r1})), "6201");
    // Empty cells are stored as Null; without the roster answer the roster keeps its values.
    SaveCardData(db(), "S1", {{d, r1, "E1", "甲", 5000, {"", "", "", "", ""}}}, false, "T", clerk, fixedNow().date());
    EXPECT_TRUE(value("SELECT 入卡金额 FROM 工资单明细 WHERE 明细ID = ?", {d}).isNull());
    EXPECT_EQ(TextOf(value("SELECT 卡号 FROM 工资单类型对应员工 WHERE 对应ID = ?", {r1})), "6201");
    EXPECT_EQ(messageOf([&] { SaveCardData(db(), "S1", {{d, r1, "E1", "甲", 5000, {"4500", "6", "", "", ""}}}, false, "T",
                                           clerk, fixedNow().date()); }),
              "");
    EXPECT_EQ(messageOf([&] { SaveCardData(db(), "S1", {{d, r1, "E1", "甲", 5000, {"4500", "6", "u", "a", "600"}}}, false,
                                           "T", clerk, fixedNow().date()); }),
              "员工E1 甲的入卡金额大于实发金额扣除划账金额后的4400.00，请核对");
    // A card number that is not digits only never reaches the stored lines.
    EXPECT_EQ(messageOf([&] { SaveCardData(db(), "S1", {{d, r1, "E1", "甲", 5000, {"4500", "6\r\n6", "", "", ""}}}, true, "T",
                                           clerk, fixedNow().date()); }),
              "员工E1 甲的卡号中只能输入数字，请核对");
    EXPECT_EQ(TextOf(value("SELECT 卡号 FROM 工资单明细 WHERE 明细ID = ?", {d})), "6");
    EXPECT_EQ(TextOf(value("SELECT 卡号 FROM 工资单类型对应员工 WHERE 对应ID = ?", {r1})), "6201");
}

// Every column the clerk corrects at the payout is committed and written to the line and the roster by its name.
TEST_F(PayoutTest, EveryEditableColumnIsCommittedAndSavedByItsName)
{
    const qint64 r1 = roster("E1", "P1", false);
    approvedSlip("S1");
    const qint64 d = line("S1", "E1", r1, "P1", {{"A01", 5000}}, 5000);
    CardCells cells;
    int n = 0;
    for (const PayslipLineField* f : PayslipEditableFields()) {
        const bool amount = f->format == PayslipCellFormat::Amount;
        ++n;
        const QString typed = amount ? QString::number(n) : f->format == PayslipCellFormat::Code ? QStringLiteral("7%1").arg(n)
                                                                                                  : QStringLiteral("改%1").arg(n);
        const CardCommit c = CommitCardCell(*f, typed, 5000, cells);
        ASSERT_EQ(c.outcome, CardCommit::Outcome::Written) << f->Column().toStdString();
        cells = c.cells;
        EXPECT_EQ(cells[*f], amount ? FixedText(n, 2) : typed) << f->Column().toStdString();
    }
    SaveCardData(db(), "S1", {{d, r1, "E1", "甲", 5000, cells}}, true, "T", clerk, fixedNow().date());
    for (const PayslipLineField* f : PayslipEditableFields())
        for (const auto& [table, key, id] : {std::tuple{"工资单明细", "明细ID", d}, std::tuple{"工资单类型对应员工", "对应ID", r1}}) {
            const QVariant stored = value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(f->Column(), table, key), {id});
            if (f->format == PayslipCellFormat::Amount)
                EXPECT_EQ(NumberOf(stored), CellNumber(cells[*f])) << f->Column().toStdString() << " in " << table;
            else
                EXPECT_EQ(TextOf(stored), cells[*f]) << f->Column().toStdString() << " in " << table;
        }
}

TEST_F(PayoutTest, CardSaveOfManyLinesTakesAsManyStatementsAsOfOne)
{
    approvedSlip("S1");
    std::vector<qint64> rosters;
    for (const char* staff : {"E1", "E2", "E3", "E4"}) {
        rosters.push_back(roster(staff, "P1", false));
        line("S1", staff, rosters.back(), "P1", {{"A01", 5000}}, 5000);
    }
    std::vector<CardSave> rows;
    for (size_t i = 0; i < rosters.size(); ++i)
        rows.push_back({detailOf("S1", rosters[i]), rosters[i], "E", "甲", 5000,
                        {QString::number(1000 + int(i)), "620" + QString::number(i), "", "", ""}});
    auto statements = [&](const std::vector<CardSave>& list) {
        const qint64 before = db().statementCount();
        SaveCardData(db(), "S1", list, true, "T", clerk, fixedNow().date());
        return db().statementCount() - before;
    };
    EXPECT_EQ(statements(rows), statements({rows[0]}));
    for (size_t i = 0; i < rosters.size(); ++i) {
        EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单明细 WHERE 明细ID = ?", {rows[i].detailId})), 1000 + int(i));
        EXPECT_EQ(TextOf(value("SELECT 卡号 FROM 工资单类型对应员工 WHERE 对应ID = ?", {rosters[i]})), "620" + QString::number(i));
    }
    // A line listed twice takes its last values.
    CardSave again = rows[1];
    again.cells[PayslipLineColumn::Card] = "1500";
    SaveCardData(db(), "S1", {rows[1], again}, true, "T", clerk, fixedNow().date());
    EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单明细 WHERE 明细ID = ?", {rows[1].detailId})), 1500);
    EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单类型对应员工 WHERE 对应ID = ?", {rosters[1]})), 1500);
}

class PayoutConfirm : public PayoutTest {
protected:
    void SetUp() override
    {
        PayoutTest::SetUp();
        // Rules: A01 for 正式工 on C1 → 5501; A01 for any staff on C2 → 5502; B01 anything → 5509.
        rule(1, "5501", {"A01"}, {"C1"}, {"正式工"});
        rule(2, "5502", {"A01"}, {"C2"}, {kAnyCategory});
        rule(3, "5509", {"B01"}, {kAnyCategory}, {kAnyCategory});
    }
    void rule(int no, const QString& subject, const QStringList& items, const QStringList& posts, const QStringList& staff)
    {
        db().exec("INSERT INTO 工资项目对应财务科目索引 (流水号, 财务科目编号) VALUES (?, ?)", {no, subject});
        for (const QString& i : items)
            db().exec("INSERT INTO 工资项目对应财务科目 (流水号, 工资项目编号, 工资项目) VALUES (?, ?, ?)", {no, i, i});
        for (const QString& p : posts)
            db().exec("INSERT INTO 工资项目对应岗位 (流水号, 岗位类别) VALUES (?, ?)", {no, p});
        for (const QString& s : staff)
            db().exec("INSERT INTO 工资项目对应员工 (流水号, 员工类别) VALUES (?, ?)", {no, s});
    }
    void split(const QString& staff, const std::vector<std::tuple<QString, QString, double>>& shares)
    {
        const qint64 id = db().insert("INSERT INTO 人事费用分摊表 (员工编号, 设置日期) VALUES (?, '2024-01-01')", {staff});
        for (const auto& [d, p, s] : shares)
            db().exec("INSERT INTO 人事费用分摊明细表 (分摊ID, 部门编号, 岗位编号, 分摊系数) VALUES (?, ?, ?, ?)", {id, d, p, s});
    }
    // "部门 岗位 项目 金额 科目" of the slip's cost rows, ordered.
    QStringList costs()
    {
        QStringList out;
        for (const SqlRow& r : db().rows("SELECT * FROM 人事费用 ORDER BY 员工编号, 项目, 岗位编号")) {
            out << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r.text(u"员工编号"), r.text(u"部门编号"), r.text(u"岗位编号"),
                                                           r.text(u"项目"), PlainNumberText(r.number(u"金额")),
                                                           r.text(u"预算科目"));
            EXPECT_EQ(r.integer(u"预算"), 1);
            EXPECT_EQ(r.text(u"预算部门"), r.text(u"部门编号"));
            EXPECT_EQ(r.text(u"年月"), "202405");
            EXPECT_EQ(r.text(u"工资单号"), "S1");
            EXPECT_EQ(r.dateTime(u"日期"), QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        }
        return out;
    }
};

TEST_F(PayoutConfirm, PostsEachCostLineOrShareWithItsSubject)
{
    const qint64 r1 = roster("E1", "P1", false), r2 = roster("E2", "P2", false);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 1000}, {"B01", 0}, {"A02", 50, 0, 1}}, 950);
    line("S1", "E2", r2, "P2", {{"A01", 2000}, {"B01", 100}}, 2100);
    split("E2", {{"D1", "P1", 50}, {"D2", "P2", 40}, {"D2", "P9", 10}});  // P9's category is gone
    // E3 has no staff record: no category, so only rules for any staff apply.
    line("S1", "E3", roster("E3", "P2", false), "P2", {{"A01", 300}}, 300);
    EXPECT_EQ(ConfirmPayout(db(), "S1", "T", clerk, fixedNow()), 9);
    EXPECT_EQ(costs(), (QStringList{
                           "E1 D1 P1 A01 1000 5501", "E1 D1 P1 B01 0 5509",
                           // 乙 is a 临时工: on C1 no rule names him, on C2 the any-staff rule does.
                           "E2 D1 P1 A01 1000 未设置", "E2 D2 P2 A01 800 5502", "E2 D2 P9 A01 200 未设置",
                           "E2 D1 P1 B01 50 5509", "E2 D2 P2 B01 40 5509", "E2 D2 P9 B01 10 未设置",
                           "E3 D1 P2 A01 300 5502",
                       }));
    EXPECT_FALSE(value("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = 'S1'").isNull());
    EXPECT_FALSE(messageOf([&] { ConfirmPayout(db(), "S1", "T", clerk, fixedNow()); }).isEmpty());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 人事费用")), 9);
}

// Every column of every cost row, in the order of their ids, alike whether the subjects are few enough to
// be handed to the engine in a table (SQLite writes the rows itself then) or are found row by row: shares
// in their order beside an employee without a split, an item row on another post than its line, a post
// without a category, employees without a record or a category, rules by wildcard.
TEST_F(PayoutConfirm, CostRowsCarryEveryColumnInTheirOrderWhereverTheSubjectsAreFound)
{
    post("P0", "D1", QString());  // no category
    employee("E4", "丁", QStringLiteral(""));  // an empty category
    const qint64 r1 = roster("E1", "P1", false), r1b = roster("E1", "P2", false), r2 = roster("E2", "P9", false),
                 r3 = roster("E3", "P2", false), r4 = roster("E4", "P2", false);
    split("E1", {{"D2", "P2", 40}, {"D1", "P0", 60}});
    split("E2", {{"D1", "P1", 100}});
    db().exec("UPDATE 人事费用分摊表 SET 终止日期 = '2024-04-30' WHERE 员工编号 = 'E2'");  // closed: not his
    db().insert("INSERT INTO 人事费用分摊表 (员工编号, 设置日期) VALUES ('E4', '2024-01-01')");  // open, no shares
    for (const QString slip : {"S1", "S2"}) {
        approvedSlip(slip);
        // Lines in this order of ids; each line's items in the order of 序.
        line(slip, "E3", r3, "P2", {{"B01", 100}, {"A01", 300}, {"A02", 50}}, 350);
        line(slip, "E1", r1, "P1", {{"A01", 1000}, {"B01", 0}}, 1000);
        line(slip, "E2", r2, "P9", {{"A01", 2000}}, 2000);
        line(slip, "E1", r1b, "P2", {{"B01", 10}}, 10);
        line(slip, "E4", r4, "P2", {{"A01", 500}}, 500);
        db().exec("UPDATE 工资单项目明细 SET 部门编号 = 'D2', 岗位编号 = 'P1' WHERE 工资单编号 = ? AND 员工编号 = 'E3' "
                  "AND 工资项目编号 = 'A01'",
                  {slip});
        db().exec("UPDATE 工资单项目明细 SET 金额 = NULL WHERE 工资单编号 = ? AND 员工编号 = 'E2'", {slip});
    }
    // "部门 岗位 员工 项目 金额 科目", by employee, line, position and share.
    const QStringList expected{
        "D2 P2 E1 A01 400 5502",  "D1 P0 E1 A01 600 未设置", "D2 P2 E1 B01 0 5509", "D1 P0 E1 B01 0 未设置",
        "D2 P2 E1 B01 4 5509",    "D1 P0 E1 B01 6 未设置",   "D1 P9 E2 A01 0 未设置", "D1 P2 E3 B01 100 5509",
        "D2 P1 E3 A01 300 未设置", "D1 P2 E4 A01 500 5502",
    };
    struct Case {
        const char* slip;
        int moreCategories;  // of employees and of posts each, that no cost row meets
    };
    int added = 0;
    for (const Case& c : {Case{"S1", 0}, Case{"S2", 230}}) {
        SCOPED_TRACE(c.slip);
        {
            Transaction tx(db());
            for (; added < c.moreCategories; ++added) {
                const QString n = QString::number(added);
                db().exec("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES (?, ?)", {"X" + n, "类别" + n});
                post("XP" + n, "D1", "X" + n);
                employee("XE" + n, "某" + n, "类" + n);
            }
            tx.commit();
        }
        EXPECT_EQ(ConfirmPayout(db(), c.slip, "T", clerk, fixedNow()), expected.size());
        QStringList rows;
        qint64 lastId = 0;
        for (const SqlRow& r : db().rows("SELECT * FROM 人事费用 WHERE 工资单号 = ? ORDER BY ID", {QString::fromUtf8(c.slip)})) {
            EXPECT_EQ(r.count(), 13);
            EXPECT_GT(r.integer(u"ID"), lastId);
            lastId = r.integer(u"ID");
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r.text(u"部门编号"), r.text(u"岗位编号"), r.text(u"员工编号"),
                                                           r.text(u"项目"), PlainNumberText(r.number(u"金额")),
                                                           r.text(u"预算科目"));
            EXPECT_EQ(r.dateTime(u"日期"), fixedNow());
            EXPECT_TRUE(r.isNull(u"对应科目"));
            EXPECT_EQ(r.integer(u"预算"), 1);
            EXPECT_EQ(r.text(u"预算部门"), r.text(u"部门编号"));
            EXPECT_EQ(r.text(u"年月"), "202405");
            EXPECT_EQ(r.text(u"工资单号"), c.slip);
        }
        EXPECT_EQ(rows, expected);
    }
}

// Whether a line of a SQLite plan reads a whole table of payslip lines or items ("SCAN t", t the table or
// its alias in the statement).
bool ReadsEveryStoredLine(const QString& sql, const QString& detail)
{
    static const QRegularExpression scan(QStringLiteral("^SCAN (\\S+)"));
    const auto m = scan.match(detail);
    if (!m.hasMatch())
        return false;
    const QString name = m.captured(1);
    if (name == QStringLiteral("工资单项目明细") || name == QStringLiteral("工资单明细"))
        return true;
    const QRegularExpression alias(QStringLiteral("(?<![\\p{L}\\p{N}_])(工资单项目明细|工资单明细)\\s+(AS\\s+)?") + QRegularExpression::escape(name) +
                                   QStringLiteral("\\b"));
    return alias.match(sql).hasMatch();
}

// Months already taxed cost the settlement and the confirmation nothing: every statement over the lines
// and items finds its rows by an index of the payslip or of the line (SQLite's plans, read while each
// statement runs, its scratch tables there).
TEST_F(PayoutConfirm, SettlementAndConfirmationReadNoMonthAlreadyTaxed)
{
    if (db().engine() != SqlEngine::SQLite)
        GTEST_SKIP() << "SQLite's query plans";
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P2", true);
    for (const int month : {1, 2, 3}) {
        const QString no = QStringLiteral("H%1").arg(month);
        approvedSlip(no, QStringLiteral("20240%1").arg(month));
        line(no, "E1", r1, "P1", {{"A01", 8000, 1}, {"B01", 100}, {"TAX", 90, 0, 1}});
        line(no, "E2", r2, "P2", {{"A01", 6000, 1}, {"TAX", 30, 0, 1}});
        db().exec("UPDATE 工资单项目明细 SET 计税日期 = ? WHERE 工资单编号 = ?", {QDate(2024, month, 28), no});
        // As its settlement leaves a submitted payslip with nothing left untaxed.
        db().exec("UPDATE 工资单 SET 提交审批日期 = ?, 所得税计算日期 = ?, 计税完毕 = 1 WHERE 工资单编号 = ?",
                  {QDate(2024, month, 20), QDate(2024, month, 28), no});
    }
    approvedSlip("S0", "202404");
    line("S0", "E1", r1, "P1", {{"A01", 1000, 1}});  // untaxed pay of an earlier month
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 8000, 1}, {"B01", 500}, {"TAX", 0, 0, 1}});
    line("S1", "E2", r2, "P2", {{"A01", 7000, 1}, {"TAX", 0, 0, 1}});
    QStringList scans;
    int explained = 0;
    bool explaining = false;
    const StatementTrace previous = SetStatementTrace([&](const QString& sql, const QVariantList& params) {
        if (explaining || !(sql.contains(QStringLiteral("工资单项目明细")) || sql.contains(QStringLiteral("工资单明细"))))
            return;
        explaining = true;
        ++explained;
        for (const SqlRow& r : db().rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params))
            if (ReadsEveryStoredLine(sql, r.text(u"detail")))
                scans << r.text(u"detail") + QStringLiteral("  ⟵  ") + sql.simplified();
        explaining = false;
    });
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1");
    SavePayoutTax(db(), run, "T", clerk, fixedNow());
    ConfirmPayout(db(), "S1", "T", clerk, fixedNow());
    SetStatementTrace(previous);
    EXPECT_GE(explained, 5);
    EXPECT_TRUE(scans.isEmpty()) << scans.join(u'\n').toStdString();
    // The earlier untaxed pay counted and stamped; the taxed months as they were.
    EXPECT_EQ(run.earlierStaff, 1);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税日期 = '2024-05-15'")), 3);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 工资单编号 LIKE 'H%' AND 计税日期 < '2024-04-01'")), 15);
}

// A settled payslip keeps the untaxed pay of an employee it did not tax for the settlement that taxes him,
// and is passed over once a settlement leaves none of its taxable rows untaxed; a payslip not yet submitted
// is never passed over, as it may still take rows.
TEST_F(PayoutTest, APayslipIsReadForUntaxedPayUntilNoneIsLeft)
{
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P2", false);
    const auto submit = [&](const QString& no) {
        db().exec("UPDATE 工资单 SET 提交审批日期 = '2024-05-09' WHERE 工资单编号 = ?", {no});
    };
    const auto passedOver = [&](const QString& no) {
        return IntegerOf(value("SELECT COALESCE(计税完毕, 0) FROM 工资单 WHERE 工资单编号 = ?", {no})) == 1;
    };
    approvedSlip("S0", "202404");
    line("S0", "E1", r1, "P1", {{"A01", 1000, 1}});
    line("S0", "E2", r2, "P2", {{"A01", 2000, 1}, {"TAX", 0, 0, 1}});
    approvedSlip("S9", "202404");  // approved, never submitted: it may still take rows
    submit("S0");
    SavePayoutTax(db(), ComputePayoutTax(db(), "S0"), "T", clerk, fixedNow());
    EXPECT_FALSE(passedOver("S0"));  // E2's pay, not taxed here, is left
    EXPECT_FALSE(passedOver("S9"));
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 工资单编号 = 'S0' AND 计税日期 IS NULL")), 2);

    line("S9", "E1", r1, "P1", {{"A01", 300, 1}});
    db().exec("UPDATE 工资单类型对应员工 SET 计税 = 1 WHERE 对应ID = ?", {r2});
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 8000, 1}, {"TAX", 0, 0, 1}});
    line("S1", "E2", r2, "P2", {{"A01", 5000, 1}, {"TAX", 0, 0, 1}});
    submit("S1");
    const PayoutTaxRun run = ComputePayoutTax(db(), "S1");
    std::map<QString, double> income;
    for (const PayoutTaxLine& l : run.lines)
        income[l.staffNo] = l.tax.income;
    EXPECT_DOUBLE_EQ(income["E1"], 8300);
    EXPECT_DOUBLE_EQ(income["E2"], 7000);
    SavePayoutTax(db(), run, "T", clerk, fixedNow());
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资单项目明细 WHERE 计税项 = 1 AND 计税日期 IS NULL")), 0);
    EXPECT_TRUE(passedOver("S0"));
    EXPECT_TRUE(passedOver("S1"));
    EXPECT_FALSE(passedOver("S9"));

    // The rows of a payslip passed over are not read again (made untaxed here behind the program's back).
    db().exec("UPDATE 工资单项目明细 SET 计税日期 = NULL WHERE 工资单编号 = 'S0'");
    approvedSlip("S2", "202406");
    line("S2", "E2", r2, "P2", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}});
    const PayoutTaxRun next = ComputePayoutTax(db(), "S2");
    ASSERT_EQ(next.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(next.lines[0].tax.income, 6000);
}

TEST_F(PayoutConfirm, RefusalsAndAFailureWriteNothing)
{
    const qint64 r1 = roster("E1", "P1", false);
    approvedSlip("S1");
    const qint64 d = line("S1", "E1", r1, "P1", {{"A01", 1000}}, 1000);
    db().exec("UPDATE 工资单明细 SET 入卡金额 = 900, 划账金额 = 200 WHERE 明细ID = ?", {d});
    EXPECT_EQ(messageOf([&] { ConfirmPayout(db(), "S1", "T", clerk, fixedNow()); }),
              "员工E1 E1名的入卡金额大于实发金额扣除划账金额后的800.00，请核对");
    db().exec("UPDATE 工资单明细 SET 入卡金额 = 800 WHERE 明细ID = ?", {d});
    db().exec("ALTER TABLE 人事费用 RENAME TO 人事费用_x");
    EXPECT_FALSE(messageOf([&] { ConfirmPayout(db(), "S1", "T", clerk, fixedNow()); }).isEmpty());
    db().exec("ALTER TABLE 人事费用_x RENAME TO 人事费用");
    EXPECT_TRUE(value("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = 'S1'").isNull());
    approvedSlip("S9", "202405", false);
    EXPECT_FALSE(messageOf([&] { ConfirmPayout(db(), "S9", "T", clerk, fixedNow()); }).isEmpty());
}

TEST_F(PayoutConfirm, SharesThatDoNotTotalAHundredAreRefusedNamingEmployeeAndPost)
{
    const qint64 r1 = roster("E1", "P1", false), r2 = roster("E2", "P2", false);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 1000}}, 1000);
    line("S1", "E2", r2, "P2", {{"A01", 2000}}, 2000);
    split("E1", {{"D1", "P1", 60}, {"D2", "P2", 30}});
    split("E2", {{"D1", "P1", 60}, {"D2", "P2", 40.5}});
    EXPECT_EQ(messageOf([&] { ConfirmPayout(db(), "S1", "T", clerk, fixedNow()); }),
              "员工E1 E1名（岗位：P1岗）的人事费用分摊比例合计为90%\n"
              "员工E2 E2名（岗位：P2岗）的人事费用分摊比例合计为100.5%\n"
              "分摊比例合计应为100%，请改正人事费用分摊后再发放确认");
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 人事费用")), 0);
    EXPECT_TRUE(value("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = 'S1'").isNull());
    db().exec("UPDATE 人事费用分摊明细表 SET 分摊系数 = 40 WHERE 分摊系数 IN (30, 40.5)");
    EXPECT_EQ(ConfirmPayout(db(), "S1", "T", clerk, fixedNow()), 4);
}

TEST_F(PayoutConfirm, TwoWorkstationsPostOnce)
{
    const qint64 r1 = roster("E1", "P1", false);
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 1000}}, 1000);
    const auto refused = onTwoWorkstations([&](Database& on, int) { ConfirmPayout(on, "S1", "T", clerk, fixedNow()); });
    EXPECT_EQ(int(refused[0].isEmpty()) + int(refused[1].isEmpty()), 1);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 人事费用")), 1);
}

TEST_F(PayoutTest, IssueListAndLinesWithGoneReferences)
{
    const qint64 r1 = roster("E1", "P1", true);
    approvedSlip("S1", "202203");
    approvedSlip("S2", "202203", false);
    line("S1", "E1", r1, "P1", {{"A01", 10}});
    line("S1", "E2", 424242, "PX", {{"A01", 20}});  // roster entry and post gone
    const auto slips = IssuePayslipsOfType(db(), "T");
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0].text(), "S1 2022年03月 (发放日期：10日)");
    const auto lines = LoadStoredPayslip(db(), "S1").rows;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].计税);
    EXPECT_EQ(lines[0].PostText(), "P1岗");
    EXPECT_EQ(lines[1].PostText(), "PX");
    EXPECT_FALSE(lines[1].计税);
    ASSERT_EQ(lines[1].items.size(), 1u);

    // Items come back by 序 whatever order they were stored in.
    const qint64 d = db().insert("INSERT INTO 工资单明细 (工资单编号, 员工编号) VALUES ('S1', 'E3')", {}, QStringLiteral("明细ID"));
    for (int seq : {2, 0, 3, 1})
        db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 员工编号, 工资项目编号, 金额, 序) VALUES (?, 'S1', 'E3', ?, ?, ?)",
                  {d, QStringLiteral("I%1").arg(seq), seq, seq});
    const auto reloaded = LoadStoredPayslip(db(), "S1").rows;
    ASSERT_EQ(reloaded.size(), 3u);
    QStringList order;
    for (const PayslipItem& i : reloaded[2].items)
        order << i.项目编号() + QLatin1Char('=') + PlainNumberText(i.金额);
    EXPECT_EQ(order, (QStringList{"I0=0", "I1=1", "I2=2", "I3=3"}));
    EXPECT_EQ(reloaded[0].items.size(), 1u);
}

} // namespace

namespace {

// A payslip of `staff` taxed lines (tax, pay and a cost item each), saved at once, and its settlement and
// confirmation: the statements both took.
qint64 PayoutStatements(Database& db, const QString& slipNo, int serial, int staff, const ClerkUser& clerk)
{
    {
        Transaction tx(db);
        db.exec("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号, 审批日期, 审批通过) "
                "VALUES (?, 'T', '202405', 10, ?, '2024-05-10', 1)",
                {slipNo, serial});
        PayslipSheet sheet;
        sheet.period = *PayslipPeriod::Of("T", 2024, 5, 10);
        sheet.mode = PayslipSaveMode::Refresh;
        sheet.slipNo = slipNo;
        sheet.revision = 0;
        for (int i = 0; i < staff; ++i) {
            PayslipRow row;
            row.员工编号 = QStringLiteral("%1-%2").arg(slipNo).arg(i);
            row.对应ID = db.insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 计税) "
                                  "VALUES ('T', 'D1', 'P1', ?, '2020-01-01', 1)",
                                  {row.员工编号}, QStringLiteral("对应ID"));
            row.姓名 = row.员工编号;
            row.部门编号 = QStringLiteral("D1");
            row.岗位编号 = QStringLiteral("P1");
            for (auto [code, amount, taxable, deduction] : {std::tuple{"A01", 9000.0 + i, true, false}, {"TAX", 0.0, false, true}}) {
                PayslipItem item;
                item.SetTexts(QString::fromUtf8(code), QString::fromUtf8(code), QString(), QStringLiteral("分"));
                item.显示项 = true;
                item.计税项 = taxable;
                item.扣项 = deduction;
                item.基础金额 = item.金额 = amount;
                row.items.push_back(item);
            }
            sheet.rows.push_back(std::move(row));
        }
        tx.commit();
        SavePayslip(db, sheet, clerk, PayrollTest::fixedNow().date());
    }
    const qint64 before = db.statementCount();
    auto lines = LoadStoredPayslip(db, slipNo).rows;
    SavePayoutTax(db, ComputePayoutTax(db, slipNo, lines), "T", clerk, PayrollTest::fixedNow());
    EXPECT_EQ(ConfirmPayout(db, slipNo, "T", clerk, PayrollTest::fixedNow()), staff);
    return db.statementCount() - before;
}

} // namespace

TEST_F(PayoutTest, SettlementAndConfirmationTakeAsManyStatementsForManyLinesAsForOne)
{
    // On a server a save is made again with its check when another's transaction (any on the server, other
    // tests' too) ended meanwhile: the pair is tried again until both saves went the same way.
    qint64 one = 0, many = -1;
    QString slip;
    for (int k = 0; k < 10 && many != one; ++k) {
        one = PayoutStatements(db(), QStringLiteral("S1%1").arg(k), 2 * k + 1, 1, clerk);
        slip = QStringLiteral("S2%1").arg(k);
        many = PayoutStatements(db(), slip, 2 * k + 2, 450, clerk);
    }
    EXPECT_EQ(many, one);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 员工个人所得税 WHERE 工资单编号 = ?", {slip})), 450);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 人事费用 WHERE 工资单号 = ?", {slip})), 450);
    // 9000 + i: 4000 + i above the threshold at 10 % less 210, on the line, its tax item and the record.
    const double taxes = 450 * 190 + 0.1 * (449 * 450 / 2);
    EXPECT_NEAR(NumberOf(value("SELECT SUM(所得税) FROM 工资单明细 WHERE 工资单编号 = ?", {slip})), taxes, 0.001);
    EXPECT_NEAR(NumberOf(value("SELECT SUM(金额) FROM 工资单项目明细 WHERE 工资单编号 = ? AND 工资项目编号 = 'TAX'", {slip})), taxes,
                0.001);
    EXPECT_NEAR(NumberOf(value("SELECT SUM(金额) FROM 员工个人所得税 WHERE 工资单编号 = ?", {slip})), taxes, 0.001);
    EXPECT_EQ(NumberOf(value("SELECT MIN(实发金额) FROM 工资单明细 WHERE 工资单编号 = ?", {slip})), 9000 - 190);
}
