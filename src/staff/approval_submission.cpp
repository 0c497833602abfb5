/*
 * Starts or restarts the approval of a staged item or of a regularisation. A submission locks the
 * item's row, tells from its dates and return flag whether it is new or was returned, and then
 * either inserts a first step or opens the returned step again. The flow chosen at the start
 * decides which step and path tables the shared helpers address. Each UPDATE repeats in its WHERE
 * the state that was read and must change exactly one row; the commit comes last.
 */
#include "staff/ApprovalSubmission.h"

#include "platform/Database.h"
#include "shell/ClerkUser.h"

namespace {

// Zero changed rows means the state named in the statement's WHERE no longer holds. The throw
// leaves the submission before its commit.
void requireOneRow(int changed)
{
    if (changed != 1)
        throw AppError(kStateChangedMessage);
}

// Opens the item's returned step again: the one step of the item still undecided.
void reopenReturnedStep(Database& db, ApprovalFlow flow, qint64 itemId)
{
    // 审批日期 IS NULL leaves the steps already decided alone, so approval goes on from the step that
    // returned the item and not from the start of its path.
    QString reopen;
    switch (flow) {
    case ApprovalFlow::Hire:
        reopen = QStringLiteral("UPDATE 员工录用审批 SET 退回 = 0, 退回日期 = NULL WHERE TempID = ? AND 审批日期 IS NULL AND 退回 = 1");
        break;
    case ApprovalFlow::RecordChange:
        reopen = QStringLiteral("UPDATE 员工档案信息修改审批 SET 退回 = 0, 退回日期 = NULL "
                                "WHERE TempID = ? AND 审批日期 IS NULL AND 退回 = 1");
        break;
    case ApprovalFlow::Regularisation:
        reopen = QStringLiteral("UPDATE 员工转正审批 SET 退回 = 0, 退回日期 = NULL WHERE TempID = ? AND 审批日期 IS NULL AND 退回 = 1");
        break;
    }
    requireOneRow(db.exec(reopen, {itemId}));
}

} // namespace

QString SubmittingDepartment(const ClerkUser& clerk, const QString& recordDept)
{
    return clerk.superUser ? recordDept : clerk.deptCode;
}

// No value means no limit: the submit functions then skip the department comparison. An empty
// deptCode is still a value and still limits.
std::optional<QString> KeptSubmitterDepartment(const ClerkUser& clerk)
{
    if (clerk.superUser)
        return std::nullopt;
    return clerk.deptCode;
}

QString StepTableOf(ApprovalFlow flow)
{
    switch (flow) {
    case ApprovalFlow::Hire: return QStringLiteral("员工录用审批");
    case ApprovalFlow::RecordChange: return QStringLiteral("员工档案信息修改审批");
    case ApprovalFlow::Regularisation: return QStringLiteral("员工转正审批");
    }
    return {};
}

QString PathTableOf(ApprovalFlow flow)
{
    switch (flow) {
    case ApprovalFlow::Hire: return QStringLiteral("员工录用审批路径");
    case ApprovalFlow::RecordChange: return QStringLiteral("员工信息修改审批路径");
    case ApprovalFlow::Regularisation: return QStringLiteral("员工转正审批路径");
    }
    return {};
}

QString HeadFlagColumnOf(ApprovalFlow flow)
{
    return flow == ApprovalFlow::RecordChange ? QStringLiteral("部门主管审批X") : QStringLiteral("部门主管审批L");
}

ApprovalFlowTables TablesOf(ApprovalFlow flow)
{
    ApprovalFlowTables t;
    t.pathTable = PathTableOf(flow);
    t.pathKey = QStringLiteral("岗位类别");
    t.stepTable = StepTableOf(flow);
    // TempID holds the 员工档案Temp ID for hires and record changes, but the 员工档案 ID for a
    // regularisation, which has no staged row.
    t.stepItem = QStringLiteral("TempID");
    t.openCondition = QStringLiteral("退回 = 0");
    return t;
}

ApprovalFlow FlowOfStagedType(const QString& type)
{
    return type == QStringLiteral("员工录用") ? ApprovalFlow::Hire : ApprovalFlow::RecordChange;
}

// Chooses one of three routes: an item without a post takes the default category's path, a post
// whose category has the head flag at 0 takes that category's path, and any other goes by the
// submitter's department with no category given.
FirstApprovalStep FindFirstApprovalStep(Database& db, ApprovalFlow flow, const QString& itemPost,
                                        const QString& submitterDept)
{
    if (itemPost.trimmed().isEmpty())
        return FirstStepOfItem(db, TablesOf(flow), kDefaultPathCategory, false, {});

    // Record changes read the category's 部门主管审批X, hires and regularisations its 部门主管审批L.
    const std::optional<SqlRow> post =
        db.row(flow == ApprovalFlow::RecordChange
                   ? QStringLiteral("SELECT P.岗位类别代号, G.部门主管审批X AS 主管审批 FROM 岗位信息new P "
                                    "INNER JOIN 岗位类别 G ON P.岗位类别代号 = G.岗位类别编号 WHERE P.岗位代号 = ?")
                   : QStringLiteral("SELECT P.岗位类别代号, G.部门主管审批L AS 主管审批 FROM 岗位信息new P "
                                    "INNER JOIN 岗位类别 G ON P.岗位类别代号 = G.岗位类别编号 WHERE P.岗位代号 = ?"),
               {itemPost});
    // The inner join also yields no row for a post whose category is missing from 岗位类别, so that
    // case is refused here too.
    if (!post)
        throw AppError(kUnknownPostMessage);

    if (post->integer(u"主管审批") == 0)
        return FirstStepOfItem(db, TablesOf(flow), post->text(u"岗位类别代号"), false, {});

    return FirstStepOfItem(db, TablesOf(flow), {}, true, submitterDept);
}

SubmissionKind SubmitStagedItem(Database& db, qint64 stagedId, const std::optional<QString>& keptDept, const QDate& today)
{
    Transaction t(db);
    const std::optional<SqlRow> item =
        db.row(QStringLiteral("SELECT 类型, 岗位编号, 提交部门, 提交时间, 审批日期, 退回管理处 FROM 员工档案Temp WHERE ID = ?") +
                   db.forUpdate(),
               {stagedId});
    if (!item || (keptDept && item->text(u"提交部门") != *keptDept))
        throw AppError(kStateChangedMessage);
    const QString submitterDept = item->text(u"提交部门");
    const ApprovalFlow flow = FlowOfStagedType(item->text(u"类型"));

    if (item->isNull(u"提交时间")) {
        // The step is found before anything is written, so an unknown post stops the submission
        // with the item still unsubmitted.
        const FirstApprovalStep step = FindFirstApprovalStep(db, flow, item->text(u"岗位编号"), submitterDept);
        requireOneRow(db.exec(QStringLiteral("UPDATE 员工档案Temp SET 提交时间 = ? WHERE ID = ? AND 提交时间 IS NULL"),
                              {today, stagedId}));
        InsertApprovalStep(db, TablesOf(flow), stagedId, step);
        t.commit();
        return SubmissionKind::First;
    }
    // Returned and still undecided: the submission date is renewed and the existing step opened,
    // with no new step inserted.
    if (item->isNull(u"审批日期") && item->integer(u"退回管理处") == 1) {
        requireOneRow(db.exec(QStringLiteral("UPDATE 员工档案Temp SET 提交时间 = ?, 退回管理处 = 0 WHERE ID = ? "
                                             "AND 提交时间 IS NOT NULL AND 审批日期 IS NULL AND 退回管理处 = 1"),
                              {today, stagedId}));
        reopenReturnedStep(db, flow, stagedId);
        t.commit();
        return SubmissionKind::Resubmission;
    }
    throw AppError(kStateChangedMessage);
}

SubmissionKind SubmitRegularisation(Database& db, const RegularisationSubmission& item,
                                    const std::optional<QString>& keptDept, const QDate& today)
{
    Transaction t(db);
    // Listed for the department: the hire came from it or the main post lies in it.
    const QString listed = QStringLiteral(
        " AND 试用期 = 1 AND 试用期截止日期 IS NOT NULL AND 转正日期 IS NULL AND 离职日期 IS NULL"
        " AND (? = 1 OR 提交部门 = ? OR 岗位编号 IN (SELECT 岗位代号 FROM 岗位信息new WHERE 职能部门代号 = ?))");
    // Without a kept department the empty text only fills the placeholders; the first parameter is
    // then 1 and makes the whole bracket true.
    const QString kept = keptDept.value_or(QString());
    const std::optional<SqlRow> staff =
        db.row(QStringLiteral("SELECT 岗位编号, 提交时间, 审批日期, 审批结果, 退回管理处 FROM 员工档案 WHERE ID = ?") + listed +
                   db.forUpdate(),
               {item.recordId, keptDept ? 0 : 1, kept, kept});
    if (!staff)
        throw AppError(kStateChangedMessage);
    // Without a department of his own, the submitter stands for the employee's post's department.
    const QString submitterDept =
        keptDept ? kept
                 : TextOf(db.scalar(QStringLiteral("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"),
                                    {staff->text(u"岗位编号")}));

    const bool returned = !staff->isNull(u"提交时间") && staff->isNull(u"审批日期") && staff->integer(u"退回管理处") == 1;
    if (returned) {
        requireOneRow(db.exec(QStringLiteral("UPDATE 员工档案 SET 提交时间 = ?, 退回管理处 = 0 WHERE ID = ? "
                                             "AND 提交时间 IS NOT NULL AND 审批日期 IS NULL AND 退回管理处 = 1"),
                              {today, item.recordId}));
        reopenReturnedStep(db, ApprovalFlow::Regularisation, item.recordId);
        t.commit();
        return SubmissionKind::Resubmission;
    }

    // Open means never submitted, or decided with a result other than 1. A decision dated 10 May
    // with 审批结果 0 may be submitted anew, with 1 it may not, and a submission still awaiting its
    // decision is refused.
    const bool open = staff->isNull(u"提交时间") || (!staff->isNull(u"审批日期") && staff->integer(u"审批结果") != 1);
    if (!open)
        throw AppError(kStateChangedMessage);
    const FirstApprovalStep step =
        FindFirstApprovalStep(db, ApprovalFlow::Regularisation, staff->text(u"岗位编号"), submitterDept);
    // Clearing the old decision makes a refused item pending again; left in place, 审批日期 would keep
    // it reading as decided. COALESCE lets a decision without a result count as not approved,
    // since NULL <> 1 would not match in SQL.
    requireOneRow(db.exec(QStringLiteral("UPDATE 员工档案 SET 提交时间 = ?, 试用情况 = ?, 拟转正日期 = ?, "
                                         "审批日期 = NULL, 审批结果 = NULL, 退回管理处 = 0 WHERE ID = ? "
                                         "AND (提交时间 IS NULL OR (审批日期 IS NOT NULL AND COALESCE(审批结果, 0) <> 1))"),
                          {today, item.evaluation, item.proposedDate, item.recordId}));
    InsertApprovalStep(db, TablesOf(ApprovalFlow::Regularisation), item.recordId, step);
    t.commit();
    return SubmissionKind::First;
}
