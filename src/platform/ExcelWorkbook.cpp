/*
 * Writes an xlsx workbook through libxlsxwriter into a temporary file beside the target, which
 * save() renames into place once it is complete. A sheet must be added before any cell is written,
 * and writes go to the sheet added last. Formats are registered first and then named by index.
 * Library error codes pass through check() or save() and become AppError. Destroying the object
 * without saving removes the temporary file and leaves the target as it was.
 */
#include "ExcelWorkbook.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Values outside the class's alignment constants fall back to no alignment.
uint8_t horizontalCode(int h)
{
    switch (h) {
    case ExcelWorkbook::HAlignLeft: return LXW_ALIGN_LEFT;
    case ExcelWorkbook::HAlignCenter: return LXW_ALIGN_CENTER;
    case ExcelWorkbook::HAlignRight: return LXW_ALIGN_RIGHT;
    default: return LXW_ALIGN_NONE;
    }
}

uint8_t verticalCode(int v)
{
    switch (v) {
    case ExcelWorkbook::VAlignTop: return LXW_ALIGN_VERTICAL_TOP;
    case ExcelWorkbook::VAlignCenter: return LXW_ALIGN_VERTICAL_CENTER;
    case ExcelWorkbook::VAlignBottom: return LXW_ALIGN_VERTICAL_BOTTOM;
    case ExcelWorkbook::VAlignJustify: return LXW_ALIGN_VERTICAL_JUSTIFY;
    case ExcelWorkbook::VAlignDistributed: return LXW_ALIGN_VERTICAL_DISTRIBUTED;
    default: return LXW_ALIGN_NONE;
    }
}

QString errorText(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("超出了工作表的行列范围");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("单元格的文字超过了32767个字符");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("无法创建文件");
    default:
        return QString::fromUtf8(lxw_strerror(error));
    }
}

} // namespace

// The path is made absolute at once, so a later change of working directory does not move the
// target. The temporary file shares the target's folder because rename() cannot cross file
// systems.
ExcelWorkbook::ExcelWorkbook(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo target(path_);
    if (target.isDir())
        throw AppError(QStringLiteral("“%1”是一个文件夹。").arg(path_));
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".XXXXXX"));
    // The QTemporaryFile object ends with this constructor, but its file must outlast it; from
    // here on save() or discard() settles what becomes of it.
    temp.setAutoRemove(false);
    if (!temp.open())
        throw AppError(QStringLiteral("无法在文件夹“%1”中写入文件：%2").arg(QDir::toNativeSeparators(target.absolutePath()), temp.errorString()));
    tempPath_ = temp.fileName();
    temp.close();

    const QByteArray name = QFile::encodeName(tempPath_);
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory and flushes it when a later
    // one begins, so cells have to be written in row order.
    options.constant_memory = 1;
    book_ = workbook_new_opt(name.constData(), &options);
    if (!book_) {
        // The destructor does not run when a constructor throws, so the file is removed here.
        QFile::remove(tempPath_);
        throw AppError(QStringLiteral("无法创建Excel工作簿。"));
    }
}

ExcelWorkbook::~ExcelWorkbook()
{
    discard();
}

// Frees the book without writing it, then deletes the temporary file. Both members are cleared, so
// a repeated call does nothing, and neither does the destructor after a successful save().
void ExcelWorkbook::discard()
{
    if (book_) {
        lxw_workbook_free(book_);
        book_ = nullptr;
    }
    if (!tempPath_.isEmpty()) {
        QFile::remove(tempPath_);
        tempPath_.clear();
    }
}

void ExcelWorkbook::check(int error, const char* what) const
{
    if (error == LXW_NO_ERROR)
        return;
    throw AppError(QStringLiteral("写入Excel工作簿出错（%1）：%2").arg(QString::fromUtf8(what), errorText(static_cast<lxw_error>(error))));
}

ExcelWorkbook::FormatId ExcelWorkbook::addFormat(const CellFormat& format)
{
    // An equal format gets its existing id back, so callers may ask for the same one repeatedly
    // without adding styles to the workbook.
    for (size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i] == format)
            return static_cast<FormatId>(i);
    lxw_format* f = workbook_add_format(book_);
    if (!f)
        throw AppError(QStringLiteral("无法创建Excel单元格格式。"));
    if (!format.numberFormat.isEmpty())
        format_set_num_format(f, format.numberFormat.toUtf8().constData());
    if (format.fontSize > 0)
        format_set_font_size(f, format.fontSize);
    if (format.horizontal != HAlignNone)
        format_set_align(f, horizontalCode(format.horizontal));
    if (format.vertical != VAlignNone)
        format_set_align(f, verticalCode(format.vertical));
    if (format.borders)
        format_set_border(f, LXW_BORDER_THIN);
    // The two lists grow together: one id indexes both the description and the library's format,
    // which the book owns.
    formats_.push_back(format);
    lxwFormats_.push_back(f);
    return static_cast<FormatId>(formats_.size() - 1);
}

// An unknown or negative id gives nullptr, which the library takes as "no format".
lxw_format* ExcelWorkbook::formatOf(FormatId id) const
{
    if (id < 0 || static_cast<size_t>(id) >= lxwFormats_.size())
        return nullptr;
    return lxwFormats_[static_cast<size_t>(id)];
}

QString ExcelWorkbook::SheetNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("工作表名称不能为空");
    // size() counts UTF-16 units, so a character outside the basic plane counts twice: 16 emoji
    // make 32 and are refused.
    if (name.size() > 31)
        return QStringLiteral("工作表名称不能超过31个字符");
    for (const QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return QStringLiteral("工作表名称不能含有 [ ] : * ? / \\ 这些字符");
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("工作表名称不能以单引号开头或结尾");
    return {};
}

void ExcelWorkbook::addSheet(const QString& name)
{
    const QString problem = SheetNameProblem(name);
    if (!problem.isEmpty())
        throw AppError(problem + QStringLiteral("：") + name);
    const QByteArray utf8 = name.toUtf8();
    // The library's own check also catches what the name alone cannot show, such as a name already
    // used in this workbook.
    check(workbook_validate_sheet_name(book_, utf8.constData()), "工作表名称");
    lxw_worksheet* ws = workbook_add_worksheet(book_, utf8.constData());
    if (!ws)
        throw AppError(QStringLiteral("无法添加工作表：") + name);
    sheet_ = ws;
}

// The pointer leads into the shared buffer and holds only until the next call, so two results
// cannot be used in one library call.
const char* ExcelWorkbook::utf8(const QString& text)
{
    // One buffer for every cell: converting thousands of cells allocates nothing after the first.
    const qsizetype room = text.size() * 3 + 1;
    // UTF-8 needs at most three bytes per UTF-16 unit, plus one for the terminator: "芸台" reserves
    // 2 * 3 + 1 = 7. The buffer only grows.
    if (utf8_.size() < room)
        utf8_.resize(room);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char* end = encoder.appendToBuffer(utf8_.data(), text);
    *end = '\0';
    return utf8_.constData();
}

lxw_worksheet* ExcelWorkbook::sheet() const
{
    if (!sheet_)
        throw AppError(QStringLiteral("工作簿还没有工作表。"));
    return sheet_;
}

void ExcelWorkbook::writeString(int row, int col, const QString& text, FormatId format)
{
    if (text.isEmpty()) {
        writeBlank(row, col, format);
        return;
    }
    // The casts turn a row or column of -1 into a huge unsigned number, which the library rejects
    // as out of range, so check() throws.
    check(worksheet_write_string(sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), utf8(text), formatOf(format)),
          "单元格");
}

void ExcelWorkbook::writeNumber(int row, int col, double value, FormatId format)
{
    check(worksheet_write_number(sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, formatOf(format)),
          "单元格");
}

// The library skips a blank cell that has no format, so this call matters only for showing borders
// or other formatting.
void ExcelWorkbook::writeBlank(int row, int col, FormatId format)
{
    check(worksheet_write_blank(sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), formatOf(format)), "单元格");
}

void ExcelWorkbook::mergeRange(int firstRow, int firstCol, int lastRow, int lastCol, const QString& text, FormatId format)
{
    // The library refuses to merge a single cell, so that case becomes an ordinary write.
    if (firstRow == lastRow && firstCol == lastCol) {
        writeString(firstRow, firstCol, text, format);
        return;
    }
    check(worksheet_merge_range(sheet(), static_cast<lxw_row_t>(firstRow), static_cast<lxw_col_t>(firstCol),
                                static_cast<lxw_row_t>(lastRow), static_cast<lxw_col_t>(lastCol), utf8(text),
                                formatOf(format)),
          "合并单元格");
}

void ExcelWorkbook::setColumnWidth(int col, double width)
{
    const auto c = static_cast<lxw_col_t>(col);
    // A width of zero or less hides the column instead of setting a width.
    if (width > 0) {
        check(worksheet_set_column(sheet(), c, c, width, nullptr), "列宽");
        return;
    }
    lxw_row_col_options hidden{};
    hidden.hidden = 1;
    check(worksheet_set_column_opt(sheet(), c, c, 0, nullptr, &hidden), "列宽");
}

// Applies to cells of the row that carry no format of their own; the height stays at the default.
void ExcelWorkbook::setRowFormat(int row, FormatId format)
{
    check(worksheet_set_row(sheet(), static_cast<lxw_row_t>(row), LXW_DEF_ROW_HEIGHT, formatOf(format)), "行格式");
}

void ExcelWorkbook::save()
{
    if (!book_)
        throw AppError(QStringLiteral("工作簿已经保存过了。"));
    const lxw_error error = workbook_close(book_);
    // workbook_close() frees the book even when it fails, so the pointer is cleared before
    // discard() could free it a second time.
    book_ = nullptr;
    if (error != LXW_NO_ERROR) {
        discard();
        throw AppError(QStringLiteral("无法保存Excel工作簿“%1”：%2").arg(QDir::toNativeSeparators(path_), errorText(error)));
    }
    // QTemporaryFile creates its file for the owner alone; without this the finished workbook
    // would be unreadable to other users.
    QFile::setPermissions(tempPath_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename() replaces an existing file in one step: readers see the old workbook or the new one.
    if (std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0) {
        // errno is read before discard(), whose file removal may overwrite it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        throw AppError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path_), reason));
    }
    // With the name cleared, discard() has nothing left to delete.
    tempPath_.clear();
}

QString ExcelWorkbook::ColumnName(int col)
{
    QString letters;
    // Letters count from 1 with no zero digit, hence the n - 1 in both places. Column 26 starts at
    // n = 27: 26 % 26 gives "A", n becomes 1 and gives another "A", so the name is "AA". Column 25
    // is "Z".
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}
