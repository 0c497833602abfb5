#include "output/screens/GridPrint.h"

#include "output/screens/GridPlace.h"
#include "output/screens/PrintDate.h"

#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/Connections.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Room left beside a cell's text and under every row when pages are counted, in twips.
constexpr double kCellMargin = 45;
// A table too wide for its paper is printed in smaller type, never smaller than this (points).
constexpr double kSmallestFontSize = 7;
// The leading columns that name a row are looked for among this many.
constexpr int kKeySearchColumns = 6;
// Characters may be printed in another face within a text than alone: room for the difference.
constexpr double kFaceAllowance = 1.03;
// A text measured for its column fits it, whatever the rounding of the sums on the way (twips).
constexpr double kWidthTolerance = 0.5;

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

// Headers of the columns that say whose row it is: repeated on every page of a split table.
bool namesARow(const QString& header)
{
    static const QStringList keys = {QStringLiteral("序"),       QStringLiteral("序号"),     QStringLiteral("部门"),
                                     QStringLiteral("部门名称"), QStringLiteral("所属部门"), QStringLiteral("员工编号"),
                                     QStringLiteral("工号"),     QStringLiteral("姓名"),     QStringLiteral("员工姓名"),
                                     QStringLiteral("员工")};
    return keys.contains(header.trimmed());
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// A cell's own lines: CR LF, LF and CR each end one.
QStringList hardLines(const QString& text)
{
    if (!hasLineBreak(text))
        return {text};
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    return plain.split(u'\n');
}

// The columns one page prints, left to right, and where the table starts on it.
struct PagePart {
    std::vector<size_t> columns;  // indexes into the job's printed columns
    double width = 0;
    double x0 = 0;
};

// One print run: the table's geometry and the state that runs across rows and pages.
class GridPrintJob {
public:
    GridPrintJob(FlexGrid& grid, Printer& printer, const QString& title, const QString& subtitle, bool signOff, int omittedCols)
        : grid_(grid), printer_(printer), title_(title), subtitle_(subtitle), signOff_(signOff)
    {
        // Row 0 is the header even where the grid fixes none; a grid without rows has none.
        headerRows_ = grid.Rows() == 0 ? 0 : std::max(1, std::min(grid.FixedRows(), grid.Rows()));
        fontName_ = gridFontName(grid_);
        fontSize_ = gridFontSize(grid_);
        rowHeight_ = grid.Rows() > 0 ? grid.RowHeight(0) : 0;
        const int cols = printedColumnCount(grid, omittedCols);
        for (int j = 0; j < cols; ++j) {
            // A column the screen hides (keys, ids) is not printed.
            const int shown = grid.ShownColWidth(j);
            if (shown == 0)
                continue;
            columns_.push_back(j);
            shown_.push_back(shown);
            alignments_.push_back(grid.ColAlignment(j));
            merges_.push_back(grid.MergeCol(j));
        }
    }

    // Widths, type size and pages side by side so that every column and every character is printed:
    // landscape when portrait is too narrow, then the room each column has beyond its texts taken back,
    // then smaller type down to a readable size, then the columns split over pages.
    void placeTable()
    {
        const double fullSize = fontSize_;
        const double fullRowHeight = rowHeight_;
        measure(1.0);
        if (!fits() && printer_.Orientation() == Printer::vbPRORPortrait) {
            turnedFrom_ = Printer::vbPRORPortrait;
            if (!printer_.setOrientation(Printer::vbPRORLandscape))
                turnedFrom_ = 0;
        }
        takeBackSlack();
        const double smallest = std::min(1.0, kSmallestFontSize / fullSize);
        // Texts narrow about in proportion to their type: a few rounds find the size that fits.
        for (int round = 0; round < 3 && !fits() && scale_ > smallest; ++round) {
            scale_ = std::max(smallest, scale_ * printer_.ScaleWidth() / tableWidth());
            fontSize_ = fullSize * scale_;
            rowHeight_ = fullRowHeight * scale_;
            measure(scale_);
            takeBackSlack();
        }
        splitColumns();
    }

    // The orientation the printer had before the table was turned for this printout.
    void restoreOrientation()
    {
        if (turnedFrom_ != 0)
            printer_.setOrientation(turnedFrom_);
        turnedFrom_ = 0;
    }

    // Rows per page, the rows' heights (wrapped texts take more than one pitch) and the pages' bands
    // of rows. False, after telling the user, when a page cannot hold the header and one data row.
    bool measurePage()
    {
        const double pageHeight = printer_.ScaleHeight();
        const double titleReserve = PrintTitleHeight(printer_, !subtitle_.isEmpty(), fontName_, fontSize_);
        const double footerReserve = PrintFooterHeight(printer_, signOff_, fontName_, fontSize_);
        useGridFont();
        textHeight_ = printer_.TextHeight(QStringLiteral("的"));
        measureHeaderRows();
        measureRows();
        int headerPitches = 0;
        for (int units : headerUnits_)
            headerPitches += units;
        // Header pitches beyond the first take the room of data rows.
        capacity_ = wholeDivide(pageHeight - titleReserve - footerReserve - 4 * textHeight_, kCellMargin + rowHeight_) -
                    (headerPitches - 1);
        const int tallest = rowUnits_.empty() ? 1 : *std::max_element(rowUnits_.begin(), rowUnits_.end());
        if (capacity_ >= 1 + tallest) {
            formBands();
            return true;
        }
        Dialogs::Message(QStringLiteral("纸张高度不够，每页至少要能打印表头和一行数据，请换用更大的纸张或调小表格的字体和行高。"),
                         MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
        return false;
    }

    // Band by band, each band's pages left to right: the pages of one set of rows lie side by side.
    void print()
    {
        const int pageCount = static_cast<int>(bands_.size() * parts_.size());
        int page = 0;
        for (const Band& band : bands_) {
            for (const PagePart& part : parts_) {
                if (page > 0)
                    printer_.NewPage();
                ++page;
                printPage(band, part, page, pageCount);
            }
        }
        printer_.EndDoc();
    }

private:
    struct Run {
        bool open = false;
        int start = 0;
    };
    struct Band {
        int first = 0;  // grid rows first..end-1
        int end = 0;
    };

    void useGridFont()
    {
        printer_.setFontName(fontName_);
        printer_.setFontSize(fontSize_);
        printer_.setFontBold(false);
    }

    void printPage(const Band& band, const PagePart& part, int page, int pageCount)
    {
        const double headerTop = PrintPageHeader(printer_, title_, subtitle_, fontName_, fontSize_);
        useGridFont();
        top_ = printHeaderRows(part, headerTop);
        position_ = 1;
        std::vector<Run> runs(part.columns.size());
        for (int i = band.first; i < band.end; ++i) {
            const bool lastOfPage = i == band.end - 1;
            double x = part.x0;
            for (size_t k = 0; k < part.columns.size(); ++k) {
                drawCell(i, part.columns[k], x, k + 1 == part.columns.size(), lastOfPage, runs[k]);
                x += widths_[part.columns[k]];
            }
            position_ += rowUnits_[static_cast<size_t>(i - headerRows_)];
        }
        PrintPageFooter(printer_, part.width, part.x0, signOff_, page, pageCount, top_ + rowHeight_ * (position_ - 1));
    }

    void drawCell(int row, size_t col, double x, bool lastColumn, bool lastOfPage, Run& run)
    {
        const int gridCol = columns_[col];
        const QString text = grid_.TextMatrix(row, gridCol);
        const int bottom = position_ + rowUnits_[static_cast<size_t>(row - headerRows_)] - 1;
        if (!merges_[col]) {
            drawBox(col, x, lastColumn, position_, bottom, text);
            return;
        }
        // A run of equal cells prints once; it never crosses a page.
        const bool continues = !lastOfPage && !text.isEmpty() && grid_.TextMatrix(row + 1, gridCol) == text;
        if (continues) {
            if (!run.open)
                run = {true, position_};
            return;
        }
        drawBox(col, x, lastColumn, run.open ? run.start : position_, bottom, text);
        run.open = false;
    }

    // The box over pitches first..last of a column: top and left edges (and the right edge in the
    // page's last column); the next row's top edges or the footer's rule close it below.
    void drawBox(size_t col, double left, bool lastColumn, int first, int last, const QString& text)
    {
        const double right = left + widths_[col];
        const double top = top_ + rowHeight_ * (first - 1);
        const double bottom = top_ + rowHeight_ * last;
        printer_.Line(left, top, right, top);
        printer_.Line(left, top, left, bottom);
        if (lastColumn)
            printer_.Line(right, top, right, bottom);
        if (text.isEmpty())
            return;
        auto printLine = [&](const QString& line, double y) {
            if (alignments_[col] == FlexGrid::flexAlignRightCenter)
                printer_.setCurrentX(right - printer_.TextWidth(line) - kCellMargin);
            else
                printer_.setCurrentX(left + kCellMargin);
            printer_.setCurrentY(y);
            printer_.Print(line);
        };
        if (oneLine(text, col)) {
            printLine(text, top + (bottom - top - textHeight_) / 2);
            return;
        }
        const QStringList lines = wrapped(text, widths_[col] - 2 * kCellMargin);
        double y = top + (bottom - top - textHeight_ * static_cast<double>(lines.size())) / 2;
        for (const QString& line : lines) {
            printLine(line, y);
            y += textHeight_;
        }
    }

    // The header rows as the screen shows them: merged cells as one box with the text once, over the
    // columns of the block that this page prints. Returns the top of the first data row.
    double printHeaderRows(const PagePart& part, double y0)
    {
        std::vector<double> rowTops(static_cast<size_t>(headerRows_) + 1, y0);
        for (int r = 0; r < headerRows_; ++r)
            rowTops[static_cast<size_t>(r) + 1] = rowTops[static_cast<size_t>(r)] + rowHeight_ * headerUnits_[static_cast<size_t>(r)];
        for (int r = 0; r < headerRows_; ++r) {
            forEachHeaderBlock(part, r, [&](const QRect& block, size_t, size_t last, double left, double width) {
                if (block.top() != r)
                    return;
                const double top = rowTops[static_cast<size_t>(r)];
                const int bottomRow = std::min(block.bottom() + 1, headerRows_);
                const double bottom = rowTops[static_cast<size_t>(bottomRow)];
                printer_.Line(left, top, left + width, top);
                if (last + 1 == part.columns.size())
                    printer_.Line(left + width, top, left + width, bottom);
                // 45 longer than the last header row: the first data row's left edges cover that stretch.
                printer_.Line(left, top, left, bottom + (bottomRow >= headerRows_ ? kCellMargin : 0));
                const QStringList lines = wrapped(grid_.fixedText(r, block.left()), width - 2 * kCellMargin);
                double y = top + (bottom - top - textHeight_ * static_cast<double>(lines.size())) / 2;
                for (const QString& line : lines) {
                    printer_.setCurrentX(left + (width - printer_.TextWidth(line)) / 2);
                    printer_.setCurrentY(y);
                    printer_.Print(line);
                    y += textHeight_;
                }
            });
        }
        return rowTops.back();
    }

    // Calls f(block, first, last, left, width) for each block of header row r on the page: the block's
    // columns first..last of the part, their left edge and joint width.
    template <typename F>
    void forEachHeaderBlock(const PagePart& part, int r, F f)
    {
        double x = part.x0;
        for (size_t k = 0; k < part.columns.size();) {
            const QRect block = grid_.fixedCellBlock(r, columns_[part.columns[k]]);
            size_t last = k;
            double width = widths_[part.columns[k]];
            while (last + 1 < part.columns.size() && grid_.fixedCellBlock(r, columns_[part.columns[last + 1]]) == block)
                width += widths_[part.columns[++last]];
            f(block, k, last, x, width);
            x += width;
            k = last + 1;
        }
    }

    // Pitches a text of `lines` lines takes: one for a single line, more as its lines need.
    int unitsFor(qsizetype lines) const
    {
        if (lines <= 1 || rowHeight_ <= 0)
            return 1;
        const double needed = static_cast<double>(lines) * textHeight_ + std::max(0.0, rowHeight_ - textHeight_);
        return std::max(1, static_cast<int>(std::ceil(needed / rowHeight_ - 1e-9)));
    }

    void measureHeaderRows()
    {
        headerUnits_.assign(static_cast<size_t>(headerRows_), 1);
        // Blocks of one row first; a block over several rows then grows its lowest row if it must.
        for (int pass = 0; pass < 2; ++pass) {
            for (const PagePart& part : parts_) {
                for (int r = 0; r < headerRows_; ++r) {
                    forEachHeaderBlock(part, r, [&](const QRect& block, size_t, size_t, double, double width) {
                        if (block.top() != r)
                            return;
                        const int bottomRow = std::min(block.bottom(), headerRows_ - 1);
                        if ((bottomRow == r) != (pass == 0))
                            return;
                        const int needed = unitsFor(wrapped(grid_.fixedText(r, block.left()), width - 2 * kCellMargin).size());
                        int have = 0;
                        for (int k = r; k <= bottomRow; ++k)
                            have += headerUnits_[static_cast<size_t>(k)];
                        if (needed > have)
                            headerUnits_[static_cast<size_t>(bottomRow)] += needed - have;
                    });
                }
            }
        }
    }

    // Each data row takes as many pitches as its tallest cell's lines need.
    void measureRows()
    {
        const int rows = grid_.Rows();
        rowUnits_.assign(static_cast<size_t>(std::max(0, rows - headerRows_)), 1);
        // Only columns narrower than their texts, or holding a text of several lines, are read again, row
        // by row as the grid keeps its cells (column by column missed the cache on every cell).
        std::vector<size_t> wrapping;
        for (size_t c = 0; c < columns_.size(); ++c)
            if (widths_[c] < needs_[c] || lineBreaks_[c])
                wrapping.push_back(c);
        if (wrapping.empty())
            return;
        for (int r = headerRows_; r < rows; ++r) {
            int& units = rowUnits_[static_cast<size_t>(r - headerRows_)];
            for (size_t c : wrapping) {
                const QString text = grid_.TextMatrix(r, columns_[c]);
                if (oneLine(text, c))
                    continue;
                units = std::max(units, unitsFor(cellLines(text, c).size()));
            }
        }
    }

    void formBands()
    {
        bands_.clear();
        const int perPage = capacity_ - 1;
        const int rows = grid_.Rows();
        Band band{headerRows_, headerRows_};
        int used = 0;
        for (int r = headerRows_; r < rows; ++r) {
            const int units = rowUnits_[static_cast<size_t>(r - headerRows_)];
            if (used + units > perPage && band.end > band.first) {
                bands_.push_back(band);
                band = {r, r};
                used = 0;
            }
            band.end = r + 1;
            used += units;
        }
        // A grid without data rows prints its header once.
        bands_.push_back(band);
    }

    // Only a column narrower than its texts, or a text of several lines, needs breaking into lines.
    bool oneLine(const QString& text, size_t col) const { return widths_[col] >= needs_[col] && !hasLineBreak(text); }

    QStringList cellLines(const QString& text, size_t col)
    {
        if (oneLine(text, col))
            return {text};
        return wrapped(text, widths_[col] - 2 * kCellMargin);
    }

    // The text's own lines, each broken where it would pass the room given (after a blank when the
    // line has one there, else between characters).
    QStringList wrapped(const QString& text, double room)
    {
        QStringList out;
        for (const QString& line : hardLines(text)) {
            if (estimatedWidth(line) * kFaceAllowance <= room + kWidthTolerance) {
                out << line;
                continue;
            }
            qsizetype start = 0;
            while (start < line.size()) {
                double width = 0;
                qsizetype end = start;
                qsizetype lastBlank = -1;
                while (end < line.size()) {
                    // A character outside the basic plane is two units, never parted.
                    const qsizetype length = line[end].isHighSurrogate() && end + 1 < line.size() ? 2 : 1;
                    const double w = estimatedWidth(line.mid(end, length)) * kFaceAllowance;
                    if (end > start && width + w > room + kWidthTolerance)
                        break;
                    width += w;
                    if (line[end] == u' ')
                        lastBlank = end;
                    end += length;
                }
                if (end < line.size() && lastBlank > start)
                    end = lastBlank + 1;
                out << line.mid(start, end - start);
                start = end;
            }
        }
        return out;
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

    // Every column's width at the given scale of the grid's type: what the screen shows, or its widest
    // line of text with its margins; a header text spread over merged columns is left to them.
    void measure(double scale)
    {
        useGridFont();
        std::fill(charWidth_.begin(), charWidth_.end(), -1.0);
        needs_.assign(columns_.size(), 0);
        widths_.assign(columns_.size(), 0);
        // Each column's widest line, the first of equals; the rows read in the grid's order.
        std::vector<double> widest(columns_.size(), 0);
        std::vector<QString> widestLine(columns_.size());
        lineBreaks_.assign(columns_.size(), false);
        auto consider = [&](size_t c, const QString& line) {
            const double width = estimatedWidth(line);
            if (width > widest[c]) {
                widest[c] = width;
                widestLine[c] = line;
            }
        };
        for (int r = headerRows_; r < grid_.Rows(); ++r) {
            for (size_t c = 0; c < columns_.size(); ++c) {
                const QString text = grid_.TextMatrix(r, columns_[c]);
                if (text.isEmpty())
                    continue;
                if (!hasLineBreak(text)) {
                    consider(c, text);
                    continue;
                }
                lineBreaks_[c] = true;
                for (const QString& line : hardLines(text))
                    consider(c, line);
            }
        }
        for (size_t c = 0; c < columns_.size(); ++c) {
            const int col = columns_[c];
            double needed = 0;
            for (int r = 0; r < headerRows_; ++r)
                if (grid_.fixedCellBlock(r, col).width() == 1)
                    for (const QString& line : hardLines(grid_.fixedText(r, col)))
                        needed = std::max({needed, estimatedWidth(line) * kFaceAllowance, printer_.TextWidth(line)});
            if (!widestLine[c].isEmpty())
                needed = std::max({needed, widest[c] * kFaceAllowance, printer_.TextWidth(widestLine[c])});
            needs_[c] = needed + 2 * kCellMargin;
            widths_[c] = std::max(shown_[c] * scale, needs_[c]);
        }
    }

    double tableWidth() const
    {
        double sum = 0;
        for (double w : widths_)
            sum += w;
        return sum;
    }

    bool fits() const { return tableWidth() <= printer_.ScaleWidth(); }

    // Takes the excess off what the columns are wider than their texts, in proportion.
    void takeBackSlack()
    {
        if (fits())
            return;
        const double excess = tableWidth() - printer_.ScaleWidth();
        double slack = 0;
        for (size_t j = 0; j < widths_.size(); ++j)
            slack += std::max(0.0, widths_[j] - needs_[j]);
        if (slack <= 0)
            return;
        const double share = std::min(1.0, excess / slack);
        for (size_t j = 0; j < widths_.size(); ++j)
            if (widths_[j] > needs_[j])
                widths_[j] -= (widths_[j] - needs_[j]) * share;
    }

    QRect topBlock(int col) const
    {
        return headerRows_ > 0 ? grid_.fixedCellBlock(0, col) : QRect(col, 0, 1, 1);
    }

    // The leading columns that name a row: the grid's fixed columns, and the first columns up to the
    // last one headed like 序, 部门, 员工编号 or 姓名; never more than half the paper.
    size_t keyColumnCount() const
    {
        size_t keys = 0;
        for (size_t c = 0; c < columns_.size(); ++c) {
            if (columns_[c] < grid_.FixedCols()) {
                keys = c + 1;
                continue;
            }
            if (c >= static_cast<size_t>(kKeySearchColumns))
                break;
            for (int r = 0; r < headerRows_; ++r)
                if (namesARow(grid_.fixedText(r, columns_[c])))
                    keys = c + 1;
        }
        double width = 0;
        for (size_t c = 0; c < keys; ++c)
            width += widths_[c];
        while (keys > 0 && width > printer_.ScaleWidth() / 2)
            width -= widths_[--keys];
        return keys;
    }

    // One page when the table fits; else pages side by side, each with the key columns, then as many
    // further columns as the paper takes, a header spread over several columns kept together where it
    // can be. A column wider than a page's room is narrowed to what is left of it and its texts wrap.
    void splitColumns()
    {
        parts_.clear();
        const double paper = printer_.ScaleWidth();
        if (fits() || columns_.empty()) {
            PagePart all;
            for (size_t c = 0; c < columns_.size(); ++c)
                all.columns.push_back(c);
            parts_.push_back(all);
        } else {
            const size_t keys = keyColumnCount();
            double keyWidth = 0;
            for (size_t c = 0; c < keys; ++c)
                keyWidth += widths_[c];
            const double room = paper - keyWidth;
            std::vector<size_t> current;
            double used = 0;
            auto flush = [&] {
                if (current.empty())
                    return;
                PagePart part;
                for (size_t c = 0; c < keys; ++c)
                    part.columns.push_back(c);
                part.columns.insert(part.columns.end(), current.begin(), current.end());
                parts_.push_back(part);
                current.clear();
                used = 0;
            };
            for (size_t c = keys; c < columns_.size();) {
                // The columns under one header block of the first row go together where they fit.
                size_t end = c + 1;
                double groupWidth = widths_[c];
                const QRect block = topBlock(columns_[c]);
                while (end < columns_.size() && topBlock(columns_[end]) == block)
                    groupWidth += widths_[end++];
                if (groupWidth > room)
                    end = c + 1, groupWidth = widths_[c];
                if (groupWidth > room) {
                    // Wider than a page: it takes what is left of this one when that is a fair share.
                    if (room - used < room / 3)
                        flush();
                    widths_[c] = room - used;
                    groupWidth = widths_[c];
                }
                if (used + groupWidth > room + kWidthTolerance)
                    flush();
                for (size_t k = c; k < end; ++k)
                    current.push_back(k);
                used += groupWidth;
                c = end;
            }
            flush();
            if (parts_.empty()) {
                // Only key columns: they fit, being at most half the paper.
                PagePart part;
                for (size_t c = 0; c < keys; ++c)
                    part.columns.push_back(c);
                parts_.push_back(part);
            }
        }
        for (PagePart& part : parts_) {
            part.width = 0;
            for (size_t c : part.columns)
                part.width += widths_[c];
            part.x0 = std::max(0.0, (paper - part.width) / 2);
        }
    }

    FlexGrid& grid_;
    Printer& printer_;
    QString title_;
    QString subtitle_;
    bool signOff_ = false;
    int headerRows_ = 1;
    int turnedFrom_ = 0;  // the orientation before the table was turned; 0 when it was not
    QString fontName_;
    double fontSize_ = 0;
    double scale_ = 1.0;
    std::vector<int> columns_;   // the grid's columns printed
    std::vector<int> shown_;     // their widths on the screen
    std::vector<double> widths_;
    std::vector<double> needs_;  // the widest text of each, margins included
    std::vector<bool> lineBreaks_;  // whether a data cell of each holds several lines
    std::vector<double> charWidth_ = std::vector<double>(65536, -1.0);  // by UTF-16 unit; -1 until measured
    std::vector<int> alignments_;
    std::vector<bool> merges_;
    std::vector<PagePart> parts_;
    std::vector<int> headerUnits_;  // pitches of each header row
    std::vector<int> rowUnits_;     // pitches of each data row
    std::vector<Band> bands_;
    double rowHeight_ = 0;
    double textHeight_ = 0;
    int capacity_ = 0;   // table pitches a page takes, one header pitch included
    int position_ = 0;   // 1 for the first data pitch of a page
    double top_ = 0;     // top of the page's first data row
};

} // namespace

void PrintGrid(FlexGrid& grid, int scaleMode, const QString& title, const QString& subtitle, bool signOff,
               int omittedCols, Printer& printer)
{
    const GridPlaceKeeper keep(grid);
    printer.setScaleMode(scaleMode);
    GridPrintJob job(grid, printer, title, subtitle, signOff, omittedCols);
    job.placeTable();
    if (!job.measurePage()) {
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
                       double fontSize)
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
    if (!subtitle.isEmpty()) {
        printer.setCurrentY(belowTitle);
        printCentred(printer, subtitle);
    }
    return printer.CurrentY() + printer.TextHeight(QStringLiteral("中"));
}

void PrintPageFooter(Printer& printer, double tableWidth, double x0, bool signOff, int page, int pageCount,
                     double bottomY)
{
    const double textHeight = printer.TextHeight(QStringLiteral("的"));
    printer.Line(x0, bottomY, x0 + tableWidth, bottomY);

    // Ends at the table's right edge, but never starts left of the paper or ends beyond it.
    const QDate today = OutputToday();
    const QString date = QStringLiteral("打印日期 ") + today.toString(QStringLiteral("yyyy-MM-dd"));
    const double dateWidth = printer.TextWidth(date);
    printer.setCurrentX(std::clamp(x0 + tableWidth - dateWidth, 0.0, std::max(0.0, printer.ScaleWidth() - dateWidth)));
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
