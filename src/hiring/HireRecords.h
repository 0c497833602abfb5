// Staged hires (员工档案Temp, 类型 "员工录用"): the earlier-employment check, the first save with its
// provisional number and post reservation, later saves of a staged hire or of a staged record change,
// the lock of a submitted item, the posts a hire may take, and the four staged sub-record tables.
#pragma once

#include "platform/Database.h"
#include "platform/Revision.h"
#include "staff/SubRecords.h"
#include "staff/record_catalogue.h"
#include "staff/record_lists.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ClerkUser;

namespace Hiring {

inline const QString kHireType = QStringLiteral("员工录用");
inline const QString kNumberPlaceholder = QStringLiteral("<保存时自动生成>");
inline const QString kStillEmployed = QStringLiteral("身份证编号相同的员工还在公司任职，请核对身份证号");
inline const QString kPostTaken = QStringLiteral("岗位%1已被占用或已为其他录用人员预留，请重新选择岗位！");
inline const QString kItemLocked = QStringLiteral("该记录已提交审批，审批结束或退回修改前不能修改！");
inline const QString kItemLost = QStringLiteral("该记录已不存在，请刷新后再试！");
inline const QString kItemChangedElsewhere = ChangedByOtherMessage(QStringLiteral("记录"));

// "LS-" and the staged row's ID in at least six digits.
QString ProvisionalNumber(qint64 stagedId);

// What the staff records hold of a person with the identity number.
struct EarlierEmployment {
    enum class Kind { None, Former, Employed };
    Kind kind = Kind::None;
    // The first former employment found (Former only).
    QString name;
    QString entryDate;  // texts as shown
    QString leftDate;
    QString reason;
    QString category;
};
// 身份证核对: Employed when any staff record with the number has not left; otherwise the latest former
// employment, or None.
EarlierEmployment FindEarlierEmployment(Database& db, const QString& idNumber);

// What a save of the hire screen stores.
struct HireValues {
    StaffRecord::RecordFields fields;  // the page, by column
    QString postCode;                  // the chosen post; empty for none
};

struct SavedHire {
    qint64 id = 0;
    QString number;  // the provisional number
    SqlRow stored;   // the row as stored: the base of the next save
};

// First save, one transaction: the row (类型 "员工录用", 部门 = deptName or Null, 提交部门, operator and
// `now`, the server's time the screen read for the save), its provisional number and the reservation of
// the chosen post, which must be open, vacant and reserved by nobody. Refused for a person still employed.
// Throws AppError.
SavedHire InsertStagedHire(Database& db, const ClerkUser& clerk, const HireValues& values, const QString& deptName, const QString& submitterDept,
                           const QDateTime& now);

// A later save of the staged item `loaded` (its row as read), one transaction, guarded by its state
// (never submitted, or returned) and by the values read: the columns it writes must still hold them
// (kItemChangedElsewhere). A hire releases its reservation and takes the chosen post again; a record
// change keeps its 类型, 工号, 部门 and 岗位编号 and touches no post. Throws AppError (kItemLocked,
// kItemLost, kItemChangedElsewhere, the post's refusal). Stamped with the operator and `now`. Returns the
// row as stored.
SqlRow UpdateStagedItem(Database& db, const ClerkUser& clerk, const SqlRow& loaded, const HireValues& values, const QDateTime& now);

std::optional<SqlRow> LoadStagedItem(Database& db, qint64 stagedId);
bool IsHire(const SqlRow& staged);
// Submitted and neither returned nor ... still open to approvers, or decided: nothing of it may change.
bool IsLocked(const SqlRow& staged);
bool IsLocked(Database& db, qint64 stagedId);

// The department code whose posts a staged item offers: a hire's post's department (else the department
// named in 部门), a record change's 部门.
QString DepartmentCodeOf(Database& db, const SqlRow& staged);
// Posts a hire may take in the department: open, vacant, unreserved posts with a position category, and
// those reserved under the hire's own provisional number (empty for a new hire), own ones first.
std::vector<StaffRecord::PostItem> HirePostsOf(Database& db, const QString& deptCode, const QString& provisional);

// The staged sub-record tables, owned by TempID.
const SubRecords::Table& StagedRelationsTable();    // 社会关系new_temp
const SubRecords::Table& StagedEducationTable();    // 教育经历new_Temp
const SubRecords::Table& StagedWorkHistoryTable();  // 工作经历new_Temp
const SubRecords::Table& StagedLicencesTable();     // 操作证New_temp

// The rows of a staged list in the grid's layout: the cells of columns 1 on, the ID last.
enum class StagedList { Relations, Education, WorkHistory, Licences };
std::vector<QStringList> StagedListRows(Database& db, StagedList list, qint64 tempId);

}  // namespace Hiring
