#include "payslips/PayslipSubmission.h"

#include "payroll/PayrollApproval.h"
#include "payslips/PayslipComputation.h"
#include "payslips/PayslipSave.h"
#include "platform/AppError.h"
#include "platform/Database.h"

#include <cmath>
#include <vector>

namespace {

// Locks the payslip's row and checks the clerk and the state the screen saw (the revision by the versioned
// update, which raises it); returns the type.
QString CheckSlipUnsubmitted(Database& db, const QString& slipNo, int revision, const ClerkUser& clerk, const QDate& today)
{
    const auto head = db.row(QStringLiteral("SELECT 工资单类别编号, 提交审批日期, 作废日期 FROM 工资单 WHERE 工资单编号 = ?") +
                                 db.forUpdate(),
                             {slipNo});
    if (!head)
        throw AppError(kSlipChangedElsewhereMessage);
    const QString type = head->text(u"工资单类别编号");
    if (!IsPayrollClerk(db, type, ClerkMatch::Post, clerk, today))
        throw AppError(kNotClerkMessage);
    if (!head->isNull(u"提交审批日期"))
        throw AppError(kSlipSubmittedElsewhereMessage);
    if (!head->isNull(u"作废日期"))
        throw AppError(kSlipChangedElsewhereMessage);
    UpdateVersioned(db, {QStringLiteral("工资单"), QStringLiteral("工资单编号 = ?"), {slipNo}, revision}, {}, QStringLiteral("工资单"));
    return type;
}

// The stored tax is what 计算所得税 gives for the stored lines now: a rebuild or a correction since the
// last tax run (which leaves the tax at 0 or stale) is caught before an approver sees the figures.
bool StoredTaxIsCurrent(Database& db, const QString& slipNo, const QDate& today)
{
    PayslipCalculator calc(db);
    calc.Open(slipNo, today);
    const QString taxCode = calc.taxSettings().taxItem.trimmed();
    if (taxCode.isEmpty())
        return true;  // no tax item: there is no tax to compute
    // The tax item carries the tax that is deducted (the payslip keeps no other record of it).
    auto taxOf = [&](const PayslipRow& row) {
        const int j = row.ItemIndex(taxCode);
        return j < 0 ? 0.0 : row.items[size_t(j)].金额;
    };
    std::vector<double> stored;
    stored.reserve(calc.sheet().rows.size());
    for (const PayslipRow& row : calc.sheet().rows)
        stored.push_back(taxOf(row));
    if (!calc.ApplyTax().problems.empty())
        return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (std::abs(taxOf(calc.sheet().rows[i]) - stored[i]) >= 0.005)
            return false;
    }
    return true;
}

}  // namespace

QString DeletePayslipQuestion(const QString& nodeText)
{
    return QStringLiteral("确认要删除") + nodeText + QStringLiteral("工资单?");
}

ApproverStep SubmitPayslip(Database& db, const QString& slipNo, int revision, const ClerkUser& clerk, const QDate& today)
{
    Transaction tx(db);
    const QString type = CheckSlipUnsubmitted(db, slipNo, revision, clerk, today);
    if (!StoredTaxIsCurrent(db, slipNo, today))
        throw AppError(kTaxFirstMessage);
    if (!FirstPathStep(db, PayrollApprovalFlow(), type))
        throw AppError(kNoPayrollPathMessage);
    const ApproverStep step = SubmitPayslipForApproval(db, slipNo, today);
    tx.commit();
    return step;
}

void DeletePayslip(Database& db, const QString& slipNo, int revision, const ClerkUser& clerk, const QDate& today)
{
    Transaction tx(db);
    CheckSlipUnsubmitted(db, slipNo, revision, clerk, today);
    db.exec(QStringLiteral("DELETE FROM 工资单项目明细 WHERE 明细ID IN (SELECT 明细ID FROM 工资单明细 WHERE 工资单编号 = ?)"), {slipNo});
    db.exec(QStringLiteral("DELETE FROM 工资单明细 WHERE 工资单编号 = ?"), {slipNo});
    db.exec(QStringLiteral("DELETE FROM 工资单 WHERE 工资单编号 = ?"), {slipNo});
    tx.commit();
}
