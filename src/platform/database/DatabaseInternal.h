// What the parts of Database share between them and no caller sees: the driver handles, the helpers that
// bind and check values, the statement caches.
#pragma once

#include "platform/Database.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <deque>
#include <unordered_map>

namespace dbinternal {

DbError::Kind kindOf(const QString& code, const QString& text);
DbError::Kind kindOf(const QSqlError& e);
// Every number column is NUMERIC(18,4): a number it cannot hold is refused, alike on both engines.
void checkStorableNumber(double d);
// A lone half of a surrogate pair becomes U+FFFD.
QString withoutLoneSurrogates(const QString& text);

// Rows of a QSqlQuery as SqlRows, their names lowered once per statement.
QSharedPointer<const QStringList> namesOf(const QSqlRecord& rec);
SqlRow rowOf(const QSqlQuery& q, const QSharedPointer<const QStringList>& names);
[[noreturn]] void noColumn(int i);

// Statements reported to the thread's StatementTrace.
void traceStatement(const QString& sql, const SqlParams& params);
bool tracingStatements();
bool isRead(const QString& sql);

// SQLite binding, with the storage classes Qt's SQLite driver gives.
int bindSqliteText(sqlite3_stmt* stmt, int at, const QString& text, void (*lifetime)(void*));
QSqlError sqliteError(sqlite3* h, int code);
bool boundAsNull(const QVariant& v);
int bindSqlite(sqlite3_stmt* stmt, int at, const QVariant& v);

// The driver's own handles of a connection Qt opened.
sqlite3* sqliteHandleOf(const QSqlDatabase& db);
// The function execCalling's statements call, on a new SQLite connection: it calls what *slot points at.
void registerRowCall(sqlite3* h, const std::function<void(const SqlCallValues&)>** slot);
PGconn* pgHandleOf(const QSqlDatabase& db);
void drainResults(PGconn* c);
void checkIdentifier(const QString& name);
// How long a server that refuses connections for a moment (a restart) is waited for.
constexpr int kRestartWaitMs = 20000;

// Type oids of the values read from their text without the driver.
enum : Oid {
    kBoolOid = 16, kByteaOid = 17, kCharOid = 18, kNameOid = 19, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23,
    kTextOid = 25, kOidOid = 26, kFloat4Oid = 700, kFloat8Oid = 701, kBpcharOid = 1042, kVarcharOid = 1043,
    kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114, kTimestampTzOid = 1184, kTimeTzOid = 1266,
    kNumericOid = 1700
};
QMetaType metaTypeOfOid(Oid t);

template <typename T>
void appendNumber(QByteArray& out, T value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end - text);
}

} // namespace dbinternal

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

// The results of a read still to come. A query read in batches fetches them from its cursor, about
// 10,000 rows to a result (one result per row would cost an allocation each), the next batch asked for
// before the rows of the last are handed over, so that the server reads while the program works; another
// statement needing the connection before the read has handed over all its rows first takes in the rest
// of them (takeRest), which closes the cursor.
struct Database::PgRowReader {
    PgRowReader(Database* database, PGconn* connection) : db(database), pg(connection) {}
    PgRowReader(const PgRowReader&) = delete;
    PgRowReader& operator=(const PgRowReader&) = delete;

    Database* db = nullptr;
    PGconn* pg = nullptr;
    std::deque<PGresult*> taken;
    bool allTaken = false;
    QByteArray cursor;            // empty: the results of the statement itself
    bool ownTransaction = false;  // the cursor's transaction was begun for it
    bool open = false;            // the cursor is declared and not closed
    bool ahead = false;           // a FETCH of the next batch is sent and its result not yet taken

    // Declares the cursor over the query text (its markers numbered) inside the caller's transaction or
    // one of its own and fetches its first batch, in one exchange; throws DbError when the server refuses.
    void declare(const QByteArray& query, const std::vector<const char*>& values);
    PGresult* next();
    void takeRest();
    // Leaves the connection free without reading further (the read failed or its callback threw).
    void abandon() noexcept;
    ~PgRowReader()
    {
        for (PGresult* r : taken)
            PQclear(r);
    }

private:
    PGresult* exchange(const char* sql, const std::vector<const char*>& values = {});
    PGresult* fetch(const char* count);
    // After a full batch: the next FETCH sent without waiting for its rows.
    void sendNext();
    // The result of the FETCH sent ahead; the one after it sent too when `more` and this batch is full.
    PGresult* collect(bool more);
    void close();
};
