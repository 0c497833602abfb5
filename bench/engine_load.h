// The engine's own fastest load of rows, the baseline of the write benchmarks: COPY ... FROM STDIN through
// libpq on PostgreSQL, one prepared insert bound and stepped per row through the SQLite C API on SQLite.
// Values are given typed, one call each, so the baseline pays no conversion the engine would not. On
// PostgreSQL the rows are written as COPY text to a file first and finish() sends that file, as psql's \copy
// reads a ready file: LoadClock leaves the writing of the file out. On SQLite texts are bound as UTF-8 kept until
// the row is stepped (no copy by the library), as the fastest use of its C API does.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QDateTime>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <mutex>
#include <vector>

class Database;
class QTemporaryFile;
struct pg_conn;
struct sqlite3_stmt;

// What one statement costs over an office network, for the projected times the benchmarks report.
inline constexpr double kRoundTripSeconds = 0.0005;

// A benchmark's number of staff: the environment variable when it holds a positive number, else the fallback.
int BenchStaff(const char* variable, int fallback);

// The statement with each ? outside quotes numbered as PostgreSQL marks its parameters ($1, $2, ...).
QByteArray Numbered(const QString& sql, qsizetype& markers);

class EngineLoad {
public:
    // Inside a transaction of db; table and columns come from the benchmark.
    EngineLoad(Database& db, const QString& table, const QStringList& columns);
    ~EngineLoad();
    EngineLoad(const EngineLoad&) = delete;
    EngineLoad& operator=(const EngineLoad&) = delete;

    EngineLoad& null();
    EngineLoad& integer(qint64 v);
    EngineLoad& number(double v);
    EngineLoad& text(const QString& v);  // a null QString is Null
    void endRow();
    void finish();  // throws std::runtime_error when the engine refuses

private:
    void next();
    void spool();
    [[noreturn]] void abandon(const char* what, const QString& detail);

    pg_conn* pg_ = nullptr;
    QByteArray copy_;  // the COPY statement, sent by finish()
    QByteArray buffer_;
    std::unique_ptr<QTemporaryFile> spool_;
    QString keepAs_;  // $HR_BENCH_COPY_DIR/<table>.copy
    sqlite3_stmt* lite_ = nullptr;
    std::vector<QByteArray> utf8_;  // each column's text, alive until its row is stepped
    int column_ = 0;
    qint64 madeNs_ = 0;
};

// Times a benchmark's baseline load: the time since it was made, less (on PostgreSQL) the time the loads
// spent writing their rows' COPY text before sending it.
class LoadClock {
public:
    LoadClock();
    double seconds() const;

private:
    double formattedBefore_ = 0;
    qint64 startNs_ = 0;
};

// A date as both engines take it in a load.
QString LoadDate(const QDate& d);
// A moment as the program stores it (local wall-clock text).
QString LoadMoment(const QDateTime& t);

// One statement a step ran, as it was given.
struct RunStatement {
    QString sql;
    QVariantList params;
};

// Records the reads (SELECT and WITH statements) every Database of this thread runs while it lives, and
// those of the helper threads that take this thread's trace on (ThisThreadStatementTrace).
class ReadCapture {
public:
    ReadCapture();
    ~ReadCapture();
    ReadCapture(const ReadCapture&) = delete;
    ReadCapture& operator=(const ReadCapture&) = delete;
    std::vector<RunStatement> reads() const
    {
        const std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<RunStatement> reads_;
};

// The engine's own bare read of every row of the statements, the baseline of the read benchmarks: on
// PostgreSQL each statement sent once through libpq with its values bound as text parameters and its whole
// result taken at once, as psql reads it; on SQLite the statement prepared and stepped through
// the SQLite C API. Every column of every row is read. The rows read; throws std::runtime_error when the
// engine refuses.
qint64 EngineRead(Database& db, const std::vector<RunStatement>& statements);
