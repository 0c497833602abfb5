// Who holds an employee's day (his membership rows in force while he is employed) changes only inside one
// guard, whoever writes it: membership rows, employment dates, team membership. It compares the holders
// of each day before and after the write, under the submissions' lock, so that every writer is checked by
// what it really does.
#pragma once

#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <vector>

class Database;

// Runs `write` in one transaction under LockClosedDays: the staff's membership rows and employment dates
// from `from` on (all when invalid) are read before and after it. Where a row's days (by the rule sheets
// are built by) or its figures changed on the days of a closed sheet of its unit, the write is refused
// (ClosedDaysRefused, nothing written) unless the consent names that sheet. An approved sheet is named
// only where another row takes its day or a day comes to it. A submitted sheet the consent went on past
// keeps the employees and days changed: its 同意 is refused (RefuseSheetChangedSinceSubmission). The
// writer's own transaction nests inside; the employee's and the sheets' row locks come after this one.
void GuardDayHolders(Database& db, const QStringList& staffNos, const QDate& from, const ClosedDaysConsent& consent,
                     const std::function<void()>& write);

// The first day a write can change who holds, as the writer reads it from the rows it changes, with
// `lockRows` (nothing, or the engine's row lock, Database::forUpdate) after its read; an invalid day reaches
// every day. `what` names those rows in the refusal when another writer moved them earlier meanwhile.
struct FirstDayRead {
    std::function<QDate(const QString& lockRows)> read;
    QString what;
};
// A write that moves no day: it reaches no sheet.
inline const QDate kNoDayChanged(9999, 12, 31);

// GuardDayHolders from the first day `first` reads inside the transaction: before the lock, for its reach,
// and again under it with the rows locked. A day read earlier the second time (another writer moved the
// rows meanwhile, outside the lock taken) refuses the write: ChangedByOtherMessage(first.what).
void GuardDayHoldersFrom(Database& db, const QStringList& staffNos, const FirstDayRead& first, const ClosedDaysConsent& consent,
                         const std::function<void()>& write);
// What a change of the membership rows `ids` (员工考勤部门设置.ID) reaches: the earliest of their starts,
// and `also` (a day the change names, such as a new start) when earlier.
FirstDayRead MemberRowsFirstDay(Database& db, std::vector<qint64> ids, const QDate& also = {});
// The first day a change of employment dates from `was` to `is` moves: the earlier hire of the two when
// it moved, the day after the earlier leaving when that moved; kNoDayChanged when neither did.
QDate FirstDayMoved(const Employment& was, const Employment& is);

// Installs GuardDayHolders as the guard of the writers below the sheets (InstalledDayHoldersGuard).
void InstallDayHoldersGuard();
// The staff numbers of the membership rows (员工考勤部门设置.ID).
QStringList StaffOfMemberRows(Database& db, const std::vector<qint64>& ids);

// After 是 to a change of closed days the guard above does not compare (a schedule's): the submitted sheets
// of `closed` keep the employees as changed since their submission, from closed.from.
void KeepSheetsChanged(Database& db, const ClosedDays& closed, const QStringList& staffNos);

// At 同意: refuses (AppError naming the employees and days) a sheet whose days a change went on past since
// it was submitted.
void RefuseSheetChangedSinceSubmission(Database& db, const QString& sheetNumber);
