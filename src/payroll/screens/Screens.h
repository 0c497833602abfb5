// The pay set-up screens' menu items.
#pragma once

// Registers 工资项目设置, 工资项目对应考勤项目设置, 个人所得税设置 and 工资结构设置.
void RegisterPayrollScreens();
