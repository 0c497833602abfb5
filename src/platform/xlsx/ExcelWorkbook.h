// An Excel workbook (.xlsx, Office Open XML) written by our own code over libzip. Where no file exists a
// new workbook is built; an existing workbook is opened as a package: a sheet written here replaces the
// sheet of the same name or is added after the others, the styles part gains the formats asked without
// renumbering its own, and every other part is copied unchanged. The result is built in a temporary
// file beside the target and moved onto it only by save(), so a failed export never leaves a
// half-written workbook and an existing file stays as it was until the new one is complete.
// Rows and columns count from 0 (A1 is row 0, column 0). A sheet is streamed into deflate row by row,
// so large sheets take little memory: column widths are set before its first row goes out, and once a
// cell of a row is written the rows above it can no longer change (writing there fails). A merge over
// several rows is written when its first row is complete and before anything else of the rows below it.
#pragma once

#include <QString>

#include <memory>

class ExcelWorkbook {
public:
    // Excel's own alignment codes.
    enum Horizontal { HAlignNone = 0, HAlignGeneral = 1, HAlignLeft = 2, HAlignCenter = 3, HAlignRight = 4 };
    enum Vertical { VAlignNone = 0, VAlignTop = 1, VAlignCenter = 2, VAlignBottom = 3, VAlignJustify = 4, VAlignDistributed = 5 };

    struct CellFormat {
        QString numberFormat;  // empty: General
        double fontSize = 0;   // 0: the workbook's default font
        int horizontal = HAlignNone;
        int vertical = VAlignNone;
        bool borders = false;  // a thin continuous line on every edge
        bool wrap = false;     // the text's line feeds start new lines in the cell
        bool operator==(const CellFormat&) const = default;
    };
    using FormatId = int;
    static constexpr FormatId kNoFormat = -1;

    // Opens the workbook at path when a file is there, else starts a new one. Throws AppError when no
    // file can be created beside path, or when the file there is not a workbook (it is left untouched).
    explicit ExcelWorkbook(const QString& path);
    // Unsaved: the temporary file is removed and path is left as it was.
    ~ExcelWorkbook();
    ExcelWorkbook(const ExcelWorkbook&) = delete;
    ExcelWorkbook& operator=(const ExcelWorkbook&) = delete;

    // True when an existing workbook was opened.
    bool editsExisting() const;

    // The same format asked twice gives the same id.
    FormatId addFormat(const CellFormat& format);
    // The writes below go to the sheet of that name: a new, empty sheet after the others, or one that
    // replaces the existing sheet of exactly that name. Throws AppError for a name Excel refuses, also
    // for the name of another sheet in other letter case (Excel does not tell them apart).
    void addSheet(const QString& name);

    void writeString(int row, int col, const QString& text, FormatId format = kNoFormat);
    void writeNumber(int row, int col, double value, FormatId format = kNoFormat);
    // An empty cell that keeps its format (borders, number format).
    void writeBlank(int row, int col, FormatId format);
    // One cell over the block, showing text; every cell of the block gets format.
    void mergeRange(int firstRow, int firstCol, int lastRow, int lastCol, const QString& text, FormatId format);
    // Width in characters, as Excel's ColumnWidth; 0 hides the column.
    void setColumnWidth(int col, double width);
    // The format of the row's empty cells.
    void setRowFormat(int row, FormatId format);

    // Writes the workbook and moves it onto the target path. Throws AppError; the target is then untouched.
    void save();

    // Excel's column letters: 0 "A", 25 "Z", 26 "AA", 701 "ZZ", 702 "AAA".
    static QString ColumnName(int col);
    // Empty when Excel accepts name as a sheet name, else the reason in words.
    static QString SheetNameProblem(const QString& name);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
