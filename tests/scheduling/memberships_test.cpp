// Joining, leaving, terminating a team, swapping two members, leave and substitutes.
#include "SchedFixture.h"

#include "platform/AppError.h"
#include "scheduling/LeaveMarks.h"
#include "scheduling/Memberships.h"
#include "scheduling/MonthPlan.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/Teams.h"

#include <array>
#include <functional>
#include <thread>

namespace {

// Runs the team membership operations on a small department and compares the membership and
// schedule rows they leave with hand-counted numbers. The usual path is to store memberships, let
// planMay turn them into daily schedule rows, call one operation and count again. Memberships have
// to come before planMay, because the saved month gives rows to the members it finds. Refusal
// tests also count rows after the error, to show that a failed call leaves no partial work.
// SwapTest builds on the same setup with one member in each team and May already planned.
class MembershipTest : public SchedTest {
protected:
    // Leaves E1, E2 and E3 without a team, so they count as available until a test gives them a
    // membership.
    void SetUp() override
    {
        SchedTest::SetUp();
        category(QStringLiteral("C1"));
        teamA = team(QStringLiteral("A"));
        teamB = team(QStringLiteral("B"), QStringLiteral("C1"), 65280);
        daySlot = slot(QStringLiteral("C1"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"), 0);
        // The last argument is 1 because this slot ends on the day after it starts. Duty on 31 May
        // is therefore stored as ending 20240601 06:00, which the joining test checks.
        nightSlot = slot(QStringLiteral("C1"), QStringLiteral("22:00:00"), QStringLiteral("06:00:00"), 1);
        for (const char* e : {"E1", "E2", "E3"}) {
            employee(QString::fromUtf8(e));
            post(QStringLiteral("P") + QString::fromUtf8(e), QStringLiteral("D1"));
            hold(QString::fromUtf8(e), QStringLiteral("P") + QString::fromUtf8(e));
        }
    }
    // Saves May with team A on the night slot and team B on the day slot every day.
    void planMay()
    {
        TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5);
        for (int d = 1; d <= 31; ++d) {
            plan.plan(plan.rowOf(teamA, nightSlot), d);
            plan.plan(plan.rowOf(teamB, daySlot), d);
        }
        // Writes the schedule rows of the current members, 31 for someone who belongs to a team
        // throughout May. A membership stored after this call gets no rows from it; only a later
        // save or a join would add them.
        SaveMonth(db(), QStringLiteral("C1"), plan);
    }
    // Counts a person's schedule rows over all dates. An empty team means rows of every team, so
    // comparing both forms shows whether some rows belong to another team or to none.
    int rowsOf(const QString& staff, const QString& team = {})
    {
        return team.isEmpty() ? count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = ?"), {staff})
                              : count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = ? AND 班组编号 = ?"),
                                      {staff, team});
    }
    // Memberships refer to a team by these ids, while schedule rows carry the team's code, such as
    // 'A'. Queries on the two tables therefore need different keys for the same team.
    qint64 teamA = 0, teamB = 0, daySlot = 0, nightSlot = 0;
};

// Pins the membership period as half-open: the start day belongs to it, the end day does not. With
// 10 to 20 May, the 19th is the last day as a member. An invalid end date means the membership is
// still open, so even a day in 2030 counts.
TEST_F(MembershipTest, OneRuleForEveryReader)
{
    Membership m;
    m.start = QDate(2024, 5, 10);
    m.end = QDate(2024, 5, 20);
    EXPECT_FALSE(IsMemberOn(m, QDate(2024, 5, 9)));
    EXPECT_TRUE(IsMemberOn(m, QDate(2024, 5, 10)));
    EXPECT_TRUE(IsMemberOn(m, QDate(2024, 5, 19)));
    EXPECT_FALSE(IsMemberOn(m, QDate(2024, 5, 20)));
    m.end = QDate();
    EXPECT_TRUE(IsMemberOn(m, QDate(2030, 1, 1)));
}

// Joining on the 20th has to yield the team's duty for 20 to 31 May, 12 rows. E3 already has a row
// without a team on the 20th; since the total and the team A count are both 12, the join took that
// day over and did not add a second row for it.
TEST_F(MembershipTest, JoiningCopiesTheDutyOnceAndRefusesASecondTeam)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    scheduleRow(QStringLiteral("E3"), QStringLiteral("20240520"));  // another writer's row of the day
    JoinTeam(db(), teamA, {{QStringLiteral("E3"), QStringLiteral("P1")}}, QDate(2024, 5, 20));
    EXPECT_EQ(rowsOf(QStringLiteral("E3")), 12);
    EXPECT_EQ(rowsOf(QStringLiteral("E3"), QStringLiteral("A")), 12);
    EXPECT_EQ(text(QStringLiteral("SELECT 下班时间 FROM 员工工作时间表 WHERE 工号 = 'E3' AND 日期 = '20240531'")),
              QStringLiteral("20240601 06:00"));
    // Available lists leave him out from then on; a second team of the department is refused whole.
    EXPECT_EQ(LoadAvailableEmployees(db(), QStringLiteral("D1"), QDate(2024, 5, 20)).size(), 0u);
    // The second join starts in June, yet the membership in team A has no end date and still
    // covers that day, so it is refused.
    EXPECT_EQ(messageOf([&] {
                  JoinTeam(db(), teamB, {{QStringLiteral("E3"), QStringLiteral("P1")}}, QDate(2024, 6, 1));
              }),
              QStringLiteral("员工[员工E3]在该日期已经是班组[A]的成员，无法加入！"));
    // Counts memberships of both teams: one row means the refused join left nothing behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 工号 = 'E3'")), 1);
}

// The joiners go in turn: the first refused names the record as joining them one by one would, and the
// join writes nothing.
TEST_F(MembershipTest, AJoinIsRefusedAtTheFirstJoinerInTurnAndWritesNothing)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    employee(QStringLiteral("E4"));
    employee(QStringLiteral("E5"));
    // Free employees with a day under approval inside team A's duty from the 20th.
    scheduleRow(QStringLiteral("E3"), QStringLiteral("20240521"), {}, 1);
    // E4's approved day is later than E3's. A check that went by date would name E3 in every mixed
    // list, so the cases with E4 first prove that the order given decides.
    scheduleRow(QStringLiteral("E4"), QStringLiteral("20240522"), {}, 1);
    const auto taken = [](const char* name, const char* team) {
        return QStringLiteral("员工[%1]在该日期已经是班组[%2]的成员，无法加入！").arg(QString::fromUtf8(name), QString::fromUtf8(team));
    };
    const auto approved = [](const char* name) { return ApprovedDayMessage(QString::fromUtf8(name)); };
    // Each list mixes joiners that fail for different reasons, and the message tells which one was
    // met first. E5 is free and leads some lists, so there is already work to undo when the next
    // joiner is refused. In the list naming E5 twice, the first entry makes him a member and the
    // second is refused for exactly that.
    const struct {
        std::vector<const char*> staff;
        QString message;
    } cases[] = {
        {{"E5", "E2", "E1"}, taken("员工E2", "B")},
        {{"E5", "E1", "E2"}, taken("员工E1", "A")},  // already in the team joined
        {{"E5", "E5"}, taken("员工E5", "A")},        // named twice, as for two posts of his
        {{"E3", "E4"}, approved("员工E3")},
        {{"E4", "E3"}, approved("员工E4")},
        {{"E3", "E2"}, approved("员工E3")},          // his duty is written before the next one is checked
        {{"E2", "E3"}, taken("员工E2", "B")},
    };
    for (const auto& c : cases) {
        std::vector<Joiner> joiners;
        for (const char* no : c.staff)
            joiners.push_back({QString::fromUtf8(no), QStringLiteral("P1")});
        EXPECT_EQ(messageOf([&] { JoinTeam(db(), teamA, joiners, QDate(2024, 5, 20)); }), c.message) << c.staff.front();
        // The two memberships are those of E1 and E2 from the start of the test. The two schedule
        // rows counted next are the approved days of E3 and E4, so no duty copied before the
        // refusal survived.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 IN ('E3', 'E4', 'E5')")), 2);
    }
}

// Two workstations join the same employees, one to each team: each employee ends in one team.
TEST_F(MembershipTest, TwoWorkstationsNeverJoinOneEmployeeTwice)
{
    QStringList staff;
    for (int i = 0; i < 24; ++i) {
        const QString no = QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0'));
        employee(no);
        post(QStringLiteral("Q") + no, QStringLiteral("D1"));
        hold(no, QStringLiteral("Q") + no);
        staff << no;
    }
    const ConnectionSettings s = settings();
    // One list per thread, so the threads write to separate elements and need no lock. The lists
    // are read after both joins.
    std::array<QStringList, 2> odd;  // anything but a success or the "already a member" refusal
    auto run = [&](int w) {
        try {
            // Each thread opens its own connection, as two workstations would, so the calls
            // compete in the database and do not share one session.
            auto own = Database::open(s);
            for (const QString& no : staff) {
                // Caught per employee, so losing one of them to the other thread does not end the
                // loop and both threads go through all 24.
                try {
                    JoinTeam(*own, w == 0 ? teamA : teamB, {{no, QStringLiteral("Q") + no}}, QDate(2024, 5, 1));
                } catch (const AppError& e) {
                    // Losing the race is an expected outcome and shows up as the membership
                    // refusal. Any other message, such as one about a failed statement, is
                    // recorded and fails the test.
                    if (!e.message().contains(QStringLiteral("无法加入")))
                        odd[static_cast<size_t>(w)] << e.message();
                }
            }
        } catch (const std::exception& e) {
            odd[static_cast<size_t>(w)] << QString::fromUtf8(e.what());
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_TRUE(odd[0].isEmpty() && odd[1].isEmpty()) << odd[0].join(u'|').toStdString() << odd[1].join(u'|').toStdString();
    // Both counts are needed. 24 open memberships alone could hide one employee joined twice and
    // another not at all; 24 distinct employees alone would allow duplicates.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 工号 LIKE 'W%' AND 终止日期 IS NULL")), 24);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 工号) FROM 班组人员设置 WHERE 工号 LIKE 'W%'")), 24);
}

// The end date is the first day off the team: leaving on the 25th keeps 1 to 24 May, 24 rows. Rows
// between today and the end date have to stay, because he still works those days.
TEST_F(MembershipTest, LeavingRemovesRowsFromTheEndDateNotFromToday)
{
    const qint64 m = member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    LeaveTeam(db(), {m}, QDate(2024, 5, 25));  // today is 2024-05-01
    EXPECT_EQ(rowsOf(QStringLiteral("E1")), 24);
    EXPECT_EQ(text(QStringLiteral("SELECT MAX(日期) FROM 员工工作时间表 WHERE 工号 = 'E1'")), QStringLiteral("20240524"));
    EXPECT_EQ(text(QStringLiteral("SELECT 终止日期 FROM 班组人员设置 WHERE ID = ?"), {m}).left(10), QStringLiteral("2024-05-25"));
    // He is available again from his end date.
    EXPECT_EQ(LoadAvailableEmployees(db(), QStringLiteral("D1"), QDate(2024, 5, 25)).size(), 2u);
    // On the 24th E1 is still a member, so E3 is the one person available; on the 25th there are
    // two.
    EXPECT_EQ(LoadAvailableEmployees(db(), QStringLiteral("D1"), QDate(2024, 5, 24)).size(), 1u);
}

TEST_F(MembershipTest, LeavingSkipsEndedMembershipsAndIsRefusedAtTheFirstApprovedDayInTheOrderGiven)
{
    const qint64 e1 = member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    const qint64 e2 = member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    const qint64 e3 = member(teamA, QStringLiteral("E3"), QDate(2024, 1, 1), QDate(2024, 3, 1));
    scheduleRow(QStringLiteral("E3"), QStringLiteral("20240528"), QStringLiteral("A"));  // left after his end
    // E2's approved day is the 26th, one day before E1's. With the order e3, e1, e2 the message
    // still names E1, so the sequence of ids decides and not the date.
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 1 WHERE (工号 = 'E1' AND 日期 = '20240527') "
                             "OR (工号 = 'E2' AND 日期 = '20240526')"));
    const struct {
        std::vector<qint64> ids;
        const char* name;
    } refusals[] = {{{e3, e1, e2}, "员工E1"}, {{e2, e1}, "员工E2"}};
    for (const auto& r : refusals) {
        EXPECT_EQ(messageOf([&] { LeaveTeam(db(), r.ids, QDate(2024, 5, 25)); }), ApprovedDayMessage(QString::fromUtf8(r.name)));
        // The refused call must not have ended or trimmed anything: both open memberships and the
        // full 31 days of E1 and E2 are still there.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 终止日期 IS NULL")), 2);
        EXPECT_EQ(rowsOf(QStringLiteral("E1")), 31);
        EXPECT_EQ(rowsOf(QStringLiteral("E2")), 31);
    }
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 0"));
    // With the approvals lifted, the same kind of call goes through. The ended membership of E3
    // keeps its March date and his stray row on the 28th, and naming e1 twice has the same result
    // as naming him once.
    LeaveTeam(db(), {e3, e1, e1}, QDate(2024, 5, 25));
    EXPECT_EQ(text(QStringLiteral("SELECT 终止日期 FROM 班组人员设置 WHERE ID = ?"), {e3}).left(10), QStringLiteral("2024-03-01"));
    EXPECT_EQ(rowsOf(QStringLiteral("E3")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 终止日期 FROM 班组人员设置 WHERE ID = ?"), {e1}).left(10), QStringLiteral("2024-05-25"));
    EXPECT_EQ(rowsOf(QStringLiteral("E1")), 24);
    EXPECT_EQ(rowsOf(QStringLiteral("E2")), 31);
}

// Joining a team, covering a member's days and leaving take the same statements for one employee or day
// as for many.
TEST_F(MembershipTest, JoinCoverAndLeaveTakeAsManyStatementsForOneAsForMany)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    // Measures the statements one action sends. Setup, loading and lookups stay outside the call,
    // since their number may grow with the staff.
    const auto counted = [&](const std::function<void()>& action) {
        const qint64 before = db().statementCount();
        action();
        return db().statementCount() - before;
    };
    // Runs the three actions for a group of the given size and returns their statement counts as
    // join, cover, leave. The prefix keeps the groups apart, so the two runs can share one
    // database in either order.
    const auto statementsFor = [&](const QString& prefix, int staff) {
        std::vector<Joiner> joiners;
        for (int i = 0; i < staff; ++i) {
            joiners.push_back({prefix + QString::number(i), QStringLiteral("P1")});
            employee(joiners.back().staffNo);
        }
        const QString first = joiners.front().staffNo;
        scheduleRow(first, QStringLiteral("20240521"));  // another writer's row of a duty day
        std::array<qint64, 3> out{};
        out[0] = counted([&] { JoinTeam(db(), teamA, joiners, QDate(2024, 5, 20)); });
        // The first one's days from the 20th, one per joiner, covered by E2.
        const std::vector<CoverLine> shown =
            LoadCoverLines(db(), first, QStringLiteral("A"), QDate(2024, 5, 20), QDate(2024, 5, 19 + staff));
        std::vector<CoverLine> lines = shown;
        EXPECT_EQ(lines.size(), static_cast<size_t>(staff));
        for (CoverLine& l : lines) {
            l.coverNo = QStringLiteral("E2");
            l.coverName = QStringLiteral("员工E2");
        }
        out[1] = counted([&] { SaveCovers(db(), first, QStringLiteral("A"), shown, lines); });
        std::vector<qint64> ids;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT ID FROM 班组人员设置 WHERE 工号 LIKE ?"), {prefix + u'%'}))
            ids.push_back(r.integer(u"ID"));
        out[2] = counted([&] { LeaveTeam(db(), ids, QDate(2024, 5, 25)); });
        return out;
    };
    // Equal counts mean no statement is issued per person or per day; a query inside a loop would
    // make the run with 12 larger. The checks below confirm that the larger run also did its work.
    EXPECT_EQ(statementsFor(QStringLiteral("M"), 12), statementsFor(QStringLiteral("S"), 1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 工号 LIKE 'M%' AND 终止日期 = ?"), {QDate(2024, 5, 25)}), 12);
    // Joining on the 20th and leaving on the 25th keeps 20 to 24 May, five rows for each of the
    // twelve.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%' AND 班组编号 = 'A'")), 12 * 5);
    EXPECT_EQ(text(QStringLiteral("SELECT 下班时间 FROM 员工工作时间表 WHERE 工号 = 'M11' AND 日期 = '20240524'")),
              QStringLiteral("20240525 06:00"));
    // The two tables use 顶班人工号 in opposite ways. In the cover table it holds the member being
    // covered and 工号 the substitute, while in a schedule row 工号 is the member and 顶班人工号 the
    // substitute.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工顶班设置 WHERE 顶班人工号 = 'M0' AND 工号 = 'E2'")), 12);
    // The leave removed the covered days from the 25th on, so five marked rows are left, while the
    // cover table still has its 12 entries.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'M0' AND 顶班人 = '员工E2'")), 5);
}

TEST_F(MembershipTest, TerminatingATeamEndsItsMembersAsALeave)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamA, QStringLiteral("E3"), QDate(2024, 1, 1), QDate(2024, 3, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    // Ending on the 10th keeps 1 to 9 May, both in E1's schedule and in the team's own duty rows.
    // E3 had already left in March, and his earlier end date must not be moved to May.
    TerminateTeam(db(), teamA, QDate(2024, 5, 10));
    EXPECT_EQ(rowsOf(QStringLiteral("E1")), 9);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置 WHERE 班组编号 = 'A'")), 9);
    EXPECT_EQ(text(QStringLiteral("SELECT 终止日期 FROM 班组人员设置 WHERE 工号 = 'E3'")).left(10), QStringLiteral("2024-03-01"));
    // The one membership still open is E2's in team B.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 终止日期 IS NULL")), 1);
    EXPECT_EQ(LoadCurrentTeams(db(), {QStringLiteral("C1")}).size(), 1u);
    // Team A has no open membership any more, but the ended ones still refer to it, so deletion
    // stays refused.
    EXPECT_EQ(messageOf([&] { DeleteTeam(db(), teamA); }), QStringLiteral("该班组已经添加过人员，无法删除！"));
}

// Every member gets rows for 1 to 3 May and the team ends on the 2nd, so one row per member
// remains, 12 in the larger team. The statement count must not depend on how many members or rows
// are ended.
TEST_F(MembershipTest, TerminatingATeamTakesAsManyStatementsForOneMemberAsForMany)
{
    const auto statementsFor = [&](const QString& code, int staff) {
        const qint64 id = team(code);
        for (int i = 0; i < staff; ++i) {
            const QString no = code + QString::number(i);
            member(id, no, QDate(2024, 1, 1));
            for (const char* day : {"20240501", "20240502", "20240503"})
                scheduleRow(no, QString::fromUtf8(day), code);
        }
        const qint64 before = db().statementCount();
        TerminateTeam(db(), id, QDate(2024, 5, 2));
        return db().statementCount() - before;
    };
    EXPECT_EQ(statementsFor(QStringLiteral("M"), 12), statementsFor(QStringLiteral("S"), 1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 班组编号 = 'M'")), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 工号 LIKE 'M%' AND 终止日期 = ?"), {QDate(2024, 5, 2)}), 12);
}

class SwapTest : public MembershipTest {
protected:
    void SetUp() override
    {
        MembershipTest::SetUp();
        member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
        member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
        planMay();
    }
    // The fields follow the order of SwapRequest. It carries a name for the partner but none for
    // the first employee, which is why the remark stored for E2 names him by the number E1 and the
    // one stored for E1 uses a name.
    SwapRequest request(const QDate& from, const QDate& to)
    {
        return {QStringLiteral("E1"), QStringLiteral("P1"), teamA, QStringLiteral("E2"), QStringLiteral("员工E2"),
                QStringLiteral("P1"), teamB, from, to};
    }
};

// A swap cuts a membership into three. For E1 over 10 to 12 May: team A ends on the 10th, team B
// ends on the 13th, and a new open membership in team A starts on the 13th. The inclusive last day
// becomes an exclusive end date by adding one day.
TEST_F(SwapTest, ExchangesMembershipsAndRowsOverTheInclusiveRange)
{
    SwapMembers(db(), request(QDate(2024, 5, 10), QDate(2024, 5, 12)));
    EXPECT_EQ(text(QStringLiteral("SELECT 备注 FROM 班组人员设置 WHERE 工号 = 'E1' AND 班组ID = ? AND 终止日期 = ?"),
                   {teamA, QDate(2024, 5, 10)}),
              QStringLiteral("自2024-05-10起至2024-05-12与员工E2对调"));
    EXPECT_EQ(text(QStringLiteral("SELECT 备注 FROM 班组人员设置 WHERE 工号 = 'E2' AND 班组ID = ? AND 终止日期 = ?"),
                   {teamB, QDate(2024, 5, 10)}),
              QStringLiteral("自2024-05-10起至2024-05-12与E1对调"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 工号 = 'E1' AND 班组ID = ? AND 备注 = '对调' AND 终止日期 = ?"),
                    {teamB, QDate(2024, 5, 13)}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置 WHERE 工号 = 'E1' AND 班组ID = ? AND 备注 = '对调结束' "
                                   "AND 起始日期 = ? AND 终止日期 IS NULL"),
                    {teamA, QDate(2024, 5, 13)}),
              1);
    // Three days exchanged, each row keeping its team.
    EXPECT_EQ(rowsOf(QStringLiteral("E1"), QStringLiteral("B")), 3);
    EXPECT_EQ(rowsOf(QStringLiteral("E2"), QStringLiteral("A")), 3);
    // Still 31 rows in total: the days changed owner, and none was lost or doubled.
    EXPECT_EQ(rowsOf(QStringLiteral("E1")), 31);
    EXPECT_EQ(text(QStringLiteral("SELECT 班组编号 FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240513'")), QStringLiteral("A"));
    // A re-save of the month schedules by the memberships: the same exchange.
    TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5);
    // The save must not undo the swap. It works because the three membership periods describe the
    // exchange by themselves, so the 12th comes out as team B again.
    SaveMonth(db(), QStringLiteral("C1"), plan);
    EXPECT_EQ(rowsOf(QStringLiteral("E1"), QStringLiteral("B")), 3);
    EXPECT_EQ(text(QStringLiteral("SELECT 班组编号 FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240512'")), QStringLiteral("B"));
}

TEST_F(SwapTest, OneDaySwapAndRefusalsChangeNothing)
{
    SwapMembers(db(), request(QDate(2024, 5, 10), QDate(2024, 5, 10)));
    EXPECT_EQ(rowsOf(QStringLiteral("E1"), QStringLiteral("B")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 班组编号 FROM 员工工作时间表 WHERE 工号 = 'E2' AND 日期 = '20240510'")), QStringLiteral("A"));

    // Taken after the successful swap, so it already includes the rows that swap added and serves
    // as the baseline for the refusals below.
    const int memberships = count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置"));
    EXPECT_EQ(messageOf([&] { SwapMembers(db(), request(QDate(2024, 5, 20), QDate(2024, 5, 19))); }),
              QStringLiteral("结束日期不能早于开始日期！"));
    // E1 first joined in January, but the swap on the 10th left him an open membership that starts
    // on the 11th. The 2nd lies before that start and is refused.
    EXPECT_EQ(messageOf([&] { SwapMembers(db(), request(QDate(2024, 5, 2), QDate(2024, 5, 3))); }),
              QStringLiteral("开始日期不能早于员工[员工E1]的加入日期！"));
    // A day under approval rolls the whole swap back, memberships included.
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 1 WHERE 工号 = 'E2' AND 日期 = '20240521'"));
    EXPECT_EQ(messageOf([&] { SwapMembers(db(), request(QDate(2024, 5, 20), QDate(2024, 5, 22))); }),
              QStringLiteral("员工[员工E2]在该时间已经提交了考勤表，无法保存排班数据！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 班组人员设置")), memberships);
    // 30 is the 31 days of May less the 10th, swapped at the beginning. Had the refused swap moved
    // any of its three days, the number would be lower.
    EXPECT_EQ(rowsOf(QStringLiteral("E1"), QStringLiteral("A")), 30);
}

TEST_F(MembershipTest, LeaveAndSubstitutesMarkTheMembersTeamRows)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    // The leave type is empty here, which is refused before the valid call below marks two rows,
    // one for each day.
    EXPECT_EQ(messageOf([&] { SaveLeave(db(), QStringLiteral("E1"), QStringLiteral("A"), QDate(2024, 5, 3), QDate(2024, 5, 4), {}, false); }),
              QStringLiteral("请确定休假的类别"));
    EXPECT_EQ(SaveLeave(db(), QStringLiteral("E1"), QStringLiteral("A"), QDate(2024, 5, 3), QDate(2024, 5, 4), QStringLiteral("调休"), true), 2);
    // Asks for the whole of May and gets back the marked days alone, as one range, together with
    // the flag passed as true when saving.
    const LeaveState state = LoadLeaveState(db(), QStringLiteral("E1"), QStringLiteral("A"), QDate(2024, 5, 1), QDate(2024, 5, 31));
    EXPECT_TRUE(state.found);
    EXPECT_EQ(state.range, QStringLiteral("2024-05-03 - 2024-05-04"));
    EXPECT_TRUE(state.covered);

    const std::vector<CoverLine> shown =
        LoadCoverLines(db(), QStringLiteral("E1"), QStringLiteral("A"), QDate(2024, 5, 3), QDate(2024, 5, 4));
    std::vector<CoverLine> lines = shown;
    ASSERT_EQ(lines.size(), 2u);
    // The lines show clock times without a date, although the stored end of this night shift falls
    // on the next day.
    EXPECT_EQ(lines[0].start, QStringLiteral("22:00"));
    EXPECT_EQ(lines[0].end, QStringLiteral("06:00"));
    lines[0].coverNo = QStringLiteral("E2");
    lines[0].coverName = QStringLiteral("员工E2");
    lines[1].compTime = true;
    SaveCovers(db(), QStringLiteral("E1"), QStringLiteral("A"), shown, lines);
    // Saving again with another substitute keeps one covered shift per team, member and day.
    const std::vector<CoverLine> saved = lines;
    lines[0].coverNo = QStringLiteral("E3");
    SaveCovers(db(), QStringLiteral("E1"), QStringLiteral("A"), saved, lines);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工顶班设置")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 工号 FROM 员工顶班设置")), QStringLiteral("E3"));
    EXPECT_EQ(text(QStringLiteral("SELECT 顶班人工号 FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240503'")), QStringLiteral("E3"));
    // Reads the value of the 调休 column in that row, not a number of rows: 1 means the compensatory
    // mark of the second line was stored.
    EXPECT_EQ(count(QStringLiteral("SELECT 调休 FROM 员工工作时间表 WHERE 工号 = 'E1' AND 日期 = '20240504'")), 1);
    EXPECT_EQ(工作日期(QStringLiteral("20240505")), QStringLiteral("20240505 星期日"));
}

TEST_F(MembershipTest, CoversAreRefusedAtTheFirstGoneOrApprovedLineAndWriteNothing)
{
    member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
    member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1));
    planMay();
    const std::vector<CoverLine> shown =
        LoadCoverLines(db(), QStringLiteral("E1"), QStringLiteral("A"), QDate(2024, 5, 3), QDate(2024, 5, 5));
    std::vector<CoverLine> lines = shown;
    ASSERT_EQ(lines.size(), 3u);
    for (CoverLine& l : lines) {
        l.coverNo = QStringLiteral("E2");
        l.coverName = QStringLiteral("员工E2");
    }
    // Set after the lines were loaded, so the refusal has to come from the rows as they are when
    // saving, not from what was shown.
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 1 WHERE 工号 = 'E1' AND 日期 = '20240505'"));
    CoverLine gone = lines[1];
    // Row id 0 stands for a schedule row that no longer exists.
    gone.rowId = 0;
    const QString approved = ApprovedDayMessage(QStringLiteral("员工E1"));
    const QString missing = QStringLiteral("该排班记录已经不存在，请重新打开顶班设置。");
    const struct {
        std::vector<CoverLine> lines;
        QString message;
    } cases[] = {
        {lines, approved},
        {{lines[0], gone, lines[2]}, missing},
        {{lines[2], gone}, approved},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { SaveCovers(db(), QStringLiteral("E1"), QStringLiteral("A"), shown, c.lines); }), c.message);
        // In the first two cases valid lines come before the refused one. Both tables must still
        // be free of covers, so no line may be kept when a later one fails.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工顶班设置")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 顶班人工号 IS NOT NULL")), 0);
    }
}

} // namespace
