/*
 * Reads, checks and stores the pay settings on one roster row, found by its 对应ID. Loading and
 * saving both walk RosterPaySettings(), which says for an entry whether it is a tick or a text
 * box, so the statement text and the values share one order. A save takes two copies of the
 * settings: the one the user was shown, to detect a change made meanwhile, and the one to write.
 */
#include "payroll/CardSettings.h"

#include "formulas/FormulaEngine.h"
#include "payroll/PayrollClerks.h"
#include "payroll/PayrollRules.h"
#include "shell/Rights.h"
#include "shell/TextChecks.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

namespace {

const QString kBadAmountMessage = QStringLiteral("金额输入格式不正确，请输入正确的金额！");

// An empty box is 0; anything else must be a number.
std::optional<double> cardAmountOf(const QString& text)
{
    if (text.isEmpty())
        return 0.0;
    return ParseTypedNumber(text);
}

QVariant cardTextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

bool IsCardNumberText(const QString& text)
{
    return IsAllDigits(text);
}

// A missing row gives default settings, not an error. SaveCardSettings compares this result with
// the shown copy, so the two-decimal amount text is part of what counts as unchanged.
CardSettings LoadCardSettings(Database& db, qint64 membershipId)
{
    CardSettings s;
    static const QString sql =
        QStringLiteral("SELECT ") + RosterSettingNames() + QStringLiteral(" FROM 工资单类型对应员工 WHERE 对应ID = ?");
    const auto r = db.row(sql, {membershipId});
    if (!r)
        return s;
    for (const RosterRowColumn* c : RosterPaySettings()) {
        if (c->tick)
            s.*c->tick = r->integer(c->column) != 0;
        else
            s.*c->box = c->kind == RosterValue::Amount ? FixedText(r->number(c->column), 2) : r->text(c->column);
    }
    return s;
}

std::optional<QString> CheckCardSettings(const CardSettings& s)
{
    if (s.allToCard && s.cardNo.isEmpty())
        return QStringLiteral("请输入银行卡号");
    if (LeadingNumber(s.cardAmount) > 0 && s.cardNo.isEmpty())
        return QStringLiteral("请输入银行卡号");
    if (!IsCardNumberText(s.cardNo))
        return kCardNumberDigitsMessage;
    // The other party's account and name are demanded only for a transfer above 0; blanks alone do
    // not count as filled in.
    const bool transfer = LeadingNumber(s.transferAmount) > 0;
    if (transfer && s.account.trimmed().isEmpty())
        return QStringLiteral("请输入对方单位银行账号");
    if (transfer && s.agency.trimmed().isEmpty())
        return QStringLiteral("请输入对方单位名称");
    for (const RosterRowColumn* c : RosterPaySettings())
        if (c->kind == RosterValue::Amount && !cardAmountOf(s.*c->box))
            return kBadAmountMessage;
    return std::nullopt;
}

bool TaxedInAnotherMembership(Database& db, const QString& staffNo, qint64 membershipId)
{
    return !MembershipsTaxedElsewhere(db, {staffNo}, {membershipId}).empty();
}

void SaveCardSettings(Database& db, qint64 membershipId, const QString& staffNo, const CardSettings& shown,
                      const CardSettings& s)
{
    // The checks come before the transaction, and the writing loop below dereferences cardAmountOf
    // on the strength of them.
    if (const auto failed = CheckCardSettings(s))
        throw AppError(*failed);
    Transaction t(db);
    // The row is locked before it is compared, so that another save cannot slip in between the
    // comparison and the update.
    if (db.scalar(QStringLiteral("SELECT 对应ID FROM 工资单类型对应员工 WHERE 对应ID = ?") + db.forUpdate(), {membershipId}).isNull())
        throw AppError(QStringLiteral("该员工的工资单类型对应记录已不存在，本次未保存！"));
    if (LoadCardSettings(db, membershipId) != shown)
        throw AppError(kCardSettingsChangedMessage);
    if (s.taxed)
        ClearOtherTaxFlags(db, staffNo, membershipId);
    static const QString update =
        QStringLiteral("UPDATE 工资单类型对应员工 SET ") + RosterSettingAssignments() + QStringLiteral(" WHERE 对应ID = ?");
    // Values must follow the placeholders of RosterSettingAssignments(), with the id last for the
    // WHERE. An empty amount is stored as 0, another empty text as Null.
    SqlParams values;
    for (const RosterRowColumn* c : RosterPaySettings()) {
        if (c->tick)
            values << (s.*c->tick ? 1 : 0);
        else
            values << (c->kind == RosterValue::Amount ? QVariant(*cardAmountOf(s.*c->box)) : cardTextOrNull(s.*c->box));
    }
    values << membershipId;
    const int n = db.exec(update, values);
    if (n != 1)
        throw AppError(QStringLiteral("该员工的工资单类型对应记录已不存在，本次未保存！"));
    t.commit();
}

// Returns quietly when access is granted and throws otherwise. The general payroll right is enough
// by itself; without it, the clerk's post must handle the payslip type of this membership.
void RequireMembershipPayrollAccess(Database& db, qint64 membershipId, const ClerkUser& clerk, const QDate& today)
{
    const QVariant type =
        db.scalar(QStringLiteral("SELECT 工资单类型编号 FROM 工资单类型对应员工 WHERE 对应ID = ?"), {membershipId});
    if (type.isNull())
        throw AppError(QStringLiteral("该员工的工资单类型对应记录已不存在，本次未保存！"));
    if (ClerkPostHasRight(db, kRightPayrollManagement, clerk))
        return;
    if (!IsPayrollClerk(db, type.toString(), ClerkMatch::Post, clerk, today))
        throw AppError(QStringLiteral("您不是该工资单类型的工资事务处理人，无权修改该员工的工资福利待遇。"));
}
