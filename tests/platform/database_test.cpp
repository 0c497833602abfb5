/*
 * Runs the database layer against a real connection: binding, row reading, transactions and
 * savepoints, change detection, client callbacks, files in fields, number conversion and the
 * server clock. The fixture gives its tests one small table; they mostly write through db() and
 * read back with scalar or row, and some open a second connection to see what another client
 * would. The same tests serve SQLite and PostgreSQL and branch on the engine where the two differ,
 * as in the exchanges counted. The plain tests at the side of these need no table.
 */
#include "support/DbFixture.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

// Adds the test table to what the base fixture prepares. The unique index and the NOT NULL on 代号
// let tests provoke failures on purpose, while 名称 may stay Null, so an untouched row can be told
// from an updated one.
class DatabaseTest : public DbTest {
protected:
    void SetUp() override
    {
        // The next statement already uses db(), so the base fixture's set-up comes first.
        DbTest::SetUp();
        // The identity column and the blob type are asked of the connection, so one CREATE TABLE
        // text serves both engines. CzyDH is in mixed case for the test that reads columns without
        // regard to case.
        db().exec(QStringLiteral("CREATE TABLE 测试表 (ID %1, 代号 VARCHAR(20) NOT NULL, 名称 VARCHAR(50), "
                                 "金额 NUMERIC(18,4), 日期 DATE, 时间 TIMESTAMP, 文件 %2, CzyDH VARCHAR(20))")
                      .arg(db().identityColumn(), db().blobType()));
        db().exec(QStringLiteral("CREATE UNIQUE INDEX uq_test_code ON 测试表 (代号)"));
    }

    int count() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表")).toInt(); }
};

TEST_F(DatabaseTest, BoundValuesWithQuotesAndWildcardsAreStoredAsTyped)
{
    // Pasted into the statement's text, several of these would break it or change its meaning.
    // Bound, each is found by equality exactly once, and the table is still there to be counted.
    const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("100%"), QStringLiteral("a_b"),
                             QStringLiteral("x'); DROP TABLE 测试表; --"), QStringLiteral("反斜杠\\")};
    int i = 0;
    for (const QString& v : values)
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 名称) VALUES (?, ?)"), {QString::number(++i), v});
    for (const QString& v : values)
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 名称 = ?"), {v}).toInt(), 1) << v.toStdString();
    EXPECT_EQ(count(), 5);
    // A user's % and _ match themselves once escaped.
    const auto like = [&](const QString& typed) {
        // Only the typed text goes through EscapeLike; the outer % signs are added afterwards and
        // stay wildcards. likeEscape() completes the LIKE in the SQL, so the two belong together.
        // Without them a typed % would match all five rows instead of just 100%.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 名称 LIKE ?") + db().likeEscape(),
                           {u'%' + EscapeLike(typed) + u'%'}).toInt();
    };
    EXPECT_EQ(like(QStringLiteral("%")), 1);
    EXPECT_EQ(like(QStringLiteral("_")), 1);
    EXPECT_EQ(like(QStringLiteral("\\")), 1);
    // Two rows hold a quote: O'Brien and the DROP TABLE text.
    EXPECT_EQ(like(QStringLiteral("'")), 2);
}

// A NUL inside a text is refused with a message of its own on both engines, whichever way the statement runs.
TEST_F(DatabaseTest, ATextWithANulIsRefusedBeforeItReachesTheServer)
{
    const QString withNul = QStringLiteral("张") + QChar(0) + QStringLiteral("三");
    const QString refused = QStringLiteral("文本中含有无效字符（空字符），未能保存，请删除后重试。");
    // One attempt for each route a text can take. BulkRow is given only the engine, so it has to
    // refuse the text while the row is being laid out, with no statement run.
    const std::function<void()> attempts[] = {
        [&] { db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 名称) VALUES (?, ?)"), {QStringLiteral("1"), withNul}); },
        [&] { db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 名称 = ?"), {withNul}); },
        [&] { db().scan(QStringLiteral("SELECT 代号 FROM 测试表 WHERE 名称 = ?"), {withNul}, [](const SqlRowView&) {}); },
        [&] { BulkRow(db().engine()) << QStringLiteral("1") << withNul; },  // a row laid out ahead of a bulk write
    };
    for (const auto& attempt : attempts)
        EXPECT_EQ(messageOf(attempt), refused);
    EXPECT_EQ(count(), 0);
    // The connection goes on as before.
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 名称) VALUES (?, ?)"), {QStringLiteral("1"), QStringLiteral("张三")});
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, RowHelpersReadColumnsWithoutRegardToCase)
{
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 名称, 金额, CzyDH) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张三"), 12.5, QStringLiteral("0001")});
    const auto r = db().row(QStringLiteral("SELECT 代号, 名称, 金额, CzyDH FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("001")});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->text(u"代号"), QStringLiteral("001"));
    // PostgreSQL folds an unquoted CzyDH to lower case and SQLite keeps it as written, so a lookup
    // that minded case would work on one engine and fail on the other.
    EXPECT_EQ(r->text(u"CZYDH"), QStringLiteral("0001"));
    EXPECT_EQ(r->text(u"czydh"), QStringLiteral("0001"));
    EXPECT_DOUBLE_EQ(r->number(u"金额"), 12.5);
    // An unknown column throws, so a misspelt name cannot pass for an empty value. A missing row
    // is an ordinary answer instead: row gives no value and scalar gives Null.
    EXPECT_THROW(r->value(u"不存在"), AppError);
    EXPECT_FALSE(db().row(QStringLiteral("SELECT 代号 FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("x")}).has_value());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 名称 FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("x")}).isNull());
    EXPECT_EQ(db().rows(QStringLiteral("SELECT * FROM 测试表")).size(), 1u);
}

TEST_F(DatabaseTest, ExecReportsRowsChangedAndInsertReturnsTheNewId)
{
    const qint64 a = db().insert(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("a")});
    const qint64 b = db().insert(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("b")});
    // Only the order of the ids is checked, not their values. The lookup by ID then shows that the
    // second id really belongs to the second row.
    EXPECT_GT(b, a);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 代号 FROM 测试表 WHERE ID = ?"), {b}).toString(), QStringLiteral("b"));
    // The update has no WHERE and reports both rows; a delete that matches nothing reports 0 and
    // is no error.
    EXPECT_EQ(db().exec(QStringLiteral("UPDATE 测试表 SET 名称 = ?"), {QStringLiteral("n")}), 2);
    EXPECT_EQ(db().exec(QStringLiteral("DELETE FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("zz")}), 0);
}

TEST_F(DatabaseTest, DatesAreBoundAndReadAlikeOnBothEngines)
{
    const QDate day(2026, 2, 28);
    const QDateTime moment(QDate(2026, 12, 14), QTime(23, 5, 9));
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 日期, 时间) VALUES (?, ?, ?)"), {QStringLiteral("d"), day, moment});
    const auto r = db().row(QStringLiteral("SELECT 日期, 时间 FROM 测试表"));
    EXPECT_EQ(r->date(u"日期"), day);
    EXPECT_EQ(r->dateTime(u"时间"), moment);
    // Range filters compare as dates.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 日期 >= ? AND 日期 < ?"),
                          {QDate(2026, 2, 1), QDate(2026, 3, 1)}).toInt(), 1);
    // The bound moment is 23:05:08 and the stored one 23:05:09, so the row counts only if seconds
    // are kept on both sides.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 时间 > ?"),
                          {QDateTime(QDate(2026, 12, 14), QTime(23, 5, 8))}).toInt(), 1);
    // A Null date stays Null.
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 日期) VALUES (?, ?)"), {QStringLiteral("n"), QDate()});
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 日期 FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("n")}).isNull());
}

TEST(StoredTimeTexts, ReadInEveryFormTheEnginesAndOlderWritersLeave)
{
    const QDate day(2024, 3, 1);
    // The date part must be readable, blanks around it aside. A zone suffix is dropped, not
    // converted, so 08:05:07+08 stays 08:05:07, and .123456 comes down to 123 milliseconds. A time
    // that cannot be read, such as hour 25 or the one-digit hour in 8:05, does not spoil the date:
    // the result is midnight of that day.
    const struct {
        const char* text;
        QTime time;
    } cases[] = {
        {"2024-03-01 08:05:07", QTime(8, 5, 7)},
        {"2024-03-01T08:05", QTime(8, 5)},
        {"2024-03-01 08:05:07.250", QTime(8, 5, 7, 250)},
        {"2024-03-01 08:05:07.123456", QTime(8, 5, 7, 123)},
        {"2024-03-01 08:05:07+08", QTime(8, 5, 7)},
        {"2024-03-01T08:05:07Z", QTime(8, 5, 7)},
        {"2024/03/01 23:59", QTime(23, 59)},
        {"20240301 08:05", QTime(8, 5)},
        {" 2024-03-01 ", QTime(0, 0)},
        {"2024-03-01 25:00", QTime(0, 0)},
        {"2024-03-01 8:05", QTime(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeOf(QString::fromUtf8(c.text)), QDateTime(day, c.time)) << c.text;
    // Anything but blanks before the date makes the whole text invalid, and a Null value gives an
    // invalid moment, not a default one.
    EXPECT_FALSE(DateTimeOf(QStringLiteral("x2024-03-01")).isValid());
    EXPECT_FALSE(DateTimeOf(QVariant()).isValid());
}

// The user reads a Chinese sentence for the kind of failure; the log holds the driver's first line only,
// never a value of the statement (PostgreSQL's DETAIL lines quote the row).
TEST_F(DatabaseTest, ConstraintFailuresAreToldInChineseAndLoggedWithoutValues)
{
    // The log is read from this folder further down. A fresh folder means it holds only the
    // failures of this test, which the count of entries relies on.
    QTemporaryDir dataDir;
    const QByteArray oldDataDir = qgetenv("HR_DATA_DIR");
    qputenv("HR_DATA_DIR", dataDir.path().toUtf8());
    const bool pg = TestDb::Engine() == SqlEngine::PostgreSQL;
    // Takes the code x, so the unique case below has something to clash with. The names bound in
    // this test all begin with 秘密, so one search of the log would find any of them.
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 名称) VALUES (?, ?)"), {QStringLiteral("x"), QStringLiteral("秘密甲")});
    struct Case {
        const char* name;
        QString sql;
        SqlParams params;
        DbError::Kind kind;
        bool sqlite;  // SQLite does not check a VARCHAR's length
    };
    // The length case repeats a three-character name 20 times, giving 60 characters for a
    // VARCHAR(50). The last case has no kind of its own and must come out as Other.
    const Case cases[] = {
        {"unique", QStringLiteral("INSERT INTO 测试表 (代号, 名称) VALUES (?, ?)"), {QStringLiteral("x"), QStringLiteral("秘密乙")},
         DbError::Kind::UniqueViolation, true},
        {"not null", QStringLiteral("INSERT INTO 测试表 (名称) VALUES (?)"), {QStringLiteral("秘密丙")},
         DbError::Kind::NotNullViolation, true},
        {"too long", QStringLiteral("INSERT INTO 测试表 (代号, 名称) VALUES (?, ?)"),
         {QStringLiteral("y"), QStringLiteral("秘密丁").repeated(20)}, DbError::Kind::TooLong, false},
        {"no table", QStringLiteral("SELECT * FROM 没有这个表 WHERE 名称 = ?"), {QStringLiteral("秘密戊")}, DbError::Kind::Other, true},
    };
    for (const Case& c : cases) {
        if (!pg && !c.sqlite)
            continue;
        SCOPED_TRACE(c.name);
        try {
            db().exec(c.sql, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.detail().toStdString();
            EXPECT_EQ(e.message(), DbError::MessageFor(c.kind));
            EXPECT_FALSE(e.detail().isEmpty());
            EXPECT_FALSE(e.detail().contains(u'\n'));
        }
    }
    QFile log(dataDir.path() + QStringLiteral("/yuntai.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // One entry for each failed statement: four on PostgreSQL, three on SQLite, where the length
    // case is skipped.
    EXPECT_EQ(logged.count(QStringLiteral("数据库错误")), pg ? 4 : 3) << logged.toStdString();
    // PostgreSQL words the detail of a unique clash as Key (column)=(value), so this text in the
    // log would mean that a value of the row had got in.
    EXPECT_FALSE(logged.contains(QStringLiteral("秘密")) || logged.contains(QStringLiteral("Key ("))) << logged.toStdString();
    qputenv("HR_DATA_DIR", oldDataDir);
}

TEST_F(DatabaseTest, TransactionRollsBackOnAnExceptionAndLosesNothingCommitted)
{
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("kept")});
    try {
        // The third statement throws before commit is reached, so the transaction ends uncommitted
        // when it goes out of scope. Both the new row and the change to the row that was there
        // before must be undone.
        Transaction t(db());
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("new")});
        db().exec(QStringLiteral("UPDATE 测试表 SET 名称 = ? WHERE 代号 = ?"), {QStringLiteral("changed"), QStringLiteral("kept")});
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("kept")});  // clash
        t.commit();
        FAIL();
    } catch (const DbError&) {
    }
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 名称 FROM 测试表")).isNull());
    // A depth left above zero would make the next Transaction a savepoint inside one that no
    // longer exists.
    EXPECT_EQ(db().transactionDepth(), 0);
    // The connection is usable afterwards (PostgreSQL aborts a failed transaction).
    {
        Transaction t(db());
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("after")});
        t.commit();
    }
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, InnerTransactionIsASavepoint)
{
    // The inner blocks run while this one stays open. The first ends without commit and takes only
    // its own row with it; the second is committed into the outer one and becomes lasting when
    // that commits.
    Transaction outer(db());
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("outer")});
    {
        Transaction inner(db());
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("inner")});
        // not committed: only the inner work goes
    }
    {
        Transaction inner(db());
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("inner2")});
        inner.commit();
    }
    outer.commit();
    // The rows outer and inner2 are left.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("inner")}).toInt(), 0);
}

// Reads sent together come back in their order, each seeing what the one before it locked, on PostgreSQL
// in one exchange with the savepoint begun before them; a read that fails leaves the savepoint to roll
// back, and the texts run again prepared.
TEST_F(DatabaseTest, ReadsTogetherComeBackInOrderInOneExchange)
{
    // Gives c1, c2 and c3 the amounts 1, 2 and 3, so the second read, with its limit of 2, returns
    // c2 and c3 whichever code was locked.
    for (int i = 1; i <= 3; ++i)
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 金额) VALUES (?, ?)"), {QStringLiteral("c%1").arg(i), i});
    const auto readBoth = [&](const QString& code) {
        QStringList seen;
        // Both callbacks append to the same list, so its order shows that the rows of the first
        // read arrive before those of the second. The lock prefix tells the two apart when both
        // return c2.
        db().scanTogether({{QStringLiteral("SELECT 代号 FROM 测试表 WHERE 代号 = ?") + db().forUpdate(), {code},
                            [&](const SqlRowView& r) { seen << QStringLiteral("lock ") + r.text(0); }},
                           {QStringLiteral("SELECT 代号, 金额 FROM 测试表 WHERE 金额 >= ? ORDER BY 代号"), {2},
                            [&](const SqlRowView& r) { seen << r.text(0) + u' ' + QString::number(r.integer(1)); }}});
        return seen;
    };
    Transaction outer(db());
    // The first round deletes c3 inside its savepoint. The second expects c3 again, so it fails if
    // the end of the first did not roll that back.
    for (int round = 0; round < 2; ++round) {
        Transaction inner(db());
        const qint64 trips = db().roundTripCount();
        EXPECT_EQ(readBoth(QStringLiteral("c1")), QStringList({QStringLiteral("lock c1"), QStringLiteral("c2 2"), QStringLiteral("c3 3")}));
        // The savepoint is still unsent when the reads go out, so on PostgreSQL a single exchange
        // carries it and both reads. SQLite runs inside the process and counts no exchanges.
        EXPECT_EQ(db().roundTripCount() - trips, db().engine() == SqlEngine::PostgreSQL ? 1 : 0);
        db().exec(QStringLiteral("DELETE FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("c3")});
        // rolled back: c3 stays
    }
    {
        Transaction inner(db());
        // The last read names a table that does not exist and is the one that fails; no row has
        // the code x, so the cast before it is never evaluated. The callbacks are left empty
        // because no row matters here.
        EXPECT_THROW(db().scanTogether({{QStringLiteral("SELECT 代号 FROM 测试表"), {}, {}},
                                        {QStringLiteral("SELECT CAST(名称 AS INTEGER) FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("x")}, {}},
                                        {QStringLiteral("SELECT 1 FROM 没有的表 WHERE 代号 = ?"), {QStringLiteral("x")}, {}}}),
                     DbError);
    }
    // After an error PostgreSQL refuses further statements until a rollback. These reads in the
    // outer transaction therefore work only if the inner savepoint was rolled back.
    EXPECT_EQ(readBoth(QStringLiteral("c2")), QStringList({QStringLiteral("lock c2"), QStringLiteral("c2 2"), QStringLiteral("c3 3")}));
    outer.commit();
    EXPECT_EQ(count(), 3);
}

// A savepoint costs no exchange of its own on PostgreSQL: begun, it goes with the next statement, and
// released, with the one after; one that nothing ran inside is never sent. Work inside still rolls back.
TEST_F(DatabaseTest, SavepointsGoWithTheNextStatement)
{
    const bool pg = db().engine() == SqlEngine::PostgreSQL;
    Transaction outer(db());
    qint64 trips = db().roundTripCount();
    {
        Transaction empty(db());
        empty.commit();
    }
    {
        Transaction empty(db());
    }
    EXPECT_EQ(db().roundTripCount() - trips, 0);
    // Rounds 0 and 2 commit and round 1 does not, so i0 and i2 stay and i1 goes.
    for (int i = 0; i < 3; ++i) {
        Transaction inner(db());
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("i%1").arg(i)});
        if (i != 1)
            inner.commit();
    }
    {
        Transaction inner(db());
        {
            // Committing this level only hands its row to the level around it. The clash with i0
            // then leaves that level uncommitted, and the row deep is undone with it.
            Transaction deeper(db());
            db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("deep")});
            deeper.commit();
        }
        EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("i0")}), DbError);
    }
    // The counter is taken afresh after the clash, so the exchange expected next is just this
    // SELECT with whatever still travels along with it.
    trips = db().roundTripCount();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(db().roundTripCount() - trips, pg ? 1 : 0);
    outer.commit();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 代号 IN (?, ?)"), {QStringLiteral("i0"), QStringLiteral("i2")}).toInt(), 2);
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, SecondWorkstationSeesOnlyCommittedWork)
{
    // No Transaction is opened on this connection, so each of its statements stands alone and sees
    // what was committed before it.
    auto other = openSecondConnection();
    {
        Transaction t(db());
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("w1")});
        t.commit();
    }
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表")).toInt(), 1);
    // A clash between the two is refused by the unique index, whoever comes second.
    EXPECT_THROW(other->exec(QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)"), {QStringLiteral("w1")}), DbError);
}

// The database's state text: the same while nothing was written, another after a write of this connection
// or a commit of another; on a server also after another's transaction rolled back, and not before
// another's open transaction ends, whatever it wrote. A server's text changes with any transaction that
// ends on it, other tests' too: what must stay the same is tried until a moment no other ended.
TEST_F(DatabaseTest, TheStateTextChangesWithEveryWriteThatEnded)
{
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    auto other = openSecondConnection();
    const QString insert = QStringLiteral("INSERT INTO 测试表 (代号) VALUES (?)");
    int n = 0;
    // Gives a new code at each call. Cases may be tried again, and the unique index would refuse a
    // code used before.
    auto code = [&] { return QStringLiteral("c%1").arg(++n); };
    struct Case {
        const char* what;
        std::function<void()> write;
        bool changes;
    };
    const Case cases[] = {
        {"nothing written", [] {}, false},
        {"a read of either", [&] { count(); other->scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表")); }, false},
        {"this connection's insert", [&] { db().exec(insert, {code()}); }, true},
        {"another's commit", [&] { other->exec(insert, {code()}); }, true},
        {"another's rollback", [&] {
             Transaction t(*other);
             other->exec(insert, {code()});
         }, server},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true so that the loop is entered. On a server a case that should change
        // nothing gets up to 100 tries and stops at the first quiet one; the other cases get
        // exactly one.
        bool changed = true;
        for (int tries = 0; tries < (server && !c.changes ? 100 : 1) && changed; ++tries) {
            const QString before = db().unchangedSince();
            // Two empty texts would compare equal and pass for an unchanged database.
            ASSERT_FALSE(before.isEmpty());
            c.write();
            changed = db().unchangedSince() != before;
        }
        EXPECT_EQ(changed, c.changes);
    }
    if (!server)
        return;
    // Another's open transaction: what it writes is seen once it ends.
    bool changedWhileOpen = true;
    for (int tries = 0; tries < 100 && changedWhileOpen; ++tries) {
        Transaction t(*other);
        // This first insert comes before the text is taken, so the second one tests a further
        // write inside a transaction already under way. The text may change by chance while it is
        // open, hence the tries, but after the commit it must differ in each of them.
        other->exec(insert, {code()});
        const QString before = db().unchangedSince();
        other->exec(insert, {code()});
        const QString open = db().unchangedSince();
        changedWhileOpen = open != before;
        t.commit();
        EXPECT_NE(db().unchangedSince(), open);
    }
    EXPECT_FALSE(changedWhileOpen);
}

// A write hands each row it writes to the client in its own pass, and a read each row it passes over,
// the call giving back its last value; what the client throws stops the statement and is told as thrown.
TEST_F(DatabaseTest, AStatementHandsEachRowItTakesToTheClient)
{
    const auto none = [](const SqlCallValues&) {};
    // Only SQLite can call back into the client here. On the other engine the call must be refused
    // with a logic_error, and the rest of the test does not apply.
    if (db().engine() != SqlEngine::SQLite) {
        EXPECT_THROW(db().execCalling(QStringLiteral("UPDATE 测试表 SET 名称 = 名称"), {}, none), std::logic_error);
        return;
    }
    // Covers a fraction, a negative amount and a Null. The row c1 is kept out by the WHERE of the
    // first update, so its 99 must not reach the sum.
    const struct {
        const char* code;
        QVariant amount;
    } rows[] = {{"a1", 10.5}, {"a2", -2}, {"a3", QVariant()}, {"b1", 7}, {"c1", 99}};
    for (const auto& r : rows)
        db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 金额) VALUES (?, ?)"), {QString::fromLatin1(r.code), r.amount});
    QStringList seen;
    double sum = 0;
    // The last item given to callRow is the value the call gives back, here the bound text stored
    // as 名称; the callback receives the items before it, two out of three. That placeholder comes
    // first in the SQL, so its parameter comes first too.
    const int changed = db().execCalling(
        QStringLiteral("UPDATE 测试表 SET 名称 = ") + Database::callRow({QStringLiteral("代号"), QStringLiteral("金额"), QStringLiteral("?")}) +
            QStringLiteral(" WHERE 代号 <> ?"),
        {QStringLiteral("写过"), QStringLiteral("c1")}, [&](const SqlCallValues& v) {
            ASSERT_EQ(v.count(), 2);
            seen << QString::fromUtf8(v.utf8(0)) + (v.isNull(1) ? QStringLiteral("-") : QString());
            // A Null read as a number adds 0, so the sum is 10.5 - 2 + 0 + 7 = 15.5. Telling Null
            // from a real 0 takes isNull.
            sum += v.number(1);
        });
    EXPECT_EQ(changed, 4);
    // SQL does not fix the order in which an update visits its rows, so the list is sorted before
    // it is compared.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"a1", "a2", "a3-", "b1"}));
    EXPECT_DOUBLE_EQ(sum, 15.5);
    EXPECT_EQ(IntegerOf(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 名称 = '写过'"))), 4);

    // A read summed by the client: one row comes back, every row passed over is handed.
    qint64 passed = 0;
    // COUNT sees the 1 that the call gives back, while the callback sees the ID. It runs once for
    // each of the five rows, c1 included, though the query itself returns one row.
    db().execCalling(QStringLiteral("SELECT COUNT(") + Database::callRow({QStringLiteral("ID"), QStringLiteral("1")}) +
                         QStringLiteral(") FROM 测试表"),
                     {}, [&](const SqlCallValues& v) { passed += v.integer(0) > 0; });
    EXPECT_EQ(passed, 5);

    // Refused half way by the engine, or stopped by the client: nothing written either way.
    EXPECT_THROW(db().execCalling(QStringLiteral("UPDATE 测试表 SET 代号 = ") + Database::callRow({QStringLiteral("'x'")}), {}, none),
                 DbError);
    int calls = 0;
    // The client throws at the second of five rows. The statement must stop there, so the counter
    // stays at 2, and the exception must reach the caller as an AppError.
    EXPECT_THROW(db().execCalling(QStringLiteral("UPDATE 测试表 SET 名称 = ") + Database::callRow({QStringLiteral("代号"), QStringLiteral("'停'")}), {},
                                  [&](const SqlCallValues&) {
                                      if (++calls == 2)
                                          throw AppError(QStringLiteral("停下"));
                                  }),
                 AppError);
    EXPECT_EQ(calls, 2);
    // Covers both failures. Setting each code to x trips the unique index at the second row, by
    // which time one row is already changed; a statement that fails has to take such changes back.
    EXPECT_EQ(IntegerOf(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 代号 = 'x' OR 名称 = '停'"))), 0);
    // Outside such a statement the call only gives its value back.
    db().exec(QStringLiteral("UPDATE 测试表 SET 名称 = ") + Database::callRow({QStringLiteral("金额"), QStringLiteral("'外'")}));
    EXPECT_EQ(count(), IntegerOf(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 测试表 WHERE 名称 = '外'"))));
}

TEST_F(DatabaseTest, PreparedStatementRunsManyTimes)
{
    Transaction t(db());
    // The text is handed over once, and each exec only brings new values. The surrounding
    // transaction commits the 50 rows together.
    SqlStatement insert(db(), QStringLiteral("INSERT INTO 测试表 (代号, 金额) VALUES (?, ?)"));
    for (int i = 0; i < 50; ++i)
        insert.exec({QStringLiteral("c%1").arg(i), i * 1.5});
    t.commit();
    EXPECT_EQ(count(), 50);
    // The amounts are 1.5 times 0 to 49, so the sum is 1.5 * 1225 = 1837.5.
    EXPECT_DOUBLE_EQ(NumberOf(db().scalar(QStringLiteral("SELECT SUM(金额) FROM 测试表"))), 1.5 * 49 * 50 / 2);
}

// Runs on the same table as the tests above; the parameter is the size of the file in bytes.
class BlobRoundTrip : public DatabaseTest, public ::testing::WithParamInterface<int> {};

TEST_P(BlobRoundTrip, FileToFieldToFileKeepsEveryByte)
{
    const int size = GetParam();
    QByteArray bytes(size, Qt::Uninitialized);
    // Random bytes include zeros and values that are not valid text, so a step that treated the
    // content as text would show in the comparison.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/附件.bin");
    {
        // The file is closed at the end of this block, which puts the buffered bytes on disk
        // before WriteFileToField opens the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray field;
    ASSERT_TRUE(WriteFileToField(field, path));
    EXPECT_EQ(field.size(), size);
    db().exec(QStringLiteral("INSERT INTO 测试表 (代号, 文件) VALUES (?, ?)"), {QStringLiteral("f"), field});
    const QVariant stored = db().scalar(QStringLiteral("SELECT 文件 FROM 测试表 WHERE 代号 = ?"), {QStringLiteral("f")});
    EXPECT_EQ(stored.toByteArray(), bytes);

    // The stored name carries folders with both kinds of slash. Only its last part may be used,
    // and the path returned is the place where the file was really written.
    const QString out = SaveFieldToFile(stored, QStringLiteral("..\\..\\evil/附件.bin"));
    // Content shorter than 8 bytes is not saved. The empty path is the only sign of it, since the
    // last check expects that no dialog was shown.
    if (size < 8) {
        EXPECT_TRUE(out.isEmpty());
    } else {
        ASSERT_FALSE(out.isEmpty());
        EXPECT_TRUE(out.endsWith(QStringLiteral("/附件.bin")));
        EXPECT_FALSE(out.contains(QStringLiteral("..")));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
    EXPECT_TRUE(dialogs().shown().empty());
}

// Sizes 7 and 8 lie on either side of the shortest content that is saved, 0 is an empty file, and
// the largest comes to 5242883 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, BlobRoundTrip, ::testing::Values(0, 1, 7, 8, 2048, 2049, 5 * 1024 * 1024 + 3));

TEST_F(DatabaseTest, FailedFileTransfersWriteNothingAndSaySo)
{
    // Starts with known content, so that a failed read can be seen to leave the field as it was
    // and not empty it.
    QByteArray field("unchanged");
    EXPECT_FALSE(WriteFileToField(field, QStringLiteral("/没有/这个/文件")));
    EXPECT_EQ(field, QByteArray("unchanged"));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("写图像数据出错!"));

    EXPECT_TRUE(SaveFieldToFile(QVariant(), QStringLiteral("x.txt")).isEmpty());
    EXPECT_EQ(dialogs().shown().size(), 1u);  // a Null field says nothing
    // Eight bytes are enough to be saved, so the failure comes from the name: two dots leave
    // nothing that could serve as a file name. Unlike a Null field, this is told to the user.
    EXPECT_TRUE(SaveFieldToFile(QByteArray("12345678"), QStringLiteral("..")).isEmpty());
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("下载文件出错!"));
}

TEST_F(DatabaseTest, AStoredNameWithANulIsWrittenWhereItSays)
{
    const QByteArray bytes("0123456789");
    // The NUL is taken out of the name and the rest is kept, so the file is called ab.txt. Reading
    // it back through the returned path shows that it was written under the very name reported.
    const QString name = QStringLiteral("a") + QChar(0) + QStringLiteral("b.txt");
    const QString out = SaveFieldToFile(bytes, name);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_FALSE(out.contains(QChar(0)));
    EXPECT_TRUE(out.endsWith(QStringLiteral("/ab.txt")));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    // Control characters cannot lead out of the private folder either.
    const QString sneaky = SaveFieldToFile(bytes, QStringLiteral("x") + QChar(0) + QStringLiteral("/../../y.txt"));
    // Removing the NUL leaves x/../../y.txt, of which only the last part may remain.
    EXPECT_TRUE(sneaky.endsWith(QStringLiteral("/y.txt")));
    EXPECT_FALSE(sneaky.contains(QStringLiteral("..")));
}

TEST(IntegerOf, ReadsIntegersAndRefusesWhatIsOutOfRange)
{
    // The limits of qint64 must be read exactly, which a detour through double could not do:
    // 9223372036854775807 would round up to the next power of two. A fraction is cut off, 12.9
    // giving 12, while Null, empty text and text that is no number read as 0.
    const struct {
        QVariant value;
        qint64 expected;
    } good[] = {
        {QVariant(), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("12.9"), 12},
        {QStringLiteral("1e3"), 1000},
        {3.0, 3},
        {QStringLiteral("abc"), 0},
    };
    for (const auto& c : good)
        EXPECT_EQ(IntegerOf(c.value), c.expected) << c.value.toString().toStdString();
    // These are numbers in form, but no qint64 can hold them: one past the maximum, far beyond
    // either end, infinite, or not a number. They throw, where abc above quietly gives 0.
    for (const QVariant& bad : {QVariant(QStringLiteral("9223372036854775808")), QVariant(QStringLiteral("1e23")),
                                QVariant(QStringLiteral("-1e23")), QVariant(QStringLiteral("inf")),
                                QVariant(QStringLiteral("nan")), QVariant(1e19), QVariant(std::nan(""))})
        EXPECT_THROW(IntegerOf(bad), AppError) << bad.toString().toStdString();
}

// A revision is read as the integer it is, never as the nearest one: a save compares it, and text or a
// fraction put in by hand would have every save of the record refused for good. Read through each engine.
TEST_F(DatabaseTest, ARevisionThatIsNoIntegerIsRefusedWhenRead)
{
    // Each value bound and cast, as a column of that type holds it.
    const struct {
        const char* what;
        QVariant value;
        const char* sql;
        std::optional<qint64> expected;  // nullopt: refused
    } cases[] = {
        {"7", 7, "SELECT CAST(? AS INTEGER) AS 修订号", 7},
        {"0", 0, "SELECT CAST(? AS INTEGER) AS 修订号", 0},
        {"2147483647", 2147483647, "SELECT CAST(? AS INTEGER) AS 修订号", 2147483647},
        {"-3", -3, "SELECT CAST(? AS INTEGER) AS 修订号", -3},
        {"bigint 5", qint64(5), "SELECT CAST(? AS BIGINT) AS 修订号", 5},
        {"3.0", 3.0, "SELECT CAST(? AS REAL) AS 修订号", 3},
        {"1.5", 1.5, "SELECT CAST(? AS REAL) AS 修订号", std::nullopt},
        {"'abc'", QStringLiteral("abc"), "SELECT CAST(? AS VARCHAR(10)) AS 修订号", std::nullopt},
        {"'7'", QStringLiteral("7"), "SELECT CAST(? AS VARCHAR(10)) AS 修订号", std::nullopt},
        {"''", QString(""), "SELECT CAST(? AS VARCHAR(10)) AS 修订号", std::nullopt},
        {"NULL", QVariant(), "SELECT CAST(NULL AS INTEGER) AS 修订号", std::nullopt},  // the keyword, no value bound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromUtf8(c.sql);
        // An invalid variant marks the NULL case, whose SQL has no placeholder, so that query must
        // run without parameters.
        const std::optional<SqlRow> row = c.value.isValid() ? db().row(sql, {c.value}) : db().row(sql);
        ASSERT_TRUE(row.has_value());
        // What counts is the type as well as the value: 3.0 is accepted because it is whole, but
        // the text '7' is refused although it could be read as a number.
        if (c.expected) {
            EXPECT_EQ(row->revision(), *c.expected);
            continue;
        }
        try {
            row->revision();
            // Shows what the lenient integer() would have made of the same column, the silent
            // result that revision() must not give.
            ADD_FAILURE() << "read as " << row->integer(u"修订号");
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("不是整数"))) << e.message().toStdString();
        }
    }
}

TEST_F(DatabaseTest, ServerDateComesFromTheDatabaseOrTheTestClock)
{
    SetClockForTests(QDateTime());  // the database's own clock: every test starts with the clock pinned
    const QDateTime now = GetServerDate();
    EXPECT_TRUE(now.isValid());
    // The slack of 120 seconds allows for two clocks that differ a little and for the query
    // itself. A time taken in the wrong zone would be off by far more, in either direction.
    EXPECT_LT(std::abs(now.secsTo(QDateTime::currentDateTime())), 120);
    const QDateTime fixed(QDate(2026, 1, 31), QTime(8, 0));
    SetClockForTests(fixed);
    EXPECT_EQ(GetServerDate(), fixed);
}

TEST_F(DatabaseTest, ServerDateOfAHandedInDatabaseNeedsNoMainConnection)
{
    const auto other = openSecondConnection();
    const QDateTime fixed(QDate(2026, 1, 31), QTime(8, 0));
    // The clock is pinned first to show that it also decides for a connection handed in.
    SetClockForTests(fixed);
    EXPECT_EQ(GetServerDate(*other), fixed) << "the test clock wins";
    // Unpinned again, or the fixed time would be returned and the connection not asked at all.
    // With no main connection set, only the overload that is given a connection can still answer.
    SetClockForTests(QDateTime());
    SetMainConnection(nullptr);
    const QDateTime now = GetServerDate(*other);
    EXPECT_LT(std::abs(now.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_THROW(GetServerDate(), AppError);
}

TEST(ServerDate, WithoutAConnectionIsAnErrorNotTheZeroDate)
{
    // There is no fixture here, so the test itself clears both sources of a time, the pinned clock
    // and the main connection. With neither, the call must throw, since a caller could store an
    // empty date as if it were real.
    SetClockForTests(QDateTime());
    SetMainConnection(nullptr);
    EXPECT_THROW(GetServerDate(), AppError);
}

} // namespace
