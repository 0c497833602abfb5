// Who holds an employee's days (his employment dates and attendance memberships) is checked above this
// folder, by the attendance sheets' closed-days guard: it installs itself here, and a writer of this folder
// that changes them runs through it.
#pragma once

#include <QDate>
#include <QStringList>

#include <functional>

class Database;

// The closed sheets the clerk went on past (是 to the question). A writer called without its screen
// passes none.
struct ClosedDaysConsent {
    QStringList sheets;
};

// The guard the sheets install: their lock over the days from `from` on, which every writer of members'
// days takes first in its transaction, and `run`, which runs `write` inside the guard of the staff's days from `from` on and throws
// the guard's refusal (an AppError carrying the question) when the write reaches closed sheets the consent
// does not name.
struct DayHoldersGuard {
    std::function<void(Database& db, const QDate& from)> lock;
    std::function<void(Database& db, const QStringList& staffNos, const QDate& from, const ClosedDaysConsent& consent,
                       const std::function<void()>& write)>
        run;
};
// The guard installed; empty until the sheets install theirs.
DayHoldersGuard& InstalledDayHoldersGuard();
