#include "attendance/ClockImport.h"

#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"
#include "platform/Database.h"
#include "platform/TextLines.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

int digits(QStringView s, qsizetype at, int n)
{
    if (at + n > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd hh:mm[:ss]" ("/" between the date's parts also); false otherwise.
bool parseTime(QStringView s, QDate& date, QTime& time)
{
    s = s.trimmed();
    if (s.size() != 16 && s.size() != 19)
        return false;
    const QChar sep = s[4];
    if ((sep != u'-' && sep != u'/') || s[7] != sep || s[10] != u' ' || s[13] != u':' || (s.size() == 19 && s[16] != u':'))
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

const QString kRecordFile = QStringLiteral("考勤记录文件");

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

// Reads the lines as they come: only the punches of the days (and their codes) are kept, so a file of any
// size whose punches lie elsewhere takes no memory.
ClockRecords readClockRecords(TextLineReader& lines, const QDate& first, const QDate& last, ReadOrder order)
{
    ClockRecords out;
    QHash<QString, int> codeIndex;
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
    QString text;
    while (lines.next(text)) {
        const QStringView line(text);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype c1 = line.indexOf(u',');
        const qsizetype c2 = line.lastIndexOf(u',');
        if (c1 < 0 || c2 == c1)
            throw AppError(lines.where() + QStringLiteral("应为“工号,姓名,时间”三项"));
        const QStringView code = line.first(c1).trimmed();
        if (code.isEmpty())
            throw AppError(lines.where() + QStringLiteral("工号为空"));
        QDate date;
        QTime time;
        if (!parseTime(line.sliced(c2 + 1), date, time))
            throw AppError(lines.where() + QStringLiteral("时间“") + QuotedField(line.sliced(c2 + 1).trimmed()) +
                           QStringLiteral("”不是 yyyy-MM-dd hh:mm:ss 形式的有效时间"));
        const qint64 seconds = wallSeconds(date, time);
        if (seconds < from || seconds >= to) {
            ++out.outside;
            continue;
        }
        const QString key = code.toString();
        auto it = codeIndex.constFind(key);
        if (it == codeIndex.cend()) {
            it = codeIndex.insert(key, static_cast<int>(out.codes.size()));
            out.codes.push_back({key, line.sliced(c1 + 1, c2 - c1 - 1).trimmed().toString(), false, false, {}});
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

// Two imports of the same staff take turns: each locks the staff's rows in one order (no two can wait on
// each other) before it deletes, so the second deletes what the first stored and nothing doubles. SQLite's
// write transaction already excludes every other writer.
void lockStaff(Database& db, QStringList staffNos)
{
    staffNos.sort();
    for (qsizetype at = 0; at < staffNos.size(); at += kChunk) {
        const QStringList part = staffNos.mid(at, kChunk);
        db.scan(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN (") + BoundList(part.size()) +
                    QStringLiteral(") ORDER BY 工号") + db.forUpdate(),
                SqlParams(part.begin(), part.end()), [](const SqlRowView&) {});
    }
}

// Counts the stored punches that lie on days a submitted or approved sheet holds (the sheet's period, the
// line's membership in force that day), and the removed ones, and names those sheets: their figures stay
// as matched until the sheet is refused and matched again.
void noteClosedSheets(Database& db, const ClockRecords& records, const std::vector<const ReadPunch*>& rows,
                      const std::vector<StaffDate>& replaced, ImportCounts& counts)
{
    std::vector<StaffDate> added;
    added.reserve(rows.size());
    for (const ReadPunch* p : rows)
        added.push_back({records.codes[static_cast<size_t>(p->code)].staffNo, p->time.date()});
    const ClosedSheetHits addedHits = ClosedSheetsHolding(db, added);
    const ClosedSheetHits replacedHits = ClosedSheetsHolding(db, replaced);
    counts.onClosedSheets = addedHits.held;
    counts.replacedOnClosedSheets = replacedHits.held;
    counts.closedSheets = addedHits.sheets;
    for (const QString& sheet : replacedHits.sheets)
        if (!counts.closedSheets.contains(sheet))
            counts.closedSheets << sheet;
    counts.approvedSheets = addedHits.approved;
    for (const QString& sheet : replacedHits.approved)
        if (!counts.approvedSheets.contains(sheet))
            counts.approvedSheets << sheet;
}

// What an import changes of the stored punches, one entry per row: those it deletes and does not store again,
// and those it stores that were not there.
struct PunchChanges {
    std::vector<StaffDate> removed;
    std::vector<StaffDate> added;
};
PunchChanges ChangesOfImport(Database& db, const ClockRecords& records, const std::vector<const ReadPunch*>& rows,
                             const QStringList& staffNos, const QDate& first, const QDate& last)
{
    QHash<QString, QHash<QDateTime, int>> stored;
    overImportedRange(staffNos, first, last, [&](const QString& where, const SqlParams& params) {
        db.scan(QStringLiteral("SELECT CodeNo, 时间 FROM 考勤机数据 WHERE ") + where, params,
                [&](const SqlRowView& r) { ++stored[r.text(0)][r.dateTime(1)]; });
        return qint64(0);
    });
    PunchChanges out;
    for (const ReadPunch* p : rows) {
        const QString& staffNo = records.codes[static_cast<size_t>(p->code)].staffNo;
        auto staff = stored.find(staffNo);
        if (staff != stored.end())
            if (auto at = staff->find(p->time); at != staff->end() && at.value() > 0) {
                --at.value();
                continue;
            }
        out.added.push_back({staffNo, p->time.date()});
    }
    for (auto staff = stored.cbegin(); staff != stored.cend(); ++staff)
        for (auto at = staff->cbegin(); at != staff->cend(); ++at)
            for (int i = 0; i < at.value(); ++i)
                out.removed.push_back({staff.key(), at.key().date()});
    return out;
}

} // namespace

ClockRecords ReadClockRecordFile(const QString& path, const QDate& first, const QDate& last, ReadOrder order)
{
    TextLineReader lines(path, kRecordFile, TextEncodings::Utf8OrGb18030);
    return readClockRecords(lines, first, last, order);
}

ClockRecords ReadClockRecords(QIODevice& device, const QDate& first, const QDate& last, ReadOrder order)
{
    TextLineReader lines(device, kRecordFile, TextEncodings::Utf8OrGb18030);
    return readClockRecords(lines, first, last, order);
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
                                const std::optional<QSet<QString>>& allowed, const ClosedDaysConsent& consent)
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
    // As every writer of closed days: a submission running meanwhile either sees these punches or is
    // refused for them. A night's punches of the day after count to the day before.
    LockClosedDays(db, first.addDays(-1), last.addDays(1));
    lockStaff(db, staffNos);
    const PunchChanges changes = ChangesOfImport(db, records, rows, staffNos, first, last);
    // The punches behind a closed sheet's figures change only with the clerk's 是 to those sheets; a punch
    // stored again as it was changes nothing.
    std::vector<StaffDate> changed = changes.removed;
    changed.insert(changed.end(), changes.added.begin(), changes.added.end());
    const ClosedSheetHits hits = ClosedSheetsHolding(db, changed);
    const ClosedDays closed{ClosedDaysStaffText(db, hits.staff), hits.first, hits.sheets, hits.approved};
    RequireClosedDaysAccepted(closed, consent);
    KeepSheetsChanged(db, closed, hits.staff);
    counts.replaced = DeleteImportedRange(db, staffNos, first, last);
    // All punches in one bulk insert: the server is asked once, whatever their number.
    BulkInsert insert(db, QStringLiteral("考勤机数据"), {QStringLiteral("CodeNo"), QStringLiteral("时间"), QStringLiteral("是否工号")});
    for (const ReadPunch* p : rows) {
        const ReadCode& c = records.codes[static_cast<size_t>(p->code)];
        insert.add({c.staffNo, p->time, c.IsStaffNo ? 1 : 0});
    }
    insert.finish();
    noteClosedSheets(db, records, rows, changes.removed, counts);
    t.commit();
    counts.inserted = static_cast<int>(rows.size());
    return counts;
}

QString NotImportedNotice(const ImportCounts& counts, int outside)
{
    QStringList kinds;
    if (counts.notMatched > 0)
        kinds << QStringLiteral("%1条的工号未核对成功").arg(counts.notMatched);
    if (counts.notMember > 0)
        kinds << QStringLiteral("%1条不属于本考勤部门").arg(counts.notMember);
    if (outside > 0)
        kinds << QStringLiteral("%1条不在所选时段内").arg(outside);
    if (kinds.isEmpty())
        return {};
    return QStringLiteral("共%1条考勤记录未导入：%2。")
        .arg(counts.notMatched + counts.notMember + outside)
        .arg(kinds.join(QStringLiteral("，")));
}

QString ClosedSheetsNotice(const ImportCounts& counts)
{
    QStringList what;
    if (counts.onClosedSheets > 0)
        what << QStringLiteral("%1条考勤记录").arg(counts.onClosedSheets);
    if (counts.replacedOnClosedSheets > 0)
        what << QStringLiteral("%1条被删除的原有考勤记录").arg(counts.replacedOnClosedSheets);
    if (what.isEmpty())
        return {};
    const auto listed = [](const QStringList& names) {
        return names.size() <= 20 ? names.join(QStringLiteral("、"))
                                  : names.mid(0, 20).join(QStringLiteral("、")) + QStringLiteral(" 等共%1张").arg(names.size());
    };
    QStringList submitted;
    for (const QString& s : counts.closedSheets)
        if (!counts.approvedSheets.contains(s))
            submitted << s;
    QString text = QStringLiteral("其中%1所在日期属于已提交或已审批的考勤表：%2。\n这些考勤表不会计入这些记录。")
                       .arg(what.join(QStringLiteral("和")), listed(counts.closedSheets));
    if (!submitted.isEmpty())
        text += QStringLiteral("\n已提交的%1须审批不同意后重新生成该月的考勤表并进行考勤数据匹配，才能计入。").arg(listed(submitted));
    if (!counts.approvedSheets.isEmpty())
        text += QStringLiteral("\n已审批的%1保持不变，这些日期仍按其计算。").arg(listed(counts.approvedSheets));
    return text;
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
