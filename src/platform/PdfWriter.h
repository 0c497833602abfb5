// A PDF file written page by page from the printer surface's lines and glyphs. Qt's PDF engine
// spends most of a large printout compressing each page at a slow level and writing one text operator
// per glyph; this writer keeps the page geometry Qt's engine uses and writes each run of text as one
// operator. Glyphs go out as embedded font subsets (TrueType outlines as a CID font, other outlines as
// drawn glyph procedures). A glyph reads back through its font's map as the character it was first
// printed for; glyphs printed for anything else (another character, a base with its marks, a missing
// character's empty box) carry their text with them.
#pragma once

#include <QByteArray>
#include <QLineF>
#include <QPointF>
#include <QRawFont>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

class SafeFile;

class PdfWriter {
public:
    // Opens the file (throws AppError when it cannot be written). Drawing coordinates are device pixels
    // at resolution per inch, from the top-left corner of the printable area, which lies at origin
    // (points, from the page's top-left) on a page of pageSize points.
    PdfWriter(const QString& path, const QSizeF& pageSize, const QPointF& origin, double resolution);
    // A document never finished leaves no file.
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Whether glyphs of face can be written: a face that stands in for characters no installed font
    // has cannot (the printer prints its own missing-character box for them instead).
    static bool canEmbed(const QRawFont& face);

    // Straight lines of width device pixels.
    void drawLines(const QLineF* lines, int count, double width);
    // The characters of text that the next glyphs of a drawing, in order, were shaped from: one
    // character or several (a base and its marks, a ligature's letters), none for glyphs that stand for
    // nothing.
    struct Cluster {
        int glyphs;
        qsizetype from, length;
    };
    struct Clip {
        double left, right;
    };
    // Glyphs of face at their baseline positions, read back as the text of their clusters, which
    // cover the glyphs in order. emboldened thickens the outlines, for bold type the face has no bold
    // of its own. Nothing outside clip's left and right (device x) shows when clip is given. Throws
    // AppError for a face that cannot be embedded.
    void drawGlyphs(const QRawFont& face, const quint32* glyphs, const QPointF* positions, int count, QStringView text,
                    const Cluster* clusters, int clusterCount, bool emboldened = false, const Clip* clip = nullptr);
    void newPage();
    // Writes the fonts and the file's index and puts the file in place; throws AppError on a failed write.
    void finish();

private:
    struct Font;
    // A font as the pages name it: a face's CID font, or one of its glyph procedure fonts of 256 codes.
    struct Resource {
        int objectId;
    };
    Font& fontFor(const QRawFont& face);
    int newObject() { return nextId_++; }
    void beginObject(int id);
    void write(const QByteArray& bytes);
    void writeStream(int id, const QByteArray& dict, const QByteArray& data, bool compress, int level);
    void writeStreamObject(int id, const QByteArray& dict, const QByteArray& body, bool compressed);
    void endPage();
    void writeFont(Font& font);
    void writeTrueType(Font& font);
    void writeGlyphProcedures(Font& font);
    QByteArray toUnicode(const Font& font, int chunk) const;
    // Where a text object stands: runs of glyphs on one baseline go on in one array across calls.
    struct TextState {
        int resource = -1;
        double size = 0;
        bool bold = false;
        bool inArray = false;
        bool inString = false;
        double pen = 0;
        double y = 0;
    };
    static void closeRun(QByteArray& out, TextState& state);
    void appendText(QByteArray& out, TextState& state, Font& font, double size, bool emboldened, const quint32* glyphs,
                    const QPointF* positions, int count, QStringView text, const Cluster* clusters, int clusterCount);

    // The page before, its stream compressed on another thread while this one is drawn.
    class Deflater;
    struct PendingPage {
        int contentId = 0;
        int pageId = 0;
        QByteArray page;  // the page object
    };
    void writePendingPage();

    std::unique_ptr<SafeFile> file_;
    std::unique_ptr<Deflater> deflater_;
    std::optional<PendingPage> pending_;
    qint64 written_ = 0;
    std::vector<qint64> offsets_;  // by object id; 0 for objects not yet written
    int nextId_ = 1;
    int pagesId_ = 0;
    std::vector<int> pageIds_;
    QByteArray pageHeader_;
    QSizeF pageSize_;

    // The page being drawn.
    QByteArray clipped_;
    QByteArray lines_;
    double lineWidth_ = -1;
    QByteArray text_;
    TextState textState_;

    std::vector<std::unique_ptr<Font>> fonts_;
    std::vector<Resource> resources_;
    Font* lastFont_ = nullptr;
    QRawFont lastFace_;
};
