/*
 * Ties each payroll menu command to a callback that opens its screen, so a screen is opened only
 * when its command runs; the structure screen opens under a wait cursor.
 */
#include "payroll/screens/Screens.h"

#include "payroll/screens/PayrollScreens.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"

void RegisterPayrollScreens()
{
    SetMenuCommand(QStringLiteral("工资项目设置"), [] { OpenChildScreen<frm工资项目>(); });
    SetMenuCommand(QStringLiteral("工资项目对应考勤项目设置"), [] { OpenChildScreen<frm工资项目对应考勤项目设置>(); });
    SetMenuCommand(QStringLiteral("个人所得税设置"), [] { OpenChildScreen<frm个人所得税设置>(); });
    SetMenuCommand(QStringLiteral("工资结构设置"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm工资结构设置>();
    });
}
