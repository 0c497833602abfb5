// The approval paths the HR flows, the contract flow and the resignation settings read: their steps,
// kept numbered 1..n without gaps in path order, and the named paths with their employee categories.
// Every write that touches more than one row runs in one transaction.
#pragma once

#include "platform/Revision.h"
#include "staff/ApprovalSubmission.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

// Which step table a path's steps live in.
enum class StepTable {
    RecordChange,    // 员工信息修改审批路径, path = a position category code ('999': staff without a post)
    Regularisation,  // 员工转正审批路径
    Hire,            // 员工录用审批路径
    Contract,        // 员工合同信息审批路径, path = 审批路径代号
    Resignation,     // 员工离职审批路径, path = the header's ID (路径设置ID) as text
};

StepTable StepTableOfFlow(ApprovalFlow flow);

inline const QString kNoPostCategoryText = QStringLiteral("999 不确定岗位");
inline const QString kPathChangedMessage = ChangedByOtherMessage(QStringLiteral("审批路径"));
inline const QString kStepChangedMessage = ChangedByOtherMessage(QStringLiteral("审批环节"));
inline const QString kApproverGoneMessage = QStringLiteral("所选部门或岗位已不存在或已终止，请重新选择！");

// One step of a path as the lists show it. A step whose department or post is missing or ended is
// listed all the same, flagged, so that it can be changed or deleted.
struct PathStep {
    qint64 id = 0;
    int number = 0;
    QString deptCode;
    QString deptName;
    QString postCode;
    QString postName;
    QString holderName;     // empty for a vacant or reserved post
    bool reserved = false;  // held for a pending hire
    bool deptMissing = false;
    bool postMissing = false;
    bool ended = false;     // the step itself (named paths only)
    bool approverGone() const { return deptMissing || postMissing; }
};

// The path's steps in step order; currentOnly leaves out ended steps.
std::vector<PathStep> LoadPathSteps(Database& db, StepTable table, const QString& path, bool currentOnly);
// How many of the steps name a department or post that is missing or ended.
int CountGoneApprovers(const std::vector<PathStep>& steps);

// The number a new step gets: the highest number of the path's current steps plus one.
int NextStepNumber(Database& db, StepTable table, const QString& path);
// Appends a step naming an open post of an open department (else kApproverGoneMessage); returns its ID.
qint64 AppendPathStep(Database& db, StepTable table, const QString& path, const QString& dept, const QString& post,
                      const QDate& today);
// Changes the approver of a current step of the path; its number stays. `opened` is the step as the list
// showed it: refused with kStepChangedMessage, nothing written, when its approver changed since.
void ChangePathStep(Database& db, StepTable table, const QString& path, const PathStep& opened, const QString& dept,
                    const QString& post, const QDate& today);
// Deletes a step and numbers the path's current steps 1..n again. `opened` is the step as the list showed
// it: refused with kStepChangedMessage, nothing deleted, when its approver changed since.
void DeletePathStep(Database& db, StepTable table, const QString& path, const PathStep& opened);
// Swaps a current step with its neighbour above (up) or below, which must be the step the screen showed
// there (neighbourId); otherwise kPathChangedMessage and nothing is written. Numbers become 1..n.
void MovePathStep(Database& db, StepTable table, const QString& path, qint64 stepId, qint64 neighbourId, bool up);

// Items of a position category whose approval is under way (an undecided step row): their next
// approver follows the path as it will be.
int PendingItemsOfCategory(Database& db, ApprovalFlow flow, const QString& category);

// ---- Named paths (contract and resignation)

enum class NamedPathKind { Contract, Resignation };

struct NamedPath {
    qint64 id = 0;
    QString code;          // 审批路径代号
    QString name;          // 审批路径名称
    QString categoryCode;  // 员工类别代号 (resignation)
    QString categoryName;  // 类别名称 (resignation)
    bool singleLevel = false;  // 单级流转
    QDate start;
    QDate end;             // set: ended
    QString remark;
};

// Contract paths by code length and code, ended ones only with withEnded; resignation paths in force
// by category.
std::vector<NamedPath> LoadNamedPaths(Database& db, NamedPathKind kind, bool withEnded);
std::optional<NamedPath> LoadNamedPath(Database& db, NamedPathKind kind, qint64 id);
// Adds a path; a contract code must be new, a resignation path needs a category and code no path in
// force has. Returns its ID.
qint64 AddNamedPath(Database& db, NamedPathKind kind, const NamedPath& path, const QDate& today);
// A contract path keeps its code; a resignation path is rewritten whole, with the same checks as adding.
// `opened` is the path as the screen showed it (its id is the row written); refused with
// kPathChangedMessage, nothing written, when the stored path differs from it.
void UpdateNamedPath(Database& db, NamedPathKind kind, const NamedPath& opened, const NamedPath& path, const QDate& today);
// Whether any step (current or ended) belongs to the path.
bool NamedPathHasSteps(Database& db, NamedPathKind kind, qint64 id);
// Refused while the path has steps; a contract path's category links go with it.
void DeleteNamedPath(Database& db, NamedPathKind kind, qint64 id);
// What a named path's steps are stored under.
QString StepKeyOf(NamedPathKind kind, const NamedPath& path);
StepTable StepTableOfKind(NamedPathKind kind);

// ---- Employee categories of contract paths

struct CategoryLink {
    QString categoryCode;
    QString categoryText;  // "code name"
    QString pathCode;      // empty: not linked
};
// Every employee category (by code length, code) with the contract path it is linked to.
std::vector<CategoryLink> ContractCategoryLinks(Database& db);
// Makes the path's categories exactly `chosen`. A chosen category linked to another path refuses the
// whole change, naming every such category; nothing is written then. `listed` is the path's categories
// as the panel listed them: refused with kPathCategoriesChangedMessage, nothing written, when they changed since.
void SetContractPathCategories(Database& db, const QString& pathCode, const QStringList& chosen, const QStringList& listed);
inline const QString kPathCategoriesChangedMessage = ChangedByOtherMessage(QStringLiteral("审批路径的员工类别"));
