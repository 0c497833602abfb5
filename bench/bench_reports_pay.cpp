// Payroll summaries on a year of approved payslips: 20,000 staff (1,000 departments) x 60 items x 12
// months, 14.4 million item rows. Every department and all 60 items ticked. Each report (reader, lines,
// grid) is compared with a bare SELECT of the item rows it sums, in the same run; "x_select" is the ratio
// of the best runs (target: within 2x), "statements" the statements one run executes. The second argument
// picks how the sums are made: 0 the database groups by item and the columns are placed in memory, 1 one
// summed CASE column per item.
// Measured once each on a shared, heavily loaded 8-core machine (load 25-40; single runs, so +-30%),
// x_select with every department ticked, group-by-item / CASE columns:
//   by department, a month:  SQLite 2.23 / 3.07, PostgreSQL 1.02 / 3.25 (line counts in a UNION ALL branch;
//                            joined as a subquery they made SQLite read every month's rows: 7.4)
//   taxable pay, a month:    SQLite 11.8 / 2.68, PostgreSQL 5.39 / 1.94 (twelve keys: CASE columns kept)
//   by month, a year:        SQLite 2.79 / 2.85, PostgreSQL 0.53 / 1.30
//   by employee, a year:     SQLite 3.54 / 8.99, PostgreSQL 1.26 / 1.43 with the names joined to every item row;
//                            the same reader run again before the change below: SQLite 3.37, 1.51, PostgreSQL
//                            1.72, 1.28 (group by item). Summed per department and staff number in an inner
//                            statement, names joined once per group outside it: SQLite 1.46, 1.25, 1.12, then
//                            0.65, 0.93 (x_select_cpu 1.03, 1.13; bare reads of 37-95 s, load over 15) /
//                            2.60, 2.55, PostgreSQL 0.75, 0.78 / 0.81, 1.04
// The other reports measured beside it (load over 15; x_select, group-by-item / CASE columns): by department
// SQLite 1.85, 1.14 / 2.66, 2.58, PostgreSQL 1.60, 0.91 / 1.70, 1.79; by month SQLite 2.36, 1.21, PostgreSQL
// 0.63, 0.67 / 0.89, 0.88; taxable pay SQLite 9.03, 4.46 / 8.36, 4.31, PostgreSQL 5.89, 3.74 / 3.72, 5.53.
// statements = 1 in every case (1 or 1,000 departments, 1 or 12 months). PostgreSQL generation: about 3 min.
// Groups of months and departments alone now sum the item rows per item in an inner statement and pick the
// columns from those sums, whichever grouped method (one CASE comparison per column and item row had been
// most of the engine's work: 40 s against 7 s for a plain sum in sqlite3). By month, a year, SQLite, load
// 12-16: CASE columns x_select 2.77 before, 1.41 and 1.13 after; group by item 2.38 before, 2.39 after with
// the same statement as the CASE columns (single runs: that statement took 58 s and 32 s in one run).
// The figures above were against a bare SELECT read through the program's own reader of rows. Read as psql
// (a cursor, 10,000 rows a fetch) and sqlite3 (the C API) read it, a year, load average 5-14, two runs each
// (x_select, group-by-item / CASE columns; x_read, the report over the engine running its own statement,
// in brackets):
//   by month, a year:     SQLite 5.94, 5.25 (1.43, 1.89) / 3.21, 3.11 (1.17, 1.30),
//                         PostgreSQL 1.31, 1.24 (2.08, 1.77) / 1.39, 1.75 (1.83, 2.07)
//   by employee, a year:  SQLite 2.77, 5.32 (1.62, 1.62) / 8.67, 8.01 (1.02, 0.88),
//                         PostgreSQL 1.88, 1.31 (1.78, 1.66) / 3.31, 3.50 (1.75, 2.08)
// SQLite's C API reads the year's 14.4 million item rows in 6-12 s. Checked once on PostgreSQL (load 11-13):
// the bare read 26.0 s, psql with FETCH_COUNT 10000 printing the same rows to /dev/null 47-52 s.
// Groupings with many item rows per item (by month; by employee over a year) are now summed once per item
// whichever method is asked for. SQLite's GROUP BY sorted all 14.4 million rows (the statement alone 2.5-4x
// the bare read), so there the item rows are summed on the client as they come, and the department and staff
// names are read once per code as rows of their own in the same statement (joined to every item row they
// doubled the read: 10.6 s against 5.2 s in the C API). PostgreSQL's CASE columns by employee take the
// grouped statement; a row per month comes in one exchange, not through a cursor, which kept the server from
// grouping in parallel. The old and the new code side by side in the same hours (load average 9-24, the
// machine shared with six other benchmarks; single runs, the bare read of one process swinging from 9 to
// 37 s), x_select, group-by-item / CASE columns (x_select_cpu, SQLite only, in brackets):
//   before:  SQLite by month 3.78, 2.58 / 2.88, 2.98 (3.76, 4.24 / 2.89, 3.19), by employee 2.83, 1.67 / 6.84,
//            9.24 (2.83, 2.05 / 6.75, 6.01); PostgreSQL by month 1.20, 1.60 / 1.81, 2.07, by employee 1.67,
//            1.85 / 4.20, 3.42
//   after:   SQLite by month 1.33, 1.03 / 2.37, 1.85 (1.68, 1.16 / 2.06, 1.63), by employee 1.40, 1.92 / 2.05,
//            1.46 (1.65, 1.82 / 1.76, 1.65); PostgreSQL by month 1.37, 1.31 / 1.61, 2.04 through a cursor,
//            0.86, 0.72 / 0.92, 0.81 in one exchange (x_read 0.89, 1.04 / 1.15, 0.91), by employee
//            1.51, 1.68, 2.04 / 2.18, 1.71, 2.10 (the last two runs each of the final code)
// Both methods now run the same statement, so the two columns of one run show the noise. statements = 1.
// PostgreSQL by employee, a year, both methods: the item rows summed per employee and item in an inner
// statement and the columns picked outside it, one exchange with a row per employee (20,000 rows back, not
// 1.2 million through a cursor). Old and new binary alternately, load average 3.2-9.5, x_select group-by-item
// / CASE columns (x_select_cpu in brackets): before 1.60, 1.15 / 1.48, 1.41 (1.94, 1.28 / 1.01, 1.03); after
// 1.23, 1.04 / 1.13, 1.27 (0.94, 0.34 / 0.21, 0.14). The report's client CPU 3.3-5.9 s before, 0.5-2.4 s after.
// SQLite, a year by month and by employee, summed here as the rows come: by month wanted the staff record
// of each item row only to be there, and joined to every item row it made the engine's statement 1.2-1.3x
// the bare read; it is now looked up once per line by the line's staff number (and apart for an item row of
// another staff number). Key and item-code texts are compared where the row holds them, the item code read
// once per row, a group looked up by the texts already read. The year's runs now take the best of two, the
// bare read before each run of the report. Old and new binary with this bench, one after the other, load
// average 8.5-10.4, x_select group-by-item / CASE columns (x_read in brackets): before by month 2.37 / 2.00
// (1.64 / 1.33), by employee 1.06 / 1.51 (1.59 / 1.06); after by month 1.21 / 1.40 (1.08 / 1.27), by
// employee 1.32 (1.36). Final runs of the new code, each alone on the
// machine's benchmark lock, x_select group-by-item / CASE columns: SQLite by month 1.65 / 1.42 and 1.37 /
// 1.09, by employee 1.29 / 1.39 and 1.23 / 1.24 (x_read 1.12-1.75; load average 6.9-2.2, then 1.3-1.1);
// PostgreSQL (path unchanged; one run, load 1.1-2.6) by month 1.03 / 0.99, by employee 1.52 / 1.18 (x_read
// 1.15-1.28, the report's client CPU 0.5-0.6 s).
// A month, taxable pay (a group per line: twelve keys, seven of them from the staff record of each item row)
// and by department: grouped per line the engine sorted the month's 1.2 million item rows on twelve keys, or
// made 72 million CASE comparisons (SQLite's statement alone 4.5 s against a 0.5 s read); by department
// PostgreSQL took an item row recorded under its line's department for rare (one row a line estimated) and
// sorted the rows on disk. One month's item rows are now summed here as they come on both engines, every
// join (the staff record by the item row's staff number, the post, the department) read once per code as rows
// of its own, its code told apart as a key not shown; another item row of the same line reads only its own
// keys. Old and new binary alternately, single runs (load average 1.4-11), x_select group-by-item / CASE:
//   before:  SQLite taxable 11.9, 12.0 / 8.61, 11.4, by department 1.55, 1.82 / 1.28, 1.46;
//            PostgreSQL taxable 9.48 / 5.93, by department 1.17 / 2.16
//   after:   SQLite taxable 4.60, 4.89 / 1.94, 2.50, by department 1.52, 1.50 / 1.51, 1.59; PostgreSQL taxable
//            3.57, 2.36 / 4.02, 1.94, 1.45, by department 1.19 / 1.53
// Taxable pay run first in the process pays the heap's first growth (x_select 3.32 with CASE columns, 4.51
// group by item, run alone; 1.45-2.50 run second): the month's runs now take the best of two, the bare read
// before each, as the year's do.
// Final runs of the new code, each alone on the machine's benchmark lock, best of two, x_select group-by-item
// / CASE columns (x_read in brackets): SQLite (load 1.4-1.0) taxable 1.98 / 2.24 (1.41 / 1.20) and 3.20 / 2.39
// (1.70 / 1.27), by department 1.55 / 1.54 (1.23 / 1.21) and 1.42 / 1.40 (1.15 / 1.13); PostgreSQL (load 1.5-1.6) taxable 1.97 / 1.64 (0.53 / 0.78; the report's client
// CPU 1.1 s), by department 1.20 / 1.23 (1.09 / 1.10). statements = 1 in every case. SQLite's taxable pay was
// still over 2x: the engine's statement read by the C API alone is 1.8x the bare read (eight columns a row, the
// line's four read again on each of its item rows), and the report's first runs pay the heap's growth.
// A month's lines now come once each as rows of their own in the same statement (their department, staff
// number, name and post; the month's approved payslips), the item rows carrying only the line's ID, their own
// staff number, the item and the amount: read by the C API, that statement took 0.42-0.46 s against the bare
// read's 0.44-0.47 s, where the one with the line's columns on every item row took 0.73-0.87 s. The sort
// takes each line's keys once, and an amount met again shares its text (each made anew was an allocation,
// slow in the heap the bench's generation leaves). The old binary beside it, taxable pay, load average 10.7:
// SQLite 2.29 / 2.35. Final runs of the new code, each alone on the machine's benchmark lock, best of two,
// x_select group-by-item / CASE columns (SQLite load average 4.7-4.1, then 4.1-2.0; PostgreSQL 3.4-4.4,
// then 1.9-1.9):
//   taxable pay, a month:   SQLite 1.85 / 1.99 and 1.59 / 1.90, PostgreSQL 1.51 / 1.65 and 1.71 / 1.64
//   by department, a month: SQLite 1.76 / 1.56 and 1.49 / 1.42, PostgreSQL 1.14 / 1.09 and 1.18 / 1.20
//   by month, a year:       SQLite 0.88 / 1.34 and 1.17 / 1.40, PostgreSQL 0.94 / 1.07 and 1.03 / 0.96
//   by employee, a year:    SQLite 1.33 / 1.27 and 1.13 / 1.30, PostgreSQL 1.48 / 1.17 and 1.17 / 1.18
// statements = 1 in every case.
// Taxable pay profiled on SQLite (perf, the report and its grid): about a third of the client's time was the
// allocator, in blocks that the heap left by the generation serves slowly (each line's list of cells, each
// group's keys and sums, the grid's rows), the rest the engine's step and the item rows' reads. The joins
// read apart now mark the rows that go instead of copying the rows out once per join, a group's text and a
// line's key cells are sized once, and item codes are compared inline. Old and new binary alternately, each
// alone on the machine's benchmark lock, x_select group-by-item / CASE columns (load average 8.1-5.7, then
// 1.7-7.6):
//   taxable pay, a month:   SQLite before 2.10 / 1.81 and 1.96 / 2.00, after 1.91 / 1.77 and 1.84 / 1.94
//   by department, a month: SQLite before 1.48 / 1.47 and 1.53 / 1.58, after 1.63 / 1.52 and 1.47 / 1.45
//   PostgreSQL, one run each (load 5.7-1.8): taxable before 1.25 / 1.42, after 1.20 / 1.61 (bare read
//   0.76-1.20 s); by department before 1.19 / 1.19, after 1.10 / 1.16
// A small gain within the noise: the report stays near 2x on SQLite, its lines' blocks and the grid's
// rows still one allocation each.
// Taxable pay profiled again on SQLite with the two runs of the report told apart: the allocator's third
// was the first run's, the heap's first growth (fresh pages faulted in); in the second, the best, it was a
// tenth, the engine's step about 43% and the item rows' reads about 35%. The payroll summary screens' grid
// (timed here as they fill it) now keeps the lines and shows their texts where they are, no grid row copied
// nor allocated (the fill was 4% of the run, now too little to sample); the joins read apart keep what they
// found, and the lines' keys, in one block each rather than one per code; rows alike in the shown keys meet
// through a number made from their texts, not a text made per row; the sort takes its texts in one block;
// an amount's shared text is looked up in a table of its own. Old and new binary alternately, each alone on
// the machine's benchmark lock, x_select group-by-item / CASE columns (load average 1.0-1.2):
//   taxable pay, a month:   SQLite before 1.89 / 1.96 and 1.93 / 1.66 (the last with a bare read of 0.54-0.61 s
//                           against 0.40 s), after 1.78 / 1.82 and 1.79 / 1.74; PostgreSQL before 1.56 / 1.65
//                           and 1.44 / 1.55, after 1.38 / 1.37 and 1.55 / 1.29 (load 1.1-1.3)
//   by department, a month: SQLite before 1.65 / 1.59, after 1.49 / 1.57; PostgreSQL, one run each, before
//                           0.86 / 1.05, after 0.99 / 1.65 (that read 0.86 s against 1.21 s in one run of a
//                           path unchanged but for the grid and the amount texts of 1,000 lines)
//   by month, a year:       SQLite before 1.40 / 1.35, after 1.24 / 1.34
//   by employee, a year:    SQLite before 1.29 / 1.44, after 1.41 / 1.31 (bare reads of 5.3-7.9 s)
// statements = 1 in every case. SQLite's taxable pay stays near 1.8: what is left is the engine's step and
// the reads of 1.2 million item rows through the program's row reader, each about as long as the bare read's.
#include "company_generator.h"
#include "engine_load.h"
#include "pay_report_data.h"
#include "payroll_generator.h"
#include "psql_read.h"

#include "organisation/DepartmentTree.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "reports/screens/PayItemPicker.h"
#include "reports/PayrollSummaries.h"
#include "reports/screens/ReportGrid.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 60;
const QDate kJanuary(2024, 1, 1);
const QDate kDecember(2024, 12, 1);
const QDate kJune(2024, 6, 1);
// Rows a fetch of the bare read takes on PostgreSQL, as psql with FETCH_COUNT (a year is too large to hold).
constexpr int kFetchCount = 10000;

// Twelve approved payslips of 2024, a line per main holding, an item row per line and item: each month
// by two INSERT ... SELECT statements, so the server makes the rows.
void generatePayslips(Database& db)
{
    Transaction t(db);
    for (int m = 1; m <= 12; ++m) {
        const QString month = QStringLiteral("2024%1").arg(m, 2, 10, QLatin1Char('0'));
        const QString slipNo = QStringLiteral("GZ") + month;
        db.exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号, 提交审批日期, 审批通过) "
                               "VALUES (?, 'T01', ?, 10, 1, ?, 1)"),
                {slipNo, month, QDate(2024, m, 20)});
        db.exec(QStringLiteral("INSERT INTO 工资单明细 (工资单编号, 部门编号, 岗位编号, 员工编号, 姓名, 应发金额, 实发金额, 全部入卡, 卡号) "
                               "SELECT ?, P.职能部门代号, H.岗位代号, H.员工代号, E.姓名, 66000, 60000, 1, '6222' || H.员工代号 "
                               "FROM 岗位员工new H INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                               "INNER JOIN 员工档案 E ON E.工号 = H.员工代号 WHERE H.主要岗位 = 1 AND H.离岗日期 IS NULL"),
                {slipNo});
        db.exec(QStringLiteral("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 部门编号, 岗位编号, 员工编号, 工资项目编号, 金额, 序) "
                               "SELECT L.明细ID, L.工资单编号, L.部门编号, L.岗位编号, L.员工编号, I.项目编号, "
                               "1000 + I.顺序 * 10 + (L.明细ID % 7), I.顺序 FROM 工资单明细 L CROSS JOIN 工资项目 I "
                               "WHERE L.工资单编号 = ?"),
                {slipNo});
    }
    t.commit();
}

} // namespace

namespace {

// A grid of the lines' columns filled by `fill` as the report screens fill theirs; striping and sizing off.
template <typename Fill>
std::unique_ptr<FlexGrid> showLines(const std::vector<QStringList>& texts, QWidget* form, Fill fill)
{
    auto grid = std::make_unique<FlexGrid>(form);
    grid->setRows(1);
    grid->setCols(texts.empty() ? 1 : static_cast<int>(texts.front().size()));
    ReportGridStyle style;
    style.stripeFirstCol = grid->Cols();
    style.sizeFirstCol = -1;
    fill(*grid, style);
    grid->Refresh();
    return grid;
}

} // namespace

std::unique_ptr<FlexGrid> ShowPayReportLines(const std::vector<QStringList>& texts, QWidget* form)
{
    return showLines(texts, form, [&](FlexGrid& grid, const ReportGridStyle& style) { FillReportGrid(grid, texts, style, form); });
}

PayReportCompany& PayReportData()
{
    static PayReportCompany c = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats stats = GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        PayrollShape pay;
        pay.structures = 1;
        pay.itemsPerStructure = kItems;
        pay.payItems = false;
        pay.storedPayslip = false;
        GeneratePayroll(*db, stats, pay);
        generatePayslips(*db);
        db->exec(QStringLiteral("ANALYZE"));
        PayReportCompany out;
        const DepartmentTree tree = DepartmentTree::Load(*db, SiblingOrder::Code);
        for (const DepartmentTreeEntry& e : tree.entries())
            out.departments << tree.links()[static_cast<size_t>(e.link)].code;
        out.items = ReadPayItemList(*db);
        static std::unique_ptr<Database> owned;
        owned = std::move(db);
        out.db = owned.get();
        return out;
    }();
    return c;
}

double ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

qint64 BarePayslipRead(Database& db, const QDate& from, const QDate& to)
{
    return PsqlRead(db,
                    QStringLiteral("SELECT L.部门编号, L.员工编号, I.工资项目编号, I.金额 FROM 工资单项目明细 I "
                                   "INNER JOIN 工资单明细 L ON L.明细ID = I.明细ID INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号 "
                                   "WHERE S.年月 >= ? AND S.年月 <= ? AND S.审批通过 = 1"),
                    {PayMonthText(from), PayMonthText(to)}, kFetchCount);
}

namespace {

using Lines = std::vector<QStringList> (*)(Database&, const PayrollRun&);

// Shows report lines as the payroll summary screens do: the grid keeps the lines and shows their texts
// where they are; striping and sizing off.
std::unique_ptr<FlexGrid> showKeptPayReportLines(std::vector<QStringList>&& texts, QWidget* form)
{
    return showLines(texts, form, [&](FlexGrid& grid, const ReportGridStyle& style) {
        FillReportGridKeeping(grid, std::move(texts), style, form);
    });
}

void compare(benchmark::State& state, Lines lines, const QDate& from, const QDate& to)
{
    PayReportCompany& c = PayReportData();
    Database& db = *c.db;
    double bare = 1e12, bareCpu = 1e12;
    qint64 bareRows = 0;
    // The bare read before each run of the report, so that both sides take the best of as many runs made in
    // the same minutes.
    const auto readBare = [&] {
        QElapsedTimer t;
        const double cpu = ThreadCpuNs();
        t.start();
        bareRows = BarePayslipRead(db, from, to);
        bare = std::min(bare, static_cast<double>(t.nsecsElapsed()));
        bareCpu = std::min(bareCpu, ThreadCpuNs() - cpu);
    };
    PayrollRun run;
    run.departments = state.range(0) == 1 ? c.departments.mid(0, 1) : c.departments;
    run.items = c.items;
    run.from = from;
    run.to = to;
    run.method = state.range(1) == 1 ? PivotMethod::CaseColumns : PivotMethod::GroupByItem;
    QWidget form;
    double best = 1e12, bestCpu = 1e12;
    size_t rows = 0;
    qint64 statements = 0;
    double read = 1e12, engine = 1e12;
    qint64 engineRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        readBare();
        state.ResumeTiming();
        QElapsedTimer t;
        const double cpu = ThreadCpuNs();
        t.start();
        const qint64 before = db.statementCount();
        std::vector<RunStatement> reads;
        std::vector<QStringList> texts;
        {
            ReadCapture capture;
            texts = lines(db, run);
            reads = capture.reads();
        }
        read = std::min(read, static_cast<double>(t.nsecsElapsed()));
        statements = db.statementCount() - before;
        rows = texts.size();
        const std::unique_ptr<FlexGrid> grid = showKeptPayReportLines(std::move(texts), &form);
        best = std::min(best, static_cast<double>(t.nsecsElapsed()));
        bestCpu = std::min(bestCpu, ThreadCpuNs() - cpu);
        state.PauseTiming();
        t.restart();
        engineRows = EngineRead(db, reads);
        engine = std::min(engine, static_cast<double>(t.nsecsElapsed()));
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["bare_rows"] = static_cast<double>(bareRows);
    state.counters["bare_ms"] = bare / 1e6;
    state.counters["x_select"] = best / bare;
    state.counters["x_select_cpu"] = bestCpu / bareCpu;
    // The report's reading and its lines against the engine's own read of the same statements.
    state.counters["read_s"] = read / 1e9;
    state.counters["engine_read_s"] = engine / 1e9;
    state.counters["engine_rows"] = static_cast<double>(engineRows);
    state.counters["x_read"] = read / engine;
}

// Arguments: departments (1 or every one), method (0 group by item, 1 CASE columns). Each the best of two:
// the first run of a report in the process swings with the machine's load and the heap's first growth.
void BM_PayReports_DepartmentsOfAMonth(benchmark::State& state)
{
    compare(state, &DepartmentPayLines, kJune, kJune);
}
BENCHMARK(BM_PayReports_DepartmentsOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(2)
    ->Args({1000, 0})->Args({1000, 1})->Args({1, 0});

void BM_PayReports_TaxablePayOfAMonth(benchmark::State& state)
{
    compare(state, &TaxablePayLines, kJune, kJune);
}
BENCHMARK(BM_PayReports_TaxablePayOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(2)
    ->Args({1000, 0})->Args({1000, 1})->Args({1, 0});

void BM_PayReports_MonthsOfAYear(benchmark::State& state)
{
    compare(state, &MonthPayLines, kJanuary, kDecember);
}
BENCHMARK(BM_PayReports_MonthsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(2)->Args({1000, 0})->Args({1000, 1});

void BM_PayReports_EmployeesOfAYear(benchmark::State& state)
{
    compare(state, &EmployeePayLines, kJanuary, kDecember);
}
BENCHMARK(BM_PayReports_EmployeesOfAYear)->Unit(benchmark::kMillisecond)->Iterations(2)->Args({1000, 0})->Args({1000, 1});

} // namespace
