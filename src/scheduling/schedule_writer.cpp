#include "scheduling/ScheduleWriter.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TextList.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// Bound values per IN list, well below every engine's limit.
constexpr int kChunk = 500;
// IDs per IN list: one statement per thousand rows.
constexpr qsizetype kIdChunk = 1000;

QString dayKey(const QString& staffNo, const QString& day)
{
    return staffNo + u'\x1f' + day;
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// The texts of a day's date and times as rows store them. The days of one planned cell (its members)
// come one after another with the same date and times: their texts are made once and shared.
class DayTexts {
public:
    void fill(const ScheduleDay& d)
    {
        if (filled_ && d.day == day_ && d.start == start_ && d.end == end_ && d.dayOffset == offset_)
            return;
        filled_ = true;
        day_ = d.day;
        start_ = d.start;
        end_ = d.end;
        offset_ = d.dayOffset;
        dayText = ScheduleDayText(d.day);
        startText = textOrNull(d.startText());
        endText = textOrNull(d.endText());
    }
    QString dayText;
    QVariant startText, endText;

private:
    bool filled_ = false;
    QDate day_;
    QTime start_, end_;
    int offset_ = 0;
};

void requireTransaction(Database& db)
{
    if (db.transactionDepth() == 0)
        throw AppError(QStringLiteral("排班数据必须在事务中写入。"));
}

} // namespace

namespace {

// Digits written directly: a month's save formats hundreds of thousands of these.
void putDigits(QChar*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = QChar(u'0' + value % 10);
    out += width;
}

} // namespace

QString ScheduleDayText(const QDate& day)
{
    int y = 0, m = 0, d = 0;
    day.getDate(&y, &m, &d);
    if (!day.isValid() || y < 1000 || y > 9999)
        return day.toString(QStringLiteral("yyyyMMdd"));
    QString out(8, Qt::Uninitialized);
    QChar* p = out.data();
    putDigits(p, y, 4);
    putDigits(p, m, 2);
    putDigits(p, d, 2);
    return out;
}

QDate ScheduleDayOf(QStringView text)
{
    if (text.size() != 8)
        return {};
    int v[3] = {};
    bool ascii = true;
    for (qsizetype i = 0; i < 8 && ascii; ++i) {
        ascii = text[i] >= u'0' && text[i] <= u'9';
        v[i < 4 ? 0 : i < 6 ? 1 : 2] = v[i < 4 ? 0 : i < 6 ? 1 : 2] * 10 + (text[i].unicode() - u'0');
    }
    if (ascii)
        return QDate(v[0], v[1], v[2]);
    for (QChar c : text)
        if (!c.isDigit())
            return {};
    const QStringView s = text;
    return QDate(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
}

namespace {

// The long form of a day and a time of day as they are written, with no trip through the time zone.
QString longFormText(const QDate& day, const QTime& time)
{
    QString out = ScheduleDayText(day);
    out.resize(14);
    QChar* p = out.data() + 8;
    *p++ = u' ';
    putDigits(p, time.hour(), 2);
    *p++ = u':';
    putDigits(p, time.minute(), 2);
    return out;
}

bool longFormDate(const QDate& day)
{
    return day.isValid() && day.year() >= 1000 && day.year() <= 9999;
}

} // namespace

QString ScheduleTimeText(const QDateTime& moment)
{
    const QDate day = moment.date();
    if (!moment.isValid() || !longFormDate(day))
        return moment.toString(QStringLiteral("yyyyMMdd HH:mm"));
    return longFormText(day, moment.time());
}

std::optional<QDateTime> ParseScheduleTime(const QString& text)
{
    if (text.size() != 14 || text[8] != u' ')
        return std::nullopt;
    const QDate d = ScheduleDayOf(text.left(8));
    const QTime t = TimeOfDayOf(text.mid(9));
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

QTime TimeOfDayOf(const QString& text)
{
    // 'HH:MM' and 'HH:MM:SS' in ASCII digits, as stored, read directly; anything else as the parser reads it.
    const qsizetype n = text.size();
    if ((n == 5 || n == 8) && text[2] == u':' && (n == 5 || text[5] == u':')) {
        int v[3] = {};
        bool digits = true;
        for (qsizetype i = 0; i < n && digits; i += 3) {
            const char16_t a = text[i].unicode(), b = text[i + 1].unicode();
            digits = a >= u'0' && a <= u'9' && b >= u'0' && b <= u'9';
            v[i / 3] = (a - u'0') * 10 + (b - u'0');
        }
        if (digits && v[0] < 24 && v[1] < 60 && v[2] < 60)
            return QTime(v[0], v[1], v[2]);
    }
    const QString t = text.trimmed();
    if (t.size() == 5)
        return QTime::fromString(t, QStringLiteral("HH:mm"));
    if (t.size() == 8)
        return QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    return {};
}

QString ShortTimeText(const QString& text)
{
    const QTime t = TimeOfDayOf(text);
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : text;
}

QString ApprovedDayMessage(const QString& name)
{
    return QStringLiteral("员工[") + name + QStringLiteral("]在该时间已经提交了考勤表，无法保存排班数据！");
}

// A month's save writes hundreds of thousands of these: formatted from the day and the time themselves,
// as a moment in the local zone costs a look-up of its offset each.
QString ScheduleDay::startText() const
{
    if (rest())
        return {};
    return longFormDate(day) ? longFormText(day, start) : ScheduleTimeText(QDateTime(day, start));
}

QString ScheduleDay::endText() const
{
    if (rest())
        return {};
    const QDate last = day.addDays(dayOffset);
    return longFormDate(last) ? longFormText(last, end) : ScheduleTimeText(QDateTime(last, end));
}

ScheduleWriter::DayKey ScheduleWriter::keyOf(const Existing& e)
{
    return {e.staffNo, ScheduleDayOf(e.day).toJulianDay()};
}

ScheduleWriter::ScheduleWriter(Database& db) : db_(db)
{
    requireTransaction(db);
}

std::vector<ScheduleWriter::Existing> ScheduleWriter::readStaffRows(const QStringList& staffNos, const QDate& from,
                                                                    const QDate& to)
{
    return readRows(QStringLiteral("工号"), staffNos, from, to);
}

std::vector<ScheduleWriter::Existing> ScheduleWriter::readRows(const QString& column, const QStringList& keys,
                                                               const QDate& from, const QDate& to)
{
    std::vector<Existing> out;
    if (keys.isEmpty())
        return out;
    const QString select = QStringLiteral("SELECT ID, 工号, 日期, 班组编号, 审批 FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ? AND ") +
                           column + QStringLiteral(" IN ");
    const auto keep = [&](const SqlRow& r) {
        out.push_back({r.integer(u"ID"), r.text(u"工号"), r.text(u"日期"), r.text(u"班组编号"), r.integer(u"审批") == 1});
    };
    if (keys.size() <= kChunk) {
        SqlParams p{ScheduleDayText(from), ScheduleDayText(to)};
        for (const QString& k : keys)
            p << k;
        db_.forEach(select + QStringLiteral("(%1)").arg(BoundList(keys.size())), p, keep);
        return out;
    }
    // Many keys go in by one bulk insert and one read joins them, whatever their number.
    db_.createScratchTable(QStringLiteral("排班键"), QStringLiteral("键 VARCHAR(50)"));
    {
        BulkInsert insert(db_, QStringLiteral("排班键"), {QStringLiteral("键")});
        for (const QString& k : keys)
            insert.add({k});
        insert.finish();
    }
    db_.forEach(select + QStringLiteral("(SELECT 键 FROM 排班键)"), {ScheduleDayText(from), ScheduleDayText(to)}, keep);
    return out;
}

void ScheduleWriter::refuseApproved(const std::vector<Existing>& rows)
{
    const auto hit = std::find_if(rows.begin(), rows.end(), [](const Existing& e) { return e.approved; });
    if (hit == rows.end())
        return;
    QString name = TextOf(db_.scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {hit->staffNo}));
    if (name.isEmpty())
        name = hit->staffNo;
    throw AppError(ApprovedDayMessage(name));
}

void ScheduleWriter::write(const std::vector<const ScheduleDay*>& days, const std::vector<Existing>& existing,
                           const QSet<DayKey>& replacedDays, const QHash<qint64, Stored>& stored, bool newRowsWithCommit)
{
    QHash<DayKey, const Existing*> byDay;
    if (!existing.empty())
        byDay.reserve(static_cast<qsizetype>(existing.size()));
    for (const Existing& e : existing)
        byDay.insert(keyOf(e), &e);
    DayTexts texts;

    // Stored rows change through one UPDATE joined to their new values; a day written twice folds into
    // one change, as the writes one after another would have left the row.
    struct Change {
        const Existing* row = nullptr;
        QVariant start, end, team, category, shift;
        int rest = 0;
        bool replace = false;  // another writer's row: replaced whole, its marks cleared
    };
    std::vector<Change> changes;
    QHash<qint64, size_t> changeOf;
    std::vector<const ScheduleDay*> added;
    for (const ScheduleDay* day : days) {
        const ScheduleDay& d = *day;
        // Nothing read, nothing to find (a first save of a month): no key is made.
        if (byDay.isEmpty()) {
            added.push_back(&d);
            continue;
        }
        const DayKey key = keyOf(d);
        const Existing* e = byDay.value(key, nullptr);
        if (!e) {
            added.push_back(&d);
            continue;
        }
        // The same team's row keeps its leave and substitution marks.
        const bool replace = d.teamCode.isEmpty() || e->teamCode != d.teamCode || replacedDays.contains(key);
        const auto at = changeOf.constFind(e->id);
        Change* c = nullptr;
        if (at == changeOf.cend()) {
            changeOf.insert(e->id, changes.size());
            changes.push_back({});
            c = &changes.back();
            c->row = e;
        } else {
            c = &changes[*at];
        }
        texts.fill(d);
        c->start = texts.startText;
        c->end = texts.endText;
        c->category = textOrNull(d.categoryCode);
        c->shift = textOrNull(d.shiftCode);
        if (replace) {
            c->replace = true;
            c->team = textOrNull(d.teamCode);
            c->rest = d.rest() ? 1 : 0;
        }
    }

    if (!added.empty()) {
        BulkInsert insert(db_, QStringLiteral("员工工作时间表"),
                          QStringLiteral("工号 日期 上班时间 下班时间 班组编号 班组类别编号 班次代号 休假").split(u' '),
                          newRowsWithCommit ? BulkInsert::Send::Held : BulkInsert::Send::Now);
        for (const ScheduleDay* d : added) {
            texts.fill(*d);
            insert.add({d->staffNo, texts.dayText, texts.startText, texts.endText, textOrNull(d->teamCode),
                        textOrNull(d->categoryCode), textOrNull(d->shiftCode), d->rest() ? 1 : 0});
        }
        insert.finish();
    }
    // A row read with what it holds and already holding the change is left as it is.
    const auto same = [](const QVariant& value, const QString& stored) {
        return value.isNull() ? stored.isNull() : !stored.isNull() && value.toString() == stored;
    };
    std::erase_if(changes, [&](const Change& c) {
        const auto s = stored.constFind(c.row->id);
        return s != stored.cend() && same(c.start, s->start) && same(c.end, s->end) && same(c.category, s->category) &&
               same(c.shift, s->shift) &&
               (!c.replace || (same(c.team, c.row->teamCode) && c.rest == s->rest && !s->marked));
    });
    if (changes.empty())
        return;
    db_.createScratchTable(QStringLiteral("改后排班"),
                           QStringLiteral("ID BIGINT, 上班时间 VARCHAR(14), 下班时间 VARCHAR(14), 班组编号 VARCHAR(50), "
                                          "班组类别编号 VARCHAR(50), 班次代号 VARCHAR(50), 休假 INTEGER, 替换 INTEGER"));
    {
        BulkInsert changed(db_, QStringLiteral("改后排班"),
                           QStringLiteral("ID 上班时间 下班时间 班组编号 班组类别编号 班次代号 休假 替换").split(u' '));
        for (const Change& c : changes)
            changed.add({c.row->id, c.start, c.end, c.team, c.category, c.shift, c.rest, c.replace ? 1 : 0});
        changed.finish();
    }
    // A replaced row takes the day's team and rest mark and loses its leave and substitution marks.
    const auto replaced = [](const QString& column, const QString& value) {
        return column + QStringLiteral(" = CASE WHEN s.替换 = 1 THEN ") + value + QStringLiteral(" ELSE 员工工作时间表.") +
               column + QStringLiteral(" END");
    };
    QStringList set{QStringLiteral("上班时间 = s.上班时间"), QStringLiteral("下班时间 = s.下班时间"),
                    QStringLiteral("班组类别编号 = s.班组类别编号"), QStringLiteral("班次代号 = s.班次代号"),
                    replaced(QStringLiteral("班组编号"), QStringLiteral("s.班组编号")),
                    replaced(QStringLiteral("休假"), QStringLiteral("s.休假"))};
    const QStringList marks = QStringLiteral("班组ID 休假类型 休假日期范围 顶班 顶班人工号 顶班人 调休").split(u' ');
    for (const QString& column : marks)
        set << replaced(column, QStringLiteral("NULL"));
    // A row that already holds what it would be given is left alone: a month saved again unchanged writes
    // no new row versions. Null-safe: a Null and a value differ, two Nulls do not.
    const auto differs = [](const QString& column) {
        const QString mine = QStringLiteral("员工工作时间表.") + column, theirs = QStringLiteral("s.") + column;
        return QStringLiteral("%1 <> %2 OR (%1 IS NULL) <> (%2 IS NULL)").arg(mine, theirs);
    };
    QStringList changed;
    for (const QString& column : QStringLiteral("上班时间 下班时间 班组类别编号 班次代号").split(u' '))
        changed << differs(column);
    QStringList replacedChanged{differs(QStringLiteral("班组编号")), differs(QStringLiteral("休假"))};
    for (const QString& column : marks)
        replacedChanged << QStringLiteral("员工工作时间表.") + column + QStringLiteral(" IS NOT NULL");
    changed << QStringLiteral("s.替换 = 1 AND (") + replacedChanged.join(QStringLiteral(" OR ")) + u')';
    db_.exec(QStringLiteral("UPDATE 员工工作时间表 SET ") + set.join(QStringLiteral(", ")) +
             QStringLiteral(" FROM 改后排班 s WHERE 员工工作时间表.ID = s.ID AND (") + changed.join(QStringLiteral(" OR ")) + u')');
}

namespace {

// The staff numbers of the days and the range they span.
struct Span {
    QStringList staff;
    QDate from, to;
};

Span spanOf(const std::vector<ScheduleDay>& days)
{
    Span s;
    QSet<QString> seen;
    // The days of one employee mostly share one text of his number: a text already met where it lies is
    // not hashed again. (Texts alive at once that lie at one place with one length are equal.)
    QSet<std::pair<quintptr, qsizetype>> seenAt;
    for (const ScheduleDay& d : days) {
        const std::pair<quintptr, qsizetype> at{reinterpret_cast<quintptr>(d.staffNo.constData()), d.staffNo.size()};
        if (!seenAt.contains(at)) {
            seenAt.insert(at);
            if (!seen.contains(d.staffNo)) {
                seen.insert(d.staffNo);
                s.staff << d.staffNo;
            }
        }
        if (!s.from.isValid() || d.day < s.from)
            s.from = d.day;
        if (!s.to.isValid() || d.day > s.to)
            s.to = d.day;
    }
    return s;
}

std::vector<const ScheduleDay*> pointersTo(const std::vector<ScheduleDay>& days)
{
    std::vector<const ScheduleDay*> out;
    out.reserve(days.size());
    for (const ScheduleDay& d : days)
        out.push_back(&d);
    return out;
}

} // namespace

void ScheduleWriter::writeDays(const std::vector<ScheduleDay>& days)
{
    if (days.empty())
        return;
    const Span span = spanOf(days);
    std::vector<Existing> existing = readStaffRows(span.staff, span.from, span.to);
    // Only the rows of the days written count; the read range may hold others.
    QHash<DayKey, qsizetype> firstWrite;
    firstWrite.reserve(static_cast<qsizetype>(days.size()));
    for (qsizetype i = 0; i < static_cast<qsizetype>(days.size()); ++i) {
        const DayKey key = keyOf(days[static_cast<size_t>(i)]);
        if (!firstWrite.contains(key))
            firstWrite.insert(key, i);
    }
    std::erase_if(existing, [&](const Existing& e) { return !firstWrite.contains(keyOf(e)); });
    // The refusal names the employee of the first day handed over whose row is approved, as writing the
    // days one employee after another would.
    const Existing* refused = nullptr;
    qsizetype refusedAt = 0;
    for (const Existing& e : existing) {
        if (!e.approved)
            continue;
        const qsizetype at = firstWrite.value(keyOf(e));
        if (!refused || at < refusedAt) {
            refused = &e;
            refusedAt = at;
        }
    }
    if (refused)
        refuseApproved({*refused});
    write(pointersTo(days), existing);
}

void ScheduleWriter::insertFreedDays(const std::vector<ScheduleDay>& days)
{
    write(pointersTo(days), {});
}

namespace {

// Which groups write each employee's day: the first and the last. The days of a company's month are many
// and their staff texts mostly shared: employees are numbered as they first come (a text already met where
// it lies is not hashed again) and each employee's day is a cell of a grid of employees by the days of the
// range, rather than each day hashed by its text. Days spread thinly over a long range are kept by cell.
class DayWriters {
public:
    struct Writers {
        int first = -1, last = -1;  // -1: no group writes the day
    };

    explicit DayWriters(const std::vector<TeamRangeDays>& groups)
    {
        size_t n = 0;
        for (const TeamRangeDays& g : groups) {
            n += g.days.size();
            for (const ScheduleDay& d : g.days) {
                if (!from_.isValid() || d.day < from_)
                    from_ = d.day;
                if (!to_.isValid() || d.day > to_)
                    to_ = d.day;
            }
        }
        groupStart_.reserve(groups.size());
        cellOf_.reserve(n);
        span_ = n == 0 ? 1 : from_.daysTo(to_) + 1;
        // (Texts alive at once that lie at one place with one length are equal.)
        QHash<std::pair<quintptr, qsizetype>, int> numberAt;
        for (const TeamRangeDays& g : groups) {
            groupStart_.push_back(cellOf_.size());
            for (const ScheduleDay& d : g.days) {
                const std::pair<quintptr, qsizetype> at{reinterpret_cast<quintptr>(d.staffNo.constData()), d.staffNo.size()};
                auto known = numberAt.constFind(at);
                if (known == numberAt.cend())
                    known = numberAt.insert(at, number(d.staffNo));
                cellOf_.push_back(*known * span_ + from_.daysTo(d.day));
            }
        }
        const qint64 cells = static_cast<qint64>(staff_.size()) * span_;
        dense_ = cells <= 8 * static_cast<qint64>(n) + 1024;
        if (dense_)
            grid_.resize(static_cast<size_t>(cells));
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            const size_t start = groupStart_[static_cast<size_t>(g)];
            for (size_t i = 0; i < groups[static_cast<size_t>(g)].days.size(); ++i) {
                Writers& w = dense_ ? grid_[static_cast<size_t>(cellOf_[start + i])] : sparse_[cellOf_[start + i]];
                if (w.first < 0)
                    w.first = g;
                w.last = g;
            }
        }
    }

    // Who writes the i-th day of group g.
    const Writers& of(int g, size_t i) const { return *at(cellOf_[groupStart_[static_cast<size_t>(g)] + i]); }
    // Who writes the employee's day (a 'YYYYMMDD' text); nullptr when no group does.
    const Writers* find(const QString& staffNo, const QString& day) const
    {
        const auto staff = numbers_.constFind(staffNo);
        const QDate date = ScheduleDayOf(day);
        if (staff == numbers_.cend() || !date.isValid() || date < from_ || date > to_)
            return nullptr;
        return at(*staff * span_ + from_.daysTo(date));
    }
    size_t dayCount() const { return cellOf_.size(); }
    // The employees, as they first come, and the range of the days.
    const QStringList& staff() const { return staff_; }
    QDate from() const { return from_; }
    QDate to() const { return to_; }

private:
    int number(const QString& staffNo)
    {
        auto at = numbers_.constFind(staffNo);
        if (at == numbers_.cend()) {
            at = numbers_.insert(staffNo, static_cast<int>(staff_.size()));
            staff_ << staffNo;
        }
        return *at;
    }
    const Writers* at(qint64 cell) const
    {
        if (dense_) {
            const Writers& w = grid_[static_cast<size_t>(cell)];
            return w.first < 0 ? nullptr : &w;
        }
        const auto w = sparse_.find(cell);
        return w == sparse_.end() ? nullptr : &w->second;
    }

    QHash<QString, int> numbers_;
    QStringList staff_;
    QDate from_, to_;
    qint64 span_ = 1;
    std::vector<size_t> groupStart_;
    std::vector<qint64> cellOf_;  // per day, in the groups' order
    bool dense_ = true;
    std::vector<Writers> grid_;
    std::unordered_map<qint64, Writers> sparse_;
};

} // namespace

void ScheduleWriter::replaceTeamRange(const QStringList& teamCodes, const QDate& from, const QDate& to,
                                      const std::vector<ScheduleDay>& days)
{
    replaceTeamRanges({{teamCodes, days}}, from, to);
}

void ScheduleWriter::replaceTeamRanges(const std::vector<TeamRangeDays>& groups, const QDate& from, const QDate& to)
{
    // The group of each team.
    QHash<QString, int> groupOfTeam;
    QStringList teams;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        for (const QString& team : groups[g].teamCodes) {
            if (!groupOfTeam.contains(team)) {
                groupOfTeam.insert(team, g);
                teams << team;
            }
        }
    }
    // A day that a later group writes again ends as that group leaves it: another team's day, replacing
    // the row whole.
    const DayWriters writers(groups);
    std::vector<const ScheduleDay*> days;
    QSet<DayKey> replaced;
    days.reserve(writers.dayCount());
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        const std::vector<ScheduleDay>& groupDays = groups[static_cast<size_t>(g)].days;
        for (size_t i = 0; i < groupDays.size(); ++i) {
            const DayWriters::Writers& w = writers.of(g, i);
            if (w.last != g)
                continue;
            if (w.first != g)
                replaced.insert(keyOf(groupDays[i]));
            days.push_back(&groupDays[i]);
        }
    }

    // The teams' rows and the rows of the days written, in one scan whatever the number of teams and staff; a
    // row of both comes once. (A UNION of the two reads gets planned on parallel workers, whose start costs
    // more than the read.)
    std::vector<Existing> teamRows;
    std::vector<const DayWriters::Writers*> teamWriters;  // per team row: who writes its day, if anyone
    std::vector<Existing> staffRows;
    QHash<qint64, Stored> stored;
    if (!teams.isEmpty() || !days.empty()) {
        const Span span = days.empty() ? Span{{}, from, to} : Span{writers.staff(), writers.from(), writers.to()};
        SqlParams p;
        const QString teamRow = QStringLiteral("(班组编号 ") + TextListIn(db_, teams, p) + QStringLiteral(" AND 日期 BETWEEN ? AND ?)");
        p << ScheduleDayText(from) << ScheduleDayText(to);
        p << ScheduleDayText(std::min(from, span.from)) << ScheduleDayText(std::max(to, span.to));
        QString sql = QStringLiteral("SELECT ID, 工号, 日期, 班组编号, 审批, CASE WHEN ") + teamRow +
                      QStringLiteral(" THEN 0 ELSE 1 END AS 读, 上班时间, 下班时间, 班组类别编号, 班次代号, 休假, "
                                     "CASE WHEN 班组ID IS NULL AND 休假类型 IS NULL AND 休假日期范围 IS NULL AND 顶班 IS NULL "
                                     "AND 顶班人工号 IS NULL AND 顶班人 IS NULL AND 调休 IS NULL THEN 0 ELSE 1 END AS 标记 "
                                     "FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ? AND (");
        sql += QStringLiteral("(班组编号 ") + TextListIn(db_, teams, p) + QStringLiteral(" AND 日期 BETWEEN ? AND ?)");
        p << ScheduleDayText(from) << ScheduleDayText(to);
        sql += QStringLiteral(" OR 工号 ") + TextListIn(db_, span.staff, p) + u')';
        QString staffNo, day, team, start, end, category, shift;
        const auto keep = [&](const SqlRowView& r) {
            Existing e{r.integer(0), r.text(1, staffNo), r.text(2, day), r.text(3, team), r.integer(4) == 1};
            staffNo = e.staffNo;
            day = e.day;
            team = e.teamCode;
            const DayWriters::Writers* w = writers.find(e.staffNo, e.day);
            const bool written = w != nullptr;
            if (written) {
                Stored s{r.text(6, start), r.text(7, end), r.text(8, category), r.text(9, shift),
                         static_cast<int>(r.integer(10)), r.integer(11) == 1};
                start = s.start;
                end = s.end;
                category = s.category;
                shift = s.shift;
                stored.insert(e.id, std::move(s));
            }
            if (r.integer(5) == 0) {
                if (written)
                    staffRows.push_back(e);
                teamWriters.push_back(w);
                teamRows.push_back(std::move(e));
            } else if (written) {
                staffRows.push_back(std::move(e));
            }
        };
        // The rows of a category's month are few: read in one exchange, the statement kept prepared for the
        // next save.
        if (span.staff.size() <= kChunk && teams.size() <= kChunk)
            db_.scanTogether({{sql, p, keep}});
        else
            db_.scan(sql, p, keep);
    }
    // The refusal the groups in turn would meet first: a group's team rows, then the rows of its days.
    const Existing* refused = nullptr;
    std::pair<int, int> first{static_cast<int>(groups.size()), 2};
    for (const Existing& e : teamRows) {
        if (!e.approved)
            continue;
        const std::pair<int, int> at{groupOfTeam.value(e.teamCode), 0};
        if (at < first) {
            first = at;
            refused = &e;
        }
    }
    for (const Existing& e : staffRows) {
        if (!e.approved)
            continue;
        const std::pair<int, int> at{writers.find(e.staffNo, e.day)->first, 1};
        if (at < first) {
            first = at;
            refused = &e;
        }
    }
    if (refused)
        refuseApproved({*refused});

    // A team's row goes unless its group or an earlier one writes its day (the first group writes before all).
    std::vector<qint64> gone;
    QSet<qint64> goneIds;
    for (size_t i = 0; i < teamRows.size(); ++i) {
        const Existing& e = teamRows[i];
        const DayWriters::Writers* w = teamWriters[i];
        if (!w || (w->first > 0 && w->first > groupOfTeam.value(e.teamCode))) {
            gone.push_back(e.id);
            goneIds.insert(e.id);
        }
    }
    std::erase_if(staffRows, [&](const Existing& e) { return goneIds.contains(e.id); });
    if (!gone.empty()) {
        db_.createScratchTable(QStringLiteral("删除排班"), QStringLiteral("ID BIGINT"));
        {
            BulkInsert ids(db_, QStringLiteral("删除排班"), {QStringLiteral("ID")});
            for (qint64 id : gone)
                ids.add({id});
            ids.finish();
        }
        db_.exec(QStringLiteral("DELETE FROM 员工工作时间表 WHERE ID IN (SELECT ID FROM 删除排班)"));
    }
    // A month's save ends soon after: its new rows go with what follows.
    write(days, staffRows, replaced, stored, true);
}

int ScheduleWriter::removeTeamDays(const QString& staffNo, const QString& teamCode, const QDate& from)
{
    return removeTeamDays(std::vector<StaffTeam>{{staffNo, teamCode}}, from);
}

int ScheduleWriter::removeTeamDays(const std::vector<StaffTeam>& staffTeams, const QDate& from)
{
    if (staffTeams.empty())
        return 0;
    const QString first = ScheduleDayText(from);
    // The pairs go in by one bulk insert; one read of their rows and one delete join them, driven by the
    // pairs so that each finds its rows through the index.
    QHash<StaffTeam, qsizetype> order;
    db_.createScratchTable(QStringLiteral("离组排班"), QStringLiteral("工号 VARCHAR(50), 班组编号 VARCHAR(50)"));
    {
        BulkInsert pairs(db_, QStringLiteral("离组排班"), {QStringLiteral("工号"), QStringLiteral("班组编号")});
        for (qsizetype i = 0; i < static_cast<qsizetype>(staffTeams.size()); ++i) {
            const StaffTeam& p = staffTeams[static_cast<size_t>(i)];
            if (order.contains(p))
                continue;
            order.insert(p, i);
            pairs.add({p.staffNo, p.teamCode});
        }
        pairs.finish();
    }
    const QString rowsOfPairs = QStringLiteral("FROM 离组排班 k INNER JOIN 员工工作时间表 r ON r.工号 = k.工号 "
                                               "AND r.班组编号 = k.班组编号 WHERE r.日期 >= ?");
    // The refusal names the first pair, in the order given, that holds an approved row.
    std::optional<qsizetype> refusedAt;
    Existing refused;
    db_.forEach(QStringLiteral("SELECT r.工号, r.班组编号, r.审批 ") + rowsOfPairs, {first}, [&](const SqlRow& r) {
        if (r.integer(u"审批") != 1)
            return;
        const StaffTeam p{r.text(u"工号"), r.text(u"班组编号")};
        const qsizetype at = order.value(p);
        if (!refusedAt || at < *refusedAt) {
            refusedAt = at;
            refused = {0, p.staffNo, QString(), p.teamCode, true};
        }
    });
    if (refusedAt)
        refuseApproved({refused});
    return db_.exec(QStringLiteral("DELETE FROM 员工工作时间表 WHERE ID IN (SELECT r.ID ") + rowsOfPairs + u')', {first});
}

int ScheduleWriter::removeAllTeamDays(const QString& teamCode, const QDate& from)
{
    const QString first = ScheduleDayText(from);
    std::vector<Existing> rows;
    db_.forEach(QStringLiteral("SELECT ID, 工号, 日期, 班组编号, 审批 FROM 员工工作时间表 WHERE 班组编号 = ? AND 日期 >= ?"),
                {teamCode, first}, [&](const SqlRow& r) {
                    rows.push_back({r.integer(u"ID"), r.text(u"工号"), r.text(u"日期"), r.text(u"班组编号"),
                                    r.integer(u"审批") == 1});
                });
    refuseApproved(rows);
    return db_.exec(QStringLiteral("DELETE FROM 员工工作时间表 WHERE 班组编号 = ? AND 日期 >= ?"), {teamCode, first});
}

int ScheduleWriter::markLeave(const QString& staffNo, const QString& teamCode, const QDate& from, const QDate& to,
                              const QString& leaveType, bool covered)
{
    std::vector<Existing> rows;
    db_.forEach(QStringLiteral("SELECT ID, 工号, 日期, 班组编号, 审批 FROM 员工工作时间表 WHERE 工号 = ? AND 班组编号 = ? "
                               "AND 日期 BETWEEN ? AND ?"),
                {staffNo, teamCode, ScheduleDayText(from), ScheduleDayText(to)}, [&](const SqlRow& r) {
                    rows.push_back({r.integer(u"ID"), r.text(u"工号"), r.text(u"日期"), r.text(u"班组编号"),
                                    r.integer(u"审批") == 1});
                });
    refuseApproved(rows);
    const QString range = from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ") +
                          to.toString(QStringLiteral("yyyy-MM-dd"));
    return db_.exec(QStringLiteral("UPDATE 员工工作时间表 SET 休假 = 1, 休假类型 = ?, 休假日期范围 = ?, 顶班 = ? "
                                   "WHERE 工号 = ? AND 班组编号 = ? AND 日期 BETWEEN ? AND ?"),
                    {leaveType, range, covered ? 1 : 0, staffNo, teamCode, ScheduleDayText(from), ScheduleDayText(to)});
}

void ScheduleWriter::markSubstitutes(const std::vector<SubstituteMark>& marks)
{
    if (marks.empty())
        return;
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const SubstituteMark& m : marks) {
        if (!seen.contains(m.rowId)) {
            seen.insert(m.rowId);
            ids << m.rowId;
        }
    }
    QHash<qint64, Existing> rows;
    for (qsizetype i = 0; i < ids.size(); i += kIdChunk) {
        const QList<qint64> part = ids.mid(i, kIdChunk);
        SqlParams p;
        for (qint64 id : part)
            p << id;
        db_.forEach(QStringLiteral("SELECT ID, 工号, 日期, 班组编号, 审批 FROM 员工工作时间表 WHERE ID IN (%1)")
                        .arg(BoundList(part.size())),
                    p, [&](const SqlRow& r) {
                        rows.insert(r.integer(u"ID"), {r.integer(u"ID"), r.text(u"工号"), r.text(u"日期"), r.text(u"班组编号"),
                                                       r.integer(u"审批") == 1});
                    });
    }
    // Refused at the first mark, in their order, whose row is gone or approved.
    for (const SubstituteMark& m : marks) {
        const auto row = rows.constFind(m.rowId);
        if (row == rows.cend())
            throw AppError(QStringLiteral("该排班记录已经不存在，请重新打开顶班设置。"));
        refuseApproved({*row});
    }
    // A row marked twice ends as the last mark leaves it.
    QHash<qint64, const SubstituteMark*> last;
    for (const SubstituteMark& m : marks)
        last.insert(m.rowId, &m);
    db_.createScratchTable(QStringLiteral("顶班排班"),
                           QStringLiteral("ID BIGINT, 顶班人工号 VARCHAR(50), 顶班人 VARCHAR(50), 调休 INTEGER"));
    {
        // Empty texts are stored as empty texts, not Null.
        const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
        BulkInsert marked(db_, QStringLiteral("顶班排班"), QStringLiteral("ID 顶班人工号 顶班人 调休").split(u' '));
        for (qint64 id : ids) {
            const SubstituteMark* m = last.value(id);
            marked.add({id, text(m->coverStaffNo), text(m->coverName), m->compTime ? 1 : 0});
        }
        marked.finish();
    }
    db_.exec(QStringLiteral("UPDATE 员工工作时间表 SET 顶班人工号 = s.顶班人工号, 顶班人 = s.顶班人, 调休 = s.调休 "
                            "FROM 顶班排班 s WHERE 员工工作时间表.ID = s.ID"));
}

void ScheduleWriter::swapRows(const QString& staffA, const QString& teamA, const QString& staffB, const QString& teamB,
                              const QDate& from, const QDate& to)
{
    const std::vector<Existing> rows = readStaffRows({staffA, staffB}, from, to);
    refuseApproved(rows);
    std::vector<const Existing*> moveA, moveB;
    QSet<QString> daysA, daysB, keptA, keptB;
    for (const Existing& e : rows) {
        if (e.staffNo == staffA && e.teamCode == teamA) {
            moveA.push_back(&e);
            daysA.insert(e.day);
        } else if (e.staffNo == staffB && e.teamCode == teamB) {
            moveB.push_back(&e);
            daysB.insert(e.day);
        } else if (e.staffNo == staffA) {
            keptA.insert(e.day);
        } else {
            keptB.insert(e.day);
        }
    }
    // A day where the other keeps a row of his own would need two rows.
    for (const QString& d : daysA)
        if (keptB.contains(d))
            throw AppError(QStringLiteral("员工[%1]在%2已有其他排班，无法对调！").arg(staffB, d));
    for (const QString& d : daysB)
        if (keptA.contains(d))
            throw AppError(QStringLiteral("员工[%1]在%2已有其他排班，无法对调！").arg(staffA, d));

    if (moveA.empty() && moveB.empty())
        return;
    db_.createScratchTable(QStringLiteral("对调排班"), QStringLiteral("ID BIGINT, 工号 VARCHAR(50)"));
    {
        BulkInsert moved(db_, QStringLiteral("对调排班"), {QStringLiteral("ID"), QStringLiteral("工号")});
        for (const Existing* e : moveA)
            moved.add({e->id, staffB});
        for (const Existing* e : moveB)
            moved.add({e->id, staffA});
        moved.finish();
    }
    // Through a placeholder number first, so that no moment holds two rows of one employee and day.
    db_.exec(QStringLiteral("UPDATE 员工工作时间表 SET 工号 = '#' || CAST(ID AS VARCHAR(20)) WHERE ID IN (SELECT ID FROM 对调排班)"));
    db_.exec(QStringLiteral("UPDATE 员工工作时间表 SET 工号 = s.工号 FROM 对调排班 s WHERE 员工工作时间表.ID = s.ID"));
}

void ScheduleWriter::setApproval(const QStringList& staffNos, const QDate& from, const QDate& to, bool approved)
{
    for (qsizetype i = 0; i < staffNos.size(); i += kChunk) {
        const QStringList part = staffNos.mid(i, kChunk);
        SqlParams p{approved ? 1 : 0, ScheduleDayText(from), ScheduleDayText(to)};
        for (const QString& s : part)
            p << s;
        db_.exec(QStringLiteral("UPDATE 员工工作时间表 SET 审批 = ? WHERE 日期 BETWEEN ? AND ? AND 工号 IN (%1)")
                     .arg(BoundList(static_cast<int>(part.size()))),
                 p);
    }
}

void ScheduleWriter::writePersonDays(const std::vector<PersonScheduleDay>& days)
{
    if (days.empty())
        return;
    QStringList staff;
    QSet<QString> seen, written;
    QDate from = days.front().day, to = days.front().day;
    for (const PersonScheduleDay& d : days) {
        if (!seen.contains(d.staffNo)) {
            seen.insert(d.staffNo);
            staff << d.staffNo;
        }
        from = std::min(from, d.day);
        to = std::max(to, d.day);
        written.insert(dayKey(d.staffNo, ScheduleDayText(d.day)));
    }
    std::vector<Existing> existing = readStaffRows(staff, from, to);
    std::erase_if(existing, [&](const Existing& e) { return !written.contains(dayKey(e.staffNo, e.day)); });
    refuseApproved(existing);
    QHash<QString, qint64> idOf;
    for (const Existing& e : existing)
        idOf.insert(dayKey(e.staffNo, e.day), e.id);

    // New days go in by one bulk insert; stored ones change through one UPDATE joined to their values,
    // where a column the day does not name keeps its value.
    struct Change {
        QVariant start, end, shift, team;
        int rest = 0;
        bool namesShift = false, namesTeam = false;
    };
    std::vector<std::pair<qint64, Change>> changes;
    QHash<qint64, size_t> changeOf;
    std::vector<const PersonScheduleDay*> added;
    for (const PersonScheduleDay& d : days) {
        const qint64 id = idOf.value(dayKey(d.staffNo, ScheduleDayText(d.day)), 0);
        if (id == 0) {
            added.push_back(&d);
            continue;
        }
        const auto at = changeOf.constFind(id);
        if (at == changeOf.cend()) {
            changeOf.insert(id, changes.size());
            changes.push_back({id, {}});
        }
        Change& c = changes[changeOf.value(id)].second;
        c.start = textOrNull(d.rest() ? QString() : ScheduleTimeText(d.start));
        c.end = textOrNull(d.rest() ? QString() : ScheduleTimeText(d.end));
        c.rest = d.rest() ? 1 : 0;
        if (d.shiftCode) {
            c.namesShift = true;
            c.shift = textOrNull(*d.shiftCode);
        }
        if (d.teamCode) {
            c.namesTeam = true;
            c.team = textOrNull(*d.teamCode);
        }
    }
    if (!added.empty()) {
        BulkInsert insert(db_, QStringLiteral("员工工作时间表"),
                          QStringLiteral("工号 日期 上班时间 下班时间 班组编号 班次代号 休假").split(u' '));
        for (const PersonScheduleDay* d : added)
            insert.add({d->staffNo, ScheduleDayText(d->day), textOrNull(d->rest() ? QString() : ScheduleTimeText(d->start)),
                        textOrNull(d->rest() ? QString() : ScheduleTimeText(d->end)),
                        textOrNull(d->teamCode.value_or(QString())), textOrNull(d->shiftCode.value_or(QString())),
                        d->rest() ? 1 : 0});
        insert.finish();
    }
    if (changes.empty())
        return;
    db_.createScratchTable(QStringLiteral("改后人员排班"),
                           QStringLiteral("ID BIGINT, 上班时间 VARCHAR(14), 下班时间 VARCHAR(14), 休假 INTEGER, "
                                          "有班次 INTEGER, 班次代号 VARCHAR(50), 有班组 INTEGER, 班组编号 VARCHAR(50)"));
    {
        BulkInsert changed(db_, QStringLiteral("改后人员排班"),
                           QStringLiteral("ID 上班时间 下班时间 休假 有班次 班次代号 有班组 班组编号").split(u' '));
        for (const auto& [id, c] : changes)
            changed.add({id, c.start, c.end, c.rest, c.namesShift ? 1 : 0, c.shift, c.namesTeam ? 1 : 0, c.team});
        changed.finish();
    }
    db_.exec(QStringLiteral("UPDATE 员工工作时间表 SET 上班时间 = s.上班时间, 下班时间 = s.下班时间, 休假 = s.休假, "
                            "班次代号 = CASE WHEN s.有班次 = 1 THEN s.班次代号 ELSE 员工工作时间表.班次代号 END, "
                            "班组编号 = CASE WHEN s.有班组 = 1 THEN s.班组编号 ELSE 员工工作时间表.班组编号 END "
                            "FROM 改后人员排班 s WHERE 员工工作时间表.ID = s.ID"));
}

std::vector<ScheduleRow> LoadTeamScheduleRows(Database& db, const QString& staffNo, const QString& teamCode,
                                              const QDate& from, const QDate& to)
{
    std::vector<ScheduleRow> out;
    db.forEach(QStringLiteral("SELECT * FROM 员工工作时间表 WHERE 工号 = ? AND 班组编号 = ? AND 日期 BETWEEN ? AND ? ORDER BY 日期"),
               {staffNo, teamCode, ScheduleDayText(from), ScheduleDayText(to)}, [&](const SqlRow& r) {
                   ScheduleRow s;
                   s.id = r.integer(u"ID");
                   s.staffNo = r.text(u"工号");
                   s.day = r.text(u"日期");
                   s.start = r.text(u"上班时间");
                   s.end = r.text(u"下班时间");
                   s.teamCode = r.text(u"班组编号");
                   s.leave = r.integer(u"休假") == 1;
                   s.leaveType = r.text(u"休假类型");
                   s.leaveRange = r.text(u"休假日期范围");
                   s.covered = r.integer(u"顶班") == 1;
                   s.coverStaffNo = r.text(u"顶班人工号");
                   s.coverName = r.text(u"顶班人");
                   s.compTime = r.integer(u"调休") == 1;
                   s.approved = r.integer(u"审批") == 1;
                   out.push_back(s);
               });
    return out;
}
