#include "GridPrint.h"

#include "PrintDate.h"

#include "platform/Dialogs.h"
#include "platform/FlexGrid.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Room left beside a cell's text and under every row when pages are counted, in twips.
constexpr double kCellMargin = 45;

const QString kCompanyLine = QStringLiteral("栎川公司");
const QString kTitleFont = QStringLiteral("宋体");
constexpr double kTitleFontSize = 16;

QString gridFontName(const FlexGrid& grid)
{
    return grid.font().family();
}

double gridFontSize(const FlexGrid& grid)
{
    const double points = grid.font().pointSizeF();
    return points > 0 ? points : QFontInfo(grid.font()).pointSizeF();
}

// VB's integer division: both operands rounded to whole numbers (halves to even), the quotient
// truncated toward zero.
int wholeDivide(double a, double b)
{
    const double divisor = std::nearbyint(b);
    if (divisor == 0)
        return 0;
    return static_cast<int>(std::trunc(std::nearbyint(a) / divisor));
}

void printCentred(Printer& printer, const QString& text)
{
    printer.setCurrentX((printer.ScaleWidth() - printer.TextWidth(text)) / 2);
    printer.Print(text);
}

int printedColumnCount(const FlexGrid& grid, int omittedCols)
{
    return std::clamp(grid.Cols() - std::max(0, omittedCols), 0, grid.Cols());
}

// Digits with the signs amounts, dates and times are written with: never cut on paper.
bool isNumberLike(const QString& text)
{
    for (QChar c : text)
        if (!(c.isDigit() || c == u'.' || c == u',' || c == u'-' || c == u':' || c == u'/' || c == u'%' || c == u' '))
            return false;
    return true;
}

// One print run: the table's geometry and the state that runs across rows and pages.
class GridPrintJob {
public:
    GridPrintJob(FlexGrid& grid, Printer& printer, const QString& title, const QString& subtitle, bool signOff, int omittedCols)
        : grid_(grid), printer_(printer), title_(title), subtitle_(subtitle), signOff_(signOff)
    {
        headerRows_ = std::max(1, std::min(grid.FixedRows(), grid.Rows()));
        // Columns are measured in the font they are printed in.
        printer_.setFontName(gridFontName(grid_));
        printer_.setFontSize(gridFontSize(grid_));
        const int cols = printedColumnCount(grid, omittedCols);
        for (int j = 0; j < cols; ++j) {
            // A column the screen hides (keys, ids) is not printed.
            const int shown = grid.ShownColWidth(j);
            if (shown == 0)
                continue;
            columns_.push_back(j);
            alignments_.push_back(grid.ColAlignment(j));
            merges_.push_back(grid.MergeCol(j));
            measureColumn(j, shown);
        }
        runs_.resize(columns_.size());
        rowHeight_ = grid.Rows() > 0 ? grid.RowHeight(0) : 0;
    }

    // False when the user chose to change the printer settings first. Columns are as wide as the
    // screen shows them and as their widest text; a table wider than the paper is turned to landscape,
    // then narrowed where it is wider than its texts, then its text columns are narrowed (their texts
    // cut); only what is still too wide is asked about.
    bool placeTable()
    {
        if (!fits() && printer_.Orientation() == Printer::vbPRORPortrait) {
            turnedFrom_ = Printer::vbPRORPortrait;
            if (!printer_.setOrientation(Printer::vbPRORLandscape))
                turnedFrom_ = 0;
        }
        if (!fits())
            narrow(false);
        if (!fits())
            narrow(true);
        x0_ = (printer_.ScaleWidth() - tableWidth()) / 2;
        if (x0_ >= 0)
            return true;
        const MsgResult answer = Dialogs::Message(QStringLiteral("纸张宽度不够，请设置更宽的纸张或把纸张改成横向打印\n是否要修改打印设置？"),
                                                  MsgButtons::YesNo, MsgIcon::None, Dialogs::AppTitle(), 0);
        return answer != MsgResult::Yes;
    }

    // The orientation the printer had before the table was turned for this printout.
    void restoreOrientation()
    {
        if (turnedFrom_ != 0)
            printer_.setOrientation(turnedFrom_);
        turnedFrom_ = 0;
    }

    // False, after telling the user, when a page cannot hold the header row and one data row.
    bool measurePage()
    {
        const double pageHeight = printer_.ScaleHeight();
        const QString fontName = gridFontName(grid_);
        const double fontSize = gridFontSize(grid_);
        const double titleReserve = PrintTitleHeight(printer_, !subtitle_.isEmpty(), fontName, fontSize);
        const double footerReserve = PrintFooterHeight(printer_, signOff_, fontName, fontSize);
        printer_.setFontName(fontName);
        printer_.setFontSize(fontSize);
        textHeight_ = printer_.TextHeight(QStringLiteral("的"));
        // Header rows beyond the first take the room of data rows.
        capacity_ = wholeDivide(pageHeight - titleReserve - footerReserve - 4 * textHeight_, kCellMargin + rowHeight_) -
                    (headerRows_ - 1);
        if (capacity_ >= 2)
            return true;
        Dialogs::Message(QStringLiteral("纸张高度不够，每页至少要能打印表头和一行数据，请换用更大的纸张或调小表格的字体和行高。"),
                         MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
        return false;
    }

    void print()
    {
        const int rows = grid_.Rows();
        const int dataRows = std::max(0, rows - headerRows_);
        const int perPage = capacity_ - 1;
        pageCount_ = dataRows == 0 ? 1 : (dataRows + perPage - 1) / perPage;
        if (dataRows == 0) {
            startPage();
            endPage();
            printer_.EndDoc();
            return;
        }
        for (int i = headerRows_; i < rows; ++i) {
            if (i == headerRows_ || position_ == capacity_)
                startPage();
            double x = 0;
            for (size_t j = 0; j < widths_.size(); ++j) {
                drawCell(i, static_cast<int>(j), x);
                x += widths_[j];
            }
            ++position_;
            if (position_ == capacity_) {
                endPage();
                if (i < rows - 1)
                    printer_.NewPage();
            }
        }
        if (position_ != capacity_)
            endPage();
        printer_.EndDoc();
        if (!columns_.empty()) {
            grid_.setRow(rows - 1);
            grid_.setCol(columns_.back());
        }
    }

private:
    struct Run {
        bool open = false;
        int start = 0;
    };

    void startPage()
    {
        top_ = PrintPageHeader(printer_, title_, subtitle_, gridFontName(grid_), gridFontSize(grid_), grid_, columns_, widths_, x0_);
        position_ = 1;
        ++page_;
        for (auto& run : runs_)
            run.open = false;
    }

    void endPage()
    {
        PrintPageFooter(printer_, tableWidth(), x0_, signOff_, page_, pageCount_, top_ + rowHeight_ * (position_ - 1));
    }

    void drawCell(int row, int col, double x)
    {
        const QString text = grid_.TextMatrix(row, columns_[static_cast<size_t>(col)]);
        const auto c = static_cast<size_t>(col);
        if (!merges_[c]) {
            drawBox(col, x, position_, position_, text);
            return;
        }
        Run& run = runs_[c];
        const bool continues = row < grid_.Rows() - 1 && !text.isEmpty() &&
                               grid_.TextMatrix(row + 1, columns_[static_cast<size_t>(col)]) == text;
        if (continues) {
            if (!run.open)
                run = {true, position_};
            // A run never crosses a page: it is closed at the page's last position.
            if (position_ + 1 >= capacity_) {
                drawBox(col, x, run.start, position_, text);
                run.open = false;
            }
            return;
        }
        drawBox(col, x, run.open ? run.start : position_, position_, text);
        run.open = false;
    }

    // The box over positions first..last of a column: top and left edges (and the right edge in the
    // last column); the next row's top edges or the footer's rule close it below.
    void drawBox(int col, double x, int first, int last, const QString& text)
    {
        const double left = x0_ + x;
        const double right = left + widths_[static_cast<size_t>(col)];
        const double top = top_ + rowHeight_ * (first - 1);
        const double bottom = top_ + rowHeight_ * last;
        printer_.Line(left, top, right, top);
        printer_.Line(left, top, left, bottom);
        if (col == static_cast<int>(widths_.size()) - 1)
            printer_.Line(right, top, right, bottom);
        if (text.isEmpty())
            return;
        printer_.setCurrentY(top + (rowHeight_ * (last - first + 1) - textHeight_) / 2);
        if (alignments_[static_cast<size_t>(col)] == FlexGrid::flexAlignRightCenter)
            printer_.setCurrentX(right - printer_.TextWidth(text) - kCellMargin);
        else
            printer_.setCurrentX(left + kCellMargin);
        // Long texts never run into the next cell or off the table (only narrowed text columns have them).
        printer_.PrintClipped(text, left, right);
    }

    // A text's width from the widths of its characters: close to what is printed, and fast over
    // hundreds of thousands of cells. The widest text of a column is measured whole as well.
    double estimatedWidth(const QString& text)
    {
        double width = 0;
        for (QChar c : text) {
            if (c.isSurrogate())
                return printer_.TextWidth(text);
            double& known = charWidth_[c.unicode()];
            if (known < 0)
                known = printer_.TextWidth(QString(c));
            width += known;
        }
        return width;
    }

    // The column's width: what the screen shows, or its widest text with its margins; a header text
    // spread over merged columns is left to them. Columns of words may be narrowed, never numbers or codes.
    void measureColumn(int col, int shown)
    {
        double needed = 0;
        for (int r = 0; r < headerRows_; ++r)
            if (grid_.fixedCellBlock(r, col).width() == 1)
                needed = std::max(needed, printer_.TextWidth(grid_.fixedText(r, col)));
        const double header = needed;
        bool words = false;
        double widest = 0;
        int widestRow = -1;
        for (int r = headerRows_; r < grid_.Rows(); ++r) {
            const QString text = grid_.TextMatrix(r, col);
            if (text.isEmpty())
                continue;
            const double width = estimatedWidth(text);
            if (width > widest) {
                widest = width;
                widestRow = r;
            }
            if (!words && !isNumberLike(text))
                words = true;
        }
        if (widestRow >= 0) {
            // Characters may be printed in another face within a text than alone: room for the difference.
            needed = std::max({needed, widest * 1.03, printer_.TextWidth(grid_.TextMatrix(widestRow, col))});
        }
        needed += 2 * kCellMargin;
        needs_.push_back(needed);
        floors_.push_back(words && !grid_.ColCodes(col) ? std::min(needed, std::max(header + 2 * kCellMargin, 600.0)) : needed);
        widths_.push_back(std::max<double>(shown, needed));
    }

    double tableWidth() const
    {
        double sum = 0;
        for (double w : widths_)
            sum += w;
        return sum;
    }

    bool fits() const { return tableWidth() <= printer_.ScaleWidth(); }

    // Takes the excess off the columns: first what each is wider than its texts, in proportion; then,
    // with cutWords, off the widest columns of words first, none below its floor, so that a long remark
    // gives way before a short name is cut.
    void narrow(bool cutWords)
    {
        const double paper = printer_.ScaleWidth();
        if (!cutWords) {
            const double excess = tableWidth() - paper;
            double slack = 0;
            for (size_t j = 0; j < widths_.size(); ++j)
                slack += std::max(0.0, widths_[j] - needs_[j]);
            if (slack <= 0)
                return;
            const double share = std::min(1.0, excess / slack);
            for (size_t j = 0; j < widths_.size(); ++j)
                if (widths_[j] > needs_[j])
                    widths_[j] -= (widths_[j] - needs_[j]) * share;
            return;
        }
        // The widest a column of words may stay (a level), found by halving.
        const std::vector<double> before = widths_;
        auto levelled = [&](double level) {
            double sum = 0;
            for (size_t j = 0; j < before.size(); ++j)
                sum += before[j] > floors_[j] ? std::max(floors_[j], std::min(before[j], level)) : before[j];
            return sum;
        };
        double low = 0, high = *std::max_element(before.begin(), before.end());
        if (levelled(low) > paper)
            high = low;
        for (int i = 0; i < 50 && high - low > 0.5; ++i) {
            const double mid = (low + high) / 2;
            (levelled(mid) > paper ? high : low) = mid;
        }
        for (size_t j = 0; j < widths_.size(); ++j)
            if (before[j] > floors_[j])
                widths_[j] = std::max(floors_[j], std::min(before[j], low));
    }

    FlexGrid& grid_;
    Printer& printer_;
    QString title_;
    QString subtitle_;
    bool signOff_ = false;
    int headerRows_ = 1;
    int turnedFrom_ = 0;  // the orientation before the table was turned; 0 when it was not
    std::vector<int> columns_;   // the grid's columns printed
    std::vector<double> widths_;
    std::vector<double> needs_;  // the widest text of each, margins included
    std::vector<double> floors_; // the narrowest each may become
    std::vector<double> charWidth_ = std::vector<double>(65536, -1.0);  // by UTF-16 unit; -1 until measured
    std::vector<int> alignments_;
    std::vector<bool> merges_;
    std::vector<Run> runs_;
    double x0_ = 0;
    double rowHeight_ = 0;
    double textHeight_ = 0;
    int capacity_ = 0;   // table rows a page takes, the header row included
    int pageCount_ = 0;
    int page_ = 0;
    int position_ = 0;   // 1 for the first data row of a page
    double top_ = 0;     // top of the page's first data row
};

} // namespace

void PrintGrid(FlexGrid& grid, int scaleMode, const QString& title, const QString& subtitle, bool signOff,
               int omittedCols, Printer& printer)
{
    printer.setScaleMode(scaleMode);
    GridPrintJob job(grid, printer, title, subtitle, signOff, omittedCols);
    if (!job.placeTable() || !job.measurePage()) {
        job.restoreOrientation();
        return;
    }
    try {
        job.print();
    } catch (...) {
        // Half a document never reaches the printer.
        printer.KillDoc();
        job.restoreOrientation();
        throw;
    }
    job.restoreOrientation();
}

double PrintTitleHeight(Printer& printer, bool hasSubtitle, const QString& fontName, double fontSize)
{
    printer.setFontName(kTitleFont);
    printer.setFontSize(kTitleFontSize);
    printer.setFontBold(true);
    const QString probe = QStringLiteral("中");
    double h = printer.TextHeight(probe) + printer.TextHeight(probe) / 2;
    printer.setFontBold(false);
    h += printer.TextHeight(probe);
    if (hasSubtitle) {
        printer.setFontName(fontName);
        printer.setFontSize(fontSize);
        h += 2 * printer.TextHeight(probe);
    }
    return h;
}

double PrintFooterHeight(Printer& printer, bool signOff, const QString& fontName, double fontSize)
{
    printer.setFontName(fontName);
    printer.setFontSize(fontSize);
    return (signOff ? 3 : 2) * printer.TextHeight(QStringLiteral("中"));
}

double PrintPageHeader(Printer& printer, const QString& title, const QString& subtitle, const QString& fontName,
                       double fontSize, FlexGrid& grid, const std::vector<int>& columns, const std::vector<double>& widths,
                       double x0)
{
    printer.setFontSize(kTitleFontSize);
    printer.setFontName(kTitleFont);
    printer.setFontBold(true);
    printer.setCurrentY(0);
    printCentred(printer, kCompanyLine);

    printer.setFontBold(false);
    printer.setCurrentY(printer.CurrentY() + printer.TextHeight(QStringLiteral("中")) / 2);
    printCentred(printer, title);
    printer.Print(QString());
    const double belowTitle = printer.CurrentY();

    printer.setFontSize(fontSize);
    printer.setFontName(fontName);
    const double textHeight = printer.TextHeight(QStringLiteral("的"));
    const double rowHeight = grid.Rows() > 0 ? grid.RowHeight(0) : 0;
    if (!subtitle.isEmpty()) {
        printer.setCurrentY(belowTitle);
        printCentred(printer, subtitle);
    }
    const double y0 = printer.CurrentY() + printer.TextHeight(QStringLiteral("中"));
    if (grid.Rows() == 0)
        return y0;

    // The header rows as the screen shows them: merged cells as one box with the text once.
    const int headerRows = std::max(1, std::min(grid.FixedRows(), grid.Rows()));
    const size_t cols = std::min(columns.size(), widths.size());
    for (int r = 0; r < headerRows; ++r) {
        double x = 0;
        for (size_t j = 0; j < cols; ++j) {
            const QRect block = grid.fixedCellBlock(r, columns[j]);
            const bool continued = j > 0 && grid.fixedCellBlock(r, columns[j - 1]) == block;
            double w = widths[j];
            size_t last = j;
            while (last + 1 < cols && grid.fixedCellBlock(r, columns[last + 1]) == block)
                w += widths[++last];
            const double left = x0 + x;
            x += widths[j];
            if (block.top() != r || continued)
                continue;
            const double top = y0 + rowHeight * r;
            const double bottom = y0 + rowHeight * (block.bottom() + 1);
            printer.Line(left, top, left + w, top);
            if (last == cols - 1)
                printer.Line(left + w, top, left + w, bottom);
            // 45 longer than the last header row: the first data row's left edges cover that stretch.
            printer.Line(left, top, left, bottom + (block.bottom() + 1 >= headerRows ? kCellMargin : 0));
            const QString text = grid.fixedText(r, block.left());
            printer.setCurrentX(left + (w - printer.TextWidth(text)) / 2);
            printer.setCurrentY(top + (bottom - top - textHeight) / 2);
            printer.PrintClipped(text, left, left + w);
        }
    }
    return y0 + rowHeight * headerRows;
}

void PrintPageFooter(Printer& printer, double tableWidth, double x0, bool signOff, int page, int pageCount,
                     double bottomY)
{
    const double textHeight = printer.TextHeight(QStringLiteral("的"));
    printer.Line(x0, bottomY, x0 + tableWidth, bottomY);

    const QString date = QStringLiteral("打印日期 ") + OutputToday().toString(QStringLiteral("yyyy-MM-dd"));
    printer.setCurrentX(x0 + tableWidth - printer.TextWidth(date));
    printer.setCurrentY(bottomY + textHeight);
    printer.PrintWithoutLineEnd(date);

    if (signOff) {
        const QString signatures = QStringLiteral("审核                制单              ");
        printer.setCurrentX((printer.ScaleWidth() - printer.TextWidth(signatures)) / 2.5);
        printer.setCurrentY(bottomY + textHeight);
        printer.Print(signatures);
    }

    const QString pageLine = QStringLiteral("第%1页 共%2页").arg(page).arg(pageCount);
    printer.setCurrentX((printer.ScaleWidth() - printer.TextWidth(pageLine)) / 2);
    printer.setCurrentY(printer.ScaleHeight() - textHeight);
    printer.Print(pageLine);
}
