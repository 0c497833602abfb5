// Every record a scheduling screen reads and saves later: a save over another workstation's save of the same
// record is refused, the other's kept; of two saves at once one stands.
#include "PersonScheduleFixture.h"

#include "scheduling/LeaveMarks.h"
#include "scheduling/Memberships.h"
#include "scheduling/MonthPlan.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/ShiftRules.h"
#include "scheduling/Teams.h"
#include "scheduling/TimeSlots.h"
#include "scheduling/WorkCalendar.h"
#include "shell/ClerkUser.h"
#include "shell/CurrentUser.h"

namespace {

// Base state for the stale-save tests: category C1 with team A and one slot, shift D, and employee
// E1 as a member of the team. The ids the database hands out are kept as fields, since the later
// openings and saves address the team, slot and membership by id.
class StaleSaveTest : public PersonScheduleTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as every later call here works on db(). The order after it
        // follows the references: the category before its team and slot, the team and the employee
        // before the membership that joins them.
        PersonScheduleTest::SetUp();
        category(QStringLiteral("C1"));
        teamA = team(QStringLiteral("A"));
        daySlot = slot(QStringLiteral("C1"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"), 0);
        shift(QStringLiteral("D"), QStringLiteral("08:00:00"), QStringLiteral("17:00:00"), 0);
        employee(QStringLiteral("E1"));
        holding(QStringLiteral("E1"), QStringLiteral("P1"), QDate(2021, 1, 1));
        membership = member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1));
        // Team A on the day slot from the 3rd of May: the duty the plan's saves change and the rows the
        // substitutes mark.
        TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5);
        // Days 1 and 2 stay unplanned on purpose: they are the two days the month plan saves turn
        // over, while the 10th, which the substitutes use, stays on duty throughout.
        for (int d = 3; d <= 31; ++d)
            plan.plan(plan.rowOf(teamA, daySlot), d);
        SaveMonth(db(), QStringLiteral("C1"), plan);
        db().exec(QStringLiteral("INSERT INTO 员工公休假设置 (年度, 工号, 公休天数) VALUES (2024, 'E1', 5)"));
    }
    // A std::set is walked in sorted order, so two equal sets of duty give the same text however
    // they were built, and a plan in memory can be compared with one read back.
    static QString joined(const std::set<QString>& duty) { return QStringList(duty.begin(), duty.end()).join(u';'); }
    qint64 teamA = 0, daySlot = 0, membership = 0;
};

// A scope that names no single department, for the shift rule save, which takes the scope as an
// argument.
SchedulingScope everyDepartment()
{
    SchedulingScope s;
    s.kind = SchedulingScope::Kind::AllDepartments;
    return s;
}

// Each entry holds a label, a function that opens the record, a function that reads the saved
// value back as text, and the expected refusal. Opening returns the save to run, given a
// connection and the workstation number 0 or 1, with the text each workstation's save should leave
// stored. The saves capture by value, so they keep the record as it was opened even after the
// opening function has returned and the row has moved on.
TEST_F(StaleSaveTest, SavesOverAnotherWorkstationsSaveAreRefused)
{
    const ClerkUser clerk = CurrentClerkUser();
    // Shared by reference among the entries and never reset, so a number is used by one opening
    // only. Without it a later opening could write the value already stored, and a refused save
    // would look the same as one that went through.
    int openings = 0;
    // Two texts per opening, one for each workstation, never the one stored.
    const auto texts = [&](const QString& prefix) {
        // The first opening with the prefix 类别 gives 类别1-0 and 类别1-1. Whichever entry opens next
        // gets 2, so the numbers within one entry need not be consecutive.
        const int n = ++openings;
        return std::array<QString, 2>{prefix + QStringLiteral("%1-0").arg(n), prefix + QStringLiteral("%1-1").arg(n)};
    };
    expectSavesOverAnotherRefused({
        {"team category",
         [&] {
             const TeamCategory shown = *LoadCategory(db(), QStringLiteral("C1"));
             const auto names = texts(QStringLiteral("类别"));
             return OpenedSave{[=](Database& on, int ws) { UpdateCategory(on, shown.code, shown.revision, names[ws], {}); },
                               {names[0], names[1]}};
         },
         [&] { return LoadCategory(db(), QStringLiteral("C1"))->name; }, kTeamCategoryChangedMessage},
        {"team",
         [&] {
             const Team shown = *LoadTeam(db(), teamA);
             const auto names = texts(QStringLiteral("甲班"));
             return OpenedSave{[=](Database& on, int ws) {
                                   // The team as opened carries its revision along; only the name
                                   // changes, so the refusal rests on the age of the copy.
                                   Team t = shown;
                                   t.name = names[ws];
                                   UpdateTeam(on, t);
                               },
                               {names[0], names[1]}};
         },
         [&] { return LoadTeam(db(), teamA)->name; }, kTeamChangedMessage},
        {"time slot",
         [&] {
             const TimeSlot shown = LoadSlots(db(), QStringLiteral("C1")).front();
             const int n = ++openings;
             return OpenedSave{[=](Database& on, int ws) {
                                   TimeSlot s = shown;
                                   // Consecutive openings get pairs that do not overlap: n = 3
                                   // gives 8 and 9, n = 4 gives 10 and 11. The smallest possible
                                   // value is 4, clear of the capacity of 1 that a slot may fall
                                   // back to.
                                   s.capacity = 2 + n * 2 + ws;
                                   UpdateSlot(on, s);
                               },
                               {QString::number(2 + n * 2), QString::number(3 + n * 2)}};
         },
         [&] { return QString::number(LoadSlots(db(), QStringLiteral("C1")).front().capacityOrOne()); }, kSlotChangedMessage},
        {"shift",
         [&] {
             const Shift shown = *LoadShiftByCode(db(), QStringLiteral("D"));
             const auto names = texts(QStringLiteral("白班"));
             return OpenedSave{[=](Database& on, int ws) {
                                   Shift s = shown;
                                   s.name = names[ws];
                                   UpdateShift(on, s);
                               },
                               {names[0], names[1]}};
         },
         [&] { return LoadShiftByCode(db(), QStringLiteral("D"))->name; }, kShiftChangedMessage},
        {"month plan",
         [&] {
             const TeamPlan shown = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5);
             // Each workstation turns another day of the 1st and 2nd over.
             std::array<TeamPlan, 2> plans{shown, shown};
             // Workstation 0 turns over day 1 and workstation 1 day 2, each from the same opened
             // plan. From the starting state that gives one plan for days 1 and 3 to 31 and
             // another for 2 to 31. Turning a day over, rather than always planning it, makes both
             // plans differ from the stored one at later openings too.
             for (int ws = 0; ws < 2; ++ws) {
                 const int row = plans[ws].rowOf(teamA, daySlot);
                 plans[ws].isPlanned(row, ws + 1) ? plans[ws].unplan(row, ws + 1) : plans[ws].plan(row, ws + 1);
             }
             return OpenedSave{[=](Database& on, int ws) {
                                   // Saving a copy leaves the captured plan as it was opened, so
                                   // running the save again starts from the same state.
                                   TeamPlan plan = plans[ws];
                                   SaveMonth(on, QStringLiteral("C1"), plan);
                               },
                               {joined(plans[0].plannedDuty()), joined(plans[1].plannedDuty())}};
         },
         [&] { return joined(TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5).storedDuty()); }, kMonthPlanChangedMessage},
        {"shift rule",
         [&] {
             // The rules as opened go back into the save as a whole; there is no revision number
             // here, so the old rule itself is what the stored one can be compared with.
             const QHash<QString, QString> shown = LiveRules(db(), {QStringLiteral("E1")});
             const int n = ++openings;
             // The rule's length tells the saves apart: n = 2 gives four D's for workstation 0 and
             // five for workstation 1. As n is at least 1, a rule has at least two entries and is
             // never empty. The lambda takes n by value because the returned save keeps a copy of
             // it.
             const auto rule = [n](int ws) { return QStringList(n * 2 + ws, QStringLiteral("D")).join(u','); };
             return OpenedSave{[=](Database& on, int ws) {
                                   SaveShiftRule(on, everyDepartment(), QStringLiteral("D1"), {QStringLiteral("E1")}, shown,
                                                 rule(ws), QStringLiteral("T001"), QDate(2024, 5, 1));
                               },
                               {rule(0), rule(1)}};
         },
         [&] { return LiveRule(db(), QStringLiteral("E1")).value_or(QString()); }, kRuleChangedMessage},
        {"substitutes",
         [&] {
             const std::vector<CoverLine> shown =
                 LoadCoverLines(db(), QStringLiteral("E1"), QStringLiteral("A"), QDate(2024, 5, 10), QDate(2024, 5, 10));
             // Three candidates, the empty one meaning no substitute, so that two remain after the
             // stored one is taken out. With E2 stored the workstations write E3 and nobody; with
             // nobody stored they write E2 and E3. Qt compares a null and an empty string as
             // equal, so the empty candidate is removed in either form.
             QStringList covers{QStringLiteral("E2"), QStringLiteral("E3"), QString()};
             covers.removeAll(shown.front().coverNo);
             return OpenedSave{[=](Database& on, int ws) {
                                   // The save takes both lists: the lines as opened, to compare
                                   // with what is stored, and the edited copy. Changing the opened
                                   // list in place would lose the state the comparison needs.
                                   std::vector<CoverLine> lines = shown;
                                   lines.front().coverNo = covers[ws];
                                   lines.front().coverName = covers[ws].isEmpty() ? QString() : QStringLiteral("员工") + covers[ws];
                                   SaveCovers(on, QStringLiteral("E1"), QStringLiteral("A"), shown, lines);
                               },
                               {covers[0], covers[1]}};
         },
         [&] {
             return LoadCoverLines(db(), QStringLiteral("E1"), QStringLiteral("A"), QDate(2024, 5, 10), QDate(2024, 5, 10))
                 .front()
                 .coverNo;
         },
         kCoverChangedMessage},
        {"person schedule day",
         [&] {
             const ScheduleRecords shown = mayOf();
             const int n = ++openings;
             // The remainder keeps the minute valid: n = 29 gives 06:58 and 06:59, n = 30 starts
             // again at 06:00 and 06:01. As n * 2 is even, the two workstations never wrap apart
             // or land on the same minute.
             const auto starts = [n](int ws) { return QDateTime(QDate(2024, 5, 20), QTime(6, (n * 2 + ws) % 60)); };
             return OpenedSave{[=](Database& on, int ws) {
                                   DayEdit edit;
                                   edit.start = starts(ws);
                                   edit.end = starts(ws).addSecs(8 * 3600);
                                   // Index 19 goes with the 20th, days being counted from 0. The
                                   // read-back below takes the text before the first bar, which is
                                   // the start time, so the end need not appear in the expected
                                   // values.
                                   SavePersonDays(on, clerk, shown, DayAndFollowingDays(shown, 0, 19, 0, edit), fixedNow().date());
                               },
                               {starts(0).toString(QStringLiteral("yyyyMMdd HH:mm")),
                                starts(1).toString(QStringLiteral("yyyyMMdd HH:mm"))}};
         },
         [&] { return stored("E1", "20240520").section(u'|', 0, 0); }, kPersonDaysChangedMessage},
        {"team leader mark",
         [&] {
             // A toggle has one possible result, so both workstations expect the same text and
             // ignore their number. The stored value cannot show whose save stood; a second toggle
             // that slipped through would show only by turning the mark back or by the missing
             // refusal.
             const bool shown = count(QStringLiteral("SELECT 班长 FROM 班组人员设置 WHERE ID = ?"), {membership}) == 1;
             const QString after = QString::number(!shown);
             return OpenedSave{[=, id = membership](Database& on, int) { ToggleLeader(on, id, shown); }, {after, after}};
         },
         [&] { return QString::number(count(QStringLiteral("SELECT 班长 FROM 班组人员设置 WHERE ID = ?"), {membership})); },
         kLeaderChangedMessage},
        {"day-shift hours",
         [&] {
             // A first save over another's has its own refusal (FirstDayShiftHoursSavedTwiceLeaveOneRow).
             if (!LoadDayShiftHours(db()))
                 SaveDayShiftHours(db(), QTime(6, 0), QTime(17, 0));
             const std::optional<DayShiftHours> shown = LoadDayShiftHours(db());
             const int n = ++openings;
             // The remainder is taken before the multiplication by 60, so it counts minutes: n =
             // 10 gives 07:20 and 07:21. Starts run from 07:00 to 08:59, well before the end at
             // 17:00.
             const auto start = [n](int ws) { return QTime(7, 0).addSecs((n * 2 + ws) % 120 * 60); };
             return OpenedSave{[=](Database& on, int ws) { SaveDayShiftHours(on, shown, start(ws), QTime(17, 0)); },
                               {start(0).toString(QStringLiteral("HH:mm:ss")), start(1).toString(QStringLiteral("HH:mm:ss"))}};
         },
         [&] { return LoadDayShiftHours(db())->start; }, kDayShiftHoursChangedMessage},
        {"holiday month",
         [&] {
             const std::map<int, QString> shown = LoadHolidayRows(db(), 2024, 6);
             const int n = ++openings;
             // Each workstation marks one public holiday, never the one stored.
             const auto day = [n](int ws) { return n * 2 % 28 + 1 + ws; };
             return OpenedSave{[=](Database& on, int ws) {
                                   SaveHolidayMonth(on, 2024, 6, shown, {{day(ws), CalendarDay::Holiday}});
                               },
                               {QString::number(day(0)), QString::number(day(1))}};
         },
         [&] {
             // Lists every marked day of the month, so the expected single number also requires
             // that a save replaces the earlier marks: a day left over from the previous opening
             // would appear after a comma. The map is ordered by day, which keeps the text stable.
             QStringList days;
             for (const auto& [d, kind] : LoadHolidayRows(db(), 2024, 6))
                 days << QString::number(d);
             return days.join(u',');
         },
         kHolidayMonthChangedMessage},
        {"annual leave days",
         [&] {
             const int shown = static_cast<int>(
                 IntegerOf(db().scalar(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 年度 = 2024 AND 工号 = 'E1'"))));
             const int n = ++openings;
             return OpenedSave{[=](Database& on, int ws) {
                                   // The number shown at opening travels in the entry beside the
                                   // new one. From n = 1 on the new number is at least 12, so it
                                   // differs from the 5 set up at the start, and each later
                                   // opening moves on by two.
                                   SaveEntitlements(on, 2024, {{QStringLiteral("E1"), true, 10 + n * 2 + ws, shown}});
                               },
                               {QString::number(10 + n * 2), QString::number(11 + n * 2)}};
         },
         [&] { return QString::number(count(QStringLiteral("SELECT 公休天数 FROM 员工公休假设置 WHERE 年度 = 2024 AND 工号 = 'E1'"))); },
         kEntitlementChangedMessage},
    });
}

// A revision typed into SQLite by hand as text or a fraction is refused when the record is opened, saying
// why, rather than read as a number no save could match.
TEST_F(StaleSaveTest, ARevisionThatIsNoIntegerIsRefusedWhenTheRecordIsOpened)
{
    // SQLite's INTEGER is only an affinity: text that is no number stays text and 1.5 stays a
    // real, so such rows can exist there. PostgreSQL would already refuse the insert.
    if (db().engine() != SqlEngine::SQLite)
        GTEST_SKIP() << "PostgreSQL's INTEGER column holds no text or fraction";
    for (const QVariant& stored : {QVariant(QStringLiteral("abc")), QVariant(1.5)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        // Removes the row of the previous pass, so the second value is inserted under the same
        // code and is the one that gets loaded.
        db().exec(QStringLiteral("DELETE FROM 班组类别 WHERE 班组类别编号 = 'C9'"));
        db().exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号, 修订号) VALUES ('C9', '类别C9', 'D1', ?)"),
                  {stored});
        try {
            LoadCategory(db(), QStringLiteral("C9"));
            // Reached only if the load returns. It records the failure without throwing, so the
            // handler below sees nothing but errors from the load itself.
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            // The message must quote the stored value, abc or 1.5, which lets a clerk find the bad
            // row.
            EXPECT_TRUE(e.message().contains(QStringLiteral("修订号“%1”不是整数").arg(stored.toString()))) << e.message().toStdString();
        }
    }
}

} // namespace
