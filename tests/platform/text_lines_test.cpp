// The shared line reader: line ends of every kind, the line limit, bytes no encoding reads, and reading
// as a stream.
#include "platform/AppError.h"
#include "platform/TextLines.h"
#include "support/GeneratedFile.h"

#include <QBuffer>
#include <QIODevice>

#include <gtest/gtest.h>

namespace {

QStringList linesOf(const QByteArray& bytes, TextEncodings encodings = TextEncodings::Utf8)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer, QStringLiteral("测试文件"), encodings);
    QStringList out;
    QString line;
    while (reader.next(line)) {
        out << line;
        EXPECT_EQ(reader.lineNumber(), out.size());
    }
    return out;
}

QString refusalOf(const QByteArray& bytes, TextEncodings encodings = TextEncodings::Utf8)
{
    try {
        linesOf(bytes, encodings);
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

TEST(TextLines, EveryKindOfLineEndEndsALine)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const QString a = QStringLiteral("甲,1"), b = QStringLiteral("乙,2");
    // A "\r" as the last byte of a chunk and its "\n" as the first of the next are one line end.
    const QByteArray longLine(64 * 1024 - 1, 'x');
    const Case cases[] = {
        {"\xE7\x94\xB2,1\r\n\xE4\xB9\x99,2\r\n", {a, b}},
        {"\xE7\x94\xB2,1\n\xE4\xB9\x99,2\n", {a, b}},
        {"\xE7\x94\xB2,1\r\xE4\xB9\x99,2\r", {a, b}},
        {"\xE7\x94\xB2,1\r\xE4\xB9\x99,2", {a, b}},
        {"x\r\n\ry\n\nz", {"x", "", "y", "", "z"}},
        {"\xEF\xBB\xBFx\ry", {"x", "y"}},
        {"", {}},
        {"\r\n", {""}},
        {longLine + "\r\nz", {QString::fromLatin1(longLine), "z"}},
        {longLine + "\r\rz", {QString::fromLatin1(longLine), "", "z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes.left(40).toHex().toStdString();
}

TEST(TextLines, ALineOverTheLimitIsRefusedByItsNumberWithoutQuotingIt)
{
    const QByteArray atLimit(kTextLineLimit, 'a');
    EXPECT_EQ(linesOf("x\n" + atLimit + "\n").size(), 2);
    for (const QByteArray& ending : {QByteArray("\n"), QByteArray("\r"), QByteArray()}) {
        const QString refusal = refusalOf("x\r\ny\r\n" + atLimit + 'a' + ending + "z\n");
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("第3行："))) << refusal.toStdString();
        EXPECT_LT(refusal.size(), 60);
    }
    // A line of ten million characters with no end: refused once the limit is passed, having read little.
    GeneratedFile endless("a", 10'000'000);
    TextLineReader reader(endless, QStringLiteral("测试文件"));
    QString line;
    EXPECT_THROW(reader.next(line), AppError);
    EXPECT_LT(endless.pos(), 4 * kTextLineLimit);
}

TEST(TextLines, BytesTheEncodingCannotReadAreRefusedByLine)
{
    const QByteArray good = "a\r\n\xE7\x94\xB2\r\n";
    EXPECT_TRUE(refusalOf(good + "b\xFF" + "c\r\n").startsWith(QStringLiteral("第3行：不是有效的 UTF-8 文本")));
    EXPECT_TRUE(refusalOf(good + "\xE7\x94").startsWith(QStringLiteral("第3行：")));      // cut inside a character
    EXPECT_TRUE(refusalOf(good + "d\n\xE7\x94").startsWith(QStringLiteral("第4行：")));
    // Not UTF-8 anywhere: read as GB18030 when allowed ("张三" in GBK), else refused.
    const QByteArray gbk = "1,\xD5\xC5\xC8\xFD\r\n";
    EXPECT_EQ(linesOf("a\r\n" + gbk, TextEncodings::Utf8OrGb18030), QStringList({QStringLiteral("a"), QStringLiteral("1,张三")}));
    EXPECT_EQ(linesOf(good, TextEncodings::Utf8OrGb18030).last(), QStringLiteral("甲"));
    EXPECT_TRUE(refusalOf(good + gbk).startsWith(QStringLiteral("第3行：")));
    // A field is quoted with at most 40 characters; a pair of surrogates is never cut.
    const QString forty(kQuotedFieldLimit, u'字');
    EXPECT_EQ(QuotedField(forty), forty);
    EXPECT_EQ(QuotedField(forty + u'x'), forty + QStringLiteral("…"));
    EXPECT_EQ(QuotedField(QString(39, u'a') + QStringLiteral("𠀀b")), QString(39, u'a') + QStringLiteral("…"));
}

// A replacement character written in the file is text like any other: the fault is where the bytes are
// bad, whatever line ends came before, and in GB18030 as in UTF-8.
TEST(TextLines, AWrittenReplacementCharacterIsNoFault)
{
    const QByteArray written = "1001,\xEF\xBF\xBD,2024-06-03 08:00\n";  // U+FFFD in UTF-8
    const struct {
        const char* label;
        QByteArray bytes;
        TextEncodings encodings;
        const char* line;
    } cases[] = {
        {"bad byte on line 3", written + "a\n" + "b\xFF\n", TextEncodings::Utf8, "第3行："},
        {"bad byte after CR ends", written + "a\r" + "b\r" + "\xC0\r", TextEncodings::Utf8, "第4行："},
        {"bad byte chunks later", written + QByteArray("x\n").repeated(50000) + "\xFF\n", TextEncodings::Utf8, "第50002行："},
        {"cut character at the end", written + "\xE7\x94", TextEncodings::Utf8, "第2行："},
        {"GB18030 with its own U+FFFD", QByteArray("1,\x84\x31\xA4\x37\n2,\xD5\xC5\n3,\x81\x20\n"),
         TextEncodings::Utf8OrGb18030, "第3行："},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(refusalOf(c.bytes, c.encodings).startsWith(QString::fromUtf8(c.line)))
            << c.label << ": " << refusalOf(c.bytes, c.encodings).toStdString();
    EXPECT_EQ(linesOf(written + "a\n"), QStringList({QStringLiteral("1001,\uFFFD,2024-06-03 08:00"), QStringLiteral("a")}));
}

// Hidden characters are written out where a message or list must show what a text really holds.
TEST(TextLines, HiddenCharactersAreWrittenOut)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("1002\u200B"), QStringLiteral("1002<U+200B>")},
        {QStringLiteral("\uFEFF1003"), QStringLiteral("<U+FEFF>1003")},
        {QStringLiteral("10\t04"), QStringLiteral("10<U+0009>04")},
        {QStringLiteral("张三\U000E0041"), QStringLiteral("张三<U+E0041>")},
        {QStringLiteral("a") + QChar(0xD800), QStringLiteral("a<U+D800>")},
        {QStringLiteral("张 三𠀀"), QStringLiteral("张 三𠀀")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeHiddenCharacters(c.text), c.shown) << c.shown.toStdString();
}

// A file far larger than a chunk is read as it comes: the reader never reads much beyond the line it hands out.
TEST(TextLines, AFileIsReadAsAStream)
{
    const QByteArray line = "000123,甲,2023-01-01 08:00:00\r\n";
    const qint64 count = 300'000;
    GeneratedFile file(line, count);
    TextLineReader reader(file, QStringLiteral("测试文件"));
    QString text;
    qint64 n = 0, furthestAhead = 0;
    while (reader.next(text)) {
        ++n;
        furthestAhead = std::max(furthestAhead, file.pos() - n * line.size());
    }
    EXPECT_EQ(n, count);
    EXPECT_EQ(reader.lineNumber(), count);
    EXPECT_LE(furthestAhead, 64 * 1024);
    EXPECT_LE(file.largestRead, 64 * 1024);
}

} // namespace
