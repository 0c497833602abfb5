// The pay overview of one payslip type, structure and month: one row per roster row (对应ID) holding the
// structure, one column per structure line with the amount in force, formula items computed the way the
// payslip computes them (values of other items rounded to their 精度, the row's own parameters, the
// overview's month for {月份}), and the gross and net totals. Editing a cell saves it in place or with
// history and recomputes the row.
#pragma once

#include "formulas/FormulaEngine.h"
#include "payroll/PayStructures.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Database;

struct OverviewRow {
    qint64 membership = 0;   // 对应ID
    QString staffNo;
    QString deptText;        // 部门编号 + " " + 职能部门名称
    QString staffText;       // 员工编号 + " " + 姓名
    std::vector<std::optional<double>> amounts;  // per column; nullopt: no row in force (or a failed formula)
    double gross = 0;
    double net = 0;
    EmployeeParams params;
};

class PayOverviewTable {
public:
    explicit PayOverviewTable(std::vector<StructureLine> columns);
    ~PayOverviewTable();
    PayOverviewTable(const PayOverviewTable&) = delete;
    PayOverviewTable& operator=(const PayOverviewTable&) = delete;

    const std::vector<StructureLine>& columns() const { return columns_; }
    const std::vector<OverviewRow>& rows() const { return rows_; }
    // Problems of formulas met by the last Load or Compute, one line each naming the employee and item.
    const QStringList& errors() const { return errors_; }
    const QString& month() const { return month_; }

    // The rows of the payslip type whose roster row holds the structure `structureText` (matched by its
    // code) and is paid in `month` (YYYYMM), with their items in force; each row computed.
    void Load(Database& db, const QString& structureText, const QString& typeCode, const QString& month, const QDate& today);
    // Sets a column's amount of a row and recomputes the row.
    void SetAmount(int row, int column, std::optional<double> amount);
    // Recomputes the formula items and the totals of a row from its amounts.
    void Compute(int row);

private:
    std::vector<StructureLine> columns_;
    std::unique_ptr<FormulaEngine> engine_;
    std::unique_ptr<PayItemLayout> layout_;
    std::vector<OverviewRow> rows_;
    QStringList errors_;
    QString month_;
};

// The overview's columns: every line of the structure by 顺序.
std::vector<StructureLine> OverviewColumns(Database& db, qint64 structureId);

// An overview cell as the table showed it: the amount in force in `month` (YYYYMM), nullopt for none.
struct OverviewCell {
    qint64 membership = 0;
    QString staffNo;
    QString month;
    std::optional<double> shown;
};
// Saves an edited amount of one item of one roster row. In place: the current row's 金额 (AppError when
// the member has no current row of the item). With history: the current row changes from the month of
// `start`, every other column copied from it, set on `setOn`; without a current row the item is added
// from that month with the column's settings. One transaction; refused (kPayItemChangedMessage) when the
// amount in force in the cell's month is no longer the one shown, or another workstation changed the row.
// Returns the amount in force in the cell's month as stored.
std::optional<double> SaveOverviewAmount(Database& db, const OverviewCell& cell, const StructureLine& column,
                                         double amount, bool keepHistory, const QDate& start, const QDate& setOn);
// The item's stored amount in force in `month`, for reading a cell back.
std::optional<double> OverviewStoredAmount(Database& db, qint64 membership, const QString& code, const QString& month);
