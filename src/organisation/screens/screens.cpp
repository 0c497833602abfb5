/*
 * Binds eight menu captions to the organisation screens they open. Registering builds no screen:
 * each caption gets a small function that calls OpenChildScreen for its screen type when the
 * command runs. The caption is the key of the binding, so changing its text here means changing it
 * wherever the command is looked up.
 */
#include "organisation/screens/Screens.h"

#include "organisation/screens/CategoryScreens.h"
#include "organisation/screens/DepartmentScreen.h"
#include "organisation/screens/DepartmentStaffScreen.h"
#include "organisation/screens/LookupListScreen.h"
#include "organisation/screens/PostScreens.h"
#include "organisation/screens/StaffNumberRuleScreen.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"

void RegisterOrganisationScreens()
{
    SetMenuCommand(QStringLiteral("职能部门信息"), [] { OpenChildScreen<frm部门设置>(); });
    SetMenuCommand(QStringLiteral("部门岗位信息"), [] { OpenChildScreen<frm部门岗位设置>(); });
    SetMenuCommand(QStringLiteral("员工岗位查询"), [] { OpenChildScreen<frm部门员工岗位>(); });
    SetMenuCommand(QStringLiteral("人事参数设置"), [] { OpenChildScreen<frm人事参数设置>(); });
    SetMenuCommand(QStringLiteral("员工类别设置"), [] { OpenChildScreen<frm员工类别>(); });
    SetMenuCommand(QStringLiteral("部门类别设置"), [] { OpenChildScreen<frm部门类别>(); });
    SetMenuCommand(QStringLiteral("岗位类别设置"), [] { OpenChildScreen<frm岗位设置>(); });
    SetMenuCommand(QStringLiteral("工号编号规则设置"), [] { OpenChildScreen<frm工号规则设置>(); });
}
