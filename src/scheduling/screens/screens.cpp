/*
 * Ties four menu commands to the screens for duty plans, teams, team members and shifts. Each
 * lambda opens its screen only when it is called, so registering creates no window.
 */
#include "scheduling/screens/Screens.h"

#include "scheduling/screens/ScheduleScreen.h"
#include "scheduling/screens/ShiftScreen.h"
#include "scheduling/screens/TeamMemberScreen.h"
#include "scheduling/screens/TeamScreen.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterSchedulingScreens()
{
    SetMenuCommand(QStringLiteral("按班组排班"), [] { OpenChildScreen<frm排班设置>(); });
    SetMenuCommand(QStringLiteral("班组设置"), [] { OpenChildScreen<frm班组设置>(); });
    SetMenuCommand(QStringLiteral("班组人员设置"), [] { OpenChildScreen<frm班组人员设置>(); });
    SetMenuCommand(QStringLiteral("班次设置"), [] { OpenChildScreen<Frm班次设置>(); });
}
