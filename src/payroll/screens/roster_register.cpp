/*
 * Binds a menu command to opening the roster screen under an hourglass cursor.
 */
#include "payroll/screens/RosterScreen.h"

#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"

void RegisterRosterScreens()
{
    SetMenuCommand(QStringLiteral("员工工资福利待遇设定"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm员工工资福利待遇设定>();
    });
}
