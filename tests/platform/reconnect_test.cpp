// A connection the server dropped (a restart, an administrator) comes back at the next statement: reads
// outside a transaction are repeated once, writes and transactions report the loss and save nothing.
#include "support/DbFixture.h"

namespace {

class ReconnectTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (TestDb::Engine() != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "an embedded database has no server to lose";
        admin_ = openSecondConnection();
    }
    void TearDown() override
    {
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
