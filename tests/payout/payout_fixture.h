// An approved payslip with taxable, deduction and cost items, a clerk, tax settings and roster entries.
#pragma once

#include "payroll/payroll_fixture.h"

#include "payout/Payout.h"
#include "payslips/PayslipSave.h"
#include "payroll/TaxSettings.h"

#include <map>

// Builds the stored data that payout tests start from: base records and tax settings in SetUp,
// then roster entries, payslips with their lines, and bonuses as a test asks for them. A test
// takes a 对应ID from roster(), creates the payslip with approvedSlip(), and only then adds lines,
// because line() reads the payslip's stored head. Lines go through the real payslip save, while
// the other records are inserted directly.
struct ItemLine {
    const char* code;
    double amount;
    int taxable = 0;
    int deduction = 0;
    int parameter = 0;
};

// The card and transfer data a line starts from, as the roster holds them.
struct LineCard {
    // When set, the whole net pay goes to the card whatever `asked` holds: net 6000 with asked 0
    // stores 6000. Otherwise `asked` is held to net pay, so 9000 against 5500 stores 5500.
    bool all = false;  // 全部入卡
    double asked = 0;  // 入卡金额
    QString cardNo;
    double transfer = 0;
    QString company{}, account{};
};

class PayoutTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", "一部");
        dept("D2", "二部");
        post("P1", "D1", "C1");
        post("P2", "D2", "C2");
        post("P9", "D2", "GONE");  // a category that does not exist
        employee("E1", "甲");
        employee("E2", "乙", "临时工");
        type("T");
        // The same department, post and staff number as `clerk`; a clerk without such an entry is
        // refused by the payout saves.
        db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                  "VALUES ('T', 'D1', 'P1', 'K001', '2020-01-01')");
        for (auto [code, name, cost] : {std::tuple{"A01", "基本工资", 1}, {"B01", "补贴", 1}, {"A02", "扣款", 0},
                                        {"TAX", "个人所得税", 0}})
            db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 人事费用) VALUES (?, ?, ?)", {code, name, cost});
        WriteSystemSetting(db(), kTaxItemSetting, "TAX");
        WriteSystemSetting(db(), kTaxThresholdSetting, "5000");
        // Neighbouring brackets agree at their edges: 3000 at 3 % is 90, as is 3000 at 10 % less
        // 210. Pay of 9000 is 4000 above the threshold, so its tax is 400 - 210 = 190.
        for (auto [s, e, r, d] : {std::tuple{0.0, 3000.0, 3.0, 0.0}, {3000.0, 12000.0, 10.0, 210.0},
                                  {12000.0, 25000.0, 20.0, 1410.0}})
            db().exec("INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (?, ?, ?, ?)", {s, e, r, d});
    }

    qint64 roster(const QString& staff, const QString& postCode, bool taxed)
    {
        return db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 计税) "
                           "VALUES ('T', 'D1', ?, ?, '2020-01-01', ?)",
                           {postCode, staff, taxed ? 1 : 0}, QStringLiteral("对应ID"));
    }
    // The approval date is fixed whatever the month. With `approved` false the payslip exists, but
    // a settlement must not count its pay.
    void approvedSlip(const QString& no, const QString& month = QStringLiteral("202405"), bool approved = true)
    {
        slip(no, "T", month);
        if (approved)
            db().exec("UPDATE 工资单 SET 审批日期 = '2024-05-10', 审批通过 = 1 WHERE 工资单编号 = ?", {no});
    }
    // Adds a line to the payslip through the payslip save, which writes the payslip's lines afresh: the
    // 明细ID of the new line is returned, earlier lines of the payslip get new ones (detailOf finds them).
    qint64 line(const QString& slipNo, const QString& staff, qint64 rosterId, const QString& postCode,
                const std::vector<ItemLine>& items, double net = 0, const LineCard& card = {})
    {
        PayslipRow row;
        row.对应ID = rosterId;
        row.员工编号 = staff;
        row.姓名 = staff + QStringLiteral("名");
        row.部门编号 = QStringLiteral("D1");
        row.岗位编号 = postCode;
        row.实发金额 = net;
        row.全部入卡 = card.all;
        row.入卡金额 = card.asked;
        row.卡号 = card.cardNo;
        row.划账金额 = card.transfer;
        row.单位名称 = card.company;
        row.对方账号 = card.account;
        for (const ItemLine& i : items) {
            PayslipItem item;
            item.SetTexts(QString::fromUtf8(i.code), QString::fromUtf8(i.code), QString(), QStringLiteral("分"));
            item.显示项 = true;
            item.计税项 = i.taxable != 0;
            item.扣项 = i.deduction != 0;
            item.参数项 = i.parameter != 0;
            item.基础金额 = item.金额 = i.amount;
            row.items.push_back(item);
        }
        // Since each save replaces all lines, the earlier rows are sent again with the new one.
        // They are kept as first given, so a test that alters stored lines by SQL should do so
        // after its last line() call.
        std::vector<PayslipRow>& rows = sheetRows_[slipNo];
        rows.push_back(std::move(row));
        // The head is used unchecked, so the payslip must exist. Its month splits as "202405" into
        // 2024 and 5, and the revision is the stored one at each call.
        const auto head = db().row("SELECT 年月, 发放日期, 修订号 FROM 工资单 WHERE 工资单编号 = ?", {slipNo});
        const QString month = head->text(u"年月");
        PayslipSheet sheet;
        sheet.period = *PayslipPeriod::Of("T", month.left(4).toInt(), month.mid(4).toInt(), int(head->integer(u"发放日期")));
        sheet.rows = rows;
        sheet.mode = PayslipSaveMode::Refresh;
        sheet.slipNo = slipNo;
        sheet.revision = int(head->integer(u"修订号"));
        SavePayslip(db(), sheet, clerk, fixedNow().date());
        // The save fills in the ids on the sheet's copy of the rows, not in sheetRows_; the last
        // row is the one just added.
        return sheet.rows.back().明细ID;
    }
    // The line of the payslip for the roster entry.
    qint64 detailOf(const QString& slipNo, qint64 rosterId)
    {
        return IntegerOf(value("SELECT 明细ID FROM 工资单明细 WHERE 工资单编号 = ? AND 对应ID = ?", {slipNo, rosterId}));
    }
    // A null date means not yet paid out. The settlement passes over such a bonus, as it does one
    // with `spread` set or `taxable` 0.
    void bonus(const QString& staff, double amount, const QVariant& date, int taxable = 1, int spread = 0)
    {
        db().exec("INSERT INTO 奖金单详细 (奖金单编号, 员工编号, 日期, 金额, 计算所得税, 全年分摊) VALUES ('B1', ?, ?, ?, ?, ?)",
                  {staff, date, amount, taxable, spread});
    }
    QVariant value(const QString& sql, const SqlParams& params = {}) { return db().scalar(sql, params); }

    const ClerkUser clerk{"D1", "P1", "K001"};

private:
    // Rows given so far, by payslip number; GoogleTest makes a new fixture for each test, so none
    // carry over.
    std::map<QString, std::vector<PayslipRow>> sheetRows_;
};
