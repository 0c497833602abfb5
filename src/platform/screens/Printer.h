// The printer as a page-by-page drawing surface, with the members the printing code was written
// against: no print dialog, no preview. Lengths are in the units ScaleMode names (twips unless a caller
// says otherwise); one conversion turns them into device pixels. Text is placed by its top-left corner,
// in a face whose glyphs a PDF maps back to the characters printed (a Chinese stand-in where the
// font's own face would not).
#pragma once

#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PdfWriter;
class QFontMetricsF;
class QPrinter;

// The print system that takes printouts for a printer, as PDF files (CUPS); tests put a stand-in in its
// place.
class PrintSystem {
public:
    struct Job {
        QString printer;
        QString pdfPath;
        QString title;
        QString paper;  // the page size's name, "A4"
        bool landscape = false;
    };
    // What became of a job handed over.
    struct Answer {
        enum class Kind {
            Printing,      // taken and seen done, or nothing stands in its way
            Sent,          // taken and still under way when the watch ended: followed, said only if it fails
            Refused,       // not taken
            WillNotPrint,  // taken, but held, stopped, cancelled or failed, or its printer stopped or offline
        };
        Kind kind = Kind::Printing;
        QString why;     // in Chinese, for the user
        QString detail;  // the print system's own words, for the log
        int job = 0;     // the job to follow, when Sent
    };
    virtual ~PrintSystem() = default;
    // The printer printouts go to: the system's default, else its first; empty when it has none.
    virtual QString defaultPrinter() const = 0;
    // False when the system has printers but none is its default (defaultPrinter() is then its first).
    virtual bool hasDefaultPrinter() const { return true; }
    // Hands the job over and looks at its state and its queue's for a moment afterwards.
    virtual Answer submit(const Job& job) = 0;
    // A later look at a job that was Sent: nullopt while it is still under way.
    virtual std::optional<Answer> follow(const QString& printer, int job)
    {
        static_cast<void>(printer);
        static_cast<void>(job);
        return Answer{};
    }
    // True the first time only: that no printer is the default is said once per start.
    bool firstWithoutDefault() { return !std::exchange(toldWithoutDefault_, true); }

    static PrintSystem& Current();
    // Replaces the print system (tests); nullptr restores the real one.
    // Jobs still followed are dropped with the system that took them.
    static void Set(std::unique_ptr<PrintSystem> system);

private:
    bool toldWithoutDefault_ = false;
};

// The printer printouts go to among a print system's queues: its default, else its first; empty when it
// has none.
QString PreferredPrinter(const QString& systemDefault, const QStringList& queues);

// What CUPS shows of a job it took and of its printer.
struct CupsJobView {
    int jobState = 0;      // IPP job state; 0 when CUPS no longer lists the job
    int printerState = 0;  // IPP printer state
    QString reasons;       // the printer's state reasons
    QString message;       // the printer's state message while the job waits or prints, as CUPS gives it
};
// What that means for the user: nullopt while the job is still under way (waiting its turn or printing,
// whatever progress CUPS reports); the states' meaning in Chinese, never CUPS's own words, once it is not.
std::optional<PrintSystem::Answer> CupsJobAnswer(const CupsJobView& view);

class Printer {
public:
    enum ScaleModeValue { vbTwips = 1, vbPoints = 2, vbPixels = 3, vbInches = 5, vbMillimeters = 6, vbCentimeters = 7 };
    enum OrientationValue { vbPRORPortrait = 1, vbPRORLandscape = 2 };

    // The system's default printer; a PDF file in the user's documents folder when there is none
    // (the user is told where, and that file is opened with the desktop's viewer, once the document ends).
    // A document for a printer is written as a PDF file of its own and handed to the print system when
    // it ends; when the print system refuses it, the user may send it again or keep it as a PDF file.
    Printer();
    // Prints into the PDF file at path (A4); the file is written when the document ends.
    explicit Printer(const QString& pdfPath);
    virtual ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // The program's current printer: every printout uses it, and its orientation stays as last set.
    static Printer& Current();
    // Drops the current printer (tests): the next Current() is a new one with the default settings.
    static void ResetCurrent();

    QString DeviceName() const;
    bool printsToPdf() const;
    // Sends the next documents to the PDF file at path; an empty path returns to the default printer.
    void setPdfOutput(const QString& path);

    int Orientation() const;
    // False when the printer refuses the orientation; the orientation then stays as it was.
    virtual bool setOrientation(int orientation);

    int ScaleMode() const { return scaleMode_; }
    void setScaleMode(int mode);  // throws AppError for a mode without a fixed length
    // The printable area of the page, in scale units.
    double ScaleWidth() const;
    double ScaleHeight() const;

    QString FontName() const { return font_.family(); }
    void setFontName(const QString& name);
    double FontSize() const { return font_.pointSizeF(); }
    void setFontSize(double points);
    bool FontBold() const { return font_.bold(); }
    void setFontBold(bool bold);
    // Width of lines in device pixels (at least 1).
    int DrawWidth() const { return drawWidth_; }
    void setDrawWidth(int pixels);

    double TextWidth(const QString& text) const;
    // Height of one line of the current font, times the number of lines in text.
    double TextHeight(const QString& text) const;

    double CurrentX() const { return currentX_; }
    void setCurrentX(double x) { currentX_ = x; }
    double CurrentY() const { return currentY_; }
    void setCurrentY(double y) { currentY_ = y; }

    // Prints text with its top at CurrentY from CurrentX, then moves to the start of the next line.
    void Print(const QString& text);
    // Prints text and stays on the line, just after it.
    void PrintWithoutLineEnd(const QString& text);
    // Prints text like Print, leaving out whatever would reach left of left or right of right, so that a
    // table's cell text stays inside its cell.
    void PrintClipped(const QString& text, double left, double right);
    void Line(double x1, double y1, double x2, double y2);

    // Ends the page; the next output goes on a new one.
    void NewPage();
    // Ends the document and hands it to the printer (or closes the PDF file). A refusal of the printer
    // is told to the user, who sends the document again or has it kept as a PDF file.
    void EndDoc();
    // Abandons the document being printed (nothing reaches the printer or the file).
    void KillDoc();
    // The page being printed, counted from 1; 0 when no document has begun.
    int Page() const { return page_; }

private:
    void configureForPdf(const QString& path);
    void useSystemPrinter();
    // The file the document being printed is written to.
    QString documentPath() const;
    void handToPrintSystem();
    // Without a printer: says where the PDF was written, then opens it.
    void tellWhereTheFileWent();
    void ensureDocument();
    void flushPending();
    bool plain() const;
    class ReadBack;
    struct Face;
    struct FaceChoice {
        const Face* face;
        bool glyphs;  // the face has every character, and the glyphs looked up are its own
    };
    FaceChoice faceFor(const QString& text, quint32* glyphs, int& count) const;
    const Face* candidateFace(std::size_t index) const;
    const Face& fallbackFace() const;
    QRawFont missingCharacterFace() const;
    // The first face that can be embedded and has every one of the characters; invalid when none has.
    QRawFont embeddableFaceWith(QStringView chars) const;
    struct Clip {
        double left, right;  // device x
    };
    double unitsPerInch() const;
    double toDevice(double units) const;
    double toUnits(double device) const;
    const QFontMetricsF& metrics() const;
    // The glyphs a text is printed with in the current font, and their advances (device pixels).
    struct Shaped {
        QString text;
        FaceChoice choice{nullptr, false};
        QVarLengthArray<quint32, 64> glyphs;
        QVarLengthArray<QPointF, 64> advances;
        bool advancesKnown = false;
    };
    // Right-aligned cells are measured and then printed: the second look-up reuses the first.
    const Shaped& shape(const QString& text) const;
    void drawText(const QString& text, const Clip* clip = nullptr);
    void drawPdfText(const QString& text, const QPointF& baseline, const Clip* clip);
    bool documentOpen() const { return pdf_ != nullptr; }
    // Runs a step of the PDF writer; a failed write abandons the document, leaving no file.
    template <typename Step>
    void writePdf(Step step);

    // The page settings; every document is written by our own PDF writer, Qt's engine being far slower
    // on large printouts and silent when the print system refuses a job.
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<PdfWriter> pdf_;
    QString systemPrinter_;     // the print system's printer; empty when printing to a PDF file
    bool firstPrinter_ = false; // the system has no default printer: systemPrinter_ is its first
    QString spoolPath_;         // the document being written for it
    bool pdfFallback_ = false;  // no printer exists: each document becomes a new PDF file
    double resolution_ = 1200;  // device pixels per inch
    int scaleMode_ = vbTwips;
    QFont font_;
    int drawWidth_ = 1;
    double currentX_ = 0;
    double currentY_ = 0;
    int page_ = 0;
    // Lines held back and drawn together before the page ends: ruled tables put thousands of short
    // lines on a page, and touching ones are joined into one stroke.
    std::vector<QLineF> pendingLines_;
    // The faces text may be drawn in for a font: its own first, then Chinese stand-ins, added as a
    // text needs them.
    struct FontFaces {
        QFont font;
        std::vector<std::unique_ptr<Face>> faces;
        std::size_t standInsTried = 0;
        std::unique_ptr<Face> fallback;
    };
    // The current font's faces, found again when a font comes back.
    FontFaces& currentFaces() const;
    // Those of the last fonts used, the current one's last: every page's title and table take turns,
    // and looking a font's faces up anew each time was a fifth of a large printout.
    mutable std::vector<std::unique_ptr<FontFaces>> fontFaces_;
    mutable std::unique_ptr<QFontMetricsF> metrics_;
    mutable double ascent_ = 0;       // of metrics_, read once: the font engine is looked up on every call
    mutable double lineSpacing_ = 0;
    mutable Shaped shaped_;
};
