#include "platform/screens/Printer.h"

#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/PdfWriter.h"
#include "platform/SafeFile.h"
#include "platform/startup/ErrorLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QVarLengthArray>

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

constexpr std::size_t kLineBatch = 1 << 16;

// Chinese fonts in the order the printouts prefer them, nearest to 宋体 first.
const QStringList& preferredChineseFamilies()
{
    static const QStringList families{QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")};
    return families;
}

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
    QFont::insertSubstitutions(song, preferredChineseFamilies());
}

// Ruled tables draw every cell edge on its own; horizontal and vertical pieces that touch on one
// line are joined into one stroke, which looks the same and makes pages far smaller and faster.
void joinTouchingLines(std::vector<QLineF>& lines)
{
    struct Span {
        double at, from, to;
        bool operator<(const Span& o) const { return at != o.at ? at < o.at : from < o.from; }
    };
    std::vector<Span> across, down;
    std::vector<QLineF> others;
    for (const QLineF& l : lines) {
        if (l.y1() == l.y2())
            across.push_back({l.y1(), std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2())});
        else if (l.x1() == l.x2())
            down.push_back({l.x1(), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2())});
        else
            others.push_back(l);
    }
    auto join = [](std::vector<Span>& spans) {
        // A table's rules mostly come in order already.
        if (!std::is_sorted(spans.begin(), spans.end()))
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
    AppPaths::MakePrivateFolder(folder);
    const QString stem = folder + QStringLiteral("/打印-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".pdf");
    for (int i = 2; QFile::exists(path); ++i)
        path = stem + u'-' + QString::number(i) + QStringLiteral(".pdf");
    return path;
}

} // namespace

namespace {

// The Chinese fonts that may stand in for the current one: the preferred ones first, then whatever
// else is installed.
const QStringList& standInFamilies()
{
    static const QStringList families = [] {
        const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        QStringList list;
        for (const QString& preferred : preferredChineseFamilies()) {
            if (installed.contains(preferred))
                list.append(preferred);
        }
        for (const QString& family : installed) {
            if (!list.contains(family))
                list.append(family);
        }
        return list;
    }();
    return families;
}

} // namespace

// Qt's PDF writer lets each embedded glyph stand for the lowest code point its font maps to it, and
// that is what the PDF gives back when it is copied or searched. CJK fonts such as Noto map an
// ideograph and its Kangxi radical to one glyph (工 and ⼯), so text printed in them reads back as
// radicals; such faces are passed over for the text they would spoil.
class Printer::ReadBack {
public:
    static const ReadBack& of(const QRawFont& face)
    {
        static QHash<QString, std::shared_ptr<const ReadBack>> known;
        const QString key = face.familyName() + u'\n' + face.styleName();
        auto found = known.constFind(key);
        if (found == known.constEnd())
            found = known.insert(key, std::make_shared<const ReadBack>(face));
        return **found;
    }

    explicit ReadBack(const QRawFont& face)
    {
        std::vector<char16_t> chars;
        chars.reserve(0x10000);
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c))
                chars.push_back(static_cast<char16_t>(c));
        }
        std::vector<quint32> glyphs(chars.size());
        int count = static_cast<int>(chars.size());
        if (!face.glyphIndexesForChars(reinterpret_cast<const QChar*>(chars.data()), count, glyphs.data(), &count))
            return;
        for (int i = 0; i < count; ++i) {
            const quint32 g = glyphs[i];
            if (g >= owner_.size())
                owner_.resize(g + 1, 0);
            if (g && !owner_[g])
                owner_[g] = chars[i];
        }
        for (int i = 0; i < count && hanReadsBack_; ++i) {
            if (glyphs[i] && QChar::script(char32_t(chars[i])) == QChar::Script_Han)
                hanReadsBack_ = readsBack(chars[i], glyphs[i]);
        }
    }

    // Whether c drawn as glyph reads back as itself, or as a character that means the same.
    bool readsBack(char32_t c, quint32 glyph) const
    {
        if (c > 0xFFFF)
            return true;  // beyond any font's reach in the PDF's text map
        const char32_t owner = glyph < owner_.size() ? owner_[glyph] : 0;
        if (owner == c || (QChar::isSpace(c) && QChar::isSpace(owner)))
            return true;
        return QChar::decompositionTag(c) == QChar::Canonical && QChar::decomposition(c) == QString(QChar(owner));
    }
    // False when some Chinese character of the face reads back as another: such a face is not used
    // for Chinese text at all, so that a printout's Chinese stays in one typeface.
    bool hanReadsBack() const { return hanReadsBack_; }

    enum class Fit {
        Missing,    // a character has no glyph
        Spoiled,    // a character would read back as another
        ReadsBack,  // the text reads back, but other Chinese of the face would not
        Clean,
    };
    // How well face prints text; glyphs receives its glyphs.
    Fit fit(const QRawFont& face, const QString& text, quint32* glyphs, int& count) const;

private:
    std::vector<char16_t> owner_;  // by glyph
    bool hanReadsBack_ = true;
};

Printer::ReadBack::Fit Printer::ReadBack::fit(const QRawFont& face, const QString& text, quint32* glyphs, int& count) const
{
    count = static_cast<int>(text.size());
    if (!face.glyphIndexesForChars(text.constData(), count, glyphs, &count))
        return Fit::Missing;
    Fit fit = Fit::Clean;
    int i = 0;
    for (qsizetype k = 0; k < text.size() && i < count; ++k, ++i) {
        char32_t c = text[k].unicode();
        if (QChar::isHighSurrogate(c) && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[k], text[k + 1]);
            ++k;
        }
        if (!glyphs[i])
            return Fit::Missing;
        if (!readsBack(c, glyphs[i]))
            fit = Fit::Spoiled;
        else if (fit == Fit::Clean && !hanReadsBack_ && QChar::script(c) == QChar::Script_Han)
            fit = Fit::ReadsBack;
    }
    return fit;
}

struct Printer::Face {
    QFont font;
    QRawFont raw;  // its own face; invalid when text is left to full layout and its fallbacks
    const ReadBack* readBack = nullptr;
    mutable std::unique_ptr<QFontMetricsF> metrics;
};

std::optional<PrintSystem::Answer> CupsJobAnswer(const CupsJobView& view)
{
    using Kind = PrintSystem::Answer::Kind;
    const auto willNot = [](const QString& why) { return PrintSystem::Answer{Kind::WillNotPrint, why, {}, 0}; };
    switch (view.jobState) {
    case IPP_JSTATE_HELD:
        return willNot(QStringLiteral("打印任务被挂起，要等有人释放后才会打印"));
    case IPP_JSTATE_STOPPED:
        return willNot(QStringLiteral("打印任务已停止，没有打印"));
    case IPP_JSTATE_CANCELED:
        return willNot(QStringLiteral("打印任务已被取消，没有打印"));
    case IPP_JSTATE_ABORTED:
        return willNot(QStringLiteral("打印任务失败，没有打印"));
    case IPP_JSTATE_COMPLETED:
        return PrintSystem::Answer{};
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_PROCESSING:
        break;
    default:
        // No longer listed: nothing more can be learnt of it, and nothing stands against it.
        return PrintSystem::Answer{Kind::Sent, {}, {}, 0};
    }
    if (view.printerState == IPP_PSTATE_STOPPED)
        return willNot(QStringLiteral("打印机已暂停，要等打印机恢复后才会打印"));
    if (view.reasons.contains(QLatin1String("offline")))
        return willNot(QStringLiteral("打印机处于离线状态，打印任务暂时不会打印"));
    // Waiting its turn or printing: whatever CUPS says meanwhile ("Waiting for printer to finish.",
    // "connecting-to-device") is progress, not a failure.
    return std::nullopt;
}

namespace {

// CUPS's refusal in the user's words; its own text goes to the log.
QString refusalInChinese(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("打印机已设为不接受新的打印任务");
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("打印服务中没有这台打印机");
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        return QStringLiteral("无权使用这台打印机");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_BUSY:
        return QStringLiteral("打印服务暂时不可用");
    default:
        return QStringLiteral("打印服务拒绝了打印任务");
    }
}

// CUPS, told the printer and the paper as Qt's own print engine tells it; unlike that engine, its
// answer is read.
class CupsPrintSystem : public PrintSystem {
public:
    QString defaultPrinter() const override
    {
        return PreferredPrinter(QPrinterInfo::defaultPrinterName(), QPrinterInfo::availablePrinterNames());
    }
    bool hasDefaultPrinter() const override { return !QPrinterInfo::defaultPrinterName().isEmpty(); }

    Answer submit(const Job& job) override
    {
        // An instance of a printer ("queue/instance") prints on its queue.
        const QByteArray queue = job.printer.section(u'/', 0, 0).toLocal8Bit();
        cups_option_t* options = nullptr;
        int count = 0;
        if (!job.paper.isEmpty())
            count = cupsAddOption("media", job.paper.toUtf8().constData(), count, &options);
        if (job.landscape)
            count = cupsAddOption("landscape", "", count, &options);
        const int id = cupsPrintFile(queue.constData(), QFile::encodeName(job.pdfPath).constData(), job.title.toUtf8().constData(),
                                     count, options);
        cupsFreeOptions(count, options);
        if (id <= 0) {
            const QString detail = QString::fromUtf8(cupsLastErrorString()).trimmed();
            return {Answer::Kind::Refused, refusalInChinese(cupsLastError()), detail};
        }
        return watch(queue, id);
    }

    std::optional<Answer> follow(const QString& printer, int job) override
    {
        const QByteArray queue = printer.section(u'/', 0, 0).toLocal8Bit();
        std::optional<Answer> answer = look(queue, uriOfPrinter(queue), job);
        return answer;
    }

private:
    // A job still under way after a moment is followed by the printer without holding the screen: the watch
    // here only catches what goes wrong at once (a paused queue, a held job, a printer offline).
    static Answer watch(const QByteArray& queue, int id)
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray printerUri = uriOfPrinter(queue);
        for (;;) {
            if (std::optional<Answer> answer = look(queue, printerUri, id))
                return *answer;
            if (timer.elapsed() > 2000)
                return {Answer::Kind::Sent, {}, {}, id};
            QThread::msleep(200);
        }
    }

    // One look at the job and its printer; nullopt while the job is under way.
    static std::optional<Answer> look(const QByteArray& queue, const QByteArray& printerUri, int id)
    {
        CupsJobView view;
        stateOfJob(id, view);
        stateOfPrinter(printerUri, view);
        std::optional<Answer> answer = CupsJobAnswer(view);
        if (answer)
            answer->detail = QStringLiteral("job %1 state %2, printer %3 state %4 (%5) \"%6\"")
                                 .arg(id)
                                 .arg(view.jobState)
                                 .arg(QString::fromLocal8Bit(queue))
                                 .arg(view.printerState)
                                 .arg(view.reasons, view.message);
        return answer;
    }

    // One IPP request; the attributes asked for, nullptr when CUPS did not answer.
    static ipp_t* ask(ipp_op_t operation, const char* uriName, const QByteArray& uri, std::initializer_list<const char*> attributes)
    {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        const std::vector<const char*> names(attributes);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()), nullptr,
                      names.data());
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        if (response && ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            ippDelete(response);
            return nullptr;
        }
        return response;
    }

    static QString text(ipp_t* response, const char* name)
    {
        QStringList values;
        if (ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO))
            for (int i = 0; i < ippGetCount(attr); ++i)
                values.append(QString::fromUtf8(ippGetString(attr, i, nullptr)));
        return values.join(u',');
    }

    static void stateOfJob(int id, CupsJobView& view)
    {
        ipp_t* response = ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", "ipp://localhost/jobs/" + QByteArray::number(id),
                              {"job-state", "job-printer-state-message"});
        if (!response)
            return;
        if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            view.jobState = ippGetInteger(state, 0);
        view.message = text(response, "job-printer-state-message");
        ippDelete(response);
    }

    static QByteArray uriOfPrinter(const QByteArray& queue)
    {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
        if (!dest)
            return {};
        const QByteArray uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
        cupsFreeDests(1, dest);
        return uri;
    }

    // The printer's state, its reasons, and its message where the job's own has none.
    static void stateOfPrinter(const QByteArray& uri, CupsJobView& view)
    {
        if (uri.isEmpty())
            return;
        ipp_t* response = ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri,
                              {"printer-state", "printer-state-reasons", "printer-state-message"});
        if (!response)
            return;
        if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            view.printerState = ippGetInteger(state, 0);
        view.reasons = text(response, "printer-state-reasons");
        if (view.message.trimmed().isEmpty())
            view.message = text(response, "printer-state-message");
        ippDelete(response);
    }
};

std::unique_ptr<PrintSystem>& printSystemSlot()
{
    static std::unique_ptr<PrintSystem> system;
    return system;
}

// The printout of a failed job, kept where the user is told; the message says what became of the job.
void keepPrintout(const QString& said, const std::function<void(const QString&)>& write)
{
    const QString kept = newFallbackPdfPath();
    write(kept);
    AppPaths::MakePrivate(kept);
    Dialogs::Message(said + QStringLiteral("打印内容已保存为PDF文件：\n%1").arg(QDir::toNativeSeparators(kept)), MsgButtons::Ok,
                     said.isEmpty() ? MsgIcon::Information : MsgIcon::Exclamation, Dialogs::AppTitle());
}

QString takenButNot(const QString& printer, const QString& why)
{
    return QStringLiteral("打印机“%1”接受了打印任务，但%2。\n").arg(printer, why);
}

// A job still under way when the watch ended, looked at again every second while the user works on; its
// document stays in memory until it is done, and becomes a PDF file only if the job fails.
class JobFollower : public QObject {
public:
    JobFollower(QString printer, int job, QByteArray document)
        : printer_(std::move(printer)), job_(job), document_(std::move(document))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start(1000);
    }

    static std::vector<JobFollower*>& all()
    {
        static std::vector<JobFollower*> followers;
        return followers;
    }
    static void dropAll()
    {
        for (JobFollower* f : std::exchange(all(), {}))
            delete f;
    }

private:
    void look()
    {
        const std::optional<PrintSystem::Answer> answer = PrintSystem::Current().follow(printer_, job_);
        if (!answer)
            return;
        timer_.stop();
        auto& followers = all();
        followers.erase(std::remove(followers.begin(), followers.end(), this), followers.end());
        deleteLater();
        if (answer->kind != PrintSystem::Answer::Kind::WillNotPrint)
            return;
        WriteErrorLog(QStringLiteral("打印机“%1”：%2（%3）").arg(printer_, answer->why, answer->detail));
        try {
            keepPrintout(takenButNot(printer_, answer->why), [&](const QString& path) { WriteWholeFile(path, document_); });
        } catch (const AppError& e) {
            Dialogs::Message(takenButNot(printer_, answer->why) + e.message(), MsgButtons::Ok, MsgIcon::Exclamation,
                             Dialogs::AppTitle());
        }
    }

    QString printer_;
    int job_;
    QByteArray document_;
    QTimer timer_;
};

} // namespace

PrintSystem& PrintSystem::Current()
{
    std::unique_ptr<PrintSystem>& system = printSystemSlot();
    if (!system)
        system = std::make_unique<CupsPrintSystem>();
    return *system;
}

void PrintSystem::Set(std::unique_ptr<PrintSystem> system)
{
    JobFollower::dropAll();
    printSystemSlot() = std::move(system);
}

QString PreferredPrinter(const QString& systemDefault, const QStringList& queues)
{
    if (!systemDefault.isEmpty() || queues.isEmpty())
        return systemDefault;
    return queues.constFirst();
}

Printer::Printer()
{
    substituteMissingChineseFonts();
    font_ = QGuiApplication::font();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    useSystemPrinter();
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

Printer::~Printer()
{
    if (documentOpen())
        KillDoc();
}

namespace {

std::unique_ptr<Printer>& currentSlot()
{
    static std::unique_ptr<Printer> current;
    return current;
}

} // namespace

Printer& Printer::Current()
{
    std::unique_ptr<Printer>& current = currentSlot();
    if (!current) {
        current = std::make_unique<Printer>();
        // The printer must go before the application object does.
        static const bool routine = (qAddPostRoutine([] { currentSlot().reset(); }), true);
        Q_UNUSED(routine);
    }
    return *current;
}

void Printer::ResetCurrent()
{
    currentSlot().reset();
}

void Printer::configureForPdf(const QString& path)
{
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(path);
    printer_->setPageSize(QPageSize(QPageSize::A4));
    // The unprintable border of an ordinary office printer, so pages look as they would on paper.
    printer_->setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
}

// The print system's default printer, with its paper and margins where Qt knows it; without a printer,
// each document becomes a PDF file.
void Printer::useSystemPrinter()
{
    systemPrinter_ = PrintSystem::Current().defaultPrinter();
    pdfFallback_ = systemPrinter_.isEmpty();
    firstPrinter_ = !pdfFallback_ && !PrintSystem::Current().hasDefaultPrinter();
    if (!pdfFallback_ && !QPrinterInfo::printerInfo(systemPrinter_).isNull()) {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(systemPrinter_);
    } else {
        configureForPdf({});
    }
}

QString Printer::DeviceName() const
{
    return printsToPdf() ? QStringLiteral("PDF 文件") : systemPrinter_;
}

bool Printer::printsToPdf() const
{
    return systemPrinter_.isEmpty();
}

void Printer::setPdfOutput(const QString& path)
{
    if (documentOpen())
        throw AppError(QStringLiteral("打印尚未结束，不能更换打印机。"));
    const int orientation = Orientation();
    if (!path.isEmpty()) {
        systemPrinter_.clear();
        pdfFallback_ = false;
        firstPrinter_ = false;
        configureForPdf(path);
    } else {
        useSystemPrinter();
    }
    setOrientation(orientation);
    resolution_ = printer_->resolution();
    metrics_.reset();
    fontFaces_.clear();
    shaped_ = Shaped();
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
    flushPending();
    drawWidth_ = std::max(1, pixels);
}

const QFontMetricsF& Printer::metrics() const
{
    if (!metrics_) {
        metrics_ = std::make_unique<QFontMetricsF>(font_, printer_.get());
        ascent_ = metrics_->ascent();
        lineSpacing_ = metrics_->lineSpacing();
    }
    return *metrics_;
}

double Printer::TextHeight(const QString& text) const
{
    metrics();
    return toUnits(lineSpacing_) * static_cast<double>(text.count(u'\n') + 1);
}

QString Printer::documentPath() const
{
    return printsToPdf() ? printer_->outputFileName() : spoolPath_;
}

void Printer::ensureDocument()
{
    if (documentOpen())
        return;
    if (!printsToPdf()) {
        static int jobs = 0;
        spoolPath_ = AppPaths::PrivateTempFolder() + QStringLiteral("/打印任务-%1.pdf").arg(++jobs);
    } else if (pdfFallback_) {
        printer_->setOutputFileName(newFallbackPdfPath());
    }
    const QPageLayout layout = printer_->pageLayout();
    try {
        pdf_ = std::make_unique<PdfWriter>(documentPath(), layout.fullRect(QPageLayout::Point).size(),
                                           layout.paintRect(QPageLayout::Point).topLeft(), resolution_);
    } catch (const AppError&) {
        throw AppError(QStringLiteral("无法写入打印文件“%1”。").arg(QDir::toNativeSeparators(documentPath())));
    }
    page_ = 1;
}

bool Printer::plain() const
{
    return !(font_.bold() || font_.italic() || font_.underline() || font_.strikeOut() || font_.overline());
}

// The face at index among the current font's candidates: its own, then the stand-ins; null past
// the last.
Printer::FontFaces& Printer::currentFaces() const
{
    if (!fontFaces_.empty() && fontFaces_.back()->font == font_)
        return *fontFaces_.back();
    // A change of font forgets the shape.
    shaped_.choice.face = nullptr;
    constexpr std::size_t kFontsKept = 8;
    std::unique_ptr<FontFaces> set;
    const auto known = std::find_if(fontFaces_.begin(), fontFaces_.end(), [&](const auto& f) { return f->font == font_; });
    if (known != fontFaces_.end()) {
        set = std::move(*known);
        fontFaces_.erase(known);
    } else {
        if (fontFaces_.size() >= kFontsKept)
            fontFaces_.erase(fontFaces_.begin());
        set = std::make_unique<FontFaces>();
        set->font = font_;
        auto own = std::make_unique<Face>();
        own->font = font_;
        own->raw = QRawFont::fromFont(QFont(font_, printer_.get()));
        set->faces.push_back(std::move(own));
    }
    fontFaces_.push_back(std::move(set));
    return *fontFaces_.back();
}

const Printer::Face* Printer::candidateFace(std::size_t index) const
{
    FontFaces& set = currentFaces();
    std::vector<std::unique_ptr<Face>>& faces = set.faces;
    const QStringList& families = standInFamilies();
    while (index >= faces.size() && set.standInsTried < std::size_t(families.size())) {
        auto face = std::make_unique<Face>();
        face->font = font_;
        face->font.setFamilies({families[qsizetype(set.standInsTried++)]});
        face->raw = QRawFont::fromFont(QFont(face->font, printer_.get()));
        const bool seen = std::any_of(faces.begin(), faces.end(), [&](const auto& f) {
            return f->raw.familyName() == face->raw.familyName() && f->raw.styleName() == face->raw.styleName();
        });
        if (face->raw.isValid() && !seen)
            faces.push_back(std::move(face));
    }
    if (index >= faces.size())
        return nullptr;
    Face& face = *faces[index];
    if (face.raw.isValid() && !face.readBack)
        face.readBack = &ReadBack::of(face.raw);
    return &face;
}

// For text no single face prints: full layout, falling back on the stand-ins whose Chinese reads back.
const Printer::Face& Printer::fallbackFace() const
{
    FontFaces& set = currentFaces();
    if (!set.fallback) {
        QStringList families{font_.family()};
        for (std::size_t i = 1; const Face* face = candidateFace(i); ++i) {
            if (face->readBack && face->readBack->hanReadsBack())
                families.append(face->raw.familyName());
        }
        set.fallback = std::make_unique<Face>();
        set.fallback->font = font_;
        set.fallback->font.setFamilies(families);
    }
    return *set.fallback;
}

// The face whose missing-character box stands for characters no installed font has: the font's own,
// else the first stand-in that can be embedded.
QRawFont Printer::missingCharacterFace() const
{
    for (std::size_t i = 0; const Face* face = candidateFace(i); ++i) {
        if (PdfWriter::canEmbed(face->raw))
            return face->raw;
    }
    return {};
}

QRawFont Printer::embeddableFaceWith(QStringView chars) const
{
    const QList<uint> codes = chars.toUcs4();
    for (std::size_t i = 0; const Face* face = candidateFace(i); ++i) {
        if (PdfWriter::canEmbed(face->raw) &&
            std::all_of(codes.begin(), codes.end(), [&](uint c) { return face->raw.supportsCharacter(char32_t(c)); }))
            return face->raw;
    }
    return {};
}

// The first face that prints text so that it reads back; else the first that has all of it; else
// full layout.
Printer::FaceChoice Printer::faceFor(const QString& text, quint32* glyphs, int& count) const
{
    const Face* best = nullptr;
    ReadBack::Fit bestFit = ReadBack::Fit::Missing;
    const Face* last = nullptr;
    for (std::size_t i = 0; const Face* face = candidateFace(i); ++i) {
        if (!face->raw.isValid())
            continue;
        const ReadBack::Fit fit = face->readBack->fit(face->raw, text, glyphs, count);
        last = face;
        if (fit == ReadBack::Fit::Clean)
            return {face, true};
        if (fit > bestFit) {
            best = face;
            bestFit = fit;
        }
    }
    if (!best)
        return {&fallbackFace(), false};
    if (best != last)
        best->readBack->fit(best->raw, text, glyphs, count);
    return {best, true};
}

const Printer::Shaped& Printer::shape(const QString& text) const
{
    // A change of font chooses the faces again and forgets the shape.
    candidateFace(0);
    if (shaped_.choice.face && shaped_.text == text)
        return shaped_;
    shaped_.text = text;
    shaped_.glyphs.resize(text.size());
    int count = 0;
    shaped_.choice = faceFor(text, shaped_.glyphs.data(), count);
    shaped_.glyphs.resize(count);
    shaped_.advancesKnown = false;
    if (shaped_.choice.glyphs && plain()) {
        shaped_.advances.resize(count);
        shaped_.advancesKnown = shaped_.choice.face->raw.advancesForGlyphIndexes(shaped_.glyphs.data(), shaped_.advances.data(), count);
    }
    return shaped_;
}

void Printer::drawText(const QString& text, const Clip* clip)
{
    ensureDocument();
    if (text.isEmpty())
        return;
    metrics();
    drawPdfText(text, QPointF(toDevice(currentX_), toDevice(currentY_) + ascent_), clip);
}

void Printer::drawPdfText(const QString& text, const QPointF& baseline, const Clip* clip)
{
    const Shaped& shaped = shape(text);
    const FaceChoice choice = shaped.choice;
    if (choice.glyphs && plain()) {
        if (!shaped.advancesKnown)
            return;
        // One glyph a character; with a clip, those not wholly inside it are left out, as on paper.
        const int count = static_cast<int>(shaped.glyphs.size());
        QVarLengthArray<quint32, 64> glyphs;
        QVarLengthArray<QPointF, 64> positions;
        QVarLengthArray<PdfWriter::Cluster, 64> clusters;
        double x = baseline.x();
        qsizetype k = 0;
        for (int i = 0; i < count; ++i) {
            const qsizetype from = k;
            if (k + 1 < text.size() && text[k].isHighSurrogate() && text[k + 1].isLowSurrogate())
                ++k;
            ++k;
            const double advance = shaped.advances[i].x();
            if (!clip || (x >= clip->left - 0.5 && x + advance <= clip->right + 0.5)) {
                glyphs.append(shaped.glyphs[i]);
                positions.append(QPointF(x, baseline.y()));
                clusters.append({1, from, std::min(k, text.size()) - from});
            }
            x += advance;
        }
        pdf_->drawGlyphs(choice.face->raw, glyphs.data(), positions.data(), static_cast<int>(glyphs.size()), text, clusters.data(),
                         static_cast<int>(clusters.size()));
        return;
    }
    // Bold type, and text no single face prints: laid out as Qt draws it, in whichever faces it goes.
    QTextLayout layout(text, choice.face->font, printer_.get());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const QPointF offset = baseline - QPointF(0, line.ascent());
    const PdfWriter::Clip pdfClip{clip ? clip->left : 0, clip ? clip->right : 0};
    // Glyphs of one face go out together, each cluster with the characters it was shaped from.
    QRawFont face;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    std::vector<PdfWriter::Cluster> clusters;
    auto flush = [&] {
        if (glyphs.empty())
            return;
        // Faces without a bold of their own are thickened, as Qt's engine does.
        const QByteArray os2 = face.fontTable("OS/2");
        const bool emboldened = font_.bold() && os2.size() >= 6 && ((uchar(os2[4]) << 8) | uchar(os2[5])) < 600;
        pdf_->drawGlyphs(face, glyphs.data(), positions.data(), static_cast<int>(glyphs.size()), text, clusters.data(),
                         static_cast<int>(clusters.size()), emboldened, clip ? &pdfClip : nullptr);
        glyphs.clear();
        positions.clear();
        clusters.clear();
    };
    // Each user-perceived character is looked up on its own, together with the ones that follow
    // while shaping makes one glyph of several (a ligature): what comes back are exactly its glyphs,
    // marks and all, wherever they are placed.
    const qsizetype lineEnd = std::min<qsizetype>(text.size(), line.textStart() + line.textLength());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    qsizetype textFrom = 0;
    // How far characters printed in another face than laid out (their own widths) moved the rest.
    double shift = 0;
    while (from < lineEnd) {
        qsizetype to = graphemes.toNextBoundary();
        if (to <= from || to > lineEnd)
            to = lineEnd;
        QList<QGlyphRun> runs = line.glyphRuns(int(from), int(to - from));
        while (to < lineEnd && std::any_of(runs.cbegin(), runs.cend(), [](const QGlyphRun& r) {
                   return r.flags().testFlag(QGlyphRun::SplitLigature);
               })) {
            const qsizetype next = graphemes.toNextBoundary();
            to = next > to && next <= lineEnd ? next : lineEnd;
            runs = line.glyphRuns(int(from), int(to - from));
        }
        // A character drawn in several faces reads back once, with the first of them; one that
        // shaping gave no glyph reads back with the next that has one.
        for (const QGlyphRun& run : runs) {
            QList<quint32> runGlyphs = run.glyphIndexes();
            if (runGlyphs.isEmpty())
                continue;
            QRawFont runFace = run.rawFont();
            QList<QPointF> at = run.positions();
            const double startShift = shift;
            bool wholeGrapheme = false;
            if (!PdfWriter::canEmbed(runFace)) {
                // Laid out in a stand-in face that cannot be embedded, which takes along the digits and
                // blanks beside a script no installed font has. Characters a face that can be embedded
                // has print in it at their own widths; only the others become its missing-character box,
                // each reading back as itself.
                const QStringView chars = QStringView(text).sliced(from, to - from);
                if (const QRawFont own = embeddableFaceWith(chars); own.isValid()) {
                    QVarLengthArray<quint32, 8> ownGlyphs(chars.size());
                    int n = int(chars.size());
                    if (!own.glyphIndexesForChars(chars.data(), n, ownGlyphs.data(), &n))
                        continue;
                    QVarLengthArray<QPointF, 8> advances(n);
                    own.advancesForGlyphIndexes(ownGlyphs.data(), advances.data(), n);
                    const QPointF first = at.value(0);
                    runGlyphs = QList<quint32>(ownGlyphs.begin(), ownGlyphs.begin() + n);
                    at.resize(n);
                    double x = 0;
                    for (int i = 0; i < n; ++i) {
                        at[i] = first + QPointF(x, 0);
                        x += advances[i].x();
                    }
                    shift += x - std::abs(line.cursorToX(int(to)) - line.cursorToX(int(from)));
                    runFace = own;
                    wholeGrapheme = true;
                } else {
                    runFace = missingCharacterFace();
                    if (!runFace.isValid())
                        continue;
                    runGlyphs.fill(0);
                }
            }
            if (runFace != face) {
                flush();
                face = runFace;
            }
            for (qsizetype i = 0; i < runGlyphs.size(); ++i) {
                glyphs.push_back(runGlyphs[i]);
                positions.push_back(at.value(i) + offset + QPointF(startShift, 0));
            }
            clusters.push_back({int(runGlyphs.size()), textFrom, to - textFrom});
            textFrom = to;
            if (wholeGrapheme)
                break;
        }
        from = to;
    }
    if (textFrom < lineEnd && !clusters.empty())
        clusters.back().length = lineEnd - clusters.back().from;
    flush();
}

double Printer::TextWidth(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    const Shaped& shaped = shape(text);
    if (shaped.advancesKnown) {
        double width = 0;
        for (const QPointF& advance : shaped.advances)
            width += advance.x();
        return toUnits(width);
    }
    const Face& face = *shaped.choice.face;
    if (!face.metrics)
        face.metrics = std::make_unique<QFontMetricsF>(face.font, printer_.get());
    return toUnits(face.metrics->horizontalAdvance(text));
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
    if (pendingLines_.size() >= kLineBatch)
        flushPending();
    currentX_ = x2;
    currentY_ = y2;
}

void Printer::flushPending()
{
    if (!pdf_)
        return;
    joinTouchingLines(pendingLines_);
    // Qt's engine draws pens of a pixel or less as hairlines a tenth of a pixel wide.
    pdf_->drawLines(pendingLines_.data(), static_cast<int>(pendingLines_.size()), drawWidth_ <= 1 ? 0.1 : drawWidth_);
    pendingLines_.clear();
}

template <typename Step>
void Printer::writePdf(Step step)
{
    try {
        step(*pdf_);
    } catch (const AppError&) {
        const QString path = QDir::toNativeSeparators(documentPath());
        KillDoc();
        throw AppError(FileWriteError(path, 0, QStringLiteral("文件不完整")));
    }
}

void Printer::NewPage()
{
    ensureDocument();
    flushPending();
    writePdf([](PdfWriter& pdf) { pdf.newPage(); });
    ++page_;
    currentX_ = currentY_ = 0;
}

void Printer::EndDoc()
{
    if (!pdf_)
        return;
    flushPending();
    writePdf([](PdfWriter& pdf) { pdf.finish(); });
    pdf_.reset();
    page_ = 0;
    currentX_ = currentY_ = 0;
    if (!printsToPdf())
        handToPrintSystem();
    else if (pdfFallback_)
        tellWhereTheFileWent();
}

// The print system's refusal is the user's to answer: the document goes again, or is kept as a PDF file
// where the user is told. A job taken and still under way is followed, and said only if it fails: nothing
// printed is lost, and no file is left of a printout that prints.
void Printer::handToPrintSystem()
{
    const QString spool = std::exchange(spoolPath_, {});
    const QPageLayout layout = printer_->pageLayout();
    const PrintSystem::Job job{systemPrinter_, spool, Dialogs::AppTitle(), layout.pageSize().key(),
                               layout.orientation() == QPageLayout::Landscape};
    PrintSystem& system = PrintSystem::Current();
    // Without a default printer the first one takes the printouts: the user is told which, once per start.
    const QString noDefault = firstPrinter_ && system.firstWithoutDefault() ? QStringLiteral("本机没有设定默认打印机，") : QString();
    const QString sentTo = noDefault.isEmpty() ? QString() : noDefault + QStringLiteral("打印内容送往了打印机“%1”。\n").arg(systemPrinter_);
    QString said;
    for (;;) {
        const PrintSystem::Answer answer = system.submit(job);
        if (!answer.detail.isEmpty())
            WriteErrorLog(QStringLiteral("打印机“%1”：%2（%3）").arg(systemPrinter_, answer.why, answer.detail));
        if (answer.kind == PrintSystem::Answer::Kind::Printing || answer.kind == PrintSystem::Answer::Kind::Sent) {
            if (answer.kind == PrintSystem::Answer::Kind::Sent && answer.job > 0) {
                QFile file(spool);
                QByteArray document = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                JobFollower::all().push_back(new JobFollower(systemPrinter_, answer.job, std::move(document)));
            }
            QFile::remove(spool);
            if (!noDefault.isEmpty())
                Dialogs::Message(noDefault + QStringLiteral("打印内容已送往打印机“%1”。").arg(systemPrinter_), MsgButtons::Ok,
                                 MsgIcon::Information, Dialogs::AppTitle());
            return;
        }
        if (answer.kind == PrintSystem::Answer::Kind::WillNotPrint) {
            // Taken but not printing: the user has the printout all the same.
            said = sentTo + takenButNot(systemPrinter_, answer.why);
            break;
        }
        const MsgResult again =
            Dialogs::Message(sentTo + QStringLiteral("打印机“%1”没有接受打印任务：%2\n是否重新发送？选择“取消”则把打印内容保存为PDF文件。")
                                          .arg(systemPrinter_, answer.why),
                             MsgButtons::RetryCancel, MsgIcon::Exclamation, Dialogs::AppTitle());
        if (again != MsgResult::Retry)
            break;
    }
    keepPrintout(said, [&](const QString& kept) {
        if (!QFile::rename(spool, kept) && !QFile::copy(spool, kept))
            throw AppError(QStringLiteral("打印内容无法保存为PDF文件“%1”。").arg(QDir::toNativeSeparators(kept)));
        QFile::remove(spool);
    });
}

void Printer::tellWhereTheFileWent()
{
    const QString path = QDir::toNativeSeparators(printer_->outputFileName());
    Dialogs::Message(QStringLiteral("没有找到打印机，打印内容已保存为PDF文件：\n%1").arg(path), MsgButtons::Ok,
                     MsgIcon::Information, Dialogs::AppTitle());
    DesktopServices::OpenFile(printer_->outputFileName());
}

void Printer::KillDoc()
{
    pendingLines_.clear();
    if (!pdf_)
        return;
    pdf_.reset();  // the file is never put in place
    page_ = 0;
    currentX_ = currentY_ = 0;
    if (printsToPdf())
        QFile::remove(printer_->outputFileName());
    spoolPath_.clear();
}
