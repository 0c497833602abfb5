// Building a month's payslip sheet for a payslip type: its roster lines with their pay items in force,
// the clerk's kept corrections, the month's approved attendance, formulas, totals, card amounts and
// income tax. Everything is computed in memory from a few set queries; nothing is written here except
// the kept corrections (the cell editor's store). The saves are in PayslipSave.h.
#pragma once

#include "payroll/EmployeeParameters.h"
#include "payroll/PayrollClerks.h"
#include "formulas/FormulaEngine.h"
#include "payroll/PayrollRules.h"
#include "payroll/PayslipRow.h"
#include "payroll/TaxSettings.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

class Database;
struct ClerkUser;

// The type, month and pay day of a payslip.
struct PayslipPeriod {
    QString typeCode;
    PayMonth month;
    int payDay = 0;

    static std::optional<PayslipPeriod> Of(const QString& typeCode, int year, int month, int payDay);
    int MonthNumber() const { return month.first.month(); }
    // The same type, month and pay day: what a computation prepared for one serves the other.
    bool Same(const PayslipPeriod& other) const
    {
        return typeCode == other.typeCode && month.text == other.month.text && payDay == other.payDay;
    }
    // YYYYMMDD: the key of the kept corrections.
    QString DateKey() const;
    // The payslip's own date (司龄 counts to it); a pay day beyond the month's end is its last day.
    QDate SheetDate() const;
};

// A failure the clerk must see: a formula that cannot be evaluated, a tax item set up wrongly.
struct PayslipProblem {
    QString staffNo;
    QString name;
    QString itemCode;
    QString message;
    QString Text() const;
};

// A later payslip of a month whose earlier payslips withheld more than the month's tax: no tax is taken,
// and nothing is paid back on its own; the clerk is told the refund due.
QString RefundDueText(double withheld, double refund);

// The messages refusing a build while a live payslip of the period exists.
inline const QString kUnsubmittedExists = QStringLiteral("已经有一份未提交的工资单，不能新建新的工资单");
inline const QString kInApprovalExists = QStringLiteral("已经有一份正在审批中的工资单，不能新建新的工资单");
inline const QString kApprovedExists = QStringLiteral("已经有一份审批通过的工资单，不能新建新的工资单");
inline const QString kKeepCorrectionsQuestion = QStringLiteral("是否要保留原修改的数据？");
inline const QString kNoTaxItemMessage = QStringLiteral("系统未设置个人所得税对应工资项目，请先设置这个对应的工资项目");

// The refusal message for the period's live payslip (not voided; unsubmitted, in approval or approved),
// empty when there is none.
QString LivePayslipRefusal(Database& db, const PayslipPeriod& period, bool lockType = false);

// The save mode of the sheet.
enum class PayslipSaveMode { AddNew, Refresh, Update };

// The sheet being worked on.
struct PayslipSheet {
    PayslipPeriod period;
    std::vector<PayslipRow> rows;
    PayslipSaveMode mode = PayslipSaveMode::AddNew;
    QString slipNo;    // the stored payslip (Refresh, Update)
    int revision = 0;  // the stored payslip's 修订号 as read
    QString remark;    // 说明
};

// Progress of long work; returning false asks to stop.
using PayslipProgress = std::function<bool(int done, int total)>;

struct PayslipBuildRequest {
    PayslipPeriod period;
    // A stored unsubmitted payslip rebuilt from current data ("重新获取数据"): no live-payslip check.
    QString rebuildSlipNo;
    int rebuildRevision = 0;
    QString remark;
    // The stored payslip the calculator's sheet holds as stored (opened or saved, unchanged since): Build
    // lets it go before reading the new lines and reads it again on a stop, so that the two sheets are
    // never held at once. Empty: the sheet held stays through the build.
    QString storedShown;
    // The server's date the screen read for this build: 工龄 and 年龄 count to it.
    QDate today;
    // Asked once when kept corrections exist ("是否要保留原修改的数据？"); true keeps them.
    std::function<bool()> keepCorrections;
    PayslipProgress progress;
};

struct PayslipBuildResult {
    bool stopped = false;  // the stop request was honoured; the sheet is unchanged
    std::vector<PayslipProblem> problems;
    // Employees whose approved attendance of the month no payslip type takes (UnpaidAttendance).
    std::vector<PayslipProblem> unpaidAttendance;
};

struct PayslipTaxResult {
    std::vector<PayslipProblem> problems;  // when not empty, no tax was written
    // Once the tax is written: what the recomputation of the lines reports (a net pay below 0), employees
    // of the sheet taxed on no line of any payslip type of the month, and taxed lines whose structure
    // lacks the tax item.
    std::vector<PayslipProblem> notices;
};

// The kept corrections of one type and pay date (工资修改值, 工资入卡划账信息修改).
struct KeptItemCorrection {
    qint64 membershipId = 0;  // 0: an older row kept by staff number only
    QString staffNo;
    QString itemCode;
    double value = 0;
};
struct PayslipLineField;
struct KeptCardCorrection {
    qint64 membershipId = 0;
    QString staffNo;
    // The editable columns the clerk changed, each with its value (a number or a text).
    std::vector<std::pair<const PayslipLineField*, QVariant>> values;
};
struct KeptCorrections {
    std::vector<KeptItemCorrection> items;
    std::vector<KeptCardCorrection> cards;
    bool empty() const { return items.empty() && cards.empty(); }
};
KeptCorrections ReadKeptCorrections(Database& db, const QString& typeCode, const QString& dateKey);
// Lays the kept corrections over freshly loaded rows: item amounts on the line of the roster row (an
// older row without one: the employee's first line), card fields only where the clerk changed them.
void ApplyKeptCorrections(std::vector<PayslipRow>& rows, const KeptCorrections& kept);

// 考勤 quantities of approved sheets, for the older calculation and tests.
struct AttendanceSheetLine {
    qint64 lineId = 0;  // 考勤表详细.详细ID
    QString staffNo;    // trimmed
    QString postCode;
    double attendedDays = 0;   // 出勤天数, the quantity of [0000]
    double attendedHours = 0;  // 实际出勤小时, the quantity of [1111]
    std::vector<std::pair<QString, double>> quantities;  // 考勤项目编号, 数量; in load order
};
// The approved sheet lines of the month for the employees on the type's roster paid in the month.
// Employees on a line of an approved sheet of the month who have no roster row with a pay structure in
// force in the month in any payslip type: no payslip takes that attendance. By staff number.
std::vector<PayslipProblem> UnpaidAttendance(Database& db, const PayMonth& month);
// What the clerk is told of them once a payslip of the month is built; empty when there are none.
QString UnpaidAttendanceNotice(const std::vector<PayslipProblem>& unpaid);
std::vector<AttendanceSheetLine> ReadApprovedAttendance(Database& db, const QString& typeCode, const PayMonth& month);

// A bonus line `b` taxed with the monthly pay: not spread, not yet settled, paid out before the one bound
// value (the first day after the month). The payout's settlement counts and stamps by it too.
inline const QString kUntaxedBonusCondition = QStringLiteral(
    "b.计算所得税 = 1 AND b.全年分摊 = 0 AND b.计税日期 IS NULL AND b.日期 IS NOT NULL AND b.日期 < ?");

// One employee's untaxed bonus lines: their sum and how many.
struct UntaxedBonusSum {
    QString staffNo;  // as stored
    double amount = 0;
    int lines = 0;
};
// The bonus lines meeting kUntaxedBonusCondition before `before`, of the employees `staffSql` selects (a
// sub-select of 员工编号 whose values `staffParams` binds), summed per employee in one statement.
std::vector<UntaxedBonusSum> UntaxedBonusSums(Database& db, const QVariant& before, const QString& staffSql,
                                              const QVariantList& staffParams);

// The employee's untaxed bonuses (taxed with the monthly pay, not spread, not yet settled, dated in the
// month or before); per employee of the type's roster in one statement.
double 获取奖金金额(Database& db, const QString& staffNo, const PayMonth& month);
std::unordered_map<QString, double> UntaxedBonusesOfType(Database& db, const QString& typeCode, const PayMonth& month);

// The older attendance amount of one item from the mapping's fixed columns; no screen calls it.
double 获取考勤数据(Database& db, const QString& staffNo, const QString& itemCode, qint64 membershipId,
                   const PayMonth& month, const PayslipRow& row);

// Opening a payslip of at least this many lines reads its period's data beside its items, on a second
// connection; returns the count it replaces (tests set it, and set it back).
int SetPrepareBesideLines(int lines);

// The computing state of the payslip screen: parameters, attendance, mappings and tax settings of a
// period, and the sheet computed with them.
class PayslipCalculator {
public:
    explicit PayslipCalculator(Database& db);
    ~PayslipCalculator();
    PayslipCalculator(const PayslipCalculator&) = delete;
    PayslipCalculator& operator=(const PayslipCalculator&) = delete;

    // Loads what computing a sheet of the period reads (parameters, approved attendance, mappings, tax
    // settings, untaxed bonuses), 工龄 and 年龄 counted to `today`. Build does it itself; opening a stored
    // payslip calls it first. A computation that finds its period's data let go reads them again for the
    // same day.
    void Prepare(const PayslipPeriod& period, const QDate& today);

    // A new sheet, or a stored unsubmitted one rebuilt. Refuses (AppError) a live payslip of the period
    // unless rebuilding, an empty roster and a line with too many items. On a stop the sheet stays (read
    // again when it was request.storedShown).
    PayslipBuildResult Build(const PayslipBuildRequest& request);

    // A stored payslip to correct and save in place; throws when there is none. The sheet held before and
    // its period's data are let go first, so that two large sheets are never held at once.
    void Open(const QString& slipNo, const QDate& today);

    PayslipSheet& sheet() { return sheet_; }
    const PayslipSheet& sheet() const { return sheet_; }

    // Computes one line (attendance, formulas, totals, card amount); its failures.
    std::vector<PayslipProblem> ComputeLine(int index);
    std::vector<PayslipProblem> ComputeAll(const PayslipProgress& progress = {}, bool* stopped = nullptr);

    // The clerk's correction of an item amount: kept (Update修改数据) under the clerk's staff number and
    // `today`, and the line recomputed.
    std::vector<PayslipProblem> CorrectItem(int line, int item, double value, const ClerkUser& clerk, const QDate& today);
    // An editable column of the line (PayslipLineColumns.h): checked (the card and transfer against net pay),
    // kept (Update入卡划账信息) and set on the line. Throws std::logic_error for a column not editable.
    void CorrectCard(int line, const PayslipLineField& field, const QString& value, const ClerkUser& clerk, const QDate& today);

    // Income tax on the sheet (计算所得税); then every line is computed again.
    PayslipTaxResult ApplyTax();

    const TaxSettings& taxSettings() const { return tax_; }

private:
    // What the tax reads once however many batches of lines it is applied to.
    struct TaxReads;
    PayslipTaxResult ApplyTax(TaxReads& reads);
    std::vector<PayslipProblem> TaxNotices(const std::vector<QString>& order,
                                           const QHash<QString, std::vector<size_t>>& linesOf, TaxReads& reads);

    void PrepareOn(Database& db, const PayslipPeriod& period, const QDate& today);
    // For a payslip large enough, Prepare of its period started on a connection of its own in `helper`
    // (its failure to `failed`); the period it prepares, none when it prepares nothing.
    std::optional<PayslipPeriod> PrepareBeside(const QString& slipNo, const QDate& today, std::jthread& helper,
                                               std::exception_ptr& failed);

    struct Impl;
    Database& db_;
    PayslipSheet sheet_;
    TaxSettings tax_;
    QDate preparedToday_;  // the day the last Prepare counted to
    std::unique_ptr<Impl> impl_;
};
