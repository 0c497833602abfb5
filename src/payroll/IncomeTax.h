// The one income-tax function of the payslip and the payout: taxable income less the threshold, taxed by
// its bracket (above the last bracket at the last bracket's rate); a tax of 1 元 or less stands as 0; the
// tax kept is rounded to fen, halves away from zero. Taxable pay in no bracket is no tax of 0: it is
// marked, and the callers refuse to settle it.
#pragma once

#include "payroll/TaxSettings.h"

#include <QHash>
#include <QString>
#include <QStringView>

struct IncomeTax {
    double income = 0;     // 收入合计
    double taxable = 0;    // 应纳税所得额: income above the threshold, else 0
    double rate = 0;       // 税率 in per cent of the bracket applied, else 0
    double deduction = 0;  // 速算扣除数 of that bracket, else 0
    double tax = 0;        // rounded to two decimals; 0 unless the computed tax exceeds 1
    bool noBracket = false;  // taxable pay in no bracket (a gap, below the first, no brackets): no tax known
    double refund = 0;       // MonthTaxAfter: what the month's earlier payslips withheld above the month's tax
};

// "应纳税所得额 x 不在个人所得税设置的任何税级内": the callers name the employee.
QString NoBracketText(const IncomeTax& tax);

IncomeTax 计算个人所得税(double income, const TaxSettings& settings);

// The tax of a later payslip of a month whose earlier payslips settled `settledIncome` with `settledTax`:
// the tax on the month's whole income less the tax already settled, never below 0 (what was withheld
// above it is `refund`, for the callers to report), so the threshold counts once a month. `income` is this payslip's part; the other figures are the whole month's.
IncomeTax MonthTaxAfter(double settledIncome, double settledTax, double income, const TaxSettings& settings);

// What the payout recorded for a month (员工个人所得税) on payslips other than `exceptSlip`, per trimmed
// staff number: the income it taxed and the tax it settled. A payslip of the month taxes with MonthTaxAfter.
struct SettledMonthTax {
    double income = 0;
    double tax = 0;
};
QHash<QString, SettledMonthTax> SettledTaxOfMonth(Database& db, const QString& month, const QString& exceptSlip);

// One employee's taxable income of a month, summed one way wherever his tax is computed (the payslip's
// 计算所得税 and the payout's settlement): the items marked 计税项, deductions less, never the income-tax
// item itself (its amount is the tax being computed), then his untaxed bonuses.
class MonthTaxableIncome {
public:
    explicit MonthTaxableIncome(const QString& taxItem = QString()) : taxItem_(taxItem.trimmed()) {}
    // An item of a line, or several stored rows of one item summed.
    void AddItem(QStringView code, bool taxable, bool deduction, double amount)
    {
        if (taxable && !IsTaxItem(code))
            pay_ += deduction ? -amount : amount;
    }
    // The same rule for a reader summing stored item rows (工资单项目明细, restricted to 计税项 = 1) in
    // bulk: SUM(SqlAmount(alias)) with SqlTaxItem() bound first, added with AddSum.
    static QString SqlAmount(const QString& alias);
    QString SqlTaxItem() const { return taxItem_.toUpper(); }
    void AddSum(double amount) { pay_ += amount; }
    void AddBonus(double amount) { bonus_ += amount; }
    bool IsTaxItem(QStringView code) const { return code.trimmed().compare(taxItem_, Qt::CaseInsensitive) == 0; }

    double pay() const { return pay_; }
    double bonus() const { return bonus_; }
    double income() const { return pay_ + bonus_; }
    // The tax on the month's income less what the month's earlier payslips settled (MonthTaxAfter).
    IncomeTax Tax(const SettledMonthTax& before, const TaxSettings& settings) const
    {
        return MonthTaxAfter(before.income, before.tax, income(), settings);
    }

private:
    QString taxItem_;
    double pay_ = 0;
    double bonus_ = 0;
};
