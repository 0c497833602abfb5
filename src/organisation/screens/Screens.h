// The organisation screens' menu items.
#pragma once

// Registers the commands of 职能部门信息, 部门岗位信息, 员工岗位查询, 人事参数设置, 员工类别设置, 部门类别设置,
// 岗位类别设置 and 工号编号规则设置.
void RegisterOrganisationScreens();
