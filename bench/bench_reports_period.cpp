// Payroll period reports on the payroll summaries' year of approved payslips (pay_report_data.h), every
// department ticked. Each report (lines and grid) is compared with a bare SELECT of the rows it reads, in the
// same run; "x_select" is the ratio (target: within 3x), "statements" the statements one run executes.
//   summary:  one month, all 60 items, by payment kind; bare: that month's item rows
//   detail:   its 合计 drill-down (20,000 employee lines); bare: the same rows
//   yearly:   one item over January to December; bare: that item's approved rows of the year
//   raises:   a company-wide raise of one item (20,000 memberships, three history rows each); bare: the
//             item's history rows
// Measured on a shared, loaded 8-core machine (load 10-40, builds running beside; +-30% between runs),
// x_select:
//   summary:  SQLite 2.79, PostgreSQL 0.86 (names of grouped codes joined once per group: SQLite 1.20, 1.29,
//             PostgreSQL 0.59, 0.77 on the loaded machine)
//   detail:   SQLite 2.60, 2.93, 3.03, 2.69; PostgreSQL 3.23, 2.42, 2.87, 2.74 with the item rows summed in
//             memory (run beside them, the database grouping them by the five keys and item measured SQLite
//             5.95, 5.29, PostgreSQL 7.57, 5.68: one month per employee makes as many groups as rows, so the
//             grouping only sorted 1.2 million rows)
//             Measured again on a more loaded machine (load 10-16) with rows of one group taken in turn
//             without looking their group up: SQLite 2.70, 1.88, 2.35; 3.55, 2.50, 2.96, 2.58, 2.45, 2.57, 2.84,
//             2.20 (median 2.57), 3.28, 1.71; PostgreSQL 2.33, 1.58; the reader before that in the same
//             session: SQLite 2.42, 2.43, PostgreSQL 2.11, 3.35. Beside the bare read it still joins the staff
//             record per item row and reads seven columns to its four.
//   yearly:   SQLite 1.63, PostgreSQL 0.85 (names of grouped codes joined once per group: SQLite 1.20, 1.55,
//             PostgreSQL 1.09, 1.39 on the loaded machine)
//   raises:   SQLite 2.84, 2.27, 2.28, 2.30, 2.32, 2.31, 2.25, 2.28, 2.28, 2.25 and 3.07, 2.55, 2.47, 2.49,
//             2.48, 2.44, 2.48, 2.58, 2.36, 2.50 (two processes, first repetitions cold; min 2.25, median
//             2.40); PostgreSQL 1.86, 2.67, 2.72, 2.68, 2.66, 2.63, 2.67, 2.74, 2.70, 2.69 over a bare read of
//             47 ms and 3.25, 2.63, 2.00, 2.10, 2.04, 1.97, 2.06, 2.12, 2.13, 2.05 over one of 76 ms (min
//             1.86, median 2.63). Before, interleaved with them in the same session: SQLite min 3.23, median
//             3.39; PostgreSQL min 2.17, median 2.47 over bare reads of 64 and 78 ms. The report's median on
//             PostgreSQL went from 190 and 180 ms to 134 and 165 ms, but its bare read differs between
//             processes (47-78 ms), so compare within one: the previous code and this one in one process,
//             repetitions interleaved, SQLite 3.23-3.74 (median 3.29) against 2.12-3.13 (median 2.59),
//             PostgreSQL 2.27-2.67 (median 2.41) against 1.56-1.92 and a cold first 3.76 (median 1.75), the
//             report 185 against 136 ms.
//             What changed: the lines are made after the sort, their texts moved in rather than copied, the
//             amounts (FixedText, now for every caller) and days written out digit by digit, staff numbers
//             compared by their first eight characters packed in two integers (the line texts, sort and
//             numbering went from about 1x to 0.4x the bare read); SQLite reads the department names once,
//             as rows of their own after the lines in the one statement, instead of a lookup per line;
//             PostgreSQL takes every membership's earlier row from one DISTINCT ON pass over the item's
//             earlier rows, joined by hash: its per-row seek sorted each time (the index lacks ID) and the
//             planner priced 20,000 seeks so high that the server compiled the statement first (about
//             30 ms); the grid takes a row's texts in one call.
//             Where it goes now on SQLite: the statement alone about 2.1x the bare read (three joined
//             lookups and one index seek per line against one table read), the lines about 0.4x, the grid
//             about 0.12x.
//             The departments found through the plain hash again instead of a table of their own, beside
//             that build in the same session (SQLite, eight repetitions each, two rounds): medians 2.69 and
//             2.38 against 2.65 and 2.53.
//             Measured and not kept: the previous amount by LAG over the item's rows up to the month
//             (SQLite materializes the window: 3x slower; PostgreSQL the same), every earlier row numbered
//             and joined (SQLite 5.58, PostgreSQL 3.60-3.96), a covering index for the seek (3%), the
//             DISTINCT ON pass sorting staff numbers by COLLATE "C" (server 118 against 99 ms).
// On a quieter machine (one other benchmark running), SQLite, five repetitions: detail 2.54-2.81 (median
// 2.60).
// statements = 1 in every case (1 or 1,000 departments).
#include "engine_load.h"
#include "pay_report_data.h"

#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "reports/PayrollPeriods.h"
#include "reports/PayslipPivot.h"
#include "reports/screens/ReportGrid.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

#include <benchmark/benchmark.h>

namespace {

const QDate kJanuary(2024, 1, 1);
const QDate kJune(2024, 6, 1);
const QDate kDecember(2024, 12, 1);

// Three rows of the first item per membership: 2023-01 and 2024-01 (ended), 2024-06 (current, raised).
void generateRaises(Database& db, const QString& item)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Transaction t(db);
    const char* const rows[][3] = {{"202301", "700", "2024-01-01"}, {"202401", "800", "2024-06-01"}, {"202406", "900", nullptr}};
    for (const auto& row : rows)
        db.exec(QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, 终止日期) "
                               "SELECT 对应ID, 员工编号, ?, '基本', ?, ?, ?, ? FROM 工资单类型对应员工"),
                {item, QString::fromLatin1(row[1]).toDouble(), QString::fromLatin1(row[0]), QDate(2024, 1, 1),
                 row[2] ? QVariant(QDate::fromString(QString::fromLatin1(row[2]), Qt::ISODate)) : QVariant()});
    t.commit();
    db.exec(QStringLiteral("ANALYZE"));
}

qint64 bareRows(Database& db, const QString& sql, const SqlParams& params)
{
    qint64 rows = 0;
    db.forEach(sql, params, [&](const SqlRow& r) {
        for (int c = 0; c < r.count(); ++c)
            benchmark::DoNotOptimize(r.value(c));
        ++rows;
    });
    return rows;
}

void compare(benchmark::State& state, const std::function<qint64(Database&)>& bare,
             const std::function<std::vector<QStringList>(Database&)>& lines)
{
    Database& db = *PayReportData().db;
    QElapsedTimer t;
    t.start();
    const qint64 bareCount = bare(db);
    const double bareNs = static_cast<double>(t.nsecsElapsed());
    QWidget form;
    double best = 1e12;
    size_t rows = 0;
    qint64 statements = 0;
    double read = 1e12, engine = 1e12;
    for (auto _ : state) {
        QElapsedTimer run;
        run.start();
        const qint64 before = db.statementCount();
        std::vector<RunStatement> reads;
        std::vector<QStringList> texts;
        {
            ReadCapture capture;
            texts = lines(db);
            reads = capture.reads();
        }
        read = std::min(read, static_cast<double>(run.nsecsElapsed()));
        statements = db.statementCount() - before;
        const std::unique_ptr<FlexGrid> grid = ShowPayReportLines(texts, &form);
        rows = texts.size();
        best = std::min(best, static_cast<double>(run.nsecsElapsed()));
        state.PauseTiming();
        run.restart();
        EngineRead(db, reads);
        engine = std::min(engine, static_cast<double>(run.nsecsElapsed()));
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["bare_rows"] = static_cast<double>(bareCount);
    state.counters["bare_ms"] = bareNs / 1e6;
    state.counters["x_select"] = best / bareNs;
    // The report's reading and its lines against the engine's own read of the same statements.
    state.counters["read_s"] = read / 1e9;
    state.counters["engine_read_s"] = engine / 1e9;
    state.counters["x_read"] = read / engine;
}

MonthlyPayRun monthlyRun()
{
    const PayReportCompany& c = PayReportData();
    return {c.departments, c.items, kJune, 1, std::nullopt};
}

qint64 bareMonth(Database& db)
{
    return BarePayslipRead(db, kJune, kJune);
}

void BM_PeriodReports_SummaryOfAMonth(benchmark::State& state)
{
    compare(state, bareMonth, [](Database& db) { return MonthlyPaySummaryLines(db, monthlyRun()).lines; });
}
BENCHMARK(BM_PeriodReports_SummaryOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeriodReports_DetailOfTheTotal(benchmark::State& state)
{
    compare(state, bareMonth, [](Database& db) {
        const MonthlyPayRun run = monthlyRun();
        return MonthlyPayDetailLines(db, run, run.departments);
    });
}
BENCHMARK(BM_PeriodReports_DetailOfTheTotal)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeriodReports_YearOfOneItem(benchmark::State& state)
{
    const PayItemColumn item = PayReportData().items.front();
    compare(
        state,
        [&](Database& db) {
            return bareRows(db,
                            QStringLiteral("SELECT L.部门编号, L.员工编号, S.年月, I.金额 FROM 工资单项目明细 I "
                                           "INNER JOIN 工资单明细 L ON L.明细ID = I.明细ID INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号 "
                                           "WHERE S.年月 >= ? AND S.年月 <= ? AND S.审批通过 = 1 AND I.工资项目编号 = ?"),
                            {PayMonthText(kJanuary), PayMonthText(kDecember), item.code});
        },
        [&](Database& db) { return YearlyPayLines(db, {PayReportData().departments, item, kJanuary, kDecember}); });
}
BENCHMARK(BM_PeriodReports_YearOfOneItem)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeriodReports_RaisesOfAMonth(benchmark::State& state)
{
    const PayItemColumn item = PayReportData().items.front();
    generateRaises(*PayReportData().db, item.code);
    compare(
        state,
        [&](Database& db) {
            return bareRows(db, QStringLiteral("SELECT 对应ID, 员工编号, 金额, 执行年月, 设置日期 FROM 工资福利待遇 WHERE 项目编号 = ?"),
                            {item.code});
        },
        [&](Database& db) { return PayRaiseLines(db, {PayReportData().departments, item, kJune}); });
}
BENCHMARK(BM_PeriodReports_RaisesOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
