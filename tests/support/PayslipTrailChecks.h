// A payslip grid's trailing columns against the line's column table: count, headings, widths, code marks.
#pragma once

#include "payroll/PayslipLineColumns.h"
#include "platform/screens/FlexGrid.h"

#include <gtest/gtest.h>

inline void ExpectTrailColumnsOfTheTable(const FlexGrid& g, int first)
{
    const auto trail = PayslipTrailFields();
    ASSERT_EQ(g.Cols(), first + static_cast<int>(trail.size()));
    for (size_t k = 0; k < trail.size(); ++k) {
        const PayslipLineField& f = *trail[k];
        const int c = first + static_cast<int>(k);
        EXPECT_EQ(g.TextMatrix(0, c), f.Head()) << f.Column().toStdString();
        EXPECT_EQ(g.ColWidth(c), f.width) << f.Column().toStdString();
        EXPECT_EQ(g.ColCodes(c), f.format == PayslipCellFormat::Code) << f.Column().toStdString();
    }
}
