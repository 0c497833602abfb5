// Settling the days of an attendance sheet: day items, slips issued and offset, public leave, batches,
// confirmation and attachments. Every writer runs in one transaction that first re-checks that the sheet
// may still be changed by the user; a day is its daily result row (考勤机数据匹配信息.ID).
#pragma once

#include "attendance/CompSlips.h"
#include "platform/Revision.h"
#include "timesheets/DayResults.h"
#include "timesheets/SheetModel.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QSet>

#include <map>
#include <optional>
#include <vector>

class Database;

inline const QString kNoResultMessage = QStringLiteral("还没有匹配处理，请先进行匹配处理");

// Every writer of a day takes the open sheet and runs RequireDaysWritable (SheetModel.h) first in its
// transaction, then RequireDaysOpen for the days it changes, on the `today` its screen read for the action
// (the day of the slip's or batch's own `now` where it has one); an attachment runs RequireSheetWritable.

// The stored result of a day, as the settlement needs it.
struct DayResult {
    qint64 id = 0;
    QString staffNo;
    QDate day;
    QString matchText;   // 匹配情况
    double overtimeHours = 0;
    bool processed = false;
    qint64 memberId = 0;  // the membership row it was matched for (成员ID), 0 when unknown
};
// The day's result row; refuses with kNoResultMessage when there is none.
DayResult RequireDayResult(Database& db, qint64 resultId);

// A day's stored items are LoadDayItems (DayResults.h).
using DayItem = DayItemRow;

// 核对项目是否已经建立 and 无项目 over a day's stored items.
bool DayHasItem(Database& db, qint64 resultId, const QString& code);
bool DayHasNoItem(Database& db, qint64 resultId);
// The codes held by each of the days, in one read (days without items are absent).
std::map<qint64, QSet<QString>> ItemCodesOfDays(Database& db, const std::vector<qint64>& resultIds);

// What the clerk entered for one item row.
struct DayItemEdit {
    qint64 itemId = 0;     // 0: a new row
    QString code;
    double quantity = 0;
    QString unit;
    QString remark;
};
// The checks before anything is written: a chosen item, a quantity above 0 except for "00", and an
// explanation for "00" on a day the matching found abnormal or without record. Throws AppError.
void CheckDayItemEdit(const DayItemEdit& edit, const QString& matchText);
// Stores the item (a change keeps the stored code). "00" replaces every other item of the day (their slips
// deleted, offsets released, leave removed); any other item replaces the day's "00". A day never holds a
// code twice. Returns the item's ID.
// `shown` holds the day's items as the screen listed them: a change of a stored item, and a store that
// would replace items ("00" or over a "00"), are refused with kDayItemChangedMessage, nothing written, when
// the item, or any item it would replace, no longer reads as listed (an item added since is never deleted).
qint64 SaveDayItem(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                   const DayItemEdit& edit, const std::vector<DayItem>& shown, const QDate& today);
// Deletes the item as the screen listed it (`shown`); a 99 item takes its slip with it (refused once the
// slip is used), a DD item opens its slips again, a GX item removes its leave day. Refused with
// kDayItemChangedMessage, nothing written, when the item changed since it was listed.
void DeleteDayItem(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, const DayItem& shown,
                   const QDate& today);
inline const QString kDayItemChangedMessage = ChangedByOtherMessage(QStringLiteral("考勤项目"));

// ---- Slips issued on a day (the slip panel)
// Issues the slip for the day's 99 item and stores the item: an overtime day, or a day with a DD item.
struct DaySlipIssue {
    qint64 itemId = 0;     // the 99 row when it is stored already
    double itemQuantity = 0;
    QString remark;
    double hours = 0;      // the slip's hours
    QString reason;        // empty: none
    QString issuer;
    QDateTime now;
};
QString IssueDaySlip(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                     const DaySlipIssue& issue);
// A change of the shown slip on the slip panel; the day's 99 item is stored again. Refused with
// kDaySlipChangedMessage, nothing written, when the slip no longer reads as `shown` (as SlipByNumber read it).
void ChangeDaySlip(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                   const CompSlip& shown, const DaySlipIssue& change);
inline const QString kDaySlipChangedMessage = ChangedByOtherMessage(QStringLiteral("调休单"));

// ---- Offsetting (DD): the slips ticked are taken and the DD item stored together.
void ConfirmOffset(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                   const DayItemEdit& item, const QStringList& slipNumbers, const QDate& today);

// ---- Public leave (GX)
struct PublicLeaveDay {
    qint64 id = 0;
    QDate day;
    double days = 0;
};
struct PublicLeaveState {
    bool granted = false;
    double grant = 0;      // 公休天数
    double taken = 0;
    std::vector<PublicLeaveDay> rows;
    double remainder() const { return grant - taken; }
};
PublicLeaveState LoadPublicLeave(Database& db, const QString& staffNo, int year);
// Records `days` of leave on the day (one row per employee and day) and stores the GX item.
void TakePublicLeave(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId, int year,
                     double days, const QString& remark, const QDate& today);

// ---- In and out times changed by hand (修改上下班时间)
enum class TimeChange {
    EndAtPunch,         // 指定下班时间
    NightStartAtPunch,  // 夜班上班: the punch starts the day of its own date, nightEnd (if valid) ends it
    NoStart,            // 当天无上班考勤
    NoEnd,              // 当天无下班考勤
};
// Changes the day's actual times in the line's record, classifies the day again and stores its result.
// Returns the index of the day changed, -1 when the punch's date is no day of the period.
int ChangeDayTimes(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, int line, int day, TimeChange change,
                   const QDateTime& punch, const QDate& today, const QDateTime& nightEnd = {});

// ---- Batches (marked days)
struct MarkedDay {
    qint64 resultId = 0;   // 0: no stored result, skipped
    QString staffNo;
    QDate day;
    double overtimeHours = 0;
};
struct BatchItem {
    QString code;
    double quantity = 0;
    QString unit;
    QString remark;
};
// Writes the item to every marked day that may take it ("00" only to days without items, any other code
// only to days without it; 99 issues each day's slip with its own hours). Returns the result IDs written.
std::vector<qint64> WriteBatchItem(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk,
                                   const BatchItem& item, const std::vector<MarkedDay>& days, const QString& issuer,
                                   const QDateTime& now);

// ---- Data check and confirmation
struct DayCheck {
    QStringList messages;        // shown one after the other
    bool failed = false;
    bool askNightShift = false;  // a night shift without "YB": ask before confirming
};
// 数据核对 over the day's items: failure messages and whether the night-shift question is due.
DayCheck CheckDayForConfirmation(const std::vector<DayItem>& items, const QString& matchText, bool nightShift);
// Marks the open day processed, and the marked days that carry at least one item. Returns the IDs marked.
std::vector<qint64> ConfirmDays(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 openResultId,
                                const std::vector<qint64>& markedResultIds, const QDate& today);

// ---- Attachments of a day
struct DayAttachment {
    qint64 id = 0;
    QString name;
};
std::vector<DayAttachment> LoadDayAttachments(Database& db, qint64 resultId);
// Stores the file whole under its base name; an empty file is refused. Adding and deleting are day writers:
// refused while the sheet is not writable or a closed sheet counts the day (RequireDaysOpen).
qint64 AddDayAttachment(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                        const QString& fileName, const QByteArray& content, const QDate& today);
void DeleteDayAttachment(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, qint64 resultId,
                         qint64 attachmentId, const QDate& today);
// The stored content; nullopt when the attachment is gone.
std::optional<QVariant> DayAttachmentContent(Database& db, qint64 attachmentId);
