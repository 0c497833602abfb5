/*
 * Reads finished PDF, .xlsx and zip files back for tests by running external programs and turning
 * what they print into plain structs. Output is collected by runTool, which records a test failure
 * and returns no bytes when a program fails, so the readers go on to an empty result; RunPython
 * repeats the same checks but returns a flag. ReadPdf runs pdftotext twice and joins the two
 * results by page number. ReadXlsx has a Python script print one sheet as JSON and unpacks that,
 * while the zip helpers use one-line scripts. The lookup methods touch only the filled structs and
 * start no process.
 */
#include "OutputReaders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The arguments go to the program as a list without a shell, so a path with spaces or Chinese
// characters needs no quoting. The failure recorded here is not fatal: the caller goes on with
// empty bytes and must cope with them.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started also makes waitForFinished return false, as does one still
    // running after 60000 ms. The exit status is tested before the exit code because the code
    // means something only after a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "cannot run " << program.toStdString() << ' ' << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString() << process.errorString().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// Debian's openpyxl belongs to the system's Python, which another python3 on the path may hide.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Takes the file and a sheet name; an empty name picks the first sheet. A cell with neither value
// nor style is skipped, so has() is false for it, while a blank cell with a border is kept with
// the value "". A float without a fraction loses its ".0": 1214.0 gives "1214", 1214.5 stays.
// Python's bool is a kind of int, hence its exclusion from "number". A width set for a range of
// columns is spread over each column in it.
const char* const kReadXlsx = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb[sys.argv[2]] if sys.argv[2] else wb.worksheets[0]
def text(v):
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return "" if v is None else str(v)
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        b = c.border
        cells[c.coordinate] = {
            "number": isinstance(c.value, (int, float)) and not isinstance(c.value, bool),
            "value": text(c.value),
            "format": c.number_format,
            "size": float(c.font.sz or 0),
            "horizontal": c.alignment.horizontal or "",
            "vertical": c.alignment.vertical or "",
            "wrap": bool(c.alignment.wrap_text),
            "borders": all(e is not None and e.style is not None for e in (b.left, b.right, b.top, b.bottom)),
        }
widths, hidden = {}, []
for dim in ws.column_dimensions.values():
    if dim.min is None:
        continue
    for col in range(dim.min, dim.max + 1):
        widths[str(col)] = dim.width
        if dim.hidden:
            hidden.append(col)
json.dump({"sheets": wb.sheetnames, "cells": cells, "merges": [str(r) for r in ws.merged_cells.ranges],
           "widths": widths, "hidden": sorted(hidden)}, sys.stdout)
)";

} // namespace

std::vector<PdfWord> PdfDocument::wordsOn(int page, const QString& text) const
{
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.page == page && w.text == text)
            out.push_back(w);
    return out;
}

// Words are numbered by page from 1, so page 0 can stand for the whole document. Only whole words
// match; the text inside a longer word is not counted.
int PdfDocument::count(const QString& text, int page) const
{
    int n = 0;
    for (const PdfWord& w : words)
        if ((page == 0 || w.page == page) && w.text == text)
            ++n;
    return n;
}

PdfDocument ReadPdf(const QString& path)
{
    PdfDocument doc;
    const QString layout = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
    doc.pages = layout.split(u'\f');
    // pdftotext ends each page with a form feed, so two pages "a\fb\f" split into "a", "b" and an
    // empty piece. Only that one piece goes: a blank last page still counts. After a failed run
    // the single empty piece goes too, leaving no pages.
    if (!doc.pages.isEmpty() && doc.pages.last().trimmed().isEmpty())
        doc.pages.removeLast();

    QXmlStreamReader r(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    int page = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == u"page") {
            // Word elements lie inside their page element, so counting page starts numbers the
            // words from 1, and the width of page n is at pageWidths[n - 1].
            ++page;
            doc.pageWidths.push_back(r.attributes().value(QLatin1String("width")).toDouble());
        } else if (r.name() == u"word") {
            // The attributes are fetched before readElementText, which moves the reader on to the
            // word's end tag.
            const auto a = r.attributes();
            PdfWord w;
            w.page = page;
            w.xMin = a.value(QLatin1String("xMin")).toDouble();
            w.yMin = a.value(QLatin1String("yMin")).toDouble();
            w.xMax = a.value(QLatin1String("xMax")).toDouble();
            w.yMax = a.value(QLatin1String("yMax")).toDouble();
            w.text = r.readElementText();
            doc.words.push_back(w);
        }
    }
    return doc;
}

bool RunPython(const QString& script, const QStringList& arguments)
{
    QProcess process;
    // After "-c" and the script, the first argument is sys.argv[1] to the script.
    process.start(python(), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "python: " << process.readAllStandardError().toStdString() << process.errorString().toStdString();
        return false;
    }
    return true;
}

QByteArray ZipEntry(const QString& zip, const QString& entry)
{
    // Writing to sys.stdout.buffer keeps the bytes as they are in the entry. A name the archive
    // lacks raises an error in Python, which runTool turns into a test failure and an empty
    // result.
    return runTool(python(), {QStringLiteral("-c"),
                              QStringLiteral("import sys, zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                              zip, entry});
}

QStringList ZipEntries(const QString& zip)
{
    const QByteArray names = runTool(python(), {QStringLiteral("-c"),
                                                QStringLiteral("import sys, zipfile\nprint('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                                                zip});
    return QString::fromUtf8(names).split(u'\n', Qt::SkipEmptyParts);
}

std::map<QString, QString> ZipDigests(const QString& zip)
{
    const QByteArray lines = runTool(python(), {QStringLiteral("-c"),
                                                QStringLiteral("import sys, zipfile, hashlib\nz = zipfile.ZipFile(sys.argv[1])\n"
                                                               "for n in z.namelist(): print(hashlib.sha256(z.read(n)).hexdigest(), n)"),
                                                zip});
    std::map<QString, QString> digests;
    // Each line is 64 hexadecimal digits, a space and the entry's name, so the name starts at
    // position 65 and may itself hold spaces.
    for (const QString& line : QString::fromUtf8(lines).split(u'\n', Qt::SkipEmptyParts))
        digests[line.mid(65)] = line.left(64);
    return digests;
}

XlsxWorkbook ReadXlsx(const QString& path, const QString& sheet)
{
    XlsxWorkbook book;
    const QByteArray json = runTool(python(), {QStringLiteral("-c"), QString::fromUtf8(kReadXlsx), path, sheet});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // The script prints its keys even for a blank sheet, so an empty object means that it failed
    // or printed no JSON. This failure names the workbook, in addition to the one from runTool.
    if (root.isEmpty()) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString();
        return book;
    }
    for (const QJsonValue& name : root.value(QLatin1String("sheets")).toArray())
        book.sheetNames << name.toString();
    const QJsonObject cells = root.value(QLatin1String("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        XlsxCell cell;
        cell.number = c.value(QLatin1String("number")).toBool();
        cell.value = c.value(QLatin1String("value")).toString();
        cell.style.numberFormat = c.value(QLatin1String("format")).toString();
        cell.style.fontSize = c.value(QLatin1String("size")).toDouble();
        cell.style.horizontal = c.value(QLatin1String("horizontal")).toString();
        cell.style.vertical = c.value(QLatin1String("vertical")).toString();
        cell.style.borders = c.value(QLatin1String("borders")).toBool();
        cell.style.wrap = c.value(QLatin1String("wrap")).toBool();
        book.cells[it.key()] = cell;
    }
    for (const QJsonValue& merge : root.value(QLatin1String("merges")).toArray())
        book.merges << merge.toString();
    const QJsonObject widths = root.value(QLatin1String("widths")).toObject();
    // JSON keys are strings, so the column numbers are turned back into integers here.
    for (auto it = widths.begin(); it != widths.end(); ++it)
        book.columnWidths[it.key().toInt()] = it.value().toDouble();
    for (const QJsonValue& col : root.value(QLatin1String("hidden")).toArray())
        book.hiddenColumns.push_back(col.toInt());
    return book;
}

QString XlsxWorkbook::text(const QString& ref) const
{
    const auto it = cells.find(ref);
    return it == cells.end() ? QString() : it->second.value;
}

bool XlsxWorkbook::isNumber(const QString& ref) const
{
    const auto it = cells.find(ref);
    // A bordered but blank cell exists in the map, yet does not count as a number.
    return it != cells.end() && it->second.number && !it->second.value.isEmpty();
}

XlsxStyle XlsxWorkbook::style(const QString& ref) const
{
    const auto it = cells.find(ref);
    return it == cells.end() ? XlsxStyle{} : it->second.style;
}
