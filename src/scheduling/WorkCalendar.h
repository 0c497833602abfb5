// The working calendar and the attendance-time settings that matching and the attendance sheets read:
// the day-shift hours, each month's rest days and public holidays, the departments' tolerances and the
// staff's yearly annual-leave entitlement.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class Database;

// ---- Day-shift hours (常日班上下班时间设置): one row, times 'hh:mm:ss'.

struct DayShiftHours {
    QString start;
    QString end;
    bool operator==(const DayShiftHours&) const = default;
};

// The first row's times; nullopt when the table is empty.
std::optional<DayShiftHours> LoadDayShiftHours(Database& db);
inline const QString kDayShiftHoursChangedMessage = ChangedByOtherMessage(QStringLiteral("常日班上下班时间"));
inline const QString kDayShiftHoursSavedElsewhereMessage =
    QStringLiteral("常日班上下班时间已由其他工作站保存，本次未保存，请重新打开后再保存");
// Changes the one row, or adds it when there is none; never a second row. Refused with
// kDayShiftHoursChangedMessage when the row no longer holds the times `shown` (as LoadDayShiftHours read them),
// with kDayShiftHoursSavedElsewhereMessage when none was shown and one is stored now.
void SaveDayShiftHours(Database& db, const std::optional<DayShiftHours>& shown, const QTime& start, const QTime& end);
// The same over the times stored now, for a set-up that read none.
void SaveDayShiftHours(Database& db, const QTime& start, const QTime& end);

// ---- Holiday calendar (年度假期设置): one row per non-working day of a month.

inline const QString kWeekendDay = QStringLiteral("双休日");
inline const QString kPublicHoliday = QStringLiteral("国定假日");

enum class CalendarDay { Working, Weekend, Holiday };

// A month laid out on a sheet of six week rows, Sunday first.
struct MonthLayout {
    int year = 0;
    int month = 0;
    int days = 0;         // from the calendar: February 2100 has 28
    int firstColumn = 0;  // weekday of the 1st, Sunday 0 ... Saturday 6

    int rowOf(int day) const { return (firstColumn + day - 1) / 7; }     // 0-5
    int columnOf(int day) const { return (firstColumn + day - 1) % 7; }  // 0-6
    // The day shown at a week row and column, 0 for a cell without a day.
    int dayAt(int row, int column) const;
    int weekRows() const { return rowOf(days) + 1; }
};

MonthLayout LayoutMonth(int year, int month);
// YYYYMM as the table's 年月.
inline int YearMonthNumber(int year, int month) { return year * 100 + month; }
// The earliest year the calendar keeps.
inline constexpr int kFirstCalendarYear = 2009;

// The stored rows of a month: day -> 类型, days outside the month left out.
std::map<int, QString> LoadHolidayRows(Database& db, int year, int month);

// What the calendar sheet shows: the stored days, or the weekends when the month is not set up.
struct CalendarMonth {
    bool setUp = false;
    std::map<int, CalendarDay> days;  // non-working days only
};
CalendarMonth CalendarMonthOf(const MonthLayout& layout, const std::map<int, QString>& rows);

inline const QString kHolidayMonthChangedMessage = ChangedByOtherMessage(QStringLiteral("月的假期设置"));
// Replaces the month's rows by the non-working days, in one transaction; an all-working month keeps no row.
// Refused with kHolidayMonthChangedMessage when the month's rows are no longer `shown` (as LoadHolidayRows
// read them). Returns the rows stored, as LoadHolidayRows reads them.
std::map<int, QString> SaveHolidayMonth(Database& db, int year, int month, const std::map<int, QString>& shown,
                                        const std::map<int, CalendarDay>& days);

// ---- Attendance tolerances (考勤上下班时间区间设置): one row per department and item.

// The five items in their screen order.
const QStringList& ToleranceItems();
// The message refusing an item's value ("迟到必须输入数值，可以是0", ...).
QString ToleranceMessage(const QString& item);
// A value as typed: a non-negative decimal; nullopt for anything else.
std::optional<double> ParseTolerance(const QString& text);
// item -> value text of the department's rows.
std::map<QString, QString> LoadTolerances(Database& db, const QString& deptCode);
// Writes each item's value for every department in one transaction: an existing row gets the value, a
// missing one is inserted with UpdateDate `now` and CZYDH `staffNo`.
void SaveTolerances(Database& db, const QStringList& deptCodes, const std::vector<std::pair<QString, double>>& values,
                    const QString& staffNo, const QDateTime& now);

// ---- Annual leave entitlement (员工公休假设置): one row per employee and year.

// Years from the month of `from` to the month of `today` (days ignored) as "0.0"; empty for no date.
QString ServiceYearsText(const QDate& from, const QDate& today);

struct EntitlementLine {
    QString staffNo;
    QString name;
    QString employeeCategory;   // 员工档案.员工类别 (a name)
    QString postCategoryName;
    QDate joined;               // 入职日期
    QDate workStart;            // 参加工作日期
    qint64 id = 0;              // the year's row, 0 when none
    int days = 0;
};

// The holders of the department's posts whose employee category (by name) and position category (by
// code) were chosen, each employee once, by staff number, with his row of the year.
std::vector<EntitlementLine> LoadEntitlements(Database& db, const QString& deptCode, const QStringList& categoryNames,
                                              const QStringList& postCategoryCodes, int year);

struct EntitlementEdit {
    QString staffNo;
    bool hadRow = false;
    int days = 0;
    int shownDays = 0;  // the row's days as listed
};
inline const QString kEntitlementChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的年假设置"));
// Writes the lines in one transaction: a line that had a row, or whose days are not 0, sets the
// employee's row of the year (inserting it when missing); a line at 0 without a row adds nothing.
// Refused with kEntitlementChangedMessage when a written line's row no longer holds what was listed (its
// days, or no row).
void SaveEntitlements(Database& db, int year, const std::vector<EntitlementEdit>& lines);
// Whole days as typed into the list: digits only, empty reads 0; nullopt otherwise.
std::optional<int> ParseEntitlementDays(const QString& text);
// A four-digit year as typed; nullopt otherwise.
std::optional<int> ParseFourDigitYear(const QString& text);
