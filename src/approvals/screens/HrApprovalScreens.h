// The HR approval screens' menu item.
#pragma once

// Registers the command of 员工信息审核 (frm人事审核).
void RegisterHrApprovalScreens();
