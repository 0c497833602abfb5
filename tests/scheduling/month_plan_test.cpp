// The month plan: click rules on the model, the rotation finder, the month save.
#include "SchedFixture.h"

#include "platform/AppError.h"
#include "platform/GuardedWrites.h"
#include "platform/StatementTrace.h"
#include "scheduling/MonthPlan.h"

#include <optional>

#include <thread>

namespace {

// Two teams on a day slot (capacity 1) and a night slot starting on the 10th and ending on the 20th.
TeamPlan smallPlan(int capacity = 1, std::uint32_t colourB = 65280)
{
    auto row = [](qint64 team, const char* code, std::uint32_t colour, qint64 slot, QDate from, QDate to, int cap) {
        PlanRow r;
        r.teamId = team;
        r.teamCode = QString::fromUtf8(code);
        r.teamName = QStringLiteral("班组");
        r.colour = colour;
        r.slotId = slot;
        r.onTime = QStringLiteral("08:00");
        r.offTime = QStringLiteral("16:00");
        r.slotFrom = from;
        r.slotTo = to;
        r.capacity = cap;
        return r;
    };
    const QDate jan1(2024, 1, 1);
    return TeamPlan(2024, 5,
                    {row(1, "A", 255, 100000, jan1, {}, capacity), row(2, "B", colourB, 100000, jan1, {}, capacity),
                     row(1, "A", 255, 5000000000LL, QDate(2024, 5, 10), QDate(2024, 5, 20), 2),
                     row(2, "B", colourB, 5000000000LL, QDate(2024, 5, 10), QDate(2024, 5, 20), 2)});
}

struct ClickCase {
    const char* what;
    std::vector<std::pair<int, int>> before;  // cells planned first
    int row, day;
    const char* refusal;                        // "" when the cell gets planned
    int capacity = 1;
};

class ClickRules : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickRules, RefuseOrPlan)
{
    const ClickCase& c = GetParam();
    TeamPlan plan = smallPlan(c.capacity);
    for (const auto& [r, d] : c.before)
        ASSERT_EQ(plan.click(r, d), QString()) << c.what;
    EXPECT_EQ(plan.click(c.row, c.day), QString::fromUtf8(c.refusal)) << c.what;
    EXPECT_EQ(plan.isPlanned(c.row, c.day), QString::fromUtf8(c.refusal).isEmpty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, ClickRules,
    ::testing::Values(ClickCase{"free cell", {}, 0, 1, ""},
                      ClickCase{"slot not yet started", {}, 2, 9, "09日该时间段还未启用，你不能排班"},
                      ClickCase{"slot's first day", {}, 2, 10, ""},
                      ClickCase{"slot's end day", {}, 2, 20, ""},
                      ClickCase{"slot ended", {}, 2, 21, "21日该时间段已经撤销，你不能排班"},
                      ClickCase{"second slot of a team", {{0, 12}}, 2, 12, "一天内班组只能设置一个时间段"},
                      ClickCase{"capacity 1 taken", {{0, 3}}, 1, 3, "同一时间段只能设置1个班组"},
                      ClickCase{"capacity 2 leaves room", {{0, 3}}, 1, 3, "", 2},
                      ClickCase{"capacity 2 on the night slot", {{2, 15}, {3, 15}}, 0, 15, "一天内班组只能设置一个时间段"},
                      ClickCase{"another day is free", {{0, 3}}, 1, 4, ""}));

TEST(TeamPlanModel, KeysNotColoursTellTeamsApart)
{
    // Both teams share a colour, and a team of colour 0 plans like any other.
    TeamPlan plan = smallPlan(2, 255);
    EXPECT_EQ(plan.click(0, 3), QString());
    EXPECT_EQ(plan.click(1, 3), QString());
    TeamPlan zero = smallPlan(2, 0);
    EXPECT_EQ(zero.click(1, 3), QString());
    // A planned cell unplans whatever the dates.
    plan.plan(2, 25);
    EXPECT_EQ(plan.click(2, 25), QString());
    EXPECT_FALSE(plan.isPlanned(2, 25));
    // Keys over 32 bits stay apart.
    plan.plan(2, 12);
    EXPECT_TRUE(plan.isPlanned(2, 12));
    EXPECT_FALSE(plan.isPlanned(0, 12));
}

// ---- rotation finder

std::vector<qint64> month(int days, const std::function<qint64(int)>& slotOf)
{
    std::vector<qint64> s(static_cast<size_t>(days) + 1, 0);
    for (int d = 1; d <= days; ++d)
        s[static_cast<size_t>(d)] = slotOf(d);
    return s;
}

TEST(Rotation, FindsTheExamplesRotations)
{
    // 30 days: slot 7, slot 9, rest, repeated.
    const auto three = month(30, [](int d) -> qint64 { return d % 3 == 1 ? 7 : d % 3 == 2 ? 9 : 0; });
    EXPECT_EQ(FindRotationLength(three), 3);
    const auto next = RepeatRotation(three, 3, 31);
    EXPECT_EQ(next[1], 7);
    EXPECT_EQ(next[2], 9);
    EXPECT_EQ(next[3], 0);
    EXPECT_EQ(next[31], 7);

    // Duty only on days 5 to 14 of 31: p = 27, the next month is planned on days 1-10 and from 28 on.
    const auto block = month(31, [](int d) -> qint64 { return d >= 5 && d <= 14 ? 4 : 0; });
    EXPECT_EQ(FindRotationLength(block), 27);
    const auto planned = RepeatRotation(block, 27, 30);
    for (int j = 1; j <= 30; ++j)
        EXPECT_EQ(planned[static_cast<size_t>(j)] != 0, j <= 10 || j >= 28) << j;

    // No duty: p = 1 and nothing planned; every day one slot: p = 1, every day planned.
    EXPECT_EQ(FindRotationLength(month(31, [](int) -> qint64 { return 0; })), 1);
    const auto daily = month(31, [](int) -> qint64 { return 5; });
    EXPECT_EQ(FindRotationLength(daily), 1);
    EXPECT_EQ(RepeatRotation(daily, 1, 28)[28], 5);

    // Days 1-14 then nothing: no rotation.
    EXPECT_EQ(FindRotationLength(month(31, [](int d) -> qint64 { return d <= 14 ? 4 : 0; })), 0);
}

TEST(Rotation, ShortMonthsCountTheirLastDay)
{
    for (int days : {28, 29}) {
        const auto two = month(days, [](int d) -> qint64 { return d % 2 ? 3 : 0; });
        EXPECT_EQ(FindRotationLength(two), 2) << days;
        // The last day's duty is the source of the first day of the next month.
        const auto next = RepeatRotation(two, 2, 31);
        EXPECT_EQ(next[1], days % 2 ? 0 : 3) << days;
        EXPECT_EQ(next[2], days % 2 ? 3 : 0) << days;
    }
}

// ---- the month save

class MonthSaveTest : public SchedTest {
protected:
    void SetUp() override
    {
        SchedTest::SetUp();
        category(QStringLiteral("C1"));
        teamA = team(QStringLiteral("A"));
        teamB = team(QStringLiteral("B"), QStringLiteral("C1"), 65280);
        daySlot = slot(QStringLiteral("C1"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"), 0);
        nightSlot = slot(QStringLiteral("C1"), QStringLiteral("22:00:00"), QStringLiteral("06:00:00"), 1);
        for (const char* e : {"E1", "E2", "E3"})
            employee(QString::fromUtf8(e));
    }
    TeamPlan load() { return TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5); }
    int rows(const QString& where = QStringLiteral("1 = 1"))
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE ") + where);
    }
    qint64 teamA = 0, teamB = 0, daySlot = 0, nightSlot = 0;
};

TEST_F(MonthSaveTest, MembersAreScheduledOnTheirMembershipDaysInTheLongForm)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 5, 10), QDate(2024, 5, 20));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    TeamPlan plan = load();
    ASSERT_EQ(plan.rows().size(), 4u);
    const int a = plan.rowOf(teamA, nightSlot), b = plan.rowOf(teamB, daySlot);
    for (int d = 1; d <= 31; ++d) {
        ASSERT_EQ(plan.click(b, d), QString());
        if (d >= 10 && d <= 19) {
            ASSERT_EQ(plan.click(a, d), QString());
        }
    }
    SaveMonth(db(), QStringLiteral("C1"), plan);
    EXPECT_EQ(rows(QStringLiteral("工号 = 'E1'")), 10);
    EXPECT_EQ(text(QStringLiteral("SELECT MIN(日期) FROM 员工工作时间表 WHERE 工号 = 'E1'")), QStringLiteral("20240510"));
    EXPECT_EQ(text(QStringLiteral("SELECT MAX(日期) FROM 员工工作时间表 WHERE 工号 = 'E1'")), QStringLiteral("20240519"));
    EXPECT_EQ(text(QStringLiteral("SELECT 下班时间 FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240519'")),
              QStringLiteral("20240520 06:00"));
    EXPECT_EQ(text(QStringLiteral("SELECT 上班时间 FROM 员工工作时间表 WHERE 工号 = 'E2' AND 日期 = '20240531'")),
              QStringLiteral("20240531 08:00"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 41);

    // The saved plan loads back; a re-save without the 31st removes that day.
    TeamPlan again = load();
    EXPECT_TRUE(again.isPlanned(b, 31));
    again.click(b, 31);
    SaveMonth(db(), QStringLiteral("C1"), again);
    EXPECT_EQ(rows(QStringLiteral("工号 = 'E2'")), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 40);
}

TEST_F(MonthSaveTest, ATeamWithoutMembersStopsTheSaveBeforeAnythingChanges)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240502"), QStringLiteral("A"));
    TeamPlan plan = load();
    plan.click(plan.rowOf(teamA, daySlot), 1);
    plan.click(plan.rowOf(teamB, daySlot), 3);
    EXPECT_EQ(messageOf([&] { SaveMonth(db(), QStringLiteral("C1"), plan); }),
              QStringLiteral("在20240503B 班组B班组没有设置成员，保存终止"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 0);
}

TEST_F(MonthSaveTest, AMemberOfTwoTeamsPlannedOnOneDayStopsTheSave)
{
    // E2 belongs to both teams; E1 and E3 to one each. A membership of A that ended before the 10th does
    // not count on the 10th.
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamA, QStringLiteral("E2"), QDate(2024, 1, 1), QDate(2024, 5, 9));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E3"), QDate(2024, 1, 1));
    TeamPlan plan = load();
    const int a = plan.rowOf(teamA, daySlot), b = plan.rowOf(teamB, nightSlot);
    for (int d : {3, 10})
        plan.plan(a, d);
    for (int d : {4, 10, 12})
        plan.plan(b, d);
    SaveMonth(db(), QStringLiteral("C1"), plan);
    EXPECT_EQ(rows(QStringLiteral("工号 = 'E2'")), 4);
    // Both teams on the 5th: E2 twice that day.
    plan.plan(a, 5);
    plan.plan(b, 5);
    EXPECT_EQ(messageOf([&] { SaveMonth(db(), QStringLiteral("C1"), plan); }),
              QStringLiteral("员工[E2]在20240505日被排入两个班组，保存终止"));
    EXPECT_EQ(rows(), 9);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 5);
}

TEST_F(MonthSaveTest, TheWholePlanIsCheckedWhateverPaintedIt)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    const struct {
        std::vector<std::pair<int, int>> cells;  // (row, day) planned without the rules
        const char* message;
    } cases[] = {
        {{{0, 5}, {2, 5}}, "一天内班组只能设置一个时间段"},
        {{{0, 5}, {1, 5}, {2, 6}, {3, 6}}, ""},
        {{{0, 31}}, ""},
    };
    slot(QStringLiteral("C1"), QStringLiteral("12:00:00"), QStringLiteral("13:00:00"), 0, 1, QDate(2024, 5, 20));
    for (const auto& c : cases) {
        TeamPlan plan = load();
        for (const auto& [r, d] : c.cells)
            plan.plan(r, d);
        EXPECT_EQ(messageOf([&] { SaveMonth(db(), QStringLiteral("C1"), plan); }), QString::fromUtf8(c.message));
    }
    // A slot that starts on the 20th refuses an earlier day whoever painted it.
    TeamPlan plan = load();
    const int late = static_cast<int>(plan.rows().size()) - 1;
    plan.plan(late, 19);
    EXPECT_EQ(messageOf([&] { SaveMonth(db(), QStringLiteral("C1"), plan); }), QStringLiteral("19日该时间段还未启用，你不能排班"));
}

TEST_F(MonthSaveTest, RewrittenRowsKeepTheirLeaveMarksAndOtherWritersRowsAreReplaced)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    TeamPlan plan = load();
    const int a = plan.rowOf(teamA, daySlot);
    plan.click(a, 6);
    plan.click(a, 7);
    SaveMonth(db(), QStringLiteral("C1"), plan);
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 休假 = 1, 休假类型 = '事假', 顶班人 = '员工E3' WHERE 日期 = '20240506'"));
    // A per-person row of the 8th gives way to the team's row.
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240508"));
    plan.click(a, 8);
    SaveMonth(db(), QStringLiteral("C1"), plan);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(text(QStringLiteral("SELECT 休假类型 FROM 员工工作时间表 WHERE 日期 = '20240506'")), QStringLiteral("事假"));
    EXPECT_EQ(text(QStringLiteral("SELECT 顶班人 FROM 员工工作时间表 WHERE 日期 = '20240506'")), QStringLiteral("员工E3"));
    EXPECT_EQ(text(QStringLiteral("SELECT 班组编号 FROM 员工工作时间表 WHERE 日期 = '20240508'")), QStringLiteral("A"));

    // A day under approval refuses the save.
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 1 WHERE 日期 = '20240507'"));
    plan.click(a, 7);
    EXPECT_EQ(messageOf([&] { SaveMonth(db(), QStringLiteral("C1"), plan); }),
              QStringLiteral("员工[员工E1]在该时间已经提交了考勤表，无法保存排班数据！"));
    EXPECT_EQ(rows(), 3);
}

TEST_F(MonthSaveTest, TwoWorkstationsSavingOneCategoryLeaveOneWholeMonth)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    TeamPlan plans[2] = {load(), load()};
    for (int d = 1; d <= 31; ++d) {
        plans[0].click(plans[0].rowOf(teamA, daySlot), d);
        plans[1].click(plans[1].rowOf(teamB, nightSlot), d);
    }
    const ConnectionSettings s = settings();
    std::array<QString, 2> failures;
    auto run = [&](int w) {
        try {
            auto own = Database::open(s);
            SaveMonth(*own, QStringLiteral("C1"), plans[w]);
        } catch (const AppError& e) {
            failures[static_cast<size_t>(w)] = e.message();
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_TRUE(failures[0].isEmpty() || failures[1].isEmpty()) << failures[0].toStdString() << failures[1].toStdString();
    // Either plan whole, never a mix.
    const int e1 = rows(QStringLiteral("工号 = 'E1'")), e2 = rows(QStringLiteral("工号 = 'E2'"));
    EXPECT_TRUE((e1 == 31 && e2 == 0) || (e1 == 0 && e2 == 31)) << e1 << " " << e2;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 31);
}

TEST_F(MonthSaveTest, ASaveOverAColleaguesNewerSaveIsRefused)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    TeamPlan mine = load(), colleagues = load();
    colleagues.click(colleagues.rowOf(teamB, daySlot), 3);
    SaveMonth(db(), QStringLiteral("C1"), colleagues);
    mine.click(mine.rowOf(teamA, daySlot), 1);
    EXPECT_EQ(messageOf([&] { SaveMonth(db(), QStringLiteral("C1"), mine); }),
              kMonthPlanChangedMessage);
    EXPECT_EQ(rows(QStringLiteral("工号 = 'E2' AND 日期 = '20240503'")), 1);
    EXPECT_EQ(rows(QStringLiteral("工号 = 'E1'")), 0);

    // The colleague saves again over his own save; a fresh load may save too.
    colleagues.click(colleagues.rowOf(teamB, daySlot), 4);
    SaveMonth(db(), QStringLiteral("C1"), colleagues);
    TeamPlan fresh = load();
    EXPECT_TRUE(fresh.isPlanned(fresh.rowOf(teamB, daySlot), 4));
    fresh.click(fresh.rowOf(teamA, daySlot), 1);
    SaveMonth(db(), QStringLiteral("C1"), fresh);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 3);
}

TEST_F(MonthSaveTest, AMonthOfManyMembersTakesAsManyStatementsAsAMonthOfOne)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    for (int e = 2; e <= 12; ++e) {
        const QString no = QStringLiteral("M%1").arg(e);
        employee(no);
        member(teamA, no, QDate(2024, 6, 1));
    }
    const auto statementsOf = [&](int month, int days) {
        TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, month);
        for (int d = 1; d <= days; ++d)
            plan.click(plan.rowOf(teamA, daySlot), d);
        const qint64 before = db().statementCount();
        SaveMonth(db(), QStringLiteral("C1"), plan);
        return db().statementCount() - before;
    };
    // May: E1 alone; June (30 days, one fewer cell): all twelve.
    const qint64 one = statementsOf(5, 30);
    EXPECT_EQ(statementsOf(6, 30), one);
    EXPECT_EQ(rows(QStringLiteral("日期 LIKE '202406%'")), 12 * 30);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 60);
}

// Each statement is a round trip to a shared server, and the screen saves one category at a time: a save
// takes a few, whatever the month holds. The statements are listed when the bound fails.
TEST_F(MonthSaveTest, ASaveTakesFewStatements)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    QStringList seen;
    const StatementTrace previous = SetStatementTrace([&](const QString& sql, const QVariantList&) { seen << sql.left(60); });
    const auto statementsOf = [&](TeamPlan& plan) {
        seen.clear();
        const qint64 before = db().statementCount();
        SaveMonth(db(), QStringLiteral("C1"), plan);
        return db().statementCount() - before;
    };
    // An empty month: the closed-days lock and one look for a closed sheet near the month (server only: the
    // lock), the lock, one read of its duty, teams and members, one of the stored days, two bulk writes.
    TeamPlan plan = load();
    for (int d = 1; d <= 31; ++d)
        plan.plan(plan.rowOf(d % 2 ? teamA : teamB, daySlot), d);
    const int closedDays = db().engine() == SqlEngine::PostgreSQL ? 2 : 1;
    EXPECT_LE(statementsOf(plan), 5 + closedDays) << seen.join(u'\n').toStdString();
    // Saved again unchanged: the same reads, no day to update, the duty replaced. With the teams' days
    // exchanged: the days' update through a scratch table besides.
    EXPECT_LE(statementsOf(plan), 5 + closedDays) << seen.join(u'\n').toStdString();
    TeamPlan swapped = load();
    for (int d = 1; d <= 31; ++d) {
        swapped.unplan(swapped.rowOf(d % 2 ? teamA : teamB, daySlot), d);
        swapped.plan(swapped.rowOf(d % 2 ? teamB : teamA, daySlot), d);
    }
    EXPECT_LE(statementsOf(swapped), 10 + closedDays) << seen.join(u'\n').toStdString();
    SetStatementTrace(previous);
    EXPECT_EQ(rows(QStringLiteral("工号 = 'E1' AND 日期 = '20240502'")), 1);
    EXPECT_EQ(rows(QStringLiteral("工号 = 'E1' AND 日期 = '20240501'")), 0);
    EXPECT_EQ(rows(), 31);
}

// Each exchange with a shared server is a wait: the month's saves of a company are many, one after
// another. The save's savepoint, its lock and its read of duty, teams and members go out together; the
// stored days are read in one more; the new rows, the duty and the release go out together last. A save
// of its own begins its transaction in one more exchange and commits with its rows. The closed-days guard
// around every schedule writer adds three: the submissions' lock, the look for a closed sheet near the
// month, and the release of its own savepoint.
TEST_F(MonthSaveTest, ASaveOfAnEmptyMonthTakesFewExchanges)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    TeamPlan plan = load();
    for (int d = 1; d <= 31; ++d)
        plan.plan(plan.rowOf(d % 2 ? teamA : teamB, daySlot), d);
    {
        Transaction outer(db());
        const qint64 before = db().roundTripCount();
        SaveMonth(db(), QStringLiteral("C1"), plan);
        EXPECT_EQ(db().roundTripCount() - before, server ? 3 + 3 : 0);
        outer.commit();
    }
    EXPECT_EQ(rows(), 31);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 31);
    // June, saved on its own.
    TeamPlan june = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 6);
    for (int d = 1; d <= 30; ++d)
        june.plan(june.rowOf(d % 2 ? teamA : teamB, daySlot), d);
    const qint64 before = db().roundTripCount();
    SaveMonth(db(), QStringLiteral("C1"), june);
    EXPECT_EQ(db().roundTripCount() - before, server ? 4 + 3 : 0);
    EXPECT_EQ(rows(QStringLiteral("日期 LIKE '202406%'")), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 61);
}

// The new rows go out with the commit: a row another workstation wrote for one of the days after the save
// read them fails the save there, and nothing of it is written, in its own transaction or a savepoint.
TEST_F(MonthSaveTest, ASaveWhoseRowsAreRefusedAtTheCommitWritesNothing)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite writes the rows at once, under the lock of the whole file";
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    auto other = openSecondConnection();
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in a savepoint" : "on its own");
        TeamPlan plan = load();
        for (int d = 1; d <= 31; ++d)
            plan.plan(plan.rowOf(d % 2 ? teamA : teamB, daySlot), d);
        // The other workstation's day goes in as the save sends its rows.
        const QString day = nested ? QStringLiteral("20240503") : QStringLiteral("20240505");
        bool written = false;
        std::optional<Transaction> outer;
        if (nested) {
            outer.emplace(db());
            const GuardedWrites fixtureRow(db());  // a row of the outer transaction, as a guarded writer leaves it
            db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 休假) VALUES (?, ?, 1)"),
                      {QStringLiteral("E9"), QStringLiteral("20240601")});
        }
        const StatementTrace previous = SetStatementTrace([&](const QString& sql, const QVariantList&) {
            if (!written && sql.startsWith(u"INSERT INTO 员工工作时间表")) {
                written = true;
                other->exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 休假) VALUES (?, ?, 1)"), {QStringLiteral("E1"), day});
            }
        });
        try {
            SaveMonth(db(), QStringLiteral("C1"), plan);
            ADD_FAILURE() << "saved over the other workstation's day";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::UniqueViolation) << e.message().toStdString();
        }
        SetStatementTrace(previous);
        EXPECT_TRUE(written);
        if (outer)
            outer->commit();  // the outer transaction goes on after the save's failure
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(rows(QStringLiteral("日期 LIKE '202405%'")), nested ? 2 : 1) << "the other workstation's days only";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 0);
        EXPECT_EQ(rows(QStringLiteral("工号 = 'E9'")), nested ? 1 : 0);
    }
}

// A second category: team X on a day slot, its member E3 and E2, who is also in team B of the first.
class CategoriesSaveTest : public MonthSaveTest {
protected:
    void SetUp() override
    {
        MonthSaveTest::SetUp();
        category(QStringLiteral("C2"));
        teamX = team(QStringLiteral("X"), QStringLiteral("C2"));
        xSlot = slot(QStringLiteral("C2"), QStringLiteral("07:00:00"), QStringLiteral("15:00:00"), 0);
        member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
        member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
        member(teamX, QStringLiteral("E3"), QDate(2024, 1, 1));
        member(teamX, QStringLiteral("E2"), QDate(2024, 5, 10), QDate(2024, 5, 20));
        member(teamX, QStringLiteral("E1"), QDate(2024, 5, 25));
    }
    // Rows as earlier saves and other screens left them: marks on rows of either category.
    void earlierRows()
    {
        db().exec(QStringLiteral("DELETE FROM 员工工作时间表"));
        scheduleRow(QStringLiteral("E2"), QStringLiteral("20240512"), QStringLiteral("X"));
        scheduleRow(QStringLiteral("E2"), QStringLiteral("20240514"), QStringLiteral("B"));
        scheduleRow(QStringLiteral("E1"), QStringLiteral("20240526"), QStringLiteral("A"));
        scheduleRow(QStringLiteral("E1"), QStringLiteral("20240527"), QStringLiteral("A"));
        scheduleRow(QStringLiteral("E3"), QStringLiteral("20240501"));
        db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 休假 = 1, 休假类型 = '病假', 顶班人 = '员工E9', 审批 = 0"));
    }
    std::vector<CategoryMonth> plans(TeamPlan& c1, TeamPlan& c2)
    {
        c1 = load();
        c2 = TeamPlan::Load(db(), QStringLiteral("C2"), 2024, 5);
        for (int d = 1; d <= 31; ++d) {
            c1.plan(c1.rowOf(teamB, daySlot), d);
            c2.plan(c2.rowOf(teamX, xSlot), d);
            if (d <= 26)
                c1.plan(c1.rowOf(teamA, nightSlot), d);
        }
        return {{QStringLiteral("C1"), &c1}, {QStringLiteral("C2"), &c2}};
    }
    QStringList stored()
    {
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间, 班组编号, 休假, 休假类型, 顶班人, 审批 "
                                                        "FROM 员工工作时间表 ORDER BY 工号, 日期")))
            out << QStringList{r.text(u"工号"), r.text(u"日期"), r.text(u"上班时间"), r.text(u"下班时间"), r.text(u"班组编号"),
                               r.text(u"休假"), r.text(u"休假类型"), r.text(u"顶班人"), r.text(u"审批")}
                       .join(u'|');
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 班组编号, 时间段ID, 日期 FROM 班组上岗设置 ORDER BY 班组编号, 日期")))
            out << r.text(u"班组编号") + u'|' + r.text(u"时间段ID") + u'|' + r.text(u"日期");
        return out;
    }
    qint64 teamX = 0, xSlot = 0;
};

TEST_F(CategoriesSaveTest, SavedTogetherTheyLeaveWhatSavesInTurnLeave)
{
    earlierRows();
    TeamPlan c1, c2;
    for (CategoryMonth& m : plans(c1, c2))
        SaveMonth(db(), m.categoryCode, *m.plan);
    const QStringList inTurn = stored();
    ASSERT_FALSE(inTurn.isEmpty());

    db().exec(QStringLiteral("DELETE FROM 班组上岗设置"));
    earlierRows();
    SaveMonths(db(), plans(c1, c2));
    EXPECT_EQ(stored(), inTurn);
    // E2's days in team X are X's: the second category wrote them last, its rows replaced whole.
    EXPECT_EQ(text(QStringLiteral("SELECT 班组编号 FROM 员工工作时间表 WHERE 工号 = 'E2' AND 日期 = '20240512'")), QStringLiteral("X"));
    EXPECT_EQ(text(QStringLiteral("SELECT 休假类型 FROM 员工工作时间表 WHERE 工号 = 'E2' AND 日期 = '20240512'")), QString());

    // Both saved plans count as loaded: a second save of both goes through and changes nothing.
    SaveMonths(db(), {{QStringLiteral("C1"), &c1}, {QStringLiteral("C2"), &c2}});
    EXPECT_EQ(stored(), inTurn);
}

TEST_F(CategoriesSaveTest, TheFirstRefusalInCategoryOrderStopsAllOfThem)
{
    earlierRows();
    TeamPlan c1, c2;
    std::vector<CategoryMonth> both = plans(c1, c2);
    c2.setStoredDuty({QStringLiteral("X|1|20240501")});
    EXPECT_EQ(messageOf([&] { SaveMonths(db(), both); }), kMonthPlanChangedMessage);
    c2.setStoredDuty({});
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 1 WHERE 工号 = 'E3'"));
    EXPECT_EQ(messageOf([&] { SaveMonths(db(), both); }), QStringLiteral("员工[员工E3]在该时间已经提交了考勤表，无法保存排班数据！"));
    c2.unplan(c2.rowOf(teamX, xSlot), 1);
    EXPECT_EQ(messageOf([&] { SaveMonths(db(), both); }), QString());
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 1 WHERE 工号 = 'E1' AND 日期 = '20240503'"));
    c1.setStoredDuty({});
    c2.setStoredDuty({});
    db().exec(QStringLiteral("DELETE FROM 班组上岗设置"));
    EXPECT_EQ(messageOf([&] { SaveMonths(db(), both); }), QStringLiteral("员工[员工E1]在该时间已经提交了考勤表，无法保存排班数据！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置")), 0);
}

TEST_F(CategoriesSaveTest, ManyCategoriesTakeAsManyStatementsAsOne)
{
    TeamPlan c1, c2;
    std::vector<CategoryMonth> both = plans(c1, c2);
    qint64 before = db().statementCount();
    SaveMonths(db(), {both.front()});
    const qint64 one = db().statementCount() - before;
    db().exec(QStringLiteral("DELETE FROM 员工工作时间表"));
    db().exec(QStringLiteral("DELETE FROM 班组上岗设置"));
    c1.setStoredDuty({});
    before = db().statementCount();
    SaveMonths(db(), both);
    EXPECT_EQ(db().statementCount() - before, one);
}

// Teams contesting a slot's last places take them in code order, whatever order they were made in.
TEST_F(MonthSaveTest, ContinuationTakesTeamsInCodeOrder)
{
    std::vector<qint64> teams{teamA, teamB};
    for (const char* code : {"F", "E", "D", "C"})
        teams.push_back(team(QString::fromUtf8(code)));
    for (size_t i = 0; i < teams.size(); ++i) {
        const QString staffNo = QStringLiteral("M%1").arg(i);
        employee(staffNo);
        member(teams[i], staffNo, QDate(2024, 1, 1));
    }
    db().exec(QStringLiteral("UPDATE 班组时间段设置 SET 容量 = 6 WHERE ID = ?"), {daySlot});
    TeamPlan april = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 4);
    for (int d = 1; d <= 30; ++d)
        for (qint64 t : teams)
            ASSERT_EQ(april.click(april.rowOf(t, daySlot), d), QString());
    SaveMonth(db(), QStringLiteral("C1"), april);
    db().exec(QStringLiteral("UPDATE 班组时间段设置 SET 容量 = 2 WHERE ID = ?"), {daySlot});
    TeamPlan may = load();
    EXPECT_EQ(ContinueLastMonth(db(), QStringLiteral("C1"), may), 4 * 31);
    for (int d = 1; d <= 31; ++d) {
        EXPECT_TRUE(may.isPlanned(may.rowOf(teamA, daySlot), d)) << d;
        EXPECT_TRUE(may.isPlanned(may.rowOf(teamB, daySlot), d)) << d;
    }
}

TEST_F(MonthSaveTest, ContinuationPlansOnlyWhatTheRulesAllowAndCountsTheRest)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    // April: both teams on the day slot every day (capacity 2).
    TeamPlan april = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 4);
    for (int d = 1; d <= 30; ++d) {
        ASSERT_EQ(april.click(april.rowOf(teamA, daySlot), d), QString());
        ASSERT_EQ(april.click(april.rowOf(teamB, daySlot), d), QString());
    }
    SaveMonth(db(), QStringLiteral("C1"), april);
    db().exec(QStringLiteral("UPDATE 班组时间段设置 SET 容量 = 1 WHERE ID = ?"), {daySlot});
    TeamPlan may = load();
    EXPECT_EQ(ContinueLastMonth(db(), QStringLiteral("C1"), may), 31);
    EXPECT_EQ(may.plannedCells().size(), 31u);

    const LastDutyCheck check = CheckLastDuty(db(), QStringLiteral("C1"), QStringLiteral("C1 类别C1"));
    EXPECT_TRUE(check.complete);  // two duty rows on the last day, two live slots
    EXPECT_EQ(check.nextDay, QDate(2024, 5, 1));
    EXPECT_EQ(CheckLastDuty(db(), QStringLiteral("C9"), QStringLiteral("C9 x")).message,
              QStringLiteral("没有设置任何C9 x类别的排班设置，您至少设置一个排班周期。"));
}

} // namespace
