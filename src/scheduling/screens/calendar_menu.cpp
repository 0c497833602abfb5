/*
 * Registers a lambda under each of five menu captions, so nothing opens until its command runs;
 * the day-shift hours open in a window of their own, the other four as child screens.
 */
#include "scheduling/screens/CalendarMenu.h"

#include "scheduling/screens/CalendarScreens.h"
#include "scheduling/screens/ViewerScreen.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterCalendarScreens()
{
    SetMenuCommand(QStringLiteral("常日班上下班时间设置"), [] { OpenOwnWindowScreen<frm常日班上下班时间设置>(); });
    SetMenuCommand(QStringLiteral("年度假期设置"), [] { OpenChildScreen<frm年度假期设置>(); });
    SetMenuCommand(QStringLiteral("迟到早退期限设置"), [] { OpenChildScreen<frm上下班考勤时段区间设置>(); });
    SetMenuCommand(QStringLiteral("员工年假设置"), [] { OpenChildScreen<frm员工年假设置>(); });
    SetMenuCommand(QStringLiteral("排班及考勤情况查看"), [] { OpenChildScreen<frm员工排班及出勤情况>(); });
}
