// A new Excel workbook (.xlsx) written with libxlsxwriter. It is built in a temporary file beside the
// target and moved onto the target only by save(), so a failed export never leaves a half-written
// workbook behind and an existing file stays as it was until the new one is complete. An existing
// workbook cannot be added to: the file is always replaced as a whole.
// Rows and columns count from 0 here (A1 is row 0, column 0). Rows are written from top to bottom, so
// that large sheets take little memory: once a cell of a row is written, the rows above it can no
// longer change (writing there fails). A merge over several rows is written when its first row is
// complete and before anything else of the rows below it.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class ExcelWorkbook {
public:
    // Excel's own alignment codes.
    enum Horizontal { HAlignNone = 0, HAlignGeneral = 1, HAlignLeft = 2, HAlignCenter = 3, HAlignRight = 4 };
    enum Vertical { VAlignNone = 0, VAlignTop = 1, VAlignCenter = 2, VAlignBottom = 3, VAlignJustify = 4, VAlignDistributed = 5 };

    struct CellFormat {
        QString numberFormat;  // empty: General
        double fontSize = 0;   // 0: the workbook's default size
        int horizontal = HAlignNone;
        int vertical = VAlignNone;
        bool borders = false;  // a thin continuous line on every edge
        bool operator==(const CellFormat&) const = default;
    };
    using FormatId = int;
    static constexpr FormatId kNoFormat = -1;

    // Throws AppError when no file can be created beside path.
    explicit ExcelWorkbook(const QString& path);
    // Unsaved: the temporary file is removed and path is left as it was.
    ~ExcelWorkbook();
    ExcelWorkbook(const ExcelWorkbook&) = delete;
    ExcelWorkbook& operator=(const ExcelWorkbook&) = delete;

    // The same format asked twice gives the same id.
    FormatId addFormat(const CellFormat& format);
    // Adds a sheet after the others; the writes below go to it. Throws AppError for a name Excel refuses.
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
    lxw_worksheet* sheet() const;
    const char* utf8(const QString& text);
    lxw_format* formatOf(FormatId id) const;
    void check(int error, const char* what) const;
    void discard();

    QString path_;
    QString tempPath_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<CellFormat> formats_;
    std::vector<lxw_format*> lxwFormats_;
    QByteArray utf8_;
};
