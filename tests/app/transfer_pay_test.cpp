// Moves and leaves on exact days, through the real carry-over, sheets, matching, approval and payslip: every
// day of the months around the move lies on one sheet (none once he has left), and each month is paid
// once and whole.
#include "small_company_fixture.h"

#include "timesheets/SheetModel.h"
#include "shell/ClerkUser.h"
#include "platform/screens/MainConnection.h"

namespace {

const QString kStaff = QStringLiteral("1001");

enum class Event { Transfer, Resign, LeavePost };

struct MoveCase {
    Event event;
    int day;   // of March 2024
    bool box;  // the attendance and the pay box
};

std::string CaseName(const ::testing::TestParamInfo<MoveCase>& info)
{
    const MoveCase& c = info.param;
    const char* event = c.event == Event::Transfer ? "Transfer" : c.event == Event::Resign ? "Resign" : "LeavePost";
    return std::string(event) + "On" + std::to_string(c.day) + (c.box ? "Ticked" : "Unticked");
}

// Working days of March 2024 up to the day.
int WorkingDaysTo(int day)
{
    int n = 0;
    for (QDate d = kMarch1; d.day() <= day && d.month() == 3; d = d.addDays(1))
        n += Weekend(d) ? 0 : 1;
    return n;
}

class MovedEmployee : public SmallCompany {
protected:
    // The weekends of February and April (March's are set up with the units).
    void calendar()
    {
        for (int month : {2, 4}) {
            std::map<int, CalendarDay> rest;
            for (QDate d(2024, month, 1); d.month() == month; d = d.addDays(1))
                if (Weekend(d))
                    rest[d.day()] = CalendarDay::Weekend;
            SaveHolidayMonth(db(), 2024, month, {}, rest);
        }
    }
    // The employee's lines on the month's payslip of type T1, each problem a failure.
    std::vector<const PayslipRow*> paid(PayslipCalculator& calc, int month)
    {
        PayslipBuildRequest request;
        request.period = *PayslipPeriod::Of(QStringLiteral("T1"), 2024, month, 10);
        request.today = GetServerDate().date();
        request.keepCorrections = [] { return true; };
        std::vector<const PayslipRow*> rows;
        try {
            for (const PayslipProblem& p : calc.Build(request).problems)
                ADD_FAILURE() << p.Text().toStdString();
        } catch (const AppError& e) {
            // Nobody to pay this month.
            EXPECT_TRUE(e.message().contains(QStringLiteral("没有需要发放工资的员工"))) << e.message().toStdString();
            return rows;
        }
        for (const PayslipRow& r : calc.sheet().rows)
            if (r.员工编号.trimmed() == kStaff)
                rows.push_back(&r);
        return rows;
    }
    // The unit's sheet of the month, built and matched; lines of the employee only.
    AttendanceSheet sheet(const QString& unit, int month)
    {
        AttendanceSheet s = BuildMonthSheet(db(), units[unit], 2024, month, false);
        RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today());
        return s;
    }
    // Saves and approves the sheet when it has a line.
    void approve(AttendanceSheet& s)
    {
        if (s.lines.empty())
            return;
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), GetServerDate().date());
        approveSheet(s.sheetId, s.sheetNumber);
    }
    // The units whose sheets hold each day of the months, as "K1", "K2", "K1+K2" or "".
    std::map<QDate, QString> holders(std::map<int, std::map<QString, AttendanceSheet>>& sheets)
    {
        std::map<QDate, QString> out;
        for (auto& [month, byUnit] : sheets)
            for (QDate d(2024, month, 1); d.month() == month; d = d.addDays(1)) {
                QStringList on;
                for (auto& [unit, s] : byUnit)
                    for (const SheetLine& l : s.lines)
                        if (l.staffNo == kStaff && l.memberOn(d))
                            on << unit;
                out[d] = on.join(u'+');
            }
        return out;
    }
    void punchMarch()
    {
        for (QDate d = kMarch1; d.month() == 3; d = d.addDays(1))
            if (!Weekend(d))
                for (const QTime& t : {QTime(7, 55), QTime(17, 2)})
                    exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号) VALUES (?, ?, 1)"), {kStaff, QDateTime(d, t)});
    }
};

class MoveTable : public MovedEmployee, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTable, EveryDayOnOneSheetAndEveryMonthPaidOnceAndWhole)
{
    const MoveCase c = GetParam();
    const QDate day(2024, 3, c.day);
    organisation();
    hire(Hire{"1001", "赵一", "P11", "19850102", "2024-02-01"});
    attendanceSetUp();
    calendar();
    payrollSetUp();
    setUpFrom = QStringLiteral("2024-02-01");
    paySetUp(kStaff, QStringLiteral("P11"), QStringLiteral("5000"), false, QString(), QString());

    at(day);
    switch (c.event) {
    case Event::Transfer: {
        PostingOrder move;
        move.staffNo = kStaff;
        move.formPost = QStringLiteral("P11");
        move.newPost = QStringLiteral("P21");
        move.date = day;
        move.attendThisMonth = c.box;
        move.payThisMonth = c.box;
        TransferPost(db(), move, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false);
        break;
    }
    case Event::Resign: {
        ResignationRequest r;
        r.recordId = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {kStaff}).toLongLong();
        r.rowPost = QStringLiteral("P11");
        r.date = day;
        r.category = QStringLiteral("辞职");
        r.attendThisMonth = c.box;
        r.payThisMonth = c.box;
        BrowserActor hr;
        hr.rights = BrowserRights::Hr;
        RecordResignation(db(), r, hr, GetServerDate());
        break;
    }
    case Event::LeavePost:
        LeavePost(db(), CurrentClerkUser(), LeaveOrder{kStaff, QStringLiteral("P11"), day, QStringLiteral("调离"), c.box}, GetServerDate());
        break;
    }

    // ---- May 1st: the sheets of February to April; March punched on every working day.
    at(QDate(2024, 5, 1));
    punchMarch();
    std::map<int, std::map<QString, AttendanceSheet>> sheets;
    for (int month : {2, 3, 4})
        for (const QString& unit : {QStringLiteral("K1"), QStringLiteral("K2")})
            sheets[month][unit] = sheet(unit, month);
    // Where each day is expected: a transfer keeps the month on the old unit when ticked, otherwise the
    // new unit has the days from the move on; a leaver's days end with the move, or before the month
    // when the box is unticked.
    const QDate lastOfFebruary(2024, 2, 29);
    QString mismatches;
    for (const auto& [d, on] : holders(sheets)) {
        QString expected;
        if (c.event == Event::Transfer)
            expected = d < day || (c.box && d.month() == 3) ? QStringLiteral("K1") : QStringLiteral("K2");
        else
            expected = d <= (c.box ? day : lastOfFebruary) ? QStringLiteral("K1") : QString();
        if (on != expected)
            mismatches += QStringLiteral("%1 on [%2], expected [%3]\n").arg(d.toString(Qt::ISODate), on, expected);
    }
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.toStdString();

    // ---- March's sheets approved; each month's payslip pays him once, March with every attended day.
    at(QDate(2024, 5, 2));
    for (auto& [unit, s] : sheets[3])
        approve(s);
    const bool paidAfterMarch = c.event != Event::Resign;
    const bool paidInMarch = paidAfterMarch || c.box;
    const int attendedInMarch = c.event == Event::Transfer ? WorkingDaysTo(31) : c.box ? WorkingDaysTo(c.day) : 0;
    PayslipCalculator calc(db());
    for (int month : {2, 3, 4}) {
        const bool expected = month == 2 || (month == 3 ? paidInMarch : paidAfterMarch);
        const std::vector<const PayslipRow*> rows = paid(calc, month);
        ASSERT_EQ(rows.size(), expected ? 1u : 0u) << "month " << month;
        if (!expected)
            continue;
        EXPECT_DOUBLE_EQ(amountOf(*rows.front(), "0001"), 5000) << "month " << month;
        if (month == 3) {
            EXPECT_DOUBLE_EQ(amountOf(*rows.front(), "0002"), attendedInMarch * 20.0);
        }
        if (c.event == Event::Transfer) {
            const bool oldPost = month == 2 || (month == 3 && c.box);
            EXPECT_EQ(rows.front()->岗位编号, oldPost ? QStringLiteral("P11") : QStringLiteral("P21")) << "month " << month;
        }
    }
}

std::vector<MoveCase> AllCases()
{
    std::vector<MoveCase> out;
    for (Event e : {Event::Transfer, Event::Resign, Event::LeavePost})
        for (int day : {1, 15, 31})
            for (bool box : {true, false})
                out.push_back({e, day, box});
    return out;
}

INSTANTIATE_TEST_SUITE_P(ExactDays, MoveTable, ::testing::ValuesIn(AllCases()), CaseName);

// An employee on nights in the works (a shift from 20:00 to 08:00 the next morning) moves to the office's
// day shift on Monday March 18th: his 11 nights and 10 days are all attended and March is paid whole
// (餐补 reads the attended days), whichever way the clerk keeps the month.
class NightToDay : public MovedEmployee {
protected:
    void run(bool keepMonthOnOldSheet)
    {
        const QDate moved(2024, 3, 18);
        organisation();
        hire(Hire{"1003", "孙三", "P21", "19900506"});
        attendanceSetUp();
        payrollSetUp();
        const QString staff = QStringLiteral("1003");
        paySetUp(staff, QStringLiteral("P21"), QStringLiteral("5000"), false, QString(), QString());
        std::vector<qint64> rows;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT ID FROM 员工考勤部门设置")))
            rows.push_back(r.integer(u"ID"));
        SetMemberFlag(db(), rows, MemberFlag::DayShift, false);

        // ---- February 26th: nights in the works up to Friday 15th, days in the office from the 18th.
        at(QDate(2024, 2, 26));
        std::vector<PersonScheduleDay> nights, days;
        for (QDate d = kMarch1; d.month() == 3; d = d.addDays(1)) {
            if (Weekend(d))
                continue;
            if (d < moved)
                nights.push_back({staff, d, QDateTime(d, QTime(20, 0)), QDateTime(d.addDays(1), QTime(8, 0)), std::nullopt,
                                  std::nullopt});
            else
                days.push_back({staff, d, QDateTime(d, QTime(8, 0)), QDateTime(d, QTime(17, 0)), std::nullopt, std::nullopt});
        }
        // Written as a first schedule, over no day read.
        SavePersonDays(db(), CurrentClerkUser(), ScheduleRecords{QStringLiteral("D2"), {}, 0, {}}, nights, today());
        SavePersonDays(db(), CurrentClerkUser(), ScheduleRecords{QStringLiteral("D1"), {}, 0, {}}, days, today());

        // ---- The move, with both boxes as the clerk chose.
        at(moved);
        PostingOrder move;
        move.staffNo = staff;
        move.formPost = QStringLiteral("P21");
        move.newPost = QStringLiteral("P13");
        move.date = moved;
        move.attendThisMonth = keepMonthOnOldSheet;
        move.payThisMonth = keepMonthOnOldSheet;
        TransferPost(db(), move, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false);

        // ---- April 1st: the punches of each shift, then both sheets matched, saved and approved.
        at(QDate(2024, 4, 1));
        for (QDate d = kMarch1; d.month() == 3; d = d.addDays(1)) {
            if (Weekend(d))
                continue;
            const std::pair<QDateTime, QDateTime> punches =
                d < moved ? std::pair{QDateTime(d, QTime(19, 55)), QDateTime(d.addDays(1), QTime(8, 3))}
                          : std::pair{QDateTime(d, QTime(7, 55)), QDateTime(d, QTime(17, 2))};
            for (const QDateTime& t : {punches.first, punches.second})
                exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号) VALUES (?, ?, 1)"), {staff, t});
        }
        AttendanceSheet works = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
        AttendanceSheet office = BuildMonthSheet(db(), units[QStringLiteral("K1")], 2024, 3, false);
        RunMatching(db(), works, CurrentClerkUser(), MatchScope::All, today());
        RunMatching(db(), office, CurrentClerkUser(), MatchScope::All, today());
        const SheetLine* onWorks = lineOf(works, staff);
        const SheetLine* onOffice = lineOf(office, staff);
        ASSERT_NE(onWorks, nullptr);
        const double attended = onWorks->attendance() + (onOffice ? onOffice->attendance() : 0);
        EXPECT_DOUBLE_EQ(attended, 21) << "11 nights and 10 days, each once";
        if (keepMonthOnOldSheet) {
            EXPECT_EQ(onOffice, nullptr) << "the month stays on the works' sheet";
        } else {
            EXPECT_DOUBLE_EQ(onWorks->attendance(), 11);
        }
        for (const AttendanceSheet* s : {&works, &office})
            for (const SheetLine& l : s->lines)
                for (const DayRecord& r : l.days)
                    if (l.memberOn(r.date)) {
                        EXPECT_EQ(r.status, kDayNormal) << r.date.toString(Qt::ISODate).toStdString();
                    }
        // The nights settled as the clerk does (夜班计数) before the sheets can go.
        settleNights(works);
        settleNights(office);
        at(QDate(2024, 4, 2));
        approveSaved(works);
        approveSaved(office);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(出勤天数) FROM 考勤表详细 WHERE 员工编号 = ?"), {staff}).toDouble(), 21);

        // ---- April 5th: March's payslip pays him once, the whole month.
        at(QDate(2024, 4, 5));
        PayslipCalculator calc(db());
        PayslipBuildRequest request;
        request.period = *PayslipPeriod::Of(QStringLiteral("T1"), 2024, 3, 10);
        request.today = GetServerDate().date();
        request.keepCorrections = [] { return true; };
        for (const PayslipProblem& p : calc.Build(request).problems)
            ADD_FAILURE() << p.Text().toStdString();
        const PayslipRow* row = rowOf(calc.sheet(), staff);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(calc.sheet().rows.size(), 1u);
        EXPECT_EQ(row->岗位编号, keepMonthOnOldSheet ? QStringLiteral("P21") : QStringLiteral("P13"));
        EXPECT_DOUBLE_EQ(amountOf(*row, "0001"), 5000);
        EXPECT_DOUBLE_EQ(amountOf(*row, "0002"), 21 * 20);
        EXPECT_DOUBLE_EQ(row->应发金额, 5420);
    }
    // Saves the sheet, opens it again and counts its night shifts by automatic processing.
    void settleNights(AttendanceSheet& s)
    {
        if (s.lines.empty())
            return;
        AutoSettings settings;
        settings.nightCount = true;
        saveSettled(s, settings);
    }
    void approveSaved(const AttendanceSheet& s)
    {
        if (!s.lines.empty())
            approveSheet(s.sheetId, s.sheetNumber);
    }
};

TEST_F(NightToDay, KeptOnTheNightSheetThisMonth) { run(true); }
TEST_F(NightToDay, OnTheDaySheetFromTheMove) { run(false); }

} // namespace
