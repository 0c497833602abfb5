// Head counts under the condition set: staff in post per department (with each department's total of
// open holdings), staff without a post and leavers over the whole company; each with a roster of the
// people who meet the conditions.
#pragma once

#include "reports/StaffConditions.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

// The roster's 25 columns: 序, 部门名称, 岗位, 员工编号, ... 基本工资 and a hidden last one.
inline constexpr int kRosterColumns = 25;
const QString& RosterFormat();

struct HeadCountLine {
    QString deptName;  // empty for the company-wide statistics
    int total = 0;     // the department's (population's) head count, conditions ignored
    int listed = 0;    // roster rows that meet the conditions
};

struct HeadCountResult {
    std::vector<QStringList> roster;    // kRosterColumns texts each, column 0 the row number
    std::vector<HeadCountLine> lines;   // per department with listed people; one line company-wide
};

// Open holdings of the departments (codes already within the user's scope), one roster row per holding,
// by department code then staff number; mainPostsOnly leaves second posts out of roster and totals.
// Throws AppError with the message of the first condition lacking its value.
HeadCountResult CountInPost(Database& db, const QStringList& deptCodes, bool mainPostsOnly,
                            const StaffConditions& conditions, const QDate& today);
// Staff without a post: not left (Unposted) or left (Leavers); by staff number.
HeadCountResult CountWithoutPost(Database& db, Population population, const StaffConditions& conditions,
                                 const QDate& today);
