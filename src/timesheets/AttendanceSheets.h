// Monthly attendance sheets as stored (考勤表, 考勤表详细, 考勤记录): the one sheet-number series of day and
// hours sheets, the state texts, building a group's sheet of a month, opening, saving and deleting.
#pragma once

#include "timesheets/SheetModel.h"

#include "platform/AppError.h"
#include "platform/Revision.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class Database;

// State texts of a stored sheet.
inline const QString kSheetInApproval = QStringLiteral("审批中");
inline const QString kSheetApproved = QStringLiteral("审批结束（审批通过）");
inline const QString kSheetRefused = QStringLiteral("审批结束（审批未通过）");
// 提交日期 empty: 未提交; else 审批日期 empty: 审批中; else by 审批通过.
QString SheetStateText(const QDateTime& submitted, const QDateTime& decided, bool approved);

// A 考勤表 header.
struct SheetSummary {
    qint64 id = 0;          // 考勤表ID
    QString number;         // 考勤表编号
    qint64 serial = 0;      // 流水号
    qint64 unitId = 0;      // 考勤ID
    QString deptCode;       // 考勤部门编号, the clerk's department
    QString month;          // 考勤年月 "YYYYMM"
    QString clerk;          // 考勤员
    QDateTime submitted;    // 提交日期, invalid while unsubmitted
    QDateTime decided;      // 审批日期
    bool approved = false;  // 审批通过
    bool hoursBased = false;  // 按小时
    qint64 revision = 0;      // 修订号, counted up by every save of the lines
    QString state() const { return SheetStateText(submitted, decided, approved); }
    QString nodeText() const { return number + u' ' + state(); }
};
std::optional<SheetSummary> SheetById(Database& db, qint64 sheetId);
// The year and month of a stored sheet's 考勤年月; refused when they are not a month.
void ReadSheetMonth(const SheetSummary& head, int& year, int& month);
std::optional<SheetSummary> SheetByNumber(Database& db, const QString& number);
// The group's sheets of a year (考勤年月 YYYY01 to YYYY12) of one kind, by month then number.
std::vector<SheetSummary> SheetsOfYear(Database& db, qint64 unitId, int year, bool hoursBased = false);
std::vector<SheetSummary> SheetsOfMonth(Database& db, qint64 unitId, int year, int month, bool hoursBased = false);

// The sheet number of a serial: eight digits.
QString SheetNumberText(qint64 serial);

// A condition on the membership row aliased m: its employee and post are on no stored sheet of the other
// kind (hours-based when building a day sheet, day-based when building an hours sheet) of the same unit and
// month that was not refused, so each person's day is on one sheet only. Appends the month to params.
QString NotOnOtherKindOfSheet(bool buildingHoursSheet, int year, int month, QVariantList& params);
// A sheet's stored 考勤年月: "202405".
QString SheetMonthText(int year, int month);
// A stored name on one line: without its line breaks.
QString OneLine(QString text);
// The SELECT of a unit's memberships (m) in force for the month, with their department (d), post (p) and
// employee (e): the columns ReadMemberCells reads and any `moreColumns`, then the WHERE up to the month's
// condition, so that more conditions follow with AND. Appends the unit and the month to params.
QString MemberRowsSelect(const QString& moreColumns, qint64 unitId, int year, int month, QVariantList& params);
// The membership rows a sheet of the unit's month is built from, one line each (before the lines holding no
// day are left out): those of MemberRowsSelect in no hours-based pair for a day sheet, in one in force for
// an hours sheet, and on no sheet of the other kind. More conditions follow with AND.
QString SheetMemberRowsSelect(bool hoursSheet, const QString& moreColumns, qint64 unitId, int year, int month,
                              QVariantList& params);
// The schedules of the lines' employees who work to one (not on day-shift hours), in one read.
template <class Line, class DayShift>
PeriodSchedule LoadLinesSchedule(Database& db, const std::vector<Line>& lines, DayShift dayShift,
                                 const AttendancePeriod& period)
{
    QStringList staff;
    for (const Line& l : lines)
        if (!dayShift(l))
            staff << l.staffNo;
    staff.removeDuplicates();
    return LoadPeriodSchedule(db, staff, period);
}
// The memberships of a unit in force for a month, as the stored lines built from them find them: by the
// line's 成员ID, or, for a line stored without one, by its employee and post.
class MembersOfLines {
public:
    MembersOfLines(Database& db, qint64 unitId, int year, int month);
    const AttendanceMember* of(qint64 memberId, const QString& staffNo, const QString& postCode) const;

private:
    QHash<qint64, AttendanceMember> byId_;
    QHash<QString, AttendanceMember> byPost_;
};
// A line's 成员ID as stored: Null for none.
QVariant MemberIdValue(qint64 memberId);
// A sheet line's department, post, employee, card and membership dates from a row of MemberRowsSelect.
template <class Row, class Line>
void ReadMemberCells(const Row& r, Line& l)
{
    l.deptCode = r.text(u"部门编号");
    l.deptName = OneLine(r.text(u"职能部门名称"));
    l.postCode = r.text(u"岗位编号");
    l.postName = r.text(u"岗位名称").trimmed();
    l.staffNo = r.text(u"员工编号");
    l.name = r.text(u"姓名").trimmed();
    l.cardNo = r.text(u"员工卡号");
    l.memberFrom = r.date(u"设置日期");
    l.memberTo = r.date(u"终止日期");
}
// What a new header holds besides its number.
struct SheetHeader {
    qint64 unitId = 0;
    QString deptCode;   // the clerk's department
    QString month;      // "YYYYMM"
    QString clerk;      // the clerk's name
    bool hoursBased = false;
};
struct InsertedSheet {
    qint64 id = 0;
    qint64 serial = 0;
    QString number;
};
// A new sheet refused because the unit's month already has a live sheet of its kind (unsubmitted, in
// approval or approved), stored by another workstation since the clerk began: the screen shows that one.
class SheetBuiltElsewhere : public AppError {
public:
    explicit SheetBuiltElsewhere(qint64 sheetId);
    qint64 sheetId() const { return sheetId_; }

private:
    qint64 sheetId_;
};
// The live sheet of a unit's month and kind: the one not refused. The database keeps at most one.
std::optional<SheetSummary> LiveSheet(Database& db, qint64 unitId, const QString& month, bool hoursBased);
// Inserts the header under the next free number (largest 流水号 plus one, skipping numbers in use), inside
// the caller's transaction; a number another workstation took meanwhile is taken again. Day and hours
// sheets share the series. Throws SheetBuiltElsewhere when the month has a live sheet of the kind.
InsertedSheet InsertSheetHeader(Database& db, const SheetHeader& header);
// Locks the sheet for the rest of the caller's transaction while it is unsubmitted and returns its number;
// nullopt when it is gone (hoursOnly: when no hours sheet has the id). Throws AppError(submittedMessage) once
// it is submitted.
std::optional<QString> LockUnsubmittedSheet(Database& db, qint64 sheetId, const QString& submittedMessage,
                                            bool hoursOnly = false);
// One line to store: its 考勤表详细 values after 详细ID and 考勤表编号, and its item quantities by code.
struct StoredSheetLine {
    QVariantList values;
    const std::map<QString, double>* quantities = nullptr;
};
// Inserts the lines under the number, each with one 考勤记录 row per item of the sheet (0 when the line has
// none), in two bulk writes whatever the lines (inside the caller's transaction); the new line ids in line
// order.
std::vector<qint64> InsertSheetLines(Database& db, const QString& number, const QStringList& lineColumns,
                                     const std::vector<StoredSheetLine>& lines, const std::vector<SheetItem>& items);
// Records the days the figures of each new line (ids in line order) count, as runs of days from `first` to
// `last` where `counts(line, day)`, so that a submission can tell figures made before another sheet's
// approval took some of them.
void InsertSavedDays(Database& db, const std::vector<qint64>& ids, const QDate& first, const QDate& last,
                     const std::function<bool(size_t, const QDate&)>& counts);
// What a save is told when another workstation saved the sheet since it was opened.
inline const QString kSheetChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤表"));
// Counts the sheet's revision up inside the caller's transaction, when it is still the one the screen
// opened (`opened`); returns the new one. Throws AppError(kSheetChangedMessage) when it is not.
qint64 NextSheetRevision(Database& db, qint64 sheetId, qint64 opened);
// The stored figures of the sheet's lines, in 详细ID order.
std::vector<SheetLineFigures> ReadStoredLineFigures(Database& db, const QString& number);
// A line whose stored figures differ from those the screen opened: its employee and post, and each
// figure that differs ("出勤天数 22→20"), or what became of the whole line.
struct ChangedSheetLine {
    QString staffNo;
    QString name;
    QString postName;  // empty when the employee has one line
    QStringList figures;
};
// The lines of `now` that differ from `opened`, matched by line id, else by membership, employee and post
// (a rebuilt sheet's lines have new ids); items named as the sheet's columns name them.
std::vector<ChangedSheetLine> ChangedSheetLines(const std::vector<SheetLineFigures>& opened,
                                               const std::vector<SheetLineFigures>& now,
                                               const std::vector<SheetItem>& items);
// A save refused because another workstation saved the sheet since it was opened: the message names
// the lines that differ (at most 20, then a count), so the clerk can type his own again on the fresh sheet.
class SheetChangedElsewhere : public AppError {
public:
    explicit SheetChangedElsewhere(std::vector<ChangedSheetLine> lines);
    const std::vector<ChangedSheetLine>& lines() const { return lines_; }

private:
    std::vector<ChangedSheetLine> lines_;
};
// Removes the lines of the sheet with the number and their item rows (inside the caller's transaction).
void DeleteSheetLines(Database& db, const QString& number);

// 新增考勤表: the group's sheet of the month built from its members in force, their schedules or the
// calendar over the days each line's membership covers, and the day items settled in the period; with its
// month records. Throws AppError "未设置YYYY年MM月的节假日，请设置" when the month has no holiday row. Lines by
// department, then name (byName) or staff number. The tolerances are those of the group's own department
// (考勤部门编号), whoever builds the sheet.
AttendanceSheet BuildMonthSheet(Database& db, qint64 unitId, int year, int month, bool byName);
// Scheduled figures of an employee over days of the schedule (休假 = 0, public holidays left out).
struct ScheduledFigures {
    int days = 0;
    int nights = 0;      // shifts ending on a later date
    double hours = 0;    // per shift its length less the break
};
// One query for every staff number.
std::map<QString, ScheduledFigures> LoadScheduledFigures(Database& db, const QStringList& staffNos,
                                                         const AttendancePeriod& period,
                                                         const std::set<QDate>& publicHolidays, double breakHours);
int 获取工作天数(Database& db, const QString& staffNo, const AttendancePeriod& period,
                 const std::set<QDate>& publicHolidays, int& nights);
double 获取工作工时(Database& db, const QString& staffNo, const AttendancePeriod& period,
                    const std::set<QDate>& publicHolidays, double breakHours, int& nights);

// 读取考勤表: the stored sheet with its lines (kept apart by 详细ID; a line whose department, post or
// employee is gone shows its codes), item quantities, period, items and month records. The sheet's
// state is the header's state text; the tolerances are those of the group's own department. Throws
// AppError when the sheet is gone.
AttendanceSheet OpenAttendanceSheet(Database& db, qint64 sheetId, bool byName);

// 保存考勤表 of a new sheet: header under a new number, lines and one item row per line and item, and the
// deletion of the unsubmitted sheet it replaces, in one transaction. Sets the sheet's id, number, line
// ids and state 未提交. Throws AppError ("没有任何数据，不能保存为新的考勤表" for a sheet without lines).
void SaveNewAttendanceSheet(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today);
// 保存考勤表 of an opened sheet: its lines' figures and item quantities, in one transaction, only while
// the sheet is unsubmitted and still at the revision it was opened at (else SheetChangedElsewhere).
void SaveOpenAttendanceSheet(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today);
// The opened sheet's lines whose days changed since their figures were computed, computed anew over the
// days each holds now (the standard figures from the schedule or the calendar, the day items' totals), as
// the submission's save answered 是 writes them: that save then records those days with the figures.
// Lines whose days did not change keep their figures as they stand. Returns whether a line changed.
bool RecountSheetLines(Database& db, AttendanceSheet& sheet);
// 删除考勤表: the unsubmitted sheet with its lines and item rows, in one transaction.
void DeleteAttendanceSheet(Database& db, qint64 sheetId);
// 重建考勤表: the lines of a saved unsubmitted sheet built again from the group's members and days, under
// the same header and number, in one transaction. Returns the rebuilt sheet.
AttendanceSheet 重建考勤表(Database& db, qint64 sheetId, const ClerkUser& clerk, bool byName, const QDate& today);
