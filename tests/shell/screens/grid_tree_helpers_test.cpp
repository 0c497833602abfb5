// Grid fitting, stripes, row highlight, one-row wheel scrolling, and tree loading placeholders.
#include "ShellTestData.h"

#include "shell/screens/GridHelpers.h"
#include "shell/screens/TreeHelpers.h"

#include "platform/screens/FlexGrid.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {

class GridHelpersTest : public UiTest {
protected:
    // A 3-column grid: header, two data rows; column 2 has the general header alignment.
    void fill(FlexGrid& grid)
    {
        grid.setFormatString(QStringLiteral("<姓名|>工资|备注"));
        grid.setFixedAlignment(2, FlexGrid::flexAlignGeneral);
        grid.setRows(3);
        grid.setTextMatrix(1, 0, QStringLiteral("张三"));
        grid.setTextMatrix(2, 0, QStringLiteral("欧阳明月"));
        grid.setTextMatrix(1, 1, QString());
        grid.setTextMatrix(2, 1, QString());
        grid.setTextMatrix(1, 2, QStringLiteral("很长很长很长的备注"));
        grid.setColWidth(2, 777);
    }
    // The form's measure plus 90 twips, but never less than the grid needs to draw the text uncut in
    // its own font within its cell margins (8 pixels).
    int measured(const QWidget& form, const QString& text, const FlexGrid& grid) const
    {
        const int inForm = QFontMetrics(form.font()).horizontalAdvance(text) * kTwipsPerPixel + 90;
        const int inGrid = (QFontMetrics(grid.font()).horizontalAdvance(text) + 8) * kTwipsPerPixel;
        return std::max(inForm, inGrid);
    }
};

TEST_F(GridHelpersTest, AutoFitMeasuresInTheFormsFontAndSkipsGeneralColumns)
{
    QWidget form;
    QFont big = form.font();
    big.setPointSize(big.pointSize() * 3);
    form.setFont(big);  // the form's font, not the grid's, decides
    FlexGrid grid;
    fill(grid);
    AutoFitGridColumns(&grid, &form);
    EXPECT_EQ(grid.ColWidth(0), measured(form, QStringLiteral("欧阳明月"), grid));
    EXPECT_EQ(grid.ColWidth(1), measured(form, QStringLiteral("工资"), grid));
    EXPECT_EQ(grid.ColWidth(2), 777);

    // A column of empty texts gets 90 twips.
    grid.setTextMatrix(0, 1, QString());
    AutoFitGridColumns(&grid, &form);
    EXPECT_EQ(grid.ColWidth(1), 90);

    for (int c = 0; c < 3; ++c) {
        grid.setFixedAlignment(c, FlexGrid::flexAlignGeneral);
        grid.setColWidth(c, 500 + c);
    }
    AutoFitGridColumns(&grid, &form);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid.ColWidth(c), 500 + c);
}

// Whichever font is wider decides, also when the grid draws in the form's font or in a font of its own
// that only differs in weight.
TEST_F(GridHelpersTest, AutoFitMeasuresInBothFontsWhateverTheirRelation)
{
    struct Case {
        const char* what;
        int formScale;  // the form's point size times this
        int gridScale;  // the grid's own point size times this; 0: the grid inherits the form's font
        bool gridBold;
    };
    const Case cases[] = {
        {"grid in the form's font", 1, 0, false},
        {"grid in a larger font", 1, 3, false},
        {"form in a larger font", 3, 1, false},
        {"grid bold, same size", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget form;
        QFont formFont = form.font();
        formFont.setPointSize(formFont.pointSize() * c.formScale);
        form.setFont(formFont);
        auto* grid = new FlexGrid(&form);
        if (c.gridScale > 0) {
            QFont own = QApplication::font();
            own.setPointSize(own.pointSize() * c.gridScale);
            own.setBold(c.gridBold);
            grid->setFont(own);
        }
        fill(*grid);
        grid->setTextMatrix(1, 1, QStringLiteral("WWWWWWWWWWWW"));
        AutoFitGridColumns(grid, &form);
        EXPECT_EQ(grid->ColWidth(0), measured(form, QStringLiteral("欧阳明月"), *grid));
        EXPECT_EQ(grid->ColWidth(1), measured(form, QStringLiteral("WWWWWWWWWWWW"), *grid));
    }
}

// After fitting, no column cuts its header or a text of the first rows, whatever its alignment or the
// width it was given.
TEST_F(GridHelpersTest, FittedColumnsShowTheirTextsUncut)
{
    QWidget form;
    FlexGrid grid;
    fill(grid);
    grid.setColWidth(2, 200);
    grid.setTextMatrix(2, 1, QStringLiteral("100012345"));
    AutoFitGridColumns(&grid, &form);
    EXPECT_TRUE(cutColumns(grid).empty());
    FitAndStripeGrid(&grid, &form);
    EXPECT_TRUE(cutColumns(grid).empty());
}

TEST_F(GridHelpersTest, FitAndStripeWidensANamedLastColumn)
{
    QWidget form;
    FlexGrid grid;
    fill(grid);
    grid.setFixedAlignment(2, FlexGrid::flexAlignLeftCenter);
    FitAndStripeGrid(&grid, &form);
    EXPECT_EQ(grid.ColWidth(2), measured(form, QStringLiteral("很长很长很长的备注"), grid) + 100);
    EXPECT_EQ(grid.cellBackColorAt(1, 1), 0xEFF7F7u);

    // An empty last header: no extra width.
    grid.setTextMatrix(0, 2, QString());
    FitAndStripeGrid(&grid, &form);
    EXPECT_EQ(grid.ColWidth(2), measured(form, QStringLiteral("很长很长很长的备注"), grid));
}

// Texts that differ in their digits alone are measured once where the font draws them equally wide: the
// widths stay those of measuring every text, also in fonts whose digits differ in width or kern with their
// neighbours.
TEST_F(GridHelpersTest, GrowingMeasuresTextsThatDifferInDigitsAsWideAsTheyAre)
{
    const QStringList texts = {
        QStringLiteral("1111"), QStringLiteral("0000"), QStringLiteral("4444"), QStringLiteral("员工1"),
        QStringLiteral("员工7"), QStringLiteral("T1.1"), QStringLiteral("T4.4"), QStringLiteral("W1"),
        QStringLiteral("W4"), QStringLiteral("HT1111 履行中[2011-11-11]"), QStringLiteral("HT4000 履行中[2030-12-31]"),
        QStringLiteral("1-7"), QStringLiteral("7-4"), QStringLiteral("f1"), QStringLiteral("f4"), QStringLiteral("1/4"),
    };
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Noto Sans CJK SC", "DejaVu Sans Mono", "WenQuanYi Micro Hei", "DejaVu Math TeX Gyre", "Noto Serif CJK SC"}) {
        SCOPED_TRACE(family);
        QWidget form;
        QFont font(QString::fromLatin1(family));
        font.setPointSize(15);
        form.setFont(font);
        auto* grid = new FlexGrid(&form);  // in the form's font: the shared measure applies
        grid->setCols(static_cast<int>(texts.size()) * 2);
        grid->setRows(3);
        // Column 2i: the text beside a text of other digits that may be narrower or wider; 2i+1: alone.
        for (int i = 0; i < texts.size(); ++i) {
            const int pairCol = (i % 2 == 0) ? i + 1 : i - 1;
            grid->setTextMatrix(1, 2 * i, texts[i]);
            grid->setTextMatrix(2, 2 * i, pairCol < texts.size() ? texts[pairCol] : texts[i]);
            grid->setTextMatrix(1, 2 * i + 1, texts[i]);
            grid->setColWidth(2 * i, 15);
            grid->setColWidth(2 * i + 1, 15);
        }
        GrowGridColumns(grid, &form, 0, grid->Cols() - 1, 90);
        for (int c = 0; c < grid->Cols(); ++c) {
            int wanted = 15;
            for (int r = 0; r < grid->Rows(); ++r)
                if (!grid->TextMatrix(r, c).isEmpty())
                    wanted = std::max(wanted, measured(form, grid->TextMatrix(r, c), *grid));
            EXPECT_EQ(grid->ColWidth(c), wanted) << grid->TextMatrix(1, c).toStdString();
        }
    }
}

// Growing walks the list row by row: each column still ends as wide as its own widest text, wherever in
// the list that text is, texts of one column never widen another, and columns outside the range (or past
// the last column) are left alone.
TEST_F(GridHelpersTest, GrowingFitsEachColumnToItsOwnWidestTextOverALongList)
{
    QWidget form;
    auto* grid = new FlexGrid(&form);
    grid->setCols(4);
    grid->setRows(61);
    for (int r = 1; r < grid->Rows(); ++r) {
        // Column 0: digits only, the longest number last; 1: names, the longest in the middle; 2: one text
        // only; 3: the widest first, outside the range grown.
        grid->setTextMatrix(r, 0, QString(r / 10 + 1, QLatin1Char('1' + r % 9)));
        grid->setTextMatrix(r, 1, r == 30 ? QStringLiteral("欧阳某某某某某某") : QStringLiteral("张%1").arg(r));
        if (r == 45)
            grid->setTextMatrix(r, 2, QStringLiteral("2024-03-15 履行中"));
        grid->setTextMatrix(r, 3, r == 1 ? QStringLiteral("很长很长很长很长的一段文字") : QStringLiteral("短"));
    }
    for (int c = 0; c < grid->Cols(); ++c)
        grid->setColWidth(c, 15);
    GrowGridColumns(grid, &form, 0, 2, 90);
    for (int c = 0; c < 3; ++c) {
        int wanted = 15;
        for (int r = 0; r < grid->Rows(); ++r)
            if (!grid->TextMatrix(r, c).isEmpty())
                wanted = std::max(wanted, measured(form, grid->TextMatrix(r, c), *grid));
        EXPECT_EQ(grid->ColWidth(c), wanted) << c;
    }
    EXPECT_EQ(grid->ColWidth(3), 15);

    GrowGridColumns(grid, &form, 3, 9, 90);
    EXPECT_EQ(grid->ColWidth(3), measured(form, QStringLiteral("很长很长很长很长的一段文字"), *grid));
    const int before = grid->ColWidth(0);
    GrowGridColumns(grid, &form, 5, 9, 90);
    GrowGridColumns(grid, &form, 2, 1, 90);
    EXPECT_EQ(grid->ColWidth(0), before);
}

TEST_F(GridHelpersTest, StripesAlternateFromTheFirstDataRow)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(4);
    grid.setRow(2);
    grid.setCol(2);
    StripeGrid(&grid);
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(grid.RowHeight(r), 250);
        EXPECT_EQ(grid.cellBackColorAt(r, 0), FlexGrid::kNoColor) << r;  // the fixed column
        for (int c = 1; c < 3; ++c)
            EXPECT_EQ(grid.cellBackColorAt(r, c), r % 2 ? 0xEFF7F7u : 0xF9FEFFu) << r << ',' << c;
    }
    EXPECT_EQ(grid.cellBackColorAt(0, 1), FlexGrid::kNoColor);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 2);

    FlexGrid headerOnly;
    headerOnly.setRows(1);
    StripeGrid(&headerOnly);
    EXPECT_EQ(headerOnly.cellBackColorAt(0, 1), FlexGrid::kNoColor);
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(GridHelpersTest, HighlightColoursOneRowButItsFixedColumn)
{
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(4);
    HighlightGridRow(2, &grid);
    EXPECT_EQ(grid.cellBackColorAt(2, 0), FlexGrid::kNoColor);
    for (int c = 1; c < 4; ++c) {
        EXPECT_EQ(grid.cellBackColorAt(2, c), 0xFFFAF0u);
        EXPECT_EQ(grid.cellForeColorAt(2, c), 0u);
        EXPECT_EQ(grid.cellBackColorAt(1, c), FlexGrid::kNoColor);
    }
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 3);

    FlexGrid narrow;
    narrow.setCols(1);
    narrow.setFixedCols(0);
    narrow.setRows(3);
    HighlightGridRow(1, &narrow);
    EXPECT_EQ(narrow.cellBackColorAt(1, 0), FlexGrid::kNoColor);
}

class WheelTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        for (FlexGrid* g : {&first_, &second_}) {
            g->setCols(2);
            g->setRows(60);
            g->resize(300, 200);
            g->show();
            g->Refresh();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first_));
    }
    void TearDown() override
    {
        UnhookGridWheel(&first_);
        UnhookGridWheel(&second_);
        WheelGrid() = nullptr;
        UiTest::TearDown();
    }
    static void turn(FlexGrid& grid, int delta)
    {
        const QPointF at(10, 10);
        QWheelEvent e(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &e);
    }
    FlexGrid first_, second_;
};

TEST_F(WheelTest, EveryTurnMovesOneRowWithinTheList)
{
    HookGridWheel(&first_);
    WheelGrid() = &first_;
    ASSERT_EQ(first_.TopRow(), 1);
    turn(first_, -120);
    EXPECT_EQ(first_.TopRow(), 2);
    turn(first_, -240);  // two notches in one event still move one row
    EXPECT_EQ(first_.TopRow(), 3);
    turn(first_, 120);
    turn(first_, 120);
    turn(first_, 120);
    EXPECT_EQ(first_.TopRow(), 1);  // not above the first scrollable row

    for (int i = 0; i < 100; ++i)
        turn(first_, -120);
    const int bottom = first_.TopRow();
    EXPECT_GT(bottom, 1);
    EXPECT_LT(bottom, 60);
    turn(first_, -120);
    EXPECT_EQ(first_.TopRow(), bottom);
}

TEST_F(WheelTest, OnlyTheHookedGridTurnsTheWheelGrid)
{
    HookGridWheel(&first_);
    WheelGrid() = &second_;
    turn(first_, -120);
    EXPECT_EQ(second_.TopRow(), 2);  // the wheel scrolls the grid last clicked

    // Hooking the second grid unhooks the first: the first's wheel no longer reaches WheelGrid.
    HookGridWheel(&second_);
    turn(first_, -120);
    EXPECT_EQ(second_.TopRow(), 2);
    turn(second_, -120);
    EXPECT_EQ(second_.TopRow(), 3);

    UnhookGridWheel(&second_);
    WheelGrid() = &first_;
    const int firstTop = first_.TopRow();
    turn(second_, -120);
    EXPECT_EQ(first_.TopRow(), firstTop);
}

TEST(TreeHelpers, OnePlaceholderPerNode)
{
    QTreeWidget tree;
    auto* dept = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("D1 人事部")});
    SetNodeKey(dept, QStringLiteral("$D1"));
    dept->setExpanded(true);
    EXPECT_FALSE(FindLoadingPlaceholder(&tree, dept, 0));

    EXPECT_EQ(AddLoadingPlaceholder(&tree, dept), QString());
    EXPECT_EQ(AddLoadingPlaceholder(&tree, dept), QString());
    ASSERT_EQ(dept->childCount(), 1);
    EXPECT_EQ(dept->child(0)->text(0), QStringLiteral("正在读入..."));
    EXPECT_EQ(NodeTag(dept->child(0)), QStringLiteral("null"));
    EXPECT_EQ(FindNodeByKey(&tree, QStringLiteral("null $D1")), dept->child(0));
    EXPECT_FALSE(dept->isExpanded());

    EXPECT_TRUE(FindLoadingPlaceholder(&tree, dept, 0));  // only looks
    EXPECT_EQ(dept->childCount(), 1);
    EXPECT_TRUE(FindLoadingPlaceholder(&tree, dept, 1));
    EXPECT_EQ(dept->childCount(), 0);
    EXPECT_FALSE(FindLoadingPlaceholder(&tree, dept, 1));
}

TEST(TreeHelpers, FindsAnyChildTaggedNullAndShowsIt)
{
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("公司")});
    auto* dept = new QTreeWidgetItem(root, QStringList{QStringLiteral("D1 人事部")});
    new QTreeWidgetItem(dept, QStringList{QStringLiteral("D11 招聘组")});
    auto* tagged = new QTreeWidgetItem(dept, QStringList{QStringLiteral("D12 培训组")});
    SetNodeTag(tagged, QStringLiteral("null"));
    root->setExpanded(false);
    EXPECT_TRUE(FindLoadingPlaceholder(&tree, dept, 2));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(dept->isExpanded());
    EXPECT_EQ(dept->childCount(), 2);
}

} // namespace
