// Who may schedule which departments: the right, an attendance clerk's unit, or nobody.
#include "SchedFixture.h"

#include "scheduling/SchedulingScope.h"
#include "shell/CurrentUser.h"
#include "support/UserSwitch.h"
#include "shell/ClerkUser.h"

namespace {

// Follows one department and post through the three answers LoadSchedulingScope can give: nothing,
// the live departments of a clerk's unit, and every department. The rows are added step by step in
// a single test, so each answer builds on the state before it. ClerkUnitOf is checked alongside
// for the current user, and neither may raise a dialog.
class SchedulingScopeTest : public SchedTest {
protected:
    // Creates the unit first, because the row naming the post that keeps it needs the generated
    // 考勤ID. The ID is returned for use with scope().
    qint64 unitKeptBy(const QString& dept, const QString& post)
    {
        const qint64 id = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                                     "开始日期) VALUES ('K1', '一组', ?, ?, ?)"),
                                      {dept, dept, QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
        db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, ?, ?)"),
                  {id, post, QDate(2020, 1, 1)});
        return id;
    }
    // Without an end, a null is stored and the department stays in the unit with no closing date.
    void scope(qint64 unit, const QString& dept, const QVariant& end = {})
    {
        db().exec(QStringLiteral("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期, 终止日期) VALUES (?, ?, ?, ?)"),
                  {unit, dept, QDate(2020, 1, 1), end});
    }
};

TEST_F(SchedulingScopeTest, TheRightGivesEveryDepartmentAClerkHisUnitsLiveDepartmentsOthersNone)
{
    const QDate today(2024, 6, 1);
    for (const char* d : {"D2", "D3", "D4"})
        dept(QString::fromUtf8(d));
    db().exec(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D4'"), {QDate(2023, 1, 1)});

    EXPECT_FALSE(LoadSchedulingScope(db(), "D1", "P9", today).allowsAny());
    dialogs().clear();
    ChangeCurrentUser({.deptCode = "D1", .postCode = "P9"});
    EXPECT_FALSE(ClerkUnitOf(db(), CurrentClerkUser(), fixedNow().date()).has_value());

    const qint64 unit = unitKeptBy("D1", "P1");
    scope(unit, "D2");
    scope(unit, "D3", QDate(2023, 1, 1));  // ended scope row
    scope(unit, "D4");                     // ended department
    const SchedulingScope clerk = LoadSchedulingScope(db(), "D1", "P1", today);
    EXPECT_EQ(clerk.kind, SchedulingScope::Kind::Unit);
    EXPECT_EQ(clerk.unitId, unit);
    ASSERT_EQ(clerk.departments.size(), 1u);
    EXPECT_TRUE(clerk.covers("D2"));
    EXPECT_FALSE(clerk.covers("D3"));
    ChangeCurrentUser({.postCode = "P1"});
    EXPECT_EQ(ClerkUnitOf(db(), CurrentClerkUser(), fixedNow().date()), unit);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << "the logic says nothing: its screen does";

    // The clerk's unit is still in place, so this also shows that the right takes precedence over
    // it.
    db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('排班设置', 'D1', 'P1')"));
    const SchedulingScope all = LoadSchedulingScope(db(), "D1", "P1", today);
    EXPECT_EQ(all.kind, SchedulingScope::Kind::AllDepartments);
    EXPECT_TRUE(all.covers("D3"));
}

} // namespace
