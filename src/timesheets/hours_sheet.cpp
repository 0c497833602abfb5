/*
 * Builds a unit's monthly hours-based attendance sheet, stores it, reopens it, and compares the
 * month's clock punches with the shifts. BuildHoursSheet (from current memberships) and
 * OpenHoursSheet (from stored rows) both produce a HoursSheet, whose lines then learn which days
 * of the period they hold. ReadHoursPunches must run next if punches are wanted: it fills each
 * line's days with shift times, punches and stored entries, and MatchHours turns those days into
 * figures, item columns and marks. Those results stay in memory until SaveNewHoursSheet or
 * SaveHoursSheet writes them, whereas SaveHoursDayEntry and IssueHoursSlip write to the database
 * at once. Every writing path runs the same writability check inside its transaction.
 */
#include "timesheets/HoursSheet.h"

#include "timesheets/AttendanceSheets.h"
#include "attendance/ClosedSheets.h"
#include "attendance/Punches.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TextList.h"
#include "platform/TypedText.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Staff numbers bound in one IN list; a longer list is spread over several queries.
constexpr int kChunk = 500;
// A punch this long after a night shift's end still closes that shift.
constexpr qint64 kNightTailSecs = 6 * 3600;

// Calls fn with consecutive slices in the original order: 1200 values arrive as 500, 500 and 200.
// An empty list makes no call at all, so a caller never builds an empty IN list.
template <class Fn>
void Chunks(const QStringList& values, Fn&& fn)
{
    for (qsizetype i = 0; i < values.size(); i += kChunk)
        fn(values.mid(i, kChunk));
}

// Keeps the list's order, so that a caller can append further values for the placeholders that
// follow the IN list.
SqlParams ParamsOfList(const QStringList& values)
{
    SqlParams p;
    for (const QString& v : values)
        p << v;
    return p;
}

// Takes minutes counted from midnight of Julian day 0, so the quotient by 1440 is the date and the
// remainder the time of day. A remainder of 1320 gives 22:00. A negative count stands for no time
// and yields an invalid QDateTime.
QDateTime FromMinutes(qint64 minutes)
{
    if (minutes < 0)
        return {};
    return QDateTime(QDate::fromJulianDay(minutes / 1440), QTime(0, 0).addSecs(static_cast<int>(minutes % 1440) * 60));
}

// An empty figure is bound as NULL and so stays distinct from a stored 0.
QVariant Nullable(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// The period of the unit's month, its non-working days and the day-shift hours.
void LoadCalendar(Database& db, HoursSheet& s)
{
    // A temporary day sheet carries the unit and month through the shared loaders, so both kinds
    // of sheet take period, holidays, shift hours and items from the same place.
    AttendanceSheet cal;
    cal.unitId = s.unitId;
    cal.year = s.year;
    cal.month = s.month;
    LoadSheetCalendar(db, cal);
    s.period = cal.period;
    // Both sets are emptied first, so loading into a sheet that was already filled leaves no days
    // from before.
    s.nonWorkingDays.clear();
    s.nationalHolidays.clear();
    for (const auto& [day, kind] : cal.holidays) {
        s.nonWorkingDays.insert(day);
        // A public holiday goes into both sets: it is a non-working day as well as a national
        // holiday.
        if (kind == kPublicHolidayDay)
            s.nationalHolidays.insert(day);
    }
    s.dayShiftStart = cal.dayShiftStart;
    s.dayShiftEnd = cal.dayShiftEnd;
    LoadSheetItems(db, cal);
    s.items = cal.items;
}

// One line per membership row, so an employee with two posts in the month gets two lines. The
// final sort by m.ID keeps the order of otherwise equal rows stable. The lines have no figures and
// no days assigned yet; BuildHoursSheet adds those.
std::vector<HoursLine> MemberLines(Database& db, const HoursSheet& s)
{
    QVariantList params;
    const QString members = SheetMemberRowsSelect(true, QStringLiteral("m.ID, m.岗位情况"), s.unitId, s.year, s.month, params);
    std::vector<HoursLine> out;
    for (const SqlRow& r : db.rows(members + QStringLiteral(" ORDER BY m.部门编号, m.岗位编号, m.员工编号, m.ID"), params)) {
        HoursLine l;
        ReadMemberCells(r, l);
        l.dayShift = r.integer(u"常日班") != 0;
        l.memberId = r.integer(u"ID");
        l.mainPost = IsMainPostKind(r.text(u"岗位情况"));
        out.push_back(l);
    }
    return out;
}

// A stored hours sheet open for changes, locked for the transaction; its number.
QString LockUnsubmitted(Database& db, qint64 sheetId)
{
    // The text passed here is the refusal for a submitted sheet; an empty result is a different
    // case and is reported below as a sheet already deleted.
    const auto number = LockUnsubmittedSheet(db, sheetId, QStringLiteral("已提交,不能进行删除操作!"), true);
    if (!number)
        throw AppError(QStringLiteral("考勤表已经被删除！"));
    return *number;
}

// The hours sheet's 考勤表详细 columns after 详细ID and 考勤表编号.
const QStringList kHoursLineColumns = QStringLiteral("员工编号 部门编号 岗位编号 常日班 工作日天数 出勤天数 法定工作小时 实际出勤小时 "
                                                     "夜班天数 平时加班小时 节日加班小时 午餐补贴天数 成员ID")
                                          .split(u' ');

// Writes the lines with their items, then the days each line holds. The returned ids run parallel
// to s.lines, and callers rely on that to copy ids[i] into lines[i]. The rows keep pointers to
// each line's items, so s.lines must not change before InsertSheetLines returns.
std::vector<qint64> InsertLines(Database& db, const HoursSheet& s, const QString& number)
{
    std::vector<StoredSheetLine> rows;
    rows.reserve(s.lines.size());
    for (const HoursLine& l : s.lines) {
        // Values are bound by position and must follow kHoursLineColumns exactly: the six here,
        // then the figures from the legal hours on, then the membership id. A new column has to be
        // added at the same place in both.
        SqlParams p{l.staffNo, l.deptCode, l.postCode, l.dayShift ? 1 : 0, l.figure(kHoursWorkDays), l.figure(kHoursAttendDays)};
        // The loop relies on the figure constants running in the same order as the column names.
        // Unlike the two day counts above, these figures are stored as NULL when empty.
        for (int f = kHoursLegal; f < kHoursFigureCount; ++f)
            p << Nullable(l.figures[static_cast<size_t>(f)]);
        p << MemberIdValue(l.memberId);
        rows.push_back({p, &l.items});
    }
    const std::vector<qint64> ids = InsertSheetLines(db, number, kHoursLineColumns, rows, s.items);
    InsertSavedDays(db, ids, s.period.first, s.period.last, [&](size_t k, const QDate& d) { return s.lines[k].personsDay(d); });
    return ids;
}

// The line of the employee that holds the day, -1 when none does.
int OwnerLine(const HoursSheet& s, const QString& staffNo, const QDate& day)
{
    // Collects pointers into s.lines itself, not copies, because the index is worked out below by
    // subtracting the start of the vector from the holder's address.
    std::vector<const HoursLine*> lines;
    for (const HoursLine& l : s.lines)
        if (l.staffNo == staffNo)
            lines.push_back(&l);
    const HoursLine* holder = LineHoldingDay(lines, day);
    return holder ? static_cast<int>(holder - s.lines.data()) : -1;
}

// The days of the period each line's own membership row holds: a day another unit's or post's membership
// holds is not this sheet's.
void AssignHoursLineDays(Database& db, HoursSheet& s)
{
    // The days are written straight into the lines through these pointers. OwnerLine and
    // personsDay give meaningful answers only after this has run.
    std::vector<LineDaysHeld*> lines;
    for (HoursLine& l : s.lines)
        lines.push_back(&l);
    AssignLinesDays(db, lines, s.unitId, s.period, s.number);
}

} // namespace

// Titles in the order of the figure constants. MatchHours looks them up as keys in the mapping
// loaded from the settings table, so a changed wording here would cut the link to the configured
// item.
const QStringList& HoursFigureTitles()
{
    static const QStringList titles{QStringLiteral("工作天数"),     QStringLiteral("出勤天数"),     QStringLiteral("法定工作小时"),
                                    QStringLiteral("实际出勤小时"), QStringLiteral("夜班天数"),     QStringLiteral("平时加班小时"),
                                    QStringLiteral("节日加班小时"), QStringLiteral("午餐补贴天数")};
    return titles;
}

QString HoursSheet::monthText() const
{
    return SheetMonthText(year, month);
}

// Ignores case and returns -1 for an unknown code. Callers then use items[index].code as the key
// into a line's items, so that a code spelled in another case still lands in the same cell.
int HoursSheet::itemIndex(const QString& code) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].code.compare(code, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Days of the period less the non-working days that fall inside it, never below 0: a 31-day period
// with 8 such days inside gives 23. Non-working days outside the period are ignored.
int HoursBaseDays(const AttendancePeriod& period, const std::set<QDate>& nonWorkingDays)
{
    int n = period.days();
    for (const QDate& d : nonWorkingDays)
        if (period.contains(d))
            --n;
    return std::max(n, 0);
}

// Prepares a sheet in memory and writes nothing. The calendar has to be loaded first, because the
// assignment of days and the counting below both work on its period.
HoursSheet BuildHoursSheet(Database& db, qint64 unitId, int year, int month)
{
    HoursSheet s;
    s.unitId = unitId;
    s.year = year;
    s.month = month;
    LoadCalendar(db, s);
    s.lines = MemberLines(db, s);
    AssignHoursLineDays(db, s);
    // A membership with no day of its own left in the period (another approved sheet counts them all) has
    // no line, as on a day sheet.
    std::erase_if(s.lines, [&](const HoursLine& l) {
        // One held day is enough to keep the line. If the period has no valid first day, the loop
        // ends at once and the line is dropped.
        for (QDate d = s.period.first; d.isValid() && d <= s.period.last; d = d.addDays(1))
            if (l.personsDay(d))
                return false;
        return true;
    });
    // The schedule is looked up by staff number, and its entries give the day as an offset from
    // the period's first day, 0 being that first day.
    const PeriodSchedule schedule =
        LoadLinesSchedule(db, s.lines, [](const HoursLine& l) { return l.dayShift; }, s.period);
    const int n = s.period.days();
    for (HoursLine& l : s.lines) {
        // Only the line's own days count: a member for part of the month, or one whose other days an
        // approved sheet already counts, is not paid for the rest.
        int base = 0;
        for (int k = 0; k < n; ++k) {
            const QDate d = s.period.first.addDays(k);
            if (l.personsDay(d) && !s.nonWorkingDays.count(d))
                ++base;
        }
        int days = 0;
        if (!l.dayShift) {
            // A set of dates, so two shifts scheduled on one date count as one day. Entries
            // outside the period or on days this line does not hold are left out.
            std::set<int> dates;
            for (const ScheduleEntry& e : schedule.value(l.staffNo))
                if (e.day >= 0 && e.day < n && l.personsDay(s.period.first.addDays(e.day)))
                    dates.insert(e.day);
            days = static_cast<int>(dates.size());
        }
        // A shift worker gets the number of scheduled dates; a day-shift line, or a shift worker
        // with nothing scheduled, gets the working days it holds. With 15 scheduled dates and a
        // base of 21 the result is 15, with none it is 21. Attendance starts out equal to the work
        // days until punches or entries change it.
        const double d = days > 0 ? days : base;
        l.figures[kHoursWorkDays] = d;
        l.figures[kHoursAttendDays] = d;
        l.figures[kHoursLegal] = kLegalMonthHours;
    }
    return s;
}

// Loads header, calendar, lines, items and membership dates in that order. The items come from the
// current settings through LoadCalendar, and must be there before the stored quantities can be
// placed in their columns.
HoursSheet OpenHoursSheet(Database& db, qint64 sheetId)
{
    const auto head = SheetById(db, sheetId);
    // An id that belongs to a day-based sheet is refused with the same message as a missing one.
    if (!head || !head->hoursBased)
        throw AppError(QStringLiteral("考勤表已经被删除！"));
    HoursSheet s;
    s.sheetId = head->id;
    s.number = head->number;
    s.unitId = head->unitId;
    s.revision = head->revision;
    ReadSheetMonth(*head, s.year, s.month);
    s.state = head->state();
    LoadCalendar(db, s);

    // Column names in the order of the figure constants, since the loop below uses one index for
    // both.
    static const char* const kColumns[kHoursFigureCount] = {"工作日天数",   "出勤天数",     "法定工作小时", "实际出勤小时",
                                                             "夜班天数",     "平时加班小时", "节日加班小时", "午餐补贴天数"};
    // Maps a stored line id to its position in s.lines, so the quantities from the second query
    // find their line without a search.
    QHash<qint64, size_t> lineOfId;
    for (const SqlRow& r :
         db.rows(QStringLiteral("SELECT l.详细ID, l.成员ID, l.员工编号, l.部门编号, l.岗位编号, l.常日班, l.工作日天数, l.出勤天数, "
                                "l.法定工作小时, l.实际出勤小时, l.夜班天数, l.平时加班小时, l.节日加班小时, l.午餐补贴天数, "
                                "d.职能部门名称, p.岗位名称, e.姓名, e.员工卡号 FROM 考勤表详细 l "
                                "LEFT JOIN 职能部门new d ON d.职能部门编号 = l.部门编号 LEFT JOIN 岗位信息new p ON p.岗位代号 = l.岗位编号 "
                                "LEFT JOIN 员工档案 e ON e.工号 = l.员工编号 WHERE l.考勤表编号 = ? "
                                "ORDER BY l.部门编号, l.岗位编号, l.详细ID"),
                 {s.number})) {
        HoursLine l;
        l.lineId = r.integer(u"详细ID");
        l.memberId = r.integer(u"成员ID");
        l.staffNo = r.text(u"员工编号");
        l.deptCode = r.text(u"部门编号");
        l.deptName = OneLine(r.text(u"职能部门名称"));
        l.postCode = r.text(u"岗位编号");
        l.postName = r.text(u"岗位名称").trimmed();
        l.name = r.text(u"姓名").trimmed();
        l.cardNo = r.text(u"员工卡号");
        l.dayShift = r.integer(u"常日班") != 0;
        // A stored empty figure reads as 0.
        for (int f = 0; f < kHoursFigureCount; ++f)
            l.figures[static_cast<size_t>(f)] = r.number(QString::fromUtf8(kColumns[f]));
        lineOfId.insert(l.lineId, s.lines.size());
        s.lines.push_back(l);
    }
    db.forEach(QStringLiteral("SELECT r.详细ID, r.考勤项目编号, r.数量 FROM 考勤记录 r JOIN 考勤表详细 l ON l.详细ID = r.详细ID "
                              "WHERE l.考勤表编号 = ?"),
               {s.number}, [&](const SqlRow& r) {
                   const auto li = lineOfId.constFind(r.integer(u"详细ID"));
                   const int item = s.itemIndex(r.text(u"考勤项目编号"));
                   if (li == lineOfId.cend() || item < 0)
                       return;  // an item no longer in the settings has no column
                   s.lines[*li].items[s.items[static_cast<size_t>(item)].code] = r.number(u"数量");
               });
    const MembersOfLines members(db, s.unitId, s.year, s.month);
    for (HoursLine& l : s.lines)
        if (const AttendanceMember* m = members.of(l.memberId, l.staffNo, l.postCode)) {
            // A line whose membership is not found keeps the default dates and post kind; it is
            // still shown with its stored figures.
            l.memberFrom = m->start;
            l.memberTo = m->end;
            l.mainPost = IsMainPostKind(m->postKind);
        }
    AssignHoursLineDays(db, s);
    return s;
}

// Borrows the day sheet's rule by copying the three fields it needs into a probe. Nothing is
// returned, so a refusal reaches the caller as an exception, which is why the callers place this
// ahead of their first write.
void RequireHoursSheetWritable(Database& db, const HoursSheet& sheet, const ClerkUser& clerk, const QDate& today)
{
    AttendanceSheet probe;
    probe.unitId = sheet.unitId;
    probe.sheetNumber = sheet.number;
    probe.state = sheet.state;
    RequireSheetWritable(db, probe, clerk, today);
}

// Stores a sheet made by BuildHoursSheet. The new-sheet lock is taken before the writability
// check, so the check and the header insert both happen under it.
void SaveNewHoursSheet(Database& db, HoursSheet& sheet, const ClerkUser& clerk, const QDate& today)
{
    if (sheet.lines.empty())
        throw AppError(QStringLiteral("没有任何数据，不能保存为新的考勤表"));
    Transaction tx(db);
    LockNewSheet(db);
    RequireHoursSheetWritable(db, sheet, clerk, today);
    const InsertedSheet head =
        InsertSheetHeader(db, SheetHeader{sheet.unitId, clerk.deptCode, sheet.monthText(), clerk.staffName, true});
    const std::vector<qint64> ids = InsertLines(db, sheet, head.number);
    tx.commit();
    // The ids are copied into the sheet after the commit, so a failed save leaves it looking
    // unsaved and it can be saved again. Revision 0 is what the first SaveHoursSheet will hand to
    // NextSheetRevision.
    sheet.sheetId = head.id;
    sheet.number = head.number;
    sheet.revision = 0;
    sheet.state = kSheetUnsubmitted;
    for (size_t i = 0; i < ids.size(); ++i)
        sheet.lines[i].lineId = ids[i];
}

// Updates the figures and item quantities of existing lines; it adds and removes no lines. The
// lines must therefore carry the ids they got from opening, saving or rebuilding.
void SaveHoursSheet(Database& db, HoursSheet& sheet, const ClerkUser& clerk, const QDate& today)
{
    Transaction tx(db);
    RequireHoursSheetWritable(db, sheet, clerk, today);
    // The revision this screen last saw goes in and the next one comes out. It is kept in a local
    // until the commit, so a failed save does not move the sheet's own number.
    const qint64 revision = NextSheetRevision(db, sheet.sheetId, sheet.revision);
    // The new figures in bulk into scratch tables, each set by one UPDATE joined to them.
    const QStringList figures = QStringLiteral("工作日天数 出勤天数 法定工作小时 实际出勤小时 夜班天数 平时加班小时 节日加班小时 午餐补贴天数")
                                    .split(u' ');
    QStringList definitions{QStringLiteral("详细ID INTEGER")};
    QStringList set;
    // Each name yields both a scratch column and an assignment: 出勤天数 gives "出勤天数 NUMERIC(18,4)"
    // and "出勤天数 = s.出勤天数". The list must stay in the order of the figure constants, because the
    // values are added by index below.
    for (const QString& c : figures) {
        definitions << c + QStringLiteral(" NUMERIC(18,4)");
        set << c + QStringLiteral(" = s.") + c;
    }
    db.createScratchTable(QStringLiteral("改后工时明细"), definitions.join(QStringLiteral(", ")));
    db.createScratchTable(QStringLiteral("改后考勤记录"), QStringLiteral("详细ID INTEGER, 考勤项目编号 VARCHAR(50), 数量 NUMERIC(18,4)"));
    {
        BulkInsert line(db, QStringLiteral("改后工时明细"), QStringList{QStringLiteral("详细ID")} + figures);
        for (const HoursLine& l : sheet.lines) {
            SqlParams p{l.lineId};
            for (int f = 0; f < kHoursFigureCount; ++f)
                p << l.figure(f);
            line.add(p);
        }
        // The rows have to be complete before the UPDATE further down joins to them.
        line.finish();
    }
    {
        BulkInsert item(db, QStringLiteral("改后考勤记录"), QStringLiteral("详细ID 考勤项目编号 数量").split(u' '));
        for (const HoursLine& l : sheet.lines)
            for (const SheetItem& i : sheet.items) {
                const auto q = l.items.find(i.code);
                // An item the line has no quantity for is written as 0, so that a cell cleared on
                // screen also replaces the stored number.
                item.add({l.lineId, i.code, q == l.items.end() ? 0.0 : q->second});
            }
        item.finish();
    }
    const int changed = db.exec(QStringLiteral("UPDATE 考勤表详细 SET ") + set.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM 改后工时明细 s WHERE 考勤表详细.详细ID = s.详细ID AND 考勤表详细.考勤表编号 = ?"),
                                {sheet.number});
    // Each line must have met its stored row. A smaller count means some were deleted in the
    // meantime, for instance by a rebuild, and the exception leaves before the commit so that no
    // part of the save remains.
    if (changed != static_cast<int>(sheet.lines.size()))
        throw AppError(QStringLiteral("考勤表的明细已经被删除，请重新打开考勤表！"));
    db.exec(QStringLiteral("UPDATE 考勤记录 SET 数量 = s.数量 FROM 改后考勤记录 s WHERE 考勤记录.详细ID = s.详细ID "
                           "AND 考勤记录.考勤项目编号 = s.考勤项目编号"));
    tx.commit();
    sheet.revision = revision;
}

// Replaces all lines of a stored sheet with freshly built ones and keeps its id and number.
// Figures typed into the old lines are discarded. The build runs before the transaction opens, so
// the locks are not held while it works.
HoursSheet RebuildHoursSheet(Database& db, qint64 sheetId, const ClerkUser& clerk, const QDate& today)
{
    const auto head = SheetById(db, sheetId);
    if (!head || !head->hoursBased)
        throw AppError(QStringLiteral("考勤表已经被删除！"));
    // The stored month is cut by position: "202403" gives year 2024 and month 3.
    HoursSheet s = BuildHoursSheet(db, head->unitId, head->month.left(4).toInt(), head->month.mid(4, 2).toInt());
    s.sheetId = head->id;
    s.number = head->number;
    s.state = kSheetUnsubmitted;
    Transaction tx(db);
    RequireHoursSheetWritable(db, s, clerk, today);
    // The state set above is an assumption used for the writability check; this call tests the
    // stored sheet and locks it before its lines are replaced.
    LockUnsubmitted(db, sheetId);
    // Rebuilt lines: a screen that opened the old ones may not save over them.
    s.revision = NextSheetRevision(db, sheetId, IntegerOf(db.scalar(QStringLiteral("SELECT 修订号 FROM 考勤表 WHERE 考勤表ID = ?"), {sheetId})));
    DeleteSheetLines(db, head->number);
    const std::vector<qint64> ids = InsertLines(db, s, head->number);
    tx.commit();
    for (size_t i = 0; i < ids.size(); ++i)
        s.lines[i].lineId = ids[i];
    return s;
}

// A sheet that is already gone, or is not hours-based, is silently accepted. One that disappears
// between this first read and the lock raises the error from LockUnsubmitted instead.
void DeleteHoursSheet(Database& db, qint64 sheetId, const ClerkUser& clerk, const QDate& today)
{
    const auto head = SheetById(db, sheetId);
    if (!head || !head->hoursBased)
        return;
    HoursSheet probe;
    probe.unitId = head->unitId;
    probe.state = kSheetUnsubmitted;
    Transaction tx(db);
    const QString number = LockUnsubmitted(db, sheetId);
    RequireHoursSheetWritable(db, probe, clerk, today);
    DeleteSheetLines(db, number);
    db.exec(QStringLiteral("DELETE FROM 考勤表 WHERE 考勤表ID = ?"), {sheetId});
    tx.commit();
}

// Works in three passes: shift times per day, then punches placed on those days, then stored
// entries. The second pass needs the first, because a punch after midnight can be placed only when
// the previous shift's end is known. AssignHoursLineDays must have run on the sheet.
void ReadHoursPunches(Database& db, HoursSheet& sheet)
{
    const int n = sheet.period.days();
    QStringList staff;
    QStringList scheduled;
    for (HoursLine& l : sheet.lines) {
        // The days are created anew, one per date of the period, so reading again does not add the
        // same punches or entries twice.
        l.days.assign(static_cast<size_t>(std::max(n, 0)), HoursDay{});
        for (int k = 0; k < n; ++k)
            l.days[static_cast<size_t>(k)].date = sheet.period.first.addDays(k);
        staff << l.staffNo;
        if (!l.dayShift)
            scheduled << l.staffNo;
    }
    staff.removeDuplicates();
    scheduled.removeDuplicates();

    // The schedule, each day on the line in force that day.
    const PeriodSchedule schedule = LoadPeriodSchedule(db, scheduled, sheet.period);
    // Without valid day-shift hours the day-shift lines keep no scheduled days at all, and
    // MatchHours then treats their punches as overtime.
    const bool dayShiftKnown = sheet.dayShiftStart.isValid() && sheet.dayShiftEnd.isValid();
    for (size_t li = 0; li < sheet.lines.size(); ++li) {
        HoursLine& l = sheet.lines[li];
        if (l.dayShift) {
            if (!dayShiftKnown)
                continue;
            for (int k = 0; k < n; ++k) {
                HoursDay& d = l.days[static_cast<size_t>(k)];
                // Non-working days stay unscheduled, so a punch there is marked as overtime. A day
                // held by the employee's other line is left for that line.
                if (sheet.nonWorkingDays.count(d.date) || OwnerLine(sheet, l.staffNo, d.date) != static_cast<int>(li))
                    continue;
                d.start = QDateTime(d.date, sheet.dayShiftStart);
                // An end earlier than the start lies on the next date: 20:00 to 04:00 on the 5th
                // ends on the 6th.
                d.end = QDateTime(sheet.dayShiftEnd < sheet.dayShiftStart ? d.date.addDays(1) : d.date, sheet.dayShiftEnd);
            }
            continue;
        }
        for (const ScheduleEntry& e : schedule.value(l.staffNo)) {
            // Skips entries outside the period and those lacking a start or end. If several
            // entries share a date, the last one sets the day's times.
            if (e.day < 0 || e.day >= n || e.start < 0 || e.end < 0)
                continue;
            HoursDay& d = l.days[static_cast<size_t>(e.day)];
            if (OwnerLine(sheet, l.staffNo, d.date) != static_cast<int>(li))
                continue;
            d.start = FromMinutes(e.start);
            d.end = FromMinutes(e.end);
        }
    }

    // Punches through the one reader, as far as the period's last shifts reach (a night shift of its last
    // day ends after it, a longer one days after it), as the day sheet reads them.
    QDate latestEnd;
    // Stays invalid when no line has a scheduled day; otherwise it is the latest date on which any
    // shift ends, which PunchesReadTo uses to decide how far to read.
    for (const HoursLine& l : sheet.lines)
        for (const HoursDay& d : l.days)
            if (d.scheduled() && (!latestEnd.isValid() || d.end.date() > latestEnd))
                latestEnd = d.end.date();
    const QHash<QString, PunchTimes> punches =
        n > 0 ? ReadPunches(db, staff, sheet.period.first, PunchesReadTo(sheet.period, latestEnd)) : QHash<QString, PunchTimes>{};
    for (auto it = punches.cbegin(); it != punches.cend(); ++it) {
        for (const QDateTime& t : it.value()) {
            const int k = static_cast<int>(sheet.period.first.daysTo(t.date()));
            // A punch dated after the period has no day of its own and starts with -1; it can
            // still be taken by a night shift that began inside the period.
            int target = k < n ? k : -1;
            int line = target >= 0 ? OwnerLine(sheet, it.key(), t.date()) : -1;
            // The end date of an earlier day's shift (the morning after a night shift) belongs to that shift
            // until the day's own shift starts: the latest earlier day whose shift ends on this date.
            int prev = -1;
            int prevLine = -1;
            // Walks back at most seven days, passing over days that nobody's line holds or that
            // have no shift. The nearest scheduled day decides: if it is not a night shift ending
            // on the punch's date, the search stops with nothing found. For a 30-day period and a
            // punch on day index 31, it starts at index 29.
            for (int j = std::min(k, n) - 1; j >= 0 && j >= k - 7; --j) {
                const int lj = OwnerLine(sheet, it.key(), sheet.period.first.addDays(j));
                if (lj < 0)
                    continue;
                const HoursDay& p = sheet.lines[static_cast<size_t>(lj)].days[static_cast<size_t>(j)];
                if (!p.scheduled())
                    continue;
                if (p.night() && p.end.date() == t.date()) {
                    prev = j;
                    prevLine = lj;
                }
                break;
            }
            if (prevLine >= 0) {
                const HoursDay& p = sheet.lines[static_cast<size_t>(prevLine)].days[static_cast<size_t>(prev)];
                const HoursDay* today =
                    target >= 0 && line >= 0 ? &sheet.lines[static_cast<size_t>(line)].days[static_cast<size_t>(target)] : nullptr;
                // With a shift ending at 06:00, punches up to 12:00 can close it. If the punch's
                // own day has a shift starting at 08:00, the limit is just before 07:00: 06:30
                // goes to the night shift, while 07:00 already belongs to the new day.
                if (p.night() && t.date() == p.end.date() && t.secsTo(p.end) >= -kNightTailSecs &&
                    (!today || !today->scheduled() || t < today->start.addSecs(-3600))) {
                    target = prev;
                    line = prevLine;
                }
            }
            // Punches that belong to no line's day are dropped, such as one after the period that
            // closes no night shift.
            if (target < 0 || line < 0)
                continue;
            sheet.lines[static_cast<size_t>(line)].days[static_cast<size_t>(target)].punches.push_back(t);
        }
    }

    // The stored entries of the period: processed days and their first item.
    Chunks(staff, [&](const QStringList& part) {
        SqlParams p = ParamsOfList(part);
        // The dates follow the staff numbers because their placeholders come after the IN list in
        // the statement.
        p << sheet.period.first << sheet.period.last;
        // One set per slice is enough: the staff list has no duplicates, so all rows of an
        // employee come from the same query.
        QSet<QString> seen;
        db.forEach(QStringLiteral("SELECT r.工号, r.考勤日期, r.已处理, r.成员ID, i.考勤项目代号, i.数量, i.单位, i.情况说明 "
                                  "FROM 考勤机数据匹配信息 r LEFT JOIN 考勤机数据匹配信息详细 i ON i.匹配ID = r.ID "
                                  "WHERE r.工号 IN (") +
                       BoundList(part.size()) +
                       QStringLiteral(") AND r.考勤日期 >= ? AND r.考勤日期 <= ? ORDER BY r.工号, r.考勤日期, i.ID"),
                   p, [&](const SqlRow& r) {
                       const QDate date = r.date(u"考勤日期");
                       const QString no = r.text(u"工号");
                       const int line = OwnerLine(sheet, no, date);
                       const int k = static_cast<int>(sheet.period.first.daysTo(date));
                       if (line < 0 || k < 0 || k >= n)
                           return;
                       HoursDay& d = sheet.lines[static_cast<size_t>(line)].days[static_cast<size_t>(k)];
                       // The day's entry is its first attendance item; a slip, offset, leave or night mark
                       // kept beside it is not the entry.
                       const QString code = r.text(u"考勤项目代号");
                       // kItemNormal is exempted from the fixed items and can therefore be the
                       // day's entry. SaveHoursDayEntry uses the same test, and the two must
                       // agree.
                       const bool beside = code != kItemNormal && IsFixedDayItem(code);
                       // Keeps every replaceable item of the day, not just the first, in id order.
                       // SaveHoursDayEntry later compares this list with the database to notice a
                       // change made elsewhere.
                       if (!r.isNull(u"考勤项目代号") && !beside)
                           d.shownItems.push_back({code, r.number(u"数量"), r.text(u"单位"), r.text(u"情况说明")});
                       const QString key = no + u'\x1f' + date.toString(Qt::ISODate);
                       if (seen.contains(key))
                           return;
                       // Rows kept beside the entry do not close the day. For a slip, a leave and
                       // then an ordinary item, the slip fills the fields, the leave is passed
                       // over, and the ordinary item replaces the slip and closes the day.
                       if (!beside)
                           seen.insert(key);
                       // Settled for another line's membership row, the day is not settled on this one.
                       d.processed = ProcessedOnLine(r.integer(u"已处理") != 0, r.integer(u"成员ID"),
                                                     sheet.lines[static_cast<size_t>(line)].memberId);
                       if (beside && !d.itemCode.isEmpty())
                           return;  // an earlier row beside the entry holds the place until the entry comes
                       d.itemCode = code;
                       d.quantity = r.number(u"数量");
                       d.unit = r.text(u"单位");
                       d.remark = r.text(u"情况说明");
                   });
    });
    sheet.punchesRead = true;
}

// Counts completed hours and drops the rest: 08:00 to 16:45 gives 8. Invalid times, or an end not
// after the start, give 0.
int WholeHours(const QDateTime& start, const QDateTime& end)
{
    if (!start.isValid() || !end.isValid())
        return 0;
    const qint64 secs = start.secsTo(end);
    return secs <= 0 ? 0 : static_cast<int>(secs / 3600);
}

// Figure title to attendance item code. The titles must match HoursFigureTitles for MatchHours to
// find them; a figure without a row here is not copied to any item.
HoursMapping LoadHoursMapping(Database& db)
{
    HoursMapping out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 工时项目名称, 考勤项目编号 FROM 工时项目对应考勤项目设置 ORDER BY ID")))
        out.emplace(r.text(u"工时项目名称"), r.text(u"考勤项目编号"));
    return out;
}

// Recomputes the figures and mapped items in memory from the days that ReadHoursPunches prepared,
// leaving the work days as they were. The marks are returned in the same order as the lines, one
// for each day of a line.
std::vector<std::vector<HoursDayMark>> MatchHours(HoursSheet& sheet, const HoursMapping& mapping)
{
    if (!sheet.punchesRead)
        throw AppError(QStringLiteral("请先读取考勤机数据"));
    std::vector<std::vector<HoursDayMark>> marks;
    for (HoursLine& l : sheet.lines) {
        std::vector<HoursDayMark> m(l.days.size(), HoursDayMark::None);
        int attended = 0;
        int credited = 0;
        int nights = 0;
        bool listed = false;
        for (size_t k = 0; k < l.days.size(); ++k) {
            const HoursDay& d = l.days[k];
            const int count = static_cast<int>(d.punches.size());
            if (!d.scheduled()) {
                // Punches on a day without a shift are marked but add nothing to attendance or
                // hours.
                if (count > 0)
                    m[k] = HoursDayMark::Overtime;
            } else {
                // Two punches make the day attended, but hours count only when they span the whole
                // shift. For 08:00 to 17:00, punches at 07:55 and 17:05 credit 9 hours; arriving
                // at 08:01 still counts as a day attended and credits none. The credit is the
                // shift's length, not the time between punches.
                if (count > 1) {
                    ++attended;
                    if (d.firstPunch() <= d.start && d.lastPunch() >= d.end) {
                        credited += WholeHours(d.start, d.end);
                        if (d.night())
                            ++nights;
                    }
                }
                // A single punch cannot cover both the start and the end, so it falls under late
                // or early.
                if (count == 0)
                    m[k] = HoursDayMark::Absent;
                else if (d.firstPunch() > d.start || !d.lastPunch().isValid() || d.lastPunch() < d.end)
                    m[k] = HoursDayMark::LateOrEarly;
                // Comes after the late-or-early test and overrides its mark; the attendance and
                // hours counted above remain.
                if (count > 2)
                    m[k] = HoursDayMark::Irregular;
            }
            listed = listed || m[k] != HoursDayMark::None;
            if (listed && d.processed)
                m[k] = HoursDayMark::Processed;
        }
        // A count of 0 becomes an empty figure, which InsertLines stores as NULL for the hours and
        // nights.
        const auto orEmpty = [](int v) { return v == 0 ? std::optional<double>() : std::optional<double>(v); };
        l.figures[kHoursAttendDays] = orEmpty(attended);
        l.figures[kHoursActual] = orEmpty(credited);
        l.figures[kHoursNights] = orEmpty(nights);
        // 180 actual hours against 170 legal ones give 10 hours of overtime.
        if (l.figures[kHoursActual] && l.figure(kHoursActual) > l.figure(kHoursLegal))
            l.figures[kHoursOvertime] = l.figure(kHoursActual) - l.figure(kHoursLegal);
        // Night shifts earn no lunch allowance: 22 attended days with 5 nights give 17.
        if (l.figures[kHoursAttendDays])
            l.figures[kHoursLunchDays] = l.figure(kHoursAttendDays) - l.figure(kHoursNights);
        // Starts at the attended days, so the work days are never copied to an item. A mapped code
        // that the sheet has no item for is skipped.
        for (int f = kHoursAttendDays; f < kHoursFigureCount; ++f) {
            const auto map = mapping.find(HoursFigureTitles()[f]);
            if (map == mapping.end())
                continue;
            const int item = sheet.itemIndex(map->second);
            if (item >= 0)
                l.items[sheet.items[static_cast<size_t>(item)].code] = l.figure(f);
        }
        marks.push_back(std::move(m));
    }
    return marks;
}

// Converts a quantity to days, taking 8 hours as one day and rounding to one decimal: 240 minutes
// give 0.5, and 2 hours give 0.25, rounded to 0.3. Any other unit is taken as days already and
// returned unrounded.
double HoursDayEquivalent(double quantity, const QString& unit)
{
    if (unit == QStringLiteral("分钟"))
        return RoundHalfAway(quantity / 480.0, 1);
    if (unit == QStringLiteral("小时"))
        return RoundHalfAway(quantity / 8.0, 1);
    if (unit == QStringLiteral("半天"))
        return RoundHalfAway(quantity * 0.5, 1);
    return quantity;
}

// Starts from the work days each time, so repeated calls do not deduct twice. With 22 work days, 4
// hours of one deducting item and 1 day of another, the result is 20.5. It replaces whatever
// attendance MatchHours had put there.
void RecalculateHoursAttendance(const HoursSheet& sheet, HoursLine& line)
{
    double days = line.figure(kHoursWorkDays);
    for (const SheetItem& i : sheet.items) {
        if (!i.deducts)
            continue;
        const auto q = line.items.find(i.code);
        if (q != line.items.end())
            days -= HoursDayEquivalent(q->second, i.unit);
    }
    line.figures[kHoursAttendDays] = RoundHalfAway(days, 4);
}

// Records one day's item by hand, replacing the day's earlier entry, and marks the day processed.
// The day's entry is stored at once, but the changed item cells and attendance of the line stay in
// memory until the sheet itself is saved.
void SaveHoursDayEntry(Database& db, HoursSheet& sheet, const ClerkUser& clerk, int line, int day, const QString& code,
                       double quantity, const QString& remark, const QDate& today)
{
    // Before ReadHoursPunches the lines have no days, so any day index fails here and the message
    // asks for the punches to be read.
    if (line < 0 || line >= static_cast<int>(sheet.lines.size()) || day < 0 ||
        day >= static_cast<int>(sheet.lines[static_cast<size_t>(line)].days.size()))
        throw AppError(QStringLiteral("请先读取考勤机数据"));
    const int item = sheet.itemIndex(code);
    if (item < 0)
        throw AppError(QStringLiteral("请确定考情项目"));
    // Written as a negated comparison so that a NaN is refused as well.
    if (!(quantity > 0))
        throw AppError(QStringLiteral("考勤数量必须大于0"));
    HoursLine& l = sheet.lines[static_cast<size_t>(line)];
    HoursDay& d = l.days[static_cast<size_t>(day)];
    const SheetItem& chosen = sheet.items[static_cast<size_t>(item)];

    std::vector<std::pair<QString, double>> old;
    Transaction tx(db);
    // Taken before RequireDaysOpen, so the answer about the closed day is obtained under the lock.
    LockClosedDays(db);
    RequireHoursSheetWritable(db, sheet, clerk, today);
    RequireDaysOpen(db, {{l.staffNo, d.date}});
    // The employee's row is there for every entry, the day's row not before the first: two first entries
    // of one day meet here, and the later one then reads the other's day instead of inserting a second.
    db.scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?") + db.forUpdate(), {l.staffNo});
    const auto row = db.row(QStringLiteral("SELECT ID FROM 考勤机数据匹配信息 WHERE 工号 = ? AND 考勤日期 = ?") + db.forUpdate(),
                            {l.staffNo, d.date});
    qint64 resultId = 0;
    if (row) {
        resultId = row->integer(u"ID");
        // The entry replaces the day's attendance items; a slip issued, an offset or public leave (kept with
        // their own rows) and a night mark stay.
        std::vector<std::pair<qint64, HoursDayItem>> stored;
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 考勤项目代号, 数量, 单位, 情况说明 FROM 考勤机数据匹配信息详细 "
                                                      "WHERE 匹配ID = ? ORDER BY ID"),
                                       {resultId})) {
            const QString code = r.text(u"考勤项目代号");
            if (code != kItemNormal && IsFixedDayItem(code))
                continue;
            stored.push_back({r.integer(u"ID"), {code, r.number(u"数量"), r.text(u"单位"), r.text(u"情况说明")}});
        }
        // Another workstation's entry of the day since it was read is never overwritten unseen.
        if (stored.size() != d.shownItems.size() ||
            !std::equal(stored.begin(), stored.end(), d.shownItems.begin(),
                        [](const auto& s, const HoursDayItem& shown) { return s.second == shown; }))
            throw AppError(kHoursDayChangedMessage);
        // Deletes by the item's own id, not by day, which leaves the rows skipped above in place.
        SqlStatement drop(db, QStringLiteral("DELETE FROM 考勤机数据匹配信息详细 WHERE ID = ?"));
        for (const auto& [id, was] : stored) {
            old.emplace_back(was.code, was.quantity);
            drop.exec({id});
        }
        // COALESCE keeps the membership already stored when this line has none to give.
        db.exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 已处理 = 1, 成员ID = COALESCE(?, 成员ID) WHERE ID = ?"),
                {MemberIdValue(l.memberId), resultId});
    } else {
        // Items were shown when the day was read but its row is gone now, so this too counts as a
        // change made elsewhere.
        if (!d.shownItems.empty())
            throw AppError(kHoursDayChangedMessage);
        resultId = db.insert(QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤年月, 已处理, 成员ID) VALUES (?, ?, ?, 1, ?)"),
                             {l.staffNo, d.date, d.date.toString(QStringLiteral("yyyyMM")), MemberIdValue(l.memberId)});
    }
    db.exec(QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, 情况说明) "
                           "VALUES (?, ?, ?, ?, 0, ?)"),
            {resultId, chosen.code, quantity, chosen.unit, remark});
    tx.commit();

    // The line's item columns trade the day's earlier entry for this one.
    for (const auto& [oldCode, oldQuantity] : old) {
        const int oi = sheet.itemIndex(oldCode);
        if (oi < 0)
            continue;
        double& cell = l.items[sheet.items[static_cast<size_t>(oi)].code];
        // The earlier quantity is taken off and the new one added below, with the cell kept from
        // going under 0: a cell of 3 with an old entry of 1 and a new one of 0.5 becomes 2, then
        // 2.5. A cell at 0 never contained the old entry and is left alone.
        if (cell > 0)
            cell = std::max(0.0, RoundHalfAway(cell - oldQuantity, 4));
    }
    double& cell = l.items[chosen.code];
    cell = RoundHalfAway(cell + quantity, 4);
    RecalculateHoursAttendance(sheet, l);
    d.processed = true;
    d.itemCode = chosen.code;
    d.quantity = quantity;
    d.unit = chosen.unit;
    d.remark = remark;
    // Mirrors what was just stored, so a second entry for the same day passes the comparison
    // without the punches being read again.
    d.shownItems = {{chosen.code, quantity, chosen.unit, remark}};
}

// Voided slips are ignored; of several valid ones, the lowest ID is taken.
std::optional<CompSlip> HoursDaySlip(Database& db, const QString& staffNo, const QDate& day)
{
    const QVariant number = db.scalar(QStringLiteral("SELECT 调休单编号 FROM 员工调休单 WHERE 工号 = ? AND 日期 = ? "
                                                     "AND 作废日期 IS NULL AND 作废 = 0 ORDER BY ID"),
                                      {staffNo, day});
    if (number.isNull())
        return std::nullopt;
    return SlipByNumber(db, number.toString());
}

// The settings table splits a date into a year-month number and a day: 1 October 2024 is looked up
// as 202410 and 1.
bool IsNationalHoliday(Database& db, const QDate& day)
{
    return !db.scalar(QStringLiteral("SELECT ID FROM 年度假期设置 WHERE 年月 = ? AND 日期 = ? AND 类型 = ?"),
                      {day.year() * 100 + day.month(), day.day(), QStringLiteral("国定假日")})
                .isNull();
}

// Issues a compensatory slip for the time between a day's first and last punch. The line's figures
// and items are not touched.
IssuedSlip IssueHoursSlip(Database& db, const HoursSheet& sheet, const ClerkUser& clerk, int line, int day,
                          const QString& reason, const QString& issuer, const QDateTime& now)
{
    if (line < 0 || line >= static_cast<int>(sheet.lines.size()) || day < 0 ||
        day >= static_cast<int>(sheet.lines[static_cast<size_t>(line)].days.size()))
        throw AppError(QStringLiteral("未有考勤记录，不能生成调休单"));
    const HoursLine& l = sheet.lines[static_cast<size_t>(line)];
    const HoursDay& d = l.days[static_cast<size_t>(day)];
    if (!d.firstPunch().isValid() || !d.lastPunch().isValid())
        throw AppError(QStringLiteral("未有考勤记录，不能生成调休单"));
    Transaction tx(db);
    RequireHoursSheetWritable(db, sheet, clerk, now.date());
    // A day can have one valid slip at a time; after the old one is voided, HoursDaySlip no longer
    // finds it and a new one may be issued.
    if (HoursDaySlip(db, l.staffNo, d.date))
        throw AppError(QStringLiteral("已经生成了调休单！"));
    SlipIssue issue;
    issue.staffNo = l.staffNo;
    issue.day = d.date;
    // Part hours are dropped: punches at 08:10 and 12:00 give 3.
    issue.hours = WholeHours(d.firstPunch(), d.lastPunch());
    const QString typed = reason.trimmed();
    // The input field's prompt text, left as it was, counts as no reason, and a null is passed on.
    issue.reason = typed.isEmpty() || typed == kSlipReasonPrompt ? QVariant() : QVariant(typed);
    issue.issuer = issuer;
    issue.issuedAt = now;
    issue.start = d.firstPunch();
    issue.end = d.lastPunch();
    issue.doubled = IsNationalHoliday(db, d.date) ? 1 : 0;
    const IssuedSlip out = IssueSlip(db, issue);
    tx.commit();
    return out;
}
