// The attendance unit of a department and the ending of attendance memberships (员工考勤部门设置).
#pragma once

#include <QDate>
#include <QString>

#include <optional>

class Database;

// The unit (考勤ID) whose live scope (考勤范围设置 rows with 终止日期 Null) covers the department. When
// several live rows cover it, the latest 设置日期 wins, then the highest 考勤范围ID, so every reader gets
// the same answer. Rows of an ended unit count for nothing. nullopt when no live row covers it.
std::optional<qint64> AttendanceUnitOfDepartment(Database& db, const QString& deptCode);

// The end of a leaver's membership (attendance or pay) on `date`: the last day of its month while the
// employee stays this month (his leave date bounds his days), otherwise the previous month's last day.
QDate MembershipEndDate(const QDate& date, bool stillThisMonth);
// Ends the open attendance-group memberships of the employee on the post; returns how many.
int 终止员工考勤(Database& db, const QString& postCode, const QString& staffNo, const QDate& end);
