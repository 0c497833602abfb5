// The question every screen asks before a change of days that submitted or approved sheets hold.
#pragma once

#include <functional>
#include <optional>

struct ClosedDays;
struct ClosedDaysConsent;

// True when no such sheet holds them or the user goes on (是); 否 changes nothing.
bool ConfirmClosedDays(const ClosedDays& closed);

// The consent to hand the writer: none needed when no closed sheet is named, the sheets named on 是,
// nullopt on 否.
std::optional<ClosedDaysConsent> AskClosedDays(const ClosedDays& closed);

// Runs the writer with no consent; when it refuses for closed days, asks the question with the facts it
// found and, on 是, runs it again with those sheets accepted (the writer checks again inside its own
// transaction, so a sheet closed meanwhile refuses with its facts). False when the clerk answered 否.
bool SaveWithClosedDays(const std::function<void(const ClosedDaysConsent&)>& save);
// Where the closed days are known before the write: asks about what `find` names (nothing when none), then
// runs `save` with those sheets accepted; save may ask questions of its own and return false for 否.
// False when the clerk answered 否; asked again as SaveWithConsent does.
bool SaveAfterClosedDays(const std::function<ClosedDays()>& find, const std::function<bool(const ClosedDaysConsent&)>& save);
// Runs `save` with the consent the clerk gave to a look before the write; when the writer's own comparison
// refuses for sheets that look did not name, asks again with its facts and, on 是, saves once more. False on
// 否.
bool SaveWithConsent(const ClosedDaysConsent& consent, const std::function<void(const ClosedDaysConsent&)>& save);

// Installs the guard and this question for the writers and screens below the sheets (the organisation's),
// which cannot name them: the screens' registration calls it.
void InstallDayHoldersQuestion();
