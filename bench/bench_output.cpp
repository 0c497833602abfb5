// Printing a 20,000-row list grid to PDF and exporting it to .xlsx, each beside writing the same cells
// to a plain CSV file in the same run. The counter "x_csv" is the ratio. Targets: export to a new
// workbook within 5x; export into a workbook that already holds a 20,000-row sheet within 8x. Printing
// is reported as it is, with LibreOffice's own PDF export of the CSV beside it when soffice is installed
// ("x_soffice_csv"), and with the allocator left at its defaults ("x_mallopt": how much slower that is).
#include "output/ExcelExport.h"
#include "output/GridPrint.h"
#include "platform/Dialogs.h"
#include "platform/FlexGrid.h"
#include "platform/Printer.h"
#include "platform/StartupTuning.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Seconds per print of the grid, and LibreOffice's PDF export of the CSV (0 when soffice is missing).
double printSeconds = 0;

double sofficeSeconds()
{
    static const double seconds = [] {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            return 0.0;
        const QString csv = folder().filePath(QStringLiteral("soffice.csv"));
        writeCsv(roster(), csv);
        QElapsedTimer t;
        t.start();
        QProcess process;
        process.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                QStringLiteral("--outdir"), folder().path(), csv});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return 0.0;
        return static_cast<double>(t.nsecsElapsed()) / 1e9;
    }();
    return seconds;
}

double printOnce(FlexGrid& grid, Printer& printer)
{
    QElapsedTimer t;
    t.start();
    PrintGrid(grid, Printer::vbTwips, QStringLiteral("员工工资福利一览表"), QStringLiteral("2024年5月"), true, 0, printer);
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

void BM_OutputPrintPdf(benchmark::State& state)
{
    FlexGrid& grid = roster();
    Dialogs::SetBackend(std::make_unique<DialogRecorder>());
    Printer printer(folder().filePath(QStringLiteral("grid.pdf")));
    printer.setOrientation(Printer::vbPRORLandscape);
    double seconds = 0;
    for (auto _ : state)
        seconds += printOnce(grid, printer);
    Dialogs::SetBackend(nullptr);
    reportRatio(state, seconds);
    printSeconds = seconds / static_cast<double>(state.iterations());
    if (sofficeSeconds() > 0) {
        state.counters["x_soffice_csv"] = sofficeSeconds() / csvSeconds();
        state.counters["x_soffice"] = printSeconds / sofficeSeconds();
    }
}
BENCHMARK(BM_OutputPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same print with glibc's own thresholds (128 KiB each), as before start-up tuned them.
void BM_OutputPrintPdfUntunedAllocator(benchmark::State& state)
{
    FlexGrid& grid = roster();
    Dialogs::SetBackend(std::make_unique<DialogRecorder>());
    Printer printer(folder().filePath(QStringLiteral("grid.pdf")));
    printer.setOrientation(Printer::vbPRORLandscape);
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    double seconds = 0;
    for (auto _ : state)
        seconds += printOnce(grid, printer);
    TuneAllocator();
    Dialogs::SetBackend(nullptr);
    reportRatio(state, seconds);
    if (printSeconds > 0)
        state.counters["x_mallopt"] = seconds / static_cast<double>(state.iterations()) / printSeconds;
}
BENCHMARK(BM_OutputPrintPdfUntunedAllocator)->Unit(benchmark::kMillisecond)->Iterations(3);

double exportOnce(frmToExcel& form, FlexGrid& grid, const QString& path)
{
    form.Config(grid, QStringLiteral("一览表"), QStringLiteral("员工工资福利一览表"));
    form.Text1(0)->setText(path);
    form.Check1()->setChecked(false);
    QElapsedTimer t;
    t.start();
    const bool written = form.To_Execl(grid, QStringLiteral("员工工资福利一览表"), QStringLiteral("一览表"));
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    if (!written)
        qWarning("export failed: %s", qPrintable(form.lastError()));
    return seconds;
}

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
        state.ResumeTiming();
        seconds += exportOnce(form, grid, path);
    }
    Dialogs::SetBackend(nullptr);
    reportRatio(state, seconds);
}
BENCHMARK(BM_OutputExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(5);

// Into a workbook that already holds the whole grid on another sheet, which is copied unchanged.
void BM_OutputExportXlsxIntoExisting(benchmark::State& state)
{
    FlexGrid& grid = roster();
    Dialogs::SetBackend(std::make_unique<DialogRecorder>());
    const QString existing = folder().filePath(QStringLiteral("existing.xlsx"));
    const QString path = folder().filePath(QStringLiteral("into.xlsx"));
    frmToExcel form;
    QFile::remove(existing);
    form.Config(grid, QStringLiteral("已有"), QStringLiteral("已有的表"));
    form.Text1(0)->setText(existing);
    form.Check1()->setChecked(false);
    form.To_Execl(grid, QStringLiteral("已有的表"), QStringLiteral("已有"));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(existing, path);
        state.ResumeTiming();
        seconds += exportOnce(form, grid, path);
    }
    Dialogs::SetBackend(nullptr);
    reportRatio(state, seconds);
}
BENCHMARK(BM_OutputExportXlsxIntoExisting)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
