// The one rights service: special rights of posts (专项审核权限表) and the menu grants of posts
// (岗位权限设置 + GroupPrivilege). Both tables are maintained outside the program and only read here.
// Screens check a right where they show or write data, not only by enabling menu items.
#pragma once

#include <QString>

#include <vector>

class Database;
struct ClerkUser;

// The kinds of special right (类型).
inline const QString kRightHr = QStringLiteral("人事");
inline const QString kRightHrSubDepartments = QStringLiteral("人事查看下级部门");
inline const QString kRightScheduling = QStringLiteral("排班设置");
inline const QString kRightTeamMembers = QStringLiteral("班组人员设置");
inline const QString kRightPayrollManagement = QStringLiteral("工资管理");
inline const QString kRightPayout = QStringLiteral("工资支付");

struct SpecialRight {
    qint64 id = 0;
    QString kind;
    QString deptCode;
    QString postCode;
};

// The post (department and post code together) holds the right.
bool PostHasRight(Database& db, const QString& kind, const QString& deptCode, const QString& postCode);
// Some post of the department holds the right (readers that look it up by department only).
bool DepartmentHasRight(Database& db, const QString& kind, const QString& deptCode);
// The post code holds the right in any department (readers that compare the post code only).
bool PostCodeHasRight(Database& db, const QString& kind, const QString& postCode);
// All rows of one kind, in ID order, for screens that compare them themselves.
std::vector<SpecialRight> RightsOfKind(Database& db, const QString& kind);

// The same lookups for a clerk's chosen post; the super user holds every right without a row. Logic
// asks these with the clerk it was handed.
bool ClerkPostHasRight(Database& db, const QString& kind, const ClerkUser& clerk);
bool ClerkDepartmentHasRight(Database& db, const QString& kind, const ClerkUser& clerk);
bool ClerkPostCodeHasRight(Database& db, const QString& kind, const ClerkUser& clerk);
// Throws AppError(message) unless the clerk's post holds the right: the guard of a writing action.
void RequireClerkPostRight(Database& db, const QString& kind, const ClerkUser& clerk, const QString& message);

// Whether the clerk's chosen post holds the '人事' right, which the login keeps (SetHrAuditRight). Throws
// on a database failure.
bool LoadHrAuditRight(Database& db, const ClerkUser& clerk);

// One grant row of a post's menu rights: a menu item name and whether the group enables it.
struct MenuGrant {
    QString formName;
    bool enabled = false;
};
// The grant rows of the post (授权 = 1), disabling rows first so that any enabling row wins when
// they are applied in order.
std::vector<MenuGrant> LoadMenuGrants(Database& db, const QString& postCode);
