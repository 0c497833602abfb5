// The attendance unit of a department: live scope rows only, one answer; and the end of a membership.
#include "support/DbFixture.h"

#include "attendance/AttendanceUnits.h"

namespace {

// Checks how a department resolves to its attendance unit as scope rows pile up, and how a
// membership's end date is worked out and written to open rows. Each test adds rows as it goes, so
// its later expectations depend on the earlier inserts.
class AttendanceUnitsTest : public DbTest {
protected:
    void scope(qint64 unit, const QString& dept, QDate from, QDate to = {})
    {
        db().exec("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期, 终止日期) VALUES (?, ?, ?, ?)",
                  {unit, dept, from, to.isValid() ? QVariant(to) : QVariant()});
    }
};

TEST_F(AttendanceUnitsTest, LatestLiveScopeRowDecides)
{
    EXPECT_FALSE(AttendanceUnitOfDepartment(db(), "D1").has_value());
    scope(5, "D1", QDate(2024, 1, 1), QDate(2024, 2, 1));
    EXPECT_FALSE(AttendanceUnitOfDepartment(db(), "D1").has_value()) << "an ended row covers nothing";
    scope(3, "D1", QDate(2022, 1, 1));
    // Unit 5's ended row has the latest start of the three, so an answer of 4 also shows that an
    // ended row does not hide older live ones.
    scope(4, "D1", QDate(2023, 1, 1));
    EXPECT_EQ(AttendanceUnitOfDepartment(db(), "D1"), 4) << "the latest 设置日期";
    scope(2, "D1", QDate(2023, 1, 1));
    EXPECT_EQ(AttendanceUnitOfDepartment(db(), "D1"), 2) << "on the same day the highest 考勤范围ID";
    EXPECT_FALSE(AttendanceUnitOfDepartment(db(), "D2").has_value());
}

TEST(MembershipEndDateTest, TheMonthsLastDayOrThePreviousMonths)
{
    // With true the date moves to the end of its own month; with false it moves to the end of the
    // month before, so 2024-01-15 crosses into 2023.
    EXPECT_EQ(MembershipEndDate(QDate(2024, 3, 31), true), QDate(2024, 3, 31));
    EXPECT_EQ(MembershipEndDate(QDate(2024, 3, 1), true), QDate(2024, 3, 31));
    EXPECT_EQ(MembershipEndDate(QDate(2024, 2, 10), true), QDate(2024, 2, 29));
    EXPECT_EQ(MembershipEndDate(QDate(2024, 3, 31), false), QDate(2024, 2, 29));
    EXPECT_EQ(MembershipEndDate(QDate(2023, 3, 1), false), QDate(2023, 2, 28));
    EXPECT_EQ(MembershipEndDate(QDate(2024, 1, 15), false), QDate(2023, 12, 31));
}

TEST_F(AttendanceUnitsTest, EndingTouchesOnlyTheOpenRowsOfThePost)
{
    for (const char* post : {"P1", "P1", "P2"})
        db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号) VALUES (1, ?, 'E1')", {QString::fromUtf8(post)});
    db().exec("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 终止日期) VALUES (1, 'P1', 'E1', '2020-01-01')");
    // The P1 row ended in 2020 is not counted, and the P2 row is the one left open.
    EXPECT_EQ(终止员工考勤(db(), "P1", "E1", QDate(2024, 3, 1)), 2);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 终止日期 IS NULL").toInt(), 1);
}

} // namespace
