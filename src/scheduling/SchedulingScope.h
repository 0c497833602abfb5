// Who may schedule which departments: the '排班设置' right gives every department, an attendance
// clerk the departments of his unit's live scope, anyone else none.
#pragma once

#include "organisation/OrgCommon.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Database;
struct ClerkUser;

// The unit the post keeps as attendance clerk (the first by 考勤ID), nullopt when none.
std::optional<qint64> ClerkAttendanceUnit(Database& db, const QString& deptCode, const QString& postCode,
                                          const QDate& today);
// The same for the clerk's post (the super user keeps every live unit, the first is his); nullopt when it
// keeps none.
std::optional<qint64> ClerkUnitOf(Database& db, const ClerkUser& clerk, const QDate& today);

struct SchedulingScope {
    enum class Kind { None, AllDepartments, Unit };
    Kind kind = Kind::None;
    qint64 unitId = 0;                 // the clerk's unit, Kind::Unit only
    std::vector<CodeName> departments; // the unit's live scope departments, Kind::Unit only

    bool allowsAny() const { return kind != Kind::None; }
    bool covers(const QString& deptCode) const;
};

// The scope of a post; without the right and without a clerk unit the scope is None (no message).
SchedulingScope LoadSchedulingScope(Database& db, const QString& deptCode, const QString& postCode, const QDate& today);
