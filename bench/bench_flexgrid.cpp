// Filling the list grid with 20,000 rows x 30 columns, beside a bare loop that builds the same strings.
// The ratio of the two is the figure (target: within 3x).
#include "company_generator.h"

#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRows = 20000;
// Together with kRows this gives 600,000 cells, the same count in the bare loop and in the grid
// fill.
constexpr int kCols = 30;

QString cellText(int r, int c)
{
    return QString::number(r) + u'-' + QString::number(c);
}

void BM_BareStrings(benchmark::State& state)
{
    for (auto _ : state) {
        // The vector is built inside the timed loop, so its allocation counts just as the grid's
        // own construction does in BM_FlexGridFill.
        std::vector<QString> cells(static_cast<size_t>(kRows) * kCols);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                cells[static_cast<size_t>(r) * kCols + c] = cellText(r, c);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_BareStrings)->Unit(benchmark::kMillisecond);

void BM_FlexGridFill(benchmark::State& state)
{
    for (auto _ : state) {
        FlexGrid grid;
        grid.setCols(kCols);
        // One row more than kRows, because the fill leaves row 0 alone and writes rows 1 to
        // 20,000. Passing r - 1 to cellText keeps the strings equal to the bare loop's: grid row
        // 1, column 0 holds "0-0".
        grid.setRows(kRows + 1);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                grid.setTextMatrix(r, c, cellText(r - 1, c));
        grid.Refresh();
        benchmark::DoNotOptimize(grid.Rows());
    }
}
BENCHMARK(BM_FlexGridFill)->Unit(benchmark::kMillisecond);

void BM_GenerateCompany(benchmark::State& state)
{
    for (auto _ : state) {
        // Opening the database stays off the clock, so that the generation is what gets timed.
        state.PauseTiming();
        auto db = OpenBenchDatabase();
        state.ResumeTiming();
        const CompanyStats stats = GenerateCompany(*db, CompanyShape{static_cast<int>(state.range(0)), 1000, 6, 1});
        benchmark::DoNotOptimize(stats.posts);
    }
}
BENCHMARK(BM_GenerateCompany)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
