// A connection the server dropped (a restart, an administrator) comes back at the next statement: reads
// outside a transaction are repeated once, writes and transactions report the loss and save nothing.
#include "support/CuttingProxy.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

class ReconnectTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (TestDb::Engine() != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "an embedded database has no server to lose";
        admin_ = openSecondConnection();
        printed_.emplace();
    }
    void TearDown() override
    {
        // A connection is never reused while an answer is still coming: libpq would say so here.
        if (printed_) {
            EXPECT_FALSE(printed_->text().contains(u"arrived from server while idle")) << printed_->text().toStdString();
            printed_.reset();
        }
        admin_.reset();
        DbTest::TearDown();
    }
    // Ends the main connection's server process, as a server restart does, and waits until it is gone.
    void dropConnection()
    {
        const QVariant pid = db().scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(admin_->scalar(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pid}).toBool());
    }
    int rights()
    {
        return admin_->scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表")).toInt();
    }
    void addRight()
    {
        db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D1', 'P1')"));
    }
    std::unique_ptr<Database> admin_;
    std::optional<CapturedStderr> printed_;
};

TEST_F(ReconnectTest, AReadAfterTheLossWorks)
{
    addRight();
    dropConnection();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表")).toInt(), 1);
    dropConnection();
    EXPECT_EQ(db().rows(QStringLiteral("SELECT 类型 FROM 专项审核权限表 WHERE 部门代号 = ?"), {QStringLiteral("D1")}).size(),
              1u);
}

// A server that refuses the new connection: the user reads a Chinese message, the log has the driver's.
TEST_F(ReconnectTest, AConnectionThatCannotComeBackIsToldInChineseAndTheDriverTextIsLogged)
{
    QTemporaryDir dir;
    const QByteArray oldDataDir = qgetenv("HR_DATA_DIR");
    qputenv("HR_DATA_DIR", dir.path().toUtf8());
    // The database's name is an identifier: statements of this kind take no bound values.
    const QString database = settings().database;
    ConnectionSettings elsewhere = settings();
    elsewhere.database = QStringLiteral("postgres");
    const auto server = Database::open(elsewhere);
    server->exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS false"));
    dropConnection();
    QString message;
    DbError::Kind kind = DbError::Kind::Other;
    try {
        db().scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表"));
    } catch (const DbError& e) {
        message = e.message();
        kind = e.kind();
    }
    server->exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS true"));
    qputenv("HR_DATA_DIR", oldDataDir);
    EXPECT_EQ(message, kCannotReconnectMessage);
    EXPECT_EQ(kind, DbError::Kind::ConnectionLost);
    QFile log(dir.path() + QStringLiteral("/yuntai.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(database));
    // Once the server takes connections again, so does the program.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表")).toInt(), 0);
}

TEST_F(ReconnectTest, AWriteIsReportedNotRepeatedAndTheNextOneWorks)
{
    dropConnection();
    try {
        addRight();
        FAIL() << "a write on a lost connection passed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kConnectionLostMessage);
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
    }
    EXPECT_EQ(rights(), 0);
    addRight();
    EXPECT_EQ(rights(), 1);
}

TEST_F(ReconnectTest, ATransactionLosesEverythingAndTheNextOneWorks)
{
    try {
        Transaction t(db());
        addRight();
        dropConnection();
        // Even a read inside the transaction is not repeated: the transaction's work is gone.
        db().scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表"));
        t.commit();
        FAIL() << "the transaction went on";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kConnectionLostMessage);
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(rights(), 0);
    {
        Transaction t(db());
        addRight();
        addRight();
        t.commit();
    }
    EXPECT_EQ(rights(), 2);
}

// A read through the connection's own handle, row by row, comes back as the other reads do; inside a
// transaction it reports the loss.
TEST_F(ReconnectTest, ARowByRowReadIsRepeatedOutsideATransactionAndReportsTheLossInsideOne)
{
    addRight();
    const auto kinds = [&] {
        QStringList out;
        db().scan(QStringLiteral("SELECT 类型 FROM 专项审核权限表 WHERE 部门代号 = ?"), {QStringLiteral("D1")},
                  [&](const SqlRowView& v) { out << v.text(0); });
        return out;
    };
    dropConnection();
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("人事")});
    try {
        Transaction t(db());
        addRight();
        dropConnection();
        kinds();
        t.commit();
        FAIL() << "the transaction went on";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kConnectionLostMessage);
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("人事")});
}

// A read that cannot be repeated (the callback had rows of it) says the read failed, not that nothing was
// saved; inside a transaction the loss is the transaction's, told as before.
TEST_F(ReconnectTest, AReadCutOffMidwayIsToldAsAFailedRead)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                           "SELECT i FROM n ORDER BY i");
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        const QVariant pid = db().scalar(QStringLiteral("SELECT pg_backend_pid()"));
        QString message;
        try {
            std::optional<Transaction> t;
            if (inTransaction)
                t.emplace(db());
            int rows = 0;
            // Ended by the server after the first of several batches; the rest can no longer come.
            db().scan(numbers, {60000}, [&](const SqlRowView&) {
                if (++rows == 1) {
                    ASSERT_TRUE(admin_->scalar(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pid}).toBool());
                }
            });
            FAIL() << "the read went on, " << rows << " rows";
        } catch (const DbError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, inTransaction ? kConnectionLostMessage : kConnectionLostReadMessage);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 1")).toInt(), 1) << "the next statement connects again";
    }
}

// The server ended the session before the COMMIT came (its notice of it is the first answer): nothing
// was saved, and that is what is said.
TEST_F(ReconnectTest, ACommitAfterTheServerEndedTheSessionIsToldAsNotSaved)
{
    const QStringList columns{QStringLiteral("类型"), QStringLiteral("部门代号"), QStringLiteral("岗位代号")};
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "rows held for the COMMIT's exchange" : "rows written before");
        try {
            Transaction t(db());
            addRight();
            BulkInsert rows(db(), QStringLiteral("专项审核权限表"), columns, held ? BulkInsert::Send::Held : BulkInsert::Send::Now);
            rows.add({QStringLiteral("人事"), QStringLiteral("D2"), QStringLiteral("P1")});
            rows.finish();
            dropConnection();
            t.commit();
            FAIL() << "the commit went through";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), kConnectionLostMessage);
        }
        EXPECT_EQ(rights(), 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }
}

TEST_F(ReconnectTest, APreparedStatementIsPreparedAgain)
{
    SqlStatement insert(db(), QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"));
    insert.exec({QStringLiteral("人事"), QStringLiteral("D1"), QStringLiteral("P1")});
    dropConnection();
    EXPECT_THROW(insert.exec({QStringLiteral("人事"), QStringLiteral("D1"), QStringLiteral("P2")}), DbError);
    insert.exec({QStringLiteral("人事"), QStringLiteral("D1"), QStringLiteral("P3")});
    EXPECT_EQ(rights(), 2);
}

TEST_F(ReconnectTest, AFailureNeverHasAnEmptyText)
{
    const struct {
        const char* sql;
    } cases[] = {{"SELECT * FROM no_such_table"}, {"INSERT INTO 专项审核权限表 (类型) VALUES (NULL)"}};
    for (const auto& c : cases) {
        try {
            db().exec(QString::fromUtf8(c.sql));
            FAIL() << c.sql;
        } catch (const DbError& e) {
            EXPECT_FALSE(e.message().trimmed().isEmpty()) << c.sql;
        }
    }
    dropConnection();
    EXPECT_NO_THROW(db().scalar(QStringLiteral("SELECT 1")));
}

} // namespace

namespace {

// A connection lost while the rows stream is told as any other lost write; nothing of it is kept.
TEST_F(ReconnectTest, ABulkWriteCutOffIsReportedAndTheNextOneWorks)
{
    const QStringList columns{QStringLiteral("类型"), QStringLiteral("部门代号"), QStringLiteral("岗位代号")};
    for (const bool midway : {true, false}) {
        try {
            Transaction t(db());
            addRight();
            // Asked before the rows stream: meanwhile the connection runs nothing else.
            const QVariant pid = db().scalar(QStringLiteral("SELECT pg_backend_pid()"));
            BulkInsert bulk(db(), QStringLiteral("专项审核权限表"), columns);
            const auto add = [&](int from, int to) {
                for (int i = from; i < to; ++i)
                    bulk.add({QStringLiteral("人事"), QStringLiteral("D%1").arg(i), QString(40, QChar(u'岗'))});
            };
            add(0, midway ? 10000 : 10);  // midway: the COPY is already under way when the server goes
            ASSERT_TRUE(admin_->scalar(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pid}).toBool());
            add(10000, 20000);
            bulk.finish();
            t.commit();
            FAIL() << "the bulk write went on";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), kConnectionLostMessage) << midway;
            EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << midway;
        }
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(rights(), 0);
    }
    Transaction t(db());
    BulkInsert bulk(db(), QStringLiteral("专项审核权限表"), columns);
    bulk.add({QStringLiteral("人事"), QStringLiteral("D1"), QStringLiteral("P1")});
    bulk.finish();
    t.commit();
    EXPECT_EQ(rights(), 1);
}

} // namespace

namespace {

// A COMMIT whose answer the connection's loss took: the outcome is learnt on a new connection and told as
// it was.
class LostCommitTest : public ReconnectTest {
protected:
    void SetUp() override
    {
        ReconnectTest::SetUp();
        if (IsSkipped())
            return;
        proxy_ = std::make_unique<CuttingProxy>(settings());
        through_ = Database::open(proxy_->through());
    }
    void TearDown() override
    {
        through_.reset();
        proxy_.reset();
        ReconnectTest::TearDown();
    }
    std::unique_ptr<CuttingProxy> proxy_;
    std::unique_ptr<Database> through_;
};

TEST_F(LostCommitTest, TheOutcomeIsLearntOnANewConnectionAndToldAsItWas)
{
    const QStringList columns{QStringLiteral("类型"), QStringLiteral("部门代号"), QStringLiteral("岗位代号")};
    const struct {
        const char* name;
        CuttingProxy::Cut cut;
        QString message;  // empty: the commit returns
        int stored;       // rights stored by the transaction
    } cases[] = {
        {"the COMMIT never reaches the server", CuttingProxy::Cut::CommitNotSent, kConnectionLostMessage, 0},
        {"the server commits, its answer is lost", CuttingProxy::Cut::AnswerLost, {}, 3},
        {"the server commits, nothing of its answers comes", CuttingProxy::Cut::EverythingLost, kCommitUnknownMessage, 3},
    };
    for (const auto& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (held ? ", rows held for the COMMIT's exchange" : ""));
            admin_->exec(QStringLiteral("DELETE FROM 专项审核权限表"));
            proxy_->cutNextCommit(c.cut);
            QString message;
            try {
                Transaction t(*through_);
                through_->exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"),
                               {QStringLiteral("人事"), QStringLiteral("D1"), QStringLiteral("P1")});
                BulkInsert rows(*through_, QStringLiteral("专项审核权限表"), columns,
                                held ? BulkInsert::Send::Held : BulkInsert::Send::Now);
                rows.add({QStringLiteral("人事"), QStringLiteral("D2"), QStringLiteral("P1")});
                rows.add({QStringLiteral("人事"), QStringLiteral("D3"), QStringLiteral("P1")});
                rows.finish();
                t.commit();
            } catch (const DbError& e) {
                message = e.message();
                EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
            }
            EXPECT_TRUE(proxy_->cutMade());
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(rights(), c.stored);
            EXPECT_EQ(through_->transactionDepth(), 0);
            // The connection serves the next transaction.
            {
                Transaction t(*through_);
                through_->exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D9', 'P9')"));
                t.commit();
            }
            EXPECT_EQ(rights(), c.stored + 1);
        }
    }
}

// A transaction that wrote nothing has nothing to lose with its COMMIT's answer.
TEST_F(LostCommitTest, ATransactionThatWroteNothingEndsWell)
{
    for (const auto cut : {CuttingProxy::Cut::AnswerLost, CuttingProxy::Cut::CommitNotSent}) {
        proxy_->cutNextCommit(cut, 0, true);
        Transaction t(*through_);
        EXPECT_EQ(through_->scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表 WHERE 部门代号 = ?"), {QStringLiteral("D1")}).toInt(), 0);
        EXPECT_NO_THROW(t.commit());
        EXPECT_TRUE(proxy_->cutMade());
        EXPECT_EQ(through_->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }
}

// A server restarting takes no connection for a moment: the next statement waits for it rather than
// failing, and a commit's outcome is learnt once it is back.
TEST_F(LostCommitTest, AServerThatIsRestartingIsWaitedFor)
{
    EXPECT_EQ(through_->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    proxy_->downFor(1500);
    EXPECT_EQ(through_->scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表 WHERE 部门代号 = ?"), {QStringLiteral("D1")}).toInt(), 0);

    Transaction t(*through_);
    through_->exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', 'D1', 'P1')"));
    // Down as the COMMIT's answer is lost: the outcome is asked once the server takes connections again.
    proxy_->cutNextCommit(CuttingProxy::Cut::AnswerLost, 1500);
    EXPECT_NO_THROW(t.commit());
    EXPECT_TRUE(proxy_->cutMade());
    EXPECT_EQ(rights(), 1);
}

} // namespace
