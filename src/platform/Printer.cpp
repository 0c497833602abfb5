/*
 * Draws text and straight lines on a QPrinter from a cursor kept in the caller's units, which are
 * converted to device pixels on the way out. The document begins with the first drawing call, and
 * its painter exists until EndDoc finishes it or KillDoc discards it. Lines and plainly set text
 * are first collected in pending lists and painted in bulk before a page ends, the document ends,
 * the pen width changes or the line list fills up. Text that cannot be batched is painted at once,
 * so painting order within a page can differ from call order. Where no printer is installed,
 * output goes to a newly named PDF.
 */
#include "Printer.h"

#include "AppError.h"
#include "DesktopServices.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Limits how many lines wait in memory. Lines are joined only with others of the same batch, so
// touching lines on either side of a flush stay separate strokes.
constexpr std::size_t kLineBatch = 1 << 16;

// The printouts name the Windows font 宋体; where it is missing, a Chinese font that is installed
// stands in for it, so the company line and titles never come out in a Latin-only face.
void substituteMissingChineseFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString song = QStringLiteral("宋体");
    if (QFontDatabase::hasFamily(song))
        return;
    QFont::insertSubstitutions(song, {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")});
}

// Ruled tables draw every cell edge on its own; horizontal and vertical pieces that touch on one
// line are joined into one stroke, which looks the same and makes pages far smaller and faster.
void joinTouchingLines(std::vector<QLineF>& lines)
{
    // at is the coordinate the whole line shares, y for horizontal lines and x for vertical ones;
    // from is never greater than to.
    struct Span {
        double at, from, to;
        bool operator<(const Span& o) const { return at != o.at ? at < o.at : from < o.from; }
    };
    std::vector<Span> across, down;
    std::vector<QLineF> others;
    for (const QLineF& l : lines) {
        // The comparison is exact, so a line that slants even slightly is kept as it is. A line of
        // zero length passes this first test and becomes a horizontal span with from equal to to.
        if (l.y1() == l.y2())
            across.push_back({l.y1(), std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2())});
        else if (l.x1() == l.x2())
            down.push_back({l.x1(), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2())});
        else
            others.push_back(l);
    }
    auto join = [](std::vector<Span>& spans) {
        // Sorting by line and then by start lets one pass do the joining, since a span can only
        // touch the last one joined. At one height, 0-50, 50-80 and 90-120 become 0-80 and 90-120.
        std::sort(spans.begin(), spans.end());
        std::vector<Span> joined;
        for (const Span& s : spans) {
            if (!joined.empty() && joined.back().at == s.at && s.from <= joined.back().to)
                joined.back().to = std::max(joined.back().to, s.to);
            else
                joined.push_back(s);
        }
        spans.swap(joined);
    };
    join(across);
    join(down);
    lines.swap(others);
    for (const Span& s : across)
        lines.emplace_back(s.from, s.at, s.to, s.at);
    for (const Span& s : down)
        lines.emplace_back(s.at, s.from, s.at, s.to);
}

QString newFallbackPdfPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    const QString stem = folder + QStringLiteral("/打印-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".pdf");
    // When the name for the current second is taken, -2, -3 and so on are added until a free one
    // is found.
    for (int i = 2; QFile::exists(path); ++i)
        path = stem + u'-' + QString::number(i) + QStringLiteral(".pdf");
    return path;
}

} // namespace

Printer::Printer()
{
    substituteMissingChineseFonts();
    font_ = QGuiApplication::font();
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty())
        info = QPrinterInfo::availablePrinters().constFirst();
    if (info.isNull()) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        pdfFallback_ = true;
        // The path stays empty here because ensureDocument picks a fresh name for every fallback
        // document as it starts.
        configureForPdf({});
    } else {
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    resolution_ = printer_->resolution();
}

Printer::Printer(const QString& pdfPath)
{
    substituteMissingChineseFonts();
    font_ = QGuiApplication::font();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    configureForPdf(pdfPath);
    resolution_ = printer_->resolution();
}

// A document still open here is discarded, not finished; callers must call EndDoc to keep it.
Printer::~Printer()
{
    if (painter_)
        KillDoc();
}

Printer& Printer::Current()
{
    static std::unique_ptr<Printer> current;
    if (!current) {
        current = std::make_unique<Printer>();
        // The printer must go before the application object does.
        qAddPostRoutine([] { current.reset(); });
    }
    return *current;
}

void Printer::configureForPdf(const QString& path)
{
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(path);
    printer_->setPageSize(QPageSize(QPageSize::A4));
    // The unprintable border of an ordinary office printer, so pages look as they would on paper.
    printer_->setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
}

QString Printer::DeviceName() const
{
    return printsToPdf() ? QStringLiteral("PDF 文件") : printer_->printerName();
}

bool Printer::printsToPdf() const
{
    return printer_->outputFormat() == QPrinter::PdfFormat;
}

// Refused while a document is open. An empty path goes back to the default printer, or to the PDF
// fallback when there is none.
void Printer::setPdfOutput(const QString& path)
{
    if (painter_)
        throw AppError(QStringLiteral("打印尚未结束，不能更换打印机。"));
    // Read before the switch and applied again after it, so the new output keeps the page
    // orientation.
    const int orientation = Orientation();
    if (!path.isEmpty()) {
        pdfFallback_ = false;
        configureForPdf(path);
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            pdfFallback_ = true;
            configureForPdf({});
        } else {
            pdfFallback_ = false;
            printer_->setOutputFormat(QPrinter::NativeFormat);
            printer_->setPrinterName(info.printerName());
        }
    }
    setOrientation(orientation);
    // Resolution, metrics and raw face all depend on the output device. Clearing the raw face
    // makes plainFace build it again even though font_ has not changed.
    resolution_ = printer_->resolution();
    metrics_.reset();
    rawFont_ = QRawFont();
}

int Printer::Orientation() const
{
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? vbPRORLandscape : vbPRORPortrait;
}

bool Printer::setOrientation(int orientation)
{
    if (orientation != vbPRORPortrait && orientation != vbPRORLandscape)
        return false;
    return printer_->setPageOrientation(orientation == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The cursor is not converted, so after a change of mode the same currentX_ and currentY_ numbers
// stand for a different place.
void Printer::setScaleMode(int mode)
{
    switch (mode) {
    case vbTwips: case vbPoints: case vbPixels: case vbInches: case vbMillimeters: case vbCentimeters:
        scaleMode_ = mode;
        return;
    default:
        throw AppError(QStringLiteral("打印机不支持此度量单位：%1").arg(mode));
    }
}

double Printer::unitsPerInch() const
{
    switch (scaleMode_) {
    case vbPoints: return 72.0;
    case vbPixels: return resolution_;
    case vbInches: return 1.0;
    case vbMillimeters: return 25.4;
    case vbCentimeters: return 2.54;
    default: return 1440.0;
    }
}

// For example, 720 twips at 600 pixels per inch give 720 * 600 / 1440 = 300 pixels. In vbPixels
// mode the two factors cancel out.
double Printer::toDevice(double units) const
{
    return units * resolution_ / unitsPerInch();
}

double Printer::toUnits(double device) const
{
    return device * unitsPerInch() / resolution_;
}

double Printer::ScaleWidth() const
{
    return toUnits(printer_->pageRect(QPrinter::DevicePixel).width());
}

double Printer::ScaleHeight() const
{
    return toUnits(printer_->pageRect(QPrinter::DevicePixel).height());
}

void Printer::setFontName(const QString& name)
{
    font_.setFamily(name);
    metrics_.reset();
}

void Printer::setFontSize(double points)
{
    if (points > 0)
        font_.setPointSizeF(points);
    metrics_.reset();
}

void Printer::setFontBold(bool bold)
{
    font_.setBold(bold);
    metrics_.reset();
}

void Printer::setDrawWidth(int pixels)
{
    // Waiting lines are stroked with the pen in force when they are flushed, so they must go out
    // before the width changes.
    flushPending();
    drawWidth_ = std::max(1, pixels);
    if (painter_)
        painter_->setPen(QPen(Qt::black, drawWidth_));
}

// Measured for the printer, so results are in device pixels. Built on demand and dropped whenever
// the font or the output changes.
const QFontMetricsF& Printer::metrics() const
{
    if (!metrics_)
        metrics_ = std::make_unique<QFontMetricsF>(font_, printer_.get());
    return *metrics_;
}

// Empty text counts as one line, which is how Print and PrintClipped get their line step.
double Printer::TextHeight(const QString& text) const
{
    return toUnits(metrics().lineSpacing()) * static_cast<double>(text.count(u'\n') + 1);
}

void Printer::ensureDocument()
{
    if (painter_)
        return;
    if (pdfFallback_)
        printer_->setOutputFileName(newFallbackPdfPath());
    auto painter = std::make_unique<QPainter>();
    // painter_ is set only after begin succeeds, so a failed start leaves no open document and the
    // next drawing call tries again.
    if (!painter->begin(printer_.get())) {
        if (printsToPdf())
            throw AppError(QStringLiteral("无法写入打印文件“%1”。").arg(printer_->outputFileName()));
        throw AppError(QStringLiteral("打印机“%1”无法开始打印。").arg(DeviceName()));
    }
    painter->setPen(QPen(Qt::black, drawWidth_));
    painter_ = std::move(painter);
    page_ = 1;
}

void Printer::drawText(const QString& text, const Clip* clip)
{
    // Comes before the test for empty text, so printing an empty string still starts the document.
    ensureDocument();
    if (text.isEmpty())
        return;
    // The cursor marks the top of the line, while glyphs are placed by their baseline, one ascent
    // lower.
    const QPointF baseline(toDevice(currentX_), toDevice(currentY_) + metrics().ascent());
    if (batchText(text, baseline, clip))
        return;
    if (painter_->font() != font_)
        painter_->setFont(font_);
    if (!clip) {
        painter_->drawText(baseline, text);
        return;
    }
    // Only left and right are limited; the vertical range is far larger than a page. The clip must
    // be undone, or it would also cut off the batches flushed later.
    painter_->save();
    painter_->setClipRect(QRectF(QPointF(clip->left, -1e7), QPointF(clip->right, 1e7)));
    painter_->drawText(baseline, text);
    painter_->restore();
}

// Plain type (no bold or decoration) whose own face covers a text is laid out glyph by glyph: fast,
// and what is measured is exactly what is drawn. Anything else goes through full text layout.
const QRawFont* Printer::plainFace() const
{
    if (font_.bold() || font_.italic() || font_.underline() || font_.strikeOut() || font_.overline())
        return nullptr;
    if (rawFontOf_ != font_ || !rawFont_.isValid()) {
        // Made for the printer, so its advances are in device pixels like the positions in
        // batchText. The returned pointer refers to the cached member, whose contents change on
        // the next rebuild.
        rawFont_ = QRawFont::fromFont(QFont(font_, printer_.get()));
        rawFontOf_ = font_;
    }
    return rawFont_.isValid() ? &rawFont_ : nullptr;
}

namespace {

// Glyphs and advances of text in face; false when the face lacks one of its characters.
bool plainGlyphs(const QRawFont& face, const QString& text, quint32* glyphs, QPointF* advances, int& count)
{
    // count goes in as the room in the arrays, which must hold text.size() entries, and comes out
    // as the number of glyphs, which is lower where a surrogate pair makes one glyph. Glyph index
    // 0 means the face lacks the character.
    count = static_cast<int>(text.size());
    return face.glyphIndexesForChars(text.constData(), count, glyphs, &count) &&
           std::find(glyphs, glyphs + count, 0u) == glyphs + count && face.advancesForGlyphIndexes(glyphs, advances, count);
}

} // namespace

// Adds up the same advances batchText uses, so after PrintWithoutLineEnd the cursor stands where
// the last batched glyph ended.
double Printer::TextWidth(const QString& text) const
{
    if (const QRawFont* face = plainFace()) {
        QVarLengthArray<quint32, 64> glyphs(text.size());
        QVarLengthArray<QPointF, 64> advances(text.size());
        int count = 0;
        if (plainGlyphs(*face, text, glyphs.data(), advances.data(), count)) {
            double width = 0;
            for (int i = 0; i < count; ++i)
                width += advances[i].x();
            return toUnits(width);
        }
    }
    return toUnits(metrics().horizontalAdvance(text));
}

bool Printer::batchText(const QString& text, const QPointF& baseline, const Clip* clip)
{
    const QRawFont* face = plainFace();
    if (!face)
        return false;
    // Each face has one batch, so texts in the same face go out as a single glyph run at the
    // flush.
    auto batch = std::find_if(pendingGlyphs_.begin(), pendingGlyphs_.end(), [&](const GlyphBatch& b) { return b.font == *face; });
    if (batch == pendingGlyphs_.end())
        batch = pendingGlyphs_.insert(pendingGlyphs_.end(), GlyphBatch{*face, {}, {}});
    const qsizetype start = batch->glyphs.size();
    batch->glyphs.resize(start + text.size());
    batch->positions.resize(start + text.size());
    QPointF* positions = batch->positions.data() + start;
    int count = 0;
    // On failure the batch shrinks back to its former length, and the caller paints the text
    // through full layout.
    if (!plainGlyphs(*face, text, batch->glyphs.data() + start, positions, count)) {
        batch->glyphs.resize(start);
        batch->positions.resize(start);
        return false;
    }
    // Glyphs are placed one after the other; with a clip, those not wholly inside it are left out.
    quint32* glyphs = batch->glyphs.data() + start;
    // positions holds the advances at first and is overwritten in place; kept never exceeds i, so
    // no advance is lost before it is read. From x = 100, advances 30, 20 and 25 give positions
    // 100, 130 and 150. With a clip from 100 to 150, the third glyph would end at 175 and is
    // dropped.
    double x = baseline.x();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const double advance = positions[i].x();
        if (!clip || (x >= clip->left - 0.5 && x + advance <= clip->right + 0.5)) {
            glyphs[kept] = glyphs[i];
            positions[kept] = QPointF(x, baseline.y());
            ++kept;
        }
        // Moves on for dropped glyphs too, so clipping never shifts those that remain.
        x += advance;
    }
    batch->glyphs.resize(start + kept);
    batch->positions.resize(start + kept);
    return true;
}

void Printer::Print(const QString& text)
{
    drawText(text);
    currentX_ = 0;
    currentY_ += TextHeight(QString());
}

void Printer::PrintClipped(const QString& text, double left, double right)
{
    const Clip clip{toDevice(left), toDevice(right)};
    drawText(text, &clip);
    currentX_ = 0;
    currentY_ += TextHeight(QString());
}

void Printer::PrintWithoutLineEnd(const QString& text)
{
    drawText(text);
    currentX_ += TextWidth(text);
}

void Printer::Line(double x1, double y1, double x2, double y2)
{
    ensureDocument();
    pendingLines_.emplace_back(toDevice(x1), toDevice(y1), toDevice(x2), toDevice(y2));
    // This flush paints the waiting glyphs as well as the lines.
    if (pendingLines_.size() >= kLineBatch)
        flushPending();
    currentX_ = x2;
    currentY_ = y2;
}

// Lines are painted before glyphs, so batched text lies on top of the lines flushed with it.
void Printer::flushPending()
{
    if (!painter_)
        return;
    if (!pendingLines_.empty()) {
        joinTouchingLines(pendingLines_);
        painter_->drawLines(pendingLines_.data(), static_cast<int>(pendingLines_.size()));
        pendingLines_.clear();
    }
    for (GlyphBatch& batch : pendingGlyphs_) {
        // A batch can be empty when its text was clipped away entirely or could not be set
        // plainly.
        if (batch.glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(batch.font);
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        painter_->drawGlyphRun(QPointF(0, 0), run);
    }
    pendingGlyphs_.clear();
}

void Printer::NewPage()
{
    ensureDocument();
    // Must come before the page change, or what is waiting would land on the next page.
    flushPending();
    if (!printer_->newPage())
        throw AppError(QStringLiteral("打印机“%1”无法换页。").arg(DeviceName()));
    ++page_;
    currentX_ = currentY_ = 0;
}

void Printer::EndDoc()
{
    if (!painter_)
        return;
    flushPending();
    // The state is reset before any error is thrown, so a failed job does not block the next
    // document.
    const bool ended = painter_->end();
    painter_.reset();
    page_ = 0;
    currentX_ = currentY_ = 0;
    if (!ended)
        throw AppError(QStringLiteral("打印机“%1”未能完成打印。").arg(DeviceName()));
    if (printsToPdf())
        RequireWholePdf(printer_->outputFileName());
    // The user did not choose where this file went, so it is opened for them.
    if (pdfFallback_)
        DesktopServices::OpenFile(printer_->outputFileName());
}

void Printer::KillDoc()
{
    if (!painter_)
        return;
    // Waiting content is dropped unpainted, and the job is aborted before the painter ends so that
    // it is not completed as a normal one.
    pendingLines_.clear();
    pendingGlyphs_.clear();
    printer_->abort();
    painter_->end();
    painter_.reset();
    page_ = 0;
    currentX_ = currentY_ = 0;
    // Removed only after the painter has ended and no longer writes to it.
    if (printsToPdf())
        QFile::remove(printer_->outputFileName());
}
