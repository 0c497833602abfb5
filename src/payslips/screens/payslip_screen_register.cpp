/*
 * Registers the menu command 工资单, which opens frm工资单 under a wait cursor.
 */
#include "payslips/screens/PayslipScreen.h"

#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"

void RegisterPayslipScreens()
{
    SetMenuCommand(QStringLiteral("工资单"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm工资单>();
    });
}
