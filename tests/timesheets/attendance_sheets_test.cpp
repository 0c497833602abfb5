#include "sheet_fixture.h"

#include "timesheets/DayResults.h"
#include "timesheets/DaySettlement.h"
#include "timesheets/HoursSheet.h"
#include "platform/AppError.h"
#include "platform/GuardedWrites.h"
#include "platform/SchemaLoader.h"

#include <algorithm>
#include <functional>

namespace {

class AttendanceSheetsTest : public SheetTest {
protected:
    // A unit with March's calendar, the standard items and 甲 (A) and 乙 (B) as members on D1/P1.
    qint64 marchUnitWithAAndB()
    {
        const qint64 k = unit();
        marchCalendar();
        standardItems();
        org(QStringLiteral("D1"), QStringLiteral("P1"));
        person(QStringLiteral("A"), QStringLiteral("甲"));
        person(QStringLiteral("B"), QStringLiteral("乙"));
        member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
        member(k, QStringLiteral("B"), QStringLiteral("D1"), QStringLiteral("P1"), {});
        return k;
    }
    // March 2024: weekends 2, 3, 9, 10, a public holiday on the 8th: 31 - 5 = 26 working days.
    void marchCalendar()
    {
        for (int d : {2, 3, 9, 10})
            holiday(202403, d);
        holiday(202403, 8, QStringLiteral("国定假日"));
    }
    // A: three day shifts and one night shift, plus a shift on the public holiday and a rest row.
    void exampleSchedule(const QString& staffNo)
    {
        for (int d : {4, 5, 6})
            shift(staffNo, QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
        shift(staffNo, QDate(2024, 3, 7), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
        shift(staffNo, QDate(2024, 3, 8), QStringLiteral("08:00"), QStringLiteral("17:00"));
        db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 休假) VALUES (?, '20240311', 1)"), {staffNo});
    }
    // Group K2, also kept by department D1 with the clerk post P1.
    qint64 secondUnit()
    {
        const qint64 id = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                                     "开始日期, 考勤截止日期) VALUES ('K2', '二组', 'D1', '一部', ?, 0)"),
                                      {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)"), {id, QDate(2020, 1, 1)});
        return id;
    }
    // The lines as the saving screen holds them stored, field by field, against a read of what is stored.
    void expectHeldAsStored(const AttendanceSheet& s)
    {
        const auto byId = [](std::vector<SheetLineFigures> lines) {
            std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.lineId < b.lineId; });
            return lines;
        };
        const std::vector<SheetLineFigures> held = byId(s.asStored);
        const std::vector<SheetLineFigures> stored = byId(ReadStoredLineFigures(db(), s.sheetNumber));
        ASSERT_EQ(held.size(), stored.size());
        ASSERT_EQ(held.size(), s.lines.size());
        for (size_t i = 0; i < stored.size(); ++i) {
            const SheetLineFigures& a = held[i];
            const SheetLineFigures& b = stored[i];
            SCOPED_TRACE(b.staffNo.toStdString());
            EXPECT_EQ(a.lineId, b.lineId);
            EXPECT_EQ(a.memberId, b.memberId);
            EXPECT_EQ(a.staffNo, b.staffNo);
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.postName, b.postName);
            EXPECT_EQ(a.countsHours, b.countsHours);
            EXPECT_NEAR(a.standard, b.standard, 1e-9);
            EXPECT_NEAR(a.attendance, b.attendance, 1e-9);
            EXPECT_NEAR(a.nights, b.nights, 1e-9);
            ASSERT_EQ(a.items.size(), b.items.size());
            for (const auto& [code, q] : b.items) {
                ASSERT_TRUE(a.items.count(code)) << code.toStdString();
                EXPECT_NEAR(a.items.at(code), q, 1e-9) << code.toStdString();
            }
        }
    }
};

TEST_F(AttendanceSheetsTest, ANewSheetTakesItsFiguresFromTheScheduleOrTheCalendar)
{
    const qint64 k = unit();
    marchCalendar();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    org(QStringLiteral("D1"), QStringLiteral("P2"));
    struct Case {
        const char* staffNo;
        bool dayShift;
        bool hours;
        double standard;
        bool schedule;
        QVariant end;
    };
    const Case cases[] = {
        {"A", false, false, 0, true, {}},           // 4 days, 1 night
        {"H", false, true, 176, true, {}},          // 3 x 8 + 11 = 35 hours, 1 night
        {"N", false, false, 0, false, {}},          // no schedule: the calendar's 26 days
        {"F", true, false, 0, true, {}},            // day shift: the calendar, whatever the schedule says
        {"FH", true, true, 174, false, {}},         // 26 x 8 - 26 x 1 = 182
        {"E", false, false, 0, true, QDate(2024, 2, 29)},  // ended in the month before: left out
        {"M", false, false, 0, true, QDate(2024, 3, 10)},  // ended inside the month: in
    };
    for (const Case& c : cases) {
        const QString no = QString::fromUtf8(c.staffNo);
        person(no, QStringLiteral("员工") + no, no == QStringLiteral("A") ? QVariant(QStringLiteral("CARD-A")) : QVariant());
        Member m;
        m.dayShift = c.dayShift;
        m.hours = c.hours;
        m.standard = c.standard;
        m.end = c.end;
        member(k, no, QStringLiteral("D1"), QStringLiteral("P1"), m);
        if (c.schedule)
            exampleSchedule(no);
    }
    // A second post of A in the group gives a second line.
    Member second;
    second.kind = QStringLiteral("兼职岗位");
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P2"), second);

    breakOf(1);
    const AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    EXPECT_EQ(s.state, kSheetNew);
    EXPECT_EQ(s.period.first, QDate(2024, 3, 1));
    EXPECT_EQ(s.period.last, QDate(2024, 3, 31));
    ASSERT_EQ(s.lines.size(), 7u);
    EXPECT_EQ(lineOf(s, QStringLiteral("E")), nullptr);
    // By staff number: length, then text.
    QStringList order;
    for (const SheetLine& l : s.lines)
        order << l.staffNo;
    EXPECT_EQ(order, (QStringList{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("F"), QStringLiteral("H"),
                                  QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("FH")}));

    const SheetLine* a = lineOf(s, QStringLiteral("A"), QStringLiteral("P1"));
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(a->standardColumn(), 4);
    EXPECT_DOUBLE_EQ(a->attendance(), 4);
    EXPECT_DOUBLE_EQ(a->nightColumn(), 1);
    EXPECT_TRUE(a->scheduled);
    EXPECT_EQ(a->cardNo, QStringLiteral("CARD-A"));
    EXPECT_EQ(a->deptName, QStringLiteral("D1部")) << "line breaks are removed from the department name";
    EXPECT_EQ(a->postName, QStringLiteral("P1岗"));
    ASSERT_EQ(a->days.size(), 31u);
    EXPECT_TRUE(a->days[6].nightShift);

    const SheetLine* h = lineOf(s, QStringLiteral("H"));
    EXPECT_DOUBLE_EQ(h->standardColumn(), 176);
    EXPECT_DOUBLE_EQ(h->attendance(), 35);
    EXPECT_DOUBLE_EQ(h->lineBaseHours, 35);
    EXPECT_DOUBLE_EQ(h->nightColumn(), 1);

    for (const char* calendar : {"N", "F"}) {
        const SheetLine* l = lineOf(s, QString::fromUtf8(calendar));
        EXPECT_DOUBLE_EQ(l->attendance(), 26) << calendar;
        EXPECT_DOUBLE_EQ(l->nightColumn(), 0) << calendar;
        EXPECT_FALSE(l->scheduled) << calendar;
    }
    const SheetLine* fh = lineOf(s, QStringLiteral("FH"));
    EXPECT_DOUBLE_EQ(fh->standardColumn(), 174);
    EXPECT_DOUBLE_EQ(fh->attendance(), 182);
    EXPECT_FALSE(fh->scheduled);
    // A calendar line's month records come from the day-shift hours, not from the schedule.
    EXPECT_FALSE(lineOf(s, QStringLiteral("F"))->days[6].nightShift);
}

TEST_F(AttendanceSheetsTest, ALinesDaysAreThoseItsPersonWasEmployedAndAMember)
{
    const qint64 k = unit();
    marchCalendar();  // working days: 26, those of 1-20 are 15, of 11-31 21, of 6-31 23
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    struct Case {
        const char* staffNo;
        QVariant hired;
        QVariant left;
        QDate start;
        QVariant end;
        bool dayShift;
        bool schedule;            // exampleSchedule: 4-7 and the public holiday 8th
        double standard;          // 排班天数; -1: no line
        int firstDay, lastDay;    // the days not greyed
    };
    const Case cases[] = {
        // Resigned on the 20th, membership ended the same day, or left open by the clerk.
        {"L", QDate(2020, 1, 1), QDate(2024, 3, 20), QDate(2024, 1, 1), QDate(2024, 3, 20), false, false, 15, 1, 20},
        {"R", QDate(2020, 1, 1), QDate(2024, 3, 20), QDate(2024, 1, 1), {}, false, false, 15, 1, 20},
        // Hired on the 11th under a membership dated before.
        {"H", QDate(2024, 3, 11), {}, QDate(2024, 1, 1), {}, false, false, 21, 11, 31},
        // Hired next month, the membership typed in March: not on March's sheet.
        {"J", QDate(2024, 4, 2), {}, QDate(2024, 3, 25), {}, false, false, -1, 0, 0},
        // A day-shift member from the 6th.
        {"S", QDate(2020, 1, 1), {}, QDate(2024, 3, 6), {}, true, false, 23, 6, 31},
        // Scheduled, membership ended on the 5th: the 4th and 5th of his shifts count.
        {"P", QDate(2020, 1, 1), {}, QDate(2024, 1, 1), QDate(2024, 3, 5), false, true, 2, 1, 5},
    };
    for (const Case& c : cases) {
        const QString no = QString::fromUtf8(c.staffNo);
        person(no, QStringLiteral("员工") + no);
        db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ?, 离职日期 = ? WHERE 工号 = ?"), {c.hired, c.left, no});
        Member m;
        m.start = c.start;
        m.end = c.end;
        m.dayShift = c.dayShift;
        member(k, no, QStringLiteral("D1"), QStringLiteral("P1"), m);
        if (c.schedule)
            exampleSchedule(no);
    }

    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    for (const Case& c : cases) {
        const QString no = QString::fromUtf8(c.staffNo);
        const SheetLine* l = lineOf(s, no);
        if (c.standard < 0) {
            EXPECT_EQ(l, nullptr) << c.staffNo;
            continue;
        }
        ASSERT_NE(l, nullptr) << c.staffNo;
        EXPECT_DOUBLE_EQ(l->standardColumn(), c.standard) << c.staffNo;
        EXPECT_DOUBLE_EQ(l->attendance(), c.standard) << c.staffNo;
        for (const DayRecord& d : l->days) {
            const bool his = d.date.day() >= c.firstDay && d.date.day() <= c.lastDay;
            EXPECT_EQ(d.outsideRange, !his) << c.staffNo << " " << d.date.day();
            if (!his) {
                EXPECT_FALSE(d.hasShift || d.scheduled()) << c.staffNo << " " << d.date.day();
            }
        }
    }

    // Matching at April's start writes a result for each of a person's own days only, never one outside.
    ASSERT_EQ(RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, QDate(2024, 4, 1)).employees, 5);
    for (const Case& c : cases) {
        if (c.standard < 0)
            continue;
        const QString no = QString::fromUtf8(c.staffNo);
        const auto r = db().row(QStringLiteral("SELECT MIN(考勤日期) AS f, MAX(考勤日期) AS l, COUNT(*) AS n FROM 考勤机数据匹配信息 "
                                               "WHERE 工号 = ?"),
                                {no});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->date(u"f"), QDate(2024, 3, c.firstDay)) << c.staffNo;
        EXPECT_EQ(r->date(u"l"), QDate(2024, 3, c.lastDay)) << c.staffNo;
        EXPECT_EQ(r->integer(u"n"), c.lastDay - c.firstDay + 1) << c.staffNo;
        for (const DayRecord& d : lineOf(s, no)->days) {
            if (d.outsideRange) {
                EXPECT_NE(d.status, kDayAbsent) << c.staffNo << " " << d.date.day();
            }
        }
    }
    // An item settled on a day outside a person's range counts on no line; inside it counts.
    settled(QStringLiteral("H"), QDate(2024, 3, 4), QStringLiteral("SJ"), 8);
    settled(QStringLiteral("H"), QDate(2024, 3, 12), QStringLiteral("SJ"), 8);
    RecomputeAllLines(db(), s);
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("H"))->attendance(), 20);

    // Saved and opened again, the sheet shows the same ranges.
    SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);
    const AttendanceSheet opened = OpenAttendanceSheet(db(), s.sheetId, false);
    for (const Case& c : cases) {
        const SheetLine* l = lineOf(opened, QString::fromUtf8(c.staffNo));
        if (!l)
            continue;
        for (const DayRecord& d : l->days)
            EXPECT_EQ(d.outsideRange, d.date.day() < c.firstDay || d.date.day() > c.lastDay) << c.staffNo << " " << d.date.day();
    }
}

TEST_F(AttendanceSheetsTest, ScheduledFiguresFollowTheWorkedExample)
{
    exampleSchedule(QStringLiteral("A"));
    const AttendancePeriod march{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    int nights = -1;
    EXPECT_EQ(获取工作天数(db(), QStringLiteral("A"), march, {}, nights), 5);
    EXPECT_EQ(nights, 1);
    // The public holiday's shift is left out.
    const std::set<QDate> publicDays{QDate(2024, 3, 8)};
    EXPECT_EQ(获取工作天数(db(), QStringLiteral("A"), march, publicDays, nights), 4);
    EXPECT_FLOAT_EQ(获取工作工时(db(), QStringLiteral("A"), march, publicDays, 1, nights), 35);
    EXPECT_EQ(nights, 1);
    EXPECT_EQ(获取工作天数(db(), QStringLiteral("X"), march, publicDays, nights), 0);
    EXPECT_EQ(nights, 0);
}

TEST_F(AttendanceSheetsTest, ACutOffPeriodAcrossTheYearEnd)
{
    const qint64 k = unit();
    db().exec(QStringLiteral("UPDATE 考勤部门设置 SET 考勤截止日期 = 25 WHERE 考勤ID = ?"), {k});
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    person(QStringLiteral("N"), QStringLiteral("乙"));
    Member before;  // members since before the period
    before.start = QDate(2023, 1, 1);
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), before);
    member(k, QStringLiteral("N"), QStringLiteral("D1"), QStringLiteral("P1"), before);
    holiday(202312, 30);
    holiday(202312, 31);
    holiday(202401, 1, QStringLiteral("国定假日"));
    holiday(202312, 24);  // outside the period
    shift(QStringLiteral("A"), QDate(2023, 12, 25), QStringLiteral("08:00"), QStringLiteral("17:00"));  // before it
    shift(QStringLiteral("A"), QDate(2023, 12, 26), QStringLiteral("08:00"), QStringLiteral("17:00"));
    shift(QStringLiteral("A"), QDate(2024, 1, 25), QStringLiteral("08:00"), QStringLiteral("17:00"));
    shift(QStringLiteral("A"), QDate(2024, 1, 26), QStringLiteral("08:00"), QStringLiteral("17:00"));  // after it
    settled(QStringLiteral("N"), QDate(2023, 12, 26), QStringLiteral("YB"), 1);
    settled(QStringLiteral("N"), QDate(2023, 12, 25), QStringLiteral("YB"), 1);

    const AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 1, false);
    EXPECT_EQ(s.period.first, QDate(2023, 12, 26));
    EXPECT_EQ(s.period.last, QDate(2024, 1, 25));
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("A"))->attendance(), 2);
    // 31 days less the three non-working days inside the period.
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("N"))->attendance(), 28);
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("N"))->nightColumn(), 1);
    EXPECT_EQ(lineOf(s, QStringLiteral("A"))->days.front().date, QDate(2023, 12, 26));
}

TEST_F(AttendanceSheetsTest, AMonthWithoutHolidayRowsBuildsNothing)
{
    const qint64 k = unit();
    EXPECT_EQ(messageOf([&] { BuildMonthSheet(db(), k, 2024, 3, false); }),
              QStringLiteral("未设置2024年03月的节假日，请设置"));
}

TEST_F(AttendanceSheetsTest, DeductionsByUnitAndKindOfLine)
{
    struct Case {
        double total;
        const char* unit;
        bool hoursLine;
        double deducted;
    };
    const Case cases[] = {
        {45, "分钟", false, 0.1}, {3, "小时", false, 0.4}, {3, "半天", false, 1.5}, {2, "天数", false, 2},
        {2, "次数", false, 2},    {0.25, "", false, 0.25}, {45, "分钟", true, 0.8}, {2.25, "天数", true, 18}, {3, "小时", true, 3}, {1, "半天", true, 4},
        {-3, "小时", false, -0.4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ItemDeduction(c.total, QString::fromUtf8(c.unit), c.hoursLine), c.deducted, 1e-9)
            << c.total << ' ' << c.unit << ' ' << c.hoursLine;
}

TEST_F(AttendanceSheetsTest, MonthTotalsFromTheSettledDays)
{
    const qint64 k = unit();
    marchCalendar();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    org(QStringLiteral("D1"), QStringLiteral("P2"));
    struct Case {
        const char* staffNo;
        bool hours;
        const char* code;
        double quantity;
        double attendance;  // from 26 days, or from 176 scheduled hours on the hours line
        const char* column;
        double shown;
    };
    const Case cases[] = {
        {"B1", false, "MM", 45, 25.9, "MM", 45},
        {"B2", false, "SJ", 3, 25.6, "SJ", 3},
        {"B3", true, "MM", 45, 175.2, "MM", 45},  // 45 minutes are 0.8 hours
        {"B4", false, "GX", 2, 24, nullptr, 0},
        {"B5", true, "GX", 2, 160, nullptr, 0},
        {"B6", false, "CD", 2, 26, "CD", 2},
        {"B7", false, "00", 1, 26, nullptr, 0},
        {"B8", false, "99", 1, 26, nullptr, 0},
        {"B9", false, "DD", 4, 26, nullptr, 0},
        {"B10", false, "ZZ", 4, 26, nullptr, 0},  // an item without a column
    };
    for (const Case& c : cases) {
        const QString no = QString::fromUtf8(c.staffNo);
        person(no, no);
        Member m;
        m.hours = c.hours;
        member(k, no, QStringLiteral("D1"), QStringLiteral("P1"), m);
        if (c.hours)  // 22 shifts of 9 hours less the break: 176
            for (int d = 11; d <= 31; ++d)
                shift(no, QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
        if (c.hours)
            shift(no, QDate(2024, 3, 1), QStringLiteral("08:00"), QStringLiteral("17:00"));
        settled(no, QDate(2024, 3, 4), QString::fromUtf8(c.code), c.quantity);
        settled(no, QDate(2024, 4, 1), QString::fromUtf8(c.code), 100);  // after the period
    }
    breakOf(1);
    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    for (int run = 0; run < 2; ++run) {
        for (const Case& c : cases) {
            const SheetLine* l = lineOf(s, QString::fromUtf8(c.staffNo));
            ASSERT_NE(l, nullptr);
            EXPECT_NEAR(l->attendance(), c.attendance, 1e-9) << c.staffNo << " run " << run;
            if (c.column) {
                EXPECT_DOUBLE_EQ(l->quantities.items.at(QString::fromUtf8(c.column)), c.shown) << c.staffNo;
            } else {
                EXPECT_TRUE(l->quantities.items.empty()) << c.staffNo;
            }
        }
        RecomputeAllLines(db(), s);
    }
    for (int li = 0; li < static_cast<int>(s.lines.size()); ++li) {
        const double before = s.lines[static_cast<size_t>(li)].attendance();
        RecomputeLine(db(), s, li);
        EXPECT_DOUBLE_EQ(s.lines[static_cast<size_t>(li)].attendance(), before) << "one line alone agrees";
    }

    // The cell editor's recalculation is the same one: typing the totals again changes nothing, and a
    // new quantity deducts by its unit, public leave still counted.
    SheetLine& gx = s.lines[static_cast<size_t>(lineOf(s, QStringLiteral("B4")) - s.lines.data())];
    gx.quantities.items[QStringLiteral("SJ")] = 3;
    gx.quantities.items[QStringLiteral("CD")] = 5;
    RecalculateAttendance(s, gx);
    EXPECT_NEAR(gx.attendance(), 26 - 2 - 0.4, 1e-9);
}

TEST_F(AttendanceSheetsTest, ADayItemCountsOnTheLineOfTheMembershipInForceThatDay)
{
    const qint64 k = unit();
    marchCalendar();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    org(QStringLiteral("D1"), QStringLiteral("P2"));
    org(QStringLiteral("D1"), QStringLiteral("P3"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    // P1 until the 15th, P2 from the 16th, and a second post P3 all month.
    Member first;
    first.end = QDate(2024, 3, 15);
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), first);
    Member then;
    then.start = QDate(2024, 3, 16);
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P2"), then);
    Member side;
    side.kind = QStringLiteral("兼职岗位");
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P3"), side);
    settled(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("SJ"), 8);
    settled(QStringLiteral("A"), QDate(2024, 3, 20), QStringLiteral("SJ"), 4);

    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("A"), QStringLiteral("P1"))->quantities.items.at(QStringLiteral("SJ")), 8);
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("A"), QStringLiteral("P2"))->quantities.items.at(QStringLiteral("SJ")), 4);
    EXPECT_TRUE(lineOf(s, QStringLiteral("A"), QStringLiteral("P3"))->quantities.items.empty());
    // Each line's standard days are the days its membership covers, less the non-working ones (2, 3, 8, 9,
    // 10): P1 the 1st-15th, 10 days less SJ 8 hours (1 day) = 9; P2 the 16th-31st, 16 days less 4 hours
    // (half a day) = 15.5; the second post P3 all month, 26.
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("A"), QStringLiteral("P1"))->attendance(), 9);
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("A"), QStringLiteral("P2"))->attendance(), 15.5);
    EXPECT_DOUBLE_EQ(lineOf(s, QStringLiteral("A"), QStringLiteral("P3"))->attendance(), 26);
}

// The month's totals of every kind of line: an employee whose one line holds the whole month, one who
// joined in it, one who moved between posts in it (items on both sides of the move), one with a second
// post beside his main one. Codes in another case add to their column, codes of nothing to nothing, and
// each line's totals are those of its days read one by one.
TEST_F(AttendanceSheetsTest, EveryKindOfLineTotalsItsOwnDaysItems)
{
    const qint64 k = unit();
    marchCalendar();
    standardItems();
    for (const char* post : {"P1", "P2", "P3"})
        org(QStringLiteral("D1"), QString::fromUtf8(post));
    const auto add = [&](const char* no, int day, const char* code, double quantity) {
        settled(QString::fromUtf8(no), QDate(2024, 3, day), QString::fromUtf8(code), quantity);
    };
    for (const char* no : {"W", "N", "A", "S"})
        person(QString::fromUtf8(no), QString::fromUtf8(no));
    member(k, QStringLiteral("W"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    Member joined;
    joined.start = QDate(2024, 3, 11);
    member(k, QStringLiteral("N"), QStringLiteral("D1"), QStringLiteral("P1"), joined);
    Member before, after;
    before.end = QDate(2024, 3, 15);
    after.start = QDate(2024, 3, 16);
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), before);
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P2"), after);
    Member side;
    side.kind = QStringLiteral("兼职岗位");
    member(k, QStringLiteral("S"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    member(k, QStringLiteral("S"), QStringLiteral("D1"), QStringLiteral("P3"), side);
    for (int d : {4, 5, 6})
        add("W", d, "SJ", 0.1);
    add("W", 7, "sj", 0.25);
    add("W", 11, "YB", 1);
    add("W", 12, "yb", 1);
    add("W", 13, "GX", 1);
    add("W", 14, "CD", 2);
    for (const char* nothing : {"00", "99", "DD", "dd"})
        add("W", 18, nothing, 5);
    add("N", 4, "SJ", 8);  // before he joined: not his day on this sheet
    add("N", 12, "SJ", 4);
    add("A", 4, "SJ", 8);
    add("A", 15, "SJ", 2);
    add("A", 15, "CD", 1);
    add("A", 16, "SJ", 4);
    add("A", 20, "MM", 30);
    add("A", 20, "CD", 3);
    add("A", 21, "YB", 1);
    add("S", 5, "SJ", 3);
    add("S", 6, "MM", 60);

    struct Case {
        const char* staffNo;
        const char* post;
        std::map<QString, double> items;
        double nights;
        bool nightItems;
        double publicLeave;
        double attendance;
    };
    const Case cases[] = {
        {"W", "P1", {{"SJ", 0.55}, {"CD", 2}}, 2, true, 1, 26 - 1 - 0.1},
        {"N", "P1", {{"SJ", 4}}, 0, false, 0, 21 - 0.5},  // the 11th to the 31st, all working days
        {"A", "P1", {{"SJ", 10}, {"CD", 1}}, 0, false, 0, 10 - 1.3},
        {"A", "P2", {{"SJ", 4}, {"MM", 30}, {"CD", 3}}, 1, true, 0, 16 - 0.5 - 0.1},
        {"S", "P1", {{"SJ", 3}, {"MM", 60}}, 0, false, 0, 26 - 0.4 - 0.1},
        {"S", "P3", {}, 0, false, 0, 26},
    };
    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    ASSERT_EQ(s.lines.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.staffNo) + " " + c.post);
        const SheetLine* l = lineOf(s, QString::fromUtf8(c.staffNo), QString::fromUtf8(c.post));
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->quantities.items.size(), c.items.size());
        for (const auto& [code, total] : c.items)
            EXPECT_NEAR(l->quantities.items.at(code), total, 1e-9) << code.toStdString();
        EXPECT_DOUBLE_EQ(l->quantities.nightShifts, c.nights);
        EXPECT_EQ(l->quantities.hasNightItems, c.nightItems);
        EXPECT_DOUBLE_EQ(l->quantities.publicLeave, c.publicLeave);
        EXPECT_NEAR(l->attendance(), c.attendance, 1e-9);
    }
    // Each line recomputed alone, from its days' items one by one, has the same totals.
    for (int li = 0; li < static_cast<int>(s.lines.size()); ++li) {
        const LineQuantities built = s.lines[static_cast<size_t>(li)].quantities;
        RecomputeLine(db(), s, li);
        const LineQuantities& alone = s.lines[static_cast<size_t>(li)].quantities;
        ASSERT_EQ(alone.items.size(), built.items.size()) << s.lines[static_cast<size_t>(li)].staffNo.toStdString();
        for (const auto& [code, total] : built.items)
            EXPECT_DOUBLE_EQ(alone.items.at(code), total) << code.toStdString();
        EXPECT_DOUBLE_EQ(alone.nightShifts, built.nightShifts);
        EXPECT_EQ(alone.hasNightItems, built.hasNightItems);
        EXPECT_DOUBLE_EQ(alone.publicLeave, built.publicLeave);
        EXPECT_DOUBLE_EQ(alone.deduction, built.deduction);
    }
}

TEST_F(AttendanceSheetsTest, AnEmployeeWhoChangesUnitHasEachStandardDayCountedOnce)
{
    const qint64 k1 = unit();
    const qint64 k2 = secondUnit();
    marchCalendar();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    org(QStringLiteral("D1"), QStringLiteral("P2"));
    Member first;
    first.end = QDate(2024, 3, 15);
    Member then;
    then.start = QDate(2024, 3, 16);
    // A works to a schedule, B to the calendar; both leave K1 after the 15th for K2.
    for (const char* no : {"A", "B"}) {
        person(QString::fromUtf8(no), QString::fromUtf8(no));
        member(k1, QString::fromUtf8(no), QStringLiteral("D1"), QStringLiteral("P1"), first);
        member(k2, QString::fromUtf8(no), QStringLiteral("D1"), QStringLiteral("P2"), then);
    }
    for (int d : {4, 5, 6, 18, 19, 20, 21})
        shift(QStringLiteral("A"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
    shift(QStringLiteral("A"), QDate(2024, 3, 7), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    shift(QStringLiteral("A"), QDate(2024, 3, 8), QStringLiteral("08:00"), QStringLiteral("17:00"));  // public holiday
    // N joins K1 on the 11th: the days before are not his, his shift of the 4th does not count.
    person(QStringLiteral("N"), QStringLiteral("N"));
    Member joined;
    joined.start = QDate(2024, 3, 11);
    member(k1, QStringLiteral("N"), QStringLiteral("D1"), QStringLiteral("P1"), joined);
    for (int d : {4, 12})
        shift(QStringLiteral("N"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));

    const AttendanceSheet one = BuildMonthSheet(db(), k1, 2024, 3, false);
    const AttendanceSheet two = BuildMonthSheet(db(), k2, 2024, 3, false);
    // A: the 4th to the 7th (the night shift among them) on K1, the 18th to the 21st on K2; the 8th is
    // a public holiday.
    EXPECT_DOUBLE_EQ(lineOf(one, QStringLiteral("A"))->baseAttendance, 4);
    EXPECT_DOUBLE_EQ(lineOf(one, QStringLiteral("A"))->nights, 1);
    EXPECT_DOUBLE_EQ(lineOf(two, QStringLiteral("A"))->baseAttendance, 4);
    EXPECT_DOUBLE_EQ(lineOf(two, QStringLiteral("A"))->nights, 0);
    EXPECT_TRUE(lineOf(two, QStringLiteral("A"))->scheduled);
    // B: the working days of the 1st-15th (15 less 2, 3, 8, 9, 10) on K1, of the 16th-31st on K2.
    EXPECT_DOUBLE_EQ(lineOf(one, QStringLiteral("B"))->baseAttendance, 10);
    EXPECT_DOUBLE_EQ(lineOf(two, QStringLiteral("B"))->baseAttendance, 16);
    EXPECT_DOUBLE_EQ(lineOf(one, QStringLiteral("N"))->baseAttendance, 1);
}

TEST_F(AttendanceSheetsTest, AnEmployeeWhoChangesUnitHasEachDayOnOneUnitsSheet)
{
    const qint64 k1 = unit();
    const qint64 k2 = secondUnit();
    marchCalendar();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    org(QStringLiteral("D1"), QStringLiteral("P2"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    Member first;
    first.end = QDate(2024, 3, 15);
    member(k1, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), first);
    Member then;
    then.start = QDate(2024, 3, 16);
    member(k2, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P2"), then);
    // A move ended in the old unit on the 5th for all of April, starting in the new one in May.
    person(QStringLiteral("M"), QStringLiteral("乙"));
    Member old;
    old.end = QDate(2024, 3, 5);
    member(k1, QStringLiteral("M"), QStringLiteral("D1"), QStringLiteral("P1"), old);
    Member next;
    next.start = QDate(2024, 4, 5);
    member(k2, QStringLiteral("M"), QStringLiteral("D1"), QStringLiteral("P2"), next);
    for (const char* no : {"A", "M"}) {
        settled(QString::fromUtf8(no), QDate(2024, 3, 4), QStringLiteral("SJ"), 8);
        settled(QString::fromUtf8(no), QDate(2024, 3, 20), QStringLiteral("SJ"), 4);
    }

    AttendanceSheet one = BuildMonthSheet(db(), k1, 2024, 3, false);
    AttendanceSheet two = BuildMonthSheet(db(), k2, 2024, 3, false);
    EXPECT_DOUBLE_EQ(lineOf(one, QStringLiteral("A"))->quantities.items.at(QStringLiteral("SJ")), 8);
    EXPECT_DOUBLE_EQ(lineOf(two, QStringLiteral("A"))->quantities.items.at(QStringLiteral("SJ")), 4);
    // M was a member of neither unit on the 20th: that day's item is on no sheet.
    EXPECT_DOUBLE_EQ(lineOf(one, QStringLiteral("M"))->quantities.items.at(QStringLiteral("SJ")), 8);
    EXPECT_EQ(lineOf(two, QStringLiteral("M")), nullptr);

    // The same on the hours sheets of two hours-based units.
    db().exec(QStringLiteral("INSERT INTO 工时考勤设置 (职能部门编号, 岗位类别编号, 设置日期) VALUES ('D1', 'C1', ?)"),
              {QDate(2020, 1, 1)});
    shift(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    shift(QStringLiteral("A"), QDate(2024, 3, 20), QStringLiteral("08:00"), QStringLiteral("17:00"));
    for (const QDateTime& t : {QDateTime(QDate(2024, 3, 4), QTime(7, 55)), QDateTime(QDate(2024, 3, 4), QTime(17, 5)),
                               QDateTime(QDate(2024, 3, 20), QTime(7, 55)), QDateTime(QDate(2024, 3, 20), QTime(17, 5))})
        punch(QStringLiteral("A"), t);
    for (const qint64 unitId : {k1, k2}) {
        HoursSheet h = BuildHoursSheet(db(), unitId, 2024, 3);
        ReadHoursPunches(db(), h);
        MatchHours(h, {});
        int shown = 0;  // A is on both sheets, once each
        for (const HoursLine& l : h.lines)
            if (l.staffNo == QStringLiteral("A")) {
                ++shown;
                EXPECT_DOUBLE_EQ(l.figure(kHoursAttendDays), 1) << "unit " << unitId;
            }
        EXPECT_EQ(shown, 1) << "unit " << unitId;
    }
}

TEST_F(AttendanceSheetsTest, ADayOnAnotherUnitsSubmittedSheetIsNotWrittenAgain)
{
    const qint64 k1 = unit();
    const qint64 k2 = secondUnit();
    marchCalendar();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    org(QStringLiteral("D1"), QStringLiteral("P2"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    Member first;
    first.end = QDate(2024, 3, 15);
    member(k1, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), first);
    Member then;
    then.start = QDate(2024, 3, 16);
    member(k2, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P2"), then);
    const qint64 early = result(QStringLiteral("A"), QDate(2024, 3, 4), kDayAbsent);
    const qint64 late = result(QStringLiteral("A"), QDate(2024, 3, 20), kDayAbsent);

    AttendanceSheet one = BuildMonthSheet(db(), k1, 2024, 3, false);
    SaveNewAttendanceSheet(db(), one, CurrentClerkUser(), today);
    AttendanceSheet two = BuildMonthSheet(db(), k2, 2024, 3, false);
    SaveNewAttendanceSheet(db(), two, CurrentClerkUser(), today);
    const DayItemEdit leave{0, QStringLiteral("SJ"), 8, QStringLiteral("小时"), {}};
    const auto write = [&](qint64 resultId) { return messageOf([&] { SaveDayItem(db(), two, CurrentClerkUser(), resultId, leave, LoadDayItems(db(), resultId), today); }); };

    // Unsubmitted, the first unit's day can still be written; submitted or approved, it cannot.
    EXPECT_EQ(write(early), QString());
    DeleteDayItem(db(), two, CurrentClerkUser(), LoadDayItems(db(), early).front(), today);
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤表ID = ?"), {QDateTime(QDate(2024, 4, 2), QTime(9, 0)), one.sheetId});
    EXPECT_TRUE(write(early).contains(one.sheetNumber)) << write(early).toStdString();
    EXPECT_EQ(write(late), QString()) << "the second unit's own days stay open";
    db().exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 1 WHERE 考勤表ID = ?"),
              {QDateTime(QDate(2024, 4, 3), QTime(9, 0)), one.sheetId});
    EXPECT_FALSE(write(early).isEmpty());
    const std::vector<MarkedDay> marked{{early, QStringLiteral("A"), QDate(2024, 3, 4), 0}};
    EXPECT_FALSE(messageOf([&] { WriteBatchItem(db(), two, CurrentClerkUser(), {QStringLiteral("CD"), 1, {}, {}}, marked, {}, {}); }).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ?"), {early}), 0);

    // The second unit's matching leaves the first unit's days alone.
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 匹配情况 = 'X' WHERE ID = ?"), {early});
    RunMatching(db(), two, CurrentClerkUser(), MatchScope::All, QDate(2024, 4, 1));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 匹配情况 FROM 考勤机数据匹配信息 WHERE ID = ?"), {early}).toString(),
              QStringLiteral("X"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 工号 = 'A' AND 考勤日期 < ?"), {QDate(2024, 3, 16)}), 1);

    // A refused sheet holds nothing back.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 审批通过 = 0 WHERE 考勤表ID = ?"), {one.sheetId});
    EXPECT_EQ(write(early), QString());
}

TEST_F(AttendanceSheetsTest, SaveAndOpenRoundTrip)
{
    const qint64 k = unit();
    marchCalendar();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    org(QStringLiteral("D2"), QStringLiteral("P9"));
    person(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("C-A"));
    person(QStringLiteral("H"), QStringLiteral("乙"));
    person(QStringLiteral("Z"), QStringLiteral("丙"));
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    Member hours;
    hours.hours = true;
    hours.standard = 176;
    member(k, QStringLiteral("H"), QStringLiteral("D1"), QStringLiteral("P1"), hours);
    member(k, QStringLiteral("Z"), QStringLiteral("D2"), QStringLiteral("P9"), {});
    exampleSchedule(QStringLiteral("A"));
    exampleSchedule(QStringLiteral("H"));
    settled(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("SJ"), 4);
    settled(QStringLiteral("A"), QDate(2024, 3, 5), QStringLiteral("GX"), 1);
    settled(QStringLiteral("H"), QDate(2024, 3, 4), QStringLiteral("MM"), 30);

    breakOf(1);
    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    ASSERT_EQ(s.lines.size(), 3u);
    SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);
    EXPECT_EQ(s.sheetNumber, QStringLiteral("00000001"));
    EXPECT_EQ(s.state, kSheetUnsubmitted);
    for (const SheetLine& l : s.lines)
        EXPECT_NE(l.lineId, 0);
    expectHeldAsStored(s);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录")), 9) << "one row per line and item";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录 WHERE 数量 = 0")), 7);
    const auto head = SheetById(db(), s.sheetId);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->month, QStringLiteral("202403"));
    EXPECT_EQ(head->clerk, QStringLiteral("考勤员"));
    EXPECT_EQ(head->deptCode, QStringLiteral("D1"));
    EXPECT_FALSE(head->hoursBased);
    EXPECT_EQ(head->state(), kSheetUnsubmitted);

    // The employee Z has left the records since: his line still shows, by its codes.
    db().exec(QStringLiteral("DELETE FROM 员工档案 WHERE 工号 = 'Z'"));
    db().exec(QStringLiteral("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P9'"));
    AttendanceSheet o = OpenAttendanceSheet(db(), s.sheetId, false);
    ASSERT_EQ(o.lines.size(), 3u);
    EXPECT_EQ(o.sheetNumber, s.sheetNumber);
    EXPECT_EQ(o.state, kSheetUnsubmitted);
    for (size_t i = 0; i < 3; ++i) {
        const SheetLine& a = s.lines[i];
        const SheetLine& b = o.lines[i];
        EXPECT_EQ(b.lineId, a.lineId);
        EXPECT_EQ(b.staffNo, a.staffNo);
        EXPECT_EQ(b.postCode, a.postCode);
        EXPECT_EQ(b.countsHours, a.countsHours);
        EXPECT_EQ(b.fixedHours, a.fixedHours);
        EXPECT_EQ(b.scheduled, a.scheduled);
        EXPECT_NEAR(b.attendance(), a.attendance(), 1e-9) << a.staffNo.toStdString();
        EXPECT_NEAR(b.standardColumn(), a.standardColumn(), 1e-9);
        EXPECT_NEAR(b.nightColumn(), a.nightColumn(), 1e-9);
        EXPECT_NEAR(b.lineBaseHours, a.lineBaseHours, 1e-9);
        for (const SheetItem& it : o.items) {
            const auto qa = a.quantities.items.find(it.code);
            EXPECT_NEAR(b.quantities.items.at(it.code), qa == a.quantities.items.end() ? 0 : qa->second, 1e-9);
        }
    }
    EXPECT_EQ(o.lines[0].cardNo, QStringLiteral("C-A"));
    EXPECT_EQ(o.lines[2].name, QString());
    EXPECT_EQ(o.lines[2].postCode, QStringLiteral("P9"));
    EXPECT_EQ(o.lines[0].days.size(), 31u);

    // The editor on the opened sheet still deducts the day of public leave.
    SheetLine& a = o.lines[0];
    EXPECT_NEAR(a.attendance(), 4 - 0.5 - 1, 1e-9);
    a.quantities.items[QStringLiteral("SJ")] = 1.5;
    RecalculateAttendance(o, a);
    EXPECT_NEAR(a.attendance(), 4 - 0.2 - 1, 1e-9);
    a.quantities.items[QStringLiteral("CD")] = 0;
    SaveOpenAttendanceSheet(db(), o, CurrentClerkUser(), today);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM 考勤记录 WHERE 详细ID = ? AND 考勤项目编号 = 'SJ'"), {a.lineId}).toDouble(),
                     1.5);
    EXPECT_NEAR(db().scalar(QStringLiteral("SELECT 出勤天数 FROM 考勤表详细 WHERE 详细ID = ?"), {a.lineId}).toDouble(), 2.8, 1e-9);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")), 3) << "saving again updates";

    // Submitted on another workstation: no more saving or deleting.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ?"), {QDateTime(today, QTime(9, 0))});
    EXPECT_EQ(messageOf([&] { SaveOpenAttendanceSheet(db(), o, CurrentClerkUser(), today); }), QStringLiteral("考勤表已经提交，不能再修改！"));
    EXPECT_FALSE(messageOf([&] { DeleteAttendanceSheet(db(), o.sheetId); }).isEmpty());
    EXPECT_EQ(OpenAttendanceSheet(db(), o.sheetId, false).state, kSheetInApproval);
}

// What a stale save is told: the lines whose stored figures differ from those opened, matched by line id
// or, for lines rebuilt under new ids, by membership and employee; at most 20, then a count.
TEST(ChangedSheetLinesText, NamesTheLinesThatDifferFromThoseOpened)
{
    const std::vector<SheetItem> items = {{QStringLiteral("SJ"), QStringLiteral("\r\n事假"), {}, {}, true, false, {}}};
    const auto line = [](qint64 id, qint64 member, const QString& staffNo, const QString& post, double attendance) {
        SheetLineFigures f;
        f.lineId = id;
        f.memberId = member;
        f.staffNo = staffNo;
        f.name = QStringLiteral("员工") + staffNo;
        f.postName = post;
        f.standard = 22;
        f.attendance = attendance;
        return f;
    };
    const QString head = kSheetChangedMessage + QStringLiteral("。\n其他用户保存的以下各行与您打开时不同，重新打开后请再录入您的修改：");
    std::vector<SheetLineFigures> opened = {line(1, 11, QStringLiteral("A"), QStringLiteral("车工"), 22),
                                            line(2, 12, QStringLiteral("B"), QStringLiteral("车工"), 22),
                                            line(3, 13, QStringLiteral("C"), QStringLiteral("车工"), 22),
                                            line(4, 14, QStringLiteral("C"), QStringLiteral("钳工"), 22)};
    struct Case {
        const char* what;
        std::function<std::vector<SheetLineFigures>()> now;
        QString message;
    };
    const Case cases[] = {
        {"nothing differs", [&] { return opened; }, kSheetChangedMessage},
        {"figures of one line, items by their names",
         [&] {
             auto now = opened;
             now[1].attendance = 21.5;
             now[1].items[QStringLiteral("SJ")] = 4;
             return now;
         },
         head + QStringLiteral("\n员工B（B）：出勤天数 22→21.5，事假 0→4")},
        {"rebuilt under new ids, one line gone and one new; an employee of two lines with his post",
         [&] {
             std::vector<SheetLineFigures> now = {line(21, 11, QStringLiteral("A"), QStringLiteral("车工"), 22),
                                                  line(23, 13, QStringLiteral("C"), QStringLiteral("车工"), 22),
                                                  line(24, 14, QStringLiteral("C"), QStringLiteral("钳工"), 20),
                                                  line(25, 15, QStringLiteral("D"), QStringLiteral("车工"), 22)};
             return now;
         },
         head + QStringLiteral("\n员工B（B）：该行已不在考勤表上\n员工C（C） 钳工：出勤天数 22→20\n员工D（D）：新增的行")},
    };
    for (const Case& c : cases) {
        const SheetChangedElsewhere e(ChangedSheetLines(opened, c.now(), items));
        EXPECT_EQ(e.message(), c.message) << c.what;
    }

    std::vector<SheetLineFigures> many;
    for (int i = 0; i < 22; ++i)
        many.push_back(line(i + 1, i + 1, QString::number(100 + i), {}, 22));
    auto changed = many;
    for (SheetLineFigures& f : changed)
        f.nights = 1;
    const QStringList shown = SheetChangedElsewhere(ChangedSheetLines(many, changed, items)).message().split(u'\n');
    ASSERT_EQ(shown.size(), 2 + 20 + 1);
    EXPECT_EQ(shown[2], QStringLiteral("员工100（100）：夜班数 0→1"));
    EXPECT_EQ(shown.last(), QStringLiteral("……另有2行"));
}

TEST_F(AttendanceSheetsTest, StateTexts)
{
    const QDateTime t(today, QTime(9, 0));
    EXPECT_EQ(SheetStateText({}, {}, false), QStringLiteral("未提交"));
    EXPECT_EQ(SheetStateText(t, {}, true), QStringLiteral("审批中"));
    EXPECT_EQ(SheetStateText(t, t, true), QStringLiteral("审批结束（审批通过）"));
    EXPECT_EQ(SheetStateText(t, t, false), QStringLiteral("审批结束（审批未通过）"));
}

TEST_F(AttendanceSheetsTest, NumbersFollowTheLargestSerialAndSkipNumbersInUse)
{
    const qint64 k = unit();
    const auto header = [&](int month) {
        return SheetHeader{k, QStringLiteral("D1"), SheetMonthText(2024, month), QStringLiteral("考勤员"), false};
    };
    InsertedSheet first = InsertSheetHeader(db(), header(1));
    EXPECT_EQ(first.number, QStringLiteral("00000001"));
    EXPECT_EQ(first.serial, 1);
    for (int i = 2; i <= 7; ++i)
        InsertSheetHeader(db(), header(i));
    db().exec(QStringLiteral("UPDATE 考勤表 SET 考勤表编号 = '00000008' WHERE 流水号 = 5"));
    const InsertedSheet next = InsertSheetHeader(db(), SheetHeader{k, QStringLiteral("D1"), QStringLiteral("202403"),
                                                                   QStringLiteral("考勤员"), true});
    EXPECT_EQ(next.number, QStringLiteral("00000009"));
    EXPECT_EQ(next.serial, 9);
    EXPECT_EQ(SheetById(db(), next.id)->hoursBased, true);
    // The hours sheet is not among the day sheets of the group.
    EXPECT_EQ(SheetsOfYear(db(), k, 2024).size(), 7u);
    EXPECT_EQ(SheetsOfYear(db(), k, 2024, true).size(), 1u);
    EXPECT_EQ(SheetsOfMonth(db(), k, 2024, 3).size(), 1u);
    EXPECT_TRUE(SheetsOfYear(db(), k, 2023).empty());
}

TEST_F(AttendanceSheetsTest, TwoWorkstationsSavingAtOnceGetTwoNumbers)
{
    const qint64 k = unit();
    // An hours sheet already holds the first number of the one series.
    InsertSheetHeader(db(), SheetHeader{k, QStringLiteral("D1"), QStringLiteral("202402"), QStringLiteral("甲"), true});
    std::array<InsertedSheet, 2> got;
    const auto refusals = onTwoWorkstations([&](Database& conn, int ws) {
        Transaction tx(conn);
        got[static_cast<size_t>(ws)] =
            InsertSheetHeader(conn, SheetHeader{k, QStringLiteral("D1"), QStringLiteral("202403"), QStringLiteral("乙"), ws == 1});
        tx.commit();
    });
    EXPECT_EQ(refusals[0], QString());
    EXPECT_EQ(refusals[1], QString());
    EXPECT_NE(got[0].number, got[1].number);
    QStringList numbers{got[0].number, got[1].number};
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("00000002"), QStringLiteral("00000003")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 考勤表编号) FROM 考勤表")), 3);
}

// A line's attendance below 0 or above its working days (items booked in a wrong unit) is named, and
// such a sheet is not saved, new or open.
TEST_F(AttendanceSheetsTest, AttendanceOutsideZeroToItsWorkingDaysIsNamedAndNotSaved)
{
    const qint64 k = marchUnitWithAAndB();
    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    ASSERT_EQ(s.lines.size(), 2u);
    SheetLine& b = s.lines[1];
    b.baseAttendance = 21;
    struct Case {
        double deduction;
        bool named;
    };
    const Case cases[] = {{0, false}, {21, false}, {20.5, false}, {59.8, true}, {21.1, true}, {-1, true}, {-0.1, true}};
    for (const Case& c : cases) {
        b.quantities.deduction = c.deduction;
        const QString fault = AttendanceRangeFault(s);
        EXPECT_EQ(fault.contains(QStringLiteral("B 乙")), c.named) << c.deduction << ' ' << fault.toStdString();
    }
    b.quantities.deduction = 59.8;
    EXPECT_EQ(messageOf([&] { SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today); }),
              AttendanceRangeFault(s));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 0);
    b.quantities.deduction = 1;
    SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);
    b.quantities.deduction = -2;
    EXPECT_EQ(messageOf([&] { SaveOpenAttendanceSheet(db(), s, CurrentClerkUser(), today); }), AttendanceRangeFault(s));
    EXPECT_NEAR(db().scalar(QStringLiteral("SELECT 出勤天数 FROM 考勤表详细 WHERE 员工编号 = 'B'")).toDouble(), 20, 1e-9);
}

TEST_F(AttendanceSheetsTest, AFailedSaveWritesNothingAndKeepsTheSheetItReplaces)
{
    const qint64 k = marchUnitWithAAndB();
    AttendanceSheet old = BuildMonthSheet(db(), k, 2024, 3, false);
    SaveNewAttendanceSheet(db(), old, CurrentClerkUser(), today);

    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    s.replacesSheetId = old.sheetId;
    // Two columns of one code: the second line's item rows clash with the unique index.
    s.items.push_back(s.items.front());
    EXPECT_THROW(SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today), DbError);
    EXPECT_EQ(s.sheetId, 0);
    EXPECT_EQ(s.state, kSheetNew);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录")), 6);
    EXPECT_TRUE(SheetById(db(), old.sheetId));

    // Without the fault the new sheet replaces the old one in the same save.
    s.items.pop_back();
    SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);
    EXPECT_FALSE(SheetById(db(), old.sheetId));
    // The replaced sheet is gone before the number is taken, so its number is free again.
    EXPECT_EQ(s.sheetNumber, QStringLiteral("00000001"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录")), 6);

    AttendanceSheet empty;
    empty.unitId = k;
    EXPECT_EQ(messageOf([&] { SaveNewAttendanceSheet(db(), empty, CurrentClerkUser(), today); }),
              QStringLiteral("没有任何数据，不能保存为新的考勤表"));
}

TEST_F(AttendanceSheetsTest, DeletingAndRebuildingAnUnsubmittedSheet)
{
    const qint64 k = unit();
    marchCalendar();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
    SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);

    // A member added since: the rebuilt sheet has his line, under the same number.
    person(QStringLiteral("B"), QStringLiteral("乙"));
    member(k, QStringLiteral("B"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    settled(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("SJ"), 8);
    const AttendanceSheet r = 重建考勤表(db(), s.sheetId, CurrentClerkUser(), false, today);
    EXPECT_EQ(r.sheetNumber, s.sheetNumber);
    ASSERT_EQ(r.lines.size(), 2u);
    expectHeldAsStored(r);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 考勤表编号 = ?"), {s.sheetNumber}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 详细ID = ?"), {s.lines[0].lineId}), 0);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM 考勤记录 WHERE 详细ID = ? AND 考勤项目编号 = 'SJ'"),
                                 {r.lines[0].lineId}).toDouble(), 8);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 出勤天数 FROM 考勤表详细 WHERE 详细ID = ?"), {r.lines[0].lineId}).toDouble(), 25);

    DeleteAttendanceSheet(db(), s.sheetId);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录")), 0);
}

TEST_F(AttendanceSheetsTest, SavingASheetTakesAsManyStatementsForOneLineAsForMany)
{
    const qint64 k = unit();
    marchCalendar();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    const AttendanceSheet built = BuildMonthSheet(db(), k, 2024, 3, false);
    ASSERT_EQ(built.lines.size(), 1u);
    std::vector<qint64> resaved;
    qint64 previous = 0;
    const auto statementsToSave = [&](size_t lines) {
        // The month holds one live sheet: the one saved before goes first.
        if (previous != 0)
            DeleteAttendanceSheet(db(), previous);
        AttendanceSheet s = built;
        for (size_t i = 1; i < lines; ++i) {
            SheetLine l = built.lines[0];
            l.staffNo = QStringLiteral("A%1").arg(i);
            l.quantities.items[QStringLiteral("SJ")] = double(i);
            s.lines.push_back(l);
        }
        qint64 before = db().statementCount();
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), today);
        const qint64 used = db().statementCount() - before;
        // Saving it again changes the stored figures in as many statements, whatever its lines.
        s.lines.back().quantities.items[QStringLiteral("SJ")] = 7.25;
        s.lines.back().scheduled = !s.lines.back().scheduled;
        before = db().statementCount();
        SaveOpenAttendanceSheet(db(), s, CurrentClerkUser(), today);
        resaved.push_back(db().statementCount() - before);
        EXPECT_EQ(count(QStringLiteral("SELECT 有排班 FROM 考勤表详细 WHERE 详细ID = ?"), {s.lines.back().lineId}),
                  s.lines.back().scheduled ? 1 : 0);
        EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM 考勤记录 WHERE 详细ID = ? AND 考勤项目编号 = 'SJ'"),
                                     {s.lines.back().lineId}).toDouble(),
                         7.25);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 考勤表编号 = ?"), {s.sheetNumber}), int(lines));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                                       "WHERE l.考勤表编号 = ?"),
                        {s.sheetNumber}),
                  int(lines * s.items.size()));
        previous = s.sheetId;
        return used;
    };
    // The first numbers taken for a table may cost one statement more; never more for more lines.
    const qint64 one = statementsToSave(1);
    EXPECT_LE(statementsToSave(40), one);
    ASSERT_EQ(resaved.size(), 2u);
    EXPECT_EQ(resaved[1], resaved[0]);
}

} // namespace

namespace {

TEST_F(AttendanceSheetsTest, BuildingASheetReadsInAsManyStatementsForOneMemberAsForMany)
{
    const qint64 k = unit();
    for (int d : {2, 3, 9, 10})
        holiday(202403, d);
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    const auto statementsToBuild = [&] {
        const qint64 before = db().statementCount();
        AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
        return std::make_pair(db().statementCount() - before, std::move(s));
    };
    const qint64 one = statementsToBuild().first;
    // More members than one list of markers held: each one scheduled on one day, the last one with an item.
    {
        Transaction t(db());
        const GuardedWrites fixtureRows(db());  // rows set up as the guarded writers leave them
        for (int i = 1; i <= 1100; ++i) {
            const QString no = QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
            person(no, QStringLiteral("乙"));
            member(k, no, QStringLiteral("D1"), QStringLiteral("P1"), {});
            shift(no, QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
        }
        settled(QStringLiteral("B1100"), QDate(2024, 3, 4), QStringLiteral("SJ"), 2);
        t.commit();
    }
    const auto [many, sheet] = statementsToBuild();
    EXPECT_EQ(many, one);
    ASSERT_EQ(sheet.lines.size(), 1101u);
    const SheetLine* last = lineOf(sheet, QStringLiteral("B1100"));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->scheduled);
    EXPECT_DOUBLE_EQ(last->baseAttendance, 1);
    EXPECT_DOUBLE_EQ(last->quantities.items.at(QStringLiteral("SJ")), 2);
    ASSERT_TRUE(last->ownedDays.has_value());
    EXPECT_EQ(last->ownedDays->size(), 31u);
}

} // namespace

namespace {

// The build's exchanges with a server do not grow with what it reads: a month of 12,000 scheduled days
// (more than one batch of a cursor read) costs as many as a single day, in as many statements, and each
// line still takes its own figures: a day-shift member's schedule rows count for nothing.
TEST_F(AttendanceSheetsTest, BuildingASheetTakesAsManyExchangesForManyScheduledDaysAsForOne)
{
    const qint64 k = unit();
    for (int d : {2, 3, 9, 10})
        holiday(202403, d);
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    const auto schedule = [&](const QString& staffNo, int days) {
        BulkInsert day(db(), QStringLiteral("员工工作时间表"), QStringLiteral("工号 日期 上班时间 下班时间 休假").split(u' '));
        for (int i = 0; i < days; ++i) {
            const QString ymd = QDate(2024, 3, 11 + i).toString(QStringLiteral("yyyyMMdd"));
            day.add({staffNo, ymd, ymd + QStringLiteral(" 08:00"), ymd + QStringLiteral(" 17:00"), 0});
        }
        day.finish();
    };
    {
        Transaction t(db());
        const GuardedWrites fixtureRows(db());  // rows set up as the guarded writers leave them
        schedule(QStringLiteral("A"), 1);
        t.commit();
    }
    const auto build = [&] {
        const qint64 statements = db().statementCount();
        const qint64 trips = db().roundTripCount();
        AttendanceSheet s = BuildMonthSheet(db(), k, 2024, 3, false);
        return std::make_tuple(db().statementCount() - statements, db().roundTripCount() - trips, std::move(s));
    };
    const auto [oneStatements, oneTrips, one] = build();
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(one.lines[0].baseAttendance, 1);
    {
        Transaction t(db());
        const GuardedWrites fixtureRows(db());  // rows set up as the guarded writers leave them
        for (int i = 1; i <= 600; ++i) {
            const QString no = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
            person(no, QStringLiteral("乙"));
            member(k, no, QStringLiteral("D1"), QStringLiteral("P1"), {});
            schedule(no, 20);
        }
        person(QStringLiteral("C"), QStringLiteral("丙"));
        member(k, QStringLiteral("C"), QStringLiteral("D1"), QStringLiteral("P1"), {.dayShift = true});
        schedule(QStringLiteral("C"), 5);
        t.commit();
    }
    const auto [manyStatements, manyTrips, many] = build();
    EXPECT_EQ(manyStatements, oneStatements);
    EXPECT_EQ(manyTrips, oneTrips);
    ASSERT_EQ(many.lines.size(), 602u);
    const SheetLine* b = lineOf(many, QStringLiteral("B600"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->scheduled);
    EXPECT_DOUBLE_EQ(b->baseAttendance, 20);
    ASSERT_EQ(b->days.size(), 31u);
    EXPECT_TRUE(b->days[10].hasShift);
    EXPECT_FALSE(b->days[9].hasShift);
    const SheetLine* c = lineOf(many, QStringLiteral("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->fixedHours);
    EXPECT_FALSE(c->scheduled);
    EXPECT_DOUBLE_EQ(c->baseAttendance, 27);
}

} // namespace

namespace {

// A worker moved away and back to his post in one month has two lines of that post, each holding the days
// of its own membership row, as built and as reopened. Lines stored before they carried their row get it
// from the upgrade step where their post had one row in the month and one line on the sheet; the two lines
// of a move away and back are left without one (and so hold every day of their post's rows, as when stored).
TEST_F(SheetTest, EachLineHoldsTheDaysOfItsOwnMembershipRow)
{
    const qint64 k = unit();
    standardItems();
    org(QStringLiteral("D1"), QStringLiteral("P1"));
    person(QStringLiteral("A"), QStringLiteral("甲"));
    person(QStringLiteral("B"), QStringLiteral("乙"));
    member(k, QStringLiteral("A"), QStringLiteral("D1"), QStringLiteral("P1"), {});
    member(k, QStringLiteral("B"), QStringLiteral("D1"), QStringLiteral("P1"), {.start = QDate(2024, 1, 1), .end = QDate(2024, 3, 8)});
    member(k, QStringLiteral("B"), QStringLiteral("D1"), QStringLiteral("P1"), {.start = QDate(2024, 3, 23)});
    holiday(202403, 2);
    const auto heldDays = [](const AttendanceSheet& s) {
        QStringList out;
        for (const SheetLine& l : s.lines) {
            int n = 0;
            for (int j = 0; j < s.dayCount(); ++j)
                n += l.memberOn(s.dayDate(j)) ? 1 : 0;
            out << QStringLiteral("%1:%2").arg(l.staffNo).arg(n);
        }
        return out;
    };
    AttendanceSheet built = BuildMonthSheet(db(), k, 2024, 3, false);
    EXPECT_EQ(heldDays(built), (QStringList{"A:31", "B:8", "B:9"}));
    EXPECT_EQ(built.lines[1].baseAttendance + built.lines[2].baseAttendance, 16);  // 17 days less the 2nd
    SaveNewAttendanceSheet(db(), built, CurrentClerkUser(), today);
    EXPECT_EQ(heldDays(OpenAttendanceSheet(db(), built.sheetId, false)), (QStringList{"A:31", "B:8", "B:9"}));

    db().exec(QStringLiteral("UPDATE 考勤表详细 SET 成员ID = NULL"));
    QStringList report;
    for (const SchemaLoader::Step& step : SchemaLoader::Steps(QStringLiteral("attendance")))
        if (step.name.endsWith(QStringLiteral("-place-stored-lines.sql")))
            report = SchemaLoader::RunStep(db(), step, QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
    // The two lines left without their row are named, each once.
    ASSERT_EQ(report.size(), 2);
    for (const QString& line : report)
        EXPECT_TRUE(line.contains(QStringLiteral("B")) && line.contains(QStringLiteral("202403"))) << line.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 l JOIN 员工考勤部门设置 m ON m.ID = l.成员ID "
                                   "WHERE l.员工编号 = 'A' AND m.员工编号 = 'A'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 员工编号 = 'B' AND 成员ID IS NULL")), 2);
    EXPECT_EQ(heldDays(OpenAttendanceSheet(db(), built.sheetId, false)), (QStringList{"A:31", "B:17", "B:17"}));
}

} // namespace
