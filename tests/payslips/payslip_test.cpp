// Building, correcting, taxing and saving a month's payslip, figures worked out by hand.
#include "payslip_fixture.h"

#include "payroll/IncomeTax.h"
#include "payroll/PayslipLineReading.h"
#include "payslips/PayslipSubmission.h"
#include "platform/StatementTrace.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace {

class PayslipEndToEnd : public PayslipTest {
protected:
    qint64 m1 = 0, m2 = 0, m3 = 0, m3b = 0, m4 = 0;

    void SetUp() override
    {
        PayslipTest::SetUp();
        // E1 on two posts: P1 under S1 (taxed, all to card), P2 under S2 (card amount 500).
        m1 = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
        db().exec("UPDATE 工资单类型对应员工 SET 全部入卡 = 1 WHERE 对应ID = ?", {m1});
        items(m1, s1Items());
        m2 = member("T1", "E1", "D1", "P2", "S2 操作", 80, 0);
        db().exec("UPDATE 工资单类型对应员工 SET 入卡金额 = 500 WHERE 对应ID = ?", {m2});
        items(m2, s2Items());
        // E2: card amount above net, a transfer of 100, no work date (工龄 0), an item of another pay day.
        m3 = member("T1", "E2", "D2", "P3", "S1 管理", 200, 1);
        db().exec("UPDATE 工资单类型对应员工 SET 入卡金额 = 99999, 划账金额 = 100 WHERE 对应ID = ?", {m3});
        items(m3, s1Items());
        items(m3, {{"009", "其他日", 777, "", "分", true, true, false, false}}, "202001", 25);
        // E3: a daily wage of 2.008, two approved sheets each giving 1.004.
        m3b = member("T1", "E3", "D1", "P2", "S2 操作", 2.008, 1);
        items(m3b, s2Items());
        // E4: membership ending in the month; 001 changed from May; 008 ended in May.
        m4 = member("T1", "E4", "D1", "P1", "S1 管理", 100, 1, QDate(2020, 1, 1), QDate(2024, 5, 20));
        items(m4, s1Items());
        db().exec("UPDATE 工资福利待遇 SET 终止日期 = '2024-05-01' WHERE 对应ID = ? AND 项目编号 = '001'", {m4});
        db().exec("UPDATE 工资福利待遇 SET 终止日期 = '2024-05-31' WHERE 对应ID = ? AND 项目编号 = '008'", {m4});
        items(m4, {{"001", "基本工资", 5000, "", "分", true, true, false, false}}, "202405");
        // Not paid in May: a membership starting in June, one ended in April.
        items(member("T1", "E4", "D1", "P2", "S2 操作", 100, 0, QDate(2024, 6, 1)), s2Items());
        items(member("T1", "E2", "D1", "P2", "S2 操作", 100, 0, QDate(2020, 1, 1), QDate(2024, 4, 30)), s2Items());

        const QString a = sheet(true), b = sheet(true), unapproved = sheet(false), april = sheet(true, "202404");
        quantity(a, "E1", "P1", "A1", 2);
        quantity(a, "E1", "P2", "A1", 1);
        quantity(a, "E3", "P2", "A1", 1);
        quantity(b, "E3", "P2", "A1", 1);
        quantity(unapproved, "E1", "P1", "A1", 5);
        quantity(april, "E1", "P1", "A1", 7);

        bonus("E1", 100, QDate(2024, 4, 10), 1, 0);
        bonus("E1", 1000, QDate(2024, 6, 1), 1, 0);             // after the month
        bonus("E1", 1000, QDate(2024, 5, 1), 1, 1);             // spread over the year
        bonus("E1", 1000, QDate(2024, 5, 1), 0, 0);             // tax free
        bonus("E1", 1000, QDate(2024, 3, 1), 1, 0, QDate(2024, 3, 31));  // settled
    }

    void expectBuilt(const PayslipSheet& s)
    {
        ASSERT_EQ(s.rows.size(), 5u);
        const PayslipRow& r1 = rowOf(s, m1);
        EXPECT_EQ(amountOf(r1, "001"), 3000);
        EXPECT_EQ(amountOf(r1, "002"), 200);    // 工龄 14
        EXPECT_EQ(amountOf(r1, "003"), 300);    // 月份 5
        EXPECT_EQ(amountOf(r1, "004"), 100);    // 2 approved days x 100 x 0.5
        EXPECT_EQ(amountOf(r1, "005"), 100);    // 99.9 at 元
        EXPECT_EQ(r1.应发金额, 3550);
        EXPECT_EQ(r1.实发金额, 3480);
        EXPECT_EQ(r1.实际入卡金额, 3480);
        const PayslipRow& r2 = rowOf(s, m2);
        EXPECT_EQ(amountOf(r2, "102"), 40);     // the P2 sheet line on the P2 payslip line
        EXPECT_EQ(r2.实发金额, 1040);
        EXPECT_EQ(r2.实际入卡金额, 500);
        const PayslipRow& r3 = rowOf(s, m3);
        EXPECT_EQ(amountOf(r3, "002"), 100);
        EXPECT_EQ(amountOf(r3, "009"), -999999) << "another pay day";
        EXPECT_EQ(r3.应发金额, 3550);
        EXPECT_EQ(r3.实发金额, 3480);
        EXPECT_EQ(r3.实际入卡金额, 3380) << "capped at net less the transfer";
        const PayslipRow& r4 = rowOf(s, m3b);
        EXPECT_DOUBLE_EQ(amountOf(r4, "102"), 2.0) << "1.004 + 1.004 rounded per quantity";
        EXPECT_EQ(r4.实际入卡金额, 0);
        const PayslipRow& r5 = rowOf(s, m4);
        EXPECT_EQ(amountOf(r5, "001"), 5000) << "the new row once";
        EXPECT_EQ(amountOf(r5, "005"), 167) << "166.5 half away";
        EXPECT_EQ(amountOf(r5, "008"), -999999) << "ended in the month";
        EXPECT_EQ(r5.应发金额, 5817);
        EXPECT_EQ(r5.实发金额, 5767);
    }

    void expectTaxed(const PayslipSheet& s)
    {
        // E1: 3500 + 1040 on his two lines + bonus 100 - 3500 = 1140 at 3 %, on his taxed line only.
        const PayslipRow& r1 = rowOf(s, m1);
        EXPECT_DOUBLE_EQ(r1.个人所得税, 34.2);
        EXPECT_DOUBLE_EQ(amountOf(r1, "007"), 34.2);
        EXPECT_DOUBLE_EQ(r1.实发金额, 3445.8);
        EXPECT_DOUBLE_EQ(r1.实际入卡金额, 3445.8);
        EXPECT_EQ(amountOf(rowOf(s, m2), "007"), 0);
        EXPECT_EQ(rowOf(s, m2).实发金额, 1040);
        EXPECT_EQ(rowOf(s, m3).个人所得税, 0) << "exactly the threshold";
        EXPECT_DOUBLE_EQ(rowOf(s, m4).个人所得税, 121.7);  // 2267 at 10 % less 105
        EXPECT_DOUBLE_EQ(rowOf(s, m4).实发金额, 5645.3);
    }
};

TEST_F(PayslipEndToEnd, PayInNoBracketIsReportedWithTheEmployeeNeverTaxedAtNothing)
{
    // A table left with a gap by an older program: 1500 to 4500 has no rate.
    db().exec("DELETE FROM 所得税设置 WHERE 基数开始值 = 1500");
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    const PayslipTaxResult taxed = calc.ApplyTax();
    ASSERT_EQ(taxed.problems.size(), 1u);
    EXPECT_EQ(taxed.problems[0].staffNo, "E4");  // 2267 above the threshold
    EXPECT_EQ(taxed.problems[0].message, "应纳税所得额 2267 不在个人所得税设置的任何税级内，请补齐税级后再计算");
    EXPECT_EQ(amountOf(rowOf(calc.sheet(), m1), "007"), 0) << "nothing written, the others' tax neither";
    EXPECT_EQ(rowOf(calc.sheet(), m4).实发金额, 5767);
}

// A later payslip of a month shows what the payout will take: the tax on the month's whole income less
// what the payout settled on the month's earlier payslips; other months' settlements play no part.
TEST_F(PayslipEndToEnd, ALaterPayslipOfTheMonthShowsTheMonthsTaxLessWhatWasSettled)
{
    db().exec("INSERT INTO 员工个人所得税 (员工编号, 月份, 工资单编号, 收入合计, 应纳税所得额, 税率, 速算扣除数, 金额) "
              "VALUES ('E1', '202405', 'X1', 4000, 500, 3, 0, 15), ('E4', '202404', 'X0', 9000, 5500, 20, 555, 545)");
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    EXPECT_TRUE(calc.ApplyTax().problems.empty());
    // E1: 4640 here and 4000 settled, 5140 above the threshold at 20 % less 555 = 473, less the 15 settled.
    EXPECT_DOUBLE_EQ(amountOf(rowOf(calc.sheet(), m1), "007"), 458);
    EXPECT_DOUBLE_EQ(rowOf(calc.sheet(), m4).个人所得税, 121.7) << "April's settlement is not May's";
}

// The month's earlier payslips withheld more than the month's tax comes to: this one takes 0 and says
// what is due back, without paying it.
TEST_F(PayslipEndToEnd, AMonthAlreadyOverWithheldSaysTheRefundDue)
{
    db().exec("INSERT INTO 员工个人所得税 (员工编号, 月份, 工资单编号, 收入合计, 应纳税所得额, 税率, 速算扣除数, 金额) "
              "VALUES ('E4', '202405', 'X1', 0, 0, 0, 0, 200)");
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    const PayslipTaxResult taxed = calc.ApplyTax();
    EXPECT_TRUE(taxed.problems.empty());
    EXPECT_EQ(rowOf(calc.sheet(), m4).个人所得税, 0);
    EXPECT_EQ(amountOf(rowOf(calc.sheet(), m4), "007"), 0);
    QStringList refunds;
    for (const PayslipProblem& p : taxed.notices)
        if (p.message.contains(QStringLiteral("应退还")))
            refunds << p.staffNo + u' ' + p.message;
    // 121.70 for the month, 200 withheld.
    EXPECT_EQ(refunds, QStringList{"E4 本月已扣缴个人所得税200.00元，多于本月应纳的121.70元，应退还78.30元（不会自动退还，请另行办理）"});
}

TEST_F(PayslipEndToEnd, TheTaxRunNamesWhoIsTaxedNowhereAndTaxedLinesWithoutTheTaxItem)
{
    db().exec("UPDATE 工资单类型对应员工 SET 计税 = 0 WHERE 对应ID IN (?, ?)", {m3b, m4});
    member("T2", "E4", "D1", "P1", "S1 管理", 100, 1);  // taxed on another type's payslip
    member("T2", "E3", "D1", "P1", "S1 管理", 100, 1, QDate(2024, 6, 1));  // from next month only
    db().exec("DELETE FROM 工资福利待遇 WHERE 对应ID = ? AND 项目编号 = '007'", {m3});
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    const PayslipTaxResult taxed = calc.ApplyTax();
    EXPECT_TRUE(taxed.problems.empty());
    QStringList notices;
    for (const PayslipProblem& p : taxed.notices)
        notices << p.Text();
    notices.sort();
    EXPECT_EQ(notices, (QStringList{"员工 E2 乙：计税的工资结构“S1 管理”中没有个人所得税项目“007”，税额没有扣除",
                                    "员工 E3 丙：本月在任何工资单中都不计算个人所得税"}));
}

TEST_F(PayslipEndToEnd, BuildTaxAndSave)
{
    PayslipCalculator calc(db());
    const auto built = calc.Build(request(may()));
    EXPECT_FALSE(built.stopped);
    for (const auto& p : built.problems)
        ADD_FAILURE() << p.Text().toStdString();
    expectBuilt(calc.sheet());
    EXPECT_TRUE(calc.ApplyTax().problems.empty());
    expectTaxed(calc.sheet());
    EXPECT_TRUE(calc.ApplyTax().problems.empty());
    expectTaxed(calc.sheet());

    calc.sheet().remark = QStringLiteral("五月");
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    EXPECT_EQ(calc.sheet().slipNo, QStringLiteral("202405-00000001"));
    EXPECT_EQ(count("工资单明细"), 5);
    EXPECT_EQ(count("工资单项目明细"), 8 + 3 + 8 + 3 + 7);
    const auto head = db().row("SELECT 金额, 实发金额, 说明, 流水号 FROM 工资单");
    EXPECT_DOUBLE_EQ(head->number(u"实发金额"), 3445.8 + 1040 + 3480 + 1002 + 5645.3);
    EXPECT_EQ(head->text(u"说明"), QStringLiteral("五月"));

    // The reader gives back what was saved.
    const StoredPayslip stored = LoadStoredPayslip(db(), "202405-00000001");
    EXPECT_EQ(stored.state, kSlipUnsubmitted);
    ASSERT_EQ(stored.rows.size(), 5u);
    PayslipSheet read;
    read.rows = stored.rows;
    EXPECT_DOUBLE_EQ(amountOf(rowOf(read, m1), "007"), 34.2);
    EXPECT_EQ(rowOf(read, m1).items[0].项目编号(), QStringLiteral("001"));
    // Lines with the same item hold its texts once.
    const PayslipRow& e1 = rowOf(read, m1);
    const PayslipRow& e3 = rowOf(read, m3);
    ASSERT_GE(e1.ItemIndex("002"), 0);
    ASSERT_GE(e3.ItemIndex("002"), 0);
    EXPECT_EQ(e1.items[size_t(e1.ItemIndex("002"))].texts, e3.items[size_t(e3.ItemIndex("002"))].texts);
    EXPECT_EQ(e1.items[size_t(e1.ItemIndex("002"))].公式(), QStringLiteral("if {工龄} >= 10 then\r\n200\r\nelse\r\n100\r\nend"));

    // In place: one payslip, the same lines.
    const std::vector<qint64> firstIds{calc.sheet().rows[0].明细ID, calc.sheet().rows[1].明细ID};
    calc.sheet().rows[0].items[0].金额 = 1;
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    EXPECT_EQ(count("工资单"), 1);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单明细 WHERE 明细ID IN (?, ?)", {firstIds[0], firstIds[1]})), 2);
    EXPECT_EQ(NumberOf(db().scalar("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 序 = 0", {firstIds[0]})), 1);

    // A build of the same period is refused while it lives; "重新获取数据" rebuilds it, its lines of the same
    // employees and structures written over the stored ones.
    PayslipCalculator other(db());
    EXPECT_EQ(messageOf([&] { other.Build(request(may())); }), kUnsubmittedExists);
    PayslipBuildRequest again = request(may());
    again.rebuildSlipNo = calc.sheet().slipNo;
    again.rebuildRevision = calc.sheet().revision;
    other.Build(again);
    expectBuilt(other.sheet());
    ASSERT_TRUE(SavePayslip(db(), other.sheet(), clerk(), fixedNow().date()));
    EXPECT_EQ(count("工资单"), 1);
    EXPECT_EQ(count("工资单明细"), 5);
    EXPECT_EQ(other.sheet().rows[0].明细ID, firstIds[0]);
    EXPECT_EQ(other.sheet().rows[1].明细ID, firstIds[1]);
    EXPECT_EQ(NumberOf(db().scalar("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 序 = 0", {firstIds[0]})),
              other.sheet().rows[0].items[0].金额);
    EXPECT_NE(other.sheet().rows[0].items[0].金额, 1);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单项目明细 WHERE 工资单编号 = '202405-00000001'")), 29);
    // The first screen's copy is stale now.
    EXPECT_EQ(messageOf([&] { SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()); }), kSlipChangedMessage);
}

// A payslip goes to its approvers only with the tax of its stored lines: one built or rebuilt ("重新获取
// 数据", which leaves every tax at 0) or corrected since its last tax run is refused until taxed again.
TEST_F(PayslipEndToEnd, SubmissionNeedsTheTaxOfTheLinesAsStored)
{
    pathStep("T1", 1, "D1", "P1");
    struct Case {
        const char* label;
        std::function<void(PayslipCalculator&)> after;  // what the clerk does after the tax run, then saves
        bool taxAgain;
        bool accepted;
    };
    auto rebuild = [this](PayslipCalculator& calc) {
        PayslipBuildRequest again = request(may());
        again.rebuildSlipNo = calc.sheet().slipNo;
        again.rebuildRevision = calc.sheet().revision;
        calc.Build(again);
    };
    auto correct = [this](PayslipCalculator& calc) {
        const int line = int(&rowOf(calc.sheet(), m4) - calc.sheet().rows.data());
        calc.CorrectItem(line, rowOf(calc.sheet(), m4).ItemIndex("001"), 6000, clerk(), fixedNow().date());
    };
    const std::vector<Case> cases = {
        {"never taxed", nullptr, false, false},
        {"taxed", [](PayslipCalculator&) {}, false, true},
        {"rebuilt", rebuild, false, false},
        {"rebuilt and taxed", rebuild, true, true},
        {"a taxed item corrected", correct, false, false},
        {"corrected and taxed", correct, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        db().exec("DELETE FROM 工资修改值");
        PayslipCalculator calc(db());
        calc.Build(request(may(), false));
        if (c.after)
            calc.ApplyTax();
        ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
        if (c.after) {
            c.after(calc);
            if (c.taxAgain)
                calc.ApplyTax();
            ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
        }
        const QString slipNo = calc.sheet().slipNo;
        const QString refused = messageOf([&] { SubmitPayslip(db(), slipNo, calc.sheet().revision, clerk(), QDate(2024, 6, 1)); });
        EXPECT_EQ(refused, c.accepted ? QString() : kTaxFirstMessage);
        EXPECT_EQ(db().scalar("SELECT 提交审批日期 FROM 工资单 WHERE 工资单编号 = ?", {slipNo}).isNull(), !c.accepted);
        db().exec("DELETE FROM 工资单审批");
        db().exec("DELETE FROM 工资单项目明细");
        db().exec("DELETE FROM 工资单明细");
        db().exec("DELETE FROM 工资单");
    }
}

// A save runs as many statements for one line as for all of them: lines and items are written in bulk,
// an in-place save updates every line through one statement, and a rebuild's save of lines kept or
// written anew as many for one line as for all.
TEST_F(PayslipEndToEnd, ASaveRunsAsManyStatementsForOneLineAsForAll)
{
    // A payslip of the first `lines` lines saved new, changed in the database by `stale`, rebuilt and
    // saved, then saved in place with every amount changed: the statements of the two last saves.
    QString slipNo;
    const auto rebuildAndSave = [&](size_t lines, const char* stale) {
        for (const QString& sql : {QStringLiteral("DELETE FROM 工资单项目明细"), QStringLiteral("DELETE FROM 工资单明细"),
                                   QStringLiteral("DELETE FROM 工资单")})
            db().exec(sql);
        PayslipCalculator first(db());
        first.Build(request(may()));
        first.sheet().rows.erase(first.sheet().rows.begin() + std::ptrdiff_t(lines), first.sheet().rows.end());
        EXPECT_TRUE(SavePayslip(db(), first.sheet(), clerk(), fixedNow().date()));
        slipNo = first.sheet().slipNo;
        db().exec(QString::fromUtf8(stale), {slipNo});
        PayslipCalculator again(db());
        PayslipBuildRequest r = request(may());
        r.rebuildSlipNo = slipNo;
        r.rebuildRevision = int(IntegerOf(db().scalar("SELECT 修订号 FROM 工资单 WHERE 工资单编号 = ?", {slipNo})));
        again.Build(r);
        auto& rows = again.sheet().rows;
        rows.erase(rows.begin() + std::ptrdiff_t(lines), rows.end());
        qint64 before = db().statementCount();
        EXPECT_TRUE(SavePayslip(db(), again.sheet(), clerk(), fixedNow().date()));
        const qint64 rebuilt = db().statementCount() - before;
        for (PayslipRow& row : rows)
            for (PayslipItem& it : row.items)
                it.金额 += 1;
        before = db().statementCount();
        EXPECT_TRUE(SavePayslip(db(), again.sheet(), clerk(), fixedNow().date()));
        return std::pair{rebuilt, db().statementCount() - before};
    };
    struct Case {
        const char* label;
        const char* stale;
    };
    const Case cases[] = {
        {"every line kept, its amounts written again", "UPDATE 工资单项目明细 SET 金额 = 金额 + 1 WHERE 工资单编号 = ?"},
        {"every line's structure changed: every line written anew", "UPDATE 工资单明细 SET 工资结构 = 'S9' WHERE 工资单编号 = ?"},
    };
    for (const Case& c : cases) {
        const auto one = rebuildAndSave(1, c.stale);
        const auto all = rebuildAndSave(5, c.stale);
        EXPECT_EQ(one.first, all.first) << c.label;
        EXPECT_EQ(one.second, all.second) << c.label;
    }
    EXPECT_EQ(count("工资单明细"), 5);
    EXPECT_EQ(count("工资单项目明细"), 29);
    // Every amount of the in-place save was written.
    PayslipCalculator stored(db());
    stored.Open(slipNo, fixedNow().date());
    PayslipCalculator fresh(db());
    PayslipBuildRequest r = request(may());
    r.rebuildSlipNo = slipNo;
    r.rebuildRevision = stored.sheet().revision;
    fresh.Build(r);
    ASSERT_EQ(stored.sheet().rows.size(), fresh.sheet().rows.size());
    for (size_t i = 0; i < fresh.sheet().rows.size(); ++i)
        for (const PayslipItem& it : fresh.sheet().rows[i].items) {
            const PayslipRow& row = stored.sheet().rows[i];
            ASSERT_GE(row.ItemIndex(it.项目编号()), 0);
            EXPECT_DOUBLE_EQ(row.items[size_t(row.ItemIndex(it.项目编号()))].金额, it.金额 + 1) << it.项目编号().toStdString();
        }
}

// A rebuild ("重新获取数据") saved over the stored payslip stores what deleting its lines and inserting the
// rebuilt ones stores, but for the 明细IDs of the lines kept: with lines dropped, added and changed in
// structure, stored stamps and names to clear on kept lines, and the clerk's kept corrections, which no
// save changes. Lines are kept up to the first one that is not, so that read back they come in the
// sheet's order.
TEST_F(PayslipEndToEnd, ARebuildSavedInPlaceStoresWhatDeletingAndInsertingStores)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(calc.ApplyTax().problems.empty());
    // The lines come as 丁 (m4), 甲 (m1) and 乙 (m3) of S1, 丙 (m3b) and 甲 (m2) of S2; a kept correction of 乙's.
    const int line3 = int(&rowOf(calc.sheet(), m3) - calc.sheet().rows.data());
    calc.CorrectItem(line3, rowOf(calc.sheet(), m3).ItemIndex("001"), 3300, clerk(), fixedNow().date());
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;
    // What a payout or a hand stamped on the stored rows, which a rebuild's save clears or writes again.
    db().exec("UPDATE 工资单明细 SET 所得税 = 12.5, 计税日期 = ?, 所得税代扣日期 = ?, 姓名 = '改名' WHERE 工资单编号 = ?",
              {QDate(2024, 6, 3), QDate(2024, 6, 4), slipNo});
    db().exec("UPDATE 工资单项目明细 SET 计税日期 = ? WHERE 工资单编号 = ? AND 序 = 0", {QDate(2024, 6, 3), slipNo});
    db().exec("UPDATE 工资单项目明细 SET 基础金额 = 基础金额 + 7 WHERE 工资单编号 = ? AND 序 = 1", {slipNo});
    // 甲's S1 line dropped; 丙's gains an item (its structure's items change); 戊 added among the S2 lines.
    db().exec("UPDATE 工资单类型对应员工 SET 终止日期 = '2024-04-30' WHERE 对应ID = ?", {m1});
    items(m3b, {{"103", "补贴", 30, "", "分", true, true, false, false}});
    employee("E5", QStringLiteral("戊"));
    const qint64 m5 = member("T1", "E5", "D1", "P2", "S2 操作", 60, 1);
    items(m5, s2Items());

    const auto snapshot = [&] {
        QStringList out;
        std::map<qint64, int> order;
        QStringList lineColumns = db().columns(QStringLiteral("工资单明细"));
        lineColumns.removeIf([](const QString& c) { return c.compare(QStringLiteral("明细ID"), Qt::CaseInsensitive) == 0; });
        const auto values = [](const SqlRow& r, int from) {
            QStringList v;
            for (int i = from; i < r.count(); ++i)
                v << (r.value(i).isNull() ? QStringLiteral("<null>") : TextOf(r.value(i)));
            return v.join(u'|');
        };
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 明细ID, ") + lineColumns.join(QStringLiteral(", ")) +
                                             QStringLiteral(" FROM 工资单明细 WHERE 工资单编号 = ? ORDER BY 明细ID"),
                                         {slipNo})) {
            order[r.integer(u"明细ID")] = int(order.size());
            out << values(r, 1);
        }
        QStringList itemColumns = db().columns(QStringLiteral("工资单项目明细"));
        itemColumns.removeIf([](const QString& c) { return c.compare(QStringLiteral("明细ID"), Qt::CaseInsensitive) == 0; });
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 明细ID, ") + itemColumns.join(QStringLiteral(", ")) +
                                             QStringLiteral(" FROM 工资单项目明细 WHERE 工资单编号 = ? ORDER BY 明细ID, 序"),
                                         {slipNo}))
            out << QString::number(order.at(r.integer(u"明细ID"))) + u'|' + values(r, 1);
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT 金额, 实发金额, 说明 FROM 工资单")))
            out << values(r, 0);
        return out.join(u'\n').toStdString();
    };
    const auto correctionRows = [&] {
        QStringList out;
        for (const char* sql : {"SELECT * FROM 工资修改值 ORDER BY ID", "SELECT * FROM 工资入卡划账信息修改 ORDER BY ID"})
            for (const SqlRow& r : db().rows(QString::fromUtf8(sql))) {
                QStringList v;
                for (int i = 0; i < r.count(); ++i)
                    v << TextOf(r.value(i));
                out << v.join(u'|');
            }
        return out;
    };
    const QStringList corrections = correctionRows();
    ASSERT_FALSE(corrections.isEmpty());

    // The payslip rebuilt and saved over the stored one, its lines coming as `entries` (roster entries), the
    // first `kept` of them kept; then the same sheet saved over the stored lines deleted first.
    const auto rebuildBothWays = [&](const std::vector<qint64>& entries, size_t kept) {
        std::map<qint64, qint64> storedLine;  // by roster entry
        for (const SqlRow& r : db().rows("SELECT 对应ID, 明细ID FROM 工资单明细 WHERE 工资单编号 = ?", {slipNo}))
            storedLine[r.integer(u"对应ID")] = r.integer(u"明细ID");
        PayslipCalculator rebuilt(db());
        PayslipBuildRequest again = request(may());
        again.rebuildSlipNo = slipNo;
        again.rebuildRevision = int(IntegerOf(db().scalar("SELECT 修订号 FROM 工资单 WHERE 工资单编号 = ?", {slipNo})));
        rebuilt.Build(again);
        ASSERT_TRUE(rebuilt.ApplyTax().problems.empty());
        EXPECT_EQ(amountOf(rowOf(rebuilt.sheet(), m3), "001"), 3300) << "the kept correction applied";
        PayslipSheet deleteAndInsert = rebuilt.sheet();
        ASSERT_TRUE(SavePayslip(db(), rebuilt.sheet(), clerk(), fixedNow().date()));
        const std::string inPlace = snapshot();
        ASSERT_EQ(rebuilt.sheet().rows.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            const PayslipRow& r = rebuilt.sheet().rows[i];
            EXPECT_EQ(r.对应ID, entries[i]);
            if (i < kept) {
                EXPECT_EQ(r.明细ID, storedLine.at(r.对应ID));
            } else {
                for (const auto& [entry, id] : storedLine)
                    EXPECT_NE(r.明细ID, id);
            }
        }
        for (const auto& [entry, id] : storedLine) {
            if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
                EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单明细 WHERE 明细ID = ?", {id})), 0) << "dropped";
            }
        }
        // Read back, the lines come in the sheet's order.
        PayslipCalculator opened(db());
        opened.Open(slipNo, fixedNow().date());
        ASSERT_EQ(opened.sheet().rows.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(opened.sheet().rows[i].对应ID, entries[i]) << i;

        db().exec("DELETE FROM 工资单项目明细 WHERE 工资单编号 = ?", {slipNo});
        db().exec("DELETE FROM 工资单明细 WHERE 工资单编号 = ?", {slipNo});
        deleteAndInsert.revision = rebuilt.sheet().revision;
        ASSERT_TRUE(SavePayslip(db(), deleteAndInsert, clerk(), fixedNow().date()));
        EXPECT_EQ(snapshot(), inPlace);
    };
    // Kept: 丁's and 乙's lines, 乙's after the dropped one; from 丙's changed line on every line is new.
    rebuildBothWays({m4, m3, m3b, m5, m2}, 2);
    // 丙 renamed 辛 comes last among the S2 lines now, after lines stored after his: his line is new; so is
    // 甲's S2 line, an item of which lost its name (Null) in the stored rows.
    db().exec("UPDATE 员工档案 SET 姓名 = '辛' WHERE 工号 = 'E3'");
    db().exec("UPDATE 工资单项目明细 SET 工资项目名称 = NULL WHERE 工资单编号 = ? AND 员工编号 = 'E1' AND 序 = 0", {slipNo});
    rebuildBothWays({m4, m3, m5, m2, m3b}, 3);
    EXPECT_EQ(correctionRows(), corrections) << "no save changes the kept corrections";
}

// A rebuild's save stopped at any of its steps writes nothing and leaves the sheet to be saved as a rebuild.
TEST_F(PayslipEndToEnd, ARebuildsSaveStoppedAtAnyStepWritesNothing)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;
    // 丙's line gains an item: the lines before it are kept with changed amounts, the rest written anew.
    items(m3b, {{"103", "补贴", 30, "", "分", true, true, false, false}});
    db().exec("UPDATE 工资单项目明细 SET 金额 = 金额 + 1 WHERE 工资单编号 = ?", {slipNo});
    const auto stored = [&] {
        QStringList out;
        for (const SqlRow& r : db().rows("SELECT l.明细ID, l.对应ID, l.应发金额, i.工资项目编号, i.金额 FROM 工资单明细 l "
                                         "LEFT JOIN 工资单项目明细 i ON i.明细ID = l.明细ID ORDER BY l.明细ID, i.序"))
            out << TextOf(r.value(0)) + u'|' + TextOf(r.value(1)) + u'|' + TextOf(r.value(2)) + u'|' + TextOf(r.value(3)) + u'|' +
                       TextOf(r.value(4));
        return out.join(u'\n').toStdString();
    };
    const std::string before = stored();
    int stopAt = 1;
    for (; stopAt < 20; ++stopAt) {
        SCOPED_TRACE(stopAt);
        PayslipCalculator again(db());
        PayslipBuildRequest r = request(may());
        r.rebuildSlipNo = slipNo;
        r.rebuildRevision = int(IntegerOf(db().scalar("SELECT 修订号 FROM 工资单 WHERE 工资单编号 = ?", {slipNo})));
        again.Build(r);
        int calls = 0;
        if (SavePayslip(db(), again.sheet(), clerk(), fixedNow().date(), [&](int, int) { return ++calls < stopAt; }))
            break;
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(again.sheet().mode, PayslipSaveMode::Refresh);
    }
    EXPECT_GT(stopAt, 2) << "stopped after its first step too";
    EXPECT_NE(stored(), before);
}

// An in-place save that changes every amount writes the amounts, card and transfer columns of the sheet and
// nothing else: what the payout stamps (所得税, 计税日期, ...) and what stays as stored (names, flags,
// formulas, base amounts, even where the sheet differs) survive on lines and items alike. A rebuild then
// writes new lines as a first save does, the payout's columns empty.
TEST_F(PayslipEndToEnd, AnInPlaceSaveOfEveryAmountKeepsEveryOtherStoredColumn)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;
    db().exec("UPDATE 工资单明细 SET 所得税 = 12.5, 计税日期 = ?, 所得税代扣日期 = ?, 全部入卡 = 1 - 全部入卡, 姓名 = '改名', "
              "工资结构 = 'S9' WHERE 工资单编号 = ?",
              {QDate(2024, 6, 3), QDate(2024, 6, 4), slipNo});
    db().exec("UPDATE 工资单项目明细 SET 计税日期 = ?, 工资项目名称 = '改名', 基础金额 = 基础金额 + 7, 显示项 = 1 - 显示项, 公式 = 'x', "
              "精度 = '元' WHERE 工资单编号 = ?",
              {QDate(2024, 6, 3), slipNo});
    const auto snapshot = [&](const char* columns, const char* table, const char* order) {
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT %1 FROM %2 WHERE 工资单编号 = ? ORDER BY %3")
                                             .arg(QString::fromUtf8(columns), QString::fromUtf8(table), QString::fromUtf8(order)),
                                         {slipNo})) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << (r.value(i).isNull() ? QStringLiteral("<null>") : TextOf(r.value(i)));
            out << values.join(u'|');
        }
        return out;
    };
    const char* const kept[][3] = {
        {"明细ID, 工资单编号, 工资结构, 对应ID, 部门编号, 岗位编号, 员工编号, 姓名, 全部入卡, 所得税, 计税日期, 所得税代扣日期", "工资单明细",
         "明细ID"},
        {"明细ID, 工资单编号, 部门编号, 岗位编号, 员工编号, 工资项目编号, 工资项目名称, 基础金额, 计税项, 扣项, 显示项, 应发项, 参数项, 公式, "
         "精度, 序, 计税日期",
         "工资单项目明细", "明细ID, 序"},
    };
    std::vector<QStringList> before;
    for (const auto& k : kept)
        before.push_back(snapshot(k[0], k[1], k[2]));

    double itemTotal = 0;
    for (PayslipRow& r : calc.sheet().rows) {
        r.应发金额 += 1;
        r.实发金额 += 1;
        r.划账金额 += 1;
        for (PayslipItem& it : r.items) {
            it.金额 += 1;
            itemTotal += it.金额;
        }
    }
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    for (size_t i = 0; i < std::size(kept); ++i)
        EXPECT_EQ(snapshot(kept[i][0], kept[i][1], kept[i][2]), before[i]) << kept[i][1];
    EXPECT_NEAR(NumberOf(db().scalar("SELECT SUM(金额) FROM 工资单项目明细 WHERE 工资单编号 = ?", {slipNo})), itemTotal, 1e-6);
    for (const PayslipRow& r : calc.sheet().rows) {
        const auto line = db().row("SELECT 应发金额, 实发金额, 划账金额, 入卡金额, 实际入卡金额 FROM 工资单明细 WHERE 明细ID = ?", {r.明细ID});
        ASSERT_TRUE(line.has_value());
        EXPECT_DOUBLE_EQ(line->number(u"应发金额"), r.应发金额);
        EXPECT_DOUBLE_EQ(line->number(u"实发金额"), r.实发金额);
        EXPECT_DOUBLE_EQ(line->number(u"划账金额"), r.划账金额);
        EXPECT_DOUBLE_EQ(line->number(u"入卡金额"), PayslipCardAmount(r));
        EXPECT_DOUBLE_EQ(line->number(u"实际入卡金额"), PayslipCardAmount(r));
    }

    PayslipCalculator rebuilt(db());
    PayslipBuildRequest again = request(may());
    again.rebuildSlipNo = slipNo;
    again.rebuildRevision = calc.sheet().revision;
    rebuilt.Build(again);
    ASSERT_TRUE(SavePayslip(db(), rebuilt.sheet(), clerk(), fixedNow().date()));
    EXPECT_EQ(count("工资单明细"), 5);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单明细 WHERE 工资单编号 = ? AND (所得税 IS NOT NULL OR 计税日期 IS NOT NULL "
                                    "OR 所得税代扣日期 IS NOT NULL OR 姓名 = '改名' OR 工资结构 = 'S9')",
                                    {slipNo})),
              0);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单项目明细 WHERE 工资单编号 = ? AND (计税日期 IS NOT NULL OR 工资项目名称 = '改名' "
                                    "OR 公式 = 'x')",
                                    {slipNo})),
              0);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单项目明细 WHERE 工资单编号 = ?", {slipNo})), 29);
}

// A rebuild of the payslip the sheet holds as stored lets that sheet go while it builds: a stop, or a build
// refused, leaves the payslip as stored on the sheet, read again; a sheet changed since is never let go.
TEST_F(PayslipEndToEnd, ARebuildLetsTheStoredSheetGoAndReadsItAgainWhenItStops)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(calc.ApplyTax().problems.empty());
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;
    const auto amounts = [](const PayslipSheet& s) {
        QStringList out;
        for (const PayslipRow& r : s.rows) {
            QStringList line{QString::number(r.明细ID), QString::number(r.实发金额)};
            for (const PayslipItem& it : r.items)
                line << it.项目编号() + u'=' + QString::number(it.金额) + u'/' + QString::number(it.Stored());
            out << line.join(u' ');
        }
        return out;
    };
    const QStringList asStored = amounts(calc.sheet());

    struct Case {
        const char* label;
        bool changed;  // a cell corrected on the sheet since it was saved
        bool refused;  // the roster emptied meanwhile: no line to pay
    };
    for (const Case& c : {Case{"stopped", false, false}, Case{"refused", false, true}, Case{"changed, stopped", true, false}}) {
        PayslipCalculator shown(db());
        shown.Open(slipNo, fixedNow().date());
        const int revision = shown.sheet().revision;
        if (c.changed)
            shown.sheet().rows[0].items[0].金额 = 1;
        const QStringList before = amounts(shown.sheet());
        PayslipBuildRequest again = request(may());
        again.rebuildSlipNo = slipNo;
        again.rebuildRevision = revision;
        if (!c.changed)
            again.storedShown = slipNo;
        again.progress = [](int, int) { return false; };
        if (c.refused) {
            Transaction t(db());
            db().exec("DELETE FROM 工资福利待遇");
            db().exec("DELETE FROM 工资单类型对应员工");
            EXPECT_THROW(shown.Build(again), AppError) << c.label;
        } else {
            EXPECT_TRUE(shown.Build(again).stopped) << c.label;
        }
        EXPECT_EQ(amounts(shown.sheet()), c.changed ? before : asStored) << c.label;
        EXPECT_EQ(shown.sheet().mode, PayslipSaveMode::Update) << c.label;
        EXPECT_EQ(shown.sheet().slipNo, slipNo) << c.label;
        EXPECT_EQ(shown.sheet().revision, revision) << c.label;
        // The sheet on show is the one saved in place.
        shown.sheet().rows[1].items[0].金额 += 5;
        ASSERT_TRUE(SavePayslip(db(), shown.sheet(), clerk(), fixedNow().date())) << c.label;
        shown.Open(slipNo, fixedNow().date());
        EXPECT_EQ(shown.sheet().rows[1].items[0].金额, calc.sheet().rows[1].items[0].金额 + 5) << c.label;
        shown.sheet().rows[1].items[0].金额 -= 5;
        if (c.changed)
            shown.sheet().rows[0].items[0].金额 = calc.sheet().rows[0].items[0].金额;
        ASSERT_TRUE(SavePayslip(db(), shown.sheet(), clerk(), fixedNow().date())) << c.label;
        calc.Open(slipNo, fixedNow().date());
        EXPECT_EQ(amounts(calc.sheet()), asStored) << c.label;
    }
}

// The in-place save keeps its scratch rows in files on SQLite while it runs and hands the connection back
// as it found it, saved or refused; a refused save writes nothing, also when every amount changed.
TEST_F(PayslipEndToEnd, AnInPlaceSaveRefusedWritesNothingAndLeavesTheConnectionAsItWas)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;
    const auto total = [&] { return NumberOf(db().scalar("SELECT SUM(金额) FROM 工资单项目明细 WHERE 工资单编号 = ?", {slipNo})); };
    const auto tempStore = [&] { return IntegerOf(db().scalar("PRAGMA temp_store")); };
    const bool lite = db().engine() == SqlEngine::SQLite;
    const double stored = total();
    for (PayslipRow& r : calc.sheet().rows)
        for (PayslipItem& it : r.items)
            it.金额 += 1;
    // Another workstation took a line away: the save is stale.
    const qint64 gone = calc.sheet().rows.back().明细ID;
    db().exec("DELETE FROM 工资单项目明细 WHERE 明细ID = ?", {gone});
    db().exec("DELETE FROM 工资单明细 WHERE 明细ID = ?", {gone});
    const double left = total();
    EXPECT_EQ(messageOf([&] { SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()); }), kStaleMessage);
    EXPECT_DOUBLE_EQ(total(), left);
    EXPECT_LT(left, stored);
    if (lite) {
        EXPECT_EQ(tempStore(), 2) << "memory again";
    }

    PayslipCalculator again(db());
    again.Open(slipNo, fixedNow().date());
    for (PayslipRow& r : again.sheet().rows)
        for (PayslipItem& it : r.items)
            it.金额 += 1;
    double expected = 0;
    for (const PayslipRow& r : again.sheet().rows)
        for (const PayslipItem& it : r.items)
            expected += it.金额;
    ASSERT_TRUE(SavePayslip(db(), again.sheet(), clerk(), fixedNow().date()));
    EXPECT_NEAR(total(), expected, 1e-6);
    if (lite) {
        EXPECT_EQ(tempStore(), 2);
    }
    // Inside a caller's transaction the connection keeps its setting (SQLite changes it only outside one).
    {
        Transaction t(db());
        for (PayslipRow& r : again.sheet().rows)
            r.items[0].金额 += 1;
        ASSERT_TRUE(SavePayslip(db(), again.sheet(), clerk(), fixedNow().date()));
        if (lite) {
            EXPECT_EQ(tempStore(), 2);
        }
    }
    EXPECT_NEAR(total(), expected, 1e-6) << "rolled back with the caller's transaction";
}

// Each line of the reader's payslip holds its stored items in their order, with their texts.
void expectItemsAsStored(Database& db, const QString& slipNo, const StoredPayslip& stored)
{
    const auto expected = db.rows("SELECT 明细ID, 工资项目编号, 工资项目名称, 公式, 精度 FROM 工资单项目明细 "
                                  "WHERE 工资单编号 = ? ORDER BY 明细ID, 序", {slipNo});
    size_t at = 0;
    for (const PayslipRow& row : stored.rows) {
        for (const PayslipItem& item : row.items) {
            ASSERT_LT(at, expected.size());
            const SqlRow& e = expected[at++];
            EXPECT_EQ(e.integer(u"明细ID"), row.明细ID);
            for (const auto& [got, column] : {std::pair{item.项目编号(), u"工资项目编号"}, {item.项目名称(), u"工资项目名称"},
                                              {item.公式(), u"公式"}, {item.精度(), u"精度"}}) {
                EXPECT_EQ(got, e.text(column)) << row.明细ID << " " << item.项目编号().toStdString();
                EXPECT_EQ(got.isNull(), e.isNull(column)) << row.明细ID << " " << item.项目编号().toStdString();
            }
        }
    }
    EXPECT_EQ(at, expected.size());
}

// Each stored item keeps its own texts, also where the line before holds another item, name, formula or
// precision at the same place, or an empty text where this one is Null.
TEST_F(PayslipEndToEnd, StoredItemsKeepTheirOwnTextsWhereTheLineBeforeDiffers)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;
    const auto lines = db().rows("SELECT 明细ID FROM 工资单明细 WHERE 工资单编号 = ? ORDER BY 明细ID", {slipNo});
    ASSERT_EQ(lines.size(), 5u);
    const auto line = [&](size_t i) { return lines[i].integer(u"明细ID"); };
    db().exec("UPDATE 工资单项目明细 SET 工资项目名称 = '改名' WHERE 明细ID = ? AND 序 = 0", {line(2)});
    db().exec("UPDATE 工资单项目明细 SET 公式 = '1+1' WHERE 明细ID = ? AND 序 = 1", {line(3)});
    db().exec("UPDATE 工资单项目明细 SET 精度 = '元' WHERE 明细ID = ? AND 序 = 2", {line(4)});
    db().exec("UPDATE 工资单项目明细 SET 公式 = '' WHERE 明细ID = ? AND 序 = 0", {line(0)});
    db().exec("UPDATE 工资单项目明细 SET 公式 = NULL WHERE 明细ID = ? AND 序 = 0", {line(1)});
    db().exec("UPDATE 工资单项目明细 SET 工资项目编号 = '099' WHERE 明细ID = ? AND 序 = 1", {line(4)});

    const StoredPayslip stored = LoadStoredPayslip(db(), slipNo);
    ASSERT_EQ(stored.rows.size(), 5u);
    expectItemsAsStored(db(), slipNo, stored);
}

// Items of one line that the engine hands over between other lines' items, and out of their order, still
// come back on their own line in their order.
TEST_F(PayslipEndToEnd, StoredItemsComingApartReturnToTheirLinesInOrder)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;
    ASSERT_EQ(count("工资单"), 1);
    // Then with the last line's orders beyond a byte, read last: orders that no longer fit in a byte partway
    // (the table's check keeps them in one: past it here).
    for (const bool beyondAByte : {false, true}) {
        SCOPED_TRACE(beyondAByte ? "orders beyond a byte" : "orders in a byte");
        if (beyondAByte) {
            if (db().engine() == SqlEngine::SQLite)
                db().exec("PRAGMA ignore_check_constraints = ON");
            else
                db().exec("ALTER TABLE 工资单项目明细 DROP CONSTRAINT ck_payroll_slipitem_seq");
            db().exec("UPDATE 工资单项目明细 SET 序 = 序 * 100 + 1000 WHERE 明细ID = (SELECT MAX(明细ID) FROM 工资单明细)");
        }
        // Written again round the lines, last place first: read in the order written, each line's items lie apart.
        db().exec("CREATE TEMP TABLE items_apart AS SELECT * FROM 工资单项目明细");
        db().exec("DELETE FROM 工资单项目明细");
        db().exec("INSERT INTO 工资单项目明细 SELECT * FROM items_apart ORDER BY 序 > 200, 序 DESC, 明细ID");
        db().exec("DROP TABLE items_apart");
        const auto firstTwo = db().rows("SELECT 明细ID FROM 工资单项目明细 WHERE 工资单编号 = ? LIMIT 2", {slipNo});
        ASSERT_EQ(firstTwo.size(), 2u);
        EXPECT_NE(firstTwo[0].integer(u"明细ID"), firstTwo[1].integer(u"明细ID")) << "the engine gives the items together";

        const StoredPayslip stored = LoadStoredPayslip(db(), slipNo);
        if (beyondAByte && db().engine() == SqlEngine::SQLite)
            db().exec("PRAGMA ignore_check_constraints = OFF");
        ASSERT_EQ(stored.rows.size(), 5u);
        expectItemsAsStored(db(), slipNo, stored);
    }
}

// Opened in turn, and as a large payslip opens, its period's data read on a second connection beside its
// items (the helper's statements traced as the opening thread's).
TEST_F(PayslipEndToEnd, StoredPayslipOpensForCorrectionAndTax)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside" : "in turn");
        std::mutex tracing;
        QStringList elsewhere;  // traced on another thread
        int attendance = 0;
        const auto opening = std::this_thread::get_id();
        const int besideLines = SetPrepareBesideLines(beside ? 1 : std::numeric_limits<int>::max());
        StatementTrace trace = SetStatementTrace([&](const QString& sql, const QVariantList&) {
            const std::lock_guard lock(tracing);
            attendance += sql.contains(QStringLiteral("考勤表详细"));
            if (std::this_thread::get_id() != opening)
                elsewhere << sql;
        });
        const auto restore = qScopeGuard([&] {
            SetStatementTrace(std::move(trace));
            SetPrepareBesideLines(besideLines);
        });
        PayslipCalculator opened(db());
        opened.Open(calc.sheet().slipNo, fixedNow().date());
        EXPECT_EQ(attendance, 1);
        EXPECT_EQ(elsewhere.filter(QStringLiteral("考勤表详细")).size(), beside ? 1 : 0) << elsewhere.join(u'\n').toStdString();
        EXPECT_TRUE(elsewhere.filter(QStringLiteral("工资单项目明细")).isEmpty());
        EXPECT_EQ(opened.sheet().mode, PayslipSaveMode::Update);
        EXPECT_TRUE(opened.ComputeAll().empty());
        expectBuilt(opened.sheet());
        EXPECT_TRUE(opened.ApplyTax().problems.empty());
        expectTaxed(opened.sheet());
        if (beside) {
            ASSERT_TRUE(SavePayslip(db(), opened.sheet(), clerk(), fixedNow().date()));
            EXPECT_DOUBLE_EQ(NumberOf(db().scalar("SELECT 实发金额 FROM 工资单明细 WHERE 对应ID = ?", {m1})), 3445.8);
        }
    }
}

// Items read with the same four texts share them; any text different, Null against empty included (a Null
// text is written as NULL), gives the item texts of its own.
TEST(PayslipTexts, ItemTextsSharedOnlyWhenAllFourAreTheSame)
{
    const QString code = QStringLiteral("001"), name = QStringLiteral("基本"), formula = QStringLiteral("[002]*2"),
                  precision = QStringLiteral("分");
    struct Case {
        const char* label;
        QString code, name, formula, precision;
        bool same;
    };
    const std::vector<Case> cases{
        {"all the same", code, name, formula, precision, true},
        {"code", QStringLiteral("002"), name, formula, precision, false},
        {"name", code, QStringLiteral("基本2"), formula, precision, false},
        {"formula", code, name, QStringLiteral("[002]*3"), precision, false},
        {"precision", code, name, formula, QStringLiteral("元"), false},
        {"empty formula", code, name, QStringLiteral(""), precision, false},
        {"Null formula", code, name, QString(), precision, false},
    };
    for (const Case& c : cases) {
        PayslipTexts texts;
        const auto first = texts.Item(code, name, formula, precision);
        const auto item = texts.Item(c.code, c.name, c.formula, c.precision);
        EXPECT_EQ(item == first, c.same) << c.label;
        EXPECT_EQ(PayslipItemTextsOf(item).项目编号, c.code) << c.label;
        EXPECT_EQ(PayslipItemTextsOf(item).项目名称, c.name) << c.label;
        EXPECT_EQ(PayslipItemTextsOf(item).公式, c.formula) << c.label;
        EXPECT_EQ(PayslipItemTextsOf(item).公式.isNull(), c.formula.isNull()) << c.label;
        EXPECT_EQ(PayslipItemTextsOf(item).精度, c.precision) << c.label;
    }
    PayslipTexts texts;
    EXPECT_NE(texts.Item(code, name, QString(), precision), texts.Item(code, name, QStringLiteral(""), precision));
    PayslipItem none;
    EXPECT_TRUE(none.项目编号().isEmpty());
    EXPECT_TRUE(none.公式().isEmpty());
}

// An item names its texts by a number held for the process: two reads, and an item given its texts alone,
// name the same texts alike, so a sheet read again shares them with the sheet it replaces; the item itself
// stays small (a payslip holds millions).
TEST(PayslipTexts, ItemTextsSharedAcrossReadsAndItemsStaySmall)
{
    const QString code = QStringLiteral("T91"), name = QStringLiteral("津贴"), precision = QStringLiteral("角");
    PayslipTexts first, second;
    const PayslipTextsId a = first.Item(code, name, QString(), precision);
    EXPECT_EQ(second.Item(code, name, QString(), precision), a);
    PayslipItem alone;
    alone.SetTexts(code, name, QString(), precision);
    EXPECT_EQ(alone.texts, a);
    EXPECT_EQ(alone.项目名称(), name);
    EXPECT_TRUE(alone.公式().isNull());
    EXPECT_NE(second.Item(code, name, QString(), QStringLiteral("元")), a);
    // Every text Null: no texts at all, as a new item has.
    EXPECT_EQ(first.Item(QString(), QString(), QString(), QString()), PayslipItem{}.texts);
    EXPECT_LE(sizeof(PayslipItem), 24u);
}

// The stored amount is held in whole 分: such an amount tells a changed item from an unchanged one as
// exactly as the amount itself; any other (finer, or too large) is only known to be there, and the item
// counts as changed, so that an in-place save writes it again rather than keep a wrong amount.
TEST(PayslipItemStored, WholeFenKnownExactlyOthersCountAsChanged)
{
    struct Case {
        double stored;
        double now;
        bool unchanged;
        bool known;
    };
    const std::vector<Case> cases{
        {3445.8, 3445.8, true, true},     {3445.8, 3445.81, false, true},  {-12.34, -12.34, true, true},
        {0, -0.0, true, true},            {0.1 + 0.2, 0.1 + 0.2, false, false}, {12.3456, 12.3456, false, false},
        {1e8, 1e8, false, false},         {19999999.99, 19999999.99, true, true},
    };
    for (const Case& c : cases) {
        PayslipItem it;
        EXPECT_FALSE(it.Unchanged());
        EXPECT_TRUE(std::isnan(it.Stored()));
        it.SetStored(c.stored);
        it.金额 = c.now;
        EXPECT_EQ(it.Unchanged(), c.unchanged) << c.stored << " " << c.now;
        EXPECT_EQ(std::isnan(it.Stored()), !c.known) << c.stored;
        if (c.known) {
            EXPECT_EQ(it.Stored(), c.stored) << c.stored;
        }
    }
}

// One income-tax function serves the payslip and the payout: no second form with the arguments the other
// way round, which would bind a settings object and an amount in either order.
template <class Settings>
concept TaxSettingsFirst = requires(const Settings& s, double& taxable) { 计算个人所得税(s, taxable); };
static_assert(!TaxSettingsFirst<TaxSettings>);

TEST(PayslipTax, BracketsThresholdAndFloor)
{
    TaxSettings s;
    s.threshold = 3500;
    s.brackets = {{1, 0, 1500, 3, 0}, {2, 1500, 4500, 10, 105}, {3, 4500, 9000, 20, 555}};
    struct Case {
        double taxable;
        double tax;
    };
    for (const Case& c : {Case{3500, 0}, Case{3400, 0}, Case{3500 + 1500, 45}, Case{3500 + 1499.99, 45},
                          Case{3500 + 9000, 1245}, Case{3500 + 10000, 1445}, Case{3500 + 33.34, 0},
                          Case{3500 + 40, 1.2}, Case{3500 + 1140, 34.2}}) {
        const IncomeTax t = 计算个人所得税(c.taxable, s);
        EXPECT_DOUBLE_EQ(t.tax, c.tax) << c.taxable;
        EXPECT_NEAR(t.taxable, std::max(0.0, c.taxable - 3500), 1e-6) << "the part above the threshold";
        EXPECT_FALSE(t.noBracket);
    }
}

TEST_F(PayslipTest, LineItemsComeInTheOrderTheEngineSortsThemIn)
{
    const qint64 m = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
    items(m, s1Items());
    // Orders against the rows' own: reversed, two alike (ID decides) and one without an order.
    db().exec("UPDATE 工资福利待遇 SET 顺序 = 9 - 顺序 WHERE 对应ID = ?", {m});
    db().exec("UPDATE 工资福利待遇 SET 顺序 = 4 WHERE 项目编号 IN ('002', '006')");
    db().exec("UPDATE 工资福利待遇 SET 顺序 = NULL WHERE 项目编号 = '005'");
    // By order, then by row (002 before 006 at 4); the item without an order where the engine puts a Null:
    // first on SQLite, last on PostgreSQL.
    QStringList expected = {"008", "007", "002", "006", "004", "003", "001"};
    if (db().engine() == SqlEngine::SQLite)
        expected.prepend("005");
    else
        expected.append("005");
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    QStringList built;
    for (const PayslipItem& it : rowOf(calc.sheet(), m).items)
        built << it.项目编号();
    EXPECT_EQ(built, expected);
}

// Orders below zero, and on SQLite beyond 32 bits, sort as numbers on every line, whether they come
// before or after lines of small orders.
TEST_F(PayslipTest, LineItemsInOrderWithOrdersOfAnySize)
{
    const qint64 plain = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
    const qint64 large = member("T1", "E2", "D1", "P2", "S1 管理", 100, 0);
    items(plain, s1Items());
    items(large, s1Items());
    const bool wide = db().engine() == SqlEngine::SQLite;  // PostgreSQL's INTEGER holds 32 bits
    const qint64 big = wide ? (qint64(1) << 40) : 2000000000;
    struct Order {
        const char* code;
        qint64 order;
    };
    const std::vector<Order> orders{{"001", big + 2}, {"002", -5}, {"003", big}, {"004", -big}, {"005", 0},
                                    {"006", big + 1}, {"007", 7}, {"008", -6}};
    for (const Order& o : orders)
        db().exec("UPDATE 工资福利待遇 SET 顺序 = ? WHERE 对应ID = ? AND 项目编号 = ?", {o.order, large, o.code});
    db().exec("UPDATE 工资福利待遇 SET 顺序 = 10 - 顺序 WHERE 对应ID = ?", {plain});
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    EXPECT_EQ(itemCodes(calc.sheet(), large), QStringList({"004", "008", "002", "005", "007", "003", "006", "001"}));
    EXPECT_EQ(itemCodes(calc.sheet(), plain), QStringList({"008", "007", "006", "005", "004", "003", "002", "001"}));
}

// Two lines' items written in turns, in reverse, each line's orders its own: every line gets its own items,
// once each, in their order, however the engine hands them over.
TEST_F(PayslipTest, LineItemsWrittenInTurnsStayWithTheirLineInOrder)
{
    const qint64 first = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
    const qint64 second = member("T1", "E2", "D1", "P2", "S1 管理", 100, 0);
    const std::vector<ItemSpec> specs = s1Items();
    for (size_t k = specs.size(); k-- > 0;) {  // last first: each line's runs in reverse order
        items(first, {specs[k]});
        items(second, {specs[k]});
    }
    // Orders differing per line, so that each is sorted on its own.
    for (size_t k = 0; k < specs.size(); ++k) {
        db().exec("UPDATE 工资福利待遇 SET 顺序 = ? WHERE 对应ID = ? AND 项目编号 = ?", {int(k), first, specs[k].code});
        db().exec("UPDATE 工资福利待遇 SET 顺序 = ? WHERE 对应ID = ? AND 项目编号 = ?", {int(specs.size() - k), second, specs[k].code});
    }
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    const QStringList ascending{"001", "002", "003", "004", "005", "006", "007", "008"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(itemCodes(calc.sheet(), first), ascending);
    EXPECT_EQ(itemCodes(calc.sheet(), second), descending);
}

TEST_F(PayslipTest, TooManyItemsNameTheFirstLineByItsMembership)
{
    std::vector<ItemSpec> specs;
    std::vector<std::string> codes;
    for (int i = 0; i < kMaxStructureLines + 1; ++i)
        codes.push_back(QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    for (const std::string& c : codes)
        specs.push_back({c.c_str(), "项", 1, "", "分", true, false, false, false});
    const qint64 first = member("T1", "E2", "D1", "P1", "S1 管理", 100, 1);
    const qint64 second = member("T1", "E1", "D1", "P2", "S1 管理", 100, 0);
    items(second, specs);
    items(first, specs);
    PayslipCalculator calc(db());
    EXPECT_EQ(messageOf([&] { calc.Build(request(may())); }),
              QStringLiteral("员工 E2 乙 的工资项目超过 %1 个，不能计算工资单").arg(kMaxStructureLines));
}

} // namespace
