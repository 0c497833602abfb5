// Many rows in one statement: every kind of value comes back as an ordinary bound insert stores it, a
// failure takes the whole transaction with it, and the connection runs nothing else meanwhile.
#include "support/DbFixture.h"

#include "platform/Database.h"

#include <limits>

namespace {

class BulkInsertTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE 批量表 (ID %1, 代号 VARCHAR(20) NOT NULL, 名称 TEXT, 整数 BIGINT, 金额 NUMERIC(18,4), "
                                 "日期 DATE, 时间 TIMESTAMP, 文件 %2)")
                      .arg(db().identityColumn(), db().blobType()));
        db().exec(QStringLiteral("CREATE UNIQUE INDEX uq_bulk_code ON 批量表 (代号)"));
    }

    const QStringList columns{QStringLiteral("代号"), QStringLiteral("名称"), QStringLiteral("整数"), QStringLiteral("金额"),
                              QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("文件")};

    int count() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表")).toInt(); }

    // Each case's row written by BulkInsert (代号 <prefix><i>) reads back as the bound insert's (E<i>) in
    // every column.
    template <class Cases>
    void expectSameAsBound(const Cases& cases, const QStringList& written, const QString& prefix = QStringLiteral("B"))
    {
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const auto bulk = db().row(QStringLiteral("SELECT * FROM 批量表 WHERE 代号 = ?"), {prefix + QString::number(i)});
            const auto bound = db().row(QStringLiteral("SELECT * FROM 批量表 WHERE 代号 = ?"), {QStringLiteral("E%1").arg(i)});
            ASSERT_TRUE(bulk && bound) << cases[i].name << " " << prefix.toStdString();
            for (const QString& column : written.mid(1)) {
                EXPECT_EQ(bulk->isNull(column), bound->isNull(column))
                    << cases[i].name << " " << prefix.toStdString() << " " << column.toStdString();
                EXPECT_EQ(bulk->value(column), bound->value(column))
                    << cases[i].name << " " << prefix.toStdString() << " " << column.toStdString();
            }
        }
    }
};

TEST_F(BulkInsertTest, EveryKindOfValueReadsBackAsABoundInsertStoresIt)
{
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58));
    const QByteArray bytes("\0\t\n\\N\r\xff\x80", 8);
    const struct {
        const char* name;
        QVariant 名称, 整数, 金额, 日期, 时间, 文件;
    } cases[] = {
        {"plain", QStringLiteral("张三"), 1, 1234.5, QDate(2024, 5, 1), stamp, QByteArray("ab")},
        {"escapes", QStringLiteral("a\tb\nc\\d\re\\\\"), 0, -0.0001, QDate(1900, 1, 1), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), bytes},
        {"text \\N", QStringLiteral("\\N"), -1, 0.0, QDate(9999, 12, 31), QVariant(), QByteArray("")},
        {"empty text", QStringLiteral(""), qint64(9007199254740993LL), 123456789012.3456, QVariant(), QVariant(), QVariant()},
        {"null text", QString(), std::numeric_limits<qint64>::min() + 1, QVariant(), QDate(), QDateTime(), QByteArray()},
        {"null variant", QVariant(), std::numeric_limits<qint64>::max(), QStringLiteral("98765432109876.5432"), QVariant(), QVariant(),
         QVariant()},
        {"wide", QStringLiteral("工资单\U0001F600𠀀；全角　空格\x1f"), true, 0.1 + 0.2, QDate(2024, 12, 31), stamp, QByteArray(1000, '\\')},
    };
    {
        Transaction t(db());
        BulkInsert bulk(db(), QStringLiteral("批量表"), columns);
        int i = 0;
        for (const auto& c : cases) {
            bulk.add({QStringLiteral("B%1").arg(i), c.名称, c.整数, c.金额, c.日期, c.时间, c.文件});
            ++i;
        }
        EXPECT_EQ(bulk.finish(), qint64(std::size(cases)));
        // The same rows laid out ahead (as another thread does), for this engine (R) and for the other (X).
        const SqlEngine other = db().engine() == SqlEngine::SQLite ? SqlEngine::PostgreSQL : SqlEngine::SQLite;
        for (const auto& [prefix, engine] : {std::pair{QStringLiteral("R"), db().engine()}, std::pair{QStringLiteral("X"), other}}) {
            BulkInsert ahead(db(), QStringLiteral("批量表"), columns);
            BulkRow row(engine);
            i = 0;
            for (const auto& c : cases) {
                row.clear();  // reused, as a slot's row is
                row << prefix + QString::number(i++) << c.名称 << c.整数 << c.金额 << c.日期 << c.时间 << c.文件;
                ahead.add(row);
            }
            EXPECT_EQ(ahead.finish(), qint64(std::size(cases)));
        }
        i = 0;
        for (const auto& c : cases)
            db().exec(QStringLiteral("INSERT INTO 批量表 (代号, 名称, 整数, 金额, 日期, 时间, 文件) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("E%1").arg(i++), c.名称, c.整数, c.金额, c.日期, c.时间, c.文件});
        t.commit();
    }
    for (const QString& prefix : {QStringLiteral("B"), QStringLiteral("R"), QStringLiteral("X")})
        expectSameAsBound(cases, columns, prefix);
    if (HasFatalFailure())
        return;
    const auto row = [&](int i) { return *db().row(QStringLiteral("SELECT * FROM 批量表 WHERE 代号 = ?"), {QStringLiteral("B%1").arg(i)}); };
    EXPECT_EQ(row(1).text(u"名称"), QStringLiteral("a\tb\nc\\d\re\\\\"));
    EXPECT_EQ(row(1).bytes(u"文件"), bytes);
    EXPECT_EQ(row(2).text(u"名称"), QStringLiteral("\\N"));
    EXPECT_FALSE(row(2).isNull(u"文件"));
    EXPECT_TRUE(row(2).bytes(u"文件").isEmpty());
    EXPECT_FALSE(row(3).isNull(u"名称"));
    EXPECT_TRUE(row(4).isNull(u"名称"));
    EXPECT_TRUE(row(4).isNull(u"日期"));
    EXPECT_EQ(row(3).integer(u"整数"), 9007199254740993LL);
    EXPECT_EQ(row(5).integer(u"整数"), std::numeric_limits<qint64>::max());
    EXPECT_DOUBLE_EQ(row(3).number(u"金额"), 123456789012.3456);
    EXPECT_EQ(row(6).text(u"名称"), QStringLiteral("工资单\U0001F600𠀀；全角　空格\x1f"));
    EXPECT_EQ(row(6).date(u"日期"), QDate(2024, 12, 31));
    EXPECT_EQ(row(0).dateTime(u"时间"), stamp);
}

// A lone half of a surrogate pair is stored as U+FFFD on both engines, by the bulk writer and by a bound
// statement alike, and spoils nothing next to it.
TEST_F(BulkInsertTest, ALoneSurrogateIsStoredAsTheReplacementCharacter)
{
    const QChar hi(char16_t(0xD800)), lo(char16_t(0xDC00)), fffd(char16_t(0xFFFD));
    const struct {
        QString given, stored;
    } cases[] = {
        {hi + QStringLiteral("lone"), fffd + QStringLiteral("lone")},
        {QStringLiteral("end") + lo, QStringLiteral("end") + fffd},
        {QString(lo) + hi + QStringLiteral("x"), QString(fffd) + fffd + QStringLiteral("x")},
        {QStringLiteral("对\U0001F600") + hi, QStringLiteral("对\U0001F600") + fffd},
    };
    {
        Transaction t(db());
        BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("名称")});
        int i = 0;
        for (const auto& c : cases)
            bulk.add({QStringLiteral("B%1").arg(i++), c.given});
        bulk.finish();
        BulkInsert ahead(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("名称")});
        i = 0;
        for (const auto& c : cases) {
            BulkRow row(db().engine());
            row << QStringLiteral("R%1").arg(i++) << c.given;
            ahead.add(row);
        }
        ahead.finish();
        t.commit();
    }
    int i = 0;
    for (const auto& c : cases)
        db().exec(QStringLiteral("INSERT INTO 批量表 (代号, 名称) VALUES (?, ?)"), {QStringLiteral("E%1").arg(i++), c.given});
    for (i = 0; i < int(std::size(cases)); ++i)
        for (const QString& code : {QStringLiteral("B%1").arg(i), QStringLiteral("R%1").arg(i), QStringLiteral("E%1").arg(i)})
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM 批量表 WHERE 代号 = ?"), {code}).toString(), cases[i].stored)
                << code.toStdString();
}

TEST_F(BulkInsertTest, ManyRowsGoInOneStatement)
{
    const QString longText = QString(200, QChar(u'长'));
    const qint64 before = db().statementCount();
    const qint64 tripsBefore = db().roundTripCount();
    {
        Transaction t(db());
        BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("名称"), QStringLiteral("金额")});
        for (int i = 0; i < 20000; ++i)  // several megabytes: sent in several pieces
            bulk.add({QStringLiteral("C%1").arg(i), longText + QString::number(i), i * 0.25});
        EXPECT_EQ(bulk.finish(), 20000);
        t.commit();
    }
    EXPECT_EQ(db().statementCount() - before, 1);
    // BEGIN, the COPY's start and end, COMMIT; a statement with values is one exchange with the server.
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    EXPECT_EQ(db().roundTripCount() - tripsBefore, server ? 4 : 0);
    const qint64 tripsOfCount = db().roundTripCount();
    db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表 WHERE 代号 = ?"), {QStringLiteral("C1")});
    EXPECT_EQ(db().roundTripCount() - tripsOfCount, server ? 1 : 0);
    EXPECT_EQ(count(), 20000);
    EXPECT_DOUBLE_EQ(NumberOf(db().scalar(QStringLiteral("SELECT SUM(金额) FROM 批量表"))), 0.25 * 19999 * 20000 / 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM 批量表 WHERE 代号 = ?"), {QStringLiteral("C19999")}).toString(),
              longText + QStringLiteral("19999"));
    // No rows, no statement.
    const qint64 empty = db().statementCount();
    {
        Transaction t(db());
        BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号")});
        EXPECT_EQ(bulk.finish(), 0);
        t.commit();
    }
    EXPECT_EQ(db().statementCount() - empty, 0);
}

// A refused row, first or among thousands, loses the whole transaction and says which rule it broke.
TEST_F(BulkInsertTest, AFailureRollsBackTheTransactionAndIsTold)
{
    db().exec(QStringLiteral("INSERT INTO 批量表 (代号) VALUES (?)"), {QStringLiteral("taken")});
    const struct {
        const char* name;
        int at;  // the bad row among 5000
        QVariant code;
        DbError::Kind kind;
    } cases[] = {
        {"duplicate first", 0, QStringLiteral("taken"), DbError::Kind::UniqueViolation},
        {"duplicate late", 4999, QStringLiteral("taken"), DbError::Kind::UniqueViolation},
        {"duplicate of its own", 3000, QStringLiteral("R10"), DbError::Kind::UniqueViolation},
        {"null", 2500, QVariant(), DbError::Kind::NotNullViolation},
    };
    for (const auto& c : cases) {
        try {
            Transaction t(db());
            db().exec(QStringLiteral("UPDATE 批量表 SET 名称 = ?"), {QStringLiteral("changed")});
            BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("名称")});
            for (int i = 0; i < 5000; ++i)
                bulk.add({i == c.at ? c.code : QVariant(QStringLiteral("R%1").arg(i)), QStringLiteral("x")});
            bulk.finish();
            t.commit();
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().trimmed().isEmpty()) << c.name;
        }
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
        EXPECT_EQ(count(), 1) << c.name;
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 名称 FROM 批量表")).isNull()) << c.name;
    }
    // A value refused before it is sent (a NUL) leaves the same state.
    EXPECT_THROW(
        {
            Transaction t(db());
            BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号")});
            bulk.add({QStringLiteral("ok")});
            bulk.add({QStringLiteral("a") + QChar(0)});
        },
        AppError);
    EXPECT_EQ(count(), 1);
    Transaction t(db());
    BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号")});
    bulk.add({QStringLiteral("after")});
    bulk.finish();
    t.commit();
    EXPECT_EQ(count(), 2);
}

// Held rows: texts, whole numbers, numbers and dates bound as arrays come back as a bound insert stores
// them, and on PostgreSQL go out with the commit, in its exchange; the other engine writes them at once.
TEST_F(BulkInsertTest, HeldRowsGoWithTheCommitAndReadBackAsABoundInsertStoresThem)
{
    const struct {
        const char* name;
        QVariant 名称, 整数, 金额, 日期;
    } cases[] = {
        {"plain", QStringLiteral("张三"), 1, 1234.5, QDate(2024, 5, 1)},
        {"array marks", QStringLiteral("{a,\"b\"},c\\d"), 0, -0.0001, QDate(1900, 1, 1)},
        {"the word NULL", QStringLiteral("NULL"), -1, 0.0, QDate(9999, 12, 31)},
        {"spaces", QStringLiteral("  两端 有空格  "), qint64(9007199254740993LL), 123456789012.3456, QVariant()},
        {"empty text", QStringLiteral(""), std::numeric_limits<qint64>::min() + 1, QVariant(), QDate()},
        {"null text", QString(), std::numeric_limits<qint64>::max(), 0.1 + 0.2, QDate(2024, 2, 29)},
        {"null variant", QVariant(), QVariant(), QVariant(), QVariant()},
        {"escapes", QStringLiteral("a\tb\nc\\N\r()"), 7, 99999999999999.98, QDate(2000, 1, 1)},
        {"wide", QStringLiteral("工资单\U0001F600𠀀；全角　空格\x1f"), 42, -99999999999999.98, QDate(2024, 12, 31)},
    };
    const QStringList held{QStringLiteral("代号"), QStringLiteral("名称"), QStringLiteral("整数"), QStringLiteral("金额"),
                           QStringLiteral("日期")};
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    {
        Transaction t(db());
        int i = 0;
        for (const auto& c : cases)
            db().exec(QStringLiteral("INSERT INTO 批量表 (代号, 名称, 整数, 金额, 日期) VALUES (?, ?, ?, ?, ?)"),
                      {QStringLiteral("E%1").arg(i++), c.名称, c.整数, c.金额, c.日期});
        const qint64 trips = db().roundTripCount();
        const qint64 statements = db().statementCount();
        BulkInsert bulk(db(), QStringLiteral("批量表"), held, BulkInsert::Send::Held);
        i = 0;
        for (const auto& c : cases)
            bulk.add({QStringLiteral("B%1").arg(i++), c.名称, c.整数, c.金额, c.日期});
        EXPECT_EQ(bulk.finish(), qint64(std::size(cases)));
        EXPECT_EQ(db().roundTripCount() - trips, 0);
        // A column of Nulls only takes the column's own type.
        BulkInsert nulls(db(), QStringLiteral("批量表"), held, BulkInsert::Send::Held);
        nulls.add({QStringLiteral("N1"), QVariant(), QVariant(), QVariant(), QDate(2024, 1, 2)});
        nulls.add({QStringLiteral("N2"), QString(), QVariant(), QVariant(), QVariant()});
        nulls.finish();
        EXPECT_EQ(db().roundTripCount() - trips, 0);
        t.commit();
        EXPECT_EQ(db().roundTripCount() - trips, server ? 1 : 0) << "the rows and the COMMIT in one exchange";
        EXPECT_EQ(db().statementCount() - statements, 2);
    }
    expectSameAsBound(cases, held);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM 批量表 WHERE 代号 = ?"), {QStringLiteral("B1")}).toString(),
              QStringLiteral("{a,\"b\"},c\\d"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM 批量表 WHERE 代号 = ?"), {QStringLiteral("B2")}).toString(), QStringLiteral("NULL"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表 WHERE 代号 IN ('N1', 'N2') AND 名称 IS NULL AND 整数 IS NULL")).toInt(), 2);
}

// Held rows are there for the next statement, go with a rollback, and a failure of theirs is told by the
// commit that would have sent them: at the top the whole transaction is lost, in a savepoint only the
// savepoint's work. Rows past what is held go by the bulk load, and values it alone takes too.
TEST_F(BulkInsertTest, AFailureOfHeldRowsIsToldByTheCommitAndWritesNothing)
{
    db().exec(QStringLiteral("INSERT INTO 批量表 (代号) VALUES (?)"), {QStringLiteral("taken")});
    const auto codes = [&] {
        QStringList out;
        db().scan(QStringLiteral("SELECT 代号 FROM 批量表 WHERE 代号 NOT LIKE 'M%' ORDER BY 代号"), {},
                  [&](const SqlRowView& r) { out << r.text(0); });
        return out.join(u' ');
    };
    const auto hold = [&](const QStringList& rows) {
        BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("名称")}, BulkInsert::Send::Held);
        for (const QString& code : rows)
            bulk.add({code, QStringLiteral("x")});
        bulk.finish();
    };
    {
        Transaction t(db());
        hold({QStringLiteral("seen")});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表 WHERE 代号 = ?"), {QStringLiteral("seen")}).toInt(), 1);
        hold({QStringLiteral("dropped")});
    }
    EXPECT_EQ(codes(), QStringLiteral("taken"));
    for (const QString& clash : {QStringLiteral("taken"), QStringLiteral("twice")}) {
        try {
            Transaction t(db());
            db().exec(QStringLiteral("UPDATE 批量表 SET 名称 = ?"), {QStringLiteral("changed")});
            hold({QStringLiteral("twice"), QStringLiteral("new"), clash});
            t.commit();
            ADD_FAILURE() << clash.toStdString() << ": accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::UniqueViolation) << e.message().toStdString();
        }
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(codes(), QStringLiteral("taken"));
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 名称 FROM 批量表")).isNull());
    }
    {
        Transaction outer(db());
        hold({QStringLiteral("before")});
        {
            Transaction inner(db());
            db().exec(QStringLiteral("UPDATE 批量表 SET 名称 = ?"), {QStringLiteral("inner")});
            EXPECT_THROW(
                {
                    hold({QStringLiteral("lost"), QStringLiteral("taken")});
                    inner.commit();
                },
                DbError);
        }
        {
            Transaction inner(db());
            hold({QStringLiteral("kept")});
            inner.commit();
        }
        // More than are held: the bulk load takes them; a time only it takes too.
        QStringList many;
        for (int i = 0; i < 6000; ++i)
            many << QStringLiteral("M%1").arg(i, 4, 10, QChar(u'0'));
        hold(many);
        BulkInsert stamps(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("时间")}, BulkInsert::Send::Held);
        stamps.add({QStringLiteral("stamp"), QDateTime(QDate(2024, 5, 1), QTime(8, 30))});
        stamps.finish();
        outer.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表 WHERE 代号 LIKE 'M%'")).toInt(), 6000);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表 WHERE 名称 IS NOT NULL AND 代号 NOT LIKE 'M%'")).toInt(), 2);
    EXPECT_EQ(db().row(QStringLiteral("SELECT 时间 FROM 批量表 WHERE 代号 = 'stamp'"))->dateTime(u"时间"), QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
    EXPECT_EQ(codes(), QStringLiteral("before kept stamp taken"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表 WHERE 代号 IN ('M0000', 'M5999')")).toInt(), 2);
}

// No number the amount columns (NUMERIC(18,4)) cannot hold reaches the table, through the bulk writer or a
// bound statement, on either engine: it is refused with our own message before anything is sent.
TEST_F(BulkInsertTest, NumbersNoAmountColumnHoldsAreRefusedBeforeTheyAreSent)
{
    const struct {
        const char* name;
        QVariant value;
    } refused[] = {
        {"infinity", std::numeric_limits<double>::infinity()},
        {"minus infinity", -std::numeric_limits<double>::infinity()},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"10^14", 1e14},
        {"a typo's 3e14", -3e14},
        {"a float's infinity", QVariant(std::numeric_limits<float>::infinity())},
    };
    for (const auto& c : refused) {
        // Laid out ahead, the row is refused before it reaches the connection.
        BulkRow ahead(db().engine());
        ahead << QStringLiteral("bad");
        EXPECT_TRUE(messageOf([&] { ahead << c.value; }).contains(QStringLiteral("数值"))) << c.name;
        for (const bool bulkWrite : {true, false}) {
            const QString message = messageOf([&] {
                Transaction t(db());
                if (bulkWrite) {
                    BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("金额")});
                    bulk.add({QStringLiteral("ok"), 1.5});
                    bulk.add({QStringLiteral("bad"), c.value});
                    bulk.finish();
                } else {
                    db().exec(QStringLiteral("INSERT INTO 批量表 (代号, 金额) VALUES (?, ?)"), {QStringLiteral("bad"), c.value});
                }
                t.commit();
            });
            EXPECT_TRUE(message.contains(QStringLiteral("数值"))) << c.name << " " << bulkWrite << ": " << message.toStdString();
            EXPECT_EQ(count(), 0) << c.name << " " << bulkWrite;
        }
    }
    // The largest amounts the columns hold still go in.
    Transaction t(db());
    BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号"), QStringLiteral("金额")});
    bulk.add({QStringLiteral("high"), 99999999999999.98});
    bulk.add({QStringLiteral("low"), -99999999999999.98});
    bulk.finish();
    t.commit();
    EXPECT_DOUBLE_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 金额 FROM 批量表 WHERE 代号 = 'high'"))), 99999999999999.98);
    EXPECT_DOUBLE_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 金额 FROM 批量表 WHERE 代号 = 'low'"))), -99999999999999.98);
}

TEST_F(BulkInsertTest, NothingElseRunsWhileTheRowsStreamAndTheNamesAreChecked)
{
    Transaction t(db());
    {
        BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("代号")});
        bulk.add({QStringLiteral("a")});
        EXPECT_THROW(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表")), AppError);
        EXPECT_THROW(db().scan(QStringLiteral("SELECT 代号 FROM 批量表"), {}, [](const SqlRowView&) {}), AppError);
        EXPECT_THROW(BulkInsert(db(), QStringLiteral("批量表"), {QStringLiteral("代号")}), AppError);
        EXPECT_THROW(bulk.add({QStringLiteral("b"), QStringLiteral("too many")}), AppError);
        bulk.add({QStringLiteral("b")});
        bulk.finish();
        EXPECT_THROW(bulk.add({QStringLiteral("c")}), AppError);
    }
    EXPECT_EQ(count(), 2);
    for (const char* bad : {"批量表 (代号) VALUES ('x'); --", "批量表;", ""})
        EXPECT_THROW(BulkInsert(db(), QString::fromUtf8(bad), {QStringLiteral("代号")}), AppError) << bad;
    EXPECT_THROW(BulkInsert(db(), QStringLiteral("批量表"), {QStringLiteral("代号) SELECT 1; --")}), AppError);
    t.commit();
    // Outside a transaction a bulk write is refused: on SQLite each row would be a transaction of its own.
    EXPECT_THROW(BulkInsert(db(), QStringLiteral("批量表"), {QStringLiteral("代号")}), AppError);
}

// IDs taken ahead are never handed out again, not to a later insert nor after their rows are deleted.
TEST_F(BulkInsertTest, NewIdsAreTakenForGood)
{
    db().exec(QStringLiteral("INSERT INTO 批量表 (代号) VALUES (?)"), {QStringLiteral("first")});
    std::vector<qint64> ids;
    {
        Transaction t(db());
        ids = db().newIds(QStringLiteral("批量表"), QStringLiteral("ID"), 3000);
        const std::vector<qint64> more = db().newIds(QStringLiteral("批量表"), QStringLiteral("ID"), 2);
        ASSERT_EQ(ids.size(), 3000u);
        EXPECT_GT(more.front(), ids.back());
        BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("ID"), QStringLiteral("代号")});
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(ids[i], ids[i - 1]);
            }
            bulk.add({ids[i], QStringLiteral("N%1").arg(i)});
        }
        bulk.finish();
        t.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 代号 FROM 批量表 WHERE ID = ?"), {ids[10]}).toString(), QStringLiteral("N10"));
    db().exec(QStringLiteral("DELETE FROM 批量表 WHERE 代号 <> ?"), {QStringLiteral("first")});
    const qint64 next = db().insert(QStringLiteral("INSERT INTO 批量表 (代号) VALUES (?)"), {QStringLiteral("next")});
    EXPECT_GT(next, ids.back() + 2);
    Transaction t(db());
    EXPECT_GT(db().newIds(QStringLiteral("批量表"), QStringLiteral("ID"), 1).front(), next);
    EXPECT_TRUE(db().newIds(QStringLiteral("批量表"), QStringLiteral("ID"), 0).empty());
}

// Numbers that do not come as one range (on PostgreSQL, another session's taken in between; here a step
// of the sequence does the same) are given as the very numbers taken, each once, and the rows take them.
TEST_F(BulkInsertTest, NewIdsOutOfOneRangeAreTheNumbersTaken)
{
    if (db().engine() != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite's numbers come from the table's largest, always one range";
    db().exec(QStringLiteral("ALTER TABLE 批量表 ALTER COLUMN ID SET INCREMENT BY 3"));
    Transaction t(db());
    const std::vector<qint64> ids = db().newIds(QStringLiteral("批量表"), QStringLiteral("ID"), 5);
    ASSERT_EQ(ids.size(), 5u);
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 3);
    BulkInsert bulk(db(), QStringLiteral("批量表"), {QStringLiteral("ID"), QStringLiteral("代号")});
    for (const qint64 id : ids)
        bulk.add({id, QStringLiteral("N%1").arg(id)});
    bulk.finish();
    t.commit();
    // The next insert of the table's own takes a number past them all.
    const qint64 next = db().insert(QStringLiteral("INSERT INTO 批量表 (代号) VALUES (?)"), {QStringLiteral("next")});
    EXPECT_GT(next, ids.back());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 批量表 WHERE 代号 = 'N' || CAST(ID AS VARCHAR)")).toInt(), 5);
}

// A scratch table made again in the same transaction starts empty and never touches a table of the
// database of the same name.
TEST_F(BulkInsertTest, AScratchTableIsEmptyEachTimeAndLeavesTheDatabasesTablesAlone)
{
    db().exec(QStringLiteral("CREATE TABLE 待改行 (代号 VARCHAR(20))"));
    db().exec(QStringLiteral("INSERT INTO 待改行 (代号) VALUES (?)"), {QStringLiteral("kept")});
    db().exec(QStringLiteral("INSERT INTO 批量表 (代号, 金额) VALUES (?, 1), (?, 2)"), {QStringLiteral("a"), QStringLiteral("b")});
    for (int round = 0; round < 2; ++round) {
        Transaction t(db());
        for (int again = 0; again < 2; ++again) {
            db().createScratchTable(QStringLiteral("待改行"), QStringLiteral("代号 VARCHAR(20), 金额 NUMERIC(18,4)"));
            BulkInsert bulk(db(), QStringLiteral("待改行"), {QStringLiteral("代号"), QStringLiteral("金额")});
            bulk.add({QStringLiteral("a"), 10 * (round + 1) + again});
            bulk.finish();
        }
        EXPECT_EQ(db().exec(QStringLiteral("UPDATE 批量表 SET 金额 = s.金额 FROM 待改行 s WHERE 批量表.代号 = s.代号")), 1);
        t.commit();
        EXPECT_DOUBLE_EQ(NumberOf(db().scalar(QStringLiteral("SELECT 金额 FROM 批量表 WHERE 代号 = 'a'"))), 10 * (round + 1) + 1);
    }
    // Gone with the transaction: the name is the database's table again.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 代号 FROM 待改行")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 待改行")).toInt(), 1);
    {
        Transaction t(db());
        db().createScratchTable(QStringLiteral("待改行"), QStringLiteral("代号 VARCHAR(20)"));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 待改行")).toInt(), 1);
}

// The join memory of one large UPDATE ... FROM is the transaction's alone and back to the server's own
// after it; SQLite has no such setting and runs nothing for it.
TEST_F(BulkInsertTest, LargeJoinMemoryHoldsForTheTransactionOnly)
{
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    const auto joinMemory = [&] { return server ? db().scalar(QStringLiteral("SHOW work_mem")).toString() : QString(); };
    const QString before = joinMemory();
    const qint64 statements = db().statementCount();
    {
        Transaction t(db());
        db().allowLargeJoins();
        EXPECT_EQ(joinMemory(), server ? QStringLiteral("128MB") : QString());
        db().endLargeJoins();
        EXPECT_EQ(joinMemory(), before);
        db().allowLargeJoins();
        t.commit();
    }
    EXPECT_EQ(joinMemory(), before) << "a transaction that ends without endLargeJoins leaves nothing behind";
    if (!server) {
        EXPECT_EQ(db().statementCount(), statements) << "SQLite runs no statement for it";
    }
}

} // namespace
