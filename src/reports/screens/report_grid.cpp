#include "reports/screens/ReportGrid.h"

#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// A text's width estimate: wide (CJK) characters count two. Only the widest few texts of a column are
// measured, so a fill of many thousand rows measures a handful of texts per column.
int roughWidth(const QString& text)
{
    int w = 0;
    for (QChar ch : text)
        w += ch.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

} // namespace

std::uint32_t LightStripeColor()
{
    return VbColorValue(QColor(245, 245, 255));
}

std::uint32_t BlueStripeColor()
{
    return VbColorValue(QColor(208, 218, 250));
}

void HideUntitledLastColumn(FlexGrid& grid)
{
    const int last = grid.Cols() - 1;
    const int headers = std::min(grid.FixedRows(), grid.Rows());
    if (last < 0 || headers == 0)
        return;
    for (int r = 0; r < headers; ++r)
        if (!grid.TextMatrix(r, last).trimmed().isEmpty())
            return;
    grid.setColWidth(last, 0);
}

namespace {

// Cuts the grid to its fixed rows, adds `count` rows whose texts `setTexts(row, i)` sets, stripes them and
// sizes the columns.
template <class SetTexts>
void fillRows(FlexGrid& grid, size_t count, const ReportGridStyle& style, const QWidget* form, SetTexts setTexts)
{
    HideUntitledLastColumn(grid);
    const int fixed = grid.FixedRows();
    const int cols = grid.Cols();
    // Fresh rows: nothing of an earlier fill (texts past the new ones, colours, heights) stays behind.
    grid.setRows(fixed);
    grid.setRows(fixed + static_cast<int>(count));
    const int stripeLast = style.stripeLastCol < 0 ? cols - 1 : std::min(style.stripeLastCol, cols - 1);
    for (size_t i = 0; i < count; ++i) {
        const int r = fixed + static_cast<int>(i);
        setTexts(r, i);
        if ((i + 1) % 2 == 0)
            for (int c = style.stripeFirstCol; c <= stripeLast; ++c)
                grid.setCellBackColorAt(r, c, style.stripeColor);
    }
    if (style.sizeFirstCol < 0 || !form)
        return;
    const int sizeLast = style.sizeLastCol < 0 ? cols - 1 : std::min(style.sizeLastCol, cols - 1);
    const QFontMetrics fm(form->font());
    for (int c = style.sizeFirstCol; c <= sizeLast; ++c) {
        if (grid.ColWidth(c) == 0)
            continue;  // hidden columns stay hidden
        // The three widest texts by estimate, measured for real.
        std::vector<std::pair<int, QString>> widest;
        for (int r = 0; r < grid.Rows(); ++r) {
            const QString t = grid.TextMatrix(r, c);
            if (t.isEmpty())
                continue;
            const int w = roughWidth(t);
            if (widest.size() < 3 || w > widest.back().first) {
                widest.emplace_back(w, t);
                std::sort(widest.begin(), widest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
                if (widest.size() > 3)
                    widest.pop_back();
            }
        }
        int need = 0;
        for (const auto& [w, t] : widest)
            need = std::max({need, fm.horizontalAdvance(t) * kTwipsPerPixel + 90, grid.textWidthTwips(t)});
        if (need > grid.ColWidth(c))
            grid.setColWidth(c, need);
    }
}

} // namespace

void FillReportGrid(FlexGrid& grid, const std::vector<QStringList>& rows, const ReportGridStyle& style,
                    const QWidget* form)
{
    fillRows(grid, rows.size(), style, form, [&](int r, size_t i) { grid.setRowTexts(r, rows[i]); });
}

void FillReportGridKeeping(FlexGrid& grid, std::vector<QStringList>&& rows, const ReportGridStyle& style,
                           const QWidget* form)
{
    // Tens of thousands of lines of seventy cells: copied, each grid row was an allocation of its own and
    // every cell a reference taken.
    const auto kept = std::make_shared<const std::vector<QStringList>>(std::move(rows));
    grid.setCellSource([kept](qint64 row, int col) {
        const QStringList& line = (*kept)[static_cast<size_t>(row)];
        return col < line.size() ? line[col] : QString();
    });
    fillRows(grid, kept->size(), style, form, [&](int r, size_t i) { grid.setRowSourced(r, static_cast<qint64>(i)); });
}
