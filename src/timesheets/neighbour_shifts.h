// The shifts of the days beside those an employee's lines on a sheet hold, as whichever line or sheet
// holds them has them: a night shift then ends with its own punches, never with the next unit's day.
#pragma once

#include "timesheets/SheetModel.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

class Database;

struct NeighbourShift {
    QDateTime start;  // invalid: no shift
    QDateTime end;
};

class NeighbourRows {
public:
    // The shifts of every employee's days next to his held days (the day before each, the date each held
    // shift ends on) that no line of his on the sheet holds: from the membership holding that day, the
    // day-shift hours of a 常日班 one on a working day, otherwise his schedule row. A few reads.
    static NeighbourRows Read(Database& db, const AttendanceSheet& sheet);

    // The shift of the day, none when it is not known.
    NeighbourShift of(const QString& staffNo, const QDate& day) const
    {
        const auto days = shifts_.constFind(staffNo);
        return days == shifts_.cend() ? NeighbourShift{} : days->value(day);
    }

private:
    QHash<QString, QHash<QDate, NeighbourShift>> shifts_;
};

// The shift of the employee's day: that of the line here holding it, else that of the holder elsewhere.
template <class Line>
NeighbourShift ShiftOfDay(const AttendanceSheet& sheet, const std::vector<Line*>& lines, const NeighbourRows& neighbours,
                          const QDate& day)
{
    const int j = sheet.dayIndexOf(day);
    if (j >= 0)
        if (const Line* holder = LineHoldingDay(lines, day); holder && size_t(j) < holder->days.size()) {
            const DayRecord& d = holder->days[size_t(j)];
            return {d.scheduledStart, d.scheduledEnd};
        }
    return lines.empty() ? NeighbourShift{} : neighbours.of(lines.front()->staffNo, day);
}
