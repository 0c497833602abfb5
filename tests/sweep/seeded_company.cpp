/*
 * Fills a database with a small company whose dates hang on the server clock, as data for tests.
 * SeedSmallCompany has the generators write staff, teams, history and payroll, then runs the
 * helpers, which find their departments, posts and items by querying the rows already written. The
 * order matters: the payslip must exist before it is approved, and the attendance sheet is saved
 * before the reference lists change how a department is counted. The helpers mix the program's own
 * writers with direct SQL, and some of them return early when the rows they build on are absent.
 */
#include "seeded_company.h"

#include "company_generator.h"
#include "payroll_generator.h"

#include "attendance/AttendanceSettings.h"
#include "timesheets/AttendanceSheets.h"
#include "timesheets/DayResults.h"
#include "timesheets/SheetModel.h"
#include "payout/BankCardFile.h"
#include "payroll/PayCatalogue.h"
#include "payroll/PayrollApproval.h"
#include "payroll/PayrollClerks.h"
#include "payout/Payout.h"
#include "payroll/TaxSettings.h"
#include "organisation/Categories.h"
#include "approvals/ApprovalPaths.h"
#include "organisation/LookupLists.h"
#include "organisation/StaffNumberRules.h"
#include "scheduling/TimeSlots.h"
#include "scheduling/WorkCalendar.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/GuardedWrites.h"

#include <QDate>
#include <QDateTime>

#include <iterator>

namespace {

// Attendance of last month for the members of the first department's group: categories and items,
// the month's weekends, a schedule of 08:00-17:00 on working days, punches around it (one late
// arrival a week), the days matched and the month's sheet saved.
void seedAttendance(Database& db, const QDate& today)
{
    // The categories go in before the items, which refer to them by code: SJ and BJ belong to C1,
    // JB to C2.
    AddAttendanceCategory(db, {QStringLiteral("C1"), QStringLiteral("请假类"), {}, true, false});
    AddAttendanceCategory(db, {QStringLiteral("C2"), QStringLiteral("加班类"), {}, false, false});
    AddAttendanceItem(db, {QStringLiteral("SJ"), QStringLiteral("事假"), QStringLiteral("小时"), QStringLiteral("C1"), {}});
    AddAttendanceItem(db, {QStringLiteral("BJ"), QStringLiteral("病假"), QStringLiteral("天"), QStringLiteral("C1"), {}});
    AddAttendanceItem(db, {QStringLiteral("JB"), QStringLiteral("加班"), QStringLiteral("小时"), QStringLiteral("C2"), {}});

    // Qt's addMonths clamps to the end of a shorter month, so the result stays in the previous
    // month: from 2024-03-31 it gives 2024-02-29, hence first is 2024-02-01, last is 2024-02-29
    // and yearMonth is 202402.
    const QDate first(today.addMonths(-1).year(), today.addMonths(-1).month(), 1);
    const QDate last = first.addDays(first.daysInMonth() - 1);
    const int yearMonth = first.year() * 100 + first.month();

    // The department with the most main holders, and its holders.
    const auto dept = db.row(QStringLiteral("SELECT p.职能部门代号 AS 部门, d.职能部门名称 AS 名称, COUNT(*) AS 人数 FROM 岗位员工new h "
                                            "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                                            "INNER JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                                            "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL "
                                            "GROUP BY p.职能部门代号, d.职能部门名称 ORDER BY 人数 DESC, 部门") +
                             db.limit(1));
    // Without a current main holder nothing below can be built, and only the categories and items
    // remain. Past this point holders has at least one entry, because its query repeats these
    // conditions for the chosen department; the calls to holders.front() rely on that.
    if (!dept)
        return;
    const QString deptCode = dept->text(u"部门");
    struct Holder {
        QString staffNo, post;
    };
    std::vector<Holder> holders;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT h.员工代号, h.岗位代号 FROM 岗位员工new h "
                                                  "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                                                  "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL AND p.职能部门代号 = ? "
                                                  "ORDER BY h.员工代号"),
                                   {deptCode}))
        holders.push_back({r.text(u"员工代号"), r.text(u"岗位代号")});
    // The rows come ordered by staff number, so the cut keeps the twelve lowest numbers and bounds
    // the month's data. With 21 working days, twelve people make 252 schedule rows and 504
    // punches.
    if (holders.size() > 12)
        holders.resize(12);

    UnitFields unit;
    unit.code = QStringLiteral("K1");
    unit.name = QStringLiteral("一组");
    unit.deptCode = deptCode;
    unit.deptText = deptCode + u' ' + dept->text(u"名称");
    unit.start = QDate(2020, 1, 1);
    // The returned id ties the clerk, the memberships and the month's sheet to this unit.
    const qint64 unitId = CreateAttendanceUnit(db, unit);
    AddClerk(db, unitId, holders.front().post, QDate(2020, 1, 1));

    Transaction t(db);
    // This guard is declared at function level, so it also spans the tolerances, the matching and
    // the saving of the sheet after the commit.
    const GuardedWrites seeded(db);  // the month's members and schedule, as their guarded writers leave them
    // Qt counts Monday as 1 and Sunday as 7, so 6 and above is the weekend. The day is stored as
    // its number within yearMonth: Saturday 2024-02-10 becomes 202402 and 10.
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (d.dayOfWeek() >= 6)
            db.exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (?, ?, ?)"),
                    {yearMonth, d.day(), QStringLiteral("双休日")});
    SqlStatement member(db, QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                           "VALUES (?, ?, ?, ?, ?, ?)"));
    SqlStatement shift(db, QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假) VALUES (?, ?, ?, ?, 0)"));
    SqlStatement punch(db, QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号) VALUES (?, ?, 1)"));
    for (const Holder& h : holders) {
        member.exec({unitId, deptCode, h.post, h.staffNo, kMainPost, QDate(2020, 1, 1)});
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // Weekends get neither schedule nor punches, in step with the 双休日 rows written above.
            if (d.dayOfWeek() >= 6)
                continue;
            // The digits and colon in the formats are not date letters, so toString copies them as
            // they are: 2024-02-05 gives "20240205 08:00" and "20240205 17:00".
            shift.exec({h.staffNo, d.toString(QStringLiteral("yyyyMMdd")), d.toString(QStringLiteral("yyyyMMdd 08:00")),
                        d.toString(QStringLiteral("yyyyMMdd 17:00"))});
            // Day 3 is Wednesday, the weekly late arrival: 08:12 is twelve minutes after the
            // scheduled start, while 07:52 is eight minutes before it.
            const QTime in = d.dayOfWeek() == 3 ? QTime(8, 12) : QTime(7, 52);
            punch.exec({h.staffNo, QDateTime(d, in)});
            punch.exec({h.staffNo, QDateTime(d, QTime(17, 6))});
        }
    }
    t.commit();

    SaveTolerances(db, {deptCode},
                   {{QStringLiteral("迟到"), 5}, {QStringLiteral("早退"), 5}, {QStringLiteral("休息"), 1},
                    {QStringLiteral("早到"), 1}, {QStringLiteral("晚退"), 1}},
                   holders.front().staffNo, QDateTime(today, QTime(9, 0)));
    // One sheet object passes through all three steps: it is built for the unit and month,
    // matched, then saved. The tolerances are already stored when matching runs.
    AttendanceSheet sheet = BuildMonthSheet(db, unitId, first.year(), first.month(), false);
    RunMatching(db, sheet, CurrentClerkUser(), MatchScope::All, today);
    // The maker is a copy of the current user with the department and name replaced, so the sheet
    // is saved under the seeded department.
    ClerkUser maker = CurrentClerkUser();
    maker.deptCode = deptCode;
    maker.staffName = QStringLiteral("考勤员");
    SaveNewAttendanceSheet(db, sheet, maker, GetServerDate().date());
}

// The tax item among the pay items, and a bank with its card file layout.
void seedPayrollSettings(Database& db)
{
    // The row must exist before SaveTaxItem names it by number. Its category is set here, so
    // seedReferenceLists, which picks items with a null category, leaves it alone.
    db.exec(QStringLiteral("INSERT INTO 工资项目 (项目编号, 项目名称, 分类编号, 顺序) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("0099"), QStringLiteral("个人所得税"), kTaxCategoryCode, 99});
    SaveTaxItem(db, QStringLiteral("0099"));
    BankLayout layout;
    // The id from AddBank links the layout to the bank just created.
    layout.id = AddBank(db, QStringLiteral("工商银行"));
    layout.bank = QStringLiteral("工商银行");
    // The two fields, card number and amount, are split by the same comma that is given as the
    // separator.
    layout.dataTemplate = QStringLiteral("卡号,金额");
    layout.dataSeparator = QStringLiteral(",");
    layout.dataAmountPicture = QStringLiteral("0.00");
    layout.dataKeepsDecimals = true;
    layout.dataSuffix = QStringLiteral(".txt");
    SaveBankLayout(db, layout);
}

// The lists the settings screens show: department categories (every department in one), pay item
// categories holding the items, shifts and the ones the departments offer, the day-shift hours, a
// department counted by hours, the tax threshold and brackets, and the places of origin (the list and
// the employees').
void seedReferenceLists(Database& db)
{
    const QDate start(2020, 1, 1);
    const Stamp stamp{QStringLiteral("sa"), QDateTime(start, QTime(9, 0))};
    AddDepartmentCategory(db, {QStringLiteral("01"), QStringLiteral("管理部门"), start, {}}, stamp);
    AddDepartmentCategory(db, {QStringLiteral("02"), QStringLiteral("生产部门"), start, {}}, stamp);
    const auto departments = db.rows(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new ORDER BY 职能部门编号"));
    // Departments alternate by position: even indexes get 01 and odd ones 02, so eight departments
    // split four and four.
    for (size_t i = 0; i < departments.size(); ++i)
        db.exec(QStringLiteral("UPDATE 职能部门new SET 职能部门类别代号 = ? WHERE 职能部门编号 = ?"),
                {i % 2 == 0 ? QStringLiteral("01") : QStringLiteral("02"), departments[i].text(u"职能部门编号")});

    AddPayCategory(db, {QStringLiteral("01"), QStringLiteral("基本工资"), {}, false});
    AddPayCategory(db, {QStringLiteral("02"), QStringLiteral("津贴补贴"), {}, false});
    AddPayCategory(db, {QStringLiteral("03"), QStringLiteral("奖金"), {}, true});
    const auto items = db.rows(QStringLiteral("SELECT 项目编号 FROM 工资项目 WHERE 分类编号 IS NULL ORDER BY 项目编号"));
    // The first eight items become basic pay, and the rest alternate by index: 8 goes to 02, 9 to
    // 03, 10 to 02. Twelve items would give eight, two and two.
    for (size_t i = 0; i < items.size(); ++i)
        db.exec(QStringLiteral("UPDATE 工资项目 SET 分类编号 = ? WHERE 项目编号 = ?"),
                {i < 8 ? QStringLiteral("01") : (i % 2 == 0 ? QStringLiteral("02") : QStringLiteral("03")),
                 items[i].text(u"项目编号")});

    // The names are plain char literals read back with fromUtf8, so the Chinese text needs the
    // compiler to store narrow strings as UTF-8.
    struct ShiftRow {
        const char* code;
        const char* name;
        const char* on;
        const char* off;
        int dayOffset;
    };
    // The night shift is the one whose end is earlier than its start: it runs from 22:00 to 06:00
    // the next day, hence the day offset of 1.
    for (const ShiftRow& r : {ShiftRow{"02", "早班", "08:00:00", "16:00:00", 0}, ShiftRow{"03", "中班", "14:00:00", "22:00:00", 0},
                              ShiftRow{"04", "夜班", "22:00:00", "06:00:00", 1}}) {
        Shift shift;
        shift.code = QString::fromUtf8(r.code);
        shift.name = QString::fromUtf8(r.name);
        shift.start = QString::fromUtf8(r.on);
        shift.end = QString::fromUtf8(r.off);
        shift.dayOffset = r.dayOffset;
        shift.capacity = 10;
        shift.from = start;
        AddShift(db, shift);
    }
    // Each department offers all three shifts, so eight departments make 24 rows. The shifts
    // themselves are added first.
    SqlStatement offer(db, QStringLiteral("INSERT INTO 部门班次 (部门编号, 班次代号) VALUES (?, ?)"));
    for (const SqlRow& d : departments)
        for (const char* code : {"02", "03", "04"})
            offer.exec({d.text(u"职能部门编号"), QString::fromUtf8(code)});
    SaveDayShiftHours(db, QTime(8, 0), QTime(17, 0));
    if (!departments.empty())
        AddHoursSettings(db, departments.front().text(u"职能部门编号"), {QStringLiteral("01")}, start, QStringLiteral("sa"));

    SaveTaxThreshold(db, QStringLiteral("5000"));
    // Each row holds start, end and rate in percent.
    const double brackets[][3] = {{0, 3000, 3}, {3000, 12000, 10}, {12000, 25000, 20}, {25000, 35000, 25}};
    // The deduction makes a single rate give the same tax as going bracket by bracket: 3000 × (10%
    // − 3%) = 210, then 210 + 12000 × (20% − 10%) = 1410. For 15000, 20% less 1410 is 1590, equal
    // to 90 + 900 + 600. The entries pair with brackets by index, so both arrays must keep the
    // same length.
    const double deductions[] = {0, 210, 1410, 2660};
    for (size_t i = 0; i < std::size(brackets); ++i) {
        TaxBracket b;
        b.start = brackets[i][0];
        b.end = brackets[i][1];
        b.rate = brackets[i][2];
        b.deduction = deductions[i];
        AddTaxBracket(db, b);
    }

    // A staff-number rule by department, so the rule screen has details and categories to work on.
    StaffNumberRule rule;
    rule.categoryCode = QStringLiteral("01");
    rule.name = QStringLiteral("正式员工");
    rule.composition = 5;
    AddStaffNumberRule(db, rule);

    const QStringList places{QStringLiteral("江苏南京"), QStringLiteral("浙江杭州"), QStringLiteral("山东济南"),
                             QStringLiteral("安徽合肥")};
    for (const QString& place : places)
        AddLookupEntry(db, QStringLiteral("籍贯"), place);
    const auto staff = db.rows(QStringLiteral("SELECT 工号 FROM 员工档案 ORDER BY 工号"));
    // The places are dealt out in turn by staff number order: index 4 gets the first place again,
    // so sixty employees would have fifteen per place.
    for (size_t i = 0; i < staff.size(); ++i)
        db.exec(QStringLiteral("UPDATE 员工档案 SET 籍贯 = ? WHERE 工号 = ?"),
                {places[static_cast<qsizetype>(i % places.size())], staff[i].text(u"工号")});
}

// An approval path of each kind with one step (the post of the first department's first main holder), so
// their screens have a path to choose and steps to work on.
void seedApprovalPaths(Database& db, const QDate& today)
{
    // The ordering fixes which row the limit keeps, so the same data yields the same approver.
    const auto approver = db.row(QStringLiteral("SELECT p.职能部门代号 AS 部门, h.岗位代号 AS 岗位 FROM 岗位员工new h "
                                                "INNER JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                                                "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL ORDER BY p.职能部门代号, h.岗位代号") +
                                 db.limit(1));
    const auto category = db.row(QStringLiteral("SELECT 类别编号 AS 编号, 类别名称 AS 名称 FROM 员工类别 ORDER BY 类别编号") + db.limit(1));
    const auto postCategory = db.row(QStringLiteral("SELECT 岗位类别编号 AS 编号 FROM 岗位类别 ORDER BY 岗位类别编号") + db.limit(1));
    // All three rows are checked before anything is written, so a missing one leaves no partly
    // built path.
    if (!approver || !category || !postCategory)
        return;
    const QString dept = approver->text(u"部门");
    const QString post = approver->text(u"岗位");
    // These three kinds take the post category as the key of their steps; the contract and
    // resignation paths below are named paths that must be added before their steps.
    for (const StepTable table : {StepTable::RecordChange, StepTable::Regularisation, StepTable::Hire})
        AppendPathStep(db, table, postCategory->text(u"编号"), dept, post, today);
    NamedPath contract;
    contract.code = QStringLiteral("01");
    contract.name = QStringLiteral("合同审批");
    contract.start = today.addYears(-1);
    AddNamedPath(db, NamedPathKind::Contract, contract, today);
    AppendPathStep(db, StepTable::Contract, contract.code, dept, post, today);
    // Copying the filled contract carries over its code and start date; the name and category are
    // then replaced.
    NamedPath resignation = contract;
    resignation.name = QStringLiteral("离职审批");
    resignation.categoryCode = category->text(u"编号");
    resignation.categoryName = category->text(u"名称");
    // The id is stored back before StepKeyOf is called, so the key is worked out from the complete
    // path.
    resignation.id = AddNamedPath(db, NamedPathKind::Resignation, resignation, today);
    AppendPathStep(db, StepTable::Resignation, StepKeyOf(NamedPathKind::Resignation, resignation), dept, post, today);
}

// The payslip approved along its path, step by step, and paid out.
void approveAndPay(Database& db, const PayrollStats& pay, const QDate& today)
{
    if (pay.slipNo.isEmpty())
        return;
    // Each pass looks up an undecided step afresh and agrees to it, going on only while the
    // outcome is NextStep. The limit of 20 keeps the loop finite if steps stay open.
    for (int step = 0; step < 20; ++step) {
        const auto open = db.row(QStringLiteral("SELECT ID, 部门编号, 岗位编号 FROM 工资单审批 WHERE 工资单编号 = ? AND 审批日期 IS NULL"),
                                 {pay.slipNo});
        if (!open)
            break;
        PayslipDecision d;
        d.stepRowId = open->integer(u"ID");
        d.slipNo = pay.slipNo;
        d.deptCode = open->text(u"部门编号");
        d.postCode = open->text(u"岗位编号");
        d.approverName = QStringLiteral("审批人");
        d.agreed = true;
        d.on = today;
        if (DecidePayslipStep(db, d) != DecisionOutcome::NextStep)
            break;
    }
    // Payout is confirmed by a superuser made up here, not the current user, and the call follows
    // however the loop ended.
    ClerkUser clerk;
    clerk.superUser = true;
    ConfirmPayout(db, pay.slipNo, pay.typeCode, clerk, QDateTime(today, QTime(9, 0)));
}

} // namespace

// The codes written are fixed, such as C1, K1 and 0099, so the database needs its tables in place
// but not these rows: a second run would insert the same codes again.
void SeedSmallCompany(Database& db)
{
    const QDate today = GetServerDate().date();  // the program's clock, pinned for the test
    CompanyShape shape;
    shape.employees = 60;
    shape.departments = 8;
    shape.depth = 2;
    PayrollShape pay;
    pay.structures = 2;
    pay.itemsPerStructure = 12;
    // This is the same previous month that seedAttendance works out, written like "202402".
    pay.month = today.addMonths(-1).toString(QStringLiteral("yyyyMM"));
    // Both results are declared outside the block because the guard must end with it, while
    // approveAndPay still needs the payroll's slip number and type.
    CompanyStats company;
    PayrollStats payroll;
    {
        // The generated company's rows, as the guarded writers would have left them.
        const GuardedWrites generated(db);
        // The company comes first, since its result is what GeneratePayroll works from.
        company = GenerateCompany(db, shape);
        TeamShape teams;
        teams.membersPerTeam = 4;
        teams.teamsPerCategory = 2;
        GenerateTeams(db, teams);
        GenerateHrHistory(db, 4);
        payroll = GeneratePayroll(db, company, pay);
    }
    // The tax item is added after the payroll has been generated, so it was not among the pay
    // items at that time.
    seedPayrollSettings(db);
    approveAndPay(db, payroll, today);
    seedAttendance(db, today);
    // After the month's sheet: a department counted by hours leaves the day sheet.
    seedReferenceLists(db);
    seedApprovalPaths(db, today);
}
