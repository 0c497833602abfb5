/*
 * Registers two screens for planning and carrying over duty by person, under one shared group
 * name; their lambdas open them only when called.
 */
#include "scheduling/screens/ShiftRuleScreens.h"

#include "shell/MenuCommands.h"

void RegisterShiftRuleScreens()
{
    RegisterUnreachableScreen(QStringLiteral("排班管理"), QStringLiteral("frm按人员排班设置"), QStringLiteral("按人员排班设置"),
                              [] { OpenChildScreen<frm按人员排班设置>(); });
    RegisterUnreachableScreen(QStringLiteral("排班管理"), QStringLiteral("frm按人员排班结转"), QStringLiteral("按人员排班结转"),
                              [] { OpenChildScreen<frm按人员排班结转>(); });
}
