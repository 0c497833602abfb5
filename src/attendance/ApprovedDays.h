// Employee-days that two lines of approved sheets of one month both count: approved sheets are final, so
// the payslip build names them before it goes on, and the clerk knows what to correct.
#pragma once

#include "attendance/AttendanceSetup.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <map>
#include <vector>

class Database;

struct DaysCountedTwice {
    QString staffNo;
    QString name;
    std::vector<QDate> days;  // ascending
    QStringList sheets;       // "number（unit name）", each once, by number
};

// The days of approved sheets of the month ("yyyyMM") that two of an employee's lines count. A line counts
// the days its sheet recorded for his post at submission; on a sheet without them, the days of its period
// that its own membership row (a line stored without one: any row of its unit and post) covers while he
// is employed. Two lines counting one day is one day paid twice unless one is a
// second post beside a main one of another post (each post's attendance is paid once). By staff number.
std::vector<DaysCountedTwice> ApprovedDaysCountedTwice(Database& db, const QString& month);
// The notice naming them (at most 20 employees, then their count); empty when there are none.
QString DaysCountedTwiceNotice(const std::vector<DaysCountedTwice>& found);

// An approved day line (出勤天数 in days) counting more days than its own membership row could give it in
// the sheet's period: the days the row covers while the employee is employed that are working days by his
// schedule, or by the working calendar (day-shift members, or no schedule), the larger of the two.
struct LineOverItsDays {
    QString staffNo;
    QString name;
    QString postCode;
    QString sheet;  // "number（unit name）"
    double attendance = 0;
    int days = 0;
};
// Those lines of the month's ("yyyyMM") approved sheets, by staff number then sheet. A few reads.
std::vector<LineOverItsDays> ApprovedLinesOverTheirDays(Database& db, const QString& month);
// The notice naming them (at most 20, then their count); empty when there are none.
QString LinesOverTheirDaysNotice(const std::vector<LineOverItsDays>& found);

// The days approved sheets already count, which stay on them: no other line takes such a day. A sheet's
// days are those recorded at its submission; a sheet submitted before they were recorded counts the days
// its lines' membership rows cover.
class ApprovedSheetDays {
public:
    // Whether a line of the employee on the post (a main one or not) leaves the day to an approved sheet:
    // one of its lines of the same standing counts it (a main post's line, or a line of the same post):
    // a main post and a second post each count their own days (each post's attendance is paid once).
    bool takes(const QString& staffNo, const QDate& day, const QString& postCode, bool mainPost) const;
    // The approved sheet ("number（unit name）") counting the employee's day, empty when none does.
    QString sheetOf(const QString& staffNo, const QDate& day) const;
    bool empty() const { return days_.isEmpty(); }
    // Places the days of the lines stored without recorded days, from the membership rows read (they must
    // hold those lines' staff over the days asked for).
    void placeStoredLines(const DayOwnership& owners);
    // The staff those lines are of.
    QStringList storedLineStaff() const;

private:
    struct Counted {
        QString postCode;
        QString sheet;
        bool mainPost = true;
    };
    struct StoredLine {
        QString staffNo;
        QString postCode;
        QString sheet;
        qint64 unitId = 0;
        qint64 memberId = 0;
        AttendancePeriod period;
    };
    void add(const QString& staffNo, const QDate& day, const QString& postCode, const QString& sheet, bool mainPost);
    friend ApprovedSheetDays ReadApprovedSheetDays(Database&, const QDate&, const QDate&, const QString&,
                                                   const std::function<QString(QVariantList&)>&);
    QHash<QString, std::map<QDate, std::vector<Counted>>> days_;
    std::vector<StoredLine> stored_;
    QDate first_, last_;
};
// The days from first to last that approved sheets other than `exceptSheet` count for the staff that
// staffMatch picks (what follows an employee column; it appends its own values). Lines of sheets without
// recorded days are read but wait for placeStoredLines. Two reads.
ApprovedSheetDays ReadApprovedSheetDays(Database& db, const QDate& first, const QDate& last, const QString& exceptSheet,
                                        const std::function<QString(QVariantList&)>& staffMatch);
// The same for a list of staff, stored lines placed.
ApprovedSheetDays LoadApprovedSheetDays(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last,
                                        const QString& exceptSheet = {});

// The days of `days` a sheet line counts, the one rule of the build, the saves, submission and 同意: those
// its own membership row covers while he is employed (DayOwnership::rowCovering), less those an approved
// sheet's line of the same standing counts (a main post's, or one of the same post).
DaySet LineDays(const DayOwnership& owners, const ApprovedSheetDays& approved, qint64 memberId, qint64 unitId,
                const QString& staffNo, const QString& postCode, const std::vector<QDate>& days);
// Runs of days (first, last) clamped to [first, last], as the days they hold.
void AddRunDays(DaySet& out, const QDate& runFirst, const QDate& runLast, const QDate& first, const QDate& last);
