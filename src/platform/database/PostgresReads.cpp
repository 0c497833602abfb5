// Large reads on PostgreSQL, straight through the connection's own libpq handle.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

#include <QSqlError>
#include <QSqlRecord>

#include <QElapsedTimer>

#include <atomic>
#include <charconv>
#include <thread>

using namespace dbinternal;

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

// Rows a read in batches asks for at a time: few enough to hold, many enough that a result's allocation
// and an exchange with the server are spread over thousands of rows.
constexpr char kBatchRows[] = "10000";
constexpr int kBatchRowCount = 10000;
// Rows handed over between looks at the socket while the next batch comes.
constexpr int kDrainRows = 500;

// Queries a cursor can run: a SELECT, or a WITH that changes nothing (a cursor takes no UPDATE).
bool readsInBatches(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    if (t.startsWith(u"SELECT", Qt::CaseInsensitive))
        return true;
    if (!t.startsWith(u"WITH", Qt::CaseInsensitive))
        return false;
    for (const char16_t* word : {u"UPDATE ", u"INSERT ", u"DELETE "})
        if (t.contains(QStringView(word), Qt::CaseInsensitive))
            return false;
    return true;
}

// The failure of a result (or of the connection when there is none), as the driver words it; the result
// is cleared.
DbError failureOf(PGconn* pg, PGresult* r)
{
    QString code, message;
    if (r) {
        code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    if (PQstatus(pg) == CONNECTION_BAD && code.isEmpty())
        code = QStringLiteral("08006");
    return DbError::FromDriver(message, code, kindOf(code, message));
}

// A statement without values into a pipeline.
bool sendPlain(PGconn* pg, const QByteArray& sql)
{
    return PQsendQueryParams(pg, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
}

// Every result of a pipeline up to its sync, whatever failed, each handed to take (which owns it) with the
// index of the statement it is of: one NULL ends each statement's results, two in a row mean the connection
// has nothing more to give. Whether the sync came.
template <typename Take>
bool readToSync(PGconn* pg, Take&& take)
{
    size_t at = 0;
    bool ended = false;
    for (;;) {
        PGresult* r = PQgetResult(pg);
        if (!r) {
            if (ended || PQstatus(pg) == CONNECTION_BAD)
                return false;
            ended = true;
            ++at;
            continue;
        }
        ended = false;
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            return true;
        }
        take(r, at);
    }
}

// False when libpq would not leave pipeline mode.
bool leavePipeline(PGconn* pg)
{
    return PQpipelineStatus(pg) == PQ_PIPELINE_OFF || PQexitPipelineMode(pg) == 1;
}

std::atomic<quint64> cursorsDeclared{0};

} // namespace

// ---- Reads in batches

PGresult* Database::PgRowReader::exchange(const char* sql, const std::vector<const char*>& values)
{
    db->noteRoundTrips(1);
    PGresult* r = PQexecParams(pg, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (r && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK))
        return r;
    const DbError failure = failureOf(pg, r);
    abandon();
    throw failure;
}

void Database::PgRowReader::declare(const QByteArray& query, const std::vector<const char*>& values)
{
    cursor = "hr_read_" + QByteArray::number(++cursorsDeclared);
    // Outside a transaction the cursor needs one; nothing else runs in it, so its end changes nothing.
    ownTransaction = PQtransactionStatus(pg) == PQTRANS_IDLE;
    const QList<QByteArray> closing = std::exchange(db->cursorsToClose_, {});
    const QByteArray first = "FETCH " + QByteArray(kBatchRows) + " FROM " + cursor;
    // The closing of cursors earlier reads left, the transaction, the cursor and its first batch go out
    // together and come back in one exchange.
    db->noteRoundTrips(1);
    bool sent = PQenterPipelineMode(pg) == 1;
    open = true;
    const auto send = [&](const QByteArray& sql, const std::vector<const char*>& bound) {
        sent = sent && PQsendQueryParams(pg, sql.constData(), int(bound.size()), nullptr, bound.data(), nullptr,
                                         nullptr, 0) == 1;
    };
    if (ownTransaction)
        send("BEGIN", {});
    else
        for (const QByteArray& name : closing)
            send("CLOSE " + name, {});
    send("DECLARE " + cursor + " NO SCROLL CURSOR FOR " + query, values);
    send(first, {});
    sent = sent && PQpipelineSync(pg) == 1;

    PGresult* failed = nullptr;
    PGresult* batch = nullptr;
    bool failedToSend = !sent;
    if (sent) {
        readToSync(pg, [&](PGresult* r, size_t) {
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_TUPLES_OK && !failed) {
                PQclear(batch);
                batch = r;
            } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failed) {
                failed = r;
            } else {
                PQclear(r);
            }
        });
    }
    if (!leavePipeline(pg))
        failedToSend = true;
    if (failed || failedToSend || !batch) {
        PQclear(batch);
        const DbError failure = failureOf(pg, failed);
        abandon();
        throw failure;
    }
    taken.push_back(batch);
    // A short batch is the whole result: the connection is free again before its rows are handed over.
    if (PQntuples(batch) < kBatchRowCount)
        close();
    else
        sendNext();
}

PGresult* Database::PgRowReader::fetch(const char* count)
{
    PGresult* r = exchange(("FETCH " + QByteArray(count) + " FROM " + cursor).constData());
    // A short batch is the last: the connection is free again before its rows are handed over.
    if (qstrcmp(count, kBatchRows) != 0 || PQntuples(r) < kBatchRowCount)
        close();
    return r;
}

void Database::PgRowReader::sendNext()
{
    db->noteRoundTrips(1);
    // A send that fails leaves nothing under way: the next batch is then asked for plainly, and its
    // failure reported as any other.
    ahead = PQsendQueryParams(pg, ("FETCH " + QByteArray(kBatchRows) + " FROM " + cursor).constData(), 0, nullptr,
                              nullptr, nullptr, nullptr, 0) == 1;
}

PGresult* Database::PgRowReader::collect(bool more)
{
    ahead = false;
    PGresult* batch = nullptr;
    PGresult* failed = nullptr;
    while (PGresult* r = PQgetResult(pg)) {
        if (PQresultStatus(r) == PGRES_TUPLES_OK && !batch && !failed)
            batch = r;
        else if (PQresultStatus(r) != PGRES_TUPLES_OK && !failed)
            failed = r;
        else
            PQclear(r);
    }
    if (failed || !batch) {
        PQclear(batch);
        const DbError failure = failureOf(pg, failed);
        abandon();
        throw failure;
    }
    if (PQntuples(batch) < kBatchRowCount)
        close();
    else if (more)
        sendNext();
    return batch;
}

void Database::PgRowReader::close()
{
    open = false;
    if (ownTransaction)
        PQclear(exchange("COMMIT"));
    else
        db->cursorsToClose_.push_back(cursor);
}

PGresult* Database::PgRowReader::next()
{
    if (!taken.empty()) {
        PGresult* r = taken.front();
        taken.pop_front();
        return r;
    }
    if (!cursor.isEmpty()) {
        if (ahead)
            return collect(true);
        return open ? fetch(kBatchRows) : nullptr;
    }
    if (allTaken)
        return nullptr;
    PGresult* r = PQgetResult(pg);
    // The statement's answer is in whole: the connection is free for what the callback runs (a statement,
    // a new connection after a loss) and nothing of it is read again when the read ends.
    if (!r)
        allTaken = true;
    return r;
}

void Database::PgRowReader::takeRest()
{
    if (!cursor.isEmpty()) {
        if (ahead)
            taken.push_back(collect(false));
        if (open)
            taken.push_back(fetch("ALL"));
        return;
    }
    if (allTaken)
        return;
    while (PGresult* r = PQgetResult(pg))
        taken.push_back(r);
    allTaken = true;
}

void Database::PgRowReader::abandon() noexcept
{
    if (cursor.isEmpty()) {
        takeRest();
        return;
    }
    if (!open)
        return;
    open = false;
    if (ahead) {
        ahead = false;
        drainResults(pg);
    }
    if (PQpipelineStatus(pg) != PQ_PIPELINE_OFF) {
        // Every answer of the exchange read, up to a sync of its own (the server sends none before one),
        // so that no statement's answer is still to come when the connection leaves pipeline mode.
        if (PQpipelineSync(pg) == 1)
            while (readToSync(pg, [](PGresult* r, size_t) { PQclear(r); }) && PQexitPipelineMode(pg) != 1) {
            }
        PQexitPipelineMode(pg);
    }
    // A failed statement has already ended a transaction of the caller's; its rollback closes the cursor.
    if (ownTransaction) {
        if (PQtransactionStatus(pg) != PQTRANS_IDLE)
            PQclear(PQexec(pg, "ROLLBACK"));
    } else if (PQtransactionStatus(pg) == PQTRANS_INTRANS)
        db->cursorsToClose_.push_back(cursor);
}

bool Database::runPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn,
                           bool inBatches, bool repeatable, int* affected)
{
    checkNoBulkInsert();
    reopenIfLost();
    bool handedOver = false;
    try {
        return execPostgres(sql, params, fn, inBatches, affected, handedOver);
    } catch (const DbError& e) {
        if (!noteLostConnection(e))
            throw;
        // As run(): a read outside a transaction is repeated once on a new connection, unless the
        // callback already had rows of it; a write never is.
        if (depth_ > 0 || handedOver || !repeatable)
            failLost(e.nativeCode(), repeatable);
    }
    reopenIfLost();
    try {
        return execPostgres(sql, params, fn, inBatches, affected, handedOver);
    } catch (const DbError& e) {
        // Lost again (a server still restarting): the read failed, nothing was being saved.
        if (e.kind() == DbError::Kind::ConnectionLost || noteLostConnection(e))
            failLost(e.nativeCode(), true);
        throw;
    }
}

void Database::scanWhole(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn)
{
    if (engine() == SqlEngine::PostgreSQL && runPostgres(sql, params, fn, false, isRead(sql)))
        return;
    scan(sql, params, fn);
}

bool Database::forEachPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRow&)>& fn,
                               bool inBatches)
{
    // Without values too: the driver's forward-only query would lose its rows to a statement the callback
    // runs, once that statement has run.
    if (settings_.engine != SqlEngine::PostgreSQL)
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
        inBatches, isRead(sql));
}

bool Database::execPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn,
                            bool inBatches, int* affected, bool& handedOver)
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
    checkGuardedWrite(sql);
    const QByteArray text = numberedMarkers(sql);
    // Results a forward-only read left unread would refuse the statement; the read that left them is over.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        drainResults(pg);
    ++statements_;
    traceStatement(sql, params);

    // Whatever ends the read (the callback throwing too), the connection is left with nothing pending.
    struct Pending {
        Database& db;
        PgRowReader reader;
        PgRowReader* outer;
        PGresult* result = nullptr;
        PGresult* whole = nullptr;
        ~Pending()
        {
            db.rowReader_ = outer;
            PQclear(result);
            PQclear(whole);
            reader.abandon();
        }
    } pending{*this, PgRowReader(this, pg), rowReader_};
    SqlRowView view;
    const auto handOver = [&](PGresult* r) {
        view.pg_ = r;
        view.count_ = PQnfields(r);
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i) {
            view.pgRow_ = i;
            handedOver = true;
            fn(view);
            // While the rows of one batch are handed over the server sends the next: what has come is
            // taken off the socket now and then, so that a batch larger than the socket's buffers does
            // not hold the server up until the program asks for it.
            if (i % kDrainRows == kDrainRows - 1 && pending.reader.ahead)
                PQconsumeInput(pg);
        }
    };

    if (inBatches && readsInBatches(sql)) {
        pending.reader.declare(text, values);
        // A statement the callback runs finds the connection taken by this read: it takes in the rest first.
        rowReader_ = &pending.reader;
        for (;;) {
            PQclear(std::exchange(pending.result, nullptr));
            pending.result = pending.reader.next();
            if (!pending.result)
                break;
            if (fn)
                handOver(pending.result);
        }
        return true;
    }

    noteRoundTrips(1);  // one message out, all the rows back
    if (!PQsendQueryParams(pg, text.constData(), int(params.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
        const DbError failure = failureOf(pg, nullptr);
        pending.reader.allTaken = true;
        drainResults(pg);
        throw failure;
    }
    for (;;) {
        PQclear(std::exchange(pending.result, nullptr));
        PGresult* r = pending.reader.next();
        if (!r)
            break;
        pending.result = r;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            if (affected)
                *affected = std::atoi(PQcmdTuples(r));
            if (status == PGRES_TUPLES_OK) {
                PQclear(pending.whole);
                pending.whole = std::exchange(pending.result, nullptr);
            }
        } else {
            pending.result = nullptr;
            throw failureOf(pg, r);
        }
    }
    // All rows are in: the callback is free to run statements of its own.
    if (pending.whole && fn)
        handOver(pending.whole);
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

QVariant SqlRowView::pgVariantOf(int i) const
{
    int n = 0;
    const char* p = pgValue(i, n);
    return pgVariant(pgType(i), p, n);
}

namespace {

void scanOneByOne(Database& db, const std::vector<SqlRead>& reads,
                  const std::function<void(size_t read)>& readDone = {})
{
    for (size_t i = 0; i < reads.size(); ++i) {
        db.scan(reads[i].sql, reads[i].params, reads[i].fn ? reads[i].fn : [](const SqlRowView&) {});
        if (readDone)
            readDone(i);
    }
}

// Each read's values as PostgreSQL reads them.
struct ReadValues {
    std::vector<std::vector<QByteArray>> texts;
    std::vector<std::vector<const char*>> values;
};

// false when a value is of a kind only the driver binds: the reads then go one by one.
bool pgValuesOf(const Database& db, const std::vector<SqlRead>& reads, ReadValues& out)
{
    out.texts.resize(reads.size());
    out.values.resize(reads.size());
    for (size_t i = 0; i < reads.size(); ++i) {
        std::vector<QByteArray>& texts = out.texts[i];
        std::vector<const char*>& values = out.values[i];
        texts.resize(size_t(reads[i].params.size()));
        values.resize(size_t(reads[i].params.size()));
        for (qsizetype k = 0; k < reads[i].params.size(); ++k) {
            bool isNull = false;
            if (!pgParamText(db.bindable(reads[i].params[k]), texts[size_t(k)], isNull))
                return false;
            values[size_t(k)] = isNull ? nullptr : texts[size_t(k)].constData();
        }
    }
    return true;
}

// The statements of one exchange in pipeline mode, in the order their results come back; once one fails
// to go out, nothing more is sent.
class Pipeline {
public:
    enum class Kind { Plain, Preparation, Run };
    struct Step {
        Kind kind = Kind::Plain;
        size_t item = 0;  // the read or write run
        QString sql;      // a preparation's text and name, kept once it succeeds
        QByteArray name;
    };

    explicit Pipeline(PGconn* pg) : pg_(pg), ok_(PQenterPipelineMode(pg) == 1) {}

    const Step* step(size_t at) const { return at < steps_.size() ? &steps_[at] : nullptr; }
    size_t size() const { return steps_.size(); }

    void plain(const QByteArray& sql)
    {
        ok_ = ok_ && sendPlain(pg_, sql);
        steps_.push_back({});
    }
    // Each result flushed as soon as it is complete: the server otherwise holds the tail of its output
    // until the sync, so that a read would wait on the ones after it.
    void runFlushed(const QByteArray& text, const std::vector<const char*>& values, size_t item)
    {
        ok_ = ok_ &&
              PQsendQueryParams(pg_, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr,
                                0) == 1 &&
              PQsendFlushRequest(pg_) == 1;
        steps_.push_back({Kind::Run, item, {}, {}});
    }
    // Run under the name `sql` has on this connection, prepared first (as text(sql)) when it is new here,
    // so that the server plans it once per connection.
    void runPrepared(const QHash<QString, QByteArray>& prepared, const char* prefix, const QString& sql,
                     QByteArray (*text)(const QString&), const std::vector<const char*>& values, size_t item)
    {
        QByteArray name = prepared.value(sql);
        if (name.isEmpty()) {
            static std::atomic<quint64> preparedCount{0};
            name = prefix + QByteArray::number(++preparedCount);
            ok_ = ok_ && PQsendPrepare(pg_, name.constData(), text(sql).constData(), 0, nullptr) == 1;
            steps_.push_back({Kind::Preparation, item, sql, name});
        }
        ok_ = ok_ &&
              PQsendQueryPrepared(pg_, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0) == 1;
        steps_.push_back({Kind::Run, item, {}, {}});
    }
    bool sync()
    {
        ok_ = ok_ && PQpipelineSync(pg_) == 1;
        return ok_;
    }

private:
    PGconn* pg_;
    bool ok_;
    std::vector<Step> steps_;
};

} // namespace

PGconn* Database::pipelineConnection()
{
    if (rowReader_)
        rowReader_->takeRest();
    if (bulkOpen_)
        throw AppError(QStringLiteral("批量写入尚未结束，不能执行其他数据库操作。"));
    reopenIfLost();
    return pgHandleOf(handle());
}

void Database::readyForPipeline(PGconn* pg)
{
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        drainResults(pg);
    // Statements prepared on an earlier connection went with it.
    if (preparedGeneration_ != generation_) {
        preparedReads_.clear();
        preparedGeneration_ = generation_;
    }
}

PGconn* Database::connectionForReads()
{
    PGconn* pg = pipelineConnection();
    if (!pg)
        return nullptr;
    if (!heldWrites_.empty())
        sendHeld({});
    readyForPipeline(pg);
    return pg;
}

QList<QByteArray> Database::takeLeadingStatements()
{
    QList<QByteArray> out;
    for (const QString& s : std::exchange(pendingSavepoints_, {}))
        out << s.toUtf8();
    if (depth_ > 0)
        for (const QByteArray& name : std::exchange(cursorsToClose_, {}))
            out << "CLOSE " + name;
    return out;
}

void Database::failExchange(PGconn* pg, PGresult* failed, bool reading)
{
    const DbError failure = failureOf(pg, failed);
    if (noteLostConnection(failure))
        failLost(failure.nativeCode(), reading);
    throw failure;
}

void Database::scanTogether(const std::vector<SqlRead>& reads)
{
    if (settings_.engine != SqlEngine::PostgreSQL) {
        scanOneByOne(*this, reads);
        return;
    }
    ReadValues bound;
    if (!pgValuesOf(*this, reads, bound)) {
        scanOneByOne(*this, reads);
        return;
    }
    PGconn* pg = connectionForReads();
    if (!pg) {
        scanOneByOne(*this, reads);
        return;
    }
    const QList<QByteArray> leading = takeLeadingStatements();

    // What goes out, in order: the savepoints, the closing of cursors earlier reads left, and each read
    // (prepared first when its text is new here).
    noteRoundTrips(1);
    Pipeline pipeline(pg);
    for (const QByteArray& s : leading)
        pipeline.plain(s);
    for (size_t i = 0; i < reads.size(); ++i) {
        ++statements_;
        traceStatement(reads[i].sql, reads[i].params);
        pipeline.runPrepared(preparedReads_, "hr_read_prepared_", reads[i].sql, numberedMarkers, bound.values[i], i);
    }
    bool ok = pipeline.sync();

    // A read's rows: in one result, or one result a row when the connection is in single-row mode.
    std::vector<std::vector<PGresult*>> rowsOf(reads.size());
    std::vector<char> done(reads.size(), 0);
    PGresult* failed = nullptr;
    if (ok) {
        readToSync(pg, [&](PGresult* r, size_t at) {
            const ExecStatusType status = PQresultStatus(r);
            const Pipeline::Step* s = pipeline.step(at);
            const Pipeline::Kind kind = s ? s->kind : Pipeline::Kind::Plain;
            if ((status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) && kind == Pipeline::Kind::Preparation) {
                preparedReads_.insert(s->sql, s->name);
                PQclear(r);
            } else if ((status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) && kind == Pipeline::Kind::Run &&
                       !failed) {
                rowsOf[s->item].push_back(r);
                done[s->item] = status == PGRES_TUPLES_OK;
            } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE &&
                       status != PGRES_PIPELINE_ABORTED && !failed) {
                failed = r;
            } else {
                PQclear(r);
            }
        });
    }
    if (!leavePipeline(pg))
        ok = false;
    const auto clearAll = [&] {
        for (std::vector<PGresult*>& results : rowsOf)
            for (PGresult*& r : results)
                PQclear(std::exchange(r, nullptr));
    };
    if (failed || !ok) {
        clearAll();
        failExchange(pg, failed, true);
    }
    for (const char d : done) {
        if (!d) {
            clearAll();
            throw failureOf(pg, nullptr);
        }
    }
    // All rows are in: each read's callback is free to run statements of its own.
    try {
        SqlRowView view;
        for (size_t i = 0; i < reads.size(); ++i) {
            for (PGresult* r : rowsOf[i]) {
                view.pg_ = r;
                view.count_ = PQnfields(r);
                const int n = PQntuples(r);
                for (int k = 0; k < n && reads[i].fn; ++k) {
                    view.pgRow_ = k;
                    reads[i].fn(view);
                }
            }
        }
    } catch (...) {
        clearAll();
        throw;
    }
    clearAll();
}

void Database::scanInTurn(const std::vector<SqlRead>& reads, const std::function<void(size_t read)>& readDone)
{
    if (settings_.engine != SqlEngine::PostgreSQL) {
        scanOneByOne(*this, reads, readDone);
        return;
    }
    ReadValues bound;
    if (!pgValuesOf(*this, reads, bound)) {
        scanOneByOne(*this, reads, readDone);
        return;
    }
    PGconn* pg = connectionForReads();
    if (!pg) {
        scanOneByOne(*this, reads, readDone);
        return;
    }
    const QList<QByteArray> leading = takeLeadingStatements();

    // What goes out, in order: the savepoints, the closing of cursors earlier reads left, then the reads.
    noteRoundTrips(1);
    Pipeline pipeline(pg);
    // A statement of nothing first: libpq applies the single-row mode the driver's last read may have left
    // on the connection to the first statement of a pipeline, which would then come a row a result.
    pipeline.plain("");
    for (const QByteArray& s : leading)
        pipeline.plain(s);
    for (size_t i = 0; i < reads.size(); ++i) {
        ++statements_;
        traceStatement(reads[i].sql, reads[i].params);
        pipeline.runFlushed(numberedMarkers(reads[i].sql), bound.values[i], i);
    }
    const bool ok = pipeline.sync();

    // Whatever ends the exchange (a callback throwing too), every result up to the sync is read and the
    // connection leaves pipeline mode.
    struct Exchange {
        PGconn* pg;
        PGresult* result = nullptr;
        PGresult* failed = nullptr;
        bool synced = false;
        void finish() noexcept
        {
            PQclear(std::exchange(result, nullptr));
            if (!synced) {
                readToSync(pg, [](PGresult* r, size_t) { PQclear(r); });
                synced = true;
            }
            leavePipeline(pg);
        }
        ~Exchange()
        {
            finish();
            PQclear(failed);
        }
    } exchange{pg};

    size_t handed = 0;  // reads whose rows were handed over
    bool synced = false;
    if (ok) {
        synced = readToSync(pg, [&](PGresult* r, size_t at) {
            exchange.result = r;
            const ExecStatusType status = PQresultStatus(r);
            const Pipeline::Step* s = pipeline.step(at);
            const bool rows = status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
            if (rows && s && s->kind == Pipeline::Kind::Run && !exchange.failed) {
                // The read's rows now, while the server runs the next; what it sends meanwhile is taken off
                // the socket now and then, so that it is not held up writing it.
                const size_t read = s->item;
                if (reads[read].fn) {
                    SqlRowView view;
                    view.pg_ = r;
                    view.count_ = PQnfields(r);
                    const int n = PQntuples(r);
                    for (int k = 0; k < n; ++k) {
                        view.pgRow_ = k;
                        reads[read].fn(view);
                        if (k % kDrainRows == kDrainRows - 1)
                            PQconsumeInput(pg);
                    }
                }
                PQclear(std::exchange(exchange.result, nullptr));
                if (status == PGRES_TUPLES_OK) {
                    ++handed;
                    if (readDone)
                        readDone(read);
                }
            } else if (status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY && !rows && status != PGRES_PIPELINE_ABORTED &&
                       !exchange.failed) {
                exchange.failed = std::exchange(exchange.result, nullptr);
            } else {
                PQclear(std::exchange(exchange.result, nullptr));
            }
        });
        exchange.synced = synced;
    }
    exchange.finish();
    if (exchange.failed || !ok || !synced || handed != reads.size())
        failExchange(pg, std::exchange(exchange.failed, nullptr), true);
}

void Database::sendHeld(const QByteArray& last, bool committing)
{
    PGconn* pg = pipelineConnection();
    if (!pg)
        throw DbError(QStringLiteral("数据库连接未打开。"), {}, DbError::Kind::Other);
    readyForPipeline(pg);
    const QStringList savepoints = std::exchange(pendingSavepoints_, {});
    const std::vector<HeldWrite> writes = std::exchange(heldWrites_, {});

    // What goes out, in order: the savepoints, each write (prepared first when its text is new here), then
    // `last`; before a COMMIT, the transaction's id, its answer sent at once.
    noteRoundTrips(1);
    Pipeline pipeline(pg);
    for (const QString& s : savepoints)
        pipeline.plain(s.toUtf8());
    for (size_t i = 0; i < writes.size(); ++i) {
        const HeldWrite& w = writes[i];
        ++statements_;
        if (tracingStatements()) {
            SqlParams traced;
            for (const QByteArray& v : w.values)
                traced << QString::fromUtf8(v);
            traceStatement(w.sql, traced);
        }
        std::vector<const char*> values;
        for (const QByteArray& v : w.values)
            values.push_back(v.constData());
        const auto text = [](const QString& sql) { return sql.toUtf8(); };
        pipeline.runPrepared(preparedReads_, "hr_write_prepared_", w.sql, text, values, i);
    }
    const size_t idStep = pipeline.size();
    if (committing)
        pipeline.runFlushed("SELECT txid_current_if_assigned()", {}, writes.size());
    if (!last.isEmpty())
        pipeline.plain(last);
    bool ok = pipeline.sync();

    PGresult* failed = nullptr;
    // The transaction's id once its answer came whole: Null when it wrote nothing.
    std::optional<QVariant> id;
    QVariant idValue;
    if (ok) {
        readToSync(pg, [&](PGresult* r, size_t at) {
            const ExecStatusType status = PQresultStatus(r);
            const bool good = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            const Pipeline::Step* s = pipeline.step(at);
            if (good && s && s->kind == Pipeline::Kind::Preparation)
                preparedReads_.insert(s->sql, s->name);
            if (committing && at == idStep && (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE)) {
                // A single-row mode the driver left on the connection gives the row in a result of its own.
                if (PQntuples(r) > 0 && PQnfields(r) > 0)
                    idValue = PQgetisnull(r, 0, 0) ? QVariant() : QVariant(QByteArray(PQgetvalue(r, 0, 0)).toLongLong());
                if (status == PGRES_TUPLES_OK)
                    id = idValue;
            }
            if (!good && status != PGRES_SINGLE_TUPLE && status != PGRES_PIPELINE_ABORTED && !failed)
                failed = r;
            else
                PQclear(r);
        });
    }
    if (!leavePipeline(pg))
        ok = false;
    if (failed || !ok) {
        // The server's own refusal (one carrying its code, as its notice of ending the session does)
        // before the transaction's id came: it stopped before the COMMIT, which it would run after sending it.
        const bool refusedFirst = committing && !id && failed && PQresultErrorField(failed, PG_DIAG_SQLSTATE);
        const DbError failure = failureOf(pg, failed);
        if (!noteLostConnection(failure))
            throw failure;
        if (refusedFirst || !committing)
            failLost(failure.nativeCode(), false);
        settleLostCommit(id);
    }
}

void Database::settleLostCommit(const std::optional<QVariant>& xid)
{
    if (!xid)
        throw DbError(kCommitUnknownMessage, {}, DbError::Kind::ConnectionLost);
    if (xid->isNull())
        return;  // it wrote nothing: nothing was lost
    // Asked until the server knows: the session that ran the transaction may still be ending, the server
    // may be restarting.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QString status;
        try {
            status = scalar(QStringLiteral("SELECT txid_status(?)"), {*xid}).toString();
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::ConnectionLost)
                throw;
        }
        if (status == u"committed")
            return;
        if (status == u"aborted")
            failLost({}, false);
        // Null: too old to be known.
        if ((!status.isEmpty() && status != u"in progress") || waited.elapsed() > kRestartWaitMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    throw DbError(kCommitUnknownMessage, {}, DbError::Kind::ConnectionLost);
}
