// Payslips over the summary reports' company, written directly. Items 001 基本工资, 002 津贴 and 003, whose
// name holds a quote; staff 0001 (P11) and 0002 (P13) in 11, 0010 (P12) in 12. Payslips, each line's
// 应发金额 the sum of its items and 实发金额 100 less:
//   A 202401 type T1 approved: 0001 001 3000, 002 500; 0002 001 2500; 0010 001 2000
//   B 202401 type T2 approved: 0010 001 800, 002 200
//   C 202401 type T1 submitted, not approved: 0002 001 9999
//   D 202402 type T1 approved: 0001 001 3100, 002 500; 0002 001 2500
//   E 202312 type T1 approved: 0001 001 2900
// Every line of 0001 is paid to card 6222020200112233445, of 0010 to 6222020200112233446, 0002 has none;
// 全部入卡 is 1 on A's lines of 0001 and 0010 only. 0002 is a 临时工, the others 正式工.
#pragma once

#include "ReportsScreenFixture.h"
#include "SummaryFixture.h"

#include "reports/screens/PayItemPicker.h"

#include <utility>
#include <vector>

class PayslipTest : public SummaryTest {
protected:
    void SetUp() override;

    // A payslip; approved null leaves 审批通过 Null (not decided yet).
    void payslip(const QString& slipNo, const QString& type, const QString& month, const QVariant& approved);
    // A line of the payslip with its item rows (under the line's department); returns its 明细ID.
    qint64 payLine(const QString& slipNo, const QString& staffNo, const QString& dept, const QString& post,
                   const std::vector<std::pair<QString, double>>& items);
    // An item row of a line recorded under a department of its own.
    void payLineItem(qint64 lineId, const QString& slipNo, const QString& dept, const QString& staffNo,
                     const QString& item, double amount);

    static inline const QString kQuotedItemName = QStringLiteral("夜班'补贴");
    static inline const QString kCard1 = QStringLiteral("6222020200112233445");
    static inline const QString kCard10 = QStringLiteral("6222020200112233446");
};

// The payroll report screens' tests: items named as the fixture names them; windows closed after each test.
class PayReportTest : public PayslipTest {
protected:
    void TearDown() override;
    static std::vector<PayItemColumn> items(const QStringList& codes);
};
