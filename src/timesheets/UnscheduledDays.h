// Days a sheet's lines not on day-shift hours hold without any row of the employee's schedule (a post left
// with the box ticked keeps the month on the old sheet, but its schedule editor stops at the leaving day; a
// day-shift worker moved onto a scheduled post): told before matching, which would take them as rest days.
#pragma once

#include <QDate>
#include <QString>

#include <vector>

class AttendanceSheet;
class Database;

// A run of such days of one employee, with the department whose per-person schedule editor lists him
// on those days (that of the post he held then; empty when he held none).
struct UnscheduledDays {
    QString staffNo;
    QString name;
    QDate first;
    QDate last;
    QString deptName;
};
// The runs of the sheet's held working days (by its calendar) up to lastDay, by the sheet's line order then
// date. Two reads.
std::vector<UnscheduledDays> FindUnscheduledDays(Database& db, const AttendanceSheet& sheet, const QDate& lastDay);
// The notice naming them, ending with the question whether to match all the same.
QString UnscheduledDaysQuestion(const std::vector<UnscheduledDays>& runs);
