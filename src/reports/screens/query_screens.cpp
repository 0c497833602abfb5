/*
 * Hooks two query screens into the shell, one by a menu command and one through
 * RegisterUnreachableScreen, each with a lambda that opens it as a child screen.
 */
#include "reports/screens/QueryScreens.h"

#include "reports/screens/CustomReportScreen.h"
#include "reports/screens/StaffQueryScreen.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterQueryScreens()
{
    SetMenuCommand(QStringLiteral("人事信息查询"), [] { OpenChildScreen<frm人事信息查询>(); });
    RegisterUnreachableScreen(QStringLiteral("芸台"), QStringLiteral("frm人事统计自定义报表"), QStringLiteral("人事统计自定义报表"),
                              [] { OpenChildScreen<frm人事统计自定义报表>(); });
}
