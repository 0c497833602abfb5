// Days of sheets submitted for approval or approved (and not refused) are closed: their figures stay as
// matched until the sheet is sent back. Writers that would change such days name those sheets first.
#pragma once

#include "organisation/DayHoldersGuard.h"
#include "platform/AppError.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

struct StaffDate {
    QString staffNo;
    QDate day;
};

// Which of the entries lie on a closed sheet's days (its period, the line's membership holding that day),
// and those sheets as "编号（考勤组 年月）" in the order first read. A few reads.
struct ClosedSheetHits {
    int held = 0;
    QStringList sheets;
    QStringList approved;  // those of the sheets approved
    QStringList staff;  // whose entries were held, in the order given
    QDate first;        // the earliest day held
};
ClosedSheetHits ClosedSheetsHolding(Database& db, const std::vector<StaffDate>& entries);

// Where the days a change takes off their lines go: to a line the change starts (a move), to the
// employee's other membership rows as they stand (an end or delete of a row, a post left), or to no line
// (he leaves the company). An approved sheet keeps its days whatever the change; it is mentioned only
// where another line would otherwise take one of them.
enum class DaysGoTo { NewLine, OtherRows, Nobody };

// The employee's days from `from` on that a change would move or end, and the closed sheets holding any.
struct ClosedDays {
    QString staffNo;  // the employees as "工号 姓名", at most 20 and then their count
    QDate from;
    QStringList sheets;    // submitted or approved
    QStringList approved;  // those of them approved: their days stay on them
    bool any() const { return !sheets.isEmpty(); }
};
ClosedDays ClosedDaysFrom(Database& db, const QString& staffNo, const QDate& from, DaysGoTo goTo = DaysGoTo::NewLine);
// The same for the lines of one post he leaves.
ClosedDays PostClosedDaysFrom(Database& db, const QString& staffNo, const QString& postCode, const QDate& from, DaysGoTo goTo);
// A membership row's start moved to `start`: the days between the old start and the new one change line
// (to the row when earlier, away from it when later).
ClosedDays MemberStartClosedDays(Database& db, qint64 id, const QDate& start);
// The closed sheets holding days of the membership rows (员工考勤部门设置.ID), each from the later of its
// start and `from` (when valid) to its end: what a change of those rows would change.
// The entries' days as one change (the employees held and the earliest day).
ClosedDays ClosedDaysOf(Database& db, const std::vector<StaffDate>& entries);
// Figures: the edit changes the rows' flags or hours, not which days they hold: an approved sheet keeps
// its days as counted, so only submitted sheets are named.
enum class MembershipChange { Days, Figures };
ClosedDays MembershipClosedDays(Database& db, const std::vector<qint64>& ids, const QDate& from = {},
                                MembershipChange change = MembershipChange::Days);

// The unit's closed sheets holding days from each new member's first day on (his hire when later): adding
// them changes those sheets.
ClosedDays NewMembersClosedDays(Database& db, qint64 unitId, const std::vector<StaffDate>& firstDays);
// Whether any closed sheet's month lies within a month of [from, to] (open when `to` is invalid): a cheap
// look before a closer one.
bool AnyClosedSheetNear(Database& db, const QDate& from, const QDate& to);

// The employees as "工号 姓名", at most 20 and then their count, as ClosedDays names them.
QString ClosedDaysStaffText(Database& db, const QStringList& staff);

// The question before such a change, naming the sheets to refuse and build again, and saying that an
// approved sheet keeps its days: 否 changes nothing.
QString ClosedDaysQuestion(const ClosedDays& closed);

// The counted-days lock: sheet submissions and decisions and every writer that changes members' days take
// it first in their transaction, before they read closed days, so that of two running together over one
// day one sees what the other wrote. On PostgreSQL it is a lock per calendar month: a sheet takes the
// months of its period, a writer the months, from `from` to `to` (on when invalid), of the periods of the
// sheets not yet decided that it could change, in one statement in ascending order; a sheet being built
// waits for the writers under way (LockNewSheet), so that none misses one. SQLite has one writer at a time.
// Every day, as a writer whose reach is not known takes it:
void LockClosedDays(Database& db);
void LockClosedDays(Database& db, const QDate& from, const QDate& to = {});
// The same, and then whether a closed sheet's month lies within a month of [from, to] (AnyClosedSheetNear),
// read with what the lock reads where it reads anything.
bool LockClosedDaysNear(Database& db, const QDate& from, const QDate& to);
// A submission's or a decision's, over its sheet's period (every day when the period is unknown).
void LockSheetDays(Database& db, const QDate& first, const QDate& last);
// A new sheet's, before it is stored: writers under way have read the sheets they could reach without it.
void LockNewSheet(Database& db);

// The guard of every writer of an employee's day (its punches and hand entries, results, items, slips and
// attachments), run inside its transaction: refuses (AppError naming the employees, the first day and the
// sheets) when a day lies on a sheet submitted and not refused, or approved, by the closed days' one rule
// (ClosedSheetsHolding), under LockClosedDays over just those days.
void RequireDaysOpen(Database& db, const std::vector<StaffDate>& days);

// The closed sheets the clerk went on past: ClosedDaysConsent (organisation/DayHoldersGuard.h).
// Thrown by a writer whose change reaches closed sheets the clerk did not go on past; carries the facts
// for the question, so that the screen asks it and saves again with the clerk's consent.
class ClosedDaysRefused : public AppError {
public:
    explicit ClosedDaysRefused(ClosedDays closed);
    const ClosedDays& closed() const { return closed_; }

private:
    ClosedDays closed_;
};
// The writer's check, inside its transaction after LockClosedDays: throws ClosedDaysRefused when the
// change reaches a closed sheet the consent does not name.
void RequireClosedDaysAccepted(const ClosedDays& closed, const ClosedDaysConsent& consent);
