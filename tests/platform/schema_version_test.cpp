// The schema is applied once: digests per folder, one read at later connections, a lock at first
// creation, and a read/write-only role that is told, not allowed, to change it.
#include "support/DbFixture.h"

#include "platform/ConnectionString.h"
#include "platform/screens/MainConnection.h"
#include "platform/SchemaLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <latch>
#include <thread>

namespace {

// Shared base for the tests of SchemaLoader's bookkeeping. The step source it replaces is state of
// the whole process, not of one database, so it also applies to further databases that a test
// opens.
class SchemaVersionTest : public DbTest {
protected:
    int count(const QString& sql, const SqlParams& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    void TearDown() override
    {
        // Runs even when an assertion ended the test early. Some tests install a source that
        // captures their local variables by reference; left in place it would refer to variables
        // that no longer exist.
        SchemaLoader::SetStepSource(nullptr);
        DbTest::TearDown();
    }
    // Returns the program's own steps whatever source is installed, by removing the source for the
    // one call and putting it back. Without that, a source that calls this function, as in
    // addStep, would call itself without end. The swap touches shared state, so it must not run on
    // two threads at once.
    static std::vector<SchemaLoader::Step> embedded(const QString& folder)
    {
        const auto previous = SchemaLoader::SetStepSource(nullptr);
        auto steps = SchemaLoader::Steps(folder);
        SchemaLoader::SetStepSource(previous);
        return steps;
    }
    // The step the next program brings: the program's own steps plus, for one folder, a column and an
    // index on a table holding rows.
    static void addStep()
    {
        SchemaLoader::SetStepSource([](const QString& folder) {
            auto steps = embedded(folder);
            // Only payroll gets the extra step, numbered one past the existing ones: with three
            // steps it becomes number 4. The column's default gives rows already stored a value
            // that the tests can count.
            if (folder == u"payroll")
                steps.push_back({static_cast<int>(steps.size()) + 1, QStringLiteral("test-step.sql"),
                                 QStringLiteral("-- a column and its index\n"
                                                "ALTER TABLE 系统设置表 ADD COLUMN 备注 VARCHAR(20) DEFAULT '无';\n"
                                                "CREATE INDEX ix_test_step ON 系统设置表 (备注);\n")});
            return steps;
        });
    }
};

// The fixture's database is already prepared, so this is the case of an ordinary later start: the
// check says current, both entry points leave it alone, and the number of recorded folders stays
// the same.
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
    // Imitates a base script that has gained a statement since the database was made: the index is
    // missing, and the overwritten digests no longer match the scripts of two folders.
    db().exec(QStringLiteral("DROP INDEX ix_shell_gwqx_gw"));
    db().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"),
              {QStringLiteral("old"), QStringLiteral("shell")});
    db().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"),
              {QStringLiteral("old"), QStringLiteral("organisation")});
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Behind);
    SchemaLoader::PrepareSchema(db());
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Current);
    // Bringing a folder up to date must not load its reference rows again; a second load would
    // raise this count or break a unique key.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")), settingsRows);
    // The index is back: a second identical statement would now fail on SQLite and PostgreSQL alike.
    EXPECT_THROW(db().exec(QStringLiteral("CREATE INDEX ix_shell_gwqx_gw ON 岗位权限设置 (岗位代号)")), DbError);
}

// Two workstations start at once on an empty database: one creates it, the other waits and goes on.
TEST_F(SchemaVersionTest, TwoFirstStartsOnAnEmptyDatabaseDoNotRace)
{
    const ConnectionSettings empty = TestDb::CreateEmpty();
    // Each thread writes only its own element and the main thread reads both after the joins, so
    // no lock is needed. Google Test assertions are left to the main thread as well.
    QString errors[2];
    // Both threads open their connection first and then wait for each other here, so that the two
    // PrepareSchema calls start as close together as possible.
    std::latch ready(2);
    auto start = [&](int i) {
        try {
            auto d = Database::open(empty);
            ready.arrive_and_wait();
            SchemaLoader::PrepareSchema(*d);
        } catch (const AppError& e) {
            // An exception with empty text would look like success in the comparison below, so it
            // gets a visible placeholder.
            errors[i] = e.message().isEmpty() ? QStringLiteral("(empty)") : e.message();
        }
    };
    std::thread a(start, 0), b(start, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    {
        // The inner scope closes this connection before the database is dropped; PostgreSQL
        // refuses to drop a database that is still in use.
        auto d = Database::open(empty);
        EXPECT_EQ(SchemaLoader::CheckSchema(*d), SchemaLoader::SchemaState::Current);
        EXPECT_EQ(d->tables().size(), db().tables().size());
        // The fixture's database, prepared by a single connection, serves as the measure.
        // Reference rows loaded by both starters would show up as a higher count.
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")).toInt(),
                  count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")));
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM 证件类型")).toInt(),
                  count(QStringLiteral("SELECT COUNT(*) FROM 证件类型")));
    }
    TestDb::Drop(empty);
}

class UpgradeStepTest : public SchemaVersionTest {
protected:
    // Puts the recorded bookkeeping into comparable text, a line such as payroll=digest for each
    // folder's scripts and payroll:3 for its last step. Equal lists before and after a call show
    // that it recorded nothing.
    QStringList recordedState()
    {
        QStringList out;
        for (const SqlRow& r : db().rows(QStringLiteral("SELECT Folder, Digest FROM SchemaVersion ORDER BY Folder")))
            out << r.text(u"Folder") + u'=' + r.text(u"Digest");
        // SchemaStep may be absent, and selecting from a missing table would throw, so its lines
        // are added only when it exists.
        if (db().tableExists(QStringLiteral("SchemaStep")))
            for (const SqlRow& r : db().rows(QStringLiteral("SELECT Folder, Step FROM SchemaStep ORDER BY Folder")))
                out << r.text(u"Folder") + u':' + QString::number(r.integer(u"Step"));
        return out;
    }
    int payrollStep()
    {
        return count(QStringLiteral("SELECT Step FROM SchemaStep WHERE Folder = ?"), {QStringLiteral("payroll")});
    }
};

TEST_F(UpgradeStepTest, AStepReachesADatabaseOfTheBaseScriptsOnceAndKeepsItsRows)
{
    const int rows = count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表"));
    ASSERT_GT(rows, 0);
    const int known = static_cast<int>(embedded(QStringLiteral("payroll")).size());
    // The database was built before this call, so it now lacks exactly one payroll step.
    addStep();
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Behind);
    // Shows that CheckSchema merely reports: the column still does not exist after it.
    EXPECT_THROW(db().rows(QStringLiteral("SELECT 备注 FROM 系统设置表")), DbError);

    EXPECT_EQ(SchemaLoader::UpdateSchema(db()), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")), rows);
    // The default reaches the rows stored before the upgrade, so the filled rows must equal the
    // count taken at the start.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表 WHERE 备注 = ?"), {QStringLiteral("无")}), rows);
    // Creating the index a second time fails because the step's second statement has already run,
    // which shows that the step was carried out to its end.
    EXPECT_THROW(db().exec(QStringLiteral("CREATE INDEX ix_test_step ON 系统设置表 (备注)")), DbError);
    EXPECT_EQ(payrollStep(), known + 1);
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Current);

    // A second start does nothing.
    const QStringList state = recordedState();
    // UpdateSchema and PrepareSchema are both tried. Running the step again would fail on the
    // existing column, and anything newly recorded would change the saved state.
    EXPECT_EQ(SchemaLoader::UpdateSchema(db()), SchemaLoader::SchemaChange::None);
    SchemaLoader::PrepareSchema(db());
    EXPECT_EQ(recordedState(), state);
}

TEST_F(UpgradeStepTest, ANewDatabaseRunsTheBaseScriptsAndThenEveryStep)
{
    // Installed before the empty database is filled, so the extra step is part of its creation and
    // the result is Created, not Updated.
    addStep();
    const ConnectionSettings empty = TestDb::CreateEmpty();
    {
        auto d = Database::open(empty);
        EXPECT_EQ(SchemaLoader::UpdateSchema(*d), SchemaLoader::SchemaChange::Created);
        EXPECT_EQ(SchemaLoader::CheckSchema(*d), SchemaLoader::SchemaState::Current);
        // The fixture's database never gets the step and serves only for its row count. Equality
        // means the step also reached the reference rows loaded by the base scripts, so it ran
        // after them.
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置表 WHERE 备注 = ?"), {QStringLiteral("无")}).toInt(),
                  count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")));
    }
    TestDb::Drop(empty);
}

// An older program on a newer database: refused before anything is written, however else it stands.
TEST_F(UpgradeStepTest, ADatabaseAheadOfTheProgramIsRefusedAndNotWritten)
{
    // The extra step is applied and then taken away from the program again, which leaves a
    // recorded step number one higher than the program knows.
    addStep();
    SchemaLoader::UpdateSchema(db());
    SchemaLoader::SetStepSource(nullptr);
    // The outdated digest and the missing index would by themselves make the database count as
    // behind. They are added to show that being ahead takes precedence, because repairing the
    // older parts would already be a write.
    db().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"),
              {QStringLiteral("old"), QStringLiteral("shell")});
    db().exec(QStringLiteral("DROP INDEX ix_shell_gwqx_gw"));
    const QStringList state = recordedState();
    EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Ahead);
    EXPECT_EQ(messageOf([&] { SchemaLoader::PrepareSchema(db()); }), SchemaLoader::SchemaAheadMessage());
    EXPECT_EQ(messageOf([&] { SchemaLoader::UpdateSchema(db()); }), SchemaLoader::SchemaAheadMessage());
    EXPECT_TRUE(SchemaLoader::SchemaAheadMessage().contains(QStringLiteral("较新版本")));
    // The refusal must not leave a transaction open on the connection, or later statements would
    // run inside it.
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(recordedState(), state);
    // Succeeds only if neither refused call has recreated the index, and so checks what the
    // recorded state cannot show. It also puts the index back.
    db().exec(QStringLiteral("CREATE INDEX ix_shell_gwqx_gw ON 岗位权限设置 (岗位代号)"));
}

// Two owners run the update at once: the one that applied the steps says so, the other finds it done.
TEST_F(UpgradeStepTest, TwoOwnersUpgradingAtOnceReportOneUpdate)
{
    // Read once before the threads start, because embedded swaps the shared step source and cannot
    // be used from inside a source that both threads call.
    const std::vector<SchemaLoader::Step> payroll = embedded(QStringLiteral("payroll"));
    int added = 0;
    // Called by both threads: the embedded files read directly, and `added` changed only between rounds.
    SchemaLoader::SetStepSource([&](const QString& folder) {
        if (folder != u"payroll")
            return SchemaLoader::StepsIn(QStringLiteral(":/sql/%1/schema").arg(folder));
        auto steps = payroll;
        // Builds one step for each round so far. In round 3 the source gives 备注1 to 备注3, of which
        // the first two were applied in earlier rounds, so each round leaves exactly one step
        // missing.
        for (int k = 1; k <= added; ++k)
            steps.push_back({static_cast<int>(steps.size()) + 1, QStringLiteral("test-step-%1.sql").arg(k),
                             QStringLiteral("ALTER TABLE 系统设置表 ADD COLUMN 备注%1 VARCHAR(20);\n").arg(k)});
        return steps;
    });
    // How the two threads interleave is up to chance; five rounds give a race more occasions to
    // show itself.
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        added = round;
        // Not initialised, so a thread that fails leaves its element without a value. The
        // assertion on the errors must therefore come before the results are read.
        SchemaLoader::SchemaChange results[2];
        QString errors[2];
        std::latch ready(2);
        auto start = [&](int i) {
            try {
                // Each thread needs a connection of its own to act as a separate owner; the
                // fixture's connection is used again only after both have been joined.
                auto d = Database::open(settings());
                ready.arrive_and_wait();
                results[i] = SchemaLoader::UpdateSchema(*d);
            } catch (const AppError& e) {
                errors[i] = e.message();
            }
        };
        std::thread a(start, 0), b(start, 1);
        a.join();
        b.join();
        ASSERT_EQ(errors[0] + errors[1], QString());
        // Together with the next line this fixes the outcome as one Updated and one None,
        // whichever thread won. Two Updated would mean that the loser claimed work it had not
        // done.
        EXPECT_EQ(int(results[0] == SchemaLoader::SchemaChange::Updated) + int(results[1] == SchemaLoader::SchemaChange::Updated), 1);
        EXPECT_EQ(int(results[0] == SchemaLoader::SchemaChange::None) + int(results[1] == SchemaLoader::SchemaChange::None), 1);
        EXPECT_EQ(payrollStep(), static_cast<int>(payroll.size()) + round);
        EXPECT_EQ(SchemaLoader::CheckSchema(db()), SchemaLoader::SchemaState::Current);
    }
}

// Two steps of the next program: one adds columns (no stored row changes), the next fills them for one row
// and says so. The report comes back with the upgrade, the stamps are the upgrade's local time, and on
// SQLite a private copy of the database as it stood before the first of them is kept beside it, named by
// the version it holds.
TEST_F(UpgradeStepTest, AStepThatChangesRowsReportsThemAfterACopyOfTheDatabase)
{
    // A fixed clock makes the stamps predictable. The time has no milliseconds, so it can be
    // compared exactly after it has been through the database.
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 30, 15));
    SetClockForTests(now);
    const int known = static_cast<int>(embedded(QStringLiteral("payroll")).size());
    const QString row = QStringLiteral("起征基数");
    SchemaLoader::SetStepSource([&](const QString& folder) {
        auto steps = embedded(folder);
        if (folder == u"payroll") {
            steps.push_back({known + 1, QStringLiteral("test-columns.sql"),
                             QStringLiteral("ALTER TABLE 系统设置表 ADD COLUMN 改于 TIMESTAMP;\n"
                                            "ALTER TABLE 系统设置表 ADD COLUMN 改日 DATE;\n")});
            // The report query gives two columns, which come back joined as one line, 标记设置：起征基数.
            // @NOW@ and @TODAY@ are replaced by the upgrade's time and date, so the step file
            // needs no date function of either engine.
            steps.push_back({known + 2, QStringLiteral("test-stamp.sql"),
                             QStringLiteral("-- says what it stamps\n"
                                            "@REPORT@ SELECT '标记设置' AS 内容, 名称 AS 说明 FROM 系统设置表\n"
                                            "    WHERE 名称 = '起征基数';\n"
                                            "UPDATE 系统设置表 SET 改于 = @NOW@, 改日 = @TODAY@ WHERE 名称 = '起征基数';\n")});
        }
        return steps;
    });
    // Indexes start at 0 and step numbers at 1: with three embedded steps, index 3 is step 4,
    // which adds the columns, and index 4 is step 5, which stamps the row. Only the second has an
    // UPDATE, so only it counts as changing rows.
    EXPECT_FALSE(SchemaLoader::ChangesRows(SchemaLoader::Steps(QStringLiteral("payroll"))[static_cast<size_t>(known)], db()));
    EXPECT_TRUE(SchemaLoader::ChangesRows(SchemaLoader::Steps(QStringLiteral("payroll"))[static_cast<size_t>(known + 1)], db()));

    SchemaLoader::UpgradeReport report;
    EXPECT_EQ(SchemaLoader::UpdateSchema(db(), &report), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(report.lines, QStringList{QStringLiteral("标记设置：起征基数")});
    const auto stamped = db().row(QStringLiteral("SELECT 改于, 改日 FROM 系统设置表 WHERE 名称 = ?"), {row});
    ASSERT_TRUE(stamped);
    EXPECT_EQ(stamped->dateTime(u"改于"), now);
    EXPECT_EQ(stamped->date(u"改日"), now.date());
    // The other settings must keep a null stamp, so the step's WHERE has held.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表 WHERE 改于 IS NOT NULL")), 1);
    EXPECT_TRUE(SchemaLoader::UpgradeReportText(report, 20).contains(QStringLiteral("标记设置：起征基数")));

    // The rest concerns the copied file, which exists for SQLite only. On a server the report has
    // to leave the name empty.
    if (TestDb::Engine() != SqlEngine::SQLite) {
        EXPECT_EQ(report.copyFile, QString()) << "a server is copied by its administrator";
        return;
    }
    const QFileInfo copy(report.copyFile);
    ASSERT_TRUE(copy.exists()) << report.copyFile.toStdString();
    EXPECT_EQ(copy.absolutePath(), QFileInfo(settings().file).absolutePath());
    // The name carries the step the copy still holds. The character after the number is part of
    // the pattern so that a step 1 is not found in -payroll12.
    EXPECT_TRUE(copy.fileName().contains(QRegularExpression(QStringLiteral("-payroll%1[-.]").arg(known)))) << copy.fileName().toStdString();
    // Picks out the four rights of group and others and requires that none is set: the copy holds
    // the same personal data as the database and is for its owner alone.
    EXPECT_EQ(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                     QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(SchemaLoader::UpgradeReportText(report, 20).contains(report.copyFile));
    {
        // Opens the copy to show that it was taken before both steps: the recorded step is the old
        // one, the new columns are missing and the rows are complete. The scope closes the file
        // before it is removed.
        ConnectionSettings kept;
        kept.file = report.copyFile;
        auto before = Database::open(kept);
        EXPECT_EQ(before->scalar(QStringLiteral("SELECT Step FROM SchemaStep WHERE Folder = ?"), {QStringLiteral("payroll")}).toInt(),
                  known);
        EXPECT_THROW(before->rows(QStringLiteral("SELECT 改于 FROM 系统设置表")), DbError);
        EXPECT_EQ(before->scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")).toInt(),
                  count(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")));
    }
    QFile::remove(report.copyFile);
}

// A new database runs every step but has nothing to keep a copy of.
TEST_F(UpgradeStepTest, ANewDatabaseIsNotCopied)
{
    const ConnectionSettings empty = TestDb::CreateEmpty();
    {
        auto d = Database::open(empty);
        SchemaLoader::UpgradeReport report;
        EXPECT_EQ(SchemaLoader::UpdateSchema(*d, &report), SchemaLoader::SchemaChange::Created);
        EXPECT_EQ(report.copyFile, QString());
    }
    TestDb::Drop(empty);
}

// Needs no database: StepsIn works on any folder, so each case writes its files into a temporary
// one.
TEST(UpgradeStepFiles, AreNumberedFromOneWithoutGapOrRepeat)
{
    struct Case {
        QStringList files;
        bool valid;
    };
    // An empty folder is valid, and leading zeros are optional. The case of ten files tells number
    // order from name order, since by name 10-j.sql would come before 2-b.sql. The invalid ones
    // begin at 2, skip 2, repeat 1 and have no number.
    const Case cases[] = {
        {{}, true},
        {{QStringLiteral("001-add-column.sql"), QStringLiteral("002-move-data.sql")}, true},
        {{QStringLiteral("1-first.sql"), QStringLiteral("2-second.sql")}, true},
        {{QStringLiteral("1-a.sql"), QStringLiteral("2-b.sql"), QStringLiteral("3-c.sql"), QStringLiteral("4-d.sql"),
          QStringLiteral("5-e.sql"), QStringLiteral("6-f.sql"), QStringLiteral("7-g.sql"), QStringLiteral("8-h.sql"),
          QStringLiteral("9-i.sql"), QStringLiteral("10-j.sql")},
         true},
        {{QStringLiteral("002-second.sql")}, false},
        {{QStringLiteral("001-a.sql"), QStringLiteral("003-c.sql")}, false},
        {{QStringLiteral("001-a.sql"), QStringLiteral("001-b.sql")}, false},
        {{QStringLiteral("first.sql")}, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.files) {
            QFile f(dir.path() + u'/' + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Each file contains its own name, so the comparison of script and name below shows
            // that a step was read from the right file.
            f.write(name.toUtf8());
        }
        // messageOf gives an empty text when nothing is thrown. The checks inside run only for a
        // folder that StepsIn accepts; a refused one leaves through the exception.
        const QString failure = messageOf([&] {
            const auto steps = SchemaLoader::StepsIn(dir.path());
            ASSERT_EQ(static_cast<qsizetype>(steps.size()), c.files.size());
            for (size_t i = 0; i < steps.size(); ++i) {
                EXPECT_EQ(steps[i].number, static_cast<int>(i) + 1);
                EXPECT_EQ(steps[i].name, c.files[static_cast<qsizetype>(i)]);
                EXPECT_EQ(steps[i].script, steps[i].name);
            }
        });
        EXPECT_EQ(failure.isEmpty(), c.valid) << c.files.join(u',').toStdString() << failure.toStdString();
    }
}

// Gives each test a second login that can read and write rows but not change tables, next to the
// owner's connection in db().
class ReadWriteRoleTest : public SchemaVersionTest {
protected:
    void SetUp() override
    {
        SchemaVersionTest::SetUp();
        // A skip in SetUp keeps the test body from running, so the tests below may rely on
        // PostgreSQL and on rw_ being filled.
        if (TestDb::Engine() != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "roles are PostgreSQL's";
        rw_ = TestDb::ReadWriteSettings(settings());
    }
    ConnectionSettings rw_;
};

TEST_F(ReadWriteRoleTest, ConnectsWithoutDdlReadsAndWritesButCannotCreate)
{
    auto d = Database::open(rw_);
    // On a current database PrepareSchema must get by without creating or altering anything, since
    // this role would be refused.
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
    // The connection that was refused is used again, so the refusal has not left it unusable.
    SchemaLoader::PrepareSchema(*d);
}

// A workstation refused on a database behind its program connects, in the same run, once the owner has
// brought the database up to date: by a new step, and by a base script's digest.
TEST_F(ReadWriteRoleTest, AWorkstationRefusedOnADatabaseBehindConnectsOnceTheOwnerUpgradedIt)
{
    const auto owner = openSecondConnection();
    // Two ways to fall behind, kept as functions so that each is brought about just before its own
    // pass. The step source from the first stays installed, but its step has been applied by then,
    // so the second pass is behind by the digest alone.
    const std::vector<std::pair<const char*, std::function<void()>>> behind{
        {"a new step", [&] { addStep(); }},
        {"a base script's digest",
         [&] {
             owner->exec(QStringLiteral("UPDATE SchemaVersion SET Digest = ? WHERE Folder = ?"),
                         {QStringLiteral("old"), QStringLiteral("shell")});
         }},
    };
    // OpenMainConnection takes its target from this setting, so the role's login has to be stored
    // before the loop.
    SetConnectionString(BuildServerConnectionString(QStringLiteral("%1:%2").arg(rw_.host).arg(rw_.port), rw_.user, rw_.password,
                                                     rw_.database));
    for (const auto& [what, makeBehind] : behind) {
        SCOPED_TRACE(what);
        makeBehind();
        EXPECT_FALSE(OpenMainConnection());
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("错误信息：") + SchemaLoader::SchemaBehindMessage());
        // In the second pass a main connection was opened by the first, so this also requires that
        // a refused attempt leaves no earlier connection in place.
        EXPECT_FALSE(HasMainConnection());
        EXPECT_EQ(SchemaLoader::UpdateSchema(*owner), SchemaLoader::SchemaChange::Updated);
        TestDb::ReadWriteSettings(settings());  // the owner's grants, as the installation notes say
        // The refusal has already shown a dialog. Comparing the number shown before and after
        // makes sure that the successful attempt adds none.
        const size_t said = dialogs().shown().size();
        EXPECT_TRUE(OpenMainConnection()) << dialogs().lastMessage().toStdString();
        EXPECT_EQ(dialogs().shown().size(), said) << dialogs().lastMessage().toStdString();
        EXPECT_EQ(MainConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaStep")).toInt() > 0, true);
    }
}

TEST_F(ReadWriteRoleTest, AMissingStepIsReportedAndLeftToTheOwner)
{
    addStep();
    auto d = Database::open(rw_);
    EXPECT_EQ(messageOf([&] { SchemaLoader::PrepareSchema(*d); }), SchemaLoader::SchemaBehindMessage());
    EXPECT_EQ(d->transactionDepth(), 0);
    // Looks through the owner's connection, where missing rights cannot be the reason for the
    // error: the column really was not added.
    EXPECT_THROW(db().rows(QStringLiteral("SELECT 备注 FROM 系统设置表")), DbError);
    EXPECT_EQ(SchemaLoader::UpdateSchema(db()), SchemaLoader::SchemaChange::Updated);
    // The owner grants the role what the update added, as the README says.
    TestDb::ReadWriteSettings(settings());
    SchemaLoader::PrepareSchema(*d);
    // The role reads the new column itself, so the row counts agree only if its rights cover the
    // changed table.
    EXPECT_EQ(d->rows(QStringLiteral("SELECT 备注 FROM 系统设置表")).size(), db().rows(QStringLiteral("SELECT 名称 FROM 系统设置表")).size());
}

// A role whose grants were missed is told to grant them: the tables exist whatever its rights, so it is
// never sent to an owner who would find nothing to update.
TEST_F(ReadWriteRoleTest, ARoleWithoutItsGrantsIsToldHowToGrantThem)
{
    const QString role = rw_.user;
    struct Case {
        const char* label;
        QStringList revoke;  // as the owner
        QStringList grant;   // undoes it
        QStringList tables;  // named in the message
    };
    QStringList every;
    // The names come sorted, since the full message is compared with one built from this list, and
    // their order counts.
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                                                    "ORDER BY tablename")))
        every << r.text(u"tablename");
    const Case cases[] = {
        {"the grant step missed",
         {QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %I")},
         {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %I")},
         every},
        {"a table added later without default rights",
         {QStringLiteral("REVOKE ALL ON 系统设置表 FROM %I")},
         {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON 系统设置表 TO %I")},
         {QStringLiteral("系统设置表")}},
        {"a table it may read but not write",
         {QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON schemaversion FROM %I")},
         {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON schemaversion TO %I")},
         {QStringLiteral("schemaversion")}},
        {"no use of the schema",
         {QStringLiteral("REVOKE USAGE ON SCHEMA public FROM PUBLIC"), QStringLiteral("REVOKE USAGE ON SCHEMA public FROM %I")},
         {QStringLiteral("GRANT USAGE ON SCHEMA public TO PUBLIC"), QStringLiteral("GRANT USAGE ON SCHEMA public TO %I")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDb::RunRoleStatements(db(), c.revoke, role);
        {
            auto d = Database::open(rw_);
            const QString message = messageOf([&] { SchemaLoader::PrepareSchema(*d); });
            EXPECT_EQ(message, SchemaLoader::SchemaRightsMessage(role, c.tables));
            EXPECT_TRUE(message.contains(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO \"") + role + u'"'))
                << message.toStdString();
            EXPECT_EQ(d->transactionDepth(), 0);
        }
        // The owner has nothing to update, and says so.
        EXPECT_EQ(SchemaLoader::UpdateSchema(db()), SchemaLoader::SchemaChange::None);
        // Gives back what the case took, so the next one starts from full rights and its message
        // names only its own tables.
        TestDb::RunRoleStatements(db(), c.grant, role);
        auto d = Database::open(rw_);
        EXPECT_EQ(messageOf([&] { SchemaLoader::PrepareSchema(*d); }), QString());
    }
    // With many tables the message shortens the list and states the total instead, which is
    // checked with the complete list.
    EXPECT_TRUE(SchemaLoader::SchemaRightsMessage(role, every).contains(QStringLiteral("等%1个表").arg(every.size())));
}

// The owner runs the grant text as the message shows it: whatever the role's name, the grants reach that
// role and nothing else runs.
TEST_F(ReadWriteRoleTest, TheGrantTextNamesTheRoleAsItIs)
{
    // Roles belong to the whole server, not to one database, so the process number keeps test runs
    // going on at the same time from creating the same role.
    const QString run = QString::number(QCoreApplication::applicationPid());
    // The names need quoting for different reasons: a space, an apostrophe, capitals that would be
    // folded, a semicolon with a second statement, and a double quote that would close the
    // identifier unless doubled.
    const QString forms[] = {
        QStringLiteral("hr clerk ") + run,
        QStringLiteral("o'hara") + run,
        QStringLiteral("HrMixed") + run,
        QStringLiteral("x") + run + QStringLiteral("; DROP TABLE 员工档案; --"),
        QStringLiteral("y") + run + QStringLiteral("\"; DROP TABLE 员工档案; --"),
    };
    for (const QString& role : forms) {
        SCOPED_TRACE(role.toStdString());
        TestDb::RunRoleStatements(db(), {QStringLiteral("CREATE ROLE %I")}, role);
        const QString message = SchemaLoader::SchemaRightsMessage(role, {QStringLiteral("员工档案")});
        QStringList grants;
        // Takes the statements out of the message by their first word, so each has to stand on one
        // line that starts with GRANT.
        for (const QString& line : message.split(u'\n'))
            if (line.startsWith(QStringLiteral("GRANT ")))
                grants << line;
        EXPECT_EQ(grants.size(), 3);
        for (const QString& grant : grants)
            EXPECT_NO_THROW(db().exec(grant)) << grant.toStdString();
        // A name that escaped its quotes would have had its second half run as a statement and
        // dropped this table.
        EXPECT_TRUE(db().tableExists(QStringLiteral("员工档案")));
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT has_table_privilege(?, '员工档案', 'SELECT, INSERT, UPDATE, DELETE')"),
                                {role})
                        .toBool());
        // PostgreSQL does not drop a role that still holds rights, so DROP OWNED has to remove the
        // grants first.
        TestDb::RunRoleStatements(db(), {QStringLiteral("DROP OWNED BY %I"), QStringLiteral("DROP ROLE %I")}, role);
    }
}

// A role granted the tables but not their sequences would fail at its first new row: it is told at login,
// the sequences named, as for tables.
TEST_F(ReadWriteRoleTest, ARoleWithoutItsSequenceGrantsIsToldAtLogin)
{
    const QString role = rw_.user;
    QStringList every;
    // relkind 'S' selects the sequences from the catalogue of relations. The order is fixed
    // because the names are compared as part of the message.
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                    "WHERE n.nspname = current_schema() AND c.relkind = 'S' ORDER BY 1")))
        every << r.text(u"relname");
    // Must hold before the cases are built, as they take every.front(), which is not defined for
    // an empty list.
    ASSERT_GT(every.size(), 3);
    const struct {
        const char* label;
        QString revoke;
        QStringList named;
    } cases[] = {
        {"the grant step without ON ALL SEQUENCES", QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %I"), every},
        {"one sequence", QStringLiteral("REVOKE ALL ON SEQUENCE ") + every.front() + QStringLiteral(" FROM %I"), {every.front()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestDb::RunRoleStatements(db(), {c.revoke}, role);
        {
            auto d = Database::open(rw_);
            const QString message = messageOf([&] { SchemaLoader::PrepareSchema(*d); });
            // The role still has its table rights, so it must get the message about sequences and
            // not the one about tables.
            EXPECT_EQ(message, SchemaLoader::SchemaSequenceRightsMessage(role, c.named));
            EXPECT_TRUE(message.contains(c.named.front())) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("ON ALL SEQUENCES IN SCHEMA public TO"))) << message.toStdString();
        }
        // Grants all sequences whichever were revoked, which restores both cases; the new
        // connection below then has to be accepted without a message.
        TestDb::RunRoleStatements(db(), {QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %I")}, role);
        auto d = Database::open(rw_);
        EXPECT_EQ(messageOf([&] { SchemaLoader::PrepareSchema(*d); }), QString());
    }
    EXPECT_TRUE(SchemaLoader::SchemaSequenceRightsMessage(role, every).contains(QStringLiteral("等%1个序列").arg(every.size())));
}

} // namespace
