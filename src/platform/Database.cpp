#include "platform/Database.h"

#include "platform/AmountLimit.h"
#include "platform/startup/ErrorLog.h"
#include "platform/StatementTrace.h"
#include "platform/TextList.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <deque>
#include <cmath>
#include <unordered_map>

namespace {

QAtomicInteger<int> connectionCounter;

DbError::Kind kindOf(const QString& code, const QString& text)
{
    if (code == u"23505" || text.contains(u"UNIQUE constraint failed"))
        return DbError::Kind::UniqueViolation;
    if (code == u"23502" || text.contains(u"NOT NULL constraint failed"))
        return DbError::Kind::NotNullViolation;
    if (code == u"5" || code == u"6" || text.contains(u"database is locked"))
        return DbError::Kind::Busy;
    if (code == u"22001")
        return DbError::Kind::TooLong;
    if (code == u"23503" || text.contains(u"FOREIGN KEY constraint failed"))
        return DbError::Kind::ForeignKey;
    if (code == u"40001" || code == u"40P01")
        return DbError::Kind::Conflict;
    if (code.startsWith(u"08"))
        return DbError::Kind::ConnectionLost;
    return DbError::Kind::Other;
}

// Every number column is NUMERIC(18,4): a number it cannot hold is refused here, alike on both engines,
// rather than kept as inf or Null by SQLite or refused in English by PostgreSQL.
void checkStorableNumber(double d)
{
    if (!std::isfinite(d))
        throw AppError(QStringLiteral("数值无效（无穷大或不是数字），未能保存。"));
    if (!IsStorableAmount(d))
        throw AppError(QStringLiteral("数值 %1 超出能保存的范围（绝对值须小于 100000000000000），未能保存。")
                           .arg(QString::number(d, 'g', 15)));
}

// A lone half of a surrogate pair becomes U+FFFD, as the PostgreSQL bulk path writes it (SQLite would read
// it as the start of a pair and spoil the next character; QString::toUtf8 would write '?').
QString withoutLoneSurrogates(const QString& text)
{
    QString clean;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (clean.isNull())
            clean = text;
        clean[i] = QChar(QChar::ReplacementCharacter);
    }
    return clean.isNull() ? text : clean;
}

int bindSqliteText(sqlite3_stmt* stmt, int at, const QString& text, void (*lifetime)(void*))
{
    const QString clean = withoutLoneSurrogates(text);
    // A cleaned copy dies here: SQLite takes its own copy of it.
    return sqlite3_bind_text16(stmt, at, clean.constData(), int(clean.size() * sizeof(QChar)),
                               clean.constData() == text.constData() ? lifetime : SQLITE_TRANSIENT);
}

DbError::Kind kindOf(const QSqlError& e)
{
    return kindOf(e.nativeErrorCode(), e.databaseText());
}

QDate parseDateText(QStringView s)
{
    s = s.trimmed();
    if (s.size() >= 10 && (s[4] == u'-' || s[4] == u'/') && (s[7] == u'-' || s[7] == u'/')) {
        const int y = s.mid(0, 4).toInt(), m = s.mid(5, 2).toInt(), d = s.mid(8, 2).toInt();
        return QDate(y, m, d);
    }
    if (s.size() >= 8) {
        bool ok = true;
        for (int i = 0; i < 8 && ok; ++i)
            ok = s[i].isDigit();
        if (ok && (s.size() == 8 || s[8] == u' '))
            return QDate(s.mid(0, 4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
    }
    return {};
}

} // namespace

DbError::DbError(QString message, QString nativeCode, Kind kind)
    : AppError(std::move(message)), nativeCode_(std::move(nativeCode)), kind_(kind)
{
}

QString DbError::MessageFor(Kind kind)
{
    // One beginning for every kind but the lost connection: a failure that escaped its screen reads alike.
    switch (kind) {
    case Kind::UniqueViolation: return QStringLiteral("数据库操作失败：已有相同的记录，不能重复保存，本次操作未完成。");
    case Kind::NotNullViolation: return QStringLiteral("数据库操作失败：有必须填写的内容为空，本次操作未完成。");
    case Kind::TooLong: return QStringLiteral("数据库操作失败：输入的内容超过了允许的长度，本次操作未完成。");
    case Kind::ForeignKey:
        return QStringLiteral("数据库操作失败：该记录与其他记录相关联（所引用的记录不存在或仍被引用），本次操作未完成。");
    case Kind::Busy:
    case Kind::Conflict: return QStringLiteral("数据库操作失败：数据库正忙或与其他工作站的操作冲突，本次操作未完成，请重试。");
    case Kind::ConnectionLost: return kConnectionLostMessage;
    case Kind::Other: break;
    }
    return QStringLiteral("数据库操作失败，本次操作未完成。详细信息已记入日志文件。");
}

DbError DbError::FromDriver(const QString& driverText, const QString& nativeCode, Kind kind)
{
    DbError e(MessageFor(kind), nativeCode, kind);
    // PostgreSQL's DETAIL lines quote the row ("Failing row contains (...)", "Key (x)=(...)").
    e.detail_ = driverText.section(u'\n', 0, 0).trimmed();
    WriteErrorLog(QStringLiteral("数据库错误 %1: %2").arg(nativeCode, e.detail_));
    return e;
}

QDate DateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        return parseDateText(v.toString());
    }
}

QDateTime DateTimeOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    const QDate d = parseDateText(s);
    if (!d.isValid())
        return {};
    // Read by hand: this runs once per stored time, hundreds of thousands of times in a month's punches.
    QTime t(0, 0);
    qsizetype sep = -1;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u' ' || s[i] == u'T') {
            sep = i;
            break;
        }
    if (sep > 0) {
        QStringView timePart = QStringView(s).mid(sep + 1).trimmed();
        for (qsizetype i = 1; i < timePart.size(); ++i)
            if (timePart[i] == u'+' || timePart[i] == u'Z') {
                timePart.truncate(i);
                break;
            }
        auto two = [&](qsizetype at, int& out) {
            if (at + 2 > timePart.size() || !timePart[at].isDigit() || !timePart[at + 1].isDigit())
                return false;
            out = (timePart[at].unicode() - u'0') * 10 + (timePart[at + 1].unicode() - u'0');
            return true;
        };
        int h = 0, m = 0, sec = 0, ms = 0;
        bool ok = two(0, h) && timePart.size() >= 5 && timePart[2] == u':' && two(3, m);
        if (ok && timePart.size() > 5)
            ok = timePart.size() >= 8 && timePart[5] == u':' && two(6, sec);
        if (ok && timePart.size() > 8) {
            ok = timePart[8] == u'.' && timePart.size() > 9;
            int scale = 100;
            for (qsizetype i = 9; ok && i < timePart.size(); ++i) {
                ok = timePart[i].isDigit();
                if (ok && scale > 0) {
                    ms += (timePart[i].unicode() - u'0') * scale;
                    scale /= 10;
                }
            }
        }
        if (ok && QTime::isValid(h, m, sec, ms))
            t = QTime(h, m, sec, ms);
    }
    return QDateTime(d, t);
}

double NumberOf(const QVariant& v)
{
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : 0.0;
}

qint64 IntegerOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::LongLong)  // ID columns: taken as held, without a conversion
        return *static_cast<const qlonglong*>(v.constData());
    // Converting a double outside the 64-bit range (or NaN) is undefined: such values are refused.
    const auto refuseOutOfRange = [&v](double d) {
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            throw AppError(QStringLiteral("数值超出整数范围：%1").arg(v.toString().left(40)));
    };
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float)
        refuseOutOfRange(v.toDouble());
    bool ok = false;
    qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    const double d = NumberOf(v);
    refuseOutOfRange(d);
    return static_cast<qint64>(d);
}

QString TextOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString:  // most columns: taken as held, without a conversion
        return *static_cast<const QString*>(v.constData());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

QString BoundList(qsizetype n)
{
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

QString EscapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

// ---- SqlRow

SqlRow::SqlRow(QSharedPointer<const QStringList> lowerNames, std::vector<QVariant> values)
    : names_(std::move(lowerNames)), values_(std::move(values))
{
}

int SqlRow::indexOf(QStringView name) const
{
    if (!names_)
        return -1;
    // Names are kept lower-cased; comparing without regard to case saves a copy per lookup.
    for (qsizetype i = 0; i < names_->size(); ++i)
        if (QStringView(names_->at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const QVariant& SqlRow::value(int i) const
{
    if (i < 0 || i >= count())
        throw AppError(QStringLiteral("查询结果中没有第 %1 列。").arg(i + 1));
    return values_[static_cast<size_t>(i)];
}

const QVariant& SqlRow::value(QStringView name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw AppError(QStringLiteral("查询结果中没有列“%1”。").arg(name));
    return values_[static_cast<size_t>(i)];
}

namespace {

QSharedPointer<const QStringList> namesOf(const QSqlRecord& rec)
{
    QStringList names;
    names.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i).toLower();
    return QSharedPointer<const QStringList>::create(std::move(names));
}

SqlRow rowOf(const QSqlQuery& q, const QSharedPointer<const QStringList>& names)
{
    std::vector<QVariant> values;
    values.reserve(static_cast<size_t>(names->size()));
    for (int i = 0; i < names->size(); ++i)
        values.push_back(q.value(i));
    return SqlRow(names, std::move(values));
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
    } else {
        runPlain(QStringLiteral("SET client_min_messages TO WARNING"));
        // The planner's JIT compiles any statement it costs high (a correlated sub-select per staff row),
        // which costs seconds per statement and never pays back on lists of a few thousand rows.
        runPlain(QStringLiteral("SET jit = off"));
    }
}

void Database::failLost(const QString& code) const
{
    throw DbError(kConnectionLostMessage, code, DbError::Kind::ConnectionLost);
}

void Database::reopenIfLost()
{
    if (!lost_)
        return;
    // The server ended the transaction with the connection: its statements are gone.
    if (depth_ > 0)
        failLost({});
    QSqlDatabase h = handle();
    h.close();
    if (!h.open()) {
        WriteErrorLog(QStringLiteral("无法重新连接数据库 %1：%2").arg(placeName(), h.lastError().text().trimmed()));
        throw DbError(kCannotReconnectMessage, h.lastError().nativeErrorCode(), DbError::Kind::ConnectionLost);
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

QVariant Database::bindable(const QVariant& v) const
{
    if (v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return QVariant();
        if (settings_.engine == SqlEngine::SQLite)
            return d.toString(QStringLiteral("yyyy-MM-dd"));
        return d;
    }
    case QMetaType::QDateTime: {
        // As local wall-clock text on both engines; the PostgreSQL driver would convert to UTC.
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return QVariant();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        checkStorableNumber(v.toDouble());
        return v;
    case QMetaType::QString:
        // PostgreSQL cannot hold a NUL in a text: both engines refuse it alike, with a message of our own.
        if (static_cast<const QString*>(v.constData())->contains(QChar(0)))
            throw AppError(QStringLiteral("文本中含有无效字符（空字符），未能保存，请删除后重试。"));
        return withoutLoneSurrogates(*static_cast<const QString*>(v.constData()));
    default:
        return v;
    }
}

QSqlQuery Database::prepareQuery(const QString& sql)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    noteRoundTrips(2);  // PREPARE now, DEALLOCATE when the query goes
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    return q;
}

namespace {

thread_local StatementTrace statementTrace;

void traceStatement(const QString& sql, const SqlParams& params)
{
    if (statementTrace)
        statementTrace(sql, params);
}

} // namespace

StatementTrace SetStatementTrace(StatementTrace trace)
{
    std::swap(statementTrace, trace);
    return trace;
}

void Database::execPrepared(QSqlQuery& q, const QString& sql, const SqlParams& params)
{
    ++statements_;
    noteRoundTrips(1);
    traceStatement(sql, params);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params[i]));
    if (!q.exec())
        fail(q.lastError(), sql);
}

namespace {

bool isRead(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    return t.startsWith(u"SELECT", Qt::CaseInsensitive) || t.startsWith(u"WITH", Qt::CaseInsensitive) ||
           t.startsWith(u"PRAGMA", Qt::CaseInsensitive);
}

} // namespace

// The rest of a row-by-row read, taken in when another statement needs the connection before the read
// has handed over all its rows.
struct Database::PgRowReader {
    PGconn* pg = nullptr;
    std::deque<PGresult*> taken;
    bool allTaken = false;

    void takeRest()
    {
        if (allTaken)
            return;
        while (PGresult* r = PQgetResult(pg))
            taken.push_back(r);
        allTaken = true;
    }
    PGresult* next()
    {
        if (!taken.empty()) {
            PGresult* r = taken.front();
            taken.pop_front();
            return r;
        }
        return allTaken ? nullptr : PQgetResult(pg);
    }
    ~PgRowReader()
    {
        for (PGresult* r : taken)
            PQclear(r);
    }
};

void Database::checkNoBulkInsert() const
{
    if (rowReader_)
        rowReader_->takeRest();
    if (bulkOpen_)
        throw AppError(QStringLiteral("批量写入尚未结束，不能执行其他数据库操作。"));
}

QSqlQuery Database::run(const QString& sql, const SqlParams& params)
{
    checkNoBulkInsert();
    reopenIfLost();
    try {
        return runOnce(sql, params);
    } catch (const DbError& e) {
        if (!noteLostConnection(e))
            throw;
        // A read outside a transaction is repeated once on a new connection; a write never is.
        if (depth_ > 0 || !isRead(sql))
            failLost(e.nativeCode());
    }
    reopenIfLost();
    return runOnce(sql, params);
}

QSqlQuery Database::runOnce(const QString& sql, const SqlParams& params)
{
    // Without values the text runs as it is: PostgreSQL cannot PREPARE statements other than queries and DML.
    if (params.isEmpty()) {
        ++statements_;
        noteRoundTrips(1);
        traceStatement(sql, params);
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        return q;
    }
    QSqlQuery q = prepareQuery(sql);
    execPrepared(q, sql, params);
    return q;
}

void Database::runPlain(const QString& sql)
{
    checkNoBulkInsert();
    noteRoundTrips(1);
    QSqlQuery q(handle());
    if (q.exec(sql))
        return;
    try {
        fail(q.lastError(), sql);
    } catch (const DbError& e) {
        if (noteLostConnection(e))
            failLost(e.nativeCode());
        throw;
    }
}

std::vector<SqlRow> Database::rows(const QString& sql, const SqlParams& params)
{
    std::vector<SqlRow> out;
    forEach(sql, params, [&](const SqlRow& r) { out.push_back(r); });
    return out;
}

std::optional<SqlRow> Database::row(const QString& sql, const SqlParams& params)
{
    std::optional<SqlRow> first;
    if (forEachPostgres(sql, params, [&](const SqlRow& r) {
            if (!first)
                first = r;
        }))
        return first;
    QSqlQuery q = run(sql, params);
    if (!q.next())
        return std::nullopt;
    return rowOf(q, namesOf(q.record()));
}

QVariant Database::scalar(const QString& sql, const SqlParams& params)
{
    if (valuesOnServer(params)) {
        QVariant first;
        bool any = false;
        const auto firstValue = [&](const SqlRowView& r) {
            if (!any && r.count() > 0)
                first = r.value(0);
            any = true;
        };
        if (runPostgres(sql, params, firstValue, false, isRead(sql)))
            return first;
    }
    QSqlQuery q = run(sql, params);
    if (!q.next())
        return QVariant();
    return q.value(0);
}

void Database::forEach(const QString& sql, const SqlParams& params, const std::function<void(const SqlRow&)>& fn)
{
    if (forEachPostgres(sql, params, fn))
        return;
    QSqlQuery q = run(sql, params);
    const auto names = namesOf(q.record());
    while (q.next())
        fn(rowOf(q, names));
    if (q.lastError().isValid())
        fail(q.lastError(), sql);
}

void Database::scan(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn)
{
    if (settings_.engine == SqlEngine::SQLite) {
        checkNoBulkInsert();
        scanSqlite(sql, params, fn);
        return;
    }
    if (runPostgres(sql, params, fn, true, true))
        return;
    QSqlQuery q = run(sql, params);
    SqlRowView view;
    view.query_ = &q;
    view.count_ = q.record().count();
    while (q.next())
        fn(view);
    if (q.lastError().isValid())
        fail(q.lastError(), sql);
}

int Database::exec(const QString& sql, const SqlParams& params)
{
    int affected = 0;
    if (valuesOnServer(params) &&
        runPostgres(sql, params, {}, false, isRead(sql), &affected))
        return affected;
    QSqlQuery q = run(sql, params);
    return q.numRowsAffected();
}

qint64 Database::insert(const QString& sql, const SqlParams& params, const QString& idColumn)
{
    // RETURNING works on both engines and stays right under concurrent inserts.
    const QString text = sql + QStringLiteral(" RETURNING ") + idColumn;
    if (valuesOnServer(params)) {
        std::optional<qint64> id;
        const auto firstId = [&](const SqlRowView& r) {
            if (!id)
                id = r.value(0).toLongLong();
        };
        if (runPostgres(text, params, firstId, false, false)) {
            if (!id)
                throw DbError(QStringLiteral("插入记录后未能取得编号。"), {}, DbError::Kind::Other);
            return *id;
        }
    }
    QSqlQuery q = run(text, params);
    if (!q.next())
        throw DbError(QStringLiteral("插入记录后未能取得编号。"), {}, DbError::Kind::Other);
    return q.value(0).toLongLong();
}

void Database::execBatch(const QStringList& statements)
{
    reopenIfLost();
    for (const QString& s : statements)
        runPlain(s);
}

QString Database::forUpdate() const
{
    return settings_.engine == SqlEngine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

QString Database::limit(int n) const
{
    return QStringLiteral(" LIMIT %1").arg(n);
}

QString Database::likeEscape() const
{
    return QStringLiteral(" ESCAPE '\\'");
}

QString Database::identityColumn() const
{
    return settings_.engine == SqlEngine::SQLite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                                 : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

QString Database::blobType() const
{
    return settings_.engine == SqlEngine::SQLite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
}

QString Database::currentTimestampSql() const
{
    return settings_.engine == SqlEngine::SQLite ? QStringLiteral("datetime('now','localtime')")
                                                 : QStringLiteral("LOCALTIMESTAMP(0)");
}

QStringList Database::tables()
{
    if (settings_.engine == SqlEngine::SQLite) {
        QStringList out;
        for (const SqlRow& r : rows(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
            out << r.text(u"name");
        return out;
    }
    QStringList out;
    for (const SqlRow& r : rows(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                               "WHERE table_schema = current_schema() ORDER BY table_name")))
        out << r.text(u"table_name");
    return out;
}

QStringList Database::columns(const QString& table)
{
    QStringList out;
    if (settings_.engine == SqlEngine::SQLite) {
        // PRAGMA takes no bound values; the name is checked against the catalogue first.
        if (!tableExists(table))
            return out;
        QString quoted = table;
        quoted.replace(u'"', QStringLiteral("\"\""));
        for (const SqlRow& r : rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted)))
            out << r.text(u"name");
        return out;
    }
    for (const SqlRow& r : rows(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                               "WHERE table_schema = current_schema() AND table_name = ? "
                                               "ORDER BY ordinal_position"),
                                {table.toLower()}))
        out << r.text(u"column_name");
    return out;
}

bool Database::tableExists(const QString& table)
{
    if (settings_.engine == SqlEngine::SQLite)
        return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                      {table})
                   .toInt() > 0;
    // The catalogue, not information_schema: that one hides the tables the role has no rights on.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = current_schema() AND c.relname = ? AND c.relkind IN ('r', 'p', 'v', 'f')"),
                  {table.toLower()})
               .toInt() > 0;
}

void Database::begin()
{
    reopenIfLost();
    if (depth_ == 0)
        runPlain(settings_.engine == SqlEngine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    else
        runPlain(QStringLiteral("SAVEPOINT sp%1").arg(depth_));
    ++depth_;
}

void Database::commit()
{
    if (depth_ <= 0)
        throw AppError(QStringLiteral("没有进行中的事务。"));
    --depth_;
    if (lost_) {
        depth_ = 0;
        failLost({});
    }
    if (depth_ == 0) {
        try {
            const QStringList scratch = std::exchange(scratchTables_, {});
            for (const QString& name : scratch)
                runPlain(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(name));
            runPlain(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed COMMIT must not leave the connection inside the transaction.
            QSqlQuery q(handle());
            q.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    } else
        runPlain(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(depth_));
}

void Database::rollback()
{
    if (depth_ <= 0)
        return;
    --depth_;
    // A lost connection took its transaction with it: nothing is left to roll back.
    if (lost_)
        return;
    if (depth_ == 0) {
        scratchTables_.clear();
        runPlain(QStringLiteral("ROLLBACK"));
    } else {
        runPlain(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(depth_));
        runPlain(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(depth_));
    }
}

// ---- SqlStatement

SqlStatement::SqlStatement(Database& db, const QString& sql)
    : db_(&db), sql_(sql), query_(db.prepareQuery(sql)), generation_(db.generation())
{
}

void SqlStatement::run(const SqlParams& params)
{
    db_->checkNoBulkInsert();
    db_->reopenIfLost();
    if (generation_ != db_->generation()) {
        query_ = db_->prepareQuery(sql_);
        generation_ = db_->generation();
    }
    try {
        db_->execPrepared(query_, sql_, params);
    } catch (const DbError& e) {
        if (db_->noteLostConnection(e))
            db_->failLost(e.nativeCode());
        throw;
    }
}

int SqlStatement::exec(const SqlParams& params)
{
    run(params);
    return query_.numRowsAffected();
}

std::vector<SqlRow> SqlStatement::rows(const SqlParams& params)
{
    run(params);
    std::vector<SqlRow> out;
    const auto names = namesOf(query_.record());
    while (query_.next())
        out.push_back(rowOf(query_, names));
    return out;
}

// ---- Light reads on SQLite, straight through the connection's own handle

// Prepared statements by text; one in use by an outer scan is not handed to an inner one.
struct Database::SqliteStatements {
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    struct TextHash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, Entry, TextHash> byText;  // entries keep their address while others come

    ~SqliteStatements()
    {
        for (auto& [text, e] : byText)
            sqlite3_finalize(e.stmt);
    }
    // Drops the statements not in use when the cache has grown past what one program reads.
    void trim()
    {
        if (byText.size() < 200)
            return;
        for (auto it = byText.begin(); it != byText.end();) {
            if (it->second.inUse) {
                ++it;
                continue;
            }
            sqlite3_finalize(it->second.stmt);
            it = byText.erase(it);
        }
    }
};

namespace {

// The driver's error, as Qt's SQLite driver reports it: the engine's message and result code.
QSqlError sqliteError(sqlite3* h, int code)
{
    return QSqlError(QStringLiteral("Unable to fetch row"),
                     QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(h))), QSqlError::StatementError,
                     QString::number(code));
}

// Null as Qt's drivers see it: a null text, bytes or date binds Null as well.
bool boundAsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    default:
        return false;
    }
}

// Binds one value with the same storage class Qt's SQLite driver gives it, so comparisons with stored
// values come out the same whichever way a statement runs.
int bindSqlite(sqlite3_stmt* stmt, int at, const QVariant& v)
{
    if (boundAsNull(v))
        return sqlite3_bind_null(stmt, at);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray* b = static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(stmt, at, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, at, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, at, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, at, v.toLongLong());
    case QMetaType::QDateTime: {
        const QString s = v.toDateTime().toString(Qt::ISODateWithMs);
        return sqlite3_bind_text16(stmt, at, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    case QMetaType::QTime: {
        const QString s = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        return sqlite3_bind_text16(stmt, at, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        return bindSqliteText(stmt, at, *static_cast<const QString*>(v.constData()), SQLITE_TRANSIENT);
    }
    default: {
        const QString s = v.toString();
        return sqlite3_bind_text16(stmt, at, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

void Database::scanSqlite(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn)
{
    const QVariant v = handle().driver()->handle();
    sqlite3* h = qstrcmp(v.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(v.constData()) : nullptr;
    if (!h)
        throw DbError(QStringLiteral("数据库连接未打开。"), {}, DbError::Kind::Other);
    if (!sqliteStatements_)
        sqliteStatements_ = std::make_unique<SqliteStatements>();
    const auto prepare = [&] {
        sqlite3_stmt* stmt = nullptr;
        const void* tail = nullptr;
        const int rc = sqlite3_prepare16_v2(h, sql.constData(), int((sql.size() + 1) * sizeof(QChar)), &stmt, &tail);
        if (rc != SQLITE_OK) {
            const QSqlError e = sqliteError(h, rc);
            sqlite3_finalize(stmt);
            fail(e, sql);
        }
        if (tail && !QStringView(reinterpret_cast<const QChar*>(tail)).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            fail(QSqlError(QStringLiteral("Unable to execute multiple statements at a time"), {},
                           QSqlError::StatementError, QString::number(SQLITE_MISUSE)),
                 sql);
        }
        return stmt;
    };

    SqliteStatements::Entry* entry = nullptr;
    auto it = sqliteStatements_->byText.find(sql);
    if (it == sqliteStatements_->byText.end()) {
        sqliteStatements_->trim();
        sqlite3_stmt* stmt = prepare();
        it = sqliteStatements_->byText.emplace(sql, SqliteStatements::Entry{stmt, false}).first;
    }
    if (!it->second.inUse)
        entry = &it->second;
    // Resets the statement (releasing its read lock) however the scan ends.
    struct InUse {
        SqliteStatements::Entry* entry;
        sqlite3_stmt* stmt;
        ~InUse()
        {
            sqlite3_reset(stmt);
            if (entry)
                entry->inUse = false;
            else
                sqlite3_finalize(stmt);
        }
    } use{entry, entry ? entry->stmt : prepare()};
    if (entry)
        entry->inUse = true;

    const int expected = sqlite3_bind_parameter_count(use.stmt);
    if (expected != params.size())
        fail(QSqlError(QStringLiteral("Parameter count mismatch"), {}, QSqlError::StatementError), sql);
    for (int i = 0; i < expected; ++i)
        if (const int rc = bindSqlite(use.stmt, i + 1, bindable(params[i])); rc != SQLITE_OK)
            fail(sqliteError(h, rc), sql);

    ++statements_;
    traceStatement(sql, params);
    SqlRowView view;
    view.lite_ = use.stmt;
    view.count_ = sqlite3_column_count(use.stmt);
    for (;;) {
        const int rc = sqlite3_step(use.stmt);
        if (rc == SQLITE_ROW) {
            fn(view);
            continue;
        }
        if (rc == SQLITE_DONE)
            return;
        fail(sqliteError(h, rc), sql);
    }
}

// ---- SqlRowView

namespace {

// Type oids of the values read from their text without the driver.
enum : Oid {
    kBoolOid = 16, kByteaOid = 17, kCharOid = 18, kNameOid = 19, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23,
    kTextOid = 25, kOidOid = 26, kFloat4Oid = 700, kFloat8Oid = 701, kBpcharOid = 1042, kVarcharOid = 1043,
    kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114, kTimestampTzOid = 1184, kTimeTzOid = 1266,
    kNumericOid = 1700
};

bool isTextOid(Oid t)
{
    return t == kTextOid || t == kVarcharOid || t == kBpcharOid || t == kNameOid || t == kCharOid;
}

bool isIntegerOid(Oid t)
{
    return t == kInt2Oid || t == kInt4Oid || t == kInt8Oid;
}

// The Qt type the driver gives a column of this oid.
QMetaType metaTypeOfOid(Oid t)
{
    switch (t) {
    case kBoolOid: return QMetaType::fromType<bool>();
    case kInt8Oid: return QMetaType::fromType<qlonglong>();
    case kInt2Oid:
    case kInt4Oid:
    case kOidOid: return QMetaType::fromType<int>();
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: return QMetaType::fromType<double>();
    case kDateOid: return QMetaType::fromType<QDate>();
    case kTimeOid:
    case kTimeTzOid: return QMetaType::fromType<QTime>();
    case kTimestampOid:
    case kTimestampTzOid: return QMetaType::fromType<QDateTime>();
    case kByteaOid: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

bool digitsAt(const char* p, int from, int n)
{
    for (int k = from; k < from + n; ++k)
        if (p[k] < '0' || p[k] > '9')
            return false;
    return true;
}

int numberAt(const char* p, int from, int n)
{
    int v = 0;
    for (int k = from; k < from + n; ++k)
        v = v * 10 + (p[k] - '0');
    return v;
}

// 'yyyy-MM-dd' (also with '/'), as dates are written; an invalid date otherwise.
QDate plainDate(const char* p, int n)
{
    if (n < 10 || !digitsAt(p, 0, 4) || (p[4] != '-' && p[4] != '/') || !digitsAt(p, 5, 2) || (p[7] != '-' && p[7] != '/') ||
        !digitsAt(p, 8, 2))
        return {};
    return QDate(numberAt(p, 0, 4), numberAt(p, 5, 2), numberAt(p, 8, 2));
}


[[noreturn]] void noColumn(int i)
{
    throw AppError(QStringLiteral("查询结果中没有第 %1 列。").arg(i + 1));
}

} // namespace

int SqlRowView::type(int i) const
{
    if (i < 0 || i >= count_)
        noColumn(i);
    return sqlite3_column_type(lite_, i);
}

QVariant SqlRowView::value(int i) const
{
    if (pg_)
        return pgVariantOf(i);
    if (!lite_) {
        if (i < 0 || i >= count_)
            noColumn(i);
        return query_->value(i);
    }
    // The value Qt's SQLite driver would have given.
    switch (type(i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(lite_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(lite_, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(lite_, i)), sqlite3_column_bytes(lite_, i));
    default:
        return text(i);
    }
}

bool SqlRowView::isNull(int i) const
{
    if (pg_) {
        int n = 0;
        return pgValue(i, n) == nullptr;
    }
    return lite_ ? type(i) == SQLITE_NULL : value(i).isNull();
}

QString SqlRowView::text(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return {};
        return isTextOid(pgType(i)) ? QString::fromUtf8(p, n) : TextOf(pgVariantOf(i));
    }
    if (!lite_)
        return TextOf(value(i));
    switch (type(i)) {
    case SQLITE_TEXT:
        // Stored as UTF-8: read as such, sparing SQLite a conversion of the value to UTF-16.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lite_, i)), sqlite3_column_bytes(lite_, i));
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(qint64(sqlite3_column_int64(lite_, i)));
    default:
        return TextOf(value(i));
    }
}

QString SqlRowView::text(int i, const QString& likely) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (p && isTextOid(pgType(i))) {
            const QUtf8StringView stored(p, n);
            if (!likely.isNull() && QAnyStringView::equal(stored, likely))
                return likely;
            return stored.toString();
        }
    }
    if (lite_ && type(i) == SQLITE_TEXT) {
        const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(lite_, i));
        const QUtf8StringView stored(utf8, sqlite3_column_bytes(lite_, i));
        if (!likely.isNull() && QAnyStringView::equal(stored, likely))
            return likely;
        return stored.toString();
    }
    QString t = text(i);
    return !t.isNull() && !likely.isNull() && t == likely ? likely : t;
}

QStringView SqlRowView::textIn(int i, QString& buffer) const
{
    const unsigned char* utf8 = nullptr;
    int n = 0;
    if (pg_) {
        const char* p = pgValue(i, n);
        if (p && isTextOid(pgType(i)))
            utf8 = reinterpret_cast<const unsigned char*>(p);
    } else if (lite_ && type(i) == SQLITE_TEXT) {
        utf8 = reinterpret_cast<const unsigned char*>(sqlite3_column_text(lite_, i));
        n = sqlite3_column_bytes(lite_, i);
    }
    if (utf8) {
        bool ascii = true;
        for (int k = 0; k < n && ascii; ++k)
            ascii = utf8[k] < 0x80;
        if (!ascii) {
            buffer = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
            return buffer;
        }
        buffer.resize(n);
        QChar* out = buffer.data();
        for (int k = 0; k < n; ++k)
            out[k] = QChar(utf8[k]);
        return buffer;
    }
    buffer = text(i);
    return buffer.isNull() ? QStringView() : QStringView(buffer);
}

double SqlRowView::number(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return 0.0;
        const Oid t = pgType(i);
        if (isIntegerOid(t) || t == kFloat4Oid || t == kFloat8Oid || t == kNumericOid) {
            double d = 0;
            const auto [end, ec] = std::from_chars(p, p + n, d);
            if (ec == std::errc() && end == p + n)
                return d;
        }
        return NumberOf(pgVariantOf(i));
    }
    if (!lite_)
        return NumberOf(value(i));
    switch (type(i)) {
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(lite_, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(lite_, i);
    case SQLITE_NULL:
        return 0.0;
    default:
        return NumberOf(value(i));
    }
}

qint64 SqlRowView::integer(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return 0;
        if (isIntegerOid(pgType(i))) {
            qint64 v = 0;
            const auto [end, ec] = std::from_chars(p, p + n, v);
            if (ec == std::errc() && end == p + n)
                return v;
        }
        return IntegerOf(pgVariantOf(i));
    }
    if (!lite_)
        return IntegerOf(value(i));
    switch (type(i)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(lite_, i);
    case SQLITE_NULL:
        return 0;
    default:
        return IntegerOf(value(i));
    }
}

QDate SqlRowView::date(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return {};
        if (pgType(i) == kDateOid && n == 10)
            if (const QDate d = plainDate(p, n); d.isValid())
                return d;
        return DateOf(pgVariantOf(i));
    }
    if (lite_ && type(i) == SQLITE_TEXT && sqlite3_column_bytes(lite_, i) >= 10) {
        // 'yyyy-MM-dd', as dates are bound, read straight from the stored bytes; anything else as DateOf reads it.
        const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_column_text(lite_, i));
        const auto digit = [p](int k) { return p[k] >= '0' && p[k] <= '9'; };
        if (digit(0) && digit(1) && digit(2) && digit(3) && (p[4] == '-' || p[4] == '/') && digit(5) && digit(6) &&
            (p[7] == '-' || p[7] == '/') && digit(8) && digit(9)) {
            const auto n = [p](int k, int len) {
                int v = 0;
                for (int j = 0; j < len; ++j)
                    v = v * 10 + (p[k + j] - '0');
                return v;
            };
            return QDate(n(0, 4), n(5, 2), n(8, 2));
        }
    }
    return DateOf(value(i));
}

QDateTime SqlRowView::dateTime(int i) const
{
    if (pg_) {
        int n = 0;
        const char* p = pgValue(i, n);
        if (!p)
            return {};
        // 'yyyy-MM-dd HH:mm:ss', as the server writes a time without fractions or zone.
        if (pgType(i) == kTimestampOid && n == 19 && p[10] == ' ' && digitsAt(p, 11, 2) && p[13] == ':' &&
            digitsAt(p, 14, 2) && p[16] == ':' && digitsAt(p, 17, 2))
            if (const QDate d = plainDate(p, 10); d.isValid() && p[4] == '-')
                if (const QTime t(numberAt(p, 11, 2), numberAt(p, 14, 2), numberAt(p, 17, 2)); t.isValid())
                    return QDateTime(d, t);
        return DateTimeOf(pgVariantOf(i));
    }
    return DateTimeOf(value(i));
}

// ---- Transaction

Transaction::Transaction(Database& db) : db_(db)
{
    db_.begin();
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        db_.rollback();
    } catch (...) {
        // A failed rollback leaves nothing to undo; the connection reports it on next use.
    }
}

void Transaction::commit()
{
    if (done_)
        throw AppError(QStringLiteral("事务已结束。"));
    done_ = true;
    db_.commit();
}

// ---- Bulk writes

namespace {

// Identifiers that go into statement text: letters, digits and underscores only.
void checkIdentifier(const QString& name)
{
    bool ok = !name.isEmpty();
    for (QChar c : name)
        ok = ok && (c.isLetterOrNumber() || c == u'_');
    if (!ok)
        throw AppError(QStringLiteral("无效的表名或列名：%1").arg(name.left(40)));
}

// PostgreSQL folds the ASCII letters of an unquoted identifier, and only those.
QString foldedIdentifier(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    return qstrcmp(v.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(v.constData()) : nullptr;
}

PGconn* pgHandleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    // Qt 6 names the type as the compiler spells it (the struct), older ones by its typedef.
    const bool pg = qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0;
    return pg ? *static_cast<PGconn* const*>(v.constData()) : nullptr;
}

template <typename T>
void appendNumber(QByteArray& out, T value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end - text);
}

void appendDigits(QByteArray& out, int value, int width)
{
    char text[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        text[i] = char('0' + value % 10);
    out.append(text, width);
}

// A text as COPY's text format reads it: UTF-8, with backslash, tab, newline and carriage return escaped
// (a text "\N" so stays a text, never Null). Escaping bytes is safe: no byte of a multi-byte UTF-8
// sequence is an ASCII character.
void appendCopyText(QByteArray& out, QStringView text)
{
    const qsizetype n = text.size();
    const qsizetype at = out.size();
    out.resize(at + 3 * n);  // the most a UTF-16 unit becomes: written in place, then cut to size
    char* q = out.data() + at;
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case u'\\': *q++ = '\\'; *q++ = '\\'; break;
            case u'\t': *q++ = '\\'; *q++ = 't'; break;
            case u'\n': *q++ = '\\'; *q++ = 'n'; break;
            case u'\r': *q++ = '\\'; *q++ = 'r'; break;
            default: *q++ = char(c);
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;  // a lone half of a pair, as QString::toUtf8 writes it
        if (c < 0x800) {
            *q++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *q++ = char(0xE0 | (c >> 12));
            *q++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *q++ = char(0xF0 | (c >> 18));
            *q++ = char(0x80 | ((c >> 12) & 0x3F));
            *q++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *q++ = char(0x80 | (c & 0x3F));
    }
    out.resize(q - out.constData());
}

// Bytes handed to libpq at a time: small enough that the server starts on a save of a thousand rows while
// the client still encodes the rest.
constexpr qsizetype kCopyChunk = 1 << 16;

// Reads what the server still has to say; a COPY still under way ends the loop, never repeats it.
void drainResults(PGconn* c)
{
    while (PGresult* r = PQgetResult(c)) {
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)
            break;
    }
}

} // namespace

QString Database::unchangedSince()
{
    sqlite3* h = settings_.engine == SqlEngine::SQLite ? sqliteHandleOf(handle()) : nullptr;
    if (!h)
        return {};
    const qint64 version = IntegerOf(scalar(QStringLiteral("PRAGMA data_version")));
    return QStringLiteral("%1/%2/%3/%4").arg(name_).arg(generation_).arg(version).arg(sqlite3_total_changes64(h));
}

std::vector<qint64> Database::newIds(const QString& table, const QString& idColumn, qsizetype n)
{
    checkIdentifier(table);
    checkIdentifier(idColumn);
    if (depth_ <= 0)
        throw AppError(QStringLiteral("批量写入须在事务中进行。"));
    std::vector<qint64> ids;
    if (n <= 0)
        return ids;
    ids.reserve(size_t(n));
    if (settings_.engine == SqlEngine::PostgreSQL) {
        // The identity's own sequence: numbers taken are never handed out again, whoever asks next. They
        // come back as their range when no other session took numbers in between, as a list otherwise.
        // The sequence is looked up once (OFFSET 0 keeps the planner from doing it per row).
        const auto r = row(QStringLiteral("SELECT MIN(v), MAX(v), CASE WHEN MAX(v) - MIN(v) + 1 = COUNT(*) THEN NULL "
                                          "ELSE string_agg(CAST(v AS VARCHAR), ',' ORDER BY v) END "
                                          "FROM (SELECT nextval(q.seq) AS v FROM (SELECT CAST(pg_get_serial_sequence(?, ?) AS regclass) AS seq "
                                          "OFFSET 0) q, generate_series(1, ?)) s"),
                           {table, foldedIdentifier(idColumn), qint64(n)});
        if (!r || r->value(0).isNull())
            throw DbError(QStringLiteral("未能取得新记录的编号。"), {}, DbError::Kind::Other);
        if (r->value(2).isNull()) {
            for (qint64 id = IntegerOf(r->value(0)), last = IntegerOf(r->value(1)); id <= last; ++id)
                ids.push_back(id);
        } else {
            const QString list = TextOf(r->value(2));
            for (const QStringView id : QStringView(list).split(u','))
                ids.push_back(id.toLongLong());
        }
        return ids;
    }
    // AUTOINCREMENT never gives a number again, not even a deleted row's: start past the largest given,
    // then record the numbers taken as given (the transaction holds the file's write lock).
    const qint64 last = IntegerOf(scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(%1) FROM %2), 0), "
                                                        "COALESCE((SELECT seq FROM sqlite_sequence WHERE name = ?), 0))")
                                             .arg(idColumn, table),
                                         {table}));
    for (qsizetype i = 1; i <= n; ++i)
        ids.push_back(last + i);
    // Both statements every time, so a writer's statements do not depend on the table's past.
    exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {ids.back(), table});
    exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS "
                        "(SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
         {table, ids.back(), table});
    return ids;
}

void Database::createScratchTable(const QString& name, const QString& columnDefinitions)
{
    checkIdentifier(name);
    if (depth_ <= 0)
        throw AppError(QStringLiteral("批量写入须在事务中进行。"));
    // Dropped by its temporary schema's name, so a table of the database of the same name is never touched.
    if (settings_.engine == SqlEngine::PostgreSQL) {
        exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.%1").arg(name));
        exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2) ON COMMIT DROP").arg(name, columnDefinitions));
    } else {
        exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(name));
        exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(name, columnDefinitions));
        // A rollback takes it away with the rest; a commit drops it first, as PostgreSQL's ON COMMIT DROP.
        if (!scratchTables_.contains(name))
            scratchTables_ << name;
    }
}

void Database::analyzeScratchTable(const QString& name)
{
    checkIdentifier(name);
    if (settings_.engine == SqlEngine::PostgreSQL)
        exec(QStringLiteral("ANALYZE pg_temp.%1").arg(name));
}

BulkInsert::BulkInsert(Database& db, const QString& table, const QStringList& columns)
    : db_(db), columns_(int(columns.size()))
{
    checkIdentifier(table);
    for (const QString& c : columns)
        checkIdentifier(c);
    if (columns.isEmpty())
        throw AppError(QStringLiteral("批量写入没有列。"));
    if (db_.depth_ <= 0)
        throw AppError(QStringLiteral("批量写入须在事务中进行。"));
    db_.checkNoBulkInsert();
    db_.reopenIfLost();
    const QString list = columns.join(QStringLiteral(", "));
    if (db_.settings_.engine == SqlEngine::PostgreSQL) {
        pg_ = pgHandleOf(db_.handle());
        if (!pg_)
            throw DbError(QStringLiteral("数据库连接未打开。"), {}, DbError::Kind::Other);
        statement_ = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, list).toUtf8();
        buffer_.reserve(kCopyChunk + 4096);
    } else {
        sqlite3* h = sqliteHandleOf(db_.handle());
        if (!h)
            throw DbError(QStringLiteral("数据库连接未打开。"), {}, DbError::Kind::Other);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, BoundList(columns.size()));
        const int rc = sqlite3_prepare16_v2(h, sql.constData(), int(sql.size() * sizeof(QChar)), &lite_, nullptr);
        if (rc != SQLITE_OK) {
            const QSqlError e = sqliteError(h, rc);
            sqlite3_finalize(lite_);
            lite_ = nullptr;
            db_.fail(e, sql);
        }
    }
    db_.bulkOpen_ = true;
}

BulkInsert::~BulkInsert()
{
    abandon();
}

void BulkInsert::abandon() noexcept
{
    if (copying_) {
        // The server ends the COPY with an error and the transaction is left for the caller to roll back.
        copying_ = false;
        PQputCopyEnd(pg_, "abandoned");
        drainResults(pg_);
    }
    if (lite_) {
        sqlite3_finalize(lite_);
        lite_ = nullptr;
    }
    if (open_) {
        open_ = false;
        db_.bulkOpen_ = false;
    }
}

void BulkInsert::failPg(const char* context, void* result)
{
    PGresult* r = static_cast<PGresult*>(result);
    QString code, text;
    if (r) {
        code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(pg_)).trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(context);
    const bool lost = PQstatus(pg_) == CONNECTION_BAD || code.startsWith(u"08") || code.startsWith(u"57P");
    if (!lost) {
        if (copying_)
            PQputCopyEnd(pg_, "failed");
        drainResults(pg_);
    }
    copying_ = false;
    abandon();
    if (lost) {
        db_.lost_ = true;
        db_.failLost(code);
    }
    throw DbError::FromDriver(text, code, kindOf(code, text));
}

void BulkInsert::startCopy()
{
    // Results a forward-only read left unread would refuse the COPY; the read that left them is over.
    if (PQtransactionStatus(pg_) == PQTRANS_ACTIVE)
        drainResults(pg_);
    ++db_.statements_;
    db_.noteRoundTrips(2);  // the COPY's start, and its end waiting for the server's answer
    PGresult* r = PQexec(pg_, statement_.constData());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN)
        failPg("COPY", r);
    PQclear(r);
    copying_ = true;
}

void BulkInsert::sendBuffer()
{
    if (buffer_.isEmpty())
        return;
    if (!copying_)
        startCopy();
    if (PQputCopyData(pg_, buffer_.constData(), int(buffer_.size())) != 1)
        failPg("COPY", nullptr);
    buffer_.resize(0);
}

void BulkInsert::encode(const QVariant& value)
{
    // The kinds most rows are made of, without the copy bindable() makes.
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString* text = static_cast<const QString*>(value.constData());
        if (text->isNull()) {
            buffer_.append("\\N", 2);
            return;
        }
        if (text->contains(QChar(0)))
            db_.bindable(value);  // refuses it with the message every write gives
        appendCopyText(buffer_, *text);
        return;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        appendNumber(buffer_, qint64(value.toLongLong()));
        return;
    case QMetaType::Double: {
        const double d = *static_cast<const double*>(value.constData());
        checkStorableNumber(d);
        appendNumber(buffer_, d);
        return;
    }
    default:
        break;
    }
    const QVariant v = db_.bindable(value);
    if (boundAsNull(v)) {
        buffer_.append("\\N", 2);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        appendCopyText(buffer_, *static_cast<const QString*>(v.constData()));
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        appendNumber(buffer_, qint64(v.toLongLong()));
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        appendNumber(buffer_, quint64(v.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest text that reads back as the same double; bindable() refused what no column holds.
        appendNumber(buffer_, v.toDouble());
        return;
    }
    case QMetaType::QDate: {
        const QDate d = *static_cast<const QDate*>(v.constData());
        if (d.year() < 1 || d.year() > 9999) {
            appendCopyText(buffer_, d.toString(Qt::ISODate));
            return;
        }
        appendDigits(buffer_, d.year(), 4);
        buffer_.append('-');
        appendDigits(buffer_, d.month(), 2);
        buffer_.append('-');
        appendDigits(buffer_, d.day(), 2);
        return;
    }
    case QMetaType::QByteArray: {
        // bytea's hex form; its backslash is escaped as any other.
        buffer_.append("\\\\x", 3);
        buffer_.append(static_cast<const QByteArray*>(v.constData())->toHex());
        return;
    }
    default:
        appendCopyText(buffer_, v.toString());
        return;
    }
}

void BulkInsert::addRow(const QVariant* values, qsizetype n)
{
    if (!open_)
        throw AppError(QStringLiteral("批量写入已结束。"));
    if (n != columns_)
        throw AppError(QStringLiteral("批量写入的值数（%1）与列数（%2）不符。").arg(n).arg(columns_));
    if (pg_) {
        const qsizetype rowStart = buffer_.size();
        try {
            for (qsizetype i = 0; i < n; ++i) {
                if (i)
                    buffer_.append('\t');
                encode(values[i]);
            }
        } catch (...) {
            buffer_.resize(rowStart);  // a refused value leaves no half row behind
            throw;
        }
        buffer_.append('\n');
        ++rows_;
        if (buffer_.size() >= kCopyChunk)
            sendBuffer();
        return;
    }
    sqlite3* h = sqlite3_db_handle(lite_);
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant& v = values[i];
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        // The kinds most rows are made of, bound as bindSqlite binds them without the copy bindable() makes;
        // a text needs no copy of its own either, as the row is stepped before the values go.
        switch (v.typeId()) {
        case QMetaType::QString: {
            const QString* text = static_cast<const QString*>(v.constData());
            if (text->isNull()) {
                rc = sqlite3_bind_null(lite_, at);
                break;
            }
            if (text->contains(QChar(0)))
                db_.bindable(v);  // refuses it with the message every write gives
            rc = bindSqliteText(lite_, at, *text, SQLITE_STATIC);
            break;
        }
        case QMetaType::Int:
            rc = sqlite3_bind_int(lite_, at, *static_cast<const int*>(v.constData()));
            break;
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(lite_, at, *static_cast<const qlonglong*>(v.constData()));
            break;
        case QMetaType::Double: {
            const double d = *static_cast<const double*>(v.constData());
            checkStorableNumber(d);
            rc = sqlite3_bind_double(lite_, at, d);
            break;
        }
        default:
            rc = bindSqlite(lite_, at, db_.bindable(v));
        }
        if (rc != SQLITE_OK)
            db_.fail(sqliteError(h, rc), {});
    }
    if (rows_ == 0)
        ++db_.statements_;  // one prepared statement, run in-process: no round trips to count per row
    const int rc = sqlite3_step(lite_);
    if (rc != SQLITE_DONE) {
        const QSqlError e = sqliteError(h, rc);
        sqlite3_reset(lite_);
        db_.fail(e, {});
    }
    sqlite3_reset(lite_);
    ++rows_;
}

qint64 BulkInsert::finish()
{
    if (!open_)
        throw AppError(QStringLiteral("批量写入已结束。"));
    if (pg_) {
        sendBuffer();
        if (copying_) {
            if (PQputCopyEnd(pg_, nullptr) != 1)
                failPg("COPY", nullptr);
            copying_ = false;
            PGresult* r = PQgetResult(pg_);
            if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
                failPg("COPY", r);
            PQclear(r);
            drainResults(pg_);
        }
    }
    abandon();
    return rows_;
}

// ---- lists of texts as one value

QString TextListMatch(const Database& db)
{
    if (db.engine() == SqlEngine::PostgreSQL)
        return QStringLiteral("= ANY(CAST(? AS TEXT[]))");
    return QStringLiteral("IN (SELECT value FROM json_each(?))");
}

QVariant TextListValue(const Database& db, const QStringList& texts)
{
    if (db.engine() != SqlEngine::PostgreSQL)
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    // An array literal, every element quoted, its quotes and backslashes escaped.
    QString out;
    out.reserve(texts.size() * 10 + 2);
    out += u'{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += u',';
        out += u'"';
        for (const QChar c : texts[i]) {
            if (c == u'"' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += u'"';
    }
    out += u'}';
    return out;
}

QString TextListIn(const Database& db, const QStringList& texts, QVariantList& params, qsizetype bound)
{
    if (texts.size() > bound) {
        params << TextListValue(db, texts);
        return TextListMatch(db);
    }
    if (texts.isEmpty()) {
        params << QVariant(QMetaType(QMetaType::QString));
        return QStringLiteral("IN (?)");
    }
    for (const QString& t : texts)
        params << t;
    return QStringLiteral("IN (") + BoundList(texts.size()) + u')';
}

// ---- Large reads on PostgreSQL, straight through the connection's own libpq handle

namespace {

// "?" markers outside quoted text as PostgreSQL's numbered ones, as the driver turns them.
QByteArray numberedMarkers(const QString& sql)
{
    QByteArray utf8 = sql.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    char quote = 0;
    int n = 0;
    for (const char c : std::as_const(utf8)) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$';
            appendNumber(out, ++n);
            continue;
        }
        out += c;
    }
    return out;
}

// One bound value as the text PostgreSQL reads for its parameter; false for a value only the driver binds.
bool pgParamText(const QVariant& v, QByteArray& out, bool& isNull)
{
    isNull = boundAsNull(v);
    if (isNull)
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        out = withoutLoneSurrogates(*static_cast<const QString*>(v.constData())).toUtf8();
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        out.clear();
        appendNumber(out, v.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        out.clear();
        appendNumber(out, v.toULongLong());
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            out = "NaN";
        else if (std::isinf(d))
            out = d > 0 ? "Infinity" : "-Infinity";
        else
            out = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QDate:
        out = v.toDate().toString(Qt::ISODate).toLatin1();
        return true;
    default:
        return false;
    }
}

} // namespace

bool Database::runPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn,
                           bool rowByRow, bool repeatable, int* affected)
{
    checkNoBulkInsert();
    reopenIfLost();
    bool handedOver = false;
    try {
        return execPostgres(sql, params, fn, rowByRow, affected, handedOver);
    } catch (const DbError& e) {
        if (!noteLostConnection(e))
            throw;
        // As run(): a read outside a transaction is repeated once on a new connection, unless the
        // callback already had rows of it; a write never is.
        if (depth_ > 0 || handedOver || !repeatable)
            failLost(e.nativeCode());
    }
    reopenIfLost();
    return execPostgres(sql, params, fn, rowByRow, affected, handedOver);
}

bool Database::forEachPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRow&)>& fn)
{
    if (!valuesOnServer(params))
        return false;
    QSharedPointer<const QStringList> names;
    return runPostgres(
        sql, params,
        [&](const SqlRowView& r) {
            if (!names) {
                QStringList list;
                list.reserve(r.count());
                for (int i = 0; i < r.count(); ++i)
                    list << QString::fromUtf8(PQfname(r.pg_, i)).toLower();
                names = QSharedPointer<const QStringList>::create(std::move(list));
            }
            std::vector<QVariant> values;
            values.reserve(size_t(r.count()));
            for (int i = 0; i < r.count(); ++i)
                values.push_back(r.pgVariantOf(i));
            fn(SqlRow(names, std::move(values)));
        },
        true, isRead(sql));
}

bool Database::execPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn,
                            bool rowByRow, int* affected, bool& handedOver)
{
    std::vector<QByteArray> texts(size_t(params.size()));
    std::vector<const char*> values(size_t(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i) {
        bool isNull = false;
        if (!pgParamText(bindable(params[i]), texts[size_t(i)], isNull))
            return false;
        values[size_t(i)] = isNull ? nullptr : texts[size_t(i)].constData();
    }
    PGconn* pg = pgHandleOf(handle());
    if (!pg)
        return false;
    const QByteArray text = numberedMarkers(sql);
    // Results a forward-only read left unread would refuse the statement; the read that left them is over.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        drainResults(pg);
    ++statements_;
    noteRoundTrips(1);  // one message out, the rows back as they come
    traceStatement(sql, params);

    QString code, message;
    const auto failWith = [&](PGresult* r) {
        if (r) {
            code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
            message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        if (PQstatus(pg) == CONNECTION_BAD && code.isEmpty())
            code = QStringLiteral("08006");
    };
    if (!PQsendQueryParams(pg, text.constData(), int(params.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
        failWith(nullptr);
        drainResults(pg);
        throw DbError::FromDriver(message, code, kindOf(code, message));
    }
    if (rowByRow)
        PQsetSingleRowMode(pg);
    // Whatever ends the read (the callback throwing too), the connection is left with nothing pending.
    struct Pending {
        Database& db;
        PgRowReader reader;
        PgRowReader* outer;
        PGresult* row = nullptr;
        PGresult* whole = nullptr;
        ~Pending()
        {
            db.rowReader_ = outer;
            PQclear(row);
            PQclear(whole);
            reader.takeRest();
        }
    } pending{*this, {pg, {}}, rowReader_};
    // A statement the callback runs finds the connection taken by this read: it takes in the rest first.
    rowReader_ = &pending.reader;
    SqlRowView view;
    for (;;) {
        PQclear(std::exchange(pending.row, nullptr));
        PGresult* r = pending.reader.next();
        if (!r)
            break;
        pending.row = r;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            view.pg_ = r;
            view.pgRow_ = 0;
            view.count_ = PQnfields(r);
            handedOver = true;
            if (fn)
                fn(view);
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            if (affected)
                *affected = std::atoi(PQcmdTuples(r));
            if (status == PGRES_TUPLES_OK && !rowByRow) {
                PQclear(pending.whole);
                pending.whole = std::exchange(pending.row, nullptr);
            }
        } else {
            failWith(r);
            throw DbError::FromDriver(message, code, kindOf(code, message));
        }
    }
    rowReader_ = pending.outer;
    // All rows are in: the callback is free to run statements of its own.
    if (pending.whole && fn) {
        view.pg_ = pending.whole;
        view.count_ = PQnfields(pending.whole);
        const int n = PQntuples(pending.whole);
        for (int i = 0; i < n; ++i) {
            view.pgRow_ = i;
            handedOver = true;
            fn(view);
        }
    }
    return true;
}

const char* SqlRowView::pgValue(int i, int& length) const
{
    if (i < 0 || i >= count_)
        noColumn(i);
    if (PQgetisnull(pg_, pgRow_, i)) {
        length = 0;
        return nullptr;
    }
    length = PQgetlength(pg_, pgRow_, i);
    return PQgetvalue(pg_, pgRow_, i);
}

unsigned SqlRowView::pgType(int i) const
{
    return PQftype(pg_, i);
}

namespace {

// The value Qt's PostgreSQL driver gives for a column's text.
QVariant pgVariant(Oid type, const char* p, int n)
{
    const QMetaType meta = metaTypeOfOid(type);
    if (!p)
        return QVariant(meta);
    switch (type) {
    case kBoolOid:
        return QVariant(p[0] == 't');
    case kInt8Oid: {
        const QByteArray digits = QByteArray::fromRawData(p, n);
        return p[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
    }
    case kInt2Oid:
    case kInt4Oid:
    case kOidOid:
        return QVariant(QByteArray::fromRawData(p, n).toInt());
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: {
        double d = 0;
        const auto [end, ec] = std::from_chars(p, p + n, d);
        if (ec != std::errc() || end != p + n)
            return QVariant();
        return QVariant(d);
    }
    case kDateOid:
        return QVariant(QDate::fromString(QString::fromLatin1(p, n), Qt::ISODate));
    case kTimeOid:
    case kTimeTzOid:
        return QVariant(QTime::fromString(QString::fromLatin1(p, n), Qt::ISODate));
    case kTimestampOid:
    case kTimestampTzOid:
        return QVariant(QDateTime::fromString(QString::fromLatin1(p, n), Qt::ISODate).toLocalTime());
    case kByteaOid: {
        size_t length = 0;
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &length);
        const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
        PQfreemem(data);
        return QVariant(bytes);
    }
    default:
        return QVariant(QString::fromUtf8(p, n));
    }
}

} // namespace

QVariant SqlRowView::pgVariantOf(int i) const
{
    int n = 0;
    const char* p = pgValue(i, n);
    return pgVariant(pgType(i), p, n);
}
