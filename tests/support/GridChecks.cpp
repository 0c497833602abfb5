// The grid checks of DbFixture.h: they measure widgets, so they live in the screens' test support.
#include "DbFixture.h"

#include "platform/screens/FlexGrid.h"

#include <QFontMetrics>
#include <QHeaderView>

// Gives the place of a cell in `parent`'s coordinates, or an empty rectangle when the grid has no
// such cell. `row` counts the fixed rows, the model does not: with one fixed row, row 1 is model
// row 0.
QRect shownCellIn(FlexGrid& grid, int row, int col, const QWidget* parent)
{
    grid.Refresh();
    const QRect cell = grid.visualRect(grid.model()->index(row - grid.FixedRows(), col));
    if (!cell.isValid())
        return {};
    const QWidget* window = grid.window();
    // Both corners go through the shared window, so `parent` need not hold the grid, only stand in
    // the same window.
    return {grid.viewport()->mapTo(window, cell.topLeft()) - parent->mapTo(window, QPoint()), cell.size()};
}

std::vector<int> cutColumns(FlexGrid& grid)
{
    grid.Refresh();
    const QFontMetrics cells(grid.font());
    const QFontMetrics header(grid.horizontalHeader()->font());
    constexpr int kMargins = 8;  // the cell's margins on both sides, in pixels
    std::vector<int> cut;
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        const int shown = grid.columnWidth(c);
        int wanted = 0;
        // Only the first 200 rows below the fixed ones are measured.
        for (int r = 0; r < grid.Rows() && r < 200 + grid.FixedRows(); ++r) {
            const QFontMetrics& fm = r < grid.FixedRows() ? header : cells;
            wanted = std::max(wanted, fm.horizontalAdvance(grid.TextMatrix(r, c)) + kMargins);
        }
        if (shown < wanted)
            cut.push_back(c);
    }
    return cut;
}
