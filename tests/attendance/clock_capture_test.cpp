// Clock settings, the download into the local buffer, the upload under staff numbers, and the card list.
#include "capture_fixture.h"

#include "attendance/ClockCapture.h"
#include "attendance/DayHolders.h"
#include "attendance/Punches.h"
#include "support/ClosedSheetRows.h"
#include "platform/clock/SimulatedTimeClock.h"

namespace {

// Follows punches from a simulated clock to the server, and the card list the other way. A
// download copies punches into the local AttData table and clears them from the clock; an upload
// turns each card code into its owner of that day, writes to 考勤机数据 and stamps the local rows it
// has dealt with. Rows without a stamp are pending and are offered again, so the tests check above
// all that failures and repeats neither lose nor double a punch. The card list is checked as a
// whole before it is sent.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray r;
    for (int v : values)
        r.append(static_cast<char>(v));
    return r;
}

TEST(ClockTextsTest, EventsTakeTheYearFromTodayAndTimesReadAsText)
{
    struct Case {
        QDate today;
        int month;
        const char* expected;
    };
    const Case cases[] = {
        {{2022, 2, 15}, 0x02, "2022-02-14 08:05:09"},
        {{2022, 2, 15}, 0x01, "2022-01-14 08:05:09"},
        {{2022, 2, 15}, 0x12, "2021-12-14 08:05:09"},
        {{2022, 12, 31}, 0x12, "2022-12-14 08:05:09"},
    };
    for (const Case& c : cases) {
        // The event carries no year. With today at 2022-02-15 a December event would lie in the
        // future, so it is placed in 2021; with today at 2022-12-31 it stays in 2022.
        const ClockEventText e = DecodeClockEvent(bytes({0x00, 0x12, 0xAB, 0x34, c.month, 0x14, 0x08, 0x05, 0x09}), c.today);
        EXPECT_EQ(e.cardCode, QStringLiteral("0012AB34"));
        EXPECT_EQ(e.timeText, QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(ClockTimeText(bytes({0x22, 0x02, 0x02, 0x15, 0x09, 0x30, 0x05, 0})),
              QStringLiteral("2022年02月15日09时30分05秒 星期二"));
    // A weekday of 2 reads as 星期二, while 7 has no name here and leaves 星期 bare; the rest of the
    // text is unaffected.
    EXPECT_EQ(ClockTimeText(bytes({0x22, 0x02, 0x07, 0x15, 0x09, 0x30, 0x05, 0})),
              QStringLiteral("2022年02月15日09时30分05秒 星期"));
}

class ClockCaptureTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        // The base SetUp must come first, because it points HR_DATA_DIR at the test's own folder.
        // A failed ASSERT in SetUp keeps the test body from running without databases.
        ASSERT_TRUE(OpenDeviceDatabases());
        clock.addClock(1, 3);
    }
    Database& local() { return DeviceDataConnection(); }
    // Port 1 and machine 3, the same pair that SetUp registers on the simulated clock.
    ClockParameters params{1, 3};
    SimulatedTimeClock clock;
};

TEST_F(ClockCaptureTest, ParametersKeepOneRow)
{
    EXPECT_FALSE(ReadClockParameters(DeviceSettingsConnection()));
    SaveClockParameters(DeviceSettingsConnection(), {3, 12});
    // The second save replaces the first, as the single row counted below shows.
    SaveClockParameters(DeviceSettingsConnection(), {25, 255});
    const auto p = ReadClockParameters(DeviceSettingsConnection());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->port, 25);
    EXPECT_EQ(p->machine, 255);
    EXPECT_EQ(DeviceSettingsConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Parameters")).toInt(), 1);
}

TEST_F(ClockCaptureTest, AClearFailingAtTheThirdPunchLosesAndDoublesNothing)
{
    staff("000001", "甲");
    cardRow("000001", "0000000A", QDate(2024, 1, 1));
    for (int i = 0; i < 5; ++i)
        clock.addPunch(1, 3, QStringLiteral("0000000A"), QDateTime(QDate(2024, 3, 4), QTime(8, i, 0)));
    // Clearing works twice and then fails from the third call on, until clearFailures is called.
    clock.failFrom(ClockCall::ClearPunch, ClockResult::ReceiveError, 3);

    const QDate today(2024, 3, 10);
    const DownloadResult first = DownloadPunches(clock, local(), params, today);
    EXPECT_EQ(first.failedAt, DownloadStep::Clear);
    EXPECT_EQ(first.code, ClockResult::ReceiveError);
    // A punch is stored before it is cleared, so a failed clear can leave it in both places but
    // cannot lose it. Two of the five are cleared and three remain in the clock.
    EXPECT_EQ(first.read.size(), 3u);               // the third is stored although it stays in the clock
    EXPECT_EQ(clock.punches(1, 3).size(), 3u);
    EXPECT_EQ(clock.openPort(), 0);                 // closed after the failure

    clock.clearFailures();
    const DownloadResult second = DownloadPunches(clock, local(), params, today);
    EXPECT_EQ(second.failedAt, DownloadStep::Done);
    EXPECT_EQ(second.count, 3);
    EXPECT_TRUE(clock.punches(1, 3).empty());
    const auto pending = PendingBufferedPunches(local());
    // Three rows from each download: the 08:02 punch is in the buffer twice.
    ASSERT_EQ(pending.size(), 6u);

    const QDateTime now(today, QTime(9, 0));
    const UploadResult up = UploadPunches(db(), local(), 3, pending, now, {});
    // Six rows hold five distinct punches. The repeat is recognised although both copies arrive in
    // the same upload, and its row is stamped too, so nothing stays pending.
    EXPECT_EQ(up.stored, 5);
    EXPECT_EQ(up.alreadyStored, 1);
    EXPECT_TRUE(up.held.empty());
    EXPECT_TRUE(PendingBufferedPunches(local()).empty());
    EXPECT_EQ(ReadPunchesOf(db(), "000001", QDate(2024, 3, 4), QDate(2024, 3, 4)).size(), 5u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE 考勤卡号 = '0000000A' AND 考勤机编号 = 3")), 5);

    // An interruption after the commit leaves the stamps unwritten: the next upload stores nothing twice.
    local().exec(QStringLiteral("UPDATE AttData SET UploadTime = NULL"));
    // All six rows are pending again, and each is matched with a punch already on the server.
    const UploadResult again = UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), now, {});
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.alreadyStored, 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")), 5);
}

// The server sees as many statements for one punch as for many: the punches go in one bulk insert.
TEST_F(ClockCaptureTest, AnUploadRunsAsManyStatementsOnTheServerForOnePunchAsForMany)
{
    staff("000001", "甲");
    cardRow("000001", "0000000A", QDate(2024, 1, 1));
    const QDate today(2024, 3, 10);
    const auto uploadStatements = [&](int punches, int day) {
        for (int i = 0; i < punches; ++i)
            clock.addPunch(1, 3, QStringLiteral("0000000A"), QDateTime(QDate(2024, 3, day), QTime(8, i, 0)));
        EXPECT_EQ(DownloadPunches(clock, local(), params, today).failedAt, DownloadStep::Done);
        // The count is taken after the download, so the difference covers only what the upload
        // runs on the server connection.
        const qint64 before = db().statementCount();
        EXPECT_EQ(UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), QDateTime(today, QTime(9, 0)), {}).stored, punches);
        return db().statementCount() - before;
    };
    const qint64 one = uploadStatements(1, 4);
    // A different day makes all 40 punches new; on the same day the first would already be stored.
    EXPECT_EQ(uploadStatements(40, 5), one);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE 考勤机编号 = 3 AND CodeNo = '000001'")), 41);
}

// Punches new to a day a closed sheet counts are the day's attendance changed: the upload is refused with
// every punch left pending, and goes on with the clerk's 是 to that sheet, which a submitted sheet then
// keeps as changed since its submission. A punch stored already, uploaded again, changes nothing. The same
// whichever of his lines on the other sheet counts the day.
TEST_F(ClockCaptureTest, PunchesNewToADayAClosedSheetCountsWaitForTheClerksYes)
{
    staff("000001", "甲");
    cardRow("000001", "0000000A", QDate(2024, 1, 1));
    const QDate today(2024, 3, 10);
    const QDateTime now(today, QTime(9, 0));
    const QString sheetName = QStringLiteral("KQ990001（二组 202403）");
    const qint64 k2 = ClosedSheetRows::InsertUnit(db());
    // Not reset between sheets, so each punch falls on a minute not used before. It also equals
    // the number of punches uploaded so far, which the repeated upload at the end of each round
    // relies on.
    int minute = 0;
    const auto stored = [&] { return count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = '000001'")); };
    for (const ClosedSheetRows::Holder& holder : ClosedSheetRows::Holders()) {
        SCOPED_TRACE(holder.name);
        const QString number = QStringLiteral("KQ990001");
        ClosedSheetRows::InsertSheetCounting(db(), number, k2, QStringLiteral("202403"), QStringLiteral("000001"), holder,
                                             QDate(2024, 3, 1), QDate(2024, 3, 31));
        for (const ClosedSheetRows::State& state : ClosedSheetRows::States()) {
            SCOPED_TRACE(state.name);
            ClosedSheetRows::SetState(db(), number, state, today);
            clock.addPunch(1, 3, QStringLiteral("0000000A"), QDateTime(QDate(2024, 3, 4), QTime(8, minute++)));
            ASSERT_EQ(DownloadPunches(clock, local(), params, today).failedAt, DownloadStep::Done);
            const int before = stored();
            // Two paths are valid here. With an open sheet the first upload stores the punch; with
            // a closed one it throws, and the handler checks the refusal and repeats the upload
            // with consent.
            try {
                EXPECT_EQ(UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), now, {}).stored, 1);
                // Reached only when nothing was thrown, so it fails if a closed sheet let the
                // punch through without asking.
                EXPECT_FALSE(state.closed) << "uploaded unasked";
            } catch (const ClosedDaysRefused& e) {
                EXPECT_TRUE(state.closed) << e.message().toStdString();
                // The refusal names the sheet and the first day concerned, and the consent passed
                // below is built from that same sheet name.
                EXPECT_EQ(e.closed().sheets, QStringList{sheetName});
                EXPECT_EQ(e.closed().from, QDate(2024, 3, 4));
                EXPECT_EQ(stored(), before);
                // An ASSERT, because the consented upload below makes sense only if the punch is
                // still waiting.
                ASSERT_EQ(PendingBufferedPunches(local()).size(), 1u);
                EXPECT_EQ(UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), now, ClosedDaysConsent{{sheetName}}).stored, 1);
            }
            EXPECT_EQ(stored(), before + 1);
            EXPECT_TRUE(PendingBufferedPunches(local()).empty());
            // Submitted and gone on past, the sheet may not be agreed.
            const QString atAgree = messageOf([&] { RefuseSheetChangedSinceSubmission(db(), number); });
            if (!state.submitted) {
                EXPECT_EQ(atAgree, QString());
            }
            if (state.closed && state.passed.isNull()) {
                EXPECT_NE(atAgree, QString());
            }
            // Every punch uploaded again, as after a stamp lost: nothing new, nothing asked.
            local().exec(QStringLiteral("UPDATE AttData SET UploadTime = NULL"));
            // The consent is empty although the sheet may be closed: punches that are already
            // stored do not raise the question.
            const UploadResult again = UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), now, {});
            EXPECT_EQ(again.stored, 0);
            EXPECT_EQ(again.alreadyStored, minute);
        }
        // The next round inserts a sheet under the same number, so this one has to go first. The
        // punches stay on the server.
        ClosedSheetRows::RemoveSheet(db(), number, k2);
    }
}

TEST_F(ClockCaptureTest, DownloadFailuresStopAtTheirStep)
{
    clock.addPunch(1, 3, QStringLiteral("0000000A"), QDateTime(QDate(2024, 3, 4), QTime(8, 0)));
    struct Case {
        ClockCall call;
        int code;
        DownloadStep step;
    };
    const Case cases[] = {
        {ClockCall::Open, ClockResult::PortFailure, DownloadStep::Open},
        {ClockCall::PunchCount, ClockResult::TimeOut, DownloadStep::Count},
        {ClockCall::ReadPunch, ClockResult::ReceiveError, DownloadStep::Read},
    };
    for (const Case& c : cases) {
        // The failure applies to a single call, so each case starts with a working clock and the
        // same one punch, which must still be there afterwards.
        clock.failOnce(c.call, c.code);
        const DownloadResult r = DownloadPunches(clock, local(), params, QDate(2024, 3, 10));
        EXPECT_EQ(r.failedAt, c.step) << SimulatedTimeClock::callName(c.call).toStdString();
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.read.empty());
        EXPECT_EQ(clock.punches(1, 3).size(), 1u);
    }
    // Port 1 has a clock but no machine 9, while port 2 has no clock at all, hence the two
    // different codes.
    EXPECT_EQ(DownloadPunches(clock, local(), {1, 9}, QDate(2024, 3, 10)).code, ClockResult::WrongMachine);
    EXPECT_EQ(DownloadPunches(clock, local(), {2, 3}, QDate(2024, 3, 10)).code, ClockResult::PortFailure);
}

TEST_F(ClockCaptureTest, UploadTurnsCardsIntoTheirOwnerOfTheDayAndHoldsTheRest)
{
    staff("000001", "甲");
    staff("000002", "乙");
    staff("000003", "丙", {}, {}, QDate(2024, 2, 1));
    // Card A passed from 甲 to 乙 on 3 March; card B still current for the departed 丙; card C twice current.
    cardRow("000001", "0000000A", QDate(2024, 1, 1), QDate(2024, 3, 3));
    cardRow("000002", "0000000A", QDate(2024, 3, 3));
    cardRow("000003", "0000000B", QDate(2023, 1, 1));
    // Both rows cover 5 March, which makes the owner ambiguous. They carry end dates because the
    // database refuses a second open row for one code.
    cardRow("000001", "0000000C", QDate(2024, 1, 1), QDate(2024, 12, 31));
    cardRow("000002", "0000000C", QDate(2024, 3, 1), QDate(2024, 12, 31));
    // Rows go straight into the buffer, bypassing the clock, so that malformed codes and
    // impossible times can be tried.
    const auto add = [&](const char* code, const char* time) {
        local().exec(QStringLiteral("INSERT INTO AttData (CodeNo, Time) VALUES (?, ?)"), {QString::fromUtf8(code), QString::fromUtf8(time)});
    };
    add("0000000A", "2024-03-02 08:00:00");
    add("0000000A", "2024-03-03 08:00:00");
    // This is before 丙 left on 2024-02-01, so the punch is stored for him although he is gone by
    // the time of the upload.
    add("0000000B", "2024-01-15 08:00:00");
    add("0000000C", "2024-03-05 08:00:00");
    add("0000000D", "2024-03-05 08:00:00");
    add("000000G1", "2024-03-05 08:00:00");
    // 30 February does not exist, so the time is refused although the text has the right form.
    add("0000000A", "2024-02-30 08:00:00");
    add("0000000A", "2024-03-12 08:00:00");  // two days after the upload
    const UploadResult r = UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), QDateTime(QDate(2024, 3, 10), QTime(9, 0)), {});
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(ReadPunchesOf(db(), "000001", QDate(2024, 3, 1), QDate(2024, 3, 31)).size(), 1u);
    EXPECT_EQ(ReadPunchesOf(db(), "000002", QDate(2024, 3, 1), QDate(2024, 3, 31)).size(), 1u);
    EXPECT_EQ(ReadPunchesOf(db(), "000003", QDate(2024, 1, 1), QDate(2024, 1, 31)).size(), 1u);
    // Of the eight rows three are stored and five held. The held ones get no stamp, so they are
    // still pending afterwards.
    ASSERT_EQ(r.held.size(), 5u);
    QStringList held;
    for (const HeldPunch& h : r.held)
        held << h.punch.cardCode + u':' + h.reason;
    EXPECT_TRUE(held.contains(QStringLiteral("0000000C:该卡当日属于多名员工"))) << held.join(u';').toStdString();
    EXPECT_TRUE(held.contains(QStringLiteral("0000000D:该卡当日未发给任何员工")));
    EXPECT_TRUE(held.contains(QStringLiteral("000000G1:卡号格式错误")));
    EXPECT_TRUE(held.contains(QStringLiteral("0000000A:打卡时间错误")));
    EXPECT_TRUE(held.contains(QStringLiteral("0000000A:打卡时间晚于当前时间")));
    EXPECT_EQ(PendingBufferedPunches(local()).size(), 5u);
}

// A punch counts as stored only for the same card at the same second; a day after now is the last second taken.
TEST_F(ClockCaptureTest, UploadComparesTimesToTheSecond)
{
    staff("000001", "甲");
    staff("000002", "乙");
    cardRow("000001", "0000000A", QDate(2024, 1, 1));
    cardRow("000002", "0000000B", QDate(2024, 1, 1));
    const QDateTime now(QDate(2024, 3, 10), QTime(9, 0));
    const auto add = [&](const char* code, const char* time) {
        local().exec(QStringLiteral("INSERT INTO AttData (CodeNo, Time) VALUES (?, ?)"), {QString::fromUtf8(code), QString::fromUtf8(time)});
    };
    add("0000000A", "2024-03-04 08:00:00");
    ASSERT_EQ(UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), now, {}).stored, 1);

    // Of these five rows the first repeats the stored punch, the next two differ by one second or
    // by card, and the last two lie either side of the limit: now is 2024-03-10 09:00:00, so
    // 2024-03-11 09:00:00 is taken and one second later is held. That gives three stored, one
    // already stored and one held.
    add("0000000A", "2024-03-04 08:00:00");
    add("0000000A", "2024-03-04 08:00:01");
    add("0000000B", "2024-03-04 08:00:00");
    add("0000000A", "2024-03-11 09:00:00");
    add("0000000A", "2024-03-11 09:00:01");
    const UploadResult r = UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), now, {});
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.alreadyStored, 1);
    ASSERT_EQ(r.held.size(), 1u);
    EXPECT_EQ(r.held[0].punch.timeText, QStringLiteral("2024-03-11 09:00:01"));
    EXPECT_EQ(r.held[0].reason, QStringLiteral("打卡时间晚于当前时间"));

    QStringList stored;
    // CodeNo holds the staff number in this table, whereas in AttData it holds the card code.
    // Sorting by both columns fixes the order of the two punches made in the same second.
    for (const SqlRow& row : db().rows(QStringLiteral("SELECT CodeNo, 时间 FROM 考勤机数据 ORDER BY 时间, CodeNo")))
        stored << row.text(u"CodeNo") + u' ' + row.dateTime(u"时间").toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(stored, QStringList({QStringLiteral("000001 2024-03-04 08:00:00"), QStringLiteral("000002 2024-03-04 08:00:00"),
                                   QStringLiteral("000001 2024-03-04 08:00:01"), QStringLiteral("000001 2024-03-11 09:00:00")}));
}

TEST_F(ClockCaptureTest, AFailingInsertRollsTheUploadBackAndKeepsThePunchesPending)
{
    staff("000001", "甲");
    staff("000002", "乙");
    cardRow("000001", "0000000A", QDate(2024, 1, 1));
    cardRow("000002", "0000000B", QDate(2024, 1, 1));
    local().exec(QStringLiteral("INSERT INTO AttData (CodeNo, Time) VALUES ('0000000A', '2024-03-04 08:00:00')"));
    local().exec(QStringLiteral("INSERT INTO AttData (CodeNo, Time) VALUES ('0000000B', '2024-03-04 08:00:00')"));
    // The refusal goes by staff number, so it hits the punch of card 0000000B. The other punch is
    // acceptable by itself, and a count of 0 therefore shows that the whole upload was undone.
    refuseInsertsOf(QStringLiteral("000002"));
    EXPECT_THROW(UploadPunches(db(), local(), 3, PendingBufferedPunches(local()), QDateTime(QDate(2024, 3, 10), QTime(9, 0)), {}), AppError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")), 0);
    EXPECT_EQ(PendingBufferedPunches(local()).size(), 2u);
}

TEST_F(ClockCaptureTest, TheCardListIsCheckedBeforeTheClockIsClearedAndReadsBack)
{
    dept("D1", "一部");
    dept("D2", "二部");
    staff("001234", "甲", QStringLiteral("0012AB34"));
    staff("12345", "乙", QStringLiteral("0012AB35"));
    staff("000009", "丙", QStringLiteral(""));
    staff("000010", "丁", QStringLiteral("0012AB36"), {}, QDate(2024, 1, 1));  // left
    post("P1", "D1", "001234");
    post("P2", "D2", "001234");   // 甲 holds posts in both departments
    post("P3", "D1", "12345");
    post("P4", "D1", "000009");
    post("P5", "D1", "000010");
    const auto rows = CardHoldersOf(db(), {QStringLiteral("D1"), QStringLiteral("D2")});
    // 甲 appears once for each of his two posts, 乙 and 丙 once each, and 丁 has left. The list to
    // send then holds each card once, leaving 甲 and 乙.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].cardCode, QString());  // by card code
    const auto list = CardListToSend(rows);
    ASSERT_EQ(list.size(), 2u);

    // This user stands for an older list in the clock. Only two users are read back at the end, so
    // sending replaces the list and does not add to it.
    clock.writeUser(1, 3, EncodeClockUser(QStringLiteral("FFFFFFFF"), QStringLiteral("1")));
    // The first user is written and the second fails, leaving a list half sent; the full send that
    // follows must still end with exactly two.
    clock.failFrom(ClockCall::WriteUser, ClockResult::TimeOut, 2);
    EXPECT_EQ(SendCardList(clock, params, list).failedAt, CardListStep::Write);
    clock.clearFailures();
    ASSERT_EQ(SendCardList(clock, params, list).failedAt, CardListStep::Done);
    int end = -1;
    const auto back = clock.readBackUsers(1, 3, &end);
    EXPECT_EQ(end, 2);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].cardCode, QStringLiteral("0012AB34"));
    EXPECT_EQ(back[0].staffNo, QStringLiteral("001234"));
    // A five-digit number does not come back as it was sent: 12345 reads back as 123405, while the
    // six digits of 001234 are unchanged.
    EXPECT_EQ(back[1].staffNo, QStringLiteral("123405"));

    std::vector<CardHolderRow> bad = rows;
    // The code has seven characters instead of eight, and one bad row makes the whole list fail.
    bad.push_back({"D1 一部", "P9 岗", "000011", "戊", "0012AB3", 0});
    EXPECT_THROW(CardListToSend(bad), AppError);
    bad.back().cardCode = QStringLiteral("0012AB34");
    EXPECT_THROW(CardListToSend(bad), AppError);  // one card, two staff numbers
    std::vector<CardHolderRow> many;
    // The codes run from 00000000 to 000000FF and the staff numbers differ too, so the number of
    // users is the only thing that can be refused: 256 is too many, 255 is accepted.
    for (int i = 0; i < 256; ++i)
        many.push_back({"D1", "P", QString::number(i), "x", QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper(), i});
    EXPECT_THROW(CardListToSend(many), AppError);
    many.pop_back();
    EXPECT_EQ(CardListToSend(many).size(), 255u);
    ASSERT_EQ(SendCardList(clock, params, CardListToSend(many)).failedAt, CardListStep::Done);
    clock.readBackUsers(1, 3, &end);
    EXPECT_EQ(end, 255);
}

} // namespace
