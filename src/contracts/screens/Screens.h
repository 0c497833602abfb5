// The contract screens' menu item and the staff browser's 合同信息 button.
#pragma once

struct ContractRequest;

// Registers 员工合同审批 and installs the browser's contract opener.
void RegisterContractScreens();
// Shows the contract screen of the request's employee (the browser's opener and the reminder list's).
void OpenContractScreen(const ContractRequest& request);
