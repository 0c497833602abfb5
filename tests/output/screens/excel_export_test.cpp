// The export dialog and the workbook it writes, read back from the .xlsx file.
#include "OutputReaders.h"
#include "support/DbFixture.h"

#include "output/screens/ExcelExport.h"
#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/DesktopServices.h"
#include "platform/xlsx/ExcelWorkbook.h"
#include "platform/screens/FlexGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The start of an export failure message, compared character for character including the space at
// its end, so it has to stay equal to the text the dialog shows.
const QString kFailed = QStringLiteral("输出到Execl失败: ");

// Sets up the path most export tests take: fillStaff fills grid_, configure hands it to the dialog
// and shows it, pressOk exports, and ReadXlsx reads the file back. Messages and file questions go
// to the recording dialogs() of the base fixture, and opened files to the recording opener, so a
// test can check them without a user.
class ExcelExportTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The third title row prints the current date, so the clock is fixed to make it
        // predictable: 2024年05月06日.
        SetClockForTests(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        ASSERT_TRUE(dir_.isValid());
        // DesktopServices takes over the opener through the unique_ptr. The plain pointer is kept
        // beforehand because the tests still need to read which files were opened.
        auto opener = std::make_unique<RecordingOpener>();
        opener_ = opener.get();
        DesktopServices::SetOpener(std::move(opener));
    }
    void TearDown() override
    {
        // Takes the recording opener out again, so that it does not serve later tests. opener_
        // must not be used after this.
        DesktopServices::SetOpener(nullptr);
        DbTest::TearDown();
    }

    QString xlsx() const { return dir_.filePath(QStringLiteral("名册.xlsx")); }

    // 工号 (left) | 姓名 (centred) | 金额 (right) | 备注 (general) | a key column without a header.
    void fillStaff()
    {
        // The bars separate the header texts and the sign before each sets its column's alignment.
        // The bar at the end opens the fifth column, whose header stays empty.
        grid_.setFormatString(QStringLiteral("<工号|^姓名|>金额|备注|"));
        const std::vector<QStringList> rows = {
            {QStringLiteral("007"), QStringLiteral("张三"), QStringLiteral("1,234.50"), QStringLiteral("0012"), QStringLiteral("键1")},
            {QStringLiteral("010"), QStringLiteral("李四"), QStringLiteral("-20"), QStringLiteral("备注文字"), QStringLiteral("键2")},
            {QStringLiteral("合计"), QString(), QStringLiteral("1214.5"), QString(), QString()},
        };
        // One row more than the data, for the header row 0. Data row r goes into grid row r + 1
        // and, below three title rows and the header, into workbook row r + 5.
        grid_.setRows(static_cast<int>(rows.size()) + 1);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid_.setTextMatrix(static_cast<int>(r) + 1, c, rows[r][c]);
    }

    // Config as the screens call it, then the path; the dialog is shown so the chooser can be clicked.
    void configure(const QString& sheet = QStringLiteral("员工名册"), const QString& title = QStringLiteral("人事部员工名册"))
    {
        form_.Config(grid_, sheet, title);
        form_.Text1(0)->setText(xlsx());
        form_.show();
        // A failed ASSERT leaves only this helper: the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    }

    // Finds the button by its object name. The export runs within click(), so the messages and the
    // file can be checked as soon as this returns.
    void pressOk() { form_.findChild<QPushButton*>(QStringLiteral("Command2"))->click(); }

    // Gives the middle of a column's mark in viewport coordinates, as QTest::mouseClick needs
    // them. Refresh comes first so that the rectangle belongs to the current layout. The model
    // leaves out the fixed header row, so grid row 1 is model row 0.
    QPoint chooserCell(int col)
    {
        FlexGrid* chooser = form_.Grid1();
        chooser->Refresh();
        return chooser->visualRect(chooser->model()->index(0, col)).center();
    }

    // A double-click is a click, then the double-click.
    void doubleClickChooser(int col)
    {
        // The first half is a real mouse click, the second the grid's own doubleClicked signal,
        // emitted directly. A column handled this way ends up without its mark.
        FlexGrid* chooser = form_.Grid1();
        QTest::mouseClick(chooser->viewport(), Qt::LeftButton, {}, chooserCell(col));
        emit chooser->doubleClicked(chooser->model()->index(0, col));
    }

    // Members are destroyed in reverse order, so the dialog goes before the grid it was configured
    // with, and the folder goes last.
    QTemporaryDir dir_;
    FlexGrid grid_;
    frmToExcel form_;
    // Not owned; set in SetUp and valid until TearDown replaces the opener.
    RecordingOpener* opener_ = nullptr;
};

// Checks the layout the other tests build on: title, tag and print date in rows 1 to 3, each
// merged over the exported columns, and the header in row 4.
TEST_F(ExcelExportTest, WritesTitleRowsThenTheGridFromRowFour)
{
    fillStaff();
    configure();
    // The tag becomes the second title row. It is set after configure, and before the export reads
    // it.
    form_.setTag(QStringLiteral("考勤年月：2024年05月"));
    pressOk();
    ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();

    const XlsxWorkbook book = ReadXlsx(xlsx());
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("员工名册")});
    EXPECT_EQ(book.text(QStringLiteral("A1")), QStringLiteral("人事部员工名册"));
    EXPECT_EQ(book.text(QStringLiteral("A2")), QStringLiteral("考勤年月：2024年05月"));
    EXPECT_EQ(book.text(QStringLiteral("A3")), QStringLiteral("打印日期：2024年05月06日"));
    // The merges end at D because four columns have a header; the fifth does not widen them.
    for (const QString& merge : {QStringLiteral("A1:D1"), QStringLiteral("A2:D2"), QStringLiteral("A3:D3")})
        EXPECT_TRUE(book.merges.contains(merge)) << merge.toStdString();

    struct TitleStyle {
        const char* ref;
        double size;
        const char* horizontal;
    };
    // The three title rows differ in size and in horizontal alignment, and share the vertical one.
    for (const TitleStyle& t : {TitleStyle{"A1", 18, "center"}, TitleStyle{"A2", 12, "center"}, TitleStyle{"A3", 10, "right"}}) {
        const XlsxStyle s = book.style(QString::fromLatin1(t.ref));
        EXPECT_EQ(s.fontSize, t.size) << t.ref;
        EXPECT_EQ(s.horizontal, QString::fromLatin1(t.horizontal)) << t.ref;
        EXPECT_EQ(s.vertical, QStringLiteral("distributed")) << t.ref;
    }

    const QStringList headers = {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("金额"), QStringLiteral("备注")};
    for (int j = 0; j < headers.size(); ++j) {
        // RangeNom counts columns from 0 but rows from 1, so (0, 4) is "A4".
        const QString ref = frmToExcel::RangeNom(j, 4);
        EXPECT_EQ(book.text(ref), headers[j]);
        const XlsxStyle s = book.style(ref);
        EXPECT_EQ(s.horizontal, QStringLiteral("center"));
        EXPECT_EQ(s.vertical, QStringLiteral("distributed"));
        EXPECT_TRUE(s.borders);
        EXPECT_EQ(s.fontSize, 10.5);
    }
    EXPECT_FALSE(book.has(QStringLiteral("E4"))) << "a column without a header is never exported";
    // Looks through the whole sheet, so the key column's text would be found even if it had moved
    // to another column.
    for (const auto& [ref, cell] : book.cells)
        EXPECT_NE(cell.value, QStringLiteral("键1")) << ref.toStdString();
}

// The staff rows hold both kinds of digits: "007" and "0012" must keep their zeros as text, while
// the amounts must arrive as numbers that can be summed.
TEST_F(ExcelExportTest, AmountsAreNumbersAndCodesStayText)
{
    fillStaff();
    configure();
    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    // C5 shows "1,234.50" on screen and is read back as 1234.5. C6 shows "-20" without decimals,
    // yet gets the format of its column, two decimals with grouping, because C5 shows them. B7 is
    // blank in the grid but still part of the table, so it has a border and the text format.
    struct Expect {
        const char* ref;
        const char* value;
        bool number;
        const char* format;
    };
    // A column of numbers has one format: the grouping and the most decimals its texts show.
    for (const Expect& e : {Expect{"A5", "007", false, "@"}, Expect{"B5", "张三", false, "@"},
                            Expect{"C5", "1234.5", true, "#,##0.00"}, Expect{"D5", "0012", false, "@"},
                            Expect{"C6", "-20", true, "#,##0.00"}, Expect{"A7", "合计", false, "@"},
                            Expect{"C7", "1214.5", true, "#,##0.00"}, Expect{"B7", "", false, "@"}}) {
        const QString ref = QString::fromLatin1(e.ref);
        EXPECT_EQ(book.text(ref), QString::fromUtf8(e.value)) << e.ref;
        EXPECT_EQ(book.isNumber(ref), e.number) << e.ref;
        const XlsxStyle s = book.style(ref);
        EXPECT_EQ(s.numberFormat, QString::fromUtf8(e.format)) << e.ref;
        EXPECT_TRUE(s.borders) << e.ref;
        EXPECT_EQ(s.fontSize, 10.5) << e.ref;
    }
}

// Amounts shown with mixed decimals ("10800", "10800.9") go out as numbers under one format for
// their column, the most decimals shown; a column of whole numbers stays whole.
TEST_F(ExcelExportTest, AColumnOfAmountsHasOneNumberFormat)
{
    grid_.setFormatString(QStringLiteral("<姓名|>实发|>入卡金额|>人数"));
    grid_.setRows(4);
    grid_.setRowTexts(1, {QStringLiteral("甲"), QStringLiteral("10800"), QStringLiteral("10800.00"), QStringLiteral("3")});
    grid_.setRowTexts(2, {QStringLiteral("乙"), QStringLiteral("10800.9"), QStringLiteral("10800.90"), QStringLiteral("12")});
    grid_.setRowTexts(3, {QStringLiteral("丙"), QStringLiteral("10801.85"), QStringLiteral("10801.80"), QStringLiteral("0")});
    configure();
    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    struct Column {
        const char* letter;
        const char* format;
        QStringList values;
    };
    // Column B shows none, one and two decimals, so two apply to all of it, and no text has a
    // comma, so the format is "0.00" without grouping. Only the format is shared: 10800 is still
    // stored as 10800. Column D shows no decimals at all and gets "0".
    for (const Column& c : {Column{"B", "0.00", {"10800", "10800.9", "10801.85"}}, Column{"C", "0.00", {"10800", "10800.9", "10801.8"}},
                            Column{"D", "0", {"3", "12", "0"}}}) {
        for (int r = 0; r < 3; ++r) {
            // The header is in row 4, so the three data rows are 5, 6 and 7.
            const QString ref = QString::fromLatin1(c.letter) + QString::number(r + 5);
            EXPECT_TRUE(book.isNumber(ref)) << ref.toStdString();
            EXPECT_EQ(book.text(ref), c.values[r]) << ref.toStdString();
            EXPECT_EQ(book.style(ref).numberFormat, QString::fromLatin1(c.format)) << ref.toStdString();
        }
    }
}

// A cell of two lines (the attendance sheet's "date CR LF post") goes out with a line feed only, in a
// cell that wraps; a one-line cell does not wrap.
TEST_F(ExcelExportTest, TwoLineCellsGoOutWithALineFeedAndWrap)
{
    grid_.setFormatString(QStringLiteral("<工号|<1日|<2日"));
    grid_.setRows(2);
    // Two kinds of line break are covered: CR LF in column 1 and a lone CR in column 2. Both
    // become one line feed, and the space before the break is kept: "BJ \r病假" gives "BJ \n病假".
    grid_.setRowTexts(1, {QStringLiteral("010000"), QStringLiteral("010000-0-0 \r\n岗位0"), QStringLiteral("BJ \r病假")});
    // The header row follows the same rule as the data, so one header gets two lines as well; it
    // is read back from C4.
    grid_.setTextMatrix(0, 2, QStringLiteral("2日\r\n星期二"));
    configure();
    pressOk();
    ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    EXPECT_EQ(book.text(QStringLiteral("B5")), QStringLiteral("010000-0-0 \n岗位0"));
    EXPECT_EQ(book.text(QStringLiteral("C5")), QStringLiteral("BJ \n病假"));
    EXPECT_EQ(book.text(QStringLiteral("C4")), QStringLiteral("2日\n星期二"));
    for (const char* ref : {"B5", "C5", "C4"})
        EXPECT_TRUE(book.style(QString::fromLatin1(ref)).wrap) << ref;
    EXPECT_FALSE(book.style(QStringLiteral("A5")).wrap);
    for (const auto& [ref, cell] : book.cells)
        EXPECT_FALSE(cell.value.contains(u'\r')) << ref.toStdString();
}

// "..." asks where to save, in Chinese, starting from what the box holds; a new name is taken as it
// is typed (the save dialog itself asks before an existing file is replaced).
TEST_F(ExcelExportTest, BrowseAsksWhereToSave)
{
    fillStaff();
    configure();
    const QString chosen = dir_.filePath(QStringLiteral("新名册.xlsx"));
    // The answer is put in place before the click, because the file question is asked and answered
    // while the click is being handled.
    dialogs().answerFile(chosen);
    form_.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    ASSERT_EQ(dialogs().fileRequests().size(), 1u);
    const FileRequest& asked = dialogs().fileRequests().front();
    EXPECT_EQ(asked.kind, FileChoice::Save);
    // The question starts from the path that configure typed into the box.
    EXPECT_EQ(asked.initialPath, xlsx());
    EXPECT_TRUE(asked.filter.startsWith(QStringLiteral("Excel 工作簿 (*.xlsx)"))) << asked.filter.toStdString();
    EXPECT_FALSE(asked.filter.contains(QStringLiteral("Flie")));
    // The box shows the path with the system's own separators, so the expected text is converted
    // the same way.
    EXPECT_EQ(form_.Text1(0)->text(), QDir::toNativeSeparators(chosen));
    pressOk();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_TRUE(QFile::exists(chosen));

    // Cancelling keeps the path.
    configure();
    // No answer was prepared this time, which stands for cancelling. The count of two shows that
    // the question was asked again, so the unchanged path is not merely the result of a button
    // that did nothing.
    form_.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(dialogs().fileRequests().size(), 2u);
    EXPECT_EQ(form_.Text1(0)->text(), xlsx());
}

// A name given without the workbook's suffix, chosen in the save dialog or typed into the box, gets it;
// one that has it (in any case) is kept as it is.
TEST_F(ExcelExportTest, AWorkbookNamedWithoutItsSuffixGetsIt)
{
    fillStaff();
    configure();
    dialogs().answerFile(dir_.filePath(QStringLiteral("选的名册")));
    form_.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    // The suffix is already visible in the box after the choice, before anything is exported.
    EXPECT_EQ(form_.Text1(0)->text(), QDir::toNativeSeparators(dir_.filePath(QStringLiteral("选的名册.xlsx"))));

    struct Case {
        QString typed, written;
    };
    // A dot in the name is not enough: "名册.v2" has an ending, but not the workbook's, and becomes
    // "名册.v2.xlsx". "大写.XLSX" has it in capitals and gets no second one.
    const std::vector<Case> cases = {
        {dir_.filePath(QStringLiteral("打的名册")), dir_.filePath(QStringLiteral("打的名册.xlsx"))},
        {dir_.filePath(QStringLiteral("名册.v2")), dir_.filePath(QStringLiteral("名册.v2.xlsx"))},
        {dir_.filePath(QStringLiteral("大写.XLSX")), dir_.filePath(QStringLiteral("大写.XLSX"))},
    };
    for (const Case& c : cases) {
        // A successful export empties the dialog's fields, so each round has to configure it again
        // before typing the next name.
        configure();
        form_.Text1(0)->setText(c.typed);
        pressOk();
        EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
        EXPECT_TRUE(QFile::exists(c.written)) << c.written.toStdString();
        // Where a suffix was added, no file may exist under the bare name. In the last case both
        // names are the same, so this check would contradict the one above.
        if (c.typed != c.written) {
            EXPECT_FALSE(QFile::exists(c.typed)) << c.typed.toStdString();
        }
    }
}

// Reading every cell for the export leaves the grid as the user had it.
TEST_F(ExcelExportTest, LeavesTheGridWhereTheUserHadIt)
{
    grid_.setCols(20);
    // With 101 rows and 20 columns in a 400 by 300 window both scroll bars have room to move,
    // which the assertions on their values confirm.
    grid_.setRows(101);
    for (int r = 0; r < grid_.Rows(); ++r)
        for (int c = 0; c < grid_.Cols(); ++c)
            grid_.setTextMatrix(r, c, r == 0 ? QStringLiteral("列%1").arg(c) : QStringLiteral("%1.%2").arg(r).arg(c));
    grid_.resize(400, 300);
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    grid_.setRow(30);
    grid_.setCol(5);
    grid_.verticalScrollBar()->setValue(25);
    grid_.horizontalScrollBar()->setValue(grid_.horizontalScrollBar()->maximum() / 3);
    QApplication::processEvents();
    // The positions are read back after the events have run, not taken from the values set above,
    // since a scroll bar may end up somewhere else than asked.
    const int vertical = grid_.verticalScrollBar()->value();
    const int horizontal = grid_.horizontalScrollBar()->value();
    // At position 0 the comparison after the export would also hold for a grid that had been
    // scrolled back to its start.
    ASSERT_GT(vertical, 0);
    ASSERT_GT(horizontal, 0);
    configure();
    pressOk();
    QApplication::processEvents();
    ASSERT_TRUE(QFile::exists(xlsx()));
    EXPECT_EQ(grid_.Row(), 30);
    EXPECT_EQ(grid_.Col(), 5);
    EXPECT_EQ(grid_.verticalScrollBar()->value(), vertical);
    EXPECT_EQ(grid_.horizontalScrollBar()->value(), horizontal);
    // Grid row 30 is row 29 of the model, which does not count the fixed header row. The selection
    // must still be that one cell.
    EXPECT_EQ(grid_.selectionModel()->selectedIndexes(), (QModelIndexList{grid_.model()->index(29, 5)}));
}

// Each text alone in a general-aligned column: the screen draws plain decimals right-aligned, and the
// export writes them as numbers.
TEST_F(ExcelExportTest, OnlyPlainDecimalsBecomeNumbersWhateverTheAlignment)
{
    struct Case {
        const char* text;
        const char* number;  // nullptr: kept as text
    };
    // A number may have spaces around it, a minus sign, and commas if they stand at every third
    // digit: "1,234,567.25" passes, "1,23" does not. Kept as text are leading zeros, exponents,
    // units, a plus sign, full-width digits and a point without digits on both sides. The length
    // counts too: 15 digits become a number, while the 19 digits of "6222020200012345678" exceed
    // what a double holds exactly.
    const std::vector<Case> cases = {
        {"1234.5", "1234.5"}, {"-20", "-20"}, {"0", "0"}, {"0.05", "0.05"}, {" 12 ", "12"},
        {"1,234,567.25", "1234567.25"}, {"007", nullptr}, {"00", nullptr}, {"0,123", nullptr},
        {"1,23", nullptr}, {"1e5", nullptr}, {"12元", nullptr}, {"1.", nullptr}, {"-", nullptr},
        {".5", nullptr}, {"+3", nullptr}, {"１２", nullptr}, {"6222020200012345678", nullptr},
        {"-0.5", "-0.5"}, {"123456789012345", "123456789012345"},
    };
    // Each text has a column of its own, because one cell that must stay text decides for its
    // whole column.
    grid_.setCols(static_cast<int>(cases.size()));
    grid_.setRows(2);
    for (size_t i = 0; i < cases.size(); ++i) {
        const int c = static_cast<int>(i);
        grid_.setTextMatrix(0, c, QStringLiteral("列%1").arg(c));
        grid_.setTextMatrix(1, c, QString::fromUtf8(cases[i].text));
    }
    configure();
    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString ref = frmToExcel::RangeNom(static_cast<int>(i), 5);
        const Case& c = cases[i];
        EXPECT_EQ(book.isNumber(ref), c.number != nullptr) << c.text;
        // For a text that is not converted the cell must hold exactly what the grid held.
        EXPECT_EQ(book.text(ref), QString::fromUtf8(c.number ? c.number : c.text)) << c.text;
    }
}

// Codes stay text in every row of their column: a column the screen marks, one whose header names a
// number of that kind, one where any cell has a leading zero or more digits than a number keeps.
TEST_F(ExcelExportTest, ColumnsOfCodesStayTextInEveryRow)
{
    grid_.setFormatString(QStringLiteral("员工|工号|银行卡号|身份证号|部门|应发工资|扣款"));
    grid_.setRows(3);
    // Column E shows the rule for leading zeros: its header names no code, but "0101" in this row
    // keeps "102" in the next one as text, which alone would be a number. Likewise "6222" stays
    // text beside the long card number.
    grid_.setRowTexts(1, {QStringLiteral("1001"), QStringLiteral("2001"), QStringLiteral("6222020200012345678"),
                          QStringLiteral("110101199003071234"), QStringLiteral("0101"), QStringLiteral("4500.00"), QStringLiteral("-12.5")});
    grid_.setRowTexts(2, {QStringLiteral("1002"), QStringLiteral("2002"), QStringLiteral("6222"),
                          QStringLiteral("110101"), QStringLiteral("102"), QStringLiteral("3,800.50"), QStringLiteral("0")});
    grid_.setColCodes(0, true);  // a screen's mark: its header names no code
    configure();
    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    for (const char* ref : {"A5", "A6", "B5", "B6", "C5", "C6", "D5", "D6", "E5", "E6"}) {
        EXPECT_FALSE(book.isNumber(QString::fromLatin1(ref))) << ref;
        EXPECT_EQ(book.style(QString::fromLatin1(ref)).numberFormat, QStringLiteral("@")) << ref;
    }
    EXPECT_EQ(book.text(QStringLiteral("C5")), QStringLiteral("6222020200012345678"));
    EXPECT_EQ(book.text(QStringLiteral("E6")), QStringLiteral("102"));
    // The two money columns are the counterpart: no header, mark or cell makes them codes, so they
    // are exported as numbers. "3,800.50" has a comma, which gives the whole column grouping.
    for (const char* ref : {"F5", "F6", "G5", "G6"})
        EXPECT_TRUE(book.isNumber(QString::fromLatin1(ref))) << ref;
    EXPECT_EQ(book.text(QStringLiteral("F6")), QStringLiteral("3800.5"));
    EXPECT_EQ(book.style(QStringLiteral("F6")).numberFormat, QStringLiteral("#,##0.00"));
}

// The chooser repeats the grid's columns in its header row and holds a mark for each in row 1.
// Only the marked columns are exported, and they move together to the left in the workbook.
TEST_F(ExcelExportTest, TheChooserDecidesWhichColumnsGoOut)
{
    fillStaff();
    grid_.setColWidth(3, 0);  // hidden on screen: neither offered nor exported
    grid_.setColWidth(0, 1500);
    configure();
    FlexGrid* chooser = form_.Grid1();
    // Column 3 has no width on the screen and column 4 has no header. The chooser hides both and
    // gives them no mark.
    for (int hidden : {3, 4}) {
        EXPECT_EQ(chooser->ColWidth(hidden), 0);
        EXPECT_EQ(chooser->TextMatrix(1, hidden), QString());
    }

    doubleClickChooser(1);
    EXPECT_EQ(chooser->TextMatrix(1, 1), QString()) << "a double-click unticks";
    // Column 2 is unticked and then ticked again, so it must still go out, while column 1 stays
    // off.
    doubleClickChooser(2);
    QTest::mouseClick(chooser->viewport(), Qt::LeftButton, {}, chooserCell(2));
    EXPECT_EQ(chooser->TextMatrix(1, 2), QStringLiteral("√")) << "a click ticks again";
    EXPECT_EQ(chooser->ColAlignment(2), FlexGrid::flexAlignCenterCenter);

    // Columns 0 and 2 are left, so they become A and B and the title merges end at B. The others
    // are left out altogether instead of being written as hidden columns.
    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    EXPECT_EQ(book.text(QStringLiteral("A4")), QStringLiteral("工号"));
    EXPECT_EQ(book.text(QStringLiteral("B4")), QStringLiteral("金额"));
    EXPECT_FALSE(book.has(QStringLiteral("C4")));
    EXPECT_TRUE(book.merges.contains(QStringLiteral("A1:B1")));
    EXPECT_TRUE(book.hiddenColumns.empty());
    for (const auto& [ref, cell] : book.cells)
        EXPECT_NE(cell.value, QStringLiteral("备注文字")) << ref.toStdString();
    // The width is compared as a range: at least the 15 characters, and less than one and a half
    // more.
    EXPECT_GT(book.columnWidths.at(1), 15.0);  // 1500 twips: 15 characters
    EXPECT_LT(book.columnWidths.at(1), 16.5);
}

// By keys: the arrows only move along the columns; Enter and Space each toggle the column's mark (a
// held key toggles once), and neither reaches the dialog's buttons.
TEST_F(ExcelExportTest, TheChooserIsTickedAndUntickedByKeys)
{
    fillStaff();
    configure();
    FlexGrid* chooser = form_.Grid1();
    // The keys are sent to the chooser itself, with its current cell on the mark of column 0, so
    // one press of Right leads to column 1.
    chooser->setFocus();
    chooser->setRow(1);
    chooser->setCol(0);
    QTest::keyClick(chooser, Qt::Key_Right);
    EXPECT_EQ(chooser->TextMatrix(1, 1), QStringLiteral("√")) << "moving ticks nothing off";
    // Column 1 starts ticked. Return clears it, the keypad's Enter ticks it and Space clears it;
    // the repeated Space of a held key changes nothing, and the next fresh Space ticks it again.
    const struct {
        Qt::Key key;
        bool held;
        const char* expected;
    } presses[] = {
        {Qt::Key_Return, false, ""}, {Qt::Key_Enter, false, "√"}, {Qt::Key_Space, false, ""},
        {Qt::Key_Space, true, ""},   {Qt::Key_Space, false, "√"},
    };
    int step = 0;
    for (const auto& press : presses) {
        // The event is built by hand for its last argument, the auto-repeat flag, which tells a
        // held key from a new press.
        QKeyEvent event(QEvent::KeyPress, press.key, Qt::NoModifier, press.key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), press.held);
        QApplication::sendEvent(chooser, &event);
        EXPECT_EQ(chooser->TextMatrix(1, 1), QString::fromUtf8(press.expected)) << "press " << step;
        ++step;
    }
    // Clears column 2 by keys alone, so the export below has 工号, 姓名 and 备注 in A, B and C.
    QTest::keyClick(chooser, Qt::Key_Right);
    QTest::keyClick(chooser, Qt::Key_Space);
    EXPECT_EQ(chooser->TextMatrix(1, 2), QString());
    EXPECT_FALSE(QFile::exists(xlsx())) << "Enter on the chooser is not 确定";
    // "..." is Tabbed to right after the path it chooses.
    QWidget* next = form_.Text1(0)->nextInFocusChain();
    // The focus chain also holds widgets that Tab passes over, so these are skipped until one
    // accepts it.
    while (next && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, form_.findChild<QPushButton*>(QStringLiteral("Command1")));
    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    EXPECT_EQ(book.text(QStringLiteral("B4")), QStringLiteral("姓名"));
    EXPECT_EQ(book.text(QStringLiteral("C4")), QStringLiteral("备注"));
}

// Two fixed rows make a two-line header. The chooser joins them into one name per column, while
// the workbook keeps both rows and merges the cells that the grid shows as one.
TEST_F(ExcelExportTest, TwoHeaderRowsAreNamedTogetherAndMerged)
{
    grid_.setCols(5);
    grid_.setRows(3);
    grid_.setFixedRows(2);
    const QStringList top = {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("应发"), QStringLiteral("应发"), QStringLiteral("备注")};
    const QStringList second = {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("基本"), QStringLiteral("奖金"), QStringLiteral("备注")};
    const QStringList data = {QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("3000"), QStringLiteral("500"), QStringLiteral("无")};
    for (int c = 0; c < 5; ++c) {
        grid_.setTextMatrix(0, c, top[c]);
        grid_.setTextMatrix(1, c, second[c]);
        grid_.setTextMatrix(2, c, data[c]);
    }
    // Merged as the screen merges them.
    grid_.setMergeCells(FlexGrid::flexMergeFree);
    // Only the top row may merge sideways, which joins the two 应发 cells. The columns merge
    // downwards, which joins 序号 with 序号 but leaves 基本 and 奖金 apart.
    grid_.setMergeRow(0, true);
    for (int c = 0; c < 5; ++c)
        grid_.setMergeCol(c, true);
    configure();
    // Where both rows have the same text it is named once; where they differ, the second goes into
    // brackets behind the first: 应发 and 基本 give "应发(基本)".
    const QStringList chooserHeaders = {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("应发(基本)"),
                                        QStringLiteral("应发(奖金)"), QStringLiteral("备注")};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(form_.Grid1()->TextMatrix(0, c), chooserHeaders[c]);

    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    for (const QString& merge : {QStringLiteral("A4:A5"), QStringLiteral("B4:B5"), QStringLiteral("C4:D4"), QStringLiteral("E4:E5")})
        EXPECT_TRUE(book.merges.contains(merge)) << merge.toStdString();
    // Three merges of the title rows and the four of the header.
    EXPECT_EQ(book.merges.size(), 7);
    // A merged area has its text in the top left cell only, so D4, A5, B5 and E5 are read back
    // empty. With the header in rows 4 and 5 the data starts in row 6.
    const std::vector<std::pair<const char*, const char*>> cells = {
        {"A4", "序号"}, {"B4", "姓名"}, {"C4", "应发"}, {"D4", ""}, {"E4", "备注"},
        {"A5", ""}, {"B5", ""}, {"C5", "基本"}, {"D5", "奖金"}, {"E5", ""}, {"B6", "张三"}, {"C6", "3000"}};
    for (const auto& [ref, text] : cells)
        EXPECT_EQ(book.text(QString::fromLatin1(ref)), QString::fromUtf8(text)) << ref;
    // Both header rows are headers: centred, boxed; the data row below is not centred.
    for (const char* ref : {"A4", "C4", "C5", "D5"}) {
        const XlsxStyle s = book.style(QString::fromLatin1(ref));
        EXPECT_EQ(s.horizontal, QStringLiteral("center")) << ref;
        EXPECT_EQ(s.vertical, QStringLiteral("distributed")) << ref;
        EXPECT_TRUE(s.borders) << ref;
    }
    EXPECT_EQ(book.style(QStringLiteral("B6")).horizontal, QString());
    EXPECT_TRUE(book.isNumber(QStringLiteral("C6")));
}

// A grid that merges nothing on screen is exported unmerged: each header row's texts as shown.
TEST_F(ExcelExportTest, HeaderRowsTheScreenDoesNotMergeStayApart)
{
    // The same kind of header as in the merged case, with equal neighbours across and down, but
    // setMergeCells, setMergeRow and setMergeCol are never called.
    grid_.setCols(3);
    grid_.setRows(3);
    grid_.setFixedRows(2);
    grid_.setRowTexts(0, {QStringLiteral("工号"), QStringLiteral("应发"), QStringLiteral("应发")});
    grid_.setRowTexts(1, {QStringLiteral("工号"), QStringLiteral("基本"), QStringLiteral("奖金")});
    grid_.setRowTexts(2, {QStringLiteral("001"), QStringLiteral("3000"), QStringLiteral("500")});
    configure();
    pressOk();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    // Just the three title rows are merged. Equal texts therefore appear in each cell: 工号 in A4
    // and A5, 应发 in B4 and C4.
    EXPECT_EQ(book.merges.size(), 3) << book.merges.join(u' ').toStdString();
    for (const auto& [ref, text] : std::vector<std::pair<const char*, const char*>>{
             {"A4", "工号"}, {"A5", "工号"}, {"B4", "应发"}, {"C4", "应发"}, {"B5", "基本"}, {"A6", "001"}})
        EXPECT_EQ(book.text(QString::fromLatin1(ref)), QString::fromUtf8(text)) << ref;
}

// A missing title or sheet name stops the export with one request for it. A missing path leads to
// two messages, the request and then the bare failure text with no reason behind it.
TEST_F(ExcelExportTest, MissingFieldsAreAskedFor)
{
    fillStaff();
    struct Case {
        QString path, title, sheet;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {xlsx(), QString(), QStringLiteral("表"), {QStringLiteral("请输入标题内容")}},
        {xlsx(), QStringLiteral("标题"), QString(), {QStringLiteral("请输入标题内容")}},
        {QString(), QStringLiteral("标题"), QStringLiteral("表"), {QStringLiteral("请确定输出的文件名"), kFailed}},
    };
    for (const Case& c : cases) {
        // Messages are cleared in each round, so the list compared below belongs to this case
        // alone.
        dialogs().clear();
        form_.Config(grid_, c.sheet, c.title);
        form_.Text1(0)->setText(c.path);
        pressOk();
        EXPECT_EQ(dialogs().messages(), c.messages);
        EXPECT_FALSE(QFile::exists(xlsx()));
    }
    // After the loop the recorded dialogs are those of the last case. The caption of the first
    // must be the program's own title.
    EXPECT_EQ(dialogs().shown().front().title, Dialogs::ExeTitle());
}

// Three exports that cannot succeed: a slash in the sheet name, a sheet name that is too long, and
// a folder that does not exist. Each shows one message with its reason.
TEST_F(ExcelExportTest, AFailedExportLeavesNothingHalfWrittenAndKeepsTheDialog)
{
    fillStaff();
    struct Case {
        QString path;
        QString sheet;
        QString reason;
    };
    // The name of five characters repeated seven times has 35, over the limit of 31.
    const std::vector<Case> cases = {
        {xlsx(), QStringLiteral("一月/二月"), QStringLiteral("工作表名称不能含有")},
        {xlsx(), QStringLiteral("工作表名称").repeated(7), QStringLiteral("工作表名称不能超过31个字符")},
        {dir_.filePath(QStringLiteral("没有的文件夹/x.xlsx")), QStringLiteral("表"), QStringLiteral("无法在文件夹")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        dialogs().clear();
        form_.Config(grid_, c.sheet, QStringLiteral("标题"));
        form_.Text1(0)->setText(c.path);
        pressOk();
        ASSERT_EQ(dialogs().messages().size(), 1);
        EXPECT_TRUE(dialogs().lastMessage().startsWith(kFailed + c.reason)) << dialogs().lastMessage().toStdString();
        // The sheet name is still in its box, so the user can correct it and try again.
        EXPECT_EQ(form_.Text1(2)->text(), c.sheet);
        // Hidden files are listed as well, so a temporary file left beside the target would be
        // noticed.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.reason.toStdString();
    }
    EXPECT_TRUE(opener_->files.isEmpty());
}

// Files that carry the workbook's name but hold something else: plain text, nothing at all, a zip
// archive without workbook parts, and a package whose workbook part breaks off. In each case the
// export has to refuse and leave the bytes as they are.
TEST_F(ExcelExportTest, AFileThatIsNotAWorkbookIsRefusedAndLeftAlone)
{
    fillStaff();
    struct Case {
        const char* what;
        QByteArray content;  // empty: made by the script below
        const char* script;
    };
    const char* zipWithoutWorkbook = "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('a.txt', 'x')";
    // The relationship correctly leads to xl/workbook.xml, but that part ends in the middle of its
    // sheets element. Finding the part is therefore not enough to notice the damage; its XML has
    // to be read.
    const char* brokenWorkbook =
        "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "  z.writestr('[Content_Types].xml', '<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>')\n"
        "  z.writestr('_rels/.rels', '<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>')\n"
        "  z.writestr('xl/workbook.xml', '<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>')";
    for (const Case& c : {Case{"text", "old workbook", nullptr}, Case{"empty", QByteArray(), nullptr},
                          Case{"zip", QByteArray(), zipWithoutWorkbook}, Case{"broken xml", QByteArray(), brokenWorkbook}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(xlsx());
        if (c.script) {
            ASSERT_TRUE(RunPython(QString::fromUtf8(c.script), {xlsx()}));
        } else {
            // The QFile is closed when it goes out of scope at the end of this block, so the
            // content is on disk before it is read back below.
            QFile old(xlsx());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(c.content);
        }
        QFile before(xlsx());
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        // The bytes are compared later, not just the file's existence, so an export that rewrote
        // the file with similar content would fail too.
        const QByteArray bytes = before.readAll();
        before.close();

        dialogs().clear();
        configure();
        pressOk();
        ASSERT_EQ(dialogs().messages().size(), 1) << "no question is asked, only the failure shown";
        EXPECT_TRUE(dialogs().lastMessage().startsWith(kFailed + QStringLiteral("文件“"))) << dialogs().lastMessage().toStdString();
        EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("不是可以写入的Excel工作簿")));
        QFile after(xlsx());
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // The dialog stays open after a failure, so it is closed here before the next round
        // configures and shows it again.
        form_.close();
    }
}

// A workbook made by another program: two sheets, shared strings, a defined name, styles of its own.
const char* const kTwoSheetWorkbook = R"(
import sys, zipfile, openpyxl
from openpyxl.styles import Font
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "工资"
ws["A1"] = "姓名"
ws["B1"] = "金额"
ws["A2"] = "张三"
ws["B2"] = 1234.5
ws["B2"].number_format = "0.000"
ws["B2"].font = Font(bold=True, sz=14)
ws.merge_cells("C1:D1")
ws["C1"] = "合并"
ws.column_dimensions["A"].width = 20
old = wb.create_sheet(sys.argv[2])
old["A1"] = "旧数据"
old["Z100"] = 5
wb.defined_names.append(DefinedName(name="工资区", attr_text="'工资'!$A$1:$B$2"))
wb.save(sys.argv[1])
# As Excel does, a text of the first sheet goes into the shared strings.
src = zipfile.ZipFile(sys.argv[1])
parts = {n: src.read(n) for n in src.namelist()}
src.close()
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
parts["xl/sharedStrings.xml"] = ('<sst xmlns="%s" count="1" uniqueCount="1"><si><t>共享的文字</t></si></sst>' % main).encode()
parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet1.xml"].replace(b"</row>", b'<c r="E1" t="s"><v>0</v></c></row>', 1)
parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(b"</Relationships>",
    b'<Relationship Id="rId98" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(b"</Types>",
    b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for n, b in parts.items():
        out.writestr(n, b)
)";

// Adds to the export fixture a workbook that exists before the export. makeWorkbook has to run
// first, since it stores the digests that changedEntries compares with.
class ExistingWorkbookTest : public ExcelExportTest {
protected:
    // Makes the two-sheet workbook and remembers every entry's bytes.
    void makeWorkbook(const QString& secondSheet)
    {
        ASSERT_TRUE(RunPython(QString::fromUtf8(kTwoSheetWorkbook), {xlsx(), secondSheet}));
        before_ = ZipDigests(xlsx());
        // The shared strings must be there from the start: otherwise their staying unchanged would
        // prove nothing.
        ASSERT_TRUE(before_.count(QStringLiteral("xl/sharedStrings.xml")));
    }

    // The entries that differ from before, and those that went missing.
    QStringList changedEntries() const
    {
        // Walks the remembered entries only. An entry that is new in the archive is therefore not
        // in the list, which matters when a sheet is added.
        QStringList changed;
        const std::map<QString, QString> now = ZipDigests(xlsx());
        for (const auto& [entry, digest] : before_)
            if (!now.count(entry) || now.at(entry) != digest)
                changed << entry;
        return changed;
    }

    // Reads the sheet 工资 that the export must not touch. Its cells refer to formats by number in
    // the styles part, which the export does extend. If new formats were put before the old ones
    // or renumbered them, B2 would lose its 0.000 and its 14-point type although its own XML was
    // unchanged.
    void checkKeptSheet()
    {
        const XlsxWorkbook kept = ReadXlsx(xlsx(), QStringLiteral("工资"));
        EXPECT_EQ(kept.text(QStringLiteral("A2")), QStringLiteral("张三"));
        EXPECT_EQ(kept.text(QStringLiteral("E1")), QStringLiteral("共享的文字"));
        EXPECT_TRUE(kept.isNumber(QStringLiteral("B2")));
        // The kept sheet's style numbers still name its own formats.
        EXPECT_EQ(kept.style(QStringLiteral("B2")).numberFormat, QStringLiteral("0.000"));
        EXPECT_EQ(kept.style(QStringLiteral("B2")).fontSize, 14);
        EXPECT_EQ(kept.merges, QStringList{QStringLiteral("C1:D1")});
        EXPECT_EQ(kept.columnWidths.at(1), 20);
    }

    std::map<QString, QString> before_;  // entry, digest of its bytes
};

// The second sheet has the name the export uses, so its contents are replaced while its place in
// the workbook stays the same.
TEST_F(ExistingWorkbookTest, TheNamedSheetIsReplacedAndTheOtherKeptByteForByte)
{
    makeWorkbook(QStringLiteral("员工名册"));
    fillStaff();
    configure();
    pressOk();
    ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();

    const XlsxWorkbook book = ReadXlsx(xlsx(), QStringLiteral("员工名册"));
    EXPECT_EQ(book.sheetNames, (QStringList{QStringLiteral("工资"), QStringLiteral("员工名册")}));
    EXPECT_EQ(book.text(QStringLiteral("A1")), QStringLiteral("人事部员工名册"));
    EXPECT_EQ(book.text(QStringLiteral("B5")), QStringLiteral("张三"));
    EXPECT_TRUE(book.isNumber(QStringLiteral("C5")));
    EXPECT_EQ(book.style(QStringLiteral("C5")).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(book.style(QStringLiteral("A1")).fontSize, 18);
    EXPECT_TRUE(book.style(QStringLiteral("A4")).borders);
    EXPECT_TRUE(book.merges.contains(QStringLiteral("A1:D1")));
    EXPECT_FALSE(book.has(QStringLiteral("Z100"))) << "the old contents are gone";
    checkKeptSheet();

    QStringList changed = changedEntries();
    changed.sort();
    // The new contents go into the part the old sheet had, sheet2.xml, and their formats into the
    // styles. Name, place and relationship stay, so xl/workbook.xml needs no edit.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("xl/styles.xml"), QStringLiteral("xl/worksheets/sheet2.xml")}))
        << "the kept sheet, shared strings, defined names and every other part are unchanged";
}

// No sheet has the export's name here, so one is appended, and the other two must both remain
// readable.
TEST_F(ExistingWorkbookTest, ANewSheetIsAddedAfterTheOthers)
{
    makeWorkbook(QStringLiteral("旧表"));
    fillStaff();
    configure();
    pressOk();
    ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();

    const XlsxWorkbook book = ReadXlsx(xlsx(), QStringLiteral("员工名册"));
    EXPECT_EQ(book.sheetNames, (QStringList{QStringLiteral("工资"), QStringLiteral("旧表"), QStringLiteral("员工名册")}));
    EXPECT_EQ(book.text(QStringLiteral("A5")), QStringLiteral("007"));
    EXPECT_EQ(ReadXlsx(xlsx(), QStringLiteral("旧表")).text(QStringLiteral("A1")), QStringLiteral("旧数据"));
    checkKeptSheet();

    QStringList changed = changedEntries();
    changed.sort();
    // A further sheet has to be announced in three places: the content types, the workbook's
    // relationships and its list of sheets. The styles grow as well. The new sheet's own part is
    // not in the list, as it did not exist before.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
                                    QStringLiteral("xl/styles.xml"), QStringLiteral("xl/workbook.xml")}));
    // The defined name survives the workbook part's edit.
    EXPECT_TRUE(ZipEntry(xlsx(), QStringLiteral("xl/workbook.xml")).contains("工资区"));
}

// Excel treats Staff and STAFF as the same name. Adding the second would give a workbook with two
// such sheets, and replacing the first would overwrite a sheet the user did not name exactly, so
// the export asks for neither and fails.
TEST_F(ExistingWorkbookTest, ASheetNameInOtherLetterCaseIsRefused)
{
    makeWorkbook(QStringLiteral("Staff"));
    fillStaff();
    configure(QStringLiteral("STAFF"));
    pressOk();
    ASSERT_EQ(dialogs().messages().size(), 1);
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("大小写"))) << dialogs().lastMessage().toStdString();
    EXPECT_TRUE(changedEntries().isEmpty());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The third export names the first sheet again. It must replace that sheet in its old place,
// giving 一月, 二月 and not a third sheet.
TEST_F(ExcelExportTest, ExportsIntoOneWorkbookAddAndReplaceSheets)
{
    fillStaff();
    const struct {
        const char* sheet;
        const char* title;
    } exports[] = {{"一月", "一月名册"}, {"二月", "二月名册"}, {"一月", "一月名册（重做）"}};
    for (const auto& e : exports) {
        configure(QString::fromUtf8(e.sheet), QString::fromUtf8(e.title));
        pressOk();
        ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    }
    EXPECT_EQ(ReadXlsx(xlsx()).sheetNames, (QStringList{QStringLiteral("一月"), QStringLiteral("二月")}));
    EXPECT_EQ(ReadXlsx(xlsx(), QStringLiteral("一月")).text(QStringLiteral("A1")), QStringLiteral("一月名册（重做）"));
    const XlsxWorkbook second = ReadXlsx(xlsx(), QStringLiteral("二月"));
    EXPECT_EQ(second.text(QStringLiteral("A1")), QStringLiteral("二月名册"));
    // The sheet from the second export is checked after the third one has extended the styles
    // again: its formats must still be the right ones.
    EXPECT_EQ(second.style(QStringLiteral("C5")).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(second.style(QStringLiteral("A4")).horizontal, QStringLiteral("center"));
}

// Clears the marks in row 1 of the chooser directly. With no column left, the export fails with a
// reason and writes no file.
TEST_F(ExcelExportTest, NothingTickedIsAFailure)
{
    fillStaff();
    configure();
    for (int c = 0; c < form_.Grid1()->Cols(); ++c)
        form_.Grid1()->setTextMatrix(1, c, QString());
    pressOk();
    EXPECT_EQ(dialogs().messages(), QStringList{kFailed + QStringLiteral("没有选择要输出的列")});
    EXPECT_FALSE(QFile::exists(xlsx()));
}

TEST_F(ExcelExportTest, LaunchOpensTheWorkbookWhenTicked)
{
    fillStaff();
    for (const bool launch : {true, false}) {
        opener_->files.clear();
        // Both rounds create the workbook anew, so they differ only in the tick.
        QFile::remove(xlsx());
        configure();
        // Set after configure, so that nothing configuring does to the box can override it.
        form_.Check1()->setChecked(launch);
        pressOk();
        // The opener only records, so the path handed to it can be compared and no program is
        // started.
        EXPECT_EQ(opener_->files, launch ? QStringList{xlsx()} : QStringList());
    }
}

// The dialog object is used again for later exports, so a success has to leave it as if new:
// hidden, with empty boxes, no tag and a chooser without columns.
TEST_F(ExcelExportTest, ASuccessfulExportClosesAndForgetsTheFields)
{
    fillStaff();
    configure();
    form_.setTag(QStringLiteral("副标题"));
    // Unticked on purpose before the export, so that finding it ticked afterwards shows that it
    // was reset.
    form_.Check1()->setChecked(false);
    pressOk();
    EXPECT_FALSE(form_.isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(form_.Text1(i)->text().isEmpty()) << i;
    EXPECT_TRUE(form_.Tag().isEmpty());
    EXPECT_TRUE(form_.Check1()->isChecked());
    EXPECT_EQ(form_.Grid1()->Cols(), 0);
}

// Takes the column letters past Z in a real export: 200 columns end at GR, and the title merge
// must reach as far.
TEST_F(ExcelExportTest, ManyColumnsGetTheirLetters)
{
    const int cols = 200;
    grid_.setCols(cols);
    grid_.setRows(2);
    for (int c = 0; c < cols; ++c) {
        grid_.setTextMatrix(0, c, QStringLiteral("列%1").arg(c));
        grid_.setTextMatrix(1, c, QStringLiteral("值%1").arg(c));
    }
    configure();
    pressOk();
    ASSERT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    const XlsxWorkbook book = ReadXlsx(xlsx());
    EXPECT_EQ(book.text(QStringLiteral("EZ4")), QStringLiteral("列155"));
    EXPECT_EQ(book.text(QStringLiteral("FA5")), QStringLiteral("值156"));
    EXPECT_EQ(book.text(QStringLiteral("GR5")), QStringLiteral("值199"));
    EXPECT_TRUE(book.merges.contains(QStringLiteral("A1:GR1")));
}

// Column names have no zero digit, so they do not follow plain base 26: after Z (25) comes AA
// (26), and after ZZ (701) comes AAA (702). The last case is the final cell of an Excel sheet,
// column 16383 and row 1048576.
TEST(RangeNom, NamesCellsForAnyColumn)
{
    struct Case {
        int column, row;
        const char* ref;
    };
    for (const Case& c : {Case{0, 4, "A4"}, Case{25, 1, "Z1"}, Case{26, 1, "AA1"}, Case{51, 9, "AZ9"}, Case{52, 2, "BA2"},
                          Case{155, 7, "EZ7"}, Case{156, 1, "FA1"}, Case{701, 1, "ZZ1"}, Case{702, 10, "AAA10"},
                          Case{16383, 1048576, "XFD1048576"}})
        EXPECT_EQ(frmToExcel::RangeNom(c.column, c.row), QString::fromLatin1(c.ref)) << c.column;
}

// SheetNameProblem returns a description, and an empty one means that the name is accepted. The
// last two names lie on either side of the limit, with 31 and 32 characters. An apostrophe is
// refused at the start and at the end.
TEST(ExcelWorkbook, RefusesSheetNamesExcelRefuses)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    for (const Case& c : {Case{"员工名册", true}, Case{"2024年5月 工资", true}, Case{"", false}, Case{"a[1]", false},
                          Case{"a:b", false}, Case{"a*", false}, Case{"a?", false}, Case{"a\\b", false}, Case{"'a", false},
                          Case{"a'", false}, Case{"1234567890123456789012345678901", true},
                          Case{"12345678901234567890123456789012", false}})
        EXPECT_EQ(ExcelWorkbook::SheetNameProblem(QString::fromUtf8(c.name)).isEmpty(), c.accepted) << c.name;
}

// The workbook is destroyed at the end of the inner block without save(), and neither the target
// nor a hidden temporary file may remain. A folder that does not exist is reported by the
// constructor already, before any row is written.
TEST(ExcelWorkbook, AnUnsavedWorkbookLeavesNoFile)
{
    QTemporaryDir dir;
    {
        ExcelWorkbook book(dir.filePath(QStringLiteral("a.xlsx")));
        book.addSheet(QStringLiteral("表"));
        book.writeString(0, 0, QStringLiteral("x"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_THROW(ExcelWorkbook(dir.filePath(QStringLiteral("missing/a.xlsx"))), AppError);
}

// AddressSanitizer reserves address space of its own and ends the program when an allocation fails, so a
// limit on the address space tells nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;
#else
// Tests that depend on RunUnderMemoryLimit read this first and skip themselves when it is false.
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// Runs body in a child process whose address space may grow by at most `headroom` bytes and which is
// stopped after `seconds`; the child's exit code, or -1 when a signal ended it.
int RunUnderMemoryLimit(rlim_t headroom, unsigned seconds, const std::function<int()>& body)
{
    // The limit is set in a child process because it could not be raised again afterwards and
    // would hamper the tests that follow. The child can report only through its exit code, as what
    // it changes in memory is not seen by the parent.
    const pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        // The first number in statm is the size of the whole address space in pages. The limit
        // counts that same size, not just the memory in use.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        // The headroom is added to what the process already has: 50000 pages of 4096 bytes are
        // 204800000 bytes, and the headroom comes on top. Both the soft and the hard limit are
        // set, so the child cannot raise it again.
        const rlimit limit{now + headroom, now + headroom};
        // Without a page count the limit would be the headroom alone, less than may be mapped
        // already. The child gives up with 90, a code that the bodies do not return.
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(90);
        // SIGALRM is not handled here, so it ends the child when the time is up, and the parent
        // returns -1.
        alarm(seconds);
        int code = 91;
        // An exception must not get past this point: the child is a copy of the test program and
        // would go on into the test framework's own code.
        try {
            code = body();
        } catch (...) {
            code = 92;
        }
        // _exit runs no destructors or exit handlers. With a normal return or exit, the child
        // could delete the temporary folder that the parent still uses.
        _exit(code);
    }
    int status = 0;
    // Waits for the child and clears it away, so that files it has written or left alone can be
    // checked after this.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Workbooks whose parts unpack to far more than they hold, or hold more elements than any workbook: opened
// to add a sheet, each is refused in Chinese within two seconds and 64 MB, and left as it was.
TEST(ExcelWorkbook, BombsAreRefusedFastWithLittleMemory)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    // The content types part is filled with elements of four bytes: "16M" unpacks to 64 MiB, "4M"
    // to 16 MiB, and "stored" holds 500000 elements, 2000000 bytes, without compression. The first
    // two are tiny on disk; the third cannot be recognised by its ratio of packed to unpacked
    // size.
    const char* script = R"(
import sys, zipfile
kind = sys.argv[2]
types = '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>')
mode = zipfile.ZIP_DEFLATED
if kind == "16M":
    types += "<a/>" * (16 << 20)
elif kind == "4M":
    types += "<a/>" * (4 << 20)
elif kind == "stored":
    types += "<a/>" * 500000
    mode = zipfile.ZIP_STORED
with zipfile.ZipFile(sys.argv[1], "w", mode, compresslevel=9 if mode == zipfile.ZIP_DEFLATED else None) as z:
    z.writestr("[Content_Types].xml", types + "</Types>")
    z.writestr("_rels/.rels", rels)
    z.writestr("xl/workbook.xml", '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>')
)";
    QTemporaryDir dir;
    for (const char* kind : {"16M", "4M", "stored"}) {
        SCOPED_TRACE(kind);
        const QString path = dir.filePath(QStringLiteral("bomb-%1.xlsx").arg(QString::fromLatin1(kind)));
        ASSERT_TRUE(RunPython(QString::fromUtf8(script), {path, QString::fromLatin1(kind)}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // 64 MiB of headroom and 20 seconds. The time limit merely stops a child that hangs; the
        // two seconds demanded are measured inside with the timer.
        const int code = RunUnderMemoryLimit(64u << 20, 20, [&] {
            QElapsedTimer timer;
            timer.start();
            try {
                ExcelWorkbook book(path);
                return 1;  // accepted
            } catch (const AppError& e) {
                // A refusal for some other reason gets its own code, so it does not pass as the
                // expected one.
                if (!e.message().contains(QStringLiteral("不是可以写入的Excel工作簿")))
                    return 2;
                // The clock starts right before the workbook is opened, so the time for forking is
                // not counted.
                return timer.elapsed() < 2000 ? 0 : 3;
            } catch (const std::bad_alloc&) {
                return 4;
            }
        });
        EXPECT_EQ(code, 0) << "1 accepted, 3 slow, 4 out of memory, -1 killed";
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        // The folder keeps the files of earlier rounds, so only names containing this kind are
        // counted: the workbook itself and nothing beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QString::fromLatin1(kind)).size(), 1);
    }
}

// Workbooks made by hand, each part small: one holds more sheets, relationships or content types than any
// real workbook, two sheets of one name (also in other letter case, which Excel does not tell apart), or a
// part not in UTF-8. Each is refused naming what is wrong, and left as it was.
const char* const kHandMadeWorkbook = R"(
import sys, zipfile
path, kind = sys.argv[1], sys.argv[2]
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
names, extraTypes, extraRels, head, encoding = ["工资", "Staff"], 0, 0, '<?xml version="1.0" encoding="UTF-8"?>\n', "utf-8"
attributes, tag, entries = 2, 0, 0  # the root's attributes, the bytes of a tag before the sheets, the archive's entries
if kind == "sheets": names = ["表%d" % i for i in range(4001)]
elif kind == "same name": names = ["工资", "Staff", "工资"]
elif kind == "other case": names = ["工资", "Staff", "STAFF"]
elif kind == "types": extraTypes = 10000
elif kind == "relationships": extraRels = 10000
elif kind == "latin-1": names, encoding = ["Café", "Staff"], "latin-1"
elif kind == "kept": names, head = ["\U00020BB7野家", "Staff"], "\ufeff" + head + "\n"
elif kind.startswith("attributes "): attributes = int(kind.split()[1])
elif kind.startswith("tag "): tag = int(kind.split()[1])
elif kind.startswith("entries "): entries = int(kind.split()[1])
sheets = "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (n, i + 1, i + 1) for i, n in enumerate(names))
version = '<fileVersion appName="%s"/>' % ("x" * (tag - len('<fileVersion appName=""/>'))) if tag else ""
workbook = (head + '<workbook xmlns="%s" xmlns:r="%s"%s>%s<sheets>%s</sheets><definedNames><definedName name="Area">'
            "'%s'!$A$1</definedName></definedNames></workbook>"
            % (main, rel, "".join(' a%d=""' % i for i in range(attributes - 2)), version, sheets, names[0]))
rels = ('<Relationships xmlns="%s">' % pkg
        + "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>' % (i + 1, rel, i + 1) for i in range(len(names)))
        + "".join('<Relationship Id="rX%d" Type="%s/customXml" Target="../customXml/item%d.xml"/>' % (i, rel, i) for i in range(extraRels))
        + "</Relationships>")
types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
         + "".join('<Override PartName="/xl/worksheets/sheet%d.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (i + 1) for i in range(len(names)))
         + "".join('<Override PartName="/xl/drawings/drawing%d.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>' % i for i in range(extraTypes))
         + "</Types>")
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", types)
    z.writestr("_rels/.rels", '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
               "</Relationships>" % (pkg, rel))
    z.writestr("xl/workbook.xml", workbook.encode(encoding))
    z.writestr("xl/_rels/workbook.xml.rels", rels)
    for i in range(min(len(names), 3)):
        z.writestr("xl/worksheets/sheet%d.xml" % (i + 1), '<worksheet xmlns="%s"><sheetData/></worksheet>' % main)
    for i in range(entries - len(z.namelist())):
        z.writestr("customXml/item%d.xml" % i, "")
)";

// Opening alone must find the fault, so nothing is added or saved. The message has to hold both
// the general sentence and the reason for this kind.
TEST(ExcelWorkbook, AWorkbookNoSpreadsheetProgramWouldWriteIsRefused)
{
    QTemporaryDir dir;
    // The counts go just past their limits: 4001 sheets for 4000 allowed, and 10000 extra types or
    // relationships on top of the few the workbook needs. For "latin-1" the é is a single byte,
    // which is not valid UTF-8.
    const struct {
        const char* kind;
        QString reason;
    } cases[] = {
        {"sheets", QStringLiteral("xl/workbook.xml中的工作表超过4000个")},
        {"types", QStringLiteral("[Content_Types].xml中的内容类型超过10000个")},
        {"relationships", QStringLiteral("xl/_rels/workbook.xml.rels中的关系超过10000个")},
        {"same name", QStringLiteral("有两个工作表都叫“工资”")},
        {"other case", QStringLiteral("工作表“Staff”与“STAFF”只差字母大小写")},
        {"latin-1", QStringLiteral("xl/workbook.xml不是UTF-8编码")},
        // Qt's reader would compare these pairwise for minutes.
        {"attributes 200000", QStringLiteral("xl/workbook.xml中有元素的属性超过100个")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString path = dir.filePath(QString::fromLatin1(c.kind) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(RunPython(QString::fromUtf8(kHandMadeWorkbook), {path, QString::fromLatin1(c.kind)}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        try {
            ExcelWorkbook book(path);
            // Reaching this line means that the constructor accepted the workbook.
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("不是可以写入的Excel工作簿"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
    // One file per case and no more, counted over all rounds, hidden files included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), static_cast<qsizetype>(std::size(cases)));
}

// At each bound on what a part's tags and the archive hold, a workbook opens; one past it is refused naming
// the bound.
TEST(ExcelWorkbook, AWorkbookAtEachBoundOpensAndOnePastItIsRefused)
{
    QTemporaryDir dir;
    // The script meets each number exactly. The root has two namespace declarations, so
    // "attributes 100" adds 98 more; the fileVersion tag is padded to the full number of bytes,
    // its brackets included; and the archive is filled with empty entries until it has the number
    // asked for.
    const struct {
        const char* atTheBound;
        const char* pastIt;
        QString reason;
    } cases[] = {
        {"attributes 100", "attributes 101", QStringLiteral("xl/workbook.xml中有元素的属性超过100个")},
        {"tag 65536", "tag 65537", QStringLiteral("xl/workbook.xml中有标签超过65536字节")},
        {"entries 20000", "entries 20001", QStringLiteral("压缩包中的文件超过20000个")},
    };
    for (const auto& c : cases) {
        for (const char* kind : {c.atTheBound, c.pastIt}) {
            SCOPED_TRACE(kind);
            const QString path = dir.filePath(QString::fromLatin1(kind) + QStringLiteral(".xlsx"));
            ASSERT_TRUE(RunPython(QString::fromUtf8(kHandMadeWorkbook), {path, QString::fromLatin1(kind)}));
            try {
                ExcelWorkbook book(path);
                // Being accepted is right only for the workbook at the bound, and being refused
                // only for the one past it, so each branch compares the kind with the one it
                // expects.
                EXPECT_STREQ(kind, c.atTheBound) << "accepted";
            } catch (const AppError& e) {
                EXPECT_STREQ(kind, c.pastIt) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
            }
        }
    }
}

// Edits land at the right bytes of a part whatever it holds before them: a byte-order mark, a line after
// the declaration, a character beyond the basic plane.
TEST(ExcelWorkbook, ASheetIsAddedAtTheRightPlaceAfterAnyCharacters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.xlsx"));
    ASSERT_TRUE(RunPython(QString::fromUtf8(kHandMadeWorkbook), {path, QStringLiteral("kept")}));
    // Taken before the edit, to compare the part piece by piece afterwards.
    const QByteArray before = ZipEntry(path, QStringLiteral("xl/workbook.xml"));
    {
        ExcelWorkbook book(path);
        book.addSheet(QStringLiteral("新表"));
        book.writeString(0, 0, QStringLiteral("x"));
        book.save();
    }
    const QByteArray after = ZipEntry(path, QStringLiteral("xl/workbook.xml"));
    // The new sheet element belongs right before this end tag, so the part is checked in three
    // pieces: what precedes it, the insertion, and what follows.
    const qsizetype end = before.indexOf("</sheets>");
    ASSERT_GT(end, 0);
    // Counting characters would give the wrong place here: the byte-order mark is one QChar but
    // three bytes in UTF-8, and the character 𠮷 is two QChars but four bytes.
    EXPECT_EQ(after.left(end), before.left(end));
    // The two existing sheets use the numbers 1 and 2 both as sheetId and as relationship, so the
    // new one gets 3 for each.
    EXPECT_TRUE(after.mid(end).startsWith(QStringLiteral("<sheet name=\"新表\" sheetId=\"3\" r:id=\"rId3\"/></sheets>").toUtf8()))
        << after.mid(end).toStdString();
    EXPECT_EQ(after.mid(after.indexOf("</sheets>")), before.mid(end));
    EXPECT_EQ(ReadXlsx(path, QStringLiteral("新表")).text(QStringLiteral("A1")), QStringLiteral("x"));
}

// Memory that runs out while a sheet is deflated fails the export; the program goes on.
TEST(ExcelWorkbook, RunningOutOfMemoryWhileDeflatingFailsTheExport)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    QTemporaryDir dir;
    // The child gets 160 MiB of headroom and a minute. A crash or a hang ends only the child and
    // shows up as -1.
    const int code = RunUnderMemoryLimit(160u << 20, 60, [&] {
        try {
            ExcelWorkbook book(dir.filePath(QStringLiteral("big.xlsx")));
            book.addSheet(QStringLiteral("表"));
            // Text that deflates little, so the packed sheet grows as fast as the XML.
            quint32 seed = 12345;
            // The full sheet would hold 1048576 × 16 × 24 = 402653184 characters, each three bytes
            // in UTF-8, so over a billion bytes before any markup. That cannot fit, and the loop
            // is left early by an exception.
            for (int row = 0; row < 1048576; ++row)
                for (int col = 0; col < 16; ++col) {
                    QString text(24, Qt::Uninitialized);
                    for (QChar& c : text) {
                        // A simple generator with a fixed seed gives the same text in each run.
                        // The lowest eight bits are dropped, as they repeat soonest in such a
                        // generator. The characters lie between U+4E00 and U+9DFF.
                        seed = seed * 1664525u + 1013904223u;
                        c = QChar(0x4E00 + static_cast<int>((seed >> 8) % 0x5000));
                    }
                    book.writeString(row, col, text);
                }
            book.save();
            // Getting here means that the export fitted into the limit, so running out of memory
            // was not tested at all.
            return 1;
        } catch (const AppError&) {
            return 0;
        } catch (const std::bad_alloc&) {
            return 0;  // the writer's own allocation failed first: the export fails all the same
        }
    });
    EXPECT_EQ(code, 0) << "-1: the program was ended";
}

// Writes a new workbook with values that are easily damaged on the way and has openpyxl read them,
// so that the writer is not checked by its own code.
TEST(ExcelWorkbook, TextsAndNumbersReadBackAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    // In turn: characters that XML has to escape, spaces at both ends that a reader may drop
    // unless told to keep them, a line feed, a character of two QChars, and a text of 32767
    // characters, the most an Excel cell takes.
    const QStringList texts = {QStringLiteral("<&>\"'"), QStringLiteral("  两边有空格  "), QStringLiteral("第一行\n第二行"),
                               QStringLiteral("笑脸😀"), QStringLiteral("a").repeated(32767)};
    const std::vector<double> numbers = {0.1, 1e-7, 123456789012345.0, -0.5, 1.0 / 3, 0, 1e300};
    {
        ExcelWorkbook book(path);
        EXPECT_FALSE(book.editsExisting());
        book.addSheet(QStringLiteral("表"));
        // Rows can only be written downwards, so both columns are filled in one pass, row by row.
        // There are seven numbers and five texts, so the last two rows have a number only.
        for (int row = 0; row < static_cast<int>(std::max<size_t>(texts.size(), numbers.size())); ++row) {
            if (row < texts.size())
                book.writeString(row, 0, texts[row]);
            if (row < static_cast<int>(numbers.size()))
                book.writeNumber(row, 1, numbers[static_cast<size_t>(row)]);
        }
        book.save();
    }
    const XlsxWorkbook read = ReadXlsx(path);
    for (int i = 0; i < texts.size(); ++i) {
        const QString ref = frmToExcel::RangeNom(0, i + 1);
        EXPECT_FALSE(read.isNumber(ref));
        EXPECT_EQ(read.text(ref), texts[i]) << i;
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        const QString ref = frmToExcel::RangeNom(1, static_cast<int>(i) + 1);
        EXPECT_TRUE(read.isNumber(ref)) << i;
        // Compared as doubles, because Python may spell a number differently: 1e300 comes back as
        // 301 digits. The comparison is exact, so the writer must put out enough digits for 1.0 /
        // 3.
        EXPECT_EQ(read.text(ref).toDouble(), numbers[i]) << read.text(ref).toStdString();
    }
}

// Goes through the order the writer demands: a sheet first, then column widths, then rows from top
// to bottom. Each call out of turn or out of range throws an AppError, and the workbook can still
// be used after it.
TEST(ExcelWorkbook, RowsAreWrittenFromTopToBottom)
{
    QTemporaryDir dir;
    ExcelWorkbook book(dir.filePath(QStringLiteral("a.xlsx")));
    EXPECT_THROW(book.writeString(0, 0, QStringLiteral("x")), AppError) << "no sheet yet";
    book.addSheet(QStringLiteral("表"));
    EXPECT_THROW(book.addSheet(QStringLiteral("表")), AppError);
    book.setColumnWidth(0, 10);
    book.writeString(0, 0, QStringLiteral("a"));
    // Rows and columns count from 0 here, first row, first column, last row, last column, so this
    // is A2:B3.
    book.mergeRange(1, 0, 2, 1, QStringLiteral("合并"), ExcelWorkbook::kNoFormat);
    // A merge over rows 1 and 2 leaves its last row open, so cells to the right of it can still
    // follow.
    book.writeString(2, 2, QStringLiteral("merge's last row, beside it"));
    book.writeString(3, 0, QStringLiteral("b"));
    // Row 3 has been started by now, so row 2 is finished and cannot take another cell.
    EXPECT_THROW(book.writeString(2, 3, QStringLiteral("too late")), AppError);
    EXPECT_THROW(book.setColumnWidth(1, 5), AppError) << "widths come before the rows";
    // Column 16383 is the last one, XFD; 16384 is one too far. The text on the next line is
    // likewise one character over the 32767 allowed.
    EXPECT_THROW(book.writeString(0, 16384, QStringLiteral("x")), AppError);
    EXPECT_THROW(book.writeString(4, 0, QStringLiteral("a").repeated(32768)), AppError);
    // Saving after all these refusals shows that none of them left the sheet half changed: the
    // merge and the cells written in order are read back below.
    book.save();
    const XlsxWorkbook read = ReadXlsx(dir.filePath(QStringLiteral("a.xlsx")));
    EXPECT_EQ(read.text(QStringLiteral("A2")), QStringLiteral("合并"));
    EXPECT_EQ(read.text(QStringLiteral("C3")), QStringLiteral("merge's last row, beside it"));
    EXPECT_EQ(read.text(QStringLiteral("A4")), QStringLiteral("b"));
    EXPECT_EQ(read.merges, QStringList{QStringLiteral("A2:B3")});
}

// Another program's workbook with a hidden sheet and a calculation chain naming its formulas.
const char* const kHiddenSheetWithFormulas = R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
wb.active.title = "甲"
wb.active["A1"] = 2
hidden = wb.create_sheet("乙")
hidden["A1"] = "=甲!A1*2"
hidden.sheet_state = "hidden"
wb.save(sys.argv[1])
src = zipfile.ZipFile(sys.argv[1])
parts = {n: src.read(n) for n in src.namelist()}
src.close()
parts["xl/calcChain.xml"] = b'<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="A1" i="2"/></calcChain>'
parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(b"</Relationships>",
    b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(b"</Types>",
    b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for n, b in parts.items():
        out.writestr(n, b)
)";

// Replaces the hidden sheet 乙, whose A1 was a formula, with a plain number. The sheet has to
// become visible, and the list of formula cells must not name A1 any longer.
TEST(ExcelWorkbook, AReplacedSheetIsShownAndTheStaleCalculationChainDropped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    ASSERT_TRUE(RunPython(QString::fromUtf8(kHiddenSheetWithFormulas), {path}));
    {
        ExcelWorkbook book(path);
        EXPECT_TRUE(book.editsExisting());
        book.addSheet(QStringLiteral("乙"));
        // The format is number format, font size, horizontal and vertical alignment, and borders.
        // addFormat returns the value that writeNumber takes to refer to it.
        book.writeNumber(0, 0, 7, book.addFormat({QStringLiteral("0.0"), 12, ExcelWorkbook::HAlignRight, ExcelWorkbook::VAlignNone, true}));
        book.save();
    }
    const QStringList entries = ZipEntries(path);
    // The chain goes together with its relationship and its content type. If either of those
    // stayed behind, the package would name a part it no longer has.
    EXPECT_FALSE(entries.contains(QStringLiteral("xl/calcChain.xml")));
    EXPECT_FALSE(ZipEntry(path, QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
    EXPECT_FALSE(ZipEntry(path, QStringLiteral("[Content_Types].xml")).contains("calcChain"));
    EXPECT_FALSE(ZipEntry(path, QStringLiteral("xl/workbook.xml")).contains("hidden"));
    const XlsxWorkbook read = ReadXlsx(path, QStringLiteral("乙"));
    EXPECT_TRUE(read.isNumber(QStringLiteral("A1")));
    EXPECT_EQ(read.text(QStringLiteral("A1")), QStringLiteral("7"));
    EXPECT_EQ(read.style(QStringLiteral("A1")).numberFormat, QStringLiteral("0.0"));
    EXPECT_EQ(read.style(QStringLiteral("A1")).horizontal, QStringLiteral("right"));
    // The other sheet is read as well, to show that its cell came through the edit.
    EXPECT_EQ(ReadXlsx(path, QStringLiteral("甲")).text(QStringLiteral("A1")), QStringLiteral("2"));
}

// Some writers put every element of the styles part under a prefix ("x:fonts").
const char* const kPrefixedStyles = R"py(
import sys, re, zipfile, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
wb.active.title = "甲"
wb.active["A1"] = 1.5
wb.active["A1"].number_format = "0.000"
wb.active["A1"].font = Font(sz=20)
wb.save(sys.argv[1])
src = zipfile.ZipFile(sys.argv[1])
parts = {n: src.read(n) for n in src.namelist()}
src.close()
styles = parts["xl/styles.xml"].decode()
styles = re.sub(r"<(/?)([A-Za-z]+)", r"<\1x:\2", styles).replace("<x:?xml", "<?xml").replace(" xmlns=", " xmlns:x=")
parts["xl/styles.xml"] = styles.encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for n, b in parts.items():
        out.writestr(n, b)
)py";

// Elements in XML belong to a namespace by their prefix. New fonts or formats written without the
// "x:" would not be in the spreadsheet namespace of this part, and a reader would not find them.
TEST(ExcelWorkbook, AStylesPartUnderAPrefixIsExtendedInItsOwnPrefix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    ASSERT_TRUE(RunPython(QString::fromUtf8(kPrefixedStyles), {path}));
    // Makes sure that the script really produced the prefixed form; otherwise the test would pass
    // on an ordinary styles part.
    ASSERT_TRUE(ZipEntry(path, QStringLiteral("xl/styles.xml")).contains("<x:cellXfs"));
    {
        ExcelWorkbook book(path);
        book.addSheet(QStringLiteral("乙"));
        // The number format holds commas, a semicolon and a bracketed colour, and must come back
        // exactly as given.
        book.writeNumber(0, 0, 1234.5, book.addFormat({QStringLiteral("#,##0.00;[Red]-#,##0.00"), 11, ExcelWorkbook::HAlignCenter,
                                                       ExcelWorkbook::VAlignCenter, true}));
        book.save();
    }
    const XlsxWorkbook added = ReadXlsx(path, QStringLiteral("乙"));
    EXPECT_EQ(added.style(QStringLiteral("A1")).numberFormat, QStringLiteral("#,##0.00;[Red]-#,##0.00"));
    EXPECT_EQ(added.style(QStringLiteral("A1")).fontSize, 11);
    EXPECT_TRUE(added.style(QStringLiteral("A1")).borders);
    // The sheet that was there before must keep its own format and size, so the additions may not
    // shift the existing entries.
    const XlsxWorkbook kept = ReadXlsx(path, QStringLiteral("甲"));
    EXPECT_EQ(kept.style(QStringLiteral("A1")).numberFormat, QStringLiteral("0.000"));
    EXPECT_EQ(kept.style(QStringLiteral("A1")).fontSize, 20);
}

} // namespace
