// A fresh database with the full schema and reference rows for every test, on the engine under test
// (HR_TEST_ENGINE=sqlite|postgres; the PostgreSQL server is HR_TEST_PG="host:port", user postgres).
#pragma once

#include "platform/ConnectionString.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class FlexGrid;
class QWidget;

namespace TestDb {

SqlEngine Engine();
QString EngineName();
// A new database, its own copy of the template; removed by Drop.
ConnectionSettings CreateFresh();
void Drop(const ConnectionSettings& settings);
// A database with nothing in it (PostgreSQL: a new database; SQLite: a file name not yet created).
ConnectionSettings CreateEmpty();
// PostgreSQL: the same database through the role with read/write rights only (HR_TEST_PG_RW_USER,
// created by scripts/test.sh), granted on its tables now.
ConnectionSettings ReadWriteSettings(const ConnectionSettings& owned);
// PostgreSQL: GRANT and REVOKE take no bound values, so each pattern's %I is filled by the server's
// format() with the role bound, quoted as an identifier; the statements are run in one batch.
void RunRoleStatements(Database& db, const QStringList& patterns, const QString& role);

} // namespace TestDb

class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's database, installed as the main connection.
    Database& db();
    // Another connection to the same database, as a second workstation.
    std::unique_ptr<Database> openSecondConnection() const;
    DialogRecorder& dialogs() { return *recorder_; }
    const ConnectionSettings& settings() const { return settings_; }
    // Runs the work at once on two connections of their own, as two workstations; each one's refusal
    // message, empty when it went through.
    std::array<QString, 2> onTwoWorkstations(const std::function<void(Database& db, int workstation)>& work);
    // On a server: whether `waiter` on the test's connection had to wait while `holder` stood, unfinished,
    // on a second connection: true when the server gave up on a lock for it (after 300 ms), false when it
    // went through. Nothing else may hold a lock it takes. Both are rolled back.
    bool waitsWhile(const std::function<void(Database&)>& holder, const std::function<void(Database&)>& waiter);

    // A save a screen opened: what it runs on a workstation's connection, and what each of the two
    // workstations' saves leaves stored (as `stored` reads it).
    struct OpenedSave {
        std::function<void(Database& on, int workstation)> save;
        std::array<QString, 2> stores;
    };
    // A record kind a screen opens and saves: how it opens, how its stored value reads, the refusal.
    struct SavedKind {
        const char* name;
        std::function<OpenedSave()> open;
        std::function<QString()> stored;
        QString message;
    };
    // For each kind: a save opened before another workstation's save of the same record is refused with
    // its message, the other's kept; on a server, of two saves opened together and run at once one stands,
    // 20 rounds.
    void expectSavesOverAnotherRefused(const std::vector<SavedKind>& kinds);

    // A first save of a record of which one stands (a key's live row, a one-row table's row): what clears
    // the rounds' rows away, the save each workstation runs from a screen that showed none, how many rows
    // stand, what the stored one reads (and the winner's save leaves), the loser's refusal.
    struct FirstSave {
        const char* name;
        QString clear;
        std::function<void(Database& on, int workstation)> save;
        QString countStanding;
        std::function<QString()> stored;
        std::array<QString, 2> stores;
        QString message;
    };
    // For each kind: a second first save is refused, the first's row kept; on a server, of two run at once
    // one stands and the other is refused, 20 rounds.
    void expectFirstSavesOneStands(const std::vector<FirstSave>& kinds);

private:
    void expectSaveOverAnotherRefused(const std::function<OpenedSave()>& open, const std::function<QString()>& stored,
                                      const QString& message);
    ConnectionSettings settings_;
    DialogRecorder* recorder_ = nullptr;
};

// Only the Dialogs recorder, no database (grids, parsers).
// The message of the refusal (AppError) the action throws; empty when it throws none.
QString messageOf(const std::function<void()>& action);

// Grid checks for screen tests (defined with the screens' test support, GridChecks.cpp).
// Where the grid shows the cell (row counted with the fixed rows), in the coordinates of `parent`:
// what an editor laid over the cell as a child of `parent` must cover. Empty when the cell is not shown.
QRect shownCellIn(FlexGrid& grid, int row, int col, const QWidget* parent);
// The columns of the grid (by index) whose width cuts their header or a text of their first 200 rows,
// measured in the grid's font with the cell margins.
std::vector<int> cutColumns(FlexGrid& grid);

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    DialogRecorder& dialogs() { return *recorder_; }

private:
    DialogRecorder* recorder_ = nullptr;
};
