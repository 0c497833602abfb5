// Filling a report grid in one go: the rows after the header rows, every second data row striped,
// then the columns sized once from the widest texts (never narrowed).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class FlexGrid;
class QWidget;

struct ReportGridStyle {
    std::uint32_t stripeColor = 0;  // &H00BBGGRR
    int stripeFirstCol = 1;         // columns striped on even data rows (2, 4, ...)
    int stripeLastCol = -1;         // -1: the last column
    int sizeFirstCol = 0;           // columns widened to their texts; -1 sizes none
    int sizeLastCol = -1;           // -1: the last column
};

// The report stripes: RGB(245, 245, 255) and RGB(208, 218, 250).
std::uint32_t LightStripeColor();
std::uint32_t BlueStripeColor();

// Hides the grid's last column when no header row titles it: a format ending in "|" leaves such a column,
// which would show, print and export as an empty box (at most a total of nothing).
void HideUntitledLastColumn(FlexGrid& grid);

// Cuts the grid to its fixed rows and adds one row per entry (texts from column 0 on; missing texts are
// empty), then stripes and sizes as the style says, measuring in the form's font. An untitled last column
// is hidden.
void FillReportGrid(FlexGrid& grid, const std::vector<QStringList>& rows, const ReportGridStyle& style,
                    const QWidget* form);
// The same, the grid keeping the rows and showing their texts where they are (its cell source from now on).
void FillReportGridKeeping(FlexGrid& grid, std::vector<QStringList>&& rows, const ReportGridStyle& style,
                           const QWidget* form);
