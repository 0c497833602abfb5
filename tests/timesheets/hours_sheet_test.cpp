/*
 * Checks the monthly sheet of staff whose attendance is counted in hours, from plain arithmetic up
 * to submission for approval. The early tests fill HoursSheet and HoursLine by hand and need no
 * database. The later ones follow one path: BuildHoursSheet takes members and schedules,
 * SaveNewHoursSheet stores them and fills in ids and number, ReadHoursPunches loads the days, and
 * MatchHours turns them into figures. Day positions count from zero within the period, so in these
 * March sheets days[4] is the 5th. Refusals are read through messageOf, which gives an empty text
 * when nothing was refused.
 */
#include "hours_sheet_fixture.h"

#include "timesheets/AttendanceSheets.h"
#include "timesheets/SheetApproval.h"
#include "platform/AppError.h"
#include "platform/Database.h"

namespace {

// Base days are the period's calendar days less the listed days that fall inside it. The cut-off
// moves the period: January 2024 with cut-off 25 runs from 26 December to 25 January, 31 days;
// March with cut-off 25 starts on 26 February, and its 29 days less 4 listed ones give 25. Cut-off
// 30 gives March 30 days, because February has no 30th and the period starts on the 1st. Cut-off 0
// is the plain calendar month.
TEST(HoursBaseDays, PeriodDaysLessItsNonWorkingDays)
{
    struct Case {
        int year, month, cutOff, nonWorking, expected;
    };
    for (const Case& c : {Case{2023, 2, 0, 0, 28}, Case{2024, 2, 0, 0, 29}, Case{2024, 1, 25, 0, 31},
                          Case{2024, 3, 30, 0, 30}, Case{2024, 3, 0, 9, 22}, Case{2024, 3, 25, 4, 25}}) {
        const AttendancePeriod p = AttendancePeriodOf(c.year, c.month, c.cutOff);
        std::set<QDate> days;
        // The listed days are taken from the start of the period, so each of them lies inside it
        // and the deduction equals nonWorking.
        for (int i = 0; i < c.nonWorking; ++i)
            days.insert(p.first.addDays(i));
        days.insert(p.first.addDays(-1));  // outside the period: not counted
        EXPECT_EQ(HoursBaseDays(p, days), c.expected) << c.year << '-' << c.month << " cut-off " << c.cutOff;
    }
}

// Converts an item's quantity into days by its unit. Twelve hours give 1.5, so a day is eight
// hours; three half days also give 1.5; days and times count one for one. 120 minutes are expected
// as 0.3, not the exact 0.25 that eight hours a day would give, so a change to the rounding shows
// here first.
TEST(HoursDayEquivalent, ConvertsByUnit)
{
    struct Case {
        double quantity;
        const char* unit;
        double days;
    };
    for (const Case& c : {Case{120, "分钟", 0.3}, Case{12, "小时", 1.5}, Case{3, "半天", 1.5}, Case{2, "天数", 2},
                          Case{2, "次数", 2}, Case{0.5, "", 0.5}})
        EXPECT_DOUBLE_EQ(HoursDayEquivalent(c.quantity, QString::fromUtf8(c.unit)), c.days) << c.unit;
}

// Attendance is the work days less the day equivalents of the items that deduct: 22 - 0.3 (120
// minutes) - 1.5 (12 hours) - 1.5 (3 half days) - 2 = 16.7. The five times of CD change nothing
// because that item does not deduct.
TEST(HoursRecalculation, WorkDaysLessDeductingItems)
{
    HoursSheet s;
    const auto item = [](const char* code, const char* unit, bool deducts) {
        SheetItem i;
        i.code = QString::fromUtf8(code);
        i.unit = QString::fromUtf8(unit);
        i.deducts = deducts;
        return i;
    };
    s.items = {item("MM", "分钟", true), item("SJ", "小时", true), item("BT", "半天", true), item("TS", "天数", true),
               item("CD", "次数", false)};
    HoursLine l;
    l.figures[kHoursWorkDays] = 22;
    l.figures[kHoursAttendDays] = 3;  // replaced whatever it held
    l.items = {{"MM", 120}, {"SJ", 12}, {"BT", 3}, {"TS", 2}, {"CD", 5}};
    RecalculateHoursAttendance(s, l);
    EXPECT_DOUBLE_EQ(l.figure(kHoursAttendDays), 16.7);
    // A second run must give 16.7 again: the result starts from the work days, not from the
    // attendance figure the first run left behind.
    RecalculateHoursAttendance(s, l);
    EXPECT_DOUBLE_EQ(l.figure(kHoursAttendDays), 16.7);
}

// Counts complete hours of elapsed time, not the difference of the clock hours: 08:55 to 17:05 is
// 8 hours 10 minutes and gives 8, although 17 - 8 is 9. An end equal to the start, or before it as
// in 17:00 to 08:00 on the same date, gives 0 and not a negative number.
TEST(WholeHours, CountsFullHoursOfTheSpan)
{
    const QDate d(2024, 3, 4);
    struct Case {
        QTime start, end;
        int nextDay;
        int hours;
    };
    for (const Case& c : {Case{QTime(8, 0), QTime(17, 0), 0, 9}, Case{QTime(20, 0), QTime(8, 0), 1, 12},
                          Case{QTime(8, 30), QTime(17, 0), 0, 8}, Case{QTime(8, 55), QTime(17, 5), 0, 8},
                          Case{QTime(9, 0), QTime(9, 0), 0, 0}, Case{QTime(17, 0), QTime(8, 0), 0, 0}})
        EXPECT_EQ(WholeHours(QDateTime(d, c.start), QDateTime(d.addDays(c.nextDay), c.end)), c.hours)
            << c.start.toString().toStdString();
}

// One line, one day: the schedule and punches of the case.
TEST(MatchHours, DaysByScheduleAndPunches)
{
    const QDate d(2024, 3, 4);
    // The third argument moves the date, so t(6, 0, 1) is 06:00 on 5 March, the end of the night
    // shift begun on the 4th.
    const auto t = [&](int h, int m, int days = 0) { return QDateTime(d.addDays(days), QTime(h, m)); };
    struct Case {
        const char* name;
        QDateTime start, end;
        std::vector<QDateTime> punches;
        bool processed;
        double attended, hours, nights;
        HoursDayMark mark;
    };
    // Being one minute late or leaving one minute early costs the hours but not the day: 1
    // attended day, 0 hours. A single punch gives neither. Three punches still give the full day
    // and its 9 hours, and only the mark tells of the extra one. Punches on a day without a
    // schedule give a mark and no figures. The shift from 22:00 to 06:00 gives 8 hours and one
    // night. Being processed turns the mark of an absence into Processed but leaves a normal day
    // at None.
    const std::vector<Case> cases{
        {"on time", t(8, 0), t(17, 0), {t(7, 58), t(17, 1)}, false, 1, 9, 0, HoursDayMark::None},
        {"a minute late", t(8, 0), t(17, 0), {t(8, 1), t(17, 0)}, false, 1, 0, 0, HoursDayMark::LateOrEarly},
        {"left early", t(8, 0), t(17, 0), {t(8, 0), t(16, 59)}, false, 1, 0, 0, HoursDayMark::LateOrEarly},
        {"one punch", t(8, 0), t(17, 0), {t(7, 55)}, false, 0, 0, 0, HoursDayMark::LateOrEarly},
        {"three punches", t(8, 0), t(17, 0), {t(7, 55), t(12, 0), t(17, 5)}, false, 1, 9, 0, HoursDayMark::Irregular},
        {"no punch", t(8, 0), t(17, 0), {}, false, 0, 0, 0, HoursDayMark::Absent},
        {"unscheduled with punches", {}, {}, {t(8, 0), t(17, 0)}, false, 0, 0, 0, HoursDayMark::Overtime},
        {"night shift", t(22, 0), t(6, 0, 1), {t(21, 55), t(6, 2, 1)}, false, 1, 8, 1, HoursDayMark::None},
        {"processed absence", t(8, 0), t(17, 0), {}, true, 0, 0, 0, HoursDayMark::Processed},
        {"processed normal day", t(8, 0), t(17, 0), {t(7, 58), t(17, 1)}, true, 1, 9, 0, HoursDayMark::None},
    };
    // Each case gets a fresh sheet, because MatchHours writes its figures into the lines it is
    // given and may leave an earlier figure standing, as the overtime of the next test shows.
    for (const Case& c : cases) {
        HoursSheet s;
        // MatchHours refuses a sheet whose punches were not read, so the flag is set by hand in
        // place of a database read.
        s.punchesRead = true;
        HoursLine l;
        l.figures[kHoursLegal] = 174;
        HoursDay day;
        day.date = d;
        day.start = c.start;
        day.end = c.end;
        day.punches = c.punches;
        day.processed = c.processed;
        l.days = {day};
        s.lines = {l};
        const auto marks = MatchHours(s, {});
        const HoursLine& out = s.lines.front();
        EXPECT_EQ(out.figure(kHoursAttendDays), c.attended) << c.name;
        EXPECT_EQ(out.figure(kHoursActual), c.hours) << c.name;
        EXPECT_EQ(out.figure(kHoursNights), c.nights) << c.name;
        // The marks are returned by line and then by day, in the order of s.lines and of each
        // line's days; they are not among the figures checked above.
        EXPECT_EQ(marks.front().front(), c.mark) << c.name;
        // Zero figures stay empty.
        EXPECT_EQ(out.figures[kHoursAttendDays].has_value(), c.attended != 0) << c.name;
    }
}

// Overtime is the actual hours beyond the legal ones: 190 - 174 = 16 on the first line. The second
// line, with 200 legal hours, has none to add, so the 3 already there is kept instead of being
// cleared. Each of the 19 day shifts also counts as a lunch day.
TEST(MatchHours, OvertimeLunchDaysAndMappedItems)
{
    HoursSheet s;
    s.punchesRead = true;
    SheetItem gs;
    gs.code = QStringLiteral("GS");
    s.items = {gs};
    HoursLine l;
    l.figures[kHoursLegal] = 174;
    // 19 days of ten hours worked on time: 190 hours.
    for (int i = 0; i < 19; ++i) {
        HoursDay d;
        d.date = QDate(2024, 3, 1).addDays(i);
        d.start = QDateTime(d.date, QTime(8, 0));
        d.end = QDateTime(d.date, QTime(18, 0));
        // Punches exactly on the planned start and end count as on time, so each day earns its
        // full ten hours.
        d.punches = {d.start, d.end};
        l.days.push_back(d);
    }
    // Both lines share the same days and differ only in the two figures set below, so any
    // difference in the result comes from those.
    s.lines = {l, l};
    s.lines[1].figures[kHoursLegal] = 200;
    s.lines[1].figures[kHoursOvertime] = 3;
    // Each pair copies a figure into an attendance item, and the code matches without regard to
    // case, as gs finds GS. Both pairs aim at GS here: the hours, 190, are expected there, neither
    // the 19 days nor the sum of both.
    MatchHours(s, {{QStringLiteral("实际出勤小时"), QStringLiteral("gs")}, {QStringLiteral("实际出勤天数"), QStringLiteral("GS")}});
    EXPECT_EQ(s.lines[0].figure(kHoursActual), 190);
    EXPECT_EQ(s.lines[0].figure(kHoursOvertime), 16);
    EXPECT_EQ(s.lines[0].figure(kHoursLunchDays), 19);
    EXPECT_EQ(s.lines[0].items.at(QStringLiteral("GS")), 190);
    EXPECT_EQ(s.lines[1].figure(kHoursOvertime), 3);  // 190 against 200: kept as it was
}

TEST(MatchHours, RefusedBeforePunchesAreRead)
{
    HoursSheet s;
    // A newly made sheet has had no punches read. Without this refusal, days that merely were not
    // loaded would look like absences.
    EXPECT_FALSE(messageOf([&] { MatchHours(s, {}); }).isEmpty());
}

using HoursSheetBuild = HoursSheetTest;

// Only members whose department and category form a pair in force during March get a line. S2 is
// left out by category, S3 and S4 by membership dates, and S6 because his department's pair ended
// in February. Someone with two posts gets a line for each. The lines come in order of post and
// then staff number, which is why S1/P4 stands last.
TEST_F(HoursSheetBuild, MembersOfPairsInForceForTheMonth)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursPair(QStringLiteral("D2"), QStringLiteral("C1"), QDate(2023, 1, 1), QDate(2024, 2, 10));  // ended before March
    org(QStringLiteral("D1"), QStringLiteral("P3"), QStringLiteral("C2"));                         // not an hours category
    org(QStringLiteral("D2"), QStringLiteral("Q1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    hoursMember(QStringLiteral("S1"), QStringLiteral("P4"));  // second post: second line
    hoursMember(QStringLiteral("S2"), QStringLiteral("P3"));
    person(QStringLiteral("S3"), QStringLiteral("离职"));
    hoursMember(QStringLiteral("S3"), QStringLiteral("P2"), Member{.start = QDate(2023, 1, 1), .end = QDate(2024, 2, 29)});
    hoursMember(QStringLiteral("S4"), QStringLiteral("P2"), Member{.start = QDate(2024, 4, 1), .end = {}});
    hoursMember(QStringLiteral("S5"), QStringLiteral("P2"), Member{.start = QDate(2024, 1, 1), .end = QDate(2024, 3, 15)});
    person(QStringLiteral("S6"), QStringLiteral("二部"));
    member(unitId, QStringLiteral("S6"), QStringLiteral("D2"), QStringLiteral("Q1"), {});
    hoursMember(QStringLiteral("S7"), QStringLiteral("P2"), Member{.dayShift = true, .end = {}});
    // The 1st to the 9th are non-working, which leaves 22 base days of March's 31. This one set of
    // days explains both the 22 of S7 and the 6 of S5.
    for (int d = 1; d <= 9; ++d)
        holiday(202403, d);
    shift(QStringLiteral("S1"), QDate(2024, 3, 11), QStringLiteral("08:00"), QStringLiteral("17:00"));
    // The last argument is the number of days until the shift ends: 1 puts 06:00 on the 13th.
    shift(QStringLiteral("S1"), QDate(2024, 3, 12), QStringLiteral("22:00"), QStringLiteral("06:00"), 1);
    shift(QStringLiteral("S1"), QDate(2024, 3, 13), QStringLiteral("08:00"), QStringLiteral("17:00"));
    db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 休假) VALUES ('S1', '20240314', 1)"));  // a rest day

    const HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    QStringList got;
    for (const HoursLine& l : s.lines)
        got << l.staffNo + u'/' + l.postCode;
    EXPECT_EQ(got, (QStringList{"S1/P2", "S5/P2", "S7/P2", "S1/P4"}));
    // The three planned shifts count as work days; the rest day on the 14th has a row in the
    // schedule table but adds nothing. The 22 base days are not used, because S1 has a schedule
    // and is not on day shift.
    EXPECT_EQ(hoursLine(s, "S1", "P2")->figure(kHoursWorkDays), 3);
    EXPECT_EQ(hoursLine(s, "S1", "P4")->figure(kHoursAttendDays), 3);
    EXPECT_EQ(hoursLine(s, "S5")->figure(kHoursWorkDays), 6);  // no schedule: the base days of his 10th-15th
    EXPECT_EQ(hoursLine(s, "S7")->figure(kHoursWorkDays), 22);  // day shift
    EXPECT_EQ(hoursLine(s, "S7")->figure(kHoursLegal), 174);
    // Building fills work days, attendance and legal hours only. Actual hours stay unset, not 0,
    // until punches are matched, so an unmatched line can be told from one without hours.
    EXPECT_FALSE(hoursLine(s, "S7")->figures[kHoursActual].has_value());
}

// A member who joins on the 18th is paid for his days only, whether counted by the calendar or by his
// schedule; shifts planned before he joined are not his line's.
TEST_F(HoursSheetBuild, AMemberJoiningMidMonthGetsOnlyHisDays)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    for (int d : {2, 3, 9, 10, 16, 17, 23, 24, 30, 31})
        holiday(202403, d);
    const struct {
        const char* staffNo;
        bool dayShift;
        std::vector<int> shifts;
        double expected;
    } cases[] = {
        {"J1", true, {}, 10},               // 18th-31st less four weekend days
        {"J2", false, {11, 12, 20, 21, 22}, 3},  // only the shifts from the 18th on
        {"J3", false, {11, 12}, 10},        // no shift of his own days: the base days of them
    };
    // All members are stored before the single build below, so the cases also show that one
    // member's shifts do not reach another's line.
    for (const auto& c : cases) {
        hoursMember(QString::fromLatin1(c.staffNo), QStringLiteral("P2"),
                    Member{.dayShift = c.dayShift, .start = QDate(2024, 3, 18), .end = {}});
        for (int d : c.shifts)
            shift(QString::fromLatin1(c.staffNo), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
    }
    const HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    for (const auto& c : cases) {
        const HoursLine* l = hoursLine(s, c.staffNo);
        ASSERT_NE(l, nullptr) << c.staffNo;
        EXPECT_EQ(l->figure(kHoursWorkDays), c.expected) << c.staffNo;
        EXPECT_EQ(l->figure(kHoursAttendDays), c.expected) << c.staffNo;
    }
    // The days the saved figures count are kept, so that a submission can tell figures made stale by another
    // sheet's approval.
    HoursSheet saved = s;
    SaveNewHoursSheet(db(), saved, CurrentClerkUser(), today);
    // Days are stored as runs with a first and a last date. J1's unbroken stretch from the 18th to
    // the 31st must therefore be one row, with the weekends inside it and not splitting it.
    const std::vector<SqlRow> runs = db().rows(QStringLiteral("SELECT d.起始日期, d.终止日期 FROM 考勤表保存日期 d JOIN 考勤表详细 l "
                                                             "ON l.详细ID = d.详细ID WHERE l.员工编号 = 'J1'"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].date(u"起始日期"), QDate(2024, 3, 18));
    EXPECT_EQ(runs[0].date(u"终止日期"), QDate(2024, 3, 31));
}

// A member whose post was hours-based for part of the month may be taken by both kinds of sheet: whichever
// kind is stored first (and not refused) holds his days, and the other kind leaves him out.
TEST_F(HoursSheetBuild, APersonOnOneKindOfSheetOfTheMonthIsLeftOffTheOther)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"), QDate(2024, 1, 1), QDate(2024, 3, 10));
    hoursMember(QStringLiteral("S1"));
    hoursMember(QStringLiteral("S2"));
    holiday(202403, 2);
    // The parameter is generic because hours lines and day lines are different types that both
    // have staffNo and postCode.
    const auto staffOf = [](const auto& lines) {
        QStringList out;
        for (const auto& l : lines)
            out << l.staffNo + u'/' + l.postCode;
        return out;
    };
    const QStringList both{"S1/P2", "S2/P2"};
    ASSERT_EQ(staffOf(BuildHoursSheet(db(), unitId, 2024, 3).lines), both);

    // Building alone claims nobody: the day sheet still gets both members after the hours sheet
    // above was built and dropped. They are held from the save onwards.
    AttendanceSheet day = BuildMonthSheet(db(), unitId, 2024, 3, false);
    ASSERT_EQ(staffOf(day.lines), both);
    SaveNewAttendanceSheet(db(), day, CurrentClerkUser(), today);
    struct Case {
        const char* state;
        QVariant submitted, decided, approved;
        bool held;
    };
    const QDateTime t(QDate(2024, 4, 2), QTime(9, 0));
    // Only a sheet that was decided with approval 0 lets its members go. The cases without a
    // decision have a null approval, so null must not be read as refused.
    const Case cases[] = {
        {"unsubmitted", QVariant(), QVariant(), QVariant(), true},
        {"in approval", t, QVariant(), QVariant(), true},
        {"approved", t, t, 1, true},
        {"refused", t, t, 0, false},
    };
    // The same stored day sheet is moved through the states by direct updates, and the hours sheet
    // is built anew each time, so the answer comes from the stored state and not from the day
    // object in memory.
    for (const Case& c : cases) {
        db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ?, 审批日期 = ?, 审批通过 = ? WHERE 考勤表ID = ?"),
                  {c.submitted, c.decided, c.approved, day.sheetId});
        EXPECT_EQ(staffOf(BuildHoursSheet(db(), unitId, 2024, 3).lines), c.held ? QStringList() : both) << c.state;
    }

    // The other way round: the hours sheet stored first keeps them off a new day sheet.
    db().exec(QStringLiteral("DELETE FROM 考勤记录"));
    // Item rows go first, then lines, then headers, so that no row is left pointing at a deleted
    // parent.
    db().exec(QStringLiteral("DELETE FROM 考勤表详细"));
    db().exec(QStringLiteral("DELETE FROM 考勤表"));
    HoursSheet hours = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), hours, CurrentClerkUser(), today);
    EXPECT_TRUE(BuildMonthSheet(db(), unitId, 2024, 3, false).lines.empty());
}

// Takes a sheet through its stored life: first save, reopen, change, save again, delete. The save
// writes ids and number back into s, and the checks after it depend on that.
TEST_F(HoursSheetBuild, SaveReopenAndDelete)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    hoursMember(QStringLiteral("S2"));
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    // SJ is the only item given a quantity before the save, yet six item rows are expected below:
    // two lines times the three standard items, so items without a quantity are stored too.
    s.lines[0].items[QStringLiteral("SJ")] = 4;
    SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
    EXPECT_EQ(s.number, QStringLiteral("00000001"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表 WHERE 按小时 = 1 AND 考勤年月 = '202403'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录")), 6);
    // Unset figures are stored as NULL and not as 0, so the difference between not matched and no
    // hours survives in the database.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 实际出勤小时 IS NULL AND 法定工作小时 = 174")), 2);

    HoursSheet opened = OpenHoursSheet(db(), s.sheetId);
    ASSERT_EQ(opened.lines.size(), 2u);
    EXPECT_EQ(opened.state, kSheetUnsubmitted);
    EXPECT_EQ(opened.lines[0].lineId, s.lines[0].lineId);
    EXPECT_EQ(opened.lines[0].items.at(QStringLiteral("SJ")), 4);
    EXPECT_EQ(opened.lines[0].figure(kHoursLegal), 174);
    // The changes are made on the reopened copy, which carries the stored line ids, so that the
    // save updates the existing lines; opening once more proves they reached the database.
    opened.lines[1].figures[kHoursActual] = 190;
    opened.lines[1].items[QStringLiteral("CD")] = 2;
    SaveHoursSheet(db(), opened, CurrentClerkUser(), today);
    const HoursSheet again = OpenHoursSheet(db(), s.sheetId);
    EXPECT_EQ(again.lines[1].figure(kHoursActual), 190);
    EXPECT_EQ(again.lines[1].items.at(QStringLiteral("CD")), 2);

    DeleteHoursSheet(db(), s.sheetId, CurrentClerkUser(), today);
    // Deleting must clear all four tables. The saved day runs are the easiest to forget, since
    // they hang on the lines and are not part of what the sheet shows.
    for (const char* table : {"考勤表", "考勤表详细", "考勤记录", "考勤表保存日期"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)), 0) << table;
}

// Guards the cost of saving: the number of statements must not grow with the number of lines. One
// line and forty lines are saved and the counts compared; a save that looped over lines or items
// with a statement each would fail at once.
TEST_F(HoursSheetBuild, SavingTakesAsManyStatementsForOneLineAsForMany)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    const HoursSheet built = BuildHoursSheet(db(), unitId, 2024, 3);
    ASSERT_EQ(built.lines.size(), 1u);
    std::vector<qint64> resaved;
    qint64 previous = 0;
    // Returns the statements used by the first save of a sheet with the given number of lines and
    // puts those of the second save into resaved. It also reads the data back, since a low count
    // would mean nothing if rows were missing.
    const auto statementsToSave = [&](size_t lines) {
        // The month holds one live sheet: the one saved before goes first.
        if (previous != 0)
            DeleteHoursSheet(db(), previous, CurrentClerkUser(), today);
        HoursSheet s = built;
        // The extra lines are copies of the first under invented staff numbers, S1-1 to S1-39 for
        // forty lines. Each gets its own actual hours, so mixed-up values would not go unseen.
        for (size_t i = 1; i < lines; ++i) {
            HoursLine l = built.lines[0];
            l.staffNo = QStringLiteral("S1-%1").arg(i);
            l.figures[kHoursActual] = double(i);
            s.lines.push_back(l);
        }
        qint64 before = db().statementCount();
        SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
        const qint64 used = db().statementCount() - before;
        // Only the original line has no actual hours, so exactly one NULL is expected at either
        // size. Writing many lines together must keep an unset figure apart from the set ones
        // beside it.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 考勤表编号 = ? AND 实际出勤小时 IS NULL"), {s.number}), 1);
        // Saving it again changes the stored figures in as many statements, whatever its lines.
        s.lines.back().figures[kHoursNights] = 3;
        s.lines.back().items[QStringLiteral("SJ")] = 7.25;
        before = db().statementCount();
        SaveHoursSheet(db(), s, CurrentClerkUser(), today);
        resaved.push_back(db().statementCount() - before);
        // The change was made on the last line, the one most likely to be lost if the lines were
        // written in groups and the final group were dropped.
        const HoursSheet opened = OpenHoursSheet(db(), s.sheetId);
        EXPECT_EQ(opened.lines.back().figure(kHoursNights), 3);
        EXPECT_EQ(opened.lines.back().items.at(QStringLiteral("SJ")), 7.25);
        // One item row for each line and item: with the three standard items that is 3 rows for
        // one line and 120 for forty.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                                       "WHERE l.考勤表编号 = ?"),
                        {s.number}),
                  int(lines * s.items.size()));
        previous = s.sheetId;
        return used;
    };
    // The first numbers taken for a table may cost one statement more; never more for more lines.
    const qint64 one = statementsToSave(1);
    // The one-line save has to be measured first, because it may carry the extra statement for the
    // first numbers. That is why this compares with at most, while the second saves below must be
    // exactly equal.
    EXPECT_LE(statementsToSave(40), one);
    ASSERT_EQ(resaved.size(), 2u);
    EXPECT_EQ(resaved[1], resaved[0]);
}

// Once a submission date is stored, all three ways of changing the sheet are refused. The date is
// set by a direct update, so the object s still looks unsubmitted and the refusal must come from
// the stored row.
TEST_F(HoursSheetBuild, SubmittedSheetIsNeitherSavedRebuiltNorDeleted)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤表ID = ?"), {QDateTime(today, QTime(9, 0)), s.sheetId});
    const qint64 lineId = s.lines[0].lineId;
    EXPECT_FALSE(messageOf([&] { SaveHoursSheet(db(), s, CurrentClerkUser(), today); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { RebuildHoursSheet(db(), s.sheetId, CurrentClerkUser(), today); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { DeleteHoursSheet(db(), s.sheetId, CurrentClerkUser(), today); }).isEmpty());
    // The line is looked up by its old id, because a rebuild that deleted the lines before it was
    // refused could otherwise pass unnoticed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 详细ID = ?"), {lineId}), 1);
}

// A rebuild keeps the header and its number but takes members and figures afresh. The 100 hours
// typed before the save are lost, S2 appears, and even S1 gets a new line id, so ids taken from
// the old sheet must not be used afterwards.
TEST_F(HoursSheetBuild, RebuildReplacesLinesUnderTheSameNumber)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    s.lines[0].figures[kHoursActual] = 100;
    SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
    hoursMember(QStringLiteral("S2"));
    const HoursSheet r = RebuildHoursSheet(db(), s.sheetId, CurrentClerkUser(), today);
    EXPECT_EQ(r.number, s.number);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_NE(r.lines[0].lineId, s.lines[0].lineId);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 实际出勤小时 IS NULL")), 2);
    // Two lines times three items. More than 6 would mean that the item rows of the replaced lines
    // were left behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录")), 6);
}

// Both kinds of sheet draw from one series of numbers. Two workstations each store a sheet at the
// same time; both must succeed with different numbers, and the highest serial must be 2, so none
// is skipped.
TEST_F(HoursSheetBuild, NumbersSharedWithDaySheetsOnTwoWorkstations)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    const HoursSheet built = BuildHoursSheet(db(), unitId, 2024, 3);
    const auto refusals = onTwoWorkstations([&](Database& other, int ws) {
        if (ws == 0) {
            // InsertSheetHeader runs here inside the caller's transaction, and its number becomes
            // lasting only with the commit. The header is for February, so it does not compete
            // with the March sheet for the month.
            Transaction tx(other);
            InsertSheetHeader(other, SheetHeader{unitId, QStringLiteral("D1"), QStringLiteral("202402"), QStringLiteral("甲"), false});
            tx.commit();
        } else {
            // The save writes ids and number into its sheet, so the workstation works on its own
            // copy of built.
            HoursSheet s = built;
            SaveNewHoursSheet(other, s, CurrentClerkUser(), today);
        }
    });
    EXPECT_TRUE(refusals[0].isEmpty()) << refusals[0].toStdString();
    EXPECT_TRUE(refusals[1].isEmpty()) << refusals[1].toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 考勤表编号) FROM 考勤表")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(流水号) FROM 考勤表")), 2);
}

using HoursPunches = HoursSheetTest;

// Covers a shift that leaves the month and punches stored more than once. The 31st gives 8 hours
// from 22:00 to 06:00 and the 4th gives 9, together 17. Two days are attended, but there is only
// one lunch day, because the night shift does not count as one. The punch on the unscheduled 9th
// gives an overtime mark and adds nothing to the figures.
TEST_F(HoursPunches, NightShiftAcrossTheMonthEndAndRepeatedPunches)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    shift(QStringLiteral("S1"), QDate(2024, 3, 31), QStringLiteral("22:00"), QStringLiteral("06:00"), 1);
    shift(QStringLiteral("S1"), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    punch(QStringLiteral("S1"), at(31, 21, 55));
    // This is 06:02 on 1 April, outside the period; it has to be filed under the 31st, the day the
    // shift began.
    punch(QStringLiteral("S1"), at(1, 6, 2, 4));
    punch(QStringLiteral("S1"), at(4, 7, 58));
    punch(QStringLiteral("S1"), at(4, 7, 58));  // stored twice: one punch
    punch(QStringLiteral("S1"), at(4, 17, 3));
    handEntry(QStringLiteral("S1"), QDate(2024, 3, 4));
    punch(QStringLiteral("S1"), at(9, 10, 0));  // an unscheduled day
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    ReadHoursPunches(db(), s);
    const HoursLine& l = s.lines.front();
    EXPECT_EQ(l.days[30].punches.size(), 2u);
    // The 4th has three stored punches, two of them equal, and a hand entry. Two must remain, or
    // the day would be marked Irregular.
    EXPECT_EQ(l.days[3].punches.size(), 2u);
    const auto marks = MatchHours(s, {});
    EXPECT_EQ(s.lines[0].figure(kHoursActual), 17);
    EXPECT_EQ(s.lines[0].figure(kHoursNights), 1);
    EXPECT_EQ(s.lines[0].figure(kHoursAttendDays), 2);
    EXPECT_EQ(s.lines[0].figure(kHoursLunchDays), 1);
    EXPECT_EQ(marks[0][30], HoursDayMark::None);
    EXPECT_EQ(marks[0][3], HoursDayMark::None);
    EXPECT_EQ(marks[0][8], HoursDayMark::Overtime);
}

// Punches are read as far as the period's last shifts reach, as the day sheet reads them: a shift of the
// last day that ends two days later (间隔天数 2) finds its end punch there.
TEST_F(HoursPunches, AShiftOfTheLastDayEndingTwoDaysLaterFindsItsEndPunch)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    shift(QStringLiteral("S1"), QDate(2024, 3, 31), QStringLiteral("20:00"), QStringLiteral("08:00"), 2);
    punch(QStringLiteral("S1"), at(31, 19, 55));
    punch(QStringLiteral("S1"), at(2, 8, 4, 4));
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    ReadHoursPunches(db(), s);
    const HoursLine& l = s.lines.front();
    ASSERT_EQ(l.days[30].punches.size(), 2u);
    EXPECT_EQ(l.days[30].lastPunch(), at(2, 8, 4, 4));
    const auto marks = MatchHours(s, {});
    EXPECT_EQ(marks[0][30], HoursDayMark::None);
    EXPECT_EQ(s.lines[0].figure(kHoursActual), 36);
    EXPECT_EQ(s.lines[0].figure(kHoursNights), 1);
}

// One person changes post on the 11th and so has two lines. Each punch must count on the line
// whose membership covers its day: the 5th on P2, the 20th on P4, 9 hours each. If both lines took
// all punches, each would show 18.
TEST_F(HoursPunches, TwoLinesTakeTheDaysOfTheirMembership)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"), QStringLiteral("P2"), Member{.start = QDate(2024, 1, 1), .end = QDate(2024, 3, 10)});
    hoursMember(QStringLiteral("S1"), QStringLiteral("P4"), Member{.start = QDate(2024, 3, 11), .end = {}});
    for (int d : {5, 20}) {
        shift(QStringLiteral("S1"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
        punch(QStringLiteral("S1"), at(d, 8, 0));
        punch(QStringLiteral("S1"), at(d, 17, 0));
    }
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    ReadHoursPunches(db(), s);
    MatchHours(s, {});
    EXPECT_EQ(hoursLine(s, "S1", "P2")->figure(kHoursActual), 9);
    EXPECT_EQ(hoursLine(s, "S1", "P4")->figure(kHoursActual), 9);
    // The P2 line still has a place for the 20th, so positions mean the same date on both lines;
    // only its punches are left out.
    EXPECT_TRUE(hoursLine(s, "S1", "P2")->days[19].punches.empty());
}

using HoursDayEntry = HoursSheetTest;

// An entry for a day settles the existing result row instead of making a new one, and moves the
// sheet's item totals by the difference. The result row's id must stay, because the attachment
// refers to it.
TEST_F(HoursDayEntry, KeepsTheResultRowAndReplacesTheDaysItem)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    const QDate day(2024, 3, 5);
    const qint64 resultId = result(QStringLiteral("S1"), day, kDayAbsent);
    item(resultId, QStringLiteral("CD"), 1);
    db().exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息附件 (匹配ID, 文件名) VALUES (?, 'a.txt')"), {resultId});
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
    ReadHoursPunches(db(), s);
    // l refers into s.lines, so it follows the changes SaveHoursDayEntry makes to s. After the
    // punches are read again below, the test goes through s.lines[0] instead.
    HoursLine& l = s.lines.front();
    // Brings the sheet's total into line with the CD stored for the 5th, so that replacing this
    // item has 1 to take away and ends at 0.
    l.items[QStringLiteral("CD")] = 1;
    EXPECT_EQ(l.days[4].itemCode, QStringLiteral("CD"));
    EXPECT_FALSE(l.days[4].processed);

    SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 4, QStringLiteral("SJ"), 4, QStringLiteral("看病"), today);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE ID = ? AND 已处理 = 1"), {resultId}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息附件 WHERE 匹配ID = ?"), {resultId}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ?"), {resultId}), 1);
    EXPECT_EQ(l.items[QStringLiteral("CD")], 0);
    EXPECT_EQ(l.items[QStringLiteral("SJ")], 4);
    EXPECT_EQ(l.figure(kHoursAttendDays), 30.5);  // 31 days less 4 hours as half a day

    // Confirming again replaces the old quantity; a day without a row gets one.
    SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 4, QStringLiteral("SJ"), 8, QString(), today);
    // The new 8 replaces the day's earlier 4. Adding it without first taking the old quantity off
    // would give 12 here already.
    EXPECT_EQ(l.items[QStringLiteral("SJ")], 8);
    // Position 6 is 7 March, which has no result row yet. Its 4 hours come on top of the 5th's 8,
    // so the total is now rightly 12.
    SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 6, QStringLiteral("SJ"), 4, QString(), today);
    EXPECT_EQ(l.items[QStringLiteral("SJ")], 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 工号 = 'S1' AND 已处理 = 1")), 2);

    // Read again, the days show what is stored.
    ReadHoursPunches(db(), s);
    EXPECT_TRUE(s.lines[0].days[4].processed);
    EXPECT_EQ(s.lines[0].days[4].quantity, 8);
    // Settled for this line's membership row; a day settled for another row's line is not settled here,
    // its entry still shown.
    ASSERT_NE(s.lines[0].memberId, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 工号 = 'S1' AND 成员ID = ?"), {s.lines[0].memberId}), 2);
    // Only the membership id changes, to one that is not this line's; the item rows stay.
    // Processed must therefore depend on whose line settled the day, while item and quantity are
    // shown regardless.
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 成员ID = ? WHERE ID = ?"), {s.lines[0].memberId + 100, resultId});
    ReadHoursPunches(db(), s);
    EXPECT_FALSE(s.lines[0].days[4].processed);
    EXPECT_EQ(s.lines[0].days[4].quantity, 8);
    EXPECT_TRUE(s.lines[0].days[6].processed);
}

// Not every item of a day belongs to the entry. Of the six stored, only 00 and SJ give way to CD;
// 99, DD, GX and YB stay, because they record things the day entry does not decide.
TEST_F(HoursDayEntry, ReplacesOnlyTheDaysAttendanceItems)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    const QDate day(2024, 3, 5);
    const qint64 resultId = result(QStringLiteral("S1"), day, kDayAbsent);
    // Items a day sheet gave the day: a slip issued, an offset, public leave, a night mark, and two plain items.
    for (const char* code : {"99", "DD", "GX", "YB", "00", "SJ"})
        item(resultId, QString::fromUtf8(code), 1);
    // Gives the 99 row a slip number, so the check below can tell a row left untouched from one
    // deleted and inserted again without it.
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息详细 SET 调休单编号 = 'T1' WHERE 考勤项目代号 = '99'"));
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
    ReadHoursPunches(db(), s);
    HoursLine& l = s.lines.front();
    l.items[QStringLiteral("SJ")] = 1;

    SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 4, QStringLiteral("CD"), 2, QString(), today);
    QStringList codes;
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT 考勤项目代号 FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ? "
                                                    "ORDER BY 考勤项目代号"),
                                     {resultId}))
        codes << r.text(u"考勤项目代号");
    EXPECT_EQ(codes, (QStringList{QStringLiteral("99"), QStringLiteral("CD"), QStringLiteral("DD"), QStringLiteral("GX"),
                                  QStringLiteral("YB")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 调休单编号 FROM 考勤机数据匹配信息详细 WHERE 考勤项目代号 = '99'")).toString(),
              QStringLiteral("T1"));
    // The total follows the replaced item only: SJ falls from 1 to 0 while CD rises to 2.
    EXPECT_EQ(l.items[QStringLiteral("SJ")], 0);
    EXPECT_EQ(l.items[QStringLiteral("CD")], 2);
    // Read again, the day shows its entry, not the rows kept beside it.
    ReadHoursPunches(db(), s);
    // Five rows are stored for the day now, and the kept 99 sorts before CD, so simply taking the
    // first row by code would show the wrong item.
    EXPECT_EQ(s.lines[0].days[4].itemCode, QStringLiteral("CD"));
    EXPECT_EQ(s.lines[0].days[4].quantity, 2);
}

// Another workstation's change of any of the day's items, or a first entry of an empty day, since the day
// was read: the entry is refused and the stored day stays as the other left it.
TEST_F(HoursDayEntry, RefusedWhenTheDayChangedSinceItWasRead)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    const QDate day(2024, 3, 5);
    const qint64 resultId = result(QStringLiteral("S1"), day, kDayAbsent);
    const struct {
        const char* name;
        std::function<void(qint64 firstItem)> other;
    } cases[] = {
        {"the second item's quantity",
         [&](qint64) {
             db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息详细 SET 数量 = 3 WHERE 匹配ID = ? AND 考勤项目代号 = ?"),
                       {resultId, QStringLiteral("SJ")});
         }},
        {"an item added", [&](qint64) { item(resultId, QStringLiteral("MM"), 30); }},
        {"the first item's remark",
         [&](qint64 first) { db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息详细 SET 情况说明 = ? WHERE ID = ?"), {QStringLiteral("补"), first}); }},
        {"the items removed",
         [&](qint64) { db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ?"), {resultId}); }},
    };
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
    const auto itemsStored = [&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细 WHERE 考勤项目代号 = ?"), {QStringLiteral("CD")});
    };
    // Every round starts from the same two items, 00 and SJ, so that a change made by the previous
    // case cannot cause the refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息详细"));
        item(resultId, QStringLiteral("00"), 1);
        item(resultId, QStringLiteral("SJ"), 2);
        const qint64 first = db().scalar(QStringLiteral("SELECT MIN(ID) FROM 考勤机数据匹配信息详细")).toLongLong();
        ReadHoursPunches(db(), s);
        // The order matters: the other workstation's change has to fall after the read above and
        // before the entry below.
        c.other(first);
        EXPECT_EQ(messageOf([&] { SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 4, QStringLiteral("CD"), 1, {}, today); }),
                  kHoursDayChangedMessage);
        // A refused entry must leave no CD row behind, not even one written before the change was
        // noticed.
        EXPECT_EQ(itemsStored(), 0);
        // Read again, the entry goes in.
        ReadHoursPunches(db(), s);
        EXPECT_EQ(messageOf([&] { SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 4, QStringLiteral("CD"), 1, {}, today); }),
                  QString());
        EXPECT_EQ(itemsStored(), 1);
    }

    // A day without a row that another workstation entered meanwhile.
    ReadHoursPunches(db(), s);
    // Position 5 is 6 March, empty when it was read. The row stored now must be noticed even
    // though there was no earlier row to compare it with.
    const qint64 other = result(QStringLiteral("S1"), day.addDays(1), kDayAbsent);
    item(other, QStringLiteral("SJ"), 4);
    EXPECT_EQ(messageOf([&] { SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 5, QStringLiteral("CD"), 1, {}, today); }),
              kHoursDayChangedMessage);
}

// Two workstations that showed a day without any row enter its first item: one entry stands and the other
// is told the day changed, never a key error; the day keeps one row with the winner's item. On a server
// the two run at once, from a sheet not yet saved (no sheet row to meet at) and from a saved one.
TEST_F(HoursDayEntry, FirstEntriesOfAnEmptyDayFromTwoWorkstationsKeepOne)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    const ClerkUser clerk = CurrentClerkUser();
    HoursSheet unsaved = BuildHoursSheet(db(), unitId, 2024, 3);
    HoursSheet saved = unsaved;
    SaveNewHoursSheet(db(), saved, clerk, today);
    ReadHoursPunches(db(), unsaved);
    ReadHoursPunches(db(), saved);
    const struct {
        const char* name;
        const HoursSheet& shown;
    } kinds[] = {{"sheet not yet saved", unsaved}, {"saved sheet", saved}};
    // Removes items before their result rows, which gives the next attempt an empty day again. The
    // sheets in memory keep the empty day they read earlier, and the test depends on that.
    const auto clear = [&] {
        db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息详细"));
        db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));
    };
    // Counts result rows and items separately: a loser that added a second result row, or an item
    // under the winner's row, fails here even if the quantity is right.
    const auto expectOneEntry = [&](double quantity) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 工号 = ?"), {QStringLiteral("S1")}), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细")), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM 考勤机数据匹配信息详细 WHERE 考勤项目代号 = ?"), {QStringLiteral("SJ")}).toDouble(), quantity);
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Each workstation's own copy of the screen's sheet, entering ws + 1.
        const auto enter = [&, day = today](Database& on, int ws) {
            // The copy keeps the shown sheet as it was read; otherwise the first entry would
            // update it and later attempts would no longer start from an empty day.
            HoursSheet mine = kind.shown;
            SaveHoursDayEntry(on, mine, clerk, 0, 4, QStringLiteral("SJ"), ws + 1, {}, day);
        };
        clear();
        enter(db(), 0);
        // The second entry comes from a copy that still shows an empty day, although the first one
        // is stored by now.
        EXPECT_EQ(messageOf([&] { enter(db(), 1); }), kHoursDayChangedMessage);
        expectOneEntry(1);
        if (db().engine() != SqlEngine::PostgreSQL)
            continue;  // the race needs two server connections
        // The outcome of a race depends on timing, so it is repeated to make a rare overlap more
        // likely to occur.
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            clear();
            const auto answers = onTwoWorkstations(enter);
            // Adds two truth values: exactly one of the answers must be empty. 0 would mean that
            // both were refused, 2 that both were accepted.
            ASSERT_EQ(answers[0].isEmpty() + answers[1].isEmpty(), 1) << answers[0].toStdString() << ' ' << answers[1].toStdString();
            const int winner = answers[0].isEmpty() ? 0 : 1;
            EXPECT_EQ(answers[size_t(1 - winner)], kHoursDayChangedMessage) << answers[size_t(1 - winner)].toStdString();
            // Workstation 0 enters 1 and workstation 1 enters 2, so the stored quantity must be
            // the winner's index plus one.
            expectOneEntry(winner + 1);
        }
    }
}

// Tries the two refusals separately: quantity 0 while the sheet is still open, then a valid
// quantity after submission. Neither may store a result row, and the total in memory must stay 0,
// so the checks have to come before any change to s.
TEST_F(HoursDayEntry, RefusedForASubmittedSheetOrWithoutQuantity)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    standardItems();
    hoursMember(QStringLiteral("S1"));
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
    ReadHoursPunches(db(), s);
    EXPECT_FALSE(messageOf([&] { SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 4, QStringLiteral("SJ"), 0, {}, today); }).isEmpty());
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ?"), {QDateTime(today, QTime(9, 0))});
    EXPECT_FALSE(messageOf([&] { SaveHoursDayEntry(db(), s, CurrentClerkUser(), 0, 4, QStringLiteral("SJ"), 1, {}, today); }).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 0);
    EXPECT_EQ(s.lines[0].items[QStringLiteral("SJ")], 0);
}

using HoursSlips = HoursSheetTest;

// A slip takes its hours from the day's punches and its doubling from the kind of holiday. From
// 08:55 to 17:05 is 8 hours 10 minutes, so 8 whole hours. The 9th, a 国定假日, is doubled; the 10th, a
// 双休日, is not.
TEST_F(HoursSlips, IssuedThroughTheSlipService)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    holiday(202403, 9, QStringLiteral("国定假日"));
    holiday(202403, 10, QStringLiteral("双休日"));
    for (int d : {9, 10, 11}) {
        punch(QStringLiteral("S1"), at(d, 8, 55));
        punch(QStringLiteral("S1"), at(d, 17, 5));
    }
    // One punch only, for the refusal at the end: without a second one there is no span to count.
    punch(QStringLiteral("S1"), at(12, 8, 0));
    HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
    ReadHoursPunches(db(), s);
    const QDateTime now(today, QTime(10, 0));

    // Position 8 is the 9th. The reason is the untouched prompt with a line break after it, which
    // must be stored as empty and not as a reason somebody gave.
    const IssuedSlip a = IssueHoursSlip(db(), s, CurrentClerkUser(), 0, 8, kSlipReasonPrompt + QStringLiteral("\r\n"), QStringLiteral("考勤员"), now);
    const IssuedSlip b = IssueHoursSlip(db(), s, CurrentClerkUser(), 0, 9, QStringLiteral("加班"), QStringLiteral("考勤员"), now);
    EXPECT_NE(a.number, b.number);
    const auto slipA = SlipByNumber(db(), a.number);
    ASSERT_TRUE(slipA);
    EXPECT_TRUE(slipA->doubled);
    EXPECT_TRUE(slipA->reason.isEmpty());
    EXPECT_EQ(slipA->hours, 8);
    EXPECT_EQ(slipA->day, QDate(2024, 3, 9));
    EXPECT_FALSE(SlipByNumber(db(), b.number)->doubled);
    EXPECT_EQ(SlipByNumber(db(), b.number)->reason, QStringLiteral("加班"));
    EXPECT_TRUE(HoursDaySlip(db(), QStringLiteral("S1"), QDate(2024, 3, 9)));

    // One slip per day; a void one does not count; a single punch gives none.
    EXPECT_FALSE(messageOf([&] { IssueHoursSlip(db(), s, CurrentClerkUser(), 0, 8, {}, QStringLiteral("考勤员"), now); }).isEmpty());
    // Marks the slip void instead of deleting it. Its row stays, so the check for an existing slip
    // has to look at 作废 and not merely at whether a row is there.
    db().exec(QStringLiteral("UPDATE 员工调休单 SET 作废 = 1, 作废日期 = ? WHERE 调休单编号 = ?"), {today, a.number});
    EXPECT_FALSE(HoursDaySlip(db(), QStringLiteral("S1"), QDate(2024, 3, 9)));
    EXPECT_TRUE(messageOf([&] { IssueHoursSlip(db(), s, CurrentClerkUser(), 0, 8, {}, QStringLiteral("考勤员"), now); }).isEmpty());
    EXPECT_EQ(messageOf([&] { IssueHoursSlip(db(), s, CurrentClerkUser(), 0, 11, {}, QStringLiteral("考勤员"), now); }),
              QStringLiteral("未有考勤记录，不能生成调休单"));
}

// Gives the submission tests a common start: a saved, unsubmitted March sheet and an approval path
// for it to enter. The tests then change members or settings behind the sheet's back and see
// whether the submission notices.
class HoursSubmission : public HoursSheetTest {
protected:
    // The unit's March sheet saved with S1 of the pair D1/C1; A1 of D2 the path's one step.
    HoursSheet savedSheetOfS1()
    {
        hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
        hoursMember(QStringLiteral("S1"));
        org(QStringLiteral("D2"), QStringLiteral("A1"));
        db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, 1, 'D2', 'A1')"), {unitId});
        HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
        SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
        return s;
    }
};

// The unit's setting decides where a submitted sheet goes first: with 部门主管审批 at 1 to the
// department head's post H1 as step 0, otherwise to A1 as step 1 of the path. Both posts exist in
// both cases, so only the setting can make the difference.
TEST_F(HoursSubmission, HeadStepZeroOrPathStepOne)
{
    hoursPair(QStringLiteral("D1"), QStringLiteral("C1"));
    hoursMember(QStringLiteral("S1"));
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 部门主管, 工号) VALUES ('H1', 1, '主管', 'D1', 1, 'S9')"));
    person(QStringLiteral("S9"), QStringLiteral("主管"));
    org(QStringLiteral("D2"), QStringLiteral("A1"));
    db().exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, 1, 'D2', 'A1')"), {unitId});
    struct Case {
        int headFirst;
        int step;
        const char* post;
    };
    for (const Case& c : {Case{1, 0, "H1"}, Case{0, 1, "A1"}}) {
        db().exec(QStringLiteral("UPDATE 考勤部门设置 SET 部门主管审批 = ?"), {c.headFirst});
        HoursSheet s = BuildHoursSheet(db(), unitId, 2024, 3);
        SaveNewHoursSheet(db(), s, CurrentClerkUser(), today);
        // A figure typed in and saved changes none of the days the line counts.
        s.lines[0].figures[kHoursAttendDays] = 20;
        SaveHoursSheet(db(), s, CurrentClerkUser(), today);
        const SheetSubmission sub = SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), QDateTime(today, QTime(11, 0)));
        EXPECT_EQ(sub.step.stepNo, c.step);
        // Submission records the days the sheet counts, here the run from 1 to 31 March. The 20
        // attended days typed in before must not shorten it.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表计入日期 WHERE 考勤表编号 = ? AND 员工编号 = 'S1' AND 起始日期 = ? "
                                       "AND 终止日期 = ?"),
                        {s.number, QDate(2024, 3, 1), QDate(2024, 3, 31)}),
                  1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批环节序号 = ? AND 岗位代号 = ?"),
                        {s.number, c.step, QString::fromUtf8(c.post)}),
                  1);
        EXPECT_EQ(OpenHoursSheet(db(), s.sheetId).state, kSheetInApproval);
        // Refused, it leaves the month to the next case's sheet.
        db().exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 0 WHERE 考勤表ID = ?"), {QDateTime(today, QTime(12, 0)), s.sheetId});
    }
}

// An hours sheet saved before its member's days changed is refused; its save keeps the typed figures, so
// only a new sheet of the month is advised.
TEST_F(HoursSubmission, DaysChangedSinceTheSaveRefuseTheSheet)
{
    const HoursSheet s = savedSheetOfS1();
    db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 设置日期 = ? WHERE 员工编号 = 'S1'"), {QDate(2024, 3, 10)});
    EXPECT_EQ(messageOf([&] { SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), QDateTime(today, QTime(11, 0))); }),
              QStringLiteral("考勤表%1保存后，以下员工的考勤日期已不是表中数字所计的日期，不能提交：\n"
                             "S1 员工S1：2024-03-01至2024-03-09\n请重新生成该月的考勤表。")
                  .arg(s.number));
    EXPECT_EQ(OpenHoursSheet(db(), s.sheetId).state, kSheetUnsubmitted);
}

// A unit with a day member and a member of an hours-based pair: each kind of sheet goes in with its own
// members' lines, the other kind's members not missed.
TEST_F(HoursSubmission, EachKindOfSheetGoesInWithoutTheOtherKindsMembers)
{
    const HoursSheet hours = savedSheetOfS1();
    person(QStringLiteral("S3"), QStringLiteral("员工S3"));
    member(unitId, QStringLiteral("S3"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    holiday(202403, 2);
    AttendanceSheet day = BuildMonthSheet(db(), unitId, 2024, 3, false);
    ASSERT_EQ(day.lines.size(), 1u);
    EXPECT_EQ(day.lines[0].staffNo, QStringLiteral("S3"));
    SaveNewAttendanceSheet(db(), day, CurrentClerkUser(), today);
    const QDateTime now(today, QTime(11, 0));
    EXPECT_EQ(messageOf([&] { SubmitAttendanceSheet(db(), day.sheetId, CurrentClerkUser(), now); }), QString());
    EXPECT_EQ(messageOf([&] { SubmitAttendanceSheet(db(), hours.sheetId, CurrentClerkUser(), now); }), QString());
}

// A member of the pair who joined after the hours sheet was saved has no line on it: its submission is
// refused naming him and his days; the sheet rebuilt goes in, his days counted once.
TEST_F(HoursSubmission, AMemberAddedAfterTheSaveStopsTheSheetUntilItIsRebuilt)
{
    const HoursSheet s = savedSheetOfS1();
    Member joined;
    joined.start = QDate(2024, 3, 21);
    hoursMember(QStringLiteral("S2"), QStringLiteral("P2"), joined);
    const QDateTime now(today, QTime(11, 0));
    EXPECT_EQ(messageOf([&] { SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), now); }),
              QStringLiteral("以下员工的考勤日期属于考勤表%1，但表中没有他们的行，不能提交：\n"
                             "S2 员工S2：2024-03-21至2024-03-31\n请重新生成该月的考勤表。")
                  .arg(s.number));
    EXPECT_EQ(OpenHoursSheet(db(), s.sheetId).state, kSheetUnsubmitted);

    const HoursSheet rebuilt = RebuildHoursSheet(db(), s.sheetId, CurrentClerkUser(), today);
    ASSERT_EQ(rebuilt.lines.size(), 2u);
    // The old s.sheetId is used on purpose: a rebuild keeps the sheet and exchanges only its
    // lines, so the same id can be submitted now.
    EXPECT_EQ(messageOf([&] { SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), now); }), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表计入日期 WHERE 考勤表编号 = ? AND 员工编号 = 'S2' AND 起始日期 = ? "
                                   "AND 终止日期 = ?"),
                    {s.number, QDate(2024, 3, 21), QDate(2024, 3, 31)}),
              1);
    // Counts S2's rows over all sheets, without the number or dates of the check above, so a
    // second run left by the refused attempt would show.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表计入日期 WHERE 员工编号 = 'S2'")), 1);
}

} // namespace
