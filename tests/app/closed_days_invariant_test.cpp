// Every writer that changes members' days, run into days of a submitted and of an approved sheet, without
// the clerk's consent (called directly) and after his 是; then the month is carried to approval as far as
// the program lets it. Whatever happened: no employee-day is counted by two approved lines, and no sheet
// is approved counting a day its lines no longer hold.
#include "small_company_fixture.h"

#include "attendance/ApprovedDays.h"
#include "attendance/ClosedSheets.h"
#include "staff/record_saves.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/LeaveMarks.h"
#include "scheduling/Memberships.h"
#include "scheduling/MonthPlan.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/ShiftRules.h"
#include "timesheets/HoursSheet.h"
#include "platform/screens/MainConnection.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

namespace {

enum class Closed { Submitted, Approved };

// The workshop unit K2 holds 3001 (P21) and 3002 (P22); its March sheet is closed. The office unit K1
// holds 3003 (P11) and has no March sheet yet. 3002 also holds P14 of the office part-time; 3005 holds
// P23 of the workshop without a membership; 3006 (P24) is a member of the workshop in no team.
class ClosedDaysInvariant : public SmallCompany {
protected:
    void company()
    {
        organisation();
        exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                            "VALUES ('P23', 50, '铣工', 'D2', 'C1', ?), ('P24', 51, '刨工', 'D2', 'C1', ?)"),
             {QDate(2020, 1, 1), QDate(2020, 1, 1)});
        attendanceSetUp();
        payrollSetUp();
        setUpFrom = QStringLiteral("2024-02-01");
        for (const Hire& h : {Hire{"3001", "赵一", "P21", "19900101", "2024-02-01"}, Hire{"3002", "赵二", "P22", "19900102", "2024-02-01"},
                              Hire{"3003", "赵三", "P11", "19900103", "2024-02-01"}, Hire{"3005", "赵五", "P23", "19900105", "2024-02-01"},
                              Hire{"3006", "赵六", "P24", "19900106", "2024-02-01"}}) {
            hire(h);
            if (QLatin1String(h.staffNo) != QLatin1String("3005"))
                paySetUp(QString::fromLatin1(h.staffNo), QString::fromLatin1(h.post), QStringLiteral("5000"), false, QString(), QString());
        }
        PostingOrder partTime;
        partTime.staffNo = QStringLiteral("3002");
        partTime.newPost = QStringLiteral("P14");
        partTime.date = QDate(2024, 2, 1);
        partTime.note = QStringLiteral("兼职");
        PartTimePosting(db(), partTime, {QStringLiteral("H001"), GetServerDate()});
        teams();
    }

    void teams()
    {
        exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号) VALUES ('TC', '轮班', 'D2')"));
        exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 颜色, 起始日期) "
                            "VALUES ('S', '白班', '08:00:00', '17:00:00', 0, 3, 255, ?)"),
             {QDate(2024, 1, 1)});
        slotId = db().insert(QStringLiteral("INSERT INTO 班组时间段设置 (班组类别编号, 上班时间, 下班时间, 间隔天数, 容量, 起始日期, 班次代号, 班次名称) "
                                            "VALUES ('TC', '08:00:00', '17:00:00', 0, 3, ?, 'S', '白班')"),
                             {QDate(2024, 1, 1).startOfDay()});
        for (const auto& [code, staffNo, post] : {std::tuple{"A", "3001", "P21"}, std::tuple{"B", "3002", "P22"}}) {
            const qint64 team = db().insert(QStringLiteral("INSERT INTO 班组设置 (班组编号, 班组名称, 班组类别编号, 工作时间长度, 人数, 颜色, 起始日期) "
                                                           "VALUES (?, ?, 'TC', 8, 5, ?, ?)"),
                                            {QString::fromLatin1(code), QStringLiteral("班组") + QString::fromLatin1(code),
                                             code[0] == 'A' ? 255 : 65280, QDate(2024, 1, 1)});
            teamIds.push_back(team);
            teamMembers.push_back(db().insert(QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 班长, 起始日期) VALUES (?, ?, ?, 0, ?)"),
                                              {team, QString::fromLatin1(staffNo), QString::fromLatin1(post), QDate(2024, 1, 1)}));
        }
        TeamPlan plan = teamMonth(false);
        SaveMonth(db(), QStringLiteral("TC"), plan);
    }
    // March's weekdays for both teams, and Saturday the 16th for A when asked.
    TeamPlan teamMonth(bool saturdayForA)
    {
        TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("TC"), 2024, 3);
        for (int day = 1; day <= 31; ++day)
            for (const qint64 team : teamIds)
                if (!Weekend(QDate(2024, 3, day)) || (saturdayForA && day == 16 && team == teamIds.front()))
                    plan.plan(plan.rowOf(team, slotId), day);
        return plan;
    }

    qint64 memberRow(const char* staffNo)
    {
        return value(QStringLiteral("SELECT ID FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 终止日期 IS NULL"), {QString::fromLatin1(staffNo)})
            .toLongLong();
    }

    // What the writers change: memberships, holdings and the schedule, as one text.
    QString stored()
    {
        QStringList out;
        for (const QString& sql :
             {QStringLiteral("SELECT ID, 考勤ID, 员工编号, 岗位编号, 设置日期, 终止日期, 常日班, 综合工时, 工时标准 FROM 员工考勤部门设置 ORDER BY ID"),
              QStringLiteral("SELECT 员工代号, 岗位代号, 主要岗位, 入岗日期, 离岗日期 FROM 岗位员工new ORDER BY 员工代号, 岗位代号, 入岗日期"),
              QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间, 休假, 审批 FROM 员工工作时间表 ORDER BY 工号, 日期")})
            for (const SqlRow& r : db().rows(sql)) {
                QStringList cells;
                for (int i = 0; i < r.count(); ++i)
                    cells << r.value(i).toString();
                out << cells.join(u'|');
            }
        return out.join(u'\n');
    }
    qint64 slotId = 0;
    std::vector<qint64> teamIds, teamMembers;

    // The unit's March sheet that still stands (not refused), if any: id, number, submitted, approved.
    struct SheetState {
        qint64 id = 0;
        QString number;
        bool submitted = false, approved = false;
    };
    std::optional<SheetState> liveSheet(const QString& unit, bool hours = false)
    {
        const std::optional<SqlRow> r = db().row(
            QStringLiteral("SELECT 考勤表ID, 考勤表编号, 提交日期, 审批日期 FROM 考勤表 WHERE 考勤ID = ? AND 考勤年月 = '202403' "
                           "AND 按小时 = ? AND NOT (审批日期 IS NOT NULL AND 审批通过 = 0)"),
            {units[unit], hours ? 1 : 0});
        if (!r)
            return std::nullopt;
        return SheetState{r->integer(u"考勤表ID"), r->text(u"考勤表编号"), !r->value(u"提交日期").isNull(), !r->value(u"审批日期").isNull()};
    }

    void decide(const SheetState& s, bool agreed)
    {
        SheetStepDecision d;
        d.sheetId = s.id;
        d.stepRowId = value(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"), {s.number}).toLongLong();
        d.deptCode = QStringLiteral("D1");
        d.postCode = QStringLiteral("P01");
        d.approverName = QStringLiteral("人事甲");
        d.opinion = agreed ? QString() : QStringLiteral("考勤日期已变，退回");
        d.on = today();
        d.agreed = agreed;
        DecideAttendanceSheetStep(db(), d);
    }

    // March carried as far as the program lets a clerk: a sheet built when the unit has none standing,
    // submitted and agreed; one that cannot be agreed is refused, one that cannot be submitted deleted, and
    // either built again, once. Returns the refusals met; the sheets approved on the way go into approvedNow.
    // officeOnHours: the office keeps an hours sheet.
    QStringList carryToApproval(std::set<QString>& approvedNow, bool officeOnHours)
    {
        QStringList refusals;
        for (const QString& unit : {QStringLiteral("K2"), QStringLiteral("K1")})
            for (int attempt = 0; attempt < 2; ++attempt) {
                const bool hours = officeOnHours && unit == QStringLiteral("K1");
                std::optional<SheetState> s = liveSheet(unit, hours);
                if (s && s->approved)
                    break;
                const QString m = messageOf([&] {
                    if (!s && hours) {
                        HoursSheet built = BuildHoursSheet(db(), units[unit], 2024, 3);
                        if (built.lines.empty())
                            return;
                        SaveNewHoursSheet(db(), built, CurrentClerkUser(), GetServerDate().date());
                        s = liveSheet(unit, hours);
                    }
                    if (!s) {
                        AttendanceSheet built = BuildMonthSheet(db(), units[unit], 2024, 3, false);
                        if (built.lines.empty())
                            return;
                        SaveNewAttendanceSheet(db(), built, CurrentClerkUser(), GetServerDate().date());
                        s = liveSheet(unit);
                    }
                    if (!s->submitted)
                        SubmitAttendanceSheet(db(), s->id, CurrentClerkUser(), GetServerDate());
                    decide(*s, true);
                    approvedNow.insert(s->number);
                });
                if (m.isEmpty())
                    break;
                refusals << unit + QStringLiteral("：") + m;
                s = liveSheet(unit, hours);
                if (!s)
                    break;
                if (s->submitted)
                    decide(*s, false);
                else if (hours)
                    DeleteHoursSheet(db(), s->id, CurrentClerkUser(), GetServerDate().date());
                else
                    DeleteAttendanceSheet(db(), s->id);
            }
        return refusals;
    }

    // The (staff, day) pairs each approved sheet counts, by sheet number.
    std::map<QString, std::multiset<std::pair<QString, QDate>>> approvedCounts()
    {
        std::map<QString, std::multiset<std::pair<QString, QDate>>> out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT d.考勤表编号, d.员工编号, d.起始日期, d.终止日期 FROM 考勤表计入日期 d "
                                                        "JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 WHERE s.审批通过 = 1")))
            for (QDate day = r.date(u"起始日期"); day <= r.date(u"终止日期"); day = day.addDays(1))
                out[r.text(u"考勤表编号")].insert({r.text(u"员工编号"), day});
        return out;
    }

    // The March days the sheet's lines hold now, each through its own membership row while employed, less
    // those another approved sheet counts (they stay there).
    std::set<std::pair<QString, QDate>> heldNow(const QString& number)
    {
        std::set<std::pair<QString, QDate>> elsewhere;
        for (const auto& [other, days] : approvedCounts())
            if (other != number)
                elsewhere.insert(days.begin(), days.end());
        std::set<std::pair<QString, QDate>> out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT d.员工编号, m.设置日期, m.终止日期, e.入职日期, e.离职日期 FROM 考勤表详细 d "
                                                        "JOIN 员工考勤部门设置 m ON m.ID = d.成员ID "
                                                        "JOIN 员工档案 e ON e.工号 = d.员工编号 WHERE d.考勤表编号 = ?"),
                                         {number})) {
            const auto [from, end] = marchHeld(r);
            for (QDate d = from; d <= end; d = d.addDays(1))
                if (!elsewhere.count({r.text(u"员工编号"), d}))
                    out.insert({r.text(u"员工编号"), d});
        }
        return out;
    }
    // The March days a membership row holds while its employee is employed: from the later of its start
    // and his hire to the earlier of its end and his leaving.
    static std::pair<QDate, QDate> marchHeld(const SqlRow& r)
    {
        const QDate from = std::max({r.date(u"设置日期"), r.date(u"入职日期"), kMarch1});
        QDate end = r.value(u"终止日期").isNull() ? QDate(2024, 3, 31) : std::min(r.date(u"终止日期"), QDate(2024, 3, 31));
        if (!r.value(u"离职日期").isNull())
            end = std::min(end, r.date(u"离职日期"));
        return {from, end};
    }
    // Once the month is settled, every March day a member holds is on an approved sheet.
    void expectEveryHeldDayCounted()
    {
        std::set<std::pair<QString, QDate>> counted;
        for (const auto& [number, days] : approvedCounts())
            counted.insert(days.begin(), days.end());
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT m.员工编号, m.设置日期, m.终止日期, e.入职日期, e.离职日期 "
                                                        "FROM 员工考勤部门设置 m JOIN 员工档案 e ON e.工号 = m.员工编号"))) {
            const auto [from, end] = marchHeld(r);
            QStringList missing;
            for (QDate d = from; d <= end; d = d.addDays(1))
                if (!counted.count({r.text(u"员工编号"), d}))
                    missing << d.toString(QStringLiteral("MM-dd"));
            EXPECT_TRUE(missing.isEmpty()) << r.text(u"员工编号").toStdString() << "'s days on no approved sheet: "
                                           << missing.join(u' ').toStdString();
        }
    }

    void everyWriter(bool officeOnHours);

    void expectInvariant(const std::set<QString>& approvedNow)
    {
        const QString twice = DaysCountedTwiceNotice(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")));
        EXPECT_TRUE(twice.isEmpty()) << twice.toStdString();
        std::map<std::pair<QString, QDate>, QStringList> counters;
        for (const auto& [number, days] : approvedCounts())
            for (const auto& day : days)
                counters[day] << number;
        for (const auto& [day, numbers] : counters)
            EXPECT_EQ(numbers.size(), 1) << day.first.toStdString() << " " << day.second.toString(Qt::ISODate).toStdString() << " on "
                                         << numbers.join(u',').toStdString();
        for (const QString& number : approvedNow) {
            const auto counted = approvedCounts()[number];
            const std::set<std::pair<QString, QDate>> distinct(counted.begin(), counted.end());
            EXPECT_EQ(distinct, heldNow(number))
                << "sheet " << number.toStdString() << " approved counting days its lines no longer hold";
        }
    }
};

// Each writer of the table, into a submitted and into an approved workshop sheet; officeOnHours: the
// office keeps an hours sheet instead of a day sheet.
void ClosedDaysInvariant::everyWriter(bool officeOnHours)
{
    company();
    if (officeOnHours)
        exec(QStringLiteral("INSERT INTO 工时考勤设置 (职能部门编号, 岗位类别编号, 设置日期) VALUES ('D1', 'C1', ?)"), {QDate(2024, 1, 1)});
    at(QDate(2024, 4, 1));
    {
        AttendanceSheet s = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), GetServerDate().date());
        SubmitAttendanceSheet(db(), s.sheetId, CurrentClerkUser(), GetServerDate());
    }
    ASSERT_TRUE(liveSheet(QStringLiteral("K2")) && liveSheet(QStringLiteral("K2"))->submitted);
    at(QDate(2024, 4, 2));
    const QDate d15(2024, 3, 15);
    const auto posting = [&](const char* staffNo, const char* from, const char* to) {
        PostingOrder o;
        o.staffNo = QString::fromLatin1(staffNo);
        o.formPost = QString::fromLatin1(from);
        o.newPost = QString::fromLatin1(to);
        o.date = d15;
        o.note = QStringLiteral("调动");
        o.attendThisMonth = false;
        o.payThisMonth = false;
        return o;
    };
    const auto scheduleDay = [&](const char* staffNo, int day) {
        const QDate d(2024, 3, day);
        return ScheduleDay{QString::fromLatin1(staffNo), d, QTime(9, 0), QTime(18, 0), 0, {}, {}, {}};
    };

    // What a writer changes: figures of a line, which days the sheet's lines hold, or days of no line yet.
    // Dropped: days leave the line for no other line, so an approved sheet simply keeps them and nobody is asked.
    enum class Change { Figures, LineDays, Dropped, NewLine };
    struct Case {
        const char* what;
        Change change;
        std::function<void(const ClosedDaysConsent&)> write;
    };
    const std::vector<Case> cases{
        {"a transfer to the office on the 15th", Change::LineDays,
         [&](const ClosedDaysConsent& c) {
             TransferPost(db(), posting("3001", "P21", "P13"), TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false, c);
         }},
        {"a main-post change to the office post with carry-over", Change::LineDays,
         [&](const ClosedDaysConsent& c) {
             MainPostChange change;
             change.staffNo = QStringLiteral("3002");
             for (const OpenPost& p : OpenPostsOf(db(), QStringLiteral("3002")))
                 if (p.post == QStringLiteral("P14"))
                     change.newMainHolding = p.holdingId;
             change.date = d15;
             change.attendThisMonth = false;
             change.payThisMonth = false;
             ChangeMainPostWithCarryOver(db(), CurrentClerkUser(), change, true, GetServerDate(), c);
         }},
        {"leaving the last post", Change::Dropped,
         [&](const ClosedDaysConsent& c) {
             LeavePost(db(), CurrentClerkUser(),
                       LeaveOrder{QStringLiteral("3001"), QStringLiteral("P21"), d15, QStringLiteral("调离"), false}, GetServerDate(), c);
         }},
        {"a resignation on the 15th", Change::Dropped,
         [&](const ClosedDaysConsent& c) {
             ResignationRequest r;
             r.recordId = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = '3001'")).toLongLong();
             r.rowPost = QStringLiteral("P21");
             r.date = d15;
             r.category = QStringLiteral("辞职");
             r.attendThisMonth = false;
             r.payThisMonth = false;
             BrowserActor hr;
             hr.rights = BrowserRights::Hr;
             RecordResignation(db(), r, hr, GetServerDate(), c);
         }},
        {"a resignation on the 15th with the month kept", Change::Dropped,
         [&](const ClosedDaysConsent& c) {
             ResignationRequest r;
             r.recordId = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = '3001'")).toLongLong();
             r.rowPost = QStringLiteral("P21");
             r.date = d15;
             r.category = QStringLiteral("辞职");
             BrowserActor hr;
             hr.rights = BrowserRights::Hr;
             RecordResignation(db(), r, hr, GetServerDate(), c);
         }},
        {"a membership start moved to the 10th", Change::Dropped,
         [&](const ClosedDaysConsent& c) { SetMemberStart(db(), memberRow("3001"), QDate(2024, 3, 10), c); }},
        {"a membership ended on the 20th", Change::Dropped,
         [&](const ClosedDaysConsent& c) { EndMembers(db(), {memberRow("3001")}, QDate(2024, 3, 20), c); }},
        {"a membership deleted", Change::Dropped, [&](const ClosedDaysConsent& c) { DeleteMember(db(), memberRow("3001"), c); }},
        {"a member added from the 10th", Change::NewLine,
         [&](const ClosedDaysConsent& c) {
             std::vector<CandidateRow> chosen;
             for (const CandidateRow& r : LoadNewCandidates(db(), units[QStringLiteral("K2")], CandidateOrder::StaffNo))
                 if (r.staffNo == QStringLiteral("3005"))
                     chosen.push_back(r);
             ASSERT_EQ(chosen.size(), 1u);
             AddMembers(db(), units[QStringLiteral("K2")], chosen, QDate(2024, 3, 10), c);
         }},
        {"a pay set-up giving 3005 a membership from the 10th", Change::NewLine,
         [&](const ClosedDaysConsent& c) {
             setUpFrom = QStringLiteral("2024-03-10");
             paySetUp(QStringLiteral("3005"), QStringLiteral("P23"), QStringLiteral("5000"), false, QString(), QString(), c);
         }},
        {"3001's hire date corrected to the 10th", Change::Dropped,
         [&](const ClosedDaysConsent& c) {
             const std::optional<SqlRow> loaded = StaffRecord::LoadRecordByStaffNo(db(), QStringLiteral("3001"));
             StaffRecord::RecordFields f = StaffRecord::FieldsOfRow(*loaded);
             f.insert(QStringLiteral("入职日期"), QStringLiteral("2024-03-10"));
             StaffRecord::UpdateStaffRecord(db(), CurrentClerkUser(), *loaded, f, GetServerDate(), c);
         }},
        {"the day-shift flag cleared", Change::Figures,
         [&](const ClosedDaysConsent& c) { SetMemberFlag(db(), {memberRow("3001")}, MemberFlag::DayShift, false, c); }},
        {"standard hours of 166.64", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             SetMemberFlag(db(), {memberRow("3001")}, MemberFlag::HoursBased, true, c);
             SetStandardHours(db(), {memberRow("3001")}, 166.64, c);
         }},
        {"the per-person schedule's days", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             const QDate d(2024, 3, 12);
             SavePersonDays(db(), CurrentClerkUser(), ScheduleRecords{QStringLiteral("D2"), {}, 0, {}},
                            {{QStringLiteral("3001"), d, QDateTime(d, QTime(9, 0)), QDateTime(d, QTime(18, 0)), std::nullopt, std::nullopt}},
                            today(), c);
         }},
        {"the team month giving A the 16th", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             TeamPlan plan = teamMonth(true);
             SaveMonth(db(), QStringLiteral("TC"), plan, c);
         }},
        {"3006 joining team A from the 18th", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             JoinTeam(db(), teamIds.front(), {{QStringLiteral("3006"), QStringLiteral("P24")}}, QDate(2024, 3, 18), c);
         }},
        {"3001 leaving team A from the 20th", Change::Figures,
         [&](const ClosedDaysConsent& c) { LeaveTeam(db(), {teamMembers.front()}, QDate(2024, 3, 20), c); }},
        {"a leave mark", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             SaveLeave(db(), QStringLiteral("3001"), QStringLiteral("A"), QDate(2024, 3, 12), QDate(2024, 3, 13), LeaveTypes().front(),
                       false, c);
         }},
        {"a substitute", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             const std::vector<CoverLine> shown =
                 LoadCoverLines(db(), QStringLiteral("3001"), QStringLiteral("A"), QDate(2024, 3, 12), QDate(2024, 3, 12));
             std::vector<CoverLine> lines = shown;
             for (CoverLine& l : lines) {
                 l.coverNo = QStringLiteral("3003");
                 l.coverName = QStringLiteral("赵三");
             }
             SaveCovers(db(), QStringLiteral("3001"), QStringLiteral("A"), shown, lines, c);
         }},
        {"a swap of the two teams' members", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             SwapRequest r;
             r.staffNo = QStringLiteral("3001");
             r.postCode = QStringLiteral("P21");
             r.teamId = teamIds.front();
             r.partnerNo = QStringLiteral("3002");
             r.partnerName = QStringLiteral("赵二");
             r.partnerPost = QStringLiteral("P22");
             r.partnerTeamId = teamIds.back();
             r.from = QDate(2024, 3, 12);
             r.to = QDate(2024, 3, 13);
             SwapMembers(db(), r, c);
         }},
        {"a shift-rule range over a weekend", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             SchedulingScope all;
             all.kind = SchedulingScope::Kind::AllDepartments;
             ScheduleSave save;
             save.deptCode = QStringLiteral("D2");
             save.categoryCode = QStringLiteral("TC");
             save.first = QDate(2024, 3, 16);
             save.last = QDate(2024, 3, 17);
             save.lines.push_back({QStringLiteral("3001"), QStringLiteral("赵一"), QStringList(2, QStringLiteral("S"))});
             SaveScheduleRange(db(), all, LoadShiftLegend(db(), QStringLiteral("TC"), QStringLiteral("轮班"), today()), save, c);
         }},
        {"the schedule writer on a Saturday without a row", Change::Figures,
         [&](const ClosedDaysConsent& c) {
             GuardScheduleChange(db(), QDate(2024, 3, 16), QDate(2024, 3, 16), c, [&] {
                 Transaction tx(db());
                 ScheduleWriter(db()).writeDays({scheduleDay("3001", 16)});
                 tx.commit();
             });
         }},
    };

    for (const Closed closed : {Closed::Submitted, Closed::Approved})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (closed == Closed::Submitted ? " / submitted" : " / approved"));
            Transaction undone(db());  // each case from the same start
            std::set<QString> approvedNow;
            if (closed == Closed::Approved)
                decide(*liveSheet(QStringLiteral("K2")), true);
            const QString before = stored();

            // Called directly, the writer refuses a change of closed days and writes nothing.
            ClosedDaysConsent consent;
            QString refusal;
            try {
                c.write({});
            } catch (const ClosedDaysRefused& e) {
                consent.sheets = e.closed().sheets;
                refusal = e.message();
                EXPECT_EQ(stored(), before) << "written without consent";
                EXPECT_FALSE(consent.sheets.isEmpty());
            } catch (const AppError& e) {
                refusal = e.message();
                EXPECT_EQ(stored(), before) << "a refused write left changes";
            }
            if (c.change == Change::LineDays || c.change == Change::NewLine || (c.change == Change::Dropped && closed == Closed::Submitted)) {
                EXPECT_FALSE(refusal.isEmpty()) << "days of a closed sheet changed without a word";
            }

            // After 是 it goes on, unless it cannot for another reason (an approved schedule day).
            const bool wentOn = !consent.sheets.isEmpty() && messageOf([&] { c.write(consent); }).isEmpty();
            const std::optional<SheetState> k2 = liveSheet(QStringLiteral("K2"));
            // The question said so: a submitted sheet gone on past is not agreed until it is sent back.
            const bool stale = k2 && k2->submitted && !k2->approved && wentOn;
            const QStringList refusals = carryToApproval(approvedNow, officeOnHours);
            if (stale) {
                EXPECT_FALSE(approvedNow.count(k2->number)) << "a sheet whose days changed was approved";
            }
            SCOPED_TRACE(refusals.join(u'\n').toStdString());
            expectInvariant(approvedNow);
        }
}

TEST_F(ClosedDaysInvariant, NoWriterLeavesADayOnTwoApprovedLinesOrAStaleSheetApprovable)
{
    everyWriter(false);
}

TEST_F(ClosedDaysInvariant, TheSameWithTheOfficeOnAnHoursSheet)
{
    everyWriter(true);
}
} // namespace

namespace {

constexpr int kRounds = 20;

// A move dated into the month and the sheet's submission started together on two workstations: one waits
// for the other, so either the move is refused or the sheet, whose figures count the days before the move,
// is refused naming the days the move took; never a membership ending inside the days the submitted sheet
// recorded. One employee per round, each moving
// from his own workshop post to his own office post. The month is carried to approval, and checked, as
// the invariant above does.
class SubmissionAgainstMove : public ClosedDaysInvariant {
protected:
    static QString worker(int round) { return QStringLiteral("4%1").arg(round, 3, 10, QLatin1Char('0')); }
    static QString workshopPost(int round) { return QStringLiteral("W%1").arg(round, 2, 10, QLatin1Char('0')); }
    static QString officePost(int round) { return QStringLiteral("O%1").arg(round, 2, 10, QLatin1Char('0')); }

    void company()
    {
        organisation();
        for (int round = 0; round < kRounds; ++round)
            for (const auto& [post, dept] : {std::pair{workshopPost(round), QStringLiteral("D2")}, std::pair{officePost(round), QStringLiteral("D1")}})
                exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                                    "VALUES (?, ?, ?, ?, 'C1', ?)"),
                     {post, 100 + round * 2 + (dept == QStringLiteral("D1") ? 1 : 0), QStringLiteral("岗位") + post, dept, QDate(2020, 1, 1)});
        attendanceSetUp();
        payrollSetUp();
        setUpFrom = QStringLiteral("2024-02-01");
        for (int round = 0; round < kRounds; ++round) {
            const QByteArray no = worker(round).toLatin1();
            const QByteArray post = workshopPost(round).toLatin1();
            hire(Hire{no.constData(), "钱工", post.constData(), "19900101", "2024-02-01"});
            paySetUp(worker(round), workshopPost(round), QStringLiteral("5000"), false, QString(), QString());
        }
    }
    // The sheet back to saved and unsubmitted.
    void unsubmit()
    {
        exec(QStringLiteral("DELETE FROM 考勤表审批"));
        exec(QStringLiteral("DELETE FROM 考勤表计入日期"));
        exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = NULL"));
        exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 0"));
    }
};

TEST_F(SubmissionAgainstMove, EitherTheMoveOrTheSubmissionIsRefusedNeverBothGoThroughUnseen)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    company();
    at(QDate(2024, 4, 1));
    AttendanceSheet sheet = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
    ASSERT_EQ(sheet.lines.size(), size_t(kRounds));
    SaveNewAttendanceSheet(db(), sheet, CurrentClerkUser(), GetServerDate().date());
    const ClerkUser clerk = CurrentClerkUser();
    const QDateTime now = GetServerDate();
    const QDate d15(2024, 3, 15);
    int moved = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        unsubmit();
        // Saved again answering 是 after an earlier round's move: its figures count the days held now.
        AttendanceSheet opened = OpenAttendanceSheet(db(), sheet.sheetId, false);
        RecountSheetLines(db(), opened);
        SaveOpenAttendanceSheet(db(), opened, clerk, now.date());
        PostingOrder o;
        o.staffNo = worker(round);
        o.formPost = workshopPost(round);
        o.newPost = officePost(round);
        o.date = d15;
        o.note = QStringLiteral("调动");
        o.attendThisMonth = false;
        o.payThisMonth = false;
        const auto answers = onTwoWorkstations([&](Database& on, int ws) {
            // A head start of a few milliseconds for the move in some rounds varies which one locks first.
            if (ws == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 15));
                SubmitAttendanceSheet(on, sheet.sheetId, clerk, now);
                return;
            }
            TransferPost(on, o, TransferKind::Main, {QStringLiteral("H001"), now}, false);
        });
        EXPECT_EQ(answers[0].isEmpty() + answers[1].isEmpty(), 1) << answers[0].toStdString() << answers[1].toStdString();
        const QDate lastCounted =
            value(QStringLiteral("SELECT MAX(终止日期) FROM 考勤表计入日期 WHERE 员工编号 = ?"), {o.staffNo}).toDate();
        const QVariant rowEnd = value(QStringLiteral("SELECT MIN(终止日期) FROM 员工考勤部门设置 WHERE 员工编号 = ? AND 考勤ID = ?"),
                                      {o.staffNo, units[QStringLiteral("K2")]});
        if (answers[1].isEmpty()) {
            ++moved;
            // The move went first: the sheet's figures count the days it took, so the sheet is refused.
            EXPECT_TRUE(answers[0].contains(o.staffNo + QStringLiteral(" 钱工：2024-03-15至2024-03-31"))) << answers[0].toStdString();
            EXPECT_FALSE(lastCounted.isValid());
            EXPECT_EQ(DateOf(rowEnd), QDate(2024, 3, 14));
        } else {
            EXPECT_TRUE(answers[1].contains(QStringLiteral("已在已提交或已审批的考勤表中"))) << answers[1].toStdString();
            EXPECT_EQ(lastCounted, QDate(2024, 3, 31));
            EXPECT_TRUE(rowEnd.isNull()) << "the refused move ended the row";
        }
    }
    RecordProperty("moves_first", moved);
}

// Writers of who holds a day outside attendance started with the submission: every round one of the two
// is refused. A sheet that goes in counts the worker's March as his record held it before the write, the
// record unchanged; one refused counts none of his days, and saved again and submitted it counts those
// the write left him. One worker per round.
TEST_F(SubmissionAgainstMove, EveryWriterOfEmploymentDatesOrTheSubmissionIsRefused)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    company();
    at(QDate(2024, 4, 1));
    AttendanceSheet sheet = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
    ASSERT_EQ(sheet.lines.size(), size_t(kRounds));
    SaveNewAttendanceSheet(db(), sheet, CurrentClerkUser(), GetServerDate().date());
    const ClerkUser clerk = CurrentClerkUser();
    const QDateTime now = GetServerDate();
    BrowserActor hr;
    hr.rights = BrowserRights::Hr;
    const auto resign = [&](Database& on, int n, bool keepingTheMonth) {
        ResignationRequest r;
        r.recordId = on.scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {worker(n)}).toLongLong();
        r.rowPost = workshopPost(n);
        r.date = QDate(2024, 3, 15);
        r.category = QStringLiteral("辞职");
        r.attendThisMonth = keepingTheMonth;
        r.payThisMonth = keepingTheMonth;
        RecordResignation(on, r, hr, now);
    };
    struct Writer {
        const char* name;
        std::function<void(int)> before;            // on the worker's record, before the sheet is saved again
        std::function<void(Database&, int)> write;  // of the round's worker
        qsizetype daysBefore, daysAfter;            // of March his line holds before and after the write
    };
    const std::vector<Writer> writers{
        {"a resignation on the 15th", {}, [&](Database& on, int n) { resign(on, n, false); }, 31, 0},
        {"the hire date corrected to the 10th", {},
         [&](Database& on, int n) {
             const std::optional<SqlRow> loaded = StaffRecord::LoadRecordByStaffNo(on, worker(n));
             StaffRecord::RecordFields f = StaffRecord::FieldsOfRow(*loaded);
             f.insert(QStringLiteral("入职日期"), QStringLiteral("2024-03-10"));
             StaffRecord::UpdateStaffRecord(on, clerk, *loaded, f, now);
         },
         31, 22},
        // Resigned on the 15th keeping the month's membership: revoked, the days after come back to it.
        {"a resignation on the 15th revoked", [&](int n) { resign(db(), n, true); },
         [&](Database& on, int n) {
             const qint64 id = on.scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {worker(n)}).toLongLong();
             RevokeResignation(on, id, QStringLiteral("钱工"), hr);
         },
         15, 31},
    };
    const auto employment = [&](const QString& staffNo) {
        const std::optional<SqlRow> r = db().row(QStringLiteral("SELECT 入职日期, 离职日期 FROM 员工档案 WHERE 工号 = ?"), {staffNo});
        return DateOf(r->value(u"入职日期")).toString(Qt::ISODate) + u'/' + DateOf(r->value(u"离职日期")).toString(Qt::ISODate);
    };
    const auto counted = [&](const QString& staffNo) {
        std::set<QDate> days;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 起始日期, 终止日期 FROM 考勤表计入日期 WHERE 员工编号 = ?"), {staffNo}))
            for (QDate d = r.date(u"起始日期"); d <= r.date(u"终止日期"); d = d.addDays(1))
                EXPECT_TRUE(days.insert(d).second) << "counted twice";
        return days;
    };
    // Saved again answering 是 after an earlier round's change: its figures count the days held now.
    const auto saveAgain = [&] {
        AttendanceSheet opened = OpenAttendanceSheet(db(), sheet.sheetId, false);
        RecountSheetLines(db(), opened);
        SaveOpenAttendanceSheet(db(), opened, clerk, now.date());
    };
    constexpr int kRoundsEach = 4;
    int submittedFirst = 0;
    for (size_t w = 0; w < writers.size(); ++w)
        for (int round = 0; round < kRoundsEach; ++round) {
            const int n = int(w) * kRoundsEach + round;
            const QString staffNo = worker(n);
            SCOPED_TRACE(std::string(writers[w].name) + " " + staffNo.toStdString());
            unsubmit();
            if (writers[w].before)
                writers[w].before(n);
            saveAgain();
            const QString record = employment(staffNo);
            const auto answers = onTwoWorkstations([&](Database& on, int ws) {
                if (ws == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 * 40));
                    SubmitAttendanceSheet(on, sheet.sheetId, clerk, now);
                } else {
                    writers[w].write(on, n);
                }
            });
            EXPECT_EQ(answers[0].isEmpty() + answers[1].isEmpty(), 1) << answers[0].toStdString() << answers[1].toStdString();
            if (answers[0].isEmpty()) {
                ++submittedFirst;
                EXPECT_TRUE(answers[1].contains(QStringLiteral("已在已提交或已审批的考勤表中"))) << answers[1].toStdString();
                EXPECT_EQ(counted(staffNo).size(), writers[w].daysBefore) << "his March as his record held it";
                EXPECT_EQ(employment(staffNo), record) << "the refused write changed his record";
            } else {
                EXPECT_TRUE(answers[0].contains(staffNo + QStringLiteral(" 钱工：2024-03-"))) << answers[0].toStdString();
                EXPECT_TRUE(counted(staffNo).empty());
                // Saved again, the sheet goes in counting what the write left him.
                saveAgain();
                EXPECT_EQ(messageOf([&] { SubmitAttendanceSheet(db(), sheet.sheetId, clerk, now); }), QString());
                EXPECT_EQ(counted(staffNo).size(), writers[w].daysAfter);
            }
        }
    RecordProperty("submitted_first", submittedFirst);
}

// Writers that ask before they change a submitted sheet's days, started while the submission holds the
// counted-days lock, or holding it while the submission starts. After the submission the writer is refused
// without the clerk's 是 and writes nothing; with it, it writes and the sheet cannot be agreed. Before it, a
// writer giving a newcomer days of the sheet has the submission refused naming him, the sheet left unsubmitted.
// Carried to approval, no day is counted twice and every day a member holds is on an approved sheet.
TEST_F(SubmissionAgainstMove, AWriterThatAsksIsRefusedAfterTheSubmissionAndWithTheClerksYesTheSheetIsNotAgreed)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "two workstations at once need the server";
    company();
    // Workshop hands holding posts of the unit without a membership: one for each round of the two writers
    // that give one, in both orders.
    constexpr int kRoundsEach = 2;
    constexpr int kNewcomers = 2 * 2 * kRoundsEach;
    const auto newcomer = [](int n) { return QStringLiteral("500%1").arg(n); };
    const auto newcomersPost = [](int n) { return QStringLiteral("N0%1").arg(n); };
    for (int n = 0; n < kNewcomers; ++n) {
        exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                            "VALUES (?, ?, ?, 'D2', 'C1', ?)"),
             {newcomersPost(n), 200 + n, QStringLiteral("岗位") + newcomersPost(n), QDate(2020, 1, 1)});
        const QByteArray no = newcomer(n).toLatin1();
        const QByteArray post = newcomersPost(n).toLatin1();
        hire(Hire{no.constData(), "孙工", post.constData(), "19910101", "2024-02-01"});
    }
    at(QDate(2024, 4, 1));
    const ClerkUser clerk = CurrentClerkUser();
    const QDateTime now = GetServerDate();
    const qint64 workshop = units[QStringLiteral("K2")];
    const QDate d10(2024, 3, 10), d5(2024, 3, 5);
    setUpFrom = QStringLiteral("2024-03-10");
    using Write = std::function<void(Database&, const ClosedDaysConsent&)>;
    enum class First { Submission, Writer };
    struct Writer {
        const char* name;
        std::vector<First> orders;
        std::function<Write(int)> prepare;  // the write of round n, as its screen holds it before saving
        std::function<bool(int)> written;
        bool givesANewLine;  // gone first, the submission is refused naming the round's newcomer
    };
    const auto isMember = [&](int n) {
        return value(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 员工编号 = ?"), {newcomer(n)}).toInt() > 0;
    };
    const std::vector<Writer> writers{
        {"a member added from the 10th", {First::Submission, First::Writer},
         [&](int n) -> Write {
             std::vector<CandidateRow> chosen;
             for (const CandidateRow& r : LoadNewCandidates(db(), workshop, CandidateOrder::StaffNo))
                 if (r.staffNo == newcomer(n))
                     chosen.push_back(r);
             EXPECT_EQ(chosen.size(), 1u);
             return [=](Database& on, const ClosedDaysConsent& c) { AddMembers(on, workshop, chosen, d10, c); };
         },
         isMember, true},
        {"a pay set-up giving a membership from the 10th", {First::Submission, First::Writer},
         [&](int n) -> Write {
             const PaySetupInput in = paySetupInput(newcomer(n), newcomersPost(n), QStringLiteral("5000"), false, QString(), QString());
             const QDate day = today();
             return [=](Database& on, const ClosedDaysConsent& c) { SavePaySetup(on, in, day, c); };
         },
         isMember, true},
        {"a clock import of the 5th", {First::Submission, First::Writer},
         [&](int n) -> Write {
             ClockRecords records;
             records.codes.push_back({worker(n), QStringLiteral("钱工"), true, true, worker(n)});
             for (const QTime& t : {QTime(7, 55), QTime(17, 2)})
                 records.punches.push_back({0, QDateTime(d5, t)});
             return [=](Database& on, const ClosedDaysConsent& c) { ImportClockRecords(on, records, d5, d5, std::nullopt, c); };
         },
         [&](int n) { return value(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = ?"), {worker(n)}).toInt() > 0; },
         false},
    };
    int n = 0;  // the round's worker or newcomer
    for (const Writer& w : writers)
        for (const First first : w.orders)
            for (int round = 0; round < kRoundsEach; ++round, ++n) {
                SCOPED_TRACE(std::string(w.name) + (first == First::Submission ? " after the submission" : " before the submission") +
                             " round " + std::to_string(round));
                // The month's sheets set aside, a new one saved.
                exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 0 WHERE 考勤年月 = '202403' AND (审批日期 IS NULL OR 审批通过 = 1)"),
                     {now});
                exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = 0"));
                AttendanceSheet sheet = BuildMonthSheet(db(), workshop, 2024, 3, false);
                SaveNewAttendanceSheet(db(), sheet, clerk, now.date());
                const Write write = w.prepare(n);
                std::optional<ClosedDays> asked;
                std::atomic<bool> holding{false};
                bool met = false;
                const int leader = first == First::Submission ? 0 : 1;
                const auto answers = onTwoWorkstations([&](Database& on, int ws) {
                    const auto step = [&] {
                        if (ws == 0) {
                            SubmitAttendanceSheet(on, sheet.sheetId, clerk, now);
                            return;
                        }
                        try {
                            write(on, {});
                        } catch (const ClosedDaysRefused& e) {
                            asked = e.closed();
                            throw;
                        }
                    };
                    if (ws != leader) {
                        while (!holding)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        step();
                        return;
                    }
                    Transaction held(on);
                    try {
                        step();
                    } catch (...) {
                        holding = true;
                        throw;
                    }
                    holding = true;
                    // Committed once the other one waits on the lock this one holds.
                    for (int tries = 0; tries < 2000 && !met; ++tries) {
                        met = on.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND locktype = 'advisory' "
                                                       "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"))
                                  .toInt() > 0;
                        if (!met)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    held.commit();
                });
                EXPECT_TRUE(met) << "the two never met at the lock";
                if (first == First::Writer && w.givesANewLine) {
                    EXPECT_TRUE(answers[0].contains(QStringLiteral("表中没有他们的行，不能提交")) &&
                                answers[0].contains(newcomer(n) + QStringLiteral(" 孙工：2024-03-10至2024-03-31")))
                        << answers[0].toStdString();
                    EXPECT_FALSE(liveSheet(QStringLiteral("K2"))->submitted);
                } else {
                    EXPECT_TRUE(answers[0].isEmpty()) << answers[0].toStdString();
                }
                if (first == First::Submission) {
                    ASSERT_TRUE(asked.has_value()) << answers[1].toStdString();
                    EXPECT_TRUE(answers[1].contains(QStringLiteral("已在已提交或已审批的考勤表中"))) << answers[1].toStdString();
                    EXPECT_FALSE(w.written(n)) << "written without the clerk's 是";
                    EXPECT_EQ(messageOf([&] { write(db(), ClosedDaysConsent{asked->sheets}); }), QString());
                    EXPECT_TRUE(w.written(n));
                    const QString agreed = messageOf([&] { decide(*liveSheet(QStringLiteral("K2")), true); });
                    EXPECT_TRUE(agreed.contains(QStringLiteral("不能同意"))) << agreed.toStdString();
                } else {
                    EXPECT_TRUE(answers[1].isEmpty()) << answers[1].toStdString();
                    EXPECT_TRUE(w.written(n));
                }
                std::set<QString> approvedNow;
                const QStringList refusals = carryToApproval(approvedNow, false);
                SCOPED_TRACE(refusals.join(u'\n').toStdString());
                const std::optional<SheetState> settled = liveSheet(QStringLiteral("K2"));
                EXPECT_TRUE(settled && settled->approved);
                expectInvariant(approvedNow);
                expectEveryHeldDayCounted();
            }
}

} // namespace
