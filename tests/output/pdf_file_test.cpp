// PDF files the printer surface writes, checked with poppler's tools and against the file's own index.
#include "OutputReaders.h"
#include "support/DbFixture.h"
#include "support/FileSizeLimit.h"

#include "platform/AppError.h"
#include "platform/Printer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The two streams are kept apart so that a test can demand an empty err: poppler's warnings go
// there even when the exit code is 0.
struct ToolRun {
    QByteArray out;
    QByteArray err;
};

ToolRun runPoppler(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait comes before the reads, so both streams are complete when they are taken. On
    // failure the test is marked but the output is still returned.
    const bool ran = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    ToolRun run{process.readAllStandardOutput(), process.readAllStandardError()};
    EXPECT_TRUE(ran) << program.toStdString() << ": " << run.err.toStdString();
    return run;
}

// Every object the index lists starts where the index says, and the index where the trailer says:
// readers that find otherwise rebuild the index with a warning, or give up.
void expectIndexMatches(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    ASSERT_TRUE(pdf.startsWith("%PDF-1."));
    // Only the last 64 bytes are searched, and the pattern must reach the end of the file, so the
    // number found is that of the final trailer.
    const QRegularExpression tail(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch m = tail.match(QString::fromLatin1(pdf.right(64)));
    ASSERT_TRUE(m.hasMatch());
    const qsizetype xref = m.captured(1).toLongLong();
    // The offset must hit the keyword itself, so a table one byte off fails here before its
    // entries are read.
    ASSERT_EQ(pdf.mid(xref, 5), QByteArray("xref\n"));
    QList<QByteArray> lines = pdf.mid(xref).split('\n');
    // The table's second line gives the first object number and the count: "0 12" covers objects 0
    // to 11. Object 0 heads the list of free entries and has no body, so the loop starts at 1.
    const QList<QByteArray> range = lines.value(1).split(' ');
    const int count = range.value(1).toInt();
    ASSERT_GT(count, 3);
    for (int id = 1; id < count; ++id) {
        const QByteArray entry = lines.value(2 + id);
        ASSERT_EQ(entry.size(), 19) << id;  // twenty bytes with the line end
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_EQ(pdf.mid(offset, 20).split('\n').value(0), QByteArray::number(id) + " 0 obj") << "object " << id;
    }
}

// Each test has its own temporary folder, which disappears with the fixture together with the PDFs
// and rendered pages in it.
class PdfFileTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    QString pdf(const QString& name = QStringLiteral("p.pdf")) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Prints one portrait and one landscape document under the same path and puts each through
// pdfinfo, pdftoppm, the index check and pdftotext before the next replaces it.
TEST_F(PdfFileTest, PagesHaveTheCountAndSizePrinted)
{
    struct Case {
        int orientation;
        int pages;
        QString size;
    };
    for (const Case& c : {Case{Printer::vbPRORPortrait, 1, QStringLiteral("595 x 842 pts (A4)")},
                          Case{Printer::vbPRORLandscape, 3, QStringLiteral("842 x 595 pts (A4)")}}) {
        Printer printer(pdf());
        printer.setOrientation(c.orientation);
        for (int p = 1; p <= c.pages; ++p) {
            // A page is already there for the first Print, so n pages need n - 1 calls of NewPage.
            if (p > 1)
                printer.NewPage();
            printer.Print(QStringLiteral("第%1页").arg(p));
            printer.Line(0, 1000, printer.ScaleWidth(), 1000);
        }
        printer.EndDoc();
        const ToolRun info = runPoppler(QStringLiteral("pdfinfo"), {pdf()});
        const QString text = QString::fromUtf8(info.out);
        // The line feed in the pattern keeps 1 from matching a count such as 12.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages)))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page size:       ") + c.size)) << text.toStdString();
        EXPECT_EQ(info.err, QByteArray());
        // Rendering makes pdftoppm read the contents of each page, which pdfinfo does not need to
        // do. Twenty dots an inch is enough, since only the error stream is looked at.
        EXPECT_EQ(runPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), pdf(), dir_.filePath(QStringLiteral("r"))}).err,
                  QByteArray());
        expectIndexMatches(pdf());
        const PdfDocument doc = ReadPdf(pdf());
        ASSERT_EQ(doc.pageCount(), c.pages);
        EXPECT_TRUE(doc.pages[c.pages - 1].contains(QStringLiteral("第%1页").arg(c.pages)));
    }
}

// Faces with TrueType outlines and with others (Noto CJK's), their bold faces and bold made from a
// regular face: copying the text gives back what was printed. Shaping gives digits in a Latin run of
// Noto another glyph than its character map does; more than 256 glyphs of one face go in several fonts.
TEST_F(PdfFileTest, TextReadsBackInEveryKindOfFace)
{
    // The ranges hold 86 hiragana, 90 katakana, 64 Cyrillic letters and 62 Latin letters and
    // digits: 302 characters, more than the 256 glyphs one font takes. Each fits a single QChar.
    QString many;
    for (char32_t c = 0x3041; c <= 0x3096; ++c)
        many += QChar(c);
    for (char32_t c = 0x30A1; c <= 0x30FA; ++c)
        many += QChar(c);
    for (char32_t c = 0x0410; c <= 0x044F; ++c)
        many += QChar(c);
    many += QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    struct Case {
        QString font;
        bool bold;
        QString text;
    };
    const QString chinese = QStringLiteral("工资发放明细 2024年5月 合计12,345.67");
    const QString latin = QStringLiteral("Payroll 2024-05 total 12345.67");
    std::vector<Case> cases{{QStringLiteral("WenQuanYi Micro Hei"), false, chinese},
                            {QStringLiteral("WenQuanYi Micro Hei"), true, chinese},
                            {QStringLiteral("Noto Serif CJK SC"), false, latin},
                            {QStringLiteral("Noto Sans CJK SC"), true, latin},
                            {QStringLiteral("DejaVu Sans"), true, latin}};
    // Slices of 50 turn the 302 characters into seven lines, the last one "89". With the five
    // cases above that makes twelve lines, all on one landscape page.
    for (qsizetype i = 0; i < many.size(); i += 50)
        cases.push_back({QStringLiteral("Noto Sans CJK SC"), false, many.mid(i, 50)});
    Printer printer(pdf());
    printer.setOrientation(Printer::vbPRORLandscape);
    for (const Case& c : cases) {
        printer.setFontName(c.font);
        printer.setFontSize(10);
        printer.setFontBold(c.bold);
        printer.Print(c.text);
    }
    printer.EndDoc();
    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 1);
    QStringList lines = doc.pages[0].split(u'\n', Qt::SkipEmptyParts);
    // The -layout option may pad lines with spaces to keep their place on the page, so the ends
    // are trimmed before comparing. Line i then belongs to case i, which the size check below
    // secures first.
    for (QString& line : lines)
        line = line.trimmed();
    ASSERT_EQ(lines.size(), qsizetype(cases.size())) << doc.pages[0].toStdString();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[qsizetype(i)], cases[i].text) << cases[i].font.toStdString() << " bold " << cases[i].bold;
    expectIndexMatches(pdf());
}

// Rendered, a clipped cell's text shows nothing left or right of its cell, in plain and bold type.
TEST_F(PdfFileTest, ClippedTextShowsNothingPastItsCell)
{
    const QString text = QStringLiteral("很长很长的部门名称超出单元格");
    constexpr double left = 1440, right = 2880;  // twips: one inch to two
    Printer printer(pdf());
    printer.setFontName(QStringLiteral("WenQuanYi Micro Hei"));
    printer.setFontSize(12);
    for (const bool bold : {false, true}) {
        printer.setFontBold(bold);
        printer.setCurrentX(left - 360);  // starts before the cell and runs past it
        printer.PrintClipped(text, left, right);
        // 360 twips are 18 points, more than the 12-point type, which keeps the bold text clear of
        // the plain one.
        printer.setCurrentY(printer.CurrentY() + 360);
    }
    printer.EndDoc();

    // At 72 pixels an inch a pixel is a point; the printable area starts 18 points in.
    runPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                                            pdf(), dir_.filePath(QStringLiteral("page"))});
    QFile f(dir_.filePath(QStringLiteral("page.pgm")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pgm = f.readAll();
    const QList<QByteArray> header = pgm.left(64).split('\n');
    ASSERT_EQ(header.value(0), QByteArray("P5"));
    const QList<QByteArray> size = header.value(1).split(' ');
    const int width = size.value(0).toInt(), height = size.value(1).toInt();
    // The header is three lines and their three line feeds: "P5", "595 842" and "255" would give 2
    // + 7 + 3 + 3 = 15. One byte per pixel follows, which the size check relies on.
    const qsizetype start = header.value(0).size() + header.value(1).size() + header.value(2).size() + 3;
    ASSERT_EQ(pgm.size() - start, qsizetype(width) * height);
    // Twenty twips make a point, so the cell spans 18 + 1440 / 20 = 90 to 18 + 2880 / 20 = 162.
    const int cellLeft = int(18 + left / 20), cellRight = int(18 + right / 20);
    int inside = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cast matters where char is signed: white, 255, would otherwise read as -1 and
            // count as ink.
            if (uchar(pgm[start + qsizetype(y) * width + x]) >= 128)
                continue;
            // One pixel of tolerance on either side allows for glyph edges that are smoothed
            // across the boundary.
            if (x < cellLeft - 1 || x > cellRight + 1)
                ADD_FAILURE() << "ink at " << x << ',' << y << " outside " << cellLeft << ".." << cellRight;
            else
                ++inside;
        }
    }
    // Without this an empty page would pass, since it has no ink outside the cell either.
    EXPECT_GT(inside, 100);
}

// A file that cannot be written is reported, leaves nothing behind, and the printer prints the next
// document as if nothing had happened.
TEST_F(PdfFileTest, AFailedWriteLeavesNoFileAndThePrinterReady)
{
    const QString missingFolder = dir_.filePath(QStringLiteral("无此文件夹/p.pdf"));
    const QString tooLarge = pdf(QStringLiteral("大.pdf"));
    struct Case {
        QString path;
        rlim_t limit;  // 0: none
        QString message;
    };
    for (const Case& c : {Case{missingFolder, 0, QStringLiteral("无法写入打印文件“%1”。").arg(missingFolder)},
                          Case{tooLarge, 4096, QStringLiteral("无法写入文件“%1”：写入出错（文件不完整）").arg(QDir::toNativeSeparators(tooLarge))}}) {
        // The printer is made outside messageOf, so even the missing folder has to show up while
        // printing and not in the constructor.
        Printer printer(c.path);
        QString message;
        {
            // The limit lives only in this inner block. It has to be gone before the next document
            // is written by the same process.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limit)
                limit = std::make_unique<FileSizeLimit>(c.limit);
            message = messageOf([&] {
                for (int p = 0; p < 20; ++p) {
                    if (p)
                        printer.NewPage();
                    for (int line = 0; line < 30; ++line)
                        printer.Print(QStringLiteral("第%1页第%2行 工资发放明细 %3").arg(p).arg(line).arg(p * 1000 + line * 7919));
                }
                printer.EndDoc();
            });
        }
        EXPECT_EQ(message, c.message);
        // Page 0 means that no document is open, so the Print below starts a fresh one.
        EXPECT_EQ(printer.Page(), 0);
        EXPECT_FALSE(QFile::exists(c.path));

        printer.setPdfOutput(pdf());
        printer.Print(QStringLiteral("下一份"));
        printer.EndDoc();
        const PdfDocument doc = ReadPdf(pdf());
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("下一份")));
        // Both cases share the folder, so the good file is removed to keep the second round from
        // reading the first round's output.
        QFile::remove(pdf());
    }
}

} // namespace
