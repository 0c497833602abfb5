/*
 * Works out personal income tax from a threshold and brackets, first for a single income and then
 * for a month in which part has been settled. MonthTaxAfter taxes the whole month and subtracts
 * the settled tax, which SettledTaxOfMonth sums per employee.
 */
#include "payroll/IncomeTax.h"

#include "platform/Database.h"
#include "platform/TypedText.h"

#include <algorithm>
#include <cmath>

// With a threshold of 5000, an income of 12000 leaves 7000; at rate 10 and deduction 210 the tax
// is 700 - 210 = 490.
IncomeTax 计算个人所得税(double income, const TaxSettings& settings)
{
    IncomeTax t;
    t.income = income;
    double x = income - settings.threshold;
    if (!(x > 0))
        return t;
    x = std::nearbyint(x * 10000.0) / 10000.0;  // four decimals, as the payslip keeps it
    t.taxable = x;
    const TaxBracket* b = FindTaxBracket(settings.brackets, x);
    if (!b) {
        t.noBracket = true;
        return t;
    }
    t.rate = b->rate;
    t.deduction = b->deduction;
    const double tax = RoundHalfAway(x * b->rate / 100.0 - b->deduction, 2);
    // A tax of 1.00 or less is dropped; 1.01 is kept.
    t.tax = tax > 1.0 ? tax : 0.0;
    return t;
}

// If the month's tax is 490 and 90 is settled, 400 is due; if it is 50, the refund is 40. Taxable
// amount and rate stay those of the whole month.
IncomeTax MonthTaxAfter(double settledIncome, double settledTax, double income, const TaxSettings& settings)
{
    IncomeTax t = 计算个人所得税(settledIncome + income, settings);
    t.income = income;
    const double due = RoundHalfAway(t.tax - settledTax, 2);
    t.tax = std::max(0.0, due);
    t.refund = std::max(0.0, -due);
    return t;
}

QString MonthTaxableIncome::SqlAmount(const QString& alias)
{
    // Codes compare trimmed and regardless of case, as IsTaxItem does (item codes are plain letters and digits).
    return QStringLiteral("CASE WHEN UPPER(TRIM(%1.工资项目编号)) = ? THEN 0 WHEN %1.扣项 = 1 THEN -%1.金额 ELSE %1.金额 END")
        .arg(alias);
}

QString NoBracketText(const IncomeTax& tax)
{
    return QStringLiteral("应纳税所得额 %1 不在个人所得税设置的任何税级内，请补齐税级后再计算").arg(PlainNumberText(tax.taxable));
}

QHash<QString, SettledMonthTax> SettledTaxOfMonth(Database& db, const QString& month, const QString& exceptSlip)
{
    QHash<QString, SettledMonthTax> out;
    // A payslip not yet saved has no number: every record of the month counts.
    const bool saved = !exceptSlip.isEmpty();
    SqlParams params{month};
    if (saved)
        params << exceptSlip;
    db.scan(QStringLiteral("SELECT 员工编号, SUM(收入合计), SUM(金额) FROM 员工个人所得税 WHERE 月份 = ? ") +
                (saved ? QStringLiteral("AND 工资单编号 <> ? ") : QString()) + QStringLiteral("GROUP BY 员工编号"),
            params, [&](const SqlRowView& r) {
                // Added up, not assigned: staff numbers that differ only in outer blanks are
                // separate groups in SQL but share one entry here.
                SettledMonthTax& s = out[r.text(0).trimmed()];
                s.income += r.number(1);
                s.tax += r.number(2);
            });
    return out;
}
