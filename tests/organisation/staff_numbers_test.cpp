// Staff numbers by rule: compositions, masks, counters, numbers already in use, taking under concurrency.
#include "OrgFixture.h"

#include "organisation/StaffNumbers.h"
#include "platform/Connections.h"

#include <QSet>

namespace {

// Checks how a staff number is proposed and then taken, with category, rule and detail rows
// written straight into the tables. A proposal goes from the employee category to its rule, puts
// the code parts the composition asks for before a serial padded to the mask, and leaves the
// counters alone. Taking needs an open transaction, looks again at the numbers in use and writes
// the serial it settled on into the detail row; the caller commits. The number to use is therefore
// the one the take returns, which can differ from the proposal. The department and post from SetUp
// supply the parts that depend on a post.
class StaffNumbersTest : public OrgTest {
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        dept(QStringLiteral("D1"));
        // Post 0001 belongs to department D1 and position category P1. A detail row is found for
        // it when the row's department and position category, where the composition uses them,
        // match these two.
        post(QStringLiteral("0001"), QStringLiteral("D1"), QStringLiteral("P1"));
    }

    // Inserted by SQL and not through the rule functions, so that a Null mask can be stored too.
    // An empty code is written as Null.
    void rule(const QString& k, int composition, const QVariant& mask)
    {
        db().exec(QStringLiteral("INSERT INTO 员工工号编码规则名称 (类别码, 编码类别名称, 编码规则, 流水号位数) VALUES (?, ?, ?, ?)"),
                  {k.isEmpty() ? QVariant() : QVariant(k), QStringLiteral("规则") + k, composition, mask});
    }

    // Returns the new row's ID, which counter() needs later. Counters left out are stored as Null,
    // which numbering treats like 0: the first serial is 1.
    qint64 detail(const QVariant& k, const QVariant& dept, const QVariant& deptNo, const QVariant& postCat,
                  const QVariant& postNo, const QVariant& counter = {}, const QVariant& formalCounter = {})
    {
        return db().insert(QStringLiteral("INSERT INTO 员工工号编码规则 (类别代码, 部门编号, 部门代码, 岗位类别, 岗位代码, 流水号, 正式流水号) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {k, dept, deptNo, postCat, postNo, counter, formalCounter});
    }

    // An employee without a formal number gets Null in that column and not an empty text.
    void staffWith(const QString& no, const QString& formal = {})
    {
        db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 正式工号) VALUES (?, '某人', '正式工', ?)"),
                  {no, formal.isEmpty() ? QVariant() : QVariant(formal)});
    }

    // A column name cannot be bound as a parameter, so it is put into the SQL text; the callers
    // pass literals. The value returned is the counter itself, not a number of rows.
    int counter(qint64 id, const char* column)
    {
        return count(QStringLiteral("SELECT %1 FROM 员工工号编码规则 WHERE ID = ?").arg(QString::fromUtf8(column)), {id});
    }
};

TEST_F(StaffNumbersTest, ProposalsByComposition)
{
    // A QVariant without a value is bound as Null.
    const QVariant null;
    struct Case {
        const char* what;
        int composition;
        QVariant mask;
        // detail row
        QVariant dept, deptNo, postCat, postNo, counter, formalCounter;
        QStringList usedNumbers;
        QStringList usedFormal;
        QString postCode;
        StaffNumberKind kind;
        QString expected;  // empty: no proposal
        qint64 serial;
    };
    // With category code 18, department code 68 and position code 28, composition 5 gives 68, 18,
    // 28 and 0001, which is 6818280001. Composition 4 leaves out the 18, and a counter of 6 gives
    // serial 7: 68280007. In the formal case the counter is 1, so serial 2 is tried first; 180002
    // is already someone's formal number, so 3 is used. That 180003 is in use as an ordinary
    // number does not matter to a formal one, and neither does the ordinary counter of 5.
    const Case cases[] = {
        {"category and serial, counter Null", 1, "0000", null, null, null, null, null, null, {}, {}, "0001",
         StaffNumberKind::Ordinary, "180001", 1},
        {"serial only, no post needed", 0, "000", null, null, null, null, 41, null, {}, {}, "",
         StaffNumberKind::Ordinary, "042", 42},
        {"numbers 1 and 2 in use", 1, "0000", null, null, null, null, null, null, {"180001", "180002"}, {}, "0001",
         StaffNumberKind::Ordinary, "180003", 3},
        {"department, category, position category", 5, "0000", "D1", "68", "P1", "28", null, null, {}, {}, "0001",
         StaffNumberKind::Ordinary, "6818280001", 1},
        {"department and position category", 4, "0000", "D1", "68", "P1", "28", 6, null, {}, {}, "0001",
         StaffNumberKind::Ordinary, "68280007", 7},
        {"category and position category", 2, "00", null, null, "P1", "28", null, null, {}, {}, "0001",
         StaffNumberKind::Ordinary, "182801", 1},
        {"department and category", 6, "0000", "D1", "68", null, null, null, null, {}, {}, "0001",
         StaffNumberKind::Ordinary, "68180001", 1},
        {"a serial longer than the mask is written in full", 1, "00", null, null, null, null, 99, null, {}, {},
         "0001", StaffNumberKind::Ordinary, "18100", 100},
        {"Null mask reads four digits", 1, null, null, null, null, null, null, null, {}, {}, "0001",
         StaffNumberKind::Ordinary, "180001", 1},
        {"formal number counts on its own counter", 1, "0000", null, null, null, null, 5, 1, {"180003"}, {"180002"},
         "0001", StaffNumberKind::Formal, "180003", 3},
        {"no detail row for the post's department", 3, "0000", "OTHER", "68", null, null, null, null, {}, {}, "0001",
         StaffNumberKind::Ordinary, "", 0},
        {"a department part needs a post", 3, "0000", "D1", "68", null, null, null, null, {}, {}, "",
         StaffNumberKind::Ordinary, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database. Rules, rows or employees left by the case before would
        // change which row is found or which numbers count as in use.
        db().exec(QStringLiteral("DELETE FROM 员工工号编码规则名称"));
        db().exec(QStringLiteral("DELETE FROM 员工工号编码规则"));
        db().exec(QStringLiteral("DELETE FROM 员工类别"));
        db().exec(QStringLiteral("DELETE FROM 员工档案"));
        // The third argument ties the category to rule code 18; the proposal is asked for by the
        // category's name and reaches the rule through this code.
        employeeCategory(QStringLiteral("Z1"), QStringLiteral("正式工"), QStringLiteral("18"));
        rule(QStringLiteral("18"), c.composition, c.mask);
        detail(QStringLiteral("18"), c.dept, c.deptNo, c.postCat, c.postNo, c.counter, c.formalCounter);
        // value(i) gives an empty text past the end of the list, where indexing would be out of
        // range, so a case may list fewer formal numbers than ordinary ones.
        for (int i = 0; i < c.usedNumbers.size(); ++i)
            staffWith(c.usedNumbers[i], c.usedFormal.value(i));

        const auto p = ProposeStaffNumber(db(), QStringLiteral("正式工"), c.postCode, c.kind);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(p.has_value());
            continue;
        }
        // An ASSERT, because the lines below read through the optional; an EXPECT would carry on
        // into an empty one.
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->number, c.expected);
        EXPECT_EQ(p->serial, c.serial);
    }
}

TEST_F(StaffNumbersTest, ACategoryWithoutRuleUsesTheRowWithAnEmptyCategoryCode)
{
    employeeCategory(QStringLiteral("Z2"), QStringLiteral("临时工"));
    EXPECT_FALSE(ProposeStaffNumber(db(), QStringLiteral("临时工"), {}, StaffNumberKind::Ordinary).has_value());
    // This row has no category code and its counter is 9. The next serial is 10, written 0010:
    // four digits although no rule supplies a mask, and no category part in front.
    detail(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 9);
    const auto p = ProposeStaffNumber(db(), QStringLiteral("临时工"), {}, StaffNumberKind::Ordinary);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->number, QStringLiteral("0010"));
    // The row without a code serves categories that exist but have no rule. A name that is no
    // category gets no proposal, even with that row in place.
    EXPECT_FALSE(ProposeStaffNumber(db(), QStringLiteral("没有这个类别"), {}, StaffNumberKind::Ordinary).has_value());
}

TEST_F(StaffNumbersTest, TakingSetsTheCounterToTheSerialUsedAndWithdrawingWritesNothing)
{
    employeeCategory(QStringLiteral("Z1"), QStringLiteral("正式工"), QStringLiteral("18"));
    rule(QStringLiteral("18"), 1, QStringLiteral("0000"));
    // The two counters start at different values, 0 and 7, so a take that wrote to the wrong
    // column would show.
    const qint64 row = detail(QStringLiteral("18"), QVariant(), QVariant(), QVariant(), QVariant(), 0, 7);

    auto withdrawn = ProposeStaffNumber(db(), QStringLiteral("正式工"), {}, StaffNumberKind::Ordinary);
    // Withdrawing empties the caller's optional, so the number cannot be taken from it afterwards.
    // The counter is still 0 because the proposal had not raised it.
    WithdrawStaffNumber(withdrawn);
    EXPECT_FALSE(withdrawn.has_value());
    EXPECT_EQ(counter(row, "流水号"), 0);

    const auto p = ProposeStaffNumber(db(), QStringLiteral("正式工"), {}, StaffNumberKind::Ordinary);
    ASSERT_TRUE(p.has_value());
    // Another workstation stored 180001 and 180002 by hand meanwhile: the take moves on past them.
    staffWith(QStringLiteral("180001"));
    staffWith(QStringLiteral("180002"));
    Transaction t(db());
    // The proposal was 180001, and the take returns 180003. The counter goes straight to 3, the
    // serial used, and is not merely raised by one; the formal counter keeps its 7.
    const StaffNumberProposal taken = TakeStaffNumber(db(), *p);
    t.commit();
    EXPECT_EQ(taken.number, QStringLiteral("180003"));
    EXPECT_EQ(counter(row, "流水号"), 3);
    EXPECT_EQ(counter(row, "正式流水号"), 7);
}

TEST_F(StaffNumbersTest, TwoCategoriesOfOneRuleDrawFromOneCounter)
{
    employeeCategory(QStringLiteral("Z1"), QStringLiteral("正式工"), QStringLiteral("18"));
    employeeCategory(QStringLiteral("Z3"), QStringLiteral("合同工"), QStringLiteral("18"));
    rule(QStringLiteral("18"), 1, QStringLiteral("0000"));
    detail(QStringLiteral("18"), QVariant(), QVariant(), QVariant(), QVariant());
    QStringList numbers;
    // The first category comes round again at the end: with a counter for each category its second
    // number would be 180002 and not 180003. No employee record is stored in between, so it is the
    // counter alone that moves the numbers on.
    for (const char* category : {"正式工", "合同工", "正式工"}) {
        const auto p = ProposeStaffNumber(db(), QString::fromUtf8(category), {}, StaffNumberKind::Ordinary);
        ASSERT_TRUE(p.has_value());
        Transaction t(db());
        numbers << TakeStaffNumber(db(), *p).number;
        t.commit();
    }
    EXPECT_EQ(numbers, (QStringList{"180001", "180002", "180003"}));
}

TEST_F(StaffNumbersTest, TakingOutsideATransactionIsRefused)
{
    EXPECT_THROW(TakeStaffNumber(db(), StaffNumberProposal{QStringLiteral("1"), 1, 1, StaffNumberKind::Ordinary}),
                 AppError);
}

TEST_F(StaffNumbersTest, ADeletedDetailRowCannotBeTaken)
{
    // With a transaction open, the refusal has to come from the detail row: 999 is the row's ID in
    // the proposal, and no such row exists.
    Transaction t(db());
    EXPECT_THROW(TakeStaffNumber(db(), StaffNumberProposal{QStringLiteral("1"), 1, 999, StaffNumberKind::Ordinary}),
                 AppError);
}

// Two workstations propose the same number and store records at the same time: every record gets its
// own number and the counter ends on the last one.
TEST_F(StaffNumbersTest, ConcurrentTakesNeverGiveOneNumberTwice)
{
    employeeCategory(QStringLiteral("Z1"), QStringLiteral("正式工"), QStringLiteral("18"));
    rule(QStringLiteral("18"), 1, QStringLiteral("0000"));
    const qint64 row = detail(QStringLiteral("18"), QVariant(), QVariant(), QVariant(), QVariant());
    constexpr int kPerWorkstation = 15;
    // Sized before the start and written by index, each workstation adding to its own list, so the
    // two need no lock between them.
    std::vector<QStringList> taken(2);
    // The parameter db hides the fixture's db(): inside the lambda each workstation works on the
    // connection handed to it.
    const auto failures = onTwoWorkstations([&](Database& db, int w) {
        for (int i = 0; i < kPerWorkstation; ++i) {
            // Proposed before the transaction starts, so both sides can hold the same number at
            // this point. The take has to settle which of them gets it.
            const auto p = ProposeStaffNumber(db, QStringLiteral("正式工"), {}, StaffNumberKind::Ordinary);
            Transaction t(db);
            // Taking the number and inserting the record belong in one transaction. Committed
            // apart, a number could be used up without a record, or the other side could look for
            // numbers in use before this record is there.
            const StaffNumberProposal n = TakeStaffNumber(db, *p);
            db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 序) VALUES (?, '新人', '正式工', ?)"),
                    {n.number, n.serial});
            t.commit();
            // Noted after the commit, so the list holds numbers whose records are really stored.
            taken[static_cast<size_t>(w)] << n.number;
        }
    });
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    const QStringList all = taken[0] + taken[1];
    EXPECT_EQ(all.size(), 2 * kPerWorkstation);
    // A set drops repeats, so a size of 30 means that 30 different numbers were given out.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 2 * kPerWorkstation);
    // The counter ends at 30 for 30 records: the serials ran without a gap, and no take overwrote
    // the counter with a lower value.
    EXPECT_EQ(counter(row, "流水号"), 2 * kPerWorkstation);
}

} // namespace
