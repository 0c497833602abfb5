// Matching one day: the actual start and end from the day's punches and schedule, then the day's status,
// lateness, early leave and overtime. Pure functions: no database, clock or widget.
#pragma once

#include "attendance/Punches.h"
#include "timesheets/SheetModel.h"

#include <QDate>
#include <QDateTime>

#include <memory>

// What the matcher needs of one day and its neighbours.
struct DayMatchInput {
    QDate date;
    QDateTime scheduledStart;   // invalid: no shift
    QDateTime scheduledEnd;
    int holidayKind = kWorkingDay;
    // The end of the previous shift when it falls on this date (a night shift of the day before).
    QDateTime previousEnd;
    // For a night shift: the scheduled start of the day its end falls on, invalid when none.
    QDateTime nextStart;
    // The outer ends of those neighbouring shifts: the start of the one ending at previousEnd, the end of
    // the one starting at nextStart (invalid: not known). They tell the punches around a change of shift.
    QDateTime previousStart;
    QDateTime nextEnd;
    PunchTimes punches;         // this date's punches, ascending, one per minute
    PunchTimes endDatePunches;  // a night shift: the punches of the date its end falls on
    bool hasPunches = false;    // the employee has any punch in the period
    int punchCountBefore = 0;   // the stored count, kept where the day gives no new one
};

struct ActualTimes {
    QDateTime start;            // invalid: none
    QDateTime end;
    int punchCount = 0;
    bool nightShift = false;
};

// While one lives on a thread, the matcher there takes the difference of two local times from the dates
// first to last (a day either side included) as the wall clock's difference, where the local zone keeps
// one offset over them: a month's days are matched without asking the zone's rules for every time.
// Elsewhere, or when the offset changes, times are compared in UTC as always.
class SteadyLocalClock {
public:
    SteadyLocalClock(const QDate& first, const QDate& last);
    ~SteadyLocalClock();
    SteadyLocalClock(const SteadyLocalClock&) = delete;
    SteadyLocalClock& operator=(const SteadyLocalClock&) = delete;

    struct Span;  // the wall-clock readings it covers

private:
    std::unique_ptr<Span> span_;
    const Span* previous_ = nullptr;
};

// The actual start and end of the day (确定实际上下班时间).
ActualTimes FindActualTimes(const DayMatchInput& in);

// Sets the day's lateness and early leave from its schedule and actual times (0 without a shift), beyond
// the tolerances.
void SetLateAndEarly(DayRecord& day, const ShiftTolerances& tolerances);

// Sets the day's status, lateness, early leave, overtime hours and kind and the status text from its
// schedule, actual times and holiday kind (确定考勤状态 without the storing). Late, early and overtime start
// from 0 on every classification.
void ClassifyDay(DayRecord& day, const ShiftTolerances& tolerances);

// The status text of a classified day (匹配情况).
QString MatchStatusText(const DayRecord& day);

// Both steps: the day's actual times from the input, then its classification. `day` carries the schedule
// and holiday kind; its actual times, count, night mark and classification are replaced.
void MatchDay(const DayMatchInput& in, const ShiftTolerances& tolerances, DayRecord& day);
