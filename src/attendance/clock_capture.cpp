/*
 * Brings punches from a time clock to the server by way of a local buffer, and sends the clock its
 * list of cards. DownloadPunches fills AttData, PendingBufferedPunches returns the rows without an
 * upload time, and UploadPunches finds each punch's owner on its day, stores the new ones and
 * stamps the buffer. Punches it cannot place are returned as held and stay unstamped, so they come
 * up again at the next upload. The card list goes from CardHoldersOf through CardListToSend, which
 * refuses a faulty list as a whole, to SendCardList, which writes it.
 */
#include "attendance/ClockCapture.h"

#include "attendance/DayHolders.h"

#include "platform/Database.h"
#include "platform/clock/TimeClockDevice.h"
#include "shell/TextChecks.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace {

// Limits the values bound in one IN list, since databases cap the parameters of a statement: 1200
// codes go as 500, 500 and 200.
constexpr qsizetype kChunk = 500;
constexpr qint64 kDaySeconds = 86400;

// A time "yyyy-MM-dd HH:mm:ss", read by hand (an upload reads hundreds of thousands), as wall-clock seconds counted
// from the start of the Julian calendar: ordered as the times and compared without a time zone's rules;
// nullopt unless exactly so.
std::optional<qint64> ClockSecondsOf(const QString& text)
{
    // The length test comes first, as it makes every index used below valid.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    // Takes digits only; QString::toInt would also let a sign or blanks through.
    const auto number = [&](int at, int n, int& out) {
        out = 0;
        for (int i = at; i < at + n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h, mi, sec;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) || !number(14, 2, mi) || !number(17, 2, sec))
        return std::nullopt;
    const QDate date(y, mo, d);
    // Digits alone are not enough: this turns away month 13, the 30th of February and hour 24.
    if (!date.isValid() || !QTime::isValid(h, mi, sec))
        return std::nullopt;
    return date.toJulianDay() * kDaySeconds + h * 3600 + mi * 60 + sec;
}

qint64 SecondsOf(const QDateTime& t)
{
    // Milliseconds are dropped, so a time read from the server equals the same second parsed by
    // ClockSecondsOf.
    return t.date().toJulianDay() * kDaySeconds + t.time().msecsSinceStartOfDay() / 1000;
}

QDateTime DateTimeOfSeconds(qint64 seconds)
{
    // The remainder is at most 86399, so the milliseconds stay below 86,400,000 and fit an int.
    return QDateTime(QDate::fromJulianDay(seconds / kDaySeconds), QTime::fromMSecsSinceStartOfDay(int(seconds % kDaySeconds) * 1000));
}

// A card's holder over the days start (included) to end (excluded), as Julian days.
struct CardRow {
    QString staffNo;
    qint64 start;
    // On the day a card changes hands it thus belongs to the new holder. A row still open carries
    // the largest qint64, so the same comparison serves both cases.
    qint64 end;
};

// The card history of the codes (by their index), and the punches (code index, seconds) the server holds
// of them from first to last, both included; inside the caller's transaction.
void ReadCardsAndStored(Database& main, const QStringList& codes, const QHash<QString, int>& codeIndex, qint64 first,
                        qint64 last, std::vector<std::vector<CardRow>>& cards, QSet<std::pair<int, qint64>>& stored)
{
    // One list per code, in the order of codes; a code without history keeps an empty list, and
    // its punches then find no owner.
    cards.assign(size_t(codes.size()), {});
    for (qsizetype at = 0; at < codes.size(); at += kChunk) {
        const QStringList part = codes.mid(at, kChunk);
        SqlParams params(part.begin(), part.end());
        main.scan(QStringLiteral("SELECT 工号, CodeNo, 开始日期, 终止日期 FROM 员工考勤卡信息 WHERE CodeNo IN (") +
                      BoundList(part.size()) + u')',
                  params, [&](const SqlRowView& r) {
                      const QDate start = r.date(2);
                      const QDate end = r.date(3);
                      // A row is used only if its code is exactly a key of codeIndex and its start
                      // is a valid date.
                      if (const auto it = codeIndex.constFind(r.text(1)); it != codeIndex.cend() && start.isValid())
                          cards[size_t(*it)].push_back({r.text(0), start.toJulianDay(),
                                                        end.isValid() ? end.toJulianDay() : std::numeric_limits<qint64>::max()});
                  });
        // The two times are appended to the codes already bound, matching the order of the
        // placeholders, so this must follow the first scan.
        params << DateTimeOfSeconds(first) << DateTimeOfSeconds(last);
        main.scan(QStringLiteral("SELECT 考勤卡号, 时间 FROM 考勤机数据 WHERE 考勤卡号 IN (") + BoundList(part.size()) +
                      QStringLiteral(") AND 时间 >= ? AND 时间 <= ?"),
                  params, [&](const SqlRowView& r) {
                      if (const auto it = codeIndex.constFind(r.text(0)); it != codeIndex.cend())
                          stored.insert({*it, SecondsOf(r.dateTime(1))});
                  });
    }
}

QString h(const QByteArray& r, int i)
{
    // The cast keeps a byte above 0x7F from becoming negative where char is signed.
    return ByteToHex(static_cast<unsigned char>(r[i]));
}

} // namespace

std::optional<ClockParameters> ReadClockParameters(Database& settings)
{
    // The row with the lowest ID counts, the same one SaveClockParameters updates.
    const auto r = settings.row(QStringLiteral("SELECT ComNo, EquipmentNo FROM Parameters ORDER BY ID") + settings.limit(1));
    if (!r)
        return std::nullopt;
    return ClockParameters{static_cast<int>(r->integer(u"ComNo")), static_cast<int>(r->integer(u"EquipmentNo"))};
}

void SaveClockParameters(Database& settings, const ClockParameters& p)
{
    Transaction t(settings);
    const QVariant id = settings.scalar(QStringLiteral("SELECT MIN(ID) FROM Parameters"));
    if (id.isNull())
        settings.exec(QStringLiteral("INSERT INTO Parameters (ComNo, EquipmentNo) VALUES (?, ?)"), {p.port, p.machine});
    else
        settings.exec(QStringLiteral("UPDATE Parameters SET ComNo = ?, EquipmentNo = ? WHERE ID = ?"),
                      {p.port, p.machine, id});
    t.commit();
}

QString ClockTimeText(const QByteArray& r)
{
    // A short reply gives an empty text instead of reading past its end.
    if (r.size() < kClockTimeReadSize)
        return {};
    static const QString days = QStringLiteral("日一二三四五六");
    const int wd = static_cast<unsigned char>(r[2]);
    // The weekday byte sits between month and day, hence the jump from 1 to 3. Weekdays count from
    // 0 for Sunday; a value above 6 leaves the name blank.
    return QStringLiteral("20") + h(r, 0) + u'年' + h(r, 1) + u'月' + h(r, 3) + u'日' + h(r, 4) + u'时' + h(r, 5) +
           u'分' + h(r, 6) + u'秒' + QStringLiteral(" 星期") + (wd <= 6 ? QString(days[wd]) : QString());
}

ClockEventText DecodeClockEvent(const QByteArray& r, const QDate& today)
{
    ClockEventText e;
    if (r.size() < kClockEventSize)
        return e;
    e.cardCode = h(r, 0) + h(r, 1) + h(r, 2) + h(r, 3);
    const int month = FromBcd(static_cast<unsigned char>(r[4]));
    // The record carries no year. A month later than the current one is taken as last year's: read
    // in January, a December punch gets the previous year, while read in June, a May punch gets
    // this one.
    const int year = month > today.month() ? today.year() - 1 : today.year();
    e.timeText = QString::number(year) + u'-' + h(r, 4) + u'-' + h(r, 5) + u' ' + h(r, 6) + u':' + h(r, 7) + u':' + h(r, 8);
    return e;
}

std::vector<BufferedPunch> PendingBufferedPunches(Database& local)
{
    std::vector<BufferedPunch> out;
    for (const SqlRow& r : local.rows(QStringLiteral("SELECT ID, CodeNo, Time FROM AttData WHERE UploadTime IS NULL ORDER BY ID")))
        out.push_back({r.integer(u"ID"), r.text(u"CodeNo"), r.text(u"Time")});
    return out;
}

// Moves the punches one at a time, each going through read, store and clear before the next. A
// failure ends the run, and the result names the step, the device's code and the punches buffered
// up to then.
DownloadResult DownloadPunches(TimeClockDevice& device, Database& local, const ClockParameters& p, const QDate& today,
                               const std::function<void(int, int)>& progress)
{
    DownloadResult result;
    const auto fail = [&](DownloadStep step, int code) {
        result.failedAt = step;
        result.code = code;
        device.close();
        return result;
    };
    // Starts from a closed port, whatever an earlier call left open.
    device.close();
    if (const int r = device.open(p.port)) {
        result.failedAt = DownloadStep::Open;
        result.code = r;
        return result;
    }
    int count = -1;
    if (const int r = device.punchCount(p.machine, count))
        return fail(DownloadStep::Count, r);
    // A negative count is taken as no punches.
    result.count = std::max(0, count);
    for (int i = 0; i < result.count; ++i) {
        QByteArray record(kClockEventSize, '\0');
        // No position is passed, so each pass relies on clearPunch having removed the punch of the
        // pass before.
        if (const int r = device.readPunch(p.machine, record))
            return fail(DownloadStep::Read, r);
        const ClockEventText e = DecodeClockEvent(record, today);
        // Stored (and committed) before the clock forgets it.
        try {
            const qint64 id = local.insert(QStringLiteral("INSERT INTO AttData (CodeNo, Time) VALUES (?, ?)"),
                                           {e.cardCode, e.timeText});
            result.read.push_back({id, e.cardCode, e.timeText});
        } catch (const AppError&) {
            // The failure is the local database's, so there is no device code to report.
            return fail(DownloadStep::Store, 0);
        }
        // If this fails, the punch is already in the buffer. Should the clock deliver it again, a
        // second buffer row arises, which UploadPunches recognises by card and second and does not
        // store twice.
        if (const int r = device.clearPunch(p.machine))
            return fail(DownloadStep::Clear, r);
        if (progress)
            progress(i + 1, result.count);
    }
    return result;
}

// Works in three stages: format and time are checked without the database, then one transaction on
// the server finds owners and stores, and last the buffer is stamped in a transaction of its own.
// The server commits first, so a failure between the two leaves rows to be sent again, not lost.
UploadResult UploadPunches(Database& main, Database& local, int machine, const std::vector<BufferedPunch>& punches,
                           const QDateTime& now, const ClosedDaysConsent& consent)
{
    UploadResult result;
    struct Valid {
        // Points into the caller's punches, which must not change while this runs.
        const BufferedPunch* punch;
        int code;  // index into codes
        qint64 seconds;
    };
    std::vector<Valid> valid;
    valid.reserve(punches.size());
    QStringList codes;
    QHash<QString, int> codeIndex;
    // A clock may run a little fast, never a day ahead of the server.
    const std::optional<qint64> latest = now.isValid() ? std::optional(SecondsOf(now.addDays(1).toLocalTime())) : std::nullopt;
    // Starting at the opposite extremes lets the first valid punch set both ends. They are read
    // only if there is one.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const BufferedPunch& p : punches) {
        if (!IsClockCardCode(p.cardCode)) {
            result.held.push_back({p, QStringLiteral("卡号格式错误")});
            continue;
        }
        const std::optional<qint64> t = ClockSecondsOf(p.timeText);
        if (!t) {
            result.held.push_back({p, QStringLiteral("打卡时间错误")});
            continue;
        }
        // Without a valid current time there is no upper limit.
        if (latest && *t > *latest) {
            result.held.push_back({p, QStringLiteral("打卡时间晚于当前时间")});
            continue;
        }
        // A code gets its index when first seen; codes, cards and stored all use that index.
        auto it = codeIndex.constFind(p.cardCode);
        if (it == codeIndex.cend()) {
            it = codeIndex.insert(p.cardCode, int(codes.size()));
            codes << p.cardCode;
        }
        valid.push_back({&p, *it, *t});
        first = std::min(first, *t);
        last = std::max(last, *t);
    }

    std::vector<std::vector<CardRow>> cards;
    QSet<std::pair<int, qint64>> stored;
    // The reads and the insert in one transaction: what was found stored is what the insert leaves out.
    Transaction tx(main);
    if (!valid.empty()) {
        // As every writer of a day's punches, before anything is read: a night's punches count to the day before.
        LockClosedDays(main, DateTimeOfSeconds(first).date().addDays(-1), DateTimeOfSeconds(last).date().addDays(1));
        ReadCardsAndStored(main, codes, codeIndex, first, last, cards, stored);
    }

    struct Ready {
        const BufferedPunch* punch;
        // Points into cards, which must therefore stay unchanged until the insert is done.
        const QString* staffNo;
        qint64 seconds;
    };
    std::vector<Ready> ready;
    ready.reserve(valid.size());
    std::vector<qint64> stamp;
    stamp.reserve(valid.size());
    stored.reserve(stored.size() + qsizetype(valid.size()));
    for (const Valid& v : valid) {
        const qint64 day = v.seconds / kDaySeconds;
        const QString* owner = nullptr;
        bool several = false;
        for (const CardRow& c : cards[size_t(v.code)])
            if (c.start <= day && c.end > day) {
                // Overlapping history rows of one person still give one owner; only a different
                // staff number makes the card ambiguous.
                several = several || (owner && *owner != c.staffNo);
                owner = &c.staffNo;
            }
        if (!owner) {
            result.held.push_back({*v.punch, QStringLiteral("该卡当日未发给任何员工")});
            continue;
        }
        if (several) {
            result.held.push_back({*v.punch, QStringLiteral("该卡当日属于多名员工")});
            continue;
        }
        // Stamped before the test for stored ones, so that a punch the server already has also
        // leaves the buffer.
        stamp.push_back(v.punch->id);
        if (!stored.contains({v.code, v.seconds})) {
            // Noting the punch here also catches repeats within this upload: of two buffer rows
            // with the same card and second, the first is inserted and the second counted as
            // already stored.
            stored.insert({v.code, v.seconds});
            ready.push_back({v.punch, owner, v.seconds});
        } else {
            ++result.alreadyStored;
        }
    }

    // The punches behind a closed sheet's figures change only with the clerk's 是 to those sheets.
    std::vector<StaffDate> added;
    added.reserve(ready.size());
    for (const Ready& r : ready)
        added.push_back({*r.staffNo, DateTimeOfSeconds(r.seconds).date()});
    const ClosedSheetHits hits = ClosedSheetsHolding(main, added);
    const ClosedDays closed{ClosedDaysStaffText(main, hits.staff), hits.first, hits.sheets, hits.approved};
    // Stands before the insert and inside the transaction, so an exception here comes before any
    // punch is written.
    RequireClosedDaysAccepted(closed, consent);
    KeepSheetsChanged(main, closed, hits.staff);
    {
        // The time goes as its text, which is the form every time is written in.
        BulkInsert insert(main, QStringLiteral("考勤机数据"),
                          {QStringLiteral("CodeNo"), QStringLiteral("时间"), QStringLiteral("考勤机编号"), QStringLiteral("考勤卡号")});
        // CodeNo takes the staff number in this table, and the card goes to 考勤卡号; in the buffer's
        // AttData, CodeNo is the card.
        for (const Ready& r : ready)
            insert.add({*r.staffNo, r.punch->timeText, machine, r.punch->cardCode});
        // Finished within the block, so the bulk insert is complete and gone before the commit.
        insert.finish();
    }
    tx.commit();
    result.stored = static_cast<int>(ready.size());

    // The server holds them now; a stamp lost here only makes the next upload find them stored. The buffer's
    // IDs run on between held punches: one update per run of consecutive IDs.
    std::sort(stamp.begin(), stamp.end());
    // The same ID twice would break a run in two, since the loop below looks for steps of exactly
    // one.
    stamp.erase(std::unique(stamp.begin(), stamp.end()), stamp.end());
    Transaction stampTx(local);
    SqlStatement mark(local, QStringLiteral("UPDATE AttData SET UploadTime = ? WHERE ID >= ? AND ID <= ?"));
    // Stamped IDs 4, 5, 6 and 9 give the ranges 4 to 6 and 9 to 9. A held punch's ID is not in the
    // list, so it ends a run and no range covers it.
    for (size_t from = 0; from < stamp.size();) {
        size_t to = from;
        while (to + 1 < stamp.size() && stamp[to + 1] == stamp[to] + 1)
            ++to;
        mark.exec({now, stamp[from], stamp[to]});
        from = to + 1;
    }
    stampTx.commit();
    return result;
}

// Gives one row per open post, so a person with two posts in these departments appears twice;
// CardListToSend folds such rows into one card.
std::vector<CardHolderRow> CardHoldersOf(Database& db, const QStringList& deptCodes)
{
    std::vector<CardHolderRow> out;
    if (deptCodes.isEmpty())
        return out;
    for (qsizetype at = 0; at < deptCodes.size(); at += kChunk) {
        const QStringList part = deptCodes.mid(at, kChunk);
        SqlParams params(part.begin(), part.end());
        const auto rows = db.rows(
            QStringLiteral("SELECT d.职能部门编号, d.职能部门名称, p.岗位代号, p.岗位名称, e.工号, e.姓名, e.员工卡号, e.ID "
                           "FROM 岗位信息new p JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                           "JOIN 员工档案 e ON e.工号 = p.工号 "
                           "WHERE p.职能部门代号 IN (") +
                BoundList(part.size()) +
                QStringLiteral(") AND p.终止日期 IS NULL AND e.离职日期 IS NULL AND e.员工卡号 IS NOT NULL"),
            params);
        for (const SqlRow& r : rows)
            out.push_back({r.text(u"职能部门编号").trimmed() + u' ' + r.text(u"职能部门名称").trimmed(),
                           r.text(u"岗位代号").trimmed() + u' ' + r.text(u"岗位名称").trimmed(), r.text(u"工号"),
                           r.text(u"姓名").trimmed(), r.text(u"员工卡号").trimmed(), r.integer(u"ID")});
    }
    // Sorted here because each query sees only its own part of the departments. Rows with the same
    // card end up next to each other, in the order they were read.
    std::stable_sort(out.begin(), out.end(), [](const CardHolderRow& a, const CardHolderRow& b) {
        return a.cardCode < b.cardCode;
    });
    return out;
}

std::vector<CardListEntry> CardListToSend(const std::vector<CardHolderRow>& rows)
{
    std::vector<CardListEntry> out;
    std::map<QString, QString> ownerOf;
    for (const CardHolderRow& r : rows) {
        // The query drops only NULL cards; blank ones become empty by trimming and are skipped
        // here.
        if (r.cardCode.isEmpty())
            continue;
        if (!IsClockCardCode(r.cardCode))
            throw AppError(QStringLiteral("员工[%1]的考勤卡号“%2”不是8位十六进制数字，名单未发送").arg(r.name, r.cardCode));
        // Compared in upper case, so "00ab12cd" and "00AB12CD" are one card. The entry sent keeps
        // the spelling of the first row.
        const auto it = ownerOf.find(r.cardCode.toUpper());
        if (it != ownerOf.end()) {
            // The same employee again is a further post and is skipped; another employee would
            // leave the punches without a clear owner, so nothing is sent.
            if (it->second != r.staffNo)
                throw AppError(QStringLiteral("考勤卡号%1同时发给了工号%2和%3，名单未发送").arg(r.cardCode, it->second, r.staffNo));
            continue;
        }
        ownerOf.emplace(r.cardCode.toUpper(), r.staffNo);
        out.push_back({r.cardCode, r.staffNo});
    }
    // With 255 cards the entries take positions 0 to 254, and SendCardList puts its end mark at
    // 255.
    if (out.size() > 255)
        throw AppError(QStringLiteral("考勤机名单最多255张卡，当前为%1张，名单未发送").arg(out.size()));
    return out;
}

CardListResult SendCardList(TimeClockDevice& device, const ClockParameters& p, const std::vector<CardListEntry>& list)
{
    device.close();
    if (const int r = device.open(p.port))
        return {CardListStep::Open, r};
    // The old list goes first, so a failure further on leaves the clock with only part of the new
    // one; the returned step tells how far it got.
    if (const int r = device.clearUsers(p.machine))
        return {CardListStep::Clear, r};
    for (size_t i = 0; i < list.size(); ++i)
        if (const int r = device.writeUser(p.machine, static_cast<int>(i), EncodeClockUser(list[i].cardCode, list[i].staffNo)))
            return {CardListStep::Write, r};
    const int n = static_cast<int>(list.size());
    // The end mark follows the last card: three cards take positions 0 to 2 and the mark 3. An
    // empty list still gets its mark, at 0.
    if (const int r = device.writeUser(p.machine, n, EncodeClockEndOfList(n)))
        return {CardListStep::End, r};
    return {};
}
