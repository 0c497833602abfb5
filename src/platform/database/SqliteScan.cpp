// Light reads on SQLite, straight through the connection's own handle.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

#include <QSqlDriver>
#include <QSqlError>

#include <exception>
#include <stdexcept>

using namespace dbinternal;

// Runs statements on SQLite's own handle and lets SQL call back into C++ for each row. scanSqlite
// takes a prepared statement from a map kept by SQL text, binds the parameters, steps through it
// and shows each row to a callback as a view. execCalling puts a callable into calling_, runs the
// statement through scanSqlite and empties calling_ again. The SQL function reads its callable
// through the slot given to registerRowCall, so it must have been registered on the connection
// with that slot beforehand. Values are bound as Qt's driver would, so both ways of running a
// statement agree.
struct SqlCallAccess {
    static SqlCallValues of(sqlite3_value** values, int count)
    {
        SqlCallValues v;
        v.values_ = values;
        v.count_ = count;
        return v;
    }
};

namespace dbinternal {

// lifetime counts only if the text needed no cleaning, which shows in both strings having the same
// data pointer. With SQLITE_STATIC the caller must then keep text alive and unchanged while it is
// bound. Null is not handled here: bindSqlite sorts it out first.
int bindSqliteText(sqlite3_stmt* stmt, int at, const QString& text, void (*lifetime)(void*))
{
    const QString clean = withoutLoneSurrogates(text);
    // A cleaned copy dies here: SQLite takes its own copy of it.
    return sqlite3_bind_text16(stmt, at, clean.constData(), int(clean.size() * sizeof(QChar)),
                               clean.constData() == text.constData() ? lifetime : SQLITE_TRANSIENT);
}

// The driver's error, as Qt's SQLite driver reports it: the engine's message and result code.
QSqlError sqliteError(sqlite3* h, int code)
{
    // The message is copied at once, because the next call on this handle may overwrite it.
    return QSqlError(QStringLiteral("Unable to fetch row"),
                     QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(h))), QSqlError::StatementError,
                     QString::number(code));
}

// Null as Qt's drivers see it: a null text, bytes or date binds Null as well.
bool boundAsNull(const QVariant& v)
{
    // Not enough alone: in Qt 6 a QVariant holding a null QString is itself not null, hence the
    // look inside below.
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
        // SQLite copies the bytes, so v need not outlive the call. An empty but non-null array is
        // bound as an empty blob, not as Null.
        return sqlite3_bind_blob(stmt, at, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, at, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, at, v.toDouble());
    // An unsigned int may exceed the signed 32-bit range, for example 4294967295, so it is bound
    // as 64 bits.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, at, v.toLongLong());
    case QMetaType::QDateTime: {
        // Stored as text with a 'T' and milliseconds, such as '2024-03-15T08:30:05.000' for a
        // local time.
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
        // A QDate ends up here and is bound as '2024-03-15'.
        const QString s = v.toString();
        return sqlite3_bind_text16(stmt, at, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

namespace {

const char* const kRowCall = "hr_row";

// The last argument is the result and the ones before it go to the callable: for hr_row(a, b, c)
// it sees a and b, and the expression yields c.
void CallRow(sqlite3_context* ctx, int count, sqlite3_value** argv)
{
    // Registered for any number of arguments, so none is possible; count - 1 would then be -1.
    if (count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // The user data is the address of the slot, not the callable, so one registration serves each
    // callable set later. With an empty slot the function just passes its last argument through.
    auto* slot = static_cast<const std::function<void(const SqlCallValues&)>**>(sqlite3_user_data(ctx));
    if (const auto* fn = *slot) {
        try {
            (*fn)(SqlCallAccess::of(argv, count - 1));
        } catch (...) {  // never through SQLite's frames: execCalling keeps what was thrown
            sqlite3_result_error(ctx, "row call failed", -1);
            return;
        }
    }
    sqlite3_result_value(ctx, argv[count - 1]);
}

} // namespace

// SQLite keeps the address of slot, so the slot must live as long as the function stays registered
// on h.
void registerRowCall(sqlite3* h, const std::function<void(const SqlCallValues&)>** slot)
{
    // Not deterministic: called for every row, never folded into a constant; only in statement text.
    if (!h || sqlite3_create_function_v2(h, kRowCall, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, slot, &CallRow, nullptr,
                                         nullptr, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("数据库连接未打开。"), {}, DbError::Kind::Other);
}

} // namespace dbinternal

// No range check: i must be below the number of values passed. The values belong to SQLite and are
// valid only during the call.
bool SqlCallValues::isNull(int i) const
{
    return sqlite3_value_type(values_[i]) == SQLITE_NULL;
}

// SQLite converts: '12abc' gives 12 and Null gives 0.
qint64 SqlCallValues::integer(int i) const
{
    return sqlite3_value_int64(values_[i]);
}

double SqlCallValues::number(int i) const
{
    return sqlite3_value_double(values_[i]);
}

QByteArrayView SqlCallValues::utf8(int i) const
{
    // The text must be asked for before its length, since this call may convert the value, and the
    // length is that of the converted form. Null gives a null view.
    const unsigned char* p = sqlite3_value_text(values_[i]);
    return p ? QByteArrayView(reinterpret_cast<const char*>(p), sqlite3_value_bytes(values_[i])) : QByteArrayView();
}

// The values are SQL expressions pasted in as they are, not data: {"id", "name"} gives hr_row(id,
// name), which yields name.
QString Database::callRow(const QStringList& values)
{
    return QString::fromLatin1(kRowCall) + u'(' + values.join(QStringLiteral(", ")) + u')';
}

int Database::execCalling(const QString& sql, const SqlParams& params, const std::function<void(const SqlCallValues&)>& fn)
{
    sqlite3* h = settings_.engine == SqlEngine::SQLite ? sqliteHandleOf(handle()) : nullptr;
    if (!h)
        throw std::logic_error("execCalling runs on SQLite only");
    // fn's own failure stops the statement as an error of it, then is told as it was.
    std::exception_ptr failure;
    // calling_ holds only the address of this wrapper, so it must stay in this frame until the
    // scan is over.
    const std::function<void(const SqlCallValues&)> guarded = [&](const SqlCallValues& v) {
        try {
            fn(v);
        } catch (...) {
            failure = std::current_exception();
            throw;
        }
    };
    // Empties the slot on each way out. Declared after guarded, it is destroyed first, so calling_
    // never points to a dead wrapper.
    struct Slot {
        const std::function<void(const SqlCallValues&)>*& slot;
        ~Slot() { slot = nullptr; }
    } held{calling_};
    calling_ = &guarded;
    try {
        // Any rows are dropped, but stepping to the end is what carries out the statement.
        scanSqlite(sql, params, [](const SqlRowView&) {});
    } catch (...) {
        // By now the exception has become a plain SQLite error; the caller gets the original
        // instead.
        if (failure)
            std::rethrow_exception(failure);
        throw;
    }
    // Counts the rows of the latest INSERT, UPDATE or DELETE; a statement that writes nothing
    // leaves the earlier number standing.
    return int(sqlite3_changes(h));
}

void Database::scanSqlite(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn)
{
    const QVariant v = handle().driver()->handle();
    // The type name is checked before the cast because other drivers put a different pointer into
    // this variant.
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
            // Built before the finalize, while the handle still holds this message.
            const QSqlError e = sqliteError(h, rc);
            sqlite3_finalize(stmt);
            fail(e, sql);
        }
        // SQLite compiles just the first statement and would silently leave out the rest. Trailing
        // blanks pass; a trailing comment counts as more text and is refused.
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
        // Trimmed before the new entry goes in, so the new one cannot be dropped. Preparing comes
        // before the insert, so a failure leaves no entry behind.
        sqliteStatements_->trim();
        sqlite3_stmt* stmt = prepare();
        it = sqliteStatements_->byText.emplace(sql, SqliteStatements::Entry{stmt, false}).first;
    }
    // A callback may run the same SQL while the outer scan is still stepping. It then gets a
    // statement of its own, finalized afterwards, as sharing would reset the outer scan.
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
    // Must match exactly: a reset keeps old bindings, so a missing value would leave the one from
    // an earlier run in place.
    if (expected != params.size())
        fail(QSqlError(QStringLiteral("Parameter count mismatch"), {}, QSqlError::StatementError), sql);
    // SQLite numbers parameters from 1, so params[0] is bound at 1.
    for (int i = 0; i < expected; ++i)
        if (const int rc = bindSqlite(use.stmt, i + 1, bindable(params[i])); rc != SQLITE_OK)
            fail(sqliteError(h, rc), sql);

    // Done before the first step, as that is when the statement starts to take effect.
    checkGuardedWrite(sql);
    ++statements_;
    traceStatement(sql, params);
    // One view serves all rows and shows whichever is current, so fn must copy what it wants to
    // keep.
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

// Builds a mark to be compared with an earlier one: equal marks mean no change was seen in
// between. Without an SQLite handle the result is a null string, which says nothing about changes.
QString Database::unchangedSince()
{
    if (settings_.engine == SqlEngine::PostgreSQL) {
        // The server's snapshot: the same bounds and running transactions while no transaction has ended.
        return QStringLiteral("%1/%2/").arg(name_).arg(generation_) +
               TextOf(scalar(QStringLiteral("SELECT CAST(txid_current_snapshot() AS TEXT)")));
    }
    sqlite3* h = settings_.engine == SqlEngine::SQLite ? sqliteHandleOf(handle()) : nullptr;
    if (!h)
        return {};
    // data_version moves only when another connection commits, so this connection's own writes are
    // covered by the total change count added below.
    const qint64 version = IntegerOf(scalar(QStringLiteral("PRAGMA data_version")));
    return QStringLiteral("%1/%2/%3/%4").arg(name_).arg(generation_).arg(version).arg(sqlite3_total_changes64(h));
}
