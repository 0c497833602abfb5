// The printer surface: units, measuring, and the life of a document.
#include "OutputReaders.h"
#include "support/DbFixture.h"
#include "support/NoPrinters.h"

#include "platform/AppError.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/screens/Printer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Prints to a PDF in a temporary folder and checks the printer's page size, text measures, page
// counter and the text read back from the file. Scale, font and position are set on the printer
// first and hold for the output that follows; the file is read only after EndDoc has finished it.
// The last test gives no path, so it also redirects the home folder and the opener, which belong
// to the whole process and are put back before its checks.
class PrinterTest : public UiTest {
protected:
    // A fatal failure here keeps the test body from running, so no test prints into a folder that
    // could not be made.
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    QString pdf() const { return dir_.filePath(QStringLiteral("p.pdf")); }
    // Removed with its contents when the fixture is destroyed, after the test body's own printer
    // is gone.
    QTemporaryDir dir_;
};

TEST_F(PrinterTest, ScaleModesMeasureTheSamePageInTheirUnits)
{
    Printer printer(pdf());
    // A new printer measures in twips, 1440 to the inch, so dividing gives the size in inches that
    // the other modes are compared with.
    const double inchesWide = printer.ScaleWidth() / 1440.0;
    const double inchesHigh = printer.ScaleHeight() / 1440.0;
    // 210 mm less 6.35 mm on both sides is 197.3 mm, or about 7.77 inches.
    EXPECT_NEAR(inchesWide, (210.0 - 2 * 6.35) / 25.4, 0.01);  // A4 less the unprintable border
    struct Case {
        int mode;
        double perInch;
    };
    for (const Case& c : {Case{Printer::vbPoints, 72}, Case{Printer::vbInches, 1}, Case{Printer::vbMillimeters, 25.4},
                          Case{Printer::vbCentimeters, 2.54}}) {
        printer.setScaleMode(c.mode);
        // The tolerance grows with the unit, so each mode is held to the same millionth of an
        // inch. In points the width is about 7.77 * 72 = 559.
        EXPECT_NEAR(printer.ScaleWidth(), inchesWide * c.perInch, 1e-6 * c.perInch) << c.mode;
        EXPECT_NEAR(printer.ScaleHeight(), inchesHigh * c.perInch, 1e-6 * c.perInch) << c.mode;
    }
    // An unsupported mode throws, while an unsupported orientation below is answered with false.
    EXPECT_THROW(printer.setScaleMode(0), AppError);
    EXPECT_THROW(printer.setScaleMode(4), AppError);
}

TEST_F(PrinterTest, LandscapeTurnsThePage)
{
    Printer printer(pdf());
    EXPECT_EQ(printer.Orientation(), Printer::vbPRORPortrait);
    EXPECT_LT(printer.ScaleWidth(), printer.ScaleHeight());
    ASSERT_TRUE(printer.setOrientation(Printer::vbPRORLandscape));
    EXPECT_EQ(printer.Orientation(), Printer::vbPRORLandscape);
    EXPECT_GT(printer.ScaleWidth(), printer.ScaleHeight());
    EXPECT_FALSE(printer.setOrientation(3));
}

TEST_F(PrinterTest, MeasuresTextInTheCurrentFont)
{
    Printer printer(pdf());
    printer.setFontName(QStringLiteral("WenQuanYi Micro Hei"));
    printer.setFontSize(9);
    const double line = printer.TextHeight(QStringLiteral("的"));
    // 9 points are 180 twips; the check accepts 216 give or take 72, which leaves room for faces
    // with different line spacing.
    EXPECT_NEAR(line, 9 * 20 * 1.2, 9 * 20 * 0.4);  // about a line of 9-point type, in twips
    // A line break inside the text counts as another full line, with no extra spacing between the
    // two.
    EXPECT_DOUBLE_EQ(printer.TextHeight(QStringLiteral("甲\n乙")), 2 * line);
    const double narrow = printer.TextWidth(QStringLiteral("工资"));
    EXPECT_NEAR(printer.TextWidth(QStringLiteral("工资工资")), 2 * narrow, 1.0);
    printer.setFontSize(18);
    // From 9 to 18 points the width doubles; the two twips allow for rounding.
    EXPECT_NEAR(printer.TextWidth(QStringLiteral("工资")), 2 * narrow, 2.0);
    printer.setFontBold(true);
    // Bold may be as wide as regular type or wider, but must not measure narrower.
    EXPECT_GE(printer.TextWidth(QStringLiteral("工资")), 2 * narrow - 2.0);
}

TEST_F(PrinterTest, ADocumentBeginsWithItsFirstOutputAndEndsWithEndDoc)
{
    Printer printer(pdf());
    EXPECT_EQ(printer.Page(), 0);
    // Set before the document has begun, the position must survive the start of page 1: the line
    // is printed one inch down and the next starts a line height below it.
    printer.setCurrentY(1440);
    printer.Print(QStringLiteral("第一页"));
    EXPECT_EQ(printer.Page(), 1);
    // Print ends its line, so X returns to the left edge, whereas PrintWithoutLineEnd further down
    // leaves X at the end of the text.
    EXPECT_DOUBLE_EQ(printer.CurrentX(), 0);
    EXPECT_DOUBLE_EQ(printer.CurrentY(), 1440 + printer.TextHeight(QStringLiteral("第")));
    printer.NewPage();
    EXPECT_EQ(printer.Page(), 2);
    printer.PrintWithoutLineEnd(QStringLiteral("第二页"));
    EXPECT_DOUBLE_EQ(printer.CurrentX(), printer.TextWidth(QStringLiteral("第二页")));
    printer.Line(0, 2000, 5000, 2000);
    printer.EndDoc();
    // Page 0 means no document is open, as before the first output.
    EXPECT_EQ(printer.Page(), 0);
    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("第一页")));
    EXPECT_TRUE(doc.pages[1].contains(QStringLiteral("第二页")));
}

TEST_F(PrinterTest, AKilledDocumentLeavesNoFile)
{
    Printer printer(pdf());
    printer.Print(QStringLiteral("作废"));
    printer.KillDoc();
    EXPECT_EQ(printer.Page(), 0);
    EXPECT_FALSE(QFile::exists(pdf()));
}

// Copying or searching a printed PDF gives back the characters printed, whatever Chinese fonts are
// installed and asked for: some (Noto CJK among them) give an ideograph and its radical one glyph
// (工 and ⼯, 页 and ⻚), and fullwidth signs and their look-alikes too (／ and ∕).
TEST_F(PrinterTest, PrintedTextReadsBackAsPrinted)
{
    const QString text = QStringLiteral("员工工资福利一览表人日月金长龟门页走见车／～");
    struct Case {
        QString font;
        bool bold;
        bool clipped;
    };
    const QString appFont = QGuiApplication::font().family();
    const std::vector<Case> cases{{QStringLiteral("宋体"), false, false},
                                  {QStringLiteral("宋体"), true, false},
                                  {QStringLiteral("Noto Serif CJK SC"), false, true},
                                  {QStringLiteral("Noto Sans CJK SC"), true, false},
                                  {QStringLiteral("WenQuanYi Micro Hei"), false, false},
                                  {appFont, false, true},
                                  {appFont, true, false}};
    Printer printer(pdf());
    std::vector<double> widths;
    for (const Case& c : cases) {
        printer.setFontName(c.font);
        printer.setFontSize(12);
        printer.setFontBold(c.bold);
        // Measured with the same font settings the text is printed with, then turned from twips
        // into points, the unit the PDF's word boxes are compared in.
        widths.push_back(printer.TextWidth(text) / 20);  // points
        if (c.clipped)
            printer.PrintClipped(text, 0, printer.ScaleWidth());
        else
            printer.Print(text);
    }
    printer.EndDoc();

    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pages[0].count(text), qsizetype(cases.size())) << doc.pages[0].toStdString();
    // What was measured is what was drawn, in whichever face the text went.
    std::vector<PdfWord> lines = doc.wordsOn(1, text);
    ASSERT_EQ(lines.size(), cases.size());
    // Sorted from the top of the page down, the lines stand in the order printed, so index i means
    // the same case in lines, widths and cases.
    std::sort(lines.begin(), lines.end(), [](const PdfWord& a, const PdfWord& b) { return a.yMin < b.yMin; });
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(lines[i].xMax - lines[i].xMin, widths[i], 1.0) << cases[i].font.toStdString() << " bold " << cases[i].bold;
}

// Without a printer a printout becomes a PDF file in the documents folder: the user is told where,
// and the file is opened.
TEST_F(PrinterTest, WithoutAPrinterTheUserIsToldWhereThePdfWent)
{
    PrintSystem::Set(std::make_unique<NoPrinters>());
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
    auto recording = std::make_unique<RecordingOpener>();
    // Ownership moves to DesktopServices below; this pointer stays usable only until the opener is
    // replaced, so the list is copied before that.
    RecordingOpener* opener = recording.get();
    DesktopServices::SetOpener(std::move(recording));
    {
        Printer printer;
        printer.Print(QStringLiteral("工资条"));
        printer.EndDoc();
    }
    const QStringList opened = opener->files;
    DesktopServices::SetOpener(nullptr);  // the recording goes with it
    qputenv("HOME", home);
    // A null value means the variable was not set at all, which is not the same as set but empty,
    // so it is removed again.
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
    // The checks wait until the environment is back, because a failed ASSERT leaves the test at
    // once.
    ASSERT_EQ(opened.size(), 1);
    const QString path = opened.front();
    EXPECT_TRUE(path.startsWith(dir_.path())) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("打印-")));
    EXPECT_TRUE(ReadPdf(path).pages.value(0).contains(QStringLiteral("工资条")));
    ASSERT_EQ(dialogs().messages().size(), 1);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("没有找到打印机，打印内容已保存为PDF文件：\n") + path);
}

} // namespace
