// Editing an existing workbook as a package: its XML parts are edited as text at the places found by
// parsing, so that everything this writer does not touch stays byte for byte as it was.
#include "platform/xlsx/xlsx_parts.h"

#include "platform/AppError.h"
#include "platform/TextLines.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

namespace xlsx {

namespace {

// Bounds on the parts this writer parses (content types, relationships, the workbook, its styles): far above
// what Excel writes (its 64,000 cell styles included), far below what would take the machine's memory. A
// part that unpacks to many times its packed size is a zip bomb, not a workbook.
constexpr zip_uint64_t kMaxXmlPart = 16u << 20;
constexpr size_t kMaxXmlElements = 400000;
constexpr int kMaxXmlDepth = 100;
constexpr zip_uint64_t kMaxExpansion = 100;
constexpr zip_uint64_t kExpansionFreeSize = 1u << 20;
// What a real workbook holds: a few hundred sheets at most (LibreOffice stops at 10,000, Excel slows to a
// crawl long before), one relationship for each and a few more, a content type for each of its parts (a
// sheet's drawing, chart and comments each have one);
// Excel allows some 250 number formats of a workbook's own.
constexpr int kMaxSheets = 4000;
constexpr int kMaxRelationships = 10000;
constexpr int kMaxContentTypes = 10000;
constexpr int kMaxNumberFormats = 4000;
constexpr int kMaxStyleLists = 100;
constexpr int kMaxOtherEntries = 1000;
// Qt's reader compares an element's attributes pairwise, and a reader that meets a tag longer than any
// real one has no end to look for: each is bounded before it sees the part, so that a part costs time in
// proportion to its size. Excel writes a dozen attributes at most, namespaces included.
constexpr int kMaxXmlAttributes = 100;
constexpr qsizetype kMaxXmlTag = 64 * 1024;
// Every part of a workbook is an entry of its zip archive: the sheets, their relationships and what they
// hold. libzip holds the whole directory in memory, so its size is read from the archive's end first.
constexpr quint64 kMaxZipEntries = 20000;
const QString kOfficeDocumentType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
const QString kCalcChainType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain");
const QString kPackageRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kContentTypesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");

// One element of a parsed part that the writer reads or edits, with the attributes it reads and where its
// tags lie in the part's bytes. Only those are kept: a part's other elements cost nothing beyond its bytes.
struct XmlNode {
    QString name;  // local name
    // Name ("{namespace}name" for one in a namespace), value.
    std::vector<std::pair<QString, QString>> attributes;
    int parent = -1;
    int childElements = 0;  // kept or not
    qsizetype start = 0, startTagEnd = 0, endTagStart = 0, end = 0;
    bool selfClosing() const { return endTagStart == startTagEnd; }
    QString attr(QStringView name) const
    {
        for (const auto& [key, value] : attributes)
            if (key == name)
                return value;
        return {};
    }
};

// Which elements of a part are kept (its root always is): the root's children named name (any name when
// null), or the children named name of a kept child named parent; how many of them a real part holds; and
// the attributes read of them, blank-separated ("{namespace}name" for one in a namespace). Those with null
// for attributes are only counted.
struct Kept {
    const char* parent;
    const char* name;
    int limit;
    const char* what;  // names them in a refusal
    const char* attributes;
    // Whether an element named element under the kept node p is one of these.
    bool matches(const XmlNode& p, QStringView element) const
    {
        if (parent ? p.parent != 0 || p.name != QLatin1String(parent) : p.parent != -1)
            return false;
        return !name || element == QLatin1String(name);
    }
};

// A part as UTF-8 bytes, the elements kept from it, and the edits to make to it (all at byte offsets).
struct XmlPart {
    std::string entry;  // zip entry name
    QByteArray bytes;
    QString rootNamespace;
    QXmlStreamNamespaceDeclarations rootNamespaces;
    std::deque<XmlNode> nodes;
    struct Edit {
        qsizetype from, to;
        QString text;
    };
    std::vector<Edit> edits;

    QString textAt(qsizetype from, qsizetype to) const { return QString::fromUtf8(bytes.constData() + from, to - from); }
    // The element's name as written, prefix and all.
    QString qname(int node) const
    {
        const XmlNode& n = nodes[static_cast<size_t>(node)];
        qsizetype end = n.start + 1;
        while (end < n.startTagEnd && !std::strchr(" \t\r\n/>", bytes[end]))
            ++end;
        return textAt(n.start + 1, end);
    }
    int child(int parent, const QString& name) const
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent == parent && nodes[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<int> children(int parent, const QString& name) const
    {
        std::vector<int> out;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent == parent && nodes[i].name == name)
                out.push_back(static_cast<int>(i));
        return out;
    }
    QString prefix(int node) const
    {
        const QString q = qname(node);
        const qsizetype colon = q.indexOf(u':');
        return colon < 0 ? QString() : q.left(colon + 1);
    }
    void replace(qsizetype from, qsizetype to, const QString& with) { edits.push_back({from, to, with}); }
    // Adds xml as the last children of node.
    void append(int node, const QString& xml)
    {
        const XmlNode& n = nodes[static_cast<size_t>(node)];
        if (!n.selfClosing()) {
            replace(n.endTagStart, n.endTagStart, xml);
            return;
        }
        QString open = textAt(n.start, n.startTagEnd);
        open.chop(2);  // "/>"
        replace(n.start, n.end, open.trimmed() + u'>' + xml + QStringLiteral("</") + qname(node) + u'>');
    }
    void remove(int node)
    {
        const XmlNode& n = nodes[static_cast<size_t>(node)];
        replace(n.start, n.end, {});
    }
    // Sets the count attribute of node's start tag.
    void setCount(int node, int count)
    {
        const XmlNode& n = nodes[static_cast<size_t>(node)];
        const QString tag = textAt(n.start, n.startTagEnd);
        static const QRegularExpression countAttr(QStringLiteral("(\\scount\\s*=\\s*)([\"'])[^\"']*\\2"));
        QString changed = tag;
        const QRegularExpressionMatch m = countAttr.match(tag);
        if (m.hasMatch()) {
            changed.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + m.captured(2) + QString::number(count) + m.captured(2));
        } else {
            const qsizetype close = n.selfClosing() ? tag.size() - 2 : tag.size() - 1;
            changed.insert(close, QStringLiteral(" count=\"%1\"").arg(count));
        }
        replace(n.start, n.startTagEnd, changed);
    }
    std::string result() const
    {
        // Applied from the end, so earlier offsets stay right. At one offset a replacement goes first and
        // insertions then land before it, in the order they were asked.
        std::vector<size_t> order(edits.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const Edit& x = edits[a];
            const Edit& y = edits[b];
            if (x.from != y.from)
                return x.from > y.from;
            if (x.to != y.to)
                return x.to > y.to;
            return a > b;
        });
        std::string out = bytes.toStdString();
        for (const size_t i : order)
            out.replace(static_cast<size_t>(edits[i].from), static_cast<size_t>(edits[i].to - edits[i].from), edits[i].text.toStdString());
        return out;
    }
};

QString xmlAttr(const QString& value)
{
    return QString::fromStdString(XmlText(value, true));
}

// The folder of a part ("xl/" for "xl/workbook.xml") and a relationship target resolved against it.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString resolve(const QString& folder, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = decoded.startsWith(u'/') ? decoded.mid(1) : folder + decoded;
    return QDir::cleanPath(joined);
}

QString relsPartOf(const QString& part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    constexpr qsizetype kChunk = 1 << 16;
    for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
        const QString piece = decoder.decode(QByteArrayView(bytes).sliced(at, std::min(kChunk, bytes.size() - at)));
        if (decoder.hasError())
            return false;
    }
    return true;
}

// The byte offsets in a part's UTF-8 bytes of the reader's offsets (UTF-16 code units of the decoded
// text), asked for in growing order.
class ByteOffsets {
public:
    explicit ByteOffsets(const QByteArray& bytes) : bytes_(bytes)
    {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            byte_ = 3;  // the byte-order mark is no character of the text
    }
    qsizetype at(qint64 units)
    {
        while (units_ < units && byte_ < bytes_.size()) {
            const uchar lead = static_cast<uchar>(bytes_[byte_]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            byte_ += length;
            units_ += length == 4 ? 2 : 1;
        }
        return std::min(byte_, bytes_.size());
    }

private:
    const QByteArray& bytes_;
    qsizetype byte_ = 0;
    qint64 units_ = 0;
};

// Why a part's tags could cost more than their bytes: the first tag with more attributes or bytes than
// the bounds above, found in one pass. Comments, CDATA sections and processing instructions are stepped
// over; what is malformed is left to the reader.
std::optional<QString> tagProblem(const QByteArray& bytes)
{
    const auto skipTo = [&](qsizetype from, const char* end) {
        const qsizetype at = bytes.indexOf(end, from);
        return at < 0 ? bytes.size() : at + static_cast<qsizetype>(std::strlen(end));
    };
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while ((i = bytes.indexOf('<', i)) >= 0) {
        const QByteArrayView rest(p + i, n - i);
        if (rest.startsWith("<!--")) {
            i = skipTo(i + 4, "-->");
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            i = skipTo(i + 9, "]]>");
            continue;
        }
        if (rest.startsWith("<?")) {
            i = skipTo(i + 2, "?>");
            continue;
        }
        // To the tag's end outside quotes: each "=" there gives an attribute its value.
        int attributes = 0;
        char quote = 0;
        qsizetype j = i + 1;
        for (; j < n; ++j) {
            const char c = p[j];
            if (j - i >= kMaxXmlTag)
                return QStringLiteral("有标签超过%1字节").arg(kMaxXmlTag);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++attributes > kMaxXmlAttributes)
                    return QStringLiteral("有元素的属性超过%1个").arg(kMaxXmlAttributes);
            } else if (c == '>') {
                break;
            }
        }
        i = j + 1;
    }
    return std::nullopt;
}

std::uint64_t littleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint64_t value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + k));
    return value;
}

// How many entries the archive's end record says it has (ZIP64's record when the plain one is full), read
// before libzip loads the whole directory; nullopt without an end record, left for libzip to refuse.
std::optional<std::uint64_t> declaredEntries(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The end record is 22 bytes and a comment of at most 65,535, with ZIP64's locator of 20 before it.
    const qint64 tail = std::min<qint64>(f.size(), 22 + 65535 + 20);
    if (!f.seek(f.size() - tail))
        return std::nullopt;
    const QByteArray bytes = f.read(tail);
    const qsizetype end = bytes.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (end < 0 || end + 22 > bytes.size())
        return std::nullopt;
    std::uint64_t entries = littleEndian(bytes, end + 10, 2);
    if (entries == 0xFFFF && end >= 20 && bytes.mid(end - 20, 4) == QByteArrayView("PK\x06\x07", 4)) {
        if (f.seek(static_cast<qint64>(littleEndian(bytes, end - 20 + 8, 8)))) {
            const QByteArray zip64 = f.read(56);
            if (zip64.size() == 56 && zip64.startsWith(QByteArrayView("PK\x06\x06", 4)))
                entries = littleEndian(zip64, 32, 8);
        }
    }
    return entries;
}

} // namespace

struct Package::Impl {
    zip_t* archive = nullptr;
    QString original;
    XmlPart contentTypes, rootRels, workbook, workbookRels;
    std::optional<XmlPart> styles;
    QString workbookPart;
    int sheetsNode = -1;
    int relationshipsNode = -1;
    int typesNode = -1;
    struct Sheet {
        QString name;
        int node = -1;
        QString relId;
        QString relType;
        QString part;
    };
    std::vector<Sheet> sheets;
    std::deque<std::string> buffers;

    ~Impl()
    {
        if (archive)
            zip_discard(archive);
    }

    [[noreturn]] void refuse(const QString& reason) const
    {
        throw AppError(QStringLiteral("文件“%1”不是可以写入的Excel工作簿（%2），文件没有改动。")
                           .arg(QDir::toNativeSeparators(original), reason));
    }

    std::optional<zip_uint64_t> locate(const QString& entry) const
    {
        const zip_int64_t index = zip_name_locate(archive, entry.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
        if (index < 0)
            return std::nullopt;
        return static_cast<zip_uint64_t>(index);
    }

    // Reads a part as a stream, keeping the elements asked for and refusing a part that holds more of
    // them than a real one does: reading costs its own bytes and the elements kept, nothing per element
    // beyond those.
    XmlPart readXml(const QString& entry, std::initializer_list<Kept> kept) const
    {
        const std::optional<zip_uint64_t> index = locate(entry);
        if (!index)
            refuse(QStringLiteral("缺少%1").arg(entry));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, *index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            refuse(QStringLiteral("无法读取%1").arg(entry));
        if (st.size > kMaxXmlPart || (st.size > kExpansionFreeSize && st.size / kMaxExpansion > st.comp_size))
            refuse(QStringLiteral("%1解压后过大").arg(entry));
        XmlPart part;
        part.entry = zip_get_name(archive, *index, 0);
        part.bytes = QByteArray(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, *index, 0);
        if (!file)
            refuse(QStringLiteral("无法读取%1：%2").arg(entry, ZipError(archive)));
        const zip_int64_t got = st.size ? zip_fread(file, part.bytes.data(), st.size) : 0;
        zip_fclose(file);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
            refuse(QStringLiteral("%1已损坏").arg(entry));
        // Edits go in at byte offsets, which the reader's character offsets are mapped to: the part must be
        // UTF-8 throughout, as Excel writes it.
        if (!isUtf8(part.bytes))
            refuse(QStringLiteral("%1不是UTF-8编码").arg(entry));
        if (const std::optional<QString> problem = tagProblem(part.bytes))
            refuse(entry + QStringLiteral("中") + *problem);

        QBuffer device(&part.bytes);
        device.open(QIODevice::ReadOnly);
        QXmlStreamReader r(&device);
        ByteOffsets offsets(part.bytes);
        std::vector<int> open;  // the open elements, by index into part.nodes; -1 for those not kept
        std::vector<int> counts(kept.size(), 0);
        std::vector<std::optional<QStringList>> wanted;  // by rule, the attributes kept; nullopt: not kept
        for (const Kept& rule : kept)
            wanted.push_back(rule.attributes ? std::optional(QString::fromLatin1(rule.attributes).split(u' ', Qt::SkipEmptyParts))
                                             : std::nullopt);
        QSet<QString> names;   // element names, shared by the nodes
        QSet<QString> values;  // attribute values, likewise
        size_t elements = 0;
        qsizetype previous = offsets.at(0);
        while (!r.atEnd()) {
            const QXmlStreamReader::TokenType token = r.readNext();
            const qsizetype offset = offsets.at(r.characterOffset());
            if (token == QXmlStreamReader::StartDocument && !r.documentEncoding().isEmpty() &&
                r.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                refuse(QStringLiteral("%1不是UTF-8编码").arg(entry));
            if (token == QXmlStreamReader::StartElement) {
                if (++elements > kMaxXmlElements)
                    refuse(QStringLiteral("%1的元素过多").arg(entry));
                if (open.size() >= static_cast<size_t>(kMaxXmlDepth))
                    refuse(QStringLiteral("%1的元素嵌套过深").arg(entry));
                const int parent = open.empty() ? -1 : open.back();
                const QStringList* keep = nullptr;
                if (parent >= 0) {
                    XmlNode& p = part.nodes[static_cast<size_t>(parent)];
                    ++p.childElements;
                    size_t k = 0;
                    for (auto rule = kept.begin(); rule != kept.end(); ++rule, ++k) {
                        if (!rule->matches(p, r.name()))
                            continue;
                        if (++counts[k] > rule->limit)
                            refuse(QStringLiteral("%1中的%2超过%3个").arg(entry, QString::fromUtf8(rule->what)).arg(rule->limit));
                        if (wanted[k])
                            keep = &*wanted[k];
                        break;
                    }
                }
                if (keep || open.empty()) {
                    // No "<" stands inside a tag: the last one before the tag's end is its beginning (the
                    // reader may have looked ahead past the root's before its first token).
                    const qsizetype start = offset > 0 ? part.bytes.lastIndexOf('<', offset - 1) : -1;
                    if (start < 0 || (!open.empty() && start < previous) || part.bytes.at(offset - 1) != '>')
                        refuse(QStringLiteral("%1的内容有误").arg(entry));
                    XmlNode n;
                    n.name = *names.insert(r.name().toString());
                    if (open.empty()) {
                        part.rootNamespace = r.namespaceUri().toString();
                        part.rootNamespaces = r.namespaceDeclarations();
                    } else {
                        for (const QXmlStreamAttribute& a : r.attributes()) {
                            const QString key = a.namespaceUri().isEmpty()
                                                    ? a.name().toString()
                                                    : QStringLiteral("{%1}%2").arg(a.namespaceUri(), a.name());
                            // Names and values that repeat (a relationship's type) are held once.
                            const qsizetype at = keep->indexOf(key);
                            if (at >= 0)
                                n.attributes.emplace_back(keep->at(at), *values.insert(a.value().toString()));
                        }
                    }
                    n.parent = parent;
                    n.start = start;
                    n.startTagEnd = offset;
                    open.push_back(static_cast<int>(part.nodes.size()));
                    part.nodes.push_back(std::move(n));
                } else {
                    open.push_back(-1);
                }
            } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
                if (open.back() >= 0) {
                    XmlNode& n = part.nodes[static_cast<size_t>(open.back())];
                    n.endTagStart = previous;
                    n.end = offset;
                    if (offset != n.startTagEnd && (part.bytes.at(previous) != '<' || part.bytes.at(offset - 1) != '>'))
                        refuse(QStringLiteral("%1的内容有误").arg(entry));
                }
                open.pop_back();
            }
            previous = offset;
        }
        if (r.hasError() || part.nodes.empty())
            refuse(QStringLiteral("%1的内容有误").arg(entry));
        return part;
    }

    void open(const QString& path)
    {
        const QString tooMany = QStringLiteral("压缩包中的文件超过%1个").arg(kMaxZipEntries);
        if (declaredEntries(path).value_or(0) > kMaxZipEntries)
            refuse(tooMany);
        int error = 0;
        archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
        if (!archive)
            refuse(QStringLiteral("不是.xlsx格式的文件"));
        if (zip_get_num_entries(archive, 0) > static_cast<zip_int64_t>(kMaxZipEntries))
            refuse(tooMany);
        contentTypes = readXml(QStringLiteral("[Content_Types].xml"), {{nullptr, "Override", kMaxContentTypes, "内容类型", "PartName"},
                                                                       {nullptr, nullptr, kMaxOtherEntries, "其他元素", nullptr}});
        typesNode = 0;
        if (contentTypes.nodes[0].name != u"Types")
            refuse(QStringLiteral("[Content_Types].xml的内容有误"));
        rootRels = readXml(QStringLiteral("_rels/.rels"), {{nullptr, "Relationship", kMaxRelationships, "关系", "Type Target"},
                                                              {nullptr, nullptr, kMaxOtherEntries, "其他元素", nullptr}});
        for (const int i : rootRels.children(0, QStringLiteral("Relationship")))
            if (rootRels.nodes[static_cast<size_t>(i)].attr(QStringLiteral("Type")) == kOfficeDocumentType)
                workbookPart = resolve(QString(), rootRels.nodes[static_cast<size_t>(i)].attr(QStringLiteral("Target")));
        if (workbookPart.isEmpty())
            refuse(QStringLiteral("找不到工作簿部分"));
        workbook = readXml(workbookPart, {{nullptr, "sheets", 1, "工作表列表", ""},
                                         {"sheets", "sheet", kMaxSheets, "工作表",
                                          "name sheetId state {http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"}});
        const XmlNode& root = workbook.nodes[0];
        if (root.name != u"workbook" || workbook.rootNamespace != QLatin1String(kMainNs))
            refuse(QStringLiteral("不是Excel工作簿"));
        sheetsNode = workbook.child(0, QStringLiteral("sheets"));
        if (sheetsNode < 0)
            refuse(QStringLiteral("工作簿没有工作表列表"));

        workbookRels = readXml(relsPartOf(workbookPart), {{nullptr, "Relationship", kMaxRelationships, "关系", "Id Type Target TargetMode"},
                                                          {nullptr, nullptr, kMaxOtherEntries, "其他元素", nullptr}});
        relationshipsNode = 0;
        std::map<QString, std::pair<QString, QString>> targets;  // id -> type, part
        for (const int i : workbookRels.children(0, QStringLiteral("Relationship"))) {
            const XmlNode& rel = workbookRels.nodes[static_cast<size_t>(i)];
            if (rel.attr(QStringLiteral("TargetMode")) == u"External")
                continue;
            targets[rel.attr(QStringLiteral("Id"))] = {rel.attr(QStringLiteral("Type")),
                                                       resolve(folderOf(workbookPart), rel.attr(QStringLiteral("Target")))};
        }
        for (const int i : workbook.children(sheetsNode, QStringLiteral("sheet"))) {
            const XmlNode& node = workbook.nodes[static_cast<size_t>(i)];
            Sheet sheet;
            sheet.name = node.attr(QStringLiteral("name"));
            sheet.node = i;
            sheet.relId = node.attr(QStringLiteral("{%1}id").arg(QLatin1String(kRelNs)));
            const auto target = targets.find(sheet.relId);
            if (target == targets.end())
                refuse(QStringLiteral("工作表“%1”缺少对应的部分").arg(sheet.name));
            sheet.relType = target->second.first;
            sheet.part = target->second.second;
            sheets.push_back(sheet);
        }
        // Excel tells sheet names apart without regard to letter case, and opens no workbook with two alike.
        std::map<QString, QString> names;  // case-folded -> as written
        for (const Sheet& sheet : sheets) {
            const auto [seen, isNew] = names.try_emplace(sheet.name.toCaseFolded(), sheet.name);
            if (isNew)
                continue;
            const QString first = EscapeHiddenCharacters(QuotedField(seen->second));
            const QString again = EscapeHiddenCharacters(QuotedField(sheet.name));
            refuse(seen->second == sheet.name ? QStringLiteral("有两个工作表都叫“%1”").arg(first)
                                              : QStringLiteral("工作表“%1”与“%2”只差字母大小写").arg(first, again));
        }
        for (const auto& [id, target] : targets) {
            if (target.first == QLatin1String(kStylesType)) {
                if (!locate(target.second))
                    refuse(QStringLiteral("缺少%1").arg(target.second));
                styles = readXml(target.second, {{nullptr, nullptr, kMaxStyleLists, "样式列表", ""},
                                                 {"numFmts", "numFmt", kMaxNumberFormats, "数字格式", "numFmtId"}});
            }
        }
    }

    // "r:" as the workbook part declares the relationships namespace, or a declaration of its own.
    QString relPrefix() const
    {
        for (const QXmlStreamNamespaceDeclaration& ns : workbook.rootNamespaces)
            if (ns.namespaceUri() == QLatin1String(kRelNs) && !ns.prefix().isEmpty())
                return ns.prefix().toString() + u':';
        return QStringLiteral("xmlns:r=\"%1\" r:").arg(QLatin1String(kRelNs));
    }

    const Sheet* findSheet(const QString& name, Qt::CaseSensitivity cs) const
    {
        for (const Sheet& s : sheets)
            if (s.name.compare(name, cs) == 0)
                return &s;
        return nullptr;
    }

    QString unusedRelId() const
    {
        std::vector<QString> ids;
        for (const int i : workbookRels.children(0, QStringLiteral("Relationship")))
            ids.push_back(workbookRels.nodes[static_cast<size_t>(i)].attr(QStringLiteral("Id")));
        for (int n = static_cast<int>(ids.size()) + 1;; ++n) {
            const QString id = QStringLiteral("rId%1").arg(n);
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                return id;
        }
    }

    QString unusedPart(const QString& folder, const QString& stem, int from) const
    {
        for (int n = from;; ++n) {
            const QString part = folder + stem + QString::number(n) + QStringLiteral(".xml");
            if (!locate(part))
                return part;
        }
    }

    QString relativeToWorkbook(const QString& part) const
    {
        const QString folder = folderOf(workbookPart);
        return part.startsWith(folder) ? part.mid(folder.size()) : u'/' + part;
    }

    void addRelationship(const QString& id, const char* type, const QString& part, std::vector<QString>& added)
    {
        const QString p = workbookRels.prefix(relationshipsNode);
        added.push_back(QStringLiteral("<%1Relationship Id=\"%2\" Type=\"%3\" Target=\"%4\"/>")
                            .arg(p, xmlAttr(id), QLatin1String(type), xmlAttr(relativeToWorkbook(part))));
    }

    void addOverride(const QString& part, const char* contentType, QString& added) const
    {
        added += QStringLiteral("<%1Override PartName=\"/%2\" ContentType=\"%3\"/>")
                     .arg(contentTypes.prefix(typesNode), xmlAttr(part), QLatin1String(contentType));
    }

    // A replaced sheet is shown again if it was hidden, as the export shows the sheet it writes.
    void showSheet(const Sheet& sheet)
    {
        const XmlNode& n = workbook.nodes[static_cast<size_t>(sheet.node)];
        const QString state = n.attr(QStringLiteral("state"));
        if (state.isEmpty() || state == u"visible")
            return;
        QString tag = workbook.textAt(n.start, n.startTagEnd);
        static const QRegularExpression stateAttr(QStringLiteral("\\s+state\\s*=\\s*([\"'])[^\"']*\\1"));
        tag.remove(stateAttr);
        workbook.replace(n.start, n.startTagEnd, tag);
    }

    // The cached order of formula cells names cells of the sheet being replaced; Excel rebuilds it.
    void dropCalcChain()
    {
        for (const int i : workbookRels.children(0, QStringLiteral("Relationship"))) {
            const XmlNode& rel = workbookRels.nodes[static_cast<size_t>(i)];
            if (rel.attr(QStringLiteral("Type")) != kCalcChainType)
                continue;
            const QString part = resolve(folderOf(workbookPart), rel.attr(QStringLiteral("Target")));
            workbookRels.remove(i);
            if (const auto index = locate(part))
                zip_delete(archive, *index);
            for (const int o : contentTypes.children(typesNode, QStringLiteral("Override")))
                if (contentTypes.nodes[static_cast<size_t>(o)].attr(QStringLiteral("PartName")).compare(u'/' + part, Qt::CaseInsensitive) == 0)
                    contentTypes.remove(o);
        }
    }

    void extendStyles(const std::vector<ExcelWorkbook::CellFormat>& formats, const StyleBases& bases, QString& overrides,
                      std::vector<QString>& relationships)
    {
        const StyleAdditions add = BuildStyleAdditions(formats, bases);
        if (!styles) {
            // A workbook without a styles part gets one of its own.
            const QString part = unusedPart(folderOf(workbookPart), QStringLiteral("styles"), 1);
            PutBuffer(archive, part.toStdString(), NewStylesPart(add), buffers);
            addRelationship(unusedRelId(), kStylesType, part, relationships);
            addOverride(part, kStylesContent, overrides);
            return;
        }
        XmlPart& s = *styles;
        auto extend = [&](const QString& name, const std::string& elements, int added) {
            if (!added)
                return;
            const int node = s.child(0, name);
            const XmlNode& n = s.nodes[static_cast<size_t>(node)];
            if (n.selfClosing()) {
                const QString qname = s.qname(node);
                s.replace(n.start, n.end, QStringLiteral("<%1 count=\"%2\">").arg(qname).arg(added) + QString::fromStdString(elements) +
                                              QStringLiteral("</%1>").arg(qname));
                return;
            }
            s.setCount(node, n.childElements + added);
            s.append(node, QString::fromStdString(elements));
        };
        if (add.numFmtCount) {
            const int numFmts = s.child(0, QStringLiteral("numFmts"));
            if (numFmts >= 0) {
                extend(QStringLiteral("numFmts"), add.numFmts, add.numFmtCount);
            } else {
                // The number formats come first among the styles part's children.
                const XmlNode& first = s.nodes[static_cast<size_t>(s.child(0, QStringLiteral("fonts")))];
                s.replace(first.start, first.start,
                          QStringLiteral("<%1numFmts count=\"%2\">").arg(bases.prefix.c_str()).arg(add.numFmtCount) +
                              QString::fromStdString(add.numFmts) + QStringLiteral("</%1numFmts>").arg(bases.prefix.c_str()));
            }
        }
        extend(QStringLiteral("fonts"), add.fonts, add.fontCount);
        extend(QStringLiteral("borders"), add.borders, add.borderCount);
        extend(QStringLiteral("cellXfs"), add.xfs, add.xfCount);
    }
};

Package::Package(const QString& copyPath, const QString& original) : d_(std::make_unique<Impl>())
{
    d_->original = original;
    d_->open(copyPath);
    if (!d_->styles) {
        bases_.prefix.clear();
        return;
    }
    const XmlPart& s = *d_->styles;
    const int fonts = s.child(0, QStringLiteral("fonts"));
    const int borders = s.child(0, QStringLiteral("borders"));
    const int cellXfs = s.child(0, QStringLiteral("cellXfs"));
    if (fonts < 0 || borders < 0 || cellXfs < 0)
        d_->refuse(QStringLiteral("样式部分不完整"));
    bases_.prefix = s.prefix(0).toStdString();
    // Those lists hold nothing but their entries.
    bases_.fontBase = s.nodes[static_cast<size_t>(fonts)].childElements;
    bases_.borderBase = s.nodes[static_cast<size_t>(borders)].childElements;
    bases_.xfBase = s.nodes[static_cast<size_t>(cellXfs)].childElements;
    const int numFmts = s.child(0, QStringLiteral("numFmts"));
    if (numFmts >= 0)
        for (const int i : s.children(numFmts, QStringLiteral("numFmt")))
            bases_.firstNumFmtId = std::max(bases_.firstNumFmtId, s.nodes[static_cast<size_t>(i)].attr(QStringLiteral("numFmtId")).toInt() + 1);
}

Package::~Package() = default;

void Package::checkSheetName(const QString& name) const
{
    const Impl::Sheet* exact = d_->findSheet(name, Qt::CaseSensitive);
    if (exact) {
        if (exact->relType != QLatin1String(kWorksheetType))
            throw AppError(QStringLiteral("工作簿中的“%1”不是工作表（可能是图表），不能写入").arg(name));
        return;
    }
    if (const Impl::Sheet* other = d_->findSheet(name, Qt::CaseInsensitive))
        throw AppError(QStringLiteral("工作簿中已有工作表“%1”，与“%2”只差字母大小写，Excel不能区分").arg(other->name, name));
}

void Package::commit(const std::vector<SheetOutput>& sheets, const std::vector<ExcelWorkbook::CellFormat>& formats)
{
    Impl& d = *d_;
    QString overrides;
    std::vector<QString> relationships;
    QString newSheets;
    bool replaced = false;
    int nextSheetId = 1;
    for (const Impl::Sheet& s : d.sheets)
        nextSheetId = std::max(nextSheetId, d.workbook.nodes[static_cast<size_t>(s.node)].attr(QStringLiteral("sheetId")).toInt() + 1);
    int nextPart = static_cast<int>(d.sheets.size()) + 1;

    for (const SheetOutput& out : sheets) {
        checkSheetName(out.name);
        if (const Impl::Sheet* old = d.findSheet(out.name, Qt::CaseSensitive)) {
            const auto index = d.locate(old->part);
            PutDeflated(d.archive, index ? std::string(zip_get_name(d.archive, *index, 0)) : old->part.toStdString(), out.part);
            // The old sheet's own relationships (drawings, comments, tables) belonged to its old content.
            if (const auto rels = d.locate(relsPartOf(old->part)))
                zip_delete(d.archive, *rels);
            d.showSheet(*old);
            replaced = true;
            continue;
        }
        const QString part = d.unusedPart(folderOf(d.workbookPart) + QStringLiteral("worksheets/"), QStringLiteral("sheet"), nextPart);
        nextPart = part.mid(part.lastIndexOf(u't') + 1).chopped(4).toInt() + 1;
        PutDeflated(d.archive, part.toStdString(), out.part);
        const QString id = d.unusedRelId();
        d.addRelationship(id, kWorksheetType, part, relationships);
        // The new relationship must be seen by the next unusedRelId().
        XmlNode placeholder;
        placeholder.name = QStringLiteral("Relationship");
        placeholder.parent = 0;
        placeholder.attributes.emplace_back(QStringLiteral("Id"), id);
        d.workbookRels.nodes.push_back(placeholder);
        d.addOverride(part, kWorksheetContent, overrides);
        newSheets += QStringLiteral("<%1sheet name=\"%2\" sheetId=\"%3\" %4id=\"%5\"/>")
                         .arg(d.workbook.prefix(d.sheetsNode), xmlAttr(out.name), QString::number(nextSheetId++),
                              d.relPrefix(), xmlAttr(id));
    }
    if (replaced)
        d.dropCalcChain();
    d.extendStyles(formats, bases_, overrides, relationships);

    if (!newSheets.isEmpty())
        d.workbook.append(d.sheetsNode, newSheets);
    if (!relationships.empty()) {
        QString all;
        for (const QString& r : relationships)
            all += r;
        d.workbookRels.append(d.relationshipsNode, all);
    }
    if (!overrides.isEmpty())
        d.contentTypes.append(d.typesNode, overrides);

    for (XmlPart* part : {&d.workbook, &d.workbookRels, &d.contentTypes}) {
        if (!part->edits.empty())
            PutBuffer(d.archive, part->entry, part->result(), d.buffers);
    }
    if (d.styles && !d.styles->edits.empty())
        PutBuffer(d.archive, d.styles->entry, d.styles->result(), d.buffers);

    if (zip_close(d.archive) != 0) {
        const QString reason = ZipWriteError(d.archive);
        zip_discard(d.archive);
        d.archive = nullptr;
        throw AppError(QStringLiteral("无法写入Excel工作簿：%1").arg(reason));
    }
    d.archive = nullptr;
}

} // namespace xlsx
