// Schedule changes that reach days of submitted or approved sheets: which employees' days an action would
// change, found by running it and undoing it, so that every writer is asked about by what it really does.
#pragma once

#include "attendance/ClosedSheets.h"

#include <QDate>

#include <functional>
#include <vector>

class Database;

// The employees' days in [from, to] whose schedule rows the action adds, removes or changes. The action
// runs inside a transaction that is rolled back; what it throws is thrown on.
std::vector<StaffDate> ScheduleDaysChangedBy(Database& db, const QDate& from, const QDate& to,
                                             const std::function<void()>& action);
// The closed sheets holding those days; nothing is tried when no closed sheet lies near the range. An
// invalid `to` leaves the range open.
ClosedDays ScheduleChangeClosedDays(Database& db, const QDate& from, const QDate& to, const std::function<void()>& action);
