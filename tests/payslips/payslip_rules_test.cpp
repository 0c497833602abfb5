// The payslip's line rules, kept corrections, failures and the guarded saves.
#include "payslip_fixture.h"

#include "formulas/PayPrecision.h"
#include "payroll/PayslipLineColumns.h"
#include "shell/CurrentUser.h"
#include "support/SqlNames.h"

#include <algorithm>
#include <stdexcept>

#include <optional>

namespace {

// Flags and floors of one line: gross counts 应发项 (a deduction negative), net every item but parameters,
// neither below 0; the card gets what is asked, at most net less the transfer.
TEST_F(PayslipTest, LineFlagsAndFloors)
{
    // The two card amounts and allToCard go onto the roster row; gross, net and actual are what
    // the build must make of them.
    struct Case {
        const char* label;
        std::vector<ItemSpec> items;
        int allToCard;
        double card, transfer;
        double gross, net, actual;
    };
    // A parameter of 100 beside a plain item of 10 gives gross 100 but net 10. The last case takes
    // 100 / 3 at 角 as 33.3, hence 133.3, and nothing goes to the card because nothing is asked
    // for.
    const std::vector<Case> cases{
        {"no items", {}, 0, 0, 0, 0, 0, 0},
        {"gross deduction", {{"1", "a", 100, "", "分", true, false, false, false}, {"2", "b", 30, "", "分", true, false, true, false}}, 1, 0, 0, 70, 70, 70},
        {"parameter in gross only", {{"1", "a", 100, "", "分", true, false, false, true}, {"2", "b", 10, "", "分", false, false, false, false}}, 0, 5, 0, 100, 10, 5},
        {"deductions above income", {{"1", "a", 100, "", "分", true, false, false, false}, {"2", "b", 300, "", "分", true, false, true, false}}, 1, 0, 0, 0, 0, 0},
        {"card above net", {{"1", "a", 100, "", "分", true, false, false, false}}, 0, 500, 0, 100, 100, 100},
        {"card and transfer", {{"1", "a", 100, "", "分", true, false, false, false}}, 1, 0, 30, 100, 100, 70},
        {"formula over attendance-free item", {{"1", "a", 100, "", "分", true, false, false, false}, {"2", "b", 9, "[1]/3", "角", true, false, false, false}}, 0, 0, 0, 133.3, 133.3, 0},
    };
    // Runs parallel to cases: ids[i] is the membership of cases[i].
    std::vector<qint64> ids;
    int n = 0;
    for (const Case& c : cases) {
        // The number follows the place in the table, and the problem text below names F4, the
        // fourth case. Inserting a case before it changes that text.
        const QString staff = QStringLiteral("F%1").arg(++n);
        employee(staff, staff);
        // S9 has no attendance link and the day wage is 0, so the amounts come from the items
        // alone.
        const qint64 id = member("T1", staff, "D1", "P1", "S9 测试", 0, 0);
        db().exec("UPDATE 工资单类型对应员工 SET 全部入卡 = ?, 入卡金额 = ?, 划账金额 = ? WHERE 对应ID = ?", {c.allToCard, c.card, c.transfer, id});
        items(id, c.items);
        ids.push_back(id);
    }
    PayslipCalculator calc(db());
    const auto built = calc.Build(request(may()));
    // An assertion that stops the test, because the next line reads the first problem. Case four
    // sums to 100 - 300 = -200.
    ASSERT_EQ(built.problems.size(), 1u) << "the one line whose items sum below 0";
    EXPECT_EQ(built.problems[0].Text(), QStringLiteral("员工 F4 F4：实发金额为负（-200.00），已按0计"));
    for (size_t i = 0; i < cases.size(); ++i) {
        // Throws if the membership has no line, so the case without items also proves that such an
        // employee still gets one.
        const PayslipRow& r = rowOf(calc.sheet(), ids[i]);
        EXPECT_DOUBLE_EQ(r.应发金额, cases[i].gross) << cases[i].label;
        EXPECT_DOUBLE_EQ(r.实发金额, cases[i].net) << cases[i].label;
        EXPECT_DOUBLE_EQ(r.实际入卡金额, cases[i].actual) << cases[i].label;
    }
}

// Net pay below 0 is paid as 0, and the build, a correction and the tax run each say so with the shortfall.
TEST_F(PayslipTest, NegativeNetIsPaidZeroAndReportedAtEveryComputation)
{
    const qint64 id = member("T1", "E2", "D1", "P1", "S9 测试", 0, 1);
    db().exec("UPDATE 工资单类型对应员工 SET 全部入卡 = 1 WHERE 对应ID = ?", {id});
    // 2400 - 160 - 3000 = -760, the shortfall named in the text below. None of the items has a
    // formula, so a correction of 003 moves net pay by just the difference.
    items(id, {{"001", "基本工资", 2400, "", "分", true, true, false, false},
               {"002", "社保", 160, "", "分", false, true, true, false},
               {"003", "其他扣款", 3000, "", "分", false, false, true, false},
               {"007", "个税", 0, "", "分", false, false, true, false}});
    const QString shortfall = QStringLiteral("员工 E2 乙：实发金额为负（-760.00），已按0计");
    auto texts = [](const std::vector<PayslipProblem>& ps) {
        QStringList out;
        for (const PayslipProblem& p : ps)
            out << p.Text();
        return out;
    };
    PayslipCalculator calc(db());
    EXPECT_EQ(texts(calc.Build(request(may())).problems), QStringList{shortfall});
    const PayslipRow& row = rowOf(calc.sheet(), id);
    EXPECT_EQ(row.实发金额, 0);
    EXPECT_EQ(row.实际入卡金额, 0);
    const int other = row.ItemIndex("003");
    struct Step {
        double typed;
        QStringList reported;
        double net;
    };
    // 2000 leaves 2400 - 160 - 2000 = 240 and nothing to report; 3000.5 leaves -760.50. The last
    // step goes back to 3000, so that the tax run starts from the first shortfall.
    for (const Step& s : {Step{2000, {}, 240}, Step{3000.5, {QStringLiteral("员工 E2 乙：实发金额为负（-760.50），已按0计")}, 0},
                          Step{3000, {shortfall}, 0}}) {
        // The roster has one membership, so its line is 0. Each call returns the problems of that
        // computation alone: they do not pile up from step to step.
        EXPECT_EQ(texts(calc.CorrectItem(0, other, s.typed, clerk(), fixedNow().date())), s.reported) << s.typed;
        EXPECT_DOUBLE_EQ(rowOf(calc.sheet(), id).实发金额, s.net) << s.typed;
    }
    // Taxable income is 2400 - 160 = 2240, under the 3500 threshold, so the tax adds nothing and
    // the shortfall stays at 760. Problems are for a tax that could not be written, notices for
    // one that was written but needs a word to the clerk.
    const PayslipTaxResult taxed = calc.ApplyTax();
    EXPECT_TRUE(taxed.problems.empty()) << "the tax is written";
    EXPECT_EQ(texts(taxed.notices), QStringList{shortfall});
}

TEST_F(PayslipTest, FailuresAreReportedWithEmployeeAndItem)
{
    const qint64 id = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
    // Three kinds of fault in one line: a code that is not on the line, an item that reads itself,
    // and an expression that breaks off after the plus. Each is reported on its own and the build
    // goes on to the next.
    items(id, {{"001", "a", 100, "", "分", true, false, false, false},
               {"002", "b", 0, "[099]*2", "分", true, false, false, false},
               {"003", "c", 0, "[003]+1", "分", true, false, false, false},
               {"004", "d", 0, "[001]+", "分", true, false, false, false}});
    PayslipCalculator calc(db());
    const auto result = calc.Build(request(may()));
    ASSERT_EQ(result.problems.size(), 3u);
    for (const PayslipProblem& p : result.problems) {
        EXPECT_EQ(p.staffNo, QStringLiteral("E1"));
        EXPECT_EQ(p.name, QStringLiteral("甲"));
    }
    // Problems come in the order of the items, and the checks by index rely on it.
    EXPECT_EQ(result.problems[0].itemCode, QStringLiteral("002"));
    EXPECT_TRUE(result.problems[0].Text().contains(QStringLiteral("099"))) << result.problems[0].Text().toStdString();
    EXPECT_EQ(result.problems[1].itemCode, QStringLiteral("003"));
    EXPECT_EQ(result.problems[2].itemCode, QStringLiteral("004"));

    // 202 items in force on one line are refused by name; an empty roster gives a message.
    const qint64 big = member("T1", "E2", "D1", "P2", "S1 管理", 100, 1);
    // ItemSpec keeps only pointers, so this vector owns the texts. It is filled completely before
    // the first c_str() is taken, since a later growth could move the strings and leave the
    // pointers dangling.
    std::vector<std::string> codes;
    std::vector<ItemSpec> many;
    codes.reserve(202);
    for (int i = 0; i < 202; ++i)
        codes.push_back(QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    for (const std::string& c : codes)
        many.push_back({c.c_str(), "x", 1, "", "分", true, false, false, false});
    items(big, many);
    // Here the build throws instead of listing a problem, and messageOf hands back the text, which
    // must name the employee.
    EXPECT_TRUE(messageOf([&] { calc.Build(request(may())); }).contains(QStringLiteral("E2 乙")));
    // T2 exists as a type but has no member, so there is nobody to build a line for.
    EXPECT_FALSE(messageOf([&] { calc.Build(request(may("T2"))); }).isEmpty());
}

// On the payslip's own path: a condition reads 5000*0.07 as 350; an amount no column holds (infinite, NaN, a
// typo of 10^14) and a faulty term an "or" would not need are problems of the employee and item, and the
// line saves with those items at 0 on either engine.
TEST_F(PayslipTest, FormulaAmountsAreComparedAtFifteenDigitsAndOverflowsAreProblems)
{
    // Twenty factors of about 10^20 make 10^400, beyond the largest double of about 1.8 * 10^308,
    // so the product is infinite. Infinite less infinite, built from it below, is not a number.
    QString twenty = QStringLiteral("99999999999999999999");
    for (int i = 1; i < 20; ++i)
        twenty += QStringLiteral("*99999999999999999999");
    // The byte arrays are named variables because the items below keep pointers into them.
    const QByteArray infinite = twenty.toUtf8();
    const QByteArray notANumber = ("(" + twenty + ")-(" + twenty + ")").toUtf8();
    const qint64 id = member("T1", "E1", "D1", "P1", "S1 管理", 100, 0);
    // In plain doubles 5000 * 0.07 is 350.00000000000006, and the condition of 002 would fail.
    // Item 005 comes to 5 * 10^14. In 006 the first term is already true, yet the second still
    // counts as a fault because it reads the item itself.
    items(id, {{"001", "a", 5000, "", "分", true, false, false, false},
               {"002", "b", 0, "if [001]*0.07<=350 then\r\n1\r\nelse\r\n0\r\nend", "分", true, false, false, false},
               {"003", "c", 0, infinite.constData(), "分", true, false, false, false},
               {"004", "d", 0, notANumber.constData(), "分", true, false, false, false},
               {"005", "e", 0, "[001]*100000000000", "分", true, false, false, false},
               {"006", "f", 0, "if [001]>0 or [006]>0 then\r\n1\r\nelse\r\n0\r\nend", "分", true, false, false, false}});
    PayslipCalculator calc(db());
    const auto result = calc.Build(request(may()));
    QStringList faulty;
    for (const PayslipProblem& p : result.problems) {
        EXPECT_EQ(p.staffNo, QStringLiteral("E1"));
        faulty << p.itemCode;
    }
    // 002 must not be in the list: its condition holds and it pays 1.
    EXPECT_EQ(faulty, (QStringList{"003", "004", "005", "006"}));
    const PayslipRow& row = rowOf(calc.sheet(), id);
    EXPECT_EQ(amountOf(row, "002"), 1);
    for (const char* code : {"003", "004", "005", "006"})
        EXPECT_EQ(amountOf(row, code), 0) << code;
    // 5000 from item 001 and 1 from item 002; the four faulty items add nothing.
    EXPECT_EQ(row.应发金额, 5001);

    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    db().forEach("SELECT 金额 FROM 工资单项目明细", {}, [](const SqlRow& r) {
        // The faulty items must reach the table as 0, not as NULL, and no stored amount may exceed
        // the 5000 of item 001.
        EXPECT_FALSE(r.isNull(u"金额"));
        EXPECT_LE(std::abs(r.number(u"金额")), 5000);
    });
}

TEST_F(PayslipTest, TaxItemThatIsNoFixedDeductionIsReported)
{
    const qint64 id = member("T1", "E1", "D1", "P1", "S2 操作", 100, 1);
    std::vector<ItemSpec> specs = s2Items();
    items(id, specs);
    // The first build runs with a proper tax item. Each change of the settings below is followed
    // by another build, because ApplyTax works on the sheet already built.
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    // The link makes 007 an item computed from attendance, which the tax must not overwrite.
    db().exec("INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 设定公式, 精度) VALUES ('S2', '007', 'A1', '1', '分')");
    calc.Build(request(may()));
    EXPECT_EQ(calc.ApplyTax().problems.size(), 1u);
    // The link goes before the deduction flag is cleared, so the second problem has one cause
    // only.
    db().exec("DELETE FROM 工资项目对应考勤项目 WHERE 工资项目编号 = '007'");
    db().exec("UPDATE 工资福利待遇 SET 扣项 = 0 WHERE 项目编号 = '007'");
    calc.Build(request(may()));
    EXPECT_EQ(calc.ApplyTax().problems.size(), 1u);
    WriteSystemSetting(db(), kTaxItemSetting, "");
    // A new calculator after the change, so the result does not hang on when a calculator reads
    // the setting. Without a tax item ApplyTax throws for the whole run, while an unsuitable one
    // is a problem of the line.
    PayslipCalculator unset(db());
    unset.Build(request(may()));
    EXPECT_EQ(messageOf([&] { unset.ApplyTax(); }), kNoTaxItemMessage);
}

// Only the single unit on P9 may count: 1 * 100 * 0.5 = 50. If the 4 units of P2 came along as
// well, item 102 would be 250.
TEST_F(PayslipTest, AttendanceOfAPostPaidUnderAnotherTypeStaysThere)
{
    const qint64 mine = member("T1", "E1", "D1", "P1", "S2 操作", 100, 1);
    items(mine, s2Items());
    // This membership has no pay items; being on the roster of T2 is enough to keep the attendance
    // of P2 away from T1.
    member("T2", "E1", "D1", "P2", "S2 操作", 100, 0);
    const QString k = sheet(true);
    quantity(k, "E1", "P2", "A1", 4);   // paid under T2
    quantity(k, "E1", "P9", "A1", 1);   // a post on no roster: his first line
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    EXPECT_EQ(amountOf(rowOf(calc.sheet(), mine), "102"), 50);
}

// One employee with two posts under one type, so one payslip holds two lines of the same person.
// Corrections must therefore be told apart by 对应ID; the staff number is not enough.
class PayslipCorrections : public PayslipTest {
protected:
    qint64 a = 0, b = 0;
    void SetUp() override
    {
        PayslipTest::SetUp();
        a = member("T1", "E1", "D1", "P1", "S1 管理", 100, 1);
        items(a, s1Items());
        b = member("T1", "E1", "D1", "P2", "S2 操作", 80, 0);
        items(b, s2Items());
        // Values only the roster has, put on b alone, so a test can tell a field taken from the
        // roster from one the clerk changed.
        db().exec("UPDATE 工资单类型对应员工 SET 卡号 = 'C-ROSTER', 对方账号 = 'ACC', 入卡金额 = 100 WHERE 对应ID = ?", {b});
    }
};

TEST_F(PayslipCorrections, StampedWithTheClerkAndTheDayHandedIn)
{
    // The calculator gets a connection of its own, so it can go on after the main one is taken
    // away below.
    const auto second = openSecondConnection();
    PayslipCalculator calc(*second);
    calc.Build(request(may()));
    const int line = 0;
    const int item = calc.sheet().rows[size_t(line)].ItemIndex("001");
    ASSERT_GE(item, 0);
    // No main connection: the day is the one the screen read, not a clock of the logic's own.
    SetMainConnection(nullptr);
    // Differs from the fixture's fixed day, 2024-05-15, so a stamp taken from that clock would
    // show.
    const QDate handed(2024, 6, 3);
    calc.CorrectItem(line, item, 4000, clerk(), handed);
    calc.CorrectCard(line, PayslipTrailField(PayslipLineColumn::CardNo), QStringLiteral("123"), clerk(), handed);

    // Item and card corrections are kept in separate tables. Both rows are there although no
    // payslip has been saved: a correction is written at once.
    for (const char* table : {"SELECT CzyDH, UpdateDate FROM 工资修改值", "SELECT CzyDH, UpdateDate FROM 工资入卡划账信息修改"}) {
        const auto kept = second->row(QString::fromUtf8(table));
        ASSERT_TRUE(kept) << table;
        EXPECT_EQ(kept->text(u"CzyDH"), clerk().staffNo) << table;
        EXPECT_EQ(kept->date(u"UpdateDate"), handed) << table;
    }
}

// The question whether to keep the corrections is asked while the stored payslip still shows: a rebuild
// lets the shown sheet go only after it.
TEST_F(PayslipCorrections, TheKeepQuestionOfARebuildStandsOverTheShownSheet)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    // Without a kept correction there would be nothing to ask about. The sheet gets its number
    // only from the save that follows.
    calc.CorrectItem(0, calc.sheet().rows[0].ItemIndex(calc.sheet().rows[0].items[0].项目编号()), 4000, clerk(), fixedNow().date());
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    const QString slipNo = calc.sheet().slipNo;

    PayslipCalculator shown(db());
    shown.Open(slipNo, fixedNow().date());
    const size_t lines = shown.sheet().rows.size();
    ASSERT_GT(lines, 0u);
    // A rebuild names the stored payslip, the revision it was read at and the payslip now on show.
    PayslipBuildRequest again = request(may());
    again.rebuildSlipNo = slipNo;
    again.rebuildRevision = shown.sheet().revision;
    again.storedShown = slipNo;
    // Empty until the question is put, which tells a question never asked from one asked over an
    // empty sheet.
    std::optional<size_t> linesWhenAsked;
    // Runs inside shown.Build and looks at that same calculator's sheet, so it sees what a user
    // would still have on the screen.
    again.keepCorrections = [&] {
        linesWhenAsked = shown.sheet().rows.size();
        return true;
    };
    shown.Build(again);
    ASSERT_TRUE(linesWhenAsked.has_value());
    EXPECT_EQ(*linesWhenAsked, lines);
}

TEST_F(PayslipCorrections, KeptPerLineAndOnlyChangedFieldsReturn)
{
    // Another user is logged in: the corrections are the clerk's handed in.
    SetCurrentUserStrings({QStringLiteral("E1")});
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    // Corrections take a line's place in the sheet, not its 对应ID. The -1 for an unknown membership
    // is not checked, so both must be on the sheet.
    const auto index = [&](qint64 id) {
        for (size_t i = 0; i < calc.sheet().rows.size(); ++i)
            if (calc.sheet().rows[i].对应ID == id)
                return int(i);
        return -1;
    };
    const int la = index(a), lb = index(b);
    calc.CorrectItem(la, calc.sheet().rows[size_t(la)].ItemIndex("001"), 4000, clerk(), fixedNow().date());      // fixed: kept
    calc.CorrectItem(la, calc.sheet().rows[size_t(la)].ItemIndex("003"), 1, clerk(), fixedNow().date());         // formula: computed again
    calc.CorrectItem(lb, calc.sheet().rows[size_t(lb)].ItemIndex("101"), 1500, clerk(), fixedNow().date());      // the second post's own row
    calc.CorrectItem(lb, calc.sheet().rows[size_t(lb)].ItemIndex("101"), 1600, clerk(), fixedNow().date());      // same row again
    // The transfer goes first, as it lowers what the card may take: b has 1600 - 10 = 1590, so 200
    // fits and 99999 is refused.
    calc.CorrectCard(lb, PayslipTrailField(PayslipLineColumn::Transfer), "10", clerk(), fixedNow().date());
    calc.CorrectCard(lb, PayslipTrailField(PayslipLineColumn::Card), "200", clerk(), fixedNow().date());
    EXPECT_EQ(messageOf([&] { calc.CorrectCard(lb, PayslipTrailField(PayslipLineColumn::Card), "99999", clerk(), fixedNow().date()); }), QStringLiteral("入卡金额不能大于实发金额"));
    EXPECT_EQ(messageOf([&] { calc.CorrectCard(lb, PayslipTrailField(PayslipLineColumn::Transfer), "abc", clerk(), fixedNow().date()); }), QStringLiteral("非法数据"));
    // A pasted line break, a comma and a hyphen are each refused. The roster's own C-ROSTER has
    // letters, so the rule holds for typed numbers and not for carried ones.
    for (const char* card : {"6222\r\n", "62,22", "C-1"})
        EXPECT_EQ(messageOf([&] { calc.CorrectCard(lb, PayslipTrailField(PayslipLineColumn::CardNo), card, clerk(), fixedNow().date()); }), QStringLiteral("卡号中只能输入数字！")) << card;
    // Items 001 and 003 of a, and 101 of b, whose second correction replaced the first. The
    // transfer and the card amount of b share one row in the other table.
    EXPECT_EQ(count("工资修改值"), 3);
    EXPECT_EQ(count("工资入卡划账信息修改"), 1);
    // E9 is the clerk handed in; E1, the user logged in, must not appear.
    EXPECT_EQ(db().scalar("SELECT CzyDH FROM 工资修改值 WHERE 工资项目 = '101'").toString(), QStringLiteral("E9"));
    EXPECT_EQ(DateOf(db().scalar("SELECT UpdateDate FROM 工资修改值 WHERE 工资项目 = '101'")), QDate(2024, 5, 15));

    int asked = 0;
    PayslipCalculator again(db());
    again.Build(request(may(), true, &asked));
    // One question for the whole build, although both lines have corrections in two tables.
    EXPECT_EQ(asked, 1);
    const PayslipRow& ra = rowOf(again.sheet(), a);
    const PayslipRow& rb = rowOf(again.sheet(), b);
    EXPECT_EQ(amountOf(ra, "001"), 4000);
    // The formula runs over the kept 001: 4000 * 0.1 = 400. The roster's 3000 would give 300, and
    // the typed 1 is dropped.
    EXPECT_EQ(amountOf(ra, "003"), 400) << "a formula item is computed, not kept";
    EXPECT_EQ(amountOf(rb, "101"), 1600);
    EXPECT_EQ(rb.划账金额, 10);
    EXPECT_EQ(rb.入卡金额, 200);
    EXPECT_EQ(rb.实际入卡金额, 200);
    EXPECT_EQ(rb.卡号, QStringLiteral("C-ROSTER")) << "a field never changed keeps the roster's value";
    EXPECT_EQ(rb.对方账号, QStringLiteral("ACC"));

    // Saying no brings back the roster's values, 3000 for item 001 and no transfer, though the
    // kept rows were written earlier.
    PayslipCalculator declined(db());
    declined.Build(request(may(), false));
    EXPECT_EQ(amountOf(rowOf(declined.sheet(), a), "001"), 3000);
    EXPECT_EQ(rowOf(declined.sheet(), b).划账金额, 0);
}

TEST_F(PayslipCorrections, CardAmountCappedByTheComputation)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    // Written straight into the table because CorrectCard refuses a card amount above net pay. The
    // date text is the year, month and pay day of the period run together.
    db().exec("INSERT INTO 工资入卡划账信息修改 (工资单类别, 日期, 工号, 对应ID, 入卡金额) VALUES ('T1', '20240510', 'E1', ?, 5000)", {b});
    // Pay falls after the correction was kept: b now earns 300, so the 5000 asked for the card
    // must be cut to 300.
    db().exec("UPDATE 工资福利待遇 SET 金额 = 300 WHERE 对应ID = ? AND 项目编号 = '101'", {b});
    PayslipCalculator again(db());
    again.Build(request(may()));
    EXPECT_EQ(rowOf(again.sheet(), b).实际入卡金额, 300);
}

// Every column the clerk corrects takes one way: carried from the roster onto a new line, set on the line,
// kept for the next build, written by both saves and read back on opening the payslip.
TEST_F(PayslipCorrections, EveryEditableColumnIsCarriedKeptSavedAndReadBack)
{
    // A value each column takes, different at each step: a small amount within net pay, digits for a code.
    auto typed = [](const PayslipLineField& f, int n) {
        // Codes are digits only, because a card number with other characters is refused. With n =
        // 21 a code is 721 and an amount 21.
        switch (f.format) {
        case PayslipCellFormat::Amount: return QString::number(n);
        case PayslipCellFormat::Code: return QStringLiteral("7%1").arg(n);
        default: return QStringLiteral("改%1").arg(n);
        }
    };
    // Amounts are compared as text in pay format, the form StoredText returns, and not as the
    // clerk typed them.
    auto shown = [](const PayslipLineField& f, const QString& typed) {
        return f.format == PayslipCellFormat::Amount ? PayAmountText(typed.toDouble()) : typed;
    };
    // The fields get step + 1, step + 2 and so on, so no two hold the same number. The steps 20, 0
    // and 10 give a column another value each time, and a stale one cannot pass.
    auto correctEvery = [&](PayslipCalculator& calc, int step) {
        const auto& rows = calc.sheet().rows;
        // Searched for on each call, since the place of b may differ between the calculators
        // passed in.
        const int line = int(std::find_if(rows.begin(), rows.end(), [&](const PayslipRow& r) { return r.对应ID == b; }) - rows.begin());
        int n = step;
        for (const PayslipLineField* f : PayslipEditableFields())
            calc.CorrectCard(line, *f, typed(*f, ++n), clerk(), fixedNow().date());
    };
    // Must walk the fields in the same order and with the same step as the code that wrote them,
    // or it expects the wrong numbers.
    auto expectEvery = [&](const PayslipSheet& sheet, int step, const char* where) {
        int n = step;
        for (const PayslipLineField* f : PayslipEditableFields())
            EXPECT_EQ(f->StoredText(rowOf(sheet, b)), shown(*f, typed(*f, ++n))) << f->Column().toStdString() << " " << where;
    };
    // With an empty list each loop below would do nothing and the test would pass without checking
    // a column.
    ASSERT_FALSE(PayslipEditableFields().empty());

    int n = 20;
    for (const PayslipLineField* f : PayslipEditableFields()) {
        const QString value = typed(*f, ++n);
        // A column name cannot be bound as a parameter, so it is put into the text by way of
        // KnownColumn; the value itself is bound, as a number for amounts.
        db().exec(QStringLiteral("UPDATE 工资单类型对应员工 SET %1 = ? WHERE 对应ID = ?")
                      .arg(KnownColumn(db(), QStringLiteral("工资单类型对应员工"), f->Column())),
                  {f->format == PayslipCellFormat::Amount ? QVariant(value.toDouble()) : QVariant(value), b});
    }
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    expectEvery(calc.sheet(), 20, "carried from the roster");
    // Net pay is computed and not editable. Asking to correct it is a mistake of the calling code,
    // hence a logic_error and not a message for the clerk.
    EXPECT_THROW(calc.CorrectCard(0, PayslipTrailField(PayslipLineColumn::Net), "1", clerk(), fixedNow().date()), std::logic_error);
    correctEvery(calc, 0);
    expectEvery(calc.sheet(), 0, "corrected");

    // A new calculator has only the database to go by, so the values it shows come from the kept
    // row and not from memory.
    PayslipCalculator rebuilt(db());
    rebuilt.Build(request(may()));
    expectEvery(rebuilt.sheet(), 0, "kept");
    ASSERT_TRUE(SavePayslip(db(), rebuilt.sheet(), clerk(), fixedNow().date()));
    PayslipCalculator opened(db());
    opened.Open(rebuilt.sheet().slipNo, fixedNow().date());
    expectEvery(opened.sheet(), 0, "saved");

    correctEvery(opened, 10);
    // The second correction of each column updated the line's one kept row.
    ASSERT_EQ(count("工资入卡划账信息修改"), 1);
    n = 10;
    for (const PayslipLineField* f : PayslipEditableFields()) {
        const QString value = typed(*f, ++n);
        const std::optional<SqlRow> keptRow = db().row(QStringLiteral("SELECT * FROM 工资入卡划账信息修改"));
        ASSERT_TRUE(keptRow);
        // The kept row uses the same column names as the roster, so one field description serves
        // both tables.
        const QVariant kept = keptRow->value(f->Column());
        if (f->format == PayslipCellFormat::Amount)
            EXPECT_EQ(NumberOf(kept), value.toDouble()) << f->Column().toStdString();
        else
            EXPECT_EQ(TextOf(kept), value) << f->Column().toStdString();
    }
    // This sheet was opened from a stored payslip, so the save updates that payslip; reading it
    // back under its number must show the new values.
    ASSERT_TRUE(SavePayslip(db(), opened.sheet(), clerk(), fixedNow().date()));
    PayslipCalculator reopened(db());
    reopened.Open(opened.sheet().slipNo, fixedNow().date());
    expectEvery(reopened.sheet(), 10, "saved in place");
}

// Two employees with one line each, paid 1000 by item 101 and without attendance, so a test of
// saving can foresee every stored amount.
class PayslipSaves : public PayslipTest {
protected:
    void SetUp() override
    {
        PayslipTest::SetUp();
        items(member("T1", "E1", "D1", "P1", "S2 操作", 100, 1), s2Items());
        items(member("T1", "E2", "D1", "P2", "S2 操作", 100, 1), s2Items());
    }
};

TEST_F(PayslipSaves, NumbersRunOnAndSkipTakenOnes)
{
    // The number ending in 1 is taken by another type's payslip whose 流水号 is 0. Going by that
    // column alone the next number would be 1 and would clash, so the save must step on to 2.
    db().exec("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号) VALUES ('202405-00000001', 'T2', '202405', 10, 0)");
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    EXPECT_EQ(calc.sheet().slipNo, QStringLiteral("202405-00000002"));
    EXPECT_EQ(IntegerOf(db().scalar("SELECT 流水号 FROM 工资单 WHERE 工资单编号 = '202405-00000002'")), 2);
    // The month, a hyphen and the serial padded to eight digits.
    EXPECT_EQ(PayslipNumber(*PayMonth::FromText("202202"), 1), QStringLiteral("202202-00000001"));
}

TEST_F(PayslipSaves, AFailedSaveWritesNothing)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    // Put on the last line, so that the payslip and earlier lines may already be written when the
    // key clashes. The counts below show that they are rolled back.
    calc.sheet().rows.back().items.push_back(calc.sheet().rows.back().items.front());  // a duplicate item key
    EXPECT_THROW(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()), AppError);
    EXPECT_EQ(count("工资单"), 0);
    EXPECT_EQ(count("工资单明细"), 0);
    EXPECT_EQ(count("工资单项目明细"), 0);
    // The sheet in memory must be undone as well: a number or a 明细ID left behind would make it
    // pass for a stored payslip.
    EXPECT_TRUE(calc.sheet().slipNo.isEmpty());
    EXPECT_EQ(calc.sheet().rows.front().明细ID, 0);

    // A stop before the commit changes nothing either.
    calc.Build(request(may()));
    // The callback agrees once and stops at its second call. The save then returns false and
    // throws nothing.
    int calls = 0;
    EXPECT_FALSE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date(), [&](int, int) { return ++calls < 2; }));
    EXPECT_EQ(count("工资单"), 0);
    EXPECT_EQ(count("工资单项目明细"), 0);
    // And a stopped build leaves the sheet as it was.
    const size_t rows = calc.sheet().rows.size();
    // Every roster amount becomes 1, so a line taken from the stopped build would show 1 in item
    // 101 instead of 1000.
    db().exec("UPDATE 工资福利待遇 SET 金额 = 1");
    PayslipBuildRequest stop = request(may());
    stop.progress = [](int, int) { return false; };
    EXPECT_TRUE(calc.Build(stop).stopped);
    EXPECT_EQ(calc.sheet().rows.size(), rows);
    EXPECT_EQ(amountOf(calc.sheet().rows.front(), "101"), 1000);
}

// The build takes no clerk; the save is where the identity is checked against the handler set up
// for the type, before anything is written.
TEST_F(PayslipSaves, RefusedForAnotherClerk)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    EXPECT_EQ(messageOf([&] { SavePayslip(db(), calc.sheet(), {"D2", "P3", "E8"}, fixedNow().date()); }), kNotClerkMessage);
    EXPECT_EQ(count("工资单"), 0);
}

TEST_F(PayslipSaves, TwoWorkstationsBuildingTheSamePeriod)
{
    // Each workstation has its own connection and calculator. The result holds one text per
    // workstation, empty where the work went through.
    const auto failures = onTwoWorkstations([&](Database& conn, int) {
        PayslipCalculator calc(conn);
        calc.Build(request(may()));
        SavePayslip(conn, calc.sheet(), clerk(), fixedNow().date());
    });
    EXPECT_EQ(count("工资单"), 1);
    const int refused = (failures[0].isEmpty() ? 0 : 1) + (failures[1].isEmpty() ? 0 : 1);
    EXPECT_EQ(refused, 1) << failures[0].toStdString() << " / " << failures[1].toStdString();
    // One of the two texts is empty, so joining them gives the loser's message whichever
    // workstation won, and whether it was stopped in Build or in SavePayslip.
    EXPECT_EQ(failures[0] + failures[1], kUnsubmittedExists);
}

TEST_F(PayslipSaves, StaleAndSubmittedPayslipsAreNotWritten)
{
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    // Both open the payslip at the same revision. The first save moves it on, so the second sheet
    // is stale and must not overwrite the 7 with its 8.
    PayslipCalculator first(db()), second(db());
    first.Open(calc.sheet().slipNo, fixedNow().date());
    second.Open(calc.sheet().slipNo, fixedNow().date());
    // The amount is set directly on the sheet, past CorrectItem, so no correction is kept and only
    // the save is tested.
    first.sheet().rows[0].items[0].金额 = 7;
    ASSERT_TRUE(SavePayslip(db(), first.sheet(), clerk(), fixedNow().date()));
    second.sheet().rows[0].items[0].金额 = 8;
    EXPECT_EQ(messageOf([&] { SavePayslip(db(), second.sheet(), clerk(), fixedNow().date()); }), kSlipChangedMessage);
    EXPECT_EQ(NumberOf(db().scalar("SELECT 金额 FROM 工资单项目明细 WHERE 明细ID = ? AND 序 = 0", {first.sheet().rows[0].明细ID})), 7);

    // The sheet used here is the one saved last, so the refusal is about the submission and not
    // about a stale revision.
    db().exec("UPDATE 工资单 SET 提交审批日期 = '2024-05-20'");
    EXPECT_EQ(messageOf([&] { SavePayslip(db(), first.sheet(), clerk(), fixedNow().date()); }), kSubmittedMessage);
    PayslipCalculator other(db());
    EXPECT_EQ(messageOf([&] { other.Build(request(may())); }), kInApprovalExists);
    // An approval date with 审批通过 at 0 is a rejection, and the period may be built again. An empty
    // text from messageOf means nothing was thrown.
    db().exec("UPDATE 工资单 SET 审批日期 = '2024-05-21', 审批通过 = 0");
    EXPECT_EQ(messageOf([&] { other.Build(request(may())); }), QString()) << "a rejected payslip does not count";
    db().exec("UPDATE 工资单 SET 审批通过 = 1");
    EXPECT_EQ(messageOf([&] { other.Build(request(may())); }), kApprovedExists);
    // The pay day is part of the period: an approved payslip for the 10th does not block one for
    // the 25th.
    EXPECT_EQ(messageOf([&] { other.Build(request(*PayslipPeriod::Of("T1", 2024, 5, 25))); }), QString()) << "another pay day";
}

TEST_F(PayslipSaves, BonusesPerEmployeeAndGrouped)
{
    // A bonus counts up to the last day of the month, including earlier ones not yet taxed: 100 of
    // April and 50 of 31 May make 150, while the 70 of 1 June waits. That of E2 has a tax date and
    // is done with.
    bonus("E1", 100, QDate(2024, 4, 10), 1, 0);
    bonus("E1", 50, QDate(2024, 5, 31), 1, 0);
    bonus("E1", 70, QDate(2024, 6, 1), 1, 0);
    bonus("E2", 30, QDate(2024, 5, 1), 1, 0, QDate(2024, 5, 2));
    bonus("E3", 30, QDate(2024, 5, 1), 1, 0);  // not on the roster
    const PayMonth m = *PayMonth::FromText("202405");
    EXPECT_EQ(获取奖金金额(db(), "E1", m), 150);
    EXPECT_EQ(获取奖金金额(db(), "E2", m), 0);
    const auto grouped = UntaxedBonusesOfType(db(), "T1", m);
    // An employee with nothing to tax has no entry here, whereas the query for one employee
    // returns 0.
    EXPECT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped.at("E1"), 150);
}

} // namespace

namespace {

TEST_F(PayslipTest, OlderAttendanceCalculationFromFixedColumns)
{
    const qint64 id = member("T1", "E1", "D1", "P1", "S1 管理", 80, 1);
    // Two sheets of the same month, one approved; the 9 units on the draft must appear in neither
    // result below.
    const QString k = sheet(true), draft = sheet(false);
    quantity(k, "E1", "P1", "A1", 2, 21);
    quantity(draft, "E1", "P1", "A1", 9, 21);
    // With 2 units each, in order: 10 fixed gives 20; half of the day wage of 80 gives 80; the
    // full hourly wage of 10 gives 20; 10% of 21 attended days gives 4.2; 10% of 基本工资 gives 200.
    const char* const rows[] = {
        "INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 固定, 固定金额) VALUES ('S1', 'X1', 'A1', 1, 10)",
        "INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 日工资, 计算比例) VALUES ('S1', 'X1', 'A1', 1, 50)",
        "INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 小时工资, 计算比例, 精度) VALUES ('S1', 'X1', 'A1', 1, 100, '角')",
        "INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 工资项目, 工资项目名称, 计算比例) VALUES ('S1', 'X1', 'A1', 1, '出勤天数', 10)",
        "INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 工资项目, 工资项目名称, 计算比例) VALUES ('S1', 'X1', 'A1', 1, '基本工资', 10)",
    };
    for (const char* sql : rows)
        db().exec(QString::fromUtf8(sql));
    // Built by hand, since the last link takes its share from an item of this row, found by the
    // name 基本工资.
    PayslipRow row;
    PayslipItem basic;
    basic.显示项 = basic.应发项 = basic.计税项 = true;
    basic.基础金额 = basic.金额 = 1000;
    basic.SetTexts(QStringLiteral("001"), QStringLiteral("基本工资"), QString(), QString());
    row.items.push_back(basic);
    // 20 + 80 + 20 + 4.2 + 200
    EXPECT_DOUBLE_EQ(获取考勤数据(db(), "E1", "X1", id, *PayMonth::FromText("202405"), row), 324.2);
    // The sheet belongs to May, so April gives 0 although roster and links are unchanged.
    EXPECT_EQ(获取考勤数据(db(), "E1", "X1", id, *PayMonth::FromText("202404"), row), 0);

    const auto lines = ReadApprovedAttendance(db(), "T1", *PayMonth::FromText("202405"));
    // The draft has a line for E1 too; a second entry here would mean that approval was not looked
    // at.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].staffNo, QStringLiteral("E1"));
    EXPECT_EQ(lines[0].attendedDays, 21);
    ASSERT_EQ(lines[0].quantities.size(), 1u);
    EXPECT_EQ(lines[0].quantities[0].second, 2);
}

// Approved attendance of the month reaches a payslip only through a roster row with a structure in force
// in the month, of any type: the others are named when a payslip of the month is built.
TEST_F(PayslipTest, ApprovedAttendanceThatNoPayslipTakesIsNamed)
{
    member("T1", "E1", "D1", "P1", "S1 管理", 80, 1);
    member("T2", "E2", "D1", "P1", "S1 管理", 80, 1);                                   // another type's
    member("T1", "E3", "D1", "P1", "S1 管理", 80, 1, QDate(2024, 6, 1));                // from next month
    member("T1", "E4", "D1", "P1", QString(), 80, 1);                                    // no structure
    member("T1", "E5", "D1", "P1", "S1 管理", 80, 1, QDate(2020, 1, 1), QDate(2024, 4, 30));  // ended before
    const QString approved = sheet(true);
    // E6 gets attendance but no roster row at all, the plainest case of pay that would be lost.
    for (const char* staff : {"E1", "E2", "E3", "E4", "E5", "E6"})
        quantity(approved, staff, "P1", "A1", 1);
    quantity(sheet(false), "E7", "P1", "A1", 1);  // not approved
    QStringList named;
    for (const PayslipProblem& p : UnpaidAttendance(db(), *PayMonth::FromText("202405")))
        named << p.staffNo;
    EXPECT_EQ(named, (QStringList{"E3", "E4", "E5", "E6"}));

    // The build still succeeds. It carries the four names beside its result, so the clerk can be
    // told without being stopped.
    PayslipCalculator calc(db());
    const PayslipBuildResult built = calc.Build(request(may()));
    ASSERT_EQ(built.unpaidAttendance.size(), 4u);
    EXPECT_TRUE(UnpaidAttendanceNotice(built.unpaidAttendance).startsWith(
        QStringLiteral("以下员工的考勤不会计入任何工资单，请在工资单类型对应员工中添加：\n员工 E3")));
}

// Sheet lines listing their items in different orders, with blanks around a code, and a line without any:
// each line keeps its own codes, trimmed, in the order they were entered.
TEST_F(PayslipTest, ApprovedAttendanceLinesKeepTheirOwnItemCodes)
{
    for (const char* staff : {"E1", "E2", "E3", "E4"})
        member("T1", staff, "D1", "P1", "S1 管理", 80, 1);
    const QString k = sheet(true);
    // Puts several records on one detail line, which quantity() cannot do as it starts a new line
    // with each call.
    auto line = [&](const char* staff, std::vector<std::pair<const char*, double>> records) {
        const qint64 id = db().insert("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 出勤天数) VALUES (?, ?, 'D1', 'P1', 20)",
                                      {k, staff}, QStringLiteral("详细ID"));
        for (const auto& [code, qty] : records)
            db().exec("INSERT INTO 考勤记录 (详细ID, 考勤项目编号, 数量) VALUES (?, ?, ?)", {id, code, qty});
    };
    line("E1", {{"A1", 2}, {"A2", 3}});
    line("E2", {{" A2 ", 4}, {"A1", 5}});
    // A line without records must still be returned, with its attended days and an empty list, and
    // must not take over the items of its neighbours.
    line("E3", {});
    line("E4", {{"A1", 6}, {"A2 ", 7}, {"A3", 8}});

    const auto lines = ReadApprovedAttendance(db(), "T1", *PayMonth::FromText("202405"));
    ASSERT_EQ(lines.size(), 4u);
    // Expected by place, one list per employee. E2 keeps A2 before A1, so the items are not sorted
    // by code.
    const std::vector<std::vector<std::pair<QString, double>>> expected{
        {{"A1", 2}, {"A2", 3}}, {{"A2", 4}, {"A1", 5}}, {}, {{"A1", 6}, {"A2", 7}, {"A3", 8}}};
    const char* const staff[] = {"E1", "E2", "E3", "E4"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].staffNo, QString::fromUtf8(staff[i]));
        EXPECT_EQ(lines[i].attendedDays, 20);
        EXPECT_EQ(lines[i].quantities, expected[i]) << staff[i];
    }
}

} // namespace

namespace {

// Item rows go in statements of many rows: a full statement, several and a remainder.
TEST_F(PayslipTest, ManyItemRowsAreSavedWhole)
{
    // As with the 202 items above, the texts are all in place before the specs take pointers to
    // them.
    std::vector<std::string> codes;
    codes.reserve(60);
    for (int i = 0; i < 60; ++i)
        codes.push_back(QStringLiteral("Y%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
    std::vector<ItemSpec> specs;
    for (const std::string& c : codes)
        specs.push_back({c.c_str(), "y", 1, "", "分", true, false, false, false});
    items(member("T1", "E1", "D1", "P1", "S1 管理", 100, 1), specs);
    items(member("T1", "E2", "D1", "P2", "S1 管理", 100, 1), specs);
    PayslipCalculator calc(db());
    calc.Build(request(may()));
    ASSERT_TRUE(SavePayslip(db(), calc.sheet(), clerk(), fixedNow().date()));
    // 2 lines of 60 items each. Numbering starts at 0 on every line, so the highest 序 is 59 and
    // not 119.
    EXPECT_EQ(count("工资单项目明细"), 120);
    EXPECT_EQ(IntegerOf(db().scalar("SELECT MAX(序) FROM 工资单项目明细")), 59);
    // Every item is worth 1, so the sum matches the row count only if each row kept its own
    // amount.
    EXPECT_EQ(NumberOf(db().scalar("SELECT SUM(金额) FROM 工资单项目明细")), 120);
}

} // namespace
