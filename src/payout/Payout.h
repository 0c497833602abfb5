// The payout of an approved payslip: its lines as the issue screen shows them, the income-tax settlement,
// the card and transfer data, and the confirmation that books the personnel costs and hands the payslip
// to finance. Every write re-checks the clerk and the payslip's state inside its transaction.
#pragma once

#include "payroll/IncomeTax.h"
#include "payroll/PayrollClerks.h"
#include "payroll/PayslipRow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <vector>

class Database;

// Approved payslips of the type not yet handed to finance, by 年月 and 发放日期.
struct IssuePayslip {
    QString number;
    QString month;
    int payDay = 0;
    QDateTime taxDate;  // null while the tax is unsettled
    QString text() const;  // "<no> 2022年03月 (发放日期：5日)"
};
std::vector<IssuePayslip> IssuePayslipsOfType(Database& db, const QString& typeCode);
QString PayslipNotes(Database& db, const QString& slipNo);

// Untaxed taxable income per employee: pay lines of approved payslips up to the month, and bonus lines;
// and what the month's other payslips settled (income and tax), which the month's tax counts once.
struct UntaxedIncome {
    std::unordered_map<QString, MonthTaxableIncome> income;
    std::unordered_map<QString, SettledMonthTax> settled;
    // The rows the settlement stamps: bonus lines, and pay item rows other than the tax item's.
    std::unordered_map<QString, int> payLines, bonusLines;
    bool operator==(const UntaxedIncome& o) const;
};

struct PayoutTaxLine {
    qint64 detailId = 0;
    QString staffNo;
    bool lineTaxed = false;   // the line's roster entry carries the employee's tax
    bool carriesTax = false;  // the employee's first taxed line
    bool staffTaxed = false;  // the employee's tax is settled (on this line or another)
    IncomeTax tax;
    QString taxItemCode;  // as the line stores it; empty when the line has no tax item
    double net = 0;
    std::optional<double> card;  // 入卡金额 after the tax; none stays Null
};

struct PayoutTaxRun {
    QString slipNo;
    QString month;
    QString taxItem;  // the income-tax item as the computation read it
    UntaxedIncome untaxed;
    std::vector<PayoutTaxLine> lines;  // one per line, same order
    double totalNet = 0;
    QStringList negativeNets;  // "工号 姓名：实发金额为负（…），已按0计" per line whose items sum below 0
    QStringList refunds;       // "工号 姓名：" + RefundDueText per employee whose month was over-withheld
    // Untaxed pay of approved payslips of months before this one that the run gathers into this month:
    // per month (YYYYMM, in order) the number of employees, and the employees in all.
    std::vector<std::pair<QString, int>> earlierMonths;
    int earlierStaff = 0;
    // The database's state when the computation began (Database::unchangedSince); a save that finds it the
    // same (on PostgreSQL also once it has written) knows its untaxed income unchanged without reading it
    // again.
    QString unchanged;
    // The codes, as stored, of the tax item's rows among those read (its code compared trimmed and
    // regardless of case); complete unless a line held two such rows. The save's check leaves the rows
    // of these codes out by their stored text.
    QStringList taxItemCodes;
    bool taxItemCodesComplete = true;
};

// The question asked before a run that gathers earlier months' pay is saved; empty when it gathers none.
QString EarlierIncomeQuestion(const PayoutTaxRun& run);

// Computes the tax of the payslip's lines (tax item amount, 所得税, net pay, and the card amount: the
// whole net pay less transfer with 全部入卡, else at most that), reading of each line's items only their
// sum. Refuses without a tax item ("因为没有设置计税项目，不能计算个人所得税") and, naming them, employees
// whose taxable pay falls in no bracket. Each line's roster entry's 计税 says whether it carries the tax.
PayoutTaxRun ComputePayoutTax(Database& db, const QString& slipNo);
// Shows a run in the stored payslip's lines (LoadStoredPayslip) as the issue screen holds them.
void ApplyPayoutTax(const PayoutTaxRun& run, std::vector<PayslipRow>& lines);
// Both: the run, and the lines showing it; on a refusal the lines are left as they were.
PayoutTaxRun ComputePayoutTax(Database& db, const QString& slipNo, std::vector<PayslipRow>& lines);
// Saves a run in one transaction; refuses when the payslip was settled or confirmed meanwhile, or when the
// untaxed income changed since the computation (nothing written, a new computation is asked for): what
// its stamp takes is checked against what the computation counted, unless nothing at all was written to
// the database since (on PostgreSQL, until the save's own last statement: else the save is undone and made
// again with the check). `now` is the server's time the screen read for the action.
void SavePayoutTax(Database& db, const PayoutTaxRun& run, const QString& typeCode, const ClerkUser& clerk,
                   const QDateTime& now);

// The editable cells of one employee row (the card and transfer data), as texts, one per editable column
// of the line in the table's order.
struct PayslipLineField;
class CardCells {
public:
    CardCells();  // every cell empty
    CardCells(std::initializer_list<QString> texts);
    QString& operator[](const PayslipLineField& field);
    const QString& operator[](const PayslipLineField& field) const;
    QString& operator[](PayslipLineColumn column);
    const QString& operator[](PayslipLineColumn column) const;
    bool operator==(const CardCells&) const = default;

private:
    std::vector<QString> texts_;
};
// The line's card data set to what the cells hold, as the card save writes it (an empty amount Null).
void SetCardCells(PayslipRow& line, const CardCells& cells);

struct CardCommit {
    enum class Outcome { Written, Refused, AskFirst } outcome = Outcome::Written;
    CardCells cells;  // the row after the commit
    QString message;  // the refusal or the question
};
// Enter in one editable cell of an employee row with net pay `net`. A transfer above net pay asks first;
// call again with transferConfirmed after a Yes.
CardCommit CommitCardCell(const PayslipLineField& field, const QString& typed, double net, const CardCells& cells,
                          bool transferConfirmed = false);

struct CardSave {
    qint64 detailId = 0;
    qint64 rosterId = 0;
    QString staffNo;
    QString name;
    double net = 0;
    CardCells cells;
};
// The save's checks, in row order: the first offending row's message, or empty.
QString CheckCardRows(const std::vector<CardSave>& rows);
// Writes the lines (and, with toRoster, the roster entries) in one transaction; refuses a payslip confirmed
// meanwhile and a card amount above net pay less transfer.
void SaveCardData(Database& db, const QString& slipNo, const std::vector<CardSave>& rows, bool toRoster,
                  const QString& typeCode, const ClerkUser& clerk, const QDate& today);

// A payslip whose income tax was never settled while its taxed employees have taxable lines not yet
// taxed: its confirmation asks UnsettledTaxQuestion first (confirming stays allowed).
bool PayoutTaxUnsettled(Database& db, const QString& slipNo);
QString UnsettledTaxQuestion(const QString& slipNo);

// Books the payslip's personnel costs and stamps 提交财务日期 in one transaction. Refuses a payslip no
// longer approved or already confirmed, and a line whose card amount exceeds max(0, net − transfer).
// Returns the number of cost rows.
int ConfirmPayout(Database& db, const QString& slipNo, const QString& typeCode, const ClerkUser& clerk,
                  const QDateTime& now);
