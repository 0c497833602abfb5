// Employee-days that two lines of approved sheets of one month both count: approved sheets are final, so
// the payslip build names them before it goes on, and the clerk knows what to correct.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

struct DaysCountedTwice {
    QString staffNo;
    QString name;
    std::vector<QDate> days;  // ascending
    QStringList sheets;       // "number（unit name）", each once, by number
};

// The days of approved sheets of the month ("yyyyMM") that two of an employee's lines count. A line counts
// the days of its period that its own membership row (a line stored without one: any row of its unit and
// post) covers while he is employed. Two lines counting one day is one day paid twice unless one is a
// second post beside a main one of another post (each post's attendance is paid once). By staff number.
std::vector<DaysCountedTwice> ApprovedDaysCountedTwice(Database& db, const QString& month);
// The notice naming them (at most 20 employees, then their count); empty when there are none.
QString DaysCountedTwiceNotice(const std::vector<DaysCountedTwice>& found);
