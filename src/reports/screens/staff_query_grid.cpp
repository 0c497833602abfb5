#include "reports/screens/StaffQueryGrid.h"

#include "platform/screens/FlexGrid.h"
#include "reports/StaffQuery.h"

#include <algorithm>

int ListStaffQuery(FlexGrid& grid, Database& db, const QueryRequest& request)
{
    const int fixed = grid.FixedRows();
    const int shown = grid.Cols() - 1;
    grid.setRows(fixed);
    int next = fixed;
    try {
        StreamStaffQuery(db, request, [&](const std::vector<QString>& texts) {
            // The grid grows by a block of rows at a time rather than by one.
            if (next >= grid.Rows())
                grid.setRows(next + 1024);
            grid.setTextMatrix(next, 0, QString::number(next - fixed + 1));
            const int n = std::min(shown, static_cast<int>(texts.size()));
            for (int c = 0; c < n; ++c)
                grid.setTextMatrix(next, c + 1, texts[static_cast<size_t>(c)]);
            ++next;
        });
    } catch (...) {
        grid.setRows(fixed);  // a failed run lists nothing
        throw;
    }
    grid.setRows(next);
    return next - fixed;
}
