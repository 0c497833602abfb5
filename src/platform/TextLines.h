// Text files read line by line as a stream: memory holds one chunk and the line being read, never the
// file. "\r\n", "\n" and "\r" all end a line; a line longer than the limit is refused with its number.
#pragma once

#include <QString>
#include <QStringView>

#include <memory>

class QIODevice;

// The longest line any text file the program reads may hold, in characters.
inline constexpr qsizetype kTextLineLimit = 64 * 1024;
// The most characters of a field a message quotes.
inline constexpr qsizetype kQuotedFieldLimit = 40;

// The field as a message quotes it: at most kQuotedFieldLimit characters, "…" marking a cut.
QString QuotedField(QStringView field);

// Whether a character draws as nothing or as a mere blank though it is no space: format characters and
// Unicode's other default-ignorable ones (the grapheme joiner, variation selectors, Hangul fillers, ...)
// and the braille blank.
bool IsInvisibleCharacter(char32_t code);
// The text with every control character, invisible character (above) and half of a surrogate pair written
// as "<U+XXXX>", so that a message shows what a file or a box really holds ("1002<U+200B>").
QString EscapeHiddenCharacters(QStringView text);

enum class TextEncodings {
    Utf8,           // UTF-8, or what a byte-order mark says
    Utf8OrGb18030,  // as Utf8; a file that is not valid UTF-8 is read as GB18030 (Chinese office PCs write GBK)
};

class TextLineReader {
public:
    // Opens the file; `what` names it in messages ("考勤记录文件"). Throws AppError when it cannot be opened.
    TextLineReader(const QString& path, const QString& what, TextEncodings encodings = TextEncodings::Utf8);
    // Over a device opened for reading (Utf8OrGb18030 needs it seekable: it looks through it once first).
    TextLineReader(QIODevice& device, const QString& what, TextEncodings encodings = TextEncodings::Utf8);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line without its end; false after the last. Throws AppError "第N行：..." for a line over
    // the limit or bytes the file's encoding cannot read.
    bool next(QString& line);
    // The number of the line last returned (1 for the first).
    int lineNumber() const { return lineNo_; }
    // "第N行：" of the line last returned, to begin a message about it.
    QString where() const;

private:
    void start(TextEncodings encodings);
    bool readMore();
    [[noreturn]] void refuseUndecodable(int lineNo) const;

    struct Decoding;
    std::unique_ptr<QIODevice> owned_;
    QIODevice* device_ = nullptr;
    QString what_;
    std::unique_ptr<Decoding> decoding_;
    QString pending_;         // decoded text not yet handed out, from pos_
    qsizetype pos_ = 0;
    qsizetype scanned_ = 0;   // pending_ before this index holds no line end after pos_
    qsizetype firstBad_ = -1; // index in pending_ of the first text the decoder could not read
    bool afterCr_ = false;    // the last line ended in "\r": a "\n" next belongs to it
    bool atEnd_ = false;
    int lineNo_ = 0;
};
