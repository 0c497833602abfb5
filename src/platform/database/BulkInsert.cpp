// Bulk writes: many rows in one statement, and the identity values they are written with.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

#include <QSqlDriver>

#include <cmath>
#include <limits>

using namespace dbinternal;

namespace dbinternal {

// Identifiers that go into statement text: letters, digits and underscores only.
void checkIdentifier(const QString& name)
{
    bool ok = !name.isEmpty();
    for (QChar c : name)
        ok = ok && (c.isLetterOrNumber() || c == u'_');
    if (!ok)
        throw AppError(QStringLiteral("无效的表名或列名：%1").arg(name.left(40)));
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

} // namespace dbinternal

namespace {

// PostgreSQL folds the ASCII letters of an unquoted identifier, and only those.
QString foldedIdentifier(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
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
// Rows a held insert binds as arrays at most: a team's month of a few thousand rows.
constexpr qint64 kHeldRows = 5000;

} // namespace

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
        // The identity's own sequence: numbers taken are never handed out again, whoever asks next. The
        // sequence is looked up once (OFFSET 0 keeps the planner from doing it per row).
        const QString taken = QStringLiteral("FROM (SELECT nextval(q.seq) AS v FROM (SELECT CAST(pg_get_serial_sequence(?, ?) AS "
                                             "regclass) AS seq OFFSET 0) q, generate_series(1, ?)) s");
        const SqlParams params{table, foldedIdentifier(idColumn), qint64(n)};
        // Mostly no other session takes numbers in between and they come as one range, known by its ends.
        const auto range = row(QStringLiteral("SELECT MIN(v), MAX(v), COUNT(*) ") + taken, params);
        if (!range || range->value(0).isNull())
            throw DbError(QStringLiteral("未能取得新记录的编号。"), {}, DbError::Kind::Other);
        const qint64 first = IntegerOf(range->value(0)), last = IntegerOf(range->value(1));
        if (last - first + 1 == n && IntegerOf(range->value(2)) == n) {
            for (qint64 id = first; id <= last; ++id)
                ids.push_back(id);
            return ids;
        }
        // Otherwise those numbers stay unused (a gap, as a rolled-back insert leaves) and as many are taken
        // again with their list, the text of which only this rare case pays for.
        const auto r = row(QStringLiteral("SELECT string_agg(CAST(v AS VARCHAR), ',' ORDER BY v) ") + taken, params);
        if (!r || r->value(0).isNull())
            throw DbError(QStringLiteral("未能取得新记录的编号。"), {}, DbError::Kind::Other);
        const QString list = TextOf(r->value(0));
        for (const QStringView id : QStringView(list).split(u','))
            ids.push_back(id.toLongLong());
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

BulkInsert::BulkInsert(Database& db, const QString& table, const QStringList& columns, Send send)
    : db_(db), columns_(int(columns.size())), table_(table), columnNames_(columns)
{
    checkIdentifier(table);
    for (const QString& c : columns)
        checkIdentifier(c);
    if (columns.isEmpty())
        throw AppError(QStringLiteral("批量写入没有列。"));
    if (db_.depth_ <= 0)
        throw AppError(QStringLiteral("批量写入须在事务中进行。"));
    db_.checkGuardedWrite(QStringLiteral("INSERT INTO ") + table);
    // Held rows take no connection until they are sent.
    held_ = send == Send::Held && db_.settings_.engine == SqlEngine::PostgreSQL;
    if (!held_)
        openCopy();
}

void BulkInsert::openCopy()
{
    db_.checkNoBulkInsert();
    db_.reopenIfLost();
    const QString list = columnNames_.join(QStringLiteral(", "));
    if (db_.settings_.engine == SqlEngine::PostgreSQL) {
        pg_ = pgHandleOf(db_.handle());
        if (!pg_)
            throw DbError(QStringLiteral("数据库连接未打开。"), {}, DbError::Kind::Other);
        statement_ = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table_, list).toUtf8();
        buffer_.reserve(kCopyChunk + 4096);
    } else {
        sqlite3* h = sqliteHandleOf(db_.handle());
        if (!h)
            throw DbError(QStringLiteral("数据库连接未打开。"), {}, DbError::Kind::Other);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, list, BoundList(columns_));
        const int rc = sqlite3_prepare16_v2(h, sql.constData(), int(sql.size() * sizeof(QChar)), &lite_, nullptr);
        if (rc != SQLITE_OK) {
            const QSqlError e = sqliteError(h, rc);
            sqlite3_finalize(lite_);
            lite_ = nullptr;
            db_.fail(e, sql);
        }
    }
    db_.bulkOpen_ = true;
    holdsConnection_ = true;
}

void BulkInsert::copyKept()
{
    held_ = false;
    const std::vector<QVariant> kept = std::exchange(kept_, {});
    rows_ = 0;
    openCopy();
    for (size_t i = 0; i < kept.size(); i += size_t(columns_))
        addRow(&kept[i], columns_);
}

namespace {

// The element types a held insert binds its arrays as.
enum class HeldKind { None, Text, Whole, Number, Day };

HeldKind heldKindOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return HeldKind::Text;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return HeldKind::Whole;
    case QMetaType::Double:
        return HeldKind::Number;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.year() >= 1 && d.year() <= 9999 ? HeldKind::Day : HeldKind::None;
    }
    default:
        return HeldKind::None;
    }
}

// An element of an array's text form: a text quoted, its backslashes and quotes escaped.
void appendArrayElement(QByteArray& out, const QVariant& v, HeldKind kind)
{
    switch (kind) {
    case HeldKind::Text: {
        const QByteArray utf8 = withoutLoneSurrogates(*static_cast<const QString*>(v.constData())).toUtf8();
        out.append('"');
        for (const char c : utf8) {
            if (c == '"' || c == '\\')
                out.append('\\');
            out.append(c);
        }
        out.append('"');
        return;
    }
    case HeldKind::Whole:
        if (v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::UShort)
            appendNumber(out, quint64(v.toULongLong()));
        else
            appendNumber(out, qint64(v.toLongLong()));
        return;
    case HeldKind::Number:
        appendNumber(out, v.toDouble());
        return;
    case HeldKind::Day:
        out.append(v.toDate().toString(Qt::ISODate).toLatin1());
        return;
    case HeldKind::None:
        return;
    }
}

} // namespace

bool BulkInsert::holdRows()
{
    const size_t n = size_t(columns_);
    const size_t count = kept_.size() / n;
    std::vector<HeldKind> kinds(n, HeldKind::None);
    for (size_t r = 0; r < count; ++r) {
        for (size_t c = 0; c < n; ++c) {
            const QVariant& v = kept_[r * n + c];
            if (boundAsNull(v))
                continue;
            const HeldKind kind = heldKindOf(v);
            if (kind == HeldKind::None || (kinds[c] != HeldKind::None && kinds[c] != kind))
                return false;  // a kind without an array form here: COPY takes it
            kinds[c] = kind;
        }
    }
    Database::HeldWrite w;
    QStringList selected, arrays, names;
    for (size_t c = 0; c < n; ++c) {
        // A column of Nulls only: a bare NULL, which the insert gives the column's type.
        if (kinds[c] == HeldKind::None) {
            selected << QStringLiteral("NULL");
            continue;
        }
        QByteArray text;
        text.reserve(qsizetype(count) * 12 + 2);
        text.append('{');
        for (size_t r = 0; r < count; ++r) {
            if (r)
                text.append(',');
            const QVariant& v = kept_[r * n + c];
            if (boundAsNull(v))
                text.append("NULL");
            else
                appendArrayElement(text, v, kinds[c]);
        }
        text.append('}');
        w.values.push_back(std::move(text));
        const QString name = QStringLiteral("v%1").arg(c);
        // Numbers as NUMERIC: read from their shortest text exactly, as COPY reads them.
        static const char* const types[] = {"", "TEXT", "BIGINT", "NUMERIC", "DATE"};
        arrays << QStringLiteral("CAST($%1 AS %2[])").arg(w.values.size()).arg(QLatin1String(types[int(kinds[c])]));
        names << name;
        selected << name;
    }
    w.sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM unnest(%4) AS u(%5)")
                .arg(table_, columnNames_.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")),
                     arrays.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
    db_.heldWrites_.push_back(std::move(w));
    kept_.clear();
    return true;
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
    kept_.clear();
    if (open_) {
        open_ = false;
        if (holdsConnection_)
            db_.bulkOpen_ = false;
        holdsConnection_ = false;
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
        db_.failLost(code, false);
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
    checkRow(n);
    if (held_) {
        // A value with no array form here (a moment, bytes, a truth value) sends the rows by COPY.
        bool holdable = rows_ < kHeldRows;
        for (qsizetype i = 0; i < n && holdable; ++i)
            holdable = boundAsNull(values[i]) || heldKindOf(values[i]) != HeldKind::None;
        if (holdable) {
            const size_t at = kept_.size();
            try {
                for (qsizetype i = 0; i < n; ++i) {
                    const QVariant& v = values[i];
                    // What COPY would refuse is refused here too; the common kinds are kept as they are.
                    if (v.typeId() == QMetaType::QString) {
                        if (static_cast<const QString*>(v.constData())->contains(QChar(0)))
                            db_.bindable(v);
                        kept_.push_back(v);
                    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                        kept_.push_back(v);
                    } else if (v.typeId() == QMetaType::Double) {
                        checkStorableNumber(*static_cast<const double*>(v.constData()));
                        kept_.push_back(v);
                    } else {
                        kept_.push_back(db_.bindable(v));
                    }
                }
            } catch (...) {
                kept_.resize(at);  // a refused value leaves no half row behind
                throw;
            }
            ++rows_;
            return;
        }
        // Too many to hold, or a value not held: the rows so far start a COPY.
        copyKept();
    }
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
    for (qsizetype i = 0; i < n; ++i)
        if (const int rc = bindLite(int(i) + 1, values[i]); rc != SQLITE_OK)
            db_.fail(sqliteError(sqlite3_db_handle(lite_), rc), {});
    stepLite();
}

void BulkInsert::checkRow(qsizetype n) const
{
    if (!open_)
        throw AppError(QStringLiteral("批量写入已结束。"));
    if (n != columns_)
        throw AppError(QStringLiteral("批量写入的值数（%1）与列数（%2）不符。").arg(n).arg(columns_));
}

// The kinds most rows are made of, bound as bindSqlite binds them without the copy bindable() makes; a
// text needs no copy of its own either, as the row is stepped before the values go.
int BulkInsert::bindLite(int at, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString* text = static_cast<const QString*>(v.constData());
        if (text->isNull())
            return sqlite3_bind_null(lite_, at);
        if (text->contains(QChar(0)))
            db_.bindable(v);  // refuses it with the message every write gives
        return bindSqliteText(lite_, at, *text, SQLITE_STATIC);
    }
    case QMetaType::Int:
        return sqlite3_bind_int(lite_, at, *static_cast<const int*>(v.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(lite_, at, *static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Double: {
        const double d = *static_cast<const double*>(v.constData());
        checkStorableNumber(d);
        return sqlite3_bind_double(lite_, at, d);
    }
    default:
        return bindSqlite(lite_, at, db_.bindable(v));
    }
}

void BulkInsert::stepLite()
{
    if (rows_ == 0)
        ++db_.statements_;  // one prepared statement, run in-process: no round trips to count per row
    const int rc = sqlite3_step(lite_);
    if (rc != SQLITE_DONE) {
        const QSqlError e = sqliteError(sqlite3_db_handle(lite_), rc);
        sqlite3_reset(lite_);
        db_.fail(e, {});
    }
    sqlite3_reset(lite_);
    ++rows_;
}

void BulkInsert::add(const BulkRow& row)
{
    if (!lite_ || !row.forSqlite_) {
        if (!row.forSqlite_) {
            addRow(row.values_.constData(), row.values_.size());
            return;
        }
        // Laid out for SQLite but written elsewhere: its values as given.
        SqlParams values;
        for (const BulkRow::Value& v : row.bound_) {
            switch (v.kind) {
            case BulkRow::Kind::Null: values << QVariant(); break;
            case BulkRow::Kind::Whole: values << qlonglong(v.whole); break;
            case BulkRow::Kind::Number: values << v.number; break;
            case BulkRow::Kind::Text: values << QString::fromUtf8(row.utf8_.constData() + v.whole, v.length); break;
            case BulkRow::Kind::Other: values << row.values_[qsizetype(v.whole)]; break;
            }
        }
        addRow(values.constData(), values.size());
        return;
    }
    checkRow(qsizetype(row.bound_.size()));
    for (size_t i = 0; i < row.bound_.size(); ++i) {
        const BulkRow::Value& v = row.bound_[i];
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        switch (v.kind) {
        case BulkRow::Kind::Null: rc = sqlite3_bind_null(lite_, at); break;
        case BulkRow::Kind::Whole: rc = sqlite3_bind_int64(lite_, at, v.whole); break;
        case BulkRow::Kind::Number: rc = sqlite3_bind_double(lite_, at, v.number); break;
        case BulkRow::Kind::Text: rc = sqlite3_bind_text(lite_, at, row.utf8_.constData() + v.whole, v.length, SQLITE_STATIC); break;
        case BulkRow::Kind::Other: rc = bindLite(at, row.values_[qsizetype(v.whole)]); break;
        }
        if (rc != SQLITE_OK)
            db_.fail(sqliteError(sqlite3_db_handle(lite_), rc), {});
    }
    stepLite();
}

void BulkRow::clear()
{
    values_.clear();
    utf8_.resize(0);
    bound_.clear();
}

BulkRow& BulkRow::operator<<(const QVariant& v)
{
    const int type = v.typeId();
    if (type == QMetaType::QString) {
        const QString* s = static_cast<const QString*>(v.constData());
        // Refused here as every write refuses it, before the row reaches the connection.
        if (!s->isNull() && s->contains(QChar(0)))
            throw AppError(QStringLiteral("文本中含有无效字符（空字符），未能保存，请删除后重试。"));
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        checkStorableNumber(v.toDouble());
    }
    if (!forSqlite_) {
        values_ << v;
        return *this;
    }
    Value out;
    switch (type) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::QString: {
        const QString* s = static_cast<const QString*>(v.constData());
        if (s->isNull())
            break;
        const QByteArray bytes = withoutLoneSurrogates(*s).toUtf8();
        if (bytes.size() > std::numeric_limits<int>::max() - utf8_.size())
            throw AppError(QStringLiteral("批量写入的一行过长，未能保存。"));
        out.kind = Kind::Text;
        out.whole = utf8_.size();
        out.length = int(bytes.size());
        utf8_.append(bytes);
        break;
    }
    case QMetaType::Int:
        out.kind = Kind::Whole;
        out.whole = *static_cast<const int*>(v.constData());
        break;
    case QMetaType::LongLong:
        out.kind = Kind::Whole;
        out.whole = *static_cast<const qlonglong*>(v.constData());
        break;
    case QMetaType::Double:
        out.kind = Kind::Number;
        out.number = *static_cast<const double*>(v.constData());
        break;
    default:
        out.kind = Kind::Other;
        out.whole = values_.size();
        values_ << v;
        break;
    }
    bound_.push_back(out);
    return *this;
}

qint64 BulkInsert::finish()
{
    if (!open_)
        throw AppError(QStringLiteral("批量写入已结束。"));
    if (held_) {
        if (rows_ == 0 || holdRows()) {
            const qint64 rows = rows_;
            abandon();
            return rows;
        }
        copyKept();
    }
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
