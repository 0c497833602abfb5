/*
 * Puts closed days to the user and repeats a save with the consent given. SaveWithClosedDays tries
 * first and asks only on ClosedDaysRefused; SaveAfterClosedDays looks first, asks, then saves
 * through SaveWithConsent, which may ask once more. A refusal of the repeated save is not caught
 * and reaches the caller.
 */
#include "attendance/screens/ClosedDaysPrompt.h"

#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"
#include "organisation/screens/DayHoldersQuestion.h"
#include "platform/Dialogs.h"

// With nothing closed the answer is yes and no box appears.
bool ConfirmClosedDays(const ClosedDays& closed)
{
    return !closed.any() ||
           Dialogs::Message(ClosedDaysQuestion(closed), MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
}

std::optional<ClosedDaysConsent> AskClosedDays(const ClosedDays& closed)
{
    if (!ConfirmClosedDays(closed))
        return std::nullopt;
    return ClosedDaysConsent{closed.sheets};
}

bool SaveWithClosedDays(const std::function<void(const ClosedDaysConsent&)>& save)
{
    ClosedDays closed;
    try {
        // Empty consent accepts no closed sheets, so the writer can refuse and name them.
        save({});
        return true;
    } catch (const ClosedDaysRefused& refused) {
        closed = refused.closed();
    }
    const std::optional<ClosedDaysConsent> consent = AskClosedDays(closed);
    if (!consent)
        return false;
    save(*consent);
    return true;
}

bool SaveAfterClosedDays(const std::function<ClosedDays()>& find, const std::function<bool(const ClosedDaysConsent&)>& save)
{
    const std::optional<ClosedDaysConsent> consent = AskClosedDays(find());
    if (!consent)
        return false;
    bool saved = false;
    // The right side is evaluated after the call, so it sees the result of the last save run.
    return SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) { saved = save(accepted); }) && saved;
}

bool SaveWithConsent(const ClosedDaysConsent& consent, const std::function<void(const ClosedDaysConsent&)>& save)
{
    try {
        save(consent);
        return true;
    } catch (const ClosedDaysRefused& refused) {
        // The writer's own comparison found sheets the look before did not: asked again with its facts.
        const std::optional<ClosedDaysConsent> again = AskClosedDays(refused.closed());
        if (!again)
            return false;
        save(*again);
        return true;
    }
}

void InstallDayHoldersQuestion()
{
    InstallDayHoldersGuard();
    InstalledDayHoldersQuestion() = &SaveWithClosedDays;
}
