// The staff browser on the whole company (20,000 staff, 1,000 departments): opening the screen for an
// HR user (rights, department tree, panels) and showing the company list, beside a bare SELECT of the
// same rows in the same run. The ratio of the two is the figure (x_select; target: within 2x). The bare
// SELECT reads as the engine's own shell does: the whole result through libpq as psql takes it, the rows
// stepped through the SQLite C API as sqlite3 does. Checked once against the shells on the same data
// (load average 9-13): 0.26-0.40 s against psql's 0.49-0.80 s for the same statement with jit off, as the
// program's connection has it; 0.08-0.09 s against the sqlite3 shell's 0.31-0.46 s printing to /dev/null.
// Shared 8-core machine, load average 5-14, two runs each: SQLite x_select 2.53-3.46, PostgreSQL 1.36-1.44
// before the company list's row texts were made as its rows are read and moved into the grid (no list of
// rows held beside them), dates written digit by digit and the column growing walked the grid row by row
// without a new key per text. After, the old and new program alternating in one session (load average
// 18-20): SQLite 1.45-1.87 against 2.31-3.22 before; PostgreSQL 1.09-1.23 against 1.26-1.41 before.
// Before, the bare SELECT went through the program's own reader of rows (Database::forEach), which made
// the SQLite figure look smaller: load average 11-15, two runs each, SQLite 2.92-2.95 before the column
// fitting measured each staff number, name and contract text apart (texts that differ in digits alone now
// share one measure), 1.41-1.73 after; PostgreSQL 1.70-2.06 before, 1.18-1.27 after.
// Against the C API baseline, the column growing hashed every text of the 20,000 rows (72 ms of the open):
// SQLite 2.36-2.47. Each column's key now compared with the row above's before any hashing (13 ms), load
// average 1-2, two runs each: SQLite 1.73-1.76, PostgreSQL 1.48-1.59.
// Each side then kept its best of five rounds, the side that goes first alternating: with three rounds and
// the open always first, the same binary gave SQLite 1.18-2.16 from one process to the next (its plain read
// 0.23-0.45 s, the open 0.44-0.68 s). After, two runs each, load average 1.3-1.8: SQLite 1.51 and 1.54
// (the open 0.40-0.41 s against 0.27 s), PostgreSQL 1.30 and 1.40 (0.57-0.62 s against 0.44 s).
#include "company_generator.h"
#include "psql_read.h"

#include "staff/browser_lists.h"
#include "staff/screens/browser_screen.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"

#include <QCheckBox>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEmployees = 20000;
constexpr int kDepartments = 1000;

// One company for every benchmark of this file, installed as the main connection.
Database& company()
{
    static bool ready = [] {
        auto db = OpenBenchDatabase();
        GenerateCompany(*db, CompanyShape{kEmployees, kDepartments, 6, 1});
        // Every other employee has an approved contract in force; the HR post holds the right.
        Transaction t(*db);
        db->exec(QStringLiteral("DELETE FROM 员工合同信息"));
        db->exec(QStringLiteral("DELETE FROM 专项审核权限表"));
        SqlStatement contract(*db, QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, "
                                                  "合同签订日期, 劳动合同类型, 提交日期, 通过, 流转结束日期) "
                                                  "VALUES (?, ?, ?, ?, ?, '固定期限', ?, 1, ?)"));
        const QDate start(2022, 1, 1);
        for (int e = 0; e < kEmployees; e += 2)
            contract.exec({QStringLiteral("HT%1").arg(e), QStringLiteral("%1").arg(e + 1, 6, 10, QLatin1Char('0')), start,
                           QDate(2030, 12, 31), start, start, start.startOfDay()});
        const auto hrPost = db->row(QStringLiteral("SELECT 岗位代号, 职能部门代号, 工号 FROM 岗位信息new WHERE 工号 = '000001'"));
        db->exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', ?, ?)"),
                 {hrPost->text(u"职能部门代号"), hrPost->text(u"岗位代号")});
        t.commit();
        QStringList user = CurrentUserStrings();
        user[0] = hrPost->text(u"工号");
        user[2] = hrPost->text(u"职能部门代号");
        user[4] = hrPost->text(u"岗位代号");
        SetCurrentUserStrings(user);
        SetMainConnection(std::move(db));
        return true;
    }();
    (void)ready;
    return MainConnection();
}

qint64 bareSelect(Database& db)
{
    return PsqlRead(db, CompanyStaffSql(), {});
}

void BM_StaffBrowser_BareSelect(benchmark::State& state)
{
    Database& db = company();
    for (auto _ : state)
        state.counters["rows"] = static_cast<double>(bareSelect(db));
}
BENCHMARK(BM_StaffBrowser_BareSelect)->Unit(benchmark::kMillisecond);

void BM_StaffBrowser_OpenAndShowCompany(benchmark::State& state)
{
    Database& db = company();
    double openBest = 0, selectBest = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The side that goes first alternates: the one after the other finds the pages it just read.
        auto select = [&] {
            QElapsedTimer t;
            t.start();
            bareSelect(db);
            const double s = t.nsecsElapsed() / 1e9;
            selectBest = selectBest == 0 ? s : std::min(selectBest, s);
        };
        if (round % 2 == 1)
            select();
        state.ResumeTiming();
        QElapsedTimer open;
        open.start();
        {
            frm员工档案 form;
            form.Form_Activate();
            form.findChild<QCheckBox*>(QStringLiteral("Check1"))->click();
            FlexGrid* grid = form.findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
            grid->Refresh();
            const double openS = open.nsecsElapsed() / 1e9;
            openBest = openBest == 0 ? openS : std::min(openBest, openS);
            state.counters["rows"] = grid->Rows() - 1;
            state.PauseTiming();
        }
        if (round % 2 == 0)
            select();
        ++round;
        state.ResumeTiming();
    }
    state.counters["open_s"] = openBest;
    state.counters["select_s"] = selectBest;
    state.counters["x_select"] = openBest / selectBest;
}
BENCHMARK(BM_StaffBrowser_OpenAndShowCompany)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
