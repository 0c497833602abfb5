/*
 * Writes a PDF 1.4 file through a SafeFile while pages are being drawn, embedding only the glyphs
 * that were used. drawLines and drawGlyphs collect operators in page buffers; endPage joins them,
 * writes out the page before and hands the new one to a background compressor. Faces are recorded
 * as text is drawn and written by finish, because only then is the set of printed glyphs complete.
 * Object numbers are reserved early, so an object can refer to one written later, and write counts
 * the bytes on which the cross-reference table rests. newPage stands between pages; finish comes
 * once, at the end.
 */
#include "platform/PdfWriter.h"

#include "platform/AppError.h"
#include "platform/SafeFile.h"

#include <QPainterPath>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Page streams are large and written once: the fastest level keeps most of the saving at a fraction
// of the default level's time.
constexpr int kPageLevel = Z_BEST_SPEED;
constexpr int kFontLevel = Z_DEFAULT_COMPRESSION;

// The first code of every glyph procedure font: a blank half an em wide, never drawn. Text readers
// (poppler's among them) guess such a font's size from its first width, taking it for half an em; an
// ideograph's full em there makes its text twice the size and lifts it off the line it was printed on.
constexpr quint32 kSizingBlank = 0xFFFFFFFF;

// Font tables are big-endian. A read past the end gives 0, so a missing or short table yields
// zeros instead of an access outside the array.
quint16 u16(const QByteArray& b, qsizetype at)
{
    if (at + 2 > b.size())
        return 0;
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}

qint16 s16(const QByteArray& b, qsizetype at)
{
    return static_cast<qint16>(u16(b, at));
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}

void put16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xFFFF));
}

// 24 characters hold the longest value: 19 digits and a sign.
void appendInt(QByteArray& out, long long v)
{
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end - buf);
}

// A length with two decimals at most, trailing zeros left out.
void appendNum(QByteArray& out, double v)
{
    // Rounding to whole hundredths comes before the sign test, so -0.001 becomes 0 and is written
    // without a minus. 3.05 gives n = 305 and "3.05"; 12.5 gives 1250 and "12.5"; -0.25 gives
    // "-0.25".
    long long n = std::llround(v * 100);
    if (n < 0) {
        out.append('-');
        n = -n;
    }
    appendInt(out, n / 100);
    const int frac = int(n % 100);
    if (frac) {
        out.append('.');
        out.append(char('0' + frac / 10));
        if (frac % 10)
            out.append(char('0' + frac % 10));
    }
}

QByteArray num(double v)
{
    QByteArray out;
    appendNum(out, v);
    return out;
}

// Writes exactly the given number of digits, at most the 8 that buf holds, padded with zeros: 0x41
// with 4 digits is "0041". Higher digits that do not fit are dropped.
void appendHex(QByteArray& out, quint32 v, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    char buf[8];
    for (int i = 0; i < digits; ++i)
        buf[i] = hex[(v >> ((digits - 1 - i) * 4)) & 0xF];
    out.append(buf, digits);
}

// Characters above U+FFFF become a surrogate pair, as PDF text maps expect UTF-16BE: U+1F600 is
// written D83DDE00.
void appendUtf16Hex(QByteArray& out, char32_t c)
{
    if (c > 0xFFFF) {
        appendHex(out, QChar::highSurrogate(c), 4);
        appendHex(out, QChar::lowSurrogate(c), 4);
    } else {
        appendHex(out, c, 4);
    }
}

QByteArray deflate(const QByteArray& data, int level)
{
    // compressBound is the largest size the result can have, so the buffer cannot prove too small;
    // compress2 then sets size to the bytes really written, and the rest is cut off.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  level) != Z_OK)
        throw AppError(QStringLiteral("打印文件压缩失败。"));
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

// Compresses one stream at a time on a thread of its own: a large printout spent a sixth of its time
// compressing pages, which can go on while the next page is drawn.
class PdfWriter::Deflater {
public:
    Deflater() : thread_([this] { run(); }) {}
    ~Deflater()
    {
        {
            // stop_ is set under the lock so that the thread cannot miss it between testing its
            // condition and going to sleep. A stream being compressed is finished before join
            // returns; one not yet begun is dropped.
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Holds one stream only: take() must have fetched the previous result before the next start,
    // or input and output would be overwritten. endPage keeps this order.
    void start(QByteArray data, int level)
    {
        {
            const std::lock_guard lock(mutex_);
            input_ = std::move(data);
            level_ = level;
            busy_ = true;
        }
        changed_.notify_all();
    }
    // What start was given, compressed; throws what compressing threw.
    QByteArray take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        // The exchange clears the stored error, so it is thrown once and does not come back with
        // the next stream.
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
        return std::move(output_);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || busy_; });
            if (stop_)
                return;
            // The input is moved out and the lock released, so the drawing thread does not wait on
            // the mutex while compression runs. level_ is read without the lock, which holds only
            // because start is not called while busy_ is set.
            const QByteArray input = std::move(input_);
            lock.unlock();
            QByteArray output;
            std::exception_ptr error;
            try {
                output = deflate(input, level_);
            } catch (...) {
                // An exception leaving the thread's function would end the program, so it is kept
                // and rethrown to the caller of take().
                error = std::current_exception();
            }
            lock.lock();
            output_ = std::move(output);
            error_ = error;
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    QByteArray input_;
    QByteArray output_;
    std::exception_ptr error_;
    int level_ = kPageLevel;
    bool busy_ = false;
    bool stop_ = false;
    // Declared last: members are built in this order, and the thread uses the mutex, condition and
    // flags as soon as it starts.
    std::thread thread_;
};

namespace {

// Adds the table as big-endian 32-bit words, wrapping on overflow. Missing bytes of the last word
// count as zero, so the sum equals that of the table padded to four bytes: a 5-byte table adds a
// second word with its one byte on top.
quint32 tableChecksum(const QByteArray& table)
{
    quint32 sum = 0;
    const qsizetype n = table.size();
    for (qsizetype i = 0; i < n; i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < n ? uchar(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// An sfnt file of the given tables (tag, data), in tag order.
QByteArray sfnt(std::map<QByteArray, QByteArray> tables)
{
    const quint16 count = quint16(tables.size());
    // The header wants the largest power of two not above the table count. Six tables give power 4
    // and log 2, so the fields become 64, 2 and 96 - 64 = 32.
    quint16 power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, log);
    put16(out, quint16(count * 16 - power * 16));
    // Data begins after the 12-byte header and 16 bytes for each table: 108 for six tables. The
    // offsets count padded sizes (5 bytes take 8) and must agree with the padding written in the
    // second loop, which walks the same map in the same order.
    quint32 offset = 12 + 16 * count;
    for (const auto& [tag, data] : tables) {
        out.append(tag);
        put32(out, tableChecksum(data));
        put32(out, offset);
        put32(out, quint32(data.size()));
        offset += quint32((data.size() + 3) & ~3);
    }
    qsizetype headAt = -1;
    for (const auto& [tag, data] : tables) {
        if (tag == "head")
            headAt = out.size();
        out.append(data);
        out.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
    // The whole file must sum to the format's constant 0xB1B0AFBA. The sum is taken with the
    // adjustment field of head (bytes 8 to 11) still zero, so the caller clears that field first.
    if (headAt >= 0) {
        const quint32 adjust = 0xB1B0AFBA - tableChecksum(out);
        for (int k = 0; k < 4; ++k)
            out[headAt + 8 + k] = char((adjust >> (24 - 8 * k)) & 0xFF);
    }
    return out;
}

// A PDF name made of the face's ASCII letters and digits.
QByteArray baseName(const QRawFont& face, int index)
{
    QByteArray name;
    for (const QChar c : face.familyName() + face.styleName()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            name.append(char(c.unicode()));
    }
    // A face whose family and style have no ASCII letter or digit is named "Font" and its index,
    // as in "Font0".
    if (name.isEmpty())
        name = "Font";
    return name + QByteArray::number(index);
}

} // namespace

// One face with all that was printed in it, whatever the size. A TrueType face has a single
// resource and uses its glyph numbers as two-byte codes. Other faces get one-byte codes in order
// of first use, 256 to a resource, with glyphOfCode and code as the two directions of that
// mapping.
struct PdfWriter::Font {
    QRawFont face;
    QByteArray name;
    bool trueType = false;
    int unitsPerEm = 1000;
    QByteArray hmtx;
    int metrics = 0;
    QByteArray head;
    QByteArray hhea;
    std::vector<char32_t> chars;   // by glyph: the character it maps to, 0 for none
    std::vector<uint8_t> used;     // by glyph
    std::vector<double> widths;    // by glyph used: width(glyph)
    std::vector<int> code;         // procedures: by glyph, its code plus one
    std::vector<quint32> glyphOfCode;
    std::vector<int> resources;    // indexes into resources_

    int advance(quint32 glyph) const
    {
        if (metrics <= 0)
            return unitsPerEm / 2;
        // hmtx holds full entries for the first glyphs only; those after them share the last
        // advance. With metrics = 3, glyph 7 reads entry 2, at byte 8.
        const int i = std::min<int>(int(glyph), metrics - 1);
        return u16(hmtx, 4 * i);
    }
    // Advance in text space per unit of size, as the file states it.
    double width(quint32 glyph) const
    {
        // The W array states TrueType widths in whole thousandths, so the same rounding is done
        // here, or the pen would drift from where a reader puts it: 1229 of 2048 units is 0.6001
        // and counts as 0.6. Procedure fonts state their widths in font units and need no
        // rounding.
        return trueType ? std::round(advance(glyph) * 1000.0 / unitsPerEm) / 1000.0 : double(advance(glyph)) / unitsPerEm;
    }
    // Marks the glyph used; its width as width() gives it, worked out once.
    double use(quint32 glyph)
    {
        // The three arrays grow together, so an index valid in used is valid in chars and widths
        // too.
        if (glyph >= used.size()) {
            used.resize(glyph + 1, 0);
            chars.resize(glyph + 1, 0);
            widths.resize(glyph + 1, 0);
        }
        if (!used[glyph]) {
            used[glyph] = 1;
            widths[glyph] = width(glyph);
        }
        return widths[glyph];
    }
    // Whether the font's map gives c for glyph: the first character a glyph is printed for is the one
    // it maps to. The missing-character glyph maps to none, whatever was missing.
    bool mapsTo(quint32 glyph, char32_t c)
    {
        if (glyph == 0)
            return false;
        use(glyph);
        if (!chars[glyph])
            chars[glyph] = c;
        return chars[glyph] == c;
    }
};

PdfWriter::PdfWriter(const QString& path, const QSizeF& pageSize, const QPointF& origin, double resolution)
    : file_(std::make_unique<SafeFile>(path)), pageSize_(pageSize)
{
    write(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    // Entry 0 belongs to no real object; it keeps each object's offset at the index of its number.
    offsets_.push_back(0);
    // finish writes the catalog under the fixed number 1, so this has to be the first object
    // reserved.
    newObject();  // the catalog
    pagesId_ = newObject();
    const double scale = 72.0 / resolution;
    // Turns drawing units, with y running down from origin, into points with y running up. At 600
    // units an inch the scale is 0.12, so y = 600 lies 72 points below the origin. The scale has
    // nine significant digits because num() would cut 72 / 203 = 0.3547 to 0.35. The opening q is
    // closed by endPage.
    pageHeader_ = "q " + QByteArray::number(scale, 'g', 9) + " 0 0 " + QByteArray::number(-scale, 'g', 9) + ' ' + num(origin.x()) + ' ' +
                  num(pageSize.height() - origin.y()) + " cm 2 J 2 j\n";
}

// Defined here because Font and Deflater, which the writer's owning pointers delete, are complete
// types only in this file.
PdfWriter::~PdfWriter() = default;

// Everything must reach the file through here: written_ is the offset that beginObject records,
// and a byte written past it would shift every later cross-reference entry.
void PdfWriter::write(const QByteArray& bytes)
{
    file_->write(bytes);
    written_ += bytes.size();
}

// Records where the object starts, which may be long after its number was reserved. The caller
// writes the rest, up to endobj, before beginning another object.
void PdfWriter::beginObject(int id)
{
    if (offsets_.size() <= std::size_t(id))
        offsets_.resize(std::size_t(id) + 1, 0);
    offsets_[std::size_t(id)] = written_;
    write(QByteArray::number(id) + " 0 obj\n");
}

void PdfWriter::writeStream(int id, const QByteArray& dict, const QByteArray& data, bool compress, int level)
{
    writeStreamObject(id, dict, compress ? deflate(data, level) : data, compress);
}

void PdfWriter::writeStreamObject(int id, const QByteArray& dict, const QByteArray& body, bool compressed)
{
    beginObject(id);
    // Length counts the bytes as stored, after compression, and leaves out the line break before
    // endstream.
    write("<<" + dict + " /Length " + QByteArray::number(body.size()) + (compressed ? " /Filter /FlateDecode" : "") + ">>\nstream\n");
    write(body);
    write("\nendstream\nendobj\n");
}

bool PdfWriter::canEmbed(const QRawFont& face)
{
    // Qt lays out characters no installed font has in a stand-in face without font data or family
    // name, which claims every character, a noncharacter too.
    return face.isValid() && !(face.fontTable("maxp").isEmpty() && face.supportsCharacter(char32_t(0x10FFFF)));
}

PdfWriter::Font& PdfWriter::fontFor(const QRawFont& face)
{
    // Text arrives run by run, often in one face, so the last face is tried before the list is
    // searched.
    if (lastFont_ && lastFace_ == face)
        return *lastFont_;
    const QByteArray head = face.fontTable("head");
    Font* found = nullptr;
    for (const auto& font : fonts_) {
        // Raw fonts that compare unequal, such as one typeface at two sizes, still share an entry
        // when family, style and head table agree. The font is then embedded once, and the size is
        // taken from the face passed to drawGlyphs.
        if (font->face == face ||
            (font->face.familyName() == face.familyName() && font->face.styleName() == face.styleName() && font->head == head)) {
            found = font.get();
            break;
        }
    }
    if (!found) {
        // Checked once a face: reading its tables for every run of text was a tenth of a large printout.
        if (!canEmbed(face))
            throw AppError(QStringLiteral("打印的文字没有可用的字体。"));
        auto font = std::make_unique<Font>();
        font->face = face;
        font->head = head;
        font->hhea = face.fontTable("hhea");
        font->hmtx = face.fontTable("hmtx");
        // Byte 34 of hhea counts the full hmtx entries, and byte 18 of head gives the units per
        // em. The lower limit of 16 keeps the later divisions away from zero when head is missing
        // and reads as 0.
        font->metrics = u16(font->hhea, 34);
        font->unitsPerEm = std::max<int>(16, u16(head, 18));
        font->trueType = !face.fontTable("glyf").isEmpty() && !face.fontTable("loca").isEmpty() && !head.isEmpty();
        font->name = baseName(face, int(fonts_.size()));
        // A TrueType face needs one resource, known at once. Other faces get theirs in appendText,
        // when a glyph needs a code.
        if (font->trueType) {
            font->resources.push_back(int(resources_.size()));
            resources_.push_back({newObject()});
        }
        // The list holds owning pointers, so a Font stays at its address when the list grows, and
        // lastFont_ remains valid.
        fonts_.push_back(std::move(font));
        found = fonts_.back().get();
    }
    lastFont_ = found;
    lastFace_ = face;
    return *found;
}

void PdfWriter::drawLines(const QLineF* lines, int count, double width)
{
    if (count <= 0)
        return;
    if (width >= 1) {
        // The width stays in force from one call to the next within lines_, so it is written only
        // on a change; endPage resets lineWidth_ because each page starts with a fresh graphics
        // state.
        if (width != lineWidth_) {
            appendNum(lines_, width);
            lines_.append(" w\n");
            lineWidth_ = width;
        }
        for (int i = 0; i < count; ++i) {
            const QLineF& l = lines[i];
            appendNum(lines_, l.x1());
            lines_.append(' ');
            appendNum(lines_, l.y1());
            lines_.append(" m ");
            appendNum(lines_, l.x2());
            lines_.append(' ');
            appendNum(lines_, l.y2());
            lines_.append(" l\n");
        }
        lines_.append("S\n");
        return;
    }
    // Thinner pens are filled outlines with square ends, as Qt's engine draws them: viewers show them
    // as fine as the screen allows.
    const double h = width / 2;
    for (int i = 0; i < count; ++i) {
        const QLineF& l = lines[i];
        if (l.y1() == l.y2() || l.x1() == l.x2()) {
            // A line along an axis becomes a rectangle that reaches half the width past each end.
            // From (10, 5) to (50, 5) at width 0.5 it is 9.75 4.75 40.5 0.5. normalized() covers
            // lines drawn from right to left or upwards.
            const QRectF r = QRectF(l.p1(), l.p2()).normalized().adjusted(-h, -h, h, h);
            appendNum(lines_, r.x());
            lines_.append(' ');
            appendNum(lines_, r.y());
            lines_.append(' ');
            appendNum(lines_, r.width());
            lines_.append(' ');
            appendNum(lines_, r.height());
            lines_.append(" re\n");
            continue;
        }
        // d runs half the width along the line and n the same distance across it, so the corners
        // include the square ends. The length cannot be zero here: a line whose ends coincide took
        // the branch above.
        const QPointF d = (l.p2() - l.p1()) / l.length() * h;
        const QPointF n(-d.y(), d.x());
        const QPointF corners[4]{l.p1() - d + n, l.p2() + d + n, l.p2() + d - n, l.p1() - d - n};
        for (int k = 0; k < 4; ++k) {
            appendNum(lines_, corners[k].x());
            lines_.append(' ');
            appendNum(lines_, corners[k].y());
            lines_.append(k ? " l\n" : " m\n");
        }
        lines_.append("h\n");
    }
    lines_.append("f\n");
}

void PdfWriter::drawGlyphs(const QRawFont& face, const quint32* glyphs, const QPointF* positions, int count, QStringView text,
                           const Cluster* clusters, int clusterCount, bool emboldened, const Clip* clip)
{
    if (count <= 0)
        return;
    Font& font = fontFor(face);
    const double size = face.pixelSize();
    if (clip) {
        // A text object of its own inside the clip.
        clipped_.append("q ");
        // The rectangle is so tall that in practice only left and right cut the text. A right edge
        // before the left one gives width 0, and nothing shows.
        appendNum(clipped_, clip->left);
        clipped_.append(" -100000 ");
        appendNum(clipped_, std::max(0.0, clip->right - clip->left));
        clipped_.append(" 200000 re W n BT\n");
        // Q restores the graphics state, font included, so this text starts from a fresh state and
        // leaves textState_ as it was for the unclipped text of the page.
        TextState state;
        appendText(clipped_, state, font, size, emboldened, glyphs, positions, count, text, clusters, clusterCount);
        closeRun(clipped_, state);
        clipped_.append("ET Q\n");
        return;
    }
    appendText(text_, textState_, font, size, emboldened, glyphs, positions, count, text, clusters, clusterCount);
}

// Ends the open string, then the array that contains it. Operators cannot stand inside a TJ array,
// so this comes before each one; with nothing open it adds nothing.
void PdfWriter::closeRun(QByteArray& out, TextState& state)
{
    if (state.inString)
        out.append('>');
    if (state.inArray)
        out.append("]TJ\n");
    state.inString = state.inArray = false;
}

// Appends glyphs to an open text object, carrying font, size, line and pen over in st so that
// neighbouring glyphs share one TJ array. Clusters tie glyphs to the characters they stand for,
// and decide where a marked span with replacement text is needed for copying and searching.
void PdfWriter::appendText(QByteArray& out, TextState& st, Font& font, double size, bool emboldened, const quint32* glyphs,
                           const QPointF* positions, int count, QStringView text, const Cluster* clusters, int clusterCount)
{
    if (emboldened != st.bold) {
        closeRun(out, st);
        // Text mode 2 fills and then strokes the outlines. The line width set here does not touch
        // the page's lines, because endPage places them before the text.
        if (emboldened) {
            // Qt's engine thickens such type by a fortieth of its size.
            appendNum(out, size / 40);
            out.append(" w 2 Tr\n");
        } else {
            out.append("0 Tr\n");
        }
        st.bold = emboldened;
    }
    const QChar* const chars = text.data();
    int k = 0;
    int clusterEnd = 0;
    bool inSpan = false;
    for (int i = 0; i < count; ++i) {
        // clusterEnd starts at 0, so the first glyph opens the first cluster. Clusters without
        // glyphs are passed over, and glyphs beyond the last cluster are not drawn.
        if (i == clusterEnd) {
            if (inSpan) {
                closeRun(out, st);
                out.append("EMC\n");
                inSpan = false;
            }
            while (k < clusterCount && clusters[k].glyphs <= 0)
                ++k;
            if (k == clusterCount)
                break;
            const Cluster& cluster = clusters[k++];
            clusterEnd = std::min(count, i + cluster.glyphs);
            const qsizetype from = std::clamp<qsizetype>(cluster.from, 0, text.size());
            const qsizetype length = std::clamp<qsizetype>(cluster.length, 0, text.size() - from);
            // One glyph for one character reads back through the font's map when the map gives that
            // character; any other glyphs carry the text they stand for.
            bool mapped = false;
            if (clusterEnd - i == 1) {
                const quint32 glyph = glyphs[i];
                if (length == 1) {
                    const char16_t c = chars[from].unicode();
                    // The first test accepts a glyph already mapped to this character; the second
                    // may claim a glyph not yet mapped. If a glyph was first printed for Latin A
                    // and now stands for Greek Alpha (U+0391), both fail and the glyph gets a span
                    // with FEFF0391. A lone surrogate is never put in the map.
                    mapped = (glyph && glyph < font.chars.size() && font.chars[glyph] == c) || (!QChar::isSurrogate(c) && font.mapsTo(glyph, c));
                } else if (length == 2 && chars[from].isHighSurrogate() && chars[from + 1].isLowSurrogate()) {
                    mapped = font.mapsTo(glyph, QChar::surrogateToUcs4(chars[from], chars[from + 1]));
                }
            }
            if (!mapped) {
                closeRun(out, st);
                out.append("/Span<</ActualText<FEFF");
                for (qsizetype c = from; c < from + length; ++c)
                    appendHex(out, chars[c].unicode(), 4);
                out.append(">>>BDC\n");
                inSpan = true;
            }
        }
        const quint32 glyph = glyphs[i];
        // This also marks the glyph as used, and only marked glyphs are kept when a TrueType font
        // is embedded.
        const double width = font.use(glyph);
        int resource;
        quint32 code;
        if (font.trueType) {
            resource = font.resources.front();
            code = glyph;
        } else {
            if (font.code.size() <= glyph)
                font.code.resize(glyph + 1, 0);
            // Codes are stored plus one so that 0 can mean none yet. At each multiple of 256 a new
            // resource starts with the sizing blank as its code 0, leaving 255 for real glyphs.
            // The first glyph gets n = 1, byte 1 of the first resource; the 256th gets n = 257,
            // byte 1 of the second.
            if (!font.code[glyph]) {
                if (font.glyphOfCode.size() % 256 == 0) {
                    font.resources.push_back(int(resources_.size()));
                    resources_.push_back({newObject()});
                    font.glyphOfCode.push_back(kSizingBlank);
                }
                const int n = int(font.glyphOfCode.size());
                font.glyphOfCode.push_back(glyph);
                font.code[glyph] = n + 1;
            }
            resource = font.resources[std::size_t((font.code[glyph] - 1) / 256)];
            code = quint32((font.code[glyph] - 1) % 256);
        }
        const QPointF& p = positions[i];
        // One TJ array serves one font, size and baseline. Baselines less than 0.005 apart, half
        // the smallest step appendNum writes, count as the same.
        if (!(st.inArray && resource == st.resource && size == st.size && std::abs(p.y() - st.y) < 0.005)) {
            closeRun(out, st);
            if (resource != st.resource || size != st.size) {
                out.append("/F");
                appendInt(out, resource);
                out.append(' ');
                appendNum(out, size);
                out.append(" Tf\n");
                st.resource = resource;
                st.size = size;
            }
            // The page matrix turns y downwards, which would draw the glyphs upside down; the -1
            // here turns them upright again.
            out.append("1 0 0 -1 ");
            appendNum(out, p.x());
            out.append(' ');
            appendNum(out, p.y());
            out.append(" Tm[");
            st.inArray = true;
            st.pen = p.x();
            st.y = p.y();
        } else {
            // Differences below a few thousandths of the size come from widths rounded in the file;
            // the pen is followed exactly, so they never add up. Below 1.5 thousandths either way the
            // adjustment rounds to at most one, left out.
            const double thousandths = (st.pen - p.x()) * 1000 / size;
            if (std::abs(thousandths) >= 1.5) {
                // A positive number in TJ moves the pen back, a negative one forward. At size 10
                // with the pen at 100 and the glyph wanted at 102.304, the difference is -230.4;
                // -230 is written and the pen goes to 102.3, so the remaining 0.004 counts towards
                // the next glyph.
                const long long adjust = std::llround(thousandths);
                if (st.inString)
                    out.append('>');
                st.inString = false;
                appendInt(out, adjust);
                st.pen -= double(adjust) * size / 1000;
            }
        }
        if (!st.inString)
            out.append('<');
        st.inString = true;
        // TrueType text is read as two-byte codes, the Identity-H encoding named in writeTrueType;
        // procedure fonts take one byte a glyph.
        appendHex(out, code, font.trueType ? 4 : 2);
        st.pen += width * size;
    }
    if (inSpan) {
        closeRun(out, st);
        out.append("EMC\n");
    }
}

// Completes the current page and starts its compression, leaving empty buffers for the next. The
// page object is only prepared here; writePendingPage writes it at the next page end or in finish.
void PdfWriter::endPage()
{
    closeRun(text_, textState_);
    QByteArray content = pageHeader_;
    // Clipped text lies lowest, then the lines, then the other text, whatever order they were
    // drawn in.
    content.append(clipped_);
    content.append(lines_);
    if (!text_.isEmpty()) {
        content.append("BT\n");
        content.append(text_);
        content.append("ET\n");
    }
    content.append("Q\n");
    clipped_.clear();
    lines_.clear();
    text_.clear();
    lineWidth_ = -1;
    textState_ = TextState();

    PendingPage next;
    next.contentId = newObject();
    next.pageId = newObject();
    next.page = "<</Type /Page /Parent " + QByteArray::number(pagesId_) + " 0 R /MediaBox [0 0 " + num(pageSize_.width()) + ' ' +
                num(pageSize_.height()) + "] /Resources <</ProcSet [/PDF /Text] /Font <<";
    // Each page lists every font resource known so far, its own among them since its text is
    // already laid out. The font objects behind these numbers are written later, by finish.
    for (std::size_t r = 0; r < resources_.size(); ++r)
        next.page += "/F" + QByteArray::number(qsizetype(r)) + ' ' + QByteArray::number(resources_[r].objectId) + " 0 R ";
    next.page += ">>>> /Contents " + QByteArray::number(next.contentId) + " 0 R>>\nendobj\n";
    // The page before must be taken from the deflater before it is given this one.
    writePendingPage();
    if (!deflater_)
        deflater_ = std::make_unique<Deflater>();
    deflater_->start(std::move(content), kPageLevel);
    pending_ = std::move(next);
}

void PdfWriter::writePendingPage()
{
    if (!pending_)
        return;
    // pending_ is emptied before take(), which may throw, so a page that failed to compress is not
    // waited for again.
    const PendingPage page = std::move(*pending_);
    pending_.reset();
    writeStreamObject(page.contentId, {}, deflater_->take(), true);
    beginObject(page.pageId);
    write(page.page);
    // Pages are written in the order they were drawn, and this list becomes the page tree's Kids.
    pageIds_.push_back(page.pageId);
}

void PdfWriter::newPage()
{
    // The first page needs no call: newPage closes the page in hand and finish closes the last, so
    // n calls make n + 1 pages.
    endPage();
}

// Builds the map from codes back to characters. A negative chunk means a TrueType font with glyph
// numbers as codes; otherwise the chunk is one block of 256 procedure codes, numbered from 0
// within it. Glyphs without a character are left out, as their text stands in spans.
QByteArray PdfWriter::toUnicode(const Font& font, int chunk) const
{
    std::vector<std::pair<quint32, char32_t>> entries;
    if (chunk < 0) {
        for (std::size_t g = 0; g < font.used.size(); ++g) {
            if (font.used[g] && font.chars[g])
                entries.emplace_back(quint32(g), font.chars[g]);
        }
    } else {
        const std::size_t first = std::size_t(chunk) * 256;
        for (std::size_t k = first; k < std::min(font.glyphOfCode.size(), first + 256); ++k) {
            const quint32 g = font.glyphOfCode[k];
            if (g != kSizingBlank && font.chars[g])
                entries.emplace_back(quint32(k - first), font.chars[g]);
        }
    }
    const int digits = chunk < 0 ? 4 : 2;
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
    cmap += chunk < 0 ? "<0000> <FFFF>\n" : "<00> <FF>\n";
    cmap += "endcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 are written as blocks of 100, 100 and
    // 50.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        appendInt(cmap, qint64(n));
        cmap += " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            cmap += '<';
            appendHex(cmap, entries[k].first, digits);
            cmap += "> <";
            appendUtf16Hex(cmap, entries[k].second);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// A tag that marks the embedded font as a subset, different for different subsets.
static QByteArray subsetTag(const std::vector<uint8_t>& used)
{
    // Mixes the used glyph numbers in the manner of FNV-1a, so the same set gives the same tag,
    // then takes six letters from the hash as base-26 digits, lowest first.
    quint32 h = 2166136261u;
    for (std::size_t g = 0; g < used.size(); ++g) {
        if (used[g])
            h = (h ^ quint32(g)) * 16777619u;
    }
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag.append(char('A' + h % 26));
        h /= 26;
    }
    return tag + '+';
}

// Embeds a reduced font in which each glyph keeps its number: those not needed become empty
// instead of being removed. Codes already written in the pages, composite references and the
// identity glyph map therefore stay valid.
void PdfWriter::writeTrueType(Font& font)
{
    const QRawFont& face = font.face;
    QByteArray head = font.head;
    const QByteArray maxp = face.fontTable("maxp");
    const QByteArray loca = face.fontTable("loca");
    const QByteArray glyf = face.fontTable("glyf");
    const int numGlyphs = u16(maxp, 4);
    const bool longLoca = s16(head, 50) != 0;
    // Finds a glyph's bytes in glyf. Short loca entries hold half the offset: 10 and 25 mean bytes
    // 20 to 50. An unknown glyph gives an empty range, and ends beyond the table are cut, so the
    // copying below stays inside glyf.
    auto range = [&](int g, quint32& from, quint32& to) {
        if (g < 0 || g >= numGlyphs) {
            from = to = 0;
            return;
        }
        from = longLoca ? u32(loca, 4 * g) : quint32(u16(loca, 2 * g)) * 2;
        to = longLoca ? u32(loca, 4 * g + 4) : quint32(u16(loca, 2 * g + 2)) * 2;
        to = std::min<quint32>(to, quint32(glyf.size()));
        from = std::min(from, to);
    };

    // The glyphs printed and the parts composite ones are built from.
    std::vector<uint8_t> keep(std::size_t(std::max(numGlyphs, 1)), 0);
    // Glyph 0, the missing-character glyph, is kept even if it was not printed.
    std::vector<int> todo{0};
    for (std::size_t g = 0; g < font.used.size(); ++g) {
        if (font.used[g])
            todo.push_back(int(g));
    }
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        if (g < 0 || g >= numGlyphs || keep[std::size_t(g)])
            continue;
        keep[std::size_t(g)] = 1;
        quint32 from, to;
        range(g, from, to);
        // A negative contour count marks a composite glyph, whose parts follow the 10-byte header.
        // Simple and empty glyphs have no parts to follow; keep stops a part shared or referring
        // back from being visited twice.
        if (to - from < 10 || s16(glyf, from) >= 0)
            continue;
        qsizetype at = from + 10;
        for (;;) {
            // Each part has flags, a glyph number, two offsets (words if 0x0001 is set, else
            // bytes) and perhaps a scale of 2, 4 or 8 bytes. Flags 0x0023 thus take 8 bytes, and
            // 0x0020 says another part follows. Past the end of the table the flags read as 0,
            // which also ends the loop.
            const quint16 flags = u16(glyf, at);
            todo.push_back(u16(glyf, at + 2));
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020) || at >= qsizetype(to))
                break;
        }
    }

    QByteArray newGlyf;
    QByteArray newLoca;
    newLoca.reserve(4 * (numGlyphs + 1));
    for (int g = 0; g < numGlyphs; ++g) {
        // The offset is written for dropped glyphs too: theirs equals the next glyph's, which is
        // how loca states an empty outline.
        put32(newLoca, quint32(newGlyf.size()));
        if (!keep[std::size_t(g)])
            continue;
        quint32 from, to;
        range(g, from, to);
        newGlyf.append(glyf.constData() + from, to - from);
        newGlyf.append(QByteArray((4 - newGlyf.size() % 4) % 4, '\0'));
    }
    // One entry more than there are glyphs, so the last glyph has an end as well.
    put32(newLoca, quint32(newGlyf.size()));
    if (head.size() >= 54) {
        head[50] = 0;
        head[51] = 1;  // long offsets
        // sfnt() computes the checksum adjustment and needs this field to be zero while it sums.
        for (int k = 8; k < 12; ++k)
            head[k] = 0;
    }
    // The metrics of glyphs left out are zeroed too: the widths the file states are in the font's W array,
    // and runs of zeros cost almost nothing once compressed.
    QByteArray hmtx = font.hmtx;
    for (int g = 0; g < numGlyphs; ++g) {
        if (keep[std::size_t(g)])
            continue;
        // After the full 4-byte entries, hmtx holds only a 2-byte side bearing a glyph. With
        // metrics = 3, glyph 5 lies at 12 + 4 = 16.
        const qsizetype at = g < font.metrics ? 4 * qsizetype(g) : 4 * qsizetype(font.metrics) + 2 * qsizetype(g - font.metrics);
        const int bytes = g < font.metrics ? 4 : 2;
        if (at + bytes <= hmtx.size())
            std::fill(hmtx.begin() + at, hmtx.begin() + at + bytes, '\0');
    }
    std::map<QByteArray, QByteArray> tables{{"head", head}, {"hhea", font.hhea}, {"maxp", maxp}, {"hmtx", hmtx},
                                            {"loca", newLoca}, {"glyf", newGlyf}};
    // The instructions inside kept glyphs rely on these hinting tables, which go along unchanged
    // if the face has them.
    for (const char* tag : {"cvt ", "fpgm", "prep"}) {
        const QByteArray table = face.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace(tag, table);
    }

    const Resource& resource = resources_[std::size_t(font.resources.front())];
    const int cidId = newObject(), descriptorId = newObject(), fileId = newObject(), mapId = newObject();
    const QByteArray name = subsetTag(font.used) + font.name;
    const double k = 1000.0 / font.unitsPerEm;
    beginObject(resource.objectId);
    write("<</Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cidId) +
          " 0 R] /ToUnicode " + QByteArray::number(mapId) + " 0 R>>\nendobj\n");

    QByteArray widths;
    // Each unbroken run of used glyphs becomes its first number and a list of widths: glyphs 5, 6
    // and 9 might give 5 [500 600 ] 9 [400 ]. These must be the widths appendText moved its pen
    // by.
    for (std::size_t g = 0; g < font.used.size();) {
        if (!font.used[g]) {
            ++g;
            continue;
        }
        appendInt(widths, qint64(g));
        widths += " [";
        for (; g < font.used.size() && font.used[g]; ++g) {
            appendInt(widths, std::llround(font.width(quint32(g)) * 1000));
            widths += ' ';
        }
        widths += "] ";
    }
    beginObject(cidId);
    write("<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
          " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor " + QByteArray::number(descriptorId) +
          " 0 R /DW " + QByteArray::number(std::llround(font.advance(0) * k)) + " /W [" + widths + "] /CIDToGIDMap /Identity>>\nendobj\n");
    beginObject(descriptorId);
    // Descriptor measures are in thousandths of an em, so values from head and hhea are scaled by
    // k: 1638 of 2048 units becomes 799.8.
    write("<</Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" + num(s16(head, 36) * k) + ' ' + num(s16(head, 38) * k) +
          ' ' + num(s16(head, 40) * k) + ' ' + num(s16(head, 42) * k) + "] /ItalicAngle 0 /Ascent " + num(s16(font.hhea, 4) * k) +
          " /Descent " + num(s16(font.hhea, 6) * k) + " /CapHeight " + num(s16(font.hhea, 4) * k) + " /StemV 80 /FontFile2 " +
          QByteArray::number(fileId) + " 0 R>>\nendobj\n");
    const QByteArray data = sfnt(std::move(tables));
    writeStream(fileId, " /Length1 " + QByteArray::number(data.size()), data, true, kFontLevel);
    writeStream(mapId, {}, toUnicode(font, -1), true, kFontLevel);
}

// Outlines other than TrueType's (CFF among them) are drawn by glyph procedures, 256 to a font.
void PdfWriter::writeGlyphProcedures(Font& font)
{
    QRawFont face = font.face;
    face.setPixelSize(font.unitsPerEm);  // outlines in font units
    const QByteArray matrix = QByteArray::number(1.0 / font.unitsPerEm, 'g', 12);
    for (std::size_t chunk = 0; chunk < font.resources.size(); ++chunk) {
        const Resource& resource = resources_[std::size_t(font.resources[chunk])];
        const std::size_t first = chunk * 256;
        const std::size_t last = std::min(font.glyphOfCode.size(), first + 256);
        QByteArray procs, differences, widths;
        QRectF box;
        std::vector<std::pair<int, QByteArray>> bodies;
        for (std::size_t k = first; k < last; ++k) {
            const quint32 glyph = font.glyphOfCode[k];
            // d0 states a width only, and the body draws nothing. The blank also stays out of box,
            // so it does not widen the font's bounds.
            if (glyph == kSizingBlank) {
                const int half = font.unitsPerEm / 2;
                QByteArray body;
                appendInt(body, half);
                body += " 0 d0\n";
                const int id = newObject();
                bodies.emplace_back(id, body);
                procs += "/g" + QByteArray::number(qsizetype(k - first)) + ' ' + QByteArray::number(id) + " 0 R ";
                differences += "/g" + QByteArray::number(qsizetype(k - first));
                appendInt(widths, half);
                widths += ' ';
                continue;
            }
            const QPainterPath path = face.pathForGlyph(glyph);
            const QRectF bounds = path.boundingRect();
            box = box.united(bounds);
            QByteArray body;
            // d1 takes the advance and the glyph's bounds, and leaves the colour to the text that
            // uses it. Qt's y runs down and the font's up, so bottom and top change sign and
            // place: top -700 and bottom 20 become -20 and 700.
            appendInt(body, font.advance(glyph));
            body += " 0 ";
            appendNum(body, bounds.left());
            body += ' ';
            appendNum(body, -bounds.bottom());
            body += ' ';
            appendNum(body, bounds.right());
            body += ' ';
            appendNum(body, -bounds.top());
            body += " d1\n";
            for (int e = 0; e < path.elementCount(); ++e) {
                const QPainterPath::Element el = path.elementAt(e);
                // Qt stores a curve as three elements, the control points and the end, which
                // together make one c operator. e skips two here and the loop's step passes the
                // third.
                if (el.type == QPainterPath::CurveToElement && e + 2 < path.elementCount()) {
                    for (int j = 0; j < 3; ++j) {
                        const QPainterPath::Element c = path.elementAt(e + j);
                        appendNum(body, c.x);
                        body += ' ';
                        appendNum(body, -c.y);
                        body += ' ';
                    }
                    body += "c\n";
                    e += 2;
                    continue;
                }
                appendNum(body, el.x);
                body += ' ';
                appendNum(body, -el.y);
                body += el.type == QPainterPath::MoveToElement ? " m\n" : " l\n";
            }
            body += "f\n";
            const int id = newObject();
            bodies.emplace_back(id, body);
            procs += "/g" + QByteArray::number(qsizetype(k - first)) + ' ' + QByteArray::number(id) + " 0 R ";
            differences += "/g" + QByteArray::number(qsizetype(k - first));
            appendInt(widths, font.advance(glyph));
            widths += ' ';
        }
        const int mapId = newObject();
        beginObject(resource.objectId);
        // Codes count from 0 in every chunk, and Differences names them in order. With 300 codes,
        // the second chunk holds 256 to 299 and its LastChar is 43.
        write("<</Type /Font /Subtype /Type3 /FontBBox [" + num(box.left()) + ' ' + num(-box.bottom()) + ' ' + num(box.right()) + ' ' +
              num(-box.top()) + "] /FontMatrix [" + matrix + " 0 0 " + matrix + " 0 0] /CharProcs <<" + procs +
              ">> /Encoding <</Type /Encoding /Differences [0 " + differences + "]>> /FirstChar 0 /LastChar " +
              QByteArray::number(qsizetype(last - first - 1)) + " /Widths [" + widths + "] /Resources <<>> /ToUnicode " +
              QByteArray::number(mapId) + " 0 R>>\nendobj\n");
        // The glyph procedures are objects of their own and cannot be written inside the font
        // dictionary, so they wait in bodies under numbers already reserved.
        for (const auto& [id, body] : bodies)
            writeStream(id, {}, body, true, kFontLevel);
        writeStream(mapId, {}, toUnicode(font, int(chunk)), true, kFontLevel);
    }
}

void PdfWriter::writeFont(Font& font)
{
    if (font.trueType)
        writeTrueType(font);
    else if (!font.resources.empty())
        writeGlyphProcedures(font);
}

// The order matters: the last page must be closed and written before the fonts, which need all
// used glyphs, and the page tree needs the complete list of pages. The table comes last because
// every object's offset must be known.
void PdfWriter::finish()
{
    endPage();
    writePendingPage();
    for (const auto& font : fonts_)
        writeFont(*font);
    QByteArray kids;
    for (const int id : pageIds_)
        kids += QByteArray::number(id) + " 0 R ";
    beginObject(pagesId_);
    write("<</Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pageIds_.size())) + ">>\nendobj\n");
    beginObject(1);
    write("<</Type /Catalog /Pages " + QByteArray::number(pagesId_) + " 0 R>>\nendobj\n");
    const int infoId = newObject();
    beginObject(infoId);
    write("<</Producer (Qt " QT_VERSION_STR ")>>\nendobj\n");

    // No object may be reserved after this point: the table's size, its entries and the trailer
    // all rest on nextId_.
    offsets_.resize(std::size_t(nextId_), 0);
    const qint64 xref = written_;
    QByteArray table = "xref\n0 " + QByteArray::number(nextId_) + "\n0000000000 65535 f \n";
    for (int id = 1; id < nextId_; ++id) {
        char entry[21];
        // Each entry must be exactly 20 bytes, since readers find entry n by multiplication. An
        // offset of 1234 is written as 0000001234; the 21st byte of the buffer is for the
        // terminating zero, which is not copied.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets_[std::size_t(id)]));
        table.append(entry, 20);
    }
    table += "trailer\n<</Size " + QByteArray::number(nextId_) + " /Root 1 0 R /Info " + QByteArray::number(infoId) + " 0 R>>\nstartxref\n" +
             QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    // Reached only when every write before it has returned without an exception.
    file_->commit();
}
