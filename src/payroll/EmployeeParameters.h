// The personnel parameters pay formulas may name (工龄, 司龄, 年龄, 日工资, ...), one set per roster row
// (工资单类型对应员工.对应ID), never per staff number: an employee on two posts has two sets, each with
// its own daily wage, post category and structure. The payslip and the pay-settings overview read them
// from this one builder.
#pragma once

#include "formulas/FormulaEngine.h"
#include "payroll/PayrollRules.h"

#include <QDate>
#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

class Database;

// One roster row with the parameters of its employee and post.
struct MembershipParameters {
    qint64 membershipId = 0;  // 对应ID
    QString staffNo;          // as stored on the roster row
    QString name;             // 员工档案.姓名
    QString deptCode;
    QString postCode;
    QString postName;         // empty when the post is gone
    QString structure;        // the row's structure text, "code name"
    EmployeeParams params;
};

using EmployeeParameterMap = std::unordered_map<qint64, MembershipParameters>;

// Calendar years from `from` to `to` (year minus year, days and months ignored); 0 for an empty date.
int CalendarYearsBetween(const QDate& from, const QDate& to);
// Calendar months from `from` to `to` (12 x years + months, days ignored); 0 for an empty date.
int CalendarMonthsBetween(const QDate& from, const QDate& to);

// The parameters of every roster row of the type that has a structure and is paid in `month` (the month
// rule of the payslip lines), keyed by 对应ID. 工龄 and 年龄 count to `today` (the server's), 司龄 to
// `sheetDate` (the payslip's date: its month and pay day). A category name matching no 员工类别 gives an
// empty 员工类别; a structure code no 工资结构 has gives an empty 最低工资. One statement plus one for the
// structures, whatever the number of rows.
EmployeeParameterMap ReadEmployeeParameters(Database& db, const QString& typeCode, const PayMonth& month,
                                            const QDate& sheetDate, const QDate& today);
// The same sets, each handed to `each` as it is read, none held here: a caller that keeps only what it
// makes of them never holds every set beside its own.
void ScanEmployeeParameters(Database& db, const QString& typeCode, const PayMonth& month, const QDate& sheetDate,
                            const QDate& today, const std::function<void(MembershipParameters&)>& each);
