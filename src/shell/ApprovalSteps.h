// The flow-neutral core of every approval flow: a path of steps kept per key (a position category, an
// attendance unit, ...), the steps an item passes through, the first step, the next step and the guarded
// stamping of a decision. Each flow describes its tables once, from fixed names.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class Database;

inline const QString kNoHeadPostMessage = QStringLiteral("尚未设置您所在部门谁是主管，暂时不能提交");
inline const QString kNoPathMessage = QStringLiteral("尚未设置审批路径，暂时不能提交");
inline const QString kStateChangedMessage = QStringLiteral("该记录的审批状态已被其他用户改变，请刷新后再试！");

// The tables and columns of one flow. Only fixed identifiers go here, never user input.
struct ApprovalFlowTables {
    QString pathTable;                               // the path rows
    QString pathKey;                                 // which path a row belongs to
    QString pathStepNo = QStringLiteral("序号");
    QString pathDept = QStringLiteral("部门编号");
    QString pathPost = QStringLiteral("岗位编号");
    QString pathCondition;                           // what else a path row in force satisfies, e.g. "终止日期 IS NULL"

    QString stepTable;                               // the steps of the items
    QString stepItem;                                // the item a step belongs to
    QString stepNo = QStringLiteral("序号");
    QString stepDept = QStringLiteral("部门");
    QString stepPost = QStringLiteral("岗位");
    QString approver = QStringLiteral("审批人");
    QString opinion = QStringLiteral("审批意见");
    QString decidedOn = QStringLiteral("审批日期");
    QString agreed = QStringLiteral("同意");
    QString openCondition;                           // what else an open step satisfies, e.g. "退回 = 0"
};

// One approver of an item: the path row's own 序号 (0 for a department head), department and post.
struct ApproverStep {
    int stepNo = 0;
    QString deptCode;
    QString postCode;
};

// The open head post (部门主管 = 1) of a department, held or not; empty when it has none.
QString HeadPostOf(Database& db, const QString& deptCode);

// The path's step with the smallest number, or the smallest above `after`; nullopt when none.
std::optional<ApproverStep> FirstPathStep(Database& db, const ApprovalFlowTables& flow, const QVariant& pathKey);
std::optional<ApproverStep> NextPathStep(Database& db, const ApprovalFlowTables& flow, const QVariant& pathKey,
                                         int after);

// The first approver of an item: with `headFirst`, the head post of the submitting department as step 0
// (AppError kNoHeadPostMessage when it has none); otherwise the path's first step with its real number
// (AppError kNoPathMessage when the path is empty).
ApproverStep FirstStepOfItem(Database& db, const ApprovalFlowTables& flow, const QVariant& pathKey, bool headFirst,
                               const QString& submitterDept);

// Adds the item's step. A unique index clash (someone opened a step meanwhile) reads as
// AppError(kStateChangedMessage).
void InsertApprovalStep(Database& db, const ApprovalFlowTables& flow, const QVariant& itemKey, const ApproverStep& step);

struct ApprovalDecision {
    QString deptCode;   // the approver's chosen post
    QString postCode;
    QString approverName;
    QVariant opinion;   // Null for none
    QDate on;
    bool agreed = false;
};

// Stamps the decision on the step row, provided it is still open (undecided and openCondition) for this
// item and names the approver's post; otherwise AppError(kStateChangedMessage) and nothing written.
// Returns the step's number.
int StampApprovalStep(Database& db, const ApprovalFlowTables& flow, qint64 stepRowId, const QVariant& itemKey,
                      const ApprovalDecision& decision);

// After an agreement on step `decidedStepNo`: opens the path's next step for the item and returns it, or
// nullopt when the path ends there (the caller writes the final marks in the same transaction).
std::optional<ApproverStep> AdvanceApproval(Database& db, const ApprovalFlowTables& flow, const QVariant& itemKey,
                                            const QVariant& pathKey, int decidedStepNo);

// Returning an item to its author and resubmitting it to the same step, for flows whose steps carry a
// return date and reason. A returned step is not open; resubmission empties its return date, so the same
// step is open again for its approver.
struct ApprovalReturnColumns {
    QString returnedOn = QStringLiteral("退回日期");
    QString reason = QStringLiteral("退回原因");
};

// Stamps the return on the step row, provided it is still open for this item and names the approver's
// post; otherwise AppError(kStateChangedMessage) and nothing written. The decision's opinion is the reason.
void ReturnApprovalStep(Database& db, const ApprovalFlowTables& flow, const ApprovalReturnColumns& columns,
                        qint64 stepRowId, const QVariant& itemKey, const ApprovalDecision& decision);

// Opens the item's returned, undecided steps again (their reason stays); returns how many.
int ReopenReturnedSteps(Database& db, const ApprovalFlowTables& flow, const ApprovalReturnColumns& columns,
                        const QVariant& itemKey);
// One step row of an item's trail as stored, with the names of its department and post and the post's
// current holder.
struct ApprovalTrailStep {
    qint64 id = 0;
    int stepNo = 0;
    QString deptCode;
    QString postCode;
    QString deptName;       // empty when the department row is gone
    QString postName;       // empty when the post row is gone
    bool deptGone = false;  // no department row holds the step's code any more
    bool postGone = false;
    QString approver;       // the deciding approver as stored
    bool approverNull = true;
    QString holderName;     // the post's current holder, empty when vacant or gone
    QDate decidedOn;        // invalid while open
    QString opinion;
    QVariant agreed;        // as stored; Null while open
    QDate returnedOn;       // read only with return columns
    QString reason;
    // The approver who decided, else the post's current holder.
    QString decider() const { return approverNull ? holderName : approver; }
};

// The item's step rows by step number, then in the order they were added. With `returns`, also the
// return date and reason of each step.
std::vector<ApprovalTrailStep> ReadApprovalTrail(Database& db, const ApprovalFlowTables& flow, const QVariant& itemKey,
                                                 const ApprovalReturnColumns* returns = nullptr);

// The open head post of a department provided its holder has a staff record; empty otherwise. For flows
// whose head step needs a person to decide it.
QString HeldHeadPostOf(Database& db, const QString& deptCode);
