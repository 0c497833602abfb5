// The staff query run straight into the query screen's grid.
#include "QueryFixture.h"

#include "platform/screens/FlexGrid.h"
#include "reports/screens/StaffQueryGrid.h"

namespace {

class StaffQuery : public QueryTest {};

TEST_F(StaffQuery, TheGridListsEachRowAfterItsNumberAndNothingOfAnEarlierRun)
{
    QueryRequest r = request();
    r.layout.columns = {QStringLiteral("工号"), QStringLiteral("政审")};
    r.sorts = {MakeSortKey(QStringLiteral("工号"), false)};
    struct Case {
        int cols;
        QStringList row2;  // the second listed row as the grid shows it
    };
    const Case cases[] = {{3, {QStringLiteral("2"), QStringLiteral("E2"), QStringLiteral("无")}},
                          {2, {QStringLiteral("2"), QStringLiteral("E2")}}};  // a narrower grid takes what fits
    for (const Case& c : cases) {
        FlexGrid grid;
        grid.setCols(c.cols);
        grid.setRows(9);
        grid.setTextMatrix(8, 1, QStringLiteral("stale"));
        EXPECT_EQ(ListStaffQuery(grid, db(), r), 4) << c.cols;
        ASSERT_EQ(grid.Rows(), 5) << c.cols;
        EXPECT_EQ(grid.rowTexts(2), c.row2);
        EXPECT_EQ(grid.TextMatrix(4, 0), QStringLiteral("4"));
        EXPECT_EQ(grid.TextMatrix(4, 1), QStringLiteral("E4"));
    }
    // A refused run lists nothing.
    FlexGrid grid;
    grid.setRows(4);
    EXPECT_EQ(messageOf([&] { ListStaffQuery(grid, db(), QueryRequest{}); }), QStringLiteral("请选择筛选条件!"));
    EXPECT_EQ(grid.Rows(), 1);
}

} // namespace
