/*
 * Wraps the opening of each report screen in a callback for its menu command, and gives the
 * reminder screen the function of the contracts module that opens a contract.
 */
#include "reports/screens/Screens.h"

#include "contracts/screens/Screens.h"
#include "reports/screens/MovementScreen.h"
#include "reports/screens/ReminderScreen.h"
#include "reports/screens/StatisticsScreen.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterReportScreens()
{
    SetMenuCommand(QStringLiteral("员工变动情况"), [] { OpenChildScreen<Frm员工变动情况>(); });
    SetMenuCommand(QStringLiteral("人事统计信息"), [] { OpenChildScreen<frm人事统计信息>(); });
    SetMenuCommand(QStringLiteral("人事提醒信息"), [] { OpenChildScreen<frm人事信息提醒>(); });
    ReminderContractOpener() = OpenContractScreen;
}
