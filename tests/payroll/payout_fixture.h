// An approved payslip with taxable, deduction and cost items, a clerk, tax settings and roster entries.
#pragma once

#include "payroll_fixture.h"

#include "payroll/Payout.h"
#include "payroll/TaxSettings.h"

// Sets the stage for payout tests on top of the general payroll fixture. SetUp seeds two
// departments, three posts, two employees, payslip type T with its clerk, four pay items and the
// tax settings. A test then stores a slip, takes the membership id that roster returns and passes
// it to line, which writes one detail row and its item rows under that id. The clerk member
// repeats the department, post and staff number of the seeded clerk row, so the two must be
// changed together.
struct ItemLine {
    const char* code;
    double amount;
    int taxable = 0;
    int deduction = 0;
    int parameter = 0;
};

class PayoutTest : public PayrollTest {
protected:
    void SetUp() override
    {
        // Must come first: it prepares the database and the position categories C1 and C2 that the
        // posts below refer to.
        PayrollTest::SetUp();
        dept("D1", "一部");
        dept("D2", "二部");
        post("P1", "D1", "C1");
        post("P2", "D2", "C2");
        post("P9", "D2", "GONE");  // a category that does not exist
        employee("E1", "甲");
        employee("E2", "乙", "临时工");
        type("T");
        db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                  "VALUES ('T', 'D1', 'P1', 'K001', '2020-01-01')");
        for (auto [code, name, cost] : {std::tuple{"A01", "基本工资", 1}, {"B01", "补贴", 1}, {"A02", "扣款", 0},
                                        {"TAX", "个人所得税", 0}})
            db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 人事费用) VALUES (?, ?, ?)", {code, name, cost});
        WriteSystemSetting(db(), kTaxItemSetting, "TAX");
        WriteSystemSetting(db(), kTaxThresholdSetting, "5000");
        // The brackets meet without a jump when tax is amount times rate less the quick deduction:
        // at 3000, 3% gives 90 and 10% less 210 gives 90; at 12000, 10% less 210 and 20% less 1410
        // both give 990.
        for (auto [s, e, r, d] : {std::tuple{0.0, 3000.0, 3.0, 0.0}, {3000.0, 12000.0, 10.0, 210.0},
                                  {12000.0, 25000.0, 20.0, 1410.0}})
            db().exec("INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (?, ?, ?, ?)", {s, e, r, d});
    }

    // The department is fixed to D1 whichever post is passed, so a row for P2 names a department
    // other than the post's own.
    qint64 roster(const QString& staff, const QString& postCode, bool taxed)
    {
        return db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 计税) "
                           "VALUES ('T', 'D1', ?, ?, '2020-01-01', ?)",
                           {postCode, staff, taxed ? 1 : 0}, QStringLiteral("对应ID"));
    }
    void approvedSlip(const QString& no, const QString& month = QStringLiteral("202405"), bool approved = true)
    {
        slip(no, "T", month);
        if (approved)
            db().exec("UPDATE 工资单 SET 审批日期 = '2024-05-10', 审批通过 = 1 WHERE 工资单编号 = ?", {no});
    }
    // Items get 序 from 0 in the order given, and their code doubles as their name. The net amount
    // is stored as passed, not summed from the items.
    qint64 line(const QString& slipNo, const QString& staff, qint64 rosterId, const QString& postCode,
                const std::vector<ItemLine>& items, double net = 0)
    {
        const qint64 id = db().insert("INSERT INTO 工资单明细 (工资单编号, 对应ID, 部门编号, 岗位编号, 员工编号, 姓名, 实发金额) "
                                      "VALUES (?, ?, 'D1', ?, ?, ?, ?)",
                                      {slipNo, rosterId, postCode, staff, staff + QStringLiteral("名"), net},
                                      QStringLiteral("明细ID"));
        int seq = 0;
        for (const ItemLine& i : items)
            db().exec("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 部门编号, 岗位编号, 员工编号, 工资项目编号, 工资项目名称, "
                      "金额, 计税项, 扣项, 显示项, 应发项, 参数项, 序) VALUES (?, ?, 'D1', ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?)",
                      {id, slipNo, postCode, staff, i.code, i.code, i.amount, i.taxable, i.deduction, i.parameter, seq++});
        return id;
    }
    // The date is a QVariant so that a bonus with a Null date can be stored too.
    void bonus(const QString& staff, double amount, const QVariant& date, int taxable = 1, int spread = 0)
    {
        db().exec("INSERT INTO 奖金单详细 (奖金单编号, 员工编号, 日期, 金额, 计算所得税, 全年分摊) VALUES ('B1', ?, ?, ?, ?, ?)",
                  {staff, date, amount, taxable, spread});
    }
    QVariant value(const QString& sql, const SqlParams& params = {}) { return db().scalar(sql, params); }

    const ClerkUser clerk{"D1", "P1", "K001"};
};
