// The batch pay settings of the roster screen: one item adjusted, the daily wage, adopting a structure
// and the uniform set-up, each run over many memberships in one transaction.
#include "payroll_fixture.h"

#include "payroll/BatchPaySettings.h"
#include "platform/Revision.h"
#include "payroll/PayItems.h"

namespace {

// Runs changes of pay items, daily wages and pay structures over lists of roster memberships, and
// checks the stored rows, the members skipped and the messages. The fixture's helpers store a
// membership, its pay items and a structure; the member they return is a snapshot, which a run
// compares with the stored row before it writes. Members who do not qualify are skipped by name,
// while a failure during the writing undoes the whole run. Several tests also count statements, so
// that a long list costs no more than one member. Today is fixed inside 202405, so start months
// can lie before or after the current month.
const QDate kToday(2024, 5, 15);

class BatchPayTest : public PayrollTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the department is stored before the posts that refer to
        // it.
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("一部"));
        post("P1", "D1");
        post("P2", "D1");
        employee("E1", QStringLiteral("张三"));
        employee("E2", QStringLiteral("李四"));
        employee("E3", QStringLiteral("王五"));
    }

    // Stores a roster row of pay type T1 and returns it as a list would have read it. The tests
    // later change the stored row behind this snapshot. An empty structure is stored as Null,
    // which means that the member has none.
    BatchMember member(const QString& staffNo, const QString& post = QStringLiteral("P1"),
                       const QString& structure = QStringLiteral("JG1 标准"))
    {
        const qint64 id = db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 工资结构) "
                                      "VALUES ('T1', 'D1', ?, ?, '正式工', '2020-01-01', ?)",
                                      {post, staffNo, structure.isEmpty() ? QVariant() : QVariant(structure)},
                                      QStringLiteral("对应ID"));
        // The name is looked up in the employee file. For staff numbers that were never added
        // there, such as M07, it is empty and messages can name the member by number only.
        return {id, staffNo, db().scalar("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?", {staffNo}).toString(), 0, structure, QDate()};
    }
    // Stores a current item with a formula, a remark and a pay day, so that tests can see whether
    // a change carries them over. The display order is the numeric code: 0002 gets 2.
    qint64 item(const BatchMember& m, const QString& code, double amount, const QString& month = QStringLiteral("202401"),
                const QString& precision = QStringLiteral("分"), bool gross = true, bool deduction = false)
    {
        PayItemRow r;
        r.membership = m.membership;
        r.staffNo = m.staffNo;
        r.code = code;
        r.name = QStringLiteral("项目") + code;
        r.amount = amount;
        r.month = month;
        r.setDate = QDate(2024, 1, 1);
        r.payDay = 10;
        r.gross = gross;
        r.deduction = deduction;
        r.formula = QStringLiteral("[0009]*1");
        r.remark = QStringLiteral("备注") + code;
        r.remarkNull = false;
        r.order = code.toInt();
        r.precision = precision;
        return AddCurrentPayItem(db(), r);
    }
    // Stores a structure whose name is its code plus 名, so JG2 is shown as "JG2 JG2名". Its lines
    // are numbered 10, 20, 30 in the given order, are all gross items, and have a Null precision
    // where none is given.
    qint64 structure(const QString& code, const std::vector<std::tuple<QString, double, QString>>& lines)
    {
        const qint64 id = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES (?, ?)", {code, code + QStringLiteral("名")});
        int order = 0;
        for (const auto& [item, amount, precision] : lines)
            db().exec("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 金额, 发放日期, 精度, 顺序, 应发项, 显示项) "
                      "VALUES (?, ?, ?, ?, 10, ?, ?, 1, 1)",
                      {id, item, QStringLiteral("项目") + item, amount, precision.isEmpty() ? QVariant() : QVariant(precision),
                       (++order) * 10});
        return id;
    }
    // The rows of the item in force in the month.
    std::vector<PayItemRow> inForce(const BatchMember& m, const QString& code, const QString& month)
    {
        std::vector<PayItemRow> out;
        // The item code is filtered here, so two rows of one item in the same month both come
        // back. That is how the tests notice a month counted twice.
        for (const PayItemRow& r : PayItemsInForce(db(), m.membership, month))
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    // Gives the item's row that has not been ended, whatever month it starts in; inForce asks
    // about one month instead.
    std::optional<PayItemRow> current(const BatchMember& m, const QString& code)
    {
        const auto rows = CurrentPayItemsOf(db(), {m.membership}, code);
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    }
    // Inserts of the employee's pay items fail from now on.
    void refuseInsertsOf(const QString& staffNo)
    {
        // The staff number is written into the SQL text because a trigger definition takes no
        // bound parameters. SQLite holds the refusal in the trigger body itself.
        if (db().engine() == SqlEngine::SQLite) {
            db().execBatch({QStringLiteral("CREATE TRIGGER refuse_item BEFORE INSERT ON 工资福利待遇 WHEN NEW.员工编号 = '%1' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(staffNo)});
            return;
        }
        // PostgreSQL triggers call a function, so the function has to exist before the trigger is
        // created.
        db().execBatch({QStringLiteral("CREATE FUNCTION refuse_item() RETURNS trigger AS $$ BEGIN IF NEW.员工编号 = '%1' THEN "
                                       "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql").arg(staffNo),
                        QStringLiteral("CREATE TRIGGER refuse_item BEFORE INSERT ON 工资福利待遇 FOR EACH ROW "
                                       "EXECUTE FUNCTION refuse_item()")});
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return static_cast<int>(db().scalar(sql, params).toLongLong());
    }
};

// ---- The amount by the conditions

struct AmountCase {
    const char* name;
    // Fills in the conditions and the facts of the member; what it leaves alone keeps its default.
    std::function<void(SingleItemAdjustment&, AdjustmentFacts&)> set;
    double present;
    // No value means that the conditions do not apply to the member, which differs from a computed
    // amount of 0.
    std::optional<double> expected;
};

TEST(SingleItemAmount, FollowsTheChosenBasis)
{
    // On the first day of a year, calendar years and full years differ most: a start on 2023-12-31
    // is one day ago but counts as 2024 - 2023 = 1 year, so 100 + 1 * 50 = 150.
    const QDate today(2024, 1, 1);
    // The amount is a base plus units times the unit amount, or plus a percentage of a reference.
    // Capped reference: 900 is cut to 800, and 5 + 80 = 85. Gross minimum: 2500 is raised to 3000,
    // and 10 percent is 300. Limits: 150 + 4 * 1 = 154 is cut to the upper 100 and then raised to
    // the lower 200, so the lower limit wins when the two conflict.
    const std::vector<AmountCase> cases = {
        {"seniority counts calendar years", [](auto& a, auto& f) { a.unitsBy = QStringLiteral("工龄"); a.perUnit = 50; f.workStart = QDate(2023, 12, 31); }, 100, 150},
        {"service years without a joining date", [](auto& a, auto&) { a.unitsBy = QStringLiteral("服务年限"); a.perUnit = 50; }, 100, std::nullopt},
        {"grade 无 matches no grade", [](auto& a, auto& f) { a.unitsBy = QStringLiteral("无"); a.perUnit = 30; f.gradeNull = true; }, 100, 130},
        {"empty entry does not match no grade", [](auto& a, auto& f) { a.unitsBy = QString(); a.perUnit = 30; f.gradeNull = true; }, 100, std::nullopt},
        {"empty entry matches an empty grade", [](auto& a, auto& f) { a.unitsBy = QString(); a.perUnit = 30; f.gradeNull = false; }, 100, 130},
        {"another grade", [](auto& a, auto& f) { a.unitsBy = QStringLiteral("中级"); a.perUnit = 30; f.gradeNull = false; f.skillGrade = QStringLiteral("高级"); }, 100, std::nullopt},
        {"fixed base", [](auto& a, auto& f) { a.unitsBy = QStringLiteral("工龄"); a.perUnit = 10; a.fixedBase = true; a.baseAmount = 1000; f.workStart = QDate(2014, 6, 1); }, 100, 1100},
        {"gross raised to the minimum", [](auto& a, auto& f) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("应发工资额"); a.percent = 10; a.raiseToMinimum = true; a.minimum = 3000; f.gross = 2500; }, 0, 300},
        {"gross without the minimum", [](auto& a, auto& f) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("应发工资额"); a.percent = 10; a.minimum = 3000; f.gross = 2500; }, 0, 250},
        {"capped reference", [](auto& a, auto& f) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("0002 岗位"); a.percent = 10; a.capAtMaximum = true; a.maximum = 800; f.referenceItem = 900; }, 5, 85},
        {"no last year's average gives the base", [](auto& a, auto&) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("上年度月平均工资"); a.percent = 10; }, 42, 42},
        {"lower limit applied last", [](auto& a, auto& f) { a.unitsBy = QStringLiteral("工龄"); a.perUnit = 1; a.upper = 100; a.lower = 200; f.workStart = QDate(2020, 1, 1); }, 150, 200},
        {"fixed sum ignores base and limits", [](auto& a, auto& f) { a.basis = AdjustBasis::FixedSum; a.fixedSum = 50; a.fixedBase = true; a.baseAmount = 9999; a.upper = 10; f.presentAgain = 100; }, 100, 150},
        {"元 rounds 2.5 up", [](auto& a, auto&) { a.basis = AdjustBasis::FixedSum; a.fixedSum = 2.5; a.precision = QStringLiteral("元"); }, 0, 3},
        {"元 rounds 2.4 down", [](auto& a, auto&) { a.basis = AdjustBasis::FixedSum; a.fixedSum = 2.4; a.precision = QStringLiteral("元"); }, 0, 2},
        {"角 keeps one decimal", [](auto& a, auto&) { a.basis = AdjustBasis::FixedSum; a.fixedSum = 123.456; a.precision = QStringLiteral("角"); }, 0, 123.5},
    };
    for (const AmountCase& c : cases) {
        SingleItemAdjustment a;
        AdjustmentFacts f;
        c.set(a, f);
        // Fixed sum cases also need their starting amount in presentAgain. It is copied from
        // present where a case left it at zero, so both inputs name the same amount.
        if (a.basis == AdjustBasis::FixedSum && f.presentAgain == 0)
            f.presentAgain = c.present;
        const auto got = ComputeAdjustedAmount(a, c.present, f, today);
        // Stops at the first case where one side has a value and the other has none, before the
        // amounts are dereferenced.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.name;
        }
    }
}

TEST(SingleItemAmount, ChecksOfTheBasisInOrder)
{
    // The checks stop at the first complaint. With a minimum of 5 over a maximum of 3, the limits
    // are reported when the cap is on; without it they are passed over and the missing percentage
    // is reported. In the last case an empty unit entry counts as chosen and passes, unlike one
    // that was never set.
    const std::vector<std::pair<std::function<void(SingleItemAdjustment&)>, QString>> cases = {
        {[](auto&) {}, QStringLiteral("请选择是否按工龄或服务年限等调整")},
        {[](auto& a) { a.basis = AdjustBasis::Percentage; }, QStringLiteral("请选择计算的项目")},
        {[](auto& a) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("最低标准"); }, QStringLiteral("请输入最低标准")},
        {[](auto& a) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("最高标准"); a.minimum = 1; }, QStringLiteral("请输入最高标准")},
        {[](auto& a) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("应发工资额"); a.minimum = 5; a.maximum = 3; a.capAtMaximum = true; }, QStringLiteral("最低标准不能大于最高标准")},
        {[](auto& a) { a.basis = AdjustBasis::Percentage; a.reference = QStringLiteral("应发工资额"); a.minimum = 5; a.maximum = 3; }, QStringLiteral("您没有输入调整的比例值")},
        {[](auto& a) { a.basis = AdjustBasis::FixedSum; }, QStringLiteral("请输入增减金额")},
        {[](auto& a) { a.unitsBy = QString(); }, QString()},
    };
    for (const auto& [set, message] : cases) {
        SingleItemAdjustment a;
        set(a);
        EXPECT_EQ(CheckConditionalAdjustment(a).value_or(QString()), message);
    }
    // Six digits are not enough: the last two must name a real month, which 99 and 13 do not.
    EXPECT_FALSE(ValidStartMonth("999999"));
    EXPECT_FALSE(ValidStartMonth("202413"));
    EXPECT_TRUE(ValidStartMonth("202406"));
}

// ---- The run

TEST_F(BatchPayTest, ChangeWithHistoryLeavesNoMonthWithoutOrTwice)
{
    // month of the change, month before it, month from it
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"202407", "202406", "202407"},  // later than the current month
        {"202403", "202402", "202403"},  // earlier than the current month
    };
    for (const auto& [month, before, from] : cases) {
        // Each round takes a new membership of the same employee. Rows are read by membership, so
        // the rounds do not mix.
        const BatchMember m = member("E1");
        item(m, "0001", 1000);
        SingleItemAdjustment a;
        a.itemCode = "0001";
        a.direct = true;
        a.directAmount = 1234.5;
        a.month = month;
        const BatchOutcome out = RunSingleItemAdjustment(db(), {m}, a, kToday);
        EXPECT_EQ(out.changed, 1) << month.toStdString();
        // The current month is checked as well: it still has the old amount when the change starts
        // in 202407 and already has the new one when it starts in 202403.
        for (const QString& mm : {before, from, QStringLiteral("202405")}) {
            const auto rows = inForce(m, "0001", mm);
            ASSERT_EQ(rows.size(), 1u) << month.toStdString() << " in " << mm.toStdString();
            // Months are texts of the form yyyyMM, so comparing them as text gives their order in
            // time.
            EXPECT_DOUBLE_EQ(rows[0].amount, mm >= from ? 1234.5 : 1000);
        }
        // The new row takes its start month and setting date from the run, but formula, remark and
        // pay day must be copied from the row it replaces.
        const PayItemRow now = *current(m, "0001");
        EXPECT_EQ(now.month, month);
        EXPECT_EQ(now.setDate, kToday);
        EXPECT_EQ(now.formula, "[0009]*1");
        EXPECT_EQ(now.remark, QStringLiteral("备注0001"));
        EXPECT_EQ(now.payDay, 10);
        db().exec("DELETE FROM 工资福利待遇");
    }
}

TEST_F(BatchPayTest, SkipsAndNamesWhomItCannotChange)
{
    const BatchMember e1 = member("E1"), e2 = member("E2"), e3 = member("E3");
    item(e1, "0001", 1000);
    item(e2, "0002", 1000);
    // This item starts in 202408, after the month of the change, so ending it in 202406 would end
    // it before it began. The member is skipped.
    item(e3, "0001", 1000, "202408");
    SingleItemAdjustment a;
    a.itemCode = "0001";
    a.direct = true;
    // Zero is a valid direct amount, not a missing entry: E1 counts as changed and ends up with 0.
    a.directAmount = 0;
    a.month = "202406";
    const BatchOutcome out = RunSingleItemAdjustment(db(), {e1, e2, e3}, a, kToday);
    EXPECT_EQ(out.changed, 1);
    // Skipped members come in the order of the list, each text opening with staff number and name.
    // The size is asserted before the entries are read.
    ASSERT_EQ(out.skipped.size(), 2);
    EXPECT_TRUE(out.skipped[0].startsWith(QStringLiteral("E2 李四"))) << out.skipped[0].toStdString();
    EXPECT_TRUE(out.skipped[1].startsWith(QStringLiteral("E3 王五"))) << out.skipped[1].toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇 WHERE 对应ID = ?", {e2.membership}), 1);
    EXPECT_DOUBLE_EQ(current(e1, "0001")->amount, 0);
    EXPECT_DOUBLE_EQ(current(e3, "0001")->amount, 1000);
}

TEST_F(BatchPayTest, CorrectionInPlaceChangesTheAmountOnly)
{
    const BatchMember e1 = member("E1");
    const qint64 id = item(e1, "0001", 1000);
    db().exec("UPDATE 员工档案 SET 参加工作日期 = '2014-03-01' WHERE 工号 = 'E1'");
    SingleItemAdjustment a;
    a.itemCode = "0001";
    // Without history the stored row is updated and no second one is added, so the amount changes
    // for past months too. The start month 202406 given below is not written to the row.
    a.keepHistory = false;
    a.unitsBy = QStringLiteral("工龄");
    a.perUnit = 10;
    a.month = "202406";
    EXPECT_EQ(RunSingleItemAdjustment(db(), {e1}, a, kToday).changed, 1);
    const PayItemRow r = *PayItemById(db(), id);
    // Seniority is 2024 - 2014 = 10 calendar years at 10 each, added to the present 1000.
    EXPECT_DOUBLE_EQ(r.amount, 1100);
    EXPECT_EQ(r.month, "202401");
    EXPECT_EQ(r.setDate, QDate(2024, 1, 1));
    EXPECT_FALSE(r.endDate.isValid());
}

TEST_F(BatchPayTest, PercentageOfGrossAndOfAnotherItem)
{
    const BatchMember e1 = member("E1");
    item(e1, "0001", 1000);
    item(e1, "0002", 3000);
    item(e1, "0003", 500, "202401", "分", true, true);  // a gross deduction
    item(e1, "0004", 9999, "202401", "分", false);     // not gross
    SingleItemAdjustment a;
    a.itemCode = "0001";
    a.keepHistory = false;
    a.basis = AdjustBasis::Percentage;
    a.reference = QStringLiteral("应发工资额");
    a.percent = 10;
    a.month = "202406";
    RunSingleItemAdjustment(db(), {e1}, a, kToday);
    // Gross is 1000 + 3000 - 500 = 3500: deductions are subtracted and the non-gross 0004 is left
    // out. 10 percent of it, 350, is added to the present amount.
    EXPECT_DOUBLE_EQ(current(e1, "0001")->amount, 1000 + 350);
    // The reference is matched by the code before the blank, as the stored name is 项目0002 and not
    // 岗位. The second run starts from the 1350 left by the first: 1350 + 300.
    a.reference = QStringLiteral("0002 岗位");
    RunSingleItemAdjustment(db(), {e1}, a, kToday);
    EXPECT_DOUBLE_EQ(current(e1, "0001")->amount, 1350 + 300);
}

TEST_F(BatchPayTest, AFailureWritesNothingAndNamesTheMember)
{
    const BatchMember e1 = member("E1"), e2 = member("E2");
    item(e1, "0001", 1000);
    item(e2, "0001", 1000);
    // E1 stands first in the list and could be changed, so a row left changed for E1 would show
    // that the run was not undone as a whole.
    refuseInsertsOf("E2");
    SingleItemAdjustment a;
    a.itemCode = "0001";
    a.direct = true;
    a.directAmount = 5;
    a.month = "202406";
    const QString failure = messageOf([&] { RunSingleItemAdjustment(db(), {e1, e2}, a, kToday); });
    EXPECT_TRUE(failure.contains(QStringLiteral("E2 李四"))) << failure.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 工资福利待遇"), 2);
    EXPECT_DOUBLE_EQ(current(e1, "0001")->amount, 1000);
    // One row in the start month shows that neither the ending of the old row nor the new row of
    // E1 was kept.
    EXPECT_EQ(inForce(e1, "0001", "202406").size(), 1u);
}

TEST_F(BatchPayTest, ManyMembersTakeAsManyStatementsAsOneAndARowChangedTwiceNamesItsMember)
{
    const BatchMember solo = member("E1");
    std::vector<BatchMember> many;
    // Padding to two digits gives M00 to M39, so the M07 searched for below can match one member
    // only.
    for (int i = 0; i < 40; ++i)
        many.push_back(member(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'))));
    for (const BatchMember& m : many)
        for (const char* code : {"0001", "0002"})
            item(m, code, 1000);
    for (const char* code : {"0001", "0002"})
        item(solo, code, 1000);
    for (const bool history : {true, false}) {
        SCOPED_TRACE(history);
        SingleItemAdjustment a;
        // Each mode works on its own item, so the second pass starts from untouched rows with
        // 1000.
        a.itemCode = history ? "0001" : "0002";
        a.keepHistory = history;
        a.direct = true;
        a.directAmount = 5;
        a.month = "202406";
        // Returns the number of statements a run needed. Comparing 40 members with one fails as
        // soon as a run reads or writes member by member.
        auto statements = [&](const std::vector<BatchMember>& members) {
            const qint64 before = db().statementCount();
            EXPECT_EQ(RunSingleItemAdjustment(db(), members, a, kToday).changed, int(members.size()));
            return db().statementCount() - before;
        };
        EXPECT_EQ(statements(many), statements({solo}));
        for (const BatchMember& m : many) {
            EXPECT_DOUBLE_EQ(current(m, a.itemCode)->amount, 5);
            // With history, the month before the change still shows 1000 from the ended row. An
            // update in place shows 5 there too, because there is only the one row.
            EXPECT_EQ(inForce(m, a.itemCode, "202405").front().amount, history ? 1000 : 5);
        }
        // The same member twice: his row is no longer current for the second change.
        const QString failure = messageOf([&] { RunSingleItemAdjustment(db(), {many[3], many[7], many[7]}, a, kToday); });
        EXPECT_TRUE(failure.contains(QStringLiteral("M07"))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(kPayItemChangedMessage)) << failure.toStdString();
    }
}

// A run over members listed before another workstation changed one of them (another structure, another
// employee on the membership, an end) writes nothing and names him, whichever run it is.
TEST_F(BatchPayTest, AListReadBeforeAnotherWorkstationsChangeWritesNothingAndNamesTheMember)
{
    const qint64 s = structure("JG2", {{"0001", 200, "分"}});
    // One adjustment serves every round, since the run is expected to stop before writing
    // anything.
    SingleItemAdjustment a;
    a.itemCode = "0001";
    a.direct = true;
    a.directAmount = 5;
    a.month = "202406";
    struct Run {
        const char* name;
        std::function<void(const std::vector<BatchMember>&)> action;
        bool byStructure;  // the uniform set-up skips a member given a structure meanwhile
    };
    const Run runs[] = {
        {"one item adjusted", [&](const auto& listed) { RunSingleItemAdjustment(db(), listed, a, kToday); }, true},
        {"daily wage", [&](const auto& listed) { RunDailyWage(db(), listed, QStringLiteral("应发工资/30"), {}); }, true},
        {"structure adopted", [&](const auto& listed) { AdoptStructure(db(), listed, s, "JG2 JG2名", true, "202406", kToday); }, true},
        {"uniform set-up", [&](const auto& listed) { UniformSetup(db(), listed, s, "JG2 JG2名", "202406", kToday); }, false},
    };
    struct Change {
        const char* name;
        QString sql;  // binds `value`, then the membership
        QVariant value;
    };
    const std::vector<Change> changes{
        {"another structure", "UPDATE 工资单类型对应员工 SET 工资结构 = ? WHERE 对应ID = ?", QStringLiteral("JG9 其他")},
        {"another employee", "UPDATE 工资单类型对应员工 SET 员工编号 = ? WHERE 对应ID = ?", QStringLiteral("E3")},
        // A move ends the membership and pays him by a new one at the other post.
        {"ended", "UPDATE 工资单类型对应员工 SET 终止日期 = ? WHERE 对应ID = ?", QDate(2024, 5, 31)},
    };
    int n = 0;
    for (const Run& run : runs)
        for (const auto& [change, sql, value] : changes) {
            // For the uniform set-up a structure given meanwhile leads to a skip and not to a
            // failure, so the two do not belong together here.
            if (!run.byStructure && QString::fromUtf8(change) == "another structure")
                continue;
            SCOPED_TRACE(std::string(run.name) + ", " + change);
            // The running number gives each combination its own two employees, so rows left by
            // earlier rounds cannot affect it.
            employee(QStringLiteral("K%1").arg(n), QStringLiteral("留%1").arg(n));
            employee(QStringLiteral("C%1").arg(n), QStringLiteral("改%1").arg(n));
            // The uniform set-up is meant for members without a structure, so its two are listed
            // with none; the other runs list them under JG1.
            const QString listedStructure = run.byStructure ? QStringLiteral("JG1 标准") : QString();
            const BatchMember kept = member(QStringLiteral("K%1").arg(n), "P1", listedStructure);
            const BatchMember moved = member(QStringLiteral("C%1").arg(n), "P1", listedStructure);
            ++n;
            item(kept, "0001", 1000);
            item(moved, "0001", 1000);
            // The change comes after both snapshots were taken, which makes the list out of date
            // for one of the two members.
            db().exec(sql, {value, moved.membership});
            const qint64 before = IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资福利待遇"));
            // Only the changed member is named. For the uniform set-up this also shows that the
            // list is compared first: both members already have item 0001, which would otherwise
            // just skip them.
            EXPECT_EQ(messageOf([&] { run.action({kept, moved}); }),
                      ListedRowsChangedMessage(kBatchMembersChangedHead, {moved.staffNo + u' ' + moved.name}));
            EXPECT_EQ(IntegerOf(db().scalar("SELECT COUNT(*) FROM 工资福利待遇")), before);
            EXPECT_EQ(current(kept, "0001")->amount, 1000);
        }
}

// ---- Daily wage

struct TokenCase {
    const char* name;
    QString formula;
    std::optional<double> expected;  // nullopt: refused
};

TEST(DailyWageFormulaTokens, LongestNameAndAmountsIntoTokens)
{
    // Names, codes and amounts run in parallel and must keep the same order. Index 0 is the gross,
    // which has no item code, and index 4 is 补贴 with -50.
    const QStringList names{QStringLiteral("应发工资"), QStringLiteral("工资"), QStringLiteral("基本工资"), QStringLiteral("基本工资2"),
                            QStringLiteral("补贴")};
    const QStringList codes{QString(), "0001", "0002", "0003", "0004"};
    const std::vector<double> amounts{5000, 10, 3000, 7, -50};
    // At each place the longest name wins: 基本工资+工资 is 3000 + 10, and 基本工资2*2 is 7 * 2, not 基本工资
    // followed by a digit. Amounts go in as whole values, so 100-补贴 is 100 - (-50) = 150 and no
    // double minus has to be parsed.
    const std::vector<TokenCase> cases = {
        {"a name inside a longer name", QStringLiteral("基本工资+工资"), 3010},
        {"the gross before a shorter name", QStringLiteral("应发工资/10"), 500},
        {"one name twice", QStringLiteral("基本工资+基本工资"), 6000},
        {"a negative amount after an operator", QStringLiteral("100-补贴"), 150},
        {"a negative amount times", QStringLiteral("2*补贴"), -100},
        {"a name with digits", QStringLiteral("基本工资2*2"), 14},
        {"blanks and parentheses", QStringLiteral(" ( 基本工资 + 工资 ) / 2 "), 1505},
        {"numbers only", QStringLiteral("21.75*8"), 174},
        {"an empty formula", QString(), 0},
        {"an unknown name", QStringLiteral("奖金*2"), std::nullopt},
        {"a dangling operator", QStringLiteral("基本工资*"), std::nullopt},
    };
    for (const TokenCase& c : cases) {
        const DailyWageFormula f(c.formula, names, codes);
        // Starts at -1 so that the empty formula passes only if the evaluation really writes its
        // 0.
        double value = -1;
        FormulaError error;
        // A formula can be refused while it is parsed or while it is evaluated. Both count, and
        // one that did not parse is not evaluated.
        const bool ok = f.ok() && f.Evaluate(amounts, value, error);
        ASSERT_EQ(ok, c.expected.has_value()) << c.name;
        if (ok) {
            EXPECT_DOUBLE_EQ(value, *c.expected) << c.name;
        }
    }
    const DailyWageFormula unknown(QStringLiteral("基本工资+奖金"), names, codes);
    EXPECT_TRUE(unknown.error().message.contains(QStringLiteral("奖金")));
    // Positions count from 1: the four characters of 基本工资 and the plus sign take 1 to 5, so 奖金
    // starts at 6.
    EXPECT_EQ(unknown.error().position, 6);
}

TEST_F(BatchPayTest, DailyWageStoredUnroundedAndFailuresNamed)
{
    const qint64 s = structure("JG1", {{"0001", 3000, ""}, {"0002", 500, ""}});
    // The structure lines tie the names in a formula to item codes, here 项目0001 to 0001. The
    // amounts come from each member's own items and not from the structure.
    const auto lines = CurrentStructureLines(db(), s);
    const BatchMember e1 = member("E1"), e2 = member("E2");
    item(e1, "0001", 3000);
    item(e1, "0002", 500);
    item(e2, "0001", 2000);
    item(e2, "0002", 0);
    // A wage stored beforehand makes it visible that a skipped member keeps the old value and is
    // not set to zero.
    db().exec("UPDATE 工资单类型对应员工 SET 日工资 = 77 WHERE 对应ID = ?", {e2.membership});
    // For E1 this is (3000 + 3500) / 500 = 13, with the gross as the sum of both items. E2 would
    // divide by 0, so that member is skipped and the others go on.
    const BatchOutcome out = RunDailyWage(db(), {e1, e2}, QStringLiteral("(项目0001+应发工资)/项目0002"), lines);
    EXPECT_EQ(out.changed, 1);
    ASSERT_EQ(out.skipped.size(), 1);
    EXPECT_TRUE(out.skipped[0].startsWith(QStringLiteral("E2 李四")));
    EXPECT_NEAR(db().scalar("SELECT 日工资 FROM 工资单类型对应员工 WHERE 对应ID = ?", {e1.membership}).toDouble(), 13, 1e-9);
    EXPECT_DOUBLE_EQ(db().scalar("SELECT 日工资 FROM 工资单类型对应员工 WHERE 对应ID = ?", {e2.membership}).toDouble(), 77);
    // An unknown name is an error of the formula and not of one member, so the whole run is
    // refused with a message.
    EXPECT_FALSE(messageOf([&] { RunDailyWage(db(), {e1}, QStringLiteral("加班费*2"), lines); }).isEmpty());

    RunDailyWage(db(), {e1}, QStringLiteral("项目0001/21.75"), lines);
    // 3000 / 21.75 is stored with its decimals. Rounding to 分 would give 137.93 and miss the
    // tolerance.
    EXPECT_NEAR(db().scalar("SELECT 日工资 FROM 工资单类型对应员工 WHERE 对应ID = ?", {e1.membership}).toDouble(), 137.931, 1e-3);

    // The third argument is the formula as it stood before, the fourth the new one. The second
    // call passes the text just stored and clears it, which is stored as Null.
    SaveDailyWageFormula(db(), s, QString(), QStringLiteral("应发工资/21.75"));
    EXPECT_EQ(ReadDailyWageFormula(db(), s), QStringLiteral("应发工资/21.75"));
    SaveDailyWageFormula(db(), s, QStringLiteral("应发工资/21.75"), QString());
    EXPECT_TRUE(db().scalar("SELECT 日工资计算公式 FROM 工资结构 WHERE ID = ?", {s}).isNull());
}

TEST_F(BatchPayTest, DailyWagesForManyTakeAsManyStatementsAsForOneAndAGoneRowNamesItsMember)
{
    const qint64 s = structure("JG1", {{"0001", 3000, ""}});
    const auto lines = CurrentStructureLines(db(), s);
    std::vector<BatchMember> many;
    for (int i = 0; i < 30; ++i) {
        many.push_back(member(QStringLiteral("W%1").arg(i)));
        // The amounts differ by member, so a wage written to the wrong row in a joint update would
        // show up below.
        item(many.back(), "0001", 1000 + i);
    }
    auto statements = [&](const std::vector<BatchMember>& list) {
        const qint64 before = db().statementCount();
        EXPECT_EQ(RunDailyWage(db(), list, QStringLiteral("项目0001/20"), lines).changed, int(list.size()));
        return db().statementCount() - before;
    };
    EXPECT_EQ(statements(many), statements({many[0]}));
    for (int i = 0; i < 30; ++i)
        EXPECT_NEAR(db().scalar("SELECT 日工资 FROM 工资单类型对应员工 WHERE 对应ID = ?", {many[size_t(i)].membership}).toDouble(),
                    (1000 + i) / 20.0, 1e-9);
    db().exec("DELETE FROM 工资单类型对应员工 WHERE 对应ID = ?", {many[4].membership});
    // All wages are reset first. A sum of 0 after the failed run then proves that none of the
    // remaining 29 members got a new wage.
    db().exec("UPDATE 工资单类型对应员工 SET 日工资 = 0");
    const QString failure = messageOf([&] { RunDailyWage(db(), many, QStringLiteral("项目0001/20"), lines); });
    EXPECT_TRUE(failure.contains(QStringLiteral("W4")) && failure.contains(QStringLiteral("该员工的工资单类型对应记录已不存在")))
        << failure.toStdString();
    EXPECT_EQ(db().scalar("SELECT SUM(日工资) FROM 工资单类型对应员工").toDouble(), 0);
}

// ---- Adopting a structure

TEST_F(BatchPayTest, AdoptKeepsOrReplacesItems)
{
    // Old items 0001..0003; the new structure holds 0002 (same settings), 0003 (another precision), 0004.
    const qint64 s = structure("JG2", {{"0002", 200, "分"}, {"0003", 300, "元"}, {"0004", 400, ""}});
    // With keep, amounts the member already has survive and only items whose settings differ get a
    // new row. Without it, every item is ended and set up again with the structure's amounts.
    for (const bool keep : {true, false}) {
        const BatchMember m = member(keep ? "E1" : "E2");
        item(m, "0001", 1000);
        const qint64 id2 = item(m, "0002", 2000);
        item(m, "0003", 3000);
        // Bring 0002 in line with its structure line so that keep mode leaves it alone.
        db().exec("UPDATE 工资福利待遇 SET 公式 = NULL, 显示项 = 1, 顺序 = 10 WHERE ID = ?", {id2});
        const BatchOutcome out = AdoptStructure(db(), {m}, s, QStringLiteral("JG2 JG2名"), keep, "202406", kToday);
        EXPECT_EQ(out.changed, 1);
        EXPECT_EQ(db().scalar("SELECT 工资结构 FROM 工资单类型对应员工 WHERE 对应ID = ?", {m.membership}).toString(),
                  QStringLiteral("JG2 JG2名"));
        // An item the new structure does not hold is ended in both modes. It still counts for
        // 202405 and no longer from 202406.
        EXPECT_FALSE(current(m, "0001")) << keep;
        EXPECT_EQ(inForce(m, "0001", "202405").size(), 1u);
        EXPECT_TRUE(inForce(m, "0001", "202406").empty());
        const PayItemRow i2 = *current(m, "0002");
        const PayItemRow i3 = *current(m, "0003");
        const PayItemRow i4 = *current(m, "0004");
        EXPECT_DOUBLE_EQ(i2.amount, keep ? 2000 : 200);
        // In keep mode it must be the very same row; an equal amount in a new row would not be
        // enough.
        EXPECT_EQ(i2.id == id2, keep);
        // The precision differs, so 0003 gets a new row from 202406 in both modes. Keep mode
        // carries the old 3000 into it, while the other mode takes 300 from the structure.
        EXPECT_DOUBLE_EQ(i3.amount, keep ? 3000 : 300);
        EXPECT_EQ(i3.precision, QStringLiteral("元"));
        EXPECT_EQ(i3.month, "202406");
        EXPECT_DOUBLE_EQ(i4.amount, 400);
        // The structure line has no precision; the item then gets 分.
        EXPECT_EQ(i4.precision, QStringLiteral("分"));
        EXPECT_TRUE(i4.formula.isEmpty());
        for (const QString code : {"0002", "0003"}) {
            EXPECT_EQ(inForce(m, code, "202405").size(), 1u);
            EXPECT_EQ(inForce(m, code, "202406").size(), 1u);
        }
    }
    const qint64 empty = db().insert("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('JG3', '空')");
    // Adopting a structure without lines would end all items and set up none, so it is refused
    // with an error.
    EXPECT_EQ(messageOf([&] { AdoptStructure(db(), {member("E3")}, empty, "JG3 空", true, "202406", kToday); }),
              QStringLiteral("出现新工资结构未设置任何工资项目的错误，请向有关人员咨询"));
}

// Adopting a structure never ends a row before the day it was set: a row set later in the start month
// ends that day (in force for the same months), one set after the start month leaves its member alone.
TEST_F(BatchPayTest, AdoptionEndsNoRowBeforeItWasSet)
{
    const qint64 s = structure("JG2", {{"0002", 200, "分"}});
    struct Case {
        QDate set;
        const char* start;
        QDate end;  // null: the member is skipped
    };
    // The end is the later of the first day of the start month and the day the row was set. Set on
    // 10 May with start 202405, it is 10 May, not 1 May; with start 202406 it is 1 June. With
    // start 202404 the row was set after that month, so no end fits.
    const std::vector<Case> cases = {
        {QDate(2024, 1, 1), "202405", QDate(2024, 5, 1)},
        {QDate(2024, 5, 10), "202405", QDate(2024, 5, 10)},
        {QDate(2024, 5, 10), "202406", QDate(2024, 6, 1)},
        {QDate(2024, 5, 10), "202404", QDate()},
    };
    for (const bool keep : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(keep).arg(c.set.toString(Qt::ISODate), c.start).toStdString());
            const BatchMember m = member("E1");
            const qint64 old = item(m, "0001", 1000);
            // Only the setting date is moved. The row's start month stays 202401, so it remains in
            // force for the month before each start.
            db().exec("UPDATE 工资福利待遇 SET 设置日期 = ? WHERE ID = ?", {c.set, old});
            const BatchOutcome out = AdoptStructure(db(), {m}, s, QStringLiteral("JG2 JG2名"), keep, c.start, kToday);
            const QVariant end = db().scalar("SELECT 终止日期 FROM 工资福利待遇 WHERE ID = ?", {old});
            if (c.end.isNull()) {
                EXPECT_EQ(out.changed, 0);
                // The date in the text is written out because the one case that skips sets the row
                // on 10 May.
                EXPECT_EQ(out.skipped, QStringList{QStringLiteral("E1 张三：工资项目[0001]的当前记录于2024-05-10设置，晚于新标准执行年月，不能在设置之前结束")});
                EXPECT_TRUE(end.isNull()) << "nothing written";
                // The structure's own item is missing too, so the skipped member was not left half
                // converted.
                EXPECT_FALSE(current(m, "0002"));
            } else {
                EXPECT_EQ(out.changed, 1);
                EXPECT_EQ(DateOf(end), c.end);
                const QString before = PayMonth::FromText(c.start)->first.addMonths(-1).toString(QStringLiteral("yyyyMM"));
                EXPECT_EQ(inForce(m, "0001", before).size(), 1u) << "in force up to the month before";
                EXPECT_TRUE(inForce(m, "0001", c.start).empty());
                EXPECT_EQ(inForce(m, "0002", c.start).size(), 1u);
            }
            // Items and roster rows are both removed, as the next case puts the same employee on
            // the roster again.
            db().exec("DELETE FROM 工资福利待遇");
            db().exec("DELETE FROM 工资单类型对应员工");
        }
    }
}

TEST_F(BatchPayTest, AdoptingForManyTakesAsManyStatementsAsForOneAndAGoneRowNamesItsMember)
{
    const qint64 s = structure("JG2", {{"0002", 200, "分"}, {"0003", 300, "元"}});
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const QString prefix = keep ? QStringLiteral("K") : QStringLiteral("R");
        auto members = [&](int n) {
            std::vector<BatchMember> out;
            for (int i = 0; i < n; ++i) {
                // The list size goes into the staff number, so the three lists do not overlap: 30
                // members give K3000 to K3029, one gives K100 and three give K300 to K302.
                out.push_back(member(prefix + QString::number(out.size() + n * 100)));
                item(out.back(), "0001", 1000);
                // This item differs from its structure line in precision, so keep mode also has
                // rows to end and insert and its statement count says something.
                item(out.back(), "0003", 3000);
            }
            return out;
        };
        auto statements = [&](const std::vector<BatchMember>& list) {
            const qint64 before = db().statementCount();
            EXPECT_EQ(AdoptStructure(db(), list, s, QStringLiteral("JG2 JG2名"), keep, "202406", kToday).changed, int(list.size()));
            return db().statementCount() - before;
        };
        const std::vector<BatchMember> many = members(30);
        // Holds in both modes, although each of the 30 members has one item ended, one replaced
        // and one added.
        EXPECT_EQ(statements(many), statements(members(1)));
        for (const BatchMember& m : many) {
            EXPECT_FALSE(current(m, "0001"));
            EXPECT_DOUBLE_EQ(current(m, "0002")->amount, 200);
            EXPECT_DOUBLE_EQ(current(m, "0003")->amount, keep ? 3000 : 300);
            EXPECT_EQ(db().scalar("SELECT 工资结构 FROM 工资单类型对应员工 WHERE 对应ID = ?", {m.membership}).toString(),
                      QStringLiteral("JG2 JG2名"));
        }
        // A member whose roster row is gone fails by name, and nothing is written.
        std::vector<BatchMember> later = members(3);
        // The middle member of three is removed, so the failure comes with members both before and
        // after it.
        db().exec("DELETE FROM 工资单类型对应员工 WHERE 对应ID = ?", {later[1].membership});
        const QString failure = messageOf([&] { AdoptStructure(db(), later, s, QStringLiteral("JG2 JG2名"), keep, "202406", kToday); });
        EXPECT_TRUE(failure.contains(later[1].staffNo) && failure.contains(QStringLiteral("该员工的工资单类型对应记录已不存在")))
            << failure.toStdString();
        EXPECT_TRUE(current(later[0], "0001"));
    }
}

// ---- Uniform set-up

TEST_F(BatchPayTest, UniformSetupSkipsMembersWithItemsOrAStructure)
{
    const qint64 s = structure("JG1", {{"0001", 1000, ""}, {"0002", 200, "元"}});
    const BatchMember e1 = member("E1", "P1", QString()), e2 = member("E2", "P1", QString()), e3 = member("E3", "P2", QString());
    item(e2, "0002", 50);
    // The snapshot of E3 still says no structure. The run has to find JG9 in the stored row and
    // skip this member.
    db().exec("UPDATE 工资单类型对应员工 SET 工资结构 = 'JG9 其他' WHERE 对应ID = ?", {e3.membership});
    // The month must be six digits, and it is checked before anything is written: E1 is set up
    // without trouble further down.
    EXPECT_EQ(messageOf([&] { UniformSetup(db(), {e1}, s, "JG1 JG1名", "2024-6", kToday); }), QStringLiteral("开始执行年月非法"));
    EXPECT_EQ(UniformSetup(db(), {}, s, "JG1 JG1名", "202406", kToday).changed, 0);

    const BatchOutcome out = UniformSetup(db(), {e1, e2, e3}, s, "JG1 JG1名", "202406", kToday);
    EXPECT_EQ(out.changed, 1);
    ASSERT_EQ(out.skipped.size(), 2);
    // E2 already has 0002, so the member is skipped with that code in the text and does not get
    // 0001 either.
    EXPECT_TRUE(out.skipped[0].contains(QStringLiteral("0002")));
    const auto rows = CurrentPayItems(db(), e1.membership);
    ASSERT_EQ(rows.size(), 2u);
    // The structure lines are numbered 10 and 20, but the items of the member are numbered anew
    // from 1.
    EXPECT_EQ(rows[0].order, 1);
    EXPECT_EQ(rows[1].order, 2);
    EXPECT_EQ(rows[1].precision, QStringLiteral("元"));
    EXPECT_EQ(rows[0].month, "202406");
    EXPECT_EQ(db().scalar("SELECT 工资结构 FROM 工资单类型对应员工 WHERE 对应ID = ?", {e1.membership}).toString(), "JG1 JG1名");
    EXPECT_EQ(CurrentPayItems(db(), e2.membership).size(), 1u);
    // A second set-up of the same member finds his structure and writes nothing.
    EXPECT_EQ(UniformSetup(db(), {e1}, s, "JG1 JG1名", "202406", kToday).changed, 0);
}

TEST_F(BatchPayTest, UniformSetupForManyTakesAsManyStatementsAsForOneAndAMemberListedTwiceFails)
{
    const qint64 s = structure("JG1", {{"0001", 1000, ""}, {"0002", 200, "元"}});
    std::vector<BatchMember> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(member(QStringLiteral("U%1").arg(i), "P1", QString()));
    const BatchMember solo = member("E1", "P1", QString());
    auto statements = [&](const std::vector<BatchMember>& list) {
        const qint64 before = db().statementCount();
        EXPECT_EQ(UniformSetup(db(), list, s, "JG1 JG1名", "202406", kToday).changed, int(list.size()));
        return db().statementCount() - before;
    };
    // Each member gets two items and a structure name, yet the number of statements must not
    // depend on how many members are listed.
    EXPECT_EQ(statements(many), statements({solo}));
    for (const BatchMember& m : many) {
        const auto rows = CurrentPayItems(db(), m.membership);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].order, 2);
        EXPECT_EQ(db().scalar("SELECT 工资结构 FROM 工资单类型对应员工 WHERE 对应ID = ?", {m.membership}).toString(), "JG1 JG1名");
    }
    const BatchMember twice = member("E2", "P1", QString());
    // Neither entry has items when the run starts, so both pass as free. The repeat shows only
    // when 0001 would become current twice, and then the whole run fails and even the first
    // entry's items are gone.
    const QString failure = messageOf([&] { UniformSetup(db(), {twice, twice}, s, "JG1 JG1名", "202406", kToday); });
    EXPECT_TRUE(failure.contains(QStringLiteral("E2")) && failure.contains(QStringLiteral("工资项目[0001]已有当前记录")))
        << failure.toStdString();
    EXPECT_TRUE(CurrentPayItems(db(), twice.membership).empty());
}

TEST(UniformSetupList, NoStructureAndSelectedPostAndCategory)
{
    // The fields are membership, staff number, name, post, staff category and structure. Row 1
    // fits despite the blanks around its post and category, and row 4 because a structure of
    // blanks counts as none. Row 2 has a structure, and the post of row 3 is not selected.
    const std::vector<UniformCandidate> rows = {
        {1, "E1", "甲", " 出纳 ", "正式工 ", ""},
        {2, "E2", "乙", "出纳", "正式工", "JG1 标准"},
        {3, "E3", "丙", "会计", "正式工", ""},
        {4, "E4", "丁", "出纳", "临时工", "  "},
    };
    const auto list = UniformSetupMembers(rows, {QStringLiteral("出纳")}, {QStringLiteral("正式工"), QStringLiteral("临时工")});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].membership, 1);
    EXPECT_EQ(list[1].membership, 4);
    // An empty selection of posts means no post at all, not every post.
    EXPECT_TRUE(UniformSetupMembers(rows, {}, {QStringLiteral("正式工")}).empty());
}

} // namespace
