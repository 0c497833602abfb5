/*
 * Passes a save to the installed question, or runs it once with an empty consent when none is
 * installed; false reports that the question's answer was no.
 */
#include "organisation/screens/DayHoldersQuestion.h"

DayHoldersQuestion& InstalledDayHoldersQuestion()
{
    static DayHoldersQuestion question;
    return question;
}

bool SaveAskingDayHolders(const std::function<void(const ClosedDaysConsent&)>& save)
{
    if (const DayHoldersQuestion& ask = InstalledDayHoldersQuestion())
        return ask(save);
    save({});
    return true;
}
