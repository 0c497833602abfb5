// The pay overview of a structure for a month: rows by roster row, formula items computed as the payslip
// does, totals, and the saving of an edited amount in place or with history.
#include "payroll_fixture.h"

#include "payroll/BatchPaySettings.h"
#include "payroll/PayItems.h"
#include "payroll/PayOverview.h"

namespace {

// Each test starts with structure JG1 and its eight lines, two departments, three posts and two
// employees. A test then puts staff on the roster with membership(), stores their amounts with
// items() and loads a table or saves a cell. The id that membership() returns ties these steps
// together.
class PayOverviewTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("一部"));
        dept("D10", QStringLiteral("十部"));
        post("P1", "D1", "C1");
        post("P2", "D1", "C2");
        post("P3", "D10", "C1");
        employee("E1", QStringLiteral("张三"));
        employee("E2", QStringLiteral("李四"));
        // The two start dates fall on either side of the ten years that item 0008 asks for, so one
        // formula gives E1 50 and E2 0.
        db().exec("UPDATE 员工档案 SET 参加工作日期 = '2010-07-01' WHERE 工号 = 'E1'");
        db().exec("UPDATE 员工档案 SET 参加工作日期 = '2020-07-01' WHERE 工号 = 'E2'");
        // The lines added below are bound to this id, so the structure has to be inserted first.
        structureId = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG1', '标准')");
        // code, name, gross, deduction, parameter, formula, precision
        line("0001", "基本工资", true, false, false, "", "分");
        // 0002 is both a gross item and a deduction, so it lowers gross and net alike. 0003 is a
        // deduction only and lowers just the net.
        line("0002", "扣款", true, true, false, "", "分");
        line("0003", "代扣", false, true, false, "", "分");
        // A parameter that also has a formula: computed it would be 1000*9 = 9000, but the tests
        // expect the stored 300 to stand.
        line("0004", "系数", false, false, true, "[0001]*9", "分");
        // This refers to 0006, which comes later in the structure, so computing the lines simply
        // from top to bottom would read 0006 too early.
        line("0005", "双倍", true, false, false, "[0006]*2", "元");
        line("0006", "合计", false, false, false, "[0001]+[0004]", "分");
        // The condition turns on the month of the overview: 202405 gives 0 and 202406 gives 100.
        line("0007", "月份奖", false, false, false, "if {月份}>=6 then\r\n100\r\nelse\r\n0\r\nend", "分");
        line("0008", "工龄奖", false, false, false, "if {工龄}>=10 then\r\n50\r\nelse\r\n0\r\nend", "分");
    }
    void line(const QString& code, const QString& name, bool gross, bool deduction, bool parameter, const QString& formula,
              const QString& precision)
    {
        // Static, so the numbers keep rising across tests in one run. Only their relative order
        // within a structure has meaning, not their values.
        static int order = 0;
        // An empty formula is stored as NULL, and every line starts with amount 0 and pay day 10.
        db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 应发项, 扣项, 参数项, 公式, 精度, 顺序, 金额, 发放日期) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 10)",
                  {structureId, code, name, gross ? 1 : 0, deduction ? 1 : 0, parameter ? 1 : 0,
                   formula.isEmpty() ? QVariant() : QVariant(formula), precision, ++order});
    }
    // Returns the roster row's own id, to which the pay items are attached. The structure is given
    // as text, code and name with a blank between, just as Load is asked for it.
    qint64 membership(const QString& staffNo, const QString& dept, const QString& post,
                      const QString& structure = QStringLiteral("JG1 标准"), const QString& type = QStringLiteral("T1"))
    {
        return db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 工资结构) "
                           "VALUES (?, ?, ?, ?, '正式工', '2020-01-01', ?)",
                           {type, dept, post, staffNo, structure}, QStringLiteral("对应ID"));
    }
    // Walks the structure's lines so that each stored row takes its settings from its own line. A
    // code that the structure lacks is passed over without an error.
    void items(qint64 m, const QString& staffNo, const std::vector<std::pair<QString, double>>& amounts)
    {
        for (const StructureLine& l : OverviewColumns(db(), structureId)) {
            for (const auto& [code, amount] : amounts) {
                if (code != l.code)
                    continue;
                // The amounts run from January 2024, so an overview of May or June finds them as
                // the ones in force.
                PayItemRow r = PayItemRowOfLine(m, staffNo, l, "202401", QDate(2024, 1, 1));
                r.amount = amount;
                AddCurrentPayItem(db(), r);
            }
        }
    }
    // Gives the position of an item in a row's amounts, or -1 for a code that is not in the
    // structure. Callers turn the result into an unsigned index, so pass only codes of the
    // structure.
    int col(const QString& code) const
    {
        const auto cols = OverviewColumns(const_cast<PayOverviewTest*>(this)->db(), structureId);
        for (int i = 0; i < int(cols.size()); ++i)
            if (cols[size_t(i)].code == code)
                return i;
        return -1;
    }
    // E1's cell of the item as an overview of May 2024 shows it now.
    OverviewCell cell(qint64 m, const QString& code)
    {
        // The amount is read at the moment of the call and stands for what the user saw. Take the
        // cell again after a save, or the next save counts as one over a changed amount.
        return {m, "E1", "202405", OverviewStoredAmount(db(), m, code, "202405")};
    }
    qint64 structureId = 0;
};

TEST_F(PayOverviewTest, FormulasTotalsAndRowsByMembership)
{
    // E1 holds two posts of the department: two rows. E2 in D10 comes after D1 (shorter codes first).
    const qint64 a = membership("E1", "D1", "P1");
    const qint64 b = membership("E1", "D1", "P2");
    const qint64 c = membership("E2", "D10", "P3");
    // These two rows must stay out of the overview: one has another structure, the other another
    // payslip type.
    membership("E2", "D1", "P1", "JG2 其他");
    membership("E2", "D1", "P1", "JG1 标准", "T2");
    // 0005 is stored as 1 although it has a formula; the computed 2600 must replace it.
    const std::vector<std::pair<QString, double>> amounts{{"0001", 1000}, {"0002", 100}, {"0003", 30}, {"0004", 300},
                                                          {"0005", 1}};
    items(a, "E1", amounts);
    items(b, "E1", {{"0001", 2000}});
    items(c, "E2", amounts);

    for (const QString month : {"202405", "202406"}) {
        PayOverviewTable t(OverviewColumns(db(), structureId));
        t.Load(db(), QStringLiteral("JG1 标准"), "T1", month, fixedNow().date());
        ASSERT_EQ(t.rows().size(), 3u);
        EXPECT_EQ(t.rows()[0].membership, a);
        EXPECT_EQ(t.rows()[1].membership, b);
        EXPECT_EQ(t.rows()[2].membership, c);
        EXPECT_EQ(t.rows()[0].deptText, QStringLiteral("D1 一部"));
        EXPECT_EQ(t.rows()[0].staffText, QStringLiteral("E1 张三"));
        EXPECT_TRUE(t.errors().isEmpty()) << t.errors().join('\n').toStdString();
        const OverviewRow& r = t.rows()[0];
        EXPECT_DOUBLE_EQ(*r.amounts[size_t(col("0004"))], 300);        // a parameter keeps its amount
        EXPECT_DOUBLE_EQ(*r.amounts[size_t(col("0006"))], 1300);
        EXPECT_DOUBLE_EQ(*r.amounts[size_t(col("0005"))], 2600);       // ([0001]+[0004])*2, not 1000+300*2
        const double monthBonus = month == "202406" ? 100 : 0;
        EXPECT_DOUBLE_EQ(*r.amounts[size_t(col("0007"))], monthBonus);
        EXPECT_DOUBLE_EQ(*r.amounts[size_t(col("0008"))], 50);
        // E2 has fewer than ten years, so a value carried over from E1's row would show here as
        // 50.
        EXPECT_DOUBLE_EQ(*t.rows()[2].amounts[size_t(col("0008"))], 0);  // parameters per row
        // Gross takes the gross items 0001, 0002 and 0005: 1000 - 100 + 2600 = 3500. 0006 is not
        // marked as gross and stays out.
        EXPECT_DOUBLE_EQ(r.gross, 1000 - 100 + 2600);
        // Net also counts items that are neither gross nor deduction, but leaves out the parameter
        // 0004. That makes 4820 for May and 4920 for June.
        EXPECT_DOUBLE_EQ(r.net, 1000 - 100 - 30 + 2600 + 1300 + monthBonus + 50);
        // Row b has no stored 0002, and a missing amount stays empty instead of turning into 0.
        EXPECT_FALSE(t.rows()[1].amounts[size_t(col("0002"))].has_value());
    }
}

TEST_F(PayOverviewTest, AFailingFormulaIsListedNotZero)
{
    // With 0002 stored as 0 this divides 1000 by 0. The change must come before OverviewColumns,
    // which reads the formulas.
    db().exec("UPDATE 工资结构明细 SET 公式 = '[0001]/[0002]' WHERE 项目编号 = '0006'");
    const qint64 a = membership("E1", "D1", "P1");
    items(a, "E1", {{"0001", 1000}, {"0002", 0}});
    PayOverviewTable t(OverviewColumns(db(), structureId));
    t.Load(db(), QStringLiteral("JG1 标准"), "T1", "202405", fixedNow().date());
    ASSERT_EQ(t.rows().size(), 1u);
    EXPECT_FALSE(t.rows()[0].amounts[size_t(col("0006"))].has_value());
    ASSERT_FALSE(t.errors().isEmpty());
    EXPECT_TRUE(t.errors()[0].startsWith(QStringLiteral("E1 张三"))) << t.errors()[0].toStdString();
}

// A pasted formula nested beyond the limit is listed with the employee and the item, as other faults.
TEST_F(PayOverviewTest, AFormulaNestedTooDeepIsListed)
{
    const QString deep = QStringLiteral("(").repeated(100000) + "[0001]" + QStringLiteral(")").repeated(100000);
    db().exec("UPDATE 工资结构明细 SET 公式 = ? WHERE 项目编号 = '0006'", {deep});
    const qint64 a = membership("E1", "D1", "P1");
    items(a, "E1", {{"0001", 1000}});
    PayOverviewTable t(OverviewColumns(db(), structureId));
    t.Load(db(), QStringLiteral("JG1 标准"), "T1", "202405", fixedNow().date());
    ASSERT_EQ(t.rows().size(), 1u);
    EXPECT_FALSE(t.rows()[0].amounts[size_t(col("0006"))].has_value());
    ASSERT_FALSE(t.errors().isEmpty());
    EXPECT_TRUE(t.errors()[0].startsWith(QStringLiteral("E1 张三"))) << t.errors()[0].toStdString();
    EXPECT_TRUE(t.errors()[0].contains(QStringLiteral("工资项目“0006”第 1 行第 201 列：公式嵌套超过200层")))
        << t.errors()[0].toStdString();
}

TEST_F(PayOverviewTest, EditedAmountRecomputesTheRow)
{
    const qint64 a = membership("E1", "D1", "P1");
    items(a, "E1", {{"0001", 1000}, {"0004", 300}});
    PayOverviewTable t(OverviewColumns(db(), structureId));
    t.Load(db(), QStringLiteral("JG1 标准"), "T1", "202405", fixedNow().date());
    // The change has to pass through two formulas: 0006 becomes 1000 + 500 = 1500, and 0005 twice
    // that, 3000.
    t.SetAmount(0, col("0004"), 500);
    EXPECT_DOUBLE_EQ(*t.rows()[0].amounts[size_t(col("0005"))], 3000);
    EXPECT_DOUBLE_EQ(t.rows()[0].gross, 1000 + 3000);
}

TEST_F(PayOverviewTest, SavesInPlaceOrWithHistory)
{
    const qint64 a = membership("E1", "D1", "P1");
    items(a, "E1", {{"0001", 1000}});
    // The member's row now differs from the structure line in precision and remark, which shows
    // later where a new history row takes them from.
    db().exec("UPDATE 工资福利待遇 SET 精度 = '元', 备注 = '自己的' WHERE 对应ID = ?", {a});
    const auto cols = OverviewColumns(db(), structureId);
    const StructureLine& basic = cols[size_t(col("0001"))];

    // Without history the stored row is overwritten and keeps its start month 202401, so no start
    // date is needed.
    SaveOverviewAmount(db(), cell(a, "0001"), basic, 1100, false, QDate(), QDate(2024, 5, 15));
    EXPECT_DOUBLE_EQ(*OverviewStoredAmount(db(), a, "0001", "202405"), 1100);
    EXPECT_EQ(CurrentPayItems(db(), a)[0].month, "202401");

    // With history a second row starts in the month of the given date, 202403. February still
    // reads 1100 from the older row.
    SaveOverviewAmount(db(), cell(a, "0001"), basic, 1500, true, QDate(2024, 3, 15), QDate(2024, 5, 15));
    EXPECT_DOUBLE_EQ(*OverviewStoredAmount(db(), a, "0001", "202402"), 1100);
    EXPECT_DOUBLE_EQ(*OverviewStoredAmount(db(), a, "0001", "202403"), 1500);
    const PayItemRow now = CurrentPayItems(db(), a)[0];
    EXPECT_EQ(now.month, "202403");
    EXPECT_EQ(now.precision, QStringLiteral("元"));  // the member's own row, not the structure line
    EXPECT_EQ(now.remark, QStringLiteral("自己的"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ?", {a}).toInt(), 2);

    const StructureLine& deduction = cols[size_t(col("0002"))];
    // There is no stored amount of 0002 to overwrite, so saving in place is refused. The save with
    // history below can create the first row.
    EXPECT_FALSE(messageOf([&] { SaveOverviewAmount(db(), cell(a, "0002"), deduction, 5, false, QDate(), QDate(2024, 5, 15)); }).isEmpty());
    EXPECT_FALSE(OverviewStoredAmount(db(), a, "0002", "202405"));
    SaveOverviewAmount(db(), cell(a, "0002"), deduction, 5, true, QDate(2024, 6, 1), QDate(2024, 5, 15));
    EXPECT_DOUBLE_EQ(*OverviewStoredAmount(db(), a, "0002", "202406"), 5);
}

// An amount typed into the overview over one another workstation saved since the overview was read is
// refused, the other's amount kept; of two saves at once one stands.
TEST_F(PayOverviewTest, AnAmountSavedOverAnotherWorkstationsSaveIsRefused)
{
    const qint64 a = membership("E1", "D1", "P1");
    items(a, "E1", {{"0001", 1000}});
    // Held as a copy, so the saves below do not depend on the list it was read from.
    const StructureLine basic = OverviewColumns(db(), structureId)[size_t(col("0001"))];
    int openings = 0;
    expectSavesOverAnotherRefused({
        {"pay overview amount",
         [&] {
             const OverviewCell opened = cell(a, "0001");
             // The first opening offers 2010 and 2011, the second 2020 and 2021. As no amount
             // repeats, the stored value tells which workstation's save stood.
             const double amount = 2000 + 10 * ++openings;
             return OpenedSave{[=](Database& on, int ws) {
                                   SaveOverviewAmount(on, opened, basic, amount + ws, false, QDate(), QDate(2024, 5, 15));
                               },
                               {QString::number(amount), QString::number(amount + 1)}};
         },
         [&] { return QString::number(OverviewStoredAmount(db(), a, "0001", "202405").value_or(-1)); },
         kPayItemChangedMessage},
    });
}

} // namespace
