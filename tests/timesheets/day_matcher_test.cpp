/*
 * Runs MatchDay on literal punches and compares the actual times, punch count, status, minutes,
 * overtime and text it leaves in a DayRecord. The first half is a table: each MatchCase row holds
 * times as short strings, T parses them in the process's local zone, and the parameterised test
 * copies the row into a DayMatchInput before comparing. The second half switches the process to
 * another zone and runs the same match twice, first without and then with a SteadyLocalClock in
 * scope, expecting equal hours and text. Since parsing depends on the local zone, a zone change
 * must be undone before other tests run.
 */
#include "timesheets/DayMatcher.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTimeZone>

#include <ctime>
#include <optional>

namespace {

// "MMdd HH:mm" or "MMdd HH:mm:ss" in 2024; empty for none.
QDateTime T(const char* text)
{
    const QString s = QString::fromUtf8(text);
    // The null QDateTime returned here stands for a missing schedule, a missing neighbouring shift
    // or an expected time that must stay unset.
    if (s.isEmpty())
        return {};
    // "0305 08:00" has 10 characters and "0305 08:30:00" has 13, so the length alone picks the
    // format. Text that fits neither gives an invalid QDateTime, as empty text does.
    return QDateTime::fromString(QStringLiteral("2024") + s,
                                 s.size() > 10 ? QStringLiteral("yyyyMMdd HH:mm:ss") : QStringLiteral("yyyyMMdd HH:mm"));
}

// Keeps the order given; the rows below list their punches in ascending time.
PunchTimes Punches(std::initializer_list<const char*> list)
{
    PunchTimes out;
    for (const char* p : list)
        out.push_back(T(p));
    return out;
}

struct MatchCase {
    const char* name;
    const char* start;
    const char* end;
    // The rows use 0 for an ordinary day, 1 for a public holiday and 2 for a rest day. A day with
    // 0 but no schedule is still expected to count as rest-day overtime.
    int holiday;
    // End of the shift before. When it equals the start, shifts are back to back and the punches
    // around the change must be shared out between them.
    const char* previousEnd;
    const char* nextStart;
    PunchTimes punches;
    // Punches on the date the shift ends, filled in only for shifts that run past midnight.
    PunchTimes endPunches;
    bool hasPunches;
    // Goes into both the input and the record, so the row with 3 shows that a day without punches
    // must fall back to 0.
    int countBefore;
    // expected
    const char* actualStart;
    const char* actualEnd;
    // Not simply the number of punches given: a night with one punch on its own date and three on
    // the next expects 3, as the last belongs to the next shift, and the back-to-back day shifts
    // expect 0.
    int count;
    bool night;
    // 0 normal, 1 late, 2 overtime, 3 no punches, 4 only one of start and end found. Overtime
    // outranks lateness, and 4 outranks both, while the minutes and hours are still filled in.
    int status;
    double late;
    // Minutes beyond the tolerance: leaving at 12:45 instead of 17:30 is 285 minutes, less 5 gives
    // 280.
    double early;
    // On a scheduled working day only the time past the limit counts: 17:30 to 19:00 is 90
    // minutes, less 60 leaves 0.5. A rest day counts the whole span, 09:00 to 18:00 giving 9.
    double hours;
    const char* kind;
    // The parts come in a fixed order, overtime, late, early, irregular, each closed by a line
    // break; the night and normal texts have none.
    const char* text;
};

// Tolerances: 5 minutes late or early, one hour before the start or after the end before overtime counts.
ShiftTolerances Settings()
{
    ShiftTolerances t;
    t.lateMinutes = 5;
    t.earlyLeaveMinutes = 5;
    t.earlyArrivalMinutes = 60;
    t.lateDepartureMinutes = 60;
    return t;
}

class DayMatcherCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DayMatcherCases, MatchesAndClassifiesTheDay)
{
    const MatchCase& c = GetParam();
    DayMatchInput in;
    in.date = QDate(2024, 3, 5);
    in.scheduledStart = T(c.start);
    in.scheduledEnd = T(c.end);
    in.holidayKind = c.holiday;
    in.previousEnd = T(c.previousEnd);
    in.nextStart = T(c.nextStart);
    in.punches = c.punches;
    in.endDatePunches = c.endPunches;
    in.hasPunches = c.hasPunches;
    in.punchCountBefore = c.countBefore;
    DayRecord day;
    // The record already carries the schedule that the input repeats, as it does when a stored day
    // is matched again.
    day.date = in.date;
    day.scheduledStart = in.scheduledStart;
    day.scheduledEnd = in.scheduledEnd;
    day.holidayKind = c.holiday;
    // Leftovers of an earlier classification must not survive.
    day.lateMinutes = 99;
    day.earlyLeaveMinutes = 99;
    day.overtimeHours = 9;
    day.overtimeKind = kOvertimeHoliday;
    day.punchCount = c.countBefore;
    MatchDay(in, Settings(), day);
    // Two invalid QDateTimes compare equal, so an empty expected text demands that no time was
    // set.
    EXPECT_EQ(day.actualStart, T(c.actualStart));
    EXPECT_EQ(day.actualEnd, T(c.actualEnd));
    EXPECT_EQ(day.punchCount, c.count);
    EXPECT_EQ(day.nightShift, c.night);
    EXPECT_EQ(day.status, c.status);
    EXPECT_DOUBLE_EQ(day.lateMinutes, c.late);
    EXPECT_DOUBLE_EQ(day.earlyLeaveMinutes, c.early);
    EXPECT_DOUBLE_EQ(day.overtimeHours, c.hours);
    // QString treats null and empty as equal, so "" accepts either form.
    EXPECT_EQ(day.overtimeKind, QString::fromUtf8(c.kind));
    EXPECT_EQ(day.matchText, QString::fromUtf8(c.text));
}

// Rows are positional and must follow the field order of MatchCase. Two rows pin down ties: 12:45
// lies 285 minutes from both 08:00 and 17:30 and counts as the end, and 14:00 lies six hours from
// both a night's end at 08:00 and the next start at 20:00 and goes to the next shift. The punches
// are parsed while the program starts, the other times inside the test, so both need the same
// local zone.
const MatchCase kCases[] = {
    {"DayShiftFirstAndLastPunch", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 07:55", "0305 12:01", "0305 17:32"}), {},
     true, 0, "0305 07:55", "0305 17:32", 3, false, 0, 0, 0, 0, "", "正常"},
    {"NoPunchOnAScheduledDay", "0305 08:00", "0305 17:30", 0, "", "", {}, {}, true, 0, "", "", 0, false, 3, 0, 0, 0, "",
     "当天没有考勤记录\n"},
    {"SinglePunchNearTheEndIsTheEnd", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 17:40"}), {}, true, 0, "",
     "0305 17:40", 1, false, 4, 0, 0, 0, "", "当天考勤记录不正常\n"},
    {"SinglePunchNearTheStartIsTheStart", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 08:10"}), {}, true, 0,
     "0305 08:10", "", 1, false, 4, 5, 0, 0, "", "迟到：5 分钟 \n当天考勤记录不正常\n"},
    {"PunchHalfWayCountsAsTheEnd", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 12:45"}), {}, true, 0, "",
     "0305 12:45", 1, false, 4, 0, 280, 0, "", "早退：280 分钟 \n当天考勤记录不正常\n"},
    {"StartAtTheLateTolerance", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 08:05", "0305 17:30"}), {}, true, 0,
     "0305 08:05", "0305 17:30", 2, false, 0, 0, 0, 0, "", "正常"},
    {"StartOneMinutePastTheTolerance", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 08:06", "0305 17:30"}), {}, true,
     0, "0305 08:06", "0305 17:30", 2, false, 1, 1, 0, 0, "", "迟到：1 分钟 \n"},
    {"LateDepartureAtItsLimit", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 08:00", "0305 18:30"}), {}, true, 0,
     "0305 08:00", "0305 18:30", 2, false, 0, 0, 0, 0, "", "正常"},
    {"LateDepartureBeyondItsLimit", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 08:00", "0305 19:00"}), {}, true, 0,
     "0305 08:00", "0305 19:00", 2, false, 2, 0, 0, 0.5, "平时加班", "平时加班 加班时间：0.50 小时 \n"},
    {"LateStartWithOvertimeShowsBoth", "0305 08:00", "0305 17:30", 0, "", "", Punches({"0305 08:20", "0305 19:00"}), {}, true,
     0, "0305 08:20", "0305 19:00", 2, false, 2, 15, 0, 0.5, "平时加班", "平时加班 加班时间：0.50 小时 \n迟到：15 分钟 \n"},
    {"NightShiftEndsBeforeTheNextStart", "0305 20:00", "0306 08:00", 0, "", "0306 20:00", Punches({"0305 19:55"}),
     Punches({"0306 07:58", "0306 08:06", "0306 19:52"}), true, 0, "0305 19:55", "0306 08:06", 3, true, 0, 0, 0, 0, "",
     "是夜班"},
    {"DayAfterANightShiftStartsAtTheNextShift", "0305 20:00", "0306 08:00", 0, "0305 08:00", "",
     Punches({"0305 07:58", "0305 08:06", "0305 19:52"}), Punches({"0306 08:01"}), true, 0, "0305 19:52", "0306 08:01", 2,
     true, 0, 0, 0, 0, "", "是夜班"},
    {"EndCandidateEquallyNearBothGoesToTheNextShift", "0305 20:00", "0306 08:00", 0, "", "0306 20:00",
     Punches({"0305 20:00"}), Punches({"0306 08:00", "0306 14:00"}), true, 0, "0305 20:00", "0306 08:00", 2, true, 0, 0, 0, 0,
     "", "是夜班"},
    {"BackToBackTakesThePunchNearestTheChange", "0305 08:00", "0305 17:00", 0, "0305 08:00", "",
     Punches({"0305 07:50", "0305 08:03", "0305 17:05"}), {}, true, 0, "0305 08:03", "0305 17:05", 0, false, 0, 0, 0, 0, "",
     "正常"},
    // One punch, one shift: of two punches around the change the earlier ended the shift before.
    {"BackToBackPairStartsWithTheLaterPunch", "0305 08:00", "0305 17:00", 0, "0305 08:00", "",
     Punches({"0305 07:57", "0305 08:03", "0305 17:00"}), {}, true, 0, "0305 08:03", "0305 17:00", 0, false, 0, 0, 0, 0, "",
     "正常"},
    {"BackToBackPairAfterTheChangeIsLate", "0305 08:00", "0305 17:00", 0, "0305 08:00", "",
     Punches({"0305 08:01", "0305 08:10", "0305 12:00", "0305 17:00"}), {}, true, 0, "0305 08:10", "0305 17:00", 0, false, 1,
     5, 0, 0, "", "迟到：5 分钟 \n"},
    {"BackToBackSinglePunchIsTheNearest", "0305 08:00", "0305 17:00", 0, "0305 08:00", "",
     Punches({"0305 07:58", "0305 17:00"}), {}, true, 0, "0305 07:58", "0305 17:00", 0, false, 0, 0, 0, 0, "", "正常"},
    {"NightEndsWithTheEarlierOfTwoPunchesAtTheChange", "0305 20:00", "0306 08:00", 0, "", "0306 08:00",
     Punches({"0305 19:55"}), Punches({"0306 07:55", "0306 07:59", "0306 17:00"}), true, 0, "0305 19:55", "0306 07:55", 2,
     true, 0, 0, 0, 0, "", "是夜班"},
    {"NightEndsBeforeTheLaterOfTwoPunchesAtTheChange", "0305 20:00", "0306 08:00", 0, "", "0306 08:00",
     Punches({"0305 19:55"}), Punches({"0306 08:02", "0306 08:09", "0306 17:00"}), true, 0, "0305 19:55", "0306 08:02", 2,
     true, 0, 0, 0, 0, "", "是夜班"},
    {"RestDayAfterANightShift", "", "", 0, "0305 08:00", "", Punches({"0305 08:03", "0305 09:00", "0305 18:00"}), {}, true, 0,
     "0305 09:00", "0305 18:00", 2, false, 2, 0, 0, 9, "双休日加班", "双休日加班 加班时间：9.00 小时 \n"},
    {"RestDayWorkedNineToSix", "", "", 2, "", "", Punches({"0305 09:00", "0305 18:00"}), {}, true, 0, "0305 09:00",
     "0305 18:00", 0, false, 2, 0, 0, 9, "双休日加班", "双休日加班 加班时间：9.00 小时 \n"},
    {"RestDayWithASinglePunchHasNoTimes", "", "", 2, "", "", Punches({"0305 09:00"}), {}, true, 0, "", "", 0, false, 0, 0, 0,
     0, "", "正常"},
    {"PublicHolidayWithOnlyAnEnd", "0305 08:00", "0305 17:00", 1, "", "", Punches({"0305 16:00"}), {}, true, 0, "",
     "0305 16:00", 1, false, 4, 0, 55, 8, "国定假加班", "国定假加班 加班时间：8.00 小时 \n早退：55 分钟 \n当天考勤记录不正常\n"},
    {"FixedHoursTimesWithSecondsCompareAsTimes", "0305 08:30:00", "0305 17:30:00", 0, "", "",
     Punches({"0305 08:29", "0305 17:31"}), {}, true, 0, "0305 08:29", "0305 17:31", 2, false, 0, 0, 0, 0, "", "正常"},
    {"ReMatchThatLostItsPunches", "0305 08:00", "0305 17:30", 0, "", "", {}, {}, false, 3, "", "", 0, false, 3, 0, 0, 0, "",
     "当天没有考勤记录\n"},
    {"NightShiftWithoutAnyPunchIsNotMarked", "0305 20:00", "0306 08:00", 0, "", "", {}, {}, false, 0, "", "", 0, false, 3, 0,
     0, 0, "", "当天没有考勤记录\n"},
};

// GoogleTest builds the test name from this text, so row names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DayMatcherCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// The process's zone for one test, put back after it.
class LocalZone {
public:
    // qgetenv returns an empty array for an unset variable too, so had_ is what tells unset from
    // empty when restoring.
    explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it read earlier until tzset makes it look at TZ again.
        tzset();
    }
    // Restoring in the destructor also covers leaving the scope through an exception.
    ~LocalZone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

// A day's minutes while a steady clock covers the month are the minutes outside it, also where the local
// offset changes within the month (the clock then keeps to UTC) or the day lies outside its dates.
TEST(SteadyLocalClock, MinutesAreThoseOfTheZoneRules)
{
    struct Case {
        const char* zone;
        // May differ from the day's month: one row covers May while the day is 31 March.
        QDate first, last;  // the clock's dates
        const char* start;  // the day's two punches, no shift
        const char* end;
        double hours;       // as the zone's rules give them
    };
    const Case cases[] = {
        // 02:00 does not exist that night: four hours on the wall clock, three worked.
        {"Europe/Berlin", QDate(2024, 3, 1), QDate(2024, 3, 31), "0331 01:00", "0331 05:00", 3},
        {"Europe/Berlin", QDate(2024, 5, 1), QDate(2024, 5, 31), "0331 01:00", "0331 05:00", 3},
        {"Europe/Berlin", QDate(2024, 5, 1), QDate(2024, 5, 31), "0512 01:00", "0512 05:30", 4.5},
        {"Asia/Shanghai", QDate(2024, 3, 1), QDate(2024, 3, 31), "0331 01:00", "0331 05:00", 4},
        {"UTC", QDate(2024, 3, 1), QDate(2024, 3, 31), "0331 01:00", "0401 05:00", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.start);
        // Must come before T and the clock, which both depend on the local zone.
        const LocalZone zone(c.zone);
        DayMatchInput in;
        in.date = T(c.start).date();
        in.punches = Punches({c.start, c.end});
        in.hasPunches = true;
        // With a rest day and no schedule, the whole span between the punches becomes overtime, so
        // overtimeHours exposes the elapsed time directly.
        in.holidayKind = 2;
        DayRecord outside;
        MatchDay(in, Settings(), outside);
        EXPECT_DOUBLE_EQ(outside.overtimeHours, c.hours);
        DayRecord within;
        {
            // Lives only for this match, so the next row starts without a clock.
            const SteadyLocalClock clock(c.first, c.last);
            MatchDay(in, Settings(), within);
        }
        EXPECT_DOUBLE_EQ(within.overtimeHours, c.hours);
        EXPECT_EQ(within.matchText, outside.matchText);
    }
}

} // namespace
