/*
 * Binds two menu commands to lambdas that open the payslip type and payslip approval screens under
 * an hourglass cursor.
 */
#include "payroll/screens/PayslipApprovalScreens.h"

#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"

void RegisterPayslipApprovalScreens()
{
    SetMenuCommand(QStringLiteral("工资单类型设置"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm工资单类别设置>();
    });
    SetMenuCommand(QStringLiteral("工资审批"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm工资单审批>();
    });
}
