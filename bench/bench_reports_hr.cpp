// HR summaries on the whole company (20,000 staff, 1,000 departments): the personnel costs of a month with
// 60 items per employee (1.2 million cost rows), and the new hires by pay start over 20,000 new roster
// memberships with 60 current items each (the payroll generator's), all 60 ticked. Every department is
// ticked by an HR user. Each run (statements, pivot, grids) is compared with a bare SELECT of the rows it
// sums, in the same run; "x_select" is the ratio of the best runs (target: within 3x).
// Measured on a shared, heavily loaded 8-core machine (load 50-60): personnel costs x_select 1.85 (SQLite),
// 1.30 (PostgreSQL); new hires by pay start 2.15 (SQLite), 2.56 (PostgreSQL); summed in SQL with one CASE column per item the
// latter was 6.7 (SQLite) and 5.1 (PostgreSQL), hence the sum per line in memory.
#include "company_generator.h"
#include "payroll_generator.h"

#include "organisation/DepartmentTree.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "reports/HrSummaries.h"
#include "reports/screens/PayItemPicker.h"
#include "reports/screens/ReportGrid.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

const QDate kCostMonth(2026, 2, 1);
const QDate kPayStart(2024, 1, 1);  // the generated memberships' start
constexpr int kItems = 60;

struct HrReportCompany {
    Database* db = nullptr;
    QStringList departments;  // in tree order
    std::vector<PayItemColumn> items;
};

// The cost rows of the month: one per employee (main holding) and pay item, by INSERT ... SELECT.
void generateCostRows(Database& db)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM 人事费用"));
    db.exec(QStringLiteral("INSERT INTO 人事费用 (部门编号, 岗位编号, 员工编号, 日期, 项目, 金额) "
                           "SELECT P.职能部门代号, P.岗位代号, H.员工代号, ?, I.项目编号, 100 + I.顺序 "
                           "FROM 岗位员工new H INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 CROSS JOIN 工资项目 I "
                           "WHERE H.主要岗位 = 1 AND H.离岗日期 IS NULL"),
            {QDateTime(kCostMonth.addDays(9), QTime(10, 0))});
    t.commit();
}

HrReportCompany& company()
{
    static HrReportCompany c = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats stats = GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        // One roster membership per main holding from the pay start, each with 60 current items.
        PayrollShape pay;
        pay.structures = 1;
        pay.itemsPerStructure = kItems;
        pay.storedPayslip = false;
        GeneratePayroll(*db, stats, pay);
        generateCostRows(*db);
        HrReportCompany out;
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

qint64 bareRead(Database& db, const QString& sql, const SqlParams& params)
{
    qint64 rows = 0;
    db.forEach(sql, params, [&](const SqlRow& r) {
        for (int c = 0; c < r.count(); ++c)
            benchmark::DoNotOptimize(r.value(c));
        ++rows;
    });
    return rows;
}

double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Best of the work against best of the bare read, both in this run: by the clock ("x_select") and, since
// other work on a busy machine skews the clock, by this thread's processor time ("x_select_cpu"; on SQLite
// the engine runs in this thread too).
void compare(benchmark::State& state, const QString& bareSql, const SqlParams& bareParams,
             const std::function<int(QWidget&)>& work)
{
    Database& db = *company().db;
    double bare = 1e12, bareCpu = 1e12;
    qint64 bareRows = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        const double cpu = threadCpuNs();
        t.start();
        bareRows = bareRead(db, bareSql, bareParams);
        bare = std::min(bare, static_cast<double>(t.nsecsElapsed()));
        bareCpu = std::min(bareCpu, threadCpuNs() - cpu);
    }
    QWidget form;
    double best = 1e12, bestCpu = 1e12;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        const double cpu = threadCpuNs();
        t.start();
        rows = work(form);
        best = std::min(best, static_cast<double>(t.nsecsElapsed()));
        bestCpu = std::min(bestCpu, threadCpuNs() - cpu);
    }
    state.counters["rows"] = rows;
    state.counters["bare_rows"] = static_cast<double>(bareRows);
    state.counters["bare_ms"] = bare / 1e6;
    state.counters["x_select"] = best / bare;
    state.counters["x_select_cpu"] = bestCpu / bareCpu;
}

void fillGrid(FlexGrid& grid, QWidget& form, const QString& format, int cols, const std::vector<QStringList>& rows)
{
    grid.setRows(1);
    grid.setFormatString(format);
    grid.setCols(cols);
    ReportGridStyle style;
    style.stripeFirstCol = cols;
    style.sizeFirstCol = 1;
    FillReportGrid(grid, rows, style, &form);
    grid.Refresh();
}

void BM_HrReports_PersonnelCostsOfAMonth(benchmark::State& state)
{
    const HrReportCompany& c = company();
    compare(state,
            QStringLiteral("SELECT 部门编号, 员工编号, 项目, 金额 FROM 人事费用 WHERE 日期 >= ? AND 日期 < ?"),
            {QDateTime(kCostMonth, QTime(0, 0)), QDateTime(kCostMonth.addMonths(1), QTime(0, 0))},
            [&](QWidget& form) {
                const CostReport report = ReadPersonnelCosts(*c.db, {kCostMonth, c.departments, {}, {}});
                const CostGridTexts texts = CostGrids(report, [](const QString& code) { return code; });
                FlexGrid summary(&form), detail(&form);
                const int n = static_cast<int>(report.items.size());
                fillGrid(summary, form, QStringLiteral("^序|<部门|>人数"), 3 + n, texts.summary);
                fillGrid(detail, form, QStringLiteral("^序|<部门名称|<员工编号|<员工姓名"), 4 + n, texts.detail);
                return static_cast<int>(texts.detail.size());
            });
}
BENCHMARK(BM_HrReports_PersonnelCostsOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HrReports_NewHiresByPayStart(benchmark::State& state)
{
    const HrReportCompany& c = company();
    compare(state,
            QStringLiteral("SELECT 工资福利待遇.对应ID, 工资福利待遇.项目编号, 工资福利待遇.金额 FROM 工资单类型对应员工 "
                           "INNER JOIN 工资福利待遇 ON 工资福利待遇.对应ID = 工资单类型对应员工.对应ID "
                           "WHERE 工资单类型对应员工.开始日期 >= ? AND 工资单类型对应员工.开始日期 <= ? "
                           "AND 工资单类型对应员工.终止日期 IS NULL AND 工资福利待遇.终止日期 IS NULL"),
            {kPayStart.addDays(-15), kPayStart.addDays(12)},
            [&](QWidget& form) {
                NewHireQuery q;
                q.departments = c.departments;
                q.payStart = std::make_pair(kPayStart.addDays(-15), kPayStart.addDays(12));
                q.items = c.items;
                const std::vector<NewHireLine> lines = ReadNewHires(*c.db, q);
                const std::vector<QStringList> rows = NewHireRows(lines, c.items.size(), true);
                FlexGrid grid(&form);
                fillGrid(grid, form, QStringLiteral("^序|<部门名称|<岗位名称|<员工编号|<员工姓名|<员工类别|<入司日期|<薪资起始日期|<身份证号"),
                         9 + static_cast<int>(c.items.size()), rows);
                return static_cast<int>(lines.size());
            });
}
BENCHMARK(BM_HrReports_NewHiresByPayStart)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
