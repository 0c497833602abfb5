// The one reader of payslip amounts for the payroll reports: the item rows (工资单项目明细) of the payslip
// lines (工资单明细) of the payslips (工资单) of a range of months, summed per group of keys and per ticked
// item, in one statement. Months, departments and item codes are bound; keys, joins and the department
// column come from the fixed lists below. Only the ticked items make columns: a group that has rows of
// other items only still comes back, with 0 in every column.
#pragma once

#include "reports/PayItemColumns.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class Database;

// Which payslips count: approved ones that are not voided, in every report.
enum class PayslipApproval { Approved };

// The grouping keys a report may ask for; each brings the join it needs.
enum class PayslipKey {
    ItemDepartment,      // 工资单项目明细.部门编号
    ItemDepartmentName,  // its 职能部门new.职能部门名称
    ItemStaffNo,         // 工资单项目明细.员工编号
    LineDepartment,      // 工资单明细.部门编号
    LineDepartmentName,  // its 职能部门new.职能部门名称
    LineStaffNo,         // 工资单明细.员工编号
    LineName,            // 工资单明细.姓名
    LinePost,            // 工资单明细.岗位编号
    LinePostName,        // its 岗位信息new.岗位名称
    Month,               // 工资单.年月
    StaffName,           // 员工档案 of the item row's staff number: 姓名
    StaffSex,            // 性别
    StaffJoined,         // 入职日期
    StaffDocument,       // 证件名
    StaffIdNumber,       // 身份证号码
    StaffEducation,      // 学历
    StaffHousehold,      // 户口类型
    StaffMobile,         // 手机号码
    LineCard,            // 工资单明细.卡号
    StaffCategory,       // 员工档案: 员工类别
    StaffLeft,           // 离职日期
    StaffLeaveKind,      // 离职类别
    StaffRegular,        // 转正日期
    MainPostName,        // 岗位名称 of the line employee's current main post (open, else the latest); empty without one
};

// Which department column the ticked departments are compared with.
enum class PayslipDepartmentOf {
    Item,         // the item row's own 部门编号
    Line,         // the line's 部门编号
    ItemAndLine,  // the item row's, and its line recorded under the same department
};

// How the sums are made: one summed CASE column per item, the database grouping by keys and item and the
// columns placed in memory, or the item rows read as they are and summed in memory (for groups about as
// many as the rows, such as one month per employee, where grouping in the database only sorts them). All
// give the same rows. Groups with many item rows per item (departments and months alone, or a range of
// months) are summed per item whichever grouped method is asked for: where the engine groups by sorting, here
// from the item rows as they come, the joins by a key read once per code as rows of their own in the same
// statement; elsewhere by the engine, departments and months alone with the columns picked in the statement.
enum class PivotMethod { CaseColumns, GroupByItem, ItemRows };

struct PayslipPivotQuery {
    QString fromMonth;  // "YYYYMM", both ends included
    QString toMonth;
    QStringList departments;  // none: no rows
    PayslipDepartmentOf departmentOf = PayslipDepartmentOf::Item;
    std::vector<PayItemColumn> items;
    std::vector<PayslipKey> keys;
    PayslipApproval approval = PayslipApproval::Approved;
    // Only item rows whose staff number has a staff record (implied by a Staff* key).
    bool staffRecord = false;
    // Lines of the group's line department (LineDepartment must be the first key): the number of the
    // months' counted lines recorded under it that have a staff number, items or not.
    bool lineCount = false;
    PivotMethod method = PivotMethod::GroupByItem;
    // Only lines paid this way (工资单明细.全部入卡), in the sums and in the line counts.
    std::optional<int> cardFlag;
    // Only item rows and counted lines whose staff record carries one of these category names (员工档案.员工类别,
    // by the item row's and by the line's staff number).
    std::optional<QStringList> staffCategories;
    // Only item rows of lines whose post (岗位信息new) exists; the line counts take every line.
    bool postRecord = false;
    // With lineCount: also the sums of 应发金额 and 实发金额 of the counted lines.
    bool lineTotals = false;
    // Only the items' rows are read (the items become a condition too).
    bool itemCondition = false;
    // "YYYYMM" months: one summed column each, over the items' rows, in place of one column per item.
    QStringList monthColumns;
};

struct PayslipPivotRow {
    std::vector<QVariant> keys;   // in the order asked for
    std::vector<double> amounts;  // one per item (per month with monthColumns), in the order asked for
    qint64 lines = 0;             // with lineCount
    double gross = 0;             // with lineTotals
    double net = 0;
};

// The groups in no particular order: callers order them.
std::vector<PayslipPivotRow> ReadPayslipPivot(Database& db, const PayslipPivotQuery& query);

// Line totals (应发金额, 实发金额) of the counted lines of the months, per month, of the departments recorded
// on the lines; one statement. Months without lines are absent.
struct PayslipLineTotals {
    QString month;
    double gross = 0;
    double net = 0;
};
std::vector<PayslipLineTotals> ReadPayslipLineTotals(Database& db, const QString& fromMonth, const QString& toMonth,
                                                     const QStringList& departments, PayslipApproval approval);

// "YYYYMM" of a date's month.
QString PayMonthText(const QDate& d);

// Helpers of the reports' lines built from pivot rows.
// The position of each ticked department, for ordering blocks as the nodes stand.
QHash<QString, int> PayReportDepartmentOrder(const QStringList& departments);
// Sorts pivot rows (key 0: the department) in the order of the ticked departments, then by the given keys as text.
void SortPayReportRows(std::vector<PayslipPivotRow>& rows, const QStringList& departments,
                       std::initializer_list<size_t> thenBy = {});
// The key as text.
QString PivotKeyText(const PayslipPivotRow& row, size_t key);
// Appends the amounts of a line (two decimals) and adds them to the totals.
void AddPayReportAmounts(QStringList& line, const std::vector<double>& amounts, std::vector<double>& totals);
// Writes the running line numbers into column 0.
void NumberPayReportLines(std::vector<QStringList>& lines);
// A numbered line per pivot row: column 0, the cells `keyCells` gives, its amounts and an empty trailing cell;
// then, when there is any, the 合计 line: `totalHead`, the summed amounts and `totalTail`.
std::vector<QStringList> PayReportLines(const std::vector<PayslipPivotRow>& rows, size_t amountCount,
                                        const std::function<QStringList(const PayslipPivotRow&)>& keyCells,
                                        const QStringList& totalHead, const QString& totalTail);
