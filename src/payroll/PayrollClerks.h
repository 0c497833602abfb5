// Payroll clerks (工资事务处理人设置): who handles which payslip types. A clerk is in force on a day when
// its 开始日期 is not after the day and its 终止日期 is empty or after it; every payroll screen asks this
// one service, each with its own match on the user.
#pragma once

#include "platform/Revision.h"
#include "shell/ClerkUser.h"

#include <QDate>
#include <QString>

#include <vector>

class Database;

// How a reader matches the user against a clerk row.
enum class ClerkMatch {
    Post,          // the clerk's department and post are the user's (payslip sheet, roster)
    PostAndStaff,  // department, post and staff number (payout)
    Staff,         // the staff number alone (reports)
};


struct PayslipTypeRef {
    QString code;
    QString name;
    QDate ended;  // 终止日期; null while in force
};

// The payslip types (ended ones too: readers offer them for earlier periods) that have a clerk in force
// on `today` matching the user, by type code; every type for the super user.
std::vector<PayslipTypeRef> PayslipTypesOfClerk(Database& db, ClerkMatch match, const ClerkUser& user,
                                                const QDate& today);
bool IsPayrollClerk(Database& db, const QString& typeCode, ClerkMatch match, const ClerkUser& user,
                    const QDate& today);

// A clerk row as the clerk panel lists it; names empty when the row they come from is gone.
struct PayrollClerk {
    qint64 id = 0;
    QString deptCode;
    QString deptName;
    QString postCode;
    QString postName;
    QString staffNo;
    QString staffName;
    QDate start;
    QDate end;
};
// The type's clerks without 终止日期, in the order they were entered.
std::vector<PayrollClerk> OpenClerksOfType(Database& db, const QString& typeCode);
// Checks as the panel does ("请确定处理部门", "请确定处理的岗位", "请确定人员", "请确定开始日期").
qint64 AddPayrollClerk(Database& db, const QString& typeCode, const QString& deptCode, const QString& postCode,
                       const QString& staffNo, const QDate& start);
// What ending or deleting a listed clerk is told when another workstation ended it, or deleted it, since.
inline const QString kPayrollClerkChangedMessage = ChangedByOtherMessage(QStringLiteral("工资事务处理人"));
inline const QString kPayrollClerkGoneMessage = QStringLiteral("该工资事务处理人已被其他用户删除，请刷新后再试！");
// Sets 终止日期 of the clerk in force; refuses one ended (kPayrollClerkChangedMessage) or deleted meanwhile.
void EndPayrollClerk(Database& db, qint64 id, const QDate& today);
// Removes the clerk in force; refuses one ended meanwhile (its history stays) or deleted meanwhile.
void DeletePayrollClerk(Database& db, qint64 id);
