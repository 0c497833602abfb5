/*
 * Writes the lines of a bonus form to an .xlsx sheet and supplies a file name and a folder for it.
 * The sheet has the title in row 0, the number in row 1, the headings in row 2, the lines from row
 * 3 on and one closing row with author and date. One column beyond the headings is kept for
 * signatures.
 */
#include "bonus/BonusWorkbook.h"

#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/xlsx/ExcelWorkbook.h"
#include "platform/TypedText.h"

#include <QDir>
#include <QStandardPaths>

namespace Bonus {

// Columns 0 to 155 are accepted and others give an empty string; row goes into the name unchanged.
QString RangeNom(int col, int row)
{
    if (col < 0 || col >= 156)
        return {};
    return ExcelWorkbook::ColumnName(col) + QString::number(row);
}

// Characters that Windows forbids in file names, and control characters, become underscores, then
// leading dots do too. Title "..a/b" with number 12 gives "__a_b_12.xlsx".
QString WorkbookFileName(const QString& title, const QString& number)
{
    QString name;
    for (const QChar c : title.trimmed())
        name += (c < u' ' || QStringLiteral("\\/:*?\"<>|").contains(c)) ? u'_' : c;
    for (qsizetype i = 0; i < name.size() && name[i] == u'.'; ++i)
        name[i] = u'_';  // no hidden file, no ".." 
    if (name.isEmpty())
        name = QStringLiteral("奖金补贴单");
    return name + u'_' + number + QStringLiteral(".xlsx");
}

QString WorkbookFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString folder = QDir(documents).filePath(QStringLiteral("奖金补贴单"));
    if (!AppPaths::MakePrivateFolder(folder))
        throw AppError(QStringLiteral("无法建立文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

void WriteBonusWorkbook(const QString& path, const QString& title, const QString& number, const WorkbookLines& lines,
                        const QDate& today)
{
    using W = ExcelWorkbook;
    const int c = static_cast<int>(lines.headers.size());
    W book(path);
    book.addSheet(QStringLiteral("清单"));
    const W::FormatId titleFormat = book.addFormat({{}, 18, W::HAlignCenter, W::VAlignCenter, false});
    const W::FormatId numberFormat = book.addFormat({{}, 12, W::HAlignCenter, W::VAlignCenter, false});
    const W::FormatId headFormat = book.addFormat({QStringLiteral("@"), 10.5, W::HAlignRight, W::VAlignCenter, true});
    auto cellFormat = [&](bool numeric, bool firstLine) {
        return book.addFormat({numeric ? QStringLiteral("0.00_ ") : QStringLiteral("@"), 10.5,
                               firstLine ? W::HAlignCenter : W::HAlignNone, firstLine ? W::VAlignCenter : W::VAlignNone,
                               true});
    };
    // Column c is the signature column. The product is cut to a whole number: 7 characters give
    // 8.4, so 8, while 3 give the minimum of 4.
    for (int j = 0; j <= c; ++j)
        book.setColumnWidth(j, j < c ? std::max<qsizetype>(4, lines.headers[j].size() * 1.2) : 10);

    book.mergeRange(0, 0, 0, std::max(0, c - 1), title, titleFormat);
    book.writeString(1, std::max(0, c - 1), QStringLiteral("No. ") + number, numberFormat);
    for (int j = 0; j < c; ++j)
        book.writeString(2, j, lines.headers[j], headFormat);
    book.writeString(2, c, QStringLiteral("签名     "), headFormat);
    for (size_t r = 0; r < lines.rows.size(); ++r) {
        const int row = 3 + static_cast<int>(r);
        for (int j = 0; j < c; ++j) {
            // The numeric flags may be fewer than the headings; a column without a flag is text.
            const bool numeric = j < static_cast<int>(lines.numeric.size()) && lines.numeric[j];
            const W::FormatId f = cellFormat(numeric, r == 0);
            const QString text = j < lines.rows[r].size() ? lines.rows[r][j] : QString();
            // Text in a numeric column that does not parse is written as it stands, so the sheet
            // still shows it.
            if (const auto value = numeric ? ParseTypedNumber(text) : std::nullopt)
                book.writeNumber(row, j, *value, f);
            else
                book.writeString(row, j, text, f);
        }
        book.writeBlank(row, c, cellFormat(false, r == 0));
    }
    // With 5 lines in rows 3 to 7, the closing row is 8.
    const int last = 3 + static_cast<int>(lines.rows.size());
    book.writeString(last, 0, QStringLiteral("制单人："));
    book.writeString(last, 6, today.toString(QStringLiteral("yyyy-MM-dd")));
    book.save();
}

} // namespace Bonus
