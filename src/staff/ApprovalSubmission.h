// Submission of hires, record changes and regularisations to the HR approval flows: the first-step rule
// that starts all three, and the guarded writes of a first submission and of a resubmission after a
// return. Used by the staff browser, the hire entry screen and the approvals.
#pragma once

#include "shell/ApprovalSteps.h"

#include <QDate>
#include <QString>

#include <optional>

class Database;
struct ClerkUser;

// The department a new staged item is stored under (提交部门): the user's own; the super user holds
// none, so his items carry the department of the record they concern.
QString SubmittingDepartment(const ClerkUser& clerk, const QString& recordDept);
// The department whose staged items the user keeps (lists, submits, deletes): his own, or nullopt for
// the super user, who keeps those of every department.
std::optional<QString> KeptSubmitterDepartment(const ClerkUser& clerk);

enum class ApprovalFlow {
    Hire,            // staged hire (员工档案Temp 类型 "员工录用"): flag 部门主管审批L, path 员工录用审批路径
    RecordChange,    // staged record change: flag 部门主管审批X, path 员工信息修改审批路径
    Regularisation,  // 员工档案 on probation: flag 部门主管审批L, path 员工转正审批路径
};

// The tables and the flag of a flow (fixed names, never user input).
QString StepTableOf(ApprovalFlow flow);     // 员工录用审批, 员工档案信息修改审批, 员工转正审批
QString PathTableOf(ApprovalFlow flow);     // 员工录用审批路径, 员工信息修改审批路径, 员工转正审批路径
QString HeadFlagColumnOf(ApprovalFlow flow);  // 部门主管审批L or 部门主管审批X
// The flow of a staged row by its 类型: "员工录用" is a hire, anything else a record change.
ApprovalFlow FlowOfStagedType(const QString& type);

inline const QString kUnknownPostMessage = QStringLiteral("该岗位不存在或没有岗位类别，暂时不能提交");
inline const QString kDefaultPathCategory = QStringLiteral("999");

// The flow's path and step tables: paths keyed by 岗位类别, steps by TempID, a returned step not open.
ApprovalFlowTables TablesOf(ApprovalFlow flow);

// The first approver of an item: 序号 0 for the head post of the submitting department, else the path
// row's own 序号.
using FirstApprovalStep = ApproverStep;

// The first-step rule. Without a post: the lowest step of the '999' path. With a post whose position
// category has the flow's head flag set: the open head post (部门主管 = 1) of the submitter's department,
// as step 0. Otherwise the lowest step of the category's own path (no fall-back to '999').
// Throws AppError with kNoHeadPostMessage, kNoPathMessage or kUnknownPostMessage.
FirstApprovalStep FindFirstApprovalStep(Database& db, ApprovalFlow flow, const QString& itemPost,
                                        const QString& submitterDept);

enum class SubmissionKind { First, Resubmission };

// Submits a staged hire or record change (员工档案Temp.ID) as the database holds it, in one transaction:
// never submitted: the first step is written and 提交时间 stamped; returned (退回管理处 = 1, undecided):
// the item's latest step is opened again (退回 = 0, 退回日期 Null) and 提交时间, 退回管理处 = 0 stamped.
// The item must belong to submitterDept (提交部门; nullopt: any). Anything else, or a change made meanwhile by another
// workstation, throws AppError(kStateChangedMessage) and writes nothing; a refusal of the first-step
// rule throws its message.
SubmissionKind SubmitStagedItem(Database& db, qint64 stagedId, const std::optional<QString>& submitterDept,
                                const QDate& today);

// A regularisation as the probation panel submits it.
struct RegularisationSubmission {
    qint64 recordId = 0;   // 员工档案.ID
    QString evaluation;    // 试用情况
    QDate proposedDate;    // the regularisation date asked for; 转正日期 is written only on agreement
};

// Submits one employee's regularisation inside the caller's transaction. Not submitted or refused
// before: the first step is written, 提交时间, 试用情况 and 拟转正日期 stamped and an earlier decision
// cleared. Returned: the latest step is opened again and 提交时间, 退回管理处 = 0 stamped (the evaluation
// and date are kept). The employee must be on probation, not resigned, not regularised and listed for
// submitterDept (his hire came from it or his post lies in it; nullopt: any, and his post's department
// submits). Throws AppError as SubmitStagedItem.
SubmissionKind SubmitRegularisation(Database& db, const RegularisationSubmission& item,
                                    const std::optional<QString>& submitterDept, const QDate& today);
