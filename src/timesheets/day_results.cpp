#include "timesheets/DayResults.h"

#include "timesheets/AttendanceSheets.h"
#include "timesheets/DayMatcher.h"
#include "timesheets/neighbour_shifts.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "scheduling/ScheduleWriter.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

// Staff numbers per read: a large unit's staff in one statement, well within both engines' marker limits.
constexpr qsizetype kChunk = 5000;

void PutDigits(QChar*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = QChar(u'0' + value % 10);
    out += width;
}

// The stored text of a date ('yyyy-MM-dd') or a time ('yyyy-MM-dd HH:mm:ss'), as the engines are handed
// them, written by hand: a month's results hold hundreds of thousands of them.
QVariant StoredText(const QDate& day, const QTime* time)
{
    // The parts in one conversion from the day number (each of year(), month() and day() makes its own).
    int year = 0, month = 0, dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    if (year < 1000 || year > 9999)
        return time ? QVariant(QDateTime(day, *time)) : QVariant(day);
    QString text(time ? 19 : 10, Qt::Uninitialized);
    QChar* out = text.data();
    PutDigits(out, year, 4);
    *out++ = u'-';
    PutDigits(out, month, 2);
    *out++ = u'-';
    PutDigits(out, dayOfMonth, 2);
    if (time) {
        *out++ = u' ';
        PutDigits(out, time->hour(), 2);
        *out++ = u':';
        PutDigits(out, time->minute(), 2);
        *out++ = u':';
        PutDigits(out, time->second(), 2);
    }
    return text;
}

QVariant StoredTime(const QDateTime& t)
{
    if (!t.isValid())
        return QVariant();
    const QTime time = t.time();
    return StoredText(t.date(), &time);
}

QVariant TextValue(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// The kinds of result column, by the DayRecord member each holds.
template <auto Member>
void CopyMember(DayRecord& to, const DayRecord& from)
{
    to.*Member = from.*Member;
}

template <auto Member>
constexpr DayResultColumn TimeColumn(QStringView name, bool shift = false)
{
    return {name, u"TIMESTAMP", [](const DayRecord& d) { return StoredTime(d.*Member); },
            [](DayRecord& d, const SqlRowView& r, int i) { d.*Member = r.dateTime(i); }, CopyMember<Member>, shift};
}

template <auto Member>
constexpr DayResultColumn TextColumn(QStringView name, QStringView sqlType)
{
    return {name, sqlType, [](const DayRecord& d) { return TextValue(d.*Member); },
            [](DayRecord& d, const SqlRowView& r, int i) { d.*Member = r.text(i); }, CopyMember<Member>};
}

template <auto Member>
constexpr DayResultColumn IntColumn(QStringView name)
{
    return {name, u"INTEGER", [](const DayRecord& d) { return QVariant(d.*Member); },
            [](DayRecord& d, const SqlRowView& r, int i) { d.*Member = static_cast<int>(r.integer(i)); }, CopyMember<Member>};
}

template <auto Member>
constexpr DayResultColumn FlagColumn(QStringView name)
{
    return {name, u"INTEGER", [](const DayRecord& d) { return QVariant(d.*Member ? 1 : 0); },
            [](DayRecord& d, const SqlRowView& r, int i) { d.*Member = r.integer(i) != 0; }, CopyMember<Member>};
}

template <auto Member>
constexpr DayResultColumn NumberColumn(QStringView name)
{
    return {name, u"NUMERIC(18,4)", [](const DayRecord& d) { return QVariant(d.*Member); },
            [](DayRecord& d, const SqlRowView& r, int i) { d.*Member = r.number(i); }, CopyMember<Member>};
}

using D = DayRecord;

constexpr DayResultColumn kResultColumns[] = {
    IntColumn<&D::status>(u"考勤情况"),
    TextColumn<&D::matchText>(u"匹配情况", u"TEXT"),
    TimeColumn<&D::scheduledStart>(u"上班时间", true),
    TimeColumn<&D::scheduledEnd>(u"下班时间", true),
    TimeColumn<&D::actualStart>(u"实际上班"),
    TimeColumn<&D::actualEnd>(u"实际下班"),
    FlagColumn<&D::nightShift>(u"夜班"),
    TextColumn<&D::overtimeKind>(u"加班类型", u"VARCHAR(50)"),
    NumberColumn<&D::overtimeHours>(u"加班时数"),
    IntColumn<&D::punchCount>(u"考勤次数"),
};

bool InSet(const DayResultColumn& c, DayResultColumnSet set)
{
    return set == DayResultColumnSet::All || !c.shift;
}

struct StoredKey {
    qint64 id = 0;
    qint64 memberId = 0;  // the membership row it was matched for, 0 when unknown
    bool processed = false;
};

// Stored results of the staff numbers in [first, last], by staff number and date.
QHash<QString, QHash<QDate, StoredKey>> ReadStoredKeys(Database& db, const QStringList& staffNos, const QDate& first,
                                                        const QDate& last)
{
    QHash<QString, QHash<QDate, StoredKey>> out;
    for (qsizetype at = 0; at < staffNos.size(); at += kChunk) {
        const QStringList part = staffNos.mid(at, kChunk);
        SqlParams p;
        for (const QString& s : part)
            p << s;
        p << first << last;
        QString staffNo;
        QHash<QDate, StoredKey>* days = nullptr;
        db.scan(QStringLiteral("SELECT ID, 工号, 考勤日期, 已处理, 成员ID FROM 考勤机数据匹配信息 WHERE 工号 IN (") +
                    BoundList(part.size()) + QStringLiteral(") AND 考勤日期 >= ? AND 考勤日期 <= ?"),
                p, [&](const SqlRowView& r) {
                    const QString no = r.text(1, staffNo);
                    if (!days || no != staffNo) {
                        staffNo = no;
                        days = &out[no];
                    }
                    days->insert(r.date(2), StoredKey{r.integer(0), r.integer(4), r.integer(3) != 0});
                });
    }
    return out;
}

const PunchTimes kNoPunches;

// The automatic items a row matched for another line loses when this one takes it over, the remark to bind:
// all but those of a slip issued, which stay with their slip.
const QString kAutoItemsOfRow =
    QStringLiteral("考勤机数据匹配信息详细 WHERE 情况说明 = ? AND (签发调休单 IS NULL OR 签发调休单 = 0)");

// The last date a punch of the sheet's days may fall on.
QDate PunchReadEnd(const AttendanceSheet& sheet)
{
    QDate latest;
    for (const SheetLine& l : sheet.lines)
        for (const DayRecord& d : l.days)
            if (d.scheduled() && (!latest.isValid() || d.scheduledEnd.date() > latest))
                latest = d.scheduledEnd.date();
    return PunchesReadTo(sheet.period, latest);
}

// The punches of one date out of an employee's ascending list, into `out`.
void PunchesOn(const PunchTimes& all, const QDate& date, PunchTimes& out)
{
    const auto before = [](const QDateTime& t, const QDate& d) { return t.date() < d; };
    const auto lo = std::lower_bound(all.begin(), all.end(), date, before);
    const auto hi = std::lower_bound(lo, all.end(), date.addDays(1), before);
    out.assign(lo, hi);
}

// A day's result as written: its columns' values in table order, after what `row` holds.
template <typename Row>
void AddResultValues(Row& row, const DayRecord& d)
{
    for (const DayResultColumn& c : kResultColumns)
        row << c.value(d);
}

// An employee of the run: each of his days is matched on the line of his that holds it.
struct RunEmployee {
    SheetLine* line = nullptr;       // his first, for his staff number
    std::vector<SheetLine*> lines;   // all of his, in the sheet's order
    const PunchTimes* punches = &kNoPunches;  // ascending
    bool hasPunches = false;                  // any of them in the period
};

// A day to match and store; small, as a month holds hundreds of thousands.
struct PendingWrite {
    qint64 storedId = 0;
    int employee = 0;  // in MatchPlan::employees
    std::int16_t dayIndex = 0;
    std::uint8_t line = 0;   // in the employee's lines: the one holding the day
    bool processed = false;  // of the stored row on this line, which the write leaves alone
    bool takenOver = false;  // the stored row was matched for another line: it becomes this one's, unsettled
};

struct MatchPlan {
    std::vector<RunEmployee> employees;
    // The stored days first and the new ones after, as they are written; each by employee.
    std::vector<PendingWrite> writes;
    size_t stored = 0;              // writes of stored days
    std::vector<StaffDay> touched;  // the writes' days, for the guard of submitted sheets

    const QString& staffNo(const PendingWrite& w) const { return employees[size_t(w.employee)].line->staffNo; }
    const SheetLine& line(const PendingWrite& w) const { return *employees[size_t(w.employee)].lines[w.line]; }
    DayRecord& day(const PendingWrite& w) const
    {
        return employees[size_t(w.employee)].lines[w.line]->days[size_t(w.dayIndex)];
    }
};

// The days of the run up to lastDay, one result per employee and day whatever his lines, each matched
// with the line holding it; those another sheet holds and those the scope keeps are left out.
MatchPlan PlanWrites(AttendanceSheet& sheet, const QHash<QString, QHash<QDate, StoredKey>>& stored, MatchScope scope,
                     const QDate& lastDay)
{
    QHash<QString, int> employeeOf;
    MatchPlan plan;
    plan.employees.reserve(sheet.lines.size());
    for (SheetLine& line : sheet.lines) {
        auto at = employeeOf.constFind(line.staffNo);
        if (at == employeeOf.cend()) {
            at = employeeOf.insert(line.staffNo, int(plan.employees.size()));
            plan.employees.emplace_back();
            plan.employees.back().line = &line;
        }
        std::vector<SheetLine*>& lines = plan.employees[size_t(*at)].lines;
        if (lines.size() > 0xff)
            throw AppError(QStringLiteral("%1 在考勤表中的行数过多，不能匹配！").arg(line.staffNo));
        lines.push_back(&line);
    }
    std::vector<PendingWrite> storedWrites, newWrites;
    newWrites.reserve(sheet.lines.size() * size_t(std::max(sheet.dayCount(), 0)));
    for (size_t employee = 0; employee < plan.employees.size(); ++employee) {
        const std::vector<SheetLine*>& lines = plan.employees[employee].lines;
        const auto storedDays = stored.value(lines.front()->staffNo);
        for (int j = 0; j < sheet.dayCount(); ++j) {
            const QDate date = sheet.dayDate(j);
            if (date > lastDay)
                break;
            const SheetLine* holder = LineHoldingDay(lines, date);
            if (!holder || size_t(j) >= holder->days.size())
                continue;  // a day another sheet holds
            const StoredKey key = storedDays.value(date);
            // A result matched for another line is none of this one's, for every scope.
            const bool own = key.id != 0 && ResultOfMember(key.memberId, holder->memberId);
            if (scope == MatchScope::Unmatched && own)
                continue;
            if (scope == MatchScope::Unprocessed && own && key.processed)
                continue;
            const auto line = std::uint8_t(std::find(lines.begin(), lines.end(), holder) - lines.begin());
            (key.id != 0 ? storedWrites : newWrites)
                .push_back(PendingWrite{key.id, int(employee), static_cast<std::int16_t>(j), line, own && key.processed,
                                        key.id != 0 && !own});
        }
    }
    plan.stored = storedWrites.size();
    if (storedWrites.empty()) {
        plan.writes = std::move(newWrites);
    } else {
        plan.writes = std::move(storedWrites);
        plan.writes.insert(plan.writes.end(), newWrites.begin(), newWrites.end());
    }
    plan.touched.reserve(plan.writes.size());
    for (const PendingWrite& w : plan.writes)
        plan.touched.push_back({plan.staffNo(w), plan.day(w).date});
    return plan;
}

// Matches one day at a time. Each day stands alone (its neighbours' schedules, never their results), so
// the order they are matched in, and the thread, change nothing.
class DayMatching {
public:
    DayMatching(const AttendanceSheet& sheet, const NeighbourRows& neighbours, const MatchPlan& plan)
        : sheet_(sheet), neighbours_(neighbours), plan_(plan)
    {
    }

    // Matches the write's day into `day`, a copy of it the run owns.
    void match(const PendingWrite& w, DayRecord& day)
    {
        const RunEmployee& e = plan_.employees[size_t(w.employee)];
        // One input for all the days: its punch lists keep their room.
        in_.date = day.date;
        in_.scheduledStart = day.scheduledStart;
        in_.scheduledEnd = day.scheduledEnd;
        in_.holidayKind = day.holidayKind;
        // The neighbouring days as the line or sheet holding them has them.
        const NeighbourShift previous = ShiftOfDay(sheet_, e.lines, neighbours_, day.date.addDays(-1));
        in_.previousEnd = previous.end;
        in_.previousStart = previous.start;
        if (in_.previousEnd.isValid() && in_.previousEnd.date() != day.date)
            in_.previousEnd = in_.previousStart = QDateTime();
        PunchesOn(*e.punches, day.date, in_.punches);
        in_.endDatePunches.clear();
        in_.nextStart = in_.nextEnd = QDateTime();
        if (day.scheduled() && day.scheduledEnd.date() != day.scheduledStart.date()) {
            const QDate endDate = day.scheduledEnd.date();
            PunchesOn(*e.punches, endDate, in_.endDatePunches);
            const NeighbourShift next = ShiftOfDay(sheet_, e.lines, neighbours_, endDate);
            in_.nextStart = next.start;
            in_.nextEnd = next.end;
        }
        in_.hasPunches = e.hasPunches;
        in_.punchCountBefore = day.punchCount;
        MatchDay(in_, sheet_.tolerances, day);
    }

private:
    const AttendanceSheet& sheet_;
    const NeighbourRows& neighbours_;
    const MatchPlan& plan_;
    DayMatchInput in_;
};

// Threads that match days beside the connection's: one keeps ahead of the writer; a second one covers for
// it on a busy machine when the process may use more than the two cores these take (taskset, a container).
size_t MatchingThreads(size_t runs)
{
    return std::min<size_t>(QThread::idealThreadCount() > 2 ? 2 : 1, runs);
}

// Matches the plan's days on worker threads ahead of the writes and lays out their rows, so that the
// database's thread only binds and writes them: in runs of kRun consecutive writes, a worker taking the
// next run while the writer takes the rows of the runs done. Workers stay at most kRunsAhead runs ahead,
// the rows of those runs kept in as many slots. They only read the sheet and the plan, and match each day
// into a copy of it of their own, reused day after day: the sheet is matched once the writes are
// committed (MatchInSheet), so a run that fails leaves it as it was, and the run keeps no copy of a
// month's days (94 MB of new memory at 20,000 staff, slower to touch than to match again). The Database
// stays on the caller's thread. A worker's failure is thrown to the writer where it waits.
class AheadMatching {
public:
    static constexpr size_t kRun = 512;

    // newIds: the IDs of the new rows, in the order of their writes.
    AheadMatching(const AttendanceSheet& sheet, const NeighbourRows& neighbours, const MatchPlan& plan,
                  const std::vector<qint64>& newIds, SqlEngine engine)
        : sheet_(sheet), neighbours_(neighbours), plan_(plan), newIds_(newIds), runs_((plan.writes.size() + kRun - 1) / kRun)
    {
        for (std::vector<BulkRow>& slot : slots_)
            slot.assign(kRun, BulkRow(engine));
        const size_t workers = MatchingThreads(runs_);
        try {
            for (size_t k = 0; k < workers; ++k)
                workers_.emplace_back([this] { work(); });
        } catch (...) {
            stopWorkers();
            throw;
        }
    }
    ~AheadMatching() { stopWorkers(); }
    AheadMatching(const AheadMatching&) = delete;
    AheadMatching& operator=(const AheadMatching&) = delete;

    // The row of the write at `index` of plan.writes, its day matched: ID and values for a stored day,
    // ID, staff number, date and values for a new one. Taken in the order of the writes.
    const BulkRow& row(size_t index)
    {
        const size_t run = index / kRun;
        if (run != writing_) {
            // The runs before it are written: their slots are free again.
            const std::lock_guard lock(mutex_);
            writing_ = run;
            room_.notify_all();
        }
        if (run >= ready_.load(std::memory_order_acquire)) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return failure_ || ready_.load(std::memory_order_relaxed) > run; });
            if (failure_)
                std::rethrow_exception(failure_);
        }
        return slots_[run % kRunsAhead][index % kRun];
    }

private:
    static constexpr size_t kRunsAhead = 16;

    // The clock and the matcher allocate too: a failure there reaches the writer like any other.
    void work()
    try {
        // The wall-clock shortcut holds per thread.
        const SteadyLocalClock steady(sheet_.period.first.addDays(-1), sheet_.period.last.addDays(2));
        DayMatching matching(sheet_, neighbours_, plan_);
        DayRecord d;
        try {
            for (size_t run = next_++; run < runs_; run = next_++) {
                {
                    std::unique_lock lock(mutex_);
                    room_.wait(lock, [&] { return stop_ || run < writing_ + kRunsAhead; });
                    if (stop_)
                        return;
                }
                std::vector<BulkRow>& slot = slots_[run % kRunsAhead];
                const size_t from = run * kRun, to = std::min(from + kRun, plan_.writes.size());
                for (size_t i = from; i < to; ++i) {
                    const PendingWrite& w = plan_.writes[i];
                    d = plan_.day(w);
                    matching.match(w, d);
                    BulkRow& row = slot[i - from];
                    row.clear();
                    if (i < plan_.stored)
                        row << w.storedId;
                    else
                        row << newIds_[i - plan_.stored] << plan_.staffNo(w) << StoredText(d.date, nullptr);
                    AddResultValues(row, d);
                    row << MemberIdValue(plan_.line(w).memberId);
                    if (i < plan_.stored)
                        row << (w.takenOver ? 1 : 0);
                }
                finish(run);
            }
        } catch (...) {
            fail();
        }
    } catch (...) {
        fail();
    }

    void fail() noexcept
    {
        const std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::current_exception();
        done_.notify_all();
    }

    void finish(size_t run)
    {
        const std::lock_guard lock(mutex_);
        finished_[run % kRunsAhead] = true;
        size_t ready = ready_.load(std::memory_order_relaxed);
        if (ready != run)
            return;
        for (; ready < runs_ && finished_[ready % kRunsAhead]; ++ready)
            finished_[ready % kRunsAhead] = false;
        ready_.store(ready, std::memory_order_release);
        done_.notify_all();
    }

    void stopWorkers() noexcept
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
            room_.notify_all();
        }
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
    }

    const AttendanceSheet& sheet_;
    const NeighbourRows& neighbours_;
    const MatchPlan& plan_;
    const std::vector<qint64>& newIds_;
    const size_t runs_;
    std::vector<BulkRow> slots_[kRunsAhead];    // by run, modulo
    std::atomic<size_t> next_{0};               // the next run a worker takes
    std::atomic<size_t> ready_{0};              // the runs before it are done
    std::mutex mutex_;
    std::condition_variable done_;              // a run done, or a worker failed
    std::condition_variable room_;              // the writer moved on, or the run ends
    bool finished_[kRunsAhead] = {};            // runs done past ready_, by slot
    size_t writing_ = 0;                        // the run the writer takes its rows from
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};

// New results in one bulk insert, stored ones rewritten by one UPDATE joined to their new values: the
// statements stay the same whatever the number of days. The days are matched ahead on other threads, so
// the rows go in while the next days are matched. Returns the new rows' IDs, in the order of their writes.
std::vector<qint64> WriteResults(Database& db, const AttendanceSheet& sheet, const NeighbourRows& neighbours,
                                 const MatchPlan& plan, MatchingRunStats& stats)
{
    const std::vector<PendingWrite>& writes = plan.writes;
    const QStringList values = DayResultColumnNames(DayResultColumnSet::All);
    const size_t updates = plan.stored;
    // The new rows' IDs taken ahead: the sheet then knows every row without reading them back.
    std::vector<qint64> newIds = db.newIds(QStringLiteral("考勤机数据匹配信息"), QStringLiteral("ID"),
                                           qsizetype(writes.size() - updates));
    AheadMatching matched(sheet, neighbours, plan, newIds, db.engine());
    if (updates > 0) {
        QStringList scratch{QStringLiteral("ID INTEGER")};
        for (const DayResultColumn& c : kResultColumns)
            scratch << c.Name() + u' ' + c.sqlType.toString();
        scratch << QStringLiteral("成员ID INTEGER") << QStringLiteral("换线 INTEGER");
        db.createScratchTable(QStringLiteral("新匹配结果"), scratch.join(QStringLiteral(", ")));
        BulkInsert changed(db, QStringLiteral("新匹配结果"),
                           QStringList{QStringLiteral("ID")} + values + QStringList{QStringLiteral("成员ID"), QStringLiteral("换线")});
        for (size_t i = 0; i < updates; ++i)
            changed.add(matched.row(i));
        changed.finish();
    }
    BulkInsert added(db, QStringLiteral("考勤机数据匹配信息"),
                     QStringList{QStringLiteral("ID"), QStringLiteral("工号"), QStringLiteral("考勤日期")} + values +
                         QStringList{QStringLiteral("成员ID")});
    for (size_t i = updates; i < writes.size(); ++i)
        added.add(matched.row(i));
    stats.inserted += int(added.finish());
    if (updates > 0) {
        // Only the rows whose values change are written: a run again over unchanged punches rewrites none.
        QStringList set, changedTest;
        for (const QString& c : values) {
            set << c + QStringLiteral(" = s.") + c;
            const QString mine = QStringLiteral("考勤机数据匹配信息.") + c, theirs = QStringLiteral("s.") + c;
            changedTest << QStringLiteral("NOT COALESCE(%1 = %2, %1 IS NULL AND %2 IS NULL)").arg(mine, theirs);
        }
        // A row taken over from another line starts unsettled there, without that line's automatic items
        // (the clerk's own stay, and so does a slip's item, shown with its slip for the clerk to deal with);
        // a line without a membership row of its own keeps the row's.
        set << QStringLiteral("成员ID = COALESCE(s.成员ID, 考勤机数据匹配信息.成员ID)")
            << QStringLiteral("已处理 = CASE WHEN s.换线 = 1 THEN 0 ELSE 考勤机数据匹配信息.已处理 END");
        changedTest << QStringLiteral("s.换线 = 1")
                    << QStringLiteral("(s.成员ID IS NOT NULL AND 考勤机数据匹配信息.成员ID IS NULL)");
        db.exec(QStringLiteral("DELETE FROM ") + kAutoItemsOfRow + QStringLiteral(" AND 匹配ID IN (SELECT ID FROM 新匹配结果 WHERE 换线 = 1)"),
                {kAutoProcessedRemark});
        db.exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET ") + set.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM 新匹配结果 s WHERE 考勤机数据匹配信息.ID = s.ID AND (") +
                changedTest.join(QStringLiteral(" OR ")) + u')');
        stats.updated += int(updates);
    }
    return newIds;
}

// The written days matched again in the sheet itself, as they were for their rows (each day stands
// alone and the sheet is as the run found it), on every core the process may use: the writes are done.
void MatchInSheet(AttendanceSheet& sheet, const NeighbourRows& neighbours, const MatchPlan& plan)
{
    constexpr size_t kRun = AheadMatching::kRun;
    const size_t runs = (plan.writes.size() + kRun - 1) / kRun;
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failed;
    const auto work = [&] {
        try {
            const SteadyLocalClock steady(sheet.period.first.addDays(-1), sheet.period.last.addDays(2));
            DayMatching matching(sheet, neighbours, plan);
            for (size_t run = next++; run < runs; run = next++) {
                const size_t to = std::min((run + 1) * kRun, plan.writes.size());
                for (size_t i = run * kRun; i < to; ++i)
                    matching.match(plan.writes[i], plan.day(plan.writes[i]));
            }
        } catch (...) {
            const std::lock_guard lock(failed);
            if (!failure)
                failure = std::current_exception();
            next = runs;
        }
    };
    std::vector<std::thread> helpers;
    try {
        const size_t threads = std::min<size_t>(size_t(std::max(1, QThread::idealThreadCount())), runs);
        for (size_t k = 1; k < threads; ++k)
            helpers.emplace_back(work);
    } catch (...) {
        // Fewer threads do the same work.
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// What LoadDayResults would read back for the days just written: the stored values are the matched ones,
// so each written day takes its row's ID and the employee's other lines take the same day.
void ShowWrittenResults(AttendanceSheet& sheet, const MatchPlan& plan, const std::vector<qint64>& newIds)
{
    const std::vector<PendingWrite>& writes = plan.writes;
    QHash<QString, std::vector<SheetLine*>> linesOf;
    for (SheetLine& l : sheet.lines)
        linesOf[l.staffNo].push_back(&l);
    QString staffNo;
    const std::vector<SheetLine*>* lines = nullptr;
    for (size_t i = 0; i < writes.size(); ++i) {
        const PendingWrite& w = writes[i];
        DayRecord& day = plan.day(w);
        day.resultId = i < plan.stored ? w.storedId : newIds[i - plan.stored];
        day.processed = w.processed;  // its late and early minutes are the matching's own
        if (!lines || plan.staffNo(w) != staffNo) {
            staffNo = plan.staffNo(w);
            lines = &linesOf[staffNo];
        }
        if (lines->size() < 2)
            continue;
        for (SheetLine* l : *lines) {
            if (static_cast<size_t>(w.dayIndex) >= l->days.size())
                continue;
            DayRecord& d = l->days[static_cast<size_t>(w.dayIndex)];
            if (&d == &day)
                continue;
            d.resultId = day.resultId;
            d.processed = day.processed;
            CopyDayResultColumns(d, day, DayResultColumnSet::Sheet);
            SetLateAndEarly(d, sheet.tolerances);
        }
    }
}

} // namespace

std::span<const DayResultColumn> DayResultColumns()
{
    return kResultColumns;
}

QStringList DayResultColumnNames(DayResultColumnSet set)
{
    QStringList names;
    for (const DayResultColumn& c : kResultColumns)
        if (InSet(c, set))
            names << c.Name();
    return names;
}

void ReadDayResultColumns(DayRecord& day, const SqlRowView& r, int first, DayResultColumnSet set)
{
    for (const DayResultColumn& c : kResultColumns)
        if (InSet(c, set))
            c.read(day, r, first++);
}

void CopyDayResultColumns(DayRecord& to, const DayRecord& from, DayResultColumnSet set)
{
    for (const DayResultColumn& c : kResultColumns)
        if (InSet(c, set))
            c.copy(to, from);
}

MatchingRunStats RunMatching(Database& db, AttendanceSheet& sheet, const ClerkUser& clerk, MatchScope scope,
                             const QDate& today)
{
    MatchingRunStats stats;
    const QDate lastDay = std::min(sheet.period.last, today.addDays(-1));
    const QStringList staffNos = sheet.staffNumbers();
    if (staffNos.isEmpty() || sheet.dayCount() == 0 || lastDay < sheet.period.first) {
        LoadDayResults(db, sheet);
        return stats;
    }
    const SteadyLocalClock steady(sheet.period.first.addDays(-1), sheet.period.last.addDays(2));
    const auto stored = ReadStoredKeys(db, staffNos, sheet.period.first, sheet.period.last);
    const NeighbourRows neighbours = NeighbourRows::Read(db, sheet);
    // The days to write are laid out on another thread while the punches are read.
    auto planned = std::async(std::launch::async, [&] { return PlanWrites(sheet, stored, scope, lastDay); });
    // Past the period as far as its last shifts reach: a night shift of its last day ends there.
    const auto punches = ReadPunches(db, staffNos, sheet.period.first, PunchReadEnd(sheet));
    MatchPlan plan = planned.get();
    for (RunEmployee& e : plan.employees) {
        const auto found = punches.constFind(e.line->staffNo);
        if (found == punches.cend())
            continue;
        e.punches = &*found;
        // Read from the period's first day on: the first one tells whether any falls in the period.
        e.hasPunches = !found->empty() && found->front().date() <= sheet.period.last;
    }
    stats.employees = int(plan.employees.size());
    stats.daysMatched = int(plan.writes.size());

    std::vector<qint64> newIds;
    try {
        Transaction tx(db);
        RequireDaysWritable(db, sheet, clerk, today);
        RequireDaysOpen(db, plan.touched);
        newIds = WriteResults(db, sheet, neighbours, plan, stats);
        tx.commit();
    } catch (const DbError& e) {
        // Only another run over the same days inserts their rows meanwhile.
        if (e.isUniqueViolation())
            throw AppError(kMatchedElsewhereMessage);
        throw;
    }
    // Stored: the sheet's days matched as they were written; should that fail, it shows what was stored.
    try {
        MatchInSheet(sheet, neighbours, plan);
    } catch (...) {
        LoadDayResults(db, sheet);
        return stats;
    }
    // Stored days the run left alone (another sheet's, later ones, those the scope skipped) are read
    // back with the rest; when it rewrote every stored day, nothing needs reading but the day items.
    qsizetype storedDays = 0;
    for (const auto& days : stored)
        storedDays += days.size();
    if (storedDays != stats.updated) {
        LoadDayResults(db, sheet);
    } else {
        ShowWrittenResults(sheet, plan, newIds);
        // Day items belong to stored results: when the period held none, every result is new and has none.
        RecomputeAllLines(db, sheet, storedDays != 0);
    }
    return stats;
}

void StoreDayResults(Database& db, const QString& staffNo, qint64 memberId, std::vector<DayRecord*> days)
{
    // 成员ID and 已处理 last: a row matched for another line becomes this one's, unsettled.
    static const QString update = QStringLiteral("UPDATE 考勤机数据匹配信息 SET ") +
                                  DayResultColumnNames(DayResultColumnSet::All).join(QStringLiteral(" = ?, ")) +
                                  QStringLiteral(" = ?, 成员ID = COALESCE(?, 成员ID), 已处理 = CASE WHEN ? = 1 THEN 0 ELSE 已处理 END "
                                                 "WHERE ID = ?");
    static const QString insert = QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, ") +
                                  DayResultColumnNames(DayResultColumnSet::All).join(QStringLiteral(", ")) +
                                  QStringLiteral(", 成员ID) VALUES (?, ?") +
                                  QStringLiteral(", ?").repeated(qsizetype(std::size(kResultColumns)) + 1) + u')';
    Transaction tx(db);
    std::vector<StaffDay> touched;
    for (const DayRecord* d : days)
        if (d)
            touched.push_back({staffNo, d->date});
    RequireDaysOpen(db, touched);
    for (DayRecord* d : days) {
        if (!d)
            continue;
        qint64 id = 0;
        bool takenOver = false;
        if (const auto stored = db.row(QStringLiteral("SELECT ID, 成员ID FROM 考勤机数据匹配信息 WHERE 工号 = ? AND 考勤日期 = ?"),
                                       {staffNo, d->date})) {
            id = stored->integer(u"ID");
            takenOver = !ResultOfMember(stored->integer(u"成员ID"), memberId);
        }
        if (id != 0) {
            if (takenOver) {
                db.exec(QStringLiteral("DELETE FROM ") + kAutoItemsOfRow + QStringLiteral(" AND 匹配ID = ?"), {kAutoProcessedRemark, id});
                d->processed = false;
            }
            SqlParams v;
            AddResultValues(v, *d);
            db.exec(update, v << MemberIdValue(memberId) << (takenOver ? 1 : 0) << id);
        } else {
            SqlParams v{staffNo, d->date};
            AddResultValues(v, *d);
            id = db.insert(insert, v << MemberIdValue(memberId));
        }
        d->resultId = id;
    }
    tx.commit();
}

std::optional<DayResultRow> LoadDayResult(Database& db, const QString& staffNo, const QDate& date)
{
    static const QString select = QStringLiteral("SELECT ID, 考勤日期, 已处理, 成员ID, ") +
                                  DayResultColumnNames(DayResultColumnSet::All).join(QStringLiteral(", ")) +
                                  QStringLiteral(" FROM 考勤机数据匹配信息 WHERE 工号 = ? AND 考勤日期 = ?");
    std::optional<DayResultRow> out;
    db.scan(select, {staffNo, date}, [&](const SqlRowView& r) {
        out.emplace();
        out->staffNo = staffNo;
        out->resultId = r.integer(0);
        out->date = r.date(1);
        out->processed = r.integer(2) != 0;
        out->memberId = r.isNull(3) ? 0 : r.integer(3);
        ReadDayResultColumns(*out, r, 4, DayResultColumnSet::All);
    });
    return out;
}

std::optional<DayResultRow> LoadDayResult(Database& db, const QString& staffNo, const QDate& date, qint64 lineMember)
{
    std::optional<DayResultRow> out = LoadDayResult(db, staffNo, date);
    if (out && !ResultOfMember(out->memberId, lineMember))
        out.reset();
    return out;
}

std::vector<DayItemRow> LoadDayItems(Database& db, qint64 resultId)
{
    std::vector<DayItemRow> out;
    if (resultId == 0)
        return out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, 情况说明, 调休单编号, "
                                                  "抵充调休单编号 FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ? ORDER BY ID"),
                                   {resultId})) {
        DayItemRow i;
        i.id = r.integer(u"ID");
        i.resultId = r.integer(u"匹配ID");
        i.code = r.text(u"考勤项目代号");
        i.quantityNull = r.isNull(u"数量");
        i.quantity = r.number(u"数量");
        i.unit = r.text(u"单位");
        i.slipIssued = r.integer(u"签发调休单") != 0;
        i.remark = r.text(u"情况说明");
        i.slipNumber = r.text(u"调休单编号");
        i.offsetSlips = r.text(u"抵充调休单编号");
        out.push_back(i);
    }
    return out;
}

PunchTimes DayViewPunches(Database& db, const QString& staffNo, const DayRecord& day)
{
    QDate d1 = day.date;
    QDate d2 = day.date;
    if (day.scheduledStart.isValid()) {
        d1 = day.scheduledStart.date();
        d2 = day.scheduledEnd.isValid() ? day.scheduledEnd.date() : d1;
    } else {
        if (day.actualStart.isValid())
            d1 = day.actualStart.date();
        if (day.actualEnd.isValid())
            d2 = day.actualEnd.date();
    }
    PunchTimes all = ReadPunchesOf(db, staffNo, std::min(d1, d2), std::max(d1, d2));
    // Only the two dates, not the days between them.
    all.erase(std::remove_if(all.begin(), all.end(), [&](const QDateTime& t) { return t.date() != d1 && t.date() != d2; }),
              all.end());
    return all;
}

QString ActualTimeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString ScheduleTimeDisplay(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyyMMdd HH:mm")) : QString();
}
