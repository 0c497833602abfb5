// The per-person schedule editor's data: a department's post holdings over a range of days, each with
// its days of the daily schedule, the checks of an edited day, the days each save writes, and the shifts
// a department offers.
#pragma once

#include "attendance/ClosedSheets.h"
#include "platform/Revision.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/SchedulingScope.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class Database;

// The longest range the editor shows.
inline constexpr int kMaxScheduleDays = 365;

// Grid colours of a day (&H00BBGGRR).
inline constexpr std::uint32_t kOvernightColour = 0xDDE3FF;
inline constexpr std::uint32_t kSameDayColour = 0xFFFFC0;

// One day of one employee as stored; ID 0 when the day has no row.
struct ScheduleCell {
    qint64 ID = 0;
    QString 上班时间;   // as stored
    QString 下班时间;
    QString 班次代号;
    std::uint32_t 颜色 = 0;  // the shift's colour, 0 when none
    int 休假 = 0;
    QString 班组编号;
    QString 班组名称;

    bool hasRow() const { return ID != 0; }
};

// The start and end of a working day; short 'HH:MM' times of older rows count on the day itself, the
// end on the next day when it is not after the start. nullopt for a rest day or unreadable times.
std::optional<std::pair<QDateTime, QDateTime>> CellTimes(const ScheduleCell& cell, const QDate& day);

// One holding of a post of the department: one grid row.
struct EmployeeScheduleRecord {
    QString 工号;
    QString 姓名;
    QString 岗位代号;
    QString 岗位类别名称;
    QString 岗位名称;
    QDate 入岗日期;
    QDate 离岗日期;  // invalid while held
    std::vector<ScheduleCell> days;  // one per day of the range; empty outside the holding

    // Whether the employee holds the post on the day: from 入岗日期 to the day before 离岗日期.
    bool holds(const QDate& day) const;
    // The row's holding dates, which tell apart two rows of one employee and post (moved away and back):
    // "工号 姓名 岗位名称 入岗日期 YYYY-MM-DD 至 离岗日期 YYYY-MM-DD" (an open holding "…起在岗").
    QString holdingText() const;
};
// The background of a day outside the row's holding (&H00BBGGRR): grey.
inline constexpr std::uint32_t kOutsideHoldingColour = 0xD8D8D8;

// Everything one load of the editor holds.
struct ScheduleRecords {
    QString deptCode;
    QDate first;
    int dayCount = 0;
    std::vector<EmployeeScheduleRecord> records;

    QDate day(int d) const { return first.addDays(d); }
};

// Who may use the editor: the '排班设置' right (or the super user) gives every department, an attendance
// clerk his unit's live scope departments, anyone else none. Says nothing.
SchedulingScope SchedulingEditorScope(Database& db, const ClerkUser& clerk, const QDate& today);
// Throws unless the clerk's post may schedule the department.
void RequireSchedulingDepartment(Database& db, const ClerkUser& clerk, const QString& deptCode, const QDate& today);

// Categories: every position category ordered by the length of its code, then the code; those of a
// department's active posts ordered by code.
std::vector<CodeName> PostCategoriesByLength(Database& db);

// Every holding of a post of the department and categories that overlaps [first, first + dayCount), with its
// days inside the holding; ordered by category when byCategory, then by the staff number's length and text.
ScheduleRecords LoadScheduleRecords(Database& db, const QString& deptCode, const QStringList& categoryCodes,
                                    const QDate& first, int dayCount, bool byCategory);
// Reads the days of the employees again into every row of theirs.
void RefreshStaffDays(Database& db, ScheduleRecords& load, const QStringList& staffNos);

// The background of a day cell; nullopt for the grid's own (nothing scheduled, or a rest day when not
// colouring by shift). A rest day's shift is not shown.
std::optional<std::uint32_t> CellColour(const ScheduleCell& cell, const QDate& day, bool byShift);
// The text of a day cell when shift codes are shown.
QString CellText(const ScheduleCell& cell);

// An edited day as the editors hold it: hours and minutes as typed.
struct DayTimesInput {
    QDate onDate;
    QString onHour, onMinute;
    QString offDate;  // 'YYYYMMDD'
    QString offHour, offMinute;
};
struct DayTimes {
    QDateTime start, end;
    QString error;  // the message of the first failed check; empty when the times hold
};
// Hours 0-23 and minutes 0-59 typed as numbers; the end after the start and on one of the two days after
// the start's at most: "上班时间非法", "下班时间非法", "一天里上班时间不能大于或等于下班时间，请核对".
DayTimes CheckDayTimes(const DayTimesInput& in);
// A day count as typed: a number rounded half to even; anything else 0.
int DayCountOf(const QString& text);

// The shift catalogue: every shift of 班次设置, ended ones included, so stored codes are named.
struct CatalogueShift {
    QString code;
    QString name;
    QTime start, end;
    int dayOffset = 0;
    std::uint32_t colour = 0;  // 0 when none
    bool current = true;
};
std::vector<CatalogueShift> LoadShiftCatalogue(Database& db);
const CatalogueShift* FindShift(const std::vector<CatalogueShift>& catalogue, const QString& code);
// Code, blank and name; empty for an empty or unknown code.
QString ShiftLabel(const std::vector<CatalogueShift>& catalogue, const QString& code);
// Whether the times differ from the shift's own (hours and minutes only); false for an unknown code.
bool ShiftTimesDiffer(const std::vector<CatalogueShift>& catalogue, const QString& code, const QTime& on,
                      const QTime& off);
// The question asked when they differ.
QString ShiftTimesQuestion(const QString& shiftLabel);

// What a save writes for one day: a rest day, or a working day with its times.
struct DayEdit {
    bool rest = false;
    QDateTime start, end;
    QString shiftCode;  // empty: none
    QString teamCode;   // the day editor's work team; empty: none
};

// The day editor's schedule set on day d of the row and its n following days: up to the range's last
// day and while the employee holds the post, one run. A rest day clears the shift and keeps the work team.
std::vector<PersonScheduleDay> DayAndFollowingDays(const ScheduleRecords& load, int row, int d, int n, const DayEdit& edit);
// The same day schedule for the row and the chosen rows on day d and its n following days:
// each employee on the days he holds his post, once per day; the work team is left alone.
std::vector<PersonScheduleDay> UniformDays(const ScheduleRecords& load, int row, const std::vector<int>& chosen, int d,
                                           int n, const DayEdit& edit);
// The day whose schedule target day t takes when the stretch point..current repeats after current.
int ContinuationSource(int point, int current, int target);
// The stretch point..current of the row and the chosen rows carried on after current: every later day
// takes its source day's times (moved to the target day), shift and work team; a source without times
// gives a rest day.
// Days outside an employee's holding, as target or source, are skipped.
std::vector<PersonScheduleDay> ContinuationDays(const ScheduleRecords& load, int row, const std::vector<int>& chosen,
                                                int point, int current);

inline const QString kPersonDaysChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的排班"));
// Writes the days in one transaction after checking the user may schedule the department; an employee's
// day given twice is written once. Refused whole when a day is under attendance approval, and with
// kPersonDaysChangedMessage when a day's row no longer holds what `shown` (the editor's load) read; a load
// of no days (a first schedule written without reading one) checks nothing.
// Checks the days it changes as GuardScheduleChange does.
void SavePersonDays(Database& db, const ClerkUser& clerk, const ScheduleRecords& shown, std::vector<PersonScheduleDay> days,
                    const QDate& today, const ClosedDaysConsent& consent = {});

// A shift of the department-shift grid: the current shifts, marked when the department offers them.
struct DepartmentShiftLine {
    CatalogueShift shift;
    bool offered = false;  // as stored
    bool marked = false;   // as the user left the mark
};
std::vector<DepartmentShiftLine> LoadDepartmentShifts(Database& db, const QString& deptCode);
struct ShiftOfferChange {
    int inserted = 0;
    int deleted = 0;
};
// Stores the marks in one transaction: a marked shift not offered is added, an unmarked offered one
// removed, both by department and code.
ShiftOfferChange SaveDepartmentShifts(Database& db, const ClerkUser& clerk, const QString& deptCode, const std::vector<DepartmentShiftLine>& lines,
                                      const QDate& today);
// A line of the shift lists: code and name padded to six, then "HH:MM-HH:MM".
QString ShiftOfferText(const CatalogueShift& shift);
