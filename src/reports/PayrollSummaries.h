// The payroll summaries' lines, each from one read of PayslipPivot (two for gross and net pay): grid texts
// from column 0 (序) on, amounts formatted "#0.00" at the end and totals summed from the numbers. Departments
// arrive in the order of the ticked nodes, already kept to the user's scope.
#pragma once

#include "reports/PayItemColumns.h"
#include "reports/PayslipPivot.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

struct PayrollRun {
    QStringList departments;
    std::vector<PayItemColumn> items;
    QDate from;  // any day of the first month
    QDate to;    // any day of the last month (one-month reports use from)
    // How the sums are made; each report has the faster one by default (benchmarks compare both).
    std::optional<PivotMethod> method;
};

// By department, one month: 序, 部门名称, 人数, the items, an empty column; 合计 after the lines.
std::vector<QStringList> DepartmentPayLines(Database& db, const PayrollRun& run);
// By employee over the months: 序, 部门名称, 员工编号, 员工姓名, the items, an empty column; 合计.
std::vector<QStringList> EmployeePayLines(Database& db, const PayrollRun& run);
// By month over the ticked departments together: 序, 年月, the items, an empty column; 合计.
std::vector<QStringList> MonthPayLines(Database& db, const PayrollRun& run);
// Approved payslips that are not voided, by month: 序, 年月, the items, 应发金额, 实发金额; 合计 numbered on.
std::vector<QStringList> GrossNetMonthLines(Database& db, const PayrollRun& run);
// Taxable pay of one month: 序 and the eleven personal columns, the items, an empty column; 合计 under the
// items only.
std::vector<QStringList> TaxablePayLines(Database& db, const PayrollRun& run);
inline constexpr int kTaxableFirstItemCol = 12;
