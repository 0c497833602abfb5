#include "platform/TextLines.h"

#include "platform/AppError.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// A decoder that tells whether it holds the first bytes of a character still to come (a file cut inside
// a character ends with them).
class Decoder : public QStringDecoder {
public:
    using QStringDecoder::QStringDecoder;
    bool holdsPartOfACharacter() const { return state.remainingChars != 0; }
};

// Whether the rest of the device is valid UTF-8, read through in chunks; the device is put back where it was.
bool restIsUtf8(QIODevice& device)
{
    const qint64 at = device.pos();
    Decoder utf8(QStringConverter::Utf8);
    QByteArray chunk;
    bool valid = true;
    while (valid) {
        chunk.resize(kChunkBytes);
        const qint64 n = device.read(chunk.data(), kChunkBytes);
        if (n <= 0)
            break;
        chunk.truncate(n);
        (void)QString(utf8(chunk));
        valid = !utf8.hasError();
    }
    valid = valid && !utf8.holdsPartOfACharacter();
    device.seek(at);
    return valid;
}

} // namespace

QString QuotedField(QStringView field)
{
    if (field.size() <= kQuotedFieldLimit)
        return field.toString();
    // A cut never splits a surrogate pair.
    qsizetype n = kQuotedFieldLimit;
    if (field[n - 1].isHighSurrogate())
        --n;
    return field.first(n).toString() + QStringLiteral("…");
}

bool IsInvisibleCharacter(char32_t code)
{
    if (QChar::category(code) == QChar::Other_Format)
        return true;
    // Default_Ignorable_Code_Point beyond the format characters, and U+2800 (a blank braille cell).
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x034F, 0x034F}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2060, 0x206F},
        {0x2800, 0x2800}, {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto& [first, last] : ranges)
        if (code >= first && code <= last)
            return true;
    return false;
}

QString EscapeHiddenCharacters(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (QChar::isSurrogate(code) || QChar::category(code) == QChar::Other_Control || IsInvisibleCharacter(code))
            out += QStringLiteral("<U+%1>").arg(QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, u'0'));
        else
            out += text.mid(i, width);
        i += width - 1;
    }
    return out;
}

struct TextLineReader::Decoding {
    explicit Decoding(QStringConverter::Encoding e) : decoder(e) {}
    explicit Decoding(const char* name) : decoder(name) {}
    Decoder decoder;
    QString name;  // as messages name the encoding
};

TextLineReader::TextLineReader(const QString& path, const QString& what, TextEncodings encodings)
    : owned_(std::make_unique<QFile>(path)), device_(owned_.get()), what_(what)
{
    if (!owned_->open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开%1：%2").arg(what, path));
    start(encodings);
}

TextLineReader::TextLineReader(QIODevice& device, const QString& what, TextEncodings encodings)
    : device_(&device), what_(what)
{
    start(encodings);
}

TextLineReader::~TextLineReader() = default;

void TextLineReader::start(TextEncodings encodings)
{
    // A byte-order mark says the encoding (the decoder skips the mark itself).
    if (const auto marked = QStringConverter::encodingForData(device_->peek(4))) {
        decoding_ = std::make_unique<Decoding>(*marked);
        decoding_->name = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
        return;
    }
    if (encodings == TextEncodings::Utf8 || restIsUtf8(*device_)) {
        decoding_ = std::make_unique<Decoding>(QStringConverter::Utf8);
        decoding_->name = encodings == TextEncodings::Utf8 ? QStringLiteral(" UTF-8 ") : QStringLiteral(" UTF-8 或 GB18030（GBK）");
        return;
    }
    decoding_ = std::make_unique<Decoding>("GB18030");
    if (!decoding_->decoder.isValid())
        throw AppError(QStringLiteral("%1不是有效的 UTF-8 文本，本机不能读取 GB18030（GBK）编码的文件").arg(what_));
    decoding_->name = QStringLiteral(" UTF-8 或 GB18030（GBK）");
}

QString TextLineReader::where() const
{
    return QStringLiteral("第%1行：").arg(lineNo_);
}

void TextLineReader::refuseUndecodable(int lineNo) const
{
    throw AppError(QStringLiteral("第%1行：不是有效的%2文本，无法读取%3").arg(lineNo).arg(decoding_->name, what_));
}

// Appends the next chunk, decoded, to what is pending; false at the end of the device.
bool TextLineReader::readMore()
{
    if (atEnd_)
        return false;
    if (pos_ > 0) {
        pending_.remove(0, pos_);
        scanned_ -= pos_;
        if (firstBad_ >= 0)
            firstBad_ -= pos_;
        pos_ = 0;
    }
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    const qint64 n = device_->read(chunk.data(), kChunkBytes);
    if (n < 0)
        throw AppError(QStringLiteral("无法读取%1：%2").arg(what_, device_->errorString()));
    if (n == 0) {
        atEnd_ = true;
        // A file cut inside a character: its last line cannot be read whole.
        if (decoding_->decoder.holdsPartOfACharacter() && firstBad_ < 0)
            firstBad_ = pending_.size();
        return false;
    }
    chunk.truncate(n);
    Decoder& decoder = decoding_->decoder;
    const qsizetype from = pending_.size();
    pending_.resize(from + decoder.requiredSpace(n) + 4);
    QChar* const start = pending_.data();
    QChar* out = start + from;
    QByteArrayView rest(chunk.constData(), n);
    // Until the first fault, a line at a time: the fault is the first replacement character of the line
    // where the decoder first failed, never a U+FFFD written as such on an earlier line.
    while (!rest.isEmpty() && !decoder.hasError()) {
        qsizetype cut = 0;
        while (cut < rest.size() && rest[cut] != '\n' && rest[cut] != '\r')
            ++cut;
        const QByteArrayView piece = rest.first(std::min(cut + 1, rest.size()));
        QChar* const pieceStart = out;
        out = decoder.appendToBuffer(out, piece);
        rest = rest.sliced(piece.size());
        if (decoder.hasError()) {
            const qsizetype bad = QStringView(pieceStart, out).indexOf(QChar::ReplacementCharacter);
            firstBad_ = (pieceStart - start) + std::max<qsizetype>(bad, 0);
        }
    }
    if (!rest.isEmpty())
        out = decoder.appendToBuffer(out, rest);
    pending_.truncate(out - start);
    return true;
}

bool TextLineReader::next(QString& line)
{
    for (;;) {
        // A "\r" that ended the last line and a "\n" right after it are one line end.
        if (afterCr_ && pos_ < pending_.size()) {
            if (pending_[pos_] == u'\n')
                scanned_ = ++pos_;
            afterCr_ = false;
        }
        qsizetype end = -1;
        for (qsizetype i = std::max(scanned_, pos_); i < pending_.size(); ++i)
            if (pending_[i] == u'\n' || pending_[i] == u'\r') {
                end = i;
                break;
            }
        const bool whole = end >= 0 || atEnd_;
        const qsizetype length = (end >= 0 ? end : pending_.size()) - pos_;
        if (length > kTextLineLimit)
            throw AppError(QStringLiteral("第%1行：超过%2个字符，无法读取%3").arg(lineNo_ + 1).arg(kTextLineLimit).arg(what_));
        if (!whole) {
            scanned_ = pending_.size();
            readMore();
            continue;
        }
        if (end < 0 && length == 0) {
            // Nothing after the last line end, unless bytes the decoder could not read.
            if (firstBad_ >= pos_)
                refuseUndecodable(lineNo_ + 1);
            afterCr_ = false;
            return false;
        }
        ++lineNo_;
        const qsizetype lineEnd = pos_ + length;
        if (firstBad_ >= 0 && firstBad_ <= lineEnd)
            refuseUndecodable(lineNo_);
        line = pending_.mid(pos_, length);
        if (end >= 0) {
            afterCr_ = pending_[end] == u'\r';
            pos_ = scanned_ = end + 1;
        } else {
            pos_ = scanned_ = pending_.size();
        }
        return true;
    }
}
