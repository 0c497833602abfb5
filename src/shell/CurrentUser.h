// The logged-in user: the ten current-user strings and the HR flag. Only the login (and tests standing in
// for it) sets them, through the setters below; screens read them and hand logic a ClerkUser.
#pragma once

#include <QString>
#include <QStringList>

class Database;

const QString& CurrentStaffNo();           // staff number (工号), "超级用户" for the built-in super user
const QString& CurrentStaffName();
const QString& CurrentDeptCode();          // 职能部门编号 of the chosen post's department
const QString& CurrentDeptName();
const QString& CurrentPostCode();          // 岗位代号 of the chosen post
const QString& CurrentPostName();
const QString& CurrentDeptCategoryCode();
const QString& CurrentDeptCategoryName();
const QString& CurrentPostCategoryCode();
const QString& CurrentPostCategoryName();

// Whether the chosen post holds the '人事' right; the login sets it from LoadHrAuditRight (Rights.h).
bool HrAuditRight();
void SetHrAuditRight(bool held);

// The special rights (Rights.h) of the chosen post. The super user holds every right without a row, so
// that a fresh database can be used. Screens ask these (never the per-post lookups of Rights.h with the
// current codes) wherever the logged-in user's right counts.
bool CurrentPostHasRight(Database& db, const QString& kind);
bool CurrentDepartmentHasRight(Database& db, const QString& kind);
bool CurrentPostCodeHasRight(Database& db, const QString& kind);
// Throws AppError(message) unless the chosen post holds the right: the guard of a writing action.
void RequireCurrentPostRight(Database& db, const QString& kind, const QString& message);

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
