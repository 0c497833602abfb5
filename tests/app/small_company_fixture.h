// The small company of the end-to-end tests: two departments with a unit each, the payroll of type T1,
// hires through the approval, and the helpers that build, approve and read sheets and payslips.
#pragma once

#include "support/DbFixture.h"

#include "approvals/HrApprovals.h"
#include "attendance/AttendanceSettings.h"
#include "timesheets/AttendanceSheets.h"
#include "timesheets/AutoProcessing.h"
#include "attendance/ClockImport.h"
#include "timesheets/DayResults.h"
#include "timesheets/SheetApproval.h"
#include "hiring/HireRecords.h"
#include "movements/CostSharing.h"
#include "movements/PostMovements.h"
#include "payroll/AttendancePayMap.h"
#include "payout/BankCardFile.h"
#include "payroll/EmployeePaySetup.h"
#include "payroll/PayCatalogue.h"
#include "payroll/PayStructures.h"
#include "payout/PaymentLists.h"
#include "payout/Payout.h"
#include "payroll/PayrollApproval.h"
#include "payslips/PayslipComputation.h"
#include "payslips/PayslipSave.h"
#include "payslips/PayslipSubmission.h"
#include "payroll/TaxSettings.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/TypedText.h"
#include "scheduling/PersonSchedule.h"
#include "scheduling/WorkCalendar.h"
#include "shell/CurrentUser.h"
#include "staff/ApprovalSubmission.h"
#include "staff/browser_actions.h"
#include "shell/ClerkUser.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <map>

namespace {

// March 2024: Fridays 1, 8, 15, 22, 29; weekends 2-3, 9-10, 16-17, 23-24, 30-31; 21 working days.
const QDate kMarch1(2024, 3, 1);
// Qt counts days from 1 for Monday to 7 for Sunday, so 6 and 7 are the weekend.
bool Weekend(const QDate& d) { return d.dayOfWeek() >= 6; }

// An identity number with its check character.
QString IdNumber(const QString& seventeen)
{
    // One weight for each of the 17 digits, in order. For 11010119850102001 the weighted sum is
    // 120; 120 % 11 = 10 picks the last character of the string below, a 2.
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    // Reads exactly 17 characters, so the argument must hold at least that many, and each must be
    // a digit.
    for (int i = 0; i < 17; ++i)
        sum += (seventeen.at(i).unicode() - u'0') * weights[i];
    // The remainder, 0 to 10, is the index into the string: 0 gives 1, 1 gives 0, 2 gives X.
    return seventeen + QString::fromLatin1("10X98765432").at(sum % 11);
}

// An aggregate of string literals, so a test can list hires in braces and leave out the last field
// for the usual first day. The name and post are read as UTF-8, the other fields as Latin-1.
struct Hire {
    const char* staffNo;
    const char* name;
    const char* post;
    const char* birth;  // yyyyMMdd, part of the identity number
    const char* hired = "2024-03-01";  // 入职日期
};

// The helpers build on each other: organisation() creates the codes D1, D2, C1, 01 and P01 that
// the rest refer to, attendanceSetUp() fills units, and payrollSetUp() sets structureId, which
// paySetUp() then reads. The signed-in clerk H001 on P01 is also the approver of each step, so a
// changed post code must be changed in the paths and in the decisions alike.
class SmallCompany : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Set before a test does anything, because hires, set-ups and approvals take their date
        // from the server clock. The day lies before the March 1st on which hires and set-ups
        // start by default.
        at(QDate(2024, 2, 20));
        // The HR clerk H001 on P01 of 办公室 keeps the attendance, the schedules, the payroll and the payments.
        SetCurrentUserStrings({QStringLiteral("H001"), QStringLiteral("人事甲"), QStringLiteral("D1"), QStringLiteral("办公室"),
                               QStringLiteral("P01"), QStringLiteral("人事专员")});
        SetHrAuditRight(true);
    }
    void TearDown() override
    {
        // The user and the clock are set outside the fixture object, so they are cleared here to
        // keep them from reaching the next test. The base class is torn down last, the reverse of
        // SetUp.
        ClearCurrentUser();
        SetClockForTests(QDateTime());
        DbTest::TearDown();
    }

    // Moves the test clock to a day, at nine in the morning unless told otherwise. A test calls it
    // before each stage, since today() and the approval times follow it.
    static void at(const QDate& day, const QTime& time = QTime(9, 0)) { SetClockForTests(QDateTime(day, time)); }
    // March's payslip of type T1 (pay day the 10th) built, each problem a failure.
    static void buildMarchPayslip(PayslipCalculator& calc)
    {
        PayslipBuildRequest request;
        request.period = *PayslipPeriod::Of(QStringLiteral("T1"), 2024, 3, 10);
        request.today = GetServerDate().date();
        request.keepCorrections = [] { return true; };
        // ADD_FAILURE does not stop the test, so every problem of the build is listed and the
        // caller goes on to its own checks.
        for (const PayslipProblem& p : calc.Build(request).problems)
            ADD_FAILURE() << p.Text().toStdString();
    }
    QDate today() const { return GetServerDate().date(); }
    // A transfer dated into the month with both boxes unticked, as the posting screen makes it.
    static PostingOrder untickedTransfer(const QString& staffNo, const QString& from, const QString& to, const QDate& day)
    {
        // Fills the order and posts nothing; the caller hands it to the transfer.
        PostingOrder o;
        o.staffNo = staffNo;
        o.formPost = from;
        o.newPost = to;
        o.date = day;
        o.note = QStringLiteral("调动");
        // With this false, a move on March 16th ends the old attendance membership on the 15th and
        // opens the new one on the 16th, as FromTheHiresToTheBankFile checks.
        o.attendThisMonth = false;
        o.payThisMonth = false;
        return o;
    }
    void exec(const QString& sql, const SqlParams& params = {}) { db().exec(sql, params); }
    QVariant value(const QString& sql, const SqlParams& params = {}) { return db().scalar(sql, params); }

    // Departments, posts, categories, paths and rights: the organisation the hires go into.
    void organisation()
    {
        for (const auto& [code, name] : {std::pair{u"D1", u"办公室"}, std::pair{u"D2", u"车间"}})
            exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 起始日期) VALUES (?, ?, ?)"),
                 {QString::fromUtf16(code), QString::fromUtf16(name), QDate(2020, 1, 1)});
        // Both department-head approvals are 0, so a hire into C1 has just the one step put into
        // 员工录用审批路径 below. hire() relies on that when it expects a single agreement to finish the
        // approval.
        exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称, 部门主管审批L, 部门主管审批X) VALUES ('C1', '职员', 0, 0)"));
        const struct {
            const char16_t* code;
            const char16_t* dept;
            const char16_t* name;
        } posts[] = {{u"P01", u"D1", u"人事专员"}, {u"P11", u"D1", u"会计"}, {u"P12", u"D1", u"出纳"},
                     {u"P13", u"D1", u"仓管"},     {u"P14", u"D1", u"档案员"}, {u"P21", u"D2", u"车工"},
                     {u"P22", u"D2", u"钳工"}};
        // Incremented inside a braced list, which is evaluated left to right; the seven posts get
        // 1 to 7.
        int serial = 0;
        for (const auto& p : posts)
            exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                                "VALUES (?, ?, ?, ?, 'C1', ?)"),
                 {QString::fromUtf16(p.code), ++serial, QString::fromUtf16(p.name), QString::fromUtf16(p.dept), QDate(2020, 1, 1)});
        // The two parts are used apart: hires and pay set-ups name the category 正式工, while the
        // unit scope and the payslip type refer to code 01.
        exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('01', '正式工')"));
        exec(QStringLiteral("INSERT INTO 员工录用审批路径 (岗位类别, 序号, 部门编号, 岗位编号) VALUES ('C1', 1, 'D1', 'P01')"));
        // The rights go to the post P01 of D1, not to the person H001.
        for (const char* right : {"人事", "排班设置", "工资支付"})
            exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, 'D1', 'P01')"),
                 {QString::fromUtf8(right)});
    }

    // A hire staged by the HR clerk, submitted and agreed on its only step with the typed staff number.
    void hire(const Hire& h)
    {
        // The map is keyed by the Chinese field names of the staff record.
        StaffRecord::RecordFields f;
        f.insert(QStringLiteral("姓名"), QString::fromUtf8(h.name));
        f.insert(QStringLiteral("性别"), QStringLiteral("男"));
        f.insert(QStringLiteral("证件名"), QStringLiteral("身份证"));
        const QString birth = QString::fromLatin1(h.birth);
        // Six fixed digits, eight of the birth date and the last three of the staff number make
        // the 17 that IdNumber needs. Two hires with the same birth date and the same last three
        // digits would get the same identity number.
        f.insert(QStringLiteral("身份证号码"), IdNumber(QStringLiteral("110101") + birth + QString::fromLatin1(h.staffNo).right(3)));
        f.insert(QStringLiteral("出生日期"), QDate::fromString(birth, QStringLiteral("yyyyMMdd")).toString(Qt::ISODate));
        f.insert(QStringLiteral("员工类别"), QStringLiteral("正式工"));
        f.insert(QStringLiteral("入职日期"), QString::fromLatin1(h.hired));
        const Hiring::SavedHire staged =
            Hiring::InsertStagedHire(db(), CurrentClerkUser(), {f, QString::fromUtf8(h.post)}, QStringLiteral("办公室"), QStringLiteral("D1"),
                                     GetServerDate());
        SubmitStagedItem(db(), staged.id, QStringLiteral("D1"), today());
        // The open step is the row without an approval date, so it is looked up after the
        // submission. Finding none gives 0, not an error.
        const qint64 step = value(QStringLiteral("SELECT ID FROM 员工录用审批 WHERE TempID = ? AND 审批日期 IS NULL"), {staged.id})
                                .toLongLong();
        // Must name the department and post of the path step inserted in organisation().
        const HrApproval::Approver approver{QStringLiteral("H001"), QStringLiteral("D1"), QStringLiteral("P01"),
                                            QStringLiteral("人事甲"), GetServerDate()};
        const HrApproval::AgreeResult r =
            HrApproval::AgreeStep(db(), {ApprovalFlow::Hire, step, staged.id}, approver, QStringLiteral("同意"),
                                  HrApproval::NumberChoice{QString::fromLatin1(h.staffNo), std::nullopt}, QStringLiteral("h"));
        // ASSERT leaves this helper only; the calling test carries on after a failure.
        ASSERT_EQ(r.outcome, HrApproval::AgreeOutcome::Finished);
        ASSERT_EQ(r.staffNo, QString::fromLatin1(h.staffNo));
    }

    // The two attendance units with their scope, clerk and approval path; the calendar, tolerances and items.
    void attendanceSetUp()
    {
        addUnit(QStringLiteral("K1"), QStringLiteral("办公室考勤"), QStringLiteral("D1"), QStringLiteral("办公室"));
        addUnit(QStringLiteral("K2"), QStringLiteral("车间考勤"), QStringLiteral("D2"), QStringLiteral("车间"));
        // Keyed by the day of the month: 2, 3, 9, 10 and so on to 31, ten entries for March 2024.
        std::map<int, CalendarDay> rest;
        for (QDate d = kMarch1; d.month() == 3; d = d.addDays(1))
            if (Weekend(d))
                rest[d.day()] = CalendarDay::Weekend;
        SaveHolidayMonth(db(), 2024, 3, {}, rest);
        SaveDayShiftHours(db(), QTime(8, 0), QTime(17, 0));
        // Five minutes' grace either way, an hour's break, punches up to an hour early or late.
        SaveTolerances(db(), {QStringLiteral("D1"), QStringLiteral("D2")},
                       {{QStringLiteral("迟到"), 5}, {QStringLiteral("早退"), 5}, {QStringLiteral("休息"), 1},
                        {QStringLiteral("早到"), 1}, {QStringLiteral("晚退"), 1}},
                       QStringLiteral("H001"), GetServerDate());
        AddAttendanceCategory(db(), {QStringLiteral("01"), QStringLiteral("迟到早退"), QString(), false, false});
        // Counted in minutes and filed under category 01, added just above. The pay row of
        // payrollSetUp() multiplies this count by its rate per minute.
        AddAttendanceItem(db(), {QStringLiteral("CD"), QStringLiteral("迟到"), QStringLiteral("分钟"), QStringLiteral("01"), QString()});
    }

    // A unit over one department with its scope, clerk and approval path, kept by P01.
    void addUnit(const QString& code, const QString& name, const QString& dept, const QString& deptName)
    {
        UnitFields f;
        f.code = code;
        f.name = name;
        f.deptCode = dept;
        f.deptText = dept + u' ' + deptName;
        f.start = QDate(2024, 1, 1);
        const qint64 id = CreateAttendanceUnit(db(), f);
        ScopeChoice scope;
        scope.shownDepartments = {dept};
        scope.departments = {dept};
        // C1 and 01 come from organisation(), which therefore has to run before the units are
        // made.
        scope.postCategories = {QStringLiteral("C1")};
        scope.staffCategories = {QStringLiteral("01")};
        SaveUnitScope(db(), id, scope, today(), QStringLiteral("H001"));
        AddClerk(db(), id, QStringLiteral("P01"), QDate(2024, 1, 1));
        AddApprovalStep(db(), id, QStringLiteral("D1"), QStringLiteral("P01"));
        // Tests look units up with operator[], which yields 0 for a code not stored here instead
        // of failing.
        units[code] = id;
    }

    // Saves a new sheet, opens it again, settles its days by automatic processing and saves it again.
    void saveSettled(AttendanceSheet& s, const AutoSettings& settings)
    {
        SaveNewAttendanceSheet(db(), s, CurrentClerkUser(), GetServerDate().date());
        // Continues from the stored sheet, as a clerk coming back to it would, so the save above
        // must have given s its sheetId.
        AttendanceSheet reopened = OpenAttendanceSheet(db(), s.sheetId, false);
        LoadDayResults(db(), reopened);
        ItemUnitMap itemUnits;
        for (const SheetItem& i : reopened.items)
            itemUnits.insert(i.code, i.unit);
        RunAutomaticProcessing(db(), reopened, CurrentClerkUser(), settings, itemUnits, AutoDaysOf(reopened), today(),
                               QStringLiteral("人事甲"), GetServerDate());
        // The processing changes the days; the line totals are worked out again from them before
        // the second save.
        RecomputeAllLines(db(), reopened);
        SaveOpenAttendanceSheet(db(), reopened, CurrentClerkUser(), GetServerDate().date());
        // The caller's sheet is replaced by the settled one, so a pointer taken from it earlier
        // with lineOf() is no longer valid.
        s = std::move(reopened);
    }

    // Items 0001 基本工资 and 0002 餐补 (personnel costs), 0003 迟到扣款, 0004 个人所得税;
    // structure S1; tax threshold 5000 with three brackets; payslip type T1 over both departments with its
    // clerk and approval path.
    void payrollSetUp()
    {
        AddPayCategory(db(), {QStringLiteral("01"), QStringLiteral("工资"), QString(), false});
        for (const auto& [code, name, category] :
             {std::tuple{u"0001", u"基本工资", u"01"}, std::tuple{u"0002", u"餐补", u"01"}, std::tuple{u"0003", u"迟到扣款", u"01"},
              std::tuple{u"0004", u"个人所得税", u"GDS"}}) {
            PayItem i;
            i.code = QString::fromUtf16(code);
            i.name = QString::fromUtf16(name);
            i.category = QString::fromUtf16(category);
            i.contractual = i.code == u"0001";
            // Decides which items become cost rows when the payout is confirmed. Four employees
            // with two such items give 8 rows, and one employee split over two posts adds 2, hence
            // the 10 the test expects.
            i.personnelCost = i.code == u"0001" || i.code == u"0002";
            AddPayItem(db(), i);
        }
        structureId = AddPayStructure(db(), QStringLiteral("S1"), QStringLiteral("标准"), QString(), QStringLiteral("0"));
        std::vector<StructureLineEdit> edits;
        for (const char* code : {"0001", "0002", "0003", "0004"}) {
            StructureLineEdit e;
            e.id = AddStructureLine(db(), structureId, QString::fromUtf8(code));
            e.code = QString::fromUtf8(code);
            e.shown = true;
            e.amount = QStringLiteral("0");
            // The same pay day as the 10 in buildMarchPayslip(); change both together.
            e.payDay = QStringLiteral("10");
            e.precision = QStringLiteral("分");
            edits.push_back(e);
        }
        // The indexes follow the order of the codes in the loop above: 0 is 0001, 3 is 0004.
        edits[0].gross = edits[0].taxed = true;
        edits[1].gross = edits[1].taxed = true;
        // A deduction that counts in gross and in the taxed amount lowers both: 4500 + 420 - 44 =
        // 4876.
        edits[2].gross = edits[2].taxed = edits[2].deduction = true;
        // Not part of gross, so the tax comes off the net alone: 8420 - 132 = 8288.
        edits[3].deduction = true;
        // The stored lines are read after the four were added, so each edit has its row among
        // them.
        SaveStructureLines(db(), structureId, ReadStructureLines(db(), structureId), edits);
        // 餐补 20 a day attended ([0000]), 迟到扣款 2 a minute late.
        AddAttendancePayRow(db(), QStringLiteral("S1"), QStringLiteral("0002"), kAttendedDaysCode, QStringLiteral("20"),
                            QStringLiteral("分"));
        AddAttendancePayRow(db(), QStringLiteral("S1"), QStringLiteral("0003"), QStringLiteral("CD"), QStringLiteral("2"),
                            QStringLiteral("分"));

        SaveTaxThreshold(db(), QStringLiteral("5000"));
        SaveTaxItem(db(), QStringLiteral("0004"));
        AddTaxBracket(db(), {0, 0, 3000, 3, 0});
        // Above 3000 and up to 12000 at 10 %, less 210. The subtraction joins the brackets: at
        // 3000 both give 90. A gross of 8420 leaves 3420 over the threshold, and 342 - 210 = 132.
        AddTaxBracket(db(), {0, 3000, 12000, 10, 210});
        AddTaxBracket(db(), {0, 12000, 25000, 20, 1410});
        // A bracket leaving 25000 to 30000 without a rate is refused.
        EXPECT_FALSE(messageOf([&] { AddTaxBracket(db(), {0, 30000, 40000, 25, 2660}); }).isEmpty());

        exec(QStringLiteral("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期) VALUES ('T1', '月薪', '2020-01-01')"));
        for (const char* dept : {"D1", "D2"})
            exec(QStringLiteral("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T1', ?)"), {QString::fromUtf8(dept)});
        exec(QStringLiteral("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES ('T1', 'C1')"));
        exec(QStringLiteral("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES ('T1', '01')"));
        exec(QStringLiteral("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                            "VALUES ('T1', 'D1', 'P01', 'H001', '2020-01-01')"));
        // One step, so a single agreeing decision from P01 passes the payslip.
        exec(QStringLiteral("INSERT INTO 工资审批路径 (工资单类别编号, 审批环节序号, 部门代号, 岗位代号, 起始日期) "
                            "VALUES ('T1', 1, 'D1', 'P01', '2020-01-01')"));
    }

    // The set-up screen's save for the employee's post: attendance and pay from setUpFrom.
    qint64 paySetUp(const QString& staffNo, const QString& post, const QString& basic, bool allToCard,
                    const QString& cardAmount, const QString& cardNo, const ClosedDaysConsent& consent = {})
    {
        // today() is the day of saving; attendance and pay start on setUpFrom, which may be later.
        return SavePaySetup(db(), paySetupInput(staffNo, post, basic, allToCard, cardAmount, cardNo), today(), consent).membershipId;
    }
    // What the set-up screen saves for the employee's post, from setUpFrom.
    PaySetupInput paySetupInput(const QString& staffNo, const QString& post, const QString& basic, bool allToCard,
                                const QString& cardAmount, const QString& cardNo)
    {
        PaySetupInput in;
        in.staffNo = staffNo;
        in.postCode = post;
        in.staffCategoryName = QStringLiteral("正式工");
        in.typeCode = QStringLiteral("T1");
        in.structureId = structureId;
        in.structureText = QStringLiteral("S1 标准");
        in.lines = AllStructureLines(db(), structureId);
        in.lines[0].amount = basic.toDouble();
        in.attendanceStart = setUpFrom;
        in.payStart = setUpFrom;
        // Puts the employee on the fixed day-shift hours; a test that wants the personal schedule
        // to count switches the flag off afterwards.
        in.dayShift = true;
        in.cardNo = cardNo;
        // The card fields work together: allToCard sends the whole net to the card, an amount such
        // as 3000 sends that much and leaves the rest in cash, and neither means all cash.
        in.cardAmount = cardAmount;
        in.allToCard = allToCard;
        in.taxed = true;
        return in;
    }

    // Every working day of March 08:00 to 17:00, through the per-person schedule's save.
    void schedule(const QString& deptCode, const QStringList& staffNos)
    {
        // One entry per person and working day, 42 for two people in March.
        std::vector<PersonScheduleDay> days;
        for (const QString& no : staffNos)
            for (QDate d = kMarch1; d.month() == 3; d = d.addDays(1))
                if (!Weekend(d))
                    days.push_back({no, d, QDateTime(d, QTime(8, 0)), QDateTime(d, QTime(17, 0)), std::nullopt, std::nullopt});
        SavePersonDays(db(), CurrentClerkUser(), ScheduleRecords{deptCode, {}, 0, {}}, days, today());  // over no day read
    }

    // Points into the sheet's own lines, so it lasts as long as they are unchanged. Gives null for
    // an employee not on the sheet.
    static const SheetLine* lineOf(const AttendanceSheet& s, const QString& staffNo)
    {
        for (const SheetLine& l : s.lines)
            if (l.staffNo == staffNo)
                return &l;
        return nullptr;
    }
    static double itemOf(const SheetLine& l, const QString& code)
    {
        const auto it = l.quantities.items.find(code);
        // A missing item reads as 0, so a check for 0 cannot tell it from an item counted as 0.
        return it == l.quantities.items.end() ? 0 : it->second;
    }
    // Submits the saved sheet and agrees its only step.
    void approveSheet(qint64 sheetId, const QString& number)
    {
        // Submission comes first because it opens the step read below. The id and the number must
        // belong to the same sheet: the submission uses one, the query the other.
        SubmitAttendanceSheet(db(), sheetId, CurrentClerkUser(), GetServerDate());
        SheetStepDecision d;
        d.sheetId = sheetId;
        d.stepRowId = value(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"), {number}).toLongLong();
        d.deptCode = QStringLiteral("D1");
        d.postCode = QStringLiteral("P01");
        d.approverName = QStringLiteral("人事甲");
        d.on = today();
        d.agreed = true;
        ASSERT_EQ(DecideAttendanceSheetStep(db(), d), SheetDecisionOutcome::Approved);
    }
    static const PayslipRow* rowOf(const PayslipSheet& s, const QString& staffNo)
    {
        // The number in the row is trimmed before comparing, so the staffNo passed in must have no
        // padding.
        for (const PayslipRow& r : s.rows)
            if (r.员工编号.trimmed() == staffNo)
                return &r;
        return nullptr;
    }
    static double amountOf(const PayslipRow& r, const char* code)
    {
        const int j = r.ItemIndex(QString::fromUtf8(code));
        // An impossible amount for a missing item, so that a check expecting 0 fails instead of
        // passing.
        return j < 0 ? -999999 : r.items[size_t(j)].金额;
    }

    // Row ids of the attendance units by unit code, filled by addUnit().
    std::map<QString, qint64> units;
    // Stays 0 until payrollSetUp() has run, so no pay set-up may come before it.
    qint64 structureId = 0;
    // Read at each pay set-up; a test wanting another start date assigns it, as yyyy-MM-dd, before
    // calling paySetUp().
    QString setUpFrom = QStringLiteral("2024-03-01");
};

} // namespace
