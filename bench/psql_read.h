// A plain read of one statement's rows as the engine's own shell reads them, the baseline of the read
// benchmarks whose figure is quoted against psql or sqlite3: on PostgreSQL as psql does, the whole result
// in one PGresult (psql's default) or, given a batch size, through a cursor that many rows at a time (psql's
// FETCH_COUNT), for reads too large to hold at once; on SQLite the statement stepped through the C API.
// Every column of every row is touched; values are bound as text. The rows read; throws
// std::runtime_error when the engine refuses.
#pragma once

#include <QString>
#include <QVariantList>

class Database;

qint64 PsqlRead(Database& db, const QString& sql, const QVariantList& params, int fetchCount = 0);
