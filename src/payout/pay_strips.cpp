/*
 * Cuts a run of pay cells into tiers of equal column count and groups consecutive tier blocks into
 * page ranges that fit a page's height.
 */
#include "payout/PayStrips.h"

#include <cmath>

int ColumnsPerTier(double pageWidth, double cellWidth)
{
    if (cellWidth <= 0)
        return 1;
    const int c = int(std::nearbyint(pageWidth / cellWidth));  // default rounding: halves to even
    // Half a cell's width or less rounds to 0; the floor of 1 keeps the divisions by columns below
    // valid.
    return c < 1 ? 1 : c;
}

int TierCount(int cellCount, int columns)
{
    // Rounds up: 9 cells in 4 columns give (9 + 3) / 4 = 3.
    return (cellCount + columns - 1) / columns;
}

std::vector<StripTier> StripTiers(const std::vector<StripCell>& cells, int columns)
{
    std::vector<StripTier> tiers;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (k % size_t(columns) == 0)
            tiers.emplace_back();
        tiers.back().cells.push_back(cells[k]);
    }
    return tiers;
}

std::vector<PageRange> PaginateStrips(const std::vector<int>& tierCounts, double tierHeight, double pageHeight)
{
    std::vector<PageRange> pages;
    if (tierCounts.empty())
        return pages;
    int used = 0, start = 0;
    for (int j = 0; j < int(tierCounts.size()); ++j) {
        const int t = tierCounts[size_t(j)];
        // Blocks stay whole, and one too tall gets its own page. Counts 3, 2, 4 at height 10 on 50
        // give {0,1}, {2,2}.
        if (used > 0 && (used + t) * tierHeight > pageHeight) {
            pages.push_back({start, j - 1});
            start = j;
            used = t;
        } else {
            used += t;
        }
    }
    pages.push_back({start, int(tierCounts.size()) - 1});
    return pages;
}

QString StripAmountText(const QString& amount)
{
    return amount.startsWith(u'-') ? amount + QLatin1Char(' ') : QLatin1Char(' ') + amount + QLatin1Char(' ');
}
