// Text that no installed font can draw (Indic and Khmer scripts, rare ideographs) among Chinese: it prints
// as missing-character boxes that still read back as the text, on its line, on a page and in a grid.
#include "OutputReaders.h"
#include "support/DbFixture.h"

#include "output/screens/GridPrint.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/Printer.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Scripts none of the fonts the tests run with has (Devanagari, Sinhala with its joiner, Khmer), each
// with the marks that combine with its letters. Where a font has them, they print in it and read back
// the same.
const QStringList& unprintableNames()
{
    static const QStringList names{QStringLiteral("क्षेत्रपाल"), QStringLiteral("ශ්‍රීමතී"), QStringLiteral("សុខា")};
    return names;
}

QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s+")));
    return text;
}

class MissingCharactersTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    QString pdf() const { return dir_.filePath(QStringLiteral("p.pdf")); }
    QTemporaryDir dir_;
};

// Every way text goes onto a page: the font's own face, a stand-in, full layout for bold type, inside
// and outside a cell's clip.
TEST_F(MissingCharactersTest, PrintAndPrintClippedReadBackEveryCharacter)
{
    struct Case {
        QString font;
        bool bold;
        bool clipped;
    };
    const QString appFont = QGuiApplication::font().family();
    const std::vector<Case> cases{{QStringLiteral("宋体"), false, false}, {QStringLiteral("宋体"), false, true},
                                  {QStringLiteral("宋体"), true, false},  {QStringLiteral("宋体"), true, true},
                                  {QStringLiteral("Noto Sans CJK SC"), false, true}, {appFont, false, false}};
    Printer printer(pdf());
    printer.setCurrentY(720);
    QStringList printed;
    for (const Case& c : cases) {
        printer.setFontName(c.font);
        printer.setFontSize(12);
        printer.setFontBold(c.bold);
        for (const QString& name : unprintableNames()) {
            const QString text = QStringLiteral("员工%1工资").arg(name);
            EXPECT_GT(printer.TextWidth(text), printer.TextWidth(QStringLiteral("员工工资")));
            if (c.clipped)
                printer.PrintClipped(text, 0, printer.ScaleWidth());
            else
                printer.Print(text);
            printed.append(text);
        }
    }
    printer.EndDoc();

    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 1);
    QStringList lines;
    for (const QString& line : doc.pages[0].split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(withoutSpaces(line));
    }
    ASSERT_EQ(lines.size(), printed.size()) << doc.pages[0].toStdString();
    for (qsizetype i = 0; i < printed.size(); ++i)
        EXPECT_EQ(lines[i], printed[i]) << "line " << i;
}

// Digits after a script no font has are laid out in that script's stand-in, yet print as digits: only the
// characters no face has become boxes. The amount reads back whole, as wide as it prints on its own.
TEST_F(MissingCharactersTest, AnAmountAfterSuchAScriptPrintsAsDigits)
{
    const QString amount = QStringLiteral("12345.67");
    Printer printer(pdf());
    printer.setCurrentY(720);
    int lines = 0;
    for (const QString& font : {QStringLiteral("宋体"), QGuiApplication::font().family()}) {
        for (const bool bold : {false, true}) {
            printer.setFontName(font);
            printer.setFontSize(12);
            printer.setFontBold(bold);
            printer.Print(amount);
            ++lines;
            for (const QString& name : unprintableNames()) {
                printer.Print(QStringLiteral("张三%1 %2").arg(name, amount));
                printer.Print(QStringLiteral("%1 %2 元").arg(name, amount));
                lines += 2;
            }
        }
    }
    printer.EndDoc();

    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 1);
    const std::vector<PdfWord> words = doc.wordsOn(1, amount);
    ASSERT_EQ(int(words.size()), lines) << doc.pages[0].toStdString();
    // Each block starts with the amount alone; the ones after the scripts are as wide.
    const double alone = words.front().xMax - words.front().xMin;
    for (const PdfWord& w : words)
        EXPECT_NEAR(w.xMax - w.xMin, alone, alone * 0.15) << "at y " << w.yMin;
}

// A rare ideograph only a stand-in face has (𠮷), beside one no face has (𠀀), in a title-sized font:
// it is drawn on the line's baseline and reads back on the same line.
TEST_F(MissingCharactersTest, ARareIdeographFromAStandInStaysOnItsLine)
{
    const QString text = QStringLiteral("甲𠀀乙𠮷丙");
    Printer printer(pdf());
    for (const QString& font : {QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")}) {
        for (const double size : {9.0, 20.0}) {
            printer.setFontName(font);
            printer.setFontSize(size);
            printer.PrintWithoutLineEnd(QStringLiteral("前"));
            printer.Print(text);
            printer.Print(QString());
        }
    }
    printer.EndDoc();
    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pages[0].count(QStringLiteral("前") + text), 4) << doc.pages[0].toStdString();
}

class MissingCharactersGridTest : public DbTest {};

// A staff name in such a script prints in a grid like any other.
TEST_F(MissingCharactersGridTest, AGridWithSuchNamesPrints)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FlexGrid grid;
    grid.setFont(QFont(QStringLiteral("宋体"), 9));
    grid.setFormatString(QStringLiteral("<工号      |<姓名              |>金额      "));
    grid.setRows(int(unprintableNames().size()) + 2);
    int row = 1;
    for (const QString& name : unprintableNames() + QStringList{QStringLiteral("张三")}) {
        grid.setRowTexts(row, {QStringLiteral("R%1").arg(row, 4, 10, QChar(u'0')), QStringLiteral("王%1").arg(name),
                               QStringLiteral("%1.00").arg(row * 100)});
        ++row;
    }
    const QString path = dir.filePath(QStringLiteral("grid.pdf"));
    Printer printer(path);
    PrintGrid(grid, Printer::vbTwips, QStringLiteral("员工名单"), {}, false, 0, printer);
    const PdfDocument doc = ReadPdf(path);
    ASSERT_EQ(doc.pageCount(), 1);
    const QString page = withoutSpaces(doc.pages[0]);
    for (int r = 1; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c)
            EXPECT_TRUE(page.contains(withoutSpaces(grid.TextMatrix(r, c)))) << grid.TextMatrix(r, c).toStdString();
    }
}

} // namespace
