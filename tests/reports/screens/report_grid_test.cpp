// Filling a report grid again: nothing of the earlier fill stays below the header, whether the grid copies
// the rows' texts or keeps the rows.
#include "platform/screens/FlexGrid.h"
#include "reports/screens/ReportGrid.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Fill = std::function<void(FlexGrid&, std::vector<QStringList>, const ReportGridStyle&)>;

// Pairs a way of filling the grid with the name shown when a check fails. Both ways share one
// signature, so the same checks run on each.
struct FillCase {
    const char* name;
    Fill fill;
};

const FillCase kFills[] = {
    {"copied", [](FlexGrid& g, std::vector<QStringList> rows, const ReportGridStyle& s) { FillReportGrid(g, rows, s, nullptr); }},
    {"kept",
     [](FlexGrid& g, std::vector<QStringList> rows, const ReportGridStyle& s) {
         // The lambda has its own copy of the rows, so it can move them into the grid.
         FillReportGridKeeping(g, std::move(rows), s, nullptr);
     }},
};

TEST(ReportGrid, RefillStartsFromTheHeaderRows)
{
    for (const FillCase& f : kFills) {
        SCOPED_TRACE(f.name);
        FlexGrid grid;
        grid.setRows(1);
        grid.setFormatString(QStringLiteral("序|甲|乙|丙"));
        ReportGridStyle striped;
        striped.stripeColor = BlueStripeColor();
        striped.sizeFirstCol = -1;
        f.fill(grid, {{"1", "a", "b", "c"}, {"2", "d", "e", "f"}, {"3", "g", "h", "i"}}, striped);
        // The stripe must be there now, or its absence after the second fill would prove nothing.
        ASSERT_EQ(grid.cellBackColorAt(2, 1), BlueStripeColor());

        ReportGridStyle plain;
        plain.stripeFirstCol = grid.Cols();  // no stripes
        plain.sizeFirstCol = -1;
        // Two rows replace three, and both have fewer texts than the four columns, so old rows,
        // texts and colours would all show if they stayed.
        f.fill(grid, {{"1", "x"}, {"2"}}, plain);
        ASSERT_EQ(grid.Rows(), 3);
        EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("甲")) << "the header stays";
        EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("x"));
        for (int c = 2; c < 4; ++c)
            EXPECT_TRUE(grid.TextMatrix(1, c).isEmpty()) << "missing texts are empty, col " << c;
        for (int c = 1; c < 4; ++c) {
            EXPECT_TRUE(grid.TextMatrix(2, c).isEmpty()) << c;
            EXPECT_EQ(grid.cellBackColorAt(2, c), FlexGrid::kNoColor) << "no stripe left behind, col " << c;
        }
        // A cell written after the fill changes alone.
        grid.setTextMatrix(1, 2, QStringLiteral("y"));
        // The row was filled with two texts only; writing column 2 must extend it and leave column
        // 3 empty.
        EXPECT_EQ(grid.rowTexts(1), (QStringList{"1", "x", "y", ""}));

        // Filling with no rows removes the data rows and leaves the header with its captions.
        f.fill(grid, {}, plain);
        EXPECT_EQ(grid.Rows(), 1);
        EXPECT_EQ(grid.TextMatrix(0, 3), QStringLiteral("丙"));
    }
}

} // namespace
