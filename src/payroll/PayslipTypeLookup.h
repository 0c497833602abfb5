// Which payslip type an employee on a post belongs to: a type whose three scopes (工资单类型对应部门范围,
// 工资单类型对应岗位类别范围, 工资单类型对应员工类别范围) hold the post's department, its position category
// and the employee's category. Every reader (pay set-up, post movements, roster lists) uses this one test.
#pragma once

#include "payroll/PayrollClerks.h"

#include <QDate>
#include <QString>

#include <optional>

class Database;

// The department code that stands for employees who hold no post.
inline const QString kUnpostedScope = QStringLiteral("未入岗员工");

// An SQL condition that the type row under `typeAlias` (a fixed identifier of the caller) has all three
// scopes; three markers follow in the order department, position category, employee category code.
QString PayslipTypeScopeSql(const QString& typeAlias);

// Whether the type's scopes hold the three codes.
bool PayslipTypeCovers(Database& db, const QString& typeCode, const QString& deptCode,
                       const QString& postCategoryCode, const QString& staffCategoryCode);

// The type in force (终止日期 empty) of the lowest code whose scopes hold the three codes; nullopt for none.
std::optional<PayslipTypeRef> PayslipTypeInScope(Database& db, const QString& deptCode,
                                                 const QString& postCategoryCode, const QString& staffCategoryCode);

// The employee's placement on the post: his open holding of the post while the post exists, with the
// post's department and position category and his category's code. nullopt without such a holding.
struct EmployeePlacement {
    QString deptCode;
    QString postCode;
    QString postCategoryCode;
    QString staffCategoryCode;  // empty when his category name matches no category
    qint64 holdingId = 0;       // 岗位员工ID
    bool mainPost = false;
};
std::optional<EmployeePlacement> EmployeePlacementOnPost(Database& db, const QString& staffNo, const QString& postCode);

// The type for a new member on the post (PayslipTypeInScope over his placement); nullopt without a
// placement or a qualifying type.
std::optional<PayslipTypeRef> PayslipTypeForEmployeePost(Database& db, const QString& staffNo, const QString& postCode);
