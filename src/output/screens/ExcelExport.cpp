#include "output/screens/ExcelExport.h"

#include "output/screens/GridPlace.h"
#include "output/screens/PrintDate.h"

#include "shell/screens/GridHelpers.h"

#include "platform/AppError.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/xlsx/ExcelWorkbook.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/Connections.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace {

const QString kMark = QStringLiteral("√");

// Sheet rows (from 0): three title rows, then the grid from its row 0.
constexpr int kTitleRow = 0;
constexpr int kSubtitleRow = 1;
constexpr int kDateRow = 2;
constexpr int kFirstGridRow = 3;

// How a number is shown in the grid: thousands grouped or not, and how many decimals.
struct Shown {
    bool grouped = false;
    int decimals = 0;
};

// A plain decimal number as amounts are shown: optional minus, digits (thousands may be grouped
// with commas), optional decimals. A leading zero before other digits makes a code ("007"), not a number.
bool parseAmount(const QString& cell, double& value, Shown& shown)
{
    const QStringView text = QStringView(cell).trimmed();
    // Parsed from a small buffer without the commas, so thousands of cells allocate nothing.
    char digits[64];
    qsizetype used = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n >= static_cast<qsizetype>(sizeof digits))
        return false;
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (i < n && text[i] == u'-')
        digits[used++] = text[i++].toLatin1();
    const qsizetype intStart = i;
    int count = 0;
    int group = 0;
    bool grouped = false;
    for (; i < n && (isDigit(text[i]) || text[i] == u','); ++i) {
        if (text[i] == u',') {
            if (count == 0 || group > 3 || (grouped && group != 3))
                return false;
            grouped = true;
            group = 0;
            continue;
        }
        digits[used++] = text[i].toLatin1();
        ++count;
        ++group;
    }
    if (count == 0 || (grouped && group != 3))
        return false;
    if (text[intStart] == u'0' && count > 1)
        return false;
    int decimals = 0;
    if (i < n && text[i] == u'.') {
        digits[used++] = '.';
        const qsizetype fracStart = ++i;
        for (; i < n && isDigit(text[i]); ++i)
            digits[used++] = text[i].toLatin1();
        if (i == fracStart)
            return false;
        decimals = static_cast<int>(i - fracStart);
    }
    if (i != n)
        return false;
    shown = {grouped, decimals};
    return std::from_chars(digits, digits + used, value).ec == std::errc();
}

// The spreadsheet's number format that shows a number as the grid showed it ("1,234.50": "#,##0.00").
QString displayFormat(const Shown& shown)
{
    QString code = shown.grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (shown.decimals > 0)
        code += u'.' + QString(shown.decimals, u'0');
    return code;
}

// The user's documents folder: where workbooks go unless a full path is given.
QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Digits that name rather than count: a leading zero ("007") or more digits than a spreadsheet keeps
// exactly (card and ID numbers).
bool looksLikeCode(const QString& cell)
{
    const QStringView text = QStringView(cell).trimmed();
    int digits = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c != u'-' && c != u'.' && c != u',')
            return false;
    }
    if (digits > 15)
        return true;
    const qsizetype first = !text.isEmpty() && text[0] == u'-' ? 1 : 0;
    return text.size() > first + 1 && text[first] == u'0' && text[first + 1] >= u'0' && text[first + 1] <= u'9';
}

// A column's numbers go out as numbers unless it holds codes: marked so, named so by its header, or
// one of its cells is shaped like one (a column is all numbers or all text, never a mix). Their one
// number format shows the most decimals any of them shows, grouped when any is: a column reads alike.
std::optional<Shown> quantityFormat(const FlexGrid& grid, int col, int firstRow)
{
    if (grid.ColCodes(col))
        return std::nullopt;
    Shown column;
    for (int r = firstRow; r < grid.Rows(); ++r) {
        const QString text = grid.TextMatrix(r, col);
        if (looksLikeCode(text))
            return std::nullopt;
        double value = 0;
        Shown shown;
        if (parseAmount(text, value, shown)) {
            column.grouped = column.grouped || shown.grouped;
            column.decimals = std::max(column.decimals, shown.decimals);
        }
    }
    return column;
}

// Cells keep their line breaks as the spreadsheet writes them: a line feed alone.
QString withLineFeeds(const QString& text)
{
    if (!text.contains(u'\r'))
        return text;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    return plain;
}

// A workbook written without its suffix would not open as one.
QString withWorkbookSuffix(const QString& path)
{
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".xlsx");
}

} // namespace

frmToExcel::frmToExcel(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmToExcel"));
    setWindowTitle(QString());
    buildUi();
}

void frmToExcel::buildUi()
{
    grid1_ = new FlexGrid(this);
    grid1_->setObjectName(QStringLiteral("Grid1"));
    grid1_->setCols(0);
    grid1_->setRows(2);
    grid1_->setFixedCols(0);
    grid1_->setMinimumHeight(90);
    SetClickKind(grid1_, ClickKind::Acts);
    connect(grid1_, &FlexGrid::Click, this, [this] { chooserClicked(); });
    connect(grid1_, &FlexGrid::DblClick, this, [this] { chooserDoubleClicked(); });
    // By keys the mark toggles: Enter would otherwise tick and untick at once, as a double-click does.
    grid1_->installEventFilter(this);

    const QStringList labels = {QStringLiteral("Excel文件路径和名称"), QStringLiteral("文档标题"), QStringLiteral("工作表名称")};
    auto* fields = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        text1_[static_cast<size_t>(i)] = edit;
        auto* label = new QLabel(labels[i], this);
        label->setBuddy(edit);
        fields->addWidget(label, i, 0);
        fields->addWidget(edit, i, 1);
    }
    command1_ = new QPushButton(QStringLiteral("..."), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setAutoDefault(false);
    fields->addWidget(command1_, 0, 2);
    connect(command1_, &QPushButton::clicked, this, [this] { browse(); });
    // "..." belongs to the path: Tab reaches it right after the path box.
    setTabOrder(Text1(0), command1_);
    setTabOrder(command1_, Text1(1));

    check1_ = new QCheckBox(QStringLiteral("输出时启动Microsoft Excel程序"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setChecked(true);

    command2_ = new QPushButton(QStringLiteral("确定"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setAutoDefault(false);
    connect(command2_, &QPushButton::clicked, this, [this] { exportClicked(); });
    command3_ = new QPushButton(QStringLiteral("退出"), this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setAutoDefault(false);
    connect(command3_, &QPushButton::clicked, this, [this] {
        resetFields();
        close();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(check1_);
    buttons->addStretch();
    buttons->addWidget(command2_);
    buttons->addWidget(command3_);

    statusBar1_ = new QStatusBar(this);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->setSizeGripEnabled(false);
    statusBar1_->addWidget(new QLabel(QStringLiteral("提示: 打“√”表示要输出的列，双击可取消选择。"), statusBar1_));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid1_, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(statusBar1_);
    resize(560, 300);
}

void frmToExcel::Config(FlexGrid& MGrid, const QString& TableName, const QString& title)
{
    try {
        source_ = &MGrid;
        const int cols = MGrid.Cols();
        grid1_->setCols(cols);
        for (int i = 0; i < cols; ++i) {
            grid1_->setTextMatrix(0, i, MGrid.Rows() > 0 ? MGrid.TextMatrix(0, i) : QString());
            grid1_->setFixedAlignment(i, MGrid.FixedAlignment(i));
            grid1_->setTextMatrix(1, i, kMark);
        }
        if (MGrid.FixedRows() == 2) {
            for (int i = 0; i < cols; ++i) {
                const QString header = grid1_->TextMatrix(0, i);
                const QString second = MGrid.TextMatrix(1, i);
                if (second.trimmed() != header.trimmed())
                    grid1_->setTextMatrix(0, i, header + u'(' + second + u')');
            }
        }
        AutoFitGridColumns(grid1_, grid1_);
        // A column the screen hides (keys, ids) is not offered: what is exported is what the user sees.
        for (int i = 0; i < cols; ++i) {
            if (grid1_->TextMatrix(0, i).isEmpty() || MGrid.ColWidth(i) == 0) {
                grid1_->setColWidth(i, 0);
                grid1_->setTextMatrix(1, i, QString());
            }
        }
        Text1(1)->setText(title);
        Text1(2)->setText(TableName);
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
    }
}

void frmToExcel::chooserClicked()
{
    const int col = grid1_->MouseCol();
    if (col < 0 || col >= grid1_->Cols())
        return;
    grid1_->setTextMatrix(1, col, kMark);
    grid1_->setColAlignment(col, FlexGrid::flexAlignCenterCenter);
}

void frmToExcel::chooserDoubleClicked()
{
    const int col = grid1_->MouseCol();
    if (col < 0 || col >= grid1_->Cols())
        return;
    grid1_->setTextMatrix(1, col, QString());
}

void frmToExcel::toggleChooserColumn()
{
    const int col = grid1_->Col();
    if (col < 0 || col >= grid1_->Cols() || grid1_->ColWidth(col) == 0)
        return;
    if (grid1_->TextMatrix(1, col) == kMark) {
        grid1_->setTextMatrix(1, col, QString());
        return;
    }
    grid1_->setTextMatrix(1, col, kMark);
    grid1_->setColAlignment(col, FlexGrid::flexAlignCenterCenter);
}

bool frmToExcel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid1_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (plain && press && grid1_->Row() >= grid1_->FixedRows()) {
            if (!key->isAutoRepeat())
                toggleChooserColumn();
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void frmToExcel::browse()
{
    // The program's own folder is never written to: offer the user's documents instead. A save dialog,
    // so that a new name can be given; choosing an existing workbook asks before it is written to.
    const QString typed = Text1(0)->text().trimmed();
    const QString start = typed.isEmpty() ? documentsFolder() : typed;
    const QString path = Dialogs::SaveFile(QString(), QStringLiteral("Excel 工作簿 (*.xlsx);;所有文件 (*)"), start);
    if (!path.isEmpty())
        Text1(0)->setText(QDir::toNativeSeparators(withWorkbookSuffix(path)));
}

void frmToExcel::exportClicked()
{
    if (Text1(2)->text().isEmpty() || Text1(1)->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入标题内容"), MsgButtons::Ok, MsgIcon::None, Dialogs::AppTitle());
        return;
    }
    bool written = false;
    if (source_)
        written = exportTo(*source_, Text1(1)->text(), Text1(2)->text());
    else
        lastError_ = QStringLiteral("要输出的表格已经关闭");
    if (written) {
        resetFields();
        close();
        return;
    }
    Dialogs::Message(QStringLiteral("输出到Execl失败: ") + lastError_, MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
}

bool frmToExcel::To_Execl(FlexGrid& Grid, const QString& Caption, const QString& ExName)
{
    return exportTo(Grid, Caption, ExName);
}

bool frmToExcel::exportTo(FlexGrid& grid, const QString& title, const QString& sheetName)
{
    lastError_.clear();
    const QString typed = Text1(0)->text().trimmed();
    if (typed.isEmpty()) {
        Dialogs::Message(QStringLiteral("请确定输出的文件名"), MsgButtons::Ok, MsgIcon::None, Dialogs::ExeTitle());
        return false;
    }
    // A bare file name goes to the documents folder, never beside the program.
    const QString named = withWorkbookSuffix(typed);
    const QString path = QFileInfo(named).isRelative() ? QDir(documentsFolder()).filePath(named) : named;
    try {
        const GridPlaceKeeper keep(grid);
        writeWorkbook(grid, path, title, sheetName);
    } catch (const AppError& e) {
        lastError_ = e.message();
        return false;
    }
    if (check1_->isChecked())
        DesktopServices::OpenFile(path);
    return true;
}

void frmToExcel::writeWorkbook(FlexGrid& grid, const QString& path, const QString& title, const QString& sheetName)
{
    std::vector<int> columns;  // ticked source columns, in grid order
    for (int i = 0; i < grid.Cols() && i < grid1_->Cols(); ++i)
        if (!grid1_->TextMatrix(1, i).isEmpty() && grid.ColWidth(i) != 0)
            columns.push_back(i);
    if (columns.empty())
        throw AppError(QStringLiteral("没有选择要输出的列"));
    const int k = static_cast<int>(columns.size());
    const int n = grid.Rows();

    using Cell = ExcelWorkbook::CellFormat;
    ExcelWorkbook book(path);
    book.addSheet(sheetName);
    const int fixedRows = grid.FixedRows();
    const int headerRows = std::min(n, std::max(1, fixedRows));
    // Widths go before the first row, as wide as the screen shows the column. A cell holding a number
    // is written as a number, shown as the grid shows its column, whatever the column's alignment;
    // codes stay text, so they keep their leading zeros and every digit.
    std::vector<std::optional<Shown>> amounts;
    for (int j = 0; j < k; ++j) {
        const int source = columns[static_cast<size_t>(j)];
        amounts.push_back(quantityFormat(grid, source, std::max(fixedRows, headerRows)));
        book.setColumnWidth(j, grid.ShownColWidth(source) / 100.0);
    }

    const auto titleFormat = book.addFormat(Cell{{}, 18, ExcelWorkbook::HAlignCenter, ExcelWorkbook::VAlignDistributed, false});
    const auto subtitleFormat = book.addFormat(Cell{{}, 12, ExcelWorkbook::HAlignCenter, ExcelWorkbook::VAlignDistributed, false});
    const auto dateFormat = book.addFormat(Cell{{}, 10, ExcelWorkbook::HAlignRight, ExcelWorkbook::VAlignDistributed, false});
    const auto headerRowFormat = book.addFormat(Cell{{}, 0, ExcelWorkbook::HAlignCenter, ExcelWorkbook::VAlignDistributed, false});
    book.setRowFormat(kTitleRow, titleFormat);
    book.mergeRange(kTitleRow, 0, kTitleRow, k - 1, title, titleFormat);
    book.setRowFormat(kSubtitleRow, subtitleFormat);
    book.mergeRange(kSubtitleRow, 0, kSubtitleRow, k - 1, tag_, subtitleFormat);
    book.setRowFormat(kDateRow, dateFormat);
    const QDate today = OutputToday();
    book.mergeRange(kDateRow, 0, kDateRow, k - 1,
                    QStringLiteral("打印日期：") + today.toString(QStringLiteral("yyyy年MM月dd日")), dateFormat);
    book.setRowFormat(kFirstGridRow, headerRowFormat);

    const auto headerFormat = book.addFormat(Cell{QStringLiteral("@"), 10.5, ExcelWorkbook::HAlignCenter, ExcelWorkbook::VAlignDistributed, true});
    const auto headerLinesFormat =
        book.addFormat(Cell{QStringLiteral("@"), 10.5, ExcelWorkbook::HAlignCenter, ExcelWorkbook::VAlignDistributed, true, true});
    const auto textFormat = book.addFormat(Cell{QStringLiteral("@"), 10.5, ExcelWorkbook::HAlignNone, ExcelWorkbook::VAlignNone, true});
    const auto linesFormat = book.addFormat(Cell{QStringLiteral("@"), 10.5, ExcelWorkbook::HAlignNone, ExcelWorkbook::VAlignNone, true, true});
    // One number format per column of numbers.
    std::vector<ExcelWorkbook::FormatId> numberFormats;
    for (const std::optional<Shown>& shown : amounts)
        numberFormats.push_back(shown ? book.addFormat(Cell{displayFormat(*shown), 10.5, ExcelWorkbook::HAlignNone, ExcelWorkbook::VAlignNone, true})
                                      : ExcelWorkbook::kNoFormat);
    // A text of several lines goes out with line feeds, in a cell that shows them as lines.
    auto writeText = [&](int row, int col, const QString& text) {
        const QString cell = withLineFeeds(text);
        book.writeString(row, col, cell, cell.contains(u'\n') ? linesFormat : textFormat);
    };
    // The header rows as the screen shows them: a merged cell of the grid is one merged cell of the sheet,
    // over the exported columns it covers.
    for (int r = 0; r < headerRows; ++r) {
        for (int j = 0; j < k; ++j) {
            const QRect block = grid.fixedCellBlock(r, columns[static_cast<size_t>(j)]);
            if (j > 0 && grid.fixedCellBlock(r, columns[static_cast<size_t>(j - 1)]) == block)
                continue;
            if (block.top() != r)
                continue;  // below the first row of a block merged down
            int last = j;
            while (last + 1 < k && grid.fixedCellBlock(r, columns[static_cast<size_t>(last + 1)]) == block)
                ++last;
            const QString text = withLineFeeds(r < fixedRows ? grid.fixedText(r, block.left()) : grid.TextMatrix(r, columns[static_cast<size_t>(j)]));
            book.mergeRange(kFirstGridRow + r, j, kFirstGridRow + block.bottom(), last, text,
                            text.contains(u'\n') ? headerLinesFormat : headerFormat);
        }
    }
    // The data rows: a cell holding a number as a number, in its column's format.
    for (int r = headerRows; r < n; ++r) {
        for (int j = 0; j < k; ++j) {
            const auto sj = static_cast<size_t>(j);
            const QString text = grid.TextMatrix(r, columns[sj]);
            double value = 0;
            Shown shown;
            if (amounts[sj] && parseAmount(text, value, shown))
                book.writeNumber(kFirstGridRow + r, j, value, numberFormats[sj]);
            else
                writeText(kFirstGridRow + r, j, text);
        }
    }
    book.save();
}

QString frmToExcel::RangeNom(int column, int row)
{
    return ExcelWorkbook::ColumnName(column) + QString::number(row);
}

void frmToExcel::showEvent(QShowEvent* event)
{
    // Taken before the dialog is activated: the opener still has the focus.
    if (!focusBack_)
        focusBack_.emplace();
    Form::showEvent(event);
}

void frmToExcel::hideEvent(QHideEvent* event)
{
    Form::hideEvent(event);
    focusBack_.reset();
}

void frmToExcel::done(int result)
{
    QDialog::done(result);
    resetFields();
}

void frmToExcel::resetFields()
{
    for (QLineEdit* edit : text1_)
        edit->clear();
    tag_.clear();
    source_ = nullptr;
    grid1_->setCols(0);
    check1_->setChecked(true);
}
