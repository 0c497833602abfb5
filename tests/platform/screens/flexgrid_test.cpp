#include "support/DbFixture.h"

#include "platform/AppError.h"
#include "platform/screens/Colors.h"
#include "platform/screens/FlexGrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

class FlexGridTest : public UiTest {
protected:
    FlexGrid grid;
};

// A screen that never sizes its grid writes the current cell and adds rows: a new grid, like the one it
// stands for, has one header row and column around one cell, which is the current one.
TEST_F(FlexGridTest, ANewGridWritesItsOneCellAndAddsRowsBelowIt)
{
    grid.setText(QStringLiteral("甲"));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("甲"));
    EXPECT_TRUE(grid.TextMatrix(0, 0).isEmpty() && grid.TextMatrix(0, 1).isEmpty() && grid.TextMatrix(1, 0).isEmpty());
    grid.AddItem(QStringLiteral("a\tb\tc"));
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("a"));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("b")) << "a field past the last column is dropped";
    grid.setRows(1);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.FixedRows(), 1) << "the header row stays";
}

struct FormatCase {
    const char* format;
    int cols;
    std::vector<const char*> headers;
    std::vector<int> alignments;
};

class FormatStringCases : public FlexGridTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatStringCases, SetsColumnsHeadersAndAlignments)
{
    const auto& c = GetParam();
    grid.setFormatString(QString::fromUtf8(c.format));
    ASSERT_EQ(grid.Cols(), c.cols);
    for (int i = 0; i < c.cols; ++i) {
        EXPECT_EQ(grid.TextMatrix(0, i), QString::fromUtf8(c.headers[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(grid.ColAlignment(i), c.alignments[static_cast<size_t>(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatStringCases,
    ::testing::Values(
        FormatCase{"<工号|^姓名|>金额", 3, {"工号", "姓名", "金额"}, {1, 4, 7}},
        FormatCase{"序号|<部门   ", 2, {"序号", "部门   "}, {9, 1}},
        FormatCase{"|<a||>", 4, {"", "a", "", ""}, {9, 1, 9, 7}},
        FormatCase{"<单列", 1, {"单列"}, {1}}));

TEST_F(FlexGridTest, TrailingBlanksWidenAColumnAndZeroWidthHidesIt)
{
    grid.setFormatString(QStringLiteral("<部门|<部门          "));
    EXPECT_GT(grid.ColWidth(1), grid.ColWidth(0));
    grid.setColWidth(0, 0);
    grid.Refresh();
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.ColWidth(0), 0);
}

TEST_F(FlexGridTest, RowSectionOfTheFormatFillsTheFixedColumn)
{
    grid.setFormatString(QStringLiteral("|一月|二月;甲|乙|丙"));
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("甲"));
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("丙"));
    EXPECT_EQ(grid.TextMatrix(0, 2), QStringLiteral("二月"));
}

TEST_F(FlexGridTest, RowsAndColsResizeKeepingTextAndRefuseCellsOutside)
{
    grid.setCols(3);
    grid.setRows(3);
    grid.setTextMatrix(2, 2, QStringLiteral("x"));
    grid.setRows(10);
    grid.setCols(5);
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("x"));
    EXPECT_EQ(grid.TextMatrix(9, 4), QString());
    grid.setRows(2);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_THROW(grid.TextMatrix(2, 0), AppError);
    EXPECT_THROW(grid.setTextMatrix(0, 5, QStringLiteral("y")), AppError);
    EXPECT_THROW(grid.setRow(-1), AppError);
    // The view gets every change in one go.
    grid.setRows(20001);
    grid.Refresh();
    EXPECT_EQ(grid.model()->rowCount(), 20000);
    EXPECT_EQ(grid.model()->columnCount(), 5);
}

TEST_F(FlexGridTest, RowTextsFillFromTheFirstColumnAsCellByCell)
{
    grid.setCols(3);
    grid.setRows(3);
    grid.setTextMatrix(1, 2, QStringLiteral("留"));
    grid.setTextMatrix(2, 2, QStringLiteral("留"));
    struct Case {
        QStringList texts;
        QStringList row;
    };
    const Case cases[] = {
        {{QStringLiteral("1"), QStringLiteral("甲")}, {QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("留")}},
        {{QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("多")},
         {QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("丙")}},
        {{}, {QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("丙")}},
    };
    for (const Case& c : cases) {
        grid.setRowTexts(1, c.texts);
        EXPECT_EQ(grid.rowTexts(1), c.row) << c.texts.join(u',').toStdString();
        // Moved in, the texts land as copied ones do.
        QStringList moved = c.texts;
        grid.setRowTexts(2, std::move(moved));
        EXPECT_EQ(grid.rowTexts(2), c.row) << c.texts.join(u',').toStdString();
    }
    // A list still shared elsewhere keeps its texts when moved in.
    const QStringList kept = {QStringLiteral("3"), QStringLiteral("丁")};
    QStringList shared = kept;
    grid.setRowTexts(2, std::move(shared));
    EXPECT_EQ(kept, (QStringList{QStringLiteral("3"), QStringLiteral("丁")}));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("丁"));
    // A sourced row takes its texts in first: the cells not given keep what the source showed.
    grid.setCellSource([](qint64 key, int col) { return QStringLiteral("源%1-%2").arg(key).arg(col); });
    grid.setRowSourced(2, 7);
    grid.setRowTexts(2, QStringList{QStringLiteral("4")});
    EXPECT_FALSE(grid.RowSourced(2));
    EXPECT_EQ(grid.rowTexts(2), (QStringList{QStringLiteral("4"), QStringLiteral("源7-1"), QStringLiteral("源7-2")}));
    grid.Refresh();
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), QStringLiteral("丙"));
    EXPECT_THROW(grid.setRowTexts(3, {QStringLiteral("x")}), AppError);
}

TEST_F(FlexGridTest, HeaderRowIsShownAsTheViewHeader)
{
    grid.setFormatString(QStringLiteral("<工号|<姓名"));
    grid.setRows(3);
    grid.setTextMatrix(1, 1, QStringLiteral("张三"));
    grid.Refresh();
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("张三"));
    // Blanks that widen a column are not drawn into its centred title, on any of the title rows.
    grid.setFormatString(QStringLiteral("^工号      |^姓名"));
    grid.setFixedRows(2);
    grid.setTextMatrix(1, 0, grid.TextMatrix(0, 0));
    grid.Refresh();
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("工号      "));
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("工号\n工号"));
    grid.setFixedRows(1);
    grid.setFormatString(QStringLiteral("<工号|<姓名"));
    grid.Refresh();
    grid.setFixedRows(0);
    grid.Refresh();
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
}

// Two header rows merged as the grid's settings say: a title over two columns once, a column's equal
// texts once over both rows (blanks that only widen a column do not count); without merging every
// fixed cell stands alone.
TEST_F(FlexGridTest, FixedRowsMergeAsTheMergeSettingsSay)
{
    grid.setFormatString(QStringLiteral("序 |部门|总人数|符合条件人员数量及比例|符合条件人员数量及比例"));
    grid.setRows(4);
    grid.setFixedRows(2);
    grid.setFixedCols(2);
    grid.setRowTexts(1, {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("总人数"), QStringLiteral("人数"), QStringLiteral("比例")});
    grid.setRowTexts(2, {QStringLiteral("1"), QStringLiteral("人事部"), QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5")});
    grid.setColWidth(3, 600);
    grid.setColWidth(4, 600);
    auto header = [&](int section) { return grid.model()->headerData(section, Qt::Horizontal).toString(); };
    grid.Refresh();
    EXPECT_EQ(grid.fixedCellBlock(0, 3), QRect(3, 0, 1, 1));
    EXPECT_EQ(header(0), QStringLiteral("序\n序"));

    grid.setMergeCells(FlexGrid::flexMergeFree);
    grid.setMergeRow(0, true);
    grid.setMergeRow(1, true);
    for (int c : {0, 1, 2})
        grid.setMergeCol(c, true);
    grid.setColWidth(3, 600);  // laid out again: merging never narrows a column by itself
    grid.Refresh();
    struct Case {
        int row, col;
        QRect block;
    };
    for (const Case& c : {Case{0, 0, {0, 0, 1, 2}}, Case{1, 0, {0, 0, 1, 2}}, Case{1, 2, {2, 0, 1, 2}},
                          Case{0, 3, {3, 0, 2, 1}}, Case{0, 4, {3, 0, 2, 1}}, Case{1, 3, {3, 1, 1, 1}},
                          Case{1, 4, {4, 1, 1, 1}}, Case{2, 3, {3, 2, 1, 1}}})
        EXPECT_EQ(grid.fixedCellBlock(c.row, c.col), c.block) << c.row << "," << c.col;
    EXPECT_EQ(header(0), QStringLiteral("序"));
    EXPECT_EQ(header(3), QStringLiteral("符合条件人员数量及比例\n人数"));
    EXPECT_EQ(header(4), QStringLiteral("比例"));
    // The title spread over two columns does not widen the first of them.
    EXPECT_LT(grid.columnWidth(3), QFontMetrics(grid.horizontalHeader()->font()).horizontalAdvance(grid.TextMatrix(0, 3)));
    EXPECT_GE(grid.horizontalHeader()->height(), 2 * QFontMetrics(grid.horizontalHeader()->font()).lineSpacing());

    // Restricted to columns: a column merges down only where the columns left of it do.
    grid.setMergeCells(FlexGrid::flexMergeRestrictColumns);
    grid.setTextMatrix(1, 0, QStringLiteral("编号"));
    grid.Refresh();
    EXPECT_EQ(grid.fixedCellBlock(0, 1), QRect(1, 0, 1, 1));
    EXPECT_EQ(grid.fixedCellBlock(0, 3), QRect(3, 0, 2, 1));
    grid.setMergeRow(0, false);
    EXPECT_EQ(grid.fixedCellBlock(0, 3), QRect(3, 0, 1, 1));
}

TEST_F(FlexGridTest, AddItemRemoveItemAndClear)
{
    grid.setCols(3);
    grid.setRows(1);
    grid.AddItem(QStringLiteral("1\t甲\t10"));
    grid.AddItem(QStringLiteral("2\t乙"));
    grid.AddItem(QStringLiteral("0\t首"), 1);
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.rowTexts(1), (QStringList{QStringLiteral("0"), QStringLiteral("首"), QString()}));
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("乙"));
    grid.RemoveItem(1);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("甲"));
    grid.setRow(2);
    grid.setCol(1);
    grid.setCellBackColor(0x0000FF);
    EXPECT_EQ(grid.cellBackColorAt(2, 1), 0x0000FFu);
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(1, 1), QString());
    EXPECT_EQ(grid.cellBackColorAt(2, 1), FlexGrid::kNoColor);
}

TEST_F(FlexGridTest, ColoursAreBgrValuesAndSystemColoursComeFromThePalette)
{
    EXPECT_EQ(VbColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(VbColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(VbColor(0x00C0FFFF), QColor(255, 255, 192));
    EXPECT_EQ(VbColorValue(QColor(1, 2, 3)), 0x030201u);
    EXPECT_TRUE(VbColor(kVbButtonFace).isValid());
    grid.setRows(3);
    grid.setFillStyle(1);
    grid.setRow(1);
    grid.setCol(0);
    grid.setRowSel(2);
    grid.setColSel(1);
    grid.setCellForeColor(0x00FF00);
    for (int r = 1; r <= 2; ++r)
        for (int c = 0; c <= 1; ++c)
            EXPECT_EQ(grid.cellForeColorAt(r, c), 0x00FF00u);
    grid.Refresh();
    EXPECT_EQ(grid.model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 255, 0));
}

// Counts the pixels of a header line (top or bottom half of a section) that are plainly red or plainly dark.
struct InkCount {
    int red = 0;
    int dark = 0;
};

InkCount inkIn(const QImage& image, const QRect& area)
{
    InkCount n;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++n.red;
            else if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                ++n.dark;
        }
    return n;
}

TEST_F(FlexGridTest, EachFixedRowOfTheHeaderKeepsItsOwnTextColour)
{
    grid.setCols(2);
    grid.setRows(3);
    grid.setFixedRows(2);
    grid.setTextMatrix(0, 1, QStringLiteral("WWWW"));
    grid.setTextMatrix(1, 1, QStringLiteral("8888"));
    grid.setCellForeColorAt(0, 1, 0x0000FF);
    grid.setColWidth(1, 1500);
    grid.resize(300, 150);
    grid.show();
    QApplication::processEvents();
    QHeaderView* header = grid.horizontalHeader();
    const QImage image = header->grab().toImage();
    const int left = header->sectionViewportPosition(1);
    const QRect section(left + 2, 2, header->sectionSize(1) - 4, header->height() - 4);
    const QRect top(section.left(), section.top(), section.width(), section.height() / 2);
    const QRect bottom(section.left(), section.top() + section.height() / 2, section.width(), section.height() / 2);
    EXPECT_GT(inkIn(image, top).red, 0) << "the coloured row is drawn in its colour";
    EXPECT_EQ(inkIn(image, bottom).red, 0) << "the row below keeps the plain text colour";
    EXPECT_GT(inkIn(image, bottom).dark, 0);
}

struct SortCase {
    int code;
    std::vector<const char*> input;
    std::vector<const char*> expected;
};

class SortCases : public FlexGridTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortCases, SortsTheScrollableRowsByTheCurrentColumn)
{
    const auto& c = GetParam();
    grid.setCols(2);
    grid.setRows(1);
    for (const char* v : c.input)
        grid.AddItem(QStringLiteral("k\t") + QString::fromUtf8(v));
    grid.setRow(1);
    grid.setCol(1);
    grid.setSort(c.code);
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(grid.TextMatrix(static_cast<int>(i) + 1, 1), QString::fromUtf8(c.expected[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SortCases,
    ::testing::Values(SortCase{FlexGrid::flexSortNumericAscending, {"10", "9", "-1", "2.5"}, {"-1", "2.5", "9", "10"}},
                      SortCase{FlexGrid::flexSortNumericDescending, {"10", "9", "100"}, {"100", "10", "9"}},
                      SortCase{FlexGrid::flexSortStringAscending, {"b", "B", "a"}, {"B", "a", "b"}},
                      SortCase{FlexGrid::flexSortStringNoCaseAscending, {"b", "C", "a"}, {"a", "b", "C"}},
                      SortCase{FlexGrid::flexSortStringDescending, {"10", "9", "100"}, {"9", "100", "10"}},
                      SortCase{FlexGrid::flexSortGenericAscending, {"x", "10", "9"}, {"9", "10", "x"}},
                      SortCase{FlexGrid::flexSortGenericDescending, {"x", "10", "9"}, {"x", "10", "9"}}));

TEST_F(FlexGridTest, SortKeepsTheHeaderAndMovesWholeRows)
{
    grid.setFormatString(QStringLiteral("<工号|<姓名"));
    grid.setRows(1);
    grid.AddItem(QStringLiteral("003\t丙"));
    grid.AddItem(QStringLiteral("001\t甲"));
    grid.setRow(1);
    grid.setCol(0);
    grid.setSort(FlexGrid::flexSortStringAscending);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("工号"));
    EXPECT_EQ(grid.rowTexts(1), (QStringList{QStringLiteral("001"), QStringLiteral("甲")}));
}

TEST_F(FlexGridTest, RowAndColumnDataTravelWithTheirRowsAndColumns)
{
    grid.setCols(2);
    grid.setRows(1);
    grid.AddItem(QStringLiteral("b"));
    grid.AddItem(QStringLiteral("a"));
    EXPECT_EQ(grid.RowData(1), 0);
    grid.setRowData(1, 5000000000LL);  // keys wider than 32 bits survive
    grid.setRowData(2, 7);
    grid.setColData(1, 42);
    grid.setRow(1);
    grid.setCol(0);
    grid.setSort(FlexGrid::flexSortStringAscending);
    EXPECT_EQ(grid.RowData(1), 7);
    EXPECT_EQ(grid.RowData(2), 5000000000LL);
    grid.AddItem(QStringLiteral("c"), 1);
    EXPECT_EQ(grid.RowData(1), 0);
    EXPECT_EQ(grid.RowData(2), 7);
    grid.RemoveItem(1);
    EXPECT_EQ(grid.RowData(1), 7);
    grid.setCols(3);
    EXPECT_EQ(grid.ColData(1), 42);
    EXPECT_EQ(grid.ColData(2), 0);
    EXPECT_THROW(grid.RowData(9), AppError);
    EXPECT_THROW(grid.setColData(3, 1), AppError);
}

// Sourced rows hold no texts: wherever a text is read (the cell, the row, the view, a sort) it comes from
// the source by the row's key, so it follows what the source holds; setting a text takes the row's texts in
// and keeps them from then on; Clear leaves no row sourced.
TEST_F(FlexGridTest, SourcedRowsShowTheSourceByTheirKeyUntilATextIsSet)
{
    QStringList names{QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("乙")};
    grid.setCellSource([&names](qint64 key, int col) {
        return col == 0 ? QString::number(key) : names.value(static_cast<qsizetype>(key));
    });
    grid.setFormatString(QStringLiteral("<序|<姓名"));
    grid.setRows(4);
    for (int r = 1; r < 4; ++r)
        grid.setRowSourced(r, r - 1);
    EXPECT_TRUE(grid.RowSourced(1));
    EXPECT_FALSE(grid.RowSourced(0));
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("姓名"));
    EXPECT_EQ(grid.rowTexts(2), (QStringList{QStringLiteral("1"), QStringLiteral("甲")}));
    grid.Refresh();
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("丙"));
    EXPECT_EQ(grid.RowData(3), 2);

    names[0] = QStringLiteral("丁");  // the source changed: the row shows it at once
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("丁"));

    // Sorted by name: the rows move with their keys.
    grid.setRow(1);
    grid.setCol(1);
    grid.setSort(FlexGrid::flexSortStringAscending);
    QStringList sorted;
    for (int r = 1; r < 4; ++r)
        sorted << grid.TextMatrix(r, 1) + QString::number(grid.RowData(r));
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("丁0"), QStringLiteral("乙2"), QStringLiteral("甲1")}));

    // A text set: the row holds the source's other texts as they were, and no longer follows it.
    grid.setTextMatrix(2, 1, QStringLiteral("改"));
    EXPECT_FALSE(grid.RowSourced(2));
    names[2] = QStringLiteral("戊");
    EXPECT_EQ(grid.rowTexts(2), (QStringList{QStringLiteral("2"), QStringLiteral("改")}));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("丁"));

    // More columns: a sourced row asks the source for them too.
    grid.setCols(3);
    EXPECT_TRUE(grid.RowSourced(1));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("丁"));
    EXPECT_TRUE(grid.TextMatrix(2, 2).isEmpty());

    grid.setCellSource({});  // no source: sourced rows show blank
    EXPECT_TRUE(grid.TextMatrix(1, 1).isEmpty());
    grid.setCellSource([](qint64, int) { return QStringLiteral("x"); });
    grid.Clear();
    EXPECT_FALSE(grid.RowSourced(1));
    EXPECT_TRUE(grid.TextMatrix(1, 1).isEmpty());
    EXPECT_THROW(grid.setRowSourced(4, 0), AppError);
}

TEST_F(FlexGridTest, MergedColumnsJoinEqualNeighbours)
{
    grid.setCols(2);
    grid.setRows(1);
    for (const char* r : {"A\t1", "A\t1", "B\t1", "B\t2"})
        grid.AddItem(QString::fromUtf8(r));
    grid.setMergeCells(FlexGrid::flexMergeFree);
    grid.setMergeCol(0, true);
    grid.setMergeCol(1, true);
    EXPECT_TRUE(grid.isMergedWithAbove(2, 0));
    EXPECT_FALSE(grid.isMergedWithAbove(3, 0));
    EXPECT_TRUE(grid.isMergedWithAbove(3, 1));  // free merging ignores the left column
    grid.setMergeCells(FlexGrid::flexMergeRestrictColumns);
    EXPECT_FALSE(grid.isMergedWithAbove(3, 1));
    grid.Refresh();
    EXPECT_EQ(grid.rowSpan(0, 0), 2);
}

// A number column merges its header rows only: equal figures of neighbouring rows stay apart, on screen
// and for a printout, which merges the runs of MergeCol columns.
TEST_F(FlexGridTest, AHeaderOnlyColumnMergesItsHeaderAndNeverItsRows)
{
    grid.setCols(3);
    grid.setRows(5);
    grid.setFixedRows(2);
    grid.setFixedCols(0);
    grid.setRowTexts(0, {QStringLiteral("部门"), QStringLiteral("夜班数"), QStringLiteral("出勤")});
    grid.setRowTexts(1, {QStringLiteral("部门"), QStringLiteral("夜班数"), QStringLiteral("天数")});
    grid.setRowTexts(2, {QStringLiteral("一部"), QStringLiteral("20"), QStringLiteral("1")});
    grid.setRowTexts(3, {QStringLiteral("一部"), QStringLiteral("20"), QStringLiteral("1")});
    grid.setRowTexts(4, {QStringLiteral("一部"), QStringLiteral("17"), QStringLiteral("1")});
    grid.setMergeCells(FlexGrid::flexMergeFree);
    grid.setMergeCol(0, true);
    grid.setMergeHeaderCol(1, true);
    grid.Refresh();
    EXPECT_EQ(grid.fixedCellBlock(0, 1), QRect(1, 0, 1, 2));
    EXPECT_EQ(grid.fixedCellBlock(0, 0), QRect(0, 0, 1, 2));
    EXPECT_FALSE(grid.MergeCol(1));
    EXPECT_TRUE(grid.MergeHeaderCol(1));
    EXPECT_TRUE(grid.MergeHeaderCol(0));
    EXPECT_FALSE(grid.isMergedWithAbove(3, 1));
    EXPECT_EQ(grid.rowSpan(0, 1), 1);
    EXPECT_TRUE(grid.isMergedWithAbove(3, 0));
    EXPECT_EQ(grid.rowSpan(0, 0), 3);
    grid.setMergeHeaderCol(1, false);
    EXPECT_EQ(grid.fixedCellBlock(0, 1), QRect(1, 0, 1, 1));
}

// A row height is kept in twips on its own row and shown in pixels; laying it out changes nothing
// in the grid, so the grid goes idle after one refresh.
TEST_F(FlexGridTest, RowHeightsShowInPixelsAndTheGridGoesIdle)
{
    grid.setCols(3);
    grid.setRows(5);
    grid.setFixedRows(2);
    grid.setRowHeightTwips(0, 600);
    grid.setRowHeightTwips(3, 600);
    grid.setRowHeightTwips(4, 0);
    grid.Refresh();
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(resets.count() + changes.count(), 0) << "the grid refreshes itself again and again";
    EXPECT_EQ(grid.RowHeight(3), 600);
    EXPECT_EQ(grid.RowHeight(4), 0);
    EXPECT_EQ(grid.RowHeight(1), grid.RowHeight(2));
    EXPECT_EQ(grid.rowHeight(1), 600 / kTwipsPerPixel);
    EXPECT_EQ(grid.rowHeight(2), 0);
    EXPECT_EQ(grid.rowHeight(0), grid.RowHeight(2) / kTwipsPerPixel);
}

TEST_F(FlexGridTest, ClickingACellMovesTheCurrentCell)
{
    grid.setRows(4);
    grid.setCols(3);
    grid.Refresh();
    QSignalSpy spy(&grid, &FlexGrid::RowColChange);
    grid.selectionModel()->setCurrentIndex(grid.model()->index(2, 2), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(spy.count(), 1);
}

// Widths made for another font (a format string's header, a twips figure) never cut a header or a
// short text of the first rows; the width set stays what ColWidth reads, hidden columns stay hidden.
TEST_F(FlexGridTest, ShownColumnsAreAtLeastAsWideAsTheirTexts)
{
    grid.setFormatString(QStringLiteral("<序|<工号|^日期|>金额|<备注|隐藏"));
    grid.setColWidth(1, 300);
    grid.setColWidth(5, 0);
    grid.setRows(260);
    for (int r = 1; r < grid.Rows(); ++r)
        grid.setRowTexts(r, {QString::number(r), QStringLiteral("1000%1").arg(r), QStringLiteral("2026-12-15"),
                             QStringLiteral("123456.78"), QString(), QStringLiteral("很长的隐藏文字")});
    grid.setTextMatrix(3, 4, QStringLiteral("备注 %1").arg(QString(300, u'长')));  // a remark is not fitted whole
    grid.setTextMatrix(250, 2, QStringLiteral("2026-12-15 至 2027-01-31"));   // beyond the rows fitted
    grid.Refresh();
    EXPECT_TRUE(cutColumns(grid) == std::vector<int>{4}) << "only the long remark is cut";
    EXPECT_EQ(grid.ColWidth(1), 300);
    EXPECT_TRUE(grid.isColumnHidden(5));
    EXPECT_LT(grid.columnWidth(2), QFontMetrics(grid.font()).horizontalAdvance(grid.TextMatrix(250, 2)));

    // A text written later widens its column at the next refresh; a column the user widened stays so.
    grid.setColumnWidth(0, 200);
    grid.setTextMatrix(2, 1, QStringLiteral("100000000000002"));
    grid.Refresh();
    EXPECT_TRUE(cutColumns(grid) == std::vector<int>{4});
    EXPECT_EQ(grid.columnWidth(0), 200);
}

// An editor laid over a cell, as the screens place theirs: a child of the viewport, of the grid or
// of the form around it must cover the cell the user sees, also right after the grid was filled.
TEST_F(FlexGridTest, CellRectIsWhereTheCellShowsInTheEditorsParent)
{
    QWidget form;
    form.resize(400, 300);
    auto* frame = new QWidget(&form);
    frame->setGeometry(7, 11, 380, 280);
    auto* g = new FlexGrid(frame);
    g->setGeometry(5, 13, 360, 250);
    g->setFormatString(QStringLiteral("<序|<工号|>金额"));
    g->setRows(6);
    g->setTextMatrix(3, 2, QStringLiteral("12.50"));
    form.show();
    for (QWidget* parent : {static_cast<QWidget*>(g->viewport()), static_cast<QWidget*>(g), frame, &form}) {
        const QRect rect = g->cellRect(3, 2, parent);
        ASSERT_TRUE(rect.isValid());
        const QRect shown = g->visualRect(g->model()->index(2, 2));
        EXPECT_EQ(rect, QRect(g->viewport()->mapTo(&form, shown.topLeft()) - parent->mapTo(&form, QPoint()), shown.size()))
            << parent->metaObject()->className();
        EXPECT_GT(rect.height(), 0);
    }
    // A cell of the header row or a hidden column is not a place for an editor.
    EXPECT_FALSE(g->cellRect(0, 1, g).isValid());
    g->setColWidth(1, 0);
    EXPECT_FALSE(g->cellRect(2, 1, g).isValid());
}

TEST_F(FlexGridTest, HidingAFocusedEditorOverTheGridKeepsTheCurrentCell)
{
    QWidget form;
    auto* g = new FlexGrid(&form);
    g->setCols(4);
    g->setRows(4);
    g->setColWidth(3, 0);
    auto* editor = new QLineEdit(g->viewport());
    form.resize(300, 200);
    g->resize(300, 200);
    form.show();
    QApplication::setActiveWindow(&form);
    g->setRow(3);
    g->setCol(2);
    g->Refresh();
    editor->setGeometry(g->cellRect(3, 2, g->viewport()));
    editor->show();
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());
    editor->hide();
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->Col(), 2);
}

} // namespace
