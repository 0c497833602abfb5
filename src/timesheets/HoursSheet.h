// The working-hours attendance sheet (考勤表 with 按小时 = 1): building a month's sheet from the unit's
// members on hours-based attendance, storing it, reading the period's punches, matching them in hours,
// the attendance-days recalculation, day entries and the slips issued from a day. No widgets.
#pragma once

#include "attendance/AttendanceSetup.h"
#include "attendance/CompSlips.h"
#include "timesheets/SheetModel.h"
#include "platform/Revision.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

class Database;

// The eight figures of a line, in the order of the sheet grid's columns 6 to 13.
enum HoursFigure {
    kHoursWorkDays = 0,      // 工作天数 (工作日天数)
    kHoursAttendDays,        // 出勤天数
    kHoursLegal,             // 法定工作小时
    kHoursActual,            // 实际出勤小时
    kHoursNights,            // 夜班天数
    kHoursOvertime,          // 平时加班小时
    kHoursHolidayOvertime,   // 节日加班小时
    kHoursLunchDays,         // 午餐补贴天数
    kHoursFigureCount
};
// Their titles, which are also the names 工时项目对应考勤项目设置 maps.
const QStringList& HoursFigureTitles();
inline constexpr double kLegalMonthHours = 174;

// One day of a line: the schedule, the punches and the entry stored for it.
// One attendance item of a day as read, to tell at a save whether another workstation changed the day.
struct HoursDayItem {
    QString code;
    double quantity = 0;
    QString unit;
    QString remark;
    bool operator==(const HoursDayItem&) const = default;
};

struct HoursDay {
    QDate date;
    QDateTime start;             // scheduled, invalid when the day is not scheduled
    QDateTime end;               // a night shift ends on a later date
    std::vector<QDateTime> punches;  // ascending, to the minute, each minute once
    bool processed = false;      // the day's result row is marked 已处理
    QString itemCode;            // the first stored item of the day, empty when none
    double quantity = 0;
    QString unit;
    QString remark;
    std::vector<HoursDayItem> shownItems;  // every attendance item of the day as read, in stored order

    bool scheduled() const { return start.isValid() && end.isValid(); }
    bool night() const { return scheduled() && end.date() > start.date(); }
    QDateTime firstPunch() const { return punches.empty() ? QDateTime() : punches.front(); }
    // Empty with a single punch.
    QDateTime lastPunch() const { return punches.size() < 2 ? QDateTime() : punches.back(); }
};

using HoursFigures = std::array<std::optional<double>, kHoursFigureCount>;

// One line: an employee on a post.
struct HoursLine : LineDaysHeld {
    qint64 lineId = 0;  // 详细ID, 0 while unsaved
    QString deptCode;
    QString deptName;
    QString postName;
    QString name;
    QString cardNo;
    bool dayShift = false;   // 常日班
    HoursFigures figures;    // empty: Null
    std::map<QString, double> items;  // item code -> quantity
    std::vector<HoursDay> days;       // one per day of the period once punches are read

    double figure(int f) const { return figures[static_cast<size_t>(f)].value_or(0); }
};

struct HoursSheet {
    qint64 unitId = 0;
    qint64 sheetId = 0;      // 0 while new
    QString number;          // empty while new
    qint64 revision = 0;     // 考勤表.修订号 as opened or last saved here
    int year = 0;
    int month = 0;
    AttendancePeriod period;
    QString state = kSheetNew;
    std::set<QDate> nonWorkingDays;   // of the period
    std::set<QDate> nationalHolidays; // 国定假日 among them
    QTime dayShiftStart;              // 常日班上下班时间设置, invalid when none
    QTime dayShiftEnd;
    std::vector<SheetItem> items;
    std::vector<HoursLine> lines;
    bool punchesRead = false;         // the lines' days hold the period's schedule and punches

    bool editable() const { return state == kSheetNew || state == kSheetUnsubmitted; }
    QString monthText() const;        // "YYYYMM"
    int itemIndex(const QString& code) const;  // -1 when the sheet has no column of it
};

// The base day count: the period's days less the non-working days that fall in it.
int HoursBaseDays(const AttendancePeriod& period, const std::set<QDate>& nonWorkingDays);

// A new sheet of the month: one line per membership of the unit in force for the month whose department and
// post category form a pair of 工时考勤设置 in force for the month; work and attendance days D (the
// distinct scheduled dates of the period, rest days not counted, or the base day count for 常日班 lines
// and lines without schedule), 法定工作小时 174. Lines by department, post, staff number.
HoursSheet BuildHoursSheet(Database& db, qint64 unitId, int year, int month);
// The stored hours sheet; lines by 详细ID within department and post. Throws AppError when it is gone.
HoursSheet OpenHoursSheet(Database& db, qint64 sheetId);
// Stores a new sheet: header under the shared number series, lines, one item row per line and item, in one
// transaction. Throws AppError ("没有任何数据，不能保存为新的考勤表" without lines).
void SaveNewHoursSheet(Database& db, HoursSheet& sheet, const ClerkUser& clerk, const QDate& today);
// Stores the figures and item quantities of an opened sheet's lines, in one transaction, while unsubmitted.
void SaveHoursSheet(Database& db, HoursSheet& sheet, const ClerkUser& clerk, const QDate& today);
// The stored unsubmitted sheet's lines built again from the members under the same header, in one
// transaction. Returns the rebuilt sheet.
HoursSheet RebuildHoursSheet(Database& db, qint64 sheetId, const ClerkUser& clerk, const QDate& today);
// Deletes the stored unsubmitted sheet held by its id, lines by its number, header last, in one transaction.
void DeleteHoursSheet(Database& db, qint64 sheetId, const ClerkUser& clerk, const QDate& today);
// The guard of every writer: the sheet is unsubmitted and the logged-in post keeps its unit on `today`.
void RequireHoursSheetWritable(Database& db, const HoursSheet& sheet, const ClerkUser& clerk, const QDate& today);

// Reads the lines' schedule of the period, the punches (through the punch reader, a night shift taking the
// next morning's punches) and the stored day entries. An employee on two lines has each day on the line of
// the membership in force that day.
void ReadHoursPunches(Database& db, HoursSheet& sheet);

// Whole hours of a span: 08:00-17:00 9, 20:00-08:00 12, 08:30-17:00 8.
int WholeHours(const QDateTime& start, const QDateTime& end);

// How the matching marks a day, in the colours of the legend.
enum class HoursDayMark { None, LateOrEarly, Absent, Overtime, Irregular, Processed };
// 工时项目名称 -> 考勤项目编号.
using HoursMapping = std::map<QString, QString>;
HoursMapping LoadHoursMapping(Database& db);
// Matches every line (the punches must be read): attended days, credited hours and night shifts into
// 出勤天数, 实际出勤小时 and 夜班天数 (empty when 0), 平时加班小时 when the hours exceed 法定工作小时, 午餐补贴天数
// as attended days less nights, and each mapped figure copied into its item. Returns the marks per line
// and day.
std::vector<std::vector<HoursDayMark>> MatchHours(HoursSheet& sheet, const HoursMapping& mapping);

// The day equivalent of an item quantity: 分钟 / 480, 小时 / 8, 半天 * 0.5 (one decimal, halves away from
// zero); any other unit the quantity itself.
double HoursDayEquivalent(double quantity, const QString& unit);
// 出勤天数 = 工作天数 less the day equivalents of the deducting items.
void RecalculateHoursAttendance(const HoursSheet& sheet, HoursLine& line);

// Stores the entry of one day in one transaction: the day's result row (created when missing, never
// deleted) gets this item in place of its attendance items (00 included; 99, DD, GX and YB stay with their
// slips, offsets and leave) and is marked 已处理; the line's item columns lose the
// day's earlier entry and gain this one, and its attendance days are recalculated. Refuses (AppError) a
// missing item, a quantity not above 0, a sheet no longer writable, a day a closed sheet counts
// (RequireDaysOpen), or a day whose stored attendance items
// differ from those read (kHoursDayChangedMessage), also when another workstation entered the first item
// of a day that had no row meanwhile.
void SaveHoursDayEntry(Database& db, HoursSheet& sheet, const ClerkUser& clerk, int line, int day, const QString& code,
                       double quantity, const QString& remark, const QDate& today);

inline const QString kHoursDayChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤记录"));

// The prompt of the reason box, never stored as a reason.
inline const QString kSlipReasonPrompt = QStringLiteral("[请输入加班原因]");
// The day's slip that is not void, if any.
std::optional<CompSlip> HoursDaySlip(Database& db, const QString& staffNo, const QDate& day);
// Whether the day is a national holiday (年度假期设置 类型 "国定假日").
bool IsNationalHoliday(Database& db, const QDate& day);
// Issues the slip of a day with a first and a last punch: hours the whole hours between them, 双倍 on a
// national holiday, the reason Null when empty or the prompt. Refused (AppError) while the sheet is not
// writable or a closed sheet counts the day (RequireDaysOpen).
IssuedSlip IssueHoursSlip(Database& db, const HoursSheet& sheet, const ClerkUser& clerk, int line, int day,
                          const QString& reason, const QString& issuer, const QDateTime& now);
