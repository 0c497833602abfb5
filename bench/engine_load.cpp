#include "engine_load.h"

#include "platform/Database.h"

#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <stdexcept>

namespace {

constexpr qsizetype kChunk = 1 << 20;

[[noreturn]] void refuse(const char* what, const char* detail)
{
    throw std::runtime_error(std::string(what) + ": " + (detail ? detail : ""));
}

} // namespace

EngineLoad::EngineLoad(Database& db, const QString& table, const QStringList& columns)
{
    const QVariant h = db.handle().driver()->handle();
    const QString list = columns.join(QStringLiteral(", "));
    if (db.engine() == SqlEngine::PostgreSQL) {
        pg_ = *static_cast<pg_conn* const*>(h.constData());
        PGresult* r = PQexec(pg_, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, list).toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            refuse("COPY", PQerrorMessage(pg_));
        buffer_.reserve(kChunk + 4096);
        return;
    }
    sqlite3* lite = *static_cast<sqlite3* const*>(h.constData());
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks.join(u',')).toUtf8();
    if (sqlite3_prepare_v2(lite, sql.constData(), int(sql.size()), &lite_, nullptr) != SQLITE_OK)
        refuse("prepare", sqlite3_errmsg(lite));
}

EngineLoad::~EngineLoad()
{
    if (lite_)
        sqlite3_finalize(lite_);
}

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
    if (v.isNull())
        return null();
    next();
    if (!pg_) {
        sqlite3_bind_text16(lite_, column_, v.constData(), int(v.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        return *this;
    }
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
            send();
        return;
    }
    const int rc = sqlite3_step(lite_);
    sqlite3_reset(lite_);
    if (rc != SQLITE_DONE)
        refuse("insert", sqlite3_errmsg(sqlite3_db_handle(lite_)));
}

void EngineLoad::send()
{
    if (!buffer_.isEmpty() && PQputCopyData(pg_, buffer_.constData(), int(buffer_.size())) != 1)
        refuse("COPY data", PQerrorMessage(pg_));
    buffer_.resize(0);
}

void EngineLoad::finish()
{
    if (!pg_)
        return;
    send();
    if (PQputCopyEnd(pg_, nullptr) != 1)
        refuse("COPY end", PQerrorMessage(pg_));
    PGresult* r = PQgetResult(pg_);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    while (PGresult* rest = PQgetResult(pg_))
        PQclear(rest);
    if (!ok)
        refuse("COPY", message.c_str());
}

int BenchStaff(const char* variable, int fallback)
{
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : fallback;
}
