// The columns of a roster row (工资单类型对应员工) besides its key, type, place, dates and holding, each
// described once: the card, tax and transfer settings the card boxes and the pay set-up read and write,
// and the rest a movement's copy of the row carries to the new post. A new column of the row is a new
// entry here (and a schema step; a setting is a member of MembershipPayFields too, and gets its box on
// every screen that shows the settings, RosterSettingBoxes).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <span>

// A membership's card, tax and transfer settings, as the boxes show and take them.
struct MembershipPayFields {
    QString cardNo;           // 卡号
    QString cardAmount;       // 入卡金额
    bool allToCard = false;   // 全部入卡
    QString lastYearAverage;  // 去年平均工资
    bool taxed = false;       // 计税
    QString transferAmount;   // 划账金额
    QString account;          // 对方账号
    QString agency;           // 单位名称
    bool operator==(const MembershipPayFields&) const = default;
};

// How a column is stored.
enum class RosterValue : std::uint8_t {
    Text,
    Amount,
    Flag,  // 0 or 1
};

struct RosterRowColumn {
    QStringView column;
    RosterValue kind = RosterValue::Text;
    // The box of a setting (a Text or Amount one) or its tick (a Flag); both null for a column no box sets.
    QString MembershipPayFields::*box = nullptr;
    bool MembershipPayFields::*tick = nullptr;
    // The pay set-up stores this amount left blank as 0, not as Null.
    bool blankIsZero = false;
    // A setting's caption beside its box, or its tick's text.
    QStringView caption = {};

    QString Column() const { return column.toString(); }
    constexpr bool IsSetting() const { return box || tick; }
};

// Every column a movement's copy carries as stored, the settings among them.
std::span<const RosterRowColumn> RosterCarriedColumns();
// The settings, in the order of that list.
std::span<const RosterRowColumn* const> RosterPaySettings();
// The columns a copy of the row sets itself: its key, type, department, post, dates and holding.
const QStringList& RosterPlaceColumns();
// The settings' names, each after `prefix` ("R." or none), joined by commas.
QString RosterSettingNames(const QString& prefix = {});
// "卡号 = ?, 入卡金额 = ?, …": each setting bound in the order of the list.
QString RosterSettingAssignments();
