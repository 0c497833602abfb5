// The menu items of the working calendar, the attendance-time settings and the schedule viewer.
#pragma once

// Registers 常日班上下班时间设置, 年度假期设置, 迟到早退期限设置, 员工年假设置 and 排班及考勤情况查看.
void RegisterCalendarScreens();
