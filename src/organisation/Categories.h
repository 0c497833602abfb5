// Department categories, position categories and employee categories: listing, adding, changing and
// deleting. A category that rows still use cannot be deleted, and an employee category that staff rows
// hold by name cannot be renamed; the refusal names what uses it.
#pragma once

#include "organisation/OrgCommon.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Database;

// ---- Department categories (职能部门类别)

struct DepartmentCategory {
    QString code;   // 部门类别代号
    QString name;   // 部门类别名称
    QDate setDate;  // 起始日期
    QString remark; // 备注
    qint64 revision = 0;  // 修订号 as read; a save refuses a row changed since
};
std::vector<CodeName> DepartmentCategories(Database& db);
std::optional<DepartmentCategory> LoadDepartmentCategory(Database& db, const QString& code);
void AddDepartmentCategory(Database& db, const DepartmentCategory& c, const Stamp& stamp);
void UpdateDepartmentCategory(Database& db, const DepartmentCategory& c, const Stamp& stamp);
void DeleteDepartmentCategory(Database& db, const QString& code);

// ---- Position categories (岗位类别)

struct PositionCategory {
    QString code;            // 岗位类别编号
    QString name;            // 岗位类别名称
    QString remark;          // 备注 ("岗位职责"); empty stores Null
    bool headForHire = false;    // 部门主管审批L
    bool headForChange = false;  // 部门主管审批X
    qint64 revision = 0;         // 修订号 as read; a save refuses a row changed since
};
// By code as text ("10" before "2").
std::vector<CodeName> PositionCategories(Database& db);
// The position categories of the department's open posts, each once, by code.
std::vector<CodeName> DepartmentPostCategories(Database& db, const QString& deptCode);
std::optional<PositionCategory> LoadPositionCategory(Database& db, const QString& code);
void AddPositionCategory(Database& db, const PositionCategory& c, const Stamp& stamp);
void UpdatePositionCategory(Database& db, const PositionCategory& c, const Stamp& stamp);
void DeletePositionCategory(Database& db, const QString& code);

// ---- Employee categories (员工类别)

struct EmployeeCategory {
    QString code;          // 类别编号
    QString name;          // 类别名称
    QString remark;        // 备注, stored as typed
    bool hrOnly = false;   // 人事部门修改
    qint64 revision = 0;   // 修订号 as read; a save refuses a row changed since
};
// In the order they were created.
std::vector<CodeName> EmployeeCategories(Database& db);
std::optional<EmployeeCategory> LoadEmployeeCategory(Database& db, const QString& code);
void AddEmployeeCategory(Database& db, const EmployeeCategory& c, const Stamp& stamp);
// The staff-number rule link (类别码) is not touched.
void UpdateEmployeeCategory(Database& db, const EmployeeCategory& c, const Stamp& stamp);
void DeleteEmployeeCategory(Database& db, const QString& code);

// What still uses an employee category (by code or by name), as "用处 N 条" texts; empty when nothing does.
QStringList EmployeeCategoryUses(Database& db, const QString& code, const QString& name);
