// The question the attendance sheets' screens ask before a change of the days their closed sheets hold,
// installed by them for the screens of this folder.
#pragma once

#include "organisation/DayHoldersGuard.h"

#include <functional>

// Runs `save` with no consent; when the guard refuses, asks its question and, on 是, runs it again with the
// clerk's consent. False when the clerk answered 否.
using DayHoldersQuestion = std::function<bool(const std::function<void(const ClosedDaysConsent&)>& save)>;
// The question installed; empty until the sheets' screens install theirs.
DayHoldersQuestion& InstalledDayHoldersQuestion();
// Runs `save` through the installed question, or once with no consent when there is none.
bool SaveAskingDayHolders(const std::function<void(const ClosedDaysConsent&)>& save);
