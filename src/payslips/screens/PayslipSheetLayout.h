// The payslip sheet on a grid: the lines of a sheet grouped by pay structure, a header row per structure,
// five fixed columns, the item columns, the card and transfer columns and a hidden 对应ID column, optional
// subtotal rows and a totals row. One routine lays out the editable sheet, the filtered sheet, a stored
// payslip and the compact view; the layout remembers what every grid row is, so a line is found by its
// row's kind and index and never by the text of column 0. A line's row holds no texts of its own: the grid
// reads them from the lines when it shows them, so a sheet of many lines is held once, by its lines.
#pragma once

#include "payroll/PayslipRow.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <vector>

class FlexGrid;

enum class SheetRowKind : std::uint8_t {
    Title,     // row 0: the fixed row, also the first structure's header
    Header,    // a later structure's header row
    Line,      // a payslip line
    Subtotal,  // "小计" of the block above it
    Totals,    // the last row
};

struct SheetLayoutOptions {
    enum class View : std::uint8_t {
        Full,     // every item of a line; hidden 对应ID column
        Compact,  // only items with 显示项; no key column; header, subtotal and totals rows coloured across
    };
    enum class Totals : std::uint8_t {
        ItemsAndPay,   // "合计：" in column 1; items, 应发 and 实发; only when lines are shown
        PayOnly,       // "合计：" in the last item column; 应发 and 实发; only when lines are shown
        FilteredPay,   // always; "合计" in the last item column; 应发 and 实发
        ItemsPayCard,  // always; "合计：" in column 1; items, 应发, 实发 and 入卡金额
    };
    View view = View::Full;
    bool allLines = true;
    std::vector<int> lines;       // without allLines: the lines shown, in this order
    bool runningNumbers = false;  // 1, 2, 3 over the lines shown instead of the line's index + 1
    bool headerStructureKey = true;  // a header row's hidden column holds its 工资结构
    int headerHeight = 650;       // twips
    bool subtotals = false;
    Totals totals = Totals::ItemsAndPay;

    // A new or rebuilt sheet and a stored payslip.
    static SheetLayoutOptions Sheet();
    // The lines of the ticked departments, in the order given (按对应部门筛选).
    static SheetLayoutOptions Filtered(std::vector<int> lines);
    // Every line again after a filter (返回).
    static SheetLayoutOptions Returned();
    // The compact view of a sheet laid out with `sheet`: the same rows, display items only.
    static SheetLayoutOptions CompactOf(const SheetLayoutOptions& sheet);
};

class PayslipSheetLayout {
public:
    PayslipSheetLayout() = default;
    ~PayslipSheetLayout();
    PayslipSheetLayout(const PayslipSheetLayout&) = delete;
    PayslipSheetLayout& operator=(const PayslipSheetLayout&) = delete;

    // Lays the lines out on the grid, replacing what it held; row 0 is the fixed title row. The grid shows
    // the lines' rows from `rows` from then on: they must outlive the layout on the grid (a line or an
    // item no longer there shows blank).
    void LayOut(FlexGrid& grid, const std::vector<PayslipRow>& rows, const SheetLayoutOptions& options);
    // 显示小计行 on or off: the same lines laid out again with or without subtotal rows.
    void SetSubtotals(FlexGrid& grid, const std::vector<PayslipRow>& rows, bool on);
    // What a line adds to its block's subtotal and the totals (by summed column from FirstItemCol()): taken
    // before a line changes, for RefreshLine.
    std::vector<qint64> LineSums(const PayslipRow& row) const;
    // After one line changed (a cell commit): its row shows it again, and its block's subtotal and the
    // totals row take `before` (LineSums of it before the change) back and add what it is now.
    void RefreshLine(FlexGrid& grid, const std::vector<PayslipRow>& rows, int line, const std::vector<qint64>& before);
    // The text of a line's cell as the grid shows it (the line counted in `rows`).
    QString LineText(const std::vector<PayslipRow>& rows, int line, int col) const;

    const SheetLayoutOptions& options() const { return options_; }
    int Cols() const { return cols_; }
    int ItemCols() const { return itemCols_; }
    static constexpr int FirstItemCol() { return kPayslipLeadColumns; }
    int LastItemCol() const { return FirstItemCol() + itemCols_ - 1; }
    int Col(PayslipLineColumn c) const { return PayslipLineCol(itemCols_, c); }

    int Rows() const { return static_cast<int>(rows_.size()); }
    SheetRowKind Kind(int gridRow) const;
    // The line (PayslipRows index) of a line row; -1 for any other row.
    int Line(int gridRow) const;
    // The grid row of a line; -1 when the line is not shown.
    int GridRow(int line) const;
    // The item slot shown in a cell of a line row; -1 when the cell holds no item.
    int Item(const std::vector<PayslipRow>& rows, int gridRow, int col) const;
    // The header row of the block a row belongs to (0 for the first block); -1 for the totals row.
    int HeaderRowOf(int gridRow) const;

    // The item names row 0 shows for the first structure, by item column.
    const QStringList& FirstHeaderItems() const { return firstHeaderItems_; }
    int PinnedHeaderRow() const { return pinnedHeaderRow_; }
    // Row 0 takes the item names of the given header row (0: the first structure's again).
    void PinHeader(FlexGrid& grid, int headerRow);
    // The grid scrolled so that `topRow` is the first scrolling row: row 0 follows the block in view; a
    // header row at the top is pinned and scrolled past.
    void FollowScroll(FlexGrid& grid, int topRow);

private:
    struct RowInfo {
        SheetRowKind kind;
        int line;   // Line: the PayslipRows index; else -1
        int block;  // the block the row heads, belongs to or sums; -1 for the totals row
    };
    struct Block {
        int headerRow = 0;
        int subtotalRow = -1;
        std::vector<qint64> sums;  // by column from FirstItemCol(), in ten-thousandths (summed ones only)
    };

    std::vector<int> SlotsShown(const PayslipRow& row) const;
    int ShownCount(const PayslipRow& row) const;
    // LineSums written over `sums` (SumCols() of them), for laying out many lines without a list each.
    void LineSumsInto(const PayslipRow& row, qint64* sums) const;
    void WriteSubtotal(FlexGrid& grid, const Block& block, int gridRow) const;
    void WriteTotals(FlexGrid& grid) const;
    size_t SumCols() const;
    // An item column or a trailing column that sums add up.
    bool Summed(int col) const;
    bool SumsInTotals(int col) const;

    SheetLayoutOptions options_;
    int cols_ = 5;
    int itemCols_ = 0;
    std::vector<RowInfo> rows_;
    std::vector<int> gridRowOfLine_;
    std::vector<int> numberOfLine_;  // column 0 of a line's row
    std::vector<Block> blocks_;
    std::vector<qint64> totals_;
    int totalsRow_ = -1;
    QStringList firstHeaderItems_;
    int pinnedHeaderRow_ = 0;
    QPointer<FlexGrid> grid_;                           // the grid whose rows read the lines
    const std::vector<PayslipRow>* lines_ = nullptr;    // the lines it reads
};

// "部门" and "岗位" texts of a line: the department's code and name, the post's name; the code alone when
// the organisation no longer knows it.
QString SheetDepartmentText(const PayslipRow& row);
QString SheetPostText(const PayslipRow& row);
