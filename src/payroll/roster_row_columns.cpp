/*
 * Keeps one table of the roster row's columns and derives from it the list of pay settings and the
 * SQL fragments that read or write them. Table order carries through to the settings, the name
 * list and the assignments, so a reordered or added entry changes all of them together.
 */
#include "payroll/RosterRowColumns.h"

#include <array>

namespace {

// The row's own columns first, then the settings in the order the boxes show them.
constexpr RosterRowColumn kRosterRowColumns[] = {
    {.column = u"员工编号"},
    {.column = u"员工类别"},
    {.column = u"工资结构"},
    {.column = u"岗位情况"},
    {.column = u"日工资", .kind = RosterValue::Amount},
    {.column = u"卡号", .box = &MembershipPayFields::cardNo, .caption = u"卡号"},
    {.column = u"入卡金额", .kind = RosterValue::Amount, .box = &MembershipPayFields::cardAmount, .blankIsZero = true,
     .caption = u"入卡金额"},
    {.column = u"全部入卡", .kind = RosterValue::Flag, .tick = &MembershipPayFields::allToCard, .caption = u"全部入卡"},
    {.column = u"去年平均工资", .kind = RosterValue::Amount, .box = &MembershipPayFields::lastYearAverage,
     .caption = u"上年度月平均工资"},
    {.column = u"计税", .kind = RosterValue::Flag, .tick = &MembershipPayFields::taxed, .caption = u"在本工资中计税"},
    {.column = u"划账金额", .kind = RosterValue::Amount, .box = &MembershipPayFields::transferAmount, .caption = u"划账金额"},
    {.column = u"对方账号", .box = &MembershipPayFields::account, .caption = u"对方账号"},
    {.column = u"单位名称", .box = &MembershipPayFields::agency, .caption = u"单位名称"},
};

// Evaluated at compile time, because the array below needs its size as a constant.
constexpr std::size_t RosterSettingCount()
{
    std::size_t n = 0;
    for (const RosterRowColumn& c : kRosterRowColumns)
        n += c.IsSetting() ? 1 : 0;
    return n;
}

// Holds pointers into the table, not copies; both have static storage, so the spans handed out
// stay valid for the whole run.
constexpr auto kRosterSettings = [] {
    std::array<const RosterRowColumn*, RosterSettingCount()> settings{};
    std::size_t k = 0;
    for (const RosterRowColumn& c : kRosterRowColumns)
        if (c.IsSetting())
            settings[k++] = &c;
    return settings;
}();

} // namespace

std::span<const RosterRowColumn> RosterCarriedColumns()
{
    return kRosterRowColumns;
}

std::span<const RosterRowColumn* const> RosterPaySettings()
{
    return kRosterSettings;
}

const QStringList& RosterPlaceColumns()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList columns{QStringLiteral("对应ID"),   QStringLiteral("工资单类型编号"), QStringLiteral("部门编号"),
                                     QStringLiteral("岗位编号"), QStringLiteral("开始日期"),       QStringLiteral("终止日期"),
                                     QStringLiteral("岗位员工ID")};
    return columns;
}

// The prefix goes before each name exactly as given, so a table alias must bring its own dot.
QString RosterSettingNames(const QString& prefix)
{
    QStringList names;
    for (const RosterRowColumn* c : kRosterSettings)
        names << prefix + c->Column();
    return names.join(QStringLiteral(", "));
}

// Placeholders are positional: bind the values in the order of RosterPaySettings, or they land in
// the wrong columns.
QString RosterSettingAssignments()
{
    QStringList set;
    for (const RosterRowColumn* c : kRosterSettings)
        set << c->Column() + QStringLiteral(" = ?");
    return set.join(QStringLiteral(", "));
}
