// Writes that may run only inside the guard their writer must go through (who holds a day, say): a check
// the tests switch on, so that a new writer that forgets the guard fails the suite. Off in the program.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class Database;

struct GuardedTable {
    QString table;
    // An UPDATE is checked when its SET names one of these (every UPDATE when empty).
    QStringList columns;
    bool insertsAndDeletes = true;
};

// From now on, a write of a listed table inside a transaction that is not within a GuardedWrites scope
// fails (AppError, before the statement runs). Returns the list it replaces; an empty list: no check.
std::vector<GuardedTable> SetGuardedTablesForTests(std::vector<GuardedTable> tables);

// The connection's writes while it lives are made inside their writer's guard.
class GuardedWrites {
public:
    explicit GuardedWrites(Database& db);
    ~GuardedWrites();
    GuardedWrites(const GuardedWrites&) = delete;
    GuardedWrites& operator=(const GuardedWrites&) = delete;

private:
    Database& db_;
};
