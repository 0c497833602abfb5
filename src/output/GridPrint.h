// Printing a list grid as a ruled table, page by page, with the page header (company line, title,
// subtitle, the grid's header row) and footer (rule, print date, sign-off line, page number).
// Lengths are in the printer's scale units, which callers set to twips.
#pragma once

#include "platform/Printer.h"

#include <QString>

class FlexGrid;

// Prints row 0 of grid as the header row of every page and rows 1.. as data, leaving out the
// omittedCols rightmost columns. Asks before printing a table wider than the paper; refuses, with a
// message, a page too short for the header row and one data row. The grid's current cell is left on
// the last cell printed. A printer failure ends the document unprinted and is passed on (AppError).
void PrintGrid(FlexGrid& grid, int scaleMode, const QString& title, const QString& subtitle, bool signOff,
               int omittedCols, Printer& printer = Printer::Current());

// Height reserved for the page header's text block.
double PrintTitleHeight(Printer& printer, bool hasSubtitle, const QString& fontName, double fontSize);
// Height reserved for the page footer.
double PrintFooterHeight(Printer& printer, bool signOff, const QString& fontName, double fontSize);
// Prints the page header and returns the Y at which the first data row begins; ends in the given font.
double PrintPageHeader(Printer& printer, const QString& title, const QString& subtitle, const QString& fontName,
                       double fontSize, FlexGrid& grid, int omittedCols, double x0);
// Prints the footer of page `page` of `pageCount`; bottomY is the bottom of the page's last row.
void PrintPageFooter(Printer& printer, double tableWidth, double x0, bool signOff, int page, int pageCount,
                     double bottomY);
