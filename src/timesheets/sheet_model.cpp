#include "timesheets/SheetModel.h"

#include "timesheets/DayMatcher.h"
#include "timesheets/DayResults.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TextList.h"
#include "platform/TypedText.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/WorkCalendar.h"
#include "shell/Rights.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// Staff numbers per statement: a large unit's staff in one, well within both engines' marker limits
// (SQLite 32766, PostgreSQL 65535).
constexpr qsizetype kChunk = 5000;

template <class Fn>
void ForChunks(const QStringList& values, Fn&& fn)
{
    for (qsizetype at = 0; at < values.size(); at += kChunk)
        fn(values.mid(at, kChunk));
}

SqlParams ParamsOf(const QStringList& values)
{
    SqlParams p;
    p.reserve(values.size());
    for (const QString& v : values)
        p << v;
    return p;
}

// What a day item's code adds to. Item codes are taken as the sheet's columns spell them; a code without a
// column counts for nothing.
struct CodeTarget {
    enum Kind { Nothing, NightShifts, PublicLeave, Column } kind = Nothing;
    QString column;
};

CodeTarget TargetOf(QStringView code, const QHash<QString, QString>& columns)
{
    if (code.isEmpty() || code == kItemNormal || code == kItemSlip || code.compare(kItemOffset, Qt::CaseInsensitive) == 0)
        return {};
    if (code.compare(kItemNightShift, Qt::CaseInsensitive) == 0)
        return {CodeTarget::NightShifts, {}};
    if (code.compare(kItemPublicLeave, Qt::CaseInsensitive) == 0)
        return {CodeTarget::PublicLeave, {}};
    const auto column = columns.constFind(code.toString().toLower());
    return column == columns.cend() ? CodeTarget{} : CodeTarget{CodeTarget::Column, *column};
}

// Adds one total of a code to the line's quantities; the deduction is recalculated afterwards.
void AddQuantity(LineQuantities& q, const CodeTarget& target, double quantity)
{
    switch (target.kind) {
    case CodeTarget::Nothing:
        return;
    case CodeTarget::NightShifts:
        q.nightShifts += quantity;
        q.hasNightItems = true;
        return;
    case CodeTarget::PublicLeave:
        q.publicLeave += quantity;
        return;
    case CodeTarget::Column:
        q.items[target.column] += quantity;
        return;
    }
}

} // namespace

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

int AttendanceSheet::dayIndexOf(const QDate& date) const
{
    if (!period.contains(date))
        return -1;
    return static_cast<int>(period.first.daysTo(date));
}

QStringList AttendanceSheet::staffNumbers() const
{
    QStringList out;
    QSet<QString> seen;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const SheetLine& l : lines)
        if (!seen.contains(l.staffNo)) {
            seen.insert(l.staffNo);
            out << l.staffNo;
        }
    return out;
}

int AttendanceSheet::lineOf(const QString& staffNo) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].staffNo == staffNo)
            return static_cast<int>(i);
    return -1;
}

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

void LoadSheetCalendar(Database& db, AttendanceSheet& sheet)
{
    sheet.period = UnitAttendancePeriod(db, sheet.unitId, sheet.year, sheet.month);
    sheet.holidays.clear();
    if (sheet.period.days() > 0) {
        // A period spans at most two calendar months.
        QDate m(sheet.period.first.year(), sheet.period.first.month(), 1);
        while (m <= sheet.period.last) {
            for (const auto& [day, kind] : LoadHolidayRows(db, m.year(), m.month())) {
                const QDate d(m.year(), m.month(), day);
                if (sheet.period.contains(d))
                    sheet.holidays[d] = kind == kPublicHoliday ? kPublicHolidayDay : kOtherHolidayDay;
            }
            m = m.addMonths(1);
        }
    }
    if (const auto hours = LoadDayShiftHours(db)) {
        sheet.dayShiftStart = TimeOfDayOf(hours->start);
        sheet.dayShiftEnd = TimeOfDayOf(hours->end);
    }
}

QDate PunchesReadTo(const AttendancePeriod& period, const QDate& latestShiftEnd)
{
    const QDate least = period.last.addDays(1);
    if (!latestShiftEnd.isValid() || latestShiftEnd <= least)
        return least;
    return std::min(latestShiftEnd, period.last.addDays(7));
}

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

void LoadSheetItems(Database& db, AttendanceSheet& sheet)
{
    sheet.items.clear();
    const auto rows = db.rows(QStringLiteral(
        "SELECT i.考勤项目编号, i.考勤项目, i.考勤方式, c.考勤类别编号, c.类别, c.扣减, c.调休单 FROM 考勤项目 i "
        "JOIN 考勤类别 c ON c.考勤类别编号 = i.考勤类别 ORDER BY c.考勤类别编号, i.考勤项目编号"));
    for (const SqlRow& r : rows)
        sheet.items.push_back(SheetItem{r.text(u"考勤项目编号"), r.text(u"考勤项目"), r.text(u"考勤方式"),
                                        r.text(u"考勤类别编号"), r.integer(u"扣减") != 0, r.integer(u"调休单") != 0,
                                        r.text(u"类别")});
}

namespace {

// Minutes since the start of the Julian calendar of a long-form schedule time 'YYYYMMDD HH:MM'; -1 for
// anything else. Plain arithmetic: a month's schedule of thousands of staff is read per sheet.
qint64 ScheduleMinutes(QStringView text)
{
    if (text.size() != 14 || text[8] != u' ' || text[11] != u':')
        return -1;
    int v[5] = {};
    const int from[5] = {0, 4, 6, 9, 12};
    const int len[5] = {4, 2, 2, 2, 2};
    for (int f = 0; f < 5; ++f)
        for (int i = 0; i < len[f]; ++i) {
            const QChar c = text[from[f] + i];
            if (c < u'0' || c > u'9')
                return -1;
            v[f] = v[f] * 10 + (c.unicode() - u'0');
        }
    const QDate d(v[0], v[1], v[2]);
    if (!d.isValid() || v[3] > 23 || v[4] > 59)
        return -1;
    return d.toJulianDay() * 1440 + v[3] * 60 + v[4];
}

// The local date-time of a minute count; a sheet's shifts share a few hundred distinct times, so each is
// converted once.
class MomentCache {
public:
    const QDateTime& at(qint64 minutes)
    {
        auto it = cache_.find(minutes);
        if (it == cache_.end())
            it = cache_.insert(minutes, QDateTime(QDate::fromJulianDay(minutes / 1440),
                                                  QTime(static_cast<int>(minutes % 1440 / 60), static_cast<int>(minutes % 60))));
        return *it;
    }

private:
    QHash<qint64, QDateTime> cache_;
};

} // namespace

std::function<void(const SqlRowView&)> ScheduleRowsInto(PeriodSchedule& out, const AttendancePeriod& period)
{
    // The texts of the row before; their storage is reused.
    struct Texts {
        QString staffNo, day, start, end;
        std::vector<ScheduleEntry>* entries = nullptr;
    };
    auto texts = std::make_shared<Texts>();
    return [&out, period, texts](const SqlRowView& r) {
        Texts& t = *texts;
        // An employee's rows mostly come together: the list is looked up when the number changes.
        const QString no = r.text(0, t.staffNo);
        if (!t.entries || !no.isSharedWith(t.staffNo) || no.isNull() != t.staffNo.isNull()) {
            t.staffNo = no;
            t.entries = &out[t.staffNo];
            t.entries->reserve(static_cast<size_t>(period.days()));
        }
        const QDate date = ScheduleDayOf(r.textIn(1, t.day));
        t.entries->push_back(ScheduleEntry{period.contains(date) ? static_cast<int>(period.first.daysTo(date)) : -1,
                                           ScheduleMinutes(r.textIn(2, t.start)), ScheduleMinutes(r.textIn(3, t.end))});
    };
}

QString PeriodScheduleSelect(const QString& staffMatch, const AttendancePeriod& period, SqlParams& params)
{
    params << ScheduleDayText(period.first) << ScheduleDayText(period.last);
    return QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间 FROM 员工工作时间表 WHERE 工号 ") + staffMatch +
           QStringLiteral(" AND 休假 = 0 AND 日期 >= ? AND 日期 <= ?");
}

PeriodSchedule LoadPeriodSchedule(Database& db, const QStringList& staffNos, const AttendancePeriod& period)
{
    PeriodSchedule out;
    if (staffNos.isEmpty() || period.days() == 0)
        return out;
    out.reserve(staffNos.size());
    // One statement whatever the number of staff: the numbers go as one value.
    SqlParams params{TextListValue(db, staffNos)};
    const QString sql = PeriodScheduleSelect(TextListMatch(db), period, params);
    db.scan(sql, params, ScheduleRowsInto(out, period));
    return out;
}

void InitMonthRecords(Database& db, AttendanceSheet& sheet)
{
    QStringList staff;
    for (const SheetLine& line : sheet.lines)
        if (!line.fixedHours && line.scheduled)
            staff << line.staffNo;
    staff.removeDuplicates();
    InitMonthRecords(sheet, LoadPeriodSchedule(db, staff, sheet.period));
}

void InitMonthRecords(AttendanceSheet& sheet, const PeriodSchedule& schedule)
{
    InitMonthRecords(sheet, schedule, 0, sheet.lines.size());
}

void InitMonthRecords(AttendanceSheet& sheet, const PeriodSchedule& schedule, size_t firstLine, size_t endLine)
{
    const int n = sheet.dayCount();
    // The calendar of the period and the day-shift times of each working day, worked out once per day.
    std::vector<DayRecord> calendar(static_cast<size_t>(std::max(n, 0)));
    std::vector<DayRecord> dayShift(calendar.size());
    const bool dayShiftKnown = sheet.dayShiftStart.isValid() && sheet.dayShiftEnd.isValid();
    for (int j = 0; j < n; ++j) {
        DayRecord& d = calendar[static_cast<size_t>(j)];
        d.date = sheet.dayDate(j);
        const auto h = sheet.holidays.find(d.date);
        d.holidayKind = h == sheet.holidays.end() ? kWorkingDay : h->second;
        DayRecord& c = dayShift[static_cast<size_t>(j)];
        c = d;
        if (d.holidayKind != kWorkingDay || !dayShiftKnown)
            continue;
        c.hasShift = true;
        c.scheduledStart = QDateTime(d.date, sheet.dayShiftStart);
        c.scheduledEnd = QDateTime(d.date, sheet.dayShiftEnd);
    }
    MomentCache moments;
    std::vector<bool> outside(calendar.size());
    for (size_t li = firstLine; li < endLine && li < sheet.lines.size(); ++li) {
        SheetLine& line = sheet.lines[li];
        bool anyOutside = false;
        for (int j = 0; j < n; ++j) {
            outside[static_cast<size_t>(j)] = !line.personsDay(calendar[static_cast<size_t>(j)].date);
            anyOutside = anyOutside || outside[static_cast<size_t>(j)];
        }
        // Day-shift staff and lines without a schedule of their own follow the calendar.
        const bool byCalendar = line.fixedHours || !line.scheduled;
        line.days = byCalendar ? dayShift : calendar;
        if (anyOutside)
            for (int j = 0; j < n; ++j)
                if (outside[static_cast<size_t>(j)]) {
                    line.days[static_cast<size_t>(j)] = calendar[static_cast<size_t>(j)];
                    line.days[static_cast<size_t>(j)].outsideRange = true;
                }
        if (byCalendar)
            continue;
        const auto rows = schedule.constFind(line.staffNo);
        if (rows == schedule.cend())
            continue;
        for (const ScheduleEntry& e : *rows) {
            if (e.day < 0 || e.day >= n || outside[static_cast<size_t>(e.day)])
                continue;
            DayRecord& d = line.days[static_cast<size_t>(e.day)];
            d.scheduledStart = e.start < 0 ? QDateTime() : moments.at(e.start);
            d.scheduledEnd = e.end < 0 ? QDateTime() : moments.at(e.end);
            d.hasShift = e.start >= 0 && d.holidayKind != kPublicHolidayDay;
            d.nightShift = e.start >= 0 && e.end >= 0 && e.start / 1440 < e.end / 1440;
        }
    }
}

void LoadDayResults(Database& db, AttendanceSheet& sheet)
{
    QHash<QString, std::vector<int>> linesOf;
    for (size_t li = 0; li < sheet.lines.size(); ++li)
        linesOf[sheet.lines[li].staffNo].push_back(static_cast<int>(li));
    if (!linesOf.isEmpty() && sheet.dayCount() > 0) {
        ForChunks(QStringList(linesOf.keyBegin(), linesOf.keyEnd()), [&](const QStringList& part) {
            SqlParams p = ParamsOf(part);
            p << db.bindable(sheet.period.first) << db.bindable(sheet.period.last);
            // Read by position: a month of a large unit is hundreds of thousands of rows.
            static const QString select = QStringLiteral("SELECT ID, 工号, 考勤日期, 已处理, 成员ID, ") +
                                          DayResultColumnNames(DayResultColumnSet::Sheet).join(QStringLiteral(", ")) +
                                          QStringLiteral(" FROM 考勤机数据匹配信息 WHERE 工号 IN (");
            db.scan(select + BoundList(part.size()) + QStringLiteral(") AND 考勤日期 >= ? AND 考勤日期 <= ?"),
                    p, [&](const SqlRowView& r) {
                        const int j = sheet.dayIndexOf(r.date(2));
                        if (j < 0)
                            return;
                        const auto lines = linesOf.constFind(r.text(1));
                        if (lines == linesOf.cend())
                            return;
                        for (int li : *lines) {
                            SheetLine& line = sheet.lines[static_cast<size_t>(li)];
                            DayRecord& d = line.days[static_cast<size_t>(j)];
                            // Matched for another line: this one has no result for the day until it is matched here.
                            if (!ResultOfMember(r.integer(4), line.memberId)) {
                                d.resultId = 0;
                                d.processed = false;
                                continue;
                            }
                            d.resultId = r.integer(0);
                            d.processed = r.integer(3) != 0;
                            ReadDayResultColumns(d, r, 5, DayResultColumnSet::Sheet);
                            // Not stored: worked out again, as the matching did.
                            SetLateAndEarly(d, sheet.tolerances);
                        }
                    });
        });
    }
    RecomputeAllLines(db, sheet);
}

namespace {

// The membership row an automatic item was written for (Null for the clerk's own items): such an item counts
// only on that row's line.
const QString kAutoItemMember = QStringLiteral(", CASE WHEN d.情况说明 = ? THEN m.成员ID END");

const QString kDayItemsOfPeriod = QStringLiteral("SELECT m.工号, m.考勤日期, d.考勤项目代号, d.数量") + kAutoItemMember + QStringLiteral(
    " FROM 考勤机数据匹配信息详细 d "
    "JOIN 考勤机数据匹配信息 m ON m.ID = d.匹配ID WHERE m.考勤日期 >= ? AND m.考勤日期 <= ? AND m.工号 ");

// Item codes as the sheet's columns spell them, so a day item typed in another case lands in its column.
QHash<QString, QString> ColumnCodes(const AttendanceSheet& sheet)
{
    QHash<QString, QString> out;
    for (const SheetItem& i : sheet.items)
        out.insert(i.code.toLower(), i.code);
    return out;
}

// The targets of the codes read so far: a month's items use a few dozen codes at most, each worked out once.
class CodeTargets {
public:
    explicit CodeTargets(const AttendanceSheet& sheet) : columns_(ColumnCodes(sheet)) {}

    const CodeTarget& of(QStringView code)
    {
        if (last_ < seen_.size() && seen_[last_].first == code)
            return seen_[last_].second;
        for (last_ = 0; last_ < seen_.size(); ++last_)
            if (seen_[last_].first == code)
                return seen_[last_].second;
        seen_.emplace_back(code.toString(), TargetOf(code, columns_));
        return seen_.back().second;
    }

private:
    QHash<QString, QString> columns_;
    std::deque<std::pair<QString, CodeTarget>> seen_;
    size_t last_ = 0;
};

// The day items of the period per staff number, day and code; a result holds each code once, so every
// row is one day's total. One statement whatever the number of staff: the numbers go as one value.
void SumItems(Database& db, const AttendanceSheet& sheet, const QStringList& staffNos,
              const std::function<void(const QString& staffNo, const QDate& day, const CodeTarget& target, double quantity,
                                       qint64 autoMember)>& fn)
{
    if (staffNos.isEmpty() || sheet.dayCount() == 0)
        return;
    CodeTargets targets(sheet);
    // Rows repeat staff numbers: a number equal to the row before's shares it. The code's text is only
    // looked up, in storage reused from row to row.
    QString staffNo, code;
    db.scan(kDayItemsOfPeriod + TextListMatch(db),
            {kAutoProcessedRemark, db.bindable(sheet.period.first), db.bindable(sheet.period.last), TextListValue(db, staffNos)},
            [&](const SqlRowView& r) {
                staffNo = r.text(0, staffNo);
                fn(staffNo, r.date(1), targets.of(r.textIn(2, code)), r.number(3), r.isNull(4) ? 0 : r.integer(4));
            });
}

} // namespace

double ItemDeduction(double total, const QString& unit, bool hoursLine)
{
    if (hoursLine)
        return RoundHalfAway(ItemHours(total, unit), 1);
    if (unit == QStringLiteral("分钟"))
        return RoundHalfAway(total / 480.0, 1);
    if (unit == QStringLiteral("小时"))
        return RoundHalfAway(total / 8.0, 1);
    if (unit == QStringLiteral("半天"))
        return RoundHalfAway(total * 0.5, 1);
    return total;
}

void RecalculateAttendance(const AttendanceSheet& sheet, SheetLine& line)
{
    double deduction = line.countsHours ? 8.0 * line.quantities.publicLeave : line.quantities.publicLeave;
    for (const SheetItem& item : sheet.items) {
        if (!item.deducts)
            continue;
        const auto it = line.quantities.items.find(item.code);
        if (it != line.quantities.items.end())
            deduction += ItemDeduction(it->second, item.unit, line.countsHours);
    }
    line.quantities.deduction = deduction;
}

double ItemHours(double total, const QString& unit)
{
    // A day is 8 hours here, as public leave counts on an hours line.
    if (unit == QStringLiteral("分钟"))
        return total / 60.0;
    if (unit == QStringLiteral("半天"))
        return total * 4.0;
    if (unit == QStringLiteral("天数"))
        return total * 8.0;
    return total;
}

QString AttendanceRangeFault(const AttendanceSheet& sheet)
{
    constexpr double kSlack = 1e-6;
    for (const SheetLine& l : sheet.lines) {
        const double a = l.attendance();
        if (a >= -kSlack && a <= l.baseAttendance + kSlack)
            continue;
        return QStringLiteral("%1 %2 的%3 %4 不在 0 至 %5 之间，请检查其考勤项目的数量和单位！")
            .arg(l.staffNo, l.name, l.countsHours ? QStringLiteral("出勤小时") : QStringLiteral("出勤天数"),
                 QString::number(RoundHalfAway(a, 2)), QString::number(l.baseAttendance));
    }
    return {};
}

namespace {

// The index of the line holding the employee's day among his lines, -1 when none does.
int LineIndexOfDay(const AttendanceSheet& sheet, const std::vector<const SheetLine*>& lines, const QDate& day)
{
    const SheetLine* l = LineHoldingDay(lines, day);
    return l ? static_cast<int>(l - sheet.lines.data()) : -1;
}

QHash<QString, std::vector<const SheetLine*>> LinesByStaff(const AttendanceSheet& sheet)
{
    QHash<QString, std::vector<const SheetLine*>> out;
    for (const SheetLine& l : sheet.lines)
        out[l.staffNo].push_back(&l);
    return out;
}

} // namespace

int LineOfDay(const AttendanceSheet& sheet, const QString& staffNo, const QDate& day)
{
    return LineIndexOfDay(sheet, LinesByStaff(sheet).value(staffNo), day);
}

namespace {

void Finish(AttendanceSheet& sheet, int line, LineQuantities q)
{
    SheetLine& l = sheet.lines[static_cast<size_t>(line)];
    l.quantities = std::move(q);
    RecalculateAttendance(sheet, l);
    if (sheet.lineChanged)
        sheet.lineChanged(line);
}

} // namespace

void RecomputeLine(Database& db, AttendanceSheet& sheet, int line)
{
    if (line < 0 || line >= static_cast<int>(sheet.lines.size()))
        return;
    const QString staffNo = sheet.lines[static_cast<size_t>(line)].staffNo;
    const std::vector<const SheetLine*> candidates = LinesByStaff(sheet).value(staffNo);
    LineQuantities q;
    const qint64 member = sheet.lines[static_cast<size_t>(line)].memberId;
    SumItems(db, sheet, QStringList{staffNo},
             [&](const QString&, const QDate& day, const CodeTarget& target, double quantity, qint64 autoMember) {
                 if (LineIndexOfDay(sheet, candidates, day) == line && ResultOfMember(autoMember, member))
                     AddQuantity(q, target, quantity);
             });
    Finish(sheet, line, std::move(q));
}

namespace {

// Whether every day of the period goes to the line: the employee's only line, holding each day.
bool HoldsWholePeriod(const AttendanceSheet& sheet, const std::vector<const SheetLine*>& lines)
{
    if (lines.size() != 1)
        return false;
    const SheetLine& l = *lines.front();
    for (int j = 0; j < sheet.dayCount(); ++j)
        if (!l.memberOn(sheet.dayDate(j)))
            return false;
    return true;
}

// Codes that add to nothing (TargetOf), left on the server: most settled days hold only 00.
const QStringList kCodesOfNothing{QString(""), kItemNormal, kItemSlip, QStringLiteral("DD"), QStringLiteral("Dd"),
                                  QStringLiteral("dD"), QStringLiteral("dd")};

// " FROM ... AND m.工号 ": the day items of the period that add to something, the staff's condition to follow.
QString DayItemsOfPeriod(const Database& db, const AttendancePeriod& period, SqlParams& params)
{
    params << db.bindable(period.first) << db.bindable(period.last);
    for (const QString& code : kCodesOfNothing)
        params << code;
    return QStringLiteral(" FROM 考勤机数据匹配信息详细 d JOIN 考勤机数据匹配信息 m ON m.ID = d.匹配ID WHERE m.考勤日期 >= ? "
                          "AND m.考勤日期 <= ? AND d.考勤项目代号 NOT IN (") +
           BoundList(kCodesOfNothing.size()) + QStringLiteral(") AND m.工号 ");
}

} // namespace

QString ItemSumsSelect(const Database& db, const AttendancePeriod& period, SqlParams& params,
                       const std::function<QString(SqlParams&)>& staffMatch)
{
    params << kAutoProcessedRemark;
    QString sql = QStringLiteral("SELECT m.工号, CAST(NULL AS DATE), d.考勤项目代号, SUM(d.数量)") + kAutoItemMember +
                  DayItemsOfPeriod(db, period, params);
    return sql + staffMatch(params) + QStringLiteral(" GROUP BY 1, 3, 5");
}

LineItemSums::LineItemSums(const AttendanceSheet& sheet) : sheet_(sheet), byStaff_(LinesByStaff(sheet)), sums_(sheet.lines.size())
{
    linesOf_.reserve(byStaff_.size());
    for (auto it = byStaff_.cbegin(); it != byStaff_.cend(); ++it) {
        const bool whole = HoldsWholePeriod(sheet, it.value());
        (whole ? whole_ : split_) << it.key();
        linesOf_.insert(it.key(), Staff{&it.value(), whole});
    }
}

struct LineItemSums::Targets {
    explicit Targets(const AttendanceSheet& sheet) : of(sheet) {}
    CodeTargets of;
};

LineItemSums::~LineItemSums() = default;

void LineItemSums::add(const SqlRowView& r)
{
    const QStringView staffNo = r.textIn(0, staffNo_);
    if (!lines_ || staffNo != lastStaff_) {
        const auto it = linesOf_.constFind(staffNo);
        lines_ = it == linesOf_.cend() ? nullptr : &it.value();
        if (!lines_)
            return;
        lastStaff_ = it.key();
    }
    const QDate day = r.isNull(1) ? QDate() : r.date(1);
    // A sum (no day) counts for an employee whose one line holds the whole period; the others' days are
    // placed line by line.
    if (day.isValid() == lines_->whole)
        return;
    if (!targets_)
        targets_ = std::make_unique<Targets>(sheet_);
    const int li = day.isValid() ? LineIndexOfDay(sheet_, *lines_->lines, day)
                                 : static_cast<int>(lines_->lines->front() - sheet_.lines.data());
    if (li >= 0 && ResultOfMember(r.isNull(4) ? 0 : r.integer(4), sheet_.lines[static_cast<size_t>(li)].memberId))
        AddQuantity(sums_[static_cast<size_t>(li)], targets_->of.of(r.textIn(2, code_)), r.number(3));
}

void LineItemSums::readDays(Database& db)
{
    if (split_.isEmpty() || sheet_.dayCount() == 0)
        return;
    SqlParams params{kAutoProcessedRemark};
    QString sql = QStringLiteral("SELECT m.工号, m.考勤日期, d.考勤项目代号, d.数量") + kAutoItemMember +
                  DayItemsOfPeriod(db, sheet_.period, params);
    sql += TextListIn(db, split_, params);
    db.scanWhole(sql, params, [&](const SqlRowView& r) { add(r); });
}

void LineItemSums::finish(AttendanceSheet& sheet)
{
    for (size_t li = 0; li < sheet.lines.size(); ++li)
        Finish(sheet, static_cast<int>(li), std::move(sums_[li]));
}

void RecomputeAllLines(Database& db, AttendanceSheet& sheet, bool itemsStored)
{
    if (!itemsStored || sheet.lines.empty() || sheet.dayCount() == 0) {
        for (size_t li = 0; li < sheet.lines.size(); ++li)
            Finish(sheet, static_cast<int>(li), LineQuantities{});
        return;
    }
    LineItemSums sums(sheet);
    // The sums of the employees whose days all go to one line, and one row per day and code for the
    // others (a move or a second post in the period): one statement whatever the number of staff. A row
    // per employee and code, a few per employee: they come in one exchange, summed by the server in
    // parallel where it can.
    SqlParams params;
    QString sql = ItemSumsSelect(db, sheet.period, params, [&](SqlParams& p) {
        p << TextListValue(db, sums.whole());
        return TextListMatch(db);
    });
    if (!sums.split().isEmpty()) {
        // (one after the other: each appends its values)
        params << kAutoProcessedRemark;
        sql += QStringLiteral(" UNION ALL SELECT m.工号, m.考勤日期, d.考勤项目代号, d.数量") + kAutoItemMember +
               DayItemsOfPeriod(db, sheet.period, params);
        sql += TextListIn(db, sums.split(), params);
    }
    db.scanWhole(sql, params, [&](const SqlRowView& r) { sums.add(r); });
    sums.finish(sheet);
}

void AssignLineDays(Database& db, AttendanceSheet& sheet)
{
    std::vector<LineDaysHeld*> lines;
    for (SheetLine& l : sheet.lines)
        lines.push_back(&l);
    AssignLinesDays(db, lines, sheet.unitId, sheet.period, sheet.sheetNumber);
}

void AssignLinesDays(Database& db, const std::vector<LineDaysHeld*>& lines, qint64 unitId, const AttendancePeriod& period,
                     const QString& sheetNumber)
{
    QStringList staff;
    for (const LineDaysHeld* l : lines)
        staff << l->staffNo;
    staff.removeDuplicates();
    const DayOwnership owners = LoadDayOwnership(db, staff, period.first, period.last);
    // A day an approved sheet already counts stays there.
    ApprovedSheetDays approved = ReadApprovedSheetDays(db, period.first, period.last, sheetNumber, [&](QVariantList& p) {
        p << TextListValue(db, staff);
        return TextListMatch(db);
    });
    approved.placeStoredLines(owners);
    std::vector<QDate> days;
    for (QDate d = period.first; d.isValid() && d <= period.last; d = d.addDays(1))
        days.push_back(d);
    for (LineDaysHeld* l : lines)
        l->assignDays(owners, approved, unitId, days);
}

void AssignLineDays(AttendanceSheet& sheet, const DayOwnership& owners, const ApprovedSheetDays& approved)
{
    std::vector<QDate> days;
    for (int j = 0; j < sheet.dayCount(); ++j)
        days.push_back(sheet.dayDate(j));
    for (SheetLine& l : sheet.lines)
        l.assignDays(owners, approved, sheet.unitId, days);
}

void LineDaysHeld::assignDays(const DayOwnership& owners, const ApprovedSheetDays& approved, qint64 unitId,
                              const std::vector<QDate>& days)
{
    approvedElsewhere = DaySet{};
    if (!approved.empty())
        for (const QDate& d : days)
            if (approved.takes(staffNo, d, postCode, mainPost))
                approvedElsewhere.insert(d);
    ownedDays = owners.daysHeld(memberId, unitId, staffNo, postCode, days);
    countedDays = LineDays(owners, approved, memberId, unitId, staffNo, postCode, days);
    const Employment e = owners.employment(staffNo);
    if (e.hired.isValid() && (!memberFrom.isValid() || memberFrom < e.hired))
        memberFrom = e.hired;
    if (e.left.isValid() && (!memberTo.isValid() || memberTo > e.left))
        memberTo = e.left;
}

void RequireDaysWritable(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today)
{
    // The sheet's own days and their neighbours (a night's punches count to the day before), wider than
    // any RequireDaysOpen after it in the transaction: a submission of another month does not hold up its
    // matching.
    const bool bounded = sheet.period.first.isValid() && sheet.period.last.isValid();
    LockClosedDays(db, bounded ? sheet.period.first.addDays(-1) : QDate(), bounded ? sheet.period.last.addDays(1) : QDate());
    RequireSheetWritable(db, sheet, clerk, today);
}

void RequireSheetWritable(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk, const QDate& today)
{
    if (!sheet.editable())
        throw AppError(QStringLiteral("考勤表已经提交，不能再修改！"));
    if (!sheet.sheetNumber.isEmpty()) {
        const auto r = db.row(QStringLiteral("SELECT 提交日期 FROM 考勤表 WHERE 考勤表编号 = ?") + db.forUpdate(),
                              {sheet.sheetNumber});
        if (!r)
            throw AppError(QStringLiteral("考勤表已经被删除，不能再修改！"));
        if (!r->isNull(u"提交日期"))
            throw AppError(QStringLiteral("考勤表已经提交，不能再修改！"));
    }
    if (ClerkPostHasRight(db, kRightHr, clerk))
        return;
    for (const AttendanceUnitRow& u : UnitsKeptByPost(db, clerk.deptCode, clerk.postCode, today))
        if (u.id == sheet.unitId)
            return;
    throw AppError(QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
}
