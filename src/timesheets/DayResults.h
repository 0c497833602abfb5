// Daily results (考勤机数据匹配信息, one row per employee and day) and their day items
// (考勤机数据匹配信息详细): the matching run that writes them and the readers of the day view.
#pragma once

#include "attendance/Punches.h"
#include "timesheets/SheetModel.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <span>
#include <vector>

class Database;
class SqlRowView;

// A result column of 考勤机数据匹配信息, besides its key (ID, 工号, 考勤日期) and 已处理, which the day's
// settlement sets: every write, read and copy of a day's result goes through these, so a new column is
// one entry (and a member of DayRecord, and a schema step).
struct DayResultColumn {
    QStringView name;
    QStringView sqlType;  // as a scratch table of the run holds it
    QVariant (*value)(const DayRecord&);                  // as written: an empty text Null
    void (*read)(DayRecord&, const SqlRowView&, int index);  // from the column at `index` of a read
    void (*copy)(DayRecord& to, const DayRecord& from);
    // The stored copy of the day's shift: the sheet takes the shift from the schedule, never from here.
    bool shift = false;
    QString Name() const { return name.toString(); }
};

// Which of them: all, or those the sheet reads back (the shift left out).
enum class DayResultColumnSet { All, Sheet };
std::span<const DayResultColumn> DayResultColumns();
// Their names in table order.
QStringList DayResultColumnNames(DayResultColumnSet set);
// Sets the day's columns from a read listing DayResultColumnNames(set) from column `first` on.
void ReadDayResultColumns(DayRecord& day, const SqlRowView& r, int first, DayResultColumnSet set);
void CopyDayResultColumns(DayRecord& to, const DayRecord& from, DayResultColumnSet set);

// The options of the matching panel.
enum class MatchScope {
    All = 0,          // 全部（重新）匹配
    Unmatched = 1,    // 只匹配未匹配的记录: days with a stored result are left alone
    Unprocessed = 2,  // 匹配未处理的记录: settled days are left alone
};

struct MatchingRunStats {
    int employees = 0;
    int daysMatched = 0;
    int inserted = 0;
    int updated = 0;
};

// The loser of two matching runs over the same days at once.
inline const QString kMatchedElsewhereMessage =
    QStringLiteral("其他工作站同时匹配了该考勤表的考勤数据，本次匹配未保存，考勤表保持匹配前的内容。请再次进行考勤数据匹配，即可取用其结果。");

// Matches every line's days of the period up to the day before `today`, those a line of the employee holds
// (the others are another sheet's), and stores each matched day's result in one transaction (insert or
// update, 已处理 untouched), then reloads the stored results into the lines. Reads its inputs in a few set queries. Refused (AppError) unless the sheet may be written
// (RequireSheetWritable); nothing is written when any statement fails, and the sheet's days change only
// once the results are stored. Refused with kMatchedElsewhereMessage when another run stored the days first.
MatchingRunStats RunMatching(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, MatchScope scope,
                             const QDate& today);

// Stores the days of one employee's line built from membership row memberId (0: none known) after a
// manual change of times: insert or update each by its employee and date, 已处理 untouched unless the
// stored row was matched for another line (it becomes this line's, unsettled, without that line's automatic
// items); sets each day's resultId. Runs inside the caller's transaction when there is one, else in its own.
void StoreDayResults(Database& db, const QString& staffNo, qint64 memberId, std::vector<DayRecord*> days);

// The stored result row of an employee and day: its ID (resultId), date, processed mark and every result
// column; the sheet's own figures (lateness, quantities) are left at their defaults.
struct DayResultRow : DayRecord {
    QString staffNo;
    qint64 memberId = 0;  // the membership row it was matched for (成员ID), 0 when unknown
};
std::optional<DayResultRow> LoadDayResult(Database& db, const QString& staffNo, const QDate& date);
// The same as the line built from membership row lineMember sees it: none when it was matched for another.
std::optional<DayResultRow> LoadDayResult(Database& db, const QString& staffNo, const QDate& date, qint64 lineMember);

// One day item row.
struct DayItemRow {
    qint64 id = 0;
    qint64 resultId = 0;        // 匹配ID
    QString code;               // 考勤项目代号
    double quantity = 0;
    bool quantityNull = true;
    QString unit;
    bool slipIssued = false;    // 签发调休单
    QString remark;             // 情况说明
    QString slipNumber;         // 调休单编号
    QString offsetSlips;        // 抵充调休单编号
};
// The items of a day result, by ID.
std::vector<DayItemRow> LoadDayItems(Database& db, qint64 resultId);

// The punches the day view lists for a day: the dates of its shift (start and end date), or without a
// shift the date of its actual start and end (考勤记录列表).
PunchTimes DayViewPunches(Database& db, const QString& staffNo, const DayRecord& day);

// Texts as the screen shows them.
QString ActualTimeText(const QDateTime& t);     // "YYYY-MM-DD HH:MM", empty for none
QString ScheduleTimeDisplay(const QDateTime& t); // "YYYYMMDD HH:MM", empty for none
