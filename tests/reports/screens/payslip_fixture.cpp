/*
 * Fills the database with a small payroll for report tests: five payslips over three months, their
 * lines for three staff numbers, and the item amounts behind each line. SetUp creates the pay
 * items first and then each payslip before its lines. payLine stores the totals of a line and
 * passes each amount to payLineItem, which reads the stored line back for its post. For screen
 * tests, the code also closes leftover windows and turns item codes into report columns.
 */
#include "PayslipFixture.h"

#include "platform/Database.h"

#include <QApplication>
#include <QWidget>

void PayslipTest::SetUp()
{
    SummaryTest::SetUp();
    payItem(QStringLiteral("001"), QStringLiteral("基本工资"), {}, 1);
    payItem(QStringLiteral("002"), QStringLiteral("津贴"), {}, 2);
    payItem(QStringLiteral("003"), kQuotedItemName, {}, 3);
    const QString p11 = QStringLiteral("P11"), p13 = QStringLiteral("P13"), p12 = QStringLiteral("P12");
    const QString d11 = QStringLiteral("11"), d12 = QStringLiteral("12");
    const QString s1 = QStringLiteral("0001"), s2 = QStringLiteral("0002"), s10 = QStringLiteral("0010");
    const QString i1 = QStringLiteral("001"), i2 = QStringLiteral("002");
    payslip(QStringLiteral("A"), QStringLiteral("T1"), QStringLiteral("202401"), 1);
    payLine(QStringLiteral("A"), s1, d11, p11, {{i1, 3000}, {i2, 500}});
    payLine(QStringLiteral("A"), s2, d11, p13, {{i1, 2500}});
    payLine(QStringLiteral("A"), s10, d12, p12, {{i1, 2000}});
    payslip(QStringLiteral("B"), QStringLiteral("T2"), QStringLiteral("202401"), 1);
    payLine(QStringLiteral("B"), s10, d12, p12, {{i1, 800}, {i2, 200}});
    // Slip C gets a null approval, stored as SQL NULL, while the other four get 1. Its 9999 is
    // large enough to show up in a total that counts it.
    payslip(QStringLiteral("C"), QStringLiteral("T1"), QStringLiteral("202401"), QVariant());
    payLine(QStringLiteral("C"), s2, d11, p13, {{i1, 9999}});
    payslip(QStringLiteral("D"), QStringLiteral("T1"), QStringLiteral("202402"), 1);
    payLine(QStringLiteral("D"), s1, d11, p11, {{i1, 3100}, {i2, 500}});
    payLine(QStringLiteral("D"), s2, d11, p13, {{i1, 2500}});
    payslip(QStringLiteral("E"), QStringLiteral("T1"), QStringLiteral("202312"), 1);
    payLine(QStringLiteral("E"), s1, d11, p11, {{i1, 2900}});
    // This has to follow the payLine calls, which insert 全部入卡 as 0. Afterwards 0001 and 0010 on
    // slip A have 1, and 0002 keeps 0.
    db().exec(QStringLiteral("UPDATE 工资单明细 SET 全部入卡 = 1 WHERE 工资单编号 = 'A' AND 员工编号 IN ('0001', '0010')"));
    db().exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('R2', '临时工')"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 员工类别 = '临时工' WHERE 工号 = '0002'"));
}

void PayslipTest::payslip(const QString& slipNo, const QString& type, const QString& month, const QVariant& approved)
{
    db().exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号, 提交审批日期, 审批通过) "
                             "VALUES (?, ?, ?, 10, 1, ?, ?)"),
              {slipNo, type, month, QDate(2024, 1, 20), approved});
}

qint64 PayslipTest::payLine(const QString& slipNo, const QString& staffNo, const QString& dept, const QString& post,
                            const std::vector<std::pair<QString, double>>& items)
{
    double gross = 0;
    for (const auto& item : items)
        gross += item.second;
    const QVariant card = staffNo == u"0001" ? QVariant(kCard1) : staffNo == u"0010" ? QVariant(kCard10) : QVariant();
    // Net pay is gross less 100: 0001 on slip A has 3000 + 500 = 3500 gross and 3400 net. The
    // returned 明细ID links the item rows to this line.
    const qint64 id = db().insert(
        QStringLiteral("INSERT INTO 工资单明细 (工资单编号, 部门编号, 岗位编号, 员工编号, 姓名, 应发金额, 实发金额, 卡号, 全部入卡) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {slipNo, dept, post, staffNo, QStringLiteral("员工") + staffNo, gross, gross - 100, card}, QStringLiteral("明细ID"));
    for (const auto& item : items)
        payLineItem(id, slipNo, dept, staffNo, item.first, item.second);
    return id;
}

void PayslipTest::payLineItem(qint64 lineId, const QString& slipNo, const QString& dept, const QString& staffNo,
                              const QString& item, double amount)
{
    // The number of items already on the line becomes the next 序, so the first item gets 0 and the
    // second 1.
    const qint64 seq = IntegerOf(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单项目明细 WHERE 明细ID = ?"), {lineId}));
    const QVariant post = db().scalar(QStringLiteral("SELECT 岗位编号 FROM 工资单明细 WHERE 明细ID = ?"), {lineId});
    db().exec(QStringLiteral("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 部门编号, 岗位编号, 员工编号, 工资项目编号, 金额, 序) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {lineId, slipNo, dept, post, staffNo, item, amount, seq});
}

void PayReportTest::TearDown()
{
    // Windows go first, and their pending events are processed, while the data from SetUp is still
    // in place.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QApplication::processEvents();
    PayslipTest::TearDown();
}

std::vector<PayItemColumn> PayReportTest::items(const QStringList& codes)
{
    std::vector<PayItemColumn> out;
    // A code other than 001 and 002 gets kQuotedItemName; unknown codes are not rejected.
    for (const QString& c : codes)
        out.push_back({c, c == u"001" ? QStringLiteral("基本工资") : c == u"002" ? QStringLiteral("津贴") : kQuotedItemName});
    return out;
}
