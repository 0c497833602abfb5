// Submitting a stored payslip to its type's approval path and deleting one not yet submitted. Each is one
// transaction that re-checks the clerk and the state the screen saw (unsubmitted, not voided, the same
// 修订号); questions and messages belong to the caller and come before.
#pragma once

#include "payroll/PayrollClerks.h"
#include "shell/ApprovalSteps.h"

#include <QDate>
#include <QString>

class Database;

inline const QString kSlipSubmittedElsewhereMessage = QStringLiteral("该工资单已经提交审批，不能删除");
inline const QString kTaxFirstMessage = QStringLiteral("请先计算所得税！");
inline const QString kSlipChangedElsewhereMessage = QStringLiteral("该工资单已被其他工作站修改或删除，请重新打开");

// "确认要删除" + the node's text + "工资单?"
QString DeletePayslipQuestion(const QString& nodeText);

// Opens the first step in force of the payslip's type (its real 审批环节序号) and stamps 提交审批日期 with
// `today` (the server's date). Refuses, before writing anything, a payslip whose stored tax is not what
// 计算所得税 gives for its stored lines now (kTaxFirstMessage: rebuilt or corrected since the last tax
// run), a type without path (kNoPayrollPathMessage), a user who is no clerk of the type, a payslip
// submitted, voided or deleted meanwhile, and one saved since the revision opened (kSlipChangedMessage).
ApproverStep SubmitPayslip(Database& db, const QString& slipNo, int revision, const ClerkUser& clerk,
                           const QDate& today);

// Removes the payslip with its lines and their item rows. Refuses a user who is no clerk of the type, a
// payslip submitted meanwhile (kSlipSubmittedElsewhereMessage), one voided or deleted meanwhile
// (kSlipChangedElsewhereMessage), one saved since `revision` (kSlipChangedMessage); then nothing is removed. The clerk is one of the type on `today`.
void DeletePayslip(Database& db, const QString& slipNo, int revision, const ClerkUser& clerk, const QDate& today);
