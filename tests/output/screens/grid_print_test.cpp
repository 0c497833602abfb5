// Grid printing, read back from the PDF the printer surface writes.
#include "OutputReaders.h"
#include "support/DbFixture.h"

#include "output/screens/GridPrint.h"
#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/Printer.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kTitle = QStringLiteral("员工工资福利一览表");

// GoogleTest builds a new fixture for each test, so grid settings never leak between tests. Within
// one test they do stay: a merge flag or row height set before a second fill or print must be
// expected to hold, which is why the loops set again what they depend on.
class GridPrintTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The footer prints the current date, so the clock is pinned to make 打印日期 2024-05-06 a
        // fixed text that tests can look for.
        SetClockForTests(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to print
        // into a folder that could not be created.
        ASSERT_TRUE(dir_.isValid());
        // Row heights, column widths and page capacity all follow from the font. It is named here
        // so that the tests can take it back from the grid and measure with the same one.
        grid_.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    }

    QString pdf() const { return dir_.filePath(QStringLiteral("out.pdf")); }

    // Header 部门|工号|姓名|金额 and n data rows: 人事部, R0001.., 员工1.., amounts.
    void fill(int n)
    {
        // The leading sign aligns a column, < to the left and > to the right, so 金额 is the one
        // right-aligned column. The trailing spaces count towards the column widths.
        grid_.setFormatString(QStringLiteral("<部门        |<工号      |<姓名      |>金额      "));
        // Row 0 is the header, hence one row more than the data. With n = 0 only the header
        // remains and the loop below does nothing.
        grid_.setRows(n + 1);
        for (int i = 1; i <= n; ++i) {
            grid_.setTextMatrix(i, 0, QStringLiteral("人事部"));
            // Padding to four digits gives R0007 for row 7, the shape that rowsOn counts. It holds
            // up to row 9999.
            grid_.setTextMatrix(i, 1, QStringLiteral("R%1").arg(i, 4, 10, QChar(u'0')));
            grid_.setTextMatrix(i, 2, QStringLiteral("员工%1").arg(i));
            grid_.setTextMatrix(i, 3, QString::number(i * 100));
        }
    }

    // The printer is still alive when the file is read, so PrintGrid itself must have completed
    // the PDF by the time it returns. Every call uses the same path; results are compared through
    // the returned document, not the file.
    PdfDocument print(const QString& subtitle = {}, bool signOff = true, int omitted = 0)
    {
        Printer printer(pdf());
        PrintGrid(grid_, Printer::vbTwips, kTitle, subtitle, signOff, omitted, printer);
        return ReadPdf(pdf());
    }

    // Pages are numbered from 1 here, while the list in the document starts at 0. Counting staff
    // numbers rather than departments gives the true row count even when the department column is
    // merged.
    static int rowsOn(const PdfDocument& doc, int page)
    {
        static const QRegularExpression staffNo(QStringLiteral("R\\d{4}"));
        return static_cast<int>(doc.pages[page - 1].count(staffNo));
    }

    // Data rows a page holds, found by printing more rows than fit.
    int rowsPerPage()
    {
        // Callers must fill the grid again afterwards, since it is left with 200 rows. Page 1
        // shows the capacity only if the rows overflow it, which the check for more than one page
        // confirms; with no page at all the result is 0 instead of an index out of range.
        fill(200);
        const PdfDocument doc = print();
        EXPECT_GT(doc.pageCount(), 1);
        return doc.pageCount() > 0 ? rowsOn(doc, 1) : 0;
    }

    QTemporaryDir dir_;
    FlexGrid grid_;
};

TEST_F(GridPrintTest, EveryPageCarriesHeaderAndFooter)
{
    fill(3);
    const PdfDocument doc = print(QStringLiteral("人事部 2024年5月"));
    ASSERT_EQ(doc.pageCount(), 1);
    const QString page = doc.pages[0];
    // The company name, the print date and the sign-off words are not arguments of PrintGrid, so
    // finding them shows that the printing code adds them itself.
    for (const QString& text : {QStringLiteral("栎川公司"), kTitle, QStringLiteral("人事部 2024年5月"), QStringLiteral("部门"),
                                QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("金额"), QStringLiteral("员工3"),
                                QStringLiteral("打印日期 2024-05-06"), QStringLiteral("审核"), QStringLiteral("制单"),
                                QStringLiteral("第1页 共1页")})
        EXPECT_TRUE(page.contains(text)) << text.toStdString() << "\n" << page.toStdString();
    // The company line, then the title, then the subtitle, then the header row.
    const auto y = [&](const QString& w) { return doc.wordsOn(1, w).empty() ? -1.0 : doc.wordsOn(1, w).front().yMin; };
    // A word that is not found yields -1, which would pass on the left of a comparison. The order
    // checks therefore rely on the presence checks above.
    EXPECT_LT(y(QStringLiteral("栎川公司")), y(kTitle));
    // The subtitle is looked up in its two halves because words are split at the space. 人事部 also
    // stands in the data rows, so the first match is the one compared.
    EXPECT_LT(y(kTitle), y(QStringLiteral("人事部")));
    EXPECT_LT(y(QStringLiteral("2024年5月")), y(QStringLiteral("工号")));
}

TEST_F(GridPrintTest, SignOffLineOnlyWhenAsked)
{
    fill(2);
    const PdfDocument doc = print({}, false);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_FALSE(doc.pages[0].contains(QStringLiteral("审核")));
    // The date belongs to the footer whether or not the sign-off line is asked for.
    EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("打印日期 2024-05-06")));
}

TEST_F(GridPrintTest, PagesHoldTheRowsThatFitAndCountThemselves)
{
    const int perPage = rowsPerPage();
    // The cases below subtract from the capacity, so a failed measurement must stop the test here
    // rather than produce a grid with no rows.
    ASSERT_GT(perPage, 5);
    struct Case {
        int rows;
        std::vector<int> rowsOnPages;
    };
    // With a capacity of 30 the cases are 29 rows on one page, 30 on one page, 31 as 30 and 1, and
    // 61 as 30, 30 and 1. The exact fit guards against an empty last page, the one after it
    // against a row lost at the break.
    const std::vector<Case> cases = {
        {perPage - 1, {perPage - 1}},
        {perPage, {perPage}},
        {perPage + 1, {perPage, 1}},
        {2 * perPage + 1, {perPage, perPage, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        fill(c.rows);
        const PdfDocument doc = print();
        const int pages = static_cast<int>(c.rowsOnPages.size());
        ASSERT_EQ(doc.pageCount(), pages);
        for (int p = 1; p <= pages; ++p) {
            EXPECT_EQ(rowsOn(doc, p), c.rowsOnPages[static_cast<size_t>(p - 1)]) << "page " << p;
            // The total already stands on page 1, so it cannot be a count of the pages printed so
            // far.
            const QString pageLine = QStringLiteral("第%1页 共%2页").arg(p).arg(pages);
            EXPECT_EQ(doc.pages[p - 1].count(pageLine), 1) << pageLine.toStdString();
            EXPECT_TRUE(doc.pages[p - 1].contains(QStringLiteral("工号")));
        }
    }
}

TEST_F(GridPrintTest, APageTakesWhatIsLeftAfterTheReservesAtThePitchOfTheHeaderRow)
{
    struct Case {
        QString subtitle;
        bool signOff;
        int rowHeight;
    };
    for (const Case& c : {Case{{}, false, 285}, Case{QStringLiteral("副标题"), true, 285}, Case{{}, true, 400}}) {
        SCOPED_TRACE(c.rowHeight);
        fill(200);
        // The height of the header row sets the pitch of every table row, so changing row 0 alone
        // must change how many rows fit.
        grid_.setRowHeightTwips(0, c.rowHeight);
        Printer measure(pdf());
        const QString font = grid_.font().family();
        const double size = grid_.font().pointSizeF();
        // The title and footer heights come from the same functions the printing side offers, so
        // this test checks how the remaining space is divided, not how tall those parts are. The
        // subtitle and the sign-off line each enter into it.
        const double reserves = PrintTitleHeight(measure, !c.subtitle.isEmpty(), font, size) +
                                PrintFooterHeight(measure, c.signOff, font, size);
        // The font is set after the two height calls, so TextHeight below measures the grid's own
        // font whatever those calls leave selected.
        measure.setFontName(font);
        measure.setFontSize(size);
        // Besides the title and footer, four text lines of the grid's font stay unused on each
        // page.
        const double free = measure.ScaleHeight() - reserves - 4 * measure.TextHeight(QStringLiteral("的"));
        // Both numbers are rounded before the division and the quotient is then cut down. With
        // 12000.4 free and a row height of 285, 12000 / 330 gives 36.36, so 36 table rows.
        // Rounding after the division instead could differ by a row at the edge.
        const int tableRows = static_cast<int>(std::nearbyint(free) / std::nearbyint(45.0 + c.rowHeight));
        const PdfDocument doc = print(c.subtitle, c.signOff);
        ASSERT_GT(doc.pageCount(), 1);
        // The header takes one of the table rows on the page, so 36 table rows leave 35 for data.
        EXPECT_EQ(rowsOn(doc, 1), tableRows - 1);
    }
}

TEST_F(GridPrintTest, AnEmptyGridPrintsOnePageWithItsHeader)
{
    fill(0);
    const PdfDocument doc = print();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("工号")));
    EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("第1页 共1页")));
}

TEST_F(GridPrintTest, RunsOfEqualCellsInMergeColumnsPrintOnce)
{
    struct Case {
        std::vector<const char*> departments;
        int printedTimes;
    };
    // Only neighbouring equal cells join. In the first case rows 1 to 3 form one run and print
    // once; in the last, row 1 stands alone and rows 3 and 4 form a second run, which makes two.
    const std::vector<Case> cases = {
        {{"甲部", "甲部", "甲部", "乙部"}, 1},
        {{"甲部", "", "", "甲部"}, 2},
        {{"甲部", "乙部", "甲部", "甲部"}, 2},
    };
    for (const Case& c : cases) {
        fill(static_cast<int>(c.departments.size()));
        grid_.setMergeCol(0, true);
        for (size_t i = 0; i < c.departments.size(); ++i)
            grid_.setTextMatrix(static_cast<int>(i) + 1, 0, QString::fromUtf8(c.departments[i]));
        const PdfDocument doc = print();
        ASSERT_EQ(doc.pageCount(), 1);
        // The second cell differs from case to case, so it identifies the one that failed.
        EXPECT_EQ(doc.pages[0].count(QStringLiteral("甲部")), c.printedTimes) << c.departments[1];
    }
}

TEST_F(GridPrintTest, ARunsTextSitsInTheMiddleOfItsRows)
{
    fill(4);
    grid_.setMergeCol(0, true);
    // Rows 1 to 3 stay a run of 人事部 and row 4 becomes a run of one. The middle of the first is row
    // 2, so its text must be level with R0002, while 财务部 must be level with R0004.
    grid_.setTextMatrix(4, 0, QStringLiteral("财务部"));
    const PdfDocument doc = print();
    const auto run = doc.wordsOn(1, QStringLiteral("人事部"));
    const auto middleRow = doc.wordsOn(1, QStringLiteral("R0002"));
    const auto single = doc.wordsOn(1, QStringLiteral("财务部"));
    const auto lastRow = doc.wordsOn(1, QStringLiteral("R0004"));
    ASSERT_EQ(run.size(), 1u);
    ASSERT_EQ(middleRow.size(), 1u);
    ASSERT_EQ(single.size(), 1u);
    ASSERT_EQ(lastRow.size(), 1u);
    EXPECT_NEAR(run[0].yCentre(), middleRow[0].yCentre(), 1.0);
    EXPECT_NEAR(single[0].yCentre(), lastRow[0].yCentre(), 1.0);
}

TEST_F(GridPrintTest, ARunCrossingAPageIsPrintedAgainOnTheNext)
{
    const int perPage = rowsPerPage();
    // The capacity measurement left 200 rows behind, so the grid is filled anew. With a capacity
    // of 30 this gives 32 rows in one department: 30 on page 1 and 2 on page 2.
    fill(perPage + 2);
    grid_.setMergeCol(0, true);
    const PdfDocument doc = print();
    ASSERT_EQ(doc.pageCount(), 2);
    for (int page = 1; page <= 2; ++page)
        EXPECT_EQ(doc.pages[page - 1].count(QStringLiteral("人事部")), 1) << page;
    const auto run = doc.wordsOn(1, QStringLiteral("人事部"));
    const auto first = doc.wordsOn(1, QStringLiteral("R0001"));
    const auto last = doc.wordsOn(1, QStringLiteral("R%1").arg(perPage, 4, 10, QChar(u'0')));
    ASSERT_TRUE(!run.empty() && !first.empty() && !last.empty());
    // The text is centred on the part of the run that page 1 shows, halfway between its first and
    // last rows, and not on the whole run, whose middle would lie lower.
    EXPECT_NEAR(run[0].yCentre(), (first[0].yCentre() + last[0].yCentre()) / 2, 1.0);
}

TEST_F(GridPrintTest, RightCentredColumnsEndAtTheRightOthersStartAtTheLeft)
{
    fill(2);
    // Each column gets a short and a long text, because only then do the two alignments differ:
    // right alignment makes the right edges agree, left alignment the left edges.
    grid_.setTextMatrix(1, 3, QStringLiteral("1"));
    grid_.setTextMatrix(2, 3, QStringLiteral("12345.67"));
    grid_.setTextMatrix(1, 2, QStringLiteral("短"));
    grid_.setTextMatrix(2, 2, QStringLiteral("很长的名字"));
    grid_.setColAlignment(2, FlexGrid::flexAlignRightTop);  // only 7 aligns right
    grid_.setColWidth(2, 2000);  // wide enough for the texts, which would otherwise be clipped
    grid_.setColWidth(3, 2000);
    const PdfDocument doc = print();
    const auto one = doc.wordsOn(1, QStringLiteral("1"));
    const auto wide = doc.wordsOn(1, QStringLiteral("12345.67"));
    const auto shortName = doc.wordsOn(1, QStringLiteral("短"));
    const auto longName = doc.wordsOn(1, QStringLiteral("很长的名字"));
    ASSERT_TRUE(!one.empty() && !wide.empty() && !shortName.empty() && !longName.empty());
    EXPECT_NEAR(one[0].xMax, wide[0].xMax, 0.6);
    EXPECT_NEAR(shortName[0].xMin, longName[0].xMin, 0.6);
}

// Columns grow to their widest text; a text wider than a whole page wraps inside its cell, and every
// character of it is printed, in order. Hidden columns are never shown.
TEST_F(GridPrintTest, ColumnsGrowToTheirTextsAndALongTextWraps)
{
    grid_.setFormatString(QStringLiteral("<备注|>金额|<隐藏|<说明"));
    grid_.setFixedCols(0);
    // The first, second and fourth columns are set too narrow for their texts, so the printout has
    // to find its own widths. A width of 0 is what hides the third, and it must not be widened
    // like the others.
    grid_.setColWidth(0, 600);
    grid_.setColWidth(1, 300);
    grid_.setColWidth(2, 0);
    grid_.setColWidth(3, 900);
    grid_.setRows(2);
    // The note shares no character with the remark, so the collection of the remark's pieces below
    // cannot pick it up by mistake.
    const QString note = QStringLiteral("一二三四五六七八九十甲乙丙丁");
    QString remark;
    // Twelve characters taken twenty times make 240, far more than one printed line holds. There
    // are no spaces in them, so each printed line comes back from the PDF as one word.
    for (int i = 0; i < 20; ++i)
        remark += QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    grid_.setRowTexts(1, {note, QStringLiteral("1234567.90"), QStringLiteral("看不见"), remark});
    // The printer is created here instead of through print() because its orientation is checked
    // after the printing.
    Printer printer(pdf());
    PrintGrid(grid_, Printer::vbTwips, kTitle, {}, false, 0, printer);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(printer.Orientation(), Printer::vbPRORPortrait) << "the printer keeps its orientation";
    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 1) << "the long text wraps in what the page has left";

    EXPECT_EQ(doc.count(note), 1) << "a short text widens its column";
    EXPECT_EQ(doc.count(QStringLiteral("1234567.90")), 1);
    // The remark's lines, top to bottom, give the remark whole.
    std::vector<PdfWord> lines;
    for (const PdfWord& w : doc.words)
        if (!w.text.isEmpty() && remark.contains(w.text))
            lines.push_back(w);
    ASSERT_GT(lines.size(), 1u) << "the remark wraps";
    // Words are put in reading order by page and then by height. One word per line makes the
    // horizontal position irrelevant.
    std::sort(lines.begin(), lines.end(), [](const PdfWord& a, const PdfWord& b) {
        return a.page != b.page ? a.page < b.page : a.yMin < b.yMin;
    });
    QString joined;
    for (const PdfWord& w : lines)
        joined += w.text;
    // Equality with the whole text catches a dropped line, a repeated line and a character cut at
    // a line end alike.
    EXPECT_EQ(joined, remark);
    for (const PdfWord& w : doc.words) {
        EXPECT_GE(w.xMin, 0) << w.text.toStdString();
        EXPECT_LE(w.xMax, doc.pageWidths.at(static_cast<size_t>(w.page - 1))) << w.text.toStdString();
    }
    EXPECT_EQ(doc.count(QStringLiteral("看不见")), 0) << "a hidden column is not printed";
}

// Amounts, card and ID numbers print whole however narrow their columns are set, a right-aligned
// amount included (it would lose its left part).
TEST_F(GridPrintTest, NumbersAndCodesAreNeverCut)
{
    grid_.setFormatString(QStringLiteral("<姓名|<卡号|<身份证号|>金额"));
    for (int c = 0; c < grid_.Cols(); ++c)
        grid_.setColWidth(c, 300);
    grid_.setRows(3);
    grid_.setRowTexts(1, {QStringLiteral("张三"), QStringLiteral("6222020200012345"), QStringLiteral("11010119900307123X"),
                          QStringLiteral("124.90")});
    // The ID numbers in the two rows agree in their first 17 characters and the card numbers in
    // their first 15. Losing just the last one would therefore already make a search fail.
    grid_.setRowTexts(2, {QStringLiteral("李四"), QStringLiteral("6222020200012346"), QStringLiteral("110101199003071234"),
                          QStringLiteral("-1,234,567.25")});
    const PdfDocument doc = print({}, false);
    ASSERT_EQ(doc.pageCount(), 1);
    // Each text must be found as one word, so a number broken over two lines fails just as a
    // clipped one does.
    for (const char* text : {"6222020200012345", "11010119900307123X", "124.90", "6222020200012346", "110101199003071234",
                             "-1,234,567.25"})
        EXPECT_EQ(doc.wordsOn(1, QString::fromLatin1(text)).size(), 1u) << text;
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

// Two header rows print as the screen shows them: a title over two columns once, a column's equal
// texts once over both rows; the rows below are the data.
TEST_F(GridPrintTest, MergedHeaderRowsPrintOnce)
{
    // The title is repeated in the last two columns of row 0; merging is what turns the two equal
    // cells into one.
    grid_.setFormatString(QStringLiteral("^序 |^部门|^总人数|^符合条件人员数量及比例|^符合条件人员数量及比例"));
    grid_.setRows(4);
    // Two fixed rows make rows 0 and 1 the header, so the data starts at row 2.
    grid_.setFixedRows(2);
    // The first three texts repeat those of row 0 so that they can merge downwards, while 人数 and
    // 比例 subdivide the title above them.
    grid_.setRowTexts(1, {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("总人数"), QStringLiteral("人数"), QStringLiteral("比例")});
    grid_.setRowTexts(2, {QStringLiteral("1"), QStringLiteral("人事部"), QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("25.00%")});
    grid_.setRowTexts(3, {QStringLiteral("2"), QStringLiteral("财务部"), QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("25.00%")});
    // Free merging joins equal neighbours only in rows and columns that are flagged. The two
    // header rows may merge sideways and columns 0 to 2 downwards; columns 3 and 4 are not
    // flagged, so their cells stay separate.
    grid_.setMergeCells(FlexGrid::flexMergeFree);
    grid_.setMergeRow(0, true);
    grid_.setMergeRow(1, true);
    for (int c : {0, 1, 2})
        grid_.setMergeCol(c, true);
    const PdfDocument doc = print({}, false);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.wordsOn(1, QStringLiteral("符合条件人员数量及比例")).size(), 1u);
    EXPECT_EQ(doc.wordsOn(1, QStringLiteral("部门")).size(), 1u);
    const auto title = doc.wordsOn(1, QStringLiteral("符合条件人员数量及比例"));
    const auto count = doc.wordsOn(1, QStringLiteral("人数"));
    const auto ratio = doc.wordsOn(1, QStringLiteral("比例"));
    ASSERT_TRUE(!title.empty() && !count.empty() && !ratio.empty());
    // The title stands centred over 人数 and 比例, a row above them.
    EXPECT_LT(title[0].xMin, count[0].xMax);
    EXPECT_GT(title[0].xMax, ratio[0].xMin);
    // The centre of the title must lie between the centres of the two columns below it. A title
    // printed in only one of them would fail one of these two comparisons.
    EXPECT_GT((title[0].xMin + title[0].xMax) / 2, (count[0].xMin + count[0].xMax) / 2);
    EXPECT_LT((title[0].xMin + title[0].xMax) / 2, (ratio[0].xMin + ratio[0].xMax) / 2);
    EXPECT_LT(title[0].yCentre(), count[0].yCentre() - 5);
    EXPECT_FALSE(doc.wordsOn(1, QStringLiteral("人事部")).empty());
    EXPECT_FALSE(doc.wordsOn(1, QStringLiteral("财务部")).empty());
}

TEST_F(GridPrintTest, OmittedColumnsAreLeftOut)
{
    fill(2);
    // The count is taken from the right: leaving out one of the four columns drops 金额 and keeps
    // 姓名.
    const PdfDocument doc = print({}, true, 1);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("姓名")));
    EXPECT_FALSE(doc.pages[0].contains(QStringLiteral("金额")));
}

// Reading every cell for the printout leaves the grid as the user had it: the current cell, the
// selection and where it was scrolled to.
TEST_F(GridPrintTest, LeavesTheGridWhereTheUserHadIt)
{
    grid_.setCols(20);
    grid_.setRows(101);
    for (int r = 0; r < grid_.Rows(); ++r)
        for (int c = 0; c < grid_.Cols(); ++c)
            grid_.setTextMatrix(r, c, r == 0 ? QStringLiteral("列%1").arg(c) : QStringLiteral("%1-%2").arg(r).arg(c));
    grid_.resize(400, 300);
    // The scroll bars have a range only once the grid has been laid out at a size too small for
    // its content, so it is really shown and waited for.
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    // The current cell is set first and the far end of the selection after it, since moving the
    // current cell starts a new selection. The result covers rows 30 to 32 and columns 5 to 6.
    grid_.setRow(30);
    grid_.setCol(5);
    grid_.setRowSel(32);
    grid_.setColSel(6);
    // Scrolling comes last, as changing the current cell can itself move the view.
    grid_.verticalScrollBar()->setValue(25);
    grid_.horizontalScrollBar()->setValue(grid_.horizontalScrollBar()->maximum() / 3);
    QApplication::processEvents();
    const int vertical = grid_.verticalScrollBar()->value();
    const int horizontal = grid_.horizontalScrollBar()->value();
    const QModelIndexList selected = grid_.selectionModel()->selectedIndexes();
    // Both positions must differ from 0, or a printout that sent the grid back to its top left
    // corner would pass unnoticed.
    ASSERT_GT(vertical, 0);
    ASSERT_GT(horizontal, 0);

    print();
    // Pending events are run before the comparison so that a scroll or selection change that was
    // only queued during printing shows up too.
    QApplication::processEvents();
    EXPECT_EQ(grid_.Row(), 30);
    EXPECT_EQ(grid_.Col(), 5);
    EXPECT_EQ(grid_.RowSel(), 32);
    EXPECT_EQ(grid_.ColSel(), 6);
    EXPECT_EQ(grid_.verticalScrollBar()->value(), vertical);
    EXPECT_EQ(grid_.horizontalScrollBar()->value(), horizontal);
    EXPECT_EQ(grid_.selectionModel()->selectedIndexes(), selected);
}

// A table far wider than landscape paper: printed in smaller type, then split over pages side by side,
// each repeating the columns that name a row (序, 部门, 员工编号, 姓名) and the header. No question is
// asked; every header and cell is printed whole, once in each set of pages that holds its rows, and
// nothing (the print date included) leaves the paper.
TEST_F(GridPrintTest, AWideTableIsSplitOverPagesRepeatingTheKeyColumns)
{
    constexpr int kCols = 60;
    constexpr int kRows = 45;
    const QStringList keys = {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("员工编号"), QStringLiteral("姓名")};
    grid_.setCols(kCols);
    grid_.setRows(kRows + 1);
    // Columns 0 to 3 carry the key names, column 4 is 籍贯 and the rest run from 项目05 to 项目59, so
    // every header is unique and can be counted.
    for (int c = 0; c < kCols; ++c)
        grid_.setTextMatrix(0, c, c < keys.size() ? keys[c] : c == 4 ? QStringLiteral("籍贯") : QStringLiteral("项目%1").arg(c, 2, 10, QChar(u'0')));
    for (int r = 1; r <= kRows; ++r) {
        QStringList row = {QString::number(r), QStringLiteral("人事部"), QStringLiteral("E%1").arg(r, 4, 10, QChar(u'0')),
                           QStringLiteral("员工%1").arg(r), QStringLiteral("江苏南京")};
        // Each cell names its row and column, as in 12x7, so a missing, doubled or misplaced cell
        // can be told from the others.
        for (int c = 5; c < kCols; ++c)
            row << QStringLiteral("%1x%2").arg(r).arg(c);
        grid_.setRowTexts(r, row);
    }
    grid_.setColWidth(4, 300);  // narrower than its texts
    const PdfDocument doc = print();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    const int pages = doc.pageCount();
    // The pages that hold row 1 are the first set, side by side.
    const int perSet = doc.count(QStringLiteral("E0001"));
    ASSERT_GT(perSet, 1) << "split over pages side by side";
    ASSERT_EQ(pages % perSet, 0);
    const int sets = pages / perSet;
    ASSERT_GT(sets, 1) << "and over sets of rows";

    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        for (const QString& key : keys)
            EXPECT_EQ(doc.count(key, p), 1) << key.toStdString();
        // Page numbers run through all pages of all sets and do not start again with each set.
        EXPECT_EQ(doc.count(QStringLiteral("第%1页").arg(p), p), 1);
        EXPECT_EQ(doc.count(QStringLiteral("2024-05-06"), p), 1) << "the print date";
    }
    for (int c = 4; c < kCols; ++c) {
        const QString header = grid_.TextMatrix(0, c);
        EXPECT_EQ(doc.count(header), sets) << header.toStdString();
    }
    for (int r = 1; r <= kRows; ++r) {
        SCOPED_TRACE(r);
        const QString staffNo = QStringLiteral("E%1").arg(r, 4, 10, QChar(u'0'));
        EXPECT_EQ(doc.count(staffNo), perSet);
        EXPECT_EQ(doc.count(QStringLiteral("员工%1").arg(r)), perSet);
        // The expected count of one needs whole-word matching, as 1x5 is also part of 11x5 and
        // 1x50.
        for (int c = 5; c < kCols; ++c)
            EXPECT_EQ(doc.count(QStringLiteral("%1x%2").arg(r).arg(c)), 1) << c;
        // At most once on a page, together with the total above, means the row appears on exactly
        // as many different pages as a set has.
        for (int p = 1; p <= pages; ++p)
            EXPECT_LE(doc.count(staffNo, p), 1);
    }
    EXPECT_EQ(doc.count(QStringLiteral("江苏南京")), kRows) << "no text is cut";
    for (const PdfWord& w : doc.words) {
        EXPECT_GE(w.xMin, 0) << w.text.toStdString();
        EXPECT_LE(w.xMax, doc.pageWidths.at(static_cast<size_t>(w.page - 1))) << w.text.toStdString();
    }
}

// A table a little too wide for landscape paper fits on one page in smaller type, never split.
TEST_F(GridPrintTest, ATableALittleTooWideShrinksOntoOnePage)
{
    Printer measure(pdf());
    measure.setOrientation(Printer::vbPRORLandscape);
    measure.setFontName(grid_.font().family());
    measure.setFontSize(grid_.font().pointSizeF());
    // A column is as wide as its text plus 90. The sample has eleven characters, just like the
    // amounts filled in below, so it stands for their width.
    const double column = measure.TextWidth(QStringLiteral("88888888.88")) + 90;
    // Rounding up makes the table at least 1.12 times the printable width, with less than one
    // column beyond that. If a column took 1100 of 16000, 16.29 would become 17 columns, about
    // 1.17 times the width: too wide as it is, yet close enough to shrink.
    const int cols = static_cast<int>(std::ceil(1.12 * measure.ScaleWidth() / column));
    grid_.setCols(cols);
    grid_.setRows(3);
    for (int c = 0; c < cols; ++c) {
        // The set width is too small for the amounts, so the printed width comes from the texts
        // and matches the estimate above.
        grid_.setColWidth(c, 200);
        grid_.setTextMatrix(0, c, QStringLiteral("金%1").arg(c));
        grid_.setTextMatrix(1, c, QStringLiteral("%1.11").arg(88888800 + c));
        grid_.setTextMatrix(2, c, QStringLiteral("%1.22").arg(77777700 + c));
    }
    const PdfDocument doc = print();
    EXPECT_TRUE(dialogs().messages().isEmpty());
    ASSERT_EQ(doc.pageCount(), 1);
    for (int c = 0; c < cols; ++c) {
        EXPECT_EQ(doc.count(QStringLiteral("%1.11").arg(88888800 + c)), 1) << c;
        EXPECT_EQ(doc.count(QStringLiteral("%1.22").arg(77777700 + c)), 1) << c;
    }
    ASSERT_FALSE(doc.pageWidths.empty());
    // PDF widths are in points. A4 is about 595 wide upright and 842 on its side, so 800 tells the
    // two apart.
    EXPECT_GT(doc.pageWidths[0], 800) << "landscape";
}

// A cell of two lines prints them one under the other in its row, which is as tall as they need.
TEST_F(GridPrintTest, ACellOfTwoLinesPrintsBoth)
{
    fill(3);
    // The space before the line break does not belong to the word, so the search below leaves it
    // out.
    grid_.setTextMatrix(2, 2, QStringLiteral("010000-0-0 \r\n岗位0"));
    const PdfDocument doc = print();
    ASSERT_EQ(doc.pageCount(), 1);
    const auto first = doc.wordsOn(1, QStringLiteral("010000-0-0"));
    const auto second = doc.wordsOn(1, QStringLiteral("岗位0"));
    const auto before = doc.wordsOn(1, QStringLiteral("R0001"));
    const auto after = doc.wordsOn(1, QStringLiteral("R0003"));
    ASSERT_TRUE(first.size() == 1 && second.size() == 1 && before.size() == 1 && after.size() == 1);
    // The half unit of slack allows the boxes of the two lines to touch or overlap slightly.
    EXPECT_GT(second[0].yMin, first[0].yMax - 0.5);
    // The rows above and below must clear both lines, which shows that the row itself grew and the
    // second line did not spill into the next one.
    EXPECT_GT(first[0].yMin, before[0].yMax);
    EXPECT_GT(after[0].yMin, second[0].yMax);
}

TEST_F(GridPrintTest, APageTooShortForTwoRowsIsRefused)
{
    fill(3);
    // At 20000 twips, about 35 cm, a single row is taller than an upright A4 sheet, so not even
    // the header and one data row fit.
    grid_.setRowHeightTwips(0, 20000);
    Printer printer(pdf());
    PrintGrid(grid_, Printer::vbTwips, kTitle, {}, true, 0, printer);
    ASSERT_EQ(dialogs().messages().size(), 1);
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("纸张高度不够")));
    // The refusal has to come before anything is printed, so no file may be left behind.
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(GridPrintTest, APrinterFailureReachesTheCaller)
{
    fill(3);
    // The parent folder does not exist, so the PDF cannot be created there.
    Printer printer(dir_.filePath(QStringLiteral("no-such-folder/out.pdf")));
    EXPECT_THROW(PrintGrid(grid_, Printer::vbTwips, kTitle, {}, true, 0, printer), AppError);
    // Besides passing the exception on, a failed print must leave the printer with its page count
    // at 0.
    EXPECT_EQ(printer.Page(), 0);
}

} // namespace
