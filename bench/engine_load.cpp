/*
 * Gives benchmarks a baseline by loading rows and replaying reads straight through libpq or the
 * SQLite C API. An EngineLoad takes one value call per column, in the constructor's column order,
 * then endRow(), and finish() after the last row. On SQLite each row is inserted at endRow(); on
 * PostgreSQL rows pass through a buffer to a spool file and reach the server only in finish(). A
 * finished PostgreSQL load adds its preparing time to a shared total, which LoadClock subtracts.
 * ReadCapture collects statements from the statement trace, and EngineRead runs a list of them on
 * the given Database's connection.
 */
#include "engine_load.h"

#include "platform/Database.h"
#include "platform/StatementTrace.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QTemporaryFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <stdexcept>

namespace {

// Both the buffer size at which endRow() writes to the spool file and the most finish() sends in
// one call.
constexpr qsizetype kChunk = 1 << 20;

// The seconds the PostgreSQL loads spent writing their COPY text, and a clock running all along.
double g_formattedSeconds = 0;
// Started once and never restarted, because madeNs_ and startNs_ are offsets into this one clock.
QElapsedTimer& loadClock()
{
    static QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}

// The message is copied into the exception, so callers may pass the bytes of a temporary
// QByteArray; a null detail becomes an empty one.
[[noreturn]] void refuse(const char* what, const char* detail)
{
    throw std::runtime_error(std::string(what) + ": " + (detail ? detail : ""));
}

} // namespace

EngineLoad::EngineLoad(Database& db, const QString& table, const QStringList& columns)
{
    // The variant holds the connection pointer itself, so constData() is the address of that
    // pointer and is dereferenced once. The connection stays the Database's; nothing here closes
    // it.
    const QVariant h = db.handle().driver()->handle();
    const QString list = columns.join(QStringLiteral(", "));
    if (db.engine() == SqlEngine::PostgreSQL) {
        pg_ = *static_cast<pg_conn* const*>(h.constData());
        // From here until finish() starts the COPY counts as preparing time, the caller's own work
        // between rows included. Loads are therefore filled one after another: overlapping ones
        // would count the same seconds twice.
        madeNs_ = loadClock().nsecsElapsed();
        copy_ = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, list).toUtf8();
        // endRow() looks at the size only after a whole row, so the buffer can pass kChunk by one
        // row; the extra 4096 bytes spare a reallocation for rows up to that length.
        buffer_.reserve(kChunk + 4096);
        spool_ = std::make_unique<QTemporaryFile>();
        if (!spool_->open())
            refuse("spool file", spool_->errorString().toUtf8().constData());
        // $HR_BENCH_COPY_DIR keeps the rows as COPY took them (<table>.copy, the last load of each table),
        // for timing psql's \copy of the same rows afterwards.
        if (const QString dir = qEnvironmentVariable("HR_BENCH_COPY_DIR"); !dir.isEmpty())
            keepAs_ = dir + u'/' + table + QStringLiteral(".copy");
        return;
    }
    sqlite3* lite = *static_cast<sqlite3* const*>(h.constData());
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks.join(u',')).toUtf8();
    // A failed prepare leaves lite_ null, so nothing is lost although the destructor does not run
    // after a throwing constructor.
    if (sqlite3_prepare_v2(lite, sql.constData(), int(sql.size()), &lite_, nullptr) != SQLITE_OK)
        refuse("prepare", sqlite3_errmsg(lite));
    utf8_.resize(size_t(columns.size()));
}

EngineLoad::~EngineLoad()
{
    if (lite_)
        sqlite3_finalize(lite_);
}

// Moves on to the next column. The count is raised before the value is bound, as SQLite numbers
// parameters from 1; for COPY a tab goes before every value but the row's first.
void EngineLoad::next()
{
    if (pg_ && column_ > 0)
        buffer_.append('\t');
    ++column_;
}

EngineLoad& EngineLoad::null()
{
    next();
    if (pg_)
        buffer_.append("\\N", 2);
    else
        sqlite3_bind_null(lite_, column_);
    return *this;
}

EngineLoad& EngineLoad::integer(qint64 v)
{
    next();
    if (!pg_) {
        sqlite3_bind_int64(lite_, column_, v);
        return *this;
    }
    // Room for the longest qint64, 20 characters with its sign. to_chars writes no terminator, so
    // the length comes from the returned end pointer.
    char text[24];
    buffer_.append(text, std::to_chars(text, text + sizeof text, v).ptr - text);
    return *this;
}

EngineLoad& EngineLoad::number(double v)
{
    next();
    if (!pg_) {
        sqlite3_bind_double(lite_, column_, v);
        return *this;
    }
    char text[32];
    buffer_.append(text, std::to_chars(text, text + sizeof text, v).ptr - text);
    return *this;
}

EngineLoad& EngineLoad::text(const QString& v)
{
    // Handed over before next() is called, since null() calls it too and the column would
    // otherwise be counted twice.
    if (v.isNull())
        return null();
    next();
    if (!pg_) {
        // SQLITE_STATIC makes SQLite read these bytes at the step without copying them, so each
        // column has its own slot, left alone until the next row's text replaces it.
        QByteArray& utf8 = utf8_[size_t(column_ - 1)];
        utf8 = v.toUtf8();
        sqlite3_bind_text(lite_, column_, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        return *this;
    }
    // Tab and newline separate COPY's values and rows, and a backslash starts an escape, so inside
    // a value they are escaped. Going byte by byte is right for UTF-8: bytes of multi-byte
    // characters are all above the ASCII range.
    for (const char c : v.toUtf8()) {
        switch (c) {
        case '\\': buffer_.append("\\\\", 2); break;
        case '\t': buffer_.append("\\t", 2); break;
        case '\n': buffer_.append("\\n", 2); break;
        case '\r': buffer_.append("\\r", 2); break;
        default: buffer_.append(c);
        }
    }
    return *this;
}

void EngineLoad::endRow()
{
    column_ = 0;
    if (pg_) {
        buffer_.append('\n');
        if (buffer_.size() >= kChunk)
            spool();
        return;
    }
    // The reset readies the statement for the next row and keeps the error of a failed step for
    // sqlite3_errmsg. It also keeps the bindings, so a column skipped in the next row would repeat
    // this row's value.
    const int rc = sqlite3_step(lite_);
    sqlite3_reset(lite_);
    if (rc != SQLITE_DONE)
        refuse("insert", sqlite3_errmsg(sqlite3_db_handle(lite_)));
}

void EngineLoad::spool()
{
    if (spool_->write(buffer_) != buffer_.size())
        refuse("spool file", spool_->errorString().toUtf8().constData());
    buffer_.resize(0);
}

void EngineLoad::finish()
{
    if (!pg_)
        return;
    // Writes out the last rows, which had not filled a chunk; the flush then puts them in the file
    // before its size is taken and it is copied by name.
    spool();
    if (!spool_->flush())
        refuse("spool file", spool_->errorString().toUtf8().constData());
    const qint64 spooled = spool_->size();
    if (!keepAs_.isEmpty()) {
        // Copied by name: QFile::copy on the open spool would close it before it is sent.
        QFile::remove(keepAs_);
        if (!QFile::copy(spool_->fileName(), keepAs_))
            refuse("keeping the COPY rows", keepAs_.toUtf8().constData());
    }
    // From here on what psql's \copy does with a ready file: start the COPY, read the file, send it.
    g_formattedSeconds += double(loadClock().nsecsElapsed() - madeNs_) / 1e9;
    PGresult* started = PQexec(pg_, copy_.constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        refuse("COPY", PQerrorMessage(pg_));
    // A failed read ends the COPY with an error, never as if the rows had all been sent.
    if (!spool_->isOpen() || !spool_->seek(0))
        abandon("spool file", spool_->errorString());
    qint64 sent = 0;
    // Chunks need not end at a row. With 2,500,000 bytes spooled the loop sends 1,048,576 twice
    // and then 402,848; a short read only means more turns, as just the n bytes read are sent.
    while (sent < spooled) {
        buffer_.resize(kChunk);
        const qint64 n = spool_->read(buffer_.data(), kChunk);
        if (n <= 0)
            abandon("spool file", n < 0 ? spool_->errorString() : QStringLiteral("ends before its rows"));
        if (PQputCopyData(pg_, buffer_.constData(), int(n)) != 1)
            refuse("COPY data", PQerrorMessage(pg_));
        sent += n;
    }
    buffer_.resize(0);
    if (PQputCopyEnd(pg_, nullptr) != 1)
        refuse("COPY end", PQerrorMessage(pg_));
    PGresult* r = PQgetResult(pg_);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    // Copied before PQclear frees the result that owns the text. The command is over only once
    // PQgetResult returns null, hence the loop below.
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    while (PGresult* rest = PQgetResult(pg_))
        PQclear(rest);
    if (!ok)
        refuse("COPY", message.c_str());
}

// For failures on this side while the server waits for COPY data; the results are drained before
// the throw so that the connection leaves COPY mode.
void EngineLoad::abandon(const char* what, const QString& detail)
{
    // The server is told the COPY failed, so the transaction holds none of its rows.
    PQputCopyEnd(pg_, "the benchmark could not read its rows");
    while (PGresult* rest = PQgetResult(pg_))
        PQclear(rest);
    refuse(what, detail.toUtf8().constData());
}

LoadClock::LoadClock() : formattedBefore_(g_formattedSeconds), startNs_(loadClock().nsecsElapsed()) {}

// If 3 s have passed and loads finished since then spent 0.5 s preparing, this gives 2.5.
double LoadClock::seconds() const
{
    return double(loadClock().nsecsElapsed() - startNs_) / 1e9 - (g_formattedSeconds - formattedBefore_);
}

int BenchStaff(const char* variable, int fallback)
{
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : fallback;
}

QString LoadDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString LoadMoment(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---- reads

ReadCapture::ReadCapture()
{
    // The trace holds this object's address, which is why the class cannot be copied. Statements
    // are recorded untrimmed, exactly as given.
    SetStatementTrace([this](const QString& sql, const QVariantList& params) {
        const QStringView t = QStringView(sql).trimmed();
        // A WITH that writes (an UPDATE ... RETURNING inside it) is a write, not a read to replay.
        if (t.contains(u"RETURNING", Qt::CaseInsensitive))
            return;
        if (t.startsWith(u"SELECT", Qt::CaseInsensitive) || t.startsWith(u"WITH", Qt::CaseInsensitive)) {
            const std::lock_guard lock(mutex_);
            reads_.push_back({sql, params});
        }
    });
}

ReadCapture::~ReadCapture()
{
    // Sets an empty trace, not one that was there before, so captures are not to be nested.
    SetStatementTrace({});
}

// The statement with each ? outside quotes numbered as PostgreSQL marks its parameters ($1, $2, ...).
QByteArray Numbered(const QString& sql, qsizetype& markers)
{
    QString out;
    out.reserve(sql.size() + 16);
    markers = 0;
    QChar quote;
    for (const QChar c : sql) {
        // A doubled quote inside a literal closes and at once reopens it, so 'it''s ?' passes
        // through unchanged.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$';
            // "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2", with markers
            // at 2.
            out += QString::number(++markers);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

namespace {

// Volatile, so the compiler must carry out the sums added to it and cannot drop the reads behind
// them.
volatile std::uint64_t readSink = 0;

// A bound value as PostgreSQL's text input takes it; a null array is Null.
QByteArray TextValue(Database& db, const QVariant& value)
{
    const QVariant v = db.bindable(value);
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate).toUtf8();
    QByteArray text = v.toString().toUtf8();
    // Keeps a value that is not Null from turning into one, since BareRead sends a null array as
    // Null.
    if (text.isNull())
        text = QByteArray("");
    return text;
}

// The statement sent once with its values bound as text parameters and its whole result taken in one
// PGresult, as psql reads a statement (no FETCH_COUNT), every value of every row touched. The rows come in
// batches over the socket as the server writes them, with no per-row result to allocate.
qint64 BareRead(Database& db, pg_conn* pg, const RunStatement& s)
{
    qsizetype markers = 0;
    const QByteArray sql = Numbered(s.sql, markers);
    if (markers != s.params.size())
        refuse("values", "markers and values differ in number");
    std::vector<QByteArray> texts;
    texts.reserve(size_t(markers));
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const QVariant& p : s.params) {
        // The pointers in values point into texts, which has to outlive the PQexecParams call.
        texts.push_back(TextValue(db, p));
        values.push_back(texts.back().isNull() ? nullptr : texts.back().constData());
        lengths.push_back(int(texts.back().size()));
    }
    PGresult* r = PQexecParams(pg, sql.constData(), int(markers), nullptr, values.data(), lengths.data(), nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const char* message = PQresultErrorMessage(r);
        const std::string failure = message && *message ? message : PQresStatus(PQresultStatus(r));
        PQclear(r);
        refuse("read", failure.c_str());
    }
    const int tuples = PQntuples(r);
    const int fields = PQnfields(r);
    std::uint64_t seen = 0;  // every value read, so that no read is left out
    for (int t = 0; t < tuples; ++t)
        for (int f = 0; f < fields; ++f) {
            // A Null field reads as an empty string in libpq, so its first byte can be read
            // without a check.
            seen += std::uint64_t(static_cast<unsigned char>(*PQgetvalue(r, t, f)));
            seen += std::uint64_t(PQgetlength(r, t, f));
        }
    PQclear(r);
    readSink = readSink + seen;
    return tuples;
}

qint64 StepAll(Database& db, sqlite3* lite, const RunStatement& s)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    if (sqlite3_prepare_v2(lite, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        refuse("prepare", sqlite3_errmsg(lite));
    // Finalizes the statement on every way out, the throws of refuse() included; the error message
    // is read before that happens.
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    for (int i = 0; i < s.params.size(); ++i) {
        const QVariant v = db.bindable(s.params[i]);
        int rc = SQLITE_OK;
        if (v.isNull())
            rc = sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt)
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else {
            // Gone at the end of this turn, so SQLite must take its own copy (SQLITE_TRANSIENT),
            // unlike in EngineLoad::text().
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            refuse("bind", sqlite3_errmsg(lite));
    }
    const int columns = sqlite3_column_count(stmt);
    qint64 rows = 0;
    std::uint64_t seen = 0;  // every value read, so that no read is left out
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: seen += std::uint64_t(sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: seen += std::uint64_t(sqlite3_column_double(stmt, c)); break;
            case SQLITE_NULL: break;
            default:
                // The text is fetched first so that the byte count is that of its UTF-8 form.
                // Adding the pointer only uses the result: the sum is no checksum and can differ
                // between runs.
                seen += std::uint64_t(reinterpret_cast<std::uintptr_t>(sqlite3_column_text(stmt, c)));
                seen += std::uint64_t(sqlite3_column_bytes(stmt, c));
            }
        }
    }
    if (rc != SQLITE_DONE)
        refuse("step", sqlite3_errmsg(lite));
    readSink = readSink + seen;
    return rows;
}

} // namespace

qint64 EngineRead(Database& db, const std::vector<RunStatement>& statements)
{
    const QVariant h = db.handle().driver()->handle();
    qint64 rows = 0;
    for (const RunStatement& s : statements) {
        if (db.engine() == SqlEngine::PostgreSQL) {
            rows += BareRead(db, *static_cast<pg_conn* const*>(h.constData()), s);
        } else {
            rows += StepAll(db, *static_cast<sqlite3* const*>(h.constData()), s);
        }
    }
    return rows;
}
