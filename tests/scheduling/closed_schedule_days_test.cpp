// Schedule writers reaching days of a submitted sheet: each refuses by itself, naming the sheets and days it
// would change, unless the clerk went on past those sheets.
#include "SchedFixture.h"

#include "attendance/ClosedSheets.h"
#include "platform/AppError.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/LeaveMarks.h"
#include "scheduling/Memberships.h"
#include "scheduling/MonthPlan.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/ShiftRules.h"
#include "scheduling/Teams.h"

#include <optional>

namespace {

// Team A works the day slot on May 1-10, team B on May 1-31; E1 is in A, E2 and E3 in B, E4 in no team.
// The unit's May sheet, holding all four, is submitted; June is open.
class ClosedScheduleDaysTest : public SchedTest {
protected:
    void SetUp() override
    {
        SchedTest::SetUp();
        category(QStringLiteral("C1"));
        teamA = team(QStringLiteral("A"));
        teamB = team(QStringLiteral("B"), QStringLiteral("C1"), 65280);
        daySlot = slot(QStringLiteral("C1"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"), 0, 3);
        db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 颜色, 起始日期) "
                                 "VALUES ('S', '白班', '08:00:00', '16:00:00', 0, 3, 255, ?)"),
                  {QDate(2024, 1, 1)});
        db().exec(QStringLiteral("UPDATE 班组时间段设置 SET 班次代号 = 'S', 班次名称 = '白班' WHERE ID = ?"), {daySlot});
        const qint64 unit = submittedMay();
        for (const char* e : {"E1", "E2", "E3", "E4"}) {
            const QString no = QString::fromUtf8(e);
            employee(no);
            post(QStringLiteral("P") + no, QStringLiteral("D1"));
            hold(no, QStringLiteral("P") + no);
            onSubmittedMay(unit, no, QStringLiteral("P") + no);
        }
        member(teamA, QStringLiteral("E1"), QDate(2024, 1, 1), {}, QStringLiteral("PE1"));
        e2 = member(teamB, QStringLiteral("E2"), QDate(2024, 1, 1), {}, QStringLiteral("PE2"));
        member(teamB, QStringLiteral("E3"), QDate(2024, 1, 1), {}, QStringLiteral("PE3"));
        TeamPlan plan = planOfMay(10);
        SaveMonth(db(), QStringLiteral("C1"), plan, ClosedDaysConsent{{may}});
    }
    // What the writer refused for, nullopt when it went through.
    static std::optional<ClosedDays> refusal(const std::function<void()>& write)
    {
        try {
            write();
        } catch (const ClosedDaysRefused& e) {
            return e.closed();
        }
        return std::nullopt;
    }
    // May with A on its first `daysOfA` days and B every day.
    TeamPlan planOfMay(int daysOfA)
    {
        TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("C1"), 2024, 5);
        for (int d = 1; d <= 31; ++d) {
            if (d <= daysOfA)
                plan.plan(plan.rowOf(teamA, daySlot), d);
            plan.plan(plan.rowOf(teamB, daySlot), d);
        }
        return plan;
    }
    // Every schedule row as one text, to see that a trial leaves nothing behind.
    QString allRows()
    {
        QStringList rows;
        db().forEach(QStringLiteral("SELECT 工号, 日期, 上班时间, 班组编号, 休假 FROM 员工工作时间表 ORDER BY 工号, 日期"), {},
                     [&](const SqlRow& r) {
                         rows << r.text(u"工号") + r.text(u"日期") + r.text(u"上班时间") + r.text(u"班组编号") + r.text(u"休假");
                     });
        return rows.join(u';');
    }
    qint64 teamA = 0, teamB = 0, daySlot = 0, e2 = 0;
    const QString may = QStringLiteral("24050001（一组 202405）");
};

TEST_F(ClosedScheduleDaysTest, EveryWriterCalledWithoutItsScreenRefusesClosedDaysAndWritesWithConsent)
{
    SchedulingScope all;
    all.kind = SchedulingScope::Kind::AllDepartments;
    const ShiftLegend legend = LoadShiftLegend(db(), QStringLiteral("C1"), QStringLiteral("类别C1"), QDate(2024, 5, 1));
    const auto range = [&](const QDate& first, int days) {
        ScheduleSave s;
        s.deptCode = QStringLiteral("D1");
        s.categoryCode = QStringLiteral("C1");
        s.first = first;
        s.last = first.addDays(days - 1);
        s.lines.push_back({QStringLiteral("E1"), QStringLiteral("员工E1"), QStringList(days, QStringLiteral("S"))});
        return s;
    };
    // Each writer as its screen calls it, with the consent given.
    struct Case {
        const char* what;
        std::function<void(const ClosedDaysConsent&)> write;
        QString staff;  // as the refusal names them; empty when no sheet is reached
        QDate first;
    };
    const std::vector<Case> cases{
        {"a month plan giving A the 11th: a new row on a closed day",
         [&](const ClosedDaysConsent& c) {
             TeamPlan plan = planOfMay(11);
             SaveMonth(db(), QStringLiteral("C1"), plan, c);
         },
         QStringLiteral("E1"), QDate(2024, 5, 11)},
        {"the month plan saved unchanged",
         [&](const ClosedDaysConsent& c) {
             TeamPlan plan = planOfMay(10);
             SaveMonth(db(), QStringLiteral("C1"), plan, c);
         },
         {}, {}},
        {"a leave mark",
         [&](const ClosedDaysConsent& c) {
             SaveLeave(db(), QStringLiteral("E2"), QStringLiteral("B"), QDate(2024, 5, 3), QDate(2024, 5, 4),
                       LeaveTypes().front(), false, c);
         },
         QStringLiteral("E2"), QDate(2024, 5, 3)},
        {"a substitute",
         [&](const ClosedDaysConsent& c) {
             const std::vector<CoverLine> shown =
                 LoadCoverLines(db(), QStringLiteral("E2"), QStringLiteral("B"), QDate(2024, 5, 6), QDate(2024, 5, 6));
             std::vector<CoverLine> lines = shown;
             for (CoverLine& l : lines) {
                 l.coverNo = QStringLiteral("E4");
                 l.coverName = QStringLiteral("员工E4");
             }
             SaveCovers(db(), QStringLiteral("E2"), QStringLiteral("B"), shown, lines, c);
         },
         QStringLiteral("E2、E4"), QDate(2024, 5, 6)},  // the substitute's day changes too
        {"a swap of two teams' members",
         [&](const ClosedDaysConsent& c) {
             SwapRequest r;
             r.staffNo = QStringLiteral("E1");
             r.postCode = QStringLiteral("PE1");
             r.teamId = teamA;
             r.partnerNo = QStringLiteral("E3");
             r.partnerName = QStringLiteral("员工E3");
             r.partnerPost = QStringLiteral("PE3");
             r.partnerTeamId = teamB;
             r.from = QDate(2024, 5, 5);
             r.to = QDate(2024, 5, 6);
             SwapMembers(db(), r, c);
         },
         QStringLiteral("E1、E3"), QDate(2024, 5, 5)},
        {"a shift-rule range into May",
         [&](const ClosedDaysConsent& c) { SaveScheduleRange(db(), all, legend, range(QDate(2024, 5, 20), 6), c); },
         QStringLiteral("E1"), QDate(2024, 5, 20)},
        {"a shift-rule range in June",
         [&](const ClosedDaysConsent& c) { SaveScheduleRange(db(), all, legend, range(QDate(2024, 6, 1), 6), c); }, {}, {}},
        {"leaving team B from the 25th", [&](const ClosedDaysConsent& c) { LeaveTeam(db(), {e2}, QDate(2024, 5, 25), c); },
         QStringLiteral("E2"), QDate(2024, 5, 25)},
        {"ending team B on the 28th", [&](const ClosedDaysConsent& c) { TerminateTeam(db(), teamB, QDate(2024, 5, 28), c); },
         QStringLiteral("E2、E3"), QDate(2024, 5, 28)},
        {"joining team A from the 5th",
         [&](const ClosedDaysConsent& c) {
             JoinTeam(db(), teamA, {{QStringLiteral("E4"), QStringLiteral("PE4")}}, QDate(2024, 5, 5), c);
         },
         QStringLiteral("E4"), QDate(2024, 5, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString stored = allRows();
        const std::optional<ClosedDays> refused = refusal([&] { c.write({}); });
        if (c.staff.isEmpty()) {
            EXPECT_FALSE(refused);
            continue;
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->sheets, QStringList{may});
        QStringList named;  // the refusal names each employee by number and name
        for (const QString& no : c.staff.split(u'、'))
            named << no + QStringLiteral(" 员工") + no;
        EXPECT_EQ(refused->staffNo, named.join(u'、'));
        EXPECT_EQ(refused->from, c.first);
        EXPECT_EQ(allRows(), stored) << "nothing written";
        // Another sheet's consent is no consent for this one.
        EXPECT_TRUE(refusal([&] { c.write(ClosedDaysConsent{{QStringLiteral("24050002（一组 202405）")}}); }));
        EXPECT_EQ(allRows(), stored);
    }
    // With the clerk's 是 the writer goes on.
    const QString stored = allRows();
    EXPECT_FALSE(refusal([&] { cases.front().write(ClosedDaysConsent{{may}}); }));
    EXPECT_NE(allRows(), stored);
}

// A row another writer marked approved is refused as before, whatever the consent.
TEST_F(ClosedScheduleDaysTest, AnApprovedRowStaysRefused)
{
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 1 WHERE 工号 = 'E2' AND 日期 = '20240503'"));
    const QString stored = allRows();
    EXPECT_EQ(messageOf([&] {
                  SaveLeave(db(), QStringLiteral("E2"), QStringLiteral("B"), QDate(2024, 5, 3), QDate(2024, 5, 4),
                            LeaveTypes().front(), false, ClosedDaysConsent{{may}});
              }),
              ApprovedDayMessage(QStringLiteral("员工E2")));
    EXPECT_EQ(allRows(), stored);
}

// A unit whose month ends on the 25th: its May sheet holds 26 April to 25 May, so a schedule written for a
// day late in April reaches it, one written after the 25th of May does not.
TEST_F(ClosedScheduleDaysTest, ASheetWhosePeriodStartsInTheMonthBeforeHoldsThoseDays)
{
    db().exec(QStringLiteral("UPDATE 考勤部门设置 SET 考勤截止日期 = 25"));
    const auto scheduled = [&](const QDate& day) {
        return [this, day] {
            db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间) VALUES ('E4', ?, '08:00', '16:00')"),
                      {ScheduleDayText(day)});
        };
    };
    struct Case {
        QDate day;
        bool reaches;
    };
    for (const Case& c : {Case{QDate(2024, 4, 25), false}, Case{QDate(2024, 4, 26), true}, Case{QDate(2024, 4, 30), true},
                          Case{QDate(2024, 5, 25), true}, Case{QDate(2024, 5, 26), false}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const QString before = allRows();
        const std::optional<ClosedDays> refused = refusal([&] { GuardScheduleChange(db(), c.day, c.day, {}, scheduled(c.day)); });
        ASSERT_EQ(refused.has_value(), c.reaches);
        if (!refused) {
            EXPECT_NE(allRows(), before);
            continue;
        }
        EXPECT_EQ(refused->sheets, QStringList{may});
        EXPECT_EQ(refused->from, c.day);
        EXPECT_EQ(allRows(), before) << "nothing written";
    }
}

// New members of a unit join its sheets from their first day (the hire when later).
TEST_F(ClosedScheduleDaysTest, NewMembersNameTheUnitsClosedSheetsFromTheirFirstDay)
{
    const qint64 unit = db().scalar(QStringLiteral("SELECT 考勤ID FROM 考勤部门设置")).toLongLong();
    employee(QStringLiteral("N1"));
    employee(QStringLiteral("N2"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 入职日期 = ? WHERE 工号 = 'N2'"), {QDate(2024, 6, 3)});
    EXPECT_EQ(NewMembersClosedDays(db(), unit, {{QStringLiteral("N1"), QDate(2024, 5, 31)}}).sheets, QStringList{may});
    EXPECT_FALSE(NewMembersClosedDays(db(), unit, {{QStringLiteral("N1"), QDate(2024, 6, 1)}}).any());
    const ClosedDays both =
        NewMembersClosedDays(db(), unit, {{QStringLiteral("N1"), QDate(2024, 5, 20)}, {QStringLiteral("N2"), QDate(2024, 5, 20)}});
    EXPECT_EQ(both.staffNo, QStringLiteral("N1 员工N1")) << "N2 is hired after May";
    EXPECT_EQ(both.from, QDate(2024, 5, 20));
    EXPECT_EQ(both.sheets, QStringList{may});
}

} // namespace
