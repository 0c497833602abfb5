/*
 * Finds which attendance sheets already hold given staff days, so that a change to those days can
 * be asked about, refused or locked against a submission. A sheet is closed once submitted, until
 * it is refused; approval keeps it closed. The queries gather a staff member's lines on closed
 * sheets, match them day by day against the days recorded at submission and the current day
 * ownership, and return sheet names with the staff and first day. Callers take the day locks
 * first, then query, then check the result against the sheets the user agreed to, which are
 * compared by their displayed names.
 */
#include "attendance/ClosedSheets.h"

#include "attendance/AttendanceSetup.h"
#include "platform/CountedDaysKeys.h"
#include "platform/Database.h"
#include "platform/TextList.h"

#include <QHash>
#include <QSet>

#include <functional>

#include <algorithm>

namespace {

// One employee line on a closed sheet. The unit and post are kept beside the period because one
// employee can have several lines, and callers narrow the search to the line whose days they
// change.
struct Held {
    int sheet = 0;  // index into the names
    qint64 unitId = 0;
    AttendancePeriod period;
    QString postCode;
};

// The result of ReadClosedLines. A sheet's index is its position in names and approved, and it is
// also the first part of each counted key, so the three must be filled together.
struct ClosedLines {
    QHash<QString, std::vector<Held>> of;  // by staff number
    QStringList names;
    std::vector<char> approved;            // by name
    QSet<QString> counted;                 // "sheet|staff|julian day" as submitted
    QDate last;                            // the latest period end read
    // The key must be built exactly as ReadClosedLines builds it: sheet 0, staff 1001 and
    // 2024-03-01 give "0|1001|2460371".
    bool counts(int sheet, const QString& staffNo, const QDate& day) const
    {
        return counted.contains(QStringLiteral("%1|%2|%3").arg(sheet).arg(staffNo).arg(day.toJulianDay()));
    }
};

// Appended to a WHERE clause that names 考勤表 as s. A refused sheet has a decision date without 审批通过
// = 1 and so drops out, which frees its days. NewMembersClosedDays and AnyClosedSheetNear spell
// out the same condition, so a change to the rule has to be made there too.
const QString kClosedSheet = QStringLiteral(" AND s.提交日期 IS NOT NULL AND (s.审批日期 IS NULL OR s.审批通过 = 1)");

// The lines of the staff on closed sheets of the months from `fromMonth` to `toMonth` ("yyyyMM"), with the
// days they counted when submitted.
ClosedLines ReadClosedLines(Database& db, const QStringList& staffNos, const QString& fromMonth, const QString& toMonth)
{
    // Works in two passes: the first numbers the sheets and collects the lines, the second turns
    // the recorded date ranges into single days under those numbers. Both use the same parameters,
    // so their placeholders must stay in the same order.
    ClosedLines out;
    QHash<QString, int> sheetOf;
    SqlParams params{TextListValue(db, staffNos), fromMonth, toMonth};
    db.scan(QStringLiteral("SELECT s.考勤表编号, s.考勤ID, s.考勤年月, u.考勤截止日期, u.考勤类型名称, l.员工编号, l.岗位编号, "
                           "s.审批通过 FROM 考勤表 s JOIN 考勤表详细 l ON l.考勤表编号 = s.考勤表编号 "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE l.员工编号 ") +
                TextListMatch(db) + QStringLiteral(" AND s.考勤年月 >= ? AND s.考勤年月 <= ?") + kClosedSheet +
                QStringLiteral(" ORDER BY s.考勤年月, s.考勤表编号"),
            params, [&](const SqlRowView& r) {
                const QString number = r.text(0);
                const QString month = r.text(2);
                // The join gives one row per line, so a sheet comes back for each of its lines;
                // its name and approval are stored at the first one.
                auto sheet = sheetOf.constFind(number);
                if (sheet == sheetOf.cend()) {
                    sheet = sheetOf.insert(number, static_cast<int>(out.names.size()));
                    out.names << QStringLiteral("%1（%2 %3）").arg(number, r.text(4), month);
                    out.approved.push_back(r.integer(7) == 1 ? 1 : 0);
                }
                const AttendancePeriod period =
                    AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(r.integer(3)));
                // ClosedSheetsOver cuts open-ended ranges at this date. Invalid periods are left
                // out, so it stays invalid when no period could be worked out.
                if (period.last.isValid() && (!out.last.isValid() || period.last > out.last))
                    out.last = period.last;
                out.of[r.text(5)].push_back(Held{*sheet, r.integer(1), period, r.text(6)});
            });
    if (out.names.isEmpty())
        return out;
    db.scan(QStringLiteral("SELECT d.考勤表编号, d.员工编号, d.起始日期, d.终止日期 FROM 考勤表计入日期 d "
                           "JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 WHERE d.员工编号 ") +
                TextListMatch(db) + QStringLiteral(" AND s.考勤年月 >= ? AND s.考勤年月 <= ?") + kClosedSheet,
            params, [&](const SqlRowView& r) {
                const auto sheet = sheetOf.constFind(r.text(0));
                // A sheet without a line of these staff has no index, and a range without a start
                // has no days to list.
                if (sheet == sheetOf.cend() || !r.date(2).isValid())
                    return;
                // The range includes both ends: 2024-03-01 to 2024-03-03 adds three keys. A range
                // without a valid end adds none, because an invalid date sorts before every valid
                // one.
                for (QDate d = r.date(2); d.isValid() && d <= r.date(3); d = d.addDays(1))
                    out.counted.insert(QStringLiteral("%1|%2|%3").arg(*sheet).arg(r.text(1)).arg(d.toJulianDay()));
            });
    return out;
}

// At most 20 employees as "工号 姓名", then how many in all.
QString StaffText(Database& db, const QStringList& staff)
{
    if (staff.isEmpty())
        return {};
    // Only the names that will be shown are looked up. For 23 employees the text lists 20 and ends
    // in 等共23人.
    const QStringList shown = staff.mid(0, 20);
    QHash<QString, QString> names;
    db.scan(QStringLiteral("SELECT 工号, 姓名 FROM 员工档案 WHERE 工号 ") + TextListMatch(db), {TextListValue(db, shown)},
            [&](const SqlRowView& r) { names.insert(r.text(0), r.text(1).trimmed()); });
    QStringList named;
    // Walks the given list and not the query's rows, so the caller's order is kept and a number
    // without a record or name still appears on its own.
    for (const QString& no : shown) {
        const QString name = names.value(no);
        named << (name.isEmpty() ? no : no + u' ' + name);
    }
    if (staff.size() <= 20)
        return named.join(QStringLiteral("、"));
    return named.join(QStringLiteral("、")) + QStringLiteral("等共%1人").arg(staff.size());
}

// The form of 考勤年月, six digits with the year first, so that comparing the texts in SQL orders them
// as months.
QString MonthText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMM"));
}

} // namespace

namespace {

// The closed sheets holding the entries on lines that `line` (unit, post) accepts; all when empty. An
// approved sheet's day counts only where `goTo` gives it to another line.
ClosedSheetHits HoldingOnLines(Database& db, const std::vector<StaffDate>& entries,
                               const std::function<bool(qint64, const QString&)>& line, DaysGoTo goTo = DaysGoTo::NewLine)
{
    // Takes the entries' staff and date span, loads closed lines and day ownership once for all of
    // them, then decides each entry in memory.
    ClosedSheetHits out;
    if (entries.empty())
        return out;
    QStringList staffNos;
    QSet<QString> seen;
    QDate first = entries.front().day, last = first;
    for (const StaffDate& e : entries) {
        if (!seen.contains(e.staffNo)) {
            seen.insert(e.staffNo);
            staffNos << e.staffNo;
        }
        first = std::min(first, e.day);
        last = std::max(last, e.day);
    }
    // A period ends in its own month and may start in the month before.
    const ClosedLines lines = ReadClosedLines(db, staffNos, MonthText(first), MonthText(last.addMonths(1)));
    if (lines.of.isEmpty())
        return out;
    // Ownership is needed just for staff who have a closed line; the others cannot be held.
    const DayOwnership owners = LoadDayOwnership(db, QStringList(lines.of.keyBegin(), lines.of.keyEnd()), first, last);
    // One flag per sheet, so a sheet that holds many entries is named once and the names come out
    // in month and number order.
    std::vector<char> named(static_cast<size_t>(lines.names.size()), 0);
    for (const StaffDate& e : entries) {
        const auto it = lines.of.constFind(e.staffNo);
        if (it == lines.of.cend())
            continue;
        // A line holds the day if its period contains it, the filter accepts the line, and either
        // the sheet counted the day at submission or the line owns it now. Either one is enough: a
        // day counted at submission stays held after the membership has moved on.
        for (const Held& h : *it)
            if (h.period.contains(e.day) && (!line || line(h.unitId, h.postCode)) &&
                (lines.counts(h.sheet, e.staffNo, e.day) || owners.holds(h.unitId, e.staffNo, h.postCode, e.day))) {
                // The day stays on an approved sheet: nothing to ask unless another line would take it.
                if (lines.approved[static_cast<size_t>(h.sheet)] &&
                    (goTo == DaysGoTo::Nobody ||
                     (goTo == DaysGoTo::OtherRows && !owners.otherRowCovers(e.staffNo, e.day, h.unitId, h.postCode))))
                    continue;
                // Counts entries, not days: three punches of one employee on one held day give 3,
                // while staff lists him once.
                ++out.held;
                named[static_cast<size_t>(h.sheet)] = 1;
                if (!out.staff.contains(e.staffNo))
                    out.staff << e.staffNo;
                if (!out.first.isValid() || e.day < out.first)
                    out.first = e.day;
                // The first line that holds the entry settles it, so no entry is counted twice
                // when several lines match.
                break;
            }
    }
    for (qsizetype i = 0; i < lines.names.size(); ++i)
        if (named[static_cast<size_t>(i)]) {
            out.sheets << lines.names[i];
            if (lines.approved[static_cast<size_t>(i)])
                out.approved << lines.names[i];
        }
    return out;
}

} // namespace

// No line filter, and the default goTo, under which days on approved sheets count as held as well.
ClosedSheetHits ClosedSheetsHolding(Database& db, const std::vector<StaffDate>& entries)
{
    return HoldingOnLines(db, entries, {});
}

namespace {

// The closed sheets holding the employee's days from `from` to `to` (open when invalid), on the lines
// `line` accepts (all when empty).
ClosedSheetHits ClosedSheetsOver(Database& db, const QString& staffNo, const QDate& from, const QDate& to,
                                 const std::function<bool(qint64, const QString&)>& line = {},
                                 DaysGoTo goTo = DaysGoTo::NewLine)
{
    // An invalid start or an end before the start is an empty range and holds nothing; callers
    // rely on this when a computed end falls before the start.
    if (!from.isValid() || (to.isValid() && to < from))
        return {};
    // A first read up to the highest month text, to learn how far closed sheets reach;
    // HoldingOnLines then reads again for the bounded days.
    const ClosedLines lines = ReadClosedLines(db, {staffNo}, MonthText(from), QStringLiteral("999912"));
    if (lines.of.isEmpty() || !lines.last.isValid() || lines.last < from)
        return {};
    // An open range has to end somewhere to be listed day by day. From 2024-03-10 with the latest
    // period ending 2024-04-25, 47 days are checked; later days lie on no closed sheet.
    const QDate last = to.isValid() ? std::min(to, lines.last) : lines.last;
    std::vector<StaffDate> days;
    for (QDate d = from; d <= last; d = d.addDays(1))
        days.push_back({staffNo, d});
    return HoldingOnLines(db, days, line, goTo);
}

// Merges without duplicates, so results of several lookups can be added to one ClosedDays. The
// names serve as the sheets' identity here.
void AddSheets(ClosedDays& out, const ClosedSheetHits& hits)
{
    for (const QString& s : hits.sheets)
        if (!out.sheets.contains(s))
            out.sheets << s;
    for (const QString& s : hits.approved)
        if (!out.approved.contains(s))
            out.approved << s;
}

} // namespace

// Covers all the employee's lines from the day on, without an end.
ClosedDays ClosedDaysFrom(Database& db, const QString& staffNo, const QDate& from, DaysGoTo goTo)
{
    // staffNo first holds the bare number and is replaced by the display text when a sheet was
    // found, which saves the name lookup otherwise.
    ClosedDays out{staffNo, from, {}, {}};
    AddSheets(out, ClosedSheetsOver(db, staffNo, from, {}, {}, goTo));
    if (out.any())
        out.staffNo = StaffText(db, {staffNo});
    return out;
}

// As ClosedDaysFrom, but narrowed to the lines of one post, whichever unit they belong to.
ClosedDays PostClosedDaysFrom(Database& db, const QString& staffNo, const QString& postCode, const QDate& from, DaysGoTo goTo)
{
    ClosedDays out{staffNo, from, {}, {}};
    AddSheets(out, ClosedSheetsOver(db, staffNo, from, {}, [&](qint64, const QString& p) { return p == postCode; }, goTo));
    if (out.any())
        out.staffNo = StaffText(db, {staffNo});
    return out;
}

// Compares the stored start of membership row `id` with the new `start` and looks at just the days
// between them. An unknown row, an invalid new start or an unchanged start gives an empty result.
ClosedDays MemberStartClosedDays(Database& db, qint64 id, const QDate& start)
{
    ClosedDays out;
    const auto r = db.row(QStringLiteral("SELECT 员工编号, 考勤ID, 岗位编号, 设置日期, 终止日期 FROM 员工考勤部门设置 WHERE ID = ?"), {id});
    if (!r || !start.isValid())
        return out;
    const QString staffNo = r->text(u"员工编号");
    const qint64 unitId = r->integer(u"考勤ID");
    const QString post = r->text(u"岗位编号");
    const QDate was = r->date(u"设置日期");
    const QDate end = r->date(u"终止日期");
    if (!was.isValid() || was < start) {
        // Days leave the row: its own lines lose them, to his other rows where they cover them. A row
        // without a start is looked at from the year before.
        const QDate first = was.isValid() ? was : QDate(start.year() - 1, 1, 1);
        // The last day that leaves is the day before the new start, or the row's own end if that
        // is earlier. Moving the start from 2024-03-01 to 2024-03-10 checks 1 to 9 March.
        const QDate last = end.isValid() ? std::min(end, start.addDays(-1)) : start.addDays(-1);
        AddSheets(out, ClosedSheetsOver(db, staffNo, first, last,
                                        [&](qint64 u, const QString& p) { return u == unitId && p == post; }, DaysGoTo::OtherRows));
        out.from = first;
    } else if (start < was) {
        // Days come to the row: the lines holding them lose them (an approved sheet keeps its own), and a
        // submitted sheet of the row's unit with his line gains them.
        const QDate last = was.isValid() ? was.addDays(-1) : QDate();
        // No line filter here: the days may at present be held by any of his lines, in other units
        // too.
        AddSheets(out, ClosedSheetsOver(db, staffNo, start, last));
        db.scan(QStringLiteral("SELECT DISTINCT s.考勤表编号, s.考勤年月, u.考勤截止日期, u.考勤类型名称 FROM 考勤表 s "
                               "JOIN 考勤表详细 l ON l.考勤表编号 = s.考勤表编号 LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID "
                               "WHERE s.考勤ID = ? AND l.员工编号 = ? AND l.岗位编号 = ? AND s.提交日期 IS NOT NULL "
                               "AND s.审批日期 IS NULL AND s.考勤年月 >= ? ORDER BY s.考勤年月, s.考勤表编号"),
                {unitId, staffNo, post, MonthText(start)}, [&](const SqlRowView& row) {
                    const QString month = row.text(1);
                    const AttendancePeriod period =
                        AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(row.integer(2)));
                    const QString name = QStringLiteral("%1（%2 %3）").arg(row.text(0), row.text(3), month);
                    // Keeps the sheets whose period overlaps the days gained. The name is built in
                    // the same form as in ReadClosedLines, so a sheet found by both lookups is
                    // listed once.
                    if (period.last >= start && (!last.isValid() || period.first <= last) && !out.sheets.contains(name))
                        out.sheets << name;
                });
        out.from = start;
    }
    if (out.any())
        out.staffNo = StaffText(db, {staffNo});
    return out;
}

// Unlike the functions that take a start date, this reports the first day actually held, not the
// first day asked about.
ClosedDays ClosedDaysOf(Database& db, const std::vector<StaffDate>& entries)
{
    const ClosedSheetHits hits = ClosedSheetsHolding(db, entries);
    return ClosedDays{StaffText(db, hits.staff), hits.first, hits.sheets, hits.approved};
}

// Checks each membership row over its own days from `from` on and merges the results. Rows that no
// longer exist, or that have no start while `from` is invalid too, are passed over.
ClosedDays MembershipClosedDays(Database& db, const std::vector<qint64>& ids, const QDate& from, MembershipChange change)
{
    ClosedDays out;
    QStringList staff;
    for (const qint64 id : ids) {
        const auto r = db.row(QStringLiteral("SELECT 员工编号, 考勤ID, 岗位编号, 设置日期, 终止日期 FROM 员工考勤部门设置 WHERE ID = ?"),
                              {id});
        if (!r)
            continue;
        const QString staffNo = r->text(u"员工编号");
        QDate start = r->date(u"设置日期");
        // Takes the later of the two dates: with `from` 2024-03-15, a row starting 2024-01-01 is
        // checked from 15 March and one starting 2024-04-01 from 1 April.
        if (from.isValid() && (!start.isValid() || start < from))
            start = from;
        if (!start.isValid())
            continue;
        // Only the lines of this row's unit and post hold its days.
        const qint64 unitId = r->integer(u"考勤ID");
        const QString post = r->text(u"岗位编号");
        // Days the edit takes off the row go to his other rows where they cover them.
        ClosedSheetHits hits = ClosedSheetsOver(db, staffNo, start, r->date(u"终止日期"),
                                                [&](qint64 u, const QString& p) { return u == unitId && p == post; },
                                                DaysGoTo::OtherRows);
        // For a change of figures the approved sheets are dropped, leaving the submitted ones to
        // ask about. They must leave both lists, as sheets includes the approved names.
        if (change == MembershipChange::Figures) {
            for (const QString& s : hits.approved)
                hits.sheets.removeAll(s);
            hits.approved.clear();
        }
        // Staff and start date are taken over only from rows with a sheet left, so the question
        // names nobody whose days are unaffected.
        if (hits.sheets.isEmpty())
            continue;
        if (!staff.contains(staffNo))
            staff << staffNo;
        if (!out.from.isValid() || start < out.from)
            out.from = start;
        AddSheets(out, hits);
    }
    out.staffNo = StaffText(db, staff);
    return out;
}

// New members may have no line on the unit's sheets yet, so the search goes by the unit's closed
// sheets and their periods instead of by lines.
ClosedDays NewMembersClosedDays(Database& db, qint64 unitId, const std::vector<StaffDate>& firstDays)
{
    ClosedDays out;
    if (firstDays.empty())
        return out;
    // A membership never starts before the hire.
    QStringList staffNos;
    for (const StaffDate& e : firstDays)
        staffNos << e.staffNo;
    QHash<QString, QDate> hired;
    db.scan(QStringLiteral("SELECT 工号, 入职日期 FROM 员工档案 WHERE 工号 ") + TextListMatch(db), {TextListValue(db, staffNos)},
            [&](const SqlRowView& r) { hired.insert(r.text(0), r.date(1)); });
    std::vector<StaffDate> starts;
    for (const StaffDate& e : firstDays) {
        const QDate hire = hired.value(e.staffNo);
        // The later of hire date and requested day: hired 2024-03-10 and added from 2024-03-01
        // gives 10 March. Without a hire date the requested day stands.
        starts.push_back({e.staffNo, hire.isValid() && hire > e.day ? hire : e.day});
    }
    QDate earliest = starts.front().day;
    for (const StaffDate& e : starts)
        earliest = std::min(earliest, e.day);
    struct Sheet {
        QString name;
        AttendancePeriod period;
        bool approved = false;
    };
    std::vector<Sheet> sheets;
    // Sheets of months before the earliest start can be left out, because a period ends in its own
    // month and so would be over by then.
    db.scan(QStringLiteral("SELECT s.考勤表编号, s.考勤年月, u.考勤截止日期, u.考勤类型名称, s.审批通过 FROM 考勤表 s "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE s.考勤ID = ? AND s.考勤年月 >= ? "
                           "AND s.提交日期 IS NOT NULL AND (s.审批日期 IS NULL OR s.审批通过 = 1) ORDER BY s.考勤年月, s.考勤表编号"),
            {unitId, MonthText(earliest)}, [&](const SqlRowView& r) {
                const QString month = r.text(1);
                sheets.push_back({QStringLiteral("%1（%2 %3）").arg(r.text(0), r.text(3), month),
                                  AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(r.integer(2))),
                                  r.integer(4) == 1});
            });
    QStringList staff;
    // A start of 10 March meets a period from 26 February to 25 March, but not one that ended on
    // 25 February. The membership is open-ended here, so every later closed sheet counts as well.
    for (const StaffDate& e : starts)
        for (const Sheet& s : sheets)
            if (s.period.last.isValid() && s.period.last >= e.day) {
                if (!staff.contains(e.staffNo))
                    staff << e.staffNo;
                if (!out.from.isValid() || e.day < out.from)
                    out.from = e.day;
                if (!out.sheets.contains(s.name))
                    out.sheets << s.name;
                if (s.approved && !out.approved.contains(s.name))
                    out.approved << s.name;
            }
    out.staffNo = StaffText(db, staff);
    return out;
}

// A coarse test by month, without staff or exact days: true means a closed sheet may hold some of
// the days, false that none in those months is closed. The month after `to` is included because
// its period may start in the month of `to`.
bool AnyClosedSheetNear(Database& db, const QDate& from, const QDate& to)
{
    return !db.scalar(QStringLiteral("SELECT 1 FROM 考勤表 WHERE 考勤年月 >= ? AND 考勤年月 <= ? AND 提交日期 IS NOT NULL "
                                     "AND (审批日期 IS NULL OR 审批通过 = 1)"),
                      {MonthText(from), to.isValid() ? MonthText(to.addMonths(1)) : QStringLiteral("999912")})
                .isNull();
}

// Splits the sheets into submitted and approved, since going on has different results for them. A
// paragraph without sheets is left out.
QString ClosedDaysQuestion(const ClosedDays& closed)
{
    QStringList submitted;
    for (const QString& s : closed.sheets)
        if (!closed.approved.contains(s))
            submitted << s;
    const auto listed = [](const QStringList& names) {
        if (names.size() <= 20)
            return names.join(QStringLiteral("、"));
        return names.mid(0, 20).join(QStringLiteral("、")) + QStringLiteral(" 等共%1张").arg(names.size());
    };
    QString text = QStringLiteral("员工%1自%2起的考勤已在已提交或已审批的考勤表中。")
                       .arg(closed.staffNo, closed.from.toString(QStringLiteral("yyyy-MM-dd")));
    if (!submitted.isEmpty())
        text += QStringLiteral("\n已提交：%1。继续则这些考勤表不能再同意，须审批不同意后重新生成该月的考勤表。").arg(listed(submitted));
    if (!closed.approved.isEmpty())
        text += QStringLiteral("\n已审批：%1。其中的日期仍计在这些考勤表中，不会计入其他考勤表。").arg(listed(closed.approved));
    return text + QStringLiteral("\n\n是否继续？");
}

namespace {

constexpr qint32 kClosedDaysSpace = CountedDaysKeys::kSpace;
constexpr qint32 kSheetSetKey = CountedDaysKeys::kSheetSet;
using CountedDaysKeys::AddMonths;

// PostgreSQL: the lock over the days from `from` to `to` (on when invalid); whether a closed sheet's
// month lies within a month of them, as AnyClosedSheetNear, read with the sheets the lock needs.
bool LockDaysOn(Database& db, const QDate& from, const QDate& to)
{
    // No sheet is stored meanwhile: those this writer could change are the ones read next.
    db.lockKeys(kClosedDaysSpace, {kSheetSetKey}, Database::KeyLock::Shared);
    // Open ends become far dates so that the comparisons and clamping below need no special cases.
    // An end before the start is treated as open, which locks more rather than less.
    const QDate lo = from.isValid() ? from : QDate(1900, 1, 1);
    const bool bounded = to.isValid() && to >= lo;
    const QDate hi = bounded ? to : QDate(9999, 12, 31);
    // A decided sheet's days stay as they are; a period ends in its own month and may start in the one before.
    std::vector<qint32> keys;
    bool closedNear = false;
    db.scan(QStringLiteral("SELECT DISTINCT s.考勤年月, u.考勤截止日期, CASE WHEN s.审批日期 IS NULL THEN 1 ELSE 0 END, "
                           "CASE WHEN s.提交日期 IS NULL THEN 0 ELSE 1 END FROM 考勤表 s LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID "
                           "WHERE (s.审批日期 IS NULL OR s.审批通过 = 1) AND s.考勤年月 >= ? AND s.考勤年月 <= ?"),
            {MonthText(lo), bounded ? MonthText(hi.addMonths(1)) : QStringLiteral("999912")}, [&](const SqlRowView& r) {
                // Noted before undecided sheets are singled out, since an approved sheet is closed
                // but needs no key.
                closedNear = closedNear || r.integer(3) == 1;
                // Unsubmitted sheets pass this test too: they are the ones that could be submitted
                // while the writer works.
                if (r.integer(2) != 1)
                    return;
                const QString month = r.text(0);
                const AttendancePeriod period =
                    AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(r.integer(1)));
                // Locks only the part of the period inside the writer's range. For a period from
                // 26 February to 25 March and a writer of 1 to 10 March that is 1 to 10 March, so
                // writers of other days are held up less.
                if (period.first.isValid() && period.last.isValid() && period.last >= lo && period.first <= hi)
                    AddMonths(keys, std::max(period.first, lo), std::min(period.last, hi));
            });
    db.lockKeys(kClosedDaysSpace, std::move(keys));
    return closedNear;
}

} // namespace

// Two invalid dates mean no bounds, so the days of every undecided sheet from 1900 on are locked.
void LockClosedDays(Database& db)
{
    LockClosedDays(db, QDate(), QDate());
}

// Does nothing where the database has no separate key locks. Must come before the closed sheets
// are read, or a submission could slip in between the reading and the writing.
void LockClosedDays(Database& db, const QDate& from, const QDate& to)
{
    if (db.keyLocksApart())
        LockDaysOn(db, from, to);
}

// Locks and answers AnyClosedSheetNear's question in one go, so callers can skip the detailed
// lookup on false. Without separate key locks just the question is left.
bool LockClosedDaysNear(Database& db, const QDate& from, const QDate& to)
{
    if (!db.keyLocksApart())
        return AnyClosedSheetNear(db, from, to);
    return LockDaysOn(db, from, to);
}

// The sheet's side of the lock: takes the keys of its own period in the same key space that
// LockDaysOn uses, so the two meet on shared days.
void LockSheetDays(Database& db, const QDate& first, const QDate& last)
{
    // Without a usable period it cannot be told which days the sheet covers, so the widest lock is
    // taken.
    if (!first.isValid() || !last.isValid() || last < first) {
        LockClosedDays(db);
        return;
    }
    std::vector<qint32> keys;
    AddMonths(keys, first, last);
    db.lockKeys(kClosedDaysSpace, std::move(keys));
}

// Takes the key that LockDaysOn holds shared while it reads the sheets, which keeps the set of
// sheets unchanged under that reader.
void LockNewSheet(Database& db)
{
    db.lockKeys(kClosedDaysSpace, {kSheetSetKey});
}

// The message is built in the base class, which is initialized first, so `closed` is still whole
// there and may be moved into the member afterwards.
ClosedDaysRefused::ClosedDaysRefused(ClosedDays closed)
    : AppError(QStringLiteral("员工%1自%2起的考勤已在已提交或已审批的考勤表中：%3。\n没有保存任何修改，请确认后重新操作。")
                   .arg(closed.staffNo, closed.from.toString(QStringLiteral("yyyy-MM-dd")),
                        closed.sheets.mid(0, 20).join(QStringLiteral("、")) +
                            (closed.sheets.size() > 20 ? QStringLiteral(" 等共%1张").arg(closed.sheets.size()) : QString()))),
      closed_(std::move(closed))
{
}

// The strict form for edits that offer no consent: one held day refuses the whole call. The error
// lists at most 20 sheets.
void RequireDaysOpen(Database& db, const std::vector<StaffDate>& days)
{
    if (days.empty())
        return;
    // The closed days' one rule, under the submissions' lock over just these days: a sheet submitted
    // meanwhile is seen, and a day its line counted at submission stays closed whoever holds it now.
    const auto [lo, hi] = std::minmax_element(days.begin(), days.end(),
                                              [](const StaffDate& a, const StaffDate& b) { return a.day < b.day; });
    LockClosedDays(db, lo->day, hi->day);
    const ClosedSheetHits hits = ClosedSheetsHolding(db, days);
    if (hits.held == 0)
        return;
    throw AppError(QStringLiteral("员工%1自%2起的考勤属于已提交或已审批的考勤表：%3，不能再修改！")
                       .arg(StaffText(db, hits.staff), hits.first.toString(QStringLiteral("yyyy-MM-dd")),
                            hits.sheets.mid(0, 20).join(QStringLiteral("、"))));
}

// Passes when every sheet found was agreed to; sheets agreed to but no longer found do no harm. If
// A and B are found and the consent names A, it throws, so a sheet closed after the question was
// asked is not changed unnoticed. No sheets means nothing to accept.
void RequireClosedDaysAccepted(const ClosedDays& closed, const ClosedDaysConsent& consent)
{
    for (const QString& s : closed.sheets)
        if (!consent.sheets.contains(s))
            throw ClosedDaysRefused(closed);
}

// Lets callers that already have the hits, such as the clock import, word the staff as the
// messages here do.
QString ClosedDaysStaffText(Database& db, const QStringList& staff)
{
    return StaffText(db, staff);
}
