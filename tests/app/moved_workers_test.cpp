// A month of moves through the real schedule, clock import, matching, automatic processing, approval and
// payslip: an office unit (day-shift hours, several posts), a day unit and a night unit whose shift runs
// from 20:00 to 08:00. Each moved worker's days lie on one line each and are matched with that line's own
// shift: no overtime on a scheduled day, his lateness and his nights counted, a night before a move ended
// with its own punch; March is paid once and whole.
#include "small_company_fixture.h"

#include "attendance/ApprovedDays.h"
#include "attendance/ClosedSheets.h"
#include "timesheets/SheetModel.h"
#include "timesheets/UnscheduledDays.h"
#include "shell/ClerkUser.h"
#include "platform/screens/MainConnection.h"

#include <QBuffer>

namespace {

enum class Shift { Office, Day, Night };

// A stretch of March on one post: from `from` (a day of March) until the next stretch.
struct Stretch {
    int from;
    const char* post;
    Shift shift;
};

struct Worker {
    const char* staffNo;
    const char* name;
    std::vector<Stretch> stretches;
    bool boxes = false;      // both boxes of every move ticked
    int resignOn = 0;        // a leaver: the day he leaves (box ticked)
    int lateOn = 0;          // a day he comes at 08:20
    bool flagsAsked = false; // his moved row's day-shift flag differs from the new unit's members'
    int attended = 21;       // March's attended days, all lines together
    int nights = 0;
    std::map<QString, int> daysOnUnit;  // March's days his lines hold, by unit
};

// The working days of March 2024 from `from` to `to`.
int WorkingDays(int from, int to)
{
    int n = 0;
    for (int d = from; d <= to; ++d)
        n += Weekend(QDate(2024, 3, d)) ? 0 : 1;
    return n;
}

const std::vector<Worker>& Workers()
{
    static const std::vector<Worker> all{
        // Inside the office unit on the 15th: two lines of one sheet; late on the 18th on the second one.
        {"2001", "钱一", {{1, "P11", Shift::Office}, {15, "P12", Shift::Office}}, false, 0, 18, false, 21, 0, {{"K1", 31}}},
        // From the office to nights on the 12th: his day-shift flag is asked about and set as the nights' are.
        {"2002", "孙二", {{1, "P13", Shift::Office}, {12, "P31", Shift::Night}}, false, 0, 0, true, 21, WorkingDays(12, 31),
         {{"K1", 11}, {"K3", 20}}},
        // Two moves in one month: days to nights on the 8th, back to days on the 25th.
        {"2003", "李三", {{1, "P21", Shift::Day}, {8, "P32", Shift::Night}, {25, "P22", Shift::Day}}, false, 0, 0, false, 21,
         WorkingDays(8, 22), {{"K2", 14}, {"K3", 17}}},
        // From nights to the office on the 27th: the night of the 26th ends with its own punch.
        {"2004", "周四", {{1, "P33", Shift::Night}, {27, "P14", Shift::Office}}, false, 0, 0, true, 21, WorkingDays(1, 26),
         {{"K3", 26}, {"K1", 5}}},
        // A leaver on the 15th who stays on the month's sheet to that day.
        {"2005", "吴五", {{1, "P15", Shift::Office}}, true, 15, 0, false, WorkingDays(1, 15), 0, {{"K1", 15}}},
        // A move on the 1st, from the day unit to the office.
        {"2006", "郑六", {{1, "P22", Shift::Day}, {1, "P16", Shift::Office}}, false, 0, 0, true, 21, 0, {{"K1", 31}}},
        // From nights to days on the 20th with the month kept on the night sheet: the night unit holds his
        // days from the 20th, which only the day unit's editor schedules.
        {"2007", "王七", {{1, "P34", Shift::Night}, {20, "P23", Shift::Day}}, true, 0, 0, false, 21, WorkingDays(1, 19),
         {{"K3", 31}}},
        // A move on the month's last day, a Sunday: the office holds that one day.
        {"2008", "冯八", {{1, "P24", Shift::Day}, {31, "P17", Shift::Office}}, false, 0, 0, true, 21, 0, {{"K2", 30}, {"K1", 1}}},
        // To nights on the 9th and back to his own day post on the 23rd: two lines of that post, each
        // holding its own days.
        {"2009", "陈九", {{1, "P25", Shift::Day}, {9, "P35", Shift::Night}, {23, "P25", Shift::Day}}, false, 0, 0, false, 21,
         WorkingDays(9, 22), {{"K2", 17}, {"K3", 14}}},
    };
    return all;
}

class MovedWorkers : public SmallCompany {
protected:
    void company()
    {
        organisation();
        exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 起始日期) VALUES ('D3', '夜班车间', ?)"),
             {QDate(2020, 1, 1)});
        int serial = 100;
        for (const auto& [code, dept] : {std::pair{"P15", "D1"}, std::pair{"P16", "D1"}, std::pair{"P17", "D1"}, std::pair{"P23", "D2"},
                                         std::pair{"P24", "D2"}, std::pair{"P25", "D2"}, std::pair{"P31", "D3"},
                                         std::pair{"P32", "D3"}, std::pair{"P33", "D3"}, std::pair{"P34", "D3"},
                                         std::pair{"P35", "D3"}})
            exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                                "VALUES (?, ?, ?, ?, 'C1', ?)"),
                 {QString::fromLatin1(code), ++serial, QStringLiteral("岗位") + QString::fromLatin1(code), QString::fromLatin1(dept),
                  QDate(2020, 1, 1)});
        attendanceSetUp();
        nightUnit();
        payrollSetUp();
        exec(QStringLiteral("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T1', 'D3')"));
        setUpFrom = QStringLiteral("2024-02-01");
        for (const Worker& w : Workers()) {
            hire(Hire{w.staffNo, w.name, w.stretches.front().post, "19900101", "2024-02-01"});
            paySetUp(QString::fromLatin1(w.staffNo), QString::fromLatin1(w.stretches.front().post), QStringLiteral("5000"), false,
                     QString(), QString());
        }
        // The day and night units work their schedule.
        std::vector<qint64> scheduled;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT ID FROM 员工考勤部门设置 WHERE 考勤ID <> ?"), {units[QStringLiteral("K1")]}))
            scheduled.push_back(r.integer(u"ID"));
        SetMemberFlag(db(), scheduled, MemberFlag::DayShift, false);
    }

    void nightUnit()
    {
        addUnit(QStringLiteral("K3"), QStringLiteral("夜班考勤"), QStringLiteral("D3"), QStringLiteral("夜班车间"));
        SaveTolerances(db(), {QStringLiteral("D3")},
                       {{QStringLiteral("迟到"), 5}, {QStringLiteral("早退"), 5}, {QStringLiteral("休息"), 1},
                        {QStringLiteral("早到"), 1}, {QStringLiteral("晚退"), 1}},
                       QStringLiteral("H001"), GetServerDate());
    }

    // The moves of the month in date order, as the posting screen makes them; 是 to each flag question.
    QStringList moveEveryone()
    {
        struct Move {
            int day;
            const Worker* worker;
            size_t stretch;
        };
        std::vector<Move> moves;
        for (const Worker& w : Workers()) {
            for (size_t i = 1; i < w.stretches.size(); ++i)
                moves.push_back({w.stretches[i].from, &w, i});
            if (w.resignOn)
                moves.push_back({w.resignOn, &w, 0});
        }
        std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.day < b.day; });
        QStringList asked;
        for (const Move& m : moves) {
            const QDate day(2024, 3, m.day);
            at(day);
            const QString staffNo = QString::fromLatin1(m.worker->staffNo);
            if (m.stretch == 0) {
                ResignationRequest r;
                r.recordId = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {staffNo}).toLongLong();
                r.rowPost = QString::fromLatin1(m.worker->stretches.back().post);
                r.date = day;
                r.category = QStringLiteral("辞职");
                BrowserActor hr;
                hr.rights = BrowserRights::Hr;
                RecordResignation(db(), r, hr, GetServerDate());
                continue;
            }
            PostingOrder move;
            move.staffNo = staffNo;
            move.formPost = QString::fromLatin1(m.worker->stretches[m.stretch - 1].post);
            move.newPost = QString::fromLatin1(m.worker->stretches[m.stretch].post);
            move.date = day;
            move.note = QStringLiteral("调动");
            move.attendThisMonth = m.worker->boxes;
            move.payThisMonth = m.worker->boxes;
            EXPECT_FALSE(TransferClosedDays(db(), move).any());
            TransferPost(db(), move, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false);
            for (const FlagsAgainstPost& f : MovedFlagsAgainstPost(db(), staffNo, {move.newPost})) {
                asked << staffNo;
                TakePostMembersFlags(db(), f);
            }
        }
        return asked;
    }

    // The stretch a day of March falls in.
    static const Stretch& stretchOn(const Worker& w, int day)
    {
        const Stretch* s = &w.stretches.front();
        for (const Stretch& x : w.stretches)
            if (x.from <= day)
                s = &x;
        return *s;
    }

    // Each department's editor schedules the days its posts hold: 08:00-17:00 by day, 20:00-08:00 by
    // night. The day department leaves 2007's days from the 20th for later.
    void scheduleMarch(bool keptDays)
    {
        std::map<QString, std::vector<PersonScheduleDay>> byDept;
        for (const Worker& w : Workers())
            for (int day = 1; day <= 31; ++day) {
                const QDate d(2024, 3, day);
                const Stretch& s = stretchOn(w, day);
                if (Weekend(d) || s.shift == Shift::Office || (w.resignOn && day > w.resignOn))
                    continue;
                const bool kept = QLatin1String(w.staffNo) == QLatin1String("2007") && day >= 20;
                if (kept != keptDays)
                    continue;
                const QString staffNo = QString::fromLatin1(w.staffNo);
                if (s.shift == Shift::Night)
                    byDept[QStringLiteral("D3")].push_back(
                        {staffNo, d, QDateTime(d, QTime(20, 0)), QDateTime(d.addDays(1), QTime(8, 0)), std::nullopt, std::nullopt});
                else
                    byDept[QStringLiteral("D2")].push_back(
                        {staffNo, d, QDateTime(d, QTime(8, 0)), QDateTime(d, QTime(17, 0)), std::nullopt, std::nullopt});
            }
        for (auto& [dept, days] : byDept)
            SavePersonDays(db(), CurrentClerkUser(), ScheduleRecords{dept, {}, 0, {}}, days, today());  // over no day read
    }

    // The clock file of March: each working day's punches of the shift worked that day. A night ends on the
    // next morning; a night before a move to the office ends with the office's arrival at 07:58.
    QByteArray clockFile()
    {
        QByteArray text;
        const auto add = [&](const Worker& w, const QDateTime& t) {
            text += QStringLiteral("%1,%2,%3\n")
                        .arg(QString::fromLatin1(w.staffNo), QString::fromUtf8(w.name), t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                        .toUtf8();
        };
        // A night followed by a day's work next morning ends with that day's arrival at 07:58.
        const auto dayAfterNight = [](const Worker& w, int day) {
            return day > 1 && !Weekend(QDate(2024, 3, day)) && !Weekend(QDate(2024, 3, day - 1)) &&
                   stretchOn(w, day - 1).shift == Shift::Night && stretchOn(w, day).shift != Shift::Night;
        };
        for (const Worker& w : Workers())
            for (int day = 1; day <= 31; ++day) {
                const QDate d(2024, 3, day);
                if (Weekend(d) || (w.resignOn && day > w.resignOn))
                    continue;
                if (stretchOn(w, day).shift == Shift::Night) {
                    add(w, QDateTime(d, QTime(19, 55)));
                    add(w, QDateTime(d.addDays(1), dayAfterNight(w, day + 1) ? QTime(7, 58) : QTime(8, 3)));
                    continue;
                }
                if (!dayAfterNight(w, day))
                    add(w, QDateTime(d, day == w.lateOn ? QTime(8, 20) : QTime(7, 55)));
                add(w, QDateTime(d, QTime(17, 2)));
            }
        return text;
    }

    void importClock()
    {
        QByteArray file = clockFile();
        QBuffer device(&file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        ClockRecords records = ReadClockRecords(device, kMarch1, QDate(2024, 4, 1), ReadOrder::ByTime);
        CheckReadCodes(db(), records.codes);
        const ImportCounts counts = ImportClockRecords(db(), records, kMarch1, QDate(2024, 4, 1), std::nullopt, {});
        EXPECT_EQ(counts.notMatched, 0);
        EXPECT_TRUE(ClosedSheetsNotice(counts).isEmpty());
    }

    std::map<QString, AttendanceSheet> buildSheets()
    {
        std::map<QString, AttendanceSheet> out;
        for (const QString& unit : {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")})
            out[unit] = BuildMonthSheet(db(), units[unit], 2024, 3, false);
        return out;
    }

    // Saves the sheet, settles its late days (迟到 counted as CD) and its nights (夜班计数) automatically,
    // saves it again and approves it.
    void settleAndApprove(AttendanceSheet& s)
    {
        if (s.lines.empty())
            return;
        AutoSettings settings;
        settings.choice[static_cast<size_t>(AutoSection::Late)] = kChoiceCount;
        settings.item[static_cast<size_t>(AutoSection::Late)] = QStringLiteral("CD 迟到");
        settings.nightCount = true;
        saveSettled(s, settings);
        approveSheet(s.sheetId, s.sheetNumber);
    }
};

TEST_F(MovedWorkers, EachDayOnOneLineMatchedWithItsOwnShiftAndMarchPaidOnce)
{
    at(QDate(2024, 2, 20));
    company();

    // ---- The moves of March, each dated on its day; the office's members asked about a night flag.
    const QStringList asked = moveEveryone();
    QStringList flagged;
    for (const Worker& w : Workers())
        if (w.flagsAsked)
            flagged << QString::fromLatin1(w.staffNo);
    std::sort(flagged.begin(), flagged.end());
    QStringList askedSorted = asked;
    std::sort(askedSorted.begin(), askedSorted.end());
    EXPECT_EQ(askedSorted, flagged);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 设置日期 > 终止日期")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 开始日期 > 终止日期")).toInt(), 0);

    // ---- April 1st: the schedules the editors allow, the clock file, the three sheets.
    at(QDate(2024, 4, 1));
    scheduleMarch(false);
    importClock();
    std::map<QString, AttendanceSheet> sheets = buildSheets();

    // 2007's days from the 20th are the night sheet's but only the day unit schedules them: named first.
    QStringList named;
    for (auto& [unit, s] : sheets)
        for (const UnscheduledDays& u : FindUnscheduledDays(db(), s, today().addDays(-1)))
            named << QStringLiteral("%1 %2 %3-%4 %5").arg(unit, u.staffNo).arg(u.first.day()).arg(u.last.day()).arg(u.deptName);
    EXPECT_EQ(named, (QStringList{"K3 2007 20-22 车间", "K3 2007 25-29 车间"}));
    scheduleMarch(true);
    sheets = buildSheets();
    for (auto& [unit, s] : sheets)
        EXPECT_TRUE(FindUnscheduledDays(db(), s, today().addDays(-1)).empty()) << unit.toStdString();

    for (auto& [unit, s] : sheets)
        RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today());

    // ---- Every day on one line of one sheet, each held working day matched on its own shift.
    for (const Worker& w : Workers()) {
        const QString staffNo = QString::fromLatin1(w.staffNo);
        SCOPED_TRACE(w.staffNo);
        std::map<QString, int> held;
        for (int day = 1; day <= 31; ++day) {
            const QDate d(2024, 3, day);
            QStringList on;
            for (auto& [unit, s] : sheets)
                for (const SheetLine& l : s.lines)
                    if (l.staffNo == staffNo && l.memberOn(d)) {
                        on << unit;
                        ++held[unit];
                        const DayRecord& r = l.days[size_t(day - 1)];
                        if (Weekend(d))
                            continue;
                        const bool night = stretchOn(w, day).shift == Shift::Night && unit == QStringLiteral("K3") &&
                                           !(QLatin1String(w.staffNo) == QLatin1String("2007") && day >= 20);
                        EXPECT_TRUE(r.scheduled()) << day;
                        EXPECT_TRUE(r.overtimeKind.isEmpty()) << day << " " << r.overtimeKind.toStdString() << " " << r.overtimeHours;
                        EXPECT_EQ(r.nightShift, night) << day;
                        EXPECT_EQ(r.status, day == w.lateOn ? kDayLateOrEarly : kDayNormal)
                            << day << " " << r.matchText.toStdString();
                        if (day == w.lateOn) {
                            EXPECT_EQ(r.lateMinutes, 15);
                        }
                    }
            EXPECT_LE(on.size(), 1) << day << " " << on.join(u'+').toStdString();
        }
        EXPECT_EQ(held, w.daysOnUnit);
    }
    // The night before 2004's move ends at 07:58 with his arrival in the office, not at 17:02.
    const auto lastNight = LoadDayResult(db(), QStringLiteral("2004"), QDate(2024, 3, 26));
    ASSERT_TRUE(lastNight);
    EXPECT_EQ(lastNight->actualEnd, QDateTime(QDate(2024, 3, 27), QTime(7, 58)));
    EXPECT_EQ(LoadDayResult(db(), QStringLiteral("2004"), QDate(2024, 3, 27))->actualStart,
              QDateTime(QDate(2024, 3, 27), QTime(7, 58)));

    // ---- Saved, reopened, settled and approved: the same days on each line, and the days and nights each
    // line counts.
    at(QDate(2024, 4, 2));
    for (auto& [unit, s] : sheets)
        settleAndApprove(s);
    for (const Worker& w : Workers()) {
        SCOPED_TRACE(w.staffNo);
        std::map<QString, int> held;
        for (auto& [unit, s] : sheets)
            for (const SheetLine& l : s.lines)
                if (l.staffNo == QString::fromLatin1(w.staffNo))
                    for (int day = 1; day <= 31; ++day)
                        held[unit] += l.memberOn(QDate(2024, 3, day)) ? 1 : 0;
        EXPECT_EQ(held, w.daysOnUnit);
        double attended = 0, nights = 0;
        for (auto& [unit, s] : sheets)
            for (const SheetLine& l : s.lines)
                if (l.staffNo == QString::fromLatin1(w.staffNo)) {
                    attended += l.attendance();
                    nights += l.nightColumn();
                }
        EXPECT_DOUBLE_EQ(attended, w.attended);
        EXPECT_DOUBLE_EQ(nights, w.nights);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 员工考勤部门设置 WHERE 设置日期 > 终止日期")).toInt(), 0);

    // ---- April 5th: March's payslip pays each of them once, his basic pay once and every attended day
    // (all of March's 21 working days); no day is counted by two approved lines.
    at(QDate(2024, 4, 5));
    EXPECT_TRUE(ApprovedDaysCountedTwice(db(), QStringLiteral("202403")).empty());
    PayslipCalculator calc(db());
    PayslipBuildRequest request;
    request.period = *PayslipPeriod::Of(QStringLiteral("T1"), 2024, 3, 10);
    request.today = GetServerDate().date();
    request.keepCorrections = [] { return true; };
    const PayslipBuildResult built = calc.Build(request);
    for (const PayslipProblem& p : built.problems)
        ADD_FAILURE() << p.Text().toStdString();
    EXPECT_TRUE(built.unpaidAttendance.empty()) << UnpaidAttendanceNotice(built.unpaidAttendance).toStdString();
    EXPECT_EQ(calc.sheet().rows.size(), Workers().size());
    for (const Worker& w : Workers()) {
        SCOPED_TRACE(w.staffNo);
        const PayslipRow* row = rowOf(calc.sheet(), QString::fromLatin1(w.staffNo));
        ASSERT_NE(row, nullptr);
        EXPECT_DOUBLE_EQ(amountOf(*row, "0001"), 5000);
        EXPECT_DOUBLE_EQ(amountOf(*row, "0002"), w.attended * 20.0);
        EXPECT_DOUBLE_EQ(amountOf(*row, "0003"), w.lateOn ? 30 : 0) << "15 minutes late at 2 a minute";
    }

    // Lines stored before they carried their membership, on a sheet submitted before its days were
    // recorded, hold the days of every row of their post: 2009's two day lines then both count his days
    // there, which the build names before it goes on.
    exec(QStringLiteral("UPDATE 考勤表详细 SET 成员ID = NULL WHERE 员工编号 = '2009'"));
    exec(QStringLiteral("DELETE FROM 考勤表计入日期 WHERE 考勤表编号 = ?"), {sheets[QStringLiteral("K2")].sheetNumber});
    exec(QStringLiteral("UPDATE 考勤表 SET 计入日期已记 = NULL WHERE 考勤表编号 = ?"), {sheets[QStringLiteral("K2")].sheetNumber});
    const std::vector<DaysCountedTwice> twice = ApprovedDaysCountedTwice(db(), QStringLiteral("202403"));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].staffNo, QStringLiteral("2009"));
    EXPECT_EQ(twice[0].days.size(), 17u);
    EXPECT_EQ(twice[0].sheets, QStringList{sheets[QStringLiteral("K2")].sheetNumber + QStringLiteral("（车间考勤）")});
    EXPECT_TRUE(DaysCountedTwiceNotice(twice).contains(
        QStringLiteral("2009 陈九：2024-03-01至2024-03-08、2024-03-23至2024-03-31，考勤表 ") + sheets[QStringLiteral("K2")].sheetNumber))
        << DaysCountedTwiceNotice(twice).toStdString();
}

} // namespace
