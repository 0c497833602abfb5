// A roster membership's bank card, transfer and tax settings (the pay panel's Frame6).
#pragma once

#include "payroll/RosterRowColumns.h"
#include "platform/Revision.h"

#include <QDate>
#include <QString>

#include <optional>

class Database;
struct ClerkUser;

// The boxes as typed.
using CardSettings = MembershipPayFields;

// A bank card number holds the digits 0-9 only: a blank, line break or separator stored in one would add
// or shift fields of the bank file. The empty text is no card.
bool IsCardNumberText(const QString& text);
inline const QString kCardNumberDigitsMessage = QStringLiteral("卡号中只能输入数字！");

// The membership's stored settings as the boxes show them (amounts "0.00").
CardSettings LoadCardSettings(Database& db, qint64 membershipId);
// The first failing check's message, in the order the frame checks; nullopt when they pass.
std::optional<QString> CheckCardSettings(const CardSettings& s);
// Whether another membership of the employee carries 计税 (asked about before the save moves it).
bool TaxedInAnotherMembership(Database& db, const QString& staffNo, qint64 membershipId);
// What a save is told when another workstation changed the settings since they were shown.
inline const QString kCardSettingsChangedMessage = ChangedByOtherMessage(QStringLiteral("员工的卡号设置"));
// Writes the settings over `shown` (as LoadCardSettings read them); with 计税 ticked the employee's other
// memberships lose theirs in the same transaction. Throws AppError when the membership is gone, and
// kCardSettingsChangedMessage when it no longer holds what was shown.
void SaveCardSettings(Database& db, qint64 membershipId, const QString& staffNo, const CardSettings& shown,
                      const CardSettings& s);

// Throws AppError unless the user may handle the membership's payslip type: a payroll clerk of the type
// in force today (by department and post), or the chosen post holds '工资管理'.
void RequireMembershipPayrollAccess(Database& db, qint64 membershipId, const ClerkUser& clerk, const QDate& today);
