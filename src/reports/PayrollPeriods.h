// The payroll period reports' lines: a month's pay by department for one payment kind or for chosen staff
// categories with its per-employee detail, a year's table of one item by employee and month, and the raises
// of one item taking effect in a month. Grid texts from column 0 (序) on, amounts formatted "#0.00" at the
// end, totals summed from the numbers. Departments arrive in the order of the ticked nodes, already kept to
// the user's scope.
#pragma once

#include "reports/PayItemColumns.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

// The conditions of a monthly run; the detail of a summary line reuses the run that made the summary.
struct MonthlyPayRun {
    QStringList departments;
    std::vector<PayItemColumn> items;
    QDate month;
    std::optional<int> cardFlag;            // by payment kind: 1 card, 0 cash
    std::optional<QStringList> categories;  // by staff category: the category names
};

struct MonthlyPaySummary {
    // 序, 部门, 人数, the items, (应发金额, 实发金额 by category), 明细; then 合计.
    std::vector<QStringList> lines;
    // The department code of each department line, in line order.
    QStringList lineDepartments;
};
MonthlyPaySummary MonthlyPaySummaryLines(Database& db, const MonthlyPayRun& run);

// The employees of the departments: 序, 部门名称, 工号, 姓名, (银行卡号 by payment kind), the items, an empty
// column; 合计. By payment kind one line per department, employee and card, by staff number; by category one
// per department and employee, by name.
std::vector<QStringList> MonthlyPayDetailLines(Database& db, const MonthlyPayRun& run, const QStringList& departments);

struct YearlyPayRun {
    QStringList departments;
    PayItemColumn item;
    QDate from;  // any day of the first month
    QDate to;    // any day of the last month
};
// "YYYYMM" of each month from the first to the last; none when the first lies after the last.
QStringList MonthsBetween(const QDate& from, const QDate& to);
// The month's column heading: "三月小计".
QString MonthColumnLabel(const QString& month);
// 序, 员工编号, 姓名, 部门名称, 岗位, 员工类别, 入职日期, 离职日期, 离职类别, 转正日期, 身份证号码, 银行账号,
// a column per month, 小计; 合计 numbered on.
inline constexpr int kYearlyFirstAmountCol = 12;
std::vector<QStringList> YearlyPayLines(Database& db, const YearlyPayRun& run);

struct PayRaiseRun {
    QStringList departments;
    PayItemColumn item;
    QDate month;
};
// 序, 员工编号, 姓名, 部门名称, 岗位, 员工类别, 入职日期, 设置日期, 执行年月, 调薪前, 调薪后, 备注; 合计 numbered on
// whenever rows of the month were found, changed or not.
inline constexpr int kRaiseBeforeCol = 9;
inline constexpr int kRaiseAfterCol = 10;
std::vector<QStringList> PayRaiseLines(Database& db, const PayRaiseRun& run);
