// Payslip types (工资单类型) with their scope and their approval path (工资审批路径). A type is never
// deleted, only ended; its code stays taken. Every change of several rows is one transaction.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

struct PayslipType {
    qint64 id = 0;
    QString code;
    QString name;
    QString remark;
    QDate start;
    QDate end;
};

// Types without 终止日期, by code.
std::vector<PayslipType> PayslipTypesInForce(Database& db);
// Checks as the type band does ("请输入编号", "请输入名称"); a code any row holds, ended ones included,
// is refused with code + "类型编号已经存在，请输入新的编号". An empty remark is stored as Null.
PayslipType AddPayslipType(Database& db, const QString& code, const QString& name, const QString& remark,
                           const QDate& start);
// Name, remark and start of the type loaded; refuses one ended or gone meanwhile.
// What a save is told when another workstation changed the type since the screen showed it.
inline const QString kPayslipTypeChangedMessage = ChangedByOtherMessage(QStringLiteral("工资单类型"));
// Writes name, remark and start over the type as it was shown (`opened`: its id and the values then), only
// while those are still what is stored (kPayslipTypeChangedMessage otherwise) and it is in force.
PayslipType UpdatePayslipType(Database& db, const PayslipType& opened, const QString& name, const QString& remark,
                              const QDate& start);
// Sets 终止日期; a type ended meanwhile is refused and says so.
void EndPayslipType(Database& db, qint64 id, const QDate& today);
QString PayslipTypeEndedMessage(const QString& code);
// A type is never deleted: the refusal names it.
QString PayslipTypeDeleteRefusal(const QString& code);

struct PayslipTypeScope {
    QStringList departments;      // department codes, or "未入岗员工"
    QStringList staffCategories;  // 员工类别.类别编号
    QStringList postCategories;   // 岗位类别.岗位类别编号
};
PayslipTypeScope ReadPayslipTypeScope(Database& db, const QString& typeCode);
inline const QString kPayslipTypeScopeChangedMessage =
    ChangedByOtherMessage(QStringLiteral("工资单类型的适用范围"));
// Replaces the type's three scopes `opened` (as read) in one transaction; kPayslipTypeScopeChangedMessage
// when they no longer hold what was read.
void SavePayslipTypeScope(Database& db, const QString& typeCode, const PayslipTypeScope& opened,
                          const PayslipTypeScope& scope);

// A step of a type's path in force; names empty and `broken` set when its department or post is gone.
struct PayrollPathStep {
    qint64 id = 0;
    int number = 0;
    QString deptCode;
    QString deptName;
    QString postCode;
    QString postName;
    bool broken = false;
};
std::vector<PayrollPathStep> PayrollPathSteps(Database& db, const QString& typeCode);
// Adds a step after the last one in force and numbers every step in force 1..n; needs both codes.
qint64 AddPayrollPathStep(Database& db, const QString& typeCode, const QString& deptCode, const QString& postCode,
                          const QDate& today);
inline const QString kPayrollPathStepChangedMessage = ChangedByOtherMessage(QStringLiteral("审批环节"));
// Gives the step `opened` (as read) another department and post; kPayrollPathStepChangedMessage when it no
// longer holds the department and post read.
void ChangePayrollPathStep(Database& db, const PayrollPathStep& opened, const QString& deptCode, const QString& postCode);
// Deletes the step and numbers the rest 1..n.
void DeletePayrollPathStep(Database& db, const QString& typeCode, qint64 id);
// Swaps the step with its neighbour above (up) or below; false when there is none.
bool MovePayrollPathStep(Database& db, const QString& typeCode, qint64 id, bool up);
// Payslips of the type submitted and not yet decided, for the warning before a path changes.
int PayslipsInApproval(Database& db, const QString& typeCode);
