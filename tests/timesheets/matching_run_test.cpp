/*
 * Drives RunMatching against a test database and checks both what it stores in 考勤机数据匹配信息 and what
 * it leaves in the sheet in memory. A test writes shifts and punches, builds a sheet, has
 * InitMonthRecords lay out its days, runs the matching as the unit's clerk and reads the rows back
 * through LoadDayResult, LoadDayResults or plain SQL. The unit and the lines' posts and dates have
 * to be on the sheet before InitMonthRecords, and the days before the run. Further tests cover the
 * neighbours of a run: storing one changed day by hand, and naming the days that still need a
 * schedule.
 */
#include "matching_fixture.h"

#include "platform/GuardedWrites.h"
#include "support/CuttingProxy.h"

#include "timesheets/DayMatcher.h"
#include "timesheets/DayResults.h"
#include "timesheets/UnscheduledDays.h"

namespace {

// The day is always one of March 2024; tests that reach into February spell their dates out.
// Seconds default to 0, so an expected time equals a stored one only if the punch was on the full
// minute.
QDateTime At(int day, int h, int m, int s = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m, s));
}

// Gives each test a unit whose clerk is the logged-in post, because a run by a post that is not
// the unit's clerk is refused. Helpers that take a day number mean March 2024.
class MatchingRunTest : public MatchingTest {
protected:
    void SetUp() override
    {
        MatchingTest::SetUp();
        // unit() enters post P1 as clerk, the post the base set-up has just logged in. The key it
        // returns goes onto the sheets, so it has to be there before loaded() is called.
        unitId = unit();
    }
    // A works 08:00-17:00 on the 4th to the 8th.
    void planA()
    {
        // The 1st to the 3rd get no schedule row on purpose: a run stores days without a shift
        // too, which is why seven rows are expected and not four.
        for (int d = 4; d <= 8; ++d)
            shift(QStringLiteral("A"), QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
        // One case a day: the 4th is complete, the 5th has no punch, the 6th has a lone late
        // arrival, the 7th a doubled clock-out, and the 8th is today and so lies outside a run.
        punch(QStringLiteral("A"), At(4, 7, 58));
        punch(QStringLiteral("A"), At(4, 17, 5));
        punch(QStringLiteral("A"), At(6, 8, 30));
        punch(QStringLiteral("A"), At(7, 8, 0));
        // 17:00:10 and 17:00:40 fall into the same minute, so together with 08:00 the day counts
        // two punches and not three.
        punch(QStringLiteral("A"), At(7, 17, 0, 10));
        punch(QStringLiteral("A"), At(7, 17, 0, 40));
        punch(QStringLiteral("A"), At(8, 7, 59));
        // A hand entry lies in the same table as the punches, under the same CodeNo and dated
        // midnight, but carries an item code and a quantity. Matching must not take its 00:00 for
        // an arrival.
        handEntry(QStringLiteral("A"), QDate(2024, 3, 5));
    }
    // Reads the table and not the sheet, so a test can hold one against the other. The result is
    // empty when the day has no row; check it before use wherever a missing row is possible.
    std::optional<DayResultRow> stored(const QString& no, int day)
    {
        return LoadDayResult(db(), no, QDate(2024, 3, day));
    }
    // The unit is set before InitMonthRecords lays out the days. Tests that want the stored
    // results on the sheet call LoadDayResults afterwards; a run does not need that, as it looks
    // up the stored days itself.
    AttendanceSheet loaded(const QStringList& staff)
    {
        AttendanceSheet s = sheetOf(staff);
        s.unitId = unitId;
        InitMonthRecords(db(), s);
        return s;
    }
    qint64 unitId = 0;
};

TEST_F(MatchingRunTest, StoresEachDayUpToYesterdayFromTheSheetsPunches)
{
    planA();
    AttendanceSheet s = loaded({QStringLiteral("A")});
    const MatchingRunStats stats = RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    // Today is the 8th, so the run covers the 1st to the 7th, one new row a day, with or without a
    // shift.
    EXPECT_EQ(stats.inserted, 7);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 工号 = 'A'")), 7);
    EXPECT_FALSE(stored(QStringLiteral("A"), 8)) << "today is never matched";

    const auto d4 = stored(QStringLiteral("A"), 4);
    ASSERT_TRUE(d4);
    EXPECT_EQ(d4->status, kDayNormal);
    // The row keeps the punches themselves, 07:58 and 17:05, next to the shift's 08:00; being
    // early or within tolerance does not round them to the schedule.
    EXPECT_EQ(d4->actualStart, At(4, 7, 58));
    EXPECT_EQ(d4->actualEnd, At(4, 17, 5));
    EXPECT_EQ(d4->scheduledStart, At(4, 8, 0));
    EXPECT_EQ(d4->matchText, QStringLiteral("正常"));
    // The hand entry of the 5th is no punch.
    EXPECT_EQ(stored(QStringLiteral("A"), 5)->status, kDayAbsent);
    // The lone punch at 08:30 is 30 minutes after the start, less the 5 tolerated: 25. As no end
    // punch exists the day is irregular and not merely late, and the text gets a second line for
    // that.
    const auto d6 = stored(QStringLiteral("A"), 6);
    EXPECT_EQ(d6->status, kDayIrregular);
    EXPECT_EQ(d6->matchText, QStringLiteral("迟到：25 分钟 \n当天考勤记录不正常\n"));
    // Two punches within one minute count once.
    EXPECT_EQ(stored(QStringLiteral("A"), 7)->punchCount, 2);
    EXPECT_EQ(stored(QStringLiteral("A"), 7)->status, kDayNormal);
    // The records hold what is stored.
    EXPECT_EQ(s.lines[0].days[3].resultId, d4->resultId);
    // days counts from the period's first day, so index 5 is the 6th.
    EXPECT_EQ(s.lines[0].days[5].status, kDayIrregular);
}

// A run whose COMMIT's answer the network lost says what became of it: stored and shown when the server
// committed, refused with nothing stored when the COMMIT never reached it.
TEST_F(MatchingRunTest, ARunWhoseCommitAnswerIsLostIsToldAsItEnded)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "an embedded database has no connection to lose";
    planA();
    CuttingProxy proxy(settings());
    // Only the run goes through the proxy. Set-up and checks use db(), whose own connection is not
    // cut and can therefore tell what the server really holds. Both cases share this one Database,
    // so the second also needs it to work again after the first cut.
    const auto through = Database::open(proxy.through());
    // An empty message means that the run has to return normally. With the answer lost, the commit
    // did take place, so 7 rows and no error are right; with the COMMIT not sent, 0 rows and the
    // connection message are.
    const struct {
        const char* name;
        CuttingProxy::Cut cut;
        QString message;
        int stored;
    } cases[] = {
        {"the server committed", CuttingProxy::Cut::AnswerLost, {}, 7},
        {"the COMMIT never reached the server", CuttingProxy::Cut::CommitNotSent, kConnectionLostMessage, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves 7 rows behind, which would spoil the second case's count of 0.
        db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));
        AttendanceSheet s = loaded({QStringLiteral("A")});
        // Capturing starts before the cut, so that whatever is printed while the connection breaks
        // and is taken up again is caught.
        const CapturedStderr printed;
        // Armed directly before the run, since it strikes the next commit through the proxy,
        // whichever that is.
        proxy.cutNextCommit(c.cut);
        QString message;
        try {
            RunMatching(*through, s, CurrentClerkUser(), MatchScope::All, today);
        } catch (const AppError& e) {
            message = e.message();
        }
        // Without this the first case would also pass if no commit had gone through the proxy, as
        // an undisturbed run stores 7 rows and throws nothing.
        EXPECT_TRUE(proxy.cutMade());
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE 工号 = 'A'")), c.stored);
        for (int d = 1; d <= 7; ++d) {
            const auto row = stored(QStringLiteral("A"), d);
            // A day without a row must carry id 0. An id left from a run that was rolled back
            // would point at a row that does not exist.
            EXPECT_EQ(s.lines[0].days[size_t(d - 1)].resultId, row ? row->resultId : 0) << "day " << d;
        }
        // libpq prints this notice when a server message reaches a connection that is not waiting
        // for one, which would mean that the connection was used on with an answer still
        // outstanding.
        EXPECT_FALSE(printed.text().contains(u"arrived from server while idle")) << printed.text().toStdString();
    }
}

// The punches change after a first run, so what a scope rewrites shows in the rows. The scopes go
// from the narrowest to the widest, because each check relies on what the run before it left
// alone: Unmatched skips days with a row, Unprocessed skips settled ones, All rewrites both kinds.
TEST_F(MatchingRunTest, OptionsKeepStoredAndSettledDays)
{
    planA();
    AttendanceSheet s = loaded({QStringLiteral("A")});
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    const qint64 id4 = stored(QStringLiteral("A"), 4)->resultId;
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 已处理 = 1 WHERE ID = ?"), {id4});
    // Removes the two punches of the 4th. The comparison is strict, so the hand entry at 00:00 on
    // the 5th stays.
    db().exec(QStringLiteral("DELETE FROM 考勤机数据 WHERE CodeNo = 'A' AND 时间 < ?"), {At(5, 0, 0)});
    punch(QStringLiteral("A"), At(5, 8, 0));
    punch(QStringLiteral("A"), At(5, 17, 0));

    AttendanceSheet unmatched = loaded({QStringLiteral("A")});
    // All seven days have a row by now, so nothing is left for this scope, although the 5th has
    // gained two punches since; it stays absent until the next run.
    EXPECT_EQ(RunMatching(db(), unmatched, CurrentClerkUser(), MatchScope::Unmatched, today).daysMatched, 0);
    EXPECT_EQ(stored(QStringLiteral("A"), 5)->status, kDayAbsent);

    AttendanceSheet unprocessed = loaded({QStringLiteral("A")});
    // Rewrites the six unsettled days. The 4th is settled and keeps its 07:58, even though that
    // punch is no longer in the table.
    RunMatching(db(), unprocessed, CurrentClerkUser(), MatchScope::Unprocessed, today);
    EXPECT_EQ(stored(QStringLiteral("A"), 4)->actualStart, At(4, 7, 58)) << "a settled day is left alone";
    EXPECT_EQ(stored(QStringLiteral("A"), 5)->status, kDayNormal);

    AttendanceSheet all = loaded({QStringLiteral("A")});
    const MatchingRunStats stats = RunMatching(db(), all, CurrentClerkUser(), MatchScope::All, today);
    EXPECT_EQ(stats.inserted, 0);
    // The settled day is among the seven: with All the mark protects the row neither from being
    // matched again nor from losing its times.
    EXPECT_EQ(stats.updated, 7);
    const auto d4 = stored(QStringLiteral("A"), 4);
    EXPECT_EQ(d4->resultId, id4) << "updated in place";
    // With its punches gone the 4th turns absent, and the earlier start has to be cleared and not
    // left standing beside the new status.
    EXPECT_EQ(d4->status, kDayAbsent);
    EXPECT_FALSE(d4->actualStart.isValid());
    EXPECT_TRUE(d4->processed) << "matching never resets the settled mark";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 7);
}

// A run stores its days in as many statements for one employee as for several, new days and stored ones.
TEST_F(MatchingRunTest, ARunsStatementsDoNotGrowWithItsEmployees)
{
    const QStringList staff{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (const QString& no : staff)
        for (int d = 4; d <= 8; ++d) {
            shift(no, QDate(2024, 3, d), QStringLiteral("08:00"), QStringLiteral("17:00"));
            punch(no, At(d, 7, 55));
        }
    // The sheet is loaded before the counter is read, so the figure holds the run's own statements
    // and not those that lay out the month.
    const auto statementsOf = [&](const QStringList& who) {
        AttendanceSheet s = loaded(who);
        const qint64 before = db().statementCount();
        RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
        return db().statementCount() - before;
    };
    // The first call finds no rows and inserts, the second finds seven and updates. The two paths
    // may take different numbers of statements, so each gets its own figure to compare with.
    const qint64 firstOne = statementsOf({staff[0]});
    const qint64 againOne = statementsOf({staff[0]});
    // Makes the days new again, so that the next call compares inserting with inserting. The call
    // after it then finds the rows stored and is compared with againOne.
    db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));
    EXPECT_EQ(statementsOf(staff), firstOne);
    EXPECT_EQ(statementsOf(staff), againOne);
    // The deletion emptied the table, so these 21 rows are from the runs for all three.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 3 * 7);
    EXPECT_EQ(stored(QStringLiteral("C"), 6)->actualStart, At(6, 7, 55));
}

// Past a few hundred employees the reads take the sheet's staff at once: twice the staff, the same statements.
TEST_F(MatchingRunTest, ALargeSheetsStatementsDoNotGrowWithItsEmployees)
{
    QStringList staff;
    // Numbers padded to four digits, E0000 to E1199.
    for (int i = 0; i < 1200; ++i)
        staff << QStringLiteral("E%1").arg(i, 4, 10, QChar(u'0'));
    {
        // One transaction and one prepared statement serve the 1200 memberships; the commit has to
        // come before the runs that read them.
        Transaction tx(db());
        const GuardedWrites fixtureRows(db());  // rows set up as the guarded writers leave them
        SqlStatement m(db(), QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                            "VALUES (?, 'D1', 'P1', ?, '主要岗位', ?)"));
        for (const QString& no : staff)
            m.exec({unitId, no, QDate(2024, 1, 1)});
        tx.commit();
    }
    // Only the last employee, E1199, has a shift and a punch. He is in the full list and in its
    // second half, so both runs meet him.
    shift(staff.back(), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    punch(staff.back(), At(4, 7, 55));
    const auto statementsOf = [&](const QStringList& who) {
        AttendanceSheet s = loaded(who);
        const qint64 before = db().statementCount();
        RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
        return db().statementCount() - before;
    };
    // E0600 to E1199, that is 600 employees and 4200 days against 8400 for the whole list.
    const QStringList half = staff.mid(600);
    const qint64 firstHalf = statementsOf(half);
    db().exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));
    EXPECT_EQ(statementsOf(staff), firstHalf);
    // C++ does not fix which of the two arguments is evaluated first. It makes no difference here,
    // since the run above stored a row for all 1200 and both calls only meet stored days.
    EXPECT_EQ(statementsOf(half), statementsOf(staff));
    EXPECT_EQ(stored(staff.back(), 4)->actualStart, At(4, 7, 55));
}

// The lines after a run hold what opening the sheet again reads, whichever days the run left alone.
TEST_F(MatchingRunTest, TheSheetAfterARunHoldsWhatAReloadReads)
{
    planA();
    // A night shift beside A's day shifts: 19:40 is 20 minutes before its start and 08:30 is 30
    // minutes after its end, both within the 60 minutes allowed.
    shift(QStringLiteral("B"), QDate(2024, 3, 4), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    punch(QStringLiteral("B"), At(4, 19, 40));
    punch(QStringLiteral("B"), At(5, 8, 30));
    // A stands on two lines, so the run has to fill in both and not just the first one it finds.
    const QStringList staff{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")};
    // Builds a fresh sheet, loads the stored results into it and compares it with the sheet the
    // run worked on, day by day and then in the line totals.
    const auto same = [&](const AttendanceSheet& run, const char* what) {
        AttendanceSheet reloaded = loaded(staff);
        LoadDayResults(db(), reloaded);
        for (size_t li = 0; li < run.lines.size(); ++li)
            for (size_t j = 0; j < run.lines[li].days.size(); ++j) {
                const DayRecord& a = run.lines[li].days[j];
                const DayRecord& b = reloaded.lines[li].days[j];
                SCOPED_TRACE(testing::Message() << what << " line " << li << " day " << j + 1);
                EXPECT_EQ(a.resultId, b.resultId);
                EXPECT_EQ(a.processed, b.processed);
                for (const DayResultColumn& c : DayResultColumns())
                    EXPECT_EQ(c.value(a), c.value(b)) << c.Name().toStdString();
                // The minutes late and early are not among the result columns the loop above goes
                // through, so they are compared on their own, as are the id and the settled mark.
                EXPECT_EQ(a.lateMinutes, b.lateMinutes);
                EXPECT_EQ(a.earlyLeaveMinutes, b.earlyLeaveMinutes);
            }
        for (size_t li = 0; li < run.lines.size(); ++li) {
            const LineQuantities& a = run.lines[li].quantities;
            const LineQuantities& b = reloaded.lines[li].quantities;
            SCOPED_TRACE(testing::Message() << what << " line " << li);
            EXPECT_EQ(a.items, b.items);
            EXPECT_EQ(a.nightShifts, b.nightShifts);
            EXPECT_EQ(a.hasNightItems, b.hasNightItems);
            EXPECT_EQ(a.deduction, b.deduction);
        }
    };
    // The same sheet goes through all three runs, so the later ones start from records that an
    // earlier run filled in. Totals left over from before must be replaced and not added to.
    AttendanceSheet s = loaded(staff);
    s.lines[1].quantities.nightShifts = 3;  // what an earlier state of the screen showed
    s.lines[1].quantities.hasNightItems = true;
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    same(s, "new rows");
    // A day item on a stored result counts in the run after.
    item(stored(QStringLiteral("B"), 4)->resultId, QStringLiteral("YB"), 1);
    // Settles A's irregular 6th. The next run, with All, still rewrites it; the last one, with
    // Unprocessed, passes it over, and its record on the sheet must still equal the stored row.
    db().exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 已处理 = 1 WHERE 工号 = 'A' AND 考勤日期 = ?"), {QDate(2024, 3, 6)});
    punch(QStringLiteral("A"), At(5, 8, 0));
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    same(s, "stored rows");
    // This comes from the one YB item put on B's 4th above, not from the 3 written onto the line
    // at the start.
    EXPECT_EQ(s.lines[1].quantities.nightShifts, 1);
    // Completes the 5th, which had a start punch only, so the last run has a real change to store
    // next to the day it skips.
    punch(QStringLiteral("A"), At(5, 17, 0));
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::Unprocessed, today);
    same(s, "settled days left alone");
}

// A run of more than a thousand days, stored days among new ones throughout: each row holds its own day's
// match, in the table and in the sheet.
TEST_F(MatchingRunTest, EveryDayOfALargeRunIsStoredAsItsOwnMatch)
{
    QStringList staff;
    // 160 employees with 7 days each make 1120 days.
    for (int i = 0; i < 160; ++i)
        staff << QStringLiteral("E%1").arg(i, 3, 10, QChar(u'0'));
    // Arrival (i + day) % 12 minutes after 08:00: late past the 5 minutes' tolerance from 6 on.
    const auto lateBy = [](int i, int d) { return (i + d) % 12; };
    {
        Transaction tx(db());
        const GuardedWrites fixtureRows(db());  // rows set up as the guarded writers leave them
        // The column names are split at the blanks, so their order has to be that of the values
        // given to add().
        BulkInsert shifts(db(), QStringLiteral("员工工作时间表"), QStringLiteral("工号 日期 上班时间 下班时间 休假").split(u' '));
        for (const QString& no : staff)
            for (int d = 1; d <= 7; ++d) {
                const QString day = QDate(2024, 3, d).toString(QStringLiteral("yyyyMMdd"));
                shifts.add({no, day, day + QStringLiteral(" 08:00"), day + QStringLiteral(" 17:00"), 0});
            }
        shifts.finish();
        BulkInsert punches(db(), QStringLiteral("考勤机数据"), QStringLiteral("CodeNo 时间 是否工号").split(u' '));
        for (int i = 0; i < staff.size(); ++i)
            for (int d = 1; d <= 7; ++d) {
                // The arrival differs between neighbouring days and neighbouring employees, so a
                // match stored on the wrong row shows. Employee 5 on the 3rd: (5 + 3) % 12 = 8, at
                // 08:08 and late; employee 6 on the 7th: 13 % 12 = 1, at 08:01 and on time.
                punches.add({staff[i], At(d, 8, lateBy(i, d)), 1});
                punches.add({staff[i], At(d, 17, 0), 1});
            }
        punches.finish();
        // Every other employee's days already stored: rewritten in place.
        BulkInsert results(db(), QStringLiteral("考勤机数据匹配信息"), QStringLiteral("工号 考勤日期 考勤情况 匹配情况").split(u' '));
        // Steps by two, so stored and new days take turns throughout the run, seven at a time. The
        // rows start as absent, which no day here really is, so one that was not rewritten stands
        // out.
        for (int i = 0; i < staff.size(); i += 2)
            for (int d = 1; d <= 7; ++d)
                results.add({staff[i], QDate(2024, 3, d), kDayAbsent, QStringLiteral("当天没有考勤记录\n")});
        results.finish();
        tx.commit();
    }
    AttendanceSheet s = loaded(staff);
    const MatchingRunStats stats = RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    EXPECT_EQ(stats.updated, 80 * 7);
    EXPECT_EQ(stats.inserted, 80 * 7);
    QHash<QString, SqlRow> rows;
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT ID, 工号, 考勤日期, 考勤情况, 匹配情况, 实际上班, 实际下班 FROM 考勤机数据匹配信息")))
        rows.insert(r.text(u"工号") + r.date(u"考勤日期").toString(Qt::ISODate), r);
    // Has to hold before the loop: QHash::value gives an empty row for a missing key, and the
    // comparisons would then fail without saying that the row is not there.
    ASSERT_EQ(rows.size(), 160 * 7);
    for (int i = 0; i < staff.size(); ++i)
        for (int d = 1; d <= 7; ++d) {
            SCOPED_TRACE(testing::Message() << staff[i].toStdString() << " day " << d);
            const SqlRow& r = rows.value(staff[i] + QDate(2024, 3, d).toString(Qt::ISODate));
            const DayRecord& day = s.lines[size_t(i)].days[size_t(d - 1)];
            EXPECT_EQ(r.dateTime(u"实际上班"), At(d, 8, lateBy(i, d)));
            EXPECT_EQ(r.dateTime(u"实际下班"), At(d, 17, 0));
            // The tolerance includes its limit: 08:05 is still normal, 08:06 is late.
            EXPECT_EQ(r.integer(u"考勤情况"), lateBy(i, d) > 5 ? kDayLateOrEarly : kDayNormal);
            EXPECT_EQ(day.resultId, r.integer(u"ID"));
            EXPECT_EQ(day.status, r.integer(u"考勤情况"));
            EXPECT_EQ(day.matchText, r.text(u"匹配情况"));
            EXPECT_EQ(day.actualStart, r.dateTime(u"实际上班"));
        }
}

// The period ends on 29 February, but that night's clock-out is on 1 March, so punches have to be
// read beyond the period.
TEST_F(MatchingRunTest, NightShiftOnThePeriodsLastDayEndsOnTheNextDate)
{
    const QString b = QStringLiteral("B");
    shift(b, QDate(2024, 2, 28), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    shift(b, QDate(2024, 2, 29), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    // Outside the sheet and not matched here, yet needed: this shift is what the 19:50 punch of 1
    // March belongs to. That punch is 10 minutes from its 20:00 start and almost twelve hours from
    // the 08:00 end of the night before.
    shift(b, QDate(2024, 3, 1), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    punch(b, QDateTime(QDate(2024, 2, 28), QTime(19, 57)));
    punch(b, QDateTime(QDate(2024, 2, 29), QTime(8, 1)));
    punch(b, QDateTime(QDate(2024, 2, 29), QTime(19, 55)));
    punch(b, QDateTime(QDate(2024, 3, 1), QTime(8, 3)));
    punch(b, QDateTime(QDate(2024, 3, 1), QTime(19, 50)));
    // loaded() builds a sheet for March, so the same steps are done here by hand for February:
    // unit first, then the days. Today being 8 March, the whole period is past and matched.
    AttendanceSheet s = sheetOf({b}, QDate(2024, 2, 1), QDate(2024, 2, 29));
    s.unitId = unitId;
    InitMonthRecords(db(), s);
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    const auto last = LoadDayResult(db(), b, QDate(2024, 2, 29));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->actualStart, QDateTime(QDate(2024, 2, 29), QTime(19, 55)));
    EXPECT_EQ(last->actualEnd, QDateTime(QDate(2024, 3, 1), QTime(8, 3))) << "19:50 is nearer the next shift";
    EXPECT_TRUE(last->nightShift);
    EXPECT_EQ(last->status, kDayNormal);
    // The night before ends with 08:01; the 19:55 of that same date is the start of the 29th's own
    // shift.
    EXPECT_EQ(LoadDayResult(db(), b, QDate(2024, 2, 28))->actualEnd, QDateTime(QDate(2024, 2, 29), QTime(8, 1)));
}

// A shift of the period's last day that ends two days later (间隔天数 2) finds its end punch there.
TEST_F(MatchingRunTest, AShiftOfThePeriodsLastDayEndingTwoDaysLaterFindsItsEndPunch)
{
    const QString b = QStringLiteral("B");
    // From 20:00 on 29 February to 08:00 on 2 March, 36 hours. Reading just one day past the
    // period would miss the punch at 08:04 and leave the shift without an end.
    shift(b, QDate(2024, 2, 29), QStringLiteral("20:00"), QStringLiteral("08:00"), 2);
    punch(b, QDateTime(QDate(2024, 2, 29), QTime(19, 55)));
    punch(b, QDateTime(QDate(2024, 3, 2), QTime(8, 4)));
    AttendanceSheet s = sheetOf({b}, QDate(2024, 2, 1), QDate(2024, 2, 29));
    s.unitId = unitId;
    InitMonthRecords(db(), s);
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    const auto last = LoadDayResult(db(), b, QDate(2024, 2, 29));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->actualStart, QDateTime(QDate(2024, 2, 29), QTime(19, 55)));
    EXPECT_EQ(last->actualEnd, QDateTime(QDate(2024, 3, 2), QTime(8, 4)));
    EXPECT_EQ(last->status, kDayNormal);
}

// Arrival at 08:20 is 20 minutes late, less 5 tolerated: 15. Leaving at 16:30 is 30 minutes early,
// less 5: 25. A later load has to give the same minutes as the run did.
TEST_F(MatchingRunTest, StoredResultsLoadWithTheirLatenessAndEarlyLeave)
{
    shift(QStringLiteral("A"), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    punch(QStringLiteral("A"), At(4, 8, 20));
    punch(QStringLiteral("A"), At(4, 16, 30));
    AttendanceSheet matched = loaded({QStringLiteral("A")});
    RunMatching(db(), matched, CurrentClerkUser(), MatchScope::All, today);
    const DayRecord& fresh = matched.lines[0].days[3];
    EXPECT_DOUBLE_EQ(fresh.lateMinutes, 15);
    EXPECT_DOUBLE_EQ(fresh.earlyLeaveMinutes, 25);

    // The sheet opened again reads the same day as the matching left it.
    AttendanceSheet reopened = loaded({QStringLiteral("A")});
    LoadDayResults(db(), reopened);
    const DayRecord& again = reopened.lines[0].days[3];
    // Late and early but with both punches there, so not irregular, which is the status of a day
    // with a lone punch.
    EXPECT_EQ(again.status, kDayLateOrEarly);
    EXPECT_DOUBLE_EQ(again.lateMinutes, fresh.lateMinutes);
    EXPECT_DOUBLE_EQ(again.earlyLeaveMinutes, fresh.earlyLeaveMinutes);
}

TEST_F(MatchingRunTest, AFailureWritesNothing)
{
    planA();
    shift(QStringLiteral("B"), QDate(2024, 3, 4), QStringLiteral("08:00"), QStringLiteral("17:00"));
    // Makes the database refuse B's rows, so the failure strikes in the middle of storing. The two
    // engines need different trigger syntax.
    if (db().engine() == SqlEngine::SQLite) {
        db().execBatch({QStringLiteral("CREATE TRIGGER refuse_result BEFORE INSERT ON 考勤机数据匹配信息 WHEN NEW.工号 = 'B' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    } else {
        // RETURN NEW lets A's rows through. A BEFORE trigger that returned NULL would drop them
        // silently, without the error the test is about.
        db().execBatch({QStringLiteral("CREATE FUNCTION refuse_result() RETURNS trigger AS $$ BEGIN IF NEW.工号 = 'B' THEN "
                                       "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"),
                        QStringLiteral("CREATE TRIGGER refuse_result BEFORE INSERT ON 考勤机数据匹配信息 FOR EACH ROW "
                                       "EXECUTE FUNCTION refuse_result()")});
    }
    AttendanceSheet s = loaded({QStringLiteral("A"), QStringLiteral("B")});
    // A copy taken before the run, to compare the days with after the failure.
    const AttendanceSheet before = s;
    EXPECT_THROW(RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today), AppError);
    // A's rows have to go as well, although nothing was wrong with them: a run is stored as a
    // whole or not at all.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 0);
    // Nor does the sheet show a day of it: A's days, matched before B's write failed, were never stored.
    for (size_t l = 0; l < s.lines.size(); ++l)
        for (size_t d = 0; d < s.lines[l].days.size(); ++d) {
            const DayRecord& now = s.lines[l].days[d];
            const DayRecord& was = before.lines[l].days[d];
            SCOPED_TRACE(now.date.toString(Qt::ISODate).toStdString());
            EXPECT_EQ(now.status, was.status);
            EXPECT_EQ(now.actualStart, was.actualStart);
            EXPECT_EQ(now.actualEnd, was.actualEnd);
            EXPECT_EQ(now.matchText, was.matchText);
            EXPECT_EQ(now.punchCount, was.punchCount);
            EXPECT_EQ(now.resultId, 0);
        }
}

// Neither line has member dates, so both hold all seven days. The days must not be stored twice,
// which would give 14 rows, and both lines show the same row's id.
TEST_F(MatchingRunTest, AnEmployeeOnTwoLinesGetsOneRowPerDay)
{
    planA();
    AttendanceSheet s = loaded({QStringLiteral("A"), QStringLiteral("A")});
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 7);
    EXPECT_EQ(s.lines[1].days[3].resultId, s.lines[0].days[3].resultId);
}

TEST_F(MatchingRunTest, AManualChangeIsStoredOnTheDaysRow)
{
    planA();
    AttendanceSheet s = loaded({QStringLiteral("A")});
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);
    // The 5th, absent after the run because it has only a hand entry. The reference points into
    // the sheet, so the change is made on the sheet itself.
    DayRecord& d = s.lines[0].days[4];
    const qint64 id = d.resultId;
    d.actualStart = At(5, 8, 0);
    d.actualEnd = At(5, 17, 0);
    // Must come before storing: StoreDayResults writes the status and text as they stand in the
    // record and does not work them out from the new times.
    ClassifyDay(d, s.tolerances);
    // Takes pointers because it also writes the row's id back into the record. An unchanged id
    // shows that the day's row was updated and no second one added.
    StoreDayResults(db(), QStringLiteral("A"), 0, {&d});
    EXPECT_EQ(d.resultId, id);
    EXPECT_EQ(stored(QStringLiteral("A"), 5)->status, kDayNormal);
    EXPECT_EQ(stored(QStringLiteral("A"), 5)->matchText, QStringLiteral("正常"));
}

// Every result column of a day goes in as written and comes back on both reads: the day's own and the
// sheet's (which takes the shift from the schedule), inserted and then updated with other values.
TEST_F(MatchingRunTest, EveryResultColumnIsStoredAndReadBack)
{
    // A record with its default values, to prove that the day below sets each column to something
    // else.
    const DayRecord none;
    DayRecord d;
    d.date = QDate(2024, 3, 4);
    auto expectStored = [&](const char* where) {
        SCOPED_TRACE(where);
        // A column left at its default could be lost on the way without being noticed, so a column
        // added later fails here until it gets a value below. The ASSERT leaves only this lambda;
        // the test itself goes on.
        for (const DayResultColumn& c : DayResultColumns())
            ASSERT_NE(c.value(d), c.value(none)) << "each column needs a value of its own here: " << c.Name().toStdString();
        StoreDayResults(db(), QStringLiteral("A"), 0, {&d});
        const auto row = stored(QStringLiteral("A"), 4);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->resultId, d.resultId);
        AttendanceSheet s = loaded({QStringLiteral("A")});
        LoadDayResults(db(), s);
        const DayRecord& shown = s.lines[0].days[3];
        EXPECT_EQ(shown.resultId, d.resultId);
        for (const DayResultColumn& c : DayResultColumns()) {
            EXPECT_EQ(c.value(*row), c.value(d)) << c.Name().toStdString();
            // The sheet takes the shift from the schedule, and A has none in this test, so those
            // columns are compared on the day's own read only.
            if (!c.shift) {
                EXPECT_EQ(c.value(shown), c.value(d)) << c.Name().toStdString() << " on the sheet";
            }
        }
    };
    // The values need not fit together, as nothing here classifies the day. The seconds in
    // 20:10:30 show that times are kept to the second.
    d.status = kDayIrregular;
    d.matchText = QStringLiteral("迟到：10 分钟");
    d.scheduledStart = At(4, 20, 0);
    d.scheduledEnd = At(5, 8, 0);
    d.actualStart = At(4, 20, 10, 30);
    d.actualEnd = At(5, 7, 50);
    d.nightShift = true;
    d.overtimeKind = QStringLiteral("平时加班");
    d.overtimeHours = 1.25;
    d.punchCount = 3;
    expectStored("inserted");
    const qint64 id = d.resultId;
    d.status = kDayAbsent;
    d.matchText = QStringLiteral("旷工");
    // nightShift stays true although these are day hours, because a column back at its default
    // would stop the check in the lambda.
    d.scheduledStart = At(4, 8, 0);
    d.scheduledEnd = At(4, 17, 0);
    d.actualStart = At(4, 9, 0);
    d.actualEnd = At(4, 12, 0);
    d.overtimeKind = QStringLiteral("节日加班");
    d.overtimeHours = 2.5;
    d.punchCount = 5;
    expectStored("updated");
    EXPECT_EQ(d.resultId, id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 1);
}

// A's days on two lines of one sheet: a day-shift post to the 3rd, a scheduled post from the 4th. Each day
// is matched with the shift of the line holding it.
TEST_F(MatchingRunTest, EachDayIsMatchedWithTheLineHoldingIt)
{
    planA();
    punch(QStringLiteral("A"), At(2, 9, 20));
    punch(QStringLiteral("A"), At(2, 18, 0));
    AttendanceSheet s = sheetOf({QStringLiteral("A"), QStringLiteral("A")});
    s.unitId = unitId;
    // The hours of lines with fixedHours, which need no schedule row: the 2nd has none and still
    // gets a shift from 09:00 to 18:00.
    s.dayShiftStart = QTime(9, 0);
    s.dayShiftEnd = QTime(18, 0);
    s.lines[0].postCode = QStringLiteral("PA");
    s.lines[0].fixedHours = true;
    s.lines[0].memberTo = QDate(2024, 3, 3);
    s.lines[1].postCode = QStringLiteral("PB");
    s.lines[1].memberFrom = QDate(2024, 3, 4);
    // Posts, member dates and day-shift hours are set before the days are laid out, which is why
    // loaded() is not used here.
    InitMonthRecords(db(), s);
    RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today);

    const auto d2 = stored(QStringLiteral("A"), 2);
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->scheduledStart, At(2, 9, 0)) << "the day-shift line's own hours";
    EXPECT_EQ(d2->matchText, QStringLiteral("迟到：15 分钟 \n")) << "20 minutes less the 5 allowed";
    struct Case {
        int day;
        int status;
        QString text;
    };
    for (const Case& c : {Case{4, kDayNormal, QStringLiteral("正常")}, Case{5, kDayAbsent, {}},
                          Case{6, kDayIrregular, QStringLiteral("迟到：25 分钟 \n当天考勤记录不正常\n")},
                          Case{7, kDayNormal, QStringLiteral("正常")}}) {
        const auto d = stored(QStringLiteral("A"), c.day);
        ASSERT_TRUE(d) << c.day;
        EXPECT_EQ(d->scheduledStart, At(c.day, 8, 0)) << c.day;
        EXPECT_EQ(d->status, c.status) << c.day;
        EXPECT_TRUE(d->overtimeKind.isEmpty()) << c.day << " " << d->overtimeKind.toStdString();
        // An empty text in the case means that the text is not compared, as for the absent 5th.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(d->matchText, c.text) << c.day;
        }
    }
    // Each line shows its own days with its own shift.
    EXPECT_EQ(s.lines[1].days[5].lateMinutes, 25);
    // days covers the whole period on both lines and is not shifted by the member dates: index 1
    // is the 2nd here, and index 5 on the other line is the 6th although that line starts on the
    // 4th.
    EXPECT_EQ(s.lines[0].days[1].lateMinutes, 15);
}

// N works nights (20:00-08:00) in this unit to the 4th and moves to a day-shift post (08:30-17:30) of
// another unit on the 5th: the night of the 4th ends with its own punch, and the office day of the 5th
// starts with his arrival there, not with the night's clock-out.
TEST_F(MatchingRunTest, ANightBeforeAMoveToAnotherUnitEndsWithItsOwnPunch)
{
    const QString n = QStringLiteral("N");
    const qint64 office = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, "
                                                     "开始日期, 考勤截止日期) VALUES ('K2', '二组', 'D1', '一部', ?, 0)"),
                                      {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    // P1 is clerk of this unit too, as the same user runs both sheets.
    db().exec(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 开始日期) VALUES (?, 'P1', ?)"), {office, QDate(2020, 1, 1)});
    const QString member = QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, "
                                          "终止日期, 常日班) VALUES (?, 'D1', ?, ?, '主要岗位', ?, ?, ?)");
    db().exec(member, {unitId, QStringLiteral("PN"), n, QDate(2024, 3, 1), QDate(2024, 3, 4), 0});
    // The null end date leaves the membership open; the 1 marks the post as day shift, so the 5th
    // needs no schedule row.
    db().exec(member, {office, QStringLiteral("PO"), n, QDate(2024, 3, 5), QVariant(), 1});
    for (int d = 1; d <= 4; ++d)
        shift(n, QDate(2024, 3, d), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    // Tolerances alone cannot part the punches of the 5th: 07:58 is 32 minutes before the office
    // start and 08:25 is 25 minutes after the night's end, both within 60. The run has to know the
    // shift on the other side of the move.
    for (const QDateTime& t : {At(3, 19, 58), At(4, 8, 2), At(4, 19, 57), At(5, 7, 58), At(5, 8, 25), At(5, 17, 31)})
        punch(n, t);
    const auto sheetAt = [&](qint64 unit, const QString& post) {
        AttendanceSheet s = sheetOf({n});
        s.unitId = unit;
        s.dayShiftStart = QTime(8, 30);
        s.dayShiftEnd = QTime(17, 30);
        s.lines[0].postCode = post;
        s.lines[0].fixedHours = unit == office;
        // Gives the line its days before they are laid out, in place of member dates set by hand.
        AssignLineDays(db(), s);
        InitMonthRecords(db(), s);
        return s;
    };
    AttendanceSheet nights = sheetAt(unitId, QStringLiteral("PN"));
    RunMatching(db(), nights, CurrentClerkUser(), MatchScope::All, today);
    AttendanceSheet days = sheetAt(office, QStringLiteral("PO"));
    RunMatching(db(), days, CurrentClerkUser(), MatchScope::All, today);

    // Read after both runs, so it also shows that the second unit's run left the night of the 4th
    // as it was.
    const auto night = stored(n, 4);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->actualEnd, At(5, 7, 58));
    EXPECT_EQ(night->status, kDayNormal);
    EXPECT_TRUE(night->overtimeKind.isEmpty()) << night->overtimeKind.toStdString();
    const auto moved = stored(n, 5);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->scheduledStart, At(5, 8, 30));
    EXPECT_EQ(moved->actualStart, At(5, 8, 25));
    EXPECT_EQ(moved->actualEnd, At(5, 17, 31));
    EXPECT_EQ(moved->status, kDayNormal);
}

// B left the night post on the 5th with the month kept on this sheet; the night department's editor
// lists him up to the 4th, the day department's from the 5th. Days with any schedule row (a rest day's
// too) and day-shift lines are not named.
TEST_F(MatchingRunTest, HeldDaysWithoutAScheduleRowAreNamedWithTheDepartmentToScheduleThem)
{
    const QString b = QStringLiteral("B");
    db().exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES ('DN', '夜班部'), ('DD', '日班部')"));
    db().exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('PN', 1, '夜班岗', 'DN'), "
                             "('PD', 2, '日班岗', 'DD')"));
    const QString hold = QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, 'B', 1, ?, ?)");
    // He leaves one post and enters the other on the same date. That date counts for the new post,
    // so the old department has him up to the 4th.
    db().exec(hold, {QStringLiteral("PN"), QDate(2024, 1, 1), QDate(2024, 3, 5)});
    db().exec(hold, {QStringLiteral("PD"), QDate(2024, 3, 5), QVariant()});
    shift(b, QDate(2024, 3, 1), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    shift(b, QDate(2024, 3, 2), QStringLiteral("20:00"), QStringLiteral("08:00"), 1);
    // A rest day's row has no times, yet it is a row, so the 3rd counts as scheduled.
    db().exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 休假) VALUES ('B', '20240303', 1)"));
    AttendanceSheet s = sheetOf({b, QStringLiteral("C")});
    s.unitId = unitId;
    s.lines[1].fixedHours = true;
    InitMonthRecords(db(), s);

    const std::vector<UnscheduledDays> runs = FindUnscheduledDays(db(), s, today.addDays(-1));
    // B has no row from the 4th to the 7th. The stretch is cut where the department changes, into
    // the 4th alone and the 5th to the 7th; C has no row at all but is on a day-shift line.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, QDate(2024, 3, 4));
    EXPECT_EQ(runs[0].last, QDate(2024, 3, 4));
    EXPECT_EQ(runs[0].deptName, QStringLiteral("夜班部"));
    EXPECT_EQ(runs[1].first, QDate(2024, 3, 5));
    EXPECT_EQ(runs[1].last, QDate(2024, 3, 7));
    EXPECT_EQ(runs[1].deptName, QStringLiteral("日班部"));
    // A run of one day shows its date once, a longer one its first and last.
    EXPECT_EQ(UnscheduledDaysQuestion(runs),
              QStringLiteral("以下员工在本考勤表中的日期没有排班，匹配时将按休息日处理：\n"
                             "B 员工B：2024-03-04（请在[夜班部]的按人员排班中排班）\n"
                             "B 员工B：2024-03-05至2024-03-07（请在[日班部]的按人员排班中排班）\n\n是否继续匹配？"));
    // A long list names the first twenty runs and counts the rest.
    std::vector<UnscheduledDays> many;
    // 25 runs against a limit of 20: S20 is the last one named and the closing line counts the
    // other 5.
    for (int i = 1; i <= 25; ++i)
        many.push_back({QStringLiteral("S%1").arg(i), QStringLiteral("某"), QDate(2024, 3, 4), QDate(2024, 3, 4), {}});
    const QString longNotice = UnscheduledDaysQuestion(many);
    EXPECT_TRUE(longNotice.contains(QStringLiteral("\nS20 某：")));
    EXPECT_FALSE(longNotice.contains(QStringLiteral("\nS21 某：")));
    EXPECT_TRUE(longNotice.endsWith(QStringLiteral("\n……另有5处\n\n是否继续匹配？"))) << longNotice.toStdString();
    // Days his line does not hold are another sheet's.
    s.lines[0].memberTo = QDate(2024, 3, 4);
    // The days are not laid out again after the change, so the search has to go by the line's
    // member dates as they are now. The second run falls away and the first stays.
    const std::vector<UnscheduledDays> held = FindUnscheduledDays(db(), s, today.addDays(-1));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].last, QDate(2024, 3, 4));
}

// A team's saved month plans every day of its members: a day its plan leaves empty is a rest day and is
// not named; before he joins the team his days without rows still are.
TEST_F(MatchingRunTest, ATeamsRestDaysAreNotNamedAsDaysToSchedule)
{
    const QString b = QStringLiteral("B");
    const qint64 team = db().insert(QStringLiteral("INSERT INTO 班组设置 (班组编号, 班组名称, 班组类别编号, 工作时间长度, 人数, 起始日期) "
                                                   "VALUES ('T1', '甲班', 'C1', 8, 5, ?)"),
                                    {QDate(2024, 1, 1)}, QStringLiteral("ID"));
    // He joins on the 5th, after the team's two planned days, so no planned day falls into his own
    // time in the team.
    db().exec(QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 班长, 起始日期) VALUES (?, 'B', 'P1', 0, ?)"),
              {team, QDate(2024, 3, 5)});
    // Two on, two off: the team works the 1st and 2nd only up to the run's last day.
    for (const char* day : {"20240301", "20240302"})
        db().exec(QStringLiteral("INSERT INTO 班组上岗设置 (班组编号, 时间段ID, 日期, 上班时间, 下班时间) VALUES ('T1', 1, ?, '08:00', '16:00')"),
                  {QString::fromLatin1(day)});
    AttendanceSheet s = sheetOf({b});
    s.unitId = unitId;
    InitMonthRecords(db(), s);
    const auto lastNamed = [&] {
        QDate last;
        // Starts from a null QDate, which sorts before any valid date, so the result is the last
        // day named, or null when nothing is.
        for (const UnscheduledDays& u : FindUnscheduledDays(db(), s, today.addDays(-1)))
            last = std::max(last, u.last);
        return last;
    };
    // The 1st to the 4th are before he joined and are named. From the 5th the team's saved month
    // covers him, though it plans no work on those days.
    EXPECT_EQ(lastNamed(), QDate(2024, 3, 4));
    // Without a saved month of his team the days from his joining are named again.
    db().exec(QStringLiteral("DELETE FROM 班组上岗设置"));
    EXPECT_EQ(lastNamed(), QDate(2024, 3, 7));
}

TEST_F(MatchingRunTest, ASubmittedSheetOrAnotherClerkIsRefused)
{
    planA();
    // A submitted sheet of this unit and month, handed in an hour before the fixture's present
    // time.
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时, 提交日期) "
                             "VALUES ('00000001', ?, 'D1', '202403', 1, 0, ?)"),
              {unitId, QDateTime(today, QTime(9, 0))});
    // A refused run leaves the lines' days as they were: none shows a result that was never stored.
    const AttendanceSheet before = loaded({QStringLiteral("A")});
    const auto unchanged = [&](const AttendanceSheet& s) {
        for (size_t j = 0; j < before.lines[0].days.size(); ++j) {
            const DayRecord& was = before.lines[0].days[j];
            const DayRecord& is = s.lines[0].days[j];
            EXPECT_EQ(is.actualStart, was.actualStart) << j;
            EXPECT_EQ(is.actualEnd, was.actualEnd) << j;
            EXPECT_EQ(is.status, was.status) << j;
            EXPECT_EQ(is.matchText, was.matchText) << j;
            EXPECT_EQ(is.punchCount, was.punchCount) << j;
        }
    };
    AttendanceSheet s = loaded({QStringLiteral("A")});
    // Ties the sheet to the submitted row. Its state in memory still says unsubmitted, so the
    // refusal has to come from what the database holds.
    s.sheetNumber = QStringLiteral("00000001");
    EXPECT_FALSE(messageOf([&] { RunMatching(db(), s, CurrentClerkUser(), MatchScope::All, today); }).isEmpty());
    unchanged(s);
    AttendanceSheet other = loaded({QStringLiteral("A")});
    // Post P9 is not a clerk of the unit. The sheet was loaded before the change of user and has
    // no sheet number, so the post is what the run is refused for.
    SetCurrentUserStrings({QStringLiteral("K002"), QStringLiteral("他人"), QStringLiteral("D1"), QStringLiteral("一部"),
                           QStringLiteral("P9"), QStringLiteral("其他岗")});
    EXPECT_EQ(messageOf([&] { RunMatching(db(), other, CurrentClerkUser(), MatchScope::All, today); }),
              QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
    unchanged(other);
    // Neither refusal may leave a row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")), 0);
}

} // namespace
