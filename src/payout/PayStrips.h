// Pay strips: one strip of captioned cells per employee line, flowed into tiers of a fixed number of cells
// and split into pages by whole strips.
#pragma once

#include <QString>

#include <vector>

// Cells per tier: page width over cell width, an exact half to the even neighbour (7.5 → 8, 8.5 → 8);
// at least 1.
int ColumnsPerTier(double pageWidth, double cellWidth);

struct StripCell {
    QString caption;
    QString value;
    bool amount = false;  // right-aligned
};
struct StripTier {
    std::vector<StripCell> cells;
};
// The strip's n + 4 cells (工号, 姓名, the shown items, 应发, 实发) in tiers of `columns` cells.
std::vector<StripTier> StripTiers(const std::vector<StripCell>& cells, int columns);
int TierCount(int cellCount, int columns);

struct PageRange {
    int firstRow = 0;
    int lastRow = 0;
    bool operator==(const PageRange&) const = default;
};
// Strips (by their tier counts) onto pages of whole tiers; a strip taller than a page stands alone.
std::vector<PageRange> PaginateStrips(const std::vector<int>& tierCounts, double tierHeight, double pageHeight);
// An amount's text (with its item's decimals) as printed: a sign position before (blank unless
// negative) and a blank after.
QString StripAmountText(const QString& amount);
