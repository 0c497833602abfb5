// The approval-path screens' menu items.
#pragma once

// Registers the commands of 员工信息修改审核路径设置, 员工转正审批路径设置, 员工录用审批路径设置, 员工合同审批路径设置
// and 员工离职审批路径设置.
void RegisterApprovalScreens();
