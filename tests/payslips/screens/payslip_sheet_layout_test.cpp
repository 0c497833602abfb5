// The payslip sheet on its grid: blocks per structure, numbering, formats, subtotals, totals, the filtered
// and compact views, pinned headers and a line refreshed in place.
#include "payslips/screens/PayslipSheetLayout.h"
#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"

#include <gtest/gtest.h>

namespace {

struct It {
    const char* code;
    const char* name;
    double amount;
    const char* precision = "分";
    bool shown = true;
};

PayslipRow Line(qint64 id, const char* staff, const char* dept, const char* structure, std::vector<It> items,
                double gross = 0, double net = 0, double card = 0)
{
    PayslipRow r;
    r.对应ID = id;
    r.员工编号 = QString::fromUtf8(staff);
    r.姓名 = QStringLiteral("名") + r.员工编号;
    r.部门编号 = QString::fromUtf8(dept);
    r.部门名称 = QStringLiteral("部") + r.部门编号;
    r.岗位编号 = QStringLiteral("P1");
    r.岗位名称 = QStringLiteral("岗");
    r.工资结构 = QString::fromUtf8(structure);
    for (const It& i : items) {
        PayslipItem p;
        p.SetTexts(QString::fromUtf8(i.code), QString::fromUtf8(i.name), QString(), QString::fromUtf8(i.precision));
        p.金额 = i.amount;
        p.显示项 = i.shown;
        r.items.push_back(p);
    }
    r.应发金额 = gross;
    r.实发金额 = net;
    r.实际入卡金额 = card;
    r.卡号 = QStringLiteral("6222");
    return r;
}

// Two structures: S1 with three items (three lines), S2 with two items (two lines).
std::vector<PayslipRow> TwoStructures()
{
    std::vector<PayslipRow> rows;
    rows.push_back(Line(11, "E1", "D1", "S1 管理", {{"001", "基本", 1.5}, {"002", "奖金", 10, "元"}, {"003", "扣", 1}}, 11.5, 10.5, 10));
    rows.push_back(Line(12, "E2", "D2", "S1 管理", {{"001", "基本", 2.25}, {"002", "奖金", 20, "元"}, {"003", "扣", 2}}, 22.25, 20.25, 20));
    rows.push_back(Line(13, "E3", "D1", "S1 管理", {{"001", "基本", 0}, {"002", "奖金", 30, "元"}, {"003", "扣", 3}}, 30, 27, 0));
    rows.push_back(Line(21, "E4", "D2", "S2 操作", {{"101", "岗位", 100}, {"102", "加班", 5.5}}, 105.5, 105.5, 100));
    rows.push_back(Line(22, "E5", "D1", "S2 操作", {{"101", "岗位", 200}, {"102", "加班", 0.25}}, 200.25, 200.25, 0));
    return rows;
}

QStringList Texts(const FlexGrid& g)
{
    QStringList out;
    for (int r = 0; r < g.Rows(); ++r)
        out << g.rowTexts(r).join(u'|');
    return out;
}

TEST(PayslipSheetLayout, TwoStructuresHeadersNumbersAndTotals)
{
    const auto rows = TwoStructures();
    FlexGrid g;
    PayslipSheetLayout l;
    l.LayOut(g, rows, SheetLayoutOptions::Sheet());
    // Columns from the widest structure shown: 5 fixed, 3 items, 8 trailing.
    ASSERT_EQ(g.Cols(), 16);
    ASSERT_EQ(l.Col(PayslipLineColumn::Gross), 8);
    ASSERT_EQ(g.Rows(), 1 + 3 + 1 + 2 + 1);
    const std::vector<SheetRowKind> kinds{SheetRowKind::Title, SheetRowKind::Line, SheetRowKind::Line, SheetRowKind::Line,
                                          SheetRowKind::Header, SheetRowKind::Line, SheetRowKind::Line, SheetRowKind::Totals};
    const std::vector<int> lines{-1, 0, 1, 2, -1, 3, 4, -1};
    const QStringList col0{"序", "1", "2", "3", "", "4", "5", ""};
    for (int r = 0; r < g.Rows(); ++r) {
        EXPECT_EQ(l.Kind(r), kinds[r]) << r;
        EXPECT_EQ(l.Line(r), lines[r]) << r;
        EXPECT_EQ(g.TextMatrix(r, 0), col0[r]) << r;
        if (lines[r] >= 0) {
            EXPECT_EQ(l.GridRow(lines[r]), r);
        }
    }
    EXPECT_EQ(g.rowTexts(0).mid(5).join(u'|'), QStringLiteral("基本|奖金|扣|应发|实发|入卡金额|卡号|劳务代理公司|银行账号|划账金额|S1 管理"));
    EXPECT_EQ(g.rowTexts(4).join(u'|'),
              QStringLiteral("|部门|岗位|员工编号|姓名|岗位|加班| |应发|实发|入卡金额|卡号|劳务代理公司|银行账号|划账金额|S2 操作"));
    EXPECT_EQ(g.RowHeight(4), 650);
    EXPECT_EQ(l.FirstHeaderItems(), QStringList({"基本", "奖金", "扣"}));
    // A line of the narrower structure leaves the surplus item cell empty; amounts by precision, pay
    // totals to the 分.
    EXPECT_EQ(g.rowTexts(5).join(u'|'), QStringLiteral("4|D2 部D2|岗|E4|名E4|100.00|5.50||105.50|105.50|100.00|6222|||0.00|21"));
    EXPECT_EQ(g.RowData(5), 3);
    EXPECT_EQ(g.RowData(4), -1);
    // Totals by column position over both blocks: items, 应发 and 实发; nothing under the card columns.
    EXPECT_EQ(g.rowTexts(7).join(u'|'), QStringLiteral("|合计：||||303.75|65.75|6.00|369.50|363.50||||||"));
    EXPECT_EQ(g.cellBackColorAt(7, 0), 0x80C0FFu);
    EXPECT_EQ(g.cellBackColorAt(7, 14), 0x80C0FFu);
    EXPECT_EQ(g.ColWidth(15), 0);
    // Cells: an item, an empty slot of the narrow structure, a trailing column.
    EXPECT_EQ(l.Item(rows, 1, 6), 1);
    EXPECT_EQ(l.Item(rows, 5, 7), -1);
    EXPECT_EQ(l.Item(rows, 4, 5), -1);
    EXPECT_EQ(l.Item(rows, 7, 5), -1);
    EXPECT_EQ(l.Item(rows, 1, l.Col(PayslipLineColumn::Gross)), -1);
}

// An item shows its precision with fixed decimals, and 应发, 实发, 入卡金额 and 划账金额 two decimals,
// in the sheet and in the filtered view alike: a column never mixes "10800" and "10800.9".
TEST(PayslipSheetLayout, AmountsByPrecisionInEveryView)
{
    struct Case {
        const char* precision;
        double amount;
        const char* shown;
    };
    const Case cases[] = {
        {"元", 1234.56, "1235"}, {"角", 1234.56, "1234.6"}, {"分", 1234.56, "1234.56"}, {"", 1234.56, "1234.56"},
        {"分", 1500, "1500.00"}, {"元", 1500, "1500"}, {"角", 1500, "1500.0"}, {"元", 2.5, "3"}, {"角", -0.25, "-0.3"},
    };
    // One layout for every case: the same item under another precision is summed by its own.
    FlexGrid g;
    PayslipSheetLayout l;
    for (const Case& c : cases) {
        std::vector<PayslipRow> rows{Line(1, "E1", "D1", "S1", {{"001", "a", c.amount, c.precision}}, 10800, 10800.9, 10801.8)};
        rows[0].划账金额 = 12;
        for (const SheetLayoutOptions& options : {SheetLayoutOptions::Sheet(), SheetLayoutOptions::Filtered({0})}) {
            l.LayOut(g, rows, options);
            EXPECT_EQ(g.TextMatrix(1, 5), QString::fromUtf8(c.shown)) << c.precision << c.amount;
            EXPECT_EQ(g.TextMatrix(1, l.Col(PayslipLineColumn::Gross)), QStringLiteral("10800.00"));
            EXPECT_EQ(g.TextMatrix(1, l.Col(PayslipLineColumn::Net)), QStringLiteral("10800.90"));
            EXPECT_EQ(g.TextMatrix(1, l.Col(PayslipLineColumn::Card)), QStringLiteral("10801.80"));
            EXPECT_EQ(g.TextMatrix(1, l.Col(PayslipLineColumn::Transfer)), QStringLiteral("12.00"));
        }
        // The totals add what the cells show.
        l.LayOut(g, rows, SheetLayoutOptions::Sheet());
        EXPECT_EQ(g.TextMatrix(2, 5), FixedText(CellNumber(QString::fromUtf8(c.shown)), 2));
    }
}

TEST(PayslipSheetLayout, SubtotalsPerBlockInAndOut)
{
    const auto rows = TwoStructures();
    FlexGrid g;
    PayslipSheetLayout l;
    l.LayOut(g, rows, SheetLayoutOptions::Sheet());
    const QStringList before = Texts(g);
    l.SetSubtotals(g, rows, true);
    const std::vector<SheetRowKind> kinds{SheetRowKind::Title, SheetRowKind::Line, SheetRowKind::Line, SheetRowKind::Line,
                                          SheetRowKind::Subtotal, SheetRowKind::Header, SheetRowKind::Line,
                                          SheetRowKind::Line, SheetRowKind::Subtotal, SheetRowKind::Totals};
    ASSERT_EQ(g.Rows(), static_cast<int>(kinds.size()));
    for (int r = 0; r < g.Rows(); ++r)
        EXPECT_EQ(l.Kind(r), kinds[r]) << r;
    // 1.5 + 2.25 + 0 = 3.75; the card columns from 卡号 on stay empty.
    EXPECT_EQ(g.rowTexts(4).join(u'|'), QStringLiteral("小计|小计|小计|小计|小计|3.75|60.00|6.00|63.75|57.75|30.00|||||"));
    EXPECT_EQ(g.rowTexts(8).join(u'|'), QStringLiteral("小计|小计|小计|小计|小计|300.00|5.75|0.00|305.75|305.75|100.00|||||"));
    EXPECT_EQ(g.cellBackColorAt(4, 10), 0xFFFFC0u);
    EXPECT_EQ(g.cellBackColorAt(4, 11), FlexGrid::kNoColor);
    // Subtotals are no lines and stay out of the totals.
    EXPECT_EQ(l.Line(4), -1);
    EXPECT_EQ(g.rowTexts(9).join(u'|'), QStringLiteral("|合计：||||303.75|65.75|6.00|369.50|363.50||||||"));
    EXPECT_EQ(l.GridRow(3), 6);
    l.SetSubtotals(g, rows, false);
    EXPECT_EQ(Texts(g), before);
}

TEST(PayslipSheetLayout, FilteredAndReturned)
{
    auto rows = TwoStructures();
    rows[0].items[1].金额 = 1500;
    FlexGrid g;
    PayslipSheetLayout l;
    // Departments D2 then D1, as ticked in the list: a structure change opens a header each time.
    l.LayOut(g, rows, SheetLayoutOptions::Filtered({1, 3, 0, 2, 4}));
    const QStringList col0{"序", "1", "", "2", "", "3", "4", "", "5", ""};
    const std::vector<int> lines{-1, 1, -1, 3, -1, 0, 2, -1, 4, -1};
    ASSERT_EQ(g.Rows(), static_cast<int>(col0.size()));
    for (int r = 0; r < g.Rows(); ++r) {
        EXPECT_EQ(g.TextMatrix(r, 0), col0[r]) << r;
        EXPECT_EQ(l.Line(r), lines[r]) << r;
    }
    EXPECT_EQ(g.RowHeight(2), 600);
    EXPECT_EQ(g.TextMatrix(4, 5), QStringLiteral("基本"));
    EXPECT_EQ(g.TextMatrix(5, 6), QStringLiteral("1500"));
    EXPECT_EQ(g.TextMatrix(2, l.Col(PayslipLineColumn::Key)), QString());
    // "合计" in the last item column, 应发 and 实发 only.
    EXPECT_EQ(g.rowTexts(9).join(u'|'), QStringLiteral("|||||||合计|369.50|363.50||||||"));
    EXPECT_TRUE(g.MergeRow(9));

    l.LayOut(g, rows, SheetLayoutOptions::Returned());
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("1"));
    EXPECT_EQ(g.TextMatrix(1, 6), QStringLiteral("1500"));
    EXPECT_EQ(g.TextMatrix(5, 0), QStringLiteral("4"));
    EXPECT_EQ(g.rowTexts(7).join(u'|'), QStringLiteral("|||||||合计：|369.50|363.50||||||"));
}

TEST(PayslipSheetLayout, FilterWithoutLinesKeepsHeadingAndTotals)
{
    const auto rows = TwoStructures();
    FlexGrid g;
    PayslipSheetLayout l;
    l.LayOut(g, rows, SheetLayoutOptions::Filtered({}));
    ASSERT_EQ(g.Cols(), 13);
    ASSERT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.rowTexts(1).join(u'|'), QStringLiteral("||||合计|0.00|0.00||||||"));
    EXPECT_EQ(l.Kind(1), SheetRowKind::Totals);
    // The whole sheet without lines has no totals row.
    l.LayOut(g, {}, SheetLayoutOptions::Sheet());
    EXPECT_EQ(g.Rows(), 1);
}

TEST(PayslipSheetLayout, CompactViewOfDisplayItems)
{
    std::vector<PayslipRow> rows;
    rows.push_back(Line(1, "E1", "D1", "S1", {{"a0", "A0", 10}, {"a1", "A1", 1, "分", false}, {"a2", "A2", 20}, {"a3", "A3", 30}}, 61, 61, 50));
    rows.push_back(Line(2, "E2", "D1", "S1", {{"a0", "A0", 1}, {"a1", "A1", 1, "分", false}, {"a2", "A2", 2}, {"a3", "A3", 3}}, 7, 7, 7));
    rows.push_back(Line(3, "E3", "D1", "S2", {{"b0", "B0", 1}, {"b1", "B1", 1}, {"b2", "B2", 1}, {"b3", "B3", 1}, {"b4", "B4", 2500}}, 2500, 2500, 2500));
    FlexGrid full, g;
    PayslipSheetLayout fl, l;
    SheetLayoutOptions o = SheetLayoutOptions::Sheet();
    o.subtotals = true;
    fl.LayOut(full, rows, o);
    l.LayOut(g, rows, SheetLayoutOptions::CompactOf(o));
    // 3 and 5 display items: K = 5 + 5 + 7; the compact view keeps the full sheet's rows but its totals.
    ASSERT_EQ(g.Cols(), 17);
    ASSERT_EQ(g.Rows(), full.Rows());
    EXPECT_EQ(g.rowTexts(0).mid(5).join(u'|'), QStringLiteral("A0|A2|A3| | |应发|实发|入卡金额|卡号|劳务代理公司|银行账号|划账金额"));
    EXPECT_EQ(g.rowTexts(1).mid(5).join(u'|'), QStringLiteral("10.00|20.00|30.00|||61.00|61.00|50.00|6222|||0.00"));
    EXPECT_EQ(l.Item(rows, 1, 6), 2);
    EXPECT_EQ(l.Kind(3), SheetRowKind::Subtotal);
    EXPECT_EQ(g.rowTexts(3).mid(5).join(u'|'), QStringLiteral("11.00|22.00|33.00|0.00|0.00|||||||"));
    EXPECT_EQ(g.cellBackColorAt(3, 16), 0xFFFFC0u);
    EXPECT_EQ(g.cellBackColorAt(4, 0), kVbButtonFace);
    EXPECT_EQ(g.RowHeight(4), 600);
    EXPECT_EQ(g.TextMatrix(4, 9), QStringLiteral("B4"));
    // Totals over the lines only, including 入卡金额.
    EXPECT_EQ(g.rowTexts(7).join(u'|'), QStringLiteral("|合计：||||12.00|23.00|34.00|1.00|2500.00|2568.00|2568.00|2557.00||||"));
    EXPECT_EQ(g.cellBackColorAt(7, 16), 0x80C0FFu);
    EXPECT_EQ(l.FirstHeaderItems(), QStringList({"A0", "A2", "A3"}));
}

// The compact view beside the sheet reads as one laid out alone, whatever the sheet shows: the same lines,
// a cell shown as typed, a line changed after, other lines and formats. Neither grid holds a line's texts:
// both read them from the lines (a typed cell is held until its line is refreshed).
TEST(PayslipSheetLayout, CompactViewBesideTheSheetAndNeitherHoldsTheLines)
{
    struct Case {
        const char* label;
        SheetLayoutOptions sheet;
        bool typed;
        bool changed;
    };
    const std::vector<Case> cases{
        {"sheet", SheetLayoutOptions::Sheet(), false, false},
        {"typed cell", SheetLayoutOptions::Sheet(), true, false},
        {"changed line", SheetLayoutOptions::Sheet(), false, true},
        {"typed, then changed", SheetLayoutOptions::Sheet(), true, true},
        {"filtered sheet", SheetLayoutOptions::Filtered({3, 1, 4}), false, false},
    };
    for (const Case& c : cases) {
        auto rows = TwoStructures();
        for (int i = 0; i < 3; ++i)
            rows[static_cast<size_t>(i)].items[1].显示项 = false;  // the compact view's columns differ
        FlexGrid sheet, beside, alone;
        PayslipSheetLayout s, l, a;
        s.LayOut(sheet, rows, c.sheet);
        const int r = s.GridRow(0);
        if (c.typed)
            sheet.setTextMatrix(r, 5, QStringLiteral("1.5"));
        l.LayOut(beside, rows, SheetLayoutOptions::CompactOf(SheetLayoutOptions::Sheet()));
        if (c.changed) {
            const std::vector<qint64> sheetBefore = s.LineSums(rows[0]), besideBefore = l.LineSums(rows[0]);
            rows[0].items[2].金额 = 4;
            rows[0].应发金额 = 14.5;
            s.RefreshLine(sheet, rows, 0, sheetBefore);
            l.RefreshLine(beside, rows, 0, besideBefore);
        }
        a.LayOut(alone, rows, SheetLayoutOptions::CompactOf(SheetLayoutOptions::Sheet()));
        EXPECT_EQ(Texts(beside), Texts(alone)) << c.label;
        for (int row = 1; row < beside.Rows(); ++row)
            EXPECT_EQ(beside.RowSourced(row), l.Kind(row) == SheetRowKind::Line) << c.label << " row " << row;
        if (r > 0) {
            EXPECT_EQ(sheet.RowSourced(r), !c.typed || c.changed) << c.label;
            EXPECT_EQ(sheet.TextMatrix(r, 5), c.typed && !c.changed ? QStringLiteral("1.5") : QStringLiteral("1.50")) << c.label;
            EXPECT_EQ(sheet.TextMatrix(r, 7), c.changed ? QStringLiteral("4.00") : QStringLiteral("1.00")) << c.label;
        }
    }
}

// The grid shows the lines as they are, with no copy of their own: a line changed shows at once (its sums
// wait for RefreshLine), lines gone show blank rows, and a layout gone leaves its grid blank, never reading
// what it left.
TEST(PayslipSheetLayout, TheGridReadsTheLinesItShows)
{
    auto rows = TwoStructures();
    FlexGrid g;
    {
        PayslipSheetLayout l;
        l.LayOut(g, rows, SheetLayoutOptions::Sheet());
        const int r = l.GridRow(1);
        rows[1].items[0].金额 = 9.125;
        rows[1].姓名 = QStringLiteral("改名");
        EXPECT_EQ(g.TextMatrix(r, 5), QStringLiteral("9.13"));
        EXPECT_EQ(g.TextMatrix(r, 4), QStringLiteral("改名"));
        EXPECT_EQ(g.TextMatrix(r, 0), QStringLiteral("2"));
        const int last = l.GridRow(4);
        rows.resize(2);
        EXPECT_EQ(g.rowTexts(last).join(QString()), QString()) << "a line no longer there";
        EXPECT_EQ(g.TextMatrix(r, 4), QStringLiteral("改名"));
        rows[0].items.clear();
        EXPECT_TRUE(g.TextMatrix(l.GridRow(0), 5).isEmpty()) << "an item no longer there";
        EXPECT_EQ(g.TextMatrix(l.GridRow(0), 3), QStringLiteral("E1"));
    }
    EXPECT_TRUE(g.TextMatrix(2, 4).isEmpty());
    EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("员工编号")) << "the rows it wrote stay";
}

// One line changed: the refreshed grid reads as a fresh layout of the changed lines, in every view.
TEST(PayslipSheetLayout, RefreshedLineMatchesAFreshLayout)
{
    SheetLayoutOptions withSubtotals = SheetLayoutOptions::Sheet();
    withSubtotals.subtotals = true;
    const std::vector<std::pair<const char*, SheetLayoutOptions>> views{
        {"sheet", SheetLayoutOptions::Sheet()},
        {"subtotals", withSubtotals},
        {"filtered", SheetLayoutOptions::Filtered({3, 1, 4})},
        {"returned", SheetLayoutOptions::Returned()},
        {"compact", SheetLayoutOptions::CompactOf(withSubtotals)},
    };
    for (const auto& [label, options] : views) {
        auto rows = TwoStructures();
        FlexGrid g, fresh;
        PayslipSheetLayout l, f;
        l.LayOut(g, rows, options);
        std::vector<qint64> before = l.LineSums(rows[1]);
        rows[1].items[0].金额 = 12.5;
        rows[1].应发金额 = 32.5;
        rows[1].实发金额 = 30.5;
        rows[1].实际入卡金额 = 30.5;
        l.RefreshLine(g, rows, 1, before);
        before = l.LineSums(rows[4]);
        rows[4].items[1].金额 = 7;
        rows[4].应发金额 = 207;
        l.RefreshLine(g, rows, 4, before);
        l.RefreshLine(g, rows, 2, l.LineSums(rows[2]));  // unchanged, or not shown
        f.LayOut(fresh, rows, options);
        EXPECT_EQ(Texts(g), Texts(fresh)) << label;
    }
}

TEST(PayslipSheetLayout, HeaderBarFollowsTheBlockInView)
{
    const auto rows = TwoStructures();
    FlexGrid g;
    PayslipSheetLayout l;
    l.LayOut(g, rows, SheetLayoutOptions::Sheet());
    auto items = [&] { return g.rowTexts(0).mid(5, 3).join(u'|'); };
    struct Step {
        int top;
        const char* shown;
        int pinned;
    };
    const Step steps[] = {
        {2, "基本|奖金|扣", 0},
        {4, "岗位|加班| ", 4},  // the header row itself: pinned and scrolled past
        {5, "岗位|加班| ", 4},
        {3, "基本|奖金|扣", 0},  // back in the first block: its names again
        {6, "岗位|加班| ", 4},
        {7, "岗位|加班| ", 4},  // the totals row changes nothing
    };
    for (const Step& s : steps) {
        l.FollowScroll(g, s.top);
        EXPECT_EQ(items(), QString::fromUtf8(s.shown)) << s.top;
        EXPECT_EQ(l.PinnedHeaderRow(), s.pinned) << s.top;
    }
    EXPECT_EQ(l.HeaderRowOf(6), 4);
    EXPECT_EQ(l.HeaderRowOf(2), 0);
}

TEST(PayslipSheetLayout, OrganisationTextsFallBackToCodes)
{
    PayslipRow r = Line(1, "E1", "D9", "S1", {});
    EXPECT_EQ(SheetDepartmentText(r), QStringLiteral("D9 部D9"));
    EXPECT_EQ(SheetPostText(r), QStringLiteral("岗"));
    r.部门名称.clear();
    r.岗位名称.clear();
    EXPECT_EQ(SheetDepartmentText(r), QStringLiteral("D9"));
    EXPECT_EQ(SheetPostText(r), QStringLiteral("P1"));
}

}  // namespace
