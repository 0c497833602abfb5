/*
 * Lays payslip lines out as a grid of blocks, one for each run of lines with the same pay
 * structure, with optional subtotals and a totals row. LayOut plans the rows, sets itself up as
 * the grid's cell source, writes the headers and adds up the sums; line cells are read back
 * through LineText from the caller's vector, which must therefore stay alive. RefreshLine later
 * corrects the sums for one changed line, and FollowScroll copies the header of the block in view
 * into row 0.
 */
#include "payslips/screens/PayslipSheetLayout.h"

#include "formulas/PayPrecision.h"
#include "payroll/PayslipLineColumns.h"
#include "payroll/screens/PayslipLineGrid.h"
#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSheetFixedWidths[kPayslipLeadColumns] = {300, 2500, 2500, 1000, 1000};
constexpr std::uint32_t kSheetSubtotalColor = 0xFFFFC0;
constexpr std::uint32_t kSheetTotalsColor = 0x80C0FF;
const QString kSheetSubtotalText = QStringLiteral("小计");
const QString kSheetBlank = QStringLiteral(" ");

// Sums are kept in ten-thousandths, so adding and taking back a line's amounts never drifts.
qint64 SheetSumUnits(double value)
{
    // llround removes the residue the multiplication may leave: 12.34 becomes exactly 123400.
    return std::llround(RoundHalfAway(value, 4) * 10000.0);
}

QString SheetSumText(qint64 units)
{
    return FixedText(static_cast<double>(units) / 10000.0, 2);
}

}  // namespace

QString SheetDepartmentText(const PayslipRow& row)
{
    return row.部门名称.isEmpty() ? row.部门编号 : row.部门编号 + u' ' + row.部门名称;
}

QString SheetPostText(const PayslipRow& row)
{
    return row.岗位名称.isEmpty() ? row.岗位编号 : row.岗位名称;
}

SheetLayoutOptions SheetLayoutOptions::Sheet()
{
    return {};
}

// allLines has to be off, since LayOut reads lines only then. Rows are numbered 1, 2, 3 rather
// than by their place in the vector.
SheetLayoutOptions SheetLayoutOptions::Filtered(std::vector<int> lines)
{
    SheetLayoutOptions o;
    o.allLines = false;
    o.lines = std::move(lines);
    o.runningNumbers = true;
    o.headerStructureKey = false;
    o.headerHeight = 600;
    o.totals = Totals::FilteredPay;
    return o;
}

SheetLayoutOptions SheetLayoutOptions::Returned()
{
    SheetLayoutOptions o;
    o.totals = Totals::PayOnly;
    return o;
}

// Starts from the sheet's own options, so a filtered selection, its numbering and the subtotals
// setting carry over to the compact view.
SheetLayoutOptions SheetLayoutOptions::CompactOf(const SheetLayoutOptions& sheet)
{
    SheetLayoutOptions o = sheet;
    o.view = View::Compact;
    o.headerHeight = 600;
    o.totals = Totals::ItemsPayCard;
    return o;
}

// Gives the slots of the items that get a column, in order; the list ends at the first item with
// an empty 项目编号. ShownCount, LineSumsInto and LineText walk the items by the same rule, and
// columns and sums would part if one of them changed alone.
std::vector<int> PayslipSheetLayout::SlotsShown(const PayslipRow& row) const
{
    std::vector<int> shown;
    shown.reserve(row.items.size());
    for (size_t j = 0; j < row.items.size() && !row.items[j].项目编号().isEmpty(); ++j)
        if (options_.view == SheetLayoutOptions::View::Full || row.items[j].显示项)
            shown.push_back(static_cast<int>(j));
    return shown;
}

PayslipSheetLayout::~PayslipSheetLayout()
{
    // The grid may outlive the layout: its rows then show blank rather than read a layout gone.
    if (grid_)
        grid_->setCellSource({});
}

int PayslipSheetLayout::ShownCount(const PayslipRow& row) const
{
    int n = 0;
    for (size_t j = 0; j < row.items.size() && !row.items[j].项目编号().isEmpty(); ++j)
        if (options_.view == SheetLayoutOptions::View::Full || row.items[j].显示项)
            ++n;
    return n;
}

// sums must have room for SumCols() values: the items first, then the trailing fields. Trailing
// fields that are not summed stay 0.
void PayslipSheetLayout::LineSumsInto(const PayslipRow& row, qint64* sums) const
{
    std::fill(sums, sums + SumCols(), qint64(0));
    size_t k = 0;
    for (size_t j = 0; j < row.items.size() && k < static_cast<size_t>(itemCols_); ++j) {
        const PayslipItem& it = row.items[j];
        const PayslipItemTexts& texts = PayslipItemTextsOf(it.texts);
        if (texts.项目编号.isEmpty())
            break;
        if (options_.view != SheetLayoutOptions::View::Full && !it.显示项)
            continue;
        // Rounding to the item's own decimals first makes the sums add up what the cells show:
        // with one decimal, 10.26 counts as 10.3, or 103000 units.
        sums[k++] = SheetSumUnits(RoundHalfAway(it.金额, texts.decimals));
    }
    const auto trail = PayslipTrailFields();
    for (size_t t = 0; t < trail.size(); ++t)
        if (trail[t]->summed)
            sums[static_cast<size_t>(itemCols_) + t] = SheetSumUnits(trail[t]->amount(row));
}

// Take this before changing a line and hand it to RefreshLine, which works from the difference.
std::vector<qint64> PayslipSheetLayout::LineSums(const PayslipRow& row) const
{
    std::vector<qint64> v(SumCols(), 0);
    LineSumsInto(row, v.data());
    return v;
}

QString PayslipSheetLayout::LineText(const std::vector<PayslipRow>& rows, int line, int col) const
{
    if (line < 0 || line >= static_cast<int>(rows.size()) || col < 0 || col >= cols_)
        return {};
    const PayslipRow& row = rows[static_cast<size_t>(line)];
    switch (col) {
    case 0:
        // 0 marks a line that has no row in this layout, so its number stays empty.
        return line < static_cast<int>(numberOfLine_.size()) && numberOfLine_[static_cast<size_t>(line)] > 0
                   ? QString::number(numberOfLine_[static_cast<size_t>(line)])
                   : QString();
    case 1: return SheetDepartmentText(row);
    case 2: return SheetPostText(row);
    case 3: return row.员工编号;
    case 4: return row.姓名;
    default: break;
    }
    if (col <= LastItemCol()) {
        // The k-th item shown; lines hold few items, so counting them is cheaper than keeping their columns.
        int k = col - FirstItemCol();
        for (size_t j = 0; j < row.items.size() && !row.items[j].项目编号().isEmpty(); ++j) {
            const PayslipItem& it = row.items[j];
            if (options_.view == SheetLayoutOptions::View::Compact && !it.显示项)
                continue;
            // k counts down over the items shown, so a line with fewer items than the sheet has
            // columns ends in an empty text.
            if (k-- == 0)
                return FixedText(it.金额, it.decimals());
        }
        return {};
    }
    // The trailing columns this layout has (the compact view none of the hidden keys).
    return PayslipTrailFields()[static_cast<size_t>(col - FirstItemCol() - itemCols_)]->Text(row);
}

// Counts the full set of trailing columns in the compact view as well, so column c sits at index c
// - FirstItemCol() in both views.
size_t PayslipSheetLayout::SumCols() const
{
    return static_cast<size_t>(itemCols_ + PayslipTrailColumnCount());
}

bool PayslipSheetLayout::Summed(int col) const
{
    if (col >= FirstItemCol() && col <= LastItemCol())
        return true;
    const PayslipLineField* f = PayslipTrailFieldAt(itemCols_, col);
    return f && f->summed;
}

// Decides only which totals are written; totals_ itself is added up the same way in all modes.
bool PayslipSheetLayout::SumsInTotals(int col) const
{
    const bool item = col >= FirstItemCol() && col <= LastItemCol();
    const PayslipLineField* f = PayslipTrailFieldAt(itemCols_, col);
    const bool pay = f && (f->id == PayslipLineColumn::Gross || f->id == PayslipLineColumn::Net);
    switch (options_.totals) {
    case SheetLayoutOptions::Totals::ItemsAndPay: return item || pay;
    case SheetLayoutOptions::Totals::ItemsPayCard: return item || (f && f->summed);
    case SheetLayoutOptions::Totals::PayOnly:
    case SheetLayoutOptions::Totals::FilteredPay: return pay;
    }
    return false;
}

void PayslipSheetLayout::WriteSubtotal(FlexGrid& grid, const Block& block, int r) const
{
    const bool compact = options_.view == SheetLayoutOptions::View::Compact;
    for (int c = 0; c < kPayslipLeadColumns; ++c)
        grid.setTextMatrix(r, c, kSheetSubtotalText);
    // The compact view sums its items only; the full sheet also 应发, 实发 and 入卡金额.
    for (int c = FirstItemCol(); c < cols_; ++c)
        if (c <= LastItemCol() || (!compact && Summed(c)))
            grid.setTextMatrix(r, c, SheetSumText(block.sums[static_cast<size_t>(c - FirstItemCol())]));
    const int colourTo = compact ? cols_ - 1 : Col(PayslipLineColumn::Card);
    for (int c = 0; c <= colourTo; ++c)
        grid.setCellBackColorAt(r, c, kSheetSubtotalColor);
    grid.setMergeRow(r, true);
    grid.setRowData(r, -1);
}

void PayslipSheetLayout::WriteTotals(FlexGrid& grid) const
{
    const int r = totalsRow_;
    const bool compact = options_.view == SheetLayoutOptions::View::Compact;
    switch (options_.totals) {
    case SheetLayoutOptions::Totals::ItemsAndPay:
    case SheetLayoutOptions::Totals::ItemsPayCard: grid.setTextMatrix(r, 1, QStringLiteral("合计：")); break;
    // This mode and the next write no item sums, so the label can take the column just before
    // Gross.
    case SheetLayoutOptions::Totals::PayOnly: grid.setTextMatrix(r, Col(PayslipLineColumn::Gross) - 1, QStringLiteral("合计：")); break;
    case SheetLayoutOptions::Totals::FilteredPay: grid.setTextMatrix(r, Col(PayslipLineColumn::Gross) - 1, QStringLiteral("合计")); break;
    }
    for (int c = FirstItemCol(); c < cols_; ++c)
        if (SumsInTotals(c))
            grid.setTextMatrix(r, c, SheetSumText(totals_[static_cast<size_t>(c - FirstItemCol())]));
    const int colourTo = compact ? cols_ - 1 : cols_ - 2;
    for (int c = 0; c <= colourTo; ++c)
        grid.setCellBackColorAt(r, c, kSheetTotalsColor);
    grid.setMergeRow(r, options_.totals == SheetLayoutOptions::Totals::PayOnly ||
                            options_.totals == SheetLayoutOptions::Totals::FilteredPay);
    grid.setRowData(r, -1);
}

void PayslipSheetLayout::LayOut(FlexGrid& grid, const std::vector<PayslipRow>& rows, const SheetLayoutOptions& options)
{
    // ShownCount reads options_, and SumCols needs itemCols_, so the options, the column count and
    // the size of the sums have to be set in this order.
    options_ = options;
    const bool compact = options_.view == SheetLayoutOptions::View::Compact;
    std::vector<int> shown;
    if (options_.allLines) {
        shown.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            shown[i] = static_cast<int>(i);
    } else {
        // Numbers outside the vector are dropped and the given order is kept. gridRowOfLine_ holds
        // one row per line, so a line should be listed once.
        for (int i : options_.lines)
            if (i >= 0 && i < static_cast<int>(rows.size()))
                shown.push_back(i);
    }
    itemCols_ = 0;
    for (int i : shown)
        itemCols_ = std::max(itemCols_, ShownCount(rows[static_cast<size_t>(i)]));
    // The compact view leaves out the hidden key.
    cols_ = FirstItemCol() + itemCols_ + (compact ? PayslipShownTrailCount() : PayslipTrailColumnCount());
    const size_t sumCols = SumCols();

    // Plan the rows: which row is which, and which line heads each block.
    rows_.assign(1, RowInfo{SheetRowKind::Title, -1, 0});
    blocks_.assign(1, Block{0, -1, std::vector<qint64>(sumCols, 0)});
    std::vector<int> blockFirstLine{-1};
    gridRowOfLine_.assign(rows.size(), -1);
    QString structure;
    for (int i : shown) {
        const PayslipRow& row = rows[static_cast<size_t>(i)];
        // A block ends whenever the structure changes, so A, B, A makes three blocks; one block
        // per structure needs lines that arrive grouped.
        if (row.工资结构 != structure) {
            if (rows_.size() == 1) {
                blockFirstLine[0] = i;
            } else {
                if (options_.subtotals) {
                    blocks_.back().subtotalRow = static_cast<int>(rows_.size());
                    rows_.push_back({SheetRowKind::Subtotal, -1, static_cast<int>(blocks_.size()) - 1});
                }
                blocks_.push_back(Block{static_cast<int>(rows_.size()), -1, std::vector<qint64>(sumCols, 0)});
                blockFirstLine.push_back(i);
                rows_.push_back({SheetRowKind::Header, -1, static_cast<int>(blocks_.size()) - 1});
            }
            structure = row.工资结构;
        }
        gridRowOfLine_[static_cast<size_t>(i)] = static_cast<int>(rows_.size());
        rows_.push_back({SheetRowKind::Line, i, static_cast<int>(blocks_.size()) - 1});
    }
    const bool anyLine = !shown.empty();
    if (anyLine && options_.subtotals) {
        blocks_.back().subtotalRow = static_cast<int>(rows_.size());
        rows_.push_back({SheetRowKind::Subtotal, -1, static_cast<int>(blocks_.size()) - 1});
    }
    // The filtered and compact sheets show a totals row even without lines. Its block of -1 makes
    // HeaderRowOf answer -1.
    const bool alwaysTotals = options_.totals == SheetLayoutOptions::Totals::FilteredPay ||
                              options_.totals == SheetLayoutOptions::Totals::ItemsPayCard;
    totalsRow_ = -1;
    if (anyLine || alwaysTotals) {
        totalsRow_ = static_cast<int>(rows_.size());
        rows_.push_back({SheetRowKind::Totals, -1, -1});
    }

    // A fresh grid of that shape, its line rows read from `rows`.
    grid.setRows(0);
    // The former grid is let go first; it would otherwise go on reading from a layout now planned
    // for another grid, and the destructor clears only grid_.
    if (grid_ && grid_ != &grid)
        grid_->setCellSource({});
    grid_ = &grid;
    // Only the address is kept, so the vector must not be destroyed while the grid still asks for
    // cells. Changed amounts are read from it directly, but the sums need RefreshLine.
    lines_ = &rows;
    grid.setCellSource([this](qint64 line, int col) { return lines_ ? LineText(*lines_, static_cast<int>(line), col) : QString(); });
    grid.setCols(cols_);
    grid.setRows(static_cast<int>(rows_.size()));
    grid.setFixedRows(1);
    grid.setFixedCols(kPayslipLeadColumns);
    for (int c = 0; c < kPayslipLeadColumns; ++c) {
        grid.setColWidth(c, kSheetFixedWidths[c]);
        grid.setColAlignment(c, c == 0 ? FlexGrid::flexAlignGeneral : FlexGrid::flexAlignLeftCenter);
    }
    for (int c = FirstItemCol(); c < cols_; ++c) {
        if (c <= LastItemCol())
            grid.setColWidth(c, -1);
        grid.setColAlignment(c, FlexGrid::flexAlignGeneral);
        grid.setMergeCol(c, false);
    }
    SetPayslipTrailColumns(grid, itemCols_);
    // Comes after the loop above, which would set this column back to general alignment.
    grid.setColAlignment(Col(PayslipLineColumn::CardNo), compact ? FlexGrid::flexAlignCenterTop : FlexGrid::flexAlignLeftCenter);
    grid.setMergeCol(1, true);

    // Header rows: the fixed texts, the block's item names and the pay titles.
    firstHeaderItems_.clear();
    pinnedHeaderRow_ = 0;
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const int r = blocks_[b].headerRow;
        for (int c = 0; c < kPayslipLeadColumns; ++c)
            grid.setTextMatrix(r, c, r == 0 || c > 0 ? PayslipLeadHeads()[c] : QString());
        for (int c = FirstItemCol() + itemCols_; c < cols_; ++c)
            if (const PayslipLineField* f = PayslipTrailFieldAt(itemCols_, c); f->format != PayslipCellFormat::Key)
                grid.setTextMatrix(r, c, f->Head());
        // The names come from the block's first line alone; the other lines are taken to list the
        // same items in the same order.
        const int first = blockFirstLine[b];
        if (first >= 0) {
            const PayslipRow& row = rows[static_cast<size_t>(first)];
            const std::vector<int> itemSlots = SlotsShown(row);
            for (size_t k = 0; k < itemSlots.size(); ++k) {
                const QString& name = row.items[static_cast<size_t>(itemSlots[k])].项目名称();
                grid.setTextMatrix(r, FirstItemCol() + static_cast<int>(k), name);
                if (r == 0)
                    firstHeaderItems_.push_back(name);
            }
            if (!compact && options_.headerStructureKey)
                grid.setTextMatrix(r, Col(PayslipLineColumn::Key), row.工资结构);
        }
        const int from = compact ? 0 : 1;
        const int to = compact ? cols_ - 1 : cols_ - 2;
        for (int c = from; c <= to; ++c) {
            grid.setCellBackColorAt(r, c, kVbButtonFace);
            // Unused item columns get a space, and PinHeader copies it too, clearing names left in
            // row 0 by a block with more items.
            if (grid.TextMatrix(r, c).isEmpty())
                grid.setTextMatrix(r, c, kSheetBlank);
        }
        grid.setRowHeightTwips(r, options_.headerHeight);
        grid.setMergeRow(r, true);
        grid.setRowData(r, -1);
    }

    // Lines, then the sums of their blocks.
    totals_.assign(sumCols, 0);
    numberOfLine_.assign(rows.size(), 0);
    int number = 0;
    std::vector<qint64> v(sumCols, 0);
    for (int r = 1; r < static_cast<int>(rows_.size()); ++r) {
        const RowInfo& info = rows_[static_cast<size_t>(r)];
        if (info.kind != SheetRowKind::Line)
            continue;
        const PayslipRow& row = rows[static_cast<size_t>(info.line)];
        ++number;
        numberOfLine_[static_cast<size_t>(info.line)] = options_.runningNumbers ? number : info.line + 1;
        grid.setRowSourced(r, info.line);
        LineSumsInto(row, v.data());
        std::vector<qint64>& sums = blocks_[static_cast<size_t>(info.block)].sums;
        for (size_t k = 0; k < sumCols; ++k) {
            sums[k] += v[k];
            totals_[k] += v[k];
        }
    }
    // The sums must be complete by now, since subtotal rows hold finished texts.
    for (const Block& b : blocks_)
        if (b.subtotalRow >= 0)
            WriteSubtotal(grid, b, b.subtotalRow);
    if (totalsRow_ >= 0)
        WriteTotals(grid);
}

// Subtotal rows shift the rows below them, so the whole sheet is laid out again and grid rows
// found earlier no longer hold. The pinned header goes back to row 0.
void PayslipSheetLayout::SetSubtotals(FlexGrid& grid, const std::vector<PayslipRow>& rows, bool on)
{
    SheetLayoutOptions o = options_;
    o.subtotals = on;
    LayOut(grid, rows, o);
}

// before must be the LineSums taken ahead of the change. Only the difference is added: an item
// going from 100 to 120 adds 200000 units to its subtotal and the totals, without summing the
// other lines. Lines without a row are ignored.
void PayslipSheetLayout::RefreshLine(FlexGrid& grid, const std::vector<PayslipRow>& rows, int line, const std::vector<qint64>& before)
{
    const int r = GridRow(line);
    if (r < 0 || line >= static_cast<int>(rows.size()))
        return;
    const PayslipRow& row = rows[static_cast<size_t>(line)];
    const RowInfo& info = rows_[static_cast<size_t>(r)];
    Block& block = blocks_[static_cast<size_t>(info.block)];
    const std::vector<qint64> now = LineSums(row);
    for (size_t k = 0; k < now.size() && k < before.size(); ++k) {
        if (!Summed(FirstItemCol() + static_cast<int>(k)))
            continue;
        block.sums[k] += now[k] - before[k];
        totals_[k] += now[k] - before[k];
    }
    // A text typed over the row is dropped: it shows the line again.
    grid.setRowSourced(r, line);
    if (block.subtotalRow >= 0)
        WriteSubtotal(grid, block, block.subtotalRow);
    if (totalsRow_ >= 0)
        WriteTotals(grid);
}

// Throws std::out_of_range for a row outside the sheet, where Line and HeaderRowOf answer -1.
SheetRowKind PayslipSheetLayout::Kind(int gridRow) const
{
    return rows_.at(static_cast<size_t>(gridRow)).kind;
}

int PayslipSheetLayout::Line(int gridRow) const
{
    if (gridRow < 0 || gridRow >= Rows())
        return -1;
    return rows_[static_cast<size_t>(gridRow)].line;
}

int PayslipSheetLayout::GridRow(int line) const
{
    if (line < 0 || line >= static_cast<int>(gridRowOfLine_.size()))
        return -1;
    return gridRowOfLine_[static_cast<size_t>(line)];
}

// Turns a cell into a slot of row.items. If slot 1 of three is hidden in the compact view, the
// slots shown are 0 and 2, so the second item column gives 2. A column beyond the line's items
// gives -1.
int PayslipSheetLayout::Item(const std::vector<PayslipRow>& rows, int gridRow, int col) const
{
    const int line = Line(gridRow);
    if (line < 0 || line >= static_cast<int>(rows.size()) || col < FirstItemCol() || col > LastItemCol())
        return -1;
    const std::vector<int> shown = SlotsShown(rows[static_cast<size_t>(line)]);
    const int k = col - FirstItemCol();
    return k < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(k)] : -1;
}

// The title and header rows answer with themselves, since each belongs to the block it heads.
int PayslipSheetLayout::HeaderRowOf(int gridRow) const
{
    if (gridRow < 0 || gridRow >= Rows())
        return -1;
    const int b = rows_[static_cast<size_t>(gridRow)].block;
    return b < 0 ? -1 : blocks_[static_cast<size_t>(b)].headerRow;
}

void PayslipSheetLayout::PinHeader(FlexGrid& grid, int headerRow)
{
    if (headerRow < 0 || headerRow >= Rows())
        return;
    for (int c = FirstItemCol(); c <= LastItemCol(); ++c) {
        const int k = c - FirstItemCol();
        // Row 0 may already show another block's names, so its own come from firstHeaderItems_,
        // with spaces past their end.
        if (headerRow != 0)
            grid.setTextMatrix(0, c, grid.TextMatrix(headerRow, c));
        else
            grid.setTextMatrix(0, c, k < firstHeaderItems_.size() ? firstHeaderItems_[k] : kSheetBlank);
    }
    pinnedHeaderRow_ = headerRow;
}

// Scrolling down, a header that reaches the top is pinned; scrolling up, a line of an earlier
// block at the top brings that block's header back. Subtotal and totals rows leave the pinned
// header alone.
void PayslipSheetLayout::FollowScroll(FlexGrid& grid, int topRow)
{
    if (topRow <= 0 || topRow >= Rows())
        return;
    switch (Kind(topRow)) {
    case SheetRowKind::Header:
        if (topRow != pinnedHeaderRow_) {
            PinHeader(grid, topRow);
            // Moving on one row keeps the header from showing twice. PinHeader has already
            // recorded the row, so a call for the line below finds its header pinned.
            if (topRow + 1 < Rows())
                grid.setTopRow(topRow + 1);
        }
        break;
    case SheetRowKind::Line: {
        const int h = HeaderRowOf(topRow);
        if (h != pinnedHeaderRow_)
            PinHeader(grid, h);
        break;
    }
    default: break;
    }
}
