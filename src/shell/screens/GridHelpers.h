// Grid helpers on FlexGrid: column fitting, row stripes and highlight, one-row mouse-wheel scrolling.
#pragma once

#include <QPointer>

class FlexGrid;
class QWidget;

// Sets every column whose header alignment is not general to its widest cell text (header rows
// included), measured in the form's font, plus 90 twips; general-aligned columns keep their width.
void AutoFitGridColumns(FlexGrid* grid, const QWidget* form);
// Widens columns firstCol..lastCol (never narrows them) so that their
// widest text, measured as AutoFitGridColumns does with paddingTwips, shows uncut. For lists whose
// columns only grow, after each fill and after rows are added.
void GrowGridColumns(FlexGrid* grid, const QWidget* form, int firstCol, int lastCol, int paddingTwips);
// The same fitting; the last column gets 100 twips more when its header text is not empty; then StripeGrid.
void FitAndStripeGrid(FlexGrid* grid, const QWidget* form);
// Data rows 250 twips high, coloured &HF9FEFF on even and &HEFF7F7 on odd row numbers (rows counted
// from 0, the fixed rows included), from the first non-fixed column on. The current cell is kept.
void StripeGrid(FlexGrid* grid);
// Makes a scrollable row tall enough for its cell of most lines ("code \r\nname") in the grid's own
// font, never lower than lines times the grid's first row.
void FitRowToLines(FlexGrid* grid, int row);
// Colours columns 1 to the last of one row &HFFFAF0 with black text; the current cell ends on the
// row's last column. Other rows keep their colours.
void HighlightGridRow(int row, FlexGrid* grid);

// The grid the mouse wheel scrolls while a grid is hooked; screens set it to the grid last clicked.
QPointer<FlexGrid>& WheelGrid();
// While a grid is hooked, every wheel turn over it scrolls WheelGrid() by one row. One grid is
// hooked at a time: hooking another unhooks the first. Screens hook on click and unhook on focus loss.
void HookGridWheel(FlexGrid* grid);
void UnhookGridWheel(FlexGrid* grid);
