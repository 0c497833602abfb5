// Reading printouts and workbooks back in tests with independent readers: PDFs through poppler's
// pdftotext, .xlsx files through Python's openpyxl, single zip entries through unzip.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

struct PdfWord {
    int page = 0;  // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points, y downward
    QString text;
    double yCentre() const { return (yMin + yMax) / 2; }
};

struct PdfDocument {
    QStringList pages;  // the text of each page, laid out
    std::vector<PdfWord> words;
    std::vector<double> pageWidths;  // points

    // How often a word reads exactly text, on one page (from 1) or, with page 0, in the whole document.
    int count(const QString& text, int page = 0) const;

    int pageCount() const { return static_cast<int>(pages.size()); }
    std::vector<PdfWord> wordsOn(int page, const QString& text) const;
};

// Fails the current test (and returns an empty document) when the file cannot be read.
PdfDocument ReadPdf(const QString& path);

struct XlsxStyle {
    QString numberFormat;  // "General", "@", "#,##0.00", ...
    double fontSize = 0;
    QString horizontal;    // "", "center", "right", ...
    QString vertical;      // "", "distributed", ...
    bool borders = false;  // a line on all four edges
    bool wrap = false;     // line feeds show as lines
};

struct XlsxCell {
    bool number = false;
    QString value;  // the text, or the number in its shortest form ("1234.5", "-20")
    XlsxStyle style;
};

struct XlsxWorkbook {
    QStringList sheetNames;
    std::map<QString, XlsxCell> cells;  // the sheet read, by reference ("A4")
    QStringList merges;                 // "A1:C1"
    std::map<int, double> columnWidths; // from 1
    std::vector<int> hiddenColumns;     // from 1

    bool has(const QString& ref) const { return cells.count(ref) != 0; }
    QString text(const QString& ref) const;
    bool isNumber(const QString& ref) const;
    XlsxStyle style(const QString& ref) const;
};

// Reads the named sheet (the first when sheet is empty); fails the current test when openpyxl cannot.
XlsxWorkbook ReadXlsx(const QString& path, const QString& sheet = {});
// Runs a Python script (with openpyxl at hand) with arguments; fails the test and returns false on error.
bool RunPython(const QString& script, const QStringList& arguments);
// The bytes of one entry of a zip file, and the names of its entries.
QByteArray ZipEntry(const QString& zip, const QString& entry);
QStringList ZipEntries(const QString& zip);
// Every entry of a zip file with a digest of its bytes.
std::map<QString, QString> ZipDigests(const QString& zip);
