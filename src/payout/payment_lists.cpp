/*
 * Turns payslips handed to finance into card, cash and transfer lists, stores them as one numbered
 * payment and reads stored payments back. BuildPaymentLists writes nothing; ConfirmPayment saves
 * its result in one transaction, marks the payslips paid and fills the payment number and row IDs
 * into the same lists. Amounts are whole cents in memory and decimal amounts in the database,
 * converted at that border. The payout right is checked again at each step that reads or writes
 * for a clerk, not just when the payslips are picked.
 */
#include "payout/PaymentLists.h"

#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TypedText.h"
#include "shell/ClerkUser.h"
#include "shell/CurrentUser.h"
#include "shell/Rights.h"

#include <cmath>

qint64 Fen(double amount)
{
    // A plain cast would cut cents off: 0.29 * 100.0 is 28.999999999999996 in binary and would
    // become 28, where llround gives 29.
    return qint64(std::llround(RoundHalfAway(amount, 2) * 100.0));
}

QString FenText(qint64 cents)
{
    return FixedText(double(cents) / 100.0, 2);
}

qint64 PaymentLists::cardTotal() const
{
    qint64 s = 0;
    for (const auto& r : card)
        s += r.cents;
    return s;
}
qint64 PaymentLists::cashTotal() const
{
    qint64 s = 0;
    for (const auto& r : cash)
        s += r.cents;
    return s;
}
qint64 PaymentLists::transferTotal() const
{
    qint64 s = 0;
    for (const auto& r : transfer)
        s += r.cents;
    return s;
}

std::vector<PendingPayslip> PayslipsPendingForFinance(Database& db, const ClerkUser& clerk)
{
    // Without the right the list is empty, whereas BuildPaymentLists goes through
    // RequireClerkPostRight with a message.
    if (!ClerkPostHasRight(db, kRightPayout, clerk))
        return {};
    std::vector<PendingPayslip> out;
    // Pending means submitted to finance with 财务处理 still 0. StorePayment sets it to 1, so a paid
    // payslip drops out of this list.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT s.工资单编号 AS 工资单编号, s.年月 AS 年月, s.发放日期 AS 发放日期, "
                                                  "t.类型名称 AS 类型名称 FROM 工资单 s JOIN 工资单类型 t "
                                                  "ON t.类型编号 = s.工资单类别编号 WHERE s.提交财务日期 IS NOT NULL "
                                                  "AND s.财务处理 = 0 ORDER BY s.工资单编号")))
        out.push_back({r.text(u"工资单编号"), QStringLiteral("%1 %2(年月：%3 发放日期：%4日)")
                                                  .arg(r.text(u"类型名称"), r.text(u"工资单编号"), r.text(u"年月"))
                                                  .arg(r.integer(u"发放日期"))});
    return out;
}

// Reads the lines of the chosen payslips together and splits each line's net pay into card,
// transfer and a cash remainder. An employee on several payslips is merged into one row per list,
// or one per card number if his lines come grouped by card.
PaymentLists BuildPaymentLists(Database& db, const QStringList& slips, const ClerkUser& clerk)
{
    RequireClerkPostRight(db, kRightPayout, clerk, kNoPayoutRight);
    if (slips.isEmpty())
        throw AppError(QStringLiteral("请选择工资单"));
    PaymentLists lists;
    lists.slips = slips;
    SqlParams params;
    for (const QString& s : slips)
        params << s;
    // Merging compares a line with the last row of each list alone, so it relies on the query's
    // order by employee. In another order one employee would get several rows.
    QString lastCardStaff, lastCardNo, lastCashStaff, lastTransferStaff;
    bool anyCard = false;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT d.员工编号 AS 员工编号, d.实发金额 AS 实发金额, d.入卡金额 AS 入卡金额, "
                                                  "d.卡号 AS 卡号, d.单位名称 AS 单位名称, d.对方账号 AS 对方账号, "
                                                  "d.划账金额 AS 划账金额, e.姓名 AS 姓名, e.身份证号码 AS 身份证号码 "
                                                  "FROM 工资单明细 d JOIN 员工档案 e ON e.工号 = d.员工编号 "
                                                  "WHERE d.工资单编号 IN (") + BoundList(params.size()) +
                                       QStringLiteral(") ORDER BY d.员工编号, d.工资单编号, d.明细ID"),
                                   params)) {
        const QString staff = r.text(u"员工编号");
        const double net = r.number(u"实发金额");
        const double transfer = r.number(u"划账金额");
        const bool hasCard = r.number(u"入卡金额") != 0 && !r.isNull(u"卡号");
        // A card amount without a card number counts as 0 and so moves to cash. Net 5000, card
        // 3000 and transfer 500 leave 1500 in cash, but 4500 if 卡号 is Null.
        const double card = hasCard ? r.number(u"入卡金额") : 0;
        const QString cardNo = r.text(u"卡号");
        if (hasCard) {
            // A change of card number starts a new row even for the same employee, as each row
            // pays into one card.
            if (!anyCard || staff != lastCardStaff || cardNo != lastCardNo) {
                lists.card.push_back({staff, r.text(u"姓名"), cardNo, r.text(u"身份证号码"), Fen(card)});
                lastCardStaff = staff;
                lastCardNo = cardNo;
                anyCard = true;
            } else {
                // Each line is rounded to cents before it is added, so the row equals the sum of
                // the rounded lines.
                lists.card.back().cents += Fen(card);
                lists.card.back().idCard = r.text(u"身份证号码");
            }
        }
        const double cash = net - card - transfer;
        // The tolerance drops binary noise: 0.3 - 0.1 - 0.2 is about -3e-17, not 0, and would
        // otherwise add a cash row of 0. The absolute value lets a negative remainder through as
        // well.
        if (std::abs(cash) > 1e-9) {
            if (!lists.cash.empty() && lastCashStaff == staff)
                lists.cash.back().cents += Fen(cash);
            else
                lists.cash.push_back({staff, r.text(u"姓名"), Fen(cash)});
            lastCashStaff = staff;
        }
        if (std::abs(transfer) > 1e-9) {
            if (!lists.transfer.empty() && lastTransferStaff == staff)
                lists.transfer.back().cents += Fen(transfer);
            else
                lists.transfer.push_back({staff, r.text(u"姓名"), r.text(u"单位名称"), r.text(u"对方账号"), Fen(transfer)});
            lastTransferStaff = staff;
        }
    }
    return lists;
}

QString PaymentNumber(const QDate& day, qint64 serial)
{
    // March 2024 with serial 57 gives 202403-00000057. A serial longer than 8 digits is kept in
    // full.
    return day.toString(QStringLiteral("yyyyMM")) + QLatin1Char('-') + QString::number(serial).rightJustified(8, u'0');
}

namespace {

// The new row IDs, each at the index of its row in the matching list. They are held apart from the
// lists so that an attempt that fails leaves those untouched.
struct StoredIds {
    std::vector<qint64> card, cash, transfer;
};

// Writes the payment head, its list rows and the payslips' paid marks in one transaction, so that
// a failure at any step leaves none of them stored.
QString StorePayment(Database& db, const PaymentLists& lists, const ClerkUser& clerk, const QDate& today,
                     StoredIds& ids)
{
    Transaction tx(db);
    // The serial runs on over the whole table and does not restart with the month.
    qint64 serial = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 工资支付表"))) + 1;
    // Steps over numbers already taken in this month that the highest 流水号 does not reveal.
    while (IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资支付表 WHERE 编号 = ?"),
                               {PaymentNumber(today, serial)})) > 0)
        ++serial;
    const QString number = PaymentNumber(today, serial);
    // The head's total is card plus cash; transfers are stored in their own table but not added
    // here.
    db.exec(QStringLiteral("INSERT INTO 工资支付表 (编号, 生成日期, 支付日期, 总金额, 支付人, 流水号) VALUES (?, ?, ?, ?, ?, ?)"),
            {number, today, today, double(lists.cardTotal() + lists.cashTotal()) / 100.0,
             clerk.superUser ? SuperUserStaffNo() : clerk.staffName, serial});
    for (const CardListRow& r : lists.card)
        ids.card.push_back(db.insert(QStringLiteral("INSERT INTO 工资支付入卡表 (支付表编号, 员工编号, 姓名, 卡号, 入卡金额) "
                                                    "VALUES (?, ?, ?, ?, ?)"),
                                     {number, r.staffNo, r.name, r.cardNo, double(r.cents) / 100.0}));
    for (const CashListRow& r : lists.cash)
        ids.cash.push_back(db.insert(QStringLiteral("INSERT INTO 工资支付现金表 (支付表编号, 员工编号, 姓名, 金额) VALUES (?, ?, ?, ?)"),
                                     {number, r.staffNo, r.name, double(r.cents) / 100.0}));
    for (const TransferListRow& r : lists.transfer)
        ids.transfer.push_back(db.insert(QStringLiteral("INSERT INTO 工资支付划账表 (支付表编号, 员工编号, 姓名, 单位名称, 对方账号, "
                                                        "划账金额) VALUES (?, ?, ?, ?, ?, ?)"),
                                         {number, r.staffNo, r.name, r.company, r.account, double(r.cents) / 100.0}));
    // The conditions are tested again in the UPDATE because another clerk may have paid the
    // payslip since the lists were built. Anything but one changed row throws before the commit,
    // which also undoes the rows inserted above. A payslip listed twice fails on its second turn.
    for (const QString& slip : lists.slips)
        if (db.exec(StateUpdate(QStringLiteral("UPDATE 工资单 SET 财务处理 = 1, 财务处理日期 = ?, 支付表编号 = ? WHERE 工资单编号 = ? "
                                               "AND 财务处理 = 0 AND 提交财务日期 IS NOT NULL")),
                    {today, number, slip}) != 1)
            throw AppError(QStringLiteral("工资单%1已由其他用户支付，本次支付没有保存").arg(slip));
    tx.commit();
    return number;
}

} // namespace

QString ConfirmPayment(Database& db, PaymentLists& lists, const ClerkUser& clerk, const QDate& today)
{
    // Lists that carry a number are already stored, so a repeated confirmation returns that number
    // instead of paying twice.
    if (!lists.paymentNo.isEmpty())
        return lists.paymentNo;
    RequireClerkPostRight(db, kRightPayout, clerk, kNoPayoutRight);
    // Up to six attempts, 0 to 5, each in a new transaction that looks the serial up afresh. Other
    // database errors are passed on at once.
    for (int attempt = 0;; ++attempt) {
        StoredIds ids;
        try {
            // The number is set after the commit; if StorePayment throws, it stays empty and the
            // lists can be confirmed again.
            lists.paymentNo = StorePayment(db, lists, clerk, today, ids);
        } catch (const DbError& e) {
            // Another workstation took the number between our look-up and insert: take the next one.
            if (!e.isUniqueViolation() || attempt >= 5)
                throw;
            continue;
        }
        // The inserts ran in list order, so index i is the same row in both.
        for (size_t i = 0; i < ids.card.size(); ++i)
            lists.card[i].storedId = ids.card[i];
        for (size_t i = 0; i < ids.cash.size(); ++i)
            lists.cash[i].storedId = ids.cash[i];
        for (size_t i = 0; i < ids.transfer.size(); ++i)
            lists.transfer[i].storedId = ids.transfer[i];
        return lists.paymentNo;
    }
}

std::vector<BankCardRow> BankRowsOf(const PaymentLists& lists)
{
    std::vector<BankCardRow> rows;
    for (const CardListRow& r : lists.card)
        rows.push_back({r.staffNo, r.name, r.cardNo, r.cents, r.idCard});
    return rows;
}

QString StoredPayment::text() const
{
    return number + QStringLiteral("  (生成日期：") + created.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" 支付日期：") +
           (paid.isValid() ? paid.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("未支付")) + QLatin1Char(')');
}

std::vector<StoredPayment> PaymentsOfYear(Database& db, int year, const ClerkUser& clerk)
{
    std::vector<StoredPayment> out;
    if (!ClerkPostHasRight(db, kRightPayout, clerk))
        return out;
    // The half-open range takes in all of 31 December even if the date carries a time: for 2024,
    // from 2024-01-01 up to but not including 2025-01-01.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 编号, 生成日期, 支付日期, 总金额 FROM 工资支付表 WHERE 生成日期 >= ? "
                                                  "AND 生成日期 < ? ORDER BY 流水号"),
                                   {QDate(year, 1, 1), QDate(year + 1, 1, 1)}))
        out.push_back({r.text(u"编号"), r.date(u"生成日期"), r.date(u"支付日期"), r.number(u"总金额")});
    return out;
}

std::vector<CardListRow> StoredCardList(Database& db, const QString& paymentNo, const ClerkUser& clerk)
{
    RequireClerkPostRight(db, kRightPayout, clerk, kNoPayoutRight);
    std::vector<CardListRow> out;
    // The identity number is not stored with the payment, so it comes back empty here and in bank
    // rows made from these.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 员工编号, 姓名, 卡号, 入卡金额 FROM 工资支付入卡表 "
                                                  "WHERE 支付表编号 = ? ORDER BY ID"),
                                   {paymentNo}))
        out.push_back({r.text(u"员工编号"), r.text(u"姓名"), r.text(u"卡号"), QString(), Fen(r.number(u"入卡金额")),
                       r.integer(u"ID")});
    return out;
}

PaymentLists StoredPaymentLists(Database& db, const QString& paymentNo, const ClerkUser& clerk)
{
    PaymentLists lists;
    // This call comes first because it also makes the rights check for the cash and transfer reads
    // below.
    lists.card = StoredCardList(db, paymentNo, clerk);
    lists.paymentNo = paymentNo;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 员工编号, 姓名, 金额 FROM 工资支付现金表 WHERE 支付表编号 = ? ORDER BY ID"),
                                   {paymentNo}))
        lists.cash.push_back({r.text(u"员工编号"), r.text(u"姓名"), Fen(r.number(u"金额")), r.integer(u"ID")});
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 员工编号, 姓名, 单位名称, 对方账号, 划账金额 FROM 工资支付划账表 "
                                                  "WHERE 支付表编号 = ? ORDER BY ID"),
                                   {paymentNo}))
        lists.transfer.push_back({r.text(u"员工编号"), r.text(u"姓名"), r.text(u"单位名称"), r.text(u"对方账号"),
                                  Fen(r.number(u"划账金额")), r.integer(u"ID")});
    return lists;
}
