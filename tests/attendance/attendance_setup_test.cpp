// Attendance periods, the units a post keeps, members in force for a month, and the punch reader.
#include "support/DbFixture.h"

#include "attendance/AttendanceSetup.h"
#include "attendance/Punches.h"

namespace {

TEST(AttendancePeriodTest, CutOffDaysClampToTheMonthAndPeriodsTile)
{
    struct Case {
        int year, month, cutOff;
        QDate first, last;
    };
    const Case cases[] = {
        {2024, 3, 0, {2024, 3, 1}, {2024, 3, 31}},
        {2024, 3, 25, {2024, 2, 26}, {2024, 3, 25}},
        {2024, 1, 25, {2023, 12, 26}, {2024, 1, 25}},  // across the year's end
        {2024, 3, 31, {2024, 3, 1}, {2024, 3, 31}},    // after February's clamped 29th
        {2024, 2, 31, {2024, 2, 1}, {2024, 2, 29}},
        {2100, 2, 30, {2100, 1, 31}, {2100, 2, 28}},   // 2100 is not a leap year
        {2024, 5, 40, {2024, 5, 1}, {2024, 5, 31}},    // out of range reads as the calendar month
    };
    for (const Case& c : cases) {
        const AttendancePeriod p = AttendancePeriodOf(c.year, c.month, c.cutOff);
        EXPECT_EQ(p.first, c.first) << c.year << '-' << c.month << " cut-off " << c.cutOff;
        EXPECT_EQ(p.last, c.last) << c.year << '-' << c.month << " cut-off " << c.cutOff;
    }
    for (int cutOff : {0, 1, 15, 28, 29, 30, 31})
        for (int m = 1; m <= 24; ++m) {
            const QDate month = QDate(2023, 1, 1).addMonths(m - 1);
            const QDate next = month.addMonths(1);
            EXPECT_EQ(AttendancePeriodOf(month.year(), month.month(), cutOff).last.addDays(1),
                      AttendancePeriodOf(next.year(), next.month(), cutOff).first)
                << "cut-off " << cutOff << " after " << month.toString(Qt::ISODate).toStdString();
        }
}

// A set of days holds what a std::set of the same days holds, whatever their order and distance: the
// first day inserted need not be the earliest, and days far from it (before or more than 63 days after)
// are kept as well as near ones.
// The one rule between an employee's posts: a main post holds a day before a second post; two lines of one
// standing exclude each other, a main post and a second post never do.
TEST(PostStandingTest, AMainPostOutranksASecondPostAndOnlyOneStandingExcludesItself)
{
    const PostStanding main9{QStringLiteral("P9"), true}, main7{QStringLiteral("P7"), true};
    const PostStanding second8{QStringLiteral("P8"), false}, second6{QStringLiteral("P6"), false};
    const PostStanding mainAs8{QStringLiteral("P8"), true};
    struct Case {
        const char* what;
        PostStanding a, b;
        bool outranks, excludes;
    };
    for (const Case& c : {Case{"main over second", main9, second8, true, false}, Case{"second under main", second8, main9, false, false},
                          Case{"two main posts", main9, main7, false, true}, Case{"two second posts", second8, second6, false, false},
                          Case{"one second post twice", second8, second8, false, true},
                          Case{"one post, main and second", mainAs8, second8, true, true}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.outranks(c.b), c.outranks);
        EXPECT_EQ(c.a.excludes(c.b), c.excludes);
        EXPECT_EQ(c.b.excludes(c.a), c.excludes) << "both ways";
    }
    EXPECT_TRUE(IsMainPostKind(QStringLiteral("主要岗位")));
    EXPECT_TRUE(IsMainPostKind(QString())) << "a row without one is a main post";
    EXPECT_FALSE(IsMainPostKind(QStringLiteral("兼职岗位")));
}

TEST(DaySetTest, HoldsWhatASetOfTheSameDaysHolds)
{
    const QDate may1(2024, 5, 1);
    const std::vector<std::vector<QDate>> cases{
        {},
        {may1},
        {may1.addDays(30), may1, may1.addDays(15), may1},       // later first, a repeat
        {may1, may1.addDays(63), may1.addDays(64)},              // the last bit and the first day past it
        {may1, may1.addDays(-1), may1.addDays(-40), may1.addDays(200)},
        {QDate(), may1.addDays(2)},                              // an invalid date is no day
        {QDate(2023, 12, 31), QDate(2024, 1, 1), QDate(2024, 2, 29)},
    };
    for (const std::vector<QDate>& days : cases) {
        DaySet set;
        std::set<QDate> expected;
        for (const QDate& d : days) {
            set.insert(d);
            if (d.isValid())
                expected.insert(d);
        }
        EXPECT_EQ(set.size(), expected.size());
        for (QDate d = may1.addDays(-70); d <= may1.addDays(210); d = d.addDays(1))
            EXPECT_EQ(set.count(d), expected.count(d)) << d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(set.count(QDate()), 0u);
    }
    const DaySet listed{may1, may1.addDays(100)};
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.count(may1.addDays(100)), 1u);
}

class AttendanceSetupTest : public DbTest {
protected:
    qint64 unit(const QString& code, const QString& dept, int cutOff = 0, bool ended = false)
    {
        return db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                          "开始日期, 终止日期, 考勤截止日期, 部门主管审批) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                           {code, code + QStringLiteral("组"), dept, dept, QDate(2020, 1, 1),
                            ended ? QVariant(QDate(2021, 1, 1)) : QVariant(), cutOff},
                           QStringLiteral("考勤ID"));
    }
    void clerk(qint64 unitId, const QString& post, const QVariant& end = {})
    {
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期, 终止日期) VALUES (?, ?, ?, ?)"),
                  {unitId, post, QDate(2020, 1, 1), end});
    }
    void member(qint64 unitId, const QString& staff, const QDate& start, const QVariant& end = {})
    {
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, "
                                 "终止日期) VALUES (?, 'D1', 'P1', ?, '主要岗位', ?, ?)"),
                  {unitId, staff, start, end});
    }
    void punch(const QString& staff, const QDateTime& at, const QVariant& itemName = {})
    {
        db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 考勤项目名称) VALUES (?, ?, ?)"),
                  {staff, at, itemName});
    }
};

TEST_F(AttendanceSetupTest, UnitsKeptByPostNeedTheDepartmentAndAClerkRowInForce)
{
    const QDate today(2024, 6, 10);
    const qint64 a = unit("A", "D1", 25);
    const qint64 b = unit("B", "D1");
    const qint64 c = unit("C", "D2");
    const qint64 ended = unit("Z", "D1", 0, true);
    clerk(a, "P1");
    clerk(b, "P1", QDate(2024, 6, 10));  // ends today: no longer in force
    clerk(c, "P1");                      // another department keeps it
    clerk(ended, "P1");
    const auto kept = UnitsKeptByPost(db(), "D1", "P1", today);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, a);
    EXPECT_EQ(kept[0].cutOffDay, 25);
    clerk(b, "P1", QDate(2024, 6, 11));
    EXPECT_EQ(UnitsKeptByPost(db(), "D1", "P1", today).size(), 2u);
    EXPECT_EQ(LiveAttendanceUnits(db()).size(), 3u);
    EXPECT_EQ(UnitAttendancePeriod(db(), a, 2024, 3).first, QDate(2024, 2, 26));
}

TEST_F(AttendanceSetupTest, AMembershipCountsForTheWholeMonthsOfItsDates)
{
    const qint64 u = unit("A", "D1");
    member(u, "E1", QDate(2024, 3, 31));                     // starts late in March
    member(u, "E2", QDate(2023, 1, 1), QDate(2024, 3, 1));  // ended on March 1st
    member(u, "E3", QDate(2023, 1, 1), QDate(2024, 2, 29)); // ended in February
    member(u, "E4", QDate(2024, 4, 1));                     // starts in April
    member(unit("B", "D1"), "E5", QDate(2023, 1, 1));       // another unit
    member(u, "E6", QDate(2024, 3, 20), QDate(2024, 3, 10)); // ends before it starts: holds no day
    QStringList march;
    for (const AttendanceMember& m : MembersInForce(db(), u, 2024, 3))
        march << m.staffNo;
    EXPECT_EQ(march, (QStringList{"E1", "E2"}));
    EXPECT_EQ(MembersInForce(db(), u, 2024, 2).size(), 2u);  // E2, E3
}

TEST_F(AttendanceSetupTest, PunchesAreStaffNumberRowsOncePerMinuteWithoutHandEntries)
{
    punch("E1", QDateTime(QDate(2024, 3, 1), QTime(8, 0, 5)));
    punch("E1", QDateTime(QDate(2024, 3, 1), QTime(8, 0, 50)));   // same minute
    punch("E1", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QStringLiteral("正常"));  // hand entry
    punch("E1", QDateTime(QDate(2024, 3, 2), QTime(23, 59, 59)));
    punch("E1", QDateTime(QDate(2024, 3, 3), QTime(0, 0)));       // after the range
    punch("E1", QDateTime(QDate(2024, 2, 29), QTime(23, 59)));    // before it
    punch("E2", QDateTime(QDate(2024, 3, 1), QTime(17, 30)));
    punch("E3", QDateTime(QDate(2024, 3, 1), QTime(17, 30)));
    const auto punches = ReadPunches(db(), {"E1", "E2", "E9"}, QDate(2024, 3, 1), QDate(2024, 3, 2));
    EXPECT_EQ(punches.size(), 2);
    EXPECT_EQ(punches.value("E1"), (PunchTimes{QDateTime(QDate(2024, 3, 1), QTime(8, 0)),
                                               QDateTime(QDate(2024, 3, 2), QTime(23, 59))}));
    EXPECT_EQ(ReadPunchesOf(db(), "E2", QDate(2024, 3, 1), QDate(2024, 3, 1)).size(), 1u);
    // A time stored in another text form than the program binds is read all the same.
    db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间) VALUES (?, ?)"), {QStringLiteral("E2"), QStringLiteral("2024-03-02 09:15")});
    EXPECT_EQ(ReadPunchesOf(db(), "E2", QDate(2024, 3, 2), QDate(2024, 3, 2)), (PunchTimes{QDateTime(QDate(2024, 3, 2), QTime(9, 15))}));
    EXPECT_TRUE(ReadPunches(db(), {}, QDate(2024, 3, 1), QDate(2024, 3, 2)).isEmpty());
    // Stored out of time order and among another's: read ascending, each minute once.
    punch("E4", QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    punch("E5", QDateTime(QDate(2024, 3, 5), QTime(7, 0)));
    punch("E4", QDateTime(QDate(2024, 3, 5), QTime(8, 0, 40)));
    punch("E4", QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    punch("E5", QDateTime(QDate(2024, 3, 5), QTime(6, 0)));
    punch("E4", QDateTime(QDate(2024, 3, 5), QTime(8, 0, 10)));
    const auto mixed = ReadPunches(db(), {"E5", "E4"}, QDate(2024, 3, 5), QDate(2024, 3, 5));
    EXPECT_EQ(mixed.value("E4"), (PunchTimes{QDateTime(QDate(2024, 3, 5), QTime(8, 0)), QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
                                             QDateTime(QDate(2024, 3, 5), QTime(10, 0))}));
    EXPECT_EQ(mixed.value("E5"), (PunchTimes{QDateTime(QDate(2024, 3, 5), QTime(6, 0)), QDateTime(QDate(2024, 3, 5), QTime(7, 0))}));
}

} // namespace
