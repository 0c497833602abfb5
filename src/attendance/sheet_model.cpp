/*
 * Builds an attendance sheet in memory from the database and totals each line's quantities. The
 * calendar comes first, because its period and holidays size and mark the day records; the planned
 * shifts are then laid out per day, and the stored clock results are written over them by day
 * index. Totals are summed from the stored day items and need the sheet's item list for units and
 * deduction flags, so that list must be loaded before the day results, which end by totalling all
 * lines. A separate check decides, before a change, whether the sheet may still be written and by
 * whom.
 */
#include "attendance/SheetModel.h"

#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/WorkCalendar.h"
#include "shell/CurrentUser.h"
#include "shell/Rights.h"

#include <QHash>

namespace {

// Enough markers per statement for both engines' parameter limits.
constexpr qsizetype kChunk = 500;

// Calls fn with consecutive slices of at most kChunk values: 1200 staff numbers arrive as 500, 500
// and 200. An empty list makes no call, so no statement with an empty IN list is built.
template <class Fn>
void ForChunks(const QStringList& values, Fn&& fn)
{
    for (qsizetype at = 0; at < values.size(); at += kChunk)
        fn(values.mid(at, kChunk));
}

// The values are bound in list order. Callers append the period's bounds afterwards, because the
// date markers follow the IN list in their SQL.
SqlParams ParamsOf(const QStringList& values)
{
    SqlParams p;
    p.reserve(values.size());
    for (const QString& v : values)
        p << v;
    return p;
}

// Deductions in days of a quantity in its unit.
double DaysOf(double quantity, const QString& unit)
{
    // A day is 8 hours or 480 minutes, so 240 分钟, 4 小时 and 1 半天 each give 0.5. Any other unit, an
    // empty one included, is taken as days already.
    if (unit == QStringLiteral("分钟"))
        return quantity / 480.0;
    if (unit == QStringLiteral("小时"))
        return quantity / 8.0;
    if (unit == QStringLiteral("半天"))
        return quantity * 0.5;
    return quantity;
}

struct ItemRule {
    QString unit;
    bool deducts = false;
};

// Keyed by the lower-cased code, so a lookup must lower its code too. Of two items whose codes
// differ only in case, the later one's rule stays.
QHash<QString, ItemRule> ItemRules(const AttendanceSheet& sheet)
{
    QHash<QString, ItemRule> out;
    for (const SheetItem& i : sheet.items)
        out.insert(i.code.toLower(), ItemRule{i.unit, i.deducts});
    return out;
}

// Books one summed quantity on a line's totals. The fixed codes are handled first and return, so
// they reach neither q.items nor the item rules.
void AddQuantity(LineQuantities& q, const SheetLine& line, const QString& code, double quantity,
                 const QHash<QString, ItemRule>& rules)
{
    if (code == kItemNormal || code == kItemSlip || code.compare(kItemOffset, Qt::CaseInsensitive) == 0)
        return;
    if (code.compare(kItemNightShift, Qt::CaseInsensitive) == 0) {
        q.nightShifts += quantity;
        return;
    }
    // On a line that counts hours a day of public leave adds 8 to the deduction: 2 days add 16
    // there and 2 on other lines.
    if (code.compare(kItemPublicLeave, Qt::CaseInsensitive) == 0) {
        q.deduction += line.countsHours ? quantity * 8.0 : quantity;
        return;
    }
    // An item without a rule, such as one no longer in the sheet's list, is still totalled here
    // but deducts nothing.
    q.items[code] += quantity;
    const auto rule = rules.constFind(code.toLower());
    if (rule != rules.cend() && rule->deducts)
        q.deduction += DaysOf(quantity, rule->unit);
}

} // namespace

// Built on the first call and returned by reference ever after, so callers may keep the reference.
// 正常 has an empty unit.
const std::vector<FixedDayItem>& FixedDayItems()
{
    static const std::vector<FixedDayItem> items{
        {kItemNormal, QStringLiteral("正常"), QString()},
        {kItemSlip, QStringLiteral("签发调休单"), QStringLiteral("小时")},
        {kItemOffset, QStringLiteral("调休单冲抵"), QStringLiteral("小时")},
        {kItemPublicLeave, QStringLiteral("公休假"), QStringLiteral("天")},
        {kItemNightShift, QStringLiteral("是夜班"), QStringLiteral("次数")},
    };
    return items;
}

bool IsFixedDayItem(const QString& code)
{
    for (const FixedDayItem& f : FixedDayItems())
        if (f.code.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The result is also the index into a line's days: in a period starting on the 26th, the 26th
// gives 0 and the 28th gives 2. Callers must test for -1 before they index with it.
int AttendanceSheet::dayIndexOf(const QDate& date) const
{
    if (!period.contains(date))
        return -1;
    return static_cast<int>(period.first.daysTo(date));
}

// An employee may hold several lines; his number is listed once, in the order of his first line.
// SumItems relies on this.
QStringList AttendanceSheet::staffNumbers() const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const SheetLine& l : lines)
        if (!out.contains(l.staffNo))
            out << l.staffNo;
    return out;
}

// Finds only the first line of an employee who has several.
int AttendanceSheet::lineOf(const QString& staffNo) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].staffNo == staffNo)
            return static_cast<int>(i);
    return -1;
}

// A fixed item wins over a sheet item with the same code. An empty result means either an unknown
// code or an item without a unit, such as 正常.
QString AttendanceSheet::unitOf(const QString& code) const
{
    for (const FixedDayItem& f : FixedDayItems())
        if (f.code.compare(code, Qt::CaseInsensitive) == 0)
            return f.unit;
    for (const SheetItem& i : items)
        if (i.code.compare(code, Qt::CaseInsensitive) == 0)
            return i.unit;
    return {};
}

// Needs the sheet's unit, year and month. The day records are not touched: when the period
// changes, InitMonthRecords must lay them out again, since dayIndexOf counts from the new first
// day.
void LoadSheetCalendar(Database& db, AttendanceSheet& sheet)
{
    sheet.period = UnitAttendancePeriod(db, sheet.unitId, sheet.year, sheet.month);
    sheet.holidays.clear();
    if (sheet.period.days() > 0) {
        // A period spans at most two calendar months.
        QDate m(sheet.period.first.year(), sheet.period.first.month(), 1);
        // m stands on the first of a month so that each step reaches the next whole month. For 26
        // January to 25 February it reads January and February; stepping from the 26th itself
        // would land on 26 February, past the end, and miss February's holidays.
        while (m <= sheet.period.last) {
            for (const auto& [day, kind] : LoadHolidayRows(db, m.year(), m.month())) {
                const QDate d(m.year(), m.month(), day);
                if (sheet.period.contains(d))
                    sheet.holidays[d] = kind == kPublicHoliday ? kPublicHolidayDay : kOtherHolidayDay;
            }
            m = m.addMonths(1);
        }
    }
    // Without stored hours the sheet keeps the times it had; InitMonthRecords tests that they are
    // valid before it plans a shift with them.
    if (const auto hours = LoadDayShiftHours(db)) {
        sheet.dayShiftStart = TimeOfDayOf(hours->start);
        sheet.dayShiftEnd = TimeOfDayOf(hours->end);
    }
}

// A tolerance without a row keeps the default of ShiftTolerances, and a row with another name is
// ignored. Text that is not a number reads as 0.
ShiftTolerances LoadShiftTolerances(Database& db, const QString& deptCode)
{
    ShiftTolerances t;
    for (const auto& [item, value] : LoadTolerances(db, deptCode)) {
        const double v = value.trimmed().toDouble();
        if (item == QStringLiteral("迟到"))
            t.lateMinutes = v;
        else if (item == QStringLiteral("早退"))
            t.earlyLeaveMinutes = v;
        else if (item == QStringLiteral("休息"))
            t.breakHours = v;
        else if (item == QStringLiteral("早到"))
            t.earlyArrivalMinutes = 60 * v;
        else if (item == QStringLiteral("晚退"))
            t.lateDepartureMinutes = 60 * v;
    }
    return t;
}

// Whether an item deducts or belongs to slips is a property of its category, so all items of a
// category share it. The inner join leaves out an item whose category does not exist.
void LoadSheetItems(Database& db, AttendanceSheet& sheet)
{
    sheet.items.clear();
    const auto rows = db.rows(QStringLiteral(
        "SELECT i.考勤项目编号, i.考勤项目, i.考勤方式, c.考勤类别编号, c.扣减, c.调休单 FROM 考勤项目 i "
        "JOIN 考勤类别 c ON c.考勤类别编号 = i.考勤类别 ORDER BY c.考勤类别编号, i.考勤项目编号"));
    for (const SqlRow& r : rows)
        sheet.items.push_back(SheetItem{r.text(u"考勤项目编号"), r.text(u"考勤项目"), r.text(u"考勤方式"),
                                        r.text(u"考勤类别编号"), r.integer(u"扣减") != 0, r.integer(u"调休单") != 0});
}

// Replaces every day record with a blank one, so clock results loaded earlier are lost and
// LoadDayResults has to follow. Lines with fixed hours take the day shift; the others take their
// shifts from the schedule table.
void InitMonthRecords(Database& db, AttendanceSheet& sheet)
{
    const int n = sheet.dayCount();
    QHash<QString, std::vector<int>> scheduledLines;
    for (size_t li = 0; li < sheet.lines.size(); ++li) {
        SheetLine& line = sheet.lines[li];
        line.days.assign(static_cast<size_t>(n), DayRecord{});
        for (int j = 0; j < n; ++j) {
            DayRecord& d = line.days[static_cast<size_t>(j)];
            d.date = sheet.dayDate(j);
            const auto h = sheet.holidays.find(d.date);
            d.holidayKind = h == sheet.holidays.end() ? kWorkingDay : h->second;
            // With fixed hours, only a working day gets a shift: both kinds of holiday stay
            // without one, as does every day while the day shift's times are unknown.
            if (!line.fixedHours || d.holidayKind != kWorkingDay || !sheet.dayShiftStart.isValid() ||
                !sheet.dayShiftEnd.isValid())
                continue;
            d.hasShift = true;
            d.scheduledStart = QDateTime(d.date, sheet.dayShiftStart);
            d.scheduledEnd = QDateTime(d.date, sheet.dayShiftEnd);
        }
        // Grouped by employee, so he is queried once and each schedule row fills all his lines.
        if (!line.fixedHours)
            scheduledLines[line.staffNo].push_back(static_cast<int>(li));
    }
    if (scheduledLines.isEmpty() || n == 0)
        return;
    // The schedule keeps its days as text, so the bounds are written in the same form for the
    // comparison in SQL.
    const QString first = ScheduleDayText(sheet.period.first);
    const QString last = ScheduleDayText(sheet.period.last);
    ForChunks(QStringList(scheduledLines.keyBegin(), scheduledLines.keyEnd()), [&](const QStringList& part) {
        SqlParams p = ParamsOf(part);
        p << first << last;
        db.forEach(QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间 FROM 员工工作时间表 WHERE 工号 IN (") +
                       BoundList(part.size()) + QStringLiteral(") AND 休假 = 0 AND 日期 >= ? AND 日期 <= ?"),
                   p, [&](const SqlRow& r) {
                       const int j = sheet.dayIndexOf(ScheduleDayOf(r.text(u"日期")));
                       if (j < 0)
                           return;
                       const auto start = ParseScheduleTime(r.text(u"上班时间"));
                       const auto end = ParseScheduleTime(r.text(u"下班时间"));
                       for (int li : scheduledLines.value(r.text(u"工号"))) {
                           DayRecord& d = sheet.lines[static_cast<size_t>(li)].days[static_cast<size_t>(j)];
                           // A time that cannot be parsed leaves an invalid QDateTime, and without
                           // a start there is no shift.
                           d.scheduledStart = start.value_or(QDateTime());
                           d.scheduledEnd = end.value_or(QDateTime());
                           // Unlike fixed hours, a schedule can plan work on an other holiday. On
                           // a public holiday the planned times stay in the record, but the day
                           // has no shift.
                           d.hasShift = start.has_value() && d.holidayKind != kPublicHolidayDay;
                           // A shift ending on a later date is a night shift: 22:00 to 06:00 is
                           // one, 00:00 to 08:00 is not. A stored clock result later replaces this
                           // flag.
                           d.nightShift = start && end && start->date() < end->date();
                       }
                   });
    });
}

// Indexes the day records directly, so InitMonthRecords must have sized them for the current
// period. Days without a stored result keep their planned values.
void LoadDayResults(Database& db, AttendanceSheet& sheet)
{
    QHash<QString, std::vector<int>> linesOf;
    for (size_t li = 0; li < sheet.lines.size(); ++li)
        linesOf[sheet.lines[li].staffNo].push_back(static_cast<int>(li));
    if (!linesOf.isEmpty() && sheet.dayCount() > 0) {
        ForChunks(QStringList(linesOf.keyBegin(), linesOf.keyEnd()), [&](const QStringList& part) {
            SqlParams p = ParamsOf(part);
            p << db.bindable(sheet.period.first) << db.bindable(sheet.period.last);
            db.forEach(QStringLiteral("SELECT ID, 工号, 考勤日期, 考勤情况, 匹配情况, 实际上班, 实际下班, 已处理, 夜班, "
                                      "加班类型, 加班时数, 考勤次数 FROM 考勤机数据匹配信息 WHERE 工号 IN (") +
                           BoundList(part.size()) + QStringLiteral(") AND 考勤日期 >= ? AND 考勤日期 <= ?"),
                       p, [&](const SqlRow& r) {
                           const int j = sheet.dayIndexOf(r.date(u"考勤日期"));
                           if (j < 0)
                               return;
                           for (int li : linesOf.value(r.text(u"工号"))) {
                               DayRecord& d = sheet.lines[static_cast<size_t>(li)].days[static_cast<size_t>(j)];
                               d.resultId = r.integer(u"ID");
                               d.status = static_cast<int>(r.integer(u"考勤情况"));
                               d.processed = r.integer(u"已处理") != 0;
                               d.actualStart = r.dateTime(u"实际上班");
                               d.actualEnd = r.dateTime(u"实际下班");
                               d.nightShift = r.integer(u"夜班") != 0;
                               d.overtimeKind = r.text(u"加班类型");
                               d.matchText = r.text(u"匹配情况");
                               d.punchCount = static_cast<int>(r.integer(u"考勤次数"));
                               d.overtimeHours = r.number(u"加班时数");
                           }
                       });
        });
    }
    // Outside the test above, so a period without days also resets the totals and reports each
    // line.
    RecomputeAllLines(db, sheet);
}

namespace {

// Sums of the day items of the period per staff number and code.
void SumItems(Database& db, const AttendanceSheet& sheet, const QStringList& staffNos,
              const std::function<void(const QString& staffNo, const QString& code, double quantity)>& fn)
{
    // The staff numbers must be distinct: one repeated in two slices would have its sums reported
    // twice, and the totals would double.
    if (staffNos.isEmpty() || sheet.dayCount() == 0)
        return;
    ForChunks(staffNos, [&](const QStringList& part) {
        SqlParams p = ParamsOf(part);
        p << db.bindable(sheet.period.first) << db.bindable(sheet.period.last);
        db.forEach(QStringLiteral("SELECT m.工号, d.考勤项目代号, SUM(d.数量) AS 数量 FROM 考勤机数据匹配信息详细 d "
                                  "JOIN 考勤机数据匹配信息 m ON m.ID = d.匹配ID WHERE m.工号 IN (") +
                       BoundList(part.size()) +
                       QStringLiteral(") AND m.考勤日期 >= ? AND m.考勤日期 <= ? GROUP BY m.工号, d.考勤项目代号"),
                   p, [&](const SqlRow& r) { fn(r.text(u"工号"), r.text(u"考勤项目代号"), r.number(u"数量")); });
    });
}

} // namespace

// Sums what the database holds, so changed day items must be stored before the call. It refreshes
// this line alone; an employee with several lines needs a call for each.
void RecomputeLine(Database& db, AttendanceSheet& sheet, int line)
{
    if (line < 0 || line >= static_cast<int>(sheet.lines.size()))
        return;
    SheetLine& l = sheet.lines[static_cast<size_t>(line)];
    const auto rules = ItemRules(sheet);
    LineQuantities q;
    SumItems(db, sheet, QStringList{l.staffNo},
             [&](const QString&, const QString& code, double quantity) { AddQuantity(q, l, code, quantity, rules); });
    // Stored before the callback runs, so that a listener reading the line sees the new totals.
    l.quantities = q;
    if (sheet.lineChanged)
        sheet.lineChanged(line);
}

// Reads the sums of all staff together and shares them out from memory, instead of one query per
// line as repeated calls of RecomputeLine would need.
void RecomputeAllLines(Database& db, AttendanceSheet& sheet)
{
    const auto rules = ItemRules(sheet);
    QHash<QString, std::vector<std::pair<QString, double>>> sums;
    SumItems(db, sheet, sheet.staffNumbers(), [&](const QString& staffNo, const QString& code, double quantity) {
        sums[staffNo].emplace_back(code, quantity);
    });
    for (size_t li = 0; li < sheet.lines.size(); ++li) {
        SheetLine& l = sheet.lines[li];
        LineQuantities q;
        // An employee without day items yields an empty list, which resets his line to blank
        // quantities.
        for (const auto& [code, quantity] : sums.value(l.staffNo))
            AddQuantity(q, l, code, quantity, rules);
        l.quantities = q;
        if (sheet.lineChanged)
            sheet.lineChanged(static_cast<int>(li));
    }
}

// Returns quietly when the sheet may be changed and throws otherwise. The state in memory is
// tested first, then the stored one.
void RequireSheetWritable(Database& db, const AttendanceSheet& sheet)
{
    if (!sheet.editable())
        throw AppError(QStringLiteral("考勤表已经提交，不能再修改！"));
    // The copy in memory may be old: another user can have submitted or deleted the sheet since it
    // was loaded, so its row is read again. A sheet without a number has no row to check.
    if (!sheet.sheetNumber.isEmpty()) {
        const auto r = db.row(QStringLiteral("SELECT 提交日期 FROM 考勤表 WHERE 考勤表编号 = ?") + db.forUpdate(),
                              {sheet.sheetNumber});
        if (!r)
            throw AppError(QStringLiteral("考勤表已经被删除，不能再修改！"));
        if (!r->isNull(u"提交日期"))
            throw AppError(QStringLiteral("考勤表已经提交，不能再修改！"));
    }
    // A super user or a post with the HR right passes for any unit. Others must keep this sheet's
    // unit on the server's date, whatever the clock of their own machine says.
    if (IsSuperUser() || CurrentPostHasRight(db, kRightHr))
        return;
    for (const AttendanceUnitRow& u : UnitsKeptByPost(db, CurrentDeptCode(), CurrentPostCode(), GetServerDate().date()))
        if (u.id == sheet.unitId)
            return;
    throw AppError(QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
}
