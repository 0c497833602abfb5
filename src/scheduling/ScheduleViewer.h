// What the schedule and attendance viewer shows, read-only: a department's month of schedules beside the
// punches, one day's matching result, and one employee's month of punches.
#pragma once

#include "attendance/Punches.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class Database;

// The day-shift hours as the viewer uses them, "HH:MM"; 09:00 and 17:00 stand in for missing ones.
struct ViewerDayShift {
    QString start = QStringLiteral("09:00");
    QString end = QStringLiteral("17:00");
};
ViewerDayShift LoadViewerDayShift(Database& db);

enum class ViewerDayKind { Unknown, DayWork, NightWork, Rest };

struct ViewerMonthRecord {
    QString staffNo;
    QString name;
    QString postCode;
    QString postName;
    QString postCategoryName;
    bool dayShift = false;
    // Day d (1-31): scheduled start + CR LF + end, each 'YYYYMMDD HH:MM'; empty when no work.
    std::array<QString, 32> DayTimes;
    std::array<ViewerDayKind, 32> kinds{};
    std::array<bool, 32> punched{};
};

enum class ViewerOrder { StaffNo, PostCategory };

struct ViewerMonth {
    int year = 0;
    int month = 0;
    int days = 0;
    // Per day (1-31) of the holiday calendar: 0 working, 1 双休日, 2 any other stored type.
    std::array<int, 32> holidays{};
    std::vector<ViewerMonthRecord> rows;
};

// The month's holiday marks (one statement).
std::array<int, 32> LoadViewerHolidays(Database& db, int year, int month);
// One row per holding of a post of the department that overlaps the month, for an employee with an
// attendance setting in force in the month; each holding once. Day-shift staff are coloured from the
// fixed hours and the calendar, the others from their schedule rows; punch days marked. Three reads for
// the whole month: holdings, schedule rows and punches.
ViewerMonth LoadViewerMonth(Database& db, const QString& deptCode, int year, int month, ViewerOrder order,
                            const ViewerDayShift& hours);

// The attendance items known to the viewer: the four fixed codes, then 考勤项目 by category and code.
struct ViewerItem {
    QString Code;
    QString Name;
};
std::vector<ViewerItem> LoadViewerItems(Database& db);
// The name of the first item with the code (codes compare without regard to case); empty when none.
QString ViewerItemName(const std::vector<ViewerItem>& items, const QString& code);

// An employee's matching result of a day.
struct ViewerDayResult {
    bool found = false;
    QString actualStart = QStringLiteral("无");  // 'YYYYMMDD HH:MM' or "无"
    QString actualEnd = QStringLiteral("无");
    QString remark;
    struct Line {
        QString item;
        QString quantity;
        QString note;
    };
    std::vector<Line> lines;
};
ViewerDayResult LoadViewerDayResult(Database& db, const QString& staffNo, const QDate& day,
                                    const std::vector<ViewerItem>& items);

// The two dates whose punches the day panel lists: the actual start's date, else the scheduled start's
// (none when the schedule line reads "未排版" or "休息"), else the clicked day; likewise the end.
struct PunchDates {
    QDate first;
    QDate last;
};
PunchDates DayPanelPunchDates(const QString& scheduledStart, const QString& scheduledEnd, const ViewerDayResult& result,
                              const QDate& clicked);
// The employee's punches on the two dates (one date when they are equal), in time order.
PunchTimes PunchesOnDates(Database& db, const QString& staffNo, const PunchDates& dates);

// A line of the month window: the day's schedule, its first four punches, "更多" and every punch.
struct MonthWindowLine {
    QString day;                  // two digits
    QString schedule;             // start - end
    std::array<QString, 4> first; // 'HH:MM'
    QString more;                 // "更多" after four punches
    QString all;                  // "[]HH:MM" per punch
};
std::vector<MonthWindowLine> MonthWindowLines(Database& db, const ViewerMonthRecord& record, int year, int month);
