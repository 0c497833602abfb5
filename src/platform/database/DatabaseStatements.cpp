// Statements with bound values: run, read, traced and counted.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

#include "platform/StatementTrace.h"

#include <QSqlError>
#include <QSqlRecord>

using namespace dbinternal;

namespace {

// Held per thread, so a trace set on one thread is not called for statements run on another.
thread_local StatementTrace statementTrace;

} // namespace

namespace dbinternal {

void traceStatement(const QString& sql, const SqlParams& params)
{
    if (statementTrace)
        statementTrace(sql, params);
}

bool tracingStatements()
{
    return bool(statementTrace);
}

// Judged by the opening letters alone, after trimming and in either case: "  select 1" is a read,
// "INSERT ... RETURNING id" is not. run() relies on the answer to decide whether a statement may
// be repeated.
bool isRead(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    return t.startsWith(u"SELECT", Qt::CaseInsensitive) || t.startsWith(u"WITH", Qt::CaseInsensitive) ||
           t.startsWith(u"PRAGMA", Qt::CaseInsensitive);
}

} // namespace dbinternal

StatementTrace SetStatementTrace(StatementTrace trace)
{
    // After the swap the parameter holds the previous trace; returning it lets the caller put it
    // back later.
    std::swap(statementTrace, trace);
    return trace;
}

StatementTrace ThisThreadStatementTrace()
{
    return statementTrace;
}

void Database::execPrepared(QSqlQuery& q, const QString& sql, const SqlParams& params)
{
    // The guard comes before the statement is counted, traced or sent. The trace gets the caller's
    // own values, not the converted ones bound below.
    checkGuardedWrite(sql);
    ++statements_;
    noteRoundTrips(1);
    traceStatement(sql, params);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params[i]));
    if (!q.exec())
        fail(q.lastError(), sql);
}

// Readies the connection for another statement, and the order matters: rows of an unfinished read
// are taken in first, an open bulk write then refuses, and last the savepoints still owed are
// sent, so that the next statement runs inside them.
void Database::checkNoBulkInsert()
{
    if (rowReader_)
        rowReader_->takeRest();
    if (bulkOpen_)
        throw AppError(QStringLiteral("批量写入尚未结束，不能执行其他数据库操作。"));
    sendPendingSavepoints();
}

void Database::sendPendingSavepoints()
{
    if (!heldWrites_.empty()) {
        sendHeld({});
        return;
    }
    if (pendingSavepoints_.isEmpty())
        return;
    // Taken first: runPlain comes back here.
    const QStringList savepoints = std::exchange(pendingSavepoints_, {});
    // Oldest first, since they nest: two inner begins leave sp1, then sp2. With the list already
    // emptied, the nested call made through runPlain returns at once instead of recursing.
    for (const QString& s : savepoints)
        runPlain(s);
}

QSqlQuery Database::run(const QString& sql, const SqlParams& params)
{
    checkNoBulkInsert();
    reopenIfLost();
    try {
        return runOnce(sql, params);
    } catch (const DbError& e) {
        // Only a lost connection gets past this test; any other failure reaches the caller as it
        // was thrown. Inside a transaction even a read is not repeated, because the earlier
        // statements went with the old connection.
        if (!noteLostConnection(e))
            throw;
        // A read outside a transaction is repeated once on a new connection; a write never is.
        if (depth_ > 0 || !isRead(sql))
            failLost(e.nativeCode(), isRead(sql));
    }
    reopenIfLost();
    try {
        return runOnce(sql, params);
    } catch (const DbError& e) {
        // Lost again (a server still restarting): the read failed, nothing was being saved.
        if (e.kind() == DbError::Kind::ConnectionLost || noteLostConnection(e))
            failLost(e.nativeCode(), true);
        throw;
    }
}

QSqlQuery Database::runOnce(const QString& sql, const SqlParams& params)
{
    // Without values the text runs as it is: PostgreSQL cannot PREPARE statements other than queries and DML.
    if (params.isEmpty()) {
        checkGuardedWrite(sql);
        ++statements_;
        noteRoundTrips(1);
        traceStatement(sql, params);
        QSqlQuery q(handle());
        // Has to be set before exec to take effect; the rows can then only be read once, in order.
        q.setForwardOnly(true);
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        return q;
    }
    QSqlQuery q = prepareQuery(sql);
    execPrepared(q, sql, params);
    return q;
}

// Unlike run(), this neither reopens a lost connection nor repeats anything, and the statement is
// not traced or added to statements_. Callers that may meet a lost connection call reopenIfLost()
// first, as execBatch and begin do.
void Database::runPlain(const QString& sql)
{
    checkNoBulkInsert();
    noteRoundTrips(1);
    QSqlQuery q(handle());
    if (q.exec(sql))
        return;
    // The error fail() throws is caught on the spot, to tell a lost connection from a statement
    // the server refused.
    try {
        fail(q.lastError(), sql);
    } catch (const DbError& e) {
        if (noteLostConnection(e))
            failLost(e.nativeCode(), false);
        throw;
    }
}

std::vector<SqlRow> Database::rows(const QString& sql, const SqlParams& params)
{
    std::vector<SqlRow> out;
    const auto keep = [&](const SqlRow& r) { out.push_back(r); };
    // Rows that are all kept come in one exchange.
    if (forEachPostgres(sql, params, keep, false))
        return out;
    forEach(sql, params, keep);
    return out;
}

std::optional<SqlRow> Database::row(const QString& sql, const SqlParams& params)
{
    std::optional<SqlRow> first;
    // The query is not limited to one row: the callback runs for later rows too and ignores them.
    // Add LIMIT to the text where many rows could match.
    if (forEachPostgres(sql, params, [&](const SqlRow& r) {
            if (!first)
                first = r;
        }, false))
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
        // Kept apart from the value because the first row may hold NULL: for rows NULL, 7 the
        // result is NULL, and testing `first` instead would let the 7 replace it.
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
    if (forEachPostgres(sql, params, fn, true))
        return;
    QSqlQuery q = run(sql, params);
    const auto names = namesOf(q.record());
    while (q.next())
        fn(rowOf(q, names));
    // next() returns false both at the end and on a failure, so without this check a read broken
    // off halfway would pass for a complete one.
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
    // One view serves the whole scan and reads through the query's current row. A callback must
    // take the values it needs before returning, since a kept view would show a later row.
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

// The column name goes into the text as it stands, so `sql` must end where a RETURNING clause can
// follow, without a semicolon. With several rows inserted, the first id is returned; with none, as
// after ON CONFLICT DO NOTHING, it throws rather than return 0.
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

// Stops at the first failure. No transaction is opened here, so statements already run stay in
// effect unless the caller has one open.
void Database::execBatch(const QStringList& statements)
{
    reopenIfLost();
    for (const QString& s : statements)
        runPlain(s);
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
    // A prepared query belongs to the connection it was prepared on. The check follows
    // reopenIfLost(), which may have just changed the generation.
    if (generation_ != db_->generation()) {
        query_ = db_->prepareQuery(sql_);
        generation_ = db_->generation();
    }
    try {
        db_->execPrepared(query_, sql_, params);
    } catch (const DbError& e) {
        // Nothing is repeated here, not even a read; the next call prepares the statement anew
        // once the connection is reopened.
        if (db_->noteLostConnection(e))
            db_->failLost(e.nativeCode(), isRead(sql_));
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
    // Taken after run(), which may have replaced query_, and shared by all the rows.
    const auto names = namesOf(query_.record());
    while (query_.next())
        out.push_back(rowOf(query_, names));
    return out;
}
