// Saving the payslip sheet: a new payslip (number taken behind the unique index, the live-payslip check
// repeated with the type's row locked), a stored unsubmitted payslip rebuilt (its leading lines of unchanged
// employee and structure written over in place, the others deleted or inserted anew) or saved in place.
// Each save is one transaction and checks that the user is a clerk of the type; a stored payslip is
// written only while unsubmitted and unchanged since it was read (its 修订号).
#pragma once

#include "payroll/PayrollClerks.h"
#include "payslips/PayslipComputation.h"
#include "platform/Revision.h"

class Database;

inline const QString kNotClerkMessage = QStringLiteral("您不是该工资单类型的工资事务处理人，不能保存工资单");
inline const QString kSubmittedMessage = QStringLiteral("该工资单已经提交审批，不能再保存");
inline const QString kStaleMessage = QStringLiteral("该工资单已被其他工作站修改或删除，请重新打开后再保存");  // gone
inline const QString kSlipChangedMessage = ChangedByOtherMessage(QStringLiteral("工资单"));
inline const QString kVoidedMessage = QStringLiteral("该工资单已作废，不能保存");
inline const QString kEmptySheetMessage = QStringLiteral("工资单中没有员工，不能保存");

// "202202-00000001".
QString PayslipNumber(const PayMonth& month, qint64 serial);

// Saves as sheet.mode says, for a clerk of the type on `today` (the server's date). On success the sheet holds the payslip's number, its new 修订号, mode Update
// and each line's 明细ID. Refusals throw AppError and write nothing. The progress callback may stop the
// save before its commit: then nothing is written and false is returned.
bool SavePayslip(Database& db, PayslipSheet& sheet, const ClerkUser& clerk, const QDate& today,
                 const PayslipProgress& progress = {});

