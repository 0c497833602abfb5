// Printing a 20,000-row list grid to PDF and exporting it to .xlsx, each beside writing the same cells
// to a plain CSV file in the same run. The counter "x_csv" is the ratio (targets: print within 20x,
// export within 5x).
#include "output/ExcelExport.h"
#include "output/GridPrint.h"
#include "platform/Dialogs.h"
#include "platform/FlexGrid.h"
#include "platform/Printer.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int kRows = 20000;
constexpr int kCols = 30;

// A payroll roster: staff number, name and department as text, then amounts aligned right.
FlexGrid& roster()
{
    static std::unique_ptr<FlexGrid> grid = [] {
        auto g = std::make_unique<FlexGrid>();
        g->setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        g->setCols(kCols);
        g->setRows(kRows + 1);
        for (int c = 0; c < kCols; ++c) {
            g->setTextMatrix(0, c, c < 3 ? QStringList{QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门")}[c]
                                         : QStringLiteral("项目%1").arg(c));
            g->setColWidth(c, 500);
            g->setColAlignment(c, c < 3 ? FlexGrid::flexAlignLeftCenter : FlexGrid::flexAlignRightCenter);
        }
        for (int r = 1; r <= kRows; ++r) {
            g->setTextMatrix(r, 0, QStringLiteral("%1").arg(r, 6, 10, QChar(u'0')));
            g->setTextMatrix(r, 1, QStringLiteral("员工%1").arg(r));
            g->setTextMatrix(r, 2, QStringLiteral("部门%1").arg(r % 40));
            for (int c = 3; c < kCols; ++c)
                g->setTextMatrix(r, c, QString::number((r * 37 + c * 101) % 100000 / 10.0, 'f', 2));
        }
        g->Refresh();
        return g;
    }();
    return *grid;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void writeCsv(const FlexGrid& grid, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray line;
    for (int r = 0; r < grid.Rows(); ++r) {
        line.clear();
        for (int c = 0; c < grid.Cols(); ++c) {
            if (c > 0)
                line += ',';
            const QString text = grid.TextMatrix(r, c);
            if (text.contains(u',') || text.contains(u'"'))
                line += '"' + text.toUtf8().replace("\"", "\"\"") + '"';
            else
                line += text.toUtf8();
        }
        line += '\n';
        file.write(line);
    }
}

// The CSV write of the same grid, best of a few, as the yardstick of the other two.
double csvSeconds()
{
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            writeCsv(roster(), folder().filePath(QStringLiteral("yardstick.csv")));
            best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e9);
        }
        return best;
    }();
    return seconds;
}

void reportRatio(benchmark::State& state, double totalSeconds)
{
    const double perRun = totalSeconds / static_cast<double>(state.iterations());
    state.counters["x_csv"] = perRun / csvSeconds();
    state.counters["csv_ms"] = csvSeconds() * 1000;
}

void BM_OutputCsv(benchmark::State& state)
{
    FlexGrid& grid = roster();
    for (auto _ : state)
        writeCsv(grid, folder().filePath(QStringLiteral("grid.csv")));
}
BENCHMARK(BM_OutputCsv)->Unit(benchmark::kMillisecond);

void BM_OutputPrintPdf(benchmark::State& state)
{
    FlexGrid& grid = roster();
    Dialogs::SetBackend(std::make_unique<DialogRecorder>());
    Printer printer(folder().filePath(QStringLiteral("grid.pdf")));
    printer.setOrientation(Printer::vbPRORLandscape);
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        PrintGrid(grid, Printer::vbTwips, QStringLiteral("员工工资福利一览表"), QStringLiteral("2024年5月"), true, 0, printer);
        seconds += static_cast<double>(t.nsecsElapsed()) / 1e9;
    }
    Dialogs::SetBackend(nullptr);
    reportRatio(state, seconds);
}
BENCHMARK(BM_OutputPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OutputExportXlsx(benchmark::State& state)
{
    FlexGrid& grid = roster();
    Dialogs::SetBackend(std::make_unique<DialogRecorder>());
    const QString path = folder().filePath(QStringLiteral("grid.xlsx"));
    frmToExcel form;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        form.Config(grid, QStringLiteral("一览表"), QStringLiteral("员工工资福利一览表"));
        form.Text1(0)->setText(path);
        form.Check1()->setChecked(false);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(form.To_Execl(grid, QStringLiteral("员工工资福利一览表"), QStringLiteral("一览表")));
        seconds += static_cast<double>(t.nsecsElapsed()) / 1e9;
    }
    Dialogs::SetBackend(nullptr);
    reportRatio(state, seconds);
}
BENCHMARK(BM_OutputExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
