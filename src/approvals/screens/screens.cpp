/*
 * Ties five menu command texts to lambdas, each opening its own approval path screen as a child
 * window.
 */
#include "approvals/screens/Screens.h"

#include "approvals/screens/CategoryPathScreen.h"
#include "approvals/screens/NamedPathScreen.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterApprovalScreens()
{
    // This text has 审核 where the screen type has 审批, so neither can be derived from the other.
    SetMenuCommand(QStringLiteral("员工信息修改审核路径设置"), [] { OpenChildScreen<frm员工信息修改审批路径设置>(); });
    SetMenuCommand(QStringLiteral("员工转正审批路径设置"), [] { OpenChildScreen<frm员工转正审批路径设置>(); });
    SetMenuCommand(QStringLiteral("员工录用审批路径设置"), [] { OpenChildScreen<frm员工录用审批路径设置>(); });
    SetMenuCommand(QStringLiteral("员工合同审批路径设置"), [] { OpenChildScreen<frm员工合同审批路径设置>(); });
    SetMenuCommand(QStringLiteral("员工离职审批路径设置"), [] { OpenChildScreen<frm员工离职审批路径设置>(); });
}
