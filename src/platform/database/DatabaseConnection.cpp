// The connection: opening it, its session, noticing its loss and opening it again.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

#include "platform/startup/ErrorLog.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <thread>

using namespace dbinternal;

namespace {

QAtomicInteger<int> connectionCounter;

// Whether a server that refused a connection may take one soon: it says it is starting up or shutting
// down, or none answers at the address (a server restarting in between).
bool mayComeBack(const ConnectionSettings& s)
{
    const QByteArray host = s.host.toUtf8(), port = QByteArray::number(s.port), user = s.user.toUtf8(),
                     database = s.database.toUtf8();
    const char* keys[] = {"host", "port", "user", "dbname", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(), database.constData(), "5", nullptr};
    const PGPing ping = PQpingParams(keys, values, 0);
    return ping == PQPING_REJECT || ping == PQPING_NO_RESPONSE;
}

} // namespace

// ---- Database

Database::Database(const ConnectionSettings& settings)
    : settings_(settings), name_(QStringLiteral("hr_conn_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

std::unique_ptr<Database> Database::open(const ConnectionSettings& settings)
{
    std::unique_ptr<Database> db(new Database(settings));
    const bool sqlite = settings.engine == SqlEngine::SQLite;
    QSqlDatabase h = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), db->name_);
    if (!h.isValid()) {
        WriteErrorLog(QStringLiteral("无法加载数据库驱动：%1").arg(h.lastError().text()));
        throw DbError(kNoDriverMessage, {}, DbError::Kind::Other);
    }
    if (sqlite) {
        // A new database file is its owner's alone (its journals take its rights): it holds salaries.
        if (!settings.file.isEmpty() && settings.file != u":memory:" && !QFileInfo::exists(settings.file)) {
            QFile created(settings.file);
            if (created.open(QIODevice::WriteOnly))
                created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        h.setDatabaseName(settings.file);
        // Other connections to the same file wait instead of failing at once.
        h.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else {
        h.setHostName(settings.host);
        h.setPort(settings.port);
        h.setUserName(settings.user);
        h.setPassword(settings.password);
        h.setDatabaseName(settings.database);
        h.setConnectOptions(QStringLiteral("connect_timeout=30"));
    }
    if (!h.open()) {
        // The driver's text is English and technical: it goes to the log, the user reads ours.
        const QSqlError e = h.lastError();
        WriteErrorLog(QStringLiteral("无法连接数据库 %1：%2").arg(db->placeName(), e.text().trimmed()));
        throw DbError(kCannotConnectMessage, e.nativeErrorCode(), DbError::Kind::ConnectionLost);
    }
    db->setUpSession();
    return db;
}

std::unique_ptr<Database> Database::openBeside() const
{
    std::unique_ptr<Database> db = open(settings_);
    if (settings_.engine == SqlEngine::SQLite)
        db->runPlain(QStringLiteral("PRAGMA cache_size = -2000"));
    return db;
}

void Database::setUpSession()
{
    if (settings_.engine == SqlEngine::SQLite) {
        runPlain(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Up to 64 MB of pages (the default is 2 MB): a list over the whole company joins several tables
        // and would otherwise read the same pages from the file again for every row.
        runPlain(QStringLiteral("PRAGMA cache_size = -65536"));
        // Statement journals in memory: a multi-row insert inside a savepoint journals its pages per
        // statement, and a temporary file for that turns a long save into file writes.
        runPlain(QStringLiteral("PRAGMA temp_store = MEMORY"));
        registerRowCall(sqliteHandleOf(handle()), &calling_);
    } else {
        runPlain(QStringLiteral("SET client_min_messages TO WARNING"));
        // The planner's JIT compiles any statement it costs high (a correlated sub-select per staff row),
        // which costs seconds per statement and never pays back on lists of a few thousand rows.
        runPlain(QStringLiteral("SET jit = off"));
        // Large reads come through cursors and read every row: planned for all of them, not for the first
        // tenth the server assumes of a cursor.
        runPlain(QStringLiteral("SET cursor_tuple_fraction = 1"));
    }
}

void Database::failLost(const QString& code, bool reading) const
{
    throw DbError(reading && depth_ == 0 ? kConnectionLostReadMessage : kConnectionLostMessage, code,
                  DbError::Kind::ConnectionLost);
}

void Database::reopenIfLost()
{
    if (!lost_)
        return;
    // The server ended the transaction with the connection: its statements are gone.
    if (depth_ > 0)
        failLost({}, false);
    QSqlDatabase h = handle();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        h.close();
        if (h.open())
            break;
        // Tried again while the server says it is starting or stopping, or none answers (a restart
        // between the two); a server that answers and refuses is told at once.
        if (waited.elapsed() > kRestartWaitMs || !mayComeBack(settings_)) {
            WriteErrorLog(QStringLiteral("无法重新连接数据库 %1：%2").arg(placeName(), h.lastError().text().trimmed()));
            throw DbError(kCannotReconnectMessage, h.lastError().nativeErrorCode(), DbError::Kind::ConnectionLost);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    lost_ = false;
    ++generation_;
    setUpSession();
}

bool Database::noteLostConnection(const DbError& e)
{
    if (settings_.engine != SqlEngine::PostgreSQL || lost_)
        return lost_;
    // Ordinary errors carry their SQLSTATE; only connection classes (08, 57P) or none need a look.
    const QString code = e.nativeCode();
    if (code.size() == 5 && !code.startsWith(u"08") && !code.startsWith(u"57P"))
        return false;
    QSqlQuery probe(handle());
    if (probe.exec(QStringLiteral("SELECT 1")))
        return false;
    // Inside a failed transaction the probe is refused by a live server.
    if (probe.lastError().nativeErrorCode() == u"25P02")
        return false;
    lost_ = true;
    return true;
}

Database::~Database()
{
    // Statements still prepared would keep the SQLite file open.
    sqliteStatements_.reset();
    {
        QSqlDatabase h = QSqlDatabase::database(name_, false);
        if (h.isOpen()) {
            if (depth_ > 0) {
                QSqlQuery q(h);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            h.close();
        }
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(name_, false);
}

QString Database::placeName() const
{
    if (settings_.engine == SqlEngine::SQLite)
        return settings_.file;
    return QStringLiteral("%1:%2/%3").arg(settings_.host).arg(settings_.port).arg(settings_.database);
}

void Database::fail(const QSqlError& e, const QString& sql) const
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("数据库操作失败（错误代码：%1）。")
                   .arg(e.nativeErrorCode().isEmpty() ? QStringLiteral("未知") : e.nativeErrorCode());
    Q_UNUSED(sql);
    throw DbError::FromDriver(text, e.nativeErrorCode(), kindOf(e));
}

QSqlQuery Database::prepareQuery(const QString& sql)
{
    // Prepared inside a read's callback: the read's batches still to come are taken in first, or the
    // PREPARE would take the result of a batch asked for ahead.
    if (rowReader_)
        rowReader_->takeRest();
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    noteRoundTrips(2);  // PREPARE now, DEALLOCATE when the query goes
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    return q;
}
