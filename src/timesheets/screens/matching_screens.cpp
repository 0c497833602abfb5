/*
 * Ties the 考勤表 menu command to opening frm考勤表 under a wait cursor.
 */
#include "timesheets/screens/MatchingScreen.h"

#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"

void RegisterMatchingScreens()
{
    SetMenuCommand(QStringLiteral("考勤表"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm考勤表>();
    });
}
