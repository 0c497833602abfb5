// The post movements of one employee, as the posting screen (frm员工入岗) and the leave-post screen
// (frm员工离岗) record them: first posting, part-time posting, transfer, main-post change and leaving a
// post. Each is one transaction: the holding rows, both mirrors and the log through PostHoldings, then
// the carry-over of attendance and pay. The screens ask their questions before calling these.
#pragma once

#include "attendance/ClosedSheets.h"
#include "movements/CarryOver.h"
#include "organisation/OrgCommon.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;
struct ClerkUser;

inline const QString kMainPostKind = QStringLiteral("主要岗位");
inline const QString kPartTimePostKind = QStringLiteral("兼职岗位");

// One open post of the employee, as the screens list it.
struct OpenPost {
    qint64 holdingId = 0;  // 岗位员工ID
    QString post;
    QString postName;
    QString deptCode;
    QString deptName;
    bool main = false;
    // "主要 " or "兼职 ", department name, blank, post name, " [", post code, "]".
    QString text() const;
};
// The employee's open posts, the main post first.
std::vector<OpenPost> OpenPostsOf(Database& db, const QString& staffNo);

// A post that can be taken: vacant, unreserved, open, in an open department and of a known position
// category. text: 岗位名称 + "(" + 主要职责 + ")", "无" when there are no duties.
struct FreePost {
    QString code;
    QString text;
};
std::vector<FreePost> FreePostsOf(Database& db, const QString& deptCode);

// What the posting screen hands over for a save.
struct PostingOrder {
    QString staffNo;
    QString formPost;  // the post the screen was opened for; empty for unposted staff
    QString newPost;
    QDate date;
    QString note;    // 入岗说明 / 调岗说明
    QString remark;  // 备注
    bool attendThisMonth = true;  // Check3
    bool payThisMonth = true;     // Check2
    bool renewPay = false;        // Check1 "重新确定福利待遇": pay rows are only ended
};

// How a transfer treats the employee's main post.
enum class TransferKind {
    Main,                 // the new post is his main post (he held one post, or leaves his main post)
    PartTime,             // a part-time post moves to another part-time post
    PartTimeBecomesMain,  // a part-time post moves and the new post becomes his main post
};

qint64 FirstPosting(Database& db, const PostingOrder& order, const Stamp& stamp);
qint64 PartTimePosting(Database& db, const PostingOrder& order, const Stamp& stamp);

// The carry-over a transfer would run, for the warnings before it.
QStringList TransferWarnings(Database& db, const PostingOrder& order, TransferKind kind);
// The employee's days the transfer moves to another line (from the day after the old row's end) and the
// submitted or approved sheets holding them, asked about before it.
ClosedDays TransferClosedDays(Database& db, const PostingOrder& order);
// Refused when the employee no longer holds the form's post, or the new post is taken meanwhile.
// The days it takes off a line are checked under the submissions' lock: refused (ClosedDaysRefused) when a
// closed sheet the consent does not name holds any.
qint64 TransferPost(Database& db, const PostingOrder& order, TransferKind kind, const Stamp& stamp, bool dropsAccepted,
                    const ClosedDaysConsent& consent = {});

// A main-post change: the chosen open holding becomes the main one; pay and attendance follow from the
// old main post. The posting screen carries pay with its three boxes, the leave-post screen with its own.
struct MainPostChange {
    QString staffNo;
    qint64 newMainHolding = 0;
    QDate date;
    bool attendThisMonth = true;
    bool payThisMonth = true;
    bool renewPay = false;  // posting screen only
    CarryOverRules rules = PostingRules();
};
QStringList MainPostChangeWarnings(Database& db, const MainPostChange& change);
ClosedDays MainPostChangeClosedDays(Database& db, const MainPostChange& change);
// The movement is stamped with the clerk and `now`, the server's time the screen read for the action.
void ChangeMainPostWithCarryOver(Database& db, const ClerkUser& clerk, const MainPostChange& change, bool dropsAccepted,
                                 const QDateTime& now, const ClosedDaysConsent& consent = {});

// Leaving one post (frm员工离岗).
struct LeaveOrder {
    QString staffNo;
    QString post;
    QDate date;
    QString reason;
    bool attendThisMonth = true;  // Check1
};
inline const QString kMainPostCannotLeaveMessage = QStringLiteral("主要岗位不能直接离岗，请先确定新的主要岗位！");
// Ends the holding (the post is freed only while it still names him) and his attendance row on the
// post; his roster row stays for the payroll clerk. The main post is left only when it is his last. The
// movement is stamped with the clerk and `now`.
void LeavePost(Database& db, const ClerkUser& clerk, const LeaveOrder& order, const QDateTime& now,
               const ClosedDaysConsent& consent = {});
// The days the leave takes off the post's line, and the closed sheets holding them.
ClosedDays LeaveClosedDays(Database& db, const LeaveOrder& order);
