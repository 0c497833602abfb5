/*
 * Gives tests databases of their own and the helpers that check what happens when two connections
 * save the same record. A template with the schema is built at first need, and each fresh database
 * is a copy of it: a file copy on SQLite, a server-side copy on PostgreSQL. DbTest makes such a
 * copy its main connection in SetUp, and TearDown lets that connection go before dropping the
 * copy. The two-workstation checks go through one save after another first, then, on PostgreSQL,
 * race them on two threads.
 */
#include "DbFixture.h"

#include "platform/screens/MainConnection.h"
#include "platform/SchemaLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <mutex>

namespace {

// Shared by CreateFresh and CreateEmpty, so no number is given twice in a process; the process id
// in the PostgreSQL names keeps processes running side by side on one server apart.
std::atomic<int> counter{0};

QTemporaryDir& tempDir()
{
    // Made at the first call and deleted with what it holds when the process's statics are
    // destroyed.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/hrtest-XXXXXX"));
    return dir;
}

ConnectionSettings adminSettings(const QString& database)
{
    ConnectionSettings s;
    s.engine = SqlEngine::PostgreSQL;
    QString server = qEnvironmentVariable("HR_TEST_PG", QStringLiteral("127.0.0.1:54329"));
    const qsizetype colon = server.lastIndexOf(u':');
    s.host = colon > 0 ? server.left(colon) : server;
    s.port = colon > 0 ? server.mid(colon + 1).toInt() : 5432;
    s.user = qEnvironmentVariable("HR_TEST_PG_USER", QStringLiteral("postgres"));
    s.database = database;
    return s;
}

// One administrative connection per test process, for creating and dropping the test databases.
std::unique_ptr<Database>& adminSlot()
{
    // Handed out as a reference to the pointer itself, so that admin() can fill it at first use
    // and the teardown at the end of the run can empty it.
    static std::unique_ptr<Database> admin;
    return admin;
}

Database& admin()
{
    if (!adminSlot())
        adminSlot() = Database::open(adminSettings(QStringLiteral("postgres")));
    return *adminSlot();
}

// Database names are made here from the process id and a counter: CREATE and DROP DATABASE take no bound values.
QString templateName()
{
    return QStringLiteral("hrtpl_%1").arg(QCoreApplication::applicationPid());
}

void fillTemplate(Database& db)
{
    SchemaLoader::UpdateSchema(db);
}

// Built once per test process; every test copies it.
const ConnectionSettings& templateDatabase()
{
    static std::once_flag once;
    static ConnectionSettings tpl;
    // Should the build throw, call_once leaves the flag unset and the next test builds again; the
    // DROP before the CREATE clears what a broken attempt left.
    std::call_once(once, [] {
        if (TestDb::Engine() == SqlEngine::SQLite) {
            tpl.engine = SqlEngine::SQLite;
            tpl.file = tempDir().path() + QStringLiteral("/template.db");
            auto db = Database::open(tpl);
            fillTemplate(*db);
        } else {
            admin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(templateName()));
            admin().exec(QStringLiteral("CREATE DATABASE %1").arg(templateName()));
            tpl = adminSettings(templateName());
            // This connection must be gone before any test copies the template: PostgreSQL refuses
            // CREATE DATABASE ... TEMPLATE while another session is connected to the source.
            auto db = Database::open(tpl);
            fillTemplate(*db);
        }
    });
    return tpl;
}

struct DropTemplateAtExit : ::testing::Environment {
    void TearDown() override
    {
        if (TestDb::Engine() != SqlEngine::PostgreSQL)
            return;
        // A failed drop, or a server that can't be reached, does not fail a run whose tests are
        // over.
        try {
            admin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(templateName()));
        } catch (...) {
        }
        // Emptied here, while the program still runs, instead of leaving the connection to the
        // destruction of statics.
        adminSlot().reset();
    }
};

// The initializer registers the environment before main starts; GoogleTest owns the object and
// deletes it, so nothing here may.
[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new DropTemplateAtExit);

} // namespace

namespace TestDb {

SqlEngine Engine()
{
    // Case does not matter; unset or any other value means SQLite.
    return qEnvironmentVariable("HR_TEST_ENGINE").compare(u"postgres", Qt::CaseInsensitive) == 0 ? SqlEngine::PostgreSQL
                                                                                                 : SqlEngine::SQLite;
}

QString EngineName()
{
    return Engine() == SqlEngine::PostgreSQL ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

ConnectionSettings CreateFresh()
{
    const ConnectionSettings& tpl = templateDatabase();
    const int n = ++counter;
    if (tpl.engine == SqlEngine::SQLite) {
        ConnectionSettings s = tpl;
        s.file = tempDir().path() + QStringLiteral("/t%1.db").arg(n);
        // QFile::copy does not overwrite, so a file already under that name would make it fail.
        QFile::remove(s.file);
        if (!QFile::copy(tpl.file, s.file))
            throw AppError(QStringLiteral("cannot copy the template database"));
        return s;
    }
    // Process 812 asking for its third database gets hrt_812_3; CreateEmpty draws on the same
    // numbers under the prefix hre_.
    const QString name = QStringLiteral("hrt_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
    admin().exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, templateName()));
    return adminSettings(name);
}

ConnectionSettings CreateEmpty()
{
    const int n = ++counter;
    if (Engine() == SqlEngine::SQLite) {
        ConnectionSettings s;
        s.file = tempDir().path() + QStringLiteral("/e%1.db").arg(n);
        QFile::remove(s.file);
        return s;
    }
    const QString name = QStringLiteral("hre_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
    admin().exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    return adminSettings(name);
}

QString ReadWriteRole()
{
    return qEnvironmentVariable("HR_TEST_PG_RW_USER", QStringLiteral("hr_rw"));
}

void RunRoleStatements(Database& db, const QStringList& patterns, const QString& role)
{
    QStringList statements;
    for (const QString& pattern : patterns)
        statements << db.scalar(QStringLiteral("SELECT format(?, ?::text)"), {pattern, role}).toString();
    db.execBatch(statements);
}

ConnectionSettings ReadWriteSettings(const ConnectionSettings& owned)
{
    const QString role = ReadWriteRole();
    if (!admin().row(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}))
        throw AppError(QStringLiteral("role %1 missing: scripts/test.sh creates it").arg(role));
    // The grants need a connection to the database itself, as ALL TABLES IN SCHEMA reaches only
    // the connected one. Tables created afterwards are not covered.
    auto owner = Database::open(owned);
    RunRoleStatements(*owner,
                      {QStringLiteral("GRANT USAGE ON SCHEMA public TO %I"),
                       QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %I"),
                       QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %I")},
                      role);
    ConnectionSettings s = owned;
    s.user = role;
    s.password = qEnvironmentVariable("HR_TEST_PG_RW_PASSWORD");
    return s;
}

void Drop(const ConnectionSettings& s)
{
    if (s.engine == SqlEngine::SQLite) {
        QFile::remove(s.file);
        return;
    }
    // FORCE ends sessions still connected, such as a test's second connection, which would
    // otherwise make the drop fail.
    admin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
}

} // namespace TestDb

void DbTest::SetUp()
{
    auto recorder = std::make_unique<DialogRecorder>();
    // Taken before the move: the backend owns the recorder from then on, and this pointer is good
    // only until the backend is replaced.
    recorder_ = recorder.get();
    Dialogs::SetBackend(std::move(recorder));
    settings_ = TestDb::CreateFresh();
    SetMainConnection(Database::open(settings_));
}

void DbTest::TearDown()
{
    // The order matters: the main connection goes before the database under it is dropped. The
    // clock is set back too, so that a test's fixed time does not reach the next one.
    SetMainConnection(nullptr);
    SetClockForTests(QDateTime());
    Dialogs::SetBackend(nullptr);
    recorder_ = nullptr;
    TestDb::Drop(settings_);
}

Database& DbTest::db()
{
    return MainConnection();
}

std::unique_ptr<Database> DbTest::openSecondConnection() const
{
    return Database::open(settings_);
}

void UiTest::SetUp()
{
    auto recorder = std::make_unique<DialogRecorder>();
    recorder_ = recorder.get();
    Dialogs::SetBackend(std::move(recorder));
}

void UiTest::TearDown()
{
    Dialogs::SetBackend(nullptr);
    recorder_ = nullptr;
}

bool DbTest::waitsWhile(const std::function<void(Database&)>& holder, const std::function<void(Database&)>& waiter)
{
    // Declared before the transaction on it, so the transaction is rolled back first and the
    // connection goes after it.
    const std::unique_ptr<Database> other = openSecondConnection();
    Transaction held(*other);
    holder(*other);
    // A wait is one on the holder, given up with "55P03".
    db().exec(QStringLiteral("SET lock_timeout = '300ms'"));
    bool waited = false;
    try {
        // Holder and waiter share this thread, so without the lock timeout a blocked waiter would
        // never return. The transaction ends with the try block, also on a throw, so the RESET
        // below runs outside the failed transaction.
        Transaction t(db());
        waiter(db());
    } catch (const DbError& e) {
        waited = e.nativeCode() == QStringLiteral("55P03");
        if (!waited)
            ADD_FAILURE() << e.message().toStdString();
    }
    db().exec(QStringLiteral("RESET lock_timeout"));
    return waited;
}

std::array<QString, 2> DbTest::onTwoWorkstations(const std::function<void(Database& db, int workstation)>& work)
{
    const ConnectionSettings s = settings();
    std::array<QString, 2> failures;
    // Both connections are open before either saves, so the saves start together instead of by chance.
    std::latch opened(2);
    // Each thread writes only its own element of failures, which is read after both joins, so no
    // lock is needed. An exception other than AppError would leave the thread and end the process.
    auto run = [&](int w) {
        std::unique_ptr<Database> db;
        try {
            db = Database::open(s);
        } catch (const AppError& e) {
            failures[static_cast<size_t>(w)] = e.message();
        }
        // Reached even when opening failed; otherwise the other thread would wait here for good.
        opened.arrive_and_wait();
        if (!db)
            return;
        try {
            work(*db, w);
        } catch (const AppError& e) {
            failures[static_cast<size_t>(w)] = e.message();
        }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    return failures;
}

void DbTest::expectSavesOverAnotherRefused(const std::vector<SavedKind>& kinds)
{
    for (const SavedKind& k : kinds) {
        SCOPED_TRACE(k.name);
        expectSaveOverAnotherRefused(k.open, k.stored, k.message);
    }
}

void DbTest::expectSaveOverAnotherRefused(const std::function<OpenedSave()>& open,
                                          const std::function<QString()>& stored, const QString& message)
{
    // Both are opened before either saves, so mine still rests on the state that other's save
    // replaces.
    const OpenedSave mine = open();
    const OpenedSave other = open();
    other.save(db(), 0);
    EXPECT_EQ(messageOf([&] { mine.save(db(), 1); }), message);
    EXPECT_EQ(stored(), other.stores[0]);
    if (db().engine() != SqlEngine::PostgreSQL)
        return;  // the race needs two server connections
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Opened anew each round, since the winner of the round before changed the record.
        const OpenedSave opened = open();
        const auto refusals = onTwoWorkstations(opened.save);
        // Counts the saves that went through: 2 means one overwrote the other, 0 that both were
        // refused. A failure leaves this function only, so the caller goes on to the next kind.
        ASSERT_EQ(refusals[0].isEmpty() + refusals[1].isEmpty(), 1);
        const size_t winner = refusals[0].isEmpty() ? 0 : 1;
        EXPECT_EQ(refusals[1 - winner], message);
        EXPECT_EQ(stored(), opened.stores[winner]);
    }
}

void DbTest::expectFirstSavesOneStands(const std::vector<FirstSave>& kinds)
{
    const auto standing = [&](const FirstSave& k) { return db().scalar(k.countStanding).toInt(); };
    for (const FirstSave& k : kinds) {
        SCOPED_TRACE(k.name);
        db().exec(k.clear);
        k.save(db(), 0);
        EXPECT_EQ(messageOf([&] { k.save(db(), 1); }), k.message);
        EXPECT_EQ(standing(k), 1);
        EXPECT_EQ(k.stored(), k.stores[0]);
        if (db().engine() != SqlEngine::PostgreSQL)
            continue;  // the race needs two server connections
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            db().exec(k.clear);
            const auto refusals = onTwoWorkstations(k.save);
            // True when exactly one message is empty. Checked with EXPECT, so the count of
            // standing rows is still reported and the remaining kinds still run.
            const bool oneRefused = refusals[0].isEmpty() != refusals[1].isEmpty();
            EXPECT_TRUE(oneRefused) << refusals[0].toStdString() << ' ' << refusals[1].toStdString();
            EXPECT_EQ(standing(k), 1);
            if (!oneRefused)
                break;  // on to the next kind
            const size_t winner = refusals[0].isEmpty() ? 0 : 1;
            EXPECT_EQ(refusals[1 - winner], k.message);
            EXPECT_EQ(k.stored(), k.stores[winner]);
        }
    }
}

// Other exceptions pass through to the test; an AppError with an empty message reads the same as
// no refusal.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}
