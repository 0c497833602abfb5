// The HR summaries' reads: personnel costs of a month, new hires, leavers and post movements. Every value
// is bound; ticked departments arrive already restricted to the user's scope.
#pragma once

#include "reports/PayItemColumns.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Database;

// A month typed as YYYYMM (exactly six digits, month 1..12): its first day; nullopt otherwise.
std::optional<QDate> ParseCostMonth(const QString& text);
inline const QString kBadCostMonth = QStringLiteral("统计年月格式不正确，请按YYYYMM输入！");

// ---- Personnel costs of one month ----

struct CostQuery {
    QDate month;                        // any day of the month
    QStringList departments;
    std::optional<QStringList> postCategories;      // 岗位类别名称, when that condition is on
    std::optional<QStringList> employeeCategories;  // 员工类别 names, when that condition is on
};

// One employee under the posts of one department that come together in post-name order, his amounts per
// item column (nullopt where he has none).
struct CostLine {
    QString dept;
    QString staffNo;
    QString name;
    std::vector<std::optional<double>> amounts;
};

struct CostReport {
    std::vector<PayItemColumn> items;  // the month's items known to 工资项目, by code
    // By department code, post name and staff number: an employee with two posts has a line under each,
    // unless no other employee's line comes between them.
    std::vector<CostLine> lines;
};

CostReport ReadPersonnelCosts(Database& db, const CostQuery& query);

// The two grids' lines: summary (序, 部门, 人数, items...) and detail (序, 部门名称, 员工编号, 员工姓名,
// items...), each closed by its 合计 line. deptText gives a department's shown text.
struct CostGridTexts {
    std::vector<QStringList> summary;
    std::vector<QStringList> detail;
};
CostGridTexts CostGrids(const CostReport& report, const std::function<QString(const QString&)>& deptText);

// ---- New hires ----

struct NewHireQuery {
    QStringList departments;
    // Joining dates, or (winning when both are set) pay-start dates with the ticked items.
    std::optional<std::pair<QDate, QDate>> joined;
    std::optional<std::pair<QDate, QDate>> payStart;
    std::vector<PayItemColumn> items;  // used by the pay-start variant only
};

struct NewHireLine {
    QString deptName;
    QString postName;
    QString staffNo;
    QString name;
    QString category;
    QDate joined;
    QDate payStart;  // invalid in the joining-date variant
    QString idNumber;
    std::vector<double> amounts;  // one per item of the pay-start variant
};

std::vector<NewHireLine> ReadNewHires(Database& db, const NewHireQuery& query);
// The grid lines: 序, the eight texts, the amounts as plain numbers; with withTotal and at least one line,
// a 合计 line (合计 in column 1, the amounts' sums).
std::vector<QStringList> NewHireRows(const std::vector<NewHireLine>& lines, size_t items, bool withTotal);

// ---- Leavers ----

struct LeaverQuery {
    QStringList departments;
    std::optional<std::pair<QDate, QDate>> leftMonths;  // whole months of the two dates
    std::optional<std::pair<QDate, QDate>> payStop;
};

struct LeaverLine {
    QString deptName;
    QString postName;
    QString staffNo;
    QString name;
    QString category;
    QDate left;
    QDate payStop;  // invalid unless the pay-stop condition ran
    QString reason;
};

std::vector<LeaverLine> ReadLeavers(Database& db, const LeaverQuery& query);

// ---- Post movements ----

// The kinds the movement log records, in the screen's order.
QStringList MovementKinds();

struct PostMovementQuery {
    QStringList departments;  // a movement counts when its old or its new post lies in one of them
    QStringList kinds;
    QDate from;
    QDate to;
};

struct PostMovementLine {
    QString staffNo;
    QString name;
    QString oldDept;
    QString oldPost;
    QString newDept;
    QString newPost;
    QDate date;
    QString kind;
    QString note;  // 入岗说明 of his holding of the new post in force on the date
};

std::vector<PostMovementLine> ReadMovements(Database& db, const PostMovementQuery& query);
