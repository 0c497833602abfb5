// The open attendance sheet as both halves of the attendance screen see it: the period, the calendar, the
// day-shift hours, the tolerances, the items with their units, the sheet's state, and one line per
// employee with a record per day of the period. No widgets: the sheet grid and the matching grid draw it.
#pragma once

#include "attendance/ApprovedDays.h"
#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"
#include "platform/TypedText.h"
#include "shell/ClerkUser.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <vector>

class Database;
class SqlRowView;

// Calendar kind of a day (年度假期设置.类型).
inline constexpr int kWorkingDay = 0;
inline constexpr int kPublicHolidayDay = 1;  // "国定假日"
inline constexpr int kOtherHolidayDay = 2;   // "双休日" or another type

// Day status codes (考勤机数据匹配信息.考勤情况).
inline constexpr int kDayNormal = 0;
inline constexpr int kDayLateOrEarly = 1;
inline constexpr int kDayOvertime = 2;
inline constexpr int kDayAbsent = 3;
inline constexpr int kDayIrregular = 4;

// The 情况说明 of the day items automatic processing writes.
inline const QString kAutoProcessedRemark = QStringLiteral("自动处理");

// Overtime kinds (加班类型).
inline const QString kOvertimeWorkday = QStringLiteral("平时加班");
inline const QString kOvertimeWeekend = QStringLiteral("双休日加班");
inline const QString kOvertimeHoliday = QStringLiteral("国定假加班");

// Sheet states (SheetState).
inline const QString kSheetNew = QStringLiteral("新增");
inline const QString kSheetUnsubmitted = QStringLiteral("未提交");

// One day of one employee (an element of EmployeeMonthRecord). Members of a size together, with no gaps
// between them: a large unit's sheet holds hundreds of thousands of days.
struct DayRecord {
    QDate date;                   // DayDate
    QDateTime scheduledStart;     // invalid: no shift
    QDateTime scheduledEnd;
    QDateTime actualStart;        // invalid: none
    QDateTime actualEnd;
    double overtimeHours = 0;
    double defaultQuantity = 0;
    double lateMinutes = 0;
    double earlyLeaveMinutes = 0;
    QString matchText;
    QString overtimeKind;
    qint64 resultId = 0;          // 考勤机数据匹配信息.ID, 0 while none is known
    int punchCount = 0;
    int holidayKind = kWorkingDay;
    int status = kDayNormal;
    bool hasShift = false;        // DayHasShift
    bool nightShift = false;
    bool processed = false;
    bool outsideRange = false;    // before the line's person started or after he ended (membership or
                                  // employment): not his day on this sheet, shown greyed, never absent

    bool scheduled() const { return scheduledStart.isValid() && scheduledEnd.isValid(); }
};

// What 扣减考勤数量 computes for a line from its day items of the period.
// The item cells are also what the clerk types over; the deduction is always recalculated from them.
struct LineQuantities {
    std::map<QString, double> items;  // item code -> sum, fixed codes 00/99/DD/GX/YB left out
    double nightShifts = 0;           // YB
    bool hasNightItems = false;       // a YB entry was counted (the night column then shows nightShifts)
    double publicLeave = 0;           // GX, in days
    double deduction = 0;             // taken off the attendance: days, or hours on an hours line
};

// Which days of the period a sheet line, a day line or an hours line, holds and counts: one rule for both.
struct LineDaysHeld {
    QString staffNo;
    QString postCode;
    qint64 memberId = 0;       // 成员ID: the membership row the line was built from; 0 for a stored line
                               // without one, which holds the days of the row of its unit and post
    bool mainPost = true;      // 岗位情况 is not 兼职岗位
    QDate memberFrom;          // the membership behind the line within the employee's employment
    QDate memberTo;            // (入职日期 to 离职日期); invalid: unbounded
    // The days of the period this line's own membership row holds (DayOwnership), once worked out; they
    // replace the dates above.
    std::optional<DaySet> ownedDays;
    DaySet approvedElsewhere;  // days an approved sheet already counts: they stay there, none is this line's
    // The days the line counts now by the one rule (LineDays), once worked out.
    std::optional<DaySet> countedDays;

    PostStanding standing() const { return {postCode, mainPost}; }
    // A day the line holds for matching and totals.
    bool memberOn(const QDate& d) const
    {
        if (approvedElsewhere.count(d))
            return false;
        if (ownedDays)
            return ownedDays->count(d) > 0;
        return dated(d);
    }
    bool dated(const QDate& d) const
    {
        return (!memberFrom.isValid() || d >= memberFrom) && (!memberTo.isValid() || d <= memberTo);
    }
    // A day the line counts: its own row counts it and no line of the same standing does (a main post and
    // a second post each count their own days).
    bool personsDay(const QDate& d) const
    {
        if (countedDays)
            return countedDays->count(d) > 0;
        return !approvedElsewhere.count(d) && (dated(d) || memberOn(d));
    }
    // Works out the days above for a line of the unit over `days` from the rows and approved days read, and
    // narrows the membership's dates to the employment.
    void assignDays(const DayOwnership& owners, const ApprovedSheetDays& approved, qint64 unitId, const std::vector<QDate>& days);
};

// One line of the sheet: an employee on a post.
struct SheetLine : LineDaysHeld {
    QString deptCode;
    QString deptName;
    QString postName;
    QString name;
    bool fixedHours = false;   // 常日班: day-shift hours instead of the schedule
    bool countsHours = false;  // 按工时
    qint64 lineId = 0;         // 考勤表详细.详细ID, 0 while unsaved
    double baseAttendance = 0; // the attendance before deductions: the standard days of a day line (its
                               // 排班天数), the hours an hours line starts from
    double standardHours = 0;  // 工时标准 of an hours line (its 标准工时 column)
    double lineBaseHours = 0;  // 实际出勤小时: the starting amount as the line was first built
    double nights = 0;         // 夜班数 as built or saved; a YB entry replaces it
    bool scheduled = true;     // 有排班: the figures came from the employee's own schedule
    QString cardNo;            // 员工卡号
    // The days the line's stored figures were computed over (its saved days), for a line read back; a save
    // records them again unless the figures are computed anew (RecountSheetLines).
    std::optional<DaySet> figureDays;
    std::vector<DayRecord> days;  // one per day of the period, day 0 is the period's first
    LineQuantities quantities;

    double attendance() const { return baseAttendance - quantities.deduction; }
    // The 排班天数/标准工时 column.
    double standardColumn() const { return countsHours ? standardHours : baseAttendance; }
    double nightColumn() const { return quantities.hasNightItems ? quantities.nightShifts : nights; }
    // The days the line's figures count: those they were computed over when read back, else personsDay.
    bool figuresCount(const QDate& d) const { return figureDays ? figureDays->count(d) > 0 : personsDay(d); }
};

// The line that holds an employee's day, among his lines (in the sheet's order, day or hours lines): the
// one whose own membership row holds it; of two, the main post's; nullptr when none does. The one rule
// behind matching, totals, neighbouring shifts and the hours sheet.
template <class Line>
Line* LineHoldingDay(const std::vector<Line*>& lines, const QDate& day)
{
    Line* best = nullptr;
    for (Line* l : lines)
        if (l->memberOn(day) && (!best || l->standing().outranks(best->standing())))
            best = l;
    return best;
}

// Whether a stored day result, matched for the membership row `resultMember` (its 成员ID, 0 when Null),
// is the result of a line built from `lineMember` (0 for a stored line without one): on another row's
// line the day has no result of its own, neither its settlement nor the automatic items it got there.
inline bool ResultOfMember(qint64 resultMember, qint64 lineMember)
{
    return resultMember == 0 || lineMember == 0 || resultMember == lineMember;
}
// The 已处理 of such a row as that line reads it.
inline bool ProcessedOnLine(bool processed, qint64 resultMember, qint64 lineMember)
{
    return processed && ResultOfMember(resultMember, lineMember);
}

struct ShiftTolerances {
    double lateMinutes = 0;           // 迟到
    double earlyLeaveMinutes = 0;     // 早退
    double breakHours = 0;            // 休息
    double earlyArrivalMinutes = 0;   // 早到 (hours stored, minutes here)
    double lateDepartureMinutes = 0;  // 晚退
};

// An attendance item as the sheet offers it.
struct SheetItem {
    QString code;      // 考勤项目编号
    QString name;      // 考勤项目
    QString unit;      // 考勤方式
    QString category;  // 考勤类别编号
    bool deducts = false;  // 考勤类别.扣减
    bool slips = false;    // 考勤类别.调休单
    QString categoryName;  // 考勤类别.类别
    QString entry() const { return code + u' ' + name; }
};

// The five fixed day items, in list order: 00 正常, 99 签发调休单, DD 调休单冲抵, GX 公休假, YB 是夜班.
struct FixedDayItem {
    QString code;
    QString name;
    QString unit;
    QString entry() const { return code + u' ' + name; }
};
inline const QString kItemNormal = QStringLiteral("00");
inline const QString kItemSlip = QStringLiteral("99");
inline const QString kItemOffset = QStringLiteral("DD");
inline const QString kItemPublicLeave = QStringLiteral("GX");
inline const QString kItemNightShift = QStringLiteral("YB");
const std::vector<FixedDayItem>& FixedDayItems();
bool IsFixedDayItem(const QString& code);

// A stored line's figures (考勤表详细 and its 考勤记录 rows), as a save of the screen would have written
// them: kept when a sheet is opened or saved, to name the lines another workstation changed since.
struct SheetLineFigures {
    qint64 lineId = 0;
    qint64 memberId = 0;
    QString staffNo;
    QString name;
    QString postName;
    bool countsHours = false;
    double standard = 0;    // 工作日天数: 排班天数 or 标准工时
    double attendance = 0;  // 出勤天数: 出勤天数 or 实际工时
    double nights = 0;      // 夜班天数
    std::map<QString, double> items;  // 数量 by 考勤项目编号
};

class AttendanceSheet {
public:
    qint64 unitId = 0;           // 考勤ID of the group
    QString unitDeptCode;        // 考勤部门编号
    qint64 sheetId = 0;          // 考勤表ID, 0 while new
    QString sheetNumber;         // 考勤表编号, empty while new
    qint64 replacesSheetId = 0;  // a new sheet's unsubmitted predecessor of the month, deleted when it is saved
    qint64 revision = 0;         // 考勤表.修订号 as opened or last saved here
    int year = 0;
    int month = 0;
    AttendancePeriod period;
    QString state = kSheetNew;   // SheetState
    std::map<QDate, int> holidays;  // non-working days of the period -> kind
    QTime dayShiftStart;         // invalid when the day-shift table has no row
    QTime dayShiftEnd;
    ShiftTolerances tolerances;  // of unitDeptCode
    std::vector<SheetItem> items;
    std::vector<SheetLine> lines;
    std::vector<SheetLineFigures> asStored;  // the lines as opened or last saved here

    // Called after a line's quantities were recomputed (the sheet grid redraws its row).
    std::function<void(int line)> lineChanged;

    // Day-processing writers only act while this holds ("未提交" or "新增").
    bool editable() const { return state == kSheetNew || state == kSheetUnsubmitted; }
    int dayCount() const { return period.days(); }
    QDate dayDate(int day) const { return period.first.addDays(day); }
    // Index of the date in the period, -1 outside it.
    int dayIndexOf(const QDate& date) const;
    QStringList staffNumbers() const;
    // The line of the staff number, -1 when the sheet has none.
    int lineOf(const QString& staffNo) const;
    // The unit of an item code (fixed codes included), empty when unknown.
    QString unitOf(const QString& code) const;
};

// The period of the month for the group and the calendar of that period: holidays and the day-shift hours
// (读取节假日设置).
void LoadSheetCalendar(Database& db, AttendanceSheet& sheet);
// The last date a punch of a period's days may fall on, for the day and the hours sheets alike: the
// latest end of their shifts (a shift of the last days can end days later, 间隔天数), the morning after the
// period at least, a week past it at most whatever a malformed schedule row says.
QDate PunchesReadTo(const AttendancePeriod& period, const QDate& latestShiftEnd);
// The tolerances of a department, missing items 0. A sheet takes those of its group's department
// (考勤部门编号), never the user's: the same days give the same figures whoever matches them.
ShiftTolerances LoadShiftTolerances(Database& db, const QString& deptCode);
// The attendance items with their units, by category then code (刷新考勤表考勤项目).
void LoadSheetItems(Database& db, AttendanceSheet& sheet);
// One working row of an employee's schedule in a period (员工工作时间表, 休假 = 0): the day's index in the
// period (-1 when its date text is not a date) and its times as minutes since the start of the Julian
// calendar (-1 when missing or malformed).
struct ScheduleEntry {
    int day = -1;
    qint64 start = -1;
    qint64 end = -1;
};
using PeriodSchedule = QHash<QString, std::vector<ScheduleEntry>>;
// The schedule rows of the staff over the period, by staff number in the order read. One query per 500 staff.
PeriodSchedule LoadPeriodSchedule(Database& db, const QStringList& staffNos, const AttendancePeriod& period);
// The same read over the staff `staffMatch` picks (what follows 工号, its values already in params; the
// period's are appended), for a read sent with others; its rows go to ScheduleRowsInto's reader.
QString PeriodScheduleSelect(const QString& staffMatch, const AttendancePeriod& period, QVariantList& params);
std::function<void(const SqlRowView&)> ScheduleRowsInto(PeriodSchedule& out, const AttendancePeriod& period);
// Rebuilds every line's day records from the schedule, or from the day-shift hours for fixed-hours lines
// (上下班信息初始化); days that are not the line's person's (personsDay) get no shift and are marked
// outsideRange. One query for all lines.
void InitMonthRecords(Database& db, AttendanceSheet& sheet);
// The same from a schedule already read (it must hold every scheduled line's staff).
void InitMonthRecords(AttendanceSheet& sheet, const PeriodSchedule& schedule);
// The same for the lines from firstLine up to endLine only (each range may be worked out on its own thread).
void InitMonthRecords(AttendanceSheet& sheet, const PeriodSchedule& schedule, size_t firstLine, size_t endLine);
// Loads the stored day results of the period into the lines' records (考勤处理数据), lateness and early
// leave worked out from the records' schedule and the stored times, and recomputes every line's quantities. Two queries for the whole sheet.
void LoadDayResults(Database& db, AttendanceSheet& sheet);
// Recomputes one line's quantities from its day items of the period (扣减考勤数量), then calls lineChanged.
void RecomputeLine(Database& db, AttendanceSheet& sheet, int line);
// The same for every line in one query; with itemsStored false (none of the period's results can have
// day items yet) nothing is read and every line's quantities are emptied.
void RecomputeAllLines(Database& db, AttendanceSheet& sheet, bool itemsStored = true);
// The SELECT of the period's day items summed by the engine per employee and code (the codes that add to
// nothing left out), for the staff that staffMatch's text picks (what follows m.工号; it appends its own
// values): rows of staff number, a Null day, code, sum and the membership row of automatic items (Null for
// the clerk's), which count only on that row's line.
QString ItemSumsSelect(const Database& db, const AttendancePeriod& period, QVariantList& params,
                       const std::function<QString(QVariantList&)>& staffMatch);
// RecomputeAllLines's totals from the rows of reads the caller sends: the sums of ItemSumsSelect (those of an
// employee on more than one line, or whose line holds only some days, are left), then readDays' rows per
// day of those employees, each placed on the line holding its day. Built once the lines are final.
class LineItemSums {
public:
    explicit LineItemSums(const AttendanceSheet& sheet);
    ~LineItemSums();
    LineItemSums(const LineItemSums&) = delete;
    LineItemSums& operator=(const LineItemSums&) = delete;
    // The staff whose days all go to their one line, and the others.
    const QStringList& whole() const { return whole_; }
    const QStringList& split() const { return split_; }
    // A row of staff number, day (Null for a sum of the period), code and quantity.
    void add(const SqlRowView& r);
    // The day rows of the split staff, in one statement when there are any.
    void readDays(Database& db);
    // Every line's quantities and deduction, lineChanged called for each.
    void finish(AttendanceSheet& sheet);

private:
    struct Staff {
        const std::vector<const SheetLine*>* lines = nullptr;
        bool whole = false;
    };
    struct Targets;
    const AttendanceSheet& sheet_;
    QHash<QString, std::vector<const SheetLine*>> byStaff_;
    QStringList whole_, split_;
    // Looked up by the text read, without a string of its own per row; the keys are byStaff_'s.
    QHash<QStringView, Staff> linesOf_;
    std::vector<LineQuantities> sums_;
    std::unique_ptr<Targets> targets_;
    QString staffNo_, code_;  // storage reused from row to row
    QStringView lastStaff_;   // a key of linesOf_
    const Staff* lines_ = nullptr;
};
// What a deducting item's total takes off a line (days on a day line, hours on an hours line), rounded to
// one decimal as the month totals have it.
double ItemDeduction(double total, const QString& unit, bool hoursLine);
// An item's total in hours (minutes / 60, days of 8 hours); 小时, 次数 and unknown units as they are.
double ItemHours(double total, const QString& unit);
// The line's deduction from its item cells and its public leave: the one recalculation behind the month
// totals and the clerk's cell editor.
void RecalculateAttendance(const AttendanceSheet& sheet, SheetLine& line);
// A message naming the first line whose attendance lies below 0 or above its working days (an hours line:
// above its starting hours); empty when every line is within. Sheets are not saved with such a line.
QString AttendanceRangeFault(const AttendanceSheet& sheet);
// The line of the sheet a day item of the employee on that day belongs to (LineHoldingDay); -1 when no line
// of the sheet holds the day.
int LineOfDay(const AttendanceSheet& sheet, const QString& staffNo, const QDate& day);
// Works out which days of the period each line holds (DayOwnership): those its own membership row holds,
// so a day another row holds (another unit's, post's, or the same post's before a move away and back)
// counts on that row's line only; days before the employee's hire or after he left are no
// line's, and each line's dates are narrowed to his employment. One read for the whole sheet.
void AssignLineDays(Database& db, AttendanceSheet& sheet);
// The same for day or hours lines of a sheet of the unit (its number, empty while new, is no approved sheet's
// here).
void AssignLinesDays(Database& db, const std::vector<LineDaysHeld*>& lines, qint64 unitId, const AttendancePeriod& period,
                     const QString& sheetNumber);
// The same from the membership rows read (they must hold every line's staff).
// A day an approved sheet already counts (ApprovedSheetDays) is left to it: no line here takes it.
void AssignLineDays(AttendanceSheet& sheet, const DayOwnership& owners, const ApprovedSheetDays& approved);

// The guard of every day-processing writer, run inside its transaction: the sheet is not submitted (its
// row, once saved, has no 提交日期) and the logged-in post still keeps the group on `today`, the server's
// date the screen read for the action (or holds the HR right).
// Throws AppError with the message to show.
void RequireSheetWritable(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today);

// An employee's day that a writer changes.
using StaffDay = StaffDate;
// The guard of every day writer is RequireDaysOpen (attendance/ClosedSheets.h).
// The start of such a writer's transaction: LockClosedDays before any row lock (the order submissions take
// them in), then RequireSheetWritable.
void RequireDaysWritable(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today);
