// Loading and the three saves of the staff record: a new record with its first post (人事新增), the
// edit in place (人事修改) and the department-side change staged for approval (部门修改).
// Each save is one transaction on the connection it is given.
#pragma once

#include "staff/record_catalogue.h"

#include "attendance/ClosedSheets.h"
#include "organisation/StaffNumbers.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "shell/ClerkUser.h"
#include "shell/Passwords.h"  // InitialStaffPassword

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace StaffRecord {

inline const QString kNumberInUse = QStringLiteral("您输入的员工编号已经使用，请输入新的编号");
inline const QString kHrOnlyCategory = QStringLiteral("此类别的员工信息只有人事部可以修改！");
inline const QString kRecordLost = QStringLiteral("数据丢失！");
inline const QString kChangedElsewhere = ChangedByOtherMessage(QStringLiteral("员工档案"));
inline const QString kNoHrRight = QStringLiteral("您无权修改信息。 只有有人事专项权限的人员才能修改");
inline const QString kStagedChangeType = QStringLiteral("档案信息修改");

// The staff record with the employee's bank card (银行卡设置.银行, 卡名, 卡号).
std::optional<SqlRow> LoadRecordById(Database& db, qint64 id);
std::optional<SqlRow> LoadRecordByStaffNo(Database& db, const QString& staffNo);

// Whether the logged-in user may write staff records directly: the super user, or a chosen post
// that holds the '人事' right.
bool UserHasHrRight(Database& db, const ClerkUser& clerk);
// Whether records of the category (by name) may be changed by HR only (员工类别.人事部门修改 = 1).
bool CategoryIsHrOnly(Database& db, const QString& categoryName);

// A new record as the page holds it.
struct NewRecord {
    RecordFields fields;
    QString typedNumber;  // the staff-number box as typed
    // The standing proposal of 自动获取; taken only when the number saved is the one proposed.
    std::optional<StaffNumberProposal> proposal;
    bool noPost = false;  // saved without a post (entered under 未入岗人员)
    QString postCode;     // the chosen vacant post
    // The holding's own start, note and remark (a passed candidate's application); an invalid date
    // starts it on the record's entry date.
    QDate holdingStart;
    QString holdingNote;
    QString holdingRemark;
};

struct StoredRecord {
    qint64 id = 0;
    QString staffNo;  // as stored: the typed number without blanks, or the number taken by rule
    qint64 serial = 0;
};

// The latest departure among the staff records that hold the ID number (compared without blanks);
// nullopt when none has left or the number is empty.
struct FormerEmployee {
    QString staffNo;
    QString name;
    QDate left;  // 离职日期
};
std::optional<FormerEmployee> FormerEmployeeWithIdNumber(Database& db, const QString& idNumber);
// The question asked before a new record takes the ID number of an employee who has left.
QString FormerEmployeeQuestion(const FormerEmployee& former);
// A new record may not take the ID number of an employee still employed.
inline const QString kIdNumberOfStaff = QStringLiteral("身份证编号相同的员工还在公司任职，请核对身份证号");

// 人事新增: the 员工档案 row, its first post (holder, 岗位员工new row, 岗位编号, log row "入岗" dated as the
// entry date) and the rule's counter, all or nothing. Refuses an ID number an employee still employed
// holds (kIdNumberOfStaff); one of a former employee is the caller's question. Throws AppError with the
// user's message. Stamped with the clerk and `now`, the server's time the screen read for the save.
StoredRecord InsertStaffRecord(Database& db, const ClerkUser& clerk, const NewRecord& record, const QDateTime& now);

// 人事修改: writes the page over the loaded row, provided nobody changed the columns it writes since
// it was loaded. Needs the HR right. Stamped with the clerk and `now`. Throws AppError.
// Refused (ClosedDaysRefused, nothing written) when a changed 入职日期 or 离职日期 changes days closed sheets
// hold that the consent does not name.
void UpdateStaffRecord(Database& db, const ClerkUser& clerk, const SqlRow& loaded, const RecordFields& fields, const QDateTime& now,
                       const ClosedDaysConsent& consent = {});

// A department-side change as the page holds it.
struct StagedChange {
    RecordFields fields;
    QString staffNo;     // the loaded record's 工号: the change belongs to that record whatever the box shows
    QString deptCode;    // the department the record was opened from
    QString postCode;    // the post shown; empty when none
    // The record as the page loaded it: the base the approval compares with. Absent: the record as
    // stored when the change is staged.
    std::optional<SqlRow> loaded;
};

// The columns an approved record change may write: those the staged save writes, less 工号 and 岗位编号
// (the key, and the post, which only the post-holding service changes).
std::vector<QString> StagedChangeColumns();
// Those columns of a record as the staged row keeps them (修改前数据), and read back (Null stays Null).
QString StagedBaseText(const SqlRow& record);
QHash<QString, QVariant> StagedBaseValues(const QString& text);
// Whether two stored values of a catalogue column are the same value (the engines return dates and
// numbers in different forms).
bool SameStoredValue(const Column& column, const QVariant& a, const QVariant& b);

// 部门修改: one new unsubmitted row of 员工档案Temp (类型 "档案信息修改") with the base values; returns its ID. Refused when the
// record's stored category, or the category chosen, may be changed by HR only. Throws AppError.
qint64 StageRecordChange(Database& db, const ClerkUser& clerk, const StagedChange& change);

}  // namespace StaffRecord
