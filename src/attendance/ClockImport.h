// Clock records read from a file (UTF-8 or GB18030, per line: staff code, name, date-time), checked against the
// staff numbers and imported into 考勤机数据 under staff numbers.
#pragma once

#include "attendance/ClosedSheets.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class Database;
class QIODevice;

// One code as read. Matched and IsStaffNo are set by the check; staffNo is the 工号 it resolved to.
struct ReadCode {
    QString Code;
    QString Name;
    bool Matched = false;
    bool IsStaffNo = false;
    QString staffNo;
};

struct ReadPunch {
    int code = 0;  // index into the codes
    QDateTime time;
};

struct ClockRecords {
    std::vector<ReadCode> codes;     // in the order first read
    std::vector<ReadPunch> punches;  // within the days, sorted
    int outside = 0;                 // punches read outside the days, left out
};

enum class ReadOrder { ByStaffNo, ByTime };

// Reads the file as a stream: punches from the first day's 00:00 to the end of the last day are kept with
// their codes, sorted by code then time, or by time then code; the others are only counted. A malformed
// line throws AppError "第N行：" + the fault, and nothing is kept.
ClockRecords ReadClockRecordFile(const QString& path, const QDate& first, const QDate& last, ReadOrder order);
// The same over an open device (seekable: the encoding is decided by one look through it first).
ClockRecords ReadClockRecords(QIODevice& device, const QDate& first, const QDate& last, ReadOrder order);

// The code's six-digit form: a numeric code padded with leading zeros to six digits.
QString SixDigitForm(const QString& code);

struct CheckCounts {
    int matched = 0;
    int unmatched = 0;
};
// Each code, as given and then in its six-digit form, is looked for among the 工号, then among the 正式工号;
// the staff numbers are read once.
CheckCounts CheckReadCodes(Database& db, std::vector<ReadCode>& codes);

// The staff numbers of the unit's members in force in the month (the import of a clerk without the
// personnel right is limited to them).
QSet<QString> UnitMemberStaffNos(Database& db, qint64 unitId, int year, int month);

struct ImportCounts {
    int inserted = 0;
    int replaced = 0;     // rows of earlier imports deleted
    int notMatched = 0;   // punches of codes the check did not match
    int notMember = 0;    // punches of employees outside the allowed set
    int onClosedSheets = 0;    // punches stored on days of sheets submitted or approved
    int replacedOnClosedSheets = 0;  // rows of earlier imports on such days replaced by none
    QStringList closedSheets;  // those sheets, as ClosedSheetsNotice names them
    QStringList approvedSheets;  // those of them approved: they keep their days as counted
};
// In one transaction: deletes the earlier imported rows (是否工号 set) of the resolved staff numbers
// over the whole days, then adds one row per punch with 是否工号 1 or 0. Nothing is done when no punch
// can be imported. allowed limits the staff numbers when given. Imports of the same staff from two
// workstations take turns (the second waits for the first's commit), so they end as one after the other.
// Under LockClosedDays, a punch removed or added on a day a submitted or approved sheet holds refuses the
// import (ClosedDaysRefused, nothing written) unless the consent names that sheet; a submitted sheet gone
// on past keeps the employees as changed since its submission (its 同意 is refused).
ImportCounts ImportClockRecords(Database& db, const ClockRecords& records, const QDate& first, const QDate& last,
                                const std::optional<QSet<QString>>& allowed, const ClosedDaysConsent& consent);

// What follows the import's message when some punches of the file were not taken: how many, and why by
// kind (codes the check did not match, employees outside the clerk's unit, times outside the chosen
// days); empty when every one was taken.
QString NotImportedNotice(const ImportCounts& counts, int outside);

// What the clerk is told when imported or replaced punches lie on days of sheets submitted or approved
// (those sheets do not take the change in until refused and matched again); empty when none do.
QString ClosedSheetsNotice(const ImportCounts& counts);

// The first and last day of the punches read: what one file covers, and all that its import replaces.
// nullopt when nothing was read.
std::optional<std::pair<QDate, QDate>> ClockRecordDays(const ClockRecords& records);

// How many rows earlier imports stored (是否工号 set) for the staff numbers the import would write, over the
// whole days first to last: what ImportClockRecords with the same arguments deletes.
int ImportedPunchesToReplace(Database& db, const ClockRecords& records, const QDate& first, const QDate& last,
                             const std::optional<QSet<QString>>& allowed);
