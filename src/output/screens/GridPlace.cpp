/*
 * Takes a snapshot of a grid's place on construction and writes it back on destruction, so it
 * returns on every way out of the scope, an exception included; the grid is held by reference and
 * must outlive the keeper.
 */
#include "output/screens/GridPlace.h"

#include "platform/screens/FlexGrid.h"

#include <QScrollBar>

GridPlaceKeeper::GridPlaceKeeper(FlexGrid& grid)
    : grid_(grid), row_(grid.Row()), col_(grid.Col()), rowSel_(grid.RowSel()), colSel_(grid.ColSel()),
      horizontal_(grid.horizontalScrollBar()->value()), vertical_(grid.verticalScrollBar()->value()),
      selection_(grid.selectionModel()->selection())
{
}

GridPlaceKeeper::~GridPlaceKeeper()
{
    // Rows and columns may have gone meanwhile (a screen reloading): then the grid stays as it is.
    const auto inside = [](int i, int count) { return i >= 0 && i < count; };
    // All or nothing: with 10 rows left, a kept row 9 passes, but 10 or -1 skips even the scroll
    // position.
    if (!inside(row_, grid_.Rows()) || !inside(rowSel_, grid_.Rows()) || !inside(col_, grid_.Cols()) ||
        !inside(colSel_, grid_.Cols()))
        return;
    if (grid_.Row() != row_)
        grid_.setRow(row_);
    if (grid_.Col() != col_)
        grid_.setCol(col_);
    grid_.setRowSel(rowSel_);
    grid_.setColSel(colSel_);
    // Compared only after the cell setters have run, so a selection they changed is replaced
    // whole.
    if (grid_.selectionModel()->selection() != selection_)
        grid_.selectionModel()->select(selection_, QItemSelectionModel::ClearAndSelect);
    // Scroll bars go last, overriding any scrolling the steps above caused.
    grid_.horizontalScrollBar()->setValue(horizontal_);
    grid_.verticalScrollBar()->setValue(vertical_);
}
