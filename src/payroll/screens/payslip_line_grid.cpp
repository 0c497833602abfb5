#include "payroll/screens/PayslipLineGrid.h"

#include "payroll/PayslipLineColumns.h"
#include "platform/screens/FlexGrid.h"

void SetPayslipTrailColumns(FlexGrid& grid, int itemCols)
{
    // A grid laid out again keeps its columns' marks: an item column may have been a card number's before.
    for (int c = kPayslipLeadColumns; c < grid.Cols(); ++c) {
        const PayslipLineField* f = PayslipTrailFieldAt(itemCols, c);
        if (f)
            grid.setColWidth(c, f->width);
        grid.setColCodes(c, f && f->format == PayslipCellFormat::Code);
    }
}
