// Reading printouts and workbooks back in tests: PDFs through poppler's pdftotext, .xlsx files (zips
// of XML) through unzip.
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

    int pageCount() const { return static_cast<int>(pages.size()); }
    std::vector<PdfWord> wordsOn(int page, const QString& text) const;
};

// Fails the current test (and returns an empty document) when the file cannot be read.
PdfDocument ReadPdf(const QString& path);

struct XlsxStyle {
    QString numberFormat;  // "General", "@", "0.00_ ", ...
    double fontSize = 0;
    QString horizontal;    // "", "center", "right", ...
    QString vertical;      // "", "distributed", ...
    bool borders = false;  // a line on all four edges
};

struct XlsxCell {
    bool number = false;
    QString value;  // the text, or the number as written
    int style = 0;
};

struct XlsxWorkbook {
    QStringList sheetNames;
    std::map<QString, XlsxCell> cells;  // first sheet, by reference ("A4")
    QStringList merges;                 // "A1:C1", in file order
    std::map<int, double> columnWidths; // from 1
    std::vector<int> hiddenColumns;     // from 1
    std::vector<XlsxStyle> styles;      // by cell style index

    bool has(const QString& ref) const { return cells.count(ref) != 0; }
    QString text(const QString& ref) const;
    bool isNumber(const QString& ref) const;
    XlsxStyle style(const QString& ref) const;
};

XlsxWorkbook ReadXlsx(const QString& path);
