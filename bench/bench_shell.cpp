// The shell's grid helpers on the largest lists: fitting 20,000 rows x 30 columns to their texts and
// striping them, beside the fill of the same grid (the helpers should cost no more than the fill).
#include "shell/screens/GridHelpers.h"

#include "platform/screens/FlexGrid.h"

#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 20000;
constexpr int kCols = 30;

// Texts as list screens show them: codes, names and amounts that repeat down a column.
QString cellText(int r, int c)
{
    switch (c % 3) {
    case 0: return QStringLiteral("%1").arg(r + 1, 6, 10, QLatin1Char('0'));
    case 1: return QStringLiteral("员工%1").arg(r % 500);
    default: return QString::number((r * 37 + c) % 10000) + QStringLiteral(".00");
    }
}

void fill(FlexGrid& grid)
{
    grid.setCols(kCols);
    grid.setRows(kRows + 1);
    for (int c = 0; c < kCols; ++c) {
        grid.setTextMatrix(0, c, QStringLiteral("列%1").arg(c));
        grid.setFixedAlignment(c, FlexGrid::flexAlignLeftCenter);
    }
    for (int r = 1; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            grid.setTextMatrix(r, c, cellText(r - 1, c));
}

void BM_GridFill(benchmark::State& state)
{
    for (auto _ : state) {
        FlexGrid grid;
        fill(grid);
        grid.Refresh();
        benchmark::DoNotOptimize(grid.Rows());
    }
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

void BM_AutoFitGridColumns(benchmark::State& state)
{
    QWidget form;
    FlexGrid grid;
    fill(grid);
    for (auto _ : state) {
        AutoFitGridColumns(&grid, &form);
        grid.Refresh();
        benchmark::DoNotOptimize(grid.ColWidth(0));
    }
}
BENCHMARK(BM_AutoFitGridColumns)->Unit(benchmark::kMillisecond);

void BM_StripeGrid(benchmark::State& state)
{
    FlexGrid grid;
    fill(grid);
    for (auto _ : state) {
        StripeGrid(&grid);
        grid.Refresh();
        benchmark::DoNotOptimize(grid.cellBackColorAt(1, 1));
    }
}
BENCHMARK(BM_StripeGrid)->Unit(benchmark::kMillisecond);

} // namespace
