// Transactions, their savepoints, and the scratch tables that live as long as one.
#include "platform/Database.h"
#include "platform/database/DatabaseInternal.h"

using namespace dbinternal;

void Database::begin()
{
    reopenIfLost();
    // Held writes belong to the level they were made in: they go before a savepoint begins.
    if (!heldWrites_.empty())
        sendHeld({});
    if (depth_ == 0) {
        cursorsToClose_.clear();  // the last transaction's end closed them
        runPlain(settings_.engine == SqlEngine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else if (settings_.engine == SqlEngine::PostgreSQL) {
        // Sent with the next exchange: a savepoint costs no exchange of its own.
        pendingSavepoints_ << QStringLiteral("SAVEPOINT sp%1").arg(depth_);
    } else
        runPlain(QStringLiteral("SAVEPOINT sp%1").arg(depth_));
    ++depth_;
}

void Database::commit()
{
    if (depth_ <= 0)
        throw AppError(QStringLiteral("没有进行中的事务。"));
    --depth_;
    if (lost_) {
        depth_ = 0;
        pendingSavepoints_.clear();
        heldWrites_.clear();
        failLost({}, false);
    }
    if (depth_ == 0) {
        pendingSavepoints_.clear();  // releases only: the COMMIT ends every savepoint
        const int generation = generation_;
        try {
            const QStringList scratch = std::exchange(scratchTables_, {});
            for (const QString& name : scratch)
                runPlain(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(name));
            if (settings_.engine == SqlEngine::PostgreSQL) {
                // The held writes and the COMMIT in one exchange: a failed write leaves the COMMIT undone.
                sendHeld("COMMIT", true);
                return;
            }
            runPlain(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed COMMIT must not leave the connection inside the transaction; a lost connection took
            // it with it, and one opened since to learn the outcome holds none.
            pendingSavepoints_.clear();
            heldWrites_.clear();
            if (!lost_ && generation_ == generation) {
                QSqlQuery q(handle());
                q.exec(QStringLiteral("ROLLBACK"));
            }
            throw;
        }
    } else if (settings_.engine == SqlEngine::PostgreSQL) {
        // A savepoint never sent had nothing run inside it; a release goes with the next exchange (the
        // transaction's COMMIT releases it anyway).
        const QString opened = QStringLiteral("SAVEPOINT sp%1").arg(depth_);
        const QByteArray release = QStringLiteral("RELEASE SAVEPOINT sp%1").arg(depth_).toUtf8();
        if (!heldWrites_.empty()) {
            // The held writes go now, their release with them, so that their failure is this level's.
            try {
                sendHeld(release);
            } catch (const DbError& e) {
                if (e.kind() != DbError::Kind::ConnectionLost) {
                    try {
                        runPlain(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(depth_));
                        runPlain(QString::fromUtf8(release));
                    } catch (...) {
                        // The failure itself is what the caller hears of.
                    }
                }
                throw;
            }
        } else if (!pendingSavepoints_.isEmpty() && pendingSavepoints_.constLast() == opened)
            pendingSavepoints_.removeLast();
        else
            pendingSavepoints_ << QString::fromUtf8(release);
    } else
        runPlain(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(depth_));
}

void Database::rollback()
{
    if (depth_ <= 0)
        return;
    --depth_;
    heldWrites_.clear();  // never sent: nothing to undo
    // A lost connection took its transaction with it: nothing is left to roll back.
    if (lost_) {
        pendingSavepoints_.clear();
        return;
    }
    if (depth_ > 0 && !pendingSavepoints_.isEmpty() &&
        pendingSavepoints_.constLast() == QStringLiteral("SAVEPOINT sp%1").arg(depth_)) {
        pendingSavepoints_.removeLast();  // never sent: nothing to undo
        return;
    }
    if (depth_ == 0) {
        pendingSavepoints_.clear();
        scratchTables_.clear();
        runPlain(QStringLiteral("ROLLBACK"));
    } else {
        // Cursors declared since the savepoint go with it: closing one later would fail the transaction.
        cursorsToClose_.clear();
        runPlain(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(depth_));
        runPlain(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(depth_));
    }
}

void Database::createScratchTable(const QString& name, const QString& columnDefinitions)
{
    checkIdentifier(name);
    if (depth_ <= 0)
        throw AppError(QStringLiteral("批量写入须在事务中进行。"));
    // Dropped by its temporary schema's name, so a table of the database of the same name is never touched.
    if (settings_.engine == SqlEngine::PostgreSQL) {
        exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.%1").arg(name));
        exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2) ON COMMIT DROP").arg(name, columnDefinitions));
    } else {
        exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(name));
        exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(name, columnDefinitions));
        // A rollback takes it away with the rest; a commit drops it first, as PostgreSQL's ON COMMIT DROP.
        if (!scratchTables_.contains(name))
            scratchTables_ << name;
    }
}

void Database::analyzeScratchTable(const QString& name)
{
    checkIdentifier(name);
    if (settings_.engine == SqlEngine::PostgreSQL)
        exec(QStringLiteral("ANALYZE pg_temp.%1").arg(name));
}

// ---- Transaction

Transaction::Transaction(Database& db) : db_(db)
{
    db_.begin();
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        db_.rollback();
    } catch (...) {
        // A failed rollback leaves nothing to undo; the connection reports it on next use.
    }
}

void Transaction::commit()
{
    if (done_)
        throw AppError(QStringLiteral("事务已结束。"));
    done_ = true;
    db_.commit();
}

void Database::allowLargeJoins()
{
    if (settings_.engine == SqlEngine::PostgreSQL)
        exec(QStringLiteral("SET LOCAL work_mem = '128MB'"));
}

void Database::endLargeJoins()
{
    if (settings_.engine == SqlEngine::PostgreSQL)
        exec(QStringLiteral("SET LOCAL work_mem TO DEFAULT"));
}

TemporaryFilesScope::TemporaryFilesScope(Database& db, bool on) : db_(db)
{
    if (!on || db_.settings_.engine != SqlEngine::SQLite || db_.depth_ != 0)
        return;
    db_.runPlain(QStringLiteral("PRAGMA temp_store = FILE"));
    active_ = true;
}

TemporaryFilesScope::~TemporaryFilesScope()
{
    if (!active_)
        return;
    try {
        // The session's own setting again (see setUpSession).
        db_.runPlain(QStringLiteral("PRAGMA temp_store = MEMORY"));
    } catch (...) {
        // A connection lost meanwhile is opened anew, with its session's settings.
    }
}
