// The trailing columns of a grid of payslip lines set up as PayslipLineColumns.h describes them.
#pragma once

class FlexGrid;

// Widths, and which columns hold codes (kept as text when exported), of the trailing columns a grid
// with `itemCols` item columns has; its item columns hold no codes.
void SetPayslipTrailColumns(FlexGrid& grid, int itemCols);
