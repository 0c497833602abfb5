/*
 * Connects the staff screens to the program: the menu command opens its screen when chosen, and
 * two further registrations follow.
 */
#include "staff/screens/Screens.h"

#include "staff/screens/browser_screen.h"
#include "staff/screens/record_editor.h"
#include "staff/screens/record_tabs.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterStaffScreens()
{
    SetMenuCommand(QStringLiteral("员工档案信息"), [] { OpenChildScreen<frm员工档案>(); });
    RegisterRecordScreens();
    RegisterSubRecordParts();
}
