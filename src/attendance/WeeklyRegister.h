// The weekly attendance register: a clerk's unit, the week's members with their hand entries, the month
// lock of the attendance sheet, the save of one day, and the employee lists of the uniform setting.
#pragma once

#include "attendance/HandEntries.h"
#include "organisation/Categories.h"
#include "platform/Revision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class Database;

// An item offered to the clerk: the three fixed items ("公休", "休息", "正常", no code, unit "次"), then
// the attendance items that have a category, by category and code.
struct RegisterItem {
    QString code;
    QString name;
    QString unit;
    QString text() const { return (code.isEmpty() ? QStringLiteral("--") : code) + u' ' + name; }
};
std::vector<RegisterItem> RegisterItems(Database& db);

// The unit the post keeps (the first by 考勤ID), nullopt when the post is no clerk of its department's units.
std::optional<qint64> RegisterUnitOf(Database& db, const QString& deptCode, const QString& postCode, const QDate& today);
// The departments of the unit's live scope, code and name, in code order.
std::vector<std::pair<QString, QString>> UnitScopeDepartments(Database& db, qint64 unitId);

// The Sunday on or before the day.
QDate WeekStartOf(const QDate& day);

struct RegisterEmployee {
    QString staffNo;
    QString name;
    std::array<std::vector<HandEntry>, 7> days;  // Sunday to Saturday
};
// The unit's members in force in the month (year, month) whose post lies in the department, each once,
// by staff number, with their hand entries of the week.
std::vector<RegisterEmployee> LoadRegisterWeek(Database& db, qint64 unitId, const QString& deptCode, const QDate& weekStart,
                                               int year, int month);

// The month's attendance sheet of the unit and department awaits a decision or was refused.
bool RegisterMonthLocked(Database& db, qint64 unitId, const QString& deptCode, int year, int month);

inline const QString kRegisterLockedMessage = QStringLiteral("当月已经建立过考勤表，不能做任何处理！");
inline const QString kNotAClerkMessage = QStringLiteral("您不是考勤人员，不能处理考勤事务。");

struct RegisterSaveContext {
    qint64 unitId = 0;
    QString deptCode;       // the department shown
    QString clerkDeptCode;  // the user's post
    QString clerkPostCode;
    bool superUser = false;
    QString operatorStaffNo;
};
struct RegisterDayRow {
    QString staffNo;
    std::vector<HandEntry> entries;  // none: one "正常" row of quantity 1
    std::vector<HandEntry> shown;    // the day's entries as the week was read
};
inline const QString kRegisterChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的考勤记录"));
// In one transaction, after checking that the user still keeps the unit and that the day's own month is
// not locked (AppError with the message): replaces each employee's hand entries of the day. Refused with
// kRegisterChangedMessage when an employee's entries of the day are no longer those shown, and by the closed
// days' rule (RequireDaysOpen) when it changes the entries of a day a closed sheet counts.
void SaveRegisterDay(Database& db, const RegisterSaveContext& ctx, const QDate& day, const std::vector<RegisterDayRow>& rows,
                     const QDate& today);

struct StaffNameRow {
    QString staffNo;
    QString name;
};
// The unit's members of the department on the day whose post is of one of the categories.
std::vector<StaffNameRow> MembersOfPostCategories(Database& db, qint64 unitId, const QString& deptCode,
                                                  const QStringList& categories, const QDate& day);

struct RegisterTeam {
    qint64 id = 0;
    QString code;
    QString name;
};
struct RegisterTeamCategory {
    QString code;
    QString name;
    std::vector<RegisterTeam> teams;
};
std::vector<RegisterTeamCategory> DepartmentTeams(Database& db, const QString& deptCode);
// The unit's members of the department on the day in the team.
std::vector<StaffNameRow> TeamMembersOn(Database& db, qint64 unitId, const QString& deptCode, qint64 teamId, const QDate& day);
// The unit's members of the department on the day in no open team of the department's categories.
std::vector<StaffNameRow> MembersWithoutTeam(Database& db, qint64 unitId, const QString& deptCode, const QDate& day);
