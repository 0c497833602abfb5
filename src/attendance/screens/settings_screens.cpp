/*
 * Ties the attendance settings forms to the shell: five menu captions each get a callback that
 * opens one form, and two further forms are registered under their own names. Registering opens no
 * form; the work in a callback happens when it is run.
 */
#include "attendance/screens/SettingsScreens.h"

#include "attendance/screens/ClosedDaysPrompt.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"

void RegisterAttendanceSettingsScreens()
{
    InstallDayHoldersQuestion();
    SetMenuCommand(QStringLiteral("考勤部门设置"), [] {
        // A local declared ahead of the open call, so it stays alive until that call has returned,
        // here and in the callbacks below.
        HourglassCursor wait;
        OpenChildScreen<frm考勤部门及负责考勤部门范围设置>();
    });
    SetMenuCommand(QStringLiteral("员工考勤部门设置"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm员工考勤部门设置>();
    });
    SetMenuCommand(QStringLiteral("考勤项目设置"), [] {
        HourglassCursor wait;
        OpenChildScreen<Frm考勤项目>();
    });
    SetMenuCommand(QStringLiteral("按工时考勤设置"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm按工时考勤设置>();
    });
    SetMenuCommand(QStringLiteral("对应考勤项目设置"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm对应考勤项目设置>();
    });
    // No menu item opens these two; they are reachable by their own names.
    RegisterUnreachableScreen(QStringLiteral("芸台设置"), QStringLiteral("frm考勤期设置"), QStringLiteral("考勤期设置"),
                              [] { OpenChildScreen<frm考勤期设置>(); });
    RegisterUnreachableScreen(QStringLiteral("芸台设置"), QStringLiteral("frm迟到早退期限设置"), QStringLiteral("时限设置"),
                              [] { OpenChildScreen<frm迟到早退期限设置>(); });
}
