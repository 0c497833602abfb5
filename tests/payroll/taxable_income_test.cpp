// The month's taxable income summed item by item (the payslip) and by SQL over stored rows (the payout's
// bulk reader) must agree, whatever the case and spaces of the codes.
#include "support/DbFixture.h"

#include "payroll/IncomeTax.h"
#include "platform/Database.h"

namespace {

class TaxableIncomeTest : public DbTest {};

TEST_F(TaxableIncomeTest, TheSqlSumAgreesWithTheItemByItemSum)
{
    struct Item {
        const char* code;
        bool deduction;
        double amount;
    };
    // The tax item named " Tax " in the settings: stored as "TAX", "tax " and "Tax", never counted.
    const Item items[] = {
        {"001", false, 3000},   {"a01", false, 200.5}, {"A02", false, 49.25}, {"004", true, 150},
        {"d05", true, 20.75},   {"TAX", false, 99},    {"tax ", false, 1},    {"Tax", true, 7},
        {"taxi", false, 10},    {" 006", false, 0.5},
    };
    const QString taxItem = QStringLiteral(" Tax ");
    MonthTaxableIncome byItem(taxItem);
    QStringList selects;
    SqlParams params;
    MonthTaxableIncome bySql(taxItem);
    params << bySql.SqlTaxItem();
    for (const Item& it : items) {
        byItem.AddItem(QString::fromUtf8(it.code), true, it.deduction, it.amount);
        selects << QStringLiteral("SELECT CAST(? AS VARCHAR(20)) AS 工资项目编号, CAST(? AS INTEGER) AS 扣项, "
                                  "CAST(? AS NUMERIC(18,4)) AS 金额");
        params << QString::fromUtf8(it.code) << (it.deduction ? 1 : 0) << it.amount;
    }
    const QVariant sum = db().scalar(QStringLiteral("SELECT SUM(%1) FROM (%2) t")
                                         .arg(MonthTaxableIncome::SqlAmount(QStringLiteral("t")),
                                              selects.join(QStringLiteral(" UNION ALL "))),
                                     params);
    bySql.AddSum(NumberOf(sum));
    // 3000 + 200.5 + 49.25 - 150 - 20.75 + 10 + 0.5
    EXPECT_DOUBLE_EQ(byItem.pay(), 3089.5);
    EXPECT_DOUBLE_EQ(bySql.pay(), byItem.pay());
}

} // namespace
