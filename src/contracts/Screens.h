// The contract screens' menu item and the staff browser's 合同信息 button.
#pragma once

// Registers 员工合同审批 and installs the browser's contract opener.
void RegisterContractScreens();
