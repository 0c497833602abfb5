/*
 * Binds the 员工信息审核 menu command to a callback that opens the approval screen when it runs.
 */
#include "approvals/screens/HrApprovalScreens.h"

#include "approvals/screens/hr_approval_screen.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterHrApprovalScreens()
{
    SetMenuCommand(QStringLiteral("员工信息审核"), [] { OpenChildScreen<frm人事审核>(); });
}
