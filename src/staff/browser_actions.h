// The staff browser's writing actions on an employee: deletion of a record that never held a post,
// resignation and its revocation, and the ending of attendance and payroll memberships. Each is one
// transaction, checks the user's rights itself and changes nothing when another workstation changed
// the employee first.
#pragma once

#include "attendance/ClosedSheets.h"

#include "platform/Revision.h"
#include "staff/StaffBrowserLink.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class Database;

// Who acts, with what right.
struct BrowserActor {
    BrowserRights rights = BrowserRights::Department;
    QString deptCode;                 // CurrentDeptCode
    std::vector<QString> deptBranch;  // the department and those below it in the tree
    QString staffNo;                  // the clerk's staff number, stamped on the movements the action logs

    bool ownsDepartment(const QString& code) const;
};

inline const QString kPlacedCannotDeleteMessage = QStringLiteral("员工已入岗，不能删除数据！");

// Whether the employee ever held a post (any row of 岗位员工new, open or left).
bool EverHeldPost(Database& db, const QString& staffNo);
// Deletes the record and its social relations, education, work history and photo (licences, rewards
// and punishments, contracts and pay rows stay). HR only; refused with kPlacedCannotDeleteMessage when
// the employee ever held a post.
// `shown` is the row as the browser showed it when 删除 was chosen: under the record's lock every shown
// column (number, name, dates, category, contract, personal columns, leaving, post) is read again, and the
// delete is refused with kStaffRecordChangedMessage, nothing deleted, when any reads otherwise. `today`
// is the server's date the screen read for the action (the contract column's status depends on it).
inline const QString kStaffRecordChangedMessage = ChangedByOtherMessage(QStringLiteral("员工档案"));
void DeleteStaffRecord(Database& db, const StaffRowRef& shown, const BrowserActor& actor, const QDate& today);

struct ResignationRequest {
    qint64 recordId = 0;
    QString rowPost;         // the post of the staff-list row; empty for the lists of the two groups
    QDate date;              // 离职日期
    QString category;        // 离职类别, required
    QString explanation;     // 离职原因; empty stores Null
    bool attendThisMonth = true;  // 当月仍考勤: memberships end on the month's last day, else the previous month's
    bool payThisMonth = true;     // 当月仍发放工资
};

inline const QString kResignCategoryMessage = QStringLiteral("请选择离职类型！");
inline const QString kResignDateMessage = QStringLiteral("离职日期不能早于员工的入职日期或入岗日期！");
inline const QString kAlreadyResignedMessage = QStringLiteral("该员工已经离职，请刷新后再试！");
inline const QString kNotYourStaffMessage = QStringLiteral("不属于您的部门，无法处理该员工！");

// Records a resignation: every open holding ends on the date with its movement-log row, the posts
// naming him are freed, the record is marked, his approved contracts in force end, and the attendance
// and payroll memberships of the row's post and of every post ended end too.
// The days it takes off his lines are checked under the submissions' lock: refused (ClosedDaysRefused)
// when a closed sheet the consent does not name holds any.
// The movements are stamped with the actor and `now`, the server's time the screen read for the action.
void RecordResignation(Database& db, const ResignationRequest& request, const BrowserActor& actor, const QDateTime& now,
                       const ClosedDaysConsent& consent = {});
// The employee's days the resignation ends (after the earlier of 离职日期 and the memberships' end) and
// the submitted or approved sheets holding them, asked about before it.
ClosedDays ResignationClosedDays(Database& db, const QString& staffNo, const ResignationRequest& request);

// Clears 离职日期, 离职类别 and 离职原因; nothing ended by the resignation is reopened. Refused with
// "【name】还没有离职不能撤销！" when the record has no resignation with a category.
// `shown` is the row of the resigned list the revocation was chosen on, read as a list draws it on `today`:
// refused with kStaffRecordChangedMessage, nothing written, when the record reads otherwise now (another
// workstation revoked and recorded another resignation, or changed the record, since).
// The days it gives back (after 离职日期, where his rows still cover them) are checked as the resignation's:
// refused (ClosedDaysRefused) when a closed sheet the consent does not name holds any; refused with
// kStaffRecordChangedMessage when 离职日期, read again under the record's lock, is no longer the one those
// days were checked from.
void RevokeResignation(Database& db, qint64 recordId, const QString& shownName, const BrowserActor& actor,
                       const StaffRowRef* shown = nullptr, const QDate& today = {}, const ClosedDaysConsent& consent = {});
