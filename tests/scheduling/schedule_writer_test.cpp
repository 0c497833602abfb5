// The schedule writer: the long form, one row per employee and day, days under approval left alone.
#include "SchedFixture.h"

#include "platform/AppError.h"
#include "platform/GuardedWrites.h"
#include "scheduling/ScheduleWriter.h"

#include <ctime>

namespace {

// Checks that ScheduleWriter turns planned days into stored schedule rows and that those rows read
// back as intended. The first tests need no database and compare ScheduleDay's texts with the
// parser's reading of them. The WriterTest cases seed rows, run a writer inside a Transaction with
// GuardedWrites, commit, and then query 员工工作时间表 directly. Construction order matters there,
// because a writer built with no open transaction throws. Several cases run the same work for few
// and for many employees or days and require equal statement counts, so the cost must not grow
// with the data.
struct RowKind {
    const char* what;
    QDate day;
    // Left as null QTime values for a rest day, which then has empty texts instead of a time at
    // midnight.
    QTime start, end;
    // Days from day to the date on which the shift ends. With 2023-12-31 and an offset of 2, the
    // end text carries 20240102.
    int offset;
    const char* startText;
    const char* endText;
};

class RowKinds : public ::testing::TestWithParam<RowKind> {};

// Builds the day from the parameter, compares both texts, then parses them back, so that
// formatting and parsing cannot drift apart. The expected end is computed separately, by adding
// the offset to the date.
TEST_P(RowKinds, GoToTheLongFormAndBack)
{
    const RowKind& k = GetParam();
    ScheduleDay d;
    d.staffNo = QStringLiteral("E1");
    d.day = k.day;
    d.start = k.start;
    d.end = k.end;
    d.dayOffset = k.offset;
    EXPECT_EQ(d.startText(), QString::fromUtf8(k.startText)) << k.what;
    EXPECT_EQ(d.endText(), QString::fromUtf8(k.endText)) << k.what;
    // A rest day has no time to recover, so its empty text must fail to parse. The early return
    // keeps the round trip below to days that have real times.
    if (d.rest()) {
        EXPECT_FALSE(ParseScheduleTime(d.startText()));
        return;
    }
    EXPECT_EQ(ParseScheduleTime(d.startText()), QDateTime(k.day, k.start));
    EXPECT_EQ(ParseScheduleTime(d.endText()), QDateTime(k.day.addDays(k.offset), k.end));
}

INSTANTIATE_TEST_SUITE_P(
    Writer, RowKinds,
    ::testing::Values(RowKind{"day shift", QDate(2024, 3, 5), QTime(8, 0), QTime(17, 30), 0, "20240305 08:00", "20240305 17:30"},
                      RowKind{"night over a month's end", QDate(2024, 1, 31), QTime(22, 0), QTime(6, 0), 1, "20240131 22:00",
                              "20240201 06:00"},
                      RowKind{"night over a leap day", QDate(2024, 2, 28), QTime(22, 0), QTime(6, 0), 1, "20240228 22:00",
                              "20240229 06:00"},
                      RowKind{"two days over a year's end", QDate(2023, 12, 31), QTime(20, 0), QTime(8, 0), 2,
                              "20231231 20:00", "20240102 08:00"},
                      RowKind{"rest day", QDate(2024, 3, 5), QTime(), QTime(), 0, "", ""}));

// A shift's times are written as planned, also where the local clock skips an hour that night.
TEST(ScheduleTexts, TimesAreWrittenAsPlannedWhateverTheLocalClock)
{
    // Whether TZ was set is kept apart from its value, because qgetenv gives an empty array both
    // for an unset variable and for one set to nothing. The restore below needs to tell the two
    // apart.
    const bool had = qEnvironmentVariableIsSet("TZ");
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library rereads TZ here; changing the environment alone need not change the zone it
    // already uses.
    tzset();
    ScheduleDay d;
    d.staffNo = QStringLiteral("E1");
    d.day = QDate(2024, 3, 30);
    d.start = QTime(22, 0);
    d.end = QTime(2, 30);
    d.dayOffset = 1;
    // These texts have to be made while the Berlin zone is in force, so they are stored now and
    // compared after the zone is restored. The shift ends on 31 March at 02:30, a time the local
    // clock skips as it goes from 02:00 to 03:00.
    const QString start = d.startText(), end = d.endText();
    // The same skipped time is now the start with no day offset, so both the start and the end
    // text are tried inside the gap.
    d.day = QDate(2024, 3, 31);
    d.start = QTime(2, 30);
    d.end = QTime(10, 0);
    d.dayOffset = 0;
    const QString gapStart = d.startText();
    if (had)
        qputenv("TZ", old);
    else
        qunsetenv("TZ");
    // The environment is process-wide, so the old zone must be in force again before other tests
    // run.
    tzset();
    EXPECT_EQ(start, QStringLiteral("20240330 22:00"));
    EXPECT_EQ(end, QStringLiteral("20240331 02:30"));
    EXPECT_EQ(gapStart, QStringLiteral("20240331 02:30"));
}

TEST(ScheduleTexts, ParserTakesOnlyTheLongForm)
{
    EXPECT_FALSE(ParseScheduleTime(QStringLiteral("08:00")));
    // This has the same 14 characters as a valid text such as 20240305 08:00, so a check of the
    // length alone would let it through.
    EXPECT_FALSE(ParseScheduleTime(QStringLiteral("2024030508:00x")));
    // The digits are in the right places here, but 30 February is no date; in the next line, 25 is
    // no hour. The shape of the text is not enough.
    EXPECT_FALSE(ParseScheduleTime(QStringLiteral("20240230 08:00")));
    EXPECT_FALSE(ParseScheduleTime(QStringLiteral("20240305 25:00")));
    // Seconds are dropped, while a text that already has just hours and minutes comes back
    // unchanged.
    EXPECT_EQ(ShortTimeText(QStringLiteral("08:30:00")), QStringLiteral("08:30"));
    EXPECT_EQ(ShortTimeText(QStringLiteral("20:00")), QStringLiteral("20:00"));
    EXPECT_FALSE(ScheduleDayOf(QStringLiteral("2024-03-05")).isValid());
}

// Supplies a standard day and a complete write. Tests that need another writer method, or several
// calls in one transaction, repeat the same sequence of transaction, guard, writer and commit
// themselves.
class WriterTest : public SchedTest {
protected:
    // Gives an 08:00 to 16:00 shift with no shift code set. It is static so that the lambdas
    // without a capture in the approval test can call it.
    static ScheduleDay day(const QString& staff, const QDate& d, const QString& team = QStringLiteral("T1"))
    {
        ScheduleDay s;
        s.staffNo = staff;
        s.day = d;
        s.start = QTime(8, 0);
        s.end = QTime(16, 0);
        s.teamCode = team;
        return s;
    }
    // Runs one writeDays call in a transaction of its own. If the writer throws, the commit is
    // skipped and the exception reaches the test, which the approval test relies on. Do not call
    // it while the test itself holds an open Transaction.
    void write(const std::vector<ScheduleDay>& days)
    {
        Transaction t(db());
        const GuardedWrites guarded(db());  // as the writer's callers run it
        ScheduleWriter(db()).writeDays(days);
        t.commit();
    }
};

TEST_F(WriterTest, NeedsTheCallersTransaction)
{
    // The braces matter: written with parentheses, this statement would declare a function named
    // db returning a ScheduleWriter, and no constructor would run.
    EXPECT_THROW(ScheduleWriter{db()}, AppError);
}

TEST_F(WriterTest, ARewriteKeepsOneRowAndTheSameTeamsMarks)
{
    employee(QStringLiteral("E1"));
    write({day(QStringLiteral("E1"), QDate(2024, 5, 3))});
    // No WHERE is needed, as the table holds the single row just written. The marks are set by SQL
    // because a ScheduleDay written here does not carry them.
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 休假 = 1, 休假类型 = '病假', 顶班人工号 = 'E9'"));
    ScheduleDay later = day(QStringLiteral("E1"), QDate(2024, 5, 3));
    later.start = QTime(9, 0);
    // The team is still T1, so this is an update in place: the start moves from 08:00 to 09:00 and
    // the leave type set above survives.
    write({later});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 上班时间 FROM 员工工作时间表")), QStringLiteral("20240503 09:00"));
    EXPECT_EQ(text(QStringLiteral("SELECT 休假类型 FROM 员工工作时间表")), QStringLiteral("病假"));

    // Another writer's row of the day is replaced whole.
    write({day(QStringLiteral("E1"), QDate(2024, 5, 3), QStringLiteral("T2"))});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT 班组编号 FROM 员工工作时间表")), QStringLiteral("T2"));
    EXPECT_EQ(count(QStringLiteral("SELECT 休假 FROM 员工工作时间表")), 0);
    // A null and an empty QString compare equal, so this shows that E9 is gone but does not tell a
    // NULL column from an empty text.
    EXPECT_EQ(text(QStringLiteral("SELECT 顶班人工号 FROM 员工工作时间表")), QString());
}

TEST_F(WriterTest, ADayUnderApprovalRefusesTheWholeActionAndChangesNothing)
{
    employee(QStringLiteral("E1"));
    // The 4th is under approval and the 5th is free. Every action below covers both days, so the
    // refusal has to protect the free day as well.
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240504"), QStringLiteral("T1"), 1);
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240505"), QStringLiteral("T1"), 0);
    const QString refused = QStringLiteral("员工[员工E1]在该时间已经提交了考勤表，无法保存排班数据！");
    // One entry for each kind of change: writing, replacing a range, removing and marking leave.
    // The first lists the free day before the blocked one, so a writer that saved as it went would
    // have touched the 5th already. The second passes no new days, which would otherwise delete
    // both rows.
    const std::vector<std::function<void(ScheduleWriter&)>> actions = {
        [](ScheduleWriter& w) { w.writeDays({day(QStringLiteral("E1"), QDate(2024, 5, 5)), day(QStringLiteral("E1"), QDate(2024, 5, 4))}); },
        [](ScheduleWriter& w) { w.replaceTeamRange({QStringLiteral("T1")}, QDate(2024, 5, 1), QDate(2024, 5, 31), {}); },
        [](ScheduleWriter& w) { w.removeTeamDays(QStringLiteral("E1"), QStringLiteral("T1"), QDate(2024, 5, 1)); },
        [](ScheduleWriter& w) { w.markLeave(QStringLiteral("E1"), QStringLiteral("T1"), QDate(2024, 5, 1), QDate(2024, 5, 9), QStringLiteral("事假"), false); },
    };
    for (const auto& action : actions) {
        EXPECT_EQ(messageOf([&] {
                      // The transaction is opened inside the lambda, so the exception leaves its
                      // scope before messageOf returns. Each action thus starts with no
                      // transaction left open by the one before.
                      Transaction t(db());
                      const GuardedWrites guarded(db());  // as the writer's callers run it
                      ScheduleWriter w(db());
                      action(w);
                      t.commit();
                  }),
                  refused);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 休假 = 1")), 0);
        // The seeded row starts at 09:00 while day() would write 08:00, so a partial write of the
        // free day would show here.
        EXPECT_EQ(text(QStringLiteral("SELECT 上班时间 FROM 员工工作时间表 WHERE 日期 = '20240505'")), QStringLiteral("20240505 09:00"));
    }
}

TEST_F(WriterTest, ApprovalMarksTheSheetsEmployeesOverItsPeriod)
{
    employee(QStringLiteral("E1"));
    employee(QStringLiteral("E2"));
    // One day before the period and one on each of its ends. Both ends belong to the period, so
    // two of the three rows are marked, and E2's row inside it is not, since E2 is not among the
    // employees passed.
    for (const char* day : {"20240430", "20240501", "20240531"})
        scheduleRow(QStringLiteral("E1"), QString::fromUtf8(day));
    scheduleRow(QStringLiteral("E2"), QStringLiteral("20240510"));
    {
        // The block ends this transaction before write() below opens its own.
        Transaction t(db());
        const GuardedWrites guarded(db());  // as the writer's callers run it
        ScheduleWriter(db()).setApproval({QStringLiteral("E1")}, QDate(2024, 5, 1), QDate(2024, 5, 31), true);
        t.commit();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 审批 = 1")), 2);
    EXPECT_EQ(messageOf([&] { write({day(QStringLiteral("E1"), QDate(2024, 5, 31))}); }),
              QStringLiteral("员工[员工E1]在该时间已经提交了考勤表，无法保存排班数据！"));
    Transaction t(db());
    const GuardedWrites guarded(db());  // as the writer's callers run it
    // Taking approval back must work on rows that are already approved, although the same rows
    // refuse the writer's other changes.
    ScheduleWriter(db()).setApproval({QStringLiteral("E1")}, QDate(2024, 5, 1), QDate(2024, 5, 31), false);
    t.commit();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 审批 = 1")), 0);
}

TEST_F(WriterTest, ReplacingARangeDeletesOnlyTheTeamsRowsNotRewritten)
{
    employee(QStringLiteral("E1"));
    employee(QStringLiteral("E2"));
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240502"), QStringLiteral("T1"));
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240503"), QStringLiteral("T1"));
    scheduleRow(QStringLiteral("E2"), QStringLiteral("20240503"));  // a per-person row stays
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240601"), QStringLiteral("T1"));  // outside the range
    Transaction t(db());
    const GuardedWrites guarded(db());  // as the writer's callers run it
    // The 2nd is deleted because the new days lack it, and the 3rd is rewritten. E1 therefore
    // keeps two rows: 3 May and 1 June.
    ScheduleWriter(db()).replaceTeamRange({QStringLiteral("T1")}, QDate(2024, 5, 1), QDate(2024, 5, 31),
                                          {day(QStringLiteral("E1"), QDate(2024, 5, 3))});
    t.commit();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'E1'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 日期 = '20240502'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'E2'")), 1);
}

// Groups replacing their teams' ranges together leave what they leave one after another: a day two groups
// write ends as the later leaves it, replaced whole; a team's row no group rewrites goes. Over a month and over
// years with a day here and there, where the days are kept apart differently.
TEST_F(WriterTest, RangesReplacedTogetherLeaveWhatTheyLeaveInTurn)
{
    employee(QStringLiteral("E1"));
    employee(QStringLiteral("E2"));
    // A step of 1 gives a range of 20 days and a step of 300 one of 6000 days, about sixteen
    // years, with the same pattern of rows in both.
    for (const int step : {1, 300}) {
        const auto at = [&](int k) { return QDate(2024, 5, 1).addDays(qint64(step) * k); };
        const QDate from = at(0), to = at(20);
        // The groups collide on purpose. E1's at(4) is written by all three and E2's at(3) by the
        // first and the third, so the order of the groups decides the outcome.
        const std::vector<TeamRangeDays> groups = {
            {{QStringLiteral("T1")}, {day(QStringLiteral("E1"), at(2)), day(QStringLiteral("E2"), at(3)), day(QStringLiteral("E1"), at(4))}},
            {{QStringLiteral("T2")}, {day(QStringLiteral("E1"), at(4), QStringLiteral("T2")), day(QStringLiteral("E2"), at(5), QStringLiteral("T2"))}},
            {{QStringLiteral("T3")}, {day(QStringLiteral("E1"), at(4), QStringLiteral("T3")), day(QStringLiteral("E2"), at(3), QStringLiteral("T3"))}},
        };
        // Resets the table to one known state, so that both ways of replacing start from the same
        // rows. Every row gets a leave mark, which makes it visible later whether a row was kept
        // or replaced whole.
        const auto earlier = [&] {
            db().exec(QStringLiteral("DELETE FROM 员工工作时间表"));
            scheduleRow(QStringLiteral("E1"), ScheduleDayText(at(2)), QStringLiteral("T1"));
            scheduleRow(QStringLiteral("E1"), ScheduleDayText(at(4)), QStringLiteral("T1"));
            scheduleRow(QStringLiteral("E1"), ScheduleDayText(at(9)), QStringLiteral("T1"));   // rewritten by none: goes
            scheduleRow(QStringLiteral("E2"), ScheduleDayText(at(5)), QStringLiteral("T3"));   // T3 does not rewrite it: goes
            scheduleRow(QStringLiteral("E2"), ScheduleDayText(at(7)));                         // a per-person row stays
            db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 休假 = 1, 休假类型 = '病假'"));
        };
        // Flattens the table into sorted lines, so two end states can be compared whatever order
        // the rows were written in.
        const auto stored = [&] {
            QStringList out;
            for (const SqlRow& r : db().rows(QStringLiteral("SELECT 工号, 日期, 班组编号, 休假类型 FROM 员工工作时间表 ORDER BY 工号, 日期")))
                out << r.text(u"工号") + u'|' + r.text(u"日期") + u'|' + r.text(u"班组编号") + u'|' + r.text(u"休假类型");
            return out;
        };
        earlier();
        {
            Transaction t(db());
            const GuardedWrites guarded(db());  // as the writer's callers run it
            ScheduleWriter w(db());
            // The reference result: one call per group, in list order and within a single
            // transaction.
            for (const TeamRangeDays& g : groups)
                w.replaceTeamRange(g.teamCodes, from, to, g.days);
            t.commit();
        }
        const QStringList inTurn = stored();
        // Without this second reset, the joint call would start from the rows the first pass left
        // and prove nothing.
        earlier();
        {
            Transaction t(db());
            const GuardedWrites guarded(db());  // as the writer's callers run it
            ScheduleWriter(db()).replaceTeamRanges(groups, from, to);
            t.commit();
        }
        EXPECT_EQ(stored(), inTurn) << step;
        // The same outcome spelled out, so that both ways being wrong alike would still fail. E1's
        // at(2) stays with T1 and keeps its mark; at(4) passes from T1 through T2 to T3 and loses
        // it. E2's at(5) belonged to T3 but T2 has taken it over by the time T3's group is
        // handled, so it stays with T2.
        const QStringList expected = {
            QStringLiteral("E1|%1|T1|病假").arg(ScheduleDayText(at(2))), QStringLiteral("E1|%1|T3|").arg(ScheduleDayText(at(4))),
            QStringLiteral("E2|%1|T3|").arg(ScheduleDayText(at(3))), QStringLiteral("E2|%1|T2|").arg(ScheduleDayText(at(5))),
            QStringLiteral("E2|%1||病假").arg(ScheduleDayText(at(7)))};
        EXPECT_EQ(stored(), expected) << step;
    }
}

// A day written over a stored row ends as the day has it, whichever columns already matched: a Null and an
// empty text differ, another team's row loses its marks, the same team's row keeps them.
struct StoredRowCase {
    const char* what;
    const char* set;       // makes the stored row differ from the day written, or nothing
    const char* expected;  // 上班时间|下班时间|班组编号|班组类别编号|班次代号|休假|休假类型|顶班人工号|班组ID
};

TEST_F(WriterTest, ADayWrittenOverAStoredRowEndsAsTheDayHasIt)
{
    // The columns in the order given for expected above, with a dash for NULL. An empty text would
    // show as nothing between the bars, which is how the second case tells the two apart.
    const QString base = QStringLiteral("20240503 08:00|20240503 16:00|T1|-|D|0|-|-|-");
    // Each case alters a different part of the stored row, so a comparison that overlooks one
    // column leaves a wrong value behind. An equals sign as the expected text means the base row.
    const StoredRowCase cases[] = {
        {"already the day", "", "="},
        {"an empty category where the day has none", "班组类别编号 = ''", "="},
        {"a category where the day has none", "班组类别编号 = 'C1'", "="},
        {"the end a day later", "下班时间 = '20240504 16:00'", "="},
        {"another shift", "班次代号 = 'N'", "="},
        {"another team's row with marks", "班组编号 = 'T2', 休假 = 1, 休假类型 = '病假', 顶班人工号 = 'E9'", "="},
        {"another team's row with a team ID only", "班组编号 = 'T2', 班组ID = 7", "="},
        {"the same team's marks", "休假 = 1, 休假类型 = '病假'", "20240503 08:00|20240503 16:00|T1|-|D|1|病假|-|-"},
    };
    employee(QStringLiteral("E1"));
    ScheduleDay d = day(QStringLiteral("E1"), QDate(2024, 5, 3));
    d.shiftCode = QStringLiteral("D");
    for (const StoredRowCase& c : cases) {
        db().exec(QStringLiteral("DELETE FROM 员工工作时间表"));
        write({d});
        // The first case changes nothing, and an UPDATE with nothing after SET would be invalid
        // SQL.
        if (*c.set)
            db().exec(QStringLiteral("UPDATE 员工工作时间表 SET ") + QString::fromUtf8(c.set));
        Transaction t(db());
        const GuardedWrites guarded(db());  // as the writer's callers run it
        ScheduleWriter(db()).replaceTeamRange({QStringLiteral("T1")}, QDate(2024, 5, 1), QDate(2024, 5, 31), {d});
        t.commit();
        QStringList columns;
        // The cast gives numbers and texts one type, so that COALESCE can put a dash in place of a
        // NULL in any of the columns.
        for (const char* column : {"上班时间", "下班时间", "班组编号", "班组类别编号", "班次代号", "休假", "休假类型", "顶班人工号", "班组ID"})
            columns << QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(50)), '-')").arg(QString::fromUtf8(column));
        const auto row = db().row(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM 员工工作时间表"));
        // Stops the test here if no row came back, since the result is dereferenced below.
        ASSERT_TRUE(row) << c.what;
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values << row->value(i).toString();
        const QString expected = QString::fromUtf8(c.expected) == u"=" ? base : QString::fromUtf8(c.expected);
        EXPECT_EQ(values.join(u'|').toStdString(), expected.toStdString()) << c.what;
    }
}

TEST_F(WriterTest, AMonthTakesAsManyStatementsForOneEmployeeAsForMany)
{
    // Statements of a fresh month, of a rewrite where even days keep their team and odd days change it,
    // and of replacing the second team's month by its first ten days.
    const auto statementsFor = [&](const QString& prefix, int staff) {
        // Builds staff times days entries, with the team chosen by the day of the month. For 12
        // employees and 31 days that is 372 entries.
        const auto month = [&](const std::function<QString(int)>& teamOf, int days) {
            std::vector<ScheduleDay> out;
            for (int e = 0; e < staff; ++e)
                for (int d = 1; d <= days; ++d)
                    out.push_back(day(prefix + QString::number(e), QDate(2024, 5, d), teamOf(d)));
            return out;
        };
        // Counts what the database ran from before the transaction opened until after its commit.
        // The difference is taken before the local objects are destroyed, so statements from their
        // destructors would not be included.
        const auto counted = [&](const std::function<void(ScheduleWriter&)>& action) {
            const qint64 before = db().statementCount();
            Transaction t(db());
            const GuardedWrites guarded(db());  // as the writer's callers run it
            ScheduleWriter w(db());
            action(w);
            t.commit();
            return db().statementCount() - before;
        };
        const QString t1 = QStringLiteral("T1"), t2 = QStringLiteral("T2");
        std::array<qint64, 3> out{};
        out[0] = counted([&](ScheduleWriter& w) { w.writeDays(month([&](int) { return t1; }, 31)); });
        // Odd days, 16 of the 31, change to T2 and are replaced whole, while the 15 even days stay
        // with T1. One call thus takes both paths.
        out[1] = counted([&](ScheduleWriter& w) { w.writeDays(month([&](int d) { return d % 2 ? t2 : t1; }, 31)); });
        // Days 1 to 10 become T2, including the even ones that were T1, and T2's odd days from 11
        // on are deleted. T1 keeps 12, 14 and so on to 30, which makes ten rows for each team per
        // employee.
        out[2] = counted([&](ScheduleWriter& w) {
            w.replaceTeamRange({QStringLiteral("T2")}, QDate(2024, 5, 1), QDate(2024, 5, 31), month([&](int) { return t2; }, 10));
        });
        return out;
    };
    const auto one = statementsFor(QStringLiteral("S"), 1);
    // The second prefix gives new employees, so the first action again meets a month without rows
    // for them. The earlier employee's T2 rows still lie in the replaced range, which is why the
    // checks below look at prefix M alone.
    const auto many = statementsFor(QStringLiteral("M"), 12);
    EXPECT_EQ(many, one);
    // Days 1-10 of the second team, and the first team's even days from the 12th on.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%' AND 班组编号 = 'T2'")), 12 * 10);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%' AND 班组编号 = 'T1'")), 12 * 10);
}

TEST_F(WriterTest, LeaveAndSwapTakeAsManyStatementsForOneDayAsForMany)
{
    const auto counted = [&](const std::function<void(ScheduleWriter&)>& action) {
        const qint64 before = db().statementCount();
        Transaction t(db());
        const GuardedWrites guarded(db());  // as the writer's callers run it
        ScheduleWriter w(db());
        action(w);
        t.commit();
        return db().statementCount() - before;
    };
    const auto statementsFor = [&](const QString& prefix, int days) {
        const QString a = prefix + u'A', b = prefix + u'B';
        // Seeds one row a day for both partners. These statements run before counting starts, so
        // they do not weigh on the result.
        for (int d = 1; d <= days; ++d) {
            const QString dayText = ScheduleDayText(QDate(2024, 5, d));
            scheduleRow(a, dayText, QStringLiteral("T1"));
            scheduleRow(b, dayText, QStringLiteral("T2"));
        }
        std::array<qint64, 2> out{};
        out[0] = counted([&](ScheduleWriter& w) {
            // The leave spans the whole of May, but the returned number is that of the rows found:
            // 20 or 1 here.
            EXPECT_EQ(w.markLeave(a, QStringLiteral("T1"), QDate(2024, 5, 1), QDate(2024, 5, 31), QStringLiteral("事假"), true), days);
        });
        out[1] = counted([&](ScheduleWriter& w) {
            w.swapRows(a, QStringLiteral("T1"), b, QStringLiteral("T2"), QDate(2024, 5, 1), QDate(2024, 5, 31));
        });
        return out;
    };
    // Each call uses its own employees, so it does not matter which argument is evaluated first.
    EXPECT_EQ(statementsFor(QStringLiteral("M"), 20), statementsFor(QStringLiteral("S"), 1));
    // The marked rows went to the partner, and his to the first.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'MB' AND 班组编号 = 'T1' AND 休假 = 1 "
                                   "AND 休假类型 = '事假' AND 顶班 = 1 AND 休假日期范围 = '2024-05-01 - 2024-05-31'")),
              20);
    // The partner's rows arrive without leave, so the marks moved with the rows and did not stay
    // with the employee.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = 'MA' AND 班组编号 = 'T2' AND 休假 = 0")), 20);
    // After the swap, no row may be left under a staff number that begins with #.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE '#%'")), 0);
}

TEST_F(WriterTest, PersonDaysTakeAsManyStatementsForOneEmployeeAsForMany)
{
    const auto statementsFor = [&](const QString& prefix, int staff) {
        std::vector<PersonScheduleDay> days;
        for (int e = 0; e < staff; ++e) {
            const QString no = prefix + QString::number(e);
            scheduleRow(no, QStringLiteral("20240503"), QStringLiteral("T1"));
            scheduleRow(no, QStringLiteral("20240505"), QStringLiteral("T1"));
            // Both stored days get shift K. The 3rd names a new shift and must lose it, while the
            // 5th names none and must keep it.
            db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 班次代号 = 'K' WHERE 工号 = ?"), {no});
            // A stored day naming its shift, a new rest day, and a stored day clearing its team.
            days.push_back({no, QDate(2024, 5, 3), QDateTime(QDate(2024, 5, 3), QTime(8, 0)),
                            QDateTime(QDate(2024, 5, 3), QTime(16, 0)), QStringLiteral("N"), std::nullopt});
            // Null times make a rest day. The row is new, so the two unnamed columns have no
            // earlier value to keep and end as NULL.
            days.push_back({no, QDate(2024, 5, 4), {}, {}, std::nullopt, std::nullopt});
            // The last two values differ in meaning: nullopt leaves the shift as stored, while a
            // present but empty QString clears the team. The end carries its own date, so the
            // night shift needs no offset.
            days.push_back({no, QDate(2024, 5, 5), QDateTime(QDate(2024, 5, 5), QTime(22, 0)),
                            QDateTime(QDate(2024, 5, 6), QTime(6, 0)), std::nullopt, QString()});
        }
        const qint64 before = db().statementCount();
        Transaction t(db());
        const GuardedWrites guarded(db());  // as the writer's callers run it
        ScheduleWriter(db()).writePersonDays(days);
        t.commit();
        return db().statementCount() - before;
    };
    EXPECT_EQ(statementsFor(QStringLiteral("M"), 12), statementsFor(QStringLiteral("S"), 1));
    // A column the day does not name keeps its value.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%' AND 日期 = '20240503' AND 班次代号 = 'N' "
                                   "AND 班组编号 = 'T1' AND 上班时间 = '20240503 08:00' AND 休假 = 0")),
              12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%' AND 日期 = '20240504' AND 休假 = 1 "
                                   "AND 上班时间 IS NULL AND 班组编号 IS NULL AND 班次代号 IS NULL")),
              12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 LIKE 'M%' AND 日期 = '20240505' AND 班次代号 = 'K' "
                                   "AND 班组编号 IS NULL AND 下班时间 = '20240506 06:00'")),
              12);
}

TEST_F(WriterTest, ADayWrittenTwiceEndsAsTheWritesInTurnLeaveIt)
{
    scheduleRow(QStringLiteral("E1"), QStringLiteral("20240503"), QStringLiteral("T1"));
    // The mark makes it visible that the first of the two writes replaced the row whole.
    db().exec(QStringLiteral("UPDATE 员工工作时间表 SET 休假类型 = '病假'"));
    ScheduleDay other = day(QStringLiteral("E1"), QDate(2024, 5, 3), QStringLiteral("T2"));
    ScheduleDay same = day(QStringLiteral("E1"), QDate(2024, 5, 3));
    same.start = QTime(9, 0);
    // Both days go in one call, in this order. The result mixes them: T2 and the lost mark come
    // from the first, the 09:00 start from the second.
    write({other, same});
    // The second keeps the team the row was read with; the first has already replaced it.
    EXPECT_EQ(text(QStringLiteral("SELECT 班组编号 FROM 员工工作时间表")), QStringLiteral("T2"));
    EXPECT_EQ(text(QStringLiteral("SELECT 上班时间 FROM 员工工作时间表")), QStringLiteral("20240503 09:00"));
    EXPECT_EQ(text(QStringLiteral("SELECT 休假类型 FROM 员工工作时间表")), QString());
}

} // namespace
