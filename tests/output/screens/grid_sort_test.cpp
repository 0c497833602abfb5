// Header-click sorting, driven by real clicks on the grid's header.
#include "support/DbFixture.h"

#include "output/screens/GridSort.h"
#include "platform/AppError.h"
#include "platform/screens/FlexGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

namespace {

// Checks that clicks on a grid's header sort its rows by the descriptors registered for the
// columns. A simulated mouse click reaches the header, the grid emits Click, and the connected
// sorter sorts by the column and height of the last press. Tests register descriptors with Add,
// connect the sorter through sortOnClick, click, then compare column texts from top to bottom. The
// two plain tests at the end use the descriptor collection and a single descriptor without a grid.
// Expected orders depend on how often a column was clicked before, so the sequence of clicks
// matters.
class GridSortTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        grid_.setFormatString(QStringLiteral("序号|<代码   |>数量   |<名称   |键"));
        const std::vector<QStringList> rows = {
            {QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("10"), QStringLiteral("Beta"), QStringLiteral("3")},
            {QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("9"), QStringLiteral("alpha"), QStringLiteral("1")},
            {QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("100"), QStringLiteral("Gamma"), QStringLiteral("2")},
        };
        for (const QStringList& r : rows)
            grid_.AddItem(r.join(u'\t'));
        grid_.RemoveItem(1);  // the empty row the grid starts with
        grid_.resize(640, 240);
        grid_.show();
        // Clicks are aimed by the header's real geometry, so the window must be on screen first; a
        // failed assertion here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
        sorter_.Clear();
        sorter_.setGrid(&grid_);
    }

    // The screens' pattern: the grid's click sorts.
    void sortOnClick()
    {
        QObject::connect(&grid_, &FlexGrid::Click, &grid_, [this] { sorter_.Sort(); });
    }

    // Clicks the middle of a column's header section, at height y in pixels or halfway down when y
    // is negative. The section position is relative to the viewport, so it follows horizontal
    // scrolling.
    void clickHeader(int col, int y = -1)
    {
        grid_.Refresh();
        QHeaderView* header = grid_.horizontalHeader();
        const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, y < 0 ? header->height() / 2 : y));
    }

    // Reads from the first row below the fixed ones, so header texts never enter the comparison,
    // even with two fixed rows.
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = grid_.FixedRows(); r < grid_.Rows(); ++r)
            out << grid_.TextMatrix(r, col);
        return out;
    }

    FlexGrid grid_;
    // Declared after grid_, so it is destroyed before the grid whose address it was given.
    cColFlexGridSortColumn sorter_;
};

QStringList texts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// One column with its two orders: first is expected after clicks one and three, second after click
// two.
struct OrderCase {
    int column;
    int defaultOrder;
    int alternateOrder;
    QStringList first;
    QStringList second;
};

class SortOrders : public GridSortTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SortOrders, FirstClickUsesTheDefaultTheNextTheAlternate)
{
    const OrderCase& c = GetParam();
    // The other columns get order 7 and no alternate, so a sort that picked the wrong descriptor
    // would show in the result.
    for (int col = 1; col < grid_.Cols(); ++col)
        sorter_.Add(col, true, col == c.column ? c.defaultOrder : 7, col == c.column ? QVariant(c.alternateOrder) : QVariant());
    sortOnClick();
    clickHeader(c.column);
    EXPECT_EQ(column(c.column), c.first);
    clickHeader(c.column);
    EXPECT_EQ(column(c.column), c.second);
    clickHeader(c.column);
    EXPECT_EQ(column(c.column), c.first);
}

// The pairs tell the orders apart: 3 compares 9, 10, 100 as numbers, while 7 compares them as text
// and puts 9 last. On letters 7 puts b after C, and 5 ignores case. The last row has equal orders,
// so the second click changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SortOrders,
    ::testing::Values(OrderCase{2, 3, 4, texts({"9", "10", "100"}), texts({"100", "10", "9"})},
                      OrderCase{2, 7, 8, texts({"10", "100", "9"}), texts({"9", "100", "10"})},
                      OrderCase{1, 7, 8, texts({"A", "C", "b"}), texts({"b", "C", "A"})},
                      OrderCase{1, 5, 6, texts({"A", "b", "C"}), texts({"C", "b", "A"})},
                      OrderCase{3, 5, 6, texts({"alpha", "Beta", "Gamma"}), texts({"Gamma", "Beta", "alpha"})},
                      OrderCase{2, 3, 3, texts({"9", "10", "100"}), texts({"9", "10", "100"})}));

// Column 1 goes from order 7 to 8 although column 2 was clicked in between, so its second click
// gives b, C, A.
TEST_F(GridSortTest, EachColumnAlternatesOnItsOwn)
{
    sorter_.Add(1, true, 7, 8);
    sorter_.Add(2, true, 3, 4);
    sortOnClick();
    clickHeader(1);
    clickHeader(2);
    EXPECT_EQ(column(2), texts({"9", "10", "100"}));
    clickHeader(1);
    EXPECT_EQ(column(1), texts({"b", "C", "A"}));
}

// Column 4 holds 3, 1, 2 for Beta, alpha, Gamma, so sorting by it gives alpha, Gamma, Beta; the
// names' own order 7 would give Beta, Gamma, alpha. The current column ends up as the clicked one,
// not the hidden one.
TEST_F(GridSortTest, AHiddenSortColumnGivesTheOrder)
{
    sorter_.Add(1, true, 7, 8);
    sorter_.Add(2, true, 3, 4);
    sorter_.Add(3, true, 7, 8, 4);
    sortOnClick();
    clickHeader(3);
    EXPECT_EQ(column(3), texts({"alpha", "Gamma", "Beta"}));
    EXPECT_EQ(grid_.Col(), 3);
}

TEST_F(GridSortTest, AColumnThatMayNotBeSortedSaysSo)
{
    sorter_.Add(1, false, 7, 8);
    sortOnClick();
    const QStringList before = column(1);
    clickHeader(1);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Column is not sortable")});
    EXPECT_EQ(dialogs().shown().front().icon, MsgIcon::Information);
    EXPECT_EQ(column(1), before);
}

TEST_F(GridSortTest, OnlyPressesOnTheHeaderRightOfColumnZeroSort)
{
    for (int col = 1; col < grid_.Cols(); ++col)
        sorter_.Add(col, true, 7, 8);
    sortOnClick();
    const QStringList before = column(1);

    // A data cell.
    grid_.Refresh();
    QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, grid_.visualRect(grid_.model()->index(0, 1)).center());
    EXPECT_EQ(column(1), before);

    // A column beyond the last descriptor.
    sorter_.Remove(QStringLiteral("4"));
    // Descriptors added without a key are found under their column number, so column 4 has none
    // now and its rows keep the order they were added in.
    clickHeader(4);
    EXPECT_EQ(column(4), texts({"3", "1", "2"}));

    // Column 1 scrolled under the strip where column 0 lies.
    grid_.setColWidth(0, 1500);
    for (int col = 1; col < grid_.Cols(); ++col)
        grid_.setColWidth(col, 1500);
    grid_.resize(260, 240);
    grid_.Refresh();
    QCoreApplication::processEvents();  // the new widths reach the scroll bar
    const bool perItem = grid_.horizontalScrollMode() == QAbstractItemView::ScrollPerItem;
    // The bar counts columns or pixels depending on the scroll mode; either value moves exactly
    // column 0 out of view. With equal widths, column 1 then fills the strip column 0 had, and
    // column 2 lies just right of it.
    grid_.horizontalScrollBar()->setValue(perItem ? 1 : grid_.horizontalHeader()->sectionSize(0));
    ASSERT_EQ(grid_.horizontalHeader()->sectionViewportPosition(1), 0);
    clickHeader(1);
    EXPECT_EQ(column(1), before);
    clickHeader(2);
    EXPECT_EQ(column(2), texts({"10", "100", "9"}));
}

TEST_F(GridSortTest, OnlyTheFirstOfTwoFixedRowsIsTheHeader)
{
    grid_.AddItem(QStringLiteral("\t代号\t件数\t名\t号"), 1);
    grid_.setFixedRows(2);
    sorter_.Add(1, true, 7, 8);
    sortOnClick();
    const QStringList before = column(1);
    // Two pixels above the header's bottom edge is inside the second fixed row.
    clickHeader(1, grid_.horizontalHeader()->height() - 2);
    EXPECT_EQ(column(1), before);
    clickHeader(1, 2);
    EXPECT_EQ(column(1), texts({"A", "C", "b"}));

    // The same through MouseDown itself: y below row 0 is not the header.
    sorter_.MouseDown(2000, grid_.RowHeight(0) + 10);
    sorter_.Sort();
    EXPECT_EQ(column(1), texts({"A", "C", "b"}));
}

// The column was already sorted once, so a remembered state would make the next click use order 8
// and give b, C, A.
TEST_F(GridSortTest, ClearForgetsTheOrders)
{
    sorter_.Add(1, true, 7, 8);
    sortOnClick();
    clickHeader(1);
    sorter_.Clear();
    sorter_.Add(1, true, 7, 8);
    clickHeader(1);
    EXPECT_EQ(column(1), texts({"A", "C", "b"}));
}

// Sort is called directly rather than from the Click signal, because Qt does not support
// exceptions passing through its signal and event handling.
TEST_F(GridSortTest, AHiddenSortColumnThatIsNoNumberFailsTheSort)
{
    sorter_.Add(1, true, 7, 8, QStringLiteral("x"));
    clickHeader(1);
    EXPECT_THROW(sorter_.Sort(), AppError);
}

// A string argument is a key, a number is a position counted from 1. The list grows from 3, 5 to
// 3, 4, 5 and then 3, 1, 4, 5.
TEST(SortColumnCollection, KeepsDescriptorsByKeyAndPosition)
{
    cColFlexGridSortColumn sorter;
    sorter.Add(3, true, 7, 8);
    sorter.Add(5, true, 3);
    sorter.Add(4, false, 7, {}, {}, QStringLiteral("5"));  // before the element keyed "5"
    sorter.Add(1, true, 7, {}, {}, {}, 1);                  // after position 1
    std::vector<int> order;
    for (cFlexGridSortColumn* d : sorter.Items())
        order.push_back(d->SortColumn());
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 5}));

    EXPECT_EQ(sorter.Item(QStringLiteral("4")).SortColumn(), 4);
    EXPECT_FALSE(sorter.Item(QStringLiteral("4")).IsSortable());
    EXPECT_EQ(sorter.Item(2).SortColumn(), 1);
    EXPECT_TRUE(sorter.HasItem(QStringLiteral("5")));
    EXPECT_FALSE(sorter.HasItem(QStringLiteral("9")));
    EXPECT_FALSE(sorter.HasItem(9));

    // Removing an unknown key is silently accepted, unlike Item, which throws for one.
    sorter.Remove(QStringLiteral("9"));
    sorter.Remove(QStringLiteral("3"));
    EXPECT_EQ(sorter.Items().size(), 3u);

    struct Failure {
        std::function<void()> call;
        QString message;
    };
    // Three descriptors remain, for columns 1, 4 and 5: key 4 is taken, keys 8 and 3 do not exist,
    // and position 7 is past the end. An unknown key and a bad position give different messages.
    const std::vector<Failure> failures = {
        {[&] { sorter.Add(4, true, 7); }, QStringLiteral("此键已与该集合的一个元素相关联.  In cColFlexGridSortColumn::Add()")},
        {[&] { sorter.Add(6, true, 7, {}, {}, QStringLiteral("8")); }, QStringLiteral("无效的过程调用或参数.  In cColFlexGridSortColumn::Add()")},
        {[&] { sorter.Item(QStringLiteral("3")); }, QStringLiteral("无效的过程调用或参数.  In cColFlexGridSortColumn::Item()")},
        {[&] { sorter.Item(7); }, QStringLiteral("下标越界.  In cColFlexGridSortColumn::Item()")},
    };
    for (const Failure& f : failures) {
        try {
            f.call();
            ADD_FAILURE() << "no error: " << f.message.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), f.message);
        }
    }
}

TEST(SortColumnDescriptor, AlternatesBetweenItsTwoOrders)
{
    cFlexGridSortColumn d;
    d.setIsSortable(true);
    d.setSortColumn(3);
    d.setDefaultSortOrder(3);
    d.setAlternateSortOrder(4);
    // Reading SortOrder changes state: each call on a sortable descriptor hands out one order and
    // switches to the other.
    EXPECT_EQ(d.SortOrder(), 3);
    EXPECT_EQ(d.SortOrder(), 4);
    EXPECT_EQ(d.SortOrder(), 3);
    d.setIsSortable(false);
    // 0 stands for no sort, whatever orders are set.
    EXPECT_EQ(d.SortOrder(), 0);
    EXPECT_EQ(d.SortColumn(), 3);
    // Once set, the hidden column replaces the descriptor's own in SortColumn.
    d.setHiddenSortColumn(12);
    EXPECT_EQ(d.SortColumn(), 12);
}

} // namespace
