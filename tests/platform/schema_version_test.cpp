// The schema is applied once: digests per folder, one read at later connections, a lock at first
// creation, and a read/write-only role that is told, not allowed, to change it.
#include "support/DbFixture.h"

#include "platform/SchemaLoader.h"

#include <latch>
#include <thread>

namespace {

class SchemaVersionTest : public DbTest {
protected:
    int count(const QString& sql, const SqlParams& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
};

TEST_F(SchemaVersionTest, AFreshDatabaseIsCurrentAndAConnectionChangesNothing)
{
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Current);
    const int folders = count(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion"));
    EXPECT_GE(folders, 4);
    SchemaLoader::PrepareSchema(db());
    EXPECT_EQ(SchemaLoader::UpdateSchema(db()), SchemaLoader::SchemaChange::None);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")), folders);
}

TEST_F(SchemaVersionTest, ADatabaseBehindGetsWhatIsMissingWithoutReferenceRowsTwice)
{
    const int settingsRows = count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表"));
    db().exec(QStringLiteral("DROP INDEX ix_shell_gwqx_gw"));
    db().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"),
              {QStringLiteral("old"), QStringLiteral("shell")});
    db().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"),
              {QStringLiteral("old"), QStringLiteral("organisation")});
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Behind);
    SchemaLoader::PrepareSchema(db());
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Current);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")), settingsRows);
    // The index is back: a second identical statement would now fail on SQLite and PostgreSQL alike.
    EXPECT_THROW(db().exec(QStringLiteral("CREATE INDEX ix_shell_gwqx_gw ON 岗位权限设置 (岗位代号)")), DbError);
}

// Two workstations start at once on an empty database: one creates it, the other waits and goes on.
TEST_F(SchemaVersionTest, TwoFirstStartsOnAnEmptyDatabaseDoNotRace)
{
    const ConnectionSettings empty = TestDb::CreateEmpty();
    QString errors[2];
    std::latch ready(2);
    auto start = [&](int i) {
        try {
            auto d = Database::open(empty);
            ready.arrive_and_wait();
            SchemaLoader::PrepareSchema(*d);
        } catch (const AppError& e) {
            errors[i] = e.message().isEmpty() ? QStringLiteral("(empty)") : e.message();
        }
    };
    std::thread a(start, 0), b(start, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    {
        auto d = Database::open(empty);
        EXPECT_EQ(SchemaLoader::CheckSchema(*d), SchemaLoader::SchemaState::Current);
        EXPECT_EQ(d->tables().size(), db().tables().size());
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")).toInt(),
                  count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")));
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM 证件类型")).toInt(),
                  count(QStringLiteral("SELECT COUNT(*) FROM 证件类型")));
    }
    TestDb::Drop(empty);
}

class ReadWriteRoleTest : public SchemaVersionTest {
protected:
    void SetUp() override
    {
        SchemaVersionTest::SetUp();
        if (TestDb::Engine() != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "roles are PostgreSQL's";
        rw_ = TestDb::ReadWriteSettings(settings());
    }
    ConnectionSettings rw_;
};

TEST_F(ReadWriteRoleTest, ConnectsWithoutDdlReadsAndWritesButCannotCreate)
{
    auto d = Database::open(rw_);
    SchemaLoader::PrepareSchema(*d);
    d->insert(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"),
              {QStringLiteral("人事"), QStringLiteral("D1"), QStringLiteral("P1")});
    EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表")).toInt(), 1);
    EXPECT_THROW(d->exec(QStringLiteral("CREATE TABLE rw_may_not (a INTEGER)")), DbError);
}

TEST_F(ReadWriteRoleTest, ADatabaseBehindIsReportedNamingTheCommand)
{
    db().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"),
              {QStringLiteral("old"), QStringLiteral("shell")});
    auto d = Database::open(rw_);
    try {
        SchemaLoader::PrepareSchema(*d);
        FAIL() << "a read/write role changed the schema";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), SchemaLoader::SchemaBehindMessage());
        EXPECT_TRUE(e.message().contains(QStringLiteral("yuntai --init-database")));
    }
    // Nothing was left half done, and the owner brings it up to date.
    EXPECT_EQ(d->transactionDepth(), 0);
    EXPECT_EQ(SchemaLoader::UpdateSchema(db()), SchemaLoader::SchemaChange::Updated);
    SchemaLoader::PrepareSchema(*d);
}

} // namespace
