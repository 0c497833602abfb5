/*
 * Works out which departments a clerk may schedule. LoadSchedulingScope tries the scheduling right
 * first, then falls back to the attendance unit the post keeps and reads that unit's departments;
 * covers later tests codes against this loaded result without another query.
 */
#include "scheduling/SchedulingScope.h"

#include "attendance/AttendanceSetup.h"
#include "platform/Database.h"
#include "shell/ClerkUser.h"
#include "shell/Rights.h"

std::optional<qint64> ClerkAttendanceUnit(Database& db, const QString& deptCode, const QString& postCode,
                                          const QDate& today)
{
    const auto units = UnitsKeptByPost(db, deptCode, postCode, today);
    if (units.empty())
        return std::nullopt;
    // When the post keeps several units, the order UnitsKeptByPost returns them in decides which
    // one counts.
    return units.front().id;
}

std::optional<qint64> ClerkUnitOf(Database& db, const ClerkUser& clerk, const QDate& today)
{
    const auto units = UnitsKeptByClerk(db, clerk, today);
    if (units.empty())
        return std::nullopt;
    return units.front().id;
}

bool SchedulingScope::covers(const QString& deptCode) const
{
    switch (kind) {
    case Kind::AllDepartments:
        // True even for an empty or unknown code, since the list isn't consulted.
        return true;
    case Kind::Unit:
        for (const CodeName& d : departments)
            if (d.code == deptCode)
                return true;
        return false;
    case Kind::None:
        break;
    }
    return false;
}

SchedulingScope LoadSchedulingScope(Database& db, const QString& deptCode, const QString& postCode, const QDate& today)
{
    SchedulingScope scope;
    if (PostHasRight(db, kRightScheduling, deptCode, postCode)) {
        // The department list stays empty here, so callers must ask covers rather than search it.
        scope.kind = SchedulingScope::Kind::AllDepartments;
        return scope;
    }
    const auto unit = ClerkAttendanceUnit(db, deptCode, postCode, today);
    if (!unit)
        return scope;
    scope.kind = SchedulingScope::Kind::Unit;
    // Set before the query: a unit without live departments still yields kind Unit, and covers
    // then refuses every code.
    scope.unitId = *unit;
    // The scope's departments that are still live, each once.
    const auto rows = db.rows(QStringLiteral("SELECT DISTINCT d.职能部门编号, d.职能部门名称 FROM 考勤范围设置 s "
                                             "JOIN 职能部门new d ON d.职能部门编号 = s.部门编号 "
                                             "WHERE s.终止日期 IS NULL AND s.考勤ID = ? AND d.终止日期 IS NULL "
                                             "ORDER BY d.职能部门编号"),
                              {*unit});
    for (const SqlRow& r : rows)
        scope.departments.push_back({r.text(u"职能部门编号"), r.text(u"职能部门名称")});
    return scope;
}
