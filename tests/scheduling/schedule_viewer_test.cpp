// The schedule and attendance viewer's month: who is listed, how days are coloured, punch marks, and
// what the day panel and the month window show.
#include "SchedFixture.h"

#include "scheduling/ScheduleViewer.h"
#include "scheduling/WorkCalendar.h"

namespace {

// Fixture for the viewer tests: the helpers write raw rows for department D1, and may() reads them
// back through the production loaders, so each test compares stored rows with the month the viewer
// builds.
class ViewerTest : public SchedTest {
protected:
    void SetUp() override
    {
        SchedTest::SetUp();
        // Category 01 is the one that post() gives to each post it creates, so the posts made by
        // staff() have a matching category row.
        db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '生产')"));
    }
    // An employee holding a new post of D1 from `from` (to `to`), with an attendance setting.
    void staff(const QString& staffNo, bool dayShift, const QDate& from = QDate(2021, 1, 1), const QDate& to = {},
               const QDate& settingFrom = QDate(2021, 1, 1))
    {
        employee(staffNo);
        // The post code is derived from the staff number, so E7 holds PE7. Tests that change a
        // post or add a setting spell that code out and depend on this pattern.
        const QString postCode = QStringLiteral("P") + staffNo;
        post(postCode, QStringLiteral("D1"));
        // Written directly instead of through hold(), which fixes the start at 2021-01-01 and
        // takes no end date.
        db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, 1, ?, ?)"),
                  {postCode, staffNo, from, to.isValid() ? QVariant(to) : QVariant()});
        setting(staffNo, postCode, dayShift, settingFrom);
    }
    // Adds one more setting row and leaves earlier ones alone, so a test can give a person several
    // settings in turn. An invalid `to` becomes NULL, meaning no end date.
    void setting(const QString& staffNo, const QString& postCode, bool dayShift, const QDate& from, const QDate& to = {})
    {
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 设置日期, 终止日期, 常日班) "
                                 "VALUES (1, 'D1', ?, ?, ?, ?, ?)"),
                  {postCode, staffNo, from, to.isValid() ? QVariant(to) : QVariant(), dayShift ? 1 : 0});
    }
    // The times are variants so that a test can store NULL, a short form such as "20:00" or an
    // impossible time exactly as written.
    void day(const QString& staffNo, const QString& date, const QVariant& on, const QVariant& off, int rest = 0)
    {
        db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假) VALUES (?, ?, ?, ?, ?)"),
                  {staffNo, date, on, off, rest});
    }
    // Without handItem the item name is NULL and the row stands for a clock punch; a name such as
    // 事假 makes it a hand entry.
    void punch(const QString& staffNo, const QDateTime& t, const QVariant& handItem = {})
    {
        db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 考勤项目名称) VALUES (?, ?, ?)"), {staffNo, t, handItem});
    }
    // Reads the day shift hours anew on each call, so hours saved between two calls show up in the
    // second month.
    ViewerMonth may(ViewerOrder order = ViewerOrder::StaffNo)
    {
        return LoadViewerMonth(db(), QStringLiteral("D1"), 2024, 5, order, LoadViewerDayShift(db()));
    }
    // Returns a pointer into m.rows, so `m` must outlive it; do not pass a temporary and keep the
    // result. With two rows for one person the first is returned, and nullptr means the person is
    // not listed.
    static const ViewerMonthRecord* find(const ViewerMonth& m, const QString& staffNo)
    {
        for (const auto& r : m.rows)
            if (r.staffNo == staffNo)
                return &r;
        return nullptr;
    }
};

TEST_F(ViewerTest, TheListHoldsHoldingsAndSettingsInForceInTheMonthEachOnce)
{
    staff(QStringLiteral("E10"), false);
    staff(QStringLiteral("E2"), false, QDate(2024, 5, 20));                     // begun in the month
    staff(QStringLiteral("E3"), false, QDate(2021, 1, 1), QDate(2024, 5, 10));  // ended in the month
    staff(QStringLiteral("E4"), false, QDate(2021, 1, 1), QDate(2024, 4, 30));  // ended before it
    staff(QStringLiteral("E5"), false, QDate(2024, 6, 1));                      // begun after it
    staff(QStringLiteral("E6"), false, QDate(2021, 1, 1), {}, QDate(2024, 6, 1));  // setting begins later
    // A setting ended since still counts for the month; a second one in force adds no row.
    staff(QStringLiteral("E7"), false, QDate(2021, 1, 1), {}, QDate(2021, 1, 1));
    db().exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 员工编号 = 'E7'"), {QDate(2024, 5, 15)});
    // The first setting ends on 15 May and this one starts on the 16th, so both touch the month.
    // E7 must still appear once, with dayShift taken from this later one.
    setting(QStringLiteral("E7"), QStringLiteral("PE7"), true, QDate(2024, 5, 16));
    // Two posts of the department: two rows.
    post(QStringLiteral("PX"), QStringLiteral("D1"));
    // E10's only setting names PE10, yet the row for PX is expected too: a second holding is
    // listed without a setting of its own.
    db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES ('PX', 'E10', 0, ?)"),
              {QDate(2022, 1, 1)});

    const ViewerMonth m = may();
    QStringList listed;
    for (const auto& r : m.rows)
        listed << r.staffNo;
    // Staff numbers are ordered by their numeric part: E2 comes before E10, where a plain text
    // sort would put E10 first. E4, E5 and E6 are missing because their holding or setting does
    // not reach into May.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("E2"), QStringLiteral("E3"), QStringLiteral("E7"), QStringLiteral("E10"),
                                   QStringLiteral("E10")}));
    EXPECT_EQ(m.days, 31);
    EXPECT_TRUE(find(m, QStringLiteral("E7"))->dayShift);  // the latest setting of the month
}

TEST_F(ViewerTest, DayShiftStaffTakeTheFixedHoursAndTheCalendar)
{
    staff(QStringLiteral("E1"), true);
    // A stored night shift that must have no effect: for day shift staff the fixed hours win, so 2
    // May is still expected as day work.
    day(QStringLiteral("E1"), QStringLiteral("20240502"), QStringLiteral("20240502 22:00"), QStringLiteral("20240503 06:00"));
    ViewerMonth m = may();
    ASSERT_EQ(m.rows.size(), 1u);
    // No hours stored and no calendar: every day is day work from 09:00 to 17:00.
    EXPECT_EQ(m.rows[0].kinds[2], ViewerDayKind::DayWork);
    // 4 May 2024 is a Saturday. With no calendar saved, weekends are not worked out from the date,
    // so it counts as day work. The arrays are indexed by day of the month, so index 4 is the 4th.
    EXPECT_EQ(m.rows[0].kinds[4], ViewerDayKind::DayWork);
    EXPECT_EQ(m.rows[0].DayTimes[2], QStringLiteral("20240502 09:00\r\n20240502 17:00"));

    SaveDayShiftHours(db(), QTime(8, 30), QTime(17, 30));
    // Only the 1st and the 4th are marked; the 31st is left out and so stays a working day with
    // the new hours, as the last check shows.
    SaveHolidayMonth(db(), 2024, 5, {}, {{1, CalendarDay::Holiday}, {4, CalendarDay::Weekend}});
    m = may();
    // A holiday reads back as 2 and a weekend as 1, although both turn the day into Rest.
    EXPECT_EQ(m.holidays[1], 2);
    EXPECT_EQ(m.holidays[4], 1);
    EXPECT_EQ(m.rows[0].kinds[1], ViewerDayKind::Rest);
    EXPECT_TRUE(m.rows[0].DayTimes[1].isEmpty());
    EXPECT_EQ(m.rows[0].kinds[4], ViewerDayKind::Rest);
    EXPECT_EQ(m.rows[0].DayTimes[31], QStringLiteral("20240531 08:30\r\n20240531 17:30"));
}

TEST_F(ViewerTest, ScheduledStaffAreColouredFromTheirRows)
{
    staff(QStringLiteral("E1"), false);
    staff(QStringLiteral("E2"), false);
    // Each entry holds the stored row together with the colour and text expected for it. The text
    // is empty wherever the day counts as rest, even if the row has times, as on 7 May where the
    // rest flag overrides 08:00 to 17:00.
    const struct {
        const char* date;
        QVariant on, off;
        int rest;
        ViewerDayKind kind;
        const char* times;
    } rows[] = {
        {"20240501", QStringLiteral("20240501 08:00"), QStringLiteral("20240501 17:00"), 0, ViewerDayKind::DayWork,
         "20240501 08:00\r\n20240501 17:00"},
        {"20240505", QStringLiteral("20240505 22:00"), QStringLiteral("20240506 06:00"), 0, ViewerDayKind::NightWork,
         "20240505 22:00\r\n20240506 06:00"},
        {"20240507", QStringLiteral("20240507 08:00"), QStringLiteral("20240507 17:00"), 1, ViewerDayKind::Rest, ""},
        {"20240508", QVariant(), QVariant(), 1, ViewerDayKind::Rest, ""},
        {"20240509", QStringLiteral("20240509 08:00"), QVariant(), 0, ViewerDayKind::Rest, ""},
        // A short-form row is taken on its own day; an end before the start lies on the next one.
        {"20240510", QStringLiteral("20:00"), QStringLiteral("04:00"), 0, ViewerDayKind::NightWork,
         "20240510 20:00\r\n20240511 04:00"},
        // A short form with seconds; an impossible time is no work; a long start with a short end.
        {"20240512", QStringLiteral("08:00:00"), QStringLiteral("20240512 17:00"), 0, ViewerDayKind::DayWork,
         "20240512 08:00\r\n20240512 17:00"},
        {"20240513", QStringLiteral("20240513 25:00"), QStringLiteral("20240513 17:00"), 0, ViewerDayKind::Rest, ""},
        {"20240514", QStringLiteral("20240514 22:00"), QStringLiteral("06:00"), 0, ViewerDayKind::NightWork,
         "20240514 22:00\r\n20240515 06:00"},
    };
    for (const auto& r : rows)
        day(QStringLiteral("E1"), QString::fromUtf8(r.date), r.on, r.off, r.rest);
    // Lies just past the month. If it were read in, its day number 1 would collide with 1 May,
    // whose expected text is 20240501 08:00 to 17:00.
    day(QStringLiteral("E1"), QStringLiteral("20240601"), QStringLiteral("20240601 08:00"), QStringLiteral("20240601 17:00"));
    SaveHolidayMonth(db(), 2024, 5, {}, {{1, CalendarDay::Holiday}});  // the calendar leaves scheduled staff alone

    const ViewerMonth m = may();
    const ViewerMonthRecord* e1 = find(m, QStringLiteral("E1"));
    ASSERT_TRUE(e1);
    for (const auto& r : rows) {
        // The last two digits of the date are the array index: "20240512" gives 12.
        const int d = QString::fromUtf8(r.date).right(2).toInt();
        EXPECT_EQ(e1->kinds[static_cast<size_t>(d)], r.kind) << r.date;
        EXPECT_EQ(e1->DayTimes[static_cast<size_t>(d)], QString::fromUtf8(r.times)) << r.date;
    }
    EXPECT_EQ(e1->kinds[2], ViewerDayKind::Rest);  // a day without a row in a scheduled month
    // E2 is listed but has no schedule rows, which sets Unknown apart from the Rest given to E1's
    // empty days.
    const ViewerMonthRecord* e2 = find(m, QStringLiteral("E2"));
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(e2->kinds[static_cast<size_t>(d)], ViewerDayKind::Unknown);  // no row in the month at all
}

TEST_F(ViewerTest, PunchMarksCountClockPunchesOnly)
{
    staff(QStringLiteral("E1"), false);
    staff(QStringLiteral("E2"), false);
    punch(QStringLiteral("E1"), QDateTime(QDate(2024, 5, 3), QTime(8, 1)));
    punch(QStringLiteral("E1"), QDateTime(QDate(2024, 5, 3), QTime(17, 2)));
    // The last minute of May counts and the next punch, at midnight on 1 June, does not: the two
    // pin the upper edge of the month.
    punch(QStringLiteral("E1"), QDateTime(QDate(2024, 5, 31), QTime(23, 59)));
    punch(QStringLiteral("E1"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    punch(QStringLiteral("E2"), QDateTime(QDate(2024, 5, 4), QTime(0, 0)), QStringLiteral("事假"));  // a hand entry
    const ViewerMonth m = may();
    const ViewerMonthRecord* e1 = find(m, QStringLiteral("E1"));
    std::vector<int> marked;
    for (int d = 1; d <= 31; ++d)
        if (e1->punched[static_cast<size_t>(d)])
            marked.push_back(d);
    // The two punches on 3 May give a single mark, since `punched` is a flag for the day and not a
    // count.
    EXPECT_EQ(marked, (std::vector<int>{3, 31}));
    for (int d = 1; d <= 31; ++d)
        EXPECT_FALSE(find(m, QStringLiteral("E2"))->punched[static_cast<size_t>(d)]);
}

TEST_F(ViewerTest, TheOrderFollowsTheOption)
{
    // Category 00 sorts ahead of the 01 that staff() gives its posts. Moving PE11 into it should
    // lift E11 from last place to first once the order is by category.
    db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('00', '一般')"));
    staff(QStringLiteral("E9"), false);
    staff(QStringLiteral("E10"), false);
    staff(QStringLiteral("E11"), false);
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 岗位类别代号 = '00' WHERE 岗位代号 = 'PE11'"));
    auto order = [](const ViewerMonth& m) {
        QStringList out;
        for (const auto& r : m.rows)
            out << r.staffNo;
        return out;
    };
    EXPECT_EQ(order(may()), (QStringList{QStringLiteral("E9"), QStringLiteral("E10"), QStringLiteral("E11")}));
    // Only the first place is checked; the order of E9 and E10 within category 01 is left open
    // here.
    EXPECT_EQ(order(may(ViewerOrder::PostCategory)).first(), QStringLiteral("E11"));
}

// A plain TEST without the database fixture, because DayPanelPunchDates works only on the values
// passed to it.
TEST(DayPanelTest, PunchDatesFollowActualTimesElseTheScheduleElseTheClickedDay)
{
    const QDate clicked(2024, 5, 5);
    auto result = [](const char* start, const char* end) {
        ViewerDayResult r;
        r.actualStart = QString::fromUtf8(start);
        r.actualEnd = QString::fromUtf8(end);
        return r;
    };
    // Each end of the range is settled on its own. In the third case the actual start gives 5 May,
    // while the end is 无 and falls back to the scheduled 6 May. In the last, 休息 holds no date, so
    // the first day is the clicked one, while the actual end still gives 6 May.
    const struct {
        const char* start;
        const char* end;
        ViewerDayResult result;
        QDate first, last;
    } cases[] = {
        {"20240505 22:00", "20240506 06:00", result("无", "无"), clicked, QDate(2024, 5, 6)},
        {"20240505 22:00", "20240506 06:00", result("20240504 21:55", "20240505 05:58"), QDate(2024, 5, 4), clicked},
        {"20240505 22:00", "20240506 06:00", result("20240505 21:55", "无"), clicked, QDate(2024, 5, 6)},
        {"未排版", "", result("无", "无"), clicked, clicked},
        {"休息", "", result("无", "20240506 01:00"), clicked, QDate(2024, 5, 6)},
    };
    for (const auto& c : cases) {
        const PunchDates d = DayPanelPunchDates(QString::fromUtf8(c.start), QString::fromUtf8(c.end), c.result, clicked);
        EXPECT_EQ(d.first, c.first) << c.start << " " << c.result.actualStart.toStdString();
        EXPECT_EQ(d.last, c.last) << c.start << " " << c.result.actualEnd.toStdString();
    }
}

TEST_F(ViewerTest, TheDayPanelShowsTheResultItsItemsAndThePunchesOfBothDates)
{
    db().exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别) VALUES ('C1', '假期')"));
    db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('yb', '夜班补贴', '天', 'C1')"));
    db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('10', '事假', '天', 'C1')"));
    // Its category CX has no row in 考勤类别, so looking up code 11 is expected to give an empty name.
    db().exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES ('11', '无类别', '天', 'CX')"));
    const auto items = LoadViewerItems(db());
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(ViewerItemName(items, QStringLiteral("YB")), QStringLiteral("是否夜班"));  // the fixed codes come first
    EXPECT_EQ(ViewerItemName(items, QStringLiteral("00")), QStringLiteral("正常"));
    EXPECT_EQ(ViewerItemName(items, QStringLiteral("11")), QString());

    const QDate day(2024, 5, 5);
    // Asked before any match row exists, so that `found` is shown to separate a day without a
    // result from one with empty fields.
    EXPECT_FALSE(LoadViewerDayResult(db(), QStringLiteral("E1"), day, items).found);
    // Only the actual start is written. The missing end must come back as 无, the same word that
    // the punch date cases above treat as no time.
    const qint64 id = db().insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 匹配情况, 实际上班) VALUES ('E1', ?, '迟到', ?)"),
                                  {day, QDateTime(day, QTime(22, 5))});
    db().exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 情况说明) VALUES (?, 'YB', 1, NULL)"), {id});
    // Code 99 was not inserted into 考勤项目 here, so its name 签发调休单 comes from the fixed codes. The
    // NULL quantity must show as an empty string, not as 0.
    db().exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 情况说明) VALUES (?, '99', NULL, '补')"), {id});
    const ViewerDayResult r = LoadViewerDayResult(db(), QStringLiteral("E1"), day, items);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.actualStart, QStringLiteral("20240505 22:05"));
    EXPECT_EQ(r.actualEnd, QStringLiteral("无"));
    EXPECT_EQ(r.remark, QStringLiteral("迟到"));
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].item, QStringLiteral("是否夜班"));
    EXPECT_EQ(r.lines[0].quantity, QStringLiteral("1"));
    EXPECT_EQ(r.lines[1].item, QStringLiteral("签发调休单"));
    EXPECT_EQ(r.lines[1].quantity, QString());
    EXPECT_EQ(r.lines[1].note, QStringLiteral("补"));

    // The later punch is stored first, so finding 21:58 of 5 May at the front of the result below
    // shows that punches are ordered by time and not by insertion.
    punch(QStringLiteral("E1"), QDateTime(QDate(2024, 5, 6), QTime(6, 1)));
    punch(QStringLiteral("E1"), QDateTime(day, QTime(21, 58)));
    punch(QStringLiteral("E1"), QDateTime(day, QTime(21, 58, 40)));  // the same minute
    punch(QStringLiteral("E1"), QDateTime(QDate(2024, 5, 7), QTime(6, 1)));
    // Three punches lie on these two dates, but 21:58:00 and 21:58:40 fall in one minute and
    // merge, which leaves two. The punch on 7 May is outside the dates asked for.
    const PunchTimes both = PunchesOnDates(db(), QStringLiteral("E1"), {day, QDate(2024, 5, 6)});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], QDateTime(day, QTime(21, 58)));
    // Naming the same date twice must not list its punches twice; this is what happens when a
    // shift starts and ends on one day.
    EXPECT_EQ(PunchesOnDates(db(), QStringLiteral("E1"), {day, day}).size(), 1u);
    EXPECT_EQ(PunchesOnDates(db(), QStringLiteral("E1"), {day, QDate(2024, 5, 7)}).size(), 2u);  // not the day between
}

TEST_F(ViewerTest, TheMonthWindowShowsFourPunchesAndMore)
{
    // Built by hand instead of loaded: MonthWindowLines takes the schedule text from this record
    // and reads the punches from the database by staff number.
    ViewerMonthRecord rec;
    rec.staffNo = QStringLiteral("E1");
    rec.DayTimes[2] = QStringLiteral("20240502 08:00\r\n20240502 17:00");
    // Five punches, 08:00 to 12:00, are one more than the four columns hold; the next loop stores
    // exactly four on 3 May to test the limit from the other side.
    for (int i = 0; i < 5; ++i)
        punch(QStringLiteral("E1"), QDateTime(QDate(2024, 5, 2), QTime(8 + i, 0)));
    for (int i = 0; i < 4; ++i)
        punch(QStringLiteral("E1"), QDateTime(QDate(2024, 5, 3), QTime(8 + i, 30)));
    const auto lines = MonthWindowLines(db(), rec, 2024, 2 + 3);
    ASSERT_EQ(lines.size(), 31u);
    // The lines count from 0 while DayTimes is indexed by day, so lines[1] is the 2nd and shows
    // DayTimes[2].
    EXPECT_EQ(lines[1].day, QStringLiteral("02"));
    // The line break between start and end in the stored text is shown as " - " in this window.
    EXPECT_EQ(lines[1].schedule, QStringLiteral("20240502 08:00 - 20240502 17:00"));
    EXPECT_EQ(lines[1].first[3], QStringLiteral("11:00"));
    EXPECT_EQ(lines[1].more, QStringLiteral("更多"));
    // Holds the full list, including the four punches already shown in the columns, each preceded
    // by "[]".
    EXPECT_EQ(lines[1].all, QStringLiteral("[]08:00[]09:00[]10:00[]11:00[]12:00"));
    EXPECT_EQ(lines[2].first[3], QStringLiteral("11:30"));
    EXPECT_TRUE(lines[2].more.isEmpty());
    // 2024 is a leap year, so February gives 29 lines; the number of lines follows the month asked
    // for and not the record.
    EXPECT_EQ(MonthWindowLines(db(), rec, 2024, 2).size(), 29u);
}

} // namespace
