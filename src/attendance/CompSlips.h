// Compensatory-time slips (员工调休单): the one rule of an open slip, and the open slips of an employee.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class Database;

// A slip is open while it has not been taken as time off (调休日期), not been written off (核销时间) and
// not been made void (作废 = 0). The condition over the columns of 员工调休单, for every reader.
QString OpenSlipCondition();

struct CompSlip {
    qint64 id = 0;
    QString number;       // 调休单编号
    QString staffNo;
    QDate day;            // 日期, the overtime day
    QDateTime start;      // 上班时间, invalid when the slip has none
    QDateTime end;
    QDate usedOn;         // 调休日期
    QDateTime writtenOff; // 核销时间
    bool voided = false;
    bool doubled = false; // 双倍: a national holiday
    QString reason;
    QDateTime issuedAt;
    QString issuer;
    double hours = 0;     // 加班数量

    bool isOpen() const { return !usedOn.isValid() && !writtenOff.isValid() && !voided; }
};

// The employee's open slips, newest overtime day first.
std::vector<CompSlip> LoadOpenSlips(Database& db, const QString& staffNo);

// ---- Issue, change and use of slips: the one service of every screen that writes 员工调休单.

// The prefix of slip numbers, SystemSetup '调休单字'; empty when there is none.
QString SlipPrefix(Database& db);
// prefix + four-digit year + "-" + the serial in six digits (more when it is larger).
QString SlipNumberText(const QString& prefix, int year, qint64 serial);

struct SlipIssue {
    QString staffNo;
    QDate day;              // the overtime day
    double hours = 0;       // always stored
    QVariant reason;        // Null when none was typed
    QString issuer;
    QDateTime issuedAt;     // its year numbers the slip
    QDateTime start, end;   // hours sheet only
    QVariant doubled;       // hours sheet only (双倍), Null elsewhere
};
struct IssuedSlip {
    qint64 id = 0;
    QString number;
    qint64 serial = 0;
};
// Inserts the slip under the next free number. The serial is taken inside the caller's transaction (or
// one of its own), behind the unique index on the number; when another workstation took it meanwhile the
// number is taken again.
IssuedSlip IssueSlip(Database& db, const SlipIssue& issue);
// The slip of an automatic issue (batch, automatic processing): reason "自动生成调休单".
IssuedSlip IssueAutomaticSlip(Database& db, const QString& staffNo, double hours, const QDate& day,
                              const QString& issuer, const QDateTime& now);

std::optional<CompSlip> SlipByNumber(Database& db, const QString& number);
// A change made on the slip panel: day, hours, reason (empty text when emptied), issue time and issuer.
// False when the slip no longer exists.
bool ChangeSlip(Database& db, const QString& number, const QDate& day, double hours, const QString& reason,
                const QString& issuer, const QDateTime& now);

// The employee's open slips and those named in `listed`, fewest hours first, equal hours by day.
std::vector<CompSlip> OffsetCandidates(Database& db, const QString& staffNo, const QStringList& listed = {});
// Marks the employee's slips used for `day`, each only while it is still open; refuses (the caller's
// transaction then writes nothing) when another day took one first.
void TakeSlips(Database& db, const QString& staffNo, const QStringList& numbers, const QDate& day);
// Opens again the slips of the list that are used for `day`.
void ReleaseSlips(Database& db, const QStringList& numbers, const QDate& day);
// Deletes a slip that has not been used; refuses when it has been offset or written off.
void DeleteUnusedSlip(Database& db, const QString& number);
// Splits a stored offset list "a,b,c" into its numbers, blanks dropped.
QStringList SlipList(const QString& joined);
