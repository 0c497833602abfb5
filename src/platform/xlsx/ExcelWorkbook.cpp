/*
 * Streams worksheets into a new .xlsx file or into a copy of an existing one. Cells collect in the
 * open rows of the current sheet; writing a later row turns the earlier ones into XML, which a
 * worker thread deflates in chunks. Saving closes the last sheet, stores the finished parts and
 * the formats in a temporary file and renames it over the target. Rows must therefore come in
 * ascending order, column widths before the first row goes out, and adding a sheet closes the one
 * before it.
 */
#include "platform/xlsx/ExcelWorkbook.h"

#include "platform/AppError.h"
#include "platform/SafeFile.h"
#include "platform/xlsx/xlsx_parts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <thread>

namespace xlsx {

// Converts UTF-16 to UTF-8 and escapes in one pass, appending to out so that a cell needs no
// string of its own. In the switch, continue means the character is already written, while break
// leads to the plain byte copy after it.
void AppendXml(std::string& out, QStringView text, bool inAttribute)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case u'&': out += "&amp;"; continue;
            case u'<': out += "&lt;"; continue;
            case u'>': out += "&gt;"; continue;
            case u'"':
                if (inAttribute) {
                    out += "&quot;";
                    continue;
                }
                break;
            // An XML parser turns a bare carriage return into a line feed; a character reference
            // survives.
            case u'\r': out += "&#13;"; continue;
            case u'\t':
            case u'\n':
                // Tabs and line feeds in an attribute are read back as spaces unless written as
                // references. Element text keeps them.
                if (inAttribute) {
                    out += c == u'\t' ? "&#9;" : "&#10;";
                    continue;
                }
                break;
            default:
                // XML 1.0 forbids the other control codes even as references, so they take the
                // spreadsheet form: U+0001 becomes _x0001_, whose seven characters and the final
                // NUL fill escape exactly.
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(c));
                    out += escape;
                    continue;
                }
            }
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            // ++i consumes the low half of the pair too. U+1F600 comes out as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[++i]);
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // A lone surrogate or a non-character cannot appear in XML.
            const char32_t u = QChar::isSurrogate(c) || c >= 0xFFFE ? 0xFFFD : c;
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

std::string XmlText(QStringView text, bool inAttribute)
{
    std::string out;
    AppendXml(out, text, inAttribute);
    return out;
}

namespace {

// Codes with a fixed id in the file format need no numFmt entry of their own; -1 tells the caller
// to define one. The match is exact, so "0.000" counts as custom.
int builtInNumberFormat(const QString& code)
{
    static const std::map<QString, int> builtIn = {
        {QString(), 0}, {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1}, {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3}, {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("@"), 49}};
    const auto it = builtIn.find(code);
    return it == builtIn.end() ? -1 : it->second;
}

// Null for a value outside the list makes BuildStyleAdditions leave the attribute out;
// verticalName works the same way.
const char* horizontalName(int h)
{
    switch (h) {
    case ExcelWorkbook::HAlignGeneral: return "general";
    case ExcelWorkbook::HAlignLeft: return "left";
    case ExcelWorkbook::HAlignCenter: return "center";
    case ExcelWorkbook::HAlignRight: return "right";
    default: return nullptr;
    }
}

const char* verticalName(int v)
{
    switch (v) {
    case ExcelWorkbook::VAlignTop: return "top";
    case ExcelWorkbook::VAlignCenter: return "center";
    case ExcelWorkbook::VAlignBottom: return "bottom";
    case ExcelWorkbook::VAlignJustify: return "justify";
    case ExcelWorkbook::VAlignDistributed: return "distributed";
    default: return nullptr;
    }
}

// to_chars gives the shortest text that reads back as the same double, with a point whatever the
// locale.
std::string number(double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

} // namespace

// Works in two passes: the first gives each distinct custom number format and font size an id, the
// second writes one xf per format from them. The xfs keep the order of formats, because
// Impl::style finds an xf by adding the FormatId to a base. Ids start at the values in bases, so
// they follow what the stylesheet already holds.
StyleAdditions BuildStyleAdditions(const std::vector<ExcelWorkbook::CellFormat>& formats, const StyleBases& bases)
{
    StyleAdditions add;
    const std::string& p = bases.prefix;
    std::map<QString, int> numFmtIds;
    std::map<double, int> fontIds;
    bool needsBorder = false;
    for (const ExcelWorkbook::CellFormat& f : formats) {
        // Equal codes share one entry: with firstNumFmtId at 200, the codes "0.000", "0.0" and
        // "0.000" take only ids 200 and 201.
        if (builtInNumberFormat(f.numberFormat) < 0 && !numFmtIds.count(f.numberFormat)) {
            const int id = bases.firstNumFmtId + add.numFmtCount++;
            numFmtIds[f.numberFormat] = id;
            add.numFmts += "<" + p + "numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + XmlText(f.numberFormat, true) + "\"/>";
        }
        if (f.fontSize > 0 && !fontIds.count(f.fontSize)) {
            fontIds[f.fontSize] = bases.fontBase + add.fontCount++;
            add.fonts += "<" + p + "font><" + p + "sz val=\"" + number(f.fontSize) + "\"/><" + p + "name val=\"宋体\"/><" + p +
                         "family val=\"3\"/><" + p + "charset val=\"134\"/></" + p + "font>";
        }
        needsBorder = needsBorder || f.borders;
    }
    // One thin border serves all bordered formats, so at most one is added and borderBase is its
    // index.
    if (needsBorder) {
        add.borderCount = 1;
        add.borders = "<" + p + "border>";
        for (const char* edge : {"left", "right", "top", "bottom"})
            add.borders += "<" + p + edge + " style=\"thin\"><" + p + "color auto=\"1\"/></" + p + edge + ">";
        add.borders += "<" + p + "diagonal/></" + p + "border>";
    }
    for (const ExcelWorkbook::CellFormat& f : formats) {
        const int builtIn = builtInNumberFormat(f.numberFormat);
        // The lookup finds an entry, since the first pass stored each code that is not built in.
        const int numFmt = builtIn >= 0 ? builtIn : numFmtIds[f.numberFormat];
        const int font = f.fontSize > 0 ? fontIds[f.fontSize] : 0;
        const int border = f.borders ? bases.borderBase : 0;
        const char* h = horizontalName(f.horizontal);
        const char* v = verticalName(f.vertical);
        std::string& x = add.xfs;
        x += "<" + p + "xf numFmtId=\"" + std::to_string(numFmt) + "\" fontId=\"" + std::to_string(font) + "\" fillId=\"0\" borderId=\"" +
             std::to_string(border) + "\" xfId=\"0\"";
        if (numFmt)
            x += " applyNumberFormat=\"1\"";
        if (font)
            x += " applyFont=\"1\"";
        if (border)
            x += " applyBorder=\"1\"";
        // Alignment is a child element, so the xf needs a closing tag in this branch; otherwise it
        // closes itself.
        if (h || v || f.wrap) {
            x += " applyAlignment=\"1\"><" + p + "alignment";
            if (h)
                x += std::string(" horizontal=\"") + h + "\"";
            if (v)
                x += std::string(" vertical=\"") + v + "\"";
            if (f.wrap)
                x += " wrapText=\"1\"";
            x += "/></" + p + "xf>";
        } else {
            x += "/>";
        }
        ++add.xfCount;
    }
    return add;
}

// Each of the font, border and xf lists opens with a default at index 0, so its count is one
// higher than what add holds and the additions start at 1. The tags have no prefix, so add must
// have been built with an empty one and with font and border bases of 1.
std::string NewStylesPart(const StyleAdditions& add)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"";
    xml += kMainNs;
    xml += "\">";
    // The schema does not allow an empty numFmts element.
    if (add.numFmtCount)
        xml += "<numFmts count=\"" + std::to_string(add.numFmtCount) + "\">" + add.numFmts + "</numFmts>";
    xml += "<fonts count=\"" + std::to_string(add.fontCount + 1) +
           "\"><font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"3\"/><charset val=\"134\"/></font>" + add.fonts + "</fonts>";
    // Excel reserves the first two fills for none and gray125.
    xml += "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>";
    xml += "<borders count=\"" + std::to_string(add.borderCount + 1) + "\"><border><left/><right/><top/><bottom/><diagonal/></border>" +
           add.borders + "</borders>";
    xml += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    xml += "<cellXfs count=\"" + std::to_string(add.xfCount + 1) + "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" +
           add.xfs + "</cellXfs>";
    xml += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
    return xml;
}

QString ZipError(zip_t* archive)
{
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(archive)));
}

// Only a system error carries an errno, which WriteFailureReason gets along with libzip's text.
// Call it before zip_discard, which frees the error with the archive.
QString ZipWriteError(zip_t* archive)
{
    zip_error_t* e = zip_get_error(archive);
    if (zip_error_system_type(e) != ZIP_ET_SYS)
        return ZipError(archive);
    return WriteFailureReason(zip_error_code_system(e), QString::fromLocal8Bit(zip_error_strerror(e)));
}

namespace {

// On success the archive owns source; on failure ownership stays here, so it is freed before
// throwing. An entry of the same name is replaced.
zip_int64_t addOrReplace(zip_t* archive, const std::string& name, zip_source_t* source)
{
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw AppError(QStringLiteral("无法写入Excel工作簿的%1：%2").arg(QString::fromStdString(name), ZipError(archive)));
    }
    return index;
}

// Hands libzip a part that is already deflated, so it is copied as it is.
struct Deflated {
    // Borrowed: the part must outlive zip_close, which is when libzip reads it.
    const DeflatedPart* part;
    zip_uint64_t at = 0;
    zip_error_t error;
};

// Callback that libzip drives one command at a time. Once the source exists it owns the Deflated,
// which is deleted under ZIP_SOURCE_FREE.
zip_int64_t deflatedSource(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* d = static_cast<Deflated*>(user);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Rewinds, so the data can be read again from the start.
        d->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // At the end n is 0, which libzip takes as the end of the data.
        const zip_uint64_t n = std::min<zip_uint64_t>(length, d->part->data.size() - d->at);
        std::memcpy(data, d->part->data.data() + d->at, n);
        d->at += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &d->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        // size and crc describe the XML before deflating, comp_size the bytes handed over. Naming
        // the method tells libzip the data is compressed already; otherwise it would be taken for
        // plain content.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        st->size = d->part->size;
        st->comp_size = d->part->data.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = d->part->crc;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&d->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&d->error);
        delete d;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

// libzip neither copies nor frees these bytes and reads them only in zip_close, so store must live
// until then. A deque keeps its elements in place as it grows; a vector would move them, and the
// sources could point at freed memory.
void PutBuffer(zip_t* archive, const std::string& name, std::string bytes, std::deque<std::string>& store)
{
    store.push_back(std::move(bytes));
    zip_source_t* source = zip_source_buffer(archive, store.back().data(), store.back().size(), 0);
    if (!source)
        throw AppError(QStringLiteral("无法写入Excel工作簿：%1").arg(ZipError(archive)));
    const zip_int64_t index = addOrReplace(archive, name, source);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
}

// Adds a sheet that DeflateSink has compressed. Only a pointer to part is kept, so it must stay in
// place until the archive is closed or discarded.
void PutDeflated(zip_t* archive, const std::string& name, const DeflatedPart& part)
{
    auto* user = new Deflated{&part, 0, {}};
    zip_error_init(&user->error);
    zip_source_t* source = zip_source_function(archive, deflatedSource, user);
    // Without a source there is no ZIP_SOURCE_FREE call, so the state is released by hand. From
    // here on, freeing the source does it.
    if (!source) {
        zip_error_fini(&user->error);
        delete user;
        throw AppError(QStringLiteral("无法写入Excel工作簿：%1").arg(ZipError(archive)));
    }
    const zip_int64_t index = addOrReplace(archive, name, source);
    // Already deflated: the entry keeps the part's own method, so nothing is compressed twice.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFAULT, 0);
}

} // namespace xlsx

namespace {

// The sheet limits of the xlsx format. Positions count from 0 here, so the last valid row is
// 1048575 and the last column 16383 (XFD).
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
// Counted in UTF-16 units, as QString::size() counts them.
constexpr qsizetype kMaxCellText = 32767;
constexpr size_t kChunk = 256 * 1024;

// A part's XML deflated as it is written, at a low level: speed matters more than size here. The
// deflating runs on a thread of its own, so that it overlaps with making the XML.
class DeflateSink {
public:
    DeflateSink()
    {
        // Negative window bits give raw deflate without zlib's header and trailer, the form a zip
        // entry holds.
        if (deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw AppError(QStringLiteral("无法压缩Excel工作表。"));
        // The margin is for the row that carries the buffer past kChunk, as flushing happens only
        // between rows.
        buffer.reserve(kChunk + 4096);
        worker_ = std::thread([this] { work(); });
    }
    // Also runs when a sheet is abandoned midway. A running worker leaves only once the queue is
    // empty, so waiting chunks are still deflated before join returns. z_ is ended after that
    // because the worker uses it.
    ~DeflateSink()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
        deflateEnd(&z_);
    }
    DeflateSink(const DeflateSink&) = delete;
    DeflateSink& operator=(const DeflateSink&) = delete;

    std::string buffer;  // XML not yet handed to the worker

    void maybeFlush()
    {
        if (buffer.size() >= kChunk)
            handOver(false);
    }
    // Hands over the rest, waits until the worker has ended the stream and moves the result out.
    // It can be called only once, as the stream is then closed.
    xlsx::DeflatedPart finish()
    {
        handOver(true);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_ || failed_; });
        if (failed_)
            throw AppError(QStringLiteral("无法压缩Excel工作表。"));
        // The output is grown ahead of need; this cuts off the unused tail.
        out_.data.resize(used_);
        return std::move(out_);
    }

private:
    // At most a few chunks wait, so a slow deflate holds back the writer instead of piling up memory.
    void handOver(bool last)
    {
        std::unique_lock lock(mutex_);
        // Testing failed_ too keeps the writer from waiting for a worker that has already gone.
        changed_.wait(lock, [this] { return queue_.size() < 4 || failed_; });
        if (failed_)
            throw AppError(QStringLiteral("无法压缩Excel工作表。"));
        // Strings the worker is done with come back through spare_, so their capacity is used
        // again.
        std::string next;
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
        }
        next.clear();
        queue_.push_back(std::move(buffer));
        buffer = std::move(next);
        // Set under the same lock as the push, so the worker cannot take the last chunk without
        // knowing that it is the last.
        last_ = last;
        lock.unlock();
        changed_.notify_all();
    }

    // Out of memory here fails the export like a deflate error, instead of ending the program.
    void work()
    {
        // An exception leaving the thread function would end the process. failed_ instead wakes a
        // writer waiting in handOver or finish, which throws on its own thread.
        try {
            workUntilStopped();
        } catch (const std::bad_alloc&) {
            {
                const std::lock_guard lock(mutex_);
                failed_ = true;
            }
            changed_.notify_all();
        }
    }

    // Takes chunks in order and drops the lock while deflating, so the writer can queue more
    // meanwhile. z_, out_ and used_ are used without the lock; this holds because finish() touches
    // the output only after done_ is set.
    void workUntilStopped()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            std::string chunk = std::move(queue_.front());
            queue_.pop_front();
            // Only the last chunk may end the stream. With last_ set and two chunks queued, the
            // first still sees one behind it and gets Z_NO_FLUSH; the second gets Z_FINISH.
            const bool finishing = last_ && queue_.empty();
            lock.unlock();
            const bool ok = deflateChunk(chunk, finishing ? Z_FINISH : Z_NO_FLUSH);
            lock.lock();
            spare_.push_back(std::move(chunk));
            // Once a chunk has failed, a later success does not clear it.
            failed_ = failed_ || !ok;
            done_ = finishing && ok;
            lock.unlock();
            changed_.notify_all();
        }
    }

    bool deflateChunk(const std::string& chunk, int flush)
    {
        // Checksum and length are taken over the plain XML, as a zip entry records them.
        out_.crc = static_cast<std::uint32_t>(crc32(out_.crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
        out_.size += chunk.size();
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        z_.avail_in = static_cast<uInt>(chunk.size());
        int result = Z_OK;
        // With Z_NO_FLUSH it is enough that the input is taken, as zlib may hold output back for
        // the next chunk. With Z_FINISH the call repeats until the stream's end is reported, even
        // with no input left.
        do {
            // Keeps at least 128 KiB of room before each call. Doubling limits the copying: 256
            // KiB, then 512 KiB, then 1 MiB.
            if (out_.data.size() - used_ < kChunk / 2)
                out_.data.resize(std::max(out_.data.size() * 2, used_ + kChunk));
            z_.next_out = reinterpret_cast<Bytef*>(out_.data.data() + used_);
            z_.avail_out = static_cast<uInt>(out_.data.size() - used_);
            result = deflate(&z_, flush);
            used_ = out_.data.size() - z_.avail_out;
            if (result == Z_STREAM_ERROR)
                return false;
        } while (z_.avail_in > 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return true;
    }

    z_stream z_{};
    xlsx::DeflatedPart out_;
    size_t used_ = 0;
    // Guards queue_, spare_ and the four flags; buffer belongs to the writer alone.
    std::mutex mutex_;
    // Serves both directions: room or an outcome for the writer, work or a stop for the worker.
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::vector<std::string> spare_;
    bool last_ = false;
    bool stop_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::thread worker_;
};

// None marks a gap left by widening the row and is not written; Blank is a cell with a style but
// no content.
struct Cell {
    enum Kind : unsigned char { None, Text, Number, Blank };
    Kind kind = None;
    int style = 0;
    double value = 0;
    QString text;
};

struct PendingRow {
    int style = 0;
    std::vector<Cell> cells;
};

// One worksheet, streamed: the rows still open are kept until a later row is written.
class SheetWriter {
public:
    SheetWriter(const QString& name, bool selected) : name_(name), selected_(selected) {}

    const QString& name() const { return name_; }

    // Columns come before the rows in the XML, so widths are fixed once start() has run. That is
    // when the first row goes out, not when it is first written to: widths may still be set while
    // that row is open.
    void setColumnWidth(int col, double width)
    {
        if (started_)
            throw AppError(QStringLiteral("工作表的列宽须在写入各行之前设置。"));
        widths_[col] = width;
    }

    // Does not complete earlier rows, so a row further down can be styled ahead of its cells.
    void setRowStyle(int row, int style)
    {
        rowAt(row).style = style;
    }

    // Rows above row are complete and go out.
    void advanceTo(int row)
    {
        checkRow(row);
        // The map is ordered, so rows go out ascending. With rows 3, 5 and 7 open, advanceTo(5)
        // writes row 3 and keeps the others.
        while (!pending_.empty() && pending_.begin()->first < row) {
            writeRow(pending_.begin()->first, pending_.begin()->second);
            pending_.erase(pending_.begin());
        }
        next_ = row;
    }

    // Creates the row and its cells up to col as needed. The reference holds only until another
    // cell of the same row is asked for, since that may move the vector.
    Cell& cell(int row, int col)
    {
        if (col < 0 || col >= kMaxCols)
            throw AppError(QStringLiteral("写入Excel工作簿出错：超出了工作表的行列范围"));
        PendingRow& r = rowAt(row);
        if (static_cast<size_t>(col) >= r.cells.size()) {
            r.cells.resize(static_cast<size_t>(col) + 1);
            rowWidth_ = std::max(rowWidth_, r.cells.size());
        }
        return r.cells[static_cast<size_t>(col)];
    }

    // Kept aside, as the merge list follows the rows in the XML. The range is not checked here;
    // mergeRange has placed the cells by then, which checks it.
    void addMerge(int firstRow, int firstCol, int lastRow, int lastCol)
    {
        merges_ += "<mergeCell ref=\"" + reference(firstRow, firstCol) + ':' + reference(lastRow, lastCol) + "\"/>";
        ++mergeCount_;
    }

    xlsx::DeflatedPart finish()
    {
        // kMaxRows lies one past the last row, so this writes out all rows still open. start()
        // then gives a sheet without rows its header.
        advanceTo(kMaxRows);
        start();
        std::string& out = sink_.buffer;
        out += "</sheetData>";
        if (mergeCount_)
            out += "<mergeCells count=\"" + std::to_string(mergeCount_) + "\">" + merges_ + "</mergeCells>";
        out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
        return sink_.finish();
    }

private:
    void checkRow(int row) const
    {
        // kMaxRows itself passes, for finish(); rowAt turns it down as a place for cells.
        if (row < 0 || row > kMaxRows)
            throw AppError(QStringLiteral("写入Excel工作簿出错：超出了工作表的行列范围"));
        if (row < next_)
            throw AppError(QStringLiteral("写入Excel工作簿出错：第%1行已经写出，不能再改").arg(row + 1));
    }

    PendingRow& rowAt(int row)
    {
        checkRow(row);
        if (row >= kMaxRows)
            throw AppError(QStringLiteral("写入Excel工作簿出错：超出了工作表的行列范围"));
        // Shortcut for writing along the last open row without searching the map.
        if (!pending_.empty() && pending_.rbegin()->first == row)
            return pending_.rbegin()->second;
        const auto [it, added] = pending_.try_emplace(row);
        if (added)
            it->second.cells.reserve(rowWidth_);
        return it->second;
    }

    // Names are made once per sheet and kept for later rows. The reference is good until a later
    // call lengthens the list.
    const std::string& columnName(int col)
    {
        while (columnNames_.size() <= static_cast<size_t>(col))
            columnNames_.push_back(ExcelWorkbook::ColumnName(static_cast<int>(columnNames_.size())).toStdString());
        return columnNames_[static_cast<size_t>(col)];
    }

    // Takes positions counted from 0: row 4, column 3 gives D5.
    std::string reference(int row, int col)
    {
        return columnName(col) + std::to_string(row + 1);
    }

    void start()
    {
        if (started_)
            return;
        started_ = true;
        std::string& out = sink_.buffer;
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"";
        out += xlsx::kMainNs;
        out += "\" xmlns:r=\"";
        out += xlsx::kRelNs;
        out += "\"><sheetViews><sheetView ";
        if (selected_)
            out += "tabSelected=\"1\" ";
        out += "workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"13.5\"/>";
        if (!widths_.empty()) {
            out += "<cols>";
            // widths_ is ordered by column, as the cols list must be. A width of 0 or less hides
            // the column.
            for (const auto& [col, width] : widths_) {
                const std::string index = std::to_string(col + 1);
                out += "<col min=\"" + index + "\" max=\"" + index + "\" width=\"" + excelWidth(width) + "\" ";
                if (width <= 0)
                    out += "hidden=\"1\" ";
                out += "customWidth=\"1\"/>";
            }
            out += "</cols>";
        }
        out += "<sheetData>";
    }

    // Excel keeps a width in characters of the default font plus the cell's padding, in 1/256ths.
    static std::string excelWidth(double characters)
    {
        if (characters <= 0)
            return "0";
        // A digit counts as 7 pixels and the padding as 5. Ten characters make 75 pixels; 75 / 7 *
        // 256 is 2742.86, cut to 2742, and 2742 / 256 is 10.7109375. Below one character the
        // padding shrinks in proportion: 0.5 makes 6 pixels and 0.85546875.
        constexpr double digit = 7;
        constexpr double padding = 5;
        const double pixels = characters < 1 ? std::floor(characters * (digit + padding) + 0.5)
                                             : std::floor(characters * digit + 0.5) + padding;
        return number(std::floor(pixels / digit * 256) / 256);
    }

    static std::string number(double v)
    {
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    }

    void writeRow(int row, const PendingRow& r)
    {
        start();
        std::string& out = sink_.buffer;
        char rowText[16];
        const auto rowEnd = std::to_chars(rowText, rowText + sizeof rowText, row + 1).ptr;
        const std::string_view rowNumber(rowText, static_cast<size_t>(rowEnd - rowText));
        out += "<row r=\"";
        out += rowNumber;
        // Each piece first closes the quote left open by the one before it.
        if (r.style) {
            out += "\" s=\"";
            out += std::to_string(r.style);
            out += "\" customFormat=\"1";
        }
        out += "\">";
        char numberText[32];
        size_t expected = 0;  // a cell right after the previous one needs no reference
        for (size_t c = 0; c < r.cells.size(); ++c) {
            const Cell& cell = r.cells[c];
            if (cell.kind == Cell::None)
                continue;
            out += "<c";
            // With cells in A, B and D, the first two match expected and go without a reference; D
            // has index 3 where 2 is expected and gets one.
            if (c != expected) {
                out += " r=\"";
                out += columnName(static_cast<int>(c));
                out += rowNumber;
                out += '"';
            }
            expected = c + 1;
            if (cell.style) {
                out += " s=\"";
                out.append(numberText, std::to_chars(numberText, numberText + sizeof numberText, cell.style).ptr);
                out += '"';
            }
            switch (cell.kind) {
            case Cell::Number:
                out += "><v>";
                out.append(numberText, std::to_chars(numberText, numberText + sizeof numberText, cell.value).ptr);
                out += "</v></c>";
                break;
            case Cell::Text: {
                // front() and back() need a non-empty text, which writeString ensures by turning
                // an empty one into a blank. Without xml:space the outer spaces could be lost on
                // reading.
                const bool spaced = cell.text.front().isSpace() || cell.text.back().isSpace();
                out += spaced ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
                xlsx::AppendXml(out, cell.text);
                out += "</t></is></c>";
                break;
            }
            default:
                out += "/>";
            }
        }
        out += "</row>";
        // Flushing only here cuts the chunks between rows.
        sink_.maybeFlush();
    }

    QString name_;
    bool selected_ = false;
    bool started_ = false;
    int next_ = 0;  // rows above this one are written
    std::map<int, double> widths_;
    std::map<int, PendingRow> pending_;
    size_t rowWidth_ = 0;  // the widest row so far: room kept for the next
    std::vector<std::string> columnNames_;
    std::string merges_;
    int mergeCount_ = 0;
    DeflateSink sink_;
};

} // namespace

// State of one workbook. sheets and finished run in step: finished lacks at most the last sheet,
// whose rows are still open.
struct ExcelWorkbook::Impl {
    QString path;
    // The file actually written, beside the target; empty once it has been renamed or removed.
    QString tempPath;
    // Null for a new workbook, which decides how save() builds the file.
    std::unique_ptr<xlsx::Package> existing;
    // A FormatId is an index into this list, so entries are only appended.
    std::vector<CellFormat> formats;
    std::vector<std::unique_ptr<SheetWriter>> sheets;
    std::vector<xlsx::SheetOutput> finished;
    bool saved = false;

    ~Impl() { discard(); }

    // The package was opened on the temporary file, so it is let go first. Clearing tempPath makes
    // a second call do nothing and tells save() that nothing is left to save.
    void discard()
    {
        existing.reset();
        if (!tempPath.isEmpty()) {
            QFile::remove(tempPath);
            tempPath.clear();
        }
    }

    SheetWriter& sheet() const
    {
        if (sheets.empty())
            throw AppError(QStringLiteral("工作簿还没有工作表。"));
        return *sheets.back();
    }

    // Turns a FormatId into an index in cellXfs. In a new workbook entry 0 is the default, so
    // format 2 becomes 3; in an existing one the added entries start at xfBase(). An unknown id
    // gives the default style 0 instead of an error.
    int style(FormatId id) const
    {
        if (id < 0 || static_cast<size_t>(id) >= formats.size())
            return 0;
        return (existing ? existing->xfBase() : 1) + id;
    }

    // Fills the temporary file with the target's content, so that edits touch only the copy until
    // the rename.
    void copyOriginal()
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), in.errorString()));
        try {
            SafeFile out(tempPath);
            QByteArray block(1 << 20, Qt::Uninitialized);
            qint64 n = 0;
            while ((n = in.read(block.data(), block.size())) > 0)
                out.write(block.constData(), n);
            // read() gives 0 at the end and a negative value on failure; a partial copy must not
            // be committed.
            if (n < 0)
                throw AppError(QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), in.errorString()));
            out.commit();
        } catch (const AppError& e) {
            throw AppError(QStringLiteral("无法保存Excel工作簿“%1”：%2").arg(QDir::toNativeSeparators(path), e.message()));
        }
    }

    // Does nothing when the last sheet is already finished, so addSheet() and save() can both call
    // it. The sheet stays in sheets, since its name is still needed to catch duplicates.
    void finishSheet()
    {
        if (sheets.empty() || finished.size() == sheets.size())
            return;
        finished.push_back({sheets.back()->name(), sheets.back()->finish()});
    }

    // Builds a whole package. Numbers tie the parts together: with two sheets, sheet1.xml and
    // sheet2.xml are rId1 and rId2 in both the workbook and its relationships, and the styles take
    // rId3.
    void writeNew()
    {
        int error = 0;
        // The temporary file already exists, so ZIP_TRUNCATE makes libzip start afresh instead of
        // reading it as an archive.
        zip_t* archive = zip_open(QFile::encodeName(tempPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const QString reason = QString::fromLocal8Bit(zip_error_strerror(&e));
            zip_error_fini(&e);
            throw AppError(QStringLiteral("无法创建Excel工作簿：%1").arg(reason));
        }
        // Declared outside the try block because zip_close still reads from it.
        std::deque<std::string> store;
        try {
            std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                                "<Override PartName=\"/xl/styles.xml\" ContentType=\"";
            types += xlsx::kStylesContent;
            types += "\"/>";
            std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"";
            workbook += xlsx::kMainNs;
            workbook += "\" xmlns:r=\"";
            workbook += xlsx::kRelNs;
            workbook += "\"><bookViews><workbookView/></bookViews><sheets>";
            std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
            for (size_t i = 0; i < finished.size(); ++i) {
                const std::string n = std::to_string(i + 1);
                types += "<Override PartName=\"/xl/worksheets/sheet" + n + ".xml\" ContentType=\"" + xlsx::kWorksheetContent + "\"/>";
                workbook += "<sheet name=\"" + xlsx::XmlText(finished[i].name, true) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
                rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + xlsx::kWorksheetType + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
            }
            types += "</Types>";
            workbook += "</sheets></workbook>";
            rels += "<Relationship Id=\"rId" + std::to_string(finished.size() + 1) + "\" Type=\"" + xlsx::kStylesType +
                    "\" Target=\"styles.xml\"/></Relationships>";

            // Entries are only registered here; their bytes are read and written in zip_close.
            xlsx::PutBuffer(archive, "[Content_Types].xml", std::move(types), store);
            xlsx::PutBuffer(archive, "_rels/.rels",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                            "Target=\"xl/workbook.xml\"/></Relationships>",
                            store);
            xlsx::PutBuffer(archive, "xl/workbook.xml", std::move(workbook), store);
            xlsx::PutBuffer(archive, "xl/_rels/workbook.xml.rels", std::move(rels), store);
            xlsx::PutBuffer(archive, "xl/styles.xml", newStyles(), store);
            for (size_t i = 0; i < finished.size(); ++i)
                xlsx::PutDeflated(archive, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", finished[i].part);
        } catch (...) {
            zip_discard(archive);
            throw;
        }
        // A failed zip_close leaves the archive open, so the reason is read first and the archive
        // then discarded.
        if (zip_close(archive) != 0) {
            const QString reason = xlsx::ZipWriteError(archive);
            zip_discard(archive);
            throw AppError(QStringLiteral("无法保存Excel工作簿：%1").arg(reason));
        }
    }

    std::string newStyles() const
    {
        return xlsx::NewStylesPart(xlsx::BuildStyleAdditions(formats, xlsx::StyleBases{}));
    }
};

// If a step below throws once tempPath is set, d_ is already built and its destructor removes the
// temporary file.
ExcelWorkbook::ExcelWorkbook(const QString& path) : d_(std::make_unique<Impl>())
{
    d_->path = QFileInfo(path).absoluteFilePath();
    const QFileInfo target(d_->path);
    if (target.isDir())
        throw AppError(QStringLiteral("“%1”是一个文件夹。").arg(QDir::toNativeSeparators(d_->path)));
    // Placed in the target's own folder, since rename() works only within one file system.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".XXXXXX"));
    // The file must outlive temp; Impl takes over removing it.
    temp.setAutoRemove(false);
    if (!temp.open())
        throw AppError(QStringLiteral("无法在文件夹“%1”中写入文件：%2").arg(QDir::toNativeSeparators(target.absolutePath()), temp.errorString()));
    d_->tempPath = temp.fileName();
    temp.close();
    if (target.exists()) {
        d_->copyOriginal();
        d_->existing = std::make_unique<xlsx::Package>(d_->tempPath, d_->path);
    }
}

ExcelWorkbook::~ExcelWorkbook() = default;

bool ExcelWorkbook::editsExisting() const
{
    return d_->existing != nullptr;
}

// Equal formats share an id, so asking for the same one again adds no style.
ExcelWorkbook::FormatId ExcelWorkbook::addFormat(const CellFormat& format)
{
    for (size_t i = 0; i < d_->formats.size(); ++i)
        if (d_->formats[i] == format)
            return static_cast<FormatId>(i);
    d_->formats.push_back(format);
    return static_cast<FormatId>(d_->formats.size() - 1);
}

// An empty result means the name is acceptable. Only the name itself is judged; addSheet() looks
// for duplicates.
QString ExcelWorkbook::SheetNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("工作表名称不能为空");
    if (name.size() > 31)
        return QStringLiteral("工作表名称不能超过31个字符");
    for (const QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return QStringLiteral("工作表名称不能含有 [ ] : * ? / \\ 这些字符");
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("工作表名称不能以单引号开头或结尾");
    return {};
}

// The name is checked in full before the current sheet is finished, so a refused name leaves that
// sheet open for writing.
void ExcelWorkbook::addSheet(const QString& name)
{
    const QString problem = SheetNameProblem(name);
    if (!problem.isEmpty())
        throw AppError(problem + QStringLiteral("：") + name);
    for (const auto& s : d_->sheets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            throw AppError(QStringLiteral("工作表名称重复：") + name);
    if (d_->existing)
        d_->existing->checkSheetName(name);
    d_->finishSheet();
    // Only the first sheet of a new workbook is marked selected; several selected sheets would be
    // grouped in Excel.
    d_->sheets.push_back(std::make_unique<SheetWriter>(name, !d_->existing && d_->sheets.empty()));
}

// Writing to a row completes the open rows above it. A cell of the current row can be written
// again, and the later content counts.
void ExcelWorkbook::writeString(int row, int col, const QString& text, FormatId format)
{
    if (text.isEmpty()) {
        writeBlank(row, col, format);
        return;
    }
    if (text.size() > kMaxCellText)
        throw AppError(QStringLiteral("写入Excel工作簿出错：单元格的文字超过了32767个字符"));
    SheetWriter& sheet = d_->sheet();
    sheet.advanceTo(row);
    Cell& cell = sheet.cell(row, col);
    cell.kind = Cell::Text;
    cell.style = d_->style(format);
    cell.text = text;
}

void ExcelWorkbook::writeNumber(int row, int col, double value, FormatId format)
{
    // A number cell cannot hold NaN or infinity, so they go out as text.
    if (!std::isfinite(value)) {
        writeString(row, col, QString::number(value), format);
        return;
    }
    SheetWriter& sheet = d_->sheet();
    sheet.advanceTo(row);
    Cell& cell = sheet.cell(row, col);
    cell.kind = Cell::Number;
    cell.style = d_->style(format);
    cell.value = value;
    cell.text.clear();
}

void ExcelWorkbook::writeBlank(int row, int col, FormatId format)
{
    SheetWriter& sheet = d_->sheet();
    sheet.advanceTo(row);
    Cell& cell = sheet.cell(row, col);
    cell.kind = Cell::Blank;
    cell.style = d_->style(format);
    cell.text.clear();
}

// The text goes into the top left cell; the others become blanks in the same format, so that
// borders show around the whole block. Only firstRow is advanced to: after merging rows 2 to 4,
// other columns of row 2 can still be written.
void ExcelWorkbook::mergeRange(int firstRow, int firstCol, int lastRow, int lastCol, const QString& text, FormatId format)
{
    // A single cell needs no merge entry and is written as a plain cell.
    if (firstRow == lastRow && firstCol == lastCol) {
        writeString(firstRow, firstCol, text, format);
        return;
    }
    if (lastRow < firstRow || lastCol < firstCol)
        throw AppError(QStringLiteral("写入Excel工作簿出错：合并的区域有误"));
    writeString(firstRow, firstCol, text, format);
    // The other cells of the block are placed without completing the rows they lie in.
    SheetWriter& sheet = d_->sheet();
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstCol; c <= lastCol; ++c) {
            if (r == firstRow && c == firstCol)
                continue;
            Cell& cell = sheet.cell(r, c);
            cell.kind = Cell::Blank;
            cell.style = d_->style(format);
            cell.text.clear();
        }
    }
    sheet.addMerge(firstRow, firstCol, lastRow, lastCol);
}

void ExcelWorkbook::setColumnWidth(int col, double width)
{
    if (col < 0 || col >= kMaxCols)
        throw AppError(QStringLiteral("写入Excel工作簿出错：超出了工作表的行列范围"));
    d_->sheet().setColumnWidth(col, width);
}

// Applies to the row itself; cells written in it keep the style they are given.
void ExcelWorkbook::setRowFormat(int row, FormatId format)
{
    d_->sheet().setRowStyle(row, d_->style(format));
}

// Success clears tempPath, and so does a failure that discards the file, so a further call throws
// in either case.
void ExcelWorkbook::save()
{
    if (d_->saved || d_->tempPath.isEmpty())
        throw AppError(QStringLiteral("工作簿已经保存过了。"));
    try {
        d_->finishSheet();
        if (d_->existing) {
            d_->existing->commit(d_->finished, d_->formats);
        } else {
            if (d_->finished.empty())
                throw AppError(QStringLiteral("工作簿还没有工作表。"));
            d_->writeNew();
        }
    } catch (const AppError& e) {
        d_->discard();
        throw AppError(QStringLiteral("无法保存Excel工作簿“%1”：%2").arg(QDir::toNativeSeparators(d_->path), e.message()));
    }
    // An edited workbook keeps its permissions; a new one holds staff or pay data and is its owner's alone.
    const QFileDevice::Permissions permissions = d_->existing ? QFile::permissions(d_->path)
                                                              : QFile::ReadOwner | QFile::WriteOwner;
    // Comes after the permissions, which depend on existing, and before the rename, so the package
    // is gone when its file is moved.
    d_->existing.reset();
    QFile::setPermissions(d_->tempPath, permissions);
    // rename() replaces an existing file in one step: readers see the old workbook or the new one.
    if (std::rename(QFile::encodeName(d_->tempPath).constData(), QFile::encodeName(d_->path).constData()) != 0) {
        // Kept first, since discard() removes a file and may change errno.
        const int error = errno;
        d_->discard();
        throw AppError(FileWriteError(d_->path, error, QString::fromLocal8Bit(std::strerror(error))));
    }
    d_->tempPath.clear();
    d_->saved = true;
}

// Letters count in base 26 without a zero, hence the n - 1: column 25 gives Z and 26 gives AA. For
// 27, n is 28: 27 % 26 gives B, then n is 1 and gives A, making AB.
QString ExcelWorkbook::ColumnName(int col)
{
    QString letters;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}
