#include "support/DbFixture.h"

#include "platform/Database.h"

#include <functional>
#include <limits>
#include <optional>

namespace {

class RowViewTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE 轻读表 (ID %1, 名称 VARCHAR(50), 大数 BIGINT, 金额 NUMERIC(18,4), 日期 DATE, "
                                 "时间 TIMESTAMP, 标志 INTEGER)")
                      .arg(db().identityColumn()));
        const QString insert = QStringLiteral("INSERT INTO 轻读表 (名称, 大数, 金额, 日期, 时间, 标志) VALUES (?, ?, ?, ?, ?, ?)");
        for (const SqlParams& r : rows_)
            db().exec(insert, r);
    }

    const QDateTime moment_{QDate(2024, 5, 31), QTime(9, 0, 5)};
    const std::vector<SqlParams> rows_{
        {QStringLiteral("张三·工资"), qint64(9007199254740993), 12.3456, QDate(2024, 5, 31), moment_, true},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QString(""), std::numeric_limits<qint64>::min() + 1, 1234567.89, QDate(2000, 2, 29),
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), false},
        {QStringLiteral(" 12 "), qint64(-42), -0.0001, QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 7},
    };
};

// Texts read into one buffer, row after row, are the texts the view gives, NULL staying null; and dates
// read from text columns are the dates the row reader parses, strict or not.
TEST_F(RowViewTest, TextsInOneBufferAndDatesOfTexts)
{
    for (const QString& t : {QStringLiteral("2024-05-31"), QStringLiteral("2024/02/29 08:00"), QStringLiteral("2023-02-29"),
                             QStringLiteral(" 2024-01-05"), QStringLiteral("20240105"), QStringLiteral("２０２４-01-05")})
        db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {t});
    const QString sql = QStringLiteral("SELECT 名称 FROM 轻读表 ORDER BY ID");
    const std::vector<SqlRow> expected = db().rows(sql);
    QString buffer;
    size_t n = 0;
    db().scan(sql, {}, [&](const SqlRowView& v) {
        const QVariant cell = expected[n++].value(0);
        SCOPED_TRACE(TextOf(cell).toStdString());
        const QStringView read = v.textIn(0, buffer);
        EXPECT_EQ(read.toString(), v.text(0));
        EXPECT_EQ(read.isNull(), cell.isNull());
        EXPECT_EQ(v.date(0), DateOf(cell));
    });
    EXPECT_EQ(n, rows_.size() + 6);
}

// Every reader of the view gives what the row reader gives, and the values are the ones stored.
TEST_F(RowViewTest, ReadersGiveWhatTheRowReaderGives)
{
    const QString sql = QStringLiteral("SELECT 名称, 大数, 金额, 日期, 时间, 标志 FROM 轻读表 ORDER BY ID");
    const std::vector<SqlRow> expected = db().rows(sql);
    ASSERT_EQ(expected.size(), rows_.size());
    size_t n = 0;
    db().scan(sql, {}, [&](const SqlRowView& v) {
        ASSERT_LT(n, expected.size());
        const SqlRow& r = expected[n];
        ASSERT_EQ(v.count(), 6);
        for (int i = 0; i < v.count(); ++i) {
            const QVariant cell = r.value(i);
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(n).arg(i).toStdString());
            EXPECT_EQ(v.isNull(i), cell.isNull());
            EXPECT_EQ(v.text(i), TextOf(cell));
            EXPECT_EQ(v.number(i), NumberOf(cell));
            EXPECT_EQ(v.date(i), DateOf(cell));
            EXPECT_EQ(v.dateTime(i), DateTimeOf(cell));
            EXPECT_EQ(v.value(i), cell);
            if (i != 0) {  // a name is no integer
                EXPECT_EQ(v.integer(i), IntegerOf(cell));
            }
        }
        ++n;
    });
    EXPECT_EQ(n, rows_.size());

    // The stored values themselves, through the view.
    struct Seen {
        QString name;
        qint64 big;
        double amount;
        QDate day;
        QDateTime at;
        qint64 flag;
        bool nullName;
    };
    std::vector<Seen> seen;
    db().scan(sql, {}, [&](const SqlRowView& v) {
        seen.push_back({v.text(0), v.integer(1), v.number(2), v.date(3), v.dateTime(4), v.integer(5), v.isNull(0)});
    });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].name, QStringLiteral("张三·工资"));
    EXPECT_EQ(seen[0].big, qint64(9007199254740993));
    EXPECT_DOUBLE_EQ(seen[0].amount, 12.3456);
    EXPECT_EQ(seen[0].day, QDate(2024, 5, 31));
    EXPECT_EQ(seen[0].at, moment_);
    EXPECT_EQ(seen[0].flag, 1);
    EXPECT_TRUE(seen[1].nullName);
    EXPECT_EQ(seen[1].name, QString());
    EXPECT_EQ(seen[1].big, 0);
    EXPECT_EQ(seen[1].amount, 0.0);
    EXPECT_FALSE(seen[1].day.isValid());
    EXPECT_FALSE(seen[1].at.isValid());
    EXPECT_FALSE(seen[2].nullName);
    EXPECT_EQ(seen[2].name, QString(""));
    EXPECT_EQ(seen[2].big, std::numeric_limits<qint64>::min() + 1);
    EXPECT_DOUBLE_EQ(seen[2].amount, 1234567.89);
    EXPECT_EQ(seen[2].day, QDate(2000, 2, 29));
    EXPECT_EQ(seen[3].name, QStringLiteral(" 12 "));
    EXPECT_EQ(seen[3].big, -42);
    EXPECT_DOUBLE_EQ(seen[3].amount, -0.0001);
    EXPECT_EQ(seen[3].flag, 7);
}

// A value of each type bound to the view's statement selects what it selects through exec and scalar.
TEST_F(RowViewTest, BoundValuesOfEachTypeSelectAsEverywhere)
{
    const struct {
        const char* where;
        QVariant value;
        int rows;
    } cases[] = {
        {"名称 = ?", QStringLiteral("张三·工资"), 1},
        {"名称 = ?", QString(""), 1},
        {"名称 LIKE ?", QStringLiteral("%工资"), 1},
        {"大数 = ?", qint64(9007199254740993), 1},
        {"大数 = ?", std::numeric_limits<qint64>::min() + 1, 1},
        {"大数 > ?", -43, 2},
        {"金额 = ?", 12.3456, 1},
        {"金额 = ?", 1234567.89, 1},
        {"金额 < ?", 0, 1},
        {"日期 = ?", QDate(2000, 2, 29), 1},
        {"日期 >= ?", QDate(2024, 1, 1), 2},
        {"时间 = ?", QDateTime(QDate(2024, 5, 31), QTime(9, 0, 5)), 1},
        {"时间 > ?", QDateTime(QDate(2024, 5, 31), QTime(9, 0, 4)), 1},
        {"标志 = ?", true, 1},
        {"标志 = ?", false, 1},
        // A Null of any kind binds Null, which matches nothing; an empty text is no Null.
        {"名称 = ?", QVariant(), 0},
        {"CAST(? AS VARCHAR(20)) IS NULL", QString(), 4},
        {"CAST(? AS VARCHAR(20)) IS NULL", QVariant(), 4},
        {"CAST(? AS VARCHAR(20)) IS NULL", QString(""), 0},
        {"日期 = ?", QDate(), 0},
        // A marker inside quoted text is text.
        {"名称 <> '问?号' AND 大数 = ?", qint64(-42), 1},
        {"名称 = '张三·工资' OR 名称 = '?' OR 大数 = ?", qint64(-42), 2},
    };
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("SELECT ID FROM 轻读表 WHERE ") + QString::fromUtf8(c.where);
        int scanned = 0;
        db().scan(sql, {c.value}, [&](const SqlRowView&) { ++scanned; });
        EXPECT_EQ(scanned, c.rows) << c.where << " " << c.value.toString().toStdString();
        EXPECT_EQ(int(db().rows(sql, {c.value}).size()), c.rows) << c.where;
    }
}

// Columns of the other types a table holds read through the view as through the row reader: Null of
// each, small and large numbers, floating values, times of day and of a date with fractions of a second,
// padded and Chinese texts, bytes. One read is one statement, and rows a forward-only read left unread
// (inside a transaction or not) do not stand in its way.
TEST_F(RowViewTest, OtherColumnTypesReadAsTheRowReaderReadsThem)
{
    db().exec(QStringLiteral("CREATE TABLE 轻读类型表 (ID %1, 小数 SMALLINT, 浮点 DOUBLE PRECISION, 钟点 TIME, 时刻 TIMESTAMP, "
                             "定长 CHAR(4), 长文 TEXT, 字节 %2)")
                  .arg(db().identityColumn(), db().blobType()));
    const QString insert = QStringLiteral("INSERT INTO 轻读类型表 (小数, 浮点, 钟点, 时刻, 定长, 长文, 字节) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const std::vector<SqlParams> rows{
        {-32768, 0.1, QTime(8, 30), QStringLiteral("2024-05-31 09:00:05.25"), QStringLiteral("考勤"),
         QStringLiteral("第一行\n\t“引号”'单引号'\\"), QByteArray("\0\x01\xff\\N", 6)},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {7, -1234567.125, QTime(23, 59, 59), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), QStringLiteral("ab"),
         QString(""), QByteArray("")},
    };
    for (const SqlParams& r : rows)
        db().exec(insert, r);
    const QString sql = QStringLiteral("SELECT 小数, 浮点, 钟点, 时刻, 定长, 长文, 字节 FROM 轻读类型表 ORDER BY ID");
    const auto sameAsRowReader = [&] {
        const std::vector<SqlRow> expected = db().rows(sql);
        ASSERT_EQ(expected.size(), rows.size());
        size_t n = 0;
        const qint64 before = db().statementCount();
        db().scan(sql, {}, [&](const SqlRowView& v) {
            ASSERT_LT(n, expected.size());
            for (int i = 0; i < v.count(); ++i) {
                const QVariant cell = expected[n].value(i);
                SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(n).arg(i).toStdString());
                EXPECT_EQ(v.value(i), cell);
                EXPECT_EQ(v.isNull(i), cell.isNull());
                EXPECT_EQ(v.text(i), TextOf(cell));
                if (i != 6) {  // bytes are no number
                    EXPECT_EQ(v.number(i), NumberOf(cell));
                    EXPECT_EQ(v.integer(i), IntegerOf(cell));
                }
                EXPECT_EQ(v.dateTime(i), DateTimeOf(cell));
            }
            ++n;
        });
        EXPECT_EQ(n, rows.size());
        EXPECT_EQ(db().statementCount() - before, 1);
    };
    sameAsRowReader();
    // The first row of many read, the others left to the driver.
    ASSERT_TRUE(db().row(sql));
    sameAsRowReader();
    Transaction t(db());
    db().exec(QStringLiteral("UPDATE 轻读类型表 SET 长文 = ? WHERE 小数 = 7"), {QStringLiteral("事务中")});
    ASSERT_TRUE(db().row(sql));
    sameAsRowReader();
    QStringList seen;
    db().scan(QStringLiteral("SELECT 长文 FROM 轻读类型表 WHERE 小数 = ?"), {7}, [&](const SqlRowView& v) { seen << v.text(0); });
    EXPECT_EQ(seen, QStringList{QStringLiteral("事务中")}) << "the transaction's own write is read";
    t.commit();
}

TEST_F(RowViewTest, AStatementIsReusedWithOtherValues)
{
    const QString sql = QStringLiteral("SELECT 名称 FROM 轻读表 WHERE 大数 = ?");
    const auto names = [&](qint64 big) {
        QStringList out;
        db().scan(sql, {big}, [&](const SqlRowView& v) { out << v.text(0); });
        return out;
    };
    EXPECT_EQ(names(9007199254740993), QStringList{QStringLiteral("张三·工资")});
    EXPECT_EQ(names(-42), QStringList{QStringLiteral(" 12 ")});
    EXPECT_EQ(names(5), QStringList{});
}

// A likely text is shared only when the column holds exactly it; anything else reads as text() reads it.
TEST_F(RowViewTest, ALikelyTextIsSharedOnlyWhenEqual)
{
    const QString sql = QStringLiteral("SELECT 名称, 大数 FROM 轻读表 ORDER BY ID");
    const QString name = QStringLiteral("张三·工资");
    const QString empty = QStringLiteral("");
    struct Case {
        QString likely;
        int column;
        int row;
        bool shared;
    };
    const std::vector<Case> cases{
        {name, 0, 0, true},                              // the same Chinese text
        {QStringLiteral("张三·工"), 0, 0, false},        // a prefix
        {QStringLiteral("张三·工资 "), 0, 0, false},     // a longer text
        {name, 0, 1, false},                             // a Null column
        {empty, 0, 1, false},                            // a Null column is no empty text
        {empty, 0, 2, true},                             // an empty text
        {QString(), 0, 2, false},                        // no likely text
        {QStringLiteral("-42"), 1, 3, true},             // a number read as text
        {QStringLiteral(" 12 "), 0, 3, true},
    };
    for (const Case& c : cases) {
        int n = 0;
        db().scan(sql, {}, [&](const SqlRowView& v) {
            if (n++ != c.row)
                return;
            const QString got = v.text(c.column, c.likely);
            SCOPED_TRACE(QStringLiteral("row %1 likely '%2'").arg(c.row).arg(c.likely).toStdString());
            EXPECT_EQ(got, v.text(c.column));
            EXPECT_EQ(got.isNull(), v.text(c.column).isNull());
            EXPECT_EQ(!got.isEmpty() && got.constData() == c.likely.constData(), c.shared && !c.likely.isEmpty());
        });
    }
}

// A text column's bytes as stored are its text in UTF-8, an empty text apart from Null; a value held as
// a number is not handed over as bytes.
TEST_F(RowViewTest, StoredBytesAreTheTextAndKeepEmptyApartFromNull)
{
    int n = 0;
    db().scan(QStringLiteral("SELECT 名称, 大数 FROM 轻读表 ORDER BY ID"), {}, [&](const SqlRowView& v) {
        SCOPED_TRACE(n);
        QByteArrayView bytes;
        ASSERT_TRUE(v.storedText(0, bytes));
        const QString text = v.text(0);
        EXPECT_EQ(bytes.isNull(), text.isNull());
        EXPECT_EQ(QString::fromUtf8(bytes), text);
        QByteArrayView number;
        EXPECT_EQ(v.storedText(1, number), v.isNull(1));  // a Null number is Null; a number is no text
        EXPECT_TRUE(number.isNull());
        ++n;
    });
    EXPECT_EQ(n, 4);
}

TEST_F(RowViewTest, FailuresRaiseDbErrorAndLeaveTheTableFree)
{
    EXPECT_THROW(db().scan(QStringLiteral("SELECT * FROM 没有这个表"), {}, [](const SqlRowView&) {}), DbError);
    EXPECT_THROW(db().scan(QStringLiteral("SELECT ID FROM 轻读表 WHERE ID = ?"), {}, [](const SqlRowView&) {}), DbError);
    db().exec(QStringLiteral("CREATE UNIQUE INDEX uq_light_name ON 轻读表 (名称)"));
    try {
        db().scan(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?) RETURNING ID"), {QStringLiteral(" 12 ")},
                  [](const SqlRowView&) {});
        FAIL() << "duplicate accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
    EXPECT_THROW(db().scan(QStringLiteral("SELECT ID FROM 轻读表"), {}, [](const SqlRowView& v) { v.text(1); }), AppError);

    // A scan left by an exception holds no lock: another workstation writes at once, and the
    // statement runs again.
    const QString sql = QStringLiteral("SELECT ID FROM 轻读表 ORDER BY ID");
    EXPECT_THROW(db().scan(sql, {}, [](const SqlRowView&) { throw AppError(QStringLiteral("停")); }), AppError);
    auto other = openSecondConnection();
    EXPECT_EQ(other->exec(QStringLiteral("DELETE FROM 轻读表 WHERE 名称 = ?"), {QStringLiteral("张三·工资")}), 1);
    int left = 0;
    db().scan(sql, {}, [&](const SqlRowView&) { ++left; });
    EXPECT_EQ(left, 3);
}

} // namespace

namespace {

// A statement run while a read still hands over its rows leaves that read whole: every row comes, in order,
// and the statement sees what it would have seen alone (a write included).
TEST_F(RowViewTest, AStatementRunInsideAReadLeavesTheReadWhole)
{
    const QString sql = QStringLiteral("SELECT ID, 名称 FROM 轻读表 WHERE ID > ? ORDER BY ID");
    const std::vector<SqlRow> all = db().rows(sql, {0});
    ASSERT_EQ(all.size(), rows_.size());
    Transaction t(db());
    std::vector<qint64> seen;
    db().forEach(sql, {0}, [&](const SqlRow& r) {
        seen.push_back(r.integer(u"ID"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE ID >= ?"), {r.integer(u"ID")}).toLongLong(),
                  qint64(all.size() + 1 - seen.size()));
        // A read inside the read, itself row by row, with a statement inside it.
        int inner = 0;
        db().scan(sql, {r.integer(u"ID")}, [&](const SqlRowView& v) {
            ++inner;
            EXPECT_EQ(db().exec(QStringLiteral("UPDATE 轻读表 SET 标志 = ? WHERE ID = ?"), {inner, v.integer(0)}), 1);
        });
        EXPECT_EQ(inner, int(all.size() - seen.size()));
    });
    std::vector<qint64> expected;
    for (const SqlRow& r : all)
        expected.push_back(r.integer(u"ID"));
    EXPECT_EQ(seen, expected);
    t.commit();
    // The last inner read, of the rows after the first, numbered them from 1.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 标志 FROM 轻读表 WHERE ID = ?"), {expected.back()}).toLongLong(),
              qint64(1));
}

// A statement prepared inside a read's callback (as a loop's SqlStatement is) runs as any other: the read
// goes on whole, in batches or not, with values or without, inside a transaction or outside one.
TEST_F(RowViewTest, AStatementPreparedInsideAReadLeavesTheReadWhole)
{
    const int n = 25000;  // more than a batch: the next one is under way when the statement is prepared
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                           "SELECT i FROM n ORDER BY i");
    const struct {
        const char* label;
        QString sql;
        SqlParams params;
    } reads[] = {
        {"with a value", numbers.arg(QStringLiteral("?")), {n}},
        {"without values", numbers.arg(n), {}},
    };
    const int stored = db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表")).toInt();
    for (const bool inTransaction : {false, true})
        for (const auto& read : reads)
            for (const bool byView : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, %2%3")
                                 .arg(QString::fromUtf8(read.label), byView ? QStringLiteral("scan") : QStringLiteral("forEach"),
                                      inTransaction ? QStringLiteral(", inside a transaction") : QString())
                                 .toStdString());
                std::optional<Transaction> t;
                if (inTransaction)
                    t.emplace(db());
                qint64 rows = 0;
                bool inOrder = true;
                const auto row = [&](qint64 i) {
                    inOrder = inOrder && i == ++rows;
                    if (rows != 5000 && rows != n)
                        return;
                    SqlStatement count(db(), QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE ID > ?"));
                    EXPECT_EQ(IntegerOf(count.rows({0}).front().value(0)), stored);
                    SqlStatement mark(db(), QStringLiteral("UPDATE 轻读表 SET 标志 = ? WHERE ID > ?"));
                    EXPECT_EQ(mark.exec({rows, 0}), stored);
                };
                if (byView)
                    db().scan(read.sql, read.params, [&](const SqlRowView& r) { row(r.integer(0)); });
                else
                    db().forEach(read.sql, read.params, [&](const SqlRow& r) { row(r.integer(u"i")); });
                EXPECT_EQ(rows, n);
                EXPECT_TRUE(inOrder);
                if (t)
                    t->commit();
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT MIN(标志) FROM 轻读表")).toInt(), n) << "both statements ran";
            }
}

} // namespace

namespace {

// Numbers 1 to n, made by the engine itself.
const QString kNumbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");

// A read of more rows than a batch hands over every row once, in order, through either reader; a server
// sends them in a few batches, not in one exchange per row nor all at once, and the connection is free
// afterwards: outside a transaction nothing stays open, inside one the caller's work goes on.
TEST_F(RowViewTest, ALargeReadComesInBatchesWholeAndInOrder)
{
    const int n = 25000;
    const QString sql = kNumbers + QStringLiteral("SELECT i, i * 2 FROM n ORDER BY i");
    auto other = openSecondConnection();
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        std::optional<Transaction> t;
        if (inTransaction)
            t.emplace(db());
        const qint64 trips = db().roundTripCount();
        const qint64 statements = db().statementCount();
        qint64 expected = 0;
        bool inOrder = true;
        db().scan(sql, {n}, [&](const SqlRowView& r) {
            inOrder = inOrder && r.integer(0) == expected + 1 && r.integer(1) == 2 * (expected + 1);
            ++expected;
        });
        EXPECT_EQ(expected, n);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(db().statementCount() - statements, 1);
        if (db().engine() == SqlEngine::PostgreSQL) {
            EXPECT_GE(db().roundTripCount() - trips, 3) << "25,000 rows come in batches";
            EXPECT_LE(db().roundTripCount() - trips, 8);
        }
        // The same through the row reader, a statement run midway taking in the rest.
        qint64 rows = 0, last = 0;
        const int stored = db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表")).toInt();
        db().forEach(sql, {n}, [&](const SqlRow& r) {
            if (++rows == 12345) {
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE ID > ?"), {0}).toInt(), stored);
            }
            EXPECT_EQ(r.integer(u"i"), last + 1);
            last = r.integer(u"i");
        });
        EXPECT_EQ(rows, n);
        db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("之后")});
        if (t)
            t->commit();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE 名称 = ?"), {QStringLiteral("之后")}).toInt(),
                  inTransaction ? 2 : 1)
            << "the write is committed";
    }
}

// A read whose rows end on a batch's edge, with the next batch already asked for, hands over every row once:
// a statement run on a batch's first or last row takes in what is under way, and afterwards the
// connection is free, with no cursor left open outside a transaction.
TEST_F(RowViewTest, AReadEndingOnABatchEdgeWithAStatementAtTheEdgeIsWhole)
{
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    const QString sql = kNumbers + QStringLiteral("SELECT i FROM n ORDER BY i");
    const int stored = db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表")).toInt();
    struct Case {
        int rows;
        int statementAt;  // the row whose callback runs a statement; 0: none
    };
    const Case cases[] = {{10000, 0}, {10000, 10000}, {20000, 10000}, {20000, 10001}, {20000, 20000}, {30000, 19999}};
    for (const bool inTransaction : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 rows, a statement at %2%3")
                             .arg(c.rows)
                             .arg(c.statementAt)
                             .arg(inTransaction ? QStringLiteral(", inside a transaction") : QString())
                             .toStdString());
            std::optional<Transaction> t;
            if (inTransaction)
                t.emplace(db());
            qint64 rows = 0;
            bool inOrder = true;
            db().scan(sql, {c.rows}, [&](const SqlRowView& r) {
                inOrder = inOrder && r.integer(0) == ++rows;
                if (rows == c.statementAt) {
                    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE ID > ?"), {0}).toInt(), stored);
                }
            });
            EXPECT_EQ(rows, c.rows);
            EXPECT_TRUE(inOrder);
            if (server && !inTransaction) {
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")).toInt(), 0);
            }
            EXPECT_EQ(db().scalar(kNumbers + QStringLiteral("SELECT MAX(i) FROM n"), {c.rows}).toInt(), c.rows);
            if (t)
                t->commit();
        }
}

// A read the server refuses after its first batch, or whose callback throws, leaves the connection free:
// outside a transaction the next write is committed at once; inside one the caller rolls back as after
// any failed statement.
TEST_F(RowViewTest, AReadFailingMidwayLeavesTheConnectionFree)
{
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    // SQLite divides by zero into Null; the server refuses the 15,000th row.
    const QString failing = kNumbers + QStringLiteral("SELECT i, 1 / (i - 15000) FROM n");
    auto other = openSecondConnection();
    const auto written = [&](const QString& name) {
        return other->scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE 名称 = ?"), {name}).toInt();
    };
    int seen = 0;
    const auto read = [&] { db().scan(failing, {20000}, [&](const SqlRowView&) { ++seen; }); };
    if (server) {
        EXPECT_THROW(read(), DbError);
        EXPECT_GE(seen, 10000) << "the first batch came";
    } else {
        read();
    }
    db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("一")});
    EXPECT_EQ(written(QStringLiteral("一")), 1);

    EXPECT_THROW(db().scan(kNumbers + QStringLiteral("SELECT i FROM n"), {20000},
                           [](const SqlRowView& r) {
                               if (r.integer(0) == 10500)
                                   throw AppError(QStringLiteral("停"));
                           }),
                 AppError);
    db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("二")});
    EXPECT_EQ(written(QStringLiteral("二")), 1);

    if (server) {
        try {
            Transaction t(db());
            db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("三")});
            read();
            t.commit();
            FAIL() << "the failing read passed";
        } catch (const DbError&) {
        }
        EXPECT_EQ(written(QStringLiteral("三")), 0);
    }
    {
        Transaction t(db());
        db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("四")});
        t.commit();
    }
    EXPECT_EQ(written(QStringLiteral("四")), 1);
}

// A read taken whole hands over every row once, in order, after one exchange with a server (no cursor, so
// that the server may plan it in parallel), inside a transaction or not; its callback may run statements,
// and a read the server refuses or whose callback throws leaves the connection free, nothing handed over
// of a refused read.
TEST_F(RowViewTest, AReadTakenWholeComesInOneExchange)
{
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    const int n = 25000;
    const QString sql = kNumbers + QStringLiteral("SELECT i, i * 2 FROM n ORDER BY i");
    const int stored = db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表")).toInt();
    auto other = openSecondConnection();
    const auto written = [&](const QString& name) {
        return other->scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE 名称 = ?"), {name}).toInt();
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        std::optional<Transaction> t;
        if (inTransaction)
            t.emplace(db());
        const qint64 trips = db().roundTripCount();
        const qint64 statements = db().statementCount();
        qint64 rows = 0;
        bool inOrder = true;
        db().scanWhole(sql, {n}, [&](const SqlRowView& r) {
            inOrder = inOrder && r.integer(0) == rows + 1 && r.integer(1) == 2 * (rows + 1);
            if (++rows == 12345) {
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE ID > ?"), {0}).toInt(), stored);
            }
        });
        EXPECT_EQ(rows, n);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(db().statementCount() - statements, 2) << "the read and the statement inside it";
        if (server) {
            EXPECT_EQ(db().roundTripCount() - trips, 2) << "one exchange each";
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")).toInt(), 0);
        }
        if (t)
            t->commit();
    }

    int seen = 0;
    const QString failing = kNumbers + QStringLiteral("SELECT i, 1 / (i - 15000) FROM n");
    if (server) {
        EXPECT_THROW(db().scanWhole(failing, {20000}, [&](const SqlRowView&) { ++seen; }), DbError);
        EXPECT_EQ(seen, 0);
    }
    db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("整一")});
    EXPECT_EQ(written(QStringLiteral("整一")), 1);
    EXPECT_THROW(db().scanWhole(sql, {n},
                                [](const SqlRowView& r) {
                                    if (r.integer(0) == 10500)
                                        throw AppError(QStringLiteral("停"));
                                }),
                 AppError);
    db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("整二")});
    EXPECT_EQ(written(QStringLiteral("整二")), 1);
}

} // namespace

namespace {

// A small read costs one exchange inside the caller's transaction and two outside one (its own transaction
// ends after the rows came), through either reader; cursors of earlier reads in a transaction do not pile
// up, and a savepoint rolled back over one leaves the transaction usable.
TEST_F(RowViewTest, ASmallReadTakesOneExchangeInATransactionAndTwoOutside)
{
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    const QString sql = QStringLiteral("SELECT ID, 名称 FROM 轻读表 WHERE ID > ? ORDER BY ID");
    const std::function<int()> readers[] = {
        [&] {
            int n = 0;
            db().scan(sql, {0}, [&](const SqlRowView&) { ++n; });
            return n;
        },
        [&] {
            int n = 0;
            db().forEach(sql, {0}, [&](const SqlRow&) { ++n; });
            return n;
        },
    };
    const auto openCursors = [&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors WHERE name LIKE ?"), {QStringLiteral("hr\\_read\\_%")})
            .toInt();
    };
    auto other = openSecondConnection();
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        std::optional<Transaction> t;
        if (inTransaction)
            t.emplace(db());
        for (int round = 0; round < 3; ++round)
            for (const auto& read : readers) {
                const qint64 trips = db().roundTripCount();
                EXPECT_EQ(read(), int(rows_.size()));
                if (server) {
                    EXPECT_EQ(db().roundTripCount() - trips, inTransaction ? 1 : 2);
                }
            }
        if (server) {
            EXPECT_LE(openCursors(), 1) << "a read closes the cursors of those before it";
        }
        if (server && !inTransaction) {
            // Refused in its first exchange: the read's own transaction is rolled back, the write below stands.
            EXPECT_THROW(db().scan(QStringLiteral("SELECT 1 / (ID - ID) FROM 轻读表 WHERE ID > ?"), {0}, [](const SqlRowView&) {}),
                         DbError);
        }
        if (inTransaction) {
            {
                Transaction inner(db());
                EXPECT_EQ(readers[0](), int(rows_.size()));
            }  // rolled back, the cursor read inside it with it
            EXPECT_EQ(readers[1](), int(rows_.size()));
        }
        db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("读后")});
        if (t)
            t->commit();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE 名称 = ?"), {QStringLiteral("读后")}).toInt(), 1)
            << "the write is committed";
        db().exec(QStringLiteral("DELETE FROM 轻读表 WHERE 名称 = ?"), {QStringLiteral("读后")});
    }
}

} // namespace

namespace {

// Reads sent in turn come back in their order, each read's rows all handed over, then its readDone, before
// the next read's; on PostgreSQL in one exchange inside a transaction or outside one, after a read of the
// driver's own too. A read failing after another was handed over, or a callback throwing, leaves the
// connection free, and a transaction's savepoint to roll back with the transaction still usable.
TEST_F(RowViewTest, ReadsInTurnComeBackInOrderEachWholeBeforeTheNext)
{
    const bool server = db().engine() == SqlEngine::PostgreSQL;
    const QString big = kNumbers + QStringLiteral("SELECT i, i * 2 FROM n ORDER BY i");
    const QString small = QStringLiteral("SELECT 名称 FROM 轻读表 WHERE 标志 = ?");
    const QString missing = QStringLiteral("SELECT 1 FROM 没有的表 WHERE 标志 = ?");
    auto other = openSecondConnection();
    const auto written = [&](const QString& name) {
        return other->scalar(QStringLiteral("SELECT COUNT(*) FROM 轻读表 WHERE 名称 = ?"), {name}).toInt();
    };
    qint64 rows = 0;
    bool inOrder = true;
    const auto countRows = [&](const SqlRowView& r) {
        inOrder = inOrder && r.integer(0) == rows + 1 && r.integer(1) == 2 * (rows + 1);
        ++rows;
    };
    QStringList events;
    const auto noteDone = [&](size_t read) { events << QStringLiteral("done %1 after %2").arg(read).arg(rows); };

    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        std::optional<Transaction> t;
        if (inTransaction)
            t.emplace(db());
        ASSERT_EQ(db().rows(QStringLiteral("SELECT 名称 FROM 轻读表")).size(), rows_.size());
        const qint64 trips = db().roundTripCount();
        const qint64 statements = db().statementCount();
        rows = 0;
        inOrder = true;
        events.clear();
        db().scanInTurn({{big, {25000}, countRows}, {small, {7}, [&](const SqlRowView& r) { events << r.text(0); }}},
                        noteDone);
        EXPECT_EQ(events, QStringList({QStringLiteral("done 0 after 25000"), QStringLiteral(" 12 "),
                                       QStringLiteral("done 1 after 25000")}));
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(db().statementCount() - statements, 2);
        if (server) {
            EXPECT_EQ(db().roundTripCount() - trips, 1);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")).toInt(), 0);
        }
        if (t)
            t->commit();
    }

    // A later read fails: the earlier one's rows were handed over, and nothing of the failed one.
    rows = 0;
    events.clear();
    EXPECT_THROW(db().scanInTurn({{big, {20000}, countRows}, {missing, {1}, countRows}}, noteDone), DbError);
    EXPECT_EQ(events, QStringList({QStringLiteral("done 0 after 20000")}));
    db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("轮一")});
    EXPECT_EQ(written(QStringLiteral("轮一")), 1);
    {
        Transaction outer(db());
        {
            Transaction inner(db());
            db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("轮二")});
            EXPECT_THROW(db().scanInTurn({{small, {7}, {}}, {missing, {1}, {}}}), DbError);
        }
        db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("轮三")});
        outer.commit();
    }
    EXPECT_EQ(written(QStringLiteral("轮二")), 0);
    EXPECT_EQ(written(QStringLiteral("轮三")), 1);

    // A callback throwing ends the reads; the connection is free for the next statement.
    EXPECT_THROW(db().scanInTurn({{big, {25000},
                                   [](const SqlRowView& r) {
                                       if (r.integer(0) == 10500)
                                           throw AppError(QStringLiteral("停"));
                                   }},
                                  {small, {7}, {}}}),
                 AppError);
    db().exec(QStringLiteral("INSERT INTO 轻读表 (名称) VALUES (?)"), {QStringLiteral("轮四")});
    EXPECT_EQ(written(QStringLiteral("轮四")), 1);
}

} // namespace
