/*
 * Loads the working days of a department's staff into a grid, turns edits into lists of days, and
 * saves them if the stored days are still as shown. The grid has one row per holding of a post, so
 * an employee can have several rows, and a day appears only in rows that hold the post then. The
 * functions that build days from an edit or a repeated pattern read the grid without altering it,
 * and their lists go to SavePersonDays. The rest checks typed times, colours cells and maintains
 * the shifts a department offers.
 */
#include "scheduling/PersonSchedule.h"

#include "scheduling/ClosedScheduleDays.h"
#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "shell/ClerkUser.h"
#include "shell/Rights.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Bound values per IN list, well below every engine's limit.
constexpr int kChunk = 500;

QString dayKey(const QString& staffNo, const QDate& day)
{
    return staffNo + u'\x1f' + ScheduleDayText(day);
}

// The holdings of the department's posts of the categories that overlap [first, last]; the caller
// names the selected columns. Appends the values to params.
QString holdingsFrom(const QString& deptCode, const QStringList& categories, const QDate& first, const QDate& last,
                     SqlParams& params)
{
    // Appended in the order of the question marks below. Values for question marks earlier in the
    // caller's statement must already be in params, like the two dates in LoadScheduleRecords.
    params << deptCode << last << first;
    for (const QString& c : categories)
        params << c;
    // A holding counts if it begins by the last day and ends after the first. The leaving day
    // itself is outside, in agreement with EmployeeScheduleRecord::holds.
    return QStringLiteral(" FROM 员工档案 e INNER JOIN 岗位员工new h ON e.工号 = h.员工代号 "
                          "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                          "INNER JOIN 岗位类别 c ON p.岗位类别代号 = c.岗位类别编号 "
                          "WHERE p.职能部门代号 = ? AND h.入岗日期 <= ? AND (h.离岗日期 IS NULL OR h.离岗日期 > ?) "
                          "AND p.岗位类别代号 IN (%1)")
        .arg(BoundList(categories.size()));
}

// cellOf and DayPlacer::place read these by position, so a column moved here must be moved there.
// The outer joins keep days whose shift or team has no match.
const QString kDayColumns = QStringLiteral(
    "SELECT s.ID, s.工号, s.日期, s.上班时间, s.下班时间, s.班组编号, s.休假, s.班次代号, b.颜色, t.班组名称 "
    "FROM 员工工作时间表 s LEFT JOIN 班次设置 b ON b.班次代号 = s.班次代号 "
    "LEFT JOIN 班组设置 t ON t.班组编号 = s.班组编号 ");

// By position, in the order of kDayColumns: a load reads tens of thousands of rows.
ScheduleCell cellOf(const SqlRow& r)
{
    ScheduleCell c;
    c.ID = IntegerOf(r.value(0));
    c.上班时间 = TextOf(r.value(3));
    c.下班时间 = TextOf(r.value(4));
    c.班组编号 = TextOf(r.value(5));
    c.休假 = IntegerOf(r.value(6)) == 1 ? 1 : 0;
    c.班次代号 = TextOf(r.value(7));
    c.颜色 = static_cast<std::uint32_t>(IntegerOf(r.value(8)));
    c.班组名称 = TextOf(r.value(9));
    return c;
}

// Puts a stored day into every row of its employee that holds the post on that day.
class DayPlacer {
public:
    // The index stores positions in load.records, so records must not be added, removed or
    // reordered while the placer is in use.
    explicit DayPlacer(ScheduleRecords& load) : load_(load)
    {
        for (size_t i = 0; i < load.records.size(); ++i)
            rowsOf_[load.records[i].工号].push_back(static_cast<int>(i));
    }
    void place(const SqlRow& r)
    {
        const QDate day = ScheduleDayOf(TextOf(r.value(2)));
        const qint64 d = load_.first.daysTo(day);
        if (!day.isValid() || d < 0 || d >= load_.dayCount)
            return;
        const auto it = rowsOf_.constFind(TextOf(r.value(1)));
        if (it == rowsOf_.constEnd())
            return;
        const ScheduleCell cell = cellOf(r);
        for (int row : *it) {
            EmployeeScheduleRecord& rec = load_.records[static_cast<size_t>(row)];
            // For an employee who changes post on the 10th, the 9th goes into the row of the old
            // post and the 10th into the new one. If two stored rows share a day, the later one
            // read stays.
            if (rec.holds(day))
                rec.days[static_cast<size_t>(d)] = cell;
        }
    }

private:
    ScheduleRecords& load_;
    QHash<QString, std::vector<int>> rowsOf_;
};

// Accepts one or two digits after trimming. With max 23, both 7 and 07 give 7, while 24, -1 and an
// empty text give nothing.
std::optional<int> numberIn(const QString& text, int max)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit())
            return std::nullopt;
    const int v = t.toInt();
    if (v > max)
        return std::nullopt;
    return v;
}

// Keeps the first day of each employee and date.
void dropRepeats(std::vector<PersonScheduleDay>& days)
{
    // The order of the list decides which entry survives, so a version that should win must be
    // added first.
    QSet<QString> seen;
    std::erase_if(days, [&](const PersonScheduleDay& d) {
        const QString key = dayKey(d.staffNo, d.day);
        if (seen.contains(key))
            return true;
        seen.insert(key);
        return false;
    });
}

// Moves the edit's clock times to another day and keeps the number of days between start and end:
// 22:00 to 06:00 the next day, put on the 10th, ends on the 11th. A rest day has no start or end.
// Shift and team are left to the callers.
PersonScheduleDay editedDay(const QString& staffNo, const QDate& day, const DayEdit& edit)
{
    PersonScheduleDay p;
    p.staffNo = staffNo;
    p.day = day;
    if (edit.rest)
        return p;
    const qint64 span = edit.start.date().daysTo(edit.end.date());
    p.start = QDateTime(day, edit.start.time());
    p.end = QDateTime(day.addDays(span), edit.end.time());
    return p;
}

} // namespace

// Texts that both carry a date are taken as they stand, and day is not used. Otherwise both are
// read as times of day and placed on day. Missing or unreadable times give nothing.
std::optional<std::pair<QDateTime, QDateTime>> CellTimes(const ScheduleCell& cell, const QDate& day)
{
    if (cell.上班时间.isEmpty() || cell.下班时间.isEmpty())
        return std::nullopt;
    const auto start = ParseScheduleTime(cell.上班时间);
    const auto end = ParseScheduleTime(cell.下班时间);
    if (start && end)
        return std::make_pair(*start, *end);
    const QTime on = TimeOfDayOf(cell.上班时间);
    const QTime off = TimeOfDayOf(cell.下班时间);
    if (!on.isValid() || !off.isValid())
        return std::nullopt;
    // An end not later than the start falls on the next day: 20:00 to 08:00 lasts 12 hours, 08:00
    // to 08:00 a full 24.
    return std::make_pair(QDateTime(day, on), QDateTime(off > on ? day : day.addDays(1), off));
}

bool EmployeeScheduleRecord::holds(const QDate& day) const
{
    // The entry day counts and the leaving day does not, so of two holdings that meet on one date
    // only the later has it.
    return day >= 入岗日期 && (!离岗日期.isValid() || day < 离岗日期);
}

QString EmployeeScheduleRecord::holdingText() const
{
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    const QString who = QStringLiteral("%1 %2 %3 ").arg(工号, 姓名.trimmed(), 岗位名称.trimmed());
    // arg() acts on the second text only, so a percent sign in a name is not taken for a
    // placeholder.
    if (!离岗日期.isValid())
        return who + QStringLiteral("入岗日期 %1 起在岗").arg(day(入岗日期));
    return who + QStringLiteral("入岗日期 %1 至 离岗日期 %2").arg(day(入岗日期), day(离岗日期));
}

SchedulingScope SchedulingEditorScope(Database& db, const ClerkUser& clerk, const QDate& today)
{
    if (ClerkPostHasRight(db, kRightScheduling, clerk)) {
        SchedulingScope all;
        all.kind = SchedulingScope::Kind::AllDepartments;
        return all;
    }
    return LoadSchedulingScope(db, clerk.deptCode, clerk.postCode, today);
}

void RequireSchedulingDepartment(Database& db, const ClerkUser& clerk, const QString& deptCode, const QDate& today)
{
    if (!SchedulingEditorScope(db, clerk, today).covers(deptCode))
        throw AppError(QStringLiteral("您没有该部门的排班权限，不能保存排班数据！"));
}

// Sorting by length first puts code 2 before code 10, which plain text order would not.
std::vector<CodeName> PostCategoriesByLength(Database& db)
{
    return LoadCodeNames(db, QStringLiteral("SELECT 岗位类别编号, 岗位类别名称 FROM 岗位类别 ORDER BY LENGTH(岗位类别编号), 岗位类别编号"),
                         {}, u"岗位类别编号", u"岗位类别名称");
}

// The holdings are read first, because the placer needs the finished rows. An early return still
// carries the department, first day and day count.
ScheduleRecords LoadScheduleRecords(Database& db, const QString& deptCode, const QStringList& categoryCodes,
                                    const QDate& first, int dayCount, bool byCategory)
{
    ScheduleRecords load;
    load.deptCode = deptCode;
    load.first = first;
    // A count above the limit is cut without an error, so callers must go by load.dayCount, not by
    // what they passed.
    load.dayCount = std::clamp(dayCount, 0, kMaxScheduleDays);
    if (categoryCodes.isEmpty() || load.dayCount == 0)
        return load;
    const QDate last = first.addDays(load.dayCount - 1);

    SqlParams params;
    const QString from = holdingsFrom(deptCode, categoryCodes, first, last, params);
    const QString order = byCategory ? QStringLiteral(" ORDER BY p.岗位类别代号, LENGTH(e.工号), e.工号, h.入岗日期, p.岗位代号")
                                     : QStringLiteral(" ORDER BY LENGTH(e.工号), e.工号, h.入岗日期, p.岗位代号");
    db.forEach(QStringLiteral("SELECT e.工号, e.姓名, p.岗位代号, p.岗位名称, c.岗位类别名称, h.入岗日期, h.离岗日期") + from + order,
               params, [&](const SqlRow& r) {
                   EmployeeScheduleRecord rec;
                   rec.工号 = r.text(u"工号");
                   rec.姓名 = r.text(u"姓名");
                   rec.岗位代号 = r.text(u"岗位代号");
                   rec.岗位名称 = r.text(u"岗位名称");
                   rec.岗位类别名称 = r.text(u"岗位类别名称");
                   rec.入岗日期 = r.date(u"入岗日期");
                   rec.离岗日期 = r.date(u"离岗日期");
                   rec.days.resize(static_cast<size_t>(load.dayCount));
                   load.records.push_back(std::move(rec));
               });
    if (load.records.empty())
        return load;

    // Every employee's days in one read, placed by their offset from the first day.
    SqlParams dayParams{ScheduleDayText(first), ScheduleDayText(last)};
    const QString holders = QStringLiteral("SELECT h.员工代号") + holdingsFrom(deptCode, categoryCodes, first, last, dayParams);
    DayPlacer placer(load);
    db.forEach(kDayColumns + QStringLiteral("WHERE s.日期 BETWEEN ? AND ? AND s.工号 IN (") + holders + u')', dayParams,
               [&](const SqlRow& r) { placer.place(r); });
    return load;
}

// Rereads the named employees' days in place. The rows and their order stay the same, which
// requireDaysAsShown needs to compare two copies by index.
void RefreshStaffDays(Database& db, ScheduleRecords& load, const QStringList& staffNos)
{
    if (load.dayCount == 0 || staffNos.isEmpty())
        return;
    const QSet<QString> staff(staffNos.begin(), staffNos.end());
    // Cleared first, because a day whose row has been deleted does not come back from the query
    // and would keep its old content.
    for (EmployeeScheduleRecord& rec : load.records)
        if (staff.contains(rec.工号))
            std::fill(rec.days.begin(), rec.days.end(), ScheduleCell{});
    const QStringList unique(staff.begin(), staff.end());
    DayPlacer placer(load);
    for (qsizetype i = 0; i < unique.size(); i += kChunk) {
        const QStringList part = unique.mid(i, kChunk);
        SqlParams p{ScheduleDayText(load.first), ScheduleDayText(load.day(load.dayCount - 1))};
        for (const QString& s : part)
            p << s;
        db.forEach(kDayColumns + QStringLiteral("WHERE s.日期 BETWEEN ? AND ? AND s.工号 IN (%1)").arg(BoundList(part.size())), p,
                   [&](const SqlRow& r) { placer.place(r); });
    }
}

// By shift, the shift's own colour is used, or the same-day colour if that is 0 or the day is a
// rest. Otherwise the colour shows whether the work ends on a later date, and unreadable times get
// the same-day colour.
std::optional<std::uint32_t> CellColour(const ScheduleCell& cell, const QDate& day, bool byShift)
{
    if (!cell.hasRow() && (cell.上班时间.isEmpty() || cell.下班时间.isEmpty()))
        return std::nullopt;
    if (cell.休假 == 1)
        return byShift ? std::optional<std::uint32_t>(kSameDayColour) : std::nullopt;
    if (byShift)
        return cell.颜色 != 0 ? cell.颜色 : kSameDayColour;
    // The long form's date parts compare as text; other forms are read as times.
    const auto longForm = [](const QString& t) { return t.size() == 14 && t[8] == u' '; };
    // The first eight characters are the date, so a start on the 3rd and an end on the 4th give
    // the overnight colour without parsing.
    if (longForm(cell.上班时间) && longForm(cell.下班时间))
        return QStringView(cell.上班时间).left(8) < QStringView(cell.下班时间).left(8) ? kOvernightColour : kSameDayColour;
    const auto times = CellTimes(cell, day);
    return times && times->second.date() > times->first.date() ? kOvernightColour : kSameDayColour;
}

QString CellText(const ScheduleCell& cell)
{
    return cell.休假 == 1 ? QString() : cell.班次代号;
}

// The start is checked before the end, so its error is reported first. The last check sets error
// with both times filled in, so callers must test error, not the times.
DayTimes CheckDayTimes(const DayTimesInput& in)
{
    DayTimes out;
    const auto onHour = numberIn(in.onHour, 23);
    const auto onMinute = numberIn(in.onMinute, 59);
    if (!onHour || !onMinute || !in.onDate.isValid()) {
        out.error = QStringLiteral("上班时间非法");
        return out;
    }
    const QDate offDate = ScheduleDayOf(in.offDate.trimmed());
    const auto offHour = numberIn(in.offHour, 23);
    const auto offMinute = numberIn(in.offMinute, 59);
    // The end may be at most two days after the start: from the 3rd, the 5th passes and the 6th
    // does not. An earlier date passes here and is caught by the comparison below.
    if (!offDate.isValid() || !offHour || !offMinute || in.onDate.daysTo(offDate) > 2) {
        out.error = QStringLiteral("下班时间非法");
        return out;
    }
    out.start = QDateTime(in.onDate, QTime(*onHour, *onMinute));
    out.end = QDateTime(offDate, QTime(*offHour, *offMinute));
    if (out.end <= out.start)
        out.error = QStringLiteral("一天里上班时间不能大于或等于下班时间，请核对");
    return out;
}

int DayCountOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0;
    // Halves go to the even number, as the count was always read.
    return static_cast<int>(std::clamp(std::nearbyint(v), -100000.0, 100000.0));
}

std::vector<CatalogueShift> LoadShiftCatalogue(Database& db)
{
    std::vector<CatalogueShift> out;
    db.forEach(QStringLiteral("SELECT 班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 颜色, 终止日期 FROM 班次设置 ORDER BY 班次代号"), {},
               [&](const SqlRow& r) {
                   CatalogueShift s;
                   s.code = r.text(u"班次代号");
                   s.name = r.text(u"班次名称");
                   s.start = TimeOfDayOf(r.text(u"上班时间"));
                   s.end = TimeOfDayOf(r.text(u"下班时间"));
                   s.dayOffset = static_cast<int>(r.integer(u"间隔天数"));
                   s.colour = static_cast<std::uint32_t>(r.integer(u"颜色"));
                   // Any end date makes the shift not current, even one still ahead.
                   s.current = r.isNull(u"终止日期");
                   out.push_back(s);
               });
    return out;
}

// The pointer leads into the caller's catalogue and is valid only while that vector is unchanged.
// An empty or unknown code gives null.
const CatalogueShift* FindShift(const std::vector<CatalogueShift>& catalogue, const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    for (const CatalogueShift& s : catalogue)
        if (s.code == code)
            return &s;
    return nullptr;
}

QString ShiftLabel(const std::vector<CatalogueShift>& catalogue, const QString& code)
{
    const CatalogueShift* s = FindShift(catalogue, code);
    return s ? s->code + u' ' + s->name : QString();
}

// Seconds are ignored, so 08:00:30 equals 08:00. An invalid time becomes -1, which differs from
// every valid time but equals another invalid one. With an unknown code there is nothing to
// compare, and the answer is false.
bool ShiftTimesDiffer(const std::vector<CatalogueShift>& catalogue, const QString& code, const QTime& on, const QTime& off)
{
    const CatalogueShift* s = FindShift(catalogue, code);
    if (!s)
        return false;
    const auto minutes = [](const QTime& t) { return t.isValid() ? t.hour() * 60 + t.minute() : -1; };
    return minutes(on) != minutes(s->start) || minutes(off) != minutes(s->end);
}

QString ShiftTimesQuestion(const QString& shiftLabel)
{
    return QStringLiteral("上下班时间同【") + shiftLabel + QStringLiteral("】设置的上下班时间不同，请核对\r\n是否是特殊上下班时间？\r\n\r\n"
                                                                  "[是]将删除班次\t[否]请修改上下班时间");
}

// Covers day d and up to n days after it: d = 5 and n = 2 give 5, 6 and 7, cut at the end of the
// grid. A negative n counts as 0, so day d is still included.
std::vector<PersonScheduleDay> DayAndFollowingDays(const ScheduleRecords& load, int row, int d, int n, const DayEdit& edit)
{
    std::vector<PersonScheduleDay> out;
    if (row < 0 || row >= static_cast<int>(load.records.size()))
        return out;
    const EmployeeScheduleRecord& rec = load.records[static_cast<size_t>(row)];
    const int last = std::min(d + std::max(n, 0), load.dayCount - 1);
    for (int i = d; i <= last; ++i) {
        // The run stops where the holding ends; the editor never shows the days after it.
        if (i < 0 || !rec.holds(load.day(i)))
            break;
        PersonScheduleDay p = editedDay(rec.工号, load.day(i), edit);
        p.shiftCode = edit.rest ? QString() : edit.shiftCode;
        if (!edit.rest)
            p.teamCode = edit.teamCode;
        out.push_back(p);
    }
    return out;
}

// Applies one edit to the row and the chosen rows for days d to d + n. Unlike in
// DayAndFollowingDays, a day outside a holding is skipped without ending the run, the team is not
// filled in, and a negative n gives no days.
std::vector<PersonScheduleDay> UniformDays(const ScheduleRecords& load, int row, const std::vector<int>& chosen, int d,
                                           int n, const DayEdit& edit)
{
    std::vector<PersonScheduleDay> out;
    std::vector<int> rows{row};
    rows.insert(rows.end(), chosen.begin(), chosen.end());
    const int last = std::min(d + n, load.dayCount - 1);
    for (int i = std::max(d, 0); i <= last; ++i) {
        for (int r : rows) {
            if (r < 0 || r >= static_cast<int>(load.records.size()))
                continue;
            const EmployeeScheduleRecord& rec = load.records[static_cast<size_t>(r)];
            if (!rec.holds(load.day(i)))
                continue;
            PersonScheduleDay p = editedDay(rec.工号, load.day(i), edit);
            p.shiftCode = edit.rest ? QString() : edit.shiftCode;
            out.push_back(p);
        }
    }
    dropRepeats(out);
    return out;
}

// Maps a later day to the pattern day it repeats. With point 2 and current 4 the length is 3: days
// 5, 6 and 7 take 2, 3 and 4, and day 8 takes 2 again. target must be after current, or the
// remainder could be negative.
int ContinuationSource(int point, int current, int target)
{
    const int length = current - point + 1;
    return point + (target - current - 1) % length;
}

// Repeats the days from point to current through the rest of the grid, each row from its own
// cells. The pattern needs at least two days. Since load is not altered, every round copies the
// original days.
std::vector<PersonScheduleDay> ContinuationDays(const ScheduleRecords& load, int row, const std::vector<int>& chosen,
                                                int point, int current)
{
    std::vector<PersonScheduleDay> out;
    if (point < 0 || point >= current || current >= load.dayCount)
        return out;
    const auto add = [&](int r, int s, int t, bool ownRest) {
        if (r < 0 || r >= static_cast<int>(load.records.size()))
            return;
        const EmployeeScheduleRecord& rec = load.records[static_cast<size_t>(r)];
        // A source day outside the holding would look like a rest day, so its target is left out
        // instead.
        if (!rec.holds(load.day(t)) || !rec.holds(load.day(s)))
            return;
        const ScheduleCell& cell = rec.days[static_cast<size_t>(s)];
        PersonScheduleDay p;
        p.staffNo = rec.工号;
        p.day = load.day(t);
        if (cell.上班时间.isEmpty()) {
            // A chosen employee's rest day keeps the row's own shift and team.
            if (!ownRest) {
                p.shiftCode = cell.班次代号;
                p.teamCode = cell.班组编号;
            }
            out.push_back(p);
            return;
        }
        const auto times = CellTimes(cell, load.day(s));
        // A source with unreadable times adds no entry, so the target day is not written.
        if (!times)
            return;
        const qint64 span = times->first.date().daysTo(times->second.date());
        p.start = QDateTime(p.day, times->first.time());
        p.end = QDateTime(p.day.addDays(span), times->second.time());
        p.shiftCode = cell.班次代号;
        p.teamCode = cell.班组编号;
        out.push_back(p);
    };
    for (int t = current + 1; t < load.dayCount; ++t) {
        const int s = ContinuationSource(point, current, t);
        // The row goes in before the chosen ones. dropRepeats keeps the first, so if the row is
        // also chosen, its version with shift and team on rest days wins.
        add(row, s, t, false);
        for (int c : chosen)
            add(c, s, t, true);
    }
    dropRepeats(out);
    return out;
}

namespace {

// Compares what the day's own row stores. Colour and team name come from joined tables, so
// renaming a team does not make a save fail.
bool sameCell(const ScheduleCell& a, const ScheduleCell& b)
{
    return a.ID == b.ID && a.上班时间 == b.上班时间 && a.下班时间 == b.下班时间 && a.班次代号 == b.班次代号 && a.休假 == b.休假 &&
           a.班组编号 == b.班组编号;
}

// Refuses when a day to be written no longer holds what the editor read. The employees and their rows of
// the range are locked first, so that of two saves from one reading the later one reads the other's commit,
// also on a day that had no row.
void requireDaysAsShown(Database& db, const ScheduleRecords& shown, const std::vector<PersonScheduleDay>& days)
{
    if (shown.dayCount == 0)
        return;
    QStringList staff;
    for (const PersonScheduleDay& p : days)
        if (!staff.contains(p.staffNo))
            staff << p.staffNo;
    for (qsizetype i = 0; i < staff.size(); i += kChunk) {
        const QStringList part = staff.mid(i, kChunk);
        SqlParams p;
        for (const QString& s : part)
            p << s;
        db.forEach(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN (%1)").arg(BoundList(part.size())) + db.forUpdate(), p,
                   [](const SqlRow&) {});
        // Prepended in reverse, so that the values read first day, last day, staff numbers.
        p.prepend(ScheduleDayText(shown.day(shown.dayCount - 1)));
        p.prepend(ScheduleDayText(shown.first));
        db.forEach(QStringLiteral("SELECT ID FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ? AND 工号 IN (%1)").arg(BoundList(part.size())) +
                       db.forUpdate(),
                   p, [](const SqlRow&) {});
    }
    // The copy keeps the rows in the same order, so index r is the same holding in both. It must
    // be reread after the locks, or another commit could slip in between.
    ScheduleRecords now = shown;
    RefreshStaffDays(db, now, staff);
    for (const PersonScheduleDay& p : days) {
        const qint64 d = shown.first.daysTo(p.day);
        if (d < 0 || d >= shown.dayCount)
            continue;
        for (size_t r = 0; r < shown.records.size(); ++r)
            if (shown.records[r].工号 == p.staffNo &&
                !sameCell(shown.records[r].days[static_cast<size_t>(d)], now.records[r].days[static_cast<size_t>(d)]))
                throw AppError(kPersonDaysChangedMessage);
    }
}

} // namespace

// Inside the guard the right is checked first, even with nothing to write, then the shown days are
// compared, and only then is anything written. Of two entries for one employee and day the first
// is kept.
void SavePersonDays(Database& db, const ClerkUser& clerk, const ScheduleRecords& shown, std::vector<PersonScheduleDay> days,
                    const QDate& today, const ClosedDaysConsent& consent)
{
    dropRepeats(days);
    QDate first, last;
    for (const PersonScheduleDay& d : days) {
        first = first.isValid() ? std::min(first, d.day) : d.day;
        last = last.isValid() ? std::max(last, d.day) : d.day;
    }
    GuardScheduleChange(db, first, last, consent, [&] {
        RequireSchedulingDepartment(db, clerk, shown.deptCode, today);
        if (days.empty())
            return;
        requireDaysAsShown(db, shown, days);
        ScheduleWriter(db).writePersonDays(days);
    });
}

// Both flags start as what is stored, and SaveDepartmentShifts acts only where they have come to
// differ. Shifts that are not current are left out, so saving these lines does not touch their
// offers.
std::vector<DepartmentShiftLine> LoadDepartmentShifts(Database& db, const QString& deptCode)
{
    QSet<QString> offered;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 班次代号 FROM 部门班次 WHERE 部门编号 = ?"), {deptCode}))
        offered.insert(r.text(u"班次代号"));
    std::vector<DepartmentShiftLine> out;
    for (const CatalogueShift& s : LoadShiftCatalogue(db)) {
        if (!s.current)
            continue;
        const bool on = offered.contains(s.code);
        out.push_back({s, on, on});
    }
    return out;
}

// The right is checked and the department's row locked before any offer is looked up. Lines whose
// mark equals the stored offer cause no statement.
ShiftOfferChange SaveDepartmentShifts(Database& db, const ClerkUser& clerk, const QString& deptCode, const std::vector<DepartmentShiftLine>& lines,
                                      const QDate& today)
{
    ShiftOfferChange change;
    Transaction t(db);
    RequireSchedulingDepartment(db, clerk, deptCode, today);
    // The department's row lock orders two workstations offering its shifts at once: the second finds the
    // first's rows below instead of meeting the unique index.
    db.row(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new WHERE 职能部门编号 = ?") + db.forUpdate(), {deptCode});
    SqlStatement present(db, QStringLiteral("SELECT COUNT(*) AS n FROM 部门班次 WHERE 部门编号 = ? AND 班次代号 = ?"));
    SqlStatement insert(db, QStringLiteral("INSERT INTO 部门班次 (部门编号, 班次代号) VALUES (?, ?)"));
    SqlStatement remove(db, QStringLiteral("DELETE FROM 部门班次 WHERE 部门编号 = ? AND 班次代号 = ?"));
    for (const DepartmentShiftLine& l : lines) {
        const QString& code = l.shift.code;
        if (l.marked && !l.offered) {
            // Another workstation may have offered it meanwhile.
            if (present.rows({deptCode, code}).front().integer(u"n") == 0)
                change.inserted += insert.exec({deptCode, code});
        } else if (!l.marked && l.offered)
            change.deleted += remove.exec({deptCode, code});
    }
    t.commit();
    return change;
}

// Code and name are filled up to six characters; a longer one, or one of exactly six, gets a
// single space, so the parts never touch.
QString ShiftOfferText(const CatalogueShift& shift)
{
    const auto pad = [](const QString& s) { return s.size() < 6 ? s.leftJustified(6) : s + u' '; };
    return pad(shift.code) + pad(shift.name) + shift.start.toString(QStringLiteral("HH:mm")) + u'-' +
           shift.end.toString(QStringLiteral("HH:mm"));
}
