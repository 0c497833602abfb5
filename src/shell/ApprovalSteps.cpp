/*
 * Carries an item through its approval by building SQL from the table and column names of an
 * ApprovalFlowTables. FirstStepOfItem picks the first approver and InsertApprovalStep opens the
 * step; StampApprovalStep then records the decision and returns the step number from which
 * AdvanceApproval finds the next. State is checked in the WHERE clause of the writing statement
 * itself, and a row count other than 1 there means that someone else was faster. No function here
 * opens a transaction, so a caller that stamps and advances must wrap both in one.
 */
#include "shell/ApprovalSteps.h"

#include "platform/Database.h"

namespace {

// Shared by the first-step and next-step lookups; without `after` the search starts at the
// beginning of the path. Step numbers may have gaps: on a path of 10, 20 and 30, `after` 10 finds
// 20.
std::optional<ApproverStep> pathStep(Database& db, const ApprovalFlowTables& f, const QVariant& key,
                                     std::optional<int> after)
{
    // The aliases let the code below read the row whatever the flow calls its columns.
    QString sql = QStringLiteral("SELECT %1 AS step_no, %2 AS dept, %3 AS post FROM %4 WHERE %5 = ?")
                      .arg(f.pathStepNo, f.pathDept, f.pathPost, f.pathTable, f.pathKey);
    SqlParams params{key};
    // The condition is joined in as raw SQL, so one containing OR needs its own brackets to stay
    // within the AND chain.
    if (!f.pathCondition.isEmpty())
        sql += QStringLiteral(" AND ") + f.pathCondition;
    if (after) {
        sql += QStringLiteral(" AND %1 > ?").arg(f.pathStepNo);
        params << *after;
    }
    // The order together with the limit picks the smallest remaining number.
    const std::optional<SqlRow> r = db.row(sql + QStringLiteral(" ORDER BY %1").arg(f.pathStepNo) + db.limit(1), params);
    if (!r)
        return std::nullopt;
    return ApproverStep{static_cast<int>(r->integer(u"step_no")), r->text(u"dept"), r->text(u"post")};
}

} // namespace

QString HeadPostOf(Database& db, const QString& deptCode)
{
    // Should a department have several open head posts, the lowest post code wins, so repeated
    // calls agree.
    return TextOf(db.scalar(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE 部门主管 = 1 AND 职能部门代号 = ? "
                                           "AND 终止日期 IS NULL ORDER BY 岗位代号") +
                                db.limit(1),
                            {deptCode}));
}

std::optional<ApproverStep> FirstPathStep(Database& db, const ApprovalFlowTables& flow, const QVariant& pathKey)
{
    return pathStep(db, flow, pathKey, std::nullopt);
}

std::optional<ApproverStep> NextPathStep(Database& db, const ApprovalFlowTables& flow, const QVariant& pathKey,
                                         int after)
{
    return pathStep(db, flow, pathKey, after);
}

ApproverStep FirstStepOfItem(Database& db, const ApprovalFlowTables& flow, const QVariant& pathKey, bool headFirst,
                               const QString& submitterDept)
{
    // In this branch the path is not read, so an empty path raises no error here; it shows only
    // when AdvanceApproval finds no next step.
    if (headFirst) {
        const QString head = HeadPostOf(db, submitterDept);
        if (head.isEmpty())
            throw AppError(kNoHeadPostMessage);
        // Step 0 makes the later search for a number above 0 start at the beginning of the path,
        // which requires path steps to be numbered from 1 up.
        return {0, submitterDept, head};
    }
    // The path row's own number, so that the next step is the one above it.
    if (const std::optional<ApproverStep> first = FirstPathStep(db, flow, pathKey))
        return *first;
    throw AppError(kNoPathMessage);
}

void InsertApprovalStep(Database& db, const ApprovalFlowTables& flow, const QVariant& itemKey, const ApproverStep& step)
{
    try {
        db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                    .arg(flow.stepTable, flow.stepItem, flow.stepNo, flow.stepDept, flow.stepPost),
                {itemKey, step.stepNo, step.deptCode, step.postCode});
    } catch (const DbError& e) {
        // Only a clash with a unique index becomes the "state changed" message; other database
        // errors pass through unchanged.
        if (e.isUniqueViolation())
            throw AppError(kStateChangedMessage);
        throw;
    }
}

int StampApprovalStep(Database& db, const ApprovalFlowTables& flow, qint64 stepRowId, const QVariant& itemKey,
                      const ApprovalDecision& decision)
{
    // The test for an open step and the write are one statement. When two people decide the same
    // step, the second finds the decision date filled and changes no row. The item, department and
    // post are matched too, so a row ID alone is not enough to stamp a step.
    QString sql = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE ID = ? AND %6 = ? AND %7 = ? "
                                 "AND %8 = ? AND %4 IS NULL")
                      .arg(flow.stepTable, flow.approver, flow.opinion, flow.decidedOn, flow.agreed, flow.stepItem,
                           flow.stepDept, flow.stepPost);
    if (!flow.openCondition.isEmpty())
        sql += QStringLiteral(" AND ") + flow.openCondition;
    // The values follow the question marks: first the four that are set, then those of the WHERE
    // clause.
    const int changed = db.exec(sql, {decision.approverName, decision.opinion, decision.on, decision.agreed ? 1 : 0,
                                      stepRowId, itemKey, decision.deptCode, decision.postCode});
    if (changed != 1)
        throw AppError(kStateChangedMessage);
    // The caller knows only the row ID, while AdvanceApproval needs the step number, so it is read
    // from the stamped row.
    return static_cast<int>(IntegerOf(
        db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(flow.stepNo, flow.stepTable), {stepRowId})));
}

std::optional<ApproverStep> AdvanceApproval(Database& db, const ApprovalFlowTables& flow, const QVariant& itemKey,
                                            const QVariant& pathKey, int decidedStepNo)
{
    // The path is read as it stands now, not as it was at submission. If step 2 of 1, 2, 3 is
    // removed while step 1 is open, the item goes from 1 straight to 3.
    const std::optional<ApproverStep> next = NextPathStep(db, flow, pathKey, decidedStepNo);
    if (next)
        InsertApprovalStep(db, flow, itemKey, *next);
    return next;
}

void ReturnApprovalStep(Database& db, const ApprovalFlowTables& flow, const ApprovalReturnColumns& columns,
                        qint64 stepRowId, const QVariant& itemKey, const ApprovalDecision& decision)
{
    // The decision date stays empty, so the step still counts as undecided and ReopenReturnedSteps
    // can find it. The test on the return date keeps a step from being returned twice.
    QString sql = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE ID = ? AND %4 = ? AND %5 = ? AND %6 = ? "
                                 "AND %7 IS NULL AND %2 IS NULL")
                      .arg(flow.stepTable, columns.returnedOn, columns.reason, flow.stepItem, flow.stepDept,
                           flow.stepPost, flow.decidedOn);
    if (!flow.openCondition.isEmpty())
        sql += QStringLiteral(" AND ") + flow.openCondition;
    if (db.exec(sql, {decision.on, decision.opinion, stepRowId, itemKey, decision.deptCode, decision.postCode}) != 1)
        throw AppError(kStateChangedMessage);
}

int ReopenReturnedSteps(Database& db, const ApprovalFlowTables& flow, const ApprovalReturnColumns& columns,
                        const QVariant& itemKey)
{
    try {
        // Only the return date is cleared. Finding no returned step is not an error here: the
        // result is 0 and the caller judges it.
        return db.exec(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3 = ? AND %2 IS NOT NULL AND %4 IS NULL")
                           .arg(flow.stepTable, columns.returnedOn, flow.stepItem, flow.decidedOn),
                       {itemKey});
    } catch (const DbError& e) {
        if (e.isUniqueViolation())  // another step of the item is open meanwhile
            throw AppError(kStateChangedMessage);
        throw;
    }
}

// The inner join drops head posts without a matching staff record before the lowest code is taken.
// With head post 01 vacant and 02 held, this gives 02 where HeadPostOf gives 01.
QString HeldHeadPostOf(Database& db, const QString& deptCode)
{
    return TextOf(db.scalar(QStringLiteral("SELECT P.岗位代号 FROM 岗位信息new P INNER JOIN 员工档案 E ON E.工号 = P.工号 "
                                           "WHERE P.部门主管 = 1 AND P.职能部门代号 = ? AND P.终止日期 IS NULL "
                                           "ORDER BY P.岗位代号") +
                                db.limit(1),
                            {deptCode}));
}

std::vector<ApprovalTrailStep> ReadApprovalTrail(Database& db, const ApprovalFlowTables& flow, const QVariant& itemKey,
                                                 const ApprovalReturnColumns* returns)
{
    QString sql = QStringLiteral("SELECT A.ID AS step_id, A.%1 AS step_no, A.%2 AS dept, A.%3 AS post, A.%4 AS approver, "
                                 "A.%5 AS decided_on, A.%6 AS opinion, A.%7 AS agreed, ")
                      .arg(flow.stepNo, flow.stepDept, flow.stepPost, flow.approver, flow.decidedOn, flow.opinion,
                           flow.agreed);
    // These columns are asked for only when the flow has them; the reading below must use the same
    // test, since the row lacks them otherwise.
    if (returns)
        sql += QStringLiteral("A.%1 AS returned_on, A.%2 AS reason, ").arg(returns->returnedOn, returns->reason);
    // Left joins keep a step in the trail even when its department, post or holder no longer
    // exists. The joined key columns are selected as well, because a null there means that no row
    // matched, while a name could also be empty in an existing row. The placeholders start again
    // at %1, as each piece is filled in separately.
    sql += QStringLiteral("D.职能部门名称 AS dept_name, D.职能部门编号 AS dept_found, P.岗位名称 AS post_name, "
                          "P.岗位代号 AS post_found, E.姓名 AS holder FROM %1 A "
                          "LEFT JOIN 职能部门new D ON D.职能部门编号 = A.%2 "
                          "LEFT JOIN 岗位信息new P ON P.岗位代号 = A.%3 "
                          "LEFT JOIN 员工档案 E ON E.工号 = P.工号 "
                          "WHERE A.%4 = ? ORDER BY A.%5, A.ID")
               .arg(flow.stepTable, flow.stepDept, flow.stepPost, flow.stepItem, flow.stepNo);
    std::vector<ApprovalTrailStep> out;
    db.forEach(sql, {itemKey}, [&](const SqlRow& r) {
        ApprovalTrailStep s;
        s.id = r.integer(u"step_id");
        s.stepNo = static_cast<int>(r.integer(u"step_no"));
        s.deptCode = r.text(u"dept");
        s.postCode = r.text(u"post");
        s.deptName = r.text(u"dept_name");
        s.postName = r.text(u"post_name");
        s.deptGone = r.isNull(u"dept_found");
        s.postGone = r.isNull(u"post_found");
        s.approver = r.text(u"approver");
        // Kept beside the text because decider() falls back to the post's holder only when no
        // approver is stored at all.
        s.approverNull = r.isNull(u"approver");
        s.holderName = r.text(u"holder");
        s.decidedOn = r.date(u"decided_on");
        s.opinion = r.text(u"opinion");
        s.agreed = r.value(u"agreed");
        if (returns) {
            s.returnedOn = r.date(u"returned_on");
            s.reason = r.text(u"reason");
        }
        out.push_back(std::move(s));
    });
    return out;
}
