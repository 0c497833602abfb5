// The shared payroll rules: month rules, writing a membership's items, the agreed split, the tax flag
// and the salary adjustment record; the clerk service and the payslip-type lookup.
#include "payroll_fixture.h"

#include "payroll/PayrollClerks.h"
#include "payroll/PayrollRules.h"
#include "payroll/PayslipRow.h"
#include "payroll/PayslipTypeLookup.h"

#include <deque>

namespace {

// Checks the payroll rules from the smallest up: month texts, periods in force and the agreed
// split are tested as plain functions, then the database tests write rows and read them back.
// Where a rule exists both as a function and as an SQL condition, the same dates go through both
// and the answers must agree. The later tests cover tax flags, the adjustment record, clerks and
// the choice of a payslip type. The last one needs no database and fills, empties and grows many
// item lists to see that none disturbs another.
TEST(PayMonthRules, MonthTextsAreStrict)
{
    EXPECT_EQ(PayMonth::FromText("202402")->next, QDate(2024, 3, 1));
    EXPECT_EQ(PayMonth::FromText("202412")->next, QDate(2025, 1, 1));
    // The text must be six digits with a month from 01 to 12: months 00 and 13, a dash, five
    // digits, letters and the empty text all give no month.
    for (const char* bad : {"202400", "202413", "2024-1", "20241", "2024ab", ""})
        EXPECT_FALSE(PayMonth::FromText(bad).has_value()) << bad;
    // The day is dropped, so any date in March 2022 would give 202203.
    EXPECT_EQ(PayMonth::Of(QDate(2022, 3, 15)).text, QStringLiteral("202203"));
}

TEST(PayMonthRules, PayItemAndRosterRowsInForce)
{
    const PayMonth march = *PayMonth::FromText("202403");
    // The start is a month text while the end is a full date. For March, an end on 1 April keeps
    // the item in force but one on 31 March does not, because an item is not paid in the month it
    // ends.
    struct Case {
        const char* start;
        QDate end;
        bool inForce;
    };
    // A pay item row: 执行年月 not after M, 终止日期 empty or in a later month.
    for (const Case& c : {Case{"202403", QDate(), true}, Case{"202404", QDate(), false},
                          Case{"202401", QDate(2024, 4, 1), true}, Case{"202401", QDate(2024, 3, 31), false},
                          Case{"202403", QDate(2024, 3, 1), false}})
        EXPECT_EQ(PayItemInForce(c.start, c.end, march), c.inForce) << c.start << " " << c.end.toString().toStdString();
    // A roster row: started by the end of M, ended in M or later (an end inside M is still paid).
    struct Roster {
        QDate start;
        QDate end;
        bool paid;
    };
    // The last row starts on 20 March and ends on 10 March. Each date alone would pass for March,
    // so only a comparison of start with end keeps it unpaid. The end of 1 March is paid and that
    // of 29 February is not.
    for (const Roster& c : {Roster{QDate(2024, 3, 31), QDate(), true}, Roster{QDate(2024, 4, 1), QDate(), false},
                            Roster{QDate(2024, 1, 1), QDate(2024, 3, 1), true},
                            Roster{QDate(2024, 1, 1), QDate(2024, 2, 29), false},
                            Roster{QDate(2024, 5, 1), QDate(2024, 2, 1), false},
                            Roster{QDate(2024, 3, 20), QDate(2024, 3, 10), false}})
        EXPECT_EQ(RosterRowInForce(c.start, c.end, march), c.paid) << c.start.toString().toStdString();
}

TEST(AgreedSplit, SeventyThirtyAndTotal)
{
    // The part to split is the subtotal less the base, 5000 - 2000 = 3000: 70% gives 2100 for the
    // post and 30% gives 900 as bonus. The total is 5000 + 300 + 100 = 5400. The base is not added
    // again, and the item 其他 plays no part.
    const auto split = ComputeAgreedSplit({{kSubtotalItem, 5000}, {kBaseItem, 2000}, {kAdditionalItem, 300},
                                           {kSeniorityItem, 100}, {QStringLiteral("其他"), 9}});
    ASSERT_TRUE(split);
    EXPECT_DOUBLE_EQ(split->postPay, 2100.0);
    EXPECT_DOUBLE_EQ(split->bonus, 900.0);
    EXPECT_DOUBLE_EQ(split->total, 5400.0);
    EXPECT_EQ(SplitAmountFor(*split, kPostPayItem), 2100.0);
    // Item names are compared exactly, so a name that differs only in the width of its parentheses
    // gets no amount.
    EXPECT_FALSE(SplitAmountFor(*split, QStringLiteral("岗位(职务)工资")).has_value()) << "ASCII parentheses";

    // A zero subtotal is treated like a missing one: there is no split at all, rather than one
    // with negative amounts.
    EXPECT_FALSE(ComputeAgreedSplit({{kSubtotalItem, 0}, {kBaseItem, 2000}}).has_value());
    EXPECT_FALSE(ComputeAgreedSplit({{kBaseItem, 2000}}).has_value());
    // A base above the subtotal is not cut off at zero: 1000 - 2000 = -1000 is shared out as -700
    // and -300.
    const auto negative = ComputeAgreedSplit({{kSubtotalItem, 1000}, {kBaseItem, 2000}});
    EXPECT_DOUBLE_EQ(negative->postPay, -700.0);
    EXPECT_DOUBLE_EQ(negative->bonus, -300.0);
    // A later row of one name replaces the earlier one.
    EXPECT_DOUBLE_EQ(ComputeAgreedSplit({{kSubtotalItem, 100}, {kSubtotalItem, 1000}})->bonus, 300.0);
}

// Adds two sample structure lines to the payroll fixture, chosen to differ in the fields that the
// writer has to fill in or convert.
class PayrollRulesTest : public PayrollTest {
protected:
    // The first line is a plain amount with a pay day. The second is a deduction with a formula
    // and neither pay day nor precision, so it shows which defaults are stored.
    std::vector<StructureLine> lines()
    {
        StructureLine a;
        a.code = "0001";
        a.name = QStringLiteral("基本工资");
        a.amount = 2000;
        a.payDay = 10;
        a.shown = a.gross = true;
        // The orders 7 and 3 run against the position in the list. Sorting by them would put 0002
        // first, which the membership test would notice.
        a.order = 7;
        StructureLine b;
        b.code = "0002";
        b.name = QStringLiteral("扣款");
        b.deduction = true;
        b.formula = "[0001]*0.1";
        // A null precision is stored as 分, as the membership test checks.
        b.precision = QString();
        b.order = 3;
        return {a, b};
    }
};

TEST_F(PayrollRulesTest, MembershipItemsFromStructureLines)
{
    // The month goes into 执行年月 and the date into 设置日期. They need not agree, as 202203 and May 2024
    // show.
    WriteMembershipItems(db(), 42, "E1", lines(), "202203", QDate(2024, 5, 15));
    const auto rows = db().rows("SELECT * FROM 工资福利待遇 WHERE 对应ID = 42 ORDER BY 顺序");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(u"项目编号"), "0001");
    EXPECT_EQ(rows[0].integer(u"顺序"), 1) << "numbered 1..n, not the lines' own order";
    EXPECT_EQ(rows[1].integer(u"顺序"), 2);
    EXPECT_EQ(rows[0].text(u"执行年月"), "202203");
    EXPECT_EQ(rows[0].date(u"设置日期"), QDate(2024, 5, 15));
    EXPECT_EQ(rows[0].integer(u"发放日期"), 10);
    EXPECT_EQ(rows[1].integer(u"发放日期"), 0) << "a missing pay day";
    EXPECT_TRUE(rows[0].isNull(u"公式"));
    EXPECT_EQ(rows[1].text(u"公式"), "[0001]*0.1");
    EXPECT_EQ(rows[1].text(u"精度"), QStringLiteral("分"));
    EXPECT_EQ(rows[1].integer(u"扣项"), 1);
    EXPECT_TRUE(rows[0].isNull(u"终止日期"));
}

TEST_F(PayrollRulesTest, MembershipItemsInAsManyStatementsForOneLineAsForMany)
{
    // Counts the statements that one write takes, as the difference of the connection's counter
    // before and after. The membership must be a new one each time, since items already held are
    // refused.
    auto statements = [&](qint64 membership, const std::vector<StructureLine>& lines) {
        const qint64 before = db().statementCount();
        WriteMembershipItems(db(), membership, "E1", lines, "202203", QDate(2024, 5, 15));
        return db().statementCount() - before;
    };
    std::vector<StructureLine> many;
    // The copies need codes of their own, 100 to 119, because a membership cannot hold the same
    // current item twice.
    for (int i = 0; i < 20; ++i) {
        StructureLine l = lines().front();
        l.code = QStringLiteral("%1").arg(100 + i);
        many.push_back(l);
    }
    // Twenty lines must cost no more statements than one. A loop that inserted line by line would
    // break this.
    EXPECT_EQ(statements(1, many), statements(2, {lines().front()}));
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = 1")), 20);
    // Together with the count of 20, this shows that the numbering runs on across the whole write
    // and does not start again within it.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT MAX(顺序) FROM 工资福利待遇 WHERE 对应ID = 1")), 20);
    // An item the membership already holds refuses the whole write.
    EXPECT_EQ(messageOf([&] { WriteMembershipItems(db(), 2, "E1", lines(), "202203", QDate(2024, 5, 15)); }),
              QStringLiteral("工资项目[0001]已有当前记录，不能再添加。"));
    // Item 0002 was not held yet, but it is not stored either: the clash on 0001 stops both lines,
    // leaving just the one row from before.
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = 2")), 1);
}

TEST_F(PayrollRulesTest, PayItemConditionAgreesWithTheRule)
{
    WriteMembershipItems(db(), 1, "E1", lines(), "202401", QDate(2024, 1, 5));
    // Item 0001 now runs from 202401 to an end on 1 April 2024. It should be found for January and
    // March, but not for 202312, before its start, or for 202404, the month it ends in.
    db().exec("UPDATE 工资福利待遇 SET 终止日期 = '2024-04-01' WHERE 项目编号 = '0001'");
    for (const char* month : {"202312", "202401", "202403", "202404"}) {
        // The condition's builder fills this list with the values for its placeholders, so the
        // text and the list must go into the query together.
        QVariantList params;
        const QString cond = PayItemInForceSql("F", *PayMonth::FromText(month), params);
        const qint64 n = IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资福利待遇 F WHERE F.项目编号 = '0001' AND " + cond, params));
        EXPECT_EQ(n == 1, PayItemInForce("202401", QDate(2024, 4, 1), *PayMonth::FromText(month))) << month;
    }
    // The SQL form agrees, a row that ends before it starts (inside a month or across months) included.
    for (const auto& [start, end] : {std::pair{QDate(2024, 2, 10), QDate(2024, 3, 31)}, std::pair{QDate(2024, 3, 20), QDate(2024, 3, 10)},
                                     std::pair{QDate(2024, 4, 1), QDate(2024, 2, 29)}}) {
        // The table is cleared for each pair of dates, so the counts below can only be 0 or 1 and
        // speak for this pair alone.
        db().exec("DELETE FROM 工资单类型对应员工");
        db().exec("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期) "
                  "VALUES ('T', 'D', 'P', 'E1', ?, ?)",
                  {start, end});
        for (const char* month : {"202401", "202402", "202403", "202404"}) {
            // Each month gets a new list, so that no value of the month before can slip into this
            // query.
            QVariantList params;
            const QString cond = RosterRowInForceSql("R", *PayMonth::FromText(month), params);
            const bool listed = IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 R WHERE " + cond, params)) == 1;
            EXPECT_EQ(listed, RosterRowInForce(start, end, *PayMonth::FromText(month)))
                << month << " " << start.toString().toStdString();
        }
        // This condition takes no month: it asks only whether the row covers at least one day. 10
        // February to 31 March does, while the two rows that end before they start do not.
        EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资单类型对应员工 R WHERE " + RosterRowHoldsDaysSql("R"))),
                  start <= end ? 1 : 0);
    }
}

TEST_F(PayrollRulesTest, OneTaxedMembershipPerEmployee)
{
    employee("E1", QStringLiteral("张三"));
    // Adds a membership of E1 with the given tax flag and end date and returns its 对应ID, which the
    // lookups below use to leave a membership out.
    auto member = [&](int taxed, const QVariant& end) {
        return db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期, 计税) "
                           "VALUES ('T', 'D', 'P', 'E1', '2020-01-01', ?, ?)",
                           {end, taxed}, QStringLiteral("对应ID"));
    };
    const qint64 ended = member(1, QDate(2021, 1, 1));
    const qint64 open = member(0, QVariant());
    // The last argument names memberships to ignore, here the one being edited. Leaving out the
    // ended one instead finds nothing, because the open membership is not taxed.
    const auto taxed = MembershipsTaxedElsewhere(db(), {"E1"}, {open});
    ASSERT_EQ(taxed.size(), 1u) << "ended memberships count too";
    EXPECT_EQ(taxed[0].membershipId, ended);
    EXPECT_EQ(TaxMoveQuestion(taxed), QStringLiteral("张三已经在别的工资中计算所得税了，是否改成在本工资内计算所得税？"));
    EXPECT_TRUE(MembershipsTaxedElsewhere(db(), {"E1"}, {ended}).empty());
    // Keeps the given membership and returns how many others lost their flag, here the ended one.
    EXPECT_EQ(ClearOtherTaxFlags(db(), "E1", open), 1);
    // The result is empty without any exclusion, so clearing the others does not set the flag on
    // the membership that is kept. That takes a write of its own.
    EXPECT_TRUE(MembershipsTaxedElsewhere(db(), {"E1"}).empty());
}

TEST_F(PayrollRulesTest, SalaryAdjustmentRecordByChange)
{
    // The first two items are marked as agreed in the contract and become the record's columns.
    // The third is not, so it gives neither a column nor a row.
    db().exec("INSERT INTO 工资项目 (项目编号, 项目名称, 合同约定项) VALUES ('0001', '基本工资', 1), ('0002', '奖金', 1), "
              "('0003', '其他', 0)");
    // The rows belong to membership 5 and share one end date in 2030, which shows that ended items
    // still count in the history.
    auto row = [&](const char* code, const char* name, int order, const QVariant& amount, const char* month,
                   const QDate& on, const QVariant& remark = QVariant()) {
        db().exec("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, 顺序, 备注, 终止日期) "
                  "VALUES (5, 'E1', ?, ?, ?, ?, ?, ?, ?, '2030-01-01')",
                  {code, name, amount, month, on, order, remark});
    };
    row("0001", "基本工资", 1, 2000, "202401", QDate(2024, 1, 5));
    row("0002", "奖金", 2, QVariant(), "202401", QDate(2024, 1, 5));
    row("0001", "基本工资", 1, 2500, "202403", QDate(2024, 1, 5), QStringLiteral("调薪"));
    row("0001", "基本工资", 1, 2600, "202403", QDate(2024, 3, 9));
    row("0003", "其他", 3, 1, "202405", QDate(2024, 5, 1));  // only an unagreed item: no row

    // Rows are grouped by setting date and month. The first two inserts share one row with two
    // amounts, the next two differ in month or date and give a row each, and the last is left out:
    // three rows from five inserts.
    const SalaryAdjustmentRecord r = ReadSalaryAdjustmentRecord(db(), {5});
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].code, "0001");
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0].dateCell, "2024-01-05");
    EXPECT_EQ(r.rows[0].monthCell, "202401");
    EXPECT_EQ(r.rows[0].amounts[0], 2000.0);
    EXPECT_FALSE(r.rows[0].amounts[1].has_value()) << "a Null amount";
    // A trailing blank marks a cell that repeats the one above it. The second row repeats the date
    // and the third repeats the month, so code that reads these cells as dates or months must trim
    // them.
    EXPECT_EQ(r.rows[1].dateCell, "2024-01-05 ") << "same date as the row above";
    EXPECT_EQ(r.rows[1].monthCell, "202403");
    EXPECT_EQ(r.rows[2].dateCell, "2024-03-09");
    EXPECT_EQ(r.rows[2].monthCell, "202403 ");
    // The remark is found by membership, month, item and setting date together. Item 0002 has no
    // row in 202403, so the next line gets no value at all.
    EXPECT_EQ(AdjustmentRemark(db(), 5, "202403", "0001", QDate(2024, 1, 5)), QStringLiteral("调薪"));
    EXPECT_FALSE(AdjustmentRemark(db(), 5, "202403", "0002", QDate(2024, 1, 5)).has_value());
    // An empty list of memberships gives an empty record and not the rows of all memberships.
    EXPECT_TRUE(ReadSalaryAdjustmentRecord(db(), {}).rows.empty());
}

TEST_F(PayrollRulesTest, ClerksInForceByEachMatch)
{
    type("T1");
    type("T2");
    type("T3", QDate(2024, 1, 1));
    type("T4");
    // Writes the clerk row directly, so that starts and ends around today can be set freely.
    auto clerk = [&](const char* type, const char* dept, const char* post, const char* staff, const QDate& start,
                     const QVariant& end) {
        db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期) VALUES (?, ?, ?, ?, ?, ?)",
                  {type, dept, post, staff, start, end});
    };
    const QDate today(2024, 5, 15);
    clerk("T1", "D1", "P1", "E1", QDate(2024, 5, 15), QVariant());           // starts today
    clerk("T2", "D1", "P1", "E2", QDate(2024, 1, 1), QDate(2024, 5, 16));    // ends tomorrow
    clerk("T3", "D1", "P1", "E1", QDate(2020, 1, 1), QVariant());            // an ended type still answers
    clerk("T4", "D1", "P1", "E1", QDate(2024, 5, 16), QVariant());           // starts tomorrow
    clerk("T4", "D1", "P1", "E1", QDate(2020, 1, 1), QDate(2024, 5, 15));    // ended today
    clerk("T4", "D2", "P2", "E1", QDate(2020, 1, 1), QVariant());            // another post, same person

    // Joins the codes found into one text, so each check covers the order as well as the set.
    auto codes = [&](ClerkMatch m, const ClerkUser& u) {
        QStringList out;
        for (const PayslipTypeRef& t : PayslipTypesOfClerk(db(), m, u, today))
            out << t.code;
        return out.join(',');
    };
    const ClerkUser onP1{"D1", "P1", "E1"};
    // Matching by post ignores the person: T2 is listed although its clerk is E2. T4 is missing
    // because its rows on P1 start tomorrow or ended today.
    EXPECT_EQ(codes(ClerkMatch::Post, onP1), "T1,T2,T3");
    // Asking for the person as well drops T2, whose clerk on this post is E2.
    EXPECT_EQ(codes(ClerkMatch::PostAndStaff, onP1), "T1,T3");
    // Matching by person ignores the post, which brings in T4 through the row on P2.
    EXPECT_EQ(codes(ClerkMatch::Staff, onP1), "T1,T3,T4");
    EXPECT_EQ(codes(ClerkMatch::Post, ClerkUser{"D1", "P9", "E1"}), "");
    EXPECT_TRUE(IsPayrollClerk(db(), "T2", ClerkMatch::Post, onP1, today));
    // The end date is the first day out of force: T2's clerk ends on 16 May, so it answers on the
    // 15th and no longer on the 16th.
    EXPECT_FALSE(IsPayrollClerk(db(), "T2", ClerkMatch::Post, onP1, QDate(2024, 5, 16)));
}

TEST_F(PayrollRulesTest, ClerkPanelWritesAndRefusals)
{
    dept("D1", QStringLiteral("财务部"));
    post("P1", "D1");
    employee("E1", QStringLiteral("张三"));
    // Each of the four calls leaves out one value only, so each message can be tied to its own
    // field.
    EXPECT_EQ(messageOf([&] { AddPayrollClerk(db(), "T1", "", "P1", "E1", QDate(2024, 1, 1)); }), QStringLiteral("请确定处理部门"));
    EXPECT_EQ(messageOf([&] { AddPayrollClerk(db(), "T1", "D1", "", "E1", QDate(2024, 1, 1)); }), QStringLiteral("请确定处理的岗位"));
    EXPECT_EQ(messageOf([&] { AddPayrollClerk(db(), "T1", "D1", "P1", "", QDate(2024, 1, 1)); }), QStringLiteral("请确定人员"));
    EXPECT_EQ(messageOf([&] { AddPayrollClerk(db(), "T1", "D1", "P1", "E1", QDate()); }), QStringLiteral("请确定开始日期"));
    const qint64 a = AddPayrollClerk(db(), "T1", "D1", "P1", "E1", QDate(2024, 1, 1));
    // Adding does not look for duplicates. The second row gives the test one clerk to end and
    // another to delete.
    const qint64 b = AddPayrollClerk(db(), "T1", "D1", "P1", "E1", QDate(2024, 1, 1));
    ASSERT_EQ(OpenClerksOfType(db(), "T1").size(), 2u) << "the same clerk twice";
    EXPECT_EQ(OpenClerksOfType(db(), "T1")[0].deptName, QStringLiteral("财务部"));
    EndPayrollClerk(db(), a, QDate(2024, 5, 15));
    EXPECT_EQ(messageOf([&] { EndPayrollClerk(db(), a, QDate(2024, 5, 15)); }), kPayrollClerkChangedMessage) << "ended already";
    // Only a clerk still in force can be deleted. An ended one is refused with the changed
    // message, whereas a row that no longer exists gives the gone message, as the calls on the
    // second clerk show.
    EXPECT_EQ(messageOf([&] { DeletePayrollClerk(db(), a); }), kPayrollClerkChangedMessage) << "an ended clerk's history stays";
    DeletePayrollClerk(db(), b);
    EXPECT_EQ(messageOf([&] { EndPayrollClerk(db(), b, QDate(2024, 5, 15)); }), kPayrollClerkGoneMessage);
    EXPECT_EQ(messageOf([&] { DeletePayrollClerk(db(), b); }), kPayrollClerkGoneMessage);
    EXPECT_TRUE(OpenClerksOfType(db(), "T1").empty());
    EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资事务处理人设置")), 1) << "the ended clerk stays";
}

// Ending a clerk the panel lists, after another workstation ended it, is refused; of two ends at once one
// stands (each workstation's own date).
TEST_F(PayrollRulesTest, AClerkEndedOverAnotherWorkstationsEndIsRefused)
{
    dept("D1", QStringLiteral("财务部"));
    post("P1", "D1");
    employee("E1", QStringLiteral("张三"));
    const qint64 id = AddPayrollClerk(db(), "T1", "D1", "P1", "E1", QDate(2024, 1, 1));
    // Reads the stored end date. A Null comes back as an invalid date, which is how the opener
    // below tells whether the clerk is still in force.
    const auto ended = [&] { return DateOf(db().scalar("SELECT 终止日期 FROM 工资事务处理人设置 WHERE ID = ?", {id})); };
    int openings = 0;
    expectSavesOverAnotherRefused({
        {"payroll clerk",
         [&] {
             // The panel lists clerks in force: one ended by the round before is in force again here.
             if (ended().isValid())
                 db().exec("UPDATE 工资事务处理人设置 SET 终止日期 = NULL WHERE ID = ?", {id});
             // Moving two days per opening and one per workstation keeps the dates apart: the
             // first opening uses 3 and 4 May, the second 5 and 6 May. The stored date then tells
             // which save won.
             const QDate day = QDate(2024, 5, 1).addDays(2 * ++openings);
             return OpenedSave{[=](Database& on, int ws) { EndPayrollClerk(on, id, day.addDays(ws)); },
                               {day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)}};
         },
         [&] { return ended().toString(Qt::ISODate); }, kPayrollClerkChangedMessage},
    });
}

// Expects a type only when its department, position category and staff category scopes all cover
// the employee on that post.
TEST_F(PayrollRulesTest, PayslipTypeOfEmployeeOnPost)
{
    dept("D1", "一部");
    post("P1", "D1", "C1");
    employee("E1", QStringLiteral("甲"));
    employee("E2", QStringLiteral("乙"), QStringLiteral("临时工"));
    // E3 exists but is given no post, for the case without a holding.
    employee("E3", QStringLiteral("丙"));
    post("P2", "D1", "C1");
    holding("P1", "E1");
    holding("P2", "E2");
    // The setUp function of a case changes the database just before its lookup. An empty expected
    // code means that no type should be found.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* staff;
        const char* expected;
    };
    // The cases build on one another and must keep their order. B is added first, A then wins by
    // its lower code, and once A has ended B wins again for the rest. E2 finds nothing because a
    // 临时工 has category code 02, while the scopes name 01 and 09.
    const std::vector<Case> cases = {
        {"no type at all", [] {}, "E1", ""},
        {"all three scopes", [&] { type("B"); scope("B", "D1", "C1", "01"); }, "E1", "B"},
        {"two qualify: the lowest code", [&] { type("A"); scope("A", "D1", "C1", "01"); }, "E1", "A"},
        {"an ended type does not count", [&] { db().exec("UPDATE 工资单类型 SET 终止日期 = '2024-01-01' WHERE 类型编号 = 'A'"); },
         "E1", "B"},
        {"another category's scope", [&] { type("C"); scope("C", "D1", "C1", "09"); }, "E2", ""},
        {"no holding", [] {}, "E3", ""},
        {"a department scope alone is not enough",
         [&] {
             // The code 0 sorts before B, so this type would win if a department scope were enough
             // by itself. The answer B shows that the other two scopes are needed.
             type("0");
             db().exec("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('0', 'D1')");
         },
         "E1", "B"},
    };
    for (const Case& c : cases) {
        c.setUp();
        // E2 is asked about P2 and the others about P1. For E3 this is a post that somebody else
        // holds.
        const auto t = PayslipTypeForEmployeePost(db(), c.staff, QString(c.staff) == "E2" ? "P2" : "P1");
        EXPECT_EQ(t ? t->code : QString(), QString(c.expected)) << c.what;
    }
    EXPECT_EQ(PayslipTypeForEmployeePost(db(), "E1", "P1")->name, QStringLiteral("B工资"));
    // Asks about one type by its codes, without an employee or a holding. Type B names department
    // D1, so the scope for people without a post is not covered.
    EXPECT_TRUE(PayslipTypeCovers(db(), "B", "D1", "C1", "01"));
    EXPECT_FALSE(PayslipTypeCovers(db(), "B", kUnpostedScope, "C1", "01"));
}

// Lines' item lists share large blocks: lists let go in any order, a block emptied and filled again, lists
// grown, copied and far larger than a block keep every item of the lists still held.
TEST(PayslipItemLists, KeepTheirItemsWhileOthersComeAndGo)
{
    // Each item's amount encodes its owner and position: item 3 of owner 5 holds 5003. An item
    // overwritten by a neighbouring list would therefore show a wrong number.
    auto filled = [](int owner, size_t count) {
        PayslipItemList items;
        items.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            PayslipItem item;
            item.金额 = owner * 1000.0 + double(k);
            items.push_back(item);
        }
        return items;
    };
    // An exact comparison is sound here, because the amounts are whole numbers small enough for a
    // double to hold without rounding.
    auto intact = [](const PayslipItemList& items, int owner) {
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k].金额 != owner * 1000.0 + double(k))
                return false;
        return true;
    };
    struct Held {
        int owner;
        PayslipItemList items;
        size_t added = 0;  // items pushed after the owner's
    };
    // A deque lets lists go at the front and come at the back without moving the ones between, so
    // the lists stay where they are while others change around them.
    std::deque<Held> held;
    int next = 0;
    for (int round = 0; round < 3; ++round) {
        // Sizes run from 0 to 96, so empty lists are included. The owner number goes on across
        // rounds and is not used again.
        for (int n = 0; n < 20000; ++n, ++next)
            held.push_back({next, filled(next, size_t(next % 97))});
        // Every other list goes, then the oldest third: blocks empty while newer ones fill.
        for (size_t i = 0; i < held.size(); i += 2)
            held[i] = {held[i].owner, {}};
        // The number to drop is fixed before the loop starts, so the shrinking deque does not
        // alter it. In the first round 6666 of 20000 lists go.
        for (size_t i = held.size() / 3; i > 0; --i)
            held.pop_front();
        for (size_t i = 1; i < held.size(); i += 7) {
            held[i].items.push_back(PayslipItem{});  // grown: moved to new room
            // Counts the extra items so that the final check can cut them off. A list emptied in a
            // later round starts again at 0 through the assignment above.
            ++held[i].added;
        }
    }
    held.push_back({next, filled(next, 100000)});  // beyond a block
    // The new element is built in full before it is pushed, so reading held.back() here is in
    // order. It keeps the same owner number because its items must hold the same amounts.
    held.push_back({next, held.back().items});     // a copy
    for (Held& h : held) {
        // Guards the subtraction below, which is unsigned and would wrap round to a huge size if
        // items had been lost.
        ASSERT_GE(h.items.size(), h.added);
        // Removes the blank items added at the end, leaving the owner's own to be compared.
        h.items.resize(h.items.size() - h.added);
        EXPECT_TRUE(intact(h.items, h.owner)) << h.owner;
    }
}

} // namespace
