/*
 * Gathers what a department's monthly schedule view shows: who holds a post, the times and kind of
 * each day, holiday marks and days with punches. LoadViewerMonth works in passes over one list of
 * rows: it picks and sorts the holdings, fills day-shift staff from the fixed hours and holiday
 * marks, fills the others from stored schedule rows, then adds the punch marks. The remaining
 * functions serve the detail of one day or employee: LoadViewerDayResult names its lines from the
 * list LoadViewerItems returns, DayPanelPunchDates turns that result into two dates, and
 * PunchesOnDates reads the punches of those dates.
 */
#include "scheduling/ScheduleViewer.h"

#include "attendance/AttendanceSetup.h"
#include "platform/Database.h"
#include "platform/TypedText.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/WorkCalendar.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// Joins start and end inside one DayTimes text. MonthWindowLines searches for the same constant to
// split them again, so both sides must keep using it.
const QString kLineBreak = QStringLiteral("\r\n");

QString hhmm(const QString& stored, const QString& fallback)
{
    const QTime t = TimeOfDayOf(stored.trimmed());
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : fallback;
}

// A stored schedule time as a moment: the long form, or a short 'HH:MM' taken on the row's day (an end
// not after the start then lies on the next day).
std::optional<QDateTime> momentOf(const QString& text, const QDate& day)
{
    // The long form carries its own date, so the row's day is not consulted. The move to the next
    // day is left to the caller, since one time alone cannot show that an end precedes its start.
    if (auto t = ParseScheduleTime(text.trimmed()))
        return t;
    const QTime t = TimeOfDayOf(text.trimmed());
    if (!t.isValid() || !day.isValid())
        return std::nullopt;
    return QDateTime(day, t);
}

// The day of a long-form time 'YYYYMMDD HH:MM' in ASCII digits with a real date and time; false for
// any other text (those take the general parser).
bool longFormDay(const QString& text, QDate& day)
{
    // The size is tested first, so the fixed positions read here and in the loop exist.
    if (text.size() != 14 || text[8] != u' ' || text[11] != u':')
        return false;
    // Where each two-digit pair begins: '20240131 07:30' gives 20, 24, 1, 31, 7, 30, and the first
    // two make the year 20 * 100 + 24 = 2024.
    static constexpr int kAt[6] = {0, 2, 4, 6, 9, 12};
    int v[6];
    for (int k = 0; k < 6; ++k) {
        const char16_t a = text[kAt[k]].unicode(), b = text[kAt[k] + 1].unicode();
        if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
            return false;
        v[k] = (a - u'0') * 10 + (b - u'0');
    }
    const int year = v[0] * 100 + v[1];
    // Digits alone are not enough: '20240230 08:00' or an hour of 24 is turned down here, and day
    // stays untouched.
    if (!QDate::isValid(year, v[2], v[3]) || !QTime::isValid(v[4], v[5], 0))
        return false;
    day = QDate(year, v[2], v[3]);
    return true;
}

// A holding while its rows are collected. The two setting fields remember which settings row
// supplied record.dayShift, so that a further row of the same holding can be weighed against it.
struct Holding {
    qint64 id = 0;
    ViewerMonthRecord record;
    QDate settingStart;
    bool settingOfPost = false;
};

} // namespace

ViewerDayShift LoadViewerDayShift(Database& db)
{
    ViewerDayShift h;
    // With no stored hours the defaults of ViewerDayShift stand; a stored text that is no time
    // falls back for its own end alone.
    if (const auto stored = LoadDayShiftHours(db)) {
        h.start = hhmm(stored->start, h.start);
        h.end = hhmm(stored->end, h.end);
    }
    return h;
}

std::array<int, 32> LoadViewerHolidays(Database& db, int year, int month)
{
    // Indexed by day of the month, hence 32 slots. 0 is a working day, 1 a weekend day, 2 a day of
    // another listed type.
    std::array<int, 32> marks{};
    for (const auto& [d, type] : LoadHolidayRows(db, year, month))
        marks[static_cast<size_t>(d)] = type == kWeekendDay ? 1 : 2;
    return marks;
}

ViewerMonth LoadViewerMonth(Database& db, const QString& deptCode, int year, int month, ViewerOrder order,
                            const ViewerDayShift& hours)
{
    ViewerMonth vm;
    vm.year = year;
    vm.month = month;
    const QDate first(year, month, 1);
    vm.days = first.daysInMonth();
    const QDate last(year, month, vm.days);
    vm.holidays = LoadViewerHolidays(db, year, month);

    // The holdings overlapping the month, each joined to the employee's settings in force in the month;
    // a holding with several such settings keeps the one of its own post, else the latest.
    SqlParams params;
    // Must come before the next line: this condition sits in the JOIN, ahead of the placeholders
    // of the WHERE, and values are bound by position.
    const QString inForce = MembershipInForceCondition(year, month, params, QStringLiteral("m"));
    // For March 2024 a holding counts when it began before 1 April and has no end or ended on 1
    // March or later, so one day in the month is enough.
    params << deptCode << first.addMonths(1) << first;
    const auto rows = db.rows(
        QStringLiteral("SELECT h.岗位员工ID, h.员工代号, e.姓名, p.岗位代号, p.岗位名称, c.岗位类别名称, m.常日班, "
                       "m.岗位编号 AS 设置岗位, m.设置日期 "
                       "FROM 岗位员工new h INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                       "INNER JOIN 员工档案 e ON h.员工代号 = e.工号 "
                       "INNER JOIN 岗位类别 c ON p.岗位类别代号 = c.岗位类别编号 "
                       "INNER JOIN 员工考勤部门设置 m ON m.员工编号 = h.员工代号 AND ") +
            inForce +
            QStringLiteral(" WHERE p.职能部门代号 = ? AND h.入岗日期 < ? AND (h.离岗日期 IS NULL OR h.离岗日期 >= ?)"),
        params);
    std::vector<Holding> holdings;
    // Holds positions, not pointers, because holdings moves its elements as it grows.
    QHash<qint64, size_t> byId;
    for (const SqlRow& r : rows) {
        const qint64 id = r.integer(u"岗位员工ID");
        const bool ofPost = r.text(u"设置岗位") == r.text(u"岗位代号");
        const QDate start = r.date(u"设置日期");
        auto it = byId.find(id);
        Holding* h = nullptr;
        if (it == byId.end()) {
            byId.insert(id, holdings.size());
            holdings.emplace_back();
            h = &holdings.back();
            h->id = id;
            h->record.staffNo = r.text(u"员工代号");
            h->record.name = r.text(u"姓名");
            h->record.postCode = r.text(u"岗位代号");
            h->record.postName = r.text(u"岗位名称");
            h->record.postCategoryName = r.text(u"岗位类别名称");
        } else {
            h = &holdings[*it];
            // A setting of the holding's own post beats a later one of another post. Between two
            // of the same standing the later start wins, and on equal starts the one read first
            // stays.
            const bool better = (ofPost && !h->settingOfPost) || (ofPost == h->settingOfPost && start > h->settingStart);
            if (!better)
                continue;
        }
        // These three change together; otherwise the next row would be compared with a setting
        // that did not supply dayShift.
        h->settingOfPost = ofPost;
        h->settingStart = start;
        h->record.dayShift = r.integer(u"常日班") != 0;
    }

    // Shorter numbers come first, so '99' precedes '100', which plain text order would reverse.
    auto byStaffNo = [](const ViewerMonthRecord& a, const ViewerMonthRecord& b) {
        if (a.staffNo.size() != b.staffNo.size())
            return a.staffNo.size() < b.staffNo.size();
        return a.staffNo < b.staffNo;
    };
    std::sort(holdings.begin(), holdings.end(), [&](const Holding& x, const Holding& y) {
        const ViewerMonthRecord& a = x.record;
        const ViewerMonthRecord& b = y.record;
        if (order == ViewerOrder::PostCategory) {
            if (a.postCategoryName != b.postCategoryName)
                return a.postCategoryName < b.postCategoryName;
            if (a.postName != b.postName)
                return a.postName < b.postName;
        }
        if (a.staffNo != b.staffNo)
            return byStaffNo(a, b);
        // An employee may hold two posts in the department; the holding's ID settles that tie and
        // keeps the order the same from one load to the next.
        return x.id < y.id;
    });
    vm.rows.reserve(holdings.size());
    for (Holding& h : holdings)
        vm.rows.push_back(std::move(h.record));

    // Day-shift staff: the fixed hours on working days, rest on the calendar's other days.
    QStringList scheduled;  // those not on the day shift
    QSet<QString> scheduledSet;
    std::array<QString, 32> dayShiftTimes;
    for (ViewerMonthRecord& r : vm.rows) {
        if (!r.dayShift) {
            if (!scheduledSet.contains(r.staffNo)) {
                scheduledSet.insert(r.staffNo);
                scheduled << r.staffNo;
            }
            continue;
        }
        for (int d = 1; d <= vm.days; ++d) {
            const auto i = static_cast<size_t>(d);
            // Either mark, 1 or 2, means rest for day-shift staff.
            if (vm.holidays[i] != 0) {
                r.kinds[i] = ViewerDayKind::Rest;
                continue;
            }
            QString& times = dayShiftTimes[i];
            // A null text means no earlier row has needed this day yet. Start and end both take
            // the same date, as in '20240304 08:00', line break, '20240304 17:00'.
            if (times.isNull()) {
                const QString date = ScheduleDayText(QDate(year, month, d));
                times = date + u' ' + hours.start + kLineBreak + date + u' ' + hours.end;
            }
            r.DayTimes[i] = times;  // one text per day, shared by every row
            r.kinds[i] = ViewerDayKind::DayWork;
        }
    }

    // The others from their schedule rows of the month, read once for all of them.
    struct Days {
        // Set at the employee's first row; an employee without rows gets no entry in schedules at
        // all.
        bool any = false;
        std::array<QString, 32> times;
        std::array<ViewerDayKind, 32> kinds{};
    };
    QHash<QString, Days> schedules;
    // One statement for the month: the rows of everyone holding a post of the department in the month.
    if (!scheduled.isEmpty()) {
        // The values follow the order of the placeholders. Days are stored as 'YYYYMMDD' texts,
        // whose text order is also date order, so the month's bounds can be compared as texts.
        const SqlParams p{ScheduleDayText(first), ScheduleDayText(last), deptCode, first.addMonths(1), first};
        db.forEach(QStringLiteral("SELECT s.工号, s.日期, s.上班时间, s.下班时间, s.休假 FROM 员工工作时间表 s "
                                  "WHERE s.日期 >= ? AND s.日期 <= ? AND s.工号 IN (SELECT h.员工代号 FROM 岗位员工new h "
                                  "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 WHERE p.职能部门代号 = ? "
                                  "AND h.入岗日期 < ? AND (h.离岗日期 IS NULL OR h.离岗日期 >= ?))"),
                   p, [&](const SqlRow& r) {
                       // Columns are read by position here, so the numbers must follow the order
                       // of the SELECT list.
                       const QString staffNo = TextOf(r.value(0));
                       // The subquery also brings in day-shift holders of the department, whose
                       // days are already filled from the fixed hours.
                       if (!scheduledSet.contains(staffNo))
                           return;
                       Days& days = schedules[staffNo];
                       // One row in the month, even a leave row, makes the employee's other days
                       // rest. This runs before the checks below so that such a row counts as
                       // well.
                       if (!days.any) {
                           days.any = true;
                           days.kinds.fill(ViewerDayKind::Rest);
                       }
                       const QDate day = ScheduleDayOf(TextOf(r.value(1)));
                       if (!day.isValid() || day.year() != year || day.month() != month)
                           return;
                       // A Null or non-zero mark leaves the day as it stands, without times.
                       if (r.value(4).isNull() || IntegerOf(r.value(4)) != 0)
                           return;
                       const auto i = static_cast<size_t>(day.day());
                       const QString startText = TextOf(r.value(2)).trimmed();
                       const QString endText = TextOf(r.value(3)).trimmed();
                       // Both in the long form, as the writer stores them: shown as they are.
                       QDate startDay, endDay;
                       if (longFormDay(startText, startDay) && longFormDay(endText, endDay)) {
                           // Night work means ending on a later date: 20:00 on the 5th to 08:00 on
                           // the 6th is night, 08:00 to 20:00 on the 5th is day.
                           days.kinds[i] = endDay > startDay ? ViewerDayKind::NightWork : ViewerDayKind::DayWork;
                           days.times[i] = startText + kLineBreak + endText;
                           return;
                       }
                       const auto start = momentOf(startText, day);
                       auto end = momentOf(endText, day);
                       if (!start || !end)
                           return;
                       // Only a short end may move, as a long one states its date. On the 5th,
                       // '20:00' to '08:00' ends on the 6th and becomes night work; equal times
                       // make a full 24 hours.
                       if (!ParseScheduleTime(endText) && *end <= *start)
                           end = end->addDays(1);
                       days.kinds[i] = end->date() > start->date() ? ViewerDayKind::NightWork : ViewerDayKind::DayWork;
                       days.times[i] = ScheduleTimeText(*start) + kLineBreak + ScheduleTimeText(*end);
                   });
    }
    for (ViewerMonthRecord& r : vm.rows) {
        if (r.dayShift)
            continue;
        const auto it = schedules.constFind(r.staffNo);
        if (it == schedules.constEnd())
            continue;  // no row in the month: unknown
        for (int d = 1; d <= vm.days; ++d) {
            const auto i = static_cast<size_t>(d);
            r.kinds[i] = it->kinds[i];
            r.DayTimes[i] = it->times[i];
        }
    }

    // Punch marks: one read of the month's punches of every listed employee.
    QStringList everyone;
    // Someone with two posts has two rows but is asked for once; the marks are copied to both rows
    // afterwards.
    QSet<QString> seen;
    for (const ViewerMonthRecord& r : vm.rows)
        if (!seen.contains(r.staffNo)) {
            seen.insert(r.staffNo);
            everyone << r.staffNo;
        }
    // Days punched as bits per staff number; the rows come in no set order, so each change of staff
    // number looks its bits up again.
    QHash<QString, quint32> punchedDays;
    QString current;
    quint32* bits = nullptr;
    ForEachPunch(db, everyone, first, last, [&](const QString& staffNo, const QDate& day, const QTime&) {
        // The pointer leads into the hash, where an insertion may move entries. Insertions happen
        // only in this branch, which takes the pointer anew, so it holds until the staff number
        // changes.
        if (!bits || staffNo != current) {
            current = staffNo;
            bits = &punchedDays[staffNo];
        }
        const int d = day.day();
        // Keeps the shift inside 32 bits. Day 5 sets bit 5, value 32.
        if (d >= 0 && d < 32)
            *bits |= quint32(1) << static_cast<unsigned>(d);
    });
    for (ViewerMonthRecord& r : vm.rows) {
        // An employee without punches yields 0, and the loop ends at once.
        const quint32 b = punchedDays.value(r.staffNo);
        for (int d = 0; b != 0 && d < 32; ++d)
            if (b & (quint32(1) << static_cast<unsigned>(d)))
                r.punched[static_cast<size_t>(d)] = true;
    }
    return vm;
}

// The fixed entries stand before those of the table, so ViewerItemName, which returns the first
// match, prefers them if a code occurs twice. The inner join leaves out items whose category does
// not exist.
std::vector<ViewerItem> LoadViewerItems(Database& db)
{
    std::vector<ViewerItem> items{{QStringLiteral("00"), QStringLiteral("正常")},
                                  {QStringLiteral("99"), QStringLiteral("签发调休单")},
                                  {QStringLiteral("DD"), QStringLiteral("调休单冲抵")},
                                  {QStringLiteral("YB"), QStringLiteral("是否夜班")}};
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT i.考勤项目编号, i.考勤项目 FROM 考勤项目 i "
                                                  "INNER JOIN 考勤类别 c ON i.考勤类别 = c.考勤类别编号 "
                                                  "ORDER BY c.考勤类别编号, i.考勤项目编号")))
        items.push_back({r.text(u"考勤项目编号"), r.text(u"考勤项目")});
    return items;
}

QString ViewerItemName(const std::vector<ViewerItem>& items, const QString& code)
{
    // Case is ignored, so 'dd' finds 'DD'; an unknown code gives an empty name.
    for (const ViewerItem& i : items)
        if (i.Code.compare(code, Qt::CaseInsensitive) == 0)
            return i.Name;
    return {};
}

ViewerDayResult LoadViewerDayResult(Database& db, const QString& staffNo, const QDate& day,
                                    const std::vector<ViewerItem>& items)
{
    ViewerDayResult out;
    // If the day has several match rows, the one with the lowest ID is used. With none, found
    // keeps its default and the detail is not read.
    const auto r = db.row(QStringLiteral("SELECT ID, 实际上班, 实际下班, 匹配情况 FROM 考勤机数据匹配信息 "
                                         "WHERE 工号 = ? AND 考勤日期 = ? ORDER BY ID") + db.limit(1),
                          {staffNo, day});
    if (!r)
        return out;
    out.found = true;
    // The date must lead in eight digits: DayPanelPunchDates cuts it from the front of these
    // texts.
    const QString fmt = QStringLiteral("yyyyMMdd HH:mm");
    if (!r->isNull(u"实际上班"))
        out.actualStart = r->dateTime(u"实际上班").toString(fmt);
    if (!r->isNull(u"实际下班"))
        out.actualEnd = r->dateTime(u"实际下班").toString(fmt);
    out.remark = r->text(u"匹配情况");
    for (const SqlRow& l : db.rows(QStringLiteral("SELECT 考勤项目代号, 数量, 情况说明 FROM 考勤机数据匹配信息详细 "
                                                  "WHERE 匹配ID = ? ORDER BY ID"),
                                   {r->integer(u"ID")})) {
        // A Null quantity shows as an empty text, which keeps it distinct from a stored 0.
        out.lines.push_back({ViewerItemName(items, l.text(u"考勤项目代号")),
                             l.isNull(u"数量") ? QString() : PlainNumberText(l.number(u"数量")), l.text(u"情况说明")});
    }
    return out;
}

// Each end is chosen separately: the actual time's date first, then the scheduled one, then the
// clicked day. A night shift can therefore give two different dates.
PunchDates DayPanelPunchDates(const QString& scheduledStart, const QString& scheduledEnd, const ViewerDayResult& result,
                              const QDate& clicked)
{
    auto dateOf = [&](const QString& text) {
        // '20240305 20:00' is cut to '20240305'; a text with no readable date falls back to the
        // clicked day.
        const QDate d = ScheduleDayOf(text.trimmed().left(8));
        return d.isValid() ? d : clicked;
    };
    PunchDates out;
    if (result.actualStart != u"无")
        out.first = dateOf(result.actualStart);
    else if (scheduledStart == u"未排版" || scheduledStart == u"休息" || scheduledStart.isEmpty())
        out.first = clicked;
    else
        out.first = dateOf(scheduledStart);
    // The words tested for the start need no test here, since dateOf finds no date in them and
    // returns the clicked day.
    if (result.actualEnd != u"无")
        out.last = dateOf(result.actualEnd);
    else if (scheduledEnd.isEmpty())
        out.last = clicked;
    else
        out.last = dateOf(scheduledEnd);
    return out;
}

PunchTimes PunchesOnDates(Database& db, const QString& staffNo, const PunchDates& dates)
{
    // The two dates may come in either order, while the read needs the earlier one first.
    const QDate from = std::min(dates.first, dates.last);
    const QDate to = std::max(dates.first, dates.last);
    PunchTimes all = ReadPunchesOf(db, staffNo, from, to);
    PunchTimes out;
    // The read covers the whole range: for the 4th and the 6th, punches of the 5th are dropped
    // here.
    for (const QDateTime& t : all)
        if (t.date() == dates.first || t.date() == dates.last)
            out.push_back(t);
    return out;
}

std::vector<MonthWindowLine> MonthWindowLines(Database& db, const ViewerMonthRecord& record, int year, int month)
{
    const QDate first(year, month, 1);
    const int days = first.daysInMonth();
    const PunchTimes punches = ReadPunchesOf(db, record.staffNo, first, QDate(year, month, days));
    // Lines count from 0 and days from 1, hence d - 1 here, while DayTimes and count are indexed
    // by the day itself.
    std::vector<MonthWindowLine> lines(static_cast<size_t>(days));
    for (int d = 1; d <= days; ++d) {
        MonthWindowLine& l = lines[static_cast<size_t>(d - 1)];
        l.day = QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        // Works on a copy, because replace changes the text in place and the record must stay as
        // it is.
        l.schedule = QString(record.DayTimes[static_cast<size_t>(d)]).replace(kLineBreak, QStringLiteral(" - "));
    }
    std::array<int, 32> count{};
    for (const QDateTime& t : punches) {
        const int d = t.date().day();
        MonthWindowLine& l = lines[static_cast<size_t>(d - 1)];
        const QString time = t.toString(QStringLiteral("HH:mm"));
        l.all += QStringLiteral("[]") + time;
        int& n = count[static_cast<size_t>(d)];
        // The first four punches of a day, in the order read, get a place of their own. From the
        // fifth on, a punch appears only in the joined text, such as '[]07:58[]12:01', and more is
        // set.
        if (n < 4)
            l.first[static_cast<size_t>(n)] = time;
        else
            l.more = QStringLiteral("更多");
        ++n;
    }
    return lines;
}
