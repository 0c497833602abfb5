// Where the user had a grid: kept over a print or an export, which read every cell.
#pragma once

#include <QItemSelection>

class FlexGrid;

// Keeps a grid's current cell, selection and scroll position over a print or an export, which read
// every cell, and puts them back at the end.
class GridPlaceKeeper {
public:
    explicit GridPlaceKeeper(FlexGrid& grid);
    ~GridPlaceKeeper();
    GridPlaceKeeper(const GridPlaceKeeper&) = delete;
    GridPlaceKeeper& operator=(const GridPlaceKeeper&) = delete;

private:
    FlexGrid& grid_;
    int row_, col_, rowSel_, colSel_;
    int horizontal_, vertical_;
    QItemSelection selection_;
};
