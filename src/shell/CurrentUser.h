// The logged-in user: the ten current-user strings set at login and read everywhere, and the HR flag.
#pragma once

#include <QString>
#include <QStringList>

QString& CurrentStaffNo();           // staff number (工号), "超级用户" for the built-in super user
QString& CurrentStaffName();
QString& CurrentDeptCode();          // 职能部门编号 of the chosen post's department
QString& CurrentDeptName();
QString& CurrentPostCode();          // 岗位代号 of the chosen post
QString& CurrentPostName();
QString& CurrentDeptCategoryCode();
QString& CurrentDeptCategoryName();
QString& CurrentPostCategoryCode();
QString& CurrentPostCategoryName();

// Whether the chosen post holds the '人事' right; set by LoadHrAuditRight (Rights.h).
bool& HrAuditRight();

// The staff number the built-in super user works under (stamped on rows as the operator).
QString SuperUserStaffNo();
// Whether the built-in super user is logged in: a flag the super user's login sets, never a staff
// number anyone could hold.
bool IsSuperUser();
// Logs the built-in super user in: staff number SuperUserStaffNo(), the other strings empty.
void UseSuperUserLogin();

// The ten strings in their fixed order (also their order on the command line).
QStringList CurrentUserStrings();
// Takes up to ten strings in that order; missing ones become empty. The user is an ordinary one.
void SetCurrentUserStrings(const QStringList& strings);
void ClearCurrentUser();
