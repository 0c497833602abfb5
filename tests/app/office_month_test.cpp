// A small office's March carried through the schedule, the clock file, matching, submission, approval and
// the payslip, with what a month brings: a worker moved away and back, a move into a submitted and one into
// an approved sheet's days answered 是, a team on a two-on two-off rotation and members at 166.64 standard
// hours. Each employee is paid each of his working days once.
#include "small_company_fixture.h"

#include "attendance/ApprovedDays.h"
#include "attendance/ClosedSheets.h"
#include "scheduling/MonthPlan.h"
#include "timesheets/DayResults.h"
#include "platform/screens/MainConnection.h"

#include <QBuffer>

namespace {

// The office K1 (day-shift hours, every member at 综合工时 166.64) and the workshop K2 (scheduled).
enum class Unit { Office, Workshop };

struct Stretch {
    int from;  // the first day of March on the post
    const char* post;
    Unit unit;
};

struct Worker {
    const char* staffNo;
    const char* name;
    std::vector<Stretch> stretches;  // moves before the sheets are built, boxes unticked
    bool team = false;               // on the workshop team's rotation
    // His working days (March's 21, or the rotation's) as the approved sheets count them: on a day line,
    // or on a line at 综合工时, which counts each day's 7 hours (08:00-17:00 less the break).
    int onDayLines = 0;
    int onHoursLines = 21;
};

// A two-on two-off rotation from March 1st.
bool RotationDay(int day) { return (day - 1) % 4 < 2; }

const std::vector<Worker>& Workers()
{
    static const std::vector<Worker> all{
        {"5001", "孙甲", {{1, "P11", Unit::Office}}},
        // Away to the office on the 11th and back to his workshop post on the 25th: two lines of P21
        // (1-10 and 25-31: 6 + 5 days), the office's 10 between.
        {"5002", "孙乙", {{1, "P21", Unit::Workshop}, {11, "P12", Unit::Office}, {25, "P21", Unit::Workshop}}, false, 11, 10},
        {"5003", "孙丙", {{1, "P13", Unit::Office}}},
        {"5004", "孙丁", {{1, "P22", Unit::Workshop}}, true, 16, 0},
        // Moved to the office on the 20th after the workshop's sheet was submitted (是): 13 days there.
        {"5005", "孙戊", {{1, "P23", Unit::Workshop}}, false, 13, 8},
        // Moved to the workshop on the 25th after the office's sheet was approved (是): his days stay there.
        {"5006", "孙己", {{1, "P14", Unit::Office}}},
    };
    return all;
}

class OfficeMonth : public SmallCompany {
protected:
    void company()
    {
        organisation();
        int serial = 100;
        for (const auto& [code, dept] : {std::pair{"P15", "D1"}, std::pair{"P23", "D2"}, std::pair{"P24", "D2"}})
            exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                                "VALUES (?, ?, ?, ?, 'C1', ?)"),
                 {QString::fromLatin1(code), ++serial, QStringLiteral("岗位") + QString::fromLatin1(code), QString::fromLatin1(dept),
                  QDate(2020, 1, 1)});
        attendanceSetUp();
        payrollSetUp();
        setUpFrom = QStringLiteral("2024-02-01");
        for (const Worker& w : Workers()) {
            hire(Hire{w.staffNo, w.name, w.stretches.front().post, "19900101", "2024-02-01"});
            paySetUp(QString::fromLatin1(w.staffNo), QString::fromLatin1(w.stretches.front().post), QStringLiteral("5000"), false,
                     QString(), QString());
        }
        std::vector<qint64> workshop, office;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT ID, 考勤ID FROM 员工考勤部门设置")))
            (r.integer(u"考勤ID") == units[QStringLiteral("K1")] ? office : workshop).push_back(r.integer(u"ID"));
        SetMemberFlag(db(), workshop, MemberFlag::DayShift, false);
        SetMemberFlag(db(), office, MemberFlag::HoursBased, true);
        SetStandardHours(db(), office, 166.64);
        teamOfTheWorkshop();
    }

    // Team A of category TC works 08:00-17:00 on the rotation's days; 5004 is its member.
    void teamOfTheWorkshop()
    {
        exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号) VALUES ('TC', '轮班', 'D2')"));
        teamId = db().insert(QStringLiteral("INSERT INTO 班组设置 (班组编号, 班组名称, 班组类别编号, 工作时间长度, 人数, 颜色, 起始日期) "
                                            "VALUES ('A', '甲班', 'TC', 8, 5, 255, ?)"),
                             {QDate(2024, 1, 1)});
        slotId = db().insert(QStringLiteral("INSERT INTO 班组时间段设置 (班组类别编号, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) "
                                            "VALUES ('TC', '08:00:00', '17:00:00', 0, 2, ?)"),
                             {QDate(2024, 1, 1).startOfDay()});
        exec(QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 班长, 起始日期) VALUES (?, '5004', 'P22', 0, ?)"),
             {teamId, QDate(2024, 1, 1)});
    }

    void move(const QString& staffNo, const QString& from, const QString& to, const QDate& day, const ClosedDaysConsent& consent = {})
    {
        const PostingOrder o = untickedTransfer(staffNo, from, to, day);
        TransferPost(db(), o, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false, consent);
        // 是 to the flags question: the new unit's members' flags, 166.64 kept as it is.
        for (const FlagsAgainstPost& f : MovedFlagsAgainstPost(db(), staffNo, {to}))
            TakePostMembersFlags(db(), f, consent);
    }

    // A move into closed days: refused when called directly, then made with the clerk's 是.
    void moveWithConsent(const QString& staffNo, const QString& from, const QString& to, const QDate& day)
    {
        ClosedDaysConsent consent;
        try {
            move(staffNo, from, to, day);
            ADD_FAILURE() << staffNo.toStdString() << " moved into closed days without a word";
        } catch (const ClosedDaysRefused& e) {
            consent.sheets = e.closed().sheets;
        }
        move(staffNo, from, to, day, consent);
    }

    static const Stretch& stretchOn(const Worker& w, int day)
    {
        const Stretch* s = &w.stretches.front();
        for (const Stretch& x : w.stretches)
            if (x.from <= day)
                s = &x;
        return *s;
    }
    static bool works(const Worker& w, int day) { return w.team ? RotationDay(day) : !Weekend(QDate(2024, 3, day)); }

    // The workshop's editor schedules its own people's days, the team its rotation.
    void scheduleMarch()
    {
        std::vector<PersonScheduleDay> days;
        for (const Worker& w : Workers())
            for (int day = 1; day <= 31; ++day) {
                const QDate d(2024, 3, day);
                if (w.team || stretchOn(w, day).unit != Unit::Workshop || !works(w, day))
                    continue;
                days.push_back({QString::fromLatin1(w.staffNo), d, QDateTime(d, QTime(8, 0)), QDateTime(d, QTime(17, 0)), std::nullopt,
                                std::nullopt});
            }
        SavePersonDays(db(), CurrentClerkUser(), ScheduleRecords{QStringLiteral("D2"), {}, 0, {}}, days, today());  // over no day read
        TeamPlan plan = TeamPlan::Load(db(), QStringLiteral("TC"), 2024, 3);
        for (int day = 1; day <= 31; ++day)
            if (RotationDay(day))
                plan.plan(plan.rowOf(teamId, slotId), day);
        SaveMonth(db(), QStringLiteral("TC"), plan);
    }

    void importClock()
    {
        QByteArray text;
        for (const Worker& w : Workers())
            for (int day = 1; day <= 31; ++day) {
                if (!works(w, day))
                    continue;
                const QDate d(2024, 3, day);
                for (const QTime& t : {QTime(7, 55), QTime(17, 2)})
                    text += QStringLiteral("%1,%2,%3\n")
                                .arg(QString::fromLatin1(w.staffNo), QString::fromUtf8(w.name),
                                     QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                                .toUtf8();
            }
        QBuffer device(&text);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        ClockRecords records = ReadClockRecords(device, kMarch1, QDate(2024, 4, 1), ReadOrder::ByTime);
        CheckReadCodes(db(), records.codes);
        const ImportCounts counts = ImportClockRecords(db(), records, kMarch1, QDate(2024, 4, 1), std::nullopt, {});
        EXPECT_EQ(counts.notMatched, 0);
    }

    // The unit's sheet built, matched, settled and saved; its id and number.
    AttendanceSheet matchedSheet(const QString& unit)
    {
        AttendanceSheet s = BuildMonthSheet(db(), units[unit], 2024, 3, false);
        RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today());
        saveSettled(s, AutoSettings{});
        return s;
    }

    void decide(const AttendanceSheet& s, bool agreed)
    {
        SheetStepDecision d;
        d.sheetId = s.sheetId;
        d.stepRowId = value(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"), {s.sheetNumber})
                          .toLongLong();
        d.deptCode = QStringLiteral("D1");
        d.postCode = QStringLiteral("P01");
        d.approverName = QStringLiteral("人事甲");
        d.opinion = agreed ? QString() : QStringLiteral("考勤日期已变");
        d.on = today();
        d.agreed = agreed;
        DecideAttendanceSheetStep(db(), d);
    }

    qint64 teamId = 0, slotId = 0;
};

TEST_F(OfficeMonth, EveryEmployeePaidEachWorkingDayOnce)
{
    at(QDate(2024, 2, 20));
    company();
    for (const Worker& w : Workers())
        for (size_t i = 1; i < w.stretches.size(); ++i) {
            at(QDate(2024, 3, w.stretches[i].from));
            move(QString::fromLatin1(w.staffNo), QString::fromLatin1(w.stretches[i - 1].post), QString::fromLatin1(w.stretches[i].post),
                 QDate(2024, 3, w.stretches[i].from));
        }

    // ---- April 1st: schedules, the clock file; the workshop's sheet submitted.
    at(QDate(2024, 4, 1));
    scheduleMarch();
    importClock();
    AttendanceSheet workshop = matchedSheet(QStringLiteral("K2"));
    SubmitAttendanceSheet(db(), workshop.sheetId, CurrentClerkUser(), GetServerDate());

    // ---- 5005 moved to the office from the 20th (是).
    at(QDate(2024, 4, 2));
    moveWithConsent(QStringLiteral("5005"), QStringLiteral("P23"), QStringLiteral("P15"), QDate(2024, 3, 20));
    // The workshop's submitted sheet still counts his days from the 20th: the office may not match them yet.
    {
        AttendanceSheet early = BuildMonthSheet(db(), units[QStringLiteral("K1")], 2024, 3, false);
        EXPECT_EQ(messageOf([&] { RunMatching(db(), early, CurrentClerkUser(), MatchScope::All, today()); }),
                  QStringLiteral("员工5005 孙戊自2024-03-20起的考勤属于已提交或已审批的考勤表：00000001（车间考勤 202403），不能再修改！"));
    }
    // The workshop's sheet counts 5005's days from the 20th that his line no longer holds: 同意 is refused,
    // the clerk refuses it.
    EXPECT_TRUE(messageOf([&] { decide(workshop, true); }).contains(QStringLiteral("5005 孙戊：2024-03-20至2024-03-31")));
    decide(workshop, false);
    // The office's sheet holds him from then, approved.
    AttendanceSheet office = matchedSheet(QStringLiteral("K1"));
    approveSheet(office.sheetId, office.sheetNumber);

    // ---- 5006 moved to the workshop from the 25th (是): his days stay on the approved office sheet. The
    // workshop builds the month's new sheet.
    moveWithConsent(QStringLiteral("5006"), QStringLiteral("P14"), QStringLiteral("P24"), QDate(2024, 3, 25));
    workshop = matchedSheet(QStringLiteral("K2"));
    // 5006's days from the 25th stay on the office's sheet: the new one leaves them out and goes in.
    SubmitAttendanceSheet(db(), workshop.sheetId, CurrentClerkUser(), GetServerDate());
    decide(workshop, true);

    // Each line holds the days of its own membership row: 5002's two workshop lines, 1-10 and 25-31.
    std::vector<std::pair<int, int>> lines5002;
    for (const SheetLine& l : OpenAttendanceSheet(db(), workshop.sheetId, false).lines)
        if (l.staffNo == QStringLiteral("5002")) {
            int first = 0, last = 0;
            for (int day = 1; day <= 31; ++day)
                if (l.memberOn(QDate(2024, 3, day))) {
                    first = first ? first : day;
                    last = day;
                }
            lines5002.emplace_back(first, last);
        }
    std::sort(lines5002.begin(), lines5002.end());
    EXPECT_EQ(lines5002, (std::vector<std::pair<int, int>>{{1, 10}, {25, 31}}));
    // 166.64 stays 166.64 on every office row, the moved ones' too.
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT 员工编号, 工时标准 FROM 员工考勤部门设置 WHERE 考勤ID = ? AND 终止日期 IS NULL"),
                                     {units[QStringLiteral("K1")]}))
        EXPECT_DOUBLE_EQ(r.number(u"工时标准"), 166.64) << r.text(u"员工编号").toStdString();

    // ---- April 5th: the payslip pays each employee's working days once: 餐补 20 a day attended (an hour
    // on an hours line).
    at(QDate(2024, 4, 5));
    EXPECT_TRUE(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")).empty())
        << DaysCountedTwiceNotice(ApprovedDaysCountedTwice(db(), QStringLiteral("202403"))).toStdString();
    PayslipCalculator calc(db());
    PayslipBuildRequest request;
    request.period = *PayslipPeriod::Of(QStringLiteral("T1"), 2024, 3, 10);
    request.today = GetServerDate().date();
    request.keepCorrections = [] { return true; };
    const PayslipBuildResult built = calc.Build(request);
    for (const PayslipProblem& p : built.problems)
        ADD_FAILURE() << p.Text().toStdString();
    EXPECT_TRUE(built.unpaidAttendance.empty()) << UnpaidAttendanceNotice(built.unpaidAttendance).toStdString();
    for (const Worker& w : Workers()) {
        SCOPED_TRACE(w.staffNo);
        const PayslipRow* row = rowOf(calc.sheet(), QString::fromLatin1(w.staffNo));
        ASSERT_NE(row, nullptr);
        EXPECT_DOUBLE_EQ(amountOf(*row, "0001"), 5000);
        int working = 0;
        for (int day = 1; day <= 31; ++day)
            working += works(w, day) ? 1 : 0;
        ASSERT_EQ(w.onDayLines + w.onHoursLines, working);
        EXPECT_DOUBLE_EQ(amountOf(*row, "0002"), (w.onDayLines + 7 * w.onHoursLines) * 20.0);
    }
}

} // namespace
