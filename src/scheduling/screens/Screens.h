// The scheduling screens' menu items.
#pragma once

// Registers the commands of 按班组排班, 班组设置, 班组人员设置 and 班次设置.
void RegisterSchedulingScreens();
