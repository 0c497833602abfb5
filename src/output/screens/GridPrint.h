// Printing a list grid as a ruled table, page by page, with the page header (company line, title,
// subtitle, the grid's header rows) and footer (rule, print date, sign-off line, page number).
// Lengths are in the printer's scale units, which callers set to twips.
#pragma once

#include "platform/screens/Printer.h"

#include <QString>

class FlexGrid;

// Prints the fixed rows of grid (at least row 0) as the header of every page and the rows below as data,
// leaving out the omittedCols rightmost columns and the columns the screen hides. Nothing printed is ever
// cut: columns are as wide as the screen shows them and their widest text; a table too wide for the paper
// is printed landscape, then in smaller type down to a readable size, then split over as many pages
// side by side as it needs, each repeating the leading columns that name a row (序, 部门, 员工编号, 姓名)
// and the header; a text wider than a whole page wraps within its cell. Refuses, with a message, a page
// too short for the header and one data row. The grid stays as the user had it (current cell, selection,
// scroll position). A printer failure ends the document unprinted and is passed on (AppError).
void PrintGrid(FlexGrid& grid, int scaleMode, const QString& title, const QString& subtitle, bool signOff,
               int omittedCols, Printer& printer = Printer::Current());

// Height reserved for the page header's text block.
double PrintTitleHeight(Printer& printer, bool hasSubtitle, const QString& fontName, double fontSize);
// Height reserved for the page footer.
double PrintFooterHeight(Printer& printer, bool signOff, const QString& fontName, double fontSize);
// Prints the company line, the title and the subtitle, and returns the Y at which the header rows begin;
// ends in the given font.
double PrintPageHeader(Printer& printer, const QString& title, const QString& subtitle, const QString& fontName,
                       double fontSize);
// Prints the footer of page `page` of `pageCount` under a table of the given width and left edge;
// bottomY is the bottom of the page's last row. The print date stays on the paper whatever the table.
void PrintPageFooter(Printer& printer, double tableWidth, double x0, bool signOff, int page, int pageCount,
                     double bottomY);
