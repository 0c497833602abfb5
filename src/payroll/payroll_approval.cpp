/*
 * Takes a payslip through its approval. Submission stamps the slip and opens the first step of its
 * type's path; each decision stamps one step, then either opens the next one or ends the approval
 * on the slip itself. The inbox and trail functions read the same step rows back. Submissions,
 * decisions and trails reach the path and step tables through one shared column mapping. The
 * writes of one submission or decision commit together, and a failed check throws before that
 * commit.
 */
#include "payroll/PayrollApproval.h"

#include "platform/Database.h"
#include "platform/Revision.h"

// Built on the first call and kept for the life of the program, so callers may hold the reference.
const ApprovalFlowTables& PayrollApprovalFlow()
{
    static const ApprovalFlowTables flow = [] {
        ApprovalFlowTables t;
        t.pathTable = QStringLiteral("工资审批路径");
        t.pathKey = QStringLiteral("工资单类别编号");
        t.pathStepNo = QStringLiteral("审批环节序号");
        t.pathDept = QStringLiteral("部门代号");
        t.pathPost = QStringLiteral("岗位代号");
        // A piece of SQL, unlike the names around it: path rows that carry an end date do not
        // match.
        t.pathCondition = QStringLiteral("终止日期 IS NULL");
        t.stepTable = QStringLiteral("工资单审批");
        t.stepItem = QStringLiteral("工资单编号");
        t.stepNo = QStringLiteral("审批环节");
        t.stepDept = QStringLiteral("部门编号");
        t.stepPost = QStringLiteral("岗位编号");
        return t;
    }();
    return flow;
}

ApproverStep SubmitPayslipForApproval(Database& db, const QString& slipNo, const QDate& today)
{
    Transaction tx(db);
    const std::optional<SqlRow> slip =
        db.row(QStringLiteral("SELECT 工资单类别编号, 提交审批日期, 作废日期 FROM 工资单 WHERE 工资单编号 = ?") + db.forUpdate(), {slipNo});
    // A missing slip, one already submitted and a voided one all end in the same message.
    if (!slip || !slip->isNull(u"提交审批日期") || !slip->isNull(u"作废日期"))
        throw AppError(kStateChangedMessage);
    const std::optional<ApproverStep> first = FirstPathStep(db, PayrollApprovalFlow(), slip->text(u"工资单类别编号"));
    if (!first)
        throw AppError(kNoPayrollPathMessage);
    InsertApprovalStep(db, PayrollApprovalFlow(), slipNo, *first);
    // The condition repeats the check above, so the stamp is set once. If no row changes, the
    // throw comes before the commit and the step just inserted is not kept without its stamp.
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 提交审批日期 = ? WHERE 工资单编号 = ? AND 提交审批日期 IS NULL")), {today, slipNo}) != 1)
        throw AppError(kStateChangedMessage);
    tx.commit();
    return *first;
}

namespace {

// Ends the approval on the slip for both results, inside the caller's transaction. The date is
// stored as midnight of the given day.
void EndApproval(Database& db, const QString& slipNo, bool passed, const QDate& on)
{
    // A payslip whose approval ended meanwhile is not marked twice.
    const int changed = db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 审批日期 = ?, 审批通过 = ? WHERE 工资单编号 = ? "
                                                           "AND 审批日期 IS NULL")),
                                {QDateTime(on, QTime(0, 0)), passed ? 1 : 0, slipNo});
    if (changed != 1)
        throw AppError(kStateChangedMessage);
}

} // namespace

DecisionOutcome DecidePayslipStep(Database& db, const PayslipDecision& d)
{
    // A refusal needs more than blanks as its reason, while an agreement may come without one.
    // Tested before the transaction opens.
    if (!d.agreed && d.opinion.trimmed().isEmpty())
        throw AppError(kOpinionRequiredMessage);
    const ApprovalFlowTables& flow = PayrollApprovalFlow();
    Transaction tx(db);
    ApprovalDecision stamp;
    stamp.deptCode = d.deptCode;
    stamp.postCode = d.postCode;
    stamp.approverName = d.approverName;
    stamp.opinion = d.opinion.isEmpty() ? QVariant() : QVariant(d.opinion);
    stamp.on = d.on;
    stamp.agreed = d.agreed;
    // The stamped step's number is what AdvanceApproval continues from, so the stamp has to come
    // first.
    const int stepNo = StampApprovalStep(db, flow, d.stepRowId, d.slipNo, stamp);
    DecisionOutcome outcome = DecisionOutcome::Refused;
    if (!d.agreed) {
        EndApproval(db, d.slipNo, false, d.on);
    } else {
        const QString typeCode =
            TextOf(db.scalar(QStringLiteral("SELECT 工资单类别编号 FROM 工资单 WHERE 工资单编号 = ?"), {d.slipNo}));
        // False means the path has no further step: this agreement was the last one needed, and
        // the slip passes.
        if (AdvanceApproval(db, flow, d.slipNo, typeCode, stepNo)) {
            outcome = DecisionOutcome::NextStep;
        } else {
            EndApproval(db, d.slipNo, true, d.on);
            outcome = DecisionOutcome::Passed;
        }
    }
    tx.commit();
    return outcome;
}

// With type name "A", slip "123" and pay day 15 this gives "A 123 (发放日期：15日)".
QString InboxEntry::text() const
{
    return typeName + u' ' + slipNo + QStringLiteral(" (发放日期：") + QString::number(payDay) + QStringLiteral("日)");
}

namespace {

// The condition is pasted into the SQL as it stands, so it must be fixed text with ? for values.
// Params start with department and post, followed by the condition's own values. The inner joins
// drop steps whose slip or type row does not exist.
std::vector<InboxEntry> ReadEntries(Database& db, const QString& condition, const QVariantList& params)
{
    std::vector<InboxEntry> out;
    const auto rows = db.rows(QStringLiteral("SELECT A.ID, A.工资单编号, T.类型编号, T.类型名称, S.发放日期 FROM 工资单审批 A "
                                             "INNER JOIN 工资单 S ON S.工资单编号 = A.工资单编号 "
                                             "INNER JOIN 工资单类型 T ON T.类型编号 = S.工资单类别编号 "
                                             "WHERE A.部门编号 = ? AND A.岗位编号 = ? AND ") +
                                  condition + QStringLiteral(" ORDER BY A.工资单编号, A.ID"),
                              params);
    for (const SqlRow& r : rows)
        out.push_back({r.integer(u"ID"), r.text(u"工资单编号"), r.text(u"类型编号"), r.text(u"类型名称"),
                       static_cast<int>(r.integer(u"发放日期"))});
    return out;
}

} // namespace

std::vector<InboxEntry> PayslipInbox(Database& db, const QString& deptCode, const QString& postCode)
{
    return ReadEntries(db, QStringLiteral("A.审批日期 IS NULL"), {deptCode, postCode});
}

std::vector<InboxEntry> DecidedPayslipSteps(Database& db, const QString& deptCode, const QString& postCode,
                                            const PayMonth& month)
{
    // The month is the slip's, not the decision's: a March slip decided in April is listed under
    // March.
    return ReadEntries(db, QStringLiteral("A.审批日期 IS NOT NULL AND S.年月 = ?"), {deptCode, postCode, month.text});
}

std::vector<TrailRow> PayslipTrail(Database& db, const QString& slipNo)
{
    std::vector<TrailRow> out;
    for (const ApprovalTrailStep& s : ReadApprovalTrail(db, PayrollApprovalFlow(), slipNo)) {
        TrailRow t;
        t.id = s.id;
        t.stepNo = s.stepNo;
        // Set when either the department or the post is gone; the text below then shows the code
        // in place of the missing name.
        t.postGone = s.deptGone || s.postGone;
        const QString dept = s.deptGone ? s.deptCode : s.deptName;
        const QString post = s.postGone ? s.postCode : s.postName;
        t.approverText = dept + u' ' + post + u' ' + s.decider();
        t.decidedOn = s.decidedOn;
        t.opinion = s.opinion;
        t.agreed = IntegerOf(s.agreed) == 1;
        out.push_back(t);
    }
    return out;
}
