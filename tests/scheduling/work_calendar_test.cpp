// The working calendar's rules: day-shift hours, month sheets, tolerances and annual leave.
#include "SchedFixture.h"

#include "scheduling/WorkCalendar.h"

namespace {

class WorkCalendarTest : public SchedTest {};

// Columns count from Sunday as 0, and the number of week rows is the leading blank cells plus the
// days, divided by seven and rounded up. March 2025 gives 6 + 31 = 37 cells and so six rows,
// February 2024 gives 4 + 29 = 33 and so five.
TEST(MonthLayoutTest, DaysAndWeekRowsComeFromTheCalendar)
{
    struct Case {
        int year, month, days, firstColumn, weekRows;
    } cases[] = {
        {2025, 3, 31, 6, 6},   // 31 days from a Saturday: the 30th and 31st in the sixth row
        {2024, 2, 29, 4, 5},
        {2023, 2, 28, 3, 5},
        {2100, 2, 28, 1, 5},   // a century year that is no leap year
        {2012, 2, 29, 3, 5},
        {2015, 2, 28, 0, 4},   // 28 days from a Sunday fill four rows exactly
    };
    for (const Case& c : cases) {
        const MonthLayout l = LayoutMonth(c.year, c.month);
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.year).arg(c.month).toStdString());
        EXPECT_EQ(l.days, c.days);
        EXPECT_EQ(l.firstColumn, c.firstColumn);
        EXPECT_EQ(l.weekRows(), c.weekRows);
        EXPECT_EQ(l.dayAt(0, c.firstColumn), 1);
        // The last day must survive the round trip from day to cell and back, so rowOf and
        // columnOf have to agree with dayAt.
        EXPECT_EQ(l.dayAt(l.rowOf(c.days), l.columnOf(c.days)), c.days);
    }
    const MonthLayout march = LayoutMonth(2025, 3);
    // With the 1st in column 6, row 5 column 0 is 5 * 7 + 0 - 6 + 1 = 30.
    EXPECT_EQ(march.dayAt(5, 0), 30);
    EXPECT_EQ(march.dayAt(5, 1), 31);
    // The same sum gives 32 here, past the end of the month. A cell outside the month answers 0
    // and not a day of its neighbour.
    EXPECT_EQ(march.dayAt(5, 2), 0);
    EXPECT_EQ(march.dayAt(0, 5), 0);  // before the 1st
}

TEST_F(WorkCalendarTest, AnUnsavedMonthShowsItsWeekendsAndSavingStoresThem)
{
    const MonthLayout may = LayoutMonth(2024, 5);
    // No row is stored for May 2024 yet, so the weekends come from the layout alone and setUp
    // stays false.
    CalendarMonth m = CalendarMonthOf(may, LoadHolidayRows(db(), 2024, 5));
    EXPECT_FALSE(m.setUp);
    ASSERT_EQ(m.days.size(), 8u);  // four Saturdays and four Sundays
    // May 2024 starts on a Wednesday, which makes the 4th the first Saturday and the 5th the first
    // Sunday.
    EXPECT_EQ(m.days.at(4), CalendarDay::Weekend);
    EXPECT_EQ(m.days.at(5), CalendarDay::Weekend);

    // The empty fourth argument is the set of rows the caller last read, which matches a month
    // without rows. The returned map must equal a fresh load, so that a sheet can pass it on as
    // its known rows in the next save.
    const std::map<int, QString> stored = SaveHolidayMonth(db(), 2024, 5, {}, m.days);
    EXPECT_EQ(stored, LoadHolidayRows(db(), 2024, 5));
    // The month key is year * 100 + month, 202405 here, and a weekend day is stored under the type
    // text 双休日.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 年度假期设置 WHERE 年月 = 202405 AND 类型 = '双休日'")), 8);
    EXPECT_EQ(text(QStringLiteral("SELECT 日期 FROM 年度假期设置 WHERE 年月 = 202405 ORDER BY 日期")), QStringLiteral("4"));
    m = CalendarMonthOf(may, LoadHolidayRows(db(), 2024, 5));
    EXPECT_TRUE(m.setUp);
    EXPECT_EQ(m.days.size(), 8u);
}

TEST_F(WorkCalendarTest, ASavedMonthShowsExactlyItsStoredDays)
{
    // The 3rd is passed as a working day and does not come back from the load: only days off count
    // among the stored days.
    SaveHolidayMonth(db(), 2024, 5, {}, {{1, CalendarDay::Holiday}, {2, CalendarDay::Holiday}, {3, CalendarDay::Working}});
    // This row goes in by plain SQL because CalendarDay is not the way to write such a type. It is
    // still part of what LoadHolidayRows reads, while CalendarMonthOf leaves the 6th out of the
    // days.
    db().exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202405, 6, '调休')"));
    const CalendarMonth m = CalendarMonthOf(LayoutMonth(2024, 5), LoadHolidayRows(db(), 2024, 5));
    EXPECT_TRUE(m.setUp);
    ASSERT_EQ(m.days.size(), 2u);  // weekends not stored are working days; another type too
    EXPECT_EQ(m.days.at(1), CalendarDay::Holiday);
    // The 4th is a Saturday, but a single stored row is enough to switch off the weekend default
    // for the whole month.
    EXPECT_EQ(m.days.count(4), 0u);

    // A month saved with working days only keeps no row and counts as not set up again.
    // A sheet read before another workstation's save is refused.
    EXPECT_EQ(messageOf([&] { SaveHolidayMonth(db(), 2024, 5, {}, {}); }), kHolidayMonthChangedMessage);
    // Passing the rows just loaded makes the same save acceptable that was refused above with an
    // empty set.
    SaveHolidayMonth(db(), 2024, 5, LoadHolidayRows(db(), 2024, 5), {});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 年度假期设置 WHERE 年月 = 202405")), 0);
    EXPECT_FALSE(CalendarMonthOf(LayoutMonth(2024, 5), LoadHolidayRows(db(), 2024, 5)).setUp);
    // Other months are left alone; days outside the month are never stored.
    SaveHolidayMonth(db(), 2024, 4, {}, {{31, CalendarDay::Weekend}, {30, CalendarDay::Weekend}});
    // April has 30 days, so of the two days passed only the 30th becomes a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 年度假期设置 WHERE 年月 = 202404")), 1);
}

TEST_F(WorkCalendarTest, AFailingSaveLeavesTheMonthAsItWas)
{
    // The two weekend days are the state that must still be there after the failed save.
    SaveHolidayMonth(db(), 2024, 5, {}, {{4, CalendarDay::Weekend}, {5, CalendarDay::Weekend}});
    // May does have a 31st, so that day passes the month's own range check and is refused only by
    // the database. Day 1 does not trip the trigger.
    if (TestDb::Engine() == SqlEngine::SQLite) {
        db().exec(QStringLiteral("CREATE TRIGGER refuse_day BEFORE INSERT ON 年度假期设置 WHEN NEW.日期 = 31 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        // PostgreSQL needs the trigger body as a separate function, and RETURN NEW lets the other
        // days through unchanged.
        db().exec(QStringLiteral("CREATE FUNCTION refuse_day() RETURNS trigger AS $$ BEGIN "
                                 "IF NEW.日期 = 31 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        db().exec(QStringLiteral("CREATE TRIGGER refuse_day BEFORE INSERT ON 年度假期设置 FOR EACH ROW EXECUTE FUNCTION refuse_day()"));
    }
    EXPECT_THROW(SaveHolidayMonth(db(), 2024, 5, LoadHolidayRows(db(), 2024, 5), {{1, CalendarDay::Holiday}, {31, CalendarDay::Holiday}}),
                 AppError);
    const auto rows = LoadHolidayRows(db(), 2024, 5);
    // The refused set also has two days, so the count alone would not tell old rows from new ones.
    // The look at day 4 below does.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(4), kWeekendDay);
}

TEST_F(WorkCalendarTest, DayShiftHoursKeepOneRow)
{
    // An empty optional means that no hours were ever saved, which is different from hours of
    // midnight.
    EXPECT_FALSE(LoadDayShiftHours(db()));
    SaveDayShiftHours(db(), QTime(7, 5), QTime(17, 30, 15));
    SaveDayShiftHours(db(), QTime(22, 0), QTime(6, 0));  // across midnight, stored as chosen
    // The second save replaced the first one's row. The start is later than the end and neither is
    // swapped or refused.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 常日班上下班时间设置")), 1);
    const auto h = LoadDayShiftHours(db());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->start, QStringLiteral("22:00:00"));
    EXPECT_EQ(h->end, QStringLiteral("06:00:00"));
    // Saving the first pair again shows that the row can be changed more than once, and that
    // leading zeros and seconds survive as HH:mm:ss text.
    SaveDayShiftHours(db(), QTime(7, 5), QTime(17, 30, 15));
    EXPECT_EQ(LoadDayShiftHours(db())->start, QStringLiteral("07:05:00"));
    EXPECT_EQ(LoadDayShiftHours(db())->end, QStringLiteral("17:30:15"));
}

// Two workstations that showed no hours save them at once: one row stands, the other is refused.
TEST_F(WorkCalendarTest, FirstDayShiftHoursSavedTwiceLeaveOneRow)
{
    // Each entry holds a label, a statement that empties the table, the save to race, a row count,
    // a reader for the surviving value, the two values it may have and the refusal message. The
    // workstation number 0 or 1 goes into the saved value, 08:00 or 08:01 and day 1 or day 2, so
    // the surviving row shows whose save stood. In the holiday entry, count() fetches the day
    // number itself, not a number of rows.
    expectFirstSavesOneStands(
        {{"day-shift hours", QStringLiteral("DELETE FROM 常日班上下班时间设置"),
          [](Database& on, int ws) { SaveDayShiftHours(on, std::nullopt, QTime(8, ws), QTime(17, 0)); },
          QStringLiteral("SELECT COUNT(*) FROM 常日班上下班时间设置"), [&] { return LoadDayShiftHours(db())->start; },
          {QStringLiteral("08:00:00"), QStringLiteral("08:01:00")}, kDayShiftHoursSavedElsewhereMessage},
         // Each marks another day of a month that had none: the month is one clerk's, not both merged.
         {"holiday month", QStringLiteral("DELETE FROM 年度假期设置"),
          [](Database& on, int ws) { SaveHolidayMonth(on, 2024, 7, {}, {{1 + ws, CalendarDay::Holiday}}); },
          QStringLiteral("SELECT COUNT(*) FROM 年度假期设置"),
          [&] { return QString::number(count(QStringLiteral("SELECT 日期 FROM 年度假期设置"))); },
          {QStringLiteral("1"), QStringLiteral("2")}, kHolidayMonthChangedMessage}});
}

// A department's first tolerances set from two workstations at once: both stand, one row per item.
TEST_F(WorkCalendarTest, FirstTolerancesSetTwiceAtOnceKeepOneRowPerItem)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "the race needs two server connections";
    // Whether the two saves really overlap depends on timing, so one round proves little. Each
    // round empties the table first, because only the very first insert for an item can collide.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        db().exec(QStringLiteral("DELETE FROM 考勤上下班时间区间设置"));
        // The two workstations write 1.0 and 2.0 for the same department and item. Either value
        // may win, so the checks below look only at refusals and the row count.
        const auto refusals = onTwoWorkstations([](Database& on, int ws) {
            SaveTolerances(on, {QStringLiteral("D1")}, {{QStringLiteral("迟到"), 1.0 + ws}}, QStringLiteral("T00%1").arg(ws),
                           QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
        });
        // An empty text means the workstation was not refused. Unlike the first day-shift hours, a
        // simultaneous first tolerance is not a conflict.
        EXPECT_EQ(refusals[0], QString());
        EXPECT_EQ(refusals[1], QString());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤上下班时间区间设置")), 1);
    }
}

TEST(ToleranceTest, ValuesAreNonNegativeDecimals)
{
    // Blanks around the number are dropped and the decimal point may stand at either end, but at
    // least one digit is needed. Signs, a second point and exponents such as 1e3 give no value,
    // and an empty field is not read as 0.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"0", 0.0}, {"1.5", 1.5}, {" 2 ", 2.0}, {"10.", 10.0}, {".5", 0.5}, {"", std::nullopt},
                 {"  ", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}, {"abc", std::nullopt},
                 {"-1", std::nullopt}, {"1-", std::nullopt}, {"1.2.3", std::nullopt}, {"1e3", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseTolerance(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(ToleranceMessage(QStringLiteral("迟到")), QStringLiteral("迟到必须输入数值，可以是0"));
    // For 休息 the message uses the longer label 用餐休息时间, while the other two items appear under
    // their own names.
    EXPECT_EQ(ToleranceMessage(QStringLiteral("休息")), QStringLiteral("用餐休息时间必须输入数值，可以是0"));
    EXPECT_EQ(ToleranceMessage(QStringLiteral("晚退")), QStringLiteral("晚退必须输入数值，可以是0"));
}

TEST_F(WorkCalendarTest, TolerancesUpsertPerDepartmentAndItemKeepingTheirFirstStamp)
{
    dept(QStringLiteral("D2"));
    const QDateTime first(QDate(2024, 5, 1), QTime(9, 0));
    // Two departments times two items make four rows.
    SaveTolerances(db(), {QStringLiteral("D1"), QStringLiteral("D2")}, {{QStringLiteral("迟到"), 5}, {QStringLiteral("早退"), 1.5}},
                   QStringLiteral("T001"), first);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤上下班时间区间设置")), 4);
    // For D1, 早退 already has a row and is updated, while 休息 is new and inserted, so the four rows
    // become five.
    SaveTolerances(db(), {QStringLiteral("D1")}, {{QStringLiteral("早退"), 0}, {QStringLiteral("休息"), 1}},
                   QStringLiteral("T999"), first.addDays(3));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤上下班时间区间设置")), 5);
    const auto row = db().row(QStringLiteral("SELECT 值, UpdateDate, CZYDH FROM 考勤上下班时间区间设置 "
                                             "WHERE 考勤部门编号 = 'D1' AND 项目 = '早退'"));
    ASSERT_TRUE(row);
    // Only the value changes in an update. The date and operator code remain those of the first
    // save, although the second came from T999 three days later.
    EXPECT_EQ(row->number(u"值"), 0.0);
    EXPECT_EQ(row->dateTime(u"UpdateDate"), first);
    EXPECT_EQ(row->text(u"CZYDH"), QStringLiteral("T001"));
    EXPECT_EQ(text(QStringLiteral("SELECT CZYDH FROM 考勤上下班时间区间设置 WHERE 考勤部门编号 = 'D1' AND 项目 = '休息'")),
              QStringLiteral("T999"));
    // The second save named D1 alone, so D2 keeps its values. They come back as text in their
    // shortest form, 5 and not 5.0, and an item without a row is missing from the map.
    const auto values = LoadTolerances(db(), QStringLiteral("D2"));
    EXPECT_EQ(values.at(QStringLiteral("早退")), QStringLiteral("1.5"));
    EXPECT_EQ(values.at(QStringLiteral("迟到")), QStringLiteral("5"));
    EXPECT_EQ(values.count(QStringLiteral("休息")), 0u);
}

TEST(ServiceYearsTest, MonthsBetweenTheMonthsOverTwelve)
{
    // Only year and month count, the day of the month is ignored: from 31 January 2020 to 1 March
    // 2022 is 26 months, and 26 / 12 = 2.17 shows as 2.2. Three months are 0.25 and round up to
    // 0.3. A start in a later month gives a negative text, and an invalid date gives an empty one.
    const struct {
        QDate from, today;
        const char* text;
    } cases[] = {{QDate(2020, 1, 31), QDate(2022, 3, 1), "2.2"},
                 {QDate(2024, 2, 1), QDate(2024, 5, 31), "0.3"},
                 {QDate(2024, 6, 1), QDate(2024, 5, 1), "-0.1"},
                 {QDate(2021, 12, 1), QDate(2022, 1, 15), "0.1"},
                 {QDate(2024, 5, 20), QDate(2024, 5, 1), "0.0"},
                 {QDate(), QDate(2024, 5, 1), ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ServiceYearsText(c.from, c.today), QString::fromUtf8(c.text)) << c.text;
}

TEST(EntitlementInputTest, WholeDaysAndFourDigitYears)
{
    // An empty field counts as 0 days here, unlike an empty tolerance, which is refused.
    EXPECT_EQ(ParseEntitlementDays(QString()), 0);
    EXPECT_EQ(ParseEntitlementDays(QStringLiteral("12")), 12);
    EXPECT_FALSE(ParseEntitlementDays(QStringLiteral("1.5")));
    EXPECT_FALSE(ParseEntitlementDays(QStringLiteral("-3")));
    EXPECT_EQ(ParseFourDigitYear(QStringLiteral("2024")), 2024);
    // Four characters are not enough, as 20a4 shows, and neither are four digits: 0999 is refused
    // for its leading zero.
    for (const char* bad : {"24", "20a4", "1 or 1=1", "", "0999"})
        EXPECT_FALSE(ParseFourDigitYear(QString::fromUtf8(bad))) << bad;
}

// The fixture adds position categories, a second department and three employees whose posts
// overlap in department and category, so that each filter of the list can be tested alone. The
// helpers create a row through SchedTest first and then set the remaining columns with an UPDATE.
class EntitlementTest : public SchedTest {
protected:
    void SetUp() override
    {
        SchedTest::SetUp();
        for (const auto& [code, name] : {std::pair{"01", "管理"}, std::pair{"02", "生产"}})
            db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES (?, ?)"),
                      {QString::fromUtf8(code), QString::fromUtf8(name)});
        dept(QStringLiteral("D2"));
        // E1 holds P1 (01) and P2 (02) of D1; E2 holds P3 (02) of D1 as a 临时工; E3 holds P4 of D2.
        person(QStringLiteral("E1"), QStringLiteral("正式工"), QStringLiteral("P1"));
        // E1 gets a second post in the same department so that a list built over posts would meet
        // this employee twice.
        addPost(QStringLiteral("P2"), QStringLiteral("D1"), QStringLiteral("02"), QStringLiteral("E1"));
        person(QStringLiteral("E2"), QStringLiteral("临时工"), {});
        addPost(QStringLiteral("P3"), QStringLiteral("D1"), QStringLiteral("02"), QStringLiteral("E2"));
        person(QStringLiteral("E3"), QStringLiteral("正式工"), {});
        addPost(QStringLiteral("P4"), QStringLiteral("D2"), QStringLiteral("01"), QStringLiteral("E3"));
        db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ?, 参加工作日期 = ? WHERE 工号 = 'E1'"),
                  {QDate(2020, 1, 15), QDate(2010, 3, 1)});
    }
    // The employee row must exist before the UPDATE, which would otherwise match nothing and
    // change nothing without an error. With an empty post the employee holds none yet, and addPost
    // names the holder afterwards.
    void person(const QString& staffNo, const QString& category, const QString& post)
    {
        employee(staffNo);
        db().exec(QStringLiteral("UPDATE 员工档案 SET 员工类别 = ? WHERE 工号 = ?"), {category, staffNo});
        if (!post.isEmpty())
            db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {staffNo, post});
    }
    void addPost(const QString& code, const QString& deptCode, const QString& category, const QString& holder)
    {
        post(code, deptCode);
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 岗位类别代号 = ?, 工号 = ? WHERE 岗位代号 = ?"), {category, holder, code});
    }
    // The department is fixed to D1, which keeps E3 and P4 out of these lists.
    std::vector<EntitlementLine> list(const QStringList& categories, const QStringList& posts, int year = 2024)
    {
        return LoadEntitlements(db(), QStringLiteral("D1"), categories, posts, year);
    }
    // The order of the lines is kept, so comparing the result also checks how the list is sorted.
    static QStringList staffNos(const std::vector<EntitlementLine>& lines)
    {
        QStringList out;
        for (const auto& l : lines)
            out << l.staffNo;
        return out;
    }
};

TEST_F(EntitlementTest, TheListFiltersByDepartmentAndBothCategoriesEachEmployeeOnce)
{
    const QString regular = QStringLiteral("正式工"), temp = QStringLiteral("临时工");
    // E1 matches through both P1 and P2 but must appear once.
    EXPECT_EQ(staffNos(list({regular, temp}, {QStringLiteral("01"), QStringLiteral("02")})),
              (QStringList{QStringLiteral("E1"), QStringLiteral("E2")}));
    EXPECT_EQ(staffNos(list({temp}, {QStringLiteral("01"), QStringLiteral("02")})), QStringList{QStringLiteral("E2")});
    // E2's only post has category 02, so the post filter drops this employee although the staff
    // category matches.
    EXPECT_EQ(staffNos(list({regular, temp}, {QStringLiteral("01")})), QStringList{QStringLiteral("E1")});
    // No staff category chosen means an empty list, not a list without that filter.
    EXPECT_TRUE(list({}, {QStringLiteral("01")}).empty());
    const auto lines = list({regular}, {QStringLiteral("01")});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].postCategoryName, QStringLiteral("管理"));
    EXPECT_EQ(lines[0].joined, QDate(2020, 1, 15));
    // An id of 0 marks a line with no stored row for the year, and its days then show as 0.
    EXPECT_EQ(lines[0].id, 0);
    EXPECT_EQ(lines[0].days, 0);
}

TEST_F(EntitlementTest, SavingInsertsNonZeroNewLinesAndUpdatesExistingOnesOnceAYear)
{
    const QStringList all{QStringLiteral("正式工"), QStringLiteral("临时工")};
    const QStringList posts{QStringLiteral("01"), QStringLiteral("02")};
    // The fields are staff number, whether the list showed a stored row, the new days and the days
    // the list showed. E1's first line inserts 12, E2's 0 creates no row, and the repeated E1 line
    // with 5 neither adds a row nor replaces the 12.
    SaveEntitlements(db(), 2024, {{QStringLiteral("E1"), false, 12, 0}, {QStringLiteral("E2"), false, 0, 0},
                                  {QStringLiteral("E1"), false, 5, 0}});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工公休假设置")), 1);
    auto lines = list(all, posts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[0].id, 0);
    EXPECT_EQ(lines[0].days, 12);
    EXPECT_EQ(lines[1].id, 0);

    // An existing row is updated, also to 0; a line that saw no row but finds one, or another number of days
    // than it listed, is refused and the other workstation's days stay.
    SaveEntitlements(db(), 2024, {{QStringLiteral("E1"), true, 0, 12}});
    SaveEntitlements(db(), 2023, {{QStringLiteral("E1"), false, 7, 0}});
    // This insert plays the other workstation, which gave E2 3 days after the list was read.
    db().exec(QStringLiteral("INSERT INTO 员工公休假设置 (年度, 工号, 公休天数) VALUES (2024, 'E2', 3)"));
    EXPECT_EQ(messageOf([&] { SaveEntitlements(db(), 2024, {{QStringLiteral("E2"), false, 5, 0}}); }), kEntitlementChangedMessage);
    // The line knows of the row but expects 4 days where 3 are stored, so it is refused too.
    EXPECT_EQ(messageOf([&] { SaveEntitlements(db(), 2024, {{QStringLiteral("E2"), true, 5, 4}}); }), kEntitlementChangedMessage);
    // With the expected 3 days the same kind of update goes through and leaves 9.
    SaveEntitlements(db(), 2024, {{QStringLiteral("E2"), true, 9, 3}});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工公休假设置 WHERE 年度 = 2024")), 2);
    EXPECT_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 年度 = 2024 AND 工号 = 'E1'"))), 0.0);
    EXPECT_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 年度 = 2024 AND 工号 = 'E2'"))), 9.0);
    EXPECT_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 年度 = 2023 AND 工号 = 'E1'"))), 7.0);
    // The 2023 list sees only E1's 7 days. E2's row belongs to 2024 and leaves the id at 0 here.
    lines = list(all, posts, 2023);
    EXPECT_EQ(lines[0].days, 7);
    EXPECT_EQ(lines[1].id, 0);
}

} // namespace
