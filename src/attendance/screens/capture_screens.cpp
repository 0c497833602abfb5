/*
 * Ties the six capture screens to the procedures that open them. Two become menu commands and four
 * are registered under a group, a class name and a caption. Each procedure is a lambda, so
 * registering builds no screen; that happens when the procedure runs.
 */
#include "attendance/screens/CaptureScreens.h"

#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"

void RegisterCaptureScreens()
{
    SetMenuCommand(QStringLiteral("考勤数据读取"), [] { OpenChildScreen<Frm考勤数据读取>(); });
    SetMenuCommand(QStringLiteral("考勤记录"), [] { OpenChildScreen<frm考勤明细登记>(); });
    // Screens no menu item opens: their opening procedures under their own names.
    RegisterUnreachableScreen(QStringLiteral("考勤管理"), QStringLiteral("frm考勤机设置"), QStringLiteral("考勤机设置"), [] {
        // Lives until the lambda ends, so it spans the whole construction of the screen.
        HourglassCursor wait;
        OpenChildScreen<frm考勤机设置>();
    });
    RegisterUnreachableScreen(QStringLiteral("考勤管理"), QStringLiteral("frm考勤机数据处理"), QStringLiteral("考勤机数据处理"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm考勤机数据处理>();
    });
    RegisterUnreachableScreen(QStringLiteral("考勤管理"), QStringLiteral("frm考勤卡发放"), QStringLiteral("考勤卡发放"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm考勤卡发放>();
    });
    RegisterUnreachableScreen(QStringLiteral("考勤管理"), QStringLiteral("Frm考勤机考勤卡数据导入"), QStringLiteral("考勤机考勤卡数据导入"), [] {
        HourglassCursor wait;
        OpenChildScreen<Frm考勤机考勤卡数据导入>();
    });
}
