// Printing a 20,000-row list grid to PDF and exporting it to .xlsx, each beside writing the same cells
// to a plain CSV file in the same run. The counter "x_csv" is the ratio. Targets: export to a new
// workbook within 5x; export into a workbook that already holds a 20,000-row sheet within 8x; printing
// the grid to a PDF file within 20x. Printing is also reported beside LibreOffice's own PDF export of the
// CSV when soffice is installed ("x_soffice_csv"), with the allocator left at its defaults
// ("x_mallopt": how much slower that is), and to a virtual CUPS printer beside the PDF file ("x_pdf").
// "best_ms" is the best single run. Printing was 23.8-30.8x; with each page compressed on a thread of its own
// while the next is drawn, a font's faces kept while the title and the table take turns, embeddability and
// glyph widths worked out once and the grid read row by row: 17.9x and 13.8x in two runs at load 5.7.
#include "output/screens/ExcelExport.h"
#include "output/screens/GridPrint.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/Printer.h"
#include "platform/xlsx/ExcelWorkbook.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <zip.h>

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

// The CSV write of the same grid, best of ten, as the yardstick of the others.
double csvSeconds()
{
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer t;
            t.start();
            writeCsv(roster(), folder().filePath(QStringLiteral("yardstick.csv")));
            best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e9);
        }
        return best;
    }();
    return seconds;
}

// Each run is timed on its own and the best one set against the best CSV write, so that other work
// on the machine weighs on neither side.
void reportRatio(benchmark::State& state, double bestSeconds)
{
    state.counters["x_csv"] = bestSeconds / csvSeconds();
    state.counters["csv_ms"] = csvSeconds() * 1000;
    state.counters["best_ms"] = bestSeconds * 1000;
}

void BM_OutputCsv(benchmark::State& state)
{
    FlexGrid& grid = roster();
    for (auto _ : state)
        writeCsv(grid, folder().filePath(QStringLiteral("grid.csv")));
}
BENCHMARK(BM_OutputCsv)->Unit(benchmark::kMillisecond);

// LibreOffice's own PDF export of the same CSV, a program a user might pick instead (0 without soffice).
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

double bestPrintSeconds = 0;

void BM_OutputPrintPdf(benchmark::State& state)
{
    FlexGrid& grid = roster();
    // Thirty columns of amounts are wider than the paper even in landscape: printed in smaller type
    // and split over pages side by side.
    Dialogs::SetBackend(std::make_unique<DialogRecorder>());
    Printer printer(folder().filePath(QStringLiteral("grid.pdf")));
    printer.setOrientation(Printer::vbPRORLandscape);
    double best = 1e9;
    for (auto _ : state)
        best = std::min(best, printOnce(grid, printer));
    Dialogs::SetBackend(nullptr);
    reportRatio(state, best);
    bestPrintSeconds = best;
    if (sofficeSeconds() > 0) {
        state.counters["x_soffice_csv"] = sofficeSeconds() / csvSeconds();
        state.counters["x_soffice"] = best / sofficeSeconds();
    }
}
BENCHMARK(BM_OutputPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The ids of the jobs waiting or printing on a CUPS printer, as lpstat lists them.
QStringList cupsJobs(const QString& printer)
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), printer});
    if (!lpstat.waitForFinished(30000))
        return {};
    QStringList ids;
    for (const QString& line : QString::fromLocal8Bit(lpstat.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        ids.append(line.section(u' ', 0, 0));
    return ids;
}

// The same list printed to the system's default printer (the first one without a default), as the
// program prints to paper, timed until the job is handed to CUPS. "x_pdf": how much longer that takes
// than the PDF file above. Only a virtual printer (cups-pdf) is used, so that no paper is wasted; the
// jobs are cancelled once timed. Such a printer, on Debian as root:
//     apt-get install -y cups printer-driver-cups-pdf && /usr/sbin/cupsd
//     lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd && lpadmin -d PDF
// The printer gets the program's own PDF, handed to CUPS with cupsPrintFile and its answer checked.
// Not measured again since it stopped going through Qt's print engine (2.25-2.44 s then).
void BM_OutputPrintCups(benchmark::State& state)
{
    Printer printer;
    if (printer.printsToPdf()) {
        state.SkipWithError("no CUPS printer: install cups and printer-driver-cups-pdf, start cupsd and add a cups-pdf queue");
        return;
    }
    const QString name = printer.DeviceName();
    if (!QPrinterInfo::printerInfo(name).makeAndModel().contains(QLatin1String("PDF"), Qt::CaseInsensitive)) {
        state.SkipWithError("the default printer is not a virtual PDF printer (cups-pdf): not printed on");
        return;
    }
    FlexGrid& grid = roster();
    auto recorder = std::make_unique<DialogRecorder>();
    for (int i = 0; i < 64; ++i)
        recorder->answer(MsgResult::No);
    Dialogs::SetBackend(std::move(recorder));
    if (bestPrintSeconds <= 0) {
        Printer pdf(folder().filePath(QStringLiteral("grid.pdf")));
        pdf.setOrientation(Printer::vbPRORLandscape);
        bestPrintSeconds = 1e9;
        for (int i = 0; i < 3; ++i)
            bestPrintSeconds = std::min(bestPrintSeconds, printOnce(grid, pdf));
    }
    printer.setOrientation(Printer::vbPRORLandscape);
    double best = 1e9;
    for (auto _ : state) {
        const QStringList before = cupsJobs(name);
        best = std::min(best, printOnce(grid, printer));
        state.PauseTiming();
        QStringList added;
        for (const QString& id : cupsJobs(name)) {
            if (!before.contains(id))
                added.append(id);
        }
        if (!added.isEmpty())
            QProcess::execute(QStringLiteral("cancel"), added);
        state.ResumeTiming();
    }
    Dialogs::SetBackend(nullptr);
    reportRatio(state, best);
    state.counters["x_pdf"] = best / bestPrintSeconds;
    state.SetLabel(name.toStdString());
}
BENCHMARK(BM_OutputPrintCups)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same print in a copy of this program whose allocator keeps glibc's defaults (the start-up
// tuning is skipped there). x_mallopt: how much longer that print takes than the tuned one.
void BM_OutputPrintPdfDefaultAllocator(benchmark::State& state)
{
    double best = 0;
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HR_BENCH_DEFAULT_ALLOCATOR"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--benchmark_filter=^BM_OutputPrintPdf/"), QStringLiteral("--benchmark_format=json")});
        if (!process.waitForFinished(1800000) || process.exitCode() != 0) {
            state.SkipWithError("the print with the default allocator did not run");
            return;
        }
        const QJsonArray runs = QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(QLatin1String("benchmarks")).toArray();
        best = runs.isEmpty() ? 0 : runs.first().toObject().value(QLatin1String("best_ms")).toDouble() / 1000;
        state.SetIterationTime(best);
    }
    if (best <= 0) {
        state.SkipWithError("no time reported");
        return;
    }
    reportRatio(state, best);
    if (bestPrintSeconds > 0)
        state.counters["x_mallopt"] = best / bestPrintSeconds;
}
BENCHMARK(BM_OutputPrintPdfDefaultAllocator)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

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
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        best = std::min(best, exportOnce(form, grid, path));
    }
    Dialogs::SetBackend(nullptr);
    reportRatio(state, best);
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
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(existing, path);
        state.ResumeTiming();
        best = std::min(best, exportOnce(form, grid, path));
    }
    Dialogs::SetBackend(nullptr);
    reportRatio(state, best);
}
BENCHMARK(BM_OutputExportXlsxIntoExisting)->Unit(benchmark::kMillisecond)->Iterations(5);

// The memory of opening a workbook whose parts hold as much as the writer accepts: sheets, relationships
// and content types just under their bounds, and a styles part of some 15 MB (50,000 cell formats, each
// with its alignment, twice over: near Excel's own limit of 64,000). "peak_MB" is how far the process's resident memory
// rose while it was opened, "parts_MB" the parts' own size, "beyond_MB" the difference: reading keeps a
// part's bytes and the few elements the writer uses, so that stays a few megabytes (13.7 MB for all five
// parts together, 17.0 MB of them, in a harness over the same code; reading them as a tree of every
// element took 455 MB for the styles part alone).
std::string xmlOf(const char* head, const std::string& body, const std::string& tail)
{
    return std::string(head) + body + tail;
}

void addEntry(zip_t* archive, const char* name, std::string& bytes)
{
    // Stored: parts this repetitive would deflate past the ratio the writer takes for a zip bomb.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
}

// A workbook of stored entries: the parts under their names, then `extra` entries named by extraName, each
// holding extraBytes. False when the archive could not be written.
bool writeStored(const QString& path, const char* const* names, std::vector<std::string>& parts, int extra,
                 const std::function<std::string(int)>& extraName, std::string& extraBytes)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (size_t i = 0; i < parts.size(); ++i)
        addEntry(archive, names[i], parts[i]);
    for (int i = 0; i < extra; ++i)
        addEntry(archive, extraName(i).c_str(), extraBytes);
    return zip_close(archive) == 0;
}

double megabytes(const std::vector<std::string>& parts)
{
    double mb = 0;
    for (const std::string& part : parts)
        mb += static_cast<double>(part.size()) / (1 << 20);
    return mb;
}

qint64 residentKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void BM_OutputOpenWorkbookAtItsBounds(benchmark::State& state)
{
    const int sheets = 3990;
    const char* rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string types, sheetList, rels, xfs;
    for (int i = 1; i <= sheets; ++i) {
        types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        sheetList += "<sheet name=\"表" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId" + std::to_string(i) + "\"/>";
        rels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" +
                std::to_string(i) + ".xml\"/>";
    }
    for (int i = sheets; i < 9990; ++i)
        types += "<Override PartName=\"/xl/drawings/drawing" + std::to_string(i) + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
    for (int i = sheets; i < 9990; ++i)
        rels += "<Relationship Id=\"rX" + std::to_string(i) + "\" Type=\"" + rel + "/externalLink\" Target=\"externalLinks/externalLink" +
                std::to_string(i) + ".xml\"/>";
    rels += std::string("<Relationship Id=\"rS\" Type=\"") + rel + "/styles\" Target=\"styles.xml\"/>";
    for (int i = 0; i < 50000; ++i)
        xfs += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\"><alignment horizontal=\"center\" "
               "vertical=\"center\" wrapText=\"1\"/></xf>";
    std::vector<std::string> parts{
        xmlOf("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>",
              types, "</Types>"),
        xmlOf("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>",
              "", "</Relationships>"),
        xmlOf("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>",
              sheetList, "</sheets></workbook>"),
        xmlOf("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">", rels, "</Relationships>"),
        xmlOf("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"1\"><font/></fonts>"
              "<fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders><cellStyleXfs count=\"50000\">",
              xfs, "</cellStyleXfs><cellXfs count=\"50000\">" + xfs + "</cellXfs></styleSheet>"),
    };
    const char* names[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"};
    const QString path = folder().filePath(QStringLiteral("bounds.xlsx"));
    std::string sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>";
    if (!writeStored(path, names, parts, sheets, [](int i) { return "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"; }, sheet)) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    const double partsMb = megabytes(parts);
    parts.clear();
    parts.shrink_to_fit();
    types.clear();
    types.shrink_to_fit();
    xfs.clear();
    xfs.shrink_to_fit();
    double peakMb = 0;
    for (auto _ : state) {
        // Memory freed earlier goes back to the system first, or reading would reuse it unseen.
        malloc_trim(0);
        // Resets the high-water mark of the resident memory to what is resident now.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
            state.SkipWithError("/proc/self/clear_refs cannot be written here");
            return;
        }
        clear.close();
        const qint64 before = residentKb("VmRSS:");
        {
            ExcelWorkbook book(path);
            book.addSheet(QStringLiteral("新表"));
            peakMb = std::max(peakMb, static_cast<double>(residentKb("VmHWM:") - before) / 1024);
        }
    }
    state.counters["peak_MB"] = peakMb;
    state.counters["parts_MB"] = partsMb;
    state.counters["beyond_MB"] = peakMb - partsMb;
}
BENCHMARK(BM_OutputOpenWorkbookAtItsBounds)->Unit(benchmark::kMillisecond)->Iterations(3);

// The time of opening a workbook at the bounds on its tags and entries: a styles part of some 15 MB whose
// every cell format carries 100 attributes (the most an element may), a tag of 64 KiB in the workbook part
// and 20,000 entries in the archive (argument 1), beside one of as many bytes in formats of ten attributes,
// five entries and short tags (argument 0). Reading is linear in a part's bytes when "ms_per_MB" of the two
// stay close (Qt's reader compares an element's attributes pairwise: 200,000 of them took 108 s). At load
// 18: 111 and 194 ms per MB.
void BM_OutputOpenWorkbookAtItsTagBounds(benchmark::State& state)
{
    const bool atTheBounds = state.range(0) == 1;
    std::string attributes;
    for (int i = 0; i < (atTheBounds ? 100 : 10); ++i)
        attributes += " a" + std::to_string(i) + "=\"0\"";
    const std::string xf = "<xf" + attributes + "/>";
    std::string xfs;
    while (xfs.size() < (15u << 20))
        xfs += xf;
    const std::string longTag = "<fileVersion appName=\"" + std::string(atTheBounds ? 65536 - 25 : 10, 'x') + "\"/>";
    std::vector<std::string> parts{
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/></Types>",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>",
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + longTag + "<sheets/></workbook>",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rS\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>",
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"1\"><font/></fonts>"
        "<fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders><cellXfs>" + xfs + "</cellXfs></styleSheet>",
    };
    const char* names[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"};
    const QString path = folder().filePath(QStringLiteral("tag-bounds-%1.xlsx").arg(state.range(0)));
    std::string empty;
    const int entries = atTheBounds ? 20000 - static_cast<int>(parts.size()) : 0;
    if (!writeStored(path, names, parts, entries, [](int i) { return "customXml/item" + std::to_string(i) + ".xml"; }, empty)) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    const double partsMb = megabytes(parts);
    double best = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ExcelWorkbook book(path);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        best = best == 0 ? ms : std::min(best, ms);
    }
    state.counters["parts_MB"] = partsMb;
    state.counters["ms_per_MB"] = best / partsMb;
}
BENCHMARK(BM_OutputOpenWorkbookAtItsTagBounds)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);

} // namespace
