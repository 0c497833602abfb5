// The approval of payslips along their type's path (工资审批路径), on the shared approval-step component:
// steps in force are those without 终止日期; each payslip reaching a step gets a row of 工资单审批; the last
// agreement or any refusal writes the final marks on 工资单. A decision is one transaction.
#pragma once

#include "payroll/PayrollRules.h"
#include "shell/ApprovalSteps.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Database;

inline const QString kNoPayrollPathMessage = QStringLiteral("没有设置审批路径，请先设置审批路径");
inline const QString kOpinionRequiredMessage = QStringLiteral("请输入您的审批意见");

// The payroll flow's tables and columns.
const ApprovalFlowTables& PayrollApprovalFlow();

// Opens the first step in force of the payslip's type and stamps 提交审批日期, in one transaction. Refuses
// a type without path (kNoPayrollPathMessage) and a payslip already submitted or gone.
ApproverStep SubmitPayslipForApproval(Database& db, const QString& slipNo, const QDate& today);

struct PayslipDecision {
    qint64 stepRowId = 0;  // the open 工资单审批 row decided
    QString slipNo;
    QString deptCode;      // the approver's chosen post
    QString postCode;
    QString approverName;
    QString opinion;       // as typed; empty is stored as Null
    bool agreed = false;
    QDate on;
};
enum class DecisionOutcome { NextStep, Passed, Refused };
// One transaction: the guarded stamp of the open step naming the approver's post, then the next step in
// force above it, or the final marks (审批日期, 审批通过). A refusal needs an opinion
// (kOpinionRequiredMessage, nothing written). Another workstation's decision or a payslip whose approval
// ended meanwhile gives kStateChangedMessage and nothing is written.
DecisionOutcome DecidePayslipStep(Database& db, const PayslipDecision& decision);

// A step row of the in-box or of the decided view.
struct InboxEntry {
    qint64 stepRowId = 0;
    QString slipNo;
    QString typeCode;
    QString typeName;
    int payDay = 0;
    // "类型名称 工资单编号 (发放日期：D日)"
    QString text() const;
};
// The open steps naming the post, by payslip number.
std::vector<InboxEntry> PayslipInbox(Database& db, const QString& deptCode, const QString& postCode);
// The decided steps of the post for payslips of the month, by payslip number.
std::vector<InboxEntry> DecidedPayslipSteps(Database& db, const QString& deptCode, const QString& postCode,
                                            const PayMonth& month);

struct TrailRow {
    qint64 id = 0;
    int stepNo = 0;
    QString approverText;  // department, post and the approver or the post's holder
    QDate decidedOn;       // null while open
    QString opinion;
    bool agreed = false;
    bool postGone = false;  // the step's department or post no longer exists: shown by code
};
// The payslip's step rows by step number (and order of insertion).
std::vector<TrailRow> PayslipTrail(Database& db, const QString& slipNo);
