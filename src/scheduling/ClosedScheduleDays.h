// Schedule changes that reach days of submitted or approved sheets: which employees' days a writer changes,
// found by comparing them before and after it inside its own transaction, so that every writer is checked
// by what it really does.
#pragma once

#include "attendance/ClosedSheets.h"

#include <QDate>

#include <functional>
#include <vector>

class Database;

// Runs a writer of schedule rows in one transaction under the submissions' lock (LockClosedDays): the days
// it changes in [from, to] (open when `to` is invalid) are read before and after it, and the write is
// refused (ClosedDaysRefused, nothing written) when a closed sheet the consent does not name holds any.
// The writer's own transaction nests inside.
void GuardScheduleChange(Database& db, const QDate& from, const QDate& to, const ClosedDaysConsent& consent,
                         const std::function<void()>& write);
