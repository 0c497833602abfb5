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

// One print run: the table's geometry and the state that runs across rows and pages.
class GridPrintJob {
public:
    GridPrintJob(FlexGrid& grid, Printer& printer, const QString& title, const QString& subtitle, bool signOff, int omittedCols)
        : grid_(grid), printer_(printer), title_(title), subtitle_(subtitle), signOff_(signOff)
    {
        const int cols = printedColumnCount(grid, omittedCols);
        omitted_ = grid.Cols() - cols;
        widths_.reserve(static_cast<size_t>(cols));
        for (int j = 0; j < cols; ++j) {
            widths_.push_back(grid.ColWidth(j));
            alignments_.push_back(grid.ColAlignment(j));
            merges_.push_back(grid.MergeCol(j));
            tableWidth_ += widths_.back();
        }
        runs_.resize(static_cast<size_t>(cols));
        rowHeight_ = grid.Rows() > 0 ? grid.RowHeight(0) : 0;
    }

    // False when the user chose to change the printer settings first.
    bool placeTable()
    {
        x0_ = (printer_.ScaleWidth() - tableWidth_) / 2;
        if (x0_ >= 0)
            return true;
        const MsgResult answer = Dialogs::Message(QStringLiteral("纸张宽度不够，请设置更宽的纸张或把纸张改成横向打印\n是否要修改打印设置？"),
                                                  MsgButtons::YesNo, MsgIcon::None, Dialogs::AppTitle(), 0);
        return answer != MsgResult::Yes;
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
        capacity_ = wholeDivide(pageHeight - titleReserve - footerReserve - 4 * textHeight_, kCellMargin + rowHeight_);
        if (capacity_ >= 2)
            return true;
        Dialogs::Message(QStringLiteral("纸张高度不够，每页至少要能打印表头和一行数据，请换用更大的纸张或调小表格的字体和行高。"),
                         MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
        return false;
    }

    void print()
    {
        const int rows = grid_.Rows();
        const int dataRows = std::max(0, rows - 1);
        const int perPage = capacity_ - 1;
        pageCount_ = dataRows == 0 ? 1 : (dataRows + perPage - 1) / perPage;
        if (dataRows == 0) {
            startPage();
            endPage();
            printer_.EndDoc();
            return;
        }
        for (int i = 1; i < rows; ++i) {
            if (i == 1 || position_ == capacity_)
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
        if (!widths_.empty()) {
            grid_.setRow(rows - 1);
            grid_.setCol(static_cast<int>(widths_.size()) - 1);
        }
    }

private:
    struct Run {
        bool open = false;
        int start = 0;
    };

    void startPage()
    {
        top_ = PrintPageHeader(printer_, title_, subtitle_, gridFontName(grid_), gridFontSize(grid_), grid_, omitted_, x0_);
        position_ = 1;
        ++page_;
        for (auto& run : runs_)
            run.open = false;
    }

    void endPage()
    {
        PrintPageFooter(printer_, tableWidth_, x0_, signOff_, page_, pageCount_, top_ + rowHeight_ * (position_ - 1));
    }

    void drawCell(int row, int col, double x)
    {
        const QString text = grid_.TextMatrix(row, col);
        const auto c = static_cast<size_t>(col);
        if (!merges_[c]) {
            drawBox(col, x, position_, position_, text);
            return;
        }
        Run& run = runs_[c];
        const bool continues = row < grid_.Rows() - 1 && !text.isEmpty() && grid_.TextMatrix(row + 1, col) == text;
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
        // Long texts never run into the next cell or off the table.
        printer_.PrintClipped(text, left, right);
    }

    FlexGrid& grid_;
    Printer& printer_;
    QString title_;
    QString subtitle_;
    bool signOff_ = false;
    int omitted_ = 0;
    std::vector<double> widths_;
    std::vector<int> alignments_;
    std::vector<bool> merges_;
    std::vector<Run> runs_;
    double tableWidth_ = 0;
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
    if (!job.placeTable() || !job.measurePage())
        return;
    try {
        job.print();
    } catch (...) {
        // Half a document never reaches the printer.
        printer.KillDoc();
        throw;
    }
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
                       double fontSize, FlexGrid& grid, int omittedCols, double x0)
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

    const int cols = printedColumnCount(grid, omittedCols);
    double x = 0;
    for (int c = 0; c < cols; ++c) {
        const double w = grid.ColWidth(c);
        const double left = x0 + x;
        printer.Line(left, y0, left + w, y0);
        if (c == cols - 1)
            printer.Line(left + w, y0, left + w, y0 + rowHeight);
        // 45 longer than the row: the first data row's left edges cover that stretch.
        printer.Line(left, y0, left, y0 + rowHeight + kCellMargin);
        const QString text = grid.TextMatrix(0, c);
        printer.setCurrentX(left + (w - printer.TextWidth(text)) / 2);
        printer.setCurrentY(y0 + (rowHeight - textHeight) / 2);
        printer.PrintClipped(text, left, left + w);
        x += w;
    }
    return y0 + rowHeight;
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
