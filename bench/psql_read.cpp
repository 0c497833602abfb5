/*
 * Sends one query through libpq on the connection the Qt driver already holds, and hands any
 * engine other than PostgreSQL to EngineRead. Both PostgreSQL ways pass every result through
 * checked, then touch, which reads the cells and counts the rows. The cursor way also needs a
 * transaction around it, opened here only if the caller has none.
 */
#include "psql_read.h"

#include "engine_load.h"

#include "platform/Database.h"

#include <QSqlDriver>

#include <libpq-fe.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

volatile std::uint64_t sink = 0;

struct Result {
    PGresult* r;
    ~Result() { PQclear(r); }
};

// Takes over r: on a wrong status it is cleared here, after its message is copied, since that text
// dies with it. Without a result message the connection's own is used.
PGresult* checked(pg_conn* pg, PGresult* r, ExecStatusType want)
{
    if (PQresultStatus(r) != want) {
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error("read: " + message + (message.empty() ? PQerrorMessage(pg) : ""));
    }
    return r;
}

qint64 touch(PGresult* r)
{
    std::uint64_t seen = 0;
    const int tuples = PQntuples(r);
    const int fields = PQnfields(r);
    for (int t = 0; t < tuples; ++t)
        for (int f = 0; f < fields; ++f) {
            // For NULL, libpq gives an empty string, so reading the first byte is still valid.
            seen += std::uint64_t(static_cast<unsigned char>(*PQgetvalue(r, t, f)));
            seen += std::uint64_t(PQgetlength(r, t, f));
        }
    // The volatile write keeps the compiler from dropping the reads as unused.
    sink = sink + seen;
    return tuples;
}

void exec(pg_conn* pg, const char* sql)
{
    Result done{checked(pg, PQexec(pg, sql), PGRES_COMMAND_OK)};
}

} // namespace

qint64 PsqlRead(Database& db, const QString& sql, const QVariantList& params, int fetchCount)
{
    if (db.engine() != SqlEngine::PostgreSQL)
        return EngineRead(db, {{sql, params}});
    pg_conn* pg = *static_cast<pg_conn* const*>(db.handle().driver()->handle().constData());
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const QVariant& p : params) {
        const QVariant v = db.bindable(p);
        texts.push_back(v.isNull() ? QByteArray() : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                                                    : v.toString().toUtf8());
        // A null pointer sends SQL NULL. The other pointers stay valid while texts grows, because
        // moving a QByteArray leaves its heap bytes in place.
        values.push_back(v.isNull() ? nullptr : texts.back().constData());
    }
    qsizetype markers = 0;
    const QByteArray text = Numbered(sql, markers);
    if (fetchCount <= 0) {
        Result r{checked(pg, PQexecParams(pg, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
                         PGRES_TUPLES_OK)};
        return touch(r.r);
    }
    // A cursor without HOLD lives only inside a transaction. One the caller began is neither
    // committed nor rolled back here.
    const bool own = PQtransactionStatus(pg) == PQTRANS_IDLE;
    if (own)
        exec(pg, "BEGIN");
    qint64 rows = 0;
    try {
        Result declared{checked(pg, PQexecParams(pg, ("DECLARE psql_read NO SCROLL CURSOR FOR " + text).constData(), int(values.size()),
                                                 nullptr, values.data(), nullptr, nullptr, 0),
                                PGRES_COMMAND_OK)};
        const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(fetchCount) + " FROM psql_read";
        for (;;) {
            Result r{checked(pg, PQexec(pg, fetch.constData()), PGRES_TUPLES_OK)};
            const qint64 n = touch(r.r);
            rows += n;
            // A short batch is the last: with fetchCount 100, 250 rows come as 100, 100, 50, and
            // 200 rows need a third, empty fetch.
            if (n < fetchCount)
                break;
        }
        exec(pg, "CLOSE psql_read");
    } catch (...) {
        // The outcome of ROLLBACK is ignored so that the first error is the one rethrown.
        if (own)
            PQclear(PQexec(pg, "ROLLBACK"));
        throw;
    }
    if (own)
        exec(pg, "COMMIT");
    return rows;
}
