/*
 * Runs a caller's write to employees' attendance rows and finds the submitted or approved sheets
 * whose days it changes. Within one transaction the closed days are locked, rows and day ownership
 * are read, the write runs, and both are read again. The two states are compared over stretches of
 * days between the dates where something can change. Sheets reached go through the consent check,
 * and for those not yet approved the change is recorded in 考勤表提交后变动. Approval can later be refused
 * from those records.
 */
#include "attendance/DayHolders.h"

#include "attendance/AttendanceSetup.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/GuardedWrites.h"
#include "platform/Revision.h"
#include "platform/TextList.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <set>

namespace {

struct RowState {
    qint64 id = 0;
    qint64 unitId = 0;
    QString postCode;
    QDate start;
    QDate end;
    QString figures;  // 常日班, 综合工时, 工时标准: what the line counts on the row's days
    // A write may keep a row's ID but give it another unit or post. The two states then count as
    // different lines, so that the old unit is seen to lose the days and the new one to gain them.
    bool sameLine(const RowState& o) const { return unitId == o.unitId && postCode == o.postCode; }
};

struct Person {
    Employment employment;
    std::vector<RowState> rows;
};
using Holders = QHash<QString, Person>;

// Keyed by staff number. Someone found by just one of the two queries still gets an entry, with
// the other half left empty. With a valid `from`, rows that ended before it are skipped and
// open-ended rows stay.
Holders ReadHolders(Database& db, const QStringList& staffNos, const QDate& from)
{
    Holders out;
    db.scan(QStringLiteral("SELECT 工号, 入职日期, 离职日期 FROM 员工档案 WHERE 工号 ") + TextListMatch(db),
            {TextListValue(db, staffNos)},
            [&](const SqlRowView& r) { out[r.text(0)].employment = Employment{r.date(1), r.date(2)}; });
    SqlParams params{TextListValue(db, staffNos)};
    QString sql = QStringLiteral("SELECT ID, 员工编号, 考勤ID, 岗位编号, 设置日期, 终止日期, 常日班, 综合工时, 工时标准 "
                                 "FROM 员工考勤部门设置 WHERE 员工编号 ") +
                  TextListMatch(db);
    if (from.isValid()) {
        sql += QStringLiteral(" AND (终止日期 IS NULL OR 终止日期 >= ?)");
        params << from;
    }
    db.scan(sql, params, [&](const SqlRowView& r) {
        RowState row;
        row.id = r.integer(0);
        row.unitId = r.integer(2);
        row.postCode = r.text(3);
        row.start = r.date(4);
        row.end = r.date(5);
        // Compared for equality only. Values 1, 0 and NULL give "1|0|", which differs from
        // "1|0|0", so filling in an empty 工时标准 counts as a change.
        row.figures = QStringLiteral("%1|%2|%3").arg(r.integer(6)).arg(r.integer(7)).arg(r.isNull(8) ? QString() : r.text(8));
        out[r.text(1)].rows.push_back(std::move(row));
    });
    return out;
}

struct ClosedSheet {
    QString number;
    // KeepSheetsChanged cuts the number back out at the first full-width bracket, so the number
    // has to stay in front of it.
    QString name;  // "编号（考勤组 年月）"
    AttendancePeriod period;
    bool approved = false;
};

// `ofUnit` holds positions in `all`, which stay right while the vector grows, as pointers would
// not. `first` and `last` span the periods of all sheets and are unset when there are none.
struct Sheets {
    QHash<qint64, std::vector<int>> ofUnit;
    std::vector<ClosedSheet> all;
    QDate first;
    QDate last;
};

// Closed means submitted and either not yet judged or approved; a sheet judged without approval is
// left out. An unset `from` is compared as month "000000", which excludes no ordinary month.
Sheets ReadClosedSheets(Database& db, const QDate& from, const QSet<qint64>& units)
{
    Sheets out;
    if (units.isEmpty())
        return out;
    // A unit's sheets: the units of a few employees' rows are a handful.
    SqlParams params{from.isValid() ? from.toString(QStringLiteral("yyyyMM")) : QStringLiteral("000000")};
    for (const qint64 u : units)
        params << u;
    // A period ends in its own month: sheets of earlier months hold no day from `from` on.
    db.scan(QStringLiteral("SELECT s.考勤表编号, s.考勤ID, s.考勤年月, u.考勤截止日期, u.考勤类型名称, s.审批通过 FROM 考勤表 s "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE s.考勤年月 >= ? AND s.提交日期 IS NOT NULL "
                           "AND (s.审批日期 IS NULL OR s.审批通过 = 1) AND s.考勤ID IN (") +
                BoundList(units.size()) + QStringLiteral(") ORDER BY s.考勤年月, s.考勤表编号"),
            params, [&](const SqlRowView& r) {
                const QString month = r.text(2);
                ClosedSheet s{r.text(0), QStringLiteral("%1（%2 %3）").arg(r.text(0), r.text(4), month),
                              AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(r.integer(3))),
                              r.integer(5) == 1};
                // Without a valid period a sheet cannot be matched against days. It is dropped
                // here, before it gets a position or widens the span.
                if (!s.period.first.isValid() || !s.period.last.isValid())
                    return;
                if (!out.first.isValid() || s.period.first < out.first)
                    out.first = s.period.first;
                if (!out.last.isValid() || s.period.last > out.last)
                    out.last = s.period.last;
                // The position is the size before the push, so this has to come ahead of the next
                // line.
                out.ofUnit[r.integer(1)].push_back(static_cast<int>(out.all.size()));
                out.all.push_back(std::move(s));
            });
    return out;
}

// The days from which the rows holding his days may differ: every start and end of a row, his hire and
// leaving, before and after.
std::set<QDate> Cuts(const Person& before, const Person& after, const QDate& lo)
{
    std::set<QDate> cuts{lo};
    for (const Person* p : {&before, &after}) {
        for (const RowState& r : p->rows) {
            cuts.insert(r.start);
            // An end date is still held, so the change comes a day later: a row ending on 15 March
            // gives a cut on 16 March.
            if (r.end.isValid())
                cuts.insert(r.end.addDays(1));
        }
        cuts.insert(p->employment.hired);
        if (p->employment.left.isValid())
            cuts.insert(p->employment.left.addDays(1));
    }
    cuts.erase(QDate());
    // `lo` itself is in the set, so the result starts there. With `lo` on 5 March, a row from 1 to
    // 15 March leaves the cuts 5 and 16 March.
    return {cuts.lower_bound(lo), cuts.end()};
}

// Collects what Reach finds. `named` must be sized to the number of sheets before the first add,
// which indexes it directly.
struct Reached {
    std::vector<char> named;                          // by sheet
    std::map<int, std::map<QString, QDate>> changed;  // sheet -> staff -> first day
    QStringList staff;
    QDate first;
    void add(int sheet, const QString& staffNo, const QDate& day)
    {
        named[static_cast<size_t>(sheet)] = 1;
        // A new entry starts as an unset date and takes the first day offered. After that it only
        // moves back: the 12th followed by the 5th leaves the 5th.
        QDate& since = changed[sheet][staffNo];
        if (!since.isValid() || day < since)
            since = day;
        if (!staff.contains(staffNo))
            staff << staffNo;
        if (!first.isValid() || day < first)
            first = day;
    }
};

// The pointer leads into the person's own rows and is good only while that person exists
// unchanged.
const RowState* RowOf(const Person& p, qint64 id)
{
    for (const RowState& r : p.rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Whether the row holds the day by the one rule the sheets are built by.
bool Holds(const DayOwnership& owners, const QString& staffNo, const RowState& r, const QDate& day)
{
    return owners.daysHeld(r.id, r.unitId, staffNo, r.postCode, {day}).count(day) != 0;
}

// The closed sheets whose days from `a` to `b` the change of the employee's rows reaches: those of the
// unit of every row whose held days or figures changed. The rows holding a day stay the same from `a`
// to `b`.
void Reach(Reached& out, const Sheets& sheets, const QString& staffNo, const Person& was, const Person& is,
           const DayOwnership& before, const DayOwnership& after, const QDate& a, const QDate& b)
{
    std::vector<const RowState*> rows;
    // A row with the same unit and post before and after is taken once. One moved from unit 3 to
    // unit 5 is taken twice, so the sheets of both units are looked at.
    for (const Person* p : {&was, &is})
        for (const RowState& r : p->rows)
            if (std::none_of(rows.begin(), rows.end(), [&](const RowState* o) { return o->id == r.id && o->sameLine(r); }))
                rows.push_back(&r);
    bool heldAfter = false;  // some row holds the day after the change
    for (const RowState& r : is.rows)
        heldAfter = heldAfter || Holds(after, staffNo, r, a);
    for (const RowState* r : rows) {
        const RowState* old = RowOf(was, r->id);
        const RowState* now = RowOf(is, r->id);
        // Day `a` stands for the whole stretch. For a moved row, the copy with the old unit can be
        // held but no longer holds, and the copy with the new unit the reverse.
        const bool held = old && old->sameLine(*r) && Holds(before, staffNo, *old, a);
        const bool holds = now && now->sameLine(*r) && Holds(after, staffNo, *now, a);
        // Figures count only if the line holds the day on both sides, and then `old` and `now` are
        // both set, so reading them is valid.
        if (held == holds && (!held || old->figures == now->figures))
            continue;
        // An approved sheet keeps its days: asked only where another row takes its day or one comes to it.
        const bool approvedToo = held != holds && (holds || heldAfter);
        for (const int i : sheets.ofUnit.value(r->unitId)) {
            const ClosedSheet& s = sheets.all[static_cast<size_t>(i)];
            // The overlap of stretch and period. A stretch from 16 March to 30 April and a period
            // from 26 February to 25 March meet from 16 March, which becomes the sheet's first
            // changed day.
            const QDate first = std::max(a, s.period.first);
            if (first <= std::min(b, s.period.last) && (!s.approved || approvedToo))
                out.add(i, staffNo, first);
        }
    }
}

void InsertChanges(Database& db, const std::vector<SqlParams>& rows)
{
    if (rows.empty())
        return;
    // Callers fill their rows in this column order: sheet number, staff number, day.
    BulkInsert insert(db, QStringLiteral("考勤表提交后变动"),
                      {QStringLiteral("考勤表编号"), QStringLiteral("员工编号"), QStringLiteral("日期")});
    for (const SqlParams& r : rows)
        insert.add(r);
    insert.finish();
}

void RecordChanges(Database& db, const Sheets& sheets, const Reached& reached)
{
    std::vector<SqlParams> rows;
    for (const auto& [sheet, staff] : reached.changed) {
        const ClosedSheet& s = sheets.all[static_cast<size_t>(sheet)];
        // The records serve to refuse an approval, so a sheet already approved gets none.
        if (s.approved)
            continue;
        for (const auto& [staffNo, since] : staff)
            rows.push_back({s.number, staffNo, since});
    }
    InsertChanges(db, rows);
}

// Under the counted-days lock: the write, and the holders of the staff's days from `from` on compared
// before and after it.
void CompareHolders(Database& db, const QStringList& staffNos, const QDate& from, const ClosedDaysConsent& consent,
                    const std::function<void()>& write)
{
    const GuardedWrites guarded(db);
    QStringList staff = staffNos;
    // Qt treats null and empty strings as equal, so this removes both. A repeated number would
    // only be compared twice.
    staff.removeAll(QString());
    staff.removeDuplicates();
    // With nobody left to compare, the write still has to run.
    if (staff.isEmpty()) {
        write();
        return;
    }
    // An unset `from` means from the beginning. The comparison needs a real day to start at, while
    // ReadClosedSheets gets the original value and handles the unset case itself.
    const QDate since = from.isValid() ? from : QDate(1900, 1, 1);
    const QDate until(9999, 12, 31);
    // Rows and ownership both have to be read before the write, since the old state cannot be read
    // afterwards.
    const Holders before = ReadHolders(db, staff, since);
    const DayOwnership ownersBefore = LoadDayOwnership(db, staff, since, until);
    write();
    const Holders after = ReadHolders(db, staff, since);
    // Under the lock no sheet closes meanwhile: only the units of his rows, before and after, are asked.
    QSet<qint64> units;
    for (const Holders* h : {&before, &after})
        for (const Person& p : *h)
            for (const RowState& r : p.rows)
                units.insert(r.unitId);
    // Asked after the write, so that units the write brought in are included.
    const Sheets sheets = ReadClosedSheets(db, from, units);
    if (sheets.all.empty())
        return;
    // No closed sheet has a day before `sheets.first`, so earlier stretches need no comparison.
    const QDate lo = std::max(since, sheets.first);
    const DayOwnership ownersAfter = LoadDayOwnership(db, staff, since, until);
    Reached reached;
    reached.named.assign(sheets.all.size(), 0);
    for (const QString& staffNo : staff) {
        // Someone missing on one side gets an empty Person, so days held on the other side show up
        // as gained or lost.
        const Person was = before.value(staffNo);
        const Person is = after.value(staffNo);
        const std::set<QDate> cuts = Cuts(was, is, lo);
        for (auto it = cuts.begin(); it != cuts.end() && *it <= sheets.last; ++it) {
            const auto next = std::next(it);
            // A stretch ends the day before the next cut, the last one with the last sheet. Cuts
            // on 5 and 16 March with sheets up to 31 March give 5 to 15 and 16 to 31 March.
            const QDate b = next == cuts.end() ? sheets.last : std::min(sheets.last, next->addDays(-1));
            Reach(reached, sheets, staffNo, was, is, ownersBefore, ownersAfter, *it, b);
        }
    }
    ClosedDays closed;
    // Approved sheets go into both lists; KeepSheetsChanged relies on this to tell them apart.
    for (size_t i = 0; i < sheets.all.size(); ++i)
        if (reached.named[i]) {
            closed.sheets << sheets.all[i].name;
            if (sheets.all[i].approved)
                closed.approved << sheets.all[i].name;
        }
    if (closed.any()) {
        closed.staffNo = ClosedDaysStaffText(db, reached.staff);
        closed.from = reached.first;
        // Comes after the write because the comparison needs its result. An exception here leaves
        // before the caller's commit, and before anything is recorded.
        RequireClosedDaysAccepted(closed, consent);
        RecordChanges(db, sheets, reached);
    }
}

} // namespace

void GuardDayHolders(Database& db, const QStringList& staffNos, const QDate& from, const ClosedDaysConsent& consent,
                     const std::function<void()>& write)
{
    Transaction tx(db);
    // Locked before the first read, so that the states before and after the write are judged
    // against the same closed sheets.
    LockClosedDays(db, from);
    CompareHolders(db, staffNos, from, consent, write);
    tx.commit();
}

void GuardDayHoldersFrom(Database& db, const QStringList& staffNos, const FirstDayRead& first, const ClosedDaysConsent& consent,
                         const std::function<void()>& write)
{
    Transaction tx(db);
    // The lock needs a day before the rows are locked, so this first read takes no row locks and
    // its answer is provisional.
    const QDate reach = first.read(QString());
    LockClosedDays(db, reach);
    // Read again with the rows locked: another writer may have moved them earlier before the lock.
    const QDate from = first.read(db.forUpdate());
    // An unset day reaches back without limit and counts as earliest. Locked from 10 May, a second
    // answer of 3 May falls outside the lock and throws, while 20 May lies within it. An unset
    // `reach` already covers everything.
    if (reach.isValid() && (!from.isValid() || from < reach))
        throw AppError(ChangedByOtherMessage(first.what));
    CompareHolders(db, staffNos, from, consent, write);
    tx.commit();
}

FirstDayRead MemberRowsFirstDay(Database& db, std::vector<qint64> ids, const QDate& also)
{
    // In ID order across the chunks too, as every writer of the rows locks them.
    std::sort(ids.begin(), ids.end());
    // The IDs are copied into the function, but `db` is held by reference and must outlive the
    // result. With no IDs the answer is `also`.
    return {[&db, ids, also](const QString& lockRows) {
                QDate first = also;
                bool undated = false;
                // Keeps the number of bound values per query limited: 1200 IDs are read as 500,
                // 500 and 200.
                for (size_t at = 0; at < ids.size(); at += 500) {
                    const size_t n = std::min<size_t>(500, ids.size() - at);
                    const SqlParams params(ids.begin() + static_cast<qsizetype>(at), ids.begin() + static_cast<qsizetype>(at + n));
                    db.scan(QStringLiteral("SELECT 设置日期 FROM 员工考勤部门设置 WHERE ID IN (") + BoundList(static_cast<qsizetype>(n)) +
                                QStringLiteral(") ORDER BY ID") + lockRows,
                            params, [&](const SqlRowView& r) {
                                const QDate start = r.date(0);
                                // One row without a start makes the whole answer unset, whatever
                                // `first` holds by then.
                                undated = undated || !start.isValid();
                                if (!first.isValid() || start < first)
                                    first = start;
                            });
                }
                return undated ? QDate() : first;
            },
            QStringLiteral("员工的考勤设置")};
}

QDate FirstDayMoved(const Employment& was, const Employment& is)
{
    // Returned as it stands if neither date differs. It must compare later than real dates for the
    // minimum below to work.
    QDate first = kNoDayChanged;
    if (was.hired != is.hired) {
        // Hired on no date: employed on every day before the other.
        if (!was.hired.isValid() || !is.hired.isValid())
            return {};
        first = std::min(was.hired, is.hired);
    }
    // The leaving day itself is still employed. Moving it from 30 June to 15 July changes days
    // from 1 July on, and so does setting 30 June where there was none.
    if (was.left != is.left)
        for (const QDate& d : {was.left, is.left})
            if (d.isValid())
                first = std::min(first, d.addDays(1));
    return first;
}

QStringList StaffOfMemberRows(Database& db, const std::vector<qint64>& ids)
{
    QStringList out;
    for (size_t from = 0; from < ids.size(); from += 500) {
        const size_t n = std::min<size_t>(500, ids.size() - from);
        const SqlParams params(ids.begin() + static_cast<qsizetype>(from), ids.begin() + static_cast<qsizetype>(from + n));
        db.scan(QStringLiteral("SELECT DISTINCT 员工编号 FROM 员工考勤部门设置 WHERE ID IN (") + BoundList(static_cast<qsizetype>(n)) + u')',
                params, [&](const SqlRowView& r) { out << r.text(0); });
    }
    // DISTINCT works within one chunk; an employee with rows in two chunks is merged here.
    out.removeDuplicates();
    return out;
}

void KeepSheetsChanged(Database& db, const ClosedDays& closed, const QStringList& staffNos)
{
    std::vector<SqlParams> rows;
    // Writes one record per unapproved sheet and employee, with the same first day throughout: two
    // sheets and three employees give six. A name like "K12（甲组 202405）" yields the number K12.
    for (const QString& name : closed.sheets)
        if (!closed.approved.contains(name))
            for (const QString& staffNo : staffNos)
                rows.push_back({name.section(u'（', 0, 0), staffNo, closed.from});
    InsertChanges(db, rows);
}

void RefuseSheetChangedSinceSubmission(Database& db, const QString& sheetNumber)
{
    std::map<QString, QDate> changed;
    db.scan(QStringLiteral("SELECT 员工编号, 日期 FROM 考勤表提交后变动 WHERE 考勤表编号 = ?"), {sheetNumber}, [&](const SqlRowView& r) {
        // An employee may have several records for a sheet; the earliest day is kept.
        QDate& since = changed[r.text(0)];
        if (!since.isValid() || r.date(1) < since)
            since = r.date(1);
    });
    // No record means no change since submission, and the approval may go on.
    if (changed.empty())
        return;
    // The message names everyone affected but a single day, the earliest among them.
    QStringList staff;
    QDate first;
    for (const auto& [staffNo, since] : changed) {
        staff << staffNo;
        if (!first.isValid() || since < first)
            first = since;
    }
    throw AppError(QStringLiteral("考勤表%1提交后，员工%2自%3起的考勤已被修改，不能同意。\n请审批不同意，然后重新生成该月的考勤表。")
                       .arg(sheetNumber, ClosedDaysStaffText(db, staff), first.toString(QStringLiteral("yyyy-MM-dd"))));
}

void InstallDayHoldersGuard()
{
    // Fills the shared slot with two functions, the bare lock and the full guarded write. Calling
    // this again just stores the same pair.
    InstalledDayHoldersGuard() =
        DayHoldersGuard{[](Database& db, const QDate& from) { LockClosedDays(db, from); }, &GuardDayHolders};
}
