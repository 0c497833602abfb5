/*
 * Collects, per employee, the shifts on dates that adjoin the days his sheet lines hold but that
 * no line of his covers. Read first works out those dates from the sheet alone, then fetches their
 * schedule rows in one query. It then decides date by date: a day-shift member gets the sheet's
 * day-shift times on working days, and anyone else gets the schedule row. A date with neither
 * stays absent from the result.
 */
#include "timesheets/neighbour_shifts.h"

#include "attendance/AttendanceSetup.h"
#include "platform/Database.h"
#include "platform/TextList.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/WorkCalendar.h"

#include <map>
#include <set>

namespace {

// The dates beside the employee's held days that none of his lines here holds.
void DatesWanted(const AttendanceSheet& sheet, const std::vector<const SheetLine*>& lines, std::set<QDate>& out)
{
    // A wanted date can lie inside the period too: if his lines hold only the 10th onward, the 9th
    // is wanted.
    const auto heldHere = [&](const QDate& d) { return sheet.period.contains(d) && LineHoldingDay(lines, d); };
    for (int j = 0; j < sheet.dayCount(); ++j) {
        const QDate d = sheet.dayDate(j);
        const SheetLine* holder = LineHoldingDay(lines, d);
        if (!holder)
            continue;
        if (!heldHere(d.addDays(-1)))
            out.insert(d.addDays(-1));
        // A line may carry fewer day records than the sheet has days; the day before is still
        // wanted then.
        if (size_t(j) >= holder->days.size())
            continue;
        const DayRecord& r = holder->days[size_t(j)];
        // Only a shift running past midnight needs the later date: 22:00 on the 31st to 06:00 on
        // the 1st adds the 1st.
        if (r.scheduled() && r.scheduledEnd.date() > d && !heldHere(r.scheduledEnd.date()))
            out.insert(r.scheduledEnd.date());
    }
}

} // namespace

NeighbourRows NeighbourRows::Read(Database& db, const AttendanceSheet& sheet)
{
    NeighbourRows out;
    QHash<QString, std::vector<const SheetLine*>> linesOf;
    for (const SheetLine& l : sheet.lines)
        linesOf[l.staffNo].push_back(&l);
    QHash<QString, std::set<QDate>> wanted;
    std::set<QDate> allDates;  // mostly the day before the period and the day after it
    for (auto it = linesOf.cbegin(); it != linesOf.cend(); ++it) {
        std::set<QDate> dates;
        DatesWanted(sheet, it.value(), dates);
        if (dates.empty())
            continue;
        // Must come before the insert below, which moves the dates away.
        allDates.insert(dates.begin(), dates.end());
        wanted.insert(it.key(), std::move(dates));
    }
    // Also keeps the dereferences of allDates below off an empty set.
    if (wanted.isEmpty())
        return out;
    const QStringList staff(wanted.keyBegin(), wanted.keyEnd());
    const QDate first = *allDates.begin(), last = *allDates.rbegin();

    // Only the rows of the dates wanted: the schedule of the period's own days is the lines'.
    QHash<QString, QHash<QDate, NeighbourShift>> scheduled;
    // The staff value goes first because its placeholder precedes those of the dates.
    SqlParams params{TextListValue(db, staff)};
    for (const QDate& d : allDates)
        params << ScheduleDayText(d);
    db.scan(QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间 FROM 员工工作时间表 WHERE 工号 ") + TextListMatch(db) +
                QStringLiteral(" AND 休假 = 0 AND 日期 IN (") + BoundList(qsizetype(allDates.size())) + u')',
            params, [&](const SqlRowView& r) {
                const QString staffNo = r.text(0);
                const QDate day = QDate::fromString(r.text(1), QStringLiteral("yyyyMMdd"));
                const auto dates = wanted.constFind(staffNo);
                // The query matches every listed employee with every listed date, so a row may be
                // for a date only someone else wanted.
                if (dates == wanted.cend() || !dates->count(day))
                    return;
                const auto start = ParseScheduleTime(r.text(2));
                const auto end = ParseScheduleTime(r.text(3));
                if (start && end)
                    scheduled[staffNo].insert(day, NeighbourShift{*start, *end});
            });

    // A day-shift membership follows the calendar, not the schedule.
    const DayOwnership owners = LoadDayOwnership(db, staff, first, last);
    const bool dayShiftKnown = sheet.dayShiftStart.isValid() && sheet.dayShiftEnd.isValid();
    std::map<QDate, bool> offDays;  // the calendar of months outside the period, by month as read
    QSet<QDate> monthsRead;
    const auto workingDay = [&](const QDate& d) {
        if (sheet.period.contains(d))
            return !sheet.holidays.count(d);
        const QDate month(d.year(), d.month(), 1);
        if (!monthsRead.contains(month)) {
            // Marked even if no rows come back, so a month without holidays is read once.
            monthsRead.insert(month);
            for (const auto& row : LoadHolidayRows(db, d.year(), d.month()))
                offDays[QDate(d.year(), d.month(), row.first)] = true;
        }
        return !offDays.count(d);
    };
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        QHash<QDate, NeighbourShift>& days = out.shifts_[it.key()];
        for (const QDate& d : it.value()) {
            const AttendanceMember* owner = owners.ownerOn(it.key(), d);
            if (owner && owner->dayShift) {
                if (dayShiftKnown && workingDay(d))
                    days.insert(d, NeighbourShift{QDateTime(d, sheet.dayShiftStart), QDateTime(d, sheet.dayShiftEnd)});
                // A day-shift member never falls back to his schedule row, even on a day off or
                // when the day-shift times are invalid.
                continue;
            }
            const auto rows = scheduled.constFind(it.key());
            if (rows == scheduled.cend())
                continue;
            if (const auto s = rows->constFind(d); s != rows->cend())
                days.insert(d, *s);
        }
    }
    return out;
}
