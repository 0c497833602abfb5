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

CardSettings LoadCardSettings(Database& db, qint64 membershipId)
{
    CardSettings s;
    const auto r = db.row(QStringLiteral("SELECT 入卡金额, 卡号, 去年平均工资, 计税, 全部入卡, 划账金额, 对方账号, 单位名称 "
                                         "FROM 工资单类型对应员工 WHERE 对应ID = ?"),
                          {membershipId});
    if (!r)
        return s;
    s.cardNo = r->text(u"卡号");
    s.cardAmount = FixedText(r->number(u"入卡金额"), 2);
    s.lastYearAverage = FixedText(r->number(u"去年平均工资"), 2);
    s.transferAmount = FixedText(r->number(u"划账金额"), 2);
    s.account = r->text(u"对方账号");
    s.unit = r->text(u"单位名称");
    s.taxed = r->integer(u"计税") != 0;
    s.allToCard = r->integer(u"全部入卡") != 0;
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
    const bool transfer = LeadingNumber(s.transferAmount) > 0;
    if (transfer && s.account.trimmed().isEmpty())
        return QStringLiteral("请输入对方单位银行账号");
    if (transfer && s.unit.trimmed().isEmpty())
        return QStringLiteral("请输入对方单位名称");
    for (const QString* amount : {&s.cardAmount, &s.lastYearAverage, &s.transferAmount})
        if (!cardAmountOf(*amount))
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
    if (const auto failed = CheckCardSettings(s))
        throw AppError(*failed);
    Transaction t(db);
    if (db.scalar(QStringLiteral("SELECT 对应ID FROM 工资单类型对应员工 WHERE 对应ID = ?") + db.forUpdate(), {membershipId}).isNull())
        throw AppError(QStringLiteral("该员工的工资单类型对应记录已不存在，本次未保存！"));
    if (LoadCardSettings(db, membershipId) != shown)
        throw AppError(kCardSettingsChangedMessage);
    if (s.taxed)
        ClearOtherTaxFlags(db, staffNo, membershipId);
    const int n = db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 卡号 = ?, 入卡金额 = ?, 去年平均工资 = ?, 计税 = ?, "
                                         "全部入卡 = ?, 划账金额 = ?, 对方账号 = ?, 单位名称 = ? WHERE 对应ID = ?"),
                          {cardTextOrNull(s.cardNo), *cardAmountOf(s.cardAmount), *cardAmountOf(s.lastYearAverage),
                           s.taxed ? 1 : 0, s.allToCard ? 1 : 0, *cardAmountOf(s.transferAmount),
                           cardTextOrNull(s.account), cardTextOrNull(s.unit), membershipId});
    if (n != 1)
        throw AppError(QStringLiteral("该员工的工资单类型对应记录已不存在，本次未保存！"));
    t.commit();
}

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
