// Printing a list grid as a ruled table, page by page, with the page header (company line, title,
// subtitle, the grid's header row) and footer (rule, print date, sign-off line, page number).
// Lengths are in the printer's scale units, which callers set to twips.
#pragma once

#include "platform/Printer.h"

#include <QString>

#include <vector>

class FlexGrid;

// Prints the fixed rows of grid (at least row 0) as the header of every page and the rows below as data,
// leaving out the omittedCols rightmost columns and the columns the screen hides. Columns are as wide as
// the screen shows them and their widest text; a table too wide for the paper is printed landscape and
// narrowed (columns of words first, numbers and codes never), and asked about only when still too
// wide. Refuses, with a message, a page too short for the header and one data row. The grid's current cell is left on
// the last cell printed. A printer failure ends the document unprinted and is passed on (AppError).
void PrintGrid(FlexGrid& grid, int scaleMode, const QString& title, const QString& subtitle, bool signOff,
               int omittedCols, Printer& printer = Printer::Current());

// Height reserved for the page header's text block.
double PrintTitleHeight(Printer& printer, bool hasSubtitle, const QString& fontName, double fontSize);
// Height reserved for the page footer.
double PrintFooterHeight(Printer& printer, bool signOff, const QString& fontName, double fontSize);
// Prints the page header, the grid's fixed rows as its columns (widths given) show them, and returns the
// Y at which the first data row begins; ends in the given font.
double PrintPageHeader(Printer& printer, const QString& title, const QString& subtitle, const QString& fontName,
                       double fontSize, FlexGrid& grid, const std::vector<int>& columns, const std::vector<double>& widths,
                       double x0);
// Prints the footer of page `page` of `pageCount`; bottomY is the bottom of the page's last row.
void PrintPageFooter(Printer& printer, double tableWidth, double x0, bool signOff, int page, int pageCount,
                     double bottomY);
