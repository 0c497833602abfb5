#include "timesheets/DayMatcher.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>

namespace {

// Distance between two times of day in whole minutes.
int MinutesApart(const QTime& a, const QTime& b)
{
    return std::abs(a.secsTo(b)) / 60;
}

// Local times as milliseconds from a fixed day, without the zone: the wall clock's reading.
qint64 WallMsecs(const QDateTime& t)
{
    return t.date().toJulianDay() * qint64(86400000) + t.time().msecsSinceStartOfDay();
}

} // namespace

// The span of wall-clock readings over which the local zone keeps one offset.
struct SteadyLocalClock::Span {
    qint64 from = 0;
    qint64 to = -1;
};

namespace {

thread_local const SteadyLocalClock::Span* steadySpan = nullptr;

// Minutes from a to b (negative when b is earlier).
double MinutesFrom(const QDateTime& a, const QDateTime& b)
{
    // Within a span of one offset the wall clock's difference is the difference: no conversion to UTC,
    // which asks the system's zone rules every time.
    if (steadySpan && a.isValid() && b.isValid() && a.timeSpec() == Qt::LocalTime && b.timeSpec() == Qt::LocalTime) {
        const qint64 wa = WallMsecs(a), wb = WallMsecs(b);
        if (wa >= steadySpan->from && wa <= steadySpan->to && wb >= steadySpan->from && wb <= steadySpan->to)
            return static_cast<double>((wb - wa) / 1000 / 60);
    }
    return static_cast<double>(a.secsTo(b) / 60);
}

QTime MinuteOf(const QDateTime& t)
{
    return QTime(t.time().hour(), t.time().minute());
}

struct Choice {
    QDateTime start;
    QDateTime end;
    int sp = 0;  // position of the start among the day's punches, 0 when none is recorded
    int ep = 0;  // position of the end among its candidates
    bool night = false;
};

// The two punches around a change of shift at `change`, one shift ending and the next starting: the punch
// nearest it (the earlier on a tie) and the nearer of its neighbours, when that one lies nearer the change
// than the start of the first shift (`before`) and the end of the second (`after`; an unknown end is no
// bound). The earlier of them ends the first shift, the later starts the second.
struct ChangePunches {
    size_t earlier = 0;
    size_t later = 0;
    bool found = false;
};
ChangePunches PunchesAtChange(const PunchTimes& p, const QDateTime& change, const QDateTime& before, const QDateTime& after)
{
    ChangePunches out;
    if (p.size() < 2)
        return out;
    const auto apart = [&](size_t i) { return std::abs(MinutesFrom(change, p[i])); };
    size_t nearest = 0;
    for (size_t i = 1; i < p.size(); ++i)
        if (apart(i) < apart(nearest))
            nearest = i;
    const auto ofChange = [&](size_t i) {
        return (!before.isValid() || apart(i) < std::abs(MinutesFrom(before, p[i]))) &&
               (!after.isValid() || apart(i) < std::abs(MinutesFrom(after, p[i])));
    };
    const bool hasBefore = nearest > 0 && ofChange(nearest - 1);
    const bool hasAfter = nearest + 1 < p.size() && ofChange(nearest + 1);
    if (!hasBefore && !hasAfter)
        return out;
    out.found = true;
    if (hasAfter && (!hasBefore || apart(nearest + 1) < apart(nearest - 1))) {
        out.earlier = nearest;
        out.later = nearest + 1;
    } else {
        out.earlier = nearest - 1;
        out.later = nearest;
    }
    return out;
}

void ChooseScheduled(const DayMatchInput& in, Choice& c)
{
    const PunchTimes& p = in.punches;
    const QTime sT = MinuteOf(in.scheduledStart);
    const QTime eT = MinuteOf(in.scheduledEnd);
    if (!p.empty()) {
        if (!in.previousEnd.isValid()) {
            c.start = p.front();
            c.sp = 1;
        } else {
            const QTime prevT = MinuteOf(in.previousEnd);
            const ChangePunches around = prevT == sT ? PunchesAtChange(p, in.previousEnd, in.previousStart, in.scheduledEnd)
                                                     : ChangePunches{};
            if (around.found) {
                // One punch, one shift: the earlier ended the shift before, the later starts this one.
                c.start = p[around.later];
            } else if (prevT == sT) {
                // Back to back: the punch nearest the change of shift, the earlier one on a tie.
                int best = -1;
                for (size_t i = 0; i < p.size(); ++i)
                    if (best < 0 || MinutesApart(MinuteOf(p[i]), sT) < MinutesApart(MinuteOf(p[static_cast<size_t>(best)]), sT))
                        best = static_cast<int>(i);
                c.start = p[static_cast<size_t>(best)];
            } else {
                for (size_t i = 0; i < p.size(); ++i) {
                    const QTime t = MinuteOf(p[i]);
                    if (t < prevT)
                        continue;
                    if (t >= sT || MinutesApart(t, sT) <= MinutesApart(t, prevT)) {
                        c.start = p[i];
                        c.sp = static_cast<int>(i) + 1;
                        break;
                    }
                }
            }
        }
    }
    const PunchTimes* candidates = &p;
    QDateTime nextStart;
    if (in.scheduledStart.date() != in.scheduledEnd.date()) {
        c.night = true;
        candidates = &in.endDatePunches;
        nextStart = in.nextStart;
    }
    const PunchTimes& cand = *candidates;
    const ChangePunches around = nextStart.isValid() && MinuteOf(nextStart) == eT
                                     ? PunchesAtChange(cand, in.scheduledEnd, in.scheduledStart, in.nextEnd)
                                     : ChangePunches{};
    if (around.found) {
        // Two punches at the change to the next shift: the earlier ends this one, the later starts that one.
        c.end = cand[around.earlier];
        c.ep = static_cast<int>(around.earlier) + 1;
    } else if (nextStart.isValid()) {
        const QTime nT = MinuteOf(nextStart);
        for (size_t i = 0; i < cand.size(); ++i) {
            const QTime t = MinuteOf(cand[i]);
            // A punch after the end that lies nearer the next start belongs to the next shift.
            if (t > eT && MinutesApart(t, nT) <= MinutesApart(t, eT))
                break;
            c.end = cand[i];
            c.ep = static_cast<int>(i) + 1;
        }
    } else if (!cand.empty()) {
        c.end = cand.back();
        c.ep = static_cast<int>(cand.size());
    }
}

void ChooseUnscheduled(const DayMatchInput& in, Choice& c)
{
    const PunchTimes& p = in.punches;
    if (p.empty())
        return;
    if (!in.previousEnd.isValid()) {
        c.start = p.front();
    } else {
        const QTime prevT = MinuteOf(in.previousEnd);
        bool clockOutSeen = false;
        for (size_t i = 0; i < p.size(); ++i) {
            if (MinuteOf(p[i]) < prevT)
                continue;
            if (!clockOutSeen) {
                // The previous night shift's clock-out.
                clockOutSeen = true;
                continue;
            }
            c.start = p[i];
            c.sp = static_cast<int>(i) + 1;
            break;
        }
    }
    if (!c.start.isValid())
        return;
    c.end = p.back();
    c.ep = static_cast<int>(p.size());
    if (c.end == c.start) {
        c.start = QDateTime();
        c.end = QDateTime();
    }
}

QString Hours2(double h)
{
    return QString::number(h, 'f', 2);
}

QString PlainNumber(double v)
{
    // Whole minutes, the usual case, without the general conversion (a month holds hundreds of thousands).
    if (v == std::trunc(v) && std::abs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QLocale::c().toString(v, 'g', 15);
}

} // namespace

SteadyLocalClock::SteadyLocalClock(const QDate& first, const QDate& last)
{
    const QDateTime from = first.startOfDay();
    const QDateTime to = last.addDays(1).startOfDay();
    if (!from.isValid() || !to.isValid() || to < from)
        return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return;
    // No change of offset from a day before to a day after, by the zone's rules; and the local times
    // themselves agree on that offset at both ends.
    const qint64 day = 86400;
    if (zone.hasTransitions()) {
        const QTimeZone::OffsetData next = zone.nextTransition(from.toUTC().addSecs(-2 * day));
        if (next.atUtc.isValid() && next.atUtc <= to.toUTC().addSecs(2 * day))
            return;
    } else if (zone.hasDaylightTime()) {
        return;
    }
    const int offset = from.offsetFromUtc();
    if (to.offsetFromUtc() != offset || zone.offsetFromUtc(from) != offset || zone.offsetFromUtc(to) != offset)
        return;
    span_ = std::make_unique<Span>();
    span_->from = WallMsecs(from) - day * 1000;
    span_->to = WallMsecs(to) + day * 1000;
    previous_ = steadySpan;
    steadySpan = span_.get();
}

SteadyLocalClock::~SteadyLocalClock()
{
    if (span_)
        steadySpan = previous_;
}

ActualTimes FindActualTimes(const DayMatchInput& in)
{
    const bool scheduled = in.scheduledStart.isValid() && in.scheduledEnd.isValid();
    Choice c;
    if (in.hasPunches) {
        if (scheduled)
            ChooseScheduled(in, c);
        else
            ChooseUnscheduled(in, c);
    }
    ActualTimes out;
    out.start = c.start;
    out.end = c.end;
    if (scheduled && out.start.isValid() && out.start == out.end) {
        // One punch: it counts for the scheduled time it lies nearer to, the end on a tie.
        const double dS = std::abs(MinutesFrom(in.scheduledStart, out.start));
        const double dE = std::abs(MinutesFrom(in.scheduledEnd, out.start));
        if (dS >= dE)
            out.start = QDateTime();
        else
            out.end = QDateTime();
    }
    const QDate sD = in.scheduledStart.isValid() ? in.scheduledStart.date() : QDate();
    const QDate eD = in.scheduledEnd.isValid() ? in.scheduledEnd.date() : QDate();
    if (sD != eD) {
        out.punchCount = c.ep;
        if (in.hasPunches && c.sp > 0)
            out.punchCount += static_cast<int>(in.punches.size()) - c.sp + 1;
    } else if (c.sp > 0 && c.ep > 0) {
        out.punchCount = c.ep - c.sp + 1;
    } else if (!out.start.isValid() && !out.end.isValid()) {
        // Nothing found: no stale count of an earlier match survives.
        out.punchCount = 0;
    } else {
        out.punchCount = in.punchCountBefore;
    }
    out.nightShift = c.night;
    return out;
}

void SetLateAndEarly(DayRecord& day, const ShiftTolerances& tol)
{
    day.lateMinutes = 0;
    day.earlyLeaveMinutes = 0;
    if (!day.scheduled())
        return;
    if (day.actualStart.isValid()) {
        const double d = MinutesFrom(day.scheduledStart, day.actualStart) - tol.lateMinutes;
        if (d > 0)
            day.lateMinutes = d;
    }
    if (day.actualEnd.isValid()) {
        const double d = MinutesFrom(day.actualEnd, day.scheduledEnd) - tol.earlyLeaveMinutes;
        if (d > 0)
            day.earlyLeaveMinutes = d;
    }
}

void ClassifyDay(DayRecord& day, const ShiftTolerances& tol)
{
    const bool scheduled = day.scheduled();
    const QDateTime& as = day.actualStart;
    const QDateTime& ae = day.actualEnd;
    SetLateAndEarly(day, tol);
    day.overtimeHours = 0;
    day.overtimeKind.clear();
    int status = kDayNormal;
    double h = 0;
    if (as.isValid() || ae.isValid()) {
        if (scheduled) {
            if (day.lateMinutes > 0 || day.earlyLeaveMinutes > 0)
                status = kDayLateOrEarly;
            if (day.holidayKind == kPublicHolidayDay) {
                const QDateTime from = as.isValid() ? as : day.scheduledStart;
                const QDateTime to = ae.isValid() ? ae : day.scheduledEnd;
                day.overtimeKind = kOvertimeHoliday;
                h = MinutesFrom(from, to) / 60.0;
            } else {
                if (as.isValid()) {
                    const double d = MinutesFrom(as, day.scheduledStart) - tol.earlyArrivalMinutes;
                    if (d > 0)
                        h = d / 60.0;
                }
                if (ae.isValid()) {
                    const double d = MinutesFrom(day.scheduledEnd, ae) - tol.lateDepartureMinutes;
                    if (d > 0)
                        h += d / 60.0;
                }
                if (h > 0)
                    day.overtimeKind = kOvertimeWorkday;
            }
        } else {
            if (as.isValid() && ae.isValid())
                h = MinutesFrom(as, ae) / 60.0;
            day.overtimeKind = day.holidayKind == kPublicHolidayDay ? kOvertimeHoliday : kOvertimeWeekend;
        }
        if (h > 0) {
            status = kDayOvertime;
            day.overtimeHours = std::round(h * 100.0) / 100.0;
        }
        if (scheduled && (!as.isValid() || !ae.isValid()))
            status = kDayIrregular;
    } else {
        status = scheduled ? kDayAbsent : kDayNormal;
    }
    day.status = status;
    day.matchText = MatchStatusText(day);
}

QString MatchStatusText(const DayRecord& day)
{
    QString t;
    if (day.overtimeHours != 0)
        t.append(day.overtimeKind).append(u" 加班时间：").append(Hours2(day.overtimeHours)).append(u" 小时 \n");
    if (day.lateMinutes != 0)
        t.append(u"迟到：").append(PlainNumber(day.lateMinutes)).append(u" 分钟 \n");
    if (day.earlyLeaveMinutes != 0)
        t.append(u"早退：").append(PlainNumber(day.earlyLeaveMinutes)).append(u" 分钟 \n");
    if (day.scheduled()) {
        const int set = (day.actualStart.isValid() ? 1 : 0) + (day.actualEnd.isValid() ? 1 : 0);
        if (set == 0)
            t += QStringLiteral("当天没有考勤记录\n");
        else if (set == 1)
            t += QStringLiteral("当天考勤记录不正常\n");
    }
    if (day.nightShift)
        t += QStringLiteral("是夜班");
    return t.isEmpty() ? QStringLiteral("正常") : t;
}

void MatchDay(const DayMatchInput& in, const ShiftTolerances& tolerances, DayRecord& day)
{
    const ActualTimes a = FindActualTimes(in);
    day.actualStart = a.start;
    day.actualEnd = a.end;
    day.punchCount = a.punchCount;
    day.nightShift = a.nightShift;
    ClassifyDay(day, tolerances);
}
