#include "attendance/ClockImport.h"

#include "attendance/AttendanceSetup.h"
#include "platform/Database.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

int digits(QByteArrayView s, qsizetype at, int n)
{
    if (at + n > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[at + i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "yyyy-MM-dd hh:mm[:ss]" ("/" between the date's parts also); false otherwise.
bool parseTime(QByteArrayView s, QDate& date, QTime& time)
{
    s = s.trimmed();
    if (s.size() != 16 && s.size() != 19)
        return false;
    const char sep = s[4];
    if ((sep != '-' && sep != '/') || s[7] != sep || s[10] != ' ' || s[13] != ':' || (s.size() == 19 && s[16] != ':'))
        return false;
    date = QDate(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
    time = QTime(digits(s, 11, 2), digits(s, 14, 2), s.size() == 19 ? digits(s, 17, 2) : 0);
    return date.isValid() && time.isValid();
}

// Wall-clock seconds from the start of the Julian calendar: ordered as the times, compared without a time
// zone's rules (a file holds millions).
qint64 wallSeconds(const QDate& date, const QTime& time = QTime(0, 0))
{
    return date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
}

// The decoded text, or a refusal naming the first line the decoder could not read (its replacement mark).
QString decodeOrRefuse(QStringDecoder& decoder, const QByteArray& all, const QString& encodingName)
{
    QString text = decoder(all);
    if (!decoder.hasError())
        return text;
    const qsizetype bad = text.indexOf(QChar::ReplacementCharacter);
    const qsizetype line = bad < 0 ? 1 : text.first(bad).count(u'\n') + 1;
    throw AppError(QStringLiteral("第%1行：不是有效的%2文本，无法读取考勤记录文件").arg(line).arg(encodingName));
}

// The file as UTF-8 bytes without a byte-order mark. A mark says the encoding; otherwise a file that is
// valid UTF-8 is taken as is and any other as GB18030 (Chinese office PCs write GBK, which it contains).
QByteArray utf8Contents(const QByteArray& all)
{
    if (const auto marked = QStringConverter::encodingForData(all)) {
        if (*marked == QStringConverter::Utf8)
            return all.sliced(3);
        QStringDecoder decoder(*marked);
        return decodeOrRefuse(decoder, all, QString::fromLatin1(QStringConverter::nameForEncoding(*marked))).toUtf8();
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    (void)QString(utf8(all));
    if (!utf8.hasError())
        return all;
    QStringDecoder gb18030("GB18030");
    if (!gb18030.isValid())
        throw AppError(QStringLiteral("考勤记录文件不是有效的 UTF-8 文本，本机不能读取 GB18030（GBK）编码的文件"));
    return decodeOrRefuse(gb18030, all, QStringLiteral(" UTF-8 或 GB18030（GBK）")).toUtf8();
}

constexpr qsizetype kChunk = 500;

// Runs `run` once per chunk of the staff numbers with the condition picking the rows earlier imports wrote
// (是否工号 set) of those numbers from the first day's 00:00 to the end of the last day, and its values; the sum
// of what the runs return.
qint64 overImportedRange(const QStringList& staffNos, const QDate& first, const QDate& last,
                         const std::function<qint64(const QString& where, const SqlParams& params)>& run)
{
    const QDateTime from(first, QTime(0, 0));
    const QDateTime to(last.addDays(1), QTime(0, 0));
    qint64 total = 0;
    for (qsizetype at = 0; at < staffNos.size(); at += kChunk) {
        const QStringList part = staffNos.mid(at, kChunk);
        SqlParams params(part.begin(), part.end());
        params << from << to;
        total += run(QStringLiteral("CodeNo IN (") + BoundList(part.size()) +
                         QStringLiteral(") AND 是否工号 IS NOT NULL AND 时间 >= ? AND 时间 < ?"),
                     params);
    }
    return total;
}

// Deletes those rows inside the caller's transaction; the rows deleted.
int DeleteImportedRange(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last)
{
    return static_cast<int>(overImportedRange(staffNos, first, last, [&db](const QString& where, const SqlParams& params) {
        return qint64(db.exec(QStringLiteral("DELETE FROM 考勤机数据 WHERE ") + where, params));
    }));
}

} // namespace

ClockRecords ReadClockRecordFile(const QString& path, const QDate& first, const QDate& last, ReadOrder order)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开考勤记录文件：") + path);
    const QByteArray all = utf8Contents(f.readAll());
    ClockRecords out;
    QHash<QByteArray, int> codeIndex;
    const qint64 from = wallSeconds(first);
    const qint64 to = wallSeconds(last.addDays(1));
    // Each punch kept with its seconds and its place in the file: sorted on those, in file order at a tie.
    struct Keyed {
        qint64 seconds;
        int code;
        int at;
    };
    std::vector<Keyed> keyed;
    std::vector<ReadPunch> read;
    qsizetype at = 0;
    int lineNo = 0;
    while (at < all.size()) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        QByteArrayView line(all.constData() + at, end - at);
        at = end + 1;
        ++lineNo;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("第%1行：").arg(lineNo);
        const qsizetype c1 = line.indexOf(',');
        const qsizetype c2 = line.lastIndexOf(',');
        if (c1 < 0 || c2 == c1)
            throw AppError(where + QStringLiteral("应为“工号,姓名,时间”三项"));
        const QByteArrayView code = line.first(c1).trimmed();
        if (code.isEmpty())
            throw AppError(where + QStringLiteral("工号为空"));
        QDate date;
        QTime time;
        if (!parseTime(line.sliced(c2 + 1), date, time))
            throw AppError(where + QStringLiteral("时间“") + QString::fromUtf8(line.sliced(c2 + 1).trimmed()) +
                           QStringLiteral("”不是 yyyy-MM-dd hh:mm:ss 形式的有效时间"));
        const QByteArray key = code.toByteArray();
        auto it = codeIndex.constFind(key);
        if (it == codeIndex.cend()) {
            it = codeIndex.insert(key, static_cast<int>(out.codes.size()));
            out.codes.push_back({QString::fromUtf8(key), QString::fromUtf8(line.sliced(c1 + 1, c2 - c1 - 1).trimmed()), false, false, {}});
        }
        const qint64 seconds = wallSeconds(date, time);
        if (seconds < from || seconds >= to) {
            ++out.outside;
            continue;
        }
        keyed.push_back({seconds, *it, static_cast<int>(read.size())});
        read.push_back({*it, QDateTime(date, time)});
    }
    if (order == ReadOrder::ByStaffNo) {
        // Shorter codes first, then by their text: each code's rank, compared as a number.
        std::vector<int> byCode(out.codes.size());
        for (size_t i = 0; i < byCode.size(); ++i)
            byCode[i] = static_cast<int>(i);
        const auto& codes = out.codes;
        std::sort(byCode.begin(), byCode.end(), [&](int a, int b) {
            const QString& x = codes[static_cast<size_t>(a)].Code;
            const QString& y = codes[static_cast<size_t>(b)].Code;
            if (x.size() != y.size())
                return x.size() < y.size();
            return x < y;
        });
        std::vector<int> rank(byCode.size());
        for (size_t i = 0; i < byCode.size(); ++i)
            rank[static_cast<size_t>(byCode[i])] = static_cast<int>(i);
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            const int x = rank[static_cast<size_t>(a.code)];
            const int y = rank[static_cast<size_t>(b.code)];
            if (x != y)
                return x < y;
            return a.seconds != b.seconds ? a.seconds < b.seconds : a.at < b.at;
        });
    } else {
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            return a.seconds != b.seconds ? a.seconds < b.seconds : a.at < b.at;
        });
    }
    out.punches.reserve(keyed.size());
    for (const Keyed& k : keyed)
        out.punches.push_back(std::move(read[static_cast<size_t>(k.at)]));
    return out;
}

QString SixDigitForm(const QString& code)
{
    bool numeric = !code.isEmpty();
    for (QChar c : code)
        numeric = numeric && c.unicode() >= '0' && c.unicode() <= '9';
    if (!numeric || code.size() >= 6)
        return code;
    return QString(6 - code.size(), u'0') + code;
}

CheckCounts CheckReadCodes(Database& db, std::vector<ReadCode>& codes)
{
    QSet<QString> staffNos;
    QHash<QString, QString> byFormal;
    db.forEach(QStringLiteral("SELECT 工号, 正式工号 FROM 员工档案"), {}, [&](const SqlRow& r) {
        staffNos.insert(r.text(u"工号"));
        if (!r.isNull(u"正式工号") && !r.text(u"正式工号").isEmpty())
            byFormal.insert(r.text(u"正式工号"), r.text(u"工号"));
    });
    CheckCounts counts;
    for (ReadCode& c : codes) {
        // The code as given, then its six-digit form: a staff number "1001" is read as "1001" or "001001".
        const QString forms[] = {c.Code, SixDigitForm(c.Code)};
        c.Matched = c.IsStaffNo = false;
        c.staffNo.clear();
        for (const QString& form : forms)
            if (!c.Matched && staffNos.contains(form)) {
                c.Matched = c.IsStaffNo = true;
                c.staffNo = form;
            }
        for (const QString& form : forms)
            if (const auto it = byFormal.constFind(form); !c.Matched && it != byFormal.cend()) {
                c.Matched = true;
                c.staffNo = *it;
            }
        ++(c.Matched ? counts.matched : counts.unmatched);
    }
    return counts;
}

QSet<QString> UnitMemberStaffNos(Database& db, qint64 unitId, int year, int month)
{
    QSet<QString> out;
    for (const AttendanceMember& m : MembersInForce(db, unitId, year, month))
        out.insert(m.staffNo);
    return out;
}

ImportCounts ImportClockRecords(Database& db, const ClockRecords& records, const QDate& first, const QDate& last,
                                const std::optional<QSet<QString>>& allowed)
{
    ImportCounts counts;
    // Which codes import, under which staff number: decided once for the delete and the insert.
    std::vector<char> usable(records.codes.size(), 0);
    QStringList staffNos;
    QSet<QString> seen;
    for (size_t i = 0; i < records.codes.size(); ++i) {
        const ReadCode& c = records.codes[i];
        if (!c.Matched || c.staffNo.isEmpty())
            continue;
        if (allowed && !allowed->contains(c.staffNo)) {
            usable[i] = 2;
            continue;
        }
        usable[i] = 1;
        if (!seen.contains(c.staffNo)) {
            seen.insert(c.staffNo);
            staffNos << c.staffNo;
        }
    }
    std::vector<const ReadPunch*> rows;
    rows.reserve(records.punches.size());
    for (const ReadPunch& p : records.punches) {
        const char u = usable[static_cast<size_t>(p.code)];
        if (u == 1)
            rows.push_back(&p);
        else if (u == 2)
            ++counts.notMember;
        else
            ++counts.notMatched;
    }
    if (rows.empty())
        return counts;

    Transaction t(db);
    counts.replaced = DeleteImportedRange(db, staffNos, first, last);
    // All punches in one bulk insert: the server is asked once, whatever their number.
    BulkInsert insert(db, QStringLiteral("考勤机数据"), {QStringLiteral("CodeNo"), QStringLiteral("时间"), QStringLiteral("是否工号")});
    for (const ReadPunch* p : rows) {
        const ReadCode& c = records.codes[static_cast<size_t>(p->code)];
        insert.add({c.staffNo, p->time, c.IsStaffNo ? 1 : 0});
    }
    insert.finish();
    t.commit();
    counts.inserted = static_cast<int>(rows.size());
    return counts;
}

std::optional<std::pair<QDate, QDate>> ClockRecordDays(const ClockRecords& records)
{
    if (records.punches.empty())
        return std::nullopt;
    const auto [lo, hi] = std::minmax_element(records.punches.begin(), records.punches.end(),
                                              [](const ReadPunch& a, const ReadPunch& b) { return a.time < b.time; });
    return std::pair{lo->time.date(), hi->time.date()};
}

int ImportedPunchesToReplace(Database& db, const ClockRecords& records, const QDate& first, const QDate& last,
                             const std::optional<QSet<QString>>& allowed)
{
    // The staff numbers the import writes: matched codes, within the allowed set when one is given.
    QSet<QString> seen;
    QStringList staffNos;
    for (const ReadCode& c : records.codes)
        if (c.Matched && !c.staffNo.isEmpty() && (!allowed || allowed->contains(c.staffNo)) && !seen.contains(c.staffNo)) {
            seen.insert(c.staffNo);
            staffNos << c.staffNo;
        }
    return static_cast<int>(overImportedRange(staffNos, first, last, [&db](const QString& where, const SqlParams& params) {
        return IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE ") + where, params));
    }));
}
