// The HR statistics and reminder screens' menu items.
#pragma once

// Registers 员工变动情况, 人事统计信息 and 人事提醒信息, and the reminders' contract opener.
void RegisterReportScreens();
