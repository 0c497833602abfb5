/*
 * Holds the main menu as plain data: top-level entries in order, with their items, dividing lines
 * and display flags. Small builders make the entries, and the table is put together once, on the
 * first request, then shared read-only. A separate list names the captions that stay usable when
 * menu rights are applied. It matches by text, so a caption renamed in the table has to be renamed
 * there too.
 */
#include "shell/MenuTree.h"

namespace {

MenuItemDef item(const char16_t* name, bool hourglass = true)
{
    // The values are positional: name, hourglass, hidden. Swapping the two flags in MenuItemDef
    // would still compile and would exchange their meaning here.
    return {QString::fromUtf16(name), hourglass, false};
}

MenuItemDef hiddenItem(const char16_t* name, bool hourglass = true)
{
    return {QString::fromUtf16(name), hourglass, true};
}

MenuItemDef separator(bool hidden = false)
{
    // The empty name is what makes MenuItemDef::separator() true, so a real item must not have an
    // empty caption. A line can be hidden along with its item: separator(true) stands before the
    // hidden 按工时考勤设置.
    return {QString(), false, hidden};
}

std::vector<TopMenuDef> buildTree()
{
    return {
        {QStringLiteral("芸台"), false,
         {item(u"职能部门信息"), item(u"部门岗位信息"), item(u"员工岗位查询"), separator(), item(u"员工档案信息"),
          separator(), item(u"员工信息审核"), item(u"员工合同审批"), separator(), item(u"人事统计信息"),
          hiddenItem(u"人事自定义统计", false), item(u"人事信息查询", false), item(u"人事提醒信息", false),
          item(u"员工变动情况"), separator()}},
        {QStringLiteral("排班管理"), false,
         {item(u"按人员排班"), separator(), item(u"按班组排班"), separator(), item(u"班组设置"), item(u"班组人员设置"),
          item(u"班次设置")}},
        {QStringLiteral("考勤管理"), false,
         {hiddenItem(u"考勤记录"), item(u"考勤表"), item(u"考勤表审批"), hiddenItem(u"月工时考勤表"),
          hiddenItem(u"对应考勤项目设置"), separator(), item(u"排班及考勤情况查看", false),
          hiddenItem(u"考勤数据读取", false), separator(), item(u"员工年假设置")}},
        {QStringLiteral("工资管理"), false,
         {item(u"工资审批"), item(u"奖金及补贴单审批"), separator(), item(u"工资单"), item(u"工资发放"), separator(),
          item(u"工资支付"), separator(), item(u"奖金补贴处理", false), separator(), item(u"员工工资福利待遇设定"),
          separator(), item(u"工资项目设置"), item(u"工资项目对应考勤项目设置"), item(u"工资项目对应财务科目设置"),
          separator(), item(u"工资结构设置"), item(u"工资单类型设置"), item(u"个人所得税设置"),
          item(u"银行入卡文件格式设置", false)}},
        {QStringLiteral("统计信息"), false,
         {item(u"人事成本统计"), item(u"人事动态信息统计"), item(u"新进人员汇总表"), item(u"离职人员汇总表"),
          item(u"岗位变动汇总表"), separator(), item(u"计税工资统计", false), hiddenItem(u"员工工资按年月统计"),
          separator(), item(u"工资项目按年月统计"), item(u"工资月表按部门统计"), item(u"工资月表按员工统计"),
          item(u"工资月表按发放类型统计", false), item(u"工资月表按员工性质统计", false), separator(),
          item(u"员工调薪统计"), item(u"员工工资年统计表", false)}},
        {QStringLiteral("芸台设置"), false,
         {item(u"人事参数设置", false), item(u"员工类别设置"), item(u"部门类别设置"), item(u"岗位类别设置"),
          item(u"工号编号规则设置"), separator(), item(u"员工信息修改审核路径设置"), item(u"员工转正审批路径设置"),
          item(u"员工录用审批路径设置"), item(u"员工合同审批路径设置"), item(u"员工离职审批路径设置"), separator(),
          item(u"考勤项目设置"), item(u"考勤部门设置"), item(u"员工考勤部门设置"), separator(), item(u"年度假期设置"),
          item(u"常日班上下班时间设置"), item(u"迟到早退期限设置"), separator(true), hiddenItem(u"按工时考勤设置")}},
        {QStringLiteral("其它模块"), true, {}},
        {QStringLiteral("退出"), false, {item(u"退出系统", false), item(u"注销", false)}},
        {QStringLiteral("关于"), false, {item(u"关于软件", false), item(u"联系我们", false)}},
    };
}

} // namespace

const std::vector<TopMenuDef>& MainMenuTree()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<TopMenuDef> tree = buildTree();
    return tree;
}

bool IsKeptMenuItem(const QString& name)
{
    static const QStringList kept = {QStringLiteral("注销"), QStringLiteral("关于"), QStringLiteral("关于软件"),
                                     QStringLiteral("联系我们"), QStringLiteral("退出"), QStringLiteral("退出系统"),
                                     QStringLiteral("其它模块")};
    // Whole-name, case-sensitive match: 退出系统 gives true, 工资单 false. A separator's empty name gives
    // false too, so callers have to test for separators themselves.
    return kept.contains(name);
}
