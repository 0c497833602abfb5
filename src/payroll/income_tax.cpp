#include "payroll/IncomeTax.h"

#include "platform/TypedText.h"

#include <cmath>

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
    t.tax = tax > 1.0 ? tax : 0.0;
    return t;
}

QString NoBracketText(const IncomeTax& tax)
{
    return QStringLiteral("应纳税所得额 %1 不在个人所得税设置的任何税级内，请补齐税级后再计算").arg(PlainNumberText(tax.taxable));
}
