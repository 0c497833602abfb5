// Keeping the staff-number rules: rules with their composition and serial mask, their detail rows (the
// department and position-category codes used in numbers) and the employee categories tied to them.
// The serial counters are never written here; only taking a number moves them (StaffNumbers.h).
#pragma once

#include "organisation/OrgCommon.h"
#include "platform/Revision.h"

#include <QString>

#include <vector>

class Database;

struct StaffNumberRule {
    qint64 id = 0;
    QString categoryCode;   // 类别码: the rule's key and the category part of its numbers
    QString name;           // 编码类别名称
    int composition = 0;    // 编码规则 0..6
    QString mask = QStringLiteral("0000");  // 流水号位数
    qint64 revision = 0;    // 修订号 as read; a save refuses a rule changed since
};

// By category code.
std::vector<StaffNumberRule> StaffNumberRules(Database& db);

inline const QString kStaffNumberDetailsChangedMessage = ChangedByOtherMessage(QStringLiteral("编码规则明细"));

// The refusal of a category code holding anything but digits.
inline const QString kCategoryCodeDigitsOnly = QStringLiteral("类别代码只能输入数字!");

// Adds a rule; refuses an empty category code, one with other characters than digits or one another rule
// has, a missing name and a mask that is not made of zeros. A rule of composition 0 or 1 gets its single detail row. Returns the rule's ID.
qint64 AddStaffNumberRule(Database& db, const StaffNumberRule& rule);
// Saves composition and mask of a rule (name and code stay); throws when it was deleted or changed since
// it was read at revision. Returns the rule's new revision.
qint64 SaveStaffNumberRule(Database& db, qint64 id, qint64 revision, int composition, const QString& mask);
// Changes a rule's composition in one transaction; its detail rows stay. Compositions 0 and 1 then get
// their single detail row. Refuses a rule changed since rule.revision; returns the new revision.
qint64 ChangeStaffNumberComposition(Database& db, const StaffNumberRule& rule, int composition);
// Deletes the rule (by its ID) with its detail rows, and unties its categories, in one transaction.
void DeleteStaffNumberRule(Database& db, qint64 id);
// The single detail row of compositions 0 and 1, made when it is missing.
void EnsureSingleDetailRow(Database& db, const QString& categoryCode);

// A detail row as the rule screen shows it.
struct StaffNumberDetail {
    qint64 id = 0;            // 0: not stored yet
    QString dept;             // 部门编号
    QString deptNumberCode;   // 部门代码
    QString postCategory;     // 岗位类别
    QString postNumberCode;   // 岗位代码
};
// ChangeStaffNumberComposition, and the detail rows the screen listed (`listed`; rows not stored yet play
// no part) go, counters and all. Only what was listed: a row another workstation added since, or whose
// coded parts it changed, makes the change refuse with kStaffNumberDetailsChangedMessage, nothing written.
qint64 ChangeStaffNumberCompositionDeletingDetails(Database& db, const StaffNumberRule& rule, int composition,
                                                   const std::vector<StaffNumberDetail>& listed);
// The rule's detail rows, by department and position category.
std::vector<StaffNumberDetail> StaffNumberDetails(Database& db, const QString& categoryCode);
// The message when a detail row lacks what the composition needs; empty when it is complete.
QString MissingDetailParts(int composition, const StaffNumberDetail& detail);
// Stores a detail row as typed over `opened`, the row as the screen read it (id 0: a new row), of the rule
// as the screen read it (its ID, category code and revision). Refuses incomplete rows, a second row for the
// same department, position category or pair, a rule changed or deleted since it was read and a row whose
// coded parts another workstation changed or deleted since; its counters may have moved meanwhile (taking
// numbers does not touch what is typed here). Returns the row's ID.
qint64 SaveStaffNumberDetail(Database& db, const StaffNumberRule& rule, const StaffNumberDetail& opened,
                             const StaffNumberDetail& typed);
// Deletes the detail row the screen read as `opened`; refuses as the save does.
void DeleteStaffNumberDetail(Database& db, const StaffNumberRule& rule, const StaffNumberDetail& opened);

// Employee categories without a rule, and those of a rule; by code.
std::vector<CodeName> CategoriesWithoutRule(Database& db);
std::vector<CodeName> CategoriesOfRule(Database& db, const QString& categoryCode);
// Ties a category that has no rule yet to the rule as the screen read it; refuses one another rule took
// meanwhile and a rule changed or deleted since it was read.
void AssignCategoryToRule(Database& db, const QString& employeeCategory, const StaffNumberRule& rule);
// Unties a category listed under the rule as the screen read it; refuses a rule changed or deleted since and
// a category no longer tied to it.
void DetachCategoryFromRule(Database& db, const QString& employeeCategory, const StaffNumberRule& rule);
