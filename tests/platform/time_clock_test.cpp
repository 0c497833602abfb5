// The time clock's byte records and the simulated clock: ports and machines, punches, the user list,
// the card reader and scripted failures.
#include "platform/AppError.h"
#include "platform/clock/SimulatedTimeClock.h"
#include "platform/clock/TimeClockDevice.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Values come in as int so that a braced list may hold 0xAB or 0xFF, which a signed char list
// would refuse as narrowing. Appending one at a time keeps zero bytes, where a C string would end.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray r;
    for (int v : values)
        r.append(static_cast<char>(v));
    return r;
}

TEST(ClockRecordsTest, TimeRecordsCarryTheClocksFields)
{
    // 2022-02-15 09:30:05 is a Tuesday: plain numbers 22, 2, 2, 15, 9, 30, 5.
    const QDateTime t(QDate(2022, 2, 15), QTime(9, 30, 5));
    // The weekday sits between month and day, so the first 2 is February and the second is
    // Tuesday.
    EXPECT_EQ(EncodeClockTimeWritten(t), bytes({22, 2, 2, 15, 9, 30, 5}));
    EXPECT_EQ(DecodeClockTimeWritten(bytes({22, 2, 2, 15, 9, 30, 5})), t);
    // Month 13 gives an invalid QDateTime; it is not rolled over into the next January.
    EXPECT_FALSE(DecodeClockTimeWritten(bytes({22, 13, 2, 15, 9, 30, 5})).isValid());
    // A Sunday is weekday 0.
    EXPECT_EQ(EncodeClockTimeWritten(QDateTime(QDate(2022, 2, 13), QTime(0, 0)))[2], 0);
    // Written and read records differ: a time is read back in BCD with a closing zero byte, so
    // minute 30 goes out as 0x1E and comes back as 0x30.
    EXPECT_EQ(EncodeClockTimeRead(t), bytes({0x22, 0x02, 0x02, 0x15, 0x09, 0x30, 0x05, 0}));
    EXPECT_EQ(FromBcd(0x59), 59);
    EXPECT_EQ(ToBcd(59), 0x59);
}

TEST(ClockRecordsTest, EventAndUserRecords)
{
    // Eight hex digits pack into four bytes, followed by month, day, hour, minute and second in
    // BCD. The record has no year, so its reader must supply one.
    EXPECT_EQ(EncodeClockEvent(QStringLiteral("0012AB34"), QDateTime(QDate(2022, 2, 14), QTime(8, 5, 9))),
              bytes({0x00, 0x12, 0xAB, 0x34, 0x02, 0x14, 0x08, 0x05, 0x09}));
    struct Case {
        const char* card;
        const char* staff;
        QByteArray expected;
    };
    // Four card bytes, a zero, three staff bytes, each packed from a pair of characters. An odd
    // last digit stands alone (12345 gives 12 34 05), a seventh staff digit is dropped, and a
    // short card is filled with zeros on the right. A pair counts up to its first non-hex
    // character: 1G gives 01, G1 gives 00.
    const Case cases[] = {
        {"0012AB34", "001234", bytes({0x00, 0x12, 0xAB, 0x34, 0, 0x00, 0x12, 0x34})},
        {"0012AB34", "12345", bytes({0x00, 0x12, 0xAB, 0x34, 0, 0x12, 0x34, 0x05})},       // five digits
        {"12AB", "1234567", bytes({0x12, 0xAB, 0, 0, 0, 0x12, 0x34, 0x56})},               // short card, long staff
        {"G1ZZ1G00", "A1B2C3", bytes({0, 0, 0x01, 0x00, 0, 0xA1, 0xB2, 0xC3})},             // pairs starting otherwise
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeClockUser(QString::fromUtf8(c.card), QString::fromUtf8(c.staff)), c.expected) << c.card << ' ' << c.staff;
    EXPECT_EQ(EncodeClockEndOfList(255), bytes({0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0xFF}));
    EXPECT_TRUE(IsClockEndOfList(EncodeClockEndOfList(3)));
    EXPECT_FALSE(IsClockEndOfList(EncodeClockUser(QStringLiteral("0012AB34"), QStringLiteral("000001"))));
    // The card comes back in upper case whatever was typed. Leading zeros of the staff number
    // survive because six digits fill all three bytes.
    const ClockUser u = DecodeClockUser(EncodeClockUser(QStringLiteral("0012ab34"), QStringLiteral("001234")));
    EXPECT_EQ(u.cardCode, QStringLiteral("0012AB34"));
    EXPECT_EQ(u.staffNo, QStringLiteral("001234"));
    // The check is stricter than the encoder: exactly eight hex digits in either case, while
    // EncodeClockUser also packs short or non-hex text.
    for (const char* good : {"0012AB34", "ffffffff"})
        EXPECT_TRUE(IsClockCardCode(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "0012AB3", "0012AB345", "0012AB3G"})
        EXPECT_FALSE(IsClockCardCode(QString::fromUtf8(bad))) << bad;
}

TEST(SimulatedClockTest, PortsMachinesAndCommands)
{
    SimulatedTimeClock clock;
    clock.addClock(1, 1);
    clock.addClock(1, 7);
    // Machine 1 exists, but a call reaches a machine only through an open port, so this must come
    // before the open below.
    EXPECT_EQ(clock.link(1), ClockResult::PortFailure);  // nothing open
    EXPECT_EQ(clock.open(2), ClockResult::PortFailure);  // another port
    ASSERT_EQ(clock.open(1), ClockResult::Ok);
    EXPECT_EQ(clock.link(1), ClockResult::Ok);
    EXPECT_EQ(clock.link(9), ClockResult::WrongMachine);

    const QDateTime set(QDate(2022, 2, 15), QTime(9, 30, 5));
    ASSERT_EQ(clock.writeTime(7, EncodeClockTimeWritten(set)), ClockResult::Ok);
    QByteArray read(kClockTimeReadSize, '\0');
    ASSERT_EQ(clock.readTime(7, read), ClockResult::Ok);
    // Only the date bytes are compared exactly. The clock runs on after being set, so its time of
    // day gets five seconds of tolerance below.
    EXPECT_EQ(read.left(4), bytes({0x22, 0x02, 0x02, 0x15}));
    EXPECT_LE(std::abs(clock.clockTime(1, 7).secsTo(set)), 5);
    EXPECT_GT(std::abs(clock.clockTime(1, 1).secsTo(set)), 3600);  // its neighbour keeps its own time

    EXPECT_EQ(clock.renumber(7, 1), ClockResult::ReceiveError);  // taken on that port
    ASSERT_EQ(clock.renumber(7, 8), ClockResult::Ok);
    EXPECT_EQ(clock.link(7), ClockResult::WrongMachine);
    EXPECT_EQ(clock.link(8), ClockResult::Ok);

    // A punch and a user are stored first, so that the empty results after initialise show that it
    // clears both.
    clock.addPunch(1, 1, QStringLiteral("0012AB34"), set);
    clock.writeUser(1, 0, EncodeClockUser(QStringLiteral("0012AB34"), QStringLiteral("1")));
    ASSERT_EQ(clock.initialise(1), ClockResult::Ok);
    // Starting at -1 shows that the zero was written by punchCount.
    int count = -1;
    ASSERT_EQ(clock.punchCount(1, count), ClockResult::Ok);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(clock.userRecords(1, 1).empty());
}

TEST(SimulatedClockTest, PunchesLeaveTheClockInOrderAndFailuresFollowTheScript)
{
    SimulatedTimeClock clock;
    // Two cards times 2 times 2 give 8 punches. No addClock is needed before this, and port 1 can
    // be opened afterwards.
    const int n = clock.generatePunches(1, 1, {QStringLiteral("00000001"), QStringLiteral("00000002")}, QDate(2024, 3, 1), 2, 2, 7);
    EXPECT_EQ(n, 8);
    SimulatedTimeClock again;
    again.generatePunches(1, 1, {QStringLiteral("00000001"), QStringLiteral("00000002")}, QDate(2024, 3, 1), 2, 2, 7);
    ASSERT_EQ(again.punches(1, 1).size(), 8u);
    EXPECT_EQ(again.punches(1, 1)[5].time, clock.punches(1, 1)[5].time);  // seeded

    // The scripted failure is used up by one call, so the second open succeeds.
    clock.failOnce(ClockCall::Open, ClockResult::TimeOut);
    EXPECT_EQ(clock.open(1), ClockResult::TimeOut);
    ASSERT_EQ(clock.open(1), ClockResult::Ok);
    // Counting starts here: the first two clears succeed, and the third and all later ones fail
    // until clearFailures.
    clock.failFrom(ClockCall::ClearPunch, ClockResult::ReceiveError, 3);
    // Taken before any clear, because clearPunch removes the front punch. Reading removes nothing:
    // 8 punches less 2 successful clears leave the 6 checked below.
    const auto first = clock.punches(1, 1).front();
    QByteArray e(kClockEventSize, '\0');
    ASSERT_EQ(clock.readPunch(1, e), ClockResult::Ok);
    EXPECT_EQ(e, EncodeClockEvent(first.cardCode, first.time));
    EXPECT_EQ(clock.clearPunch(1), ClockResult::Ok);
    EXPECT_EQ(clock.clearPunch(1), ClockResult::Ok);
    EXPECT_EQ(clock.clearPunch(1), ClockResult::ReceiveError);
    EXPECT_EQ(clock.clearPunch(1), ClockResult::ReceiveError);
    EXPECT_EQ(clock.punches(1, 1).size(), 6u);
    clock.clearFailures();
    clock.failAlways(ClockCall::Link, ClockResult::WrongMachine);
    EXPECT_EQ(clock.link(1), ClockResult::WrongMachine);
    EXPECT_EQ(clock.link(1), ClockResult::WrongMachine);
}

TEST(SimulatedClockTest, CardReaderAnswersFromItsQueue)
{
    SimulatedTimeClock clock;
    clock.addClock(2, 1);
    clock.queueCard(QStringLiteral("0012AB34"));
    QString code = QStringLiteral("        ");
    // A read on the wrong port leaves the card queued, as the next read on port 2 still gets it.
    EXPECT_EQ(clock.readCard(3, code), ClockResult::PortFailure);
    EXPECT_EQ(clock.readCard(2, code), ClockResult::Ok);
    EXPECT_EQ(code, QStringLiteral("0012AB34"));
    EXPECT_EQ(clock.readCard(2, code), ClockResult::TimeOut);
}

TEST(SimulatedClockTest, PunchFilesRefuseABadLineByNumberAndStateSurvivesInItsFile)
{
    QTemporaryDir dir;
    const QString punches = dir.filePath(QStringLiteral("p.txt"));
    {
        QFile f(punches);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0012AB34, 2024-03-01 08:00:00\n\n0012AB35,2024-03-01 08:01:00\n0012AB3,2024-03-01 08:02:00\n");
    }
    const QString state = dir.filePath(QStringLiteral("clock.json"));
    {
        SimulatedTimeClock clock(state);
        try {
            clock.loadPunches(1, 1, punches);
            FAIL() << "a bad card code was taken";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("第4行："))) << e.message().toStdString();
        }
        // Loading is all or nothing: the two good lines before the bad one are not kept either.
        EXPECT_TRUE(clock.punches(1, 1).empty());
        QFile f(punches);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0012AB34,2024-03-01 08:00:00\n0012AB35,2024-03-01 08:01:00\n");
        // Closing flushes QFile's buffer; without it loadPunches could read an empty or partial
        // file.
        f.close();
        clock.loadPunches(1, 1, punches);
        ASSERT_EQ(clock.open(1), ClockResult::Ok);
        ASSERT_EQ(clock.clearPunch(1), ClockResult::Ok);
        clock.writeUser(1, 0, EncodeClockUser(QStringLiteral("0012AB35"), QStringLiteral("000002")));
        // The end record takes the slot after the last user, and its number is what readBackUsers
        // hands back through end.
        clock.writeUser(1, 1, EncodeClockEndOfList(1));
        clock.close();
    }
    // The first clock is already destroyed, so whatever this one holds came from the state file:
    // one punch of two, since the other was cleared.
    SimulatedTimeClock reopened(state);
    const auto left = reopened.punches(1, 1);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].cardCode, QStringLiteral("0012AB35"));
    int end = 0;
    const auto users = reopened.readBackUsers(1, 1, &end);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].staffNo, QStringLiteral("000002"));
    EXPECT_EQ(end, 1);
}

} // namespace
