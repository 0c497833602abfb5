// Finance's side of the payout: the payslips handed over and not yet paid, the card, cash and transfer
// lists built from the chosen ones (amounts in fen, as the lists show them), the payment that stamps
// exactly those payslips, and the stored payments.
#pragma once

#include "payout/BankCardFile.h"
#include "shell/ClerkUser.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

inline const QString kNoPayoutRight = QStringLiteral("你没有处理工资支付的权限");

struct PendingPayslip {
    QString number;
    QString text;  // "<类型名称> <no>(年月：<年月> 发放日期：<d>日)"
};
std::vector<PendingPayslip> PayslipsPendingForFinance(Database& db, const ClerkUser& clerk);

struct CardListRow {
    QString staffNo, name, cardNo, idCard;
    qint64 cents = 0;
    qint64 storedId = 0;
};
struct CashListRow {
    QString staffNo, name;
    qint64 cents = 0;
    qint64 storedId = 0;
};
struct TransferListRow {
    QString staffNo, name, company, account;
    qint64 cents = 0;
    qint64 storedId = 0;
};

struct PaymentLists {
    QStringList slips;  // the payslips the lists were built from
    std::vector<CardListRow> card;
    std::vector<CashListRow> cash;
    std::vector<TransferListRow> transfer;
    QString paymentNo;  // set once the lists are paid
    qint64 cardTotal() const;
    qint64 cashTotal() const;
    qint64 transferTotal() const;
};

// The money of one line as fen, rounded as "0.00" shows it.
qint64 Fen(double amount);
QString FenText(qint64 cents);

// Refuses without the right and without payslips ("请选择工资单"). Lines by 员工编号, 工资单编号, 明细ID.
PaymentLists BuildPaymentLists(Database& db, const QStringList& slips, const ClerkUser& clerk);
// Stores the payment, its lists and the stamps in one transaction and returns its number; does nothing
// for lists already paid. Refuses when a payslip was paid meanwhile (nothing written). 支付人 is the
// user's name, "超级用户" for the super user.
QString ConfirmPayment(Database& db, PaymentLists& lists, const ClerkUser& clerk, const QDate& today);
// The payment number of a serial in the month of `day`: "YYYYMM-00000042".
QString PaymentNumber(const QDate& day, qint64 serial);

std::vector<BankCardRow> BankRowsOf(const PaymentLists& lists);

struct StoredPayment {
    QString number;
    QDate created;
    QDate paid;
    double total = 0;
    QString text() const;
};
std::vector<StoredPayment> PaymentsOfYear(Database& db, int year, const ClerkUser& clerk);
// A stored payment's card list (no identity-card numbers).
std::vector<CardListRow> StoredCardList(Database& db, const QString& paymentNo, const ClerkUser& clerk);
// A stored payment's three lists as stored, with its number; refuses without the right.
PaymentLists StoredPaymentLists(Database& db, const QString& paymentNo, const ClerkUser& clerk);
