// PDF files the printer surface writes, checked with poppler's tools and against the file's own index.
#include "OutputReaders.h"
#include "support/DbFixture.h"
#include "support/FileSizeLimit.h"

#include "platform/AppError.h"
#include "platform/PdfWriter.h"
#include "platform/screens/Printer.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct ToolRun {
    QByteArray out;
    QByteArray err;
};

ToolRun runPoppler(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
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
    const QRegularExpression tail(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch m = tail.match(QString::fromLatin1(pdf.right(64)));
    ASSERT_TRUE(m.hasMatch());
    const qsizetype xref = m.captured(1).toLongLong();
    ASSERT_EQ(pdf.mid(xref, 5), QByteArray("xref\n"));
    QList<QByteArray> lines = pdf.mid(xref).split('\n');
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

// A page's text read back, a line per printed line, without the blanks around it.
QStringList TrimmedLines(const QString& page)
{
    QStringList lines = page.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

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
            if (p > 1)
                printer.NewPage();
            printer.Print(QStringLiteral("第%1页").arg(p));
            printer.Line(0, 1000, printer.ScaleWidth(), 1000);
        }
        printer.EndDoc();
        const ToolRun info = runPoppler(QStringLiteral("pdfinfo"), {pdf()});
        const QString text = QString::fromUtf8(info.out);
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages)))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page size:       ") + c.size)) << text.toStdString();
        EXPECT_EQ(info.err, QByteArray());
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
    const QStringList lines = TrimmedLines(doc.pages[0]);
    ASSERT_EQ(lines.size(), qsizetype(cases.size())) << doc.pages[0].toStdString();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[qsizetype(i)], cases[i].text) << cases[i].font.toStdString() << " bold " << cases[i].bold;
    expectIndexMatches(pdf());
}

// Characters no installed font has a glyph for: each prints as its face's missing-character box.
QString charactersNoFontHas(int wanted)
{
    std::vector<QRawFont> faces;
    for (const QString& family : QFontDatabase::families())
        faces.push_back(QRawFont::fromFont(QFont(family)));
    QString found;
    for (char32_t c = 0x10FFFD; c > 0x10F000 && found.size() < 2 * wanted; --c) {
        if (std::none_of(faces.begin(), faces.end(), [c](const QRawFont& f) { return f.supportsCharacter(c); }))
            found += QString::fromUcs4(&c, 1);
    }
    return found;
}

// Marks over letters, letters no font has, ligatures: what is copied from the file is what was
// printed, glyph by glyph in one face, in full layout (text no single face prints), in bold and in
// table cells.
TEST_F(PdfFileTest, TextOfManyCharactersToAGlyphReadsBack)
{
    const QString missing = charactersNoFontHas(2);
    ASSERT_EQ(missing.size(), 4);
    const QString x = missing.left(2), y = missing.mid(2);
    struct Case {
        QString font;
        bool bold;
        bool clipped;  // printed as a table cell, inside a clip
        QString text;
    };
    const QString marked = QStringLiteral("é̤ ä 组合");
    const QString decomposed = QStringLiteral("e\u0301\u0324 a\u0308");
    const Case cases[]{{QStringLiteral("DejaVu Sans"), false, false, marked},
                       {QStringLiteral("DejaVu Sans"), true, false, marked},
                       {QStringLiteral("DejaVu Sans"), false, true, marked},
                       {QStringLiteral("DejaVu Sans"), false, false, decomposed},
                       {QStringLiteral("DejaVu Sans"), false, true, decomposed},
                       {QStringLiteral("WenQuanYi Micro Hei"), false, false, decomposed + QStringLiteral(" 工资")},
                       {QStringLiteral("WenQuanYi Micro Hei"), false, false, QStringLiteral("甲") + x + QStringLiteral("乙") + y + QStringLiteral("丙")},
                       {QStringLiteral("DejaVu Sans"), true, false, QStringLiteral("A") + y + QStringLiteral("B") + x + x},
                       {QStringLiteral("DejaVu Sans"), false, true, x + QStringLiteral(" 12")},
                       {QStringLiteral("DejaVu Serif"), true, false, QStringLiteral("office flu ffi")}};
    Printer printer(pdf());
    for (const Case& c : cases) {
        printer.setFontName(c.font);
        printer.setFontSize(10);
        printer.setFontBold(c.bold);
        if (c.clipped)
            printer.PrintClipped(c.text, 0, printer.ScaleWidth());
        else
            printer.Print(c.text);
    }
    printer.EndDoc();
    const PdfDocument doc = ReadPdf(pdf());
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList lines = TrimmedLines(doc.pages[0]);
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases))) << doc.pages[0].toStdString();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i)], cases[i].text)
            << lines[qsizetype(i)].toStdString() << " for " << cases[i].text.toStdString() << " in " << cases[i].font.toStdString();
    expectIndexMatches(pdf());
}

// Fonts that draw two characters alike give both one glyph (Noto's 工 and the radical ⼯, WenQuanYi's
// 年 and its compatibility twin): each reads back as the character it was printed for, in the order
// printed, in glyph procedure and CID fonts (Noto CJK's outlines are not TrueType's, WenQuanYi's are).
TEST_F(PdfFileTest, AGlyphPrintedForTwoCharactersReadsBackAsEach)
{
    struct Case {
        QString family;
        QString text;  // two characters of one glyph
    };
    for (const Case& c : {Case{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("⼯工")}, Case{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("工⼯")},
                          Case{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("年\uF98E")}}) {
        QFont font(c.family);
        font.setPixelSize(100);
        const QRawFont face = QRawFont::fromFont(font);
        quint32 glyphs[2];
        int count = 2;
        ASSERT_TRUE(face.glyphIndexesForChars(c.text.constData(), 2, glyphs, &count));
        ASSERT_EQ(glyphs[0], glyphs[1]) << c.text.toStdString();
        {
            PdfWriter writer(pdf(), QSizeF(595, 842), QPointF(18, 18), 300);
            const QPointF at[2]{{100, 200}, {300, 200}};
            const PdfWriter::Cluster clusters[2]{{1, 0, 1}, {1, 1, 1}};
            writer.drawGlyphs(face, glyphs, at, 2, c.text, clusters, 2);
            const QPointF next[2]{{100, 400}, {300, 400}};
            const PdfWriter::Cluster reversed[2]{{1, 1, 1}, {1, 0, 1}};
            writer.drawGlyphs(face, glyphs, next, 2, c.text, reversed, 2);
            writer.finish();
        }
        const PdfDocument doc = ReadPdf(pdf());
        ASSERT_EQ(doc.pageCount(), 1);
        const QString reversedText = QString(c.text[1]) + c.text[0];
        EXPECT_EQ(doc.pages[0].simplified(), c.text[0] + QStringLiteral(" ") + c.text[1] + QStringLiteral(" ") + reversedText[0] +
                                                 QStringLiteral(" ") + reversedText[1])
            << doc.pages[0].toStdString();
    }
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
    const qsizetype start = header.value(0).size() + header.value(1).size() + header.value(2).size() + 3;
    ASSERT_EQ(pgm.size() - start, qsizetype(width) * height);
    const int cellLeft = int(18 + left / 20), cellRight = int(18 + right / 20);
    int inside = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < width; ++x) {
            if (uchar(pgm[start + qsizetype(y) * width + x]) >= 128)
                continue;
            if (x < cellLeft - 1 || x > cellRight + 1)
                ADD_FAILURE() << "ink at " << x << ',' << y << " outside " << cellLeft << ".." << cellRight;
            else
                ++inside;
        }
    }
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
        Printer printer(c.path);
        QString message;
        {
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
        EXPECT_EQ(printer.Page(), 0);
        EXPECT_FALSE(QFile::exists(c.path));

        printer.setPdfOutput(pdf());
        printer.Print(QStringLiteral("下一份"));
        printer.EndDoc();
        const PdfDocument doc = ReadPdf(pdf());
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_TRUE(doc.pages[0].contains(QStringLiteral("下一份")));
        QFile::remove(pdf());
    }
}

} // namespace
