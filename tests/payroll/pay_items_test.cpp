// The pay item history: checks, change with history, correction in place, the month rule, linked items.
#include "pay_items_fixture.h"

#include "payroll/CardSettings.h"
#include "payroll/PayrollRules.h"
#include "platform/AppError.h"

#include <functional>

namespace {

// Runs each input through CheckPayItemEdit and compares both the message and the editor it points
// to. Amount is checked before month and month before pay day: the last case has all three wrong
// and expects only the amount to be reported.
TEST(PayItemEditChecks, FirstFailingCheckNamesItsEditor)
{
    struct Case {
        const char* amount;
        const char* month;
        const char* payDay;
        const char* rowMonth;
        QString message;  // empty: passes
        // 1 is the amount, 2 the month, 3 the pay day; 0 goes with the empty message of a passing
        // case.
        int editor;
    };
    const QString illegalMonth = QStringLiteral("执行年月非法");
    const QString illegalDay = QStringLiteral("非法发放日\r\n\r\n发放日不能大于28日或者为0");
    // The row's own month is an inclusive lower bound: against 202401, 202401 passes and 202312 is
    // refused. Pay days are whole numbers from 1 to 28, and a negative amount is allowed.
    const Case cases[] = {
        {"12a", "202403", "10", "202401", QStringLiteral("非法金额"), 1},
        {"", "202403", "10", "202401", QStringLiteral("非法金额"), 1},
        {"-150.5", "202403", "10", "202401", {}, 0},
        {"100", "202213", "10", "202201", illegalMonth, 2},
        {"100", "202200", "10", "202201", illegalMonth, 2},
        {"100", "2024-03", "10", "202401", illegalMonth, 2},
        {"100", "20243", "10", "202401", illegalMonth, 2},
        {"100", "2024a3", "10", "202401", illegalMonth, 2},
        {"100", "202312", "10", "202401", QStringLiteral("执行年月应该大于202401"), 2},
        {"100", "202401", "10", "202401", {}, 0},
        {"100", "202403", "0", "202401", illegalDay, 3},
        {"100", "202403", "28", "202401", {}, 0},
        {"100", "202403", "29", "202401", illegalDay, 3},
        {"100", "202403", "2.5", "202401", illegalDay, 3},
        {"100", "202403", "-3", "202401", illegalDay, 3},
        {"12a", "202213", "29", "202401", QStringLiteral("非法金额"), 1},
    };
    for (const Case& c : cases) {
        const auto check = CheckPayItemEdit(c.amount, c.month, c.payDay, c.rowMonth);
        SCOPED_TRACE(std::string(c.amount) + " " + c.month + " " + c.payDay);
        // A passing check returns no value, so it is mapped to an empty message and editor 0 to
        // share the assertions of the failing cases.
        EXPECT_EQ(check ? check->message : QString(), c.message);
        EXPECT_EQ(check ? check->editor : 0, c.editor);
    }
}

// A change never overwrites the amount: it closes the old row and adds a successor carrying the
// new amount, month, pay day and remark. Fields that are not part of the edit must come over from
// the old row.
TEST_F(PayItemsTest, ChangeClosesOnTheFirstOfTheMonthAndCopiesTheRest)
{
    const qint64 m = addMembership("E01");
    const qint64 old = addItem(m, "0101", "岗位工资", 1000, 3, "200801", "[0001]*2");
    // addItem leaves these columns alone, so they are set directly; otherwise the copy check below
    // could not tell a copied flag from a default one.
    db().exec("UPDATE 工资福利待遇 SET 打印 = 1, 计税项 = 1, 扣项 = 1, 备注 = '旧' WHERE ID = ?", {old});

    const qint64 succ = ChangePayItem(db(), old, {1200.5, "200804", 12, QStringLiteral(" 调 ")}, today);
    const PayItemRow closed = *PayItemById(db(), old);
    const PayItemRow now = *PayItemById(db(), succ);
    // The end date is exclusive. A change from 200804 closes the old row on 1 April, which leaves
    // March as its last paid month.
    EXPECT_EQ(closed.endDate, QDate(2008, 4, 1));
    EXPECT_EQ(closed.amount, 1000);
    EXPECT_FALSE(now.endDate.isValid());
    EXPECT_EQ(now.amount, 1200.5);
    EXPECT_EQ(now.month, "200804");
    EXPECT_EQ(now.setDate, today);
    EXPECT_EQ(now.payDay, 12);
    EXPECT_EQ(now.remark, QStringLiteral(" 调 ")) << "a change keeps the remark as typed";
    EXPECT_EQ(std::tuple(now.membership, now.staffNo, now.code, now.name, now.formula, now.description, now.order),
              std::tuple(closed.membership, closed.staffNo, closed.code, closed.name, closed.formula,
                         closed.description, closed.order));
    EXPECT_TRUE(now.print && now.taxable && now.deduction && now.shown && now.gross && !now.parameter);
    EXPECT_EQ(now.precision, QStringLiteral("分"));

    // March is paid from the old row, April on from the successor.
    struct Case {
        const char* month;
        qint64 id;  // 0: none
    };
    // The months sit on the edges: 200712 is before the first row, 200803 is the last month of the
    // old row, 200804 the first of the successor, and 200912 shows that an open row has no upper
    // limit.
    for (const Case& c : {Case{"200712", 0}, Case{"200801", old}, Case{"200803", old}, Case{"200804", succ},
                          Case{"200912", succ}}) {
        const auto rows = PayItemsInForce(db(), m, c.month);
        EXPECT_EQ(rows.empty() ? 0 : rows.front().id, c.id) << c.month;
        EXPECT_LE(rows.size(), 1u) << c.month;
        // The same rule is asked twice, by the database query and by PayItemInForce on a single
        // row, and both must give the same answer. For 200712 the expected id is 0, so neither row
        // may match.
        for (const PayItemRow& r : {closed, now})
            EXPECT_EQ(PayItemInForce(r.month, r.endDate, *PayMonth::FromText(c.month)), r.id == c.id) << c.month << " " << r.id;
    }
    ASSERT_EQ(CurrentPayItems(db(), m).size(), 1u);
    EXPECT_EQ(CurrentPayItems(db(), m).front().id, succ);
}

// Here the change starts in the month the old row started. The old row then begins in 200806 and
// ends on 1 June, an empty span, so it must not be paid in June beside its successor.
TEST_F(PayItemsTest, SameMonthChangeLeavesTheOldRowInForceForNoMonth)
{
    const qint64 m = addMembership("E01");
    const qint64 old = addItem(m, "0101", "岗位工资", 1000, 1, "200806");
    const qint64 succ = ChangePayItem(db(), old, {900, "200806", 10, std::nullopt}, today);
    const PayItemRow closed = *PayItemById(db(), old);
    EXPECT_EQ(closed.endDate, QDate(2008, 6, 1));
    for (const char* month : {"200805", "200806", "200807"})
        EXPECT_FALSE(PayItemInForce(closed.month, closed.endDate, *PayMonth::FromText(month))) << month;
    EXPECT_EQ(PayItemsInForce(db(), m, "200806").front().id, succ);
    // An edit without a remark stores null, not an empty text.
    EXPECT_TRUE(PayItemById(db(), succ)->remarkNull);
}

// A correction keeps the row's id and adds no history, unlike a change. The amount is rounded to
// four decimals: 1234.56789 is stored as 1234.5679.
TEST_F(PayItemsTest, CorrectionRewritesTheOneCurrentRow)
{
    const qint64 m = addMembership("E01");
    const qint64 id = addItem(m, "0101", "岗位工资", 1000, 1);
    CorrectPayItem(db(), *PayItemById(db(), id), {1234.56789, "200802", 5, QStringLiteral("  ")}, today);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 1);
    const PayItemRow r = *PayItemById(db(), id);
    EXPECT_EQ(r.amount, 1234.5679);
    EXPECT_EQ(r.month, "200802");
    EXPECT_EQ(r.setDate, today);
    EXPECT_EQ(r.payDay, 5);
    EXPECT_TRUE(r.remarkNull) << "a remark of blanks is stored empty by a correction";
    EXPECT_FALSE(r.endDate.isValid());
}

// A closed row and an id that does not exist are refused with the same message, for a change as
// for a correction. The correction is given a freshly read row, so it is the end date that refuses
// it, not an outdated copy.
TEST_F(PayItemsTest, OnlyTheCurrentRowIsWritten)
{
    const qint64 m = addMembership("E01");
    const qint64 old = addItem(m, "0101", "岗位工资", 1000, 1);
    ChangePayItem(db(), old, {1100, "200803", 10, std::nullopt}, today);
    EXPECT_EQ(messageOf([&] { ChangePayItem(db(), old, {1200, "200805", 10, std::nullopt}, today); }),
              kPayItemChangedMessage);
    EXPECT_EQ(messageOf([&] { CorrectPayItem(db(), *PayItemById(db(), old), {1200, "200805", 10, std::nullopt}, today); }),
              kPayItemChangedMessage);
    EXPECT_EQ(messageOf([&] { ChangePayItem(db(), 999999, {1200, "200805", 10, std::nullopt}, today); }),
              kPayItemChangedMessage);
    // Two rows are the closed original and its one successor; the three refused calls added
    // nothing, and the end date below is still that of the first change.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 2);
    EXPECT_EQ(PayItemById(db(), old)->endDate, QDate(2008, 3, 1));
    EXPECT_FALSE(messageOf([&] { addItem(m, "0101", "岗位工资", 5, 1); }).isEmpty())
        << "a second current row of one item is refused";
}

// Both connections change the same row at once, to 1000 and 1001. Exactly one may succeed; two
// successes would leave the item with two successors.
TEST_F(PayItemsTest, TwoWorkstationsChangingOneRowOneWins)
{
    const qint64 m = addMembership("E01");
    const qint64 old = addItem(m, "0101", "岗位工资", 1000, 1);
    const auto failures = onTwoWorkstations([&](Database& d, int w) {
        ChangePayItem(d, old, {1000.0 + w, "200803", 10, std::nullopt}, today);
    });
    EXPECT_EQ(int(failures[0].isEmpty()) + int(failures[1].isEmpty()), 1);
    // The winner's message is empty, so the two joined together equal the single refusal,
    // whichever workstation lost.
    EXPECT_EQ(failures[0] + failures[1], kPayItemChangedMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 终止日期 IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 2);
}

// A pay item row or a membership's card settings saved from a screen that showed them before another
// workstation's save is refused, the other's values kept; of two saves at once one stands.
TEST_F(PayItemsTest, SavesOverAnotherWorkstationsSaveAreRefused)
{
    const qint64 m = addMembership("E01");
    addItem(m, "0001", QStringLiteral("小计工资"), 3000, 1);
    addItem(m, "0002", QStringLiteral("附加工资"), 500, 2);
    addItem(m, "0003", QStringLiteral("合计工资"), 3500, 3);
    // Looks the item up by code, not by id, because a change with history gives the current row a
    // new id. The connection is a parameter so that a row can be read through either workstation's
    // database.
    const auto row = [&](Database& on, const QString& code) {
        for (const PayItemRow& r : CurrentPayItems(on, m))
            if (r.code == code)
                return r;
        return PayItemRow{};
    };
    // The last member carries the row as it was shown, which is what lets a linked save notice
    // that somebody else has written it since.
    const auto linked = [&](Database& on) {
        std::vector<LinkedItem> items;
        for (const PayItemRow& r : CurrentPayItems(on, m))
            items.push_back({r.id, r.name, r.amount, r});
        return items;
    };
    // Each opening saves amounts of its own: 10 + 2n for the first workstation, one more for the second.
    int openings = 0;
    // The first opening gives 12 and 13, the next 14 and 15. As no value is used twice, the amount
    // read back tells which save stands.
    const auto amounts = [&] {
        const double first = 10.0 + 2 * ++openings;
        return std::array<double, 2>{first, first + 1};
    };
    const auto texts = [](const std::array<double, 2>& a) {
        return std::array<QString, 2>{QString::number(a[0]), QString::number(a[1])};
    };
    // Each entry gives a name, a function that opens the screen and returns the save with the
    // texts expected for each workstation, a function reading the stored value back, and the
    // refusal message. What was shown is captured when the screen opens, not when it is saved;
    // reading it later would hide the conflict.
    expectSavesOverAnotherRefused({
        {"pay item corrected in place",
         [&] {
             const PayItemRow shown = row(db(), "0001");
             const auto a = amounts();
             return OpenedSave{[=, this](Database& on, int ws) {
                                   CorrectPayItem(on, shown, {a[size_t(ws)], "200801", 10, std::nullopt}, today);
                               },
                               texts(a)};
         },
         [&] { return QString::number(row(db(), "0001").amount); }, kPayItemChangedMessage},
        {"pay item changed with history",
         [&] {
             // The shown row goes along as the last argument of ChangePayItem. The id alone would
             // not reveal a correction made in place, since that keeps the id.
             const PayItemRow shown = row(db(), "0001");
             const auto a = amounts();
             return OpenedSave{[=, this](Database& on, int ws) {
                                   ChangePayItem(on, shown.id, {a[size_t(ws)], "200803", 10, std::nullopt}, today, shown);
                               },
                               texts(a)};
         },
         [&] { return QString::number(row(db(), "0001").amount); }, kPayItemChangedMessage},
        {"linked items corrected in place",
         [&] {
             // Index 1 is 附加工资, so the save also renews 合计工资. The value read back is the total
             // less the subtotal: with a subtotal of 20 and a new amount of 24 the total is 44 and
             // the difference 24. This checks the renewed row, not just the chosen one.
             const auto items = linked(db());
             const auto a = amounts();
             return OpenedSave{[=, this](Database& on, int ws) {
                                   CorrectLinkedPayItems(on, items, 1, {a[size_t(ws)], "200801", 10, std::nullopt}, today);
                               },
                               texts(a)};
         },
         [&] { return QString::number(row(db(), "0003").amount - row(db(), "0001").amount); }, kPayItemChangedMessage},
        {"card settings",
         [&] {
             // Both the settings as shown and the edited copy are handed over; only the average
             // differs between them.
             const CardSettings shown = LoadCardSettings(db(), m);
             const auto a = amounts();
             return OpenedSave{[=](Database& on, int ws) {
                                   CardSettings s = shown;
                                   s.lastYearAverage = QString::number(a[size_t(ws)]);
                                   SaveCardSettings(on, m, "E01", shown, s);
                               },
                               texts(a)};
         },
         [&] { return QString::number(LoadCardSettings(db(), m).lastYearAverage.toDouble()); }, kCardSettingsChangedMessage},
    });
    // A change with history over a correction made since the row was shown.
    const PayItemRow shown = row(db(), "0002");
    // The correction leaves the row current under the same id, so only the comparison with the
    // shown row can refuse the change that follows. The corrected 501 has to survive.
    CorrectPayItem(db(), shown, {501, "200801", 10, std::nullopt}, today);
    EXPECT_EQ(messageOf([&] { ChangePayItem(db(), shown.id, {502, "200803", 10, std::nullopt}, today, shown); }),
              kPayItemChangedMessage);
    EXPECT_EQ(row(db(), "0002").amount, 501);
}

// Closing the old row and inserting its successor must succeed or fail together. If the closing
// stayed after a failed insert, the item would have no current row and drop out of later months.
TEST_F(PayItemsTest, FailedSuccessorLeavesTheOldRowCurrent)
{
    const qint64 m = addMembership("E01");
    const qint64 old = addItem(m, "0101", "岗位工资", 1000, 1);
    // Has to come after addItem, as the trigger refuses that insert too.
    refusePayItemInserts();
    EXPECT_THROW(ChangePayItem(db(), old, {1100, "200803", 10, std::nullopt}, today), AppError);
    EXPECT_FALSE(PayItemById(db(), old)->endDate.isValid());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 1);
}

// The source holds three rows: the closed 1000, its successor 1100 and the bonus of 300. Only the
// last two are copied, and each keeps its own start month.
TEST_F(PayItemsTest, CopyToAnotherMembershipTakesTheCurrentRowsOnly)
{
    const qint64 from = addMembership("E01");
    const qint64 to = addMembership("E01", "01", "P02");
    const qint64 a = addItem(from, "0101", "岗位工资", 1000, 1);
    addItem(from, "0102", "奖金", 300, 2);
    ChangePayItem(db(), a, {1100, "200803", 10, std::nullopt}, today);
    EXPECT_EQ(CopyCurrentPayItems(db(), from, to), 2);
    const auto copied = CurrentPayItems(db(), to);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].amount, 1100);
    EXPECT_EQ(copied[0].month, "200803");
    EXPECT_EQ(copied[1].code, "0102");
}

// Guards against a copy that runs one statement per item: twelve items must cost exactly as many
// statements as one.
TEST_F(PayItemsTest, CopyTakesAsManyStatementsForOneItemAsForMany)
{
    const qint64 one = addMembership("E01");
    const qint64 many = addMembership("E02");
    addItem(one, "0101", "岗位工资", 1000, 1);
    for (int i = 1; i <= 12; ++i)
        addItem(many, QStringLiteral("%1").arg(200 + i), QStringLiteral("项目%1").arg(i), 10 * i, i);
    auto statements = [&](qint64 from, const QString& post) {
        const qint64 to = addMembership(from == one ? "E01" : "E02", "01", post);
        // Read after the target membership is inserted, so that only the copy itself is counted.
        const qint64 before = db().statementCount();
        CopyCurrentPayItems(db(), from, to);
        return db().statementCount() - before;
    };
    EXPECT_EQ(statements(many, "P02"), statements(one, "P02"));
    // Twelve copied rows plus one; without this, a copy that wrote nothing would also pass the
    // comparison above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 f JOIN 工资单类型对应员工 r ON r.对应ID = f.对应ID "
                    "WHERE r.岗位编号 = 'P02' AND f.终止日期 IS NULL"),
              13);
}

// The offending item is the middle one of three. 0101 comes before it and would be accepted alone,
// yet it must not be stored either.
TEST_F(PayItemsTest, AddingCurrentRowsRefusesAnItemAlreadyCurrentAndWritesNothing)
{
    const qint64 m = addMembership("E01");
    addItem(m, "0102", "奖金", 300, 2);
    // count() serves here to read a single number: the highest ID, which is the row just added.
    // The three copies start with code 0102, and the first and last are then renamed.
    std::vector<PayItemRow> rows(3, *PayItemById(db(), count("SELECT MAX(ID) FROM 工资福利待遇")));
    rows[0].code = "0101";
    rows[2].code = "0103";
    EXPECT_EQ(messageOf([&] { AddCurrentPayItems(db(), rows); }),
              QStringLiteral("工资项目[0102]已有当前记录，不能再添加。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 1);
}

// Linked items ----------------------------------------------------------------------------------------

std::vector<LinkedItem> Items(std::initializer_list<std::pair<const char*, double>> list)
{
    std::vector<LinkedItem> out;
    // LinkedRenewals works on names and amounts alone, so the id is 0 and there is no shown row.
    for (const auto& [name, amount] : list)
        out.push_back({0, QString::fromUtf8(name), amount, std::nullopt});
    return out;
}

// Two rules are covered. 合计工资 is the sum of 小计工资, 附加工资 and 工龄工资, with a missing one counting as
// nothing. A new 小计工资 also splits what exceeds 基本工资, 70 percent to 岗位（职务）工资 and 30 percent to 奖金.
TEST(LinkedItemRenewals, ByNameWithExactSums)
{
    struct Expect {
        // Position in the list of items, not an id; the renewals are expected in list order.
        int index;
        double amount;
        const char* note;
    };
    struct Case {
        std::vector<LinkedItem> items;
        int chosen;
        double amount;
        std::vector<Expect> renewals;
    };
    // In the third case the subtotal becomes 3000 with a base of 1000, so 2000 is split into 1400
    // and 600, and the total is 3000 + 0.1 + 0.2 = 3000.3. The last three cases renew nothing:
    // neither 基本工资 nor 合计工资 starts a renewal, and a lone subtotal has no row to pass its change
    // to.
    const Case cases[] = {
        {Items({{"小计工资", 3000}, {"附加工资", 500}, {"工龄工资", 200}, {"合计工资", 3700}}), 2, 300,
         {{3, 3800, "工龄工资变动自动修改合计工资"}}},
        {Items({{"小计工资", 3000}, {"附加工资", 500}, {"工龄工资", 200}, {"合计工资", 3700}}), 1, 0.1,
         {{3, 3200.1, "附加工资变动自动修改合计工资"}}},
        {Items({{"基本工资", 1000}, {"小计工资", 2000}, {"岗位（职务）工资", 700}, {"奖金", 300}, {"附加工资", 0.1},
                {"工龄工资", 0.2}, {"合计工资", 2000.3}}),
         1, 3000,
         {{2, 1400, "小计工资变动自动修改岗位（职务）工资"}, {3, 600, "小计工资变动自动修改奖金"},
          {6, 3000.3, "小计工资变动自动修改合计工资"}}},
        // Without 基本工资 the whole subtotal is split; below it the split is negative.
        {Items({{"小计工资", 0}, {"奖金", 0}, {"岗位（职务）工资", 0}}), 0, 1000,
         {{1, 300, "小计工资变动自动修改奖金"}, {2, 700, "小计工资变动自动修改岗位（职务）工资"}}},
        {Items({{"基本工资", 2000}, {"小计工资", 2000}, {"岗位（职务）工资", 0}, {"奖金", 0}}), 1, 1000,
         {{2, -700, "小计工资变动自动修改岗位（职务）工资"}, {3, -300, "小计工资变动自动修改奖金"}}},
        // Two rows named 合计工资 both renewed; ASCII parentheses are another name.
        {Items({{"工龄工资", 1}, {"合计工资", 0}, {"合计工资", 0}, {"岗位(职务)工资", 0}}), 0, 2,
         {{1, 2, "工龄工资变动自动修改合计工资"}, {2, 2, "工龄工资变动自动修改合计工资"}}},
        {Items({{"基本工资", 1000}, {"合计工资", 0}}), 0, 1200, {}},
        {Items({{"合计工资", 1000}, {"小计工资", 10}}), 0, 1200, {}},
        {Items({{"小计工资", 100}}), 0, 200, {}},
    };
    for (const Case& c : cases) {
        const auto got = LinkedRenewals(c.items, c.chosen, c.amount);
        SCOPED_TRACE(c.items[size_t(c.chosen)].name.toStdString());
        ASSERT_EQ(got.size(), c.renewals.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].index, c.renewals[i].index);
            // Compared for equality, not within a tolerance, so a sum that drifted in binary
            // arithmetic fails.
            EXPECT_EQ(got[i].amount, c.renewals[i].amount);
            EXPECT_EQ(got[i].note, QString::fromUtf8(c.renewals[i].note));
        }
    }
    // 0.1 + 0.2 in binary is not 0.3; the working amounts are exact.
    const auto exact = LinkedRenewals(Items({{"附加工资", 0.1}, {"工龄工资", 0.2}, {"合计工资", 0}}), 1, 0.2);
    EXPECT_EQ(exact.at(0).amount, 0.3);
}

// Adds one membership with a subtotal, two supplements and their total, stored in the database and
// mirrored in items. The tests choose rows by position there: 1 is 附加工资, 2 is 工龄工资 and 3 is the
// total. No shown row is attached, so a save is not compared with an earlier reading.
class LinkedItemsTest : public PayItemsTest {
protected:
    void SetUp() override
    {
        PayItemsTest::SetUp();
        m = addMembership("E01");
        const std::pair<const char*, double> rows[] = {
            {"小计工资", 3000}, {"附加工资", 500}, {"工龄工资", 200}, {"合计工资", 3700}};
        int order = 1;
        for (const auto& [name, amount] : rows) {
            // Pads the order to four digits, 1 becoming 0001, which gives each row a code of its
            // own.
            const QString code = QStringLiteral("%1").arg(order, 4, 10, QChar('0'));
            items.push_back({addItem(m, code, QString::fromUtf8(name), amount, order++), QString::fromUtf8(name), amount, std::nullopt});
        }
    }
    qint64 m = 0;
    std::vector<LinkedItem> items;
};

// Both the chosen row and the total get a successor. The result lists the chosen row first and
// then the renewed total, which takes over the month and pay day of the edit; its amount is 3000 +
// 500 + 300 = 3800.
TEST_F(LinkedItemsTest, ChangeWithHistoryRenewsTheTotalWithItsNote)
{
    const auto saved = ChangeLinkedPayItems(db(), items, 2, {300, "200806", 15, std::nullopt}, today);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].index, 3);
    const PayItemRow total = saved[1].row;
    EXPECT_EQ(total.amount, 3800);
    EXPECT_EQ(total.month, "200806");
    EXPECT_EQ(total.payDay, 15);
    EXPECT_EQ(total.setDate, today);
    // The edit has no remark, so the total is given the note naming the item that caused its
    // renewal.
    EXPECT_EQ(total.remark, QStringLiteral("工龄工资变动自动修改合计工资"));
    EXPECT_EQ(PayItemById(db(), items[3].id)->endDate, QDate(2008, 6, 1));
    EXPECT_EQ(PayItemById(db(), items[2].id)->endDate, QDate(2008, 6, 1));
    // Still one current row for each item: two untouched ones and two successors.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 终止日期 IS NULL"), 4);
}

// A typed remark is trimmed and goes to both rows in place of the note. A blank one leaves the
// corrected row without a remark, and the total falls back to the note.
TEST_F(LinkedItemsTest, CorrectionTakesTheTrimmedRemarkOrTheNote)
{
    auto saved = CorrectLinkedPayItems(db(), items, 1, {600, "200801", 10, QStringLiteral("  补  ")}, today);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].row.remark, QStringLiteral("补")) << "the corrected row keeps the remark too";
    EXPECT_EQ(saved[1].row.remark, QStringLiteral("补"));
    EXPECT_EQ(saved[1].row.amount, 3800);
    EXPECT_EQ(saved[1].row.id, items[3].id);
    // Brings the local list up to what the first correction stored before it is used for the
    // second.
    items[1].amount = 600;
    // 600.005 counts as 600.01 in the sum, so the total is 3000 + 600.01 + 200 = 3800.01.
    saved = CorrectLinkedPayItems(db(), items, 1, {600.005, "200801", 10, QStringLiteral(" ")}, today);
    EXPECT_TRUE(saved[0].row.remarkNull);
    EXPECT_EQ(saved[1].row.remark, QStringLiteral("附加工资变动自动修改合计工资"));
    EXPECT_EQ(saved[1].row.amount, 3800.01) << "a correction sums the amount as shown with two decimals";
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 4);
}

// The chosen row is itself still current and could be changed alone. Because items still holds the
// id of the closed total, the whole save is refused, and the chosen row must stay open as well.
TEST_F(LinkedItemsTest, AllOrNothing)
{
    // The total was changed elsewhere: the cascade cannot renew it, so nothing is written.
    ChangePayItem(db(), items[3].id, {1, "200803", 10, std::nullopt}, today);
    const int before = count("SELECT COUNT(*) FROM 工资福利待遇");
    EXPECT_EQ(messageOf([&] { ChangeLinkedPayItems(db(), items, 2, {300, "200806", 15, std::nullopt}, today); }),
              kPayItemChangedMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), before);
    EXPECT_FALSE(PayItemById(db(), items[2].id)->endDate.isValid());
}

} // namespace
