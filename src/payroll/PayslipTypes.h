// The payslip type of a post and the ending of payroll-roster memberships (工资单类型对应员工).
#pragma once

#include <QDate>
#include <QString>

#include <optional>

class Database;

// The code (员工类别.类别编号) of the employee's category, which his record holds by name; empty when the
// name matches no category or there is no such record.
QString EmployeeCategoryCode(Database& db, const QString& staffNo);

// The payslip type that fits an employee of the category on the post: its three scopes hold the post's
// position category, the post's department and the employee category. Only types not ended on `onDate`
// count; of several, the lowest 类型编号. nullopt when the post has no position category or no type fits.
std::optional<QString> PayslipTypeOfPost(Database& db, const QString& postCode, const QString& categoryCode,
                                         const QDate& onDate);

// Ends the open roster memberships of the employee on the post; returns how many.
int 终止员工福利待遇(Database& db, const QString& postCode, const QString& staffNo, const QDate& end);
