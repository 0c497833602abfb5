// Finance: the card, cash and transfer lists, the payment that stamps exactly their payslips, numbers.
#include "payout_fixture.h"

#include "payout/BankCardFile.h"
#include "payout/PaymentLists.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "support/UserSwitch.h"

#include <QStringDecoder>

namespace {

class PaymentTest : public PayoutTest {
protected:
    // Finance's clerk, who pays.
    ClerkUser cashier{"D1", "P1", "F01", false, "财务员"};

    void SetUp() override
    {
        PayoutTest::SetUp();
        // Someone else is logged in: the payment is the cashier's handed in.
        ChangeCurrentUser({.staffNo = "X01", .staffName = "值班员", .deptCode = "D1", .postCode = "P1"});
        db().exec("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('工资支付', 'D1', 'P1')");
        employee("E3", "丙");
        db().exec("UPDATE 员工档案 SET 身份证号码 = '110' WHERE 工号 = 'E1'");
    }
    void TearDown() override
    {
        ClearCurrentUser();
        PayoutTest::TearDown();
    }
    // A payslip handed to finance.
    void handed(const QString& no, const QString& month = QStringLiteral("202405"))
    {
        approvedSlip(no, month);
        db().exec("UPDATE 工资单 SET 提交财务日期 = '2024-05-12' WHERE 工资单编号 = ?", {no});
    }
    void payLine(const QString& slip, const QString& staff, double net, const QVariant& card, const QVariant& cardNo,
                 const QVariant& transfer = QVariant(), const QString& company = {}, const QString& account = {})
    {
        db().exec("INSERT INTO 工资单明细 (工资单编号, 员工编号, 实发金额, 入卡金额, 卡号, 划账金额, 单位名称, 对方账号) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {slip, staff, net, card, cardNo, transfer, company, account});
    }
};

TEST_F(PaymentTest, MergeTable)
{
    handed("S1");
    handed("S2");
    // E1: two payslips, same card, all on the card; then a second card twice and back: c1, c2, c1 rows.
    payLine("S1", "E1", 1000, 1000, "c1");
    payLine("S2", "E1", 500, 400, "c1");       // 100 cash
    payLine("S2", "E1", 300, 300, "c2");
    payLine("S2", "E1", 50.555, 50.555, "c1");  // rounded to 50.56 in the row
    // E2: card amount without a card number pays cash; a zero card amount with a card is cash too; a transfer.
    payLine("S1", "E2", 1000, 800, QVariant(), 100, "劳务A", "001");
    payLine("S2", "E2", 600, 0, "c9", 200, "劳务B", "002");
    // E3: card and transfer above net pay: negative cash; a negative card amount.
    payLine("S1", "E3", 100, 80, "c3", 50, "劳务C", "003");
    payLine("S1", "E3", 10, -5, "c3");
    payLine("S1", "NOBODY", 999, 999, "c0");  // no staff record: in no list

    const PaymentLists l = BuildPaymentLists(db(), {"S1", "S2"}, cashier);
    auto card = [&] {
        QStringList out;
        for (const auto& r : l.card)
            out << QStringLiteral("%1 %2 %3 %4").arg(r.staffNo, r.cardNo, FenText(r.cents), r.idCard);
        return out;
    };
    EXPECT_EQ(card(), (QStringList{"E1 c1 1400.00 110", "E1 c2 300.00 110", "E1 c1 50.56 110", "E3 c3 75.00 "}));
    QStringList cash;
    for (const auto& r : l.cash)
        cash << r.staffNo + " " + FenText(r.cents);
    EXPECT_EQ(cash, (QStringList{"E1 100.00", "E2 1300.00", "E3 -15.00"}));
    QStringList transfer;
    for (const auto& r : l.transfer)
        transfer << QStringLiteral("%1 %2 %3 %4").arg(r.staffNo, r.company, r.account, FenText(r.cents));
    EXPECT_EQ(transfer, (QStringList{"E2 劳务A 001 300.00", "E3 劳务C 003 50.00"}));
    EXPECT_EQ(l.cardTotal(), 182556);
    EXPECT_EQ(l.cashTotal(), 138500);
    EXPECT_EQ(messageOf([&] { BuildPaymentLists(db(), {}, cashier); }), "请选择工资单");
}

TEST_F(PaymentTest, PaymentStampsExactlyItsPayslipsOnce)
{
    handed("S1");
    handed("S2");
    handed("S3");
    payLine("S1", "E1", 1200, 1200, "c1");
    payLine("S1", "E2", 800.5, QVariant(), QVariant(), 500, "u", "a");
    payLine("S3", "E3", 10, QVariant(), QVariant());
    ASSERT_EQ(PayslipsPendingForFinance(db(), cashier).size(), 3u);
    EXPECT_EQ(PayslipsPendingForFinance(db(), cashier)[0].text, "T工资 S1(年月：202405 发放日期：10日)");
    PaymentLists lists = BuildPaymentLists(db(), {"S1", "S3"}, cashier);
    const QString no = ConfirmPayment(db(), lists, cashier, fixedNow().date());
    EXPECT_EQ(no, "202405-00000001");
    const auto pay = db().row("SELECT * FROM 工资支付表");
    EXPECT_EQ(pay->number(u"总金额"), 1510.5);  // card + cash; the transfer is not included
    EXPECT_EQ(pay->text(u"支付人"), "财务员");
    EXPECT_EQ(pay->date(u"生成日期"), QDate(2024, 5, 15));
    ASSERT_EQ(lists.card.size(), 1u);
    EXPECT_EQ(lists.card[0].storedId, IntegerOf(value("SELECT ID FROM 工资支付入卡表")));
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资支付现金表")), 2);
    EXPECT_EQ(TextOf(value("SELECT 对方账号 FROM 工资支付划账表")), "a");
    const auto stamped = db().rows("SELECT 工资单编号 FROM 工资单 WHERE 财务处理 = 1 AND 支付表编号 = ? ORDER BY 工资单编号", {no});
    ASSERT_EQ(stamped.size(), 2u);
    EXPECT_EQ(stamped[1].text(u"工资单编号"), "S3");
    // A second press writes nothing.
    EXPECT_EQ(ConfirmPayment(db(), lists, cashier, fixedNow().date()), no);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资支付表")), 1);
    // Lists built on another workstation before this payment: refused as a whole.
    PaymentLists stale;
    stale.slips = {"S2", "S1"};
    EXPECT_EQ(messageOf([&] { ConfirmPayment(db(), stale, cashier, fixedNow().date()); }), "工资单S1已由其他用户支付，本次支付没有保存");
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资支付表")), 1);
    EXPECT_EQ(IntegerOf(value("SELECT 财务处理 FROM 工资单 WHERE 工资单编号 = 'S2'")), 0);
    EXPECT_EQ(StoredCardList(db(), no, cashier).size(), 1u);
    ASSERT_EQ(PaymentsOfYear(db(), 2024, cashier).size(), 1u);
    EXPECT_EQ(PaymentsOfYear(db(), 2024, cashier)[0].text(), "202405-00000001  (生成日期：2024-05-15 支付日期：2024-05-15)");
}

// From the payslip save through the tax, the card data, the confirmation and the lists to the bank file.
TEST_F(PaymentTest, TheCardAmountOfTheSaveIsWhatThePaymentPaysToTheCard)
{
    employee("E4", "丁");
    const qint64 r1 = roster("E1", "P1", true), r2 = roster("E2", "P1", true), r3 = roster("E3", "P1", false),
                 r4 = roster("E4", "P1", false);
    db().exec("UPDATE 工资单类型对应员工 SET 全部入卡 = 1, 入卡金额 = 0 WHERE 对应ID IN (?, ?)", {r1, r4});
    approvedSlip("S1");
    line("S1", "E1", r1, "P1", {{"A01", 6000, 1}, {"TAX", 0, 0, 1}}, 6000, {true, 0, "621"});
    line("S1", "E2", r2, "P1", {{"A01", 5500, 1}, {"TAX", 0, 0, 1}}, 5500, {false, 9000, "622"});  // above net pay
    line("S1", "E3", r3, "P1", {{"A01", 2000}}, 2000, {false, 500, "623"});                         // below it
    line("S1", "E4", r4, "P1", {{"A01", 1000}}, 1000, {true, 0, ""});                              // no card number
    auto card = [&](qint64 roster) {
        return NumberOf(value("SELECT 入卡金额 FROM 工资单明细 WHERE 工资单编号 = 'S1' AND 对应ID = ?", {roster}));
    };
    EXPECT_EQ(card(r1), 6000);
    EXPECT_EQ(card(r2), 5500);
    EXPECT_EQ(card(r3), 500);
    EXPECT_EQ(card(r4), 1000);

    // The tax lowers net pay: the whole net pay still goes to the card, a fixed amount stays within it.
    auto lines = LoadStoredPayslip(db(), "S1").rows;
    SavePayoutTax(db(), ComputePayoutTax(db(), "S1", lines), "T", clerk, fixedNow());
    EXPECT_EQ(card(r1), 5970);
    EXPECT_EQ(card(r2), 5485);
    EXPECT_EQ(card(r3), 500);
    EXPECT_EQ(card(r4), 1000);

    // Kept for later payslips, the card data leave a 全部入卡 entry as it was.
    std::vector<CardSave> rows;
    for (const PayslipRow& l : LoadStoredPayslip(db(), "S1").rows)
        if (!l.卡号.isEmpty())
            rows.push_back({l.明细ID, l.对应ID, l.员工编号, l.姓名, l.实发金额,
                            {PlainNumberText(l.入卡金额), l.卡号, l.单位名称, l.对方账号, QString()}});
    SaveCardData(db(), "S1", rows, true, "T", clerk, fixedNow().date());
    EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单类型对应员工 WHERE 对应ID = ?", {r1})), 0);
    EXPECT_EQ(IntegerOf(value("SELECT 全部入卡 FROM 工资单类型对应员工 WHERE 对应ID = ?", {r1})), 1);
    EXPECT_EQ(NumberOf(value("SELECT 入卡金额 FROM 工资单类型对应员工 WHERE 对应ID = ?", {r3})), 500);

    ConfirmPayout(db(), "S1", "T", clerk, fixedNow());
    PaymentLists lists = BuildPaymentLists(db(), {"S1"}, cashier);
    QStringList cardRows, cashRows;
    for (const CardListRow& r : lists.card)
        cardRows << r.staffNo + u' ' + r.cardNo + u' ' + FenText(r.cents);
    for (const CashListRow& r : lists.cash)
        cashRows << r.staffNo + u' ' + FenText(r.cents);
    EXPECT_EQ(cardRows, (QStringList{"E1 621 5970.00", "E2 622 5485.00", "E3 623 500.00"}));
    EXPECT_EQ(cashRows, (QStringList{"E3 1500.00", "E4 1000.00"}));

    BankLayout layout;
    layout.bank = "工行";
    layout.saved = true;
    layout.oneFile = true;
    layout.dataTemplate = "卡号,金额";
    layout.dataSeparator = ",";
    layout.dataAmountPicture = "0.00";
    layout.dataKeepsDecimals = true;
    layout.dataSuffix = ".txt";
    const auto files = BuildBankFiles(layout, BankRowsOf(lists), QDate(2024, 5, 15), "/tmp/pay");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(QString(QStringDecoder("GBK").decode(files[0].bytes)), "621,5970.00\r\n622,5485.00\r\n623,500.00\r\n");
}

TEST_F(PaymentTest, NumbersRunOnAndSkipTakenOnes)
{
    EXPECT_EQ(PaymentNumber(QDate(2022, 2, 1), 1), "202202-00000001");
    EXPECT_EQ(PaymentNumber(QDate(2022, 3, 1), 123456789), "202203-123456789");
    db().exec("INSERT INTO 工资支付表 (编号, 生成日期, 流水号) VALUES ('202404-00000041', '2024-04-02', 41)");
    db().exec("INSERT INTO 工资支付表 (编号, 生成日期, 流水号) VALUES ('202405-00000042', '2024-05-02', 7)");
    handed("S1");
    PaymentLists lists = BuildPaymentLists(db(), {"S1"}, cashier);
    EXPECT_EQ(ConfirmPayment(db(), lists, cashier, fixedNow().date()), "202405-00000043");
    EXPECT_EQ(IntegerOf(value("SELECT 流水号 FROM 工资支付表 WHERE 编号 = '202405-00000043'")), 43);
}

TEST_F(PaymentTest, TwoWorkstationsPayOnce)
{
    handed("S1");
    payLine("S1", "E1", 100, 100, "c1");
    const auto refused = onTwoWorkstations([&](Database& on, int) {
        PaymentLists lists = BuildPaymentLists(on, {"S1"}, cashier);
        ConfirmPayment(on, lists, cashier, fixedNow().date());
    });
    EXPECT_EQ(int(refused[0].isEmpty()) + int(refused[1].isEmpty()), 1);
    EXPECT_EQ(IntegerOf(value("SELECT COUNT(*) FROM 工资支付表")), 1);
}

TEST_F(PaymentTest, WithoutTheRightNothingIsShownOrWritten)
{
    handed("S1");
    // The logged-in user keeps the right; the cashier handed in does not.
    cashier.postCode = "P2";
    EXPECT_TRUE(PayslipsPendingForFinance(db(), cashier).empty());
    EXPECT_EQ(messageOf([&] { BuildPaymentLists(db(), {"S1"}, cashier); }), "你没有处理工资支付的权限");
    PaymentLists lists;
    lists.slips = {"S1"};
    EXPECT_EQ(messageOf([&] { ConfirmPayment(db(), lists, cashier, fixedNow().date()); }), "你没有处理工资支付的权限");
}

} // namespace
