/*
 * Connects the contract screens to the shell: the menu command opens the approval screen, and
 * contract requests from the staff browser go through OpenContractScreen, which shows the contract
 * form before handing it the request.
 */
#include "contracts/screens/Screens.h"

#include "contracts/screens/ContractScreens.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "staff/StaffBrowserLink.h"

void RegisterContractScreens()
{
    SetMenuCommand(QStringLiteral("员工合同审批"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm员工合同信息审批>();
    });
    BrowserOpeners().contract = [](StaffBrowserLink&, const ContractRequest& request) { OpenContractScreen(request); };
}

void OpenContractScreen(const ContractRequest& request)
{
    frm员工合同信息* form = DefaultInstance<frm员工合同信息>();
    ShowAsChildWindow(form);
    form->Open(request);
}
