// The database layer: one class over QSqlDatabase for SQLite and PostgreSQL, values always bound.
#pragma once

#include "platform/AppError.h"
#include "platform/ConnectionString.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlRecord;
struct sqlite3_stmt;
struct sqlite3_value;
struct pg_conn;
struct pg_result;

// A failed statement. kind() tells the constraint failures callers react to (a clash of a taken number).
// message() is a Chinese sentence; a failure the driver reports keeps the driver's first line in detail()
// (for the log only: the lines after it may quote the statement's values).
class DbError : public AppError {
public:
    enum class Kind { Other, UniqueViolation, NotNullViolation, TooLong, ForeignKey, Busy, Conflict, ConnectionLost };
    DbError(QString message, QString nativeCode, Kind kind);
    // A failure in the driver's words: the user reads the sentence for its kind, the log the driver's line.
    static DbError FromDriver(const QString& driverText, const QString& nativeCode, Kind kind);
    // The sentence a user reads for a failure of the kind.
    static QString MessageFor(Kind kind);
    const QString& nativeCode() const { return nativeCode_; }
    const QString& detail() const { return detail_; }
    Kind kind() const { return kind_; }
    bool isUniqueViolation() const { return kind_ == Kind::UniqueViolation; }

private:
    QString nativeCode_;
    Kind kind_;
    QString detail_;
};

// What a write (or anything inside a transaction) reports when the server connection was lost under it.
inline const QString kConnectionLostMessage = QStringLiteral("数据库连接已断开，本次操作未保存，请重试！");
// What a read outside any transaction reports: nothing was being saved.
inline const QString kConnectionLostReadMessage = QStringLiteral("数据库连接已断开，数据未能读取，请重试！");
// A connection that cannot be opened, or not opened again after a loss; the driver's text is logged.
inline const QString kCannotConnectMessage =
    QStringLiteral("无法连接数据库，请检查网络和数据库设置。详细信息已记入日志文件。");
inline const QString kCannotReconnectMessage =
    QStringLiteral("数据库连接已断开，无法重新连接，请检查网络后重试。详细信息已记入日志文件。");
// A COMMIT whose answer the lost connection took, and whose outcome could not be learnt once connected again.
inline const QString kCommitUnknownMessage =
    QStringLiteral("数据库连接在保存时断开，无法确定本次操作是否已保存，请重新打开查看后再决定是否重做！");
inline const QString kNoDriverMessage = QStringLiteral("无法加载数据库驱动。详细信息已记入日志文件。");

// Conversions of stored values that look alike on both engines (SQLite returns dates as text).
QDate DateOf(const QVariant& v);
QDateTime DateTimeOf(const QVariant& v);
double NumberOf(const QVariant& v);     // Null or empty reads 0
qint64 IntegerOf(const QVariant& v);    // Null or empty reads 0; throws AppError beyond the 64-bit range
QString TextOf(const QVariant& v);      // Null reads ""
// A record's revision (修订号) as stored: an integer, or throws AppError saying that it is none (text or a
// fraction typed into SQLite by hand), since a save compares it and would be refused for good.
qint64 RevisionOf(const QVariant& v);

// One result row; columns are found by name without regard to case (PostgreSQL folds ASCII letters).
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(QSharedPointer<const QStringList> lowerNames, std::vector<QVariant> values);

    int count() const { return static_cast<int>(values_.size()); }
    int indexOf(QStringView name) const;  // -1 when absent
    bool has(QStringView name) const { return indexOf(name) >= 0; }

    const QVariant& value(int i) const;
    const QVariant& value(QStringView name) const;  // throws AppError for an unknown column
    bool isNull(QStringView name) const { return value(name).isNull(); }
    QString text(QStringView name) const { return TextOf(value(name)); }
    double number(QStringView name) const { return NumberOf(value(name)); }
    qint64 integer(QStringView name) const { return IntegerOf(value(name)); }
    qint64 revision(QStringView name = u"修订号") const { return RevisionOf(value(name)); }
    QDate date(QStringView name) const { return DateOf(value(name)); }
    QDateTime dateTime(QStringView name) const { return DateTimeOf(value(name)); }
    QByteArray bytes(QStringView name) const { return value(name).toByteArray(); }

private:
    QSharedPointer<const QStringList> names_;
    std::vector<QVariant> values_;
};

using SqlParams = QVariantList;
class Database;

// The current row of Database::scan: columns by position, read from the driver as asked, so a read of
// hundreds of thousands of rows builds no row objects. Valid only inside the callback. Each reader
// gives what the like-named SqlRow reader gives for the same column.
class SqlRowView {
public:
    int count() const { return count_; }
    QVariant value(int i) const;
    bool isNull(int i) const;
    QString text(int i) const;
    // The column's text, sharing `likely` when it holds the same text: rows that repeat a few texts
    // (item codes on every line) then allocate none.
    QString text(int i, const QString& likely) const;
    // The column's text held in `buffer`, whose storage serves row after row (short texts read only to be
    // parsed then allocate nothing); a null view for NULL. Valid until buffer changes.
    QStringView textIn(int i, QString& buffer) const;
    // The column's text as the engine holds it, in UTF-8, or a null view for Null; false for a value not
    // held as text (its text is what text() makes of it). Valid until the next row: rows are compared by
    // their bytes without a string made of each.
    bool storedText(int i, QByteArrayView& utf8) const;
    double number(int i) const;
    qint64 integer(int i) const;
    QDate date(int i) const;
    QDateTime dateTime(int i) const;

private:
    friend class Database;
    int type(int i) const;  // SQLite's storage class of the column
    const char* pgValue(int i, int& length) const;  // PostgreSQL: the column's text, nullptr for Null
    unsigned pgType(int i) const;                   // PostgreSQL: the column's type oid
    QVariant pgVariantOf(int i) const;              // PostgreSQL: the value the driver would give

    sqlite3_stmt* lite_ = nullptr;  // SQLite: the statement on its current row
    QSqlQuery* query_ = nullptr;    // a forward-only query on its current row
    pg_result* pg_ = nullptr;       // PostgreSQL: a result holding the current row
    int pgRow_ = 0;                 // PostgreSQL: the current row's number in pg_
    int count_ = 0;
};

// The values of one call of the function execCalling's statements make (SQLite), valid during the call.
class SqlCallValues {
public:
    int count() const { return count_; }
    bool isNull(int i) const;
    qint64 integer(int i) const;       // 0 for Null
    double number(int i) const;        // 0 for Null
    QByteArrayView utf8(int i) const;  // the value as text, in UTF-8; empty for Null

private:
    friend struct SqlCallAccess;
    sqlite3_value** values_ = nullptr;
    int count_ = 0;
};

// A prepared statement for loops: prepared once, executed per row.
class SqlStatement {
public:
    SqlStatement(Database& db, const QString& sql);
    int exec(const SqlParams& params);  // rows affected
    std::vector<SqlRow> rows(const SqlParams& params);

private:
    void run(const SqlParams& params);

    Database* db_;
    QString sql_;
    QSqlQuery query_;
    int generation_ = 0;
};

// One of the reads Database::scanTogether or Database::scanInTurn runs.
struct SqlRead {
    QString sql;
    SqlParams params;
    std::function<void(const SqlRowView&)> fn;
};

class Database {
public:
    // Opens a connection; throws DbError (kCannotConnectMessage) when it cannot, the driver's text logged.
    static std::unique_ptr<Database> open(const ConnectionSettings& settings);
    // A second connection to the same database, for reads on a helper thread beside this connection's
    // (opened, used and closed on that thread); on SQLite with the engine's small page cache, so that the
    // process does not hold two large ones while both read.
    std::unique_ptr<Database> openBeside() const;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    SqlEngine engine() const { return settings_.engine; }
    const ConnectionSettings& settings() const { return settings_; }
    QSqlDatabase handle() const;
    // Where the connection goes (file, or server and database; never the password), for the log.
    QString placeName() const;

    std::vector<SqlRow> rows(const QString& sql, const SqlParams& params = {});
    std::optional<SqlRow> row(const QString& sql, const SqlParams& params = {});
    // First column of the first row; a Null QVariant when there is no row.
    QVariant scalar(const QString& sql, const SqlParams& params = {});
    // Calls fn for each row without keeping them all (large reads; on PostgreSQL fetched as scan fetches, with
    // values or without, so that fn may run statements of its own as scan's may).
    void forEach(const QString& sql, const SqlParams& params, const std::function<void(const SqlRow&)>& fn);
    // As forEach, through a light view of each row (the largest reads). On SQLite the statement stays
    // prepared for the next scan of the same text; on PostgreSQL it runs on the connection's own libpq
    // handle, its values bound, a query's rows fetched from a cursor about 10,000 at a time (inside the
    // caller's transaction, or a read-only one of its own) and read from their text. A statement the
    // callback runs on this connection takes in the rows still to come first (all held at once).
    void scan(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn);
    // As scan, but on PostgreSQL the whole result comes in one exchange, so that the server may plan the
    // query with parallel workers (a cursor's never are): for a grouped read whose few rows sum many.
    void scanWhole(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn);
    // Small reads run one after another, each seeing what the ones before it locked: on PostgreSQL all in
    // one exchange (with a savepoint begun and not yet sent), each text prepared once per connection so that
    // the server may keep its plan, every row held until all have come and then handed to each read's fn in
    // turn. For reads of a modest number of rows.
    void scanTogether(const std::vector<SqlRead>& reads);
    // Large reads that depend on no row of each other, sent together: on PostgreSQL in one exchange, each
    // planned on its own values as scanWhole's (in parallel where the server sees fit); each read's whole
    // result is handed to its fn, then readDone is called with the read's index, as soon as it has come,
    // while the server runs the reads after it. The callbacks run no statement on this connection. SQLite
    // runs them one after another as scan.
    void scanInTurn(const std::vector<SqlRead>& reads, const std::function<void(size_t read)>& readDone = {});
    // Executes and returns the number of rows changed.
    int exec(const QString& sql, const SqlParams& params = {});
    // Executes an INSERT and returns the value of idColumn of the new row.
    qint64 insert(const QString& sql, const SqlParams& params = {}, const QString& idColumn = QStringLiteral("ID"));
    // Runs statement texts with no values (schema scripts).
    void execBatch(const QStringList& statements);

    // Dialect fragments; nothing else in the program asks which engine it runs on.
    QString forUpdate() const;          // row lock inside a transaction; SQLite locks the file instead
    // Inside a writing transaction, holds off every other writer of the table until it ends: the first row
    // of a keyed or one-row table, where no row is there yet to lock. SQLite's writing transaction holds
    // the whole file already. Reads go on meanwhile.
    void lockTable(const QString& table);
    // Inside a writing transaction, on PostgreSQL: the transaction's advisory locks on `keys` of `space` (a
    // number the caller fixes), taken in one statement in ascending order, so that two transactions taking
    // several never wait on each other in a circle; held until the transaction ends. SQLite's writing
    // transaction holds the whole file already: nothing there, and keyLocksApart() says so.
    enum class KeyLock { Exclusive, Shared };
    void lockKeys(qint32 space, std::vector<qint32> keys, KeyLock mode = KeyLock::Exclusive);
    bool keyLocksApart() const;
    QString limit(int n) const;         // " LIMIT n"
    QString likeEscape() const;         // " ESCAPE '\'" after a LIKE whose pattern came from EscapeLike
    QString identityColumn() const;     // type text of an identity primary key
    QString blobType() const;
    QString currentTimestampSql() const;
    QVariant bindable(const QVariant& v) const;  // dates in the form the engine compares
    // Whether a sub-select per row along an index beats one sort and a join: in-process SQLite seeks for
    // next to nothing; PostgreSQL's planner prices thousands of seeks high, so there the join is written.
    bool prefersRowSeeks() const;
    // "TRIM(column) = ?" whatever the case of its letters, the value bound in capitals. SQLite compares with
    // NOCASE, without an upper-case copy of every value; PostgreSQL folds a value of plain ASCII (as many
    // bytes as characters) by the C collation, several times cheaper than the database's locale, which folds
    // those letters the same.
    QString trimmedNoCaseEquals(const QString& column) const;
    // Whether a column worked out in a sub-select fenced with " OFFSET 0" is worked out there once per row
    // (PostgreSQL, which would otherwise repeat it at every use in a query it flattens); SQLite flattens
    // the sub-select whatever it holds.
    bool fencesSubselects() const;
    // Whether a writing transaction holds the database's only write lock (SQLite): rows read inside it
    // cannot change before its writes, so a read then a write stands for a write that returns its rows.
    bool writesAlone() const;
    // Whether the client should sort a large read itself: in-process SQLite's sort of a whole read costs
    // more than the read; a server sorts in the memory it is given.
    bool sortsBetterOnClient() const;

    QStringList tables();
    QStringList columns(const QString& table);  // as the engine reports them
    bool tableExists(const QString& table);

    // Transaction nesting: the outermost level is BEGIN/COMMIT, inner levels are savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }

    QSqlQuery prepareQuery(const QString& sql);
    void execPrepared(QSqlQuery& q, const QString& sql, const SqlParams& params);
    [[noreturn]] void fail(const QSqlError& e, const QString& sql) const;

    // Counts reconnections, so that prepared statements know when to prepare again.
    int generation() const { return generation_; }
    // Statements executed on this connection so far (benchmarks report them per run); a BulkInsert
    // counts once, whatever its rows.
    qint64 statementCount() const { return statements_; }
    // Exchanges with the server so far, each waiting for its answer (0 on SQLite, which runs in-process).
    // A statement, BEGIN, COMMIT, a savepoint: one; a BulkInsert: two (its start and end); a statement
    // prepared for a loop (SqlStatement): two more, its PREPARE and DEALLOCATE.
    qint64 roundTripCount() const { return roundTrips_; }
    // Reopens a connection found lost; outside a transaction only (inside one it reports the loss). A server
    // that is restarting (it refuses connections for a moment, or none answers) is tried again for a while.
    void reopenIfLost();

    // Takes n new values of table's identity column, for rows a BulkInsert writes with their IDs given;
    // inside a transaction, in one statement on PostgreSQL (two when another session took numbers at the
    // same time) and at most three on SQLite whatever n is.
    std::vector<qint64> newIds(const QString& table, const QString& idColumn, qsizetype n);
    // SQLite (writesAlone()): runs a statement in whose text callRow(values) stands for a call the engine
    // makes for each row it writes or passes over, handing fn that row's values: a write and the sums of
    // what it wrote, or a read summed by the client, in the engine's one pass with no row returned per row
    // (such a read returns one row, an aggregate over the calls). The call gives back its last value. A
    // server's write returns its rows instead (RETURNING); other engines refuse. fn runs no statement on
    // this connection; what it throws stops the statement and is thrown from here. The rows changed.
    int execCalling(const QString& sql, const SqlParams& params, const std::function<void(const SqlCallValues&)>& fn);
    static QString callRow(const QStringList& values);
    // A text that stays the same while nothing changed the database: on SQLite while no connection
    // committed and this one changed nothing, so that a read taken under an equal text needs no repeating
    // once this connection's writing transaction holds the file. On PostgreSQL while no transaction ended
    // (committed or rolled back); other writers go on meanwhile, so a write that trusts an earlier read
    // compares the text again after its last statement, before its COMMIT: equal, it waited for no one and
    // saw nothing committed since the read.
    QString unchangedSince();
    // An empty temporary table of this connection for rows that one UPDATE ... FROM joins (updates of many
    // rows); inside a transaction, dropped at its end.
    void createScratchTable(const QString& name, const QString& columnDefinitions);
    // After a scratch table is filled: its statistics taken on PostgreSQL, whose server gathers none of
    // temporary tables by itself, so that a statement joining it is planned on its true rows (SQLite's
    // planner needs none).
    void analyzeScratchTable(const QString& name);
    // Inside a transaction: on PostgreSQL the server's working memory for each join and sort raised to 128MB
    // for the rest of it, so that large joins, sorts and reads are not split to disk; nothing on SQLite.
    void allowLargeJoins();
    // The server's own join memory again for the rest of the transaction.
    void endLargeJoins();

private:
    explicit Database(const ConnectionSettings& settings);
    void setUpSession();
    void runPlain(const QString& sql);
    QSqlQuery run(const QString& sql, const SqlParams& params);
    QSqlQuery runOnce(const QString& sql, const SqlParams& params);
    // Whether the failed statement lost the connection; when it did, marks it lost.
    bool noteLostConnection(const DbError& e);
    // The loss told as a failed read when `reading` and no transaction is open, else as a save that failed.
    [[noreturn]] void failLost(const QString& code, bool reading) const;
    void scanSqlite(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn);
    // A statement with values on PostgreSQL on the connection's own libpq handle: a query's rows to fn in
    // batches from a cursor (inBatches; a statement fn runs takes in the rest first), or in one exchange
    // once all have come;
    // affected, when given, takes the rows changed. false (having run nothing) when a value is of a kind only the driver
    // binds. A lost connection repeats a read (repeatable) outside a transaction before any row was handed
    // over; otherwise it is reported.
    bool runPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn,
                     bool inBatches, bool repeatable, int* affected = nullptr);
    // (handedOver: whether fn had a row)
    bool execPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRowView&)>& fn,
                      bool inBatches, int* affected, bool& handedOver);
    // A statement with values on PostgreSQL: it goes through runPostgres (one exchange, not Qt's three).
    bool valuesOnServer(const SqlParams& params) const
    {
        return settings_.engine == SqlEngine::PostgreSQL && !params.isEmpty();
    }
    // Rows of a statement on PostgreSQL, with values or without, through runPostgres, as SqlRows (inBatches as
    // there); false as runPostgres, and on SQLite.
    bool forEachPostgres(const QString& sql, const SqlParams& params, const std::function<void(const SqlRow&)>& fn,
                         bool inBatches);
    friend class SqlStatement;
    friend class BulkInsert;
    friend class TemporaryFilesScope;
    friend class GuardedWrites;
    struct SqliteStatements;
    // The test-only check of GuardedWrites.h, on a statement about to run.
    void checkGuardedWrite(const QString& sql) const;
    int guardedWrites_ = 0;  // GuardedWrites scopes open on this connection
    // Refuses a statement while a BulkInsert holds the connection (PostgreSQL could not run it); a read
    // handing over its rows in batches first takes in the rest of them, so the connection is free.
    // Sends the savepoints begun since the last exchange first.
    void checkNoBulkInsert();
    // PostgreSQL: savepoints begun or released and not yet sent, in order. They go out with the next
    // exchange (scanTogether's own, or one of their own before any other); a savepoint released or rolled
    // back before it was sent is never sent, and the transaction's COMMIT drops the releases.
    QStringList pendingSavepoints_;
    void sendPendingSavepoints();
    // PostgreSQL: small bulk inserts held to go out in one exchange with the next statement, at the latest
    // with the COMMIT or release that ends their transaction level (a failure then ends it as a rollback).
    // They are of the innermost level: a savepoint begun sends them first, a rollback drops them.
    struct HeldWrite {
        QString sql;
        std::vector<QByteArray> values;  // texts as PostgreSQL reads them
    };
    std::vector<HeldWrite> heldWrites_;
    // PostgreSQL: the pending savepoints, the held writes and then `last` (none when empty), in one
    // exchange; the first failure thrown. `committing` (last is the COMMIT): the transaction's id is asked
    // for and sent back before the COMMIT runs, so that when the connection is lost before the COMMIT's
    // answer comes, its outcome is asked on a new connection (settleLostCommit).
    void sendHeld(const QByteArray& last, bool committing = false);
    // After the COMMIT's answer was lost: returns when transaction `xid` committed (a Null one wrote
    // nothing), else throws kConnectionLostMessage, or kCommitUnknownMessage when its outcome cannot be
    // learnt (no id came, or no server answers for a while).
    void settleLostCommit(const std::optional<QVariant>& xid);
    // PostgreSQL, before an exchange of its own: the rest of a read in batches taken in, refused while a
    // BulkInsert holds the connection, a lost connection opened anew; the libpq handle, null when none.
    pg_conn* pipelineConnection();
    // Results a forward-only read left unread drained, statements prepared on an earlier connection forgotten.
    void readyForPipeline(pg_conn* pg);
    // As pipelineConnection, then the held writes sent and the connection readied: for scanTogether and
    // scanInTurn.
    pg_conn* connectionForReads();
    // The savepoints not yet sent and, inside a transaction, the closing of cursors earlier reads left: what
    // a pipeline of reads sends first.
    QList<QByteArray> takeLeadingStatements();
    // The failure of a pipeline (its first failed result, or the connection's), a lost connection noted.
    // (reading: a read's exchange, told as failLost tells it)
    [[noreturn]] void failExchange(pg_conn* pg, pg_result* failed, bool reading);
    // PostgreSQL: the texts scanTogether has prepared on this connection, by name, and its generation.
    QHash<QString, QByteArray> preparedReads_;
    int preparedGeneration_ = -1;
    struct PgRowReader;
    PgRowReader* rowReader_ = nullptr;  // the read under way in batches on PostgreSQL
    // Cursors read to their end inside the caller's transaction: closed with the next read's exchange
    // rather than one of their own (the transaction's end closes any left).
    QList<QByteArray> cursorsToClose_;

    std::unique_ptr<SqliteStatements> sqliteStatements_;
    // What the SQLite function of execCalling calls while one of its statements runs; none otherwise.
    const std::function<void(const SqlCallValues&)>* calling_ = nullptr;

    ConnectionSettings settings_;
    QString name_;
    int depth_ = 0;
    bool lost_ = false;
    int generation_ = 0;
    qint64 statements_ = 0;
    qint64 roundTrips_ = 0;
    void noteRoundTrips(int n)
    {
        if (settings_.engine != SqlEngine::SQLite)
            roundTrips_ += n;
    }
    bool bulkOpen_ = false;
    QStringList scratchTables_;  // SQLite: dropped before the transaction commits
};

// Many new rows into one table in one statement whatever their number: COPY ... FROM STDIN on PostgreSQL
// (text format, every value escaped in the data stream, never in statement text), one prepared insert
// stepped per row on SQLite. Runs inside the caller's transaction; after a failure the transaction must
// roll back. From construction to finish() the connection runs no other statement. The table and the
// columns are identifiers from code, never a user's text.
// Held: on PostgreSQL a few thousand rows at most (texts for text columns, whole numbers, numbers, dates)
// become one INSERT of the rows bound as arrays, held to go with the next exchange (at the latest the
// commit or release of the transaction level), so that the rows cost no exchange of their own; a failure
// of theirs is then thrown by that statement or that commit, which rolls the level back. More rows, or
// values of other kinds, go by COPY; the other statements may run while held rows are added.
// A row for BulkInsert laid out ahead of its write, on any thread: its values checked as a write checks them
// (a NUL in a text, a number no column holds) and, for SQLite, kept as the engine binds them (each text in
// UTF-8), so that the connection's thread only binds it. Made for one engine; reused row after row, it
// keeps its room.
class BulkRow {
public:
    explicit BulkRow(SqlEngine engine = SqlEngine::SQLite) : forSqlite_(engine == SqlEngine::SQLite) {}
    void clear();
    BulkRow& operator<<(const QVariant& v);

private:
    friend class BulkInsert;
    enum class Kind : unsigned char { Null, Whole, Number, Text, Other };
    struct Value {
        Kind kind = Kind::Null;
        int length = 0;    // Text: its bytes
        qint64 whole = 0;  // Whole: the value; Text: its start in utf8_; Other: its place in values_
        double number = 0;
    };
    bool forSqlite_;
    SqlParams values_;           // PostgreSQL: the values as given; SQLite: those of other kinds
    QByteArray utf8_;            // SQLite: the texts, one after another
    std::vector<Value> bound_;   // SQLite: the values, in order
};

class BulkInsert {
public:
    enum class Send { Now, Held };
    BulkInsert(Database& db, const QString& table, const QStringList& columns, Send send = Send::Now);
    ~BulkInsert();  // abandons what finish() did not write
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // One row, its values in the order of the columns, bound as Database binds values: a null QString,
    // QByteArray or QDate (or a null QVariant) is Null, an empty text is an empty text.
    void add(std::initializer_list<QVariant> values) { addRow(values.begin(), qsizetype(values.size())); }
    void add(const SqlParams& values) { addRow(values.constData(), values.size()); }
    void add(const BulkRow& row);
    // Writes what is left and ends the statement; the number of rows written.
    qint64 finish();

private:
    void addRow(const QVariant* values, qsizetype n);
    void checkRow(qsizetype n) const;
    int bindLite(int at, const QVariant& v);
    void stepLite();
    void encode(const QVariant& v);
    void startCopy();
    void sendBuffer();
    void openCopy();
    void copyKept();
    bool holdRows();
    void abandon() noexcept;
    [[noreturn]] void failPg(const char* context, void* result);

    Database& db_;
    QByteArray statement_;   // PostgreSQL: the COPY text
    QByteArray buffer_;      // PostgreSQL: rows encoded and not sent yet
    pg_conn* pg_ = nullptr;
    bool copying_ = false;
    sqlite3_stmt* lite_ = nullptr;
    int columns_ = 0;
    qint64 rows_ = 0;
    bool open_ = true;
    QString table_;
    QStringList columnNames_;
    bool holdsConnection_ = false;
    bool held_ = false;           // PostgreSQL: rows kept for one held INSERT
    std::vector<QVariant> kept_;  // their values, row after row
};

// SQLite: for a write of millions of rows, the connection's temporary storage (scratch tables, statement
// journals) in files rather than in memory while the scope lasts. Only outside a transaction (SQLite
// changes it only there) and when `on`; nothing on PostgreSQL, whose scratch rows are the server's.
class TemporaryFilesScope {
public:
    TemporaryFilesScope(Database& db, bool on);
    ~TemporaryFilesScope();
    TemporaryFilesScope(const TemporaryFilesScope&) = delete;
    TemporaryFilesScope& operator=(const TemporaryFilesScope&) = delete;

private:
    Database& db_;
    bool active_ = false;
};

// Escapes % _ and \ of a user's text for LIKE ... ESCAPE '\'.
QString EscapeLike(const QString& text);

// "?,?,…" with n markers, for an IN list whose values are bound.
QString BoundList(qsizetype n);

// Rolls back unless commit() was called; nests as a savepoint inside another transaction.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};
