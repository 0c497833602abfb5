// Pay strips: tiers, cells per tier and pagination.
#include "payout/PayStrips.h"

#include <gtest/gtest.h>

namespace {

// Pins how a strip of captioned cells is cut into tiers and how strips are shared out over pages,
// by plain function calls. A strip's cells fill tiers of up to ColumnsPerTier cells; StripTiers
// and TierCount must agree on the number of tiers, and PaginateStrips groups strips by such
// counts. Amount texts are checked apart from the layout.
TEST(PayStrips, CellsPerTierRoundHalvesToEven)
{
    struct Case {
        double page, cell;
        int columns;
    };
    // 740 / 100 = 7.4 gives 7, while 7.5 and 8.5 both give 8, the even neighbour. 0.4 would round
    // to 0, but one column is the least.
    for (const Case& c : {Case{740, 100, 7}, Case{750, 100, 8}, Case{850, 100, 8}, Case{860, 100, 9}, Case{40, 100, 1}})
        EXPECT_EQ(ColumnsPerTier(c.page, c.cell), c.columns) << c.page;
}

TEST(PayStrips, TiersOfFullAndPartialWidth)
{
    const int c = 8;
    auto strip = [](int n) {
        std::vector<StripCell> cells{{"工号", "E1"}, {"姓名", "甲"}};
        for (int i = 0; i < n; ++i)
            cells.push_back({QStringLiteral("项%1").arg(i + 1), "1", true});
        cells.push_back({"应发", "9", true});
        cells.push_back({"实发", "8", true});
        return cells;
    };
    struct Case {
        int items;
        std::vector<size_t> widths;
        const char* lastCaption;
    };
    // Two leading and two closing cells join the items: 13 items make 17 cells, hence tiers of 8,
    // 8 and 1.
    for (const Case& k : {Case{c - 4, {8}, "实发"}, Case{2 * c - 4, {8, 8}, "实发"}, Case{2 * c - 3, {8, 8, 1}, "实发"},
                          Case{10, {8, 6}, "实发"}, Case{1, {5}, "实发"}}) {
        const auto tiers = StripTiers(strip(k.items), c);
        ASSERT_EQ(tiers.size(), k.widths.size()) << k.items;
        for (size_t t = 0; t < tiers.size(); ++t)
            EXPECT_EQ(tiers[t].cells.size(), k.widths[t]) << k.items;
        EXPECT_EQ(tiers.back().cells.back().caption, k.lastCaption);
        EXPECT_EQ(TierCount(k.items + 4, c), int(k.widths.size()));
    }
    // n + 4 = 2c + 1: 应发 ends the second tier, 实发 stands alone.
    EXPECT_EQ(StripTiers(strip(2 * c - 3), c)[1].cells.back().caption, "应发");
}

TEST(PayStrips, PagesTakeWholeStrips)
{
    // Tier height 10, page height 50: five tiers a page.
    EXPECT_EQ(PaginateStrips({2, 2, 1, 3, 2}, 10, 50), (std::vector<PageRange>{{0, 2}, {3, 4}}));
    EXPECT_EQ(PaginateStrips({2, 7, 1}, 10, 50), (std::vector<PageRange>{{0, 0}, {1, 1}, {2, 2}}));  // taller than a page
    EXPECT_EQ(PaginateStrips({1, 1}, 10, 50), (std::vector<PageRange>{{0, 1}}));
    EXPECT_TRUE(PaginateStrips({}, 10, 50).empty());
}

TEST(PayStrips, AmountTexts)
{
    // A space stands where a minus sign would, and one more follows the digits.
    EXPECT_EQ(StripAmountText("1500.00"), " 1500.00 ");
    EXPECT_EQ(StripAmountText("-20.5"), "-20.5 ");
    EXPECT_EQ(StripAmountText("123"), " 123 ");
}

} // namespace
