// The browser's 考勤与薪资 opens one employee's attendance and pay set-up of the payroll folder.
#pragma once

void InstallPaySetupOpener();
