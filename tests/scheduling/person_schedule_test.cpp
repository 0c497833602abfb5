// The per-person editor's rules: who may use it, what a load holds, the checks of a day, what each save
// writes, continuation, and the department's shifts.
#include "PersonScheduleFixture.h"

#include "shell/CurrentUser.h"
#include "shell/ClerkUser.h"

namespace {

const QDate kMay1(2024, 5, 1);

DayEdit work(const QDateTime& start, const QDateTime& end, const QString& shift = {}, const QString& team = {})
{
    DayEdit e;
    e.start = start;
    e.end = end;
    e.shiftCode = shift;
    e.teamCode = team;
    return e;
}

DayEdit rest()
{
    DayEdit e;
    e.rest = true;
    return e;
}

QDateTime at(int month, int day, int hour, int minute = 0, int year = 2024)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

TEST_F(PersonScheduleTest, TheRightGivesEveryDepartmentAClerkHisScopeOthersNothingAndSavesRecheckIt)
{
    EXPECT_EQ(SchedulingEditorScope(db(), CurrentClerkUser(), fixedNow().date()).kind, SchedulingScope::Kind::AllDepartments);

    revokeRight();
    EXPECT_FALSE(SchedulingEditorScope(db(), CurrentClerkUser(), fixedNow().date()).allowsAny());
    employee(QStringLiteral("E1"));
    holding(QStringLiteral("E1"), QStringLiteral("P1"), QDate(2021, 1, 1));
    const ScheduleRecords load = mayOf();
    ASSERT_EQ(load.records.size(), 1u);
    // Loaded while the right held; saved after it was taken away.
    EXPECT_EQ(messageOf([&] { SavePersonDays(db(), CurrentClerkUser(), load, DayAndFollowingDays(load, 0, 0, 0, rest()), fixedNow().date()); }),
              QStringLiteral("您没有该部门的排班权限，不能保存排班数据！"));
    EXPECT_EQ(rowsOf("E1"), 0);

    // A clerk of a unit whose scope holds D1, and an ended department D9.
    dept(QStringLiteral("D9"));
    db().exec(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D9'"), {QDate(2023, 1, 1)});
    const qint64 unit = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期) "
                                                   "VALUES ('K1', '一组', 'D1', 'D1', ?)"),
                                    {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, '0001', ?)"), {unit, QDate(2020, 1, 1)});
    for (const char* d : {"D1", "D9"})
        db().exec(QStringLiteral("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期) VALUES (?, ?, ?)"),
                  {unit, QString::fromUtf8(d), QDate(2020, 1, 1)});
    const SchedulingScope clerk = SchedulingEditorScope(db(), CurrentClerkUser(), fixedNow().date());
    EXPECT_EQ(clerk.kind, SchedulingScope::Kind::Unit);
    EXPECT_TRUE(clerk.covers("D1"));
    EXPECT_FALSE(clerk.covers("D9"));
    SavePersonDays(db(), CurrentClerkUser(), load, DayAndFollowingDays(load, 0, 0, 0, rest()), fixedNow().date());
    EXPECT_EQ(stored("E1", "20240501"), QStringLiteral("||||1"));
}

TEST_F(PersonScheduleTest, ALoadHoldsEachHoldingOfTheCategoriesWithItsDaysInsideTheHolding)
{
    company();
    for (const char* d : {"20240509", "20240510", "20240511"})
        day("E1", QString::fromUtf8(d), QString::fromUtf8(d) + " 08:00", QString::fromUtf8(d) + " 17:00");
    day("E2", "20240502", "20240502 22:00", "20240503 06:00", "N", 0, "T1");
    day("E2", "20240601", "20240601 08:00", "20240601 17:00");  // outside the range

    const ScheduleRecords load = mayOf();
    ASSERT_EQ(load.records.size(), 3u);
    EXPECT_EQ(load.records[0].工号, QStringLiteral("E1"));
    // E1 left on the 10th: his days end on the 9th though rows exist after it.
    EXPECT_TRUE(load.records[0].days[8].hasRow());
    EXPECT_FALSE(load.records[0].days[9].hasRow());
    EXPECT_FALSE(load.records[0].days[10].hasRow());
    EXPECT_TRUE(load.records[0].holds(QDate(2024, 5, 9)));
    EXPECT_FALSE(load.records[0].holds(QDate(2024, 5, 10)));
    // E2's two posts give two rows; each shows the days of its own holding.
    EXPECT_EQ(load.records[1].岗位代号, QStringLiteral("P2"));
    EXPECT_EQ(load.records[2].岗位代号, QStringLiteral("P1"));
    EXPECT_EQ(load.records[1].days[1].班组编号, QStringLiteral("T1"));
    EXPECT_EQ(load.records[1].days[1].上班时间, QStringLiteral("20240502 22:00"));
    EXPECT_FALSE(load.records[2].days[1].hasRow());  // before P1 was taken on the 11th

    // Both categories, grouped by category: E3's post of 02 comes last.
    const ScheduleRecords both = mayOf({QStringLiteral("01"), QStringLiteral("02")}, true);
    ASSERT_EQ(both.records.size(), 4u);
    EXPECT_EQ(both.records[3].工号, QStringLiteral("E3"));
    // No category, no load; a range never passes 365 days.
    EXPECT_TRUE(mayOf({}).records.empty());
    EXPECT_EQ(LoadScheduleRecords(db(), "D1", {QStringLiteral("01")}, kMay1, 400, false).dayCount, 365);

    // A refresh reads one employee's days again into both his rows.
    day("E2", "20240520", "20240520 08:00", "20240520 17:00");
    ScheduleRecords held = load;
    RefreshStaffDays(db(), held, {QStringLiteral("E2")});
    EXPECT_TRUE(held.records[1].days[19].hasRow());
    EXPECT_TRUE(held.records[2].days[19].hasRow());
    EXPECT_TRUE(held.records[0].days[8].hasRow());
}

TEST_F(PersonScheduleTest, SaveChecksOfTheTimes)
{
    struct Case {
        const char *onHour, *onMinute, *offDate, *offHour, *offMinute;
        const char* error;  // "" when saved
        const char* start;
        const char* end;
    } cases[] = {
        {"08", "30", "20240501", "17", "30", "", "20240501 08:30", "20240501 17:30"},
        {"17", "30", "20240502", "08", "30", "", "20240501 17:30", "20240502 08:30"},
        {"17", "30", "20240501", "08", "30", "一天里上班时间不能大于或等于下班时间，请核对", "", ""},
        {"08", "30", "20240501", "08", "30", "一天里上班时间不能大于或等于下班时间，请核对", "", ""},
        {"8", "0", "20240501", "17", "5", "", "20240501 08:00", "20240501 17:05"},
        {"08", "00", "20240430", "17", "00", "一天里上班时间不能大于或等于下班时间，请核对", "", ""},
        {"24", "00", "20240501", "17", "00", "上班时间非法", "", ""},
        {"", "30", "20240501", "17", "00", "上班时间非法", "", ""},
        {"08", "6O", "20240501", "17", "00", "上班时间非法", "", ""},
        {"08", "00", "2024051", "17", "00", "下班时间非法", "", ""},
        {"08", "00", "20240501", "17", "60", "下班时间非法", "", ""},
        {"08", "00", "20240504", "07", "00", "下班时间非法", "", ""},
        {"22", "00", "20240503", "06", "00", "", "20240501 22:00", "20240503 06:00"},
    };
    for (const Case& c : cases) {
        DayTimesInput in{kMay1, c.onHour, c.onMinute, c.offDate, c.offHour, c.offMinute};
        const DayTimes t = CheckDayTimes(in);
        SCOPED_TRACE(std::string(c.onHour) + ":" + c.onMinute + "-" + c.offDate + " " + c.offHour + ":" + c.offMinute);
        EXPECT_EQ(t.error, QString::fromUtf8(c.error));
        if (t.error.isEmpty()) {
            EXPECT_EQ(ScheduleTimeText(t.start), QString::fromUtf8(c.start));
            EXPECT_EQ(ScheduleTimeText(t.end), QString::fromUtf8(c.end));
        }
    }
    struct Count {
        const char* text;
        int n;
    } counts[] = {{"3", 3}, {" 2 ", 2}, {"2.5", 2}, {"3.5", 4}, {"", 0}, {"x", 0}, {"-2", -2}};
    for (const Count& c : counts)
        EXPECT_EQ(DayCountOf(QString::fromUtf8(c.text)), c.n) << c.text;
}

TEST_F(PersonScheduleTest, TheShiftCatalogueNamesEveryCodeAndTellsDifferentTimes)
{
    shift("D", "08:00:00", "17:00:00", 0, 255);
    shift("N", "22:00", "06:00", 1);
    shift("X", "09:00:00", "18:00:00", 0, {}, QDate(2023, 1, 1));  // ended
    const auto catalogue = LoadShiftCatalogue(db());
    EXPECT_EQ(ShiftLabel(catalogue, "X"), QStringLiteral("X 班X"));
    EXPECT_EQ(ShiftLabel(catalogue, "Q"), QString());
    EXPECT_EQ(ShiftLabel(catalogue, ""), QString());
    EXPECT_FALSE(ShiftTimesDiffer(catalogue, "D", QTime(8, 0), QTime(17, 0)));
    EXPECT_TRUE(ShiftTimesDiffer(catalogue, "D", QTime(8, 30), QTime(17, 0)));
    EXPECT_TRUE(ShiftTimesDiffer(catalogue, "N", QTime(22, 0), QTime(7, 0)));
    EXPECT_FALSE(ShiftTimesDiffer(catalogue, "Q", QTime(1, 0), QTime(2, 0)));
    EXPECT_EQ(ShiftTimesQuestion("D 班D"),
              QStringLiteral("上下班时间同【D 班D】设置的上下班时间不同，请核对\r\n是否是特殊上下班时间？\r\n\r\n[是]将删除班次\t[否]请修改上下班时间"));
    EXPECT_EQ(ShiftOfferText(*FindShift(catalogue, "N")), QStringLiteral("N     班N    22:00-06:00"));
}

TEST_F(PersonScheduleTest, ADayAndItsFollowingDaysStopAtTheRangeAndTheHoldingAndAreWrittenWhole)
{
    company();
    const qint64 restRow = day("E1", "20240503", {}, {}, "D", 1, "T7");
    ScheduleRecords load = mayOf();

    // Three following days from the 6th reach past E1's leaving day (10th): 6th to 9th only.
    SavePersonDays(db(), CurrentClerkUser(), load, DayAndFollowingDays(load, 0, 5, 10, work(at(5, 6, 22), at(5, 7, 6), "N", "T7")), fixedNow().date());
    EXPECT_EQ(stored("E1", "20240506"), QStringLiteral("20240506 22:00|20240507 06:00|N|T7|0"));
    EXPECT_EQ(stored("E1", "20240509"), QStringLiteral("20240509 22:00|20240510 06:00|N|T7|0"));
    EXPECT_EQ(stored("E1", "20240510"), QStringLiteral("none"));
    // E2 from the 29th with 5 more days: the range ends on the 31st.
    SavePersonDays(db(), CurrentClerkUser(), load, DayAndFollowingDays(load, 1, 28, 5, work(at(5, 29, 8), at(5, 29, 17))), fixedNow().date());
    EXPECT_EQ(rowsOf("E2"), 3);
    // A rest day clears times and shift and keeps the work team; the working day sets them again.
    day("E1", "20240504", "20240504 08:00", "20240504 17:00", "D", 0, "T7");
    load = mayOf();
    load = mayOf();
    SavePersonDays(db(), CurrentClerkUser(), load, DayAndFollowingDays(load, 0, 3, 0, rest()), fixedNow().date());
    EXPECT_EQ(stored("E1", "20240504"), QStringLiteral("|||T7|1"));
    SavePersonDays(db(), CurrentClerkUser(), load, DayAndFollowingDays(load, 0, 2, 0, work(at(5, 3, 8), at(5, 3, 17), {}, "T7")), fixedNow().date());
    EXPECT_EQ(stored("E1", "20240503"), QStringLiteral("20240503 08:00|20240503 17:00||T7|0"));
    EXPECT_EQ(text(QStringLiteral("SELECT ID FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240503'")), QString::number(restRow));

    // One day under approval among the run: nothing of the run is written.
    day("E2", "20240512", "20240512 08:00", "20240512 17:00", {}, 0, {}, 1);
    load = mayOf();
    const int before = rowsOf("E2");
    EXPECT_EQ(messageOf([&] {
                  SavePersonDays(db(), CurrentClerkUser(), load, DayAndFollowingDays(load, 1, 10, 4, work(at(5, 11, 9), at(5, 11, 18))), fixedNow().date());
              }),
              ApprovedDayMessage(QStringLiteral("员工E2")));
    EXPECT_EQ(rowsOf("E2"), before);
    EXPECT_EQ(stored("E2", "20240512"), QStringLiteral("20240512 08:00|20240512 17:00|||0"));
}

TEST_F(PersonScheduleTest, AUniformSaveWritesEachEmployeeOncePerDayInsideHisHolding)
{
    company();
    day("E1", "20240508", "20240508 08:00", "20240508 17:00", "D", 0, "T7");
    const ScheduleRecords load = mayOf();
    // E1 is the current row; E2 chosen twice (his two rows); two following days.
    const auto days = UniformDays(load, 0, {1, 2}, 7, 2, work(at(5, 8, 22), at(5, 9, 6), "N"));
    SavePersonDays(db(), CurrentClerkUser(), load, days, fixedNow().date());
    EXPECT_EQ(rowsOf("E1"), 2);  // the 10th is E1's leaving day
    EXPECT_EQ(rowsOf("E2"), 3);
    EXPECT_EQ(stored("E1", "20240508"), QStringLiteral("20240508 22:00|20240509 06:00|N|T7|0"));  // team left alone
    EXPECT_EQ(stored("E2", "20240510"), QStringLiteral("20240510 22:00|20240511 06:00|N||0"));

    // Rest days for both: shift cleared, team kept.
    SavePersonDays(db(), CurrentClerkUser(), mayOf(), UniformDays(mayOf(), 0, {1}, 7, 0, rest()), fixedNow().date());
    EXPECT_EQ(stored("E1", "20240508"), QStringLiteral("|||T7|1"));
    EXPECT_EQ(stored("E2", "20240508"), QStringLiteral("||||1"));
    // A negative count writes nothing.
    EXPECT_TRUE(UniformDays(load, 0, {1}, 7, -1, rest()).empty());
    // A day under approval of a chosen employee refuses the whole save.
    day("E3", "20240520", {}, {}, {}, 1, {}, 1);
    const ScheduleRecords all = mayOf({QStringLiteral("01"), QStringLiteral("02")});
    EXPECT_EQ(messageOf([&] { SavePersonDays(db(), CurrentClerkUser(), all, UniformDays(all, 1, {3}, 19, 0, rest()), fixedNow().date()); }),
              ApprovedDayMessage(QStringLiteral("员工E3")));
    EXPECT_EQ(stored("E2", "20240520"), QStringLiteral("none"));
}

TEST_F(PersonScheduleTest, ContinuationRepeatsTheStretchFromThePointToTheCurrentDay)
{
    // Range 1 to 31 August, current day the 10th, point the 8th.
    struct Map {
        int target, source;
    } map[] = {{10, 7}, {11, 8}, {12, 9}, {13, 7}, {14, 8}, {30, 9}};
    for (const Map& m : map)
        EXPECT_EQ(ContinuationSource(7, 9, m.target), m.source) << m.target;
    // A point on the day before: the two days alternate.
    EXPECT_EQ(ContinuationSource(8, 9, 10), 8);
    EXPECT_EQ(ContinuationSource(8, 9, 11), 9);
    EXPECT_EQ(ContinuationSource(8, 9, 12), 8);

    employee(QStringLiteral("E1"));
    employee(QStringLiteral("E2"));
    holding(QStringLiteral("E1"), QStringLiteral("P1"), QDate(2021, 1, 1));
    postOf(QStringLiteral("P2"), QStringLiteral("D1"), QStringLiteral("01"));
    holding(QStringLiteral("E2"), QStringLiteral("P2"), QDate(2021, 1, 1));
    // E1: a night shift on the 28th, nothing on the 29th, a rest day with shift and team on the 30th.
    day("E1", "20241228", "20241228 22:00", "20241229 06:00", "N", 0, "T1");
    day("E1", "20241230", {}, {}, "N", 1, "T1");
    day("E1", "20241231", "20241231 08:00", "20241231 17:00");
    // E2 (chosen): a day shift on the 28th, a rest day on the 29th; targets on the 31st keep his row's shift.
    day("E2", "20241228", "20241228 08:00", "20241228 16:00", "D", 0, "T2");
    day("E2", "20241231", {}, {}, "Z", 1, "T9");
    const ScheduleRecords dec = LoadScheduleRecords(db(), "D1", {QStringLiteral("01")}, QDate(2024, 12, 1), 31, false);
    ASSERT_EQ(dec.records.size(), 2u);

    // Point the 28th, current the 29th: the 30th takes the 28th, the 31st the 29th.
    auto days = ContinuationDays(dec, 0, {1}, 27, 28);
    ASSERT_EQ(days.size(), 4u);
    SavePersonDays(db(), CurrentClerkUser(), dec, days, fixedNow().date());
    EXPECT_EQ(stored("E1", "20241230"), QStringLiteral("20241230 22:00|20241231 06:00|N|T1|0"));
    EXPECT_EQ(stored("E1", "20241231"), QStringLiteral("||||1"));  // no row on the 29th: rest
    EXPECT_EQ(stored("E2", "20241230"), QStringLiteral("20241230 08:00|20241230 16:00|D|T2|0"));
    EXPECT_EQ(stored("E2", "20241231"), QStringLiteral("||Z|T9|1"));

    // Point the 30th (a rest day with shift and team), current the 31st... no target: nothing.
    EXPECT_TRUE(ContinuationDays(dec, 0, {}, 29, 30).empty());
    // A night shift over the year's end; a rest source keeps its shift and team.
    day("E1", "20241229", {}, {}, "R", 1, "T5");
    const ScheduleRecords late = LoadScheduleRecords(db(), "D1", {QStringLiteral("01")}, QDate(2024, 12, 28), 7, false);
    days = ContinuationDays(late, 0, {}, 0, 2);  // 28th to 30th, repeated from the 31st
    SavePersonDays(db(), CurrentClerkUser(), late, days, fixedNow().date());
    EXPECT_EQ(stored("E1", "20241231"), QStringLiteral("20241231 22:00|20250101 06:00|N|T1|0"));
    EXPECT_EQ(stored("E1", "20250101"), QStringLiteral("||R|T5|1"));
    EXPECT_EQ(stored("E1", "20250102"), QStringLiteral("20250102 22:00|20250103 06:00|N|T1|0"));
}

TEST_F(PersonScheduleTest, ContinuationSkipsDaysOutsideTheHoldingAndRefusesApprovedDays)
{
    employee(QStringLiteral("E1"));
    holding(QStringLiteral("E1"), QStringLiteral("P1"), QDate(2024, 5, 3), QDate(2024, 5, 8));
    day("E1", "20240503", "20240503 08:00", "20240503 17:00");
    day("E1", "20240504", "20240504 09:00", "20240504 18:00");
    day("E1", "20240506", "20240506 08:00", "20240506 17:00", {}, 0, {}, 1);  // under approval
    const ScheduleRecords load = mayOf();
    // Point the 3rd, current the 4th: targets the 5th to the 7th only (he left on the 8th).
    const auto days = ContinuationDays(load, 0, {}, 2, 3);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days.back().day, QDate(2024, 5, 7));
    // Point before the holding: nothing known, nothing written for it.
    EXPECT_EQ(ContinuationDays(load, 0, {}, 0, 3).size(), 1u);
    EXPECT_EQ(messageOf([&] { SavePersonDays(db(), CurrentClerkUser(), load, days, fixedNow().date()); }), ApprovedDayMessage(QStringLiteral("员工E1")));
    EXPECT_EQ(rowsOf("E1"), 3);
}

TEST_F(PersonScheduleTest, DayColoursByKind)
{
    const QDate d(2024, 5, 1);
    const auto cell = [](const char* start, const char* end, int rest, std::uint32_t colour, qint64 id = 1) {
        ScheduleCell c;
        c.ID = id;
        c.上班时间 = QString::fromUtf8(start);
        c.下班时间 = QString::fromUtf8(end);
        c.休假 = rest;
        c.颜色 = colour;
        c.班次代号 = QStringLiteral("D");
        return c;
    };
    struct Case {
        ScheduleCell c;
        bool byShift;
        std::optional<std::uint32_t> colour;
    } cases[] = {
        {cell("20240501 08:00", "20240501 17:00", 0, 255), false, kSameDayColour},
        {cell("20240501 22:00", "20240502 06:00", 0, 255), false, kOvernightColour},
        {cell("", "", 1, 255), false, std::nullopt},
        {cell("", "", 1, 255), true, kSameDayColour},
        {cell("20240501 08:00", "20240501 17:00", 0, 255), true, 255u},
        {cell("20240501 08:00", "20240501 17:00", 0, 0), true, kSameDayColour},
        {cell("22:00", "06:00", 0, 0), false, kOvernightColour},
        {cell("08:00", "17:00", 0, 0), false, kSameDayColour},
        {cell("8点", "", 0, 0), false, kSameDayColour},
        {cell("", "", 0, 0, 0), false, std::nullopt},
        {cell("", "", 0, 0, 0), true, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CellColour(cases[i].c, d, cases[i].byShift), cases[i].colour) << i;
    EXPECT_EQ(CellText(cases[0].c), QStringLiteral("D"));
    EXPECT_EQ(CellText(cases[2].c), QString());
}

TEST_F(PersonScheduleTest, DepartmentShiftsOfferCurrentShiftsAndSaveOnlyTheChanges)
{
    shift("A", "08:00:00", "17:00:00", 0);
    shift("B", "09:00:00", "18:00:00", 0);
    shift("C", "22:00:00", "06:00:00", 1);
    shift("X", "09:00:00", "18:00:00", 0, {}, QDate(2023, 1, 1));
    db().exec(QStringLiteral("INSERT INTO 部门班次 (部门编号, 班次代号) VALUES ('D1', 'A'), ('D1', 'X'), ('D2', 'B')"));

    auto lines = LoadDepartmentShifts(db(), "D1");
    ASSERT_EQ(lines.size(), 3u);  // the ended shift is not offered
    EXPECT_TRUE(lines[0].marked);
    EXPECT_FALSE(lines[1].marked);
    ShiftOfferChange none = SaveDepartmentShifts(db(), CurrentClerkUser(), "D1", lines, fixedNow().date());
    EXPECT_EQ(none.inserted + none.deleted, 0);

    lines[0].marked = false;
    lines[1].marked = true;
    const ShiftOfferChange change = SaveDepartmentShifts(db(), CurrentClerkUser(), "D1", lines, fixedNow().date());
    EXPECT_EQ(change.inserted, 1);
    EXPECT_EQ(change.deleted, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 部门班次 WHERE 部门编号 = 'D1'")), 2);  // B and the ended X
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 部门班次 WHERE 部门编号 = 'D1' AND 班次代号 = 'B'")), 1);
    // Saving the same marks again (another workstation already did): no second row.
    EXPECT_EQ(SaveDepartmentShifts(db(), CurrentClerkUser(), "D1", lines, fixedNow().date()).inserted, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 部门班次 WHERE 部门编号 = 'D1' AND 班次代号 = 'B'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 部门班次 WHERE 部门编号 = 'D2'")), 1);

    if (db().engine() != SqlEngine::PostgreSQL)
        return;  // the race needs two server connections
    // Two workstations offering B at once: both saves stand, B is offered once.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        db().exec(QStringLiteral("DELETE FROM 部门班次 WHERE 部门编号 = 'D1' AND 班次代号 = 'B'"));
        const auto refusals =
            onTwoWorkstations([&](Database& on, int) { SaveDepartmentShifts(on, CurrentClerkUser(), "D1", lines, fixedNow().date()); });
        EXPECT_EQ(refusals[0] + refusals[1], QString());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 部门班次 WHERE 部门编号 = 'D1' AND 班次代号 = 'B'")), 1);
    }
}

} // namespace
