#include "OutputReaders.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "cannot run " << program.toStdString() << ' ' << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString() << process.errorString().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

QByteArray zipEntry(const QString& zip, const QString& entry)
{
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
}

QString builtInFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 2: return QStringLiteral("0.00");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("builtin:%1").arg(id);
    }
}

QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    QString current;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"si")
            current.clear();
        else if (r.isStartElement() && r.name() == u"t")
            current += r.readElementText();
        else if (r.isEndElement() && r.name() == u"si")
            strings << current;
    }
    return strings;
}

std::vector<XlsxStyle> readStyles(const QByteArray& xml)
{
    std::map<int, QString> formats;
    std::vector<double> fontSizes;
    std::vector<bool> fullBorders;
    std::vector<XlsxStyle> styles;
    QXmlStreamReader r(xml);
    QString section;
    bool inFont = false;
    int borderEdges = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            if (r.name() == u"font")
                inFont = false;
            if (r.name() == u"border" && section == u"borders")
                fullBorders.push_back(borderEdges == 4);
            continue;
        }
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        const auto name = r.name();
        if (name == u"numFmts" || name == u"fonts" || name == u"borders" || name == u"cellXfs" || name == u"cellStyleXfs")
            section = name.toString();
        if (name == u"numFmt")
            formats[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
        if (name == u"font" && section == u"fonts") {
            inFont = true;
            fontSizes.push_back(0);
        }
        if (name == u"sz" && inFont)
            fontSizes.back() = a.value(QLatin1String("val")).toDouble();
        if (name == u"border" && section == u"borders")
            borderEdges = 0;
        if ((name == u"left" || name == u"right" || name == u"top" || name == u"bottom") && section == u"borders" &&
            a.hasAttribute(QLatin1String("style")))
            ++borderEdges;
        if (name == u"xf" && section == u"cellXfs") {
            XlsxStyle s;
            const int numFmt = a.value(QLatin1String("numFmtId")).toInt();
            s.numberFormat = formats.count(numFmt) ? formats[numFmt] : builtInFormat(numFmt);
            const auto font = static_cast<size_t>(a.value(QLatin1String("fontId")).toInt());
            s.fontSize = font < fontSizes.size() ? fontSizes[font] : 0;
            const auto border = static_cast<size_t>(a.value(QLatin1String("borderId")).toInt());
            s.borders = border < fullBorders.size() && fullBorders[border];
            styles.push_back(s);
        }
        if (name == u"alignment" && section == u"cellXfs" && !styles.empty()) {
            styles.back().horizontal = a.value(QLatin1String("horizontal")).toString();
            styles.back().vertical = a.value(QLatin1String("vertical")).toString();
        }
    }
    return styles;
}

} // namespace

std::vector<PdfWord> PdfDocument::wordsOn(int page, const QString& text) const
{
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.page == page && w.text == text)
            out.push_back(w);
    return out;
}

PdfDocument ReadPdf(const QString& path)
{
    PdfDocument doc;
    const QString layout = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
    doc.pages = layout.split(u'\f');
    if (!doc.pages.isEmpty() && doc.pages.last().trimmed().isEmpty())
        doc.pages.removeLast();

    QXmlStreamReader r(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    int page = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == u"page") {
            ++page;
        } else if (r.name() == u"word") {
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

XlsxWorkbook ReadXlsx(const QString& path)
{
    XlsxWorkbook book;
    QXmlStreamReader wb(zipEntry(path, QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == u"sheet")
            book.sheetNames << wb.attributes().value(QLatin1String("name")).toString();
    }
    // Strings are written in the cells or, by some writers, in a table of their own.
    const QStringList entries = QString::fromUtf8(runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path})).split(u'\n');
    const QStringList strings = entries.contains(QStringLiteral("xl/sharedStrings.xml"))
                                    ? readSharedStrings(zipEntry(path, QStringLiteral("xl/sharedStrings.xml")))
                                    : QStringList();
    book.styles = readStyles(zipEntry(path, QStringLiteral("xl/styles.xml")));

    QXmlStreamReader r(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    XlsxCell cell;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && r.name() == u"c") {
            book.cells[ref] = cell;
            continue;
        }
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        if (r.name() == u"c") {
            ref = a.value(QLatin1String("r")).toString();
            type = a.value(QLatin1String("t")).toString();
            cell = XlsxCell{};
            cell.style = a.value(QLatin1String("s")).toInt();
            cell.number = type.isEmpty() || type == u"n";
        } else if (r.name() == u"v") {
            const QString v = r.readElementText();
            cell.value = type == u"s" ? strings.value(v.toInt()) : v;
            if (type == u"s" || type == u"inlineStr" || type == u"str")
                cell.number = false;
            book.cells[ref] = cell;
        } else if (r.name() == u"t") {
            cell.value += r.readElementText();
            cell.number = false;
        } else if (r.name() == u"mergeCell") {
            book.merges << a.value(QLatin1String("ref")).toString();
        } else if (r.name() == u"col") {
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c) {
                book.columnWidths[c] = a.value(QLatin1String("width")).toDouble();
                if (a.value(QLatin1String("hidden")) == u"1")
                    book.hiddenColumns.push_back(c);
            }
        }
    }
    if (r.hasError())
        ADD_FAILURE() << "sheet1.xml: " << r.errorString().toStdString();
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
    return it != cells.end() && it->second.number && !it->second.value.isEmpty();
}

XlsxStyle XlsxWorkbook::style(const QString& ref) const
{
    const auto it = cells.find(ref);
    if (it == cells.end() || static_cast<size_t>(it->second.style) >= styles.size())
        return {};
    return styles[static_cast<size_t>(it->second.style)];
}
