// Slip numbering, issue and use.
#include "settlement_fixture.h"

#include "attendance/CompSlips.h"

#include <QSet>

namespace {

// Each test starts from what the base fixture sets up and calls the slip functions directly, then
// checks either the returned values or the rows left in 员工调休单.
class SlipServiceTest : public SettlementTest {
protected:
    // The defaults suit tests that only need some valid slip. The year of `at` ends up in the
    // number, while the day worked stays 9 March whatever `at` is. Code running for a second
    // workstation must pass its own connection in `on`, since null falls back to the fixture's.
    IssuedSlip issue(const QDateTime& at = QDateTime(QDate(2024, 3, 20), QTime(10, 0)), Database* on = nullptr)
    {
        return IssueAutomaticSlip(on ? *on : db(), QStringLiteral("E1"), 4.5, QDate(2024, 3, 9), QStringLiteral("考勤员"), at);
    }
};

TEST_F(SlipServiceTest, NumbersFollowThePrefixTheYearAndTheGlobalSerial)
{
    struct Case {
        const char* what;
        QVariant prefix;   // Null: no SystemSetup row
        qint64 largest;    // 0: empty table
        QString taken;     // a number already stored under another serial
        int year;
        QString expected;
    };
    // With 41 as the largest serial the next number ends in 000042. If TX2024-000042 is already
    // stored, the serial moves on to 000043. Six digits is a minimum width, so 999999 is followed
    // by 1000000 uncut.
    const Case cases[] = {
        {"empty table", QStringLiteral("TX"), 0, {}, 2024, QStringLiteral("TX2024-000001")},
        {"next serial", QStringLiteral("TX"), 41, {}, 2022, QStringLiteral("TX2022-000042")},
        {"serial goes on over the year", QStringLiteral("TX"), 41, {}, 2025, QStringLiteral("TX2025-000042")},
        {"taken number skipped", QStringLiteral("TX"), 41, QStringLiteral("TX2024-000042"), 2024, QStringLiteral("TX2024-000043")},
        {"no prefix", QVariant(), 0, {}, 2024, QStringLiteral("2024-000001")},
        {"serial past six digits", QStringLiteral("A"), 999999, {}, 2024, QStringLiteral("A2024-1000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so slips and prefix are cleared first; a row left by one
        // case would shift the serial of the next.
        db().exec(QStringLiteral("DELETE FROM 员工调休单"));
        db().exec(QStringLiteral("DELETE FROM SystemSetup WHERE Code = '调休单字'"));
        if (!c.prefix.isNull())
            db().exec(QStringLiteral("INSERT INTO SystemSetup (Code, Value) VALUES ('调休单字', ?)"), {c.prefix});
        // The row is dated 2021, a year no case issues in, so a serial counted per year would
        // start again at 1 and fail.
        if (c.largest > 0)
            db().exec(QStringLiteral("INSERT INTO 员工调休单 (调休单编号, 工号, 日期, 流水号, 加班数量) VALUES ('OLD', 'E9', ?, ?, 1)"),
                      {QDate(2021, 1, 1), c.largest});
        // Serial 7 lies below the 41 already stored, so this row collides by its number alone and
        // leaves the largest serial unchanged.
        if (!c.taken.isEmpty())
            db().exec(QStringLiteral("INSERT INTO 员工调休单 (调休单编号, 工号, 日期, 流水号, 加班数量) VALUES (?, 'E9', ?, 7, 1)"),
                      {c.taken, QDate(2021, 1, 1)});
        const IssuedSlip s = issue(QDateTime(QDate(c.year, 6, 1), QTime(9, 0)));
        EXPECT_EQ(s.number, c.expected);
    }
}

TEST_F(SlipServiceTest, AnAutomaticSlipStoresItsDayAsADateItsHoursAndItsReason)
{
    const IssuedSlip s = issue();
    const auto slip = SlipByNumber(db(), s.number);
    // Must stop the test here, because the lines below dereference the result.
    ASSERT_TRUE(slip);
    EXPECT_EQ(slip->day, QDate(2024, 3, 9));
    EXPECT_DOUBLE_EQ(slip->hours, 4.5);
    EXPECT_EQ(slip->reason, QStringLiteral("自动生成调休单"));
    EXPECT_EQ(slip->issuer, QStringLiteral("考勤员"));
    EXPECT_TRUE(slip->isOpen());
    // The day compares as a date: the sheet's period finds it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工调休单 WHERE 日期 BETWEEN ? AND ?"),
                    {QDate(2024, 3, 1), QDate(2024, 3, 31)}),
              1);
}

TEST_F(SlipServiceTest, TwoWorkstationsIssuingAtOnceNeverShareANumber)
{
    constexpr int kEach = 12;
    // Sized beforehand so that each workstation appends only to its own list.
    std::vector<QStringList> numbers(2);
    const auto failures = onTwoWorkstations([&](Database& d, int w) {
        for (int i = 0; i < kEach; ++i)
            numbers[static_cast<size_t>(w)] << issue(QDateTime(QDate(2024, 3, 20), QTime(10, 0)), &d).number;
    });
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    const QStringList all = numbers[0] + numbers[1];
    // The set drops duplicates, so it reaches 24 only if all the numbers differ.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 2 * kEach);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工调休单")), 2 * kEach);
}

TEST_F(SlipServiceTest, OffsetCandidatesAreOpenSlipsFewestHoursFirstAndTheListedOnes)
{
    // Stored out of order on purpose: S4 goes in first and S3b before S3a, so insertion order
    // cannot pass for the expected one.
    openSlip(QStringLiteral("S4"), QStringLiteral("E1"), 4, QDate(2024, 2, 1));
    openSlip(QStringLiteral("S3b"), QStringLiteral("E1"), 3.5, QDate(2024, 2, 9));
    openSlip(QStringLiteral("S3a"), QStringLiteral("E1"), 3.5, QDate(2024, 2, 3));
    // At one hour this slip and OTHER would head the list if used slips or other employees' slips
    // were let in.
    openSlip(QStringLiteral("USED"), QStringLiteral("E1"), 1, QDate(2024, 2, 3));
    openSlip(QStringLiteral("OTHER"), QStringLiteral("E2"), 1, QDate(2024, 2, 3));
    TakeSlips(db(), QStringLiteral("E1"), {QStringLiteral("USED")}, QDate(2024, 3, 5));
    auto numbers = [](const std::vector<CompSlip>& slips) {
        QStringList out;
        for (const CompSlip& s : slips)
            out << s.number;
        return out;
    };
    EXPECT_EQ(numbers(OffsetCandidates(db(), QStringLiteral("E1"))),
              (QStringList{QStringLiteral("S3a"), QStringLiteral("S3b"), QStringLiteral("S4")}));
    // Naming a used slip brings it back, sorted by its hours like the rest: 1, 3.5, 3.5, 4.
    EXPECT_EQ(numbers(OffsetCandidates(db(), QStringLiteral("E1"), {QStringLiteral("USED")})),
              (QStringList{QStringLiteral("USED"), QStringLiteral("S3a"), QStringLiteral("S3b"), QStringLiteral("S4")}));
    // A used slip cannot be taken again, nor another employee's.
    EXPECT_NE(messageOf([&] { TakeSlips(db(), QStringLiteral("E1"), {QStringLiteral("USED")}, QDate(2024, 3, 6)); }), QString());
    EXPECT_NE(messageOf([&] { TakeSlips(db(), QStringLiteral("E1"), {QStringLiteral("OTHER")}, QDate(2024, 3, 6)); }), QString());
    ReleaseSlips(db(), {QStringLiteral("USED")}, QDate(2024, 3, 6));  // another day: stays used
    EXPECT_EQ(DateOf(slipUsedOn(QStringLiteral("USED"))), QDate(2024, 3, 5));
    ReleaseSlips(db(), {QStringLiteral("USED")}, QDate(2024, 3, 5));
    EXPECT_TRUE(slipUsedOn(QStringLiteral("USED")).isNull());
}

TEST_F(SlipServiceTest, OneOpenSlipTakenFromTwoWorkstationsGoesToOneDayOnly)
{
    openSlip(QStringLiteral("S1"), QStringLiteral("E1"), 8);
    const auto failures = onTwoWorkstations([&](Database& d, int w) {
        Transaction tx(d);
        // The workstations ask for different days, 5 and 6 March, so two successes would spend one
        // slip twice.
        TakeSlips(d, QStringLiteral("E1"), {QStringLiteral("S1")}, QDate(2024, 3, 5 + w));
        tx.commit();
    });
    // An empty text stands for a run without error. Either workstation may win, so the sum is
    // checked, not which one.
    EXPECT_EQ(failures[0].isEmpty() + failures[1].isEmpty(), 1);
    EXPECT_FALSE(slipUsedOn(QStringLiteral("S1")).isNull());
}

} // namespace
