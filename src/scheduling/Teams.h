// Team categories (班组类别) and teams (班组设置) of a department, and the rights of the scheduling screens.
#pragma once

#include "attendance/ClosedSheets.h"
#include "platform/Revision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct ClerkUser;

class Database;

struct TeamCategory {
    QString code;
    QString name;
    QString deptCode;
    QString remark;
    qint64 revision = 0;  // 修订号: counted up by every save

    QString text() const { return code + u' ' + name; }
};

struct Team {
    qint64 id = 0;
    QString code;
    QString name;
    QString categoryCode;
    double hours = 0;
    int headCount = 0;
    std::optional<std::uint32_t> colour;
    QDate start;
    QDate end;  // invalid while the team is current
    QString remark;
    qint64 revision = 0;  // 修订号: counted up by every save

    QString text() const { return code + u' ' + name; }
};

// The nine identification colours a team can have, &H00BBGGRR.
inline constexpr std::array<std::uint32_t, 9> kTeamColours = {255u,      33023u,    65535u, 65280u, 16776960u,
                                                               16711680u, 32896u, 16512u, 4210752u};

// A code as stored: trimmed; refused ("编号不能包含空格！") with an inner blank.
QString CheckedCode(const QString& typed);

// Categories of a department (no order asked), or of every department; ordered by code length, then code.
std::vector<TeamCategory> LoadDepartmentCategories(Database& db, const QString& deptCode);
std::vector<TeamCategory> LoadSchedulingCategories(Database& db, const QString& deptCode, bool everyDepartment);
std::optional<TeamCategory> LoadCategory(Database& db, const QString& code);

// Adds a category; refuses an empty department ("请选择部门！"), code ("请输入编号！") or name
// ("请输入名称！") and a code in use ("编号已存在，请重新输入！").
void AddCategory(Database& db, const TeamCategory& category);
inline const QString kTeamCategoryChangedMessage = ChangedByOtherMessage(QStringLiteral("班组类别"));
// Changes name and remark of the category as read at `openedRevision` (kTeamCategoryChangedMessage when saved
// since); the code and the department stay. Returns the revision after the save.
qint64 UpdateCategory(Database& db, const QString& code, qint64 openedRevision, const QString& name, const QString& remark);
// Deletes the category and its teams; refused once any of its teams had a member.
void DeleteCategory(Database& db, const QString& code);

// The current teams of the categories (终止日期 empty), by code.
std::vector<Team> LoadCurrentTeams(Database& db, const QStringList& categoryCodes);
// Every team of the categories, terminated ones included.
std::vector<Team> LoadAllTeams(Database& db, const QStringList& categoryCodes);
std::optional<Team> LoadTeam(Database& db, qint64 id);
// The teams of a category current on the day (起始日期 ≤ day, 终止日期 empty or after it), by code.
std::vector<Team> LoadTeamsCurrentOn(Database& db, const QString& categoryCode, const QDate& day);

// The team editor's checks in their order; the message of the first that fails, empty when all pass.
// Each message names the box to focus: 0 none, else 4..7 for Text4..Text7.
struct TeamInputCheck {
    QString message;
    int focus = 0;
};
TeamInputCheck CheckTeamInput(const QString& code, const QString& name, const QString& hours, const QString& count,
                              bool colourChosen);

// Adds a team and returns its ID; a code in use, terminated teams included, is refused with
// "已经有一个编号为" + code + "的班组，请输入其他班组编号".
qint64 AddTeam(Database& db, const Team& team);
inline const QString kTeamChangedMessage = ChangedByOtherMessage(QStringLiteral("班组"));
// Changes the team of team.id as read at team.revision (kTeamChangedMessage when saved since); its
// code and category stay as stored. Returns the revision after the save.
qint64 UpdateTeam(Database& db, const Team& team);
// Ends the team on the day, in one transaction: each open membership ends as a leave on that day
// (the member's rows of the team from that day go) and the team's duty rows from that day go.
void TerminateTeam(Database& db, qint64 teamId, const QDate& day, const ClosedDaysConsent& consent = {});
// Deletes a team that never had a member ("该班组已经添加过人员，无法删除！" otherwise).
void DeleteTeam(Database& db, qint64 teamId);

// The screens' rights, checked again where they write: the scheduling screen works on the categories of
// the user's department, or of every department with '排班设置' (department and post); the team screen
// with '人事' and the membership screen with '班组人员设置' (post code alone) work on any department.
bool MayScheduleDepartment(Database& db, const ClerkUser& clerk, const QString& deptCode);
bool MayKeepTeamsOf(Database& db, const ClerkUser& clerk, const QString& deptCode);
bool MayKeepMembersOf(Database& db, const ClerkUser& clerk, const QString& deptCode);
void RequireScheduleRight(Database& db, const ClerkUser& clerk, const QString& categoryCode);
void RequireTeamRight(Database& db, const ClerkUser& clerk, const QString& deptCode);
void RequireMemberRight(Database& db, const ClerkUser& clerk, const QString& deptCode);

// What the screens say where a right keeps them to the user's own department, and where a department has
// no team to offer (another department's teams are made with '人事').
inline const QString kOwnDepartmentTeamsOnly = QStringLiteral("岗位没有“人事”权限，只能设置本部门的班组");
inline const QString kOwnDepartmentMembersOnly = QStringLiteral("岗位没有“班组人员设置”权限，只能设置本部门的班组人员");
inline const QString kOwnDepartmentCategoriesOnly = QStringLiteral("岗位没有“排班设置”权限，只列出本部门的班组类型");
inline const QString kNoTeamsInDepartment =
    QStringLiteral("（该部门还没有班组：班组在“班组设置”中建立，为其他部门建立需要“人事”权限）");
// The department of a category ("" when unknown).
QString DepartmentOfCategory(Database& db, const QString& categoryCode);
