/*
 * Works out which days the lines of approved attendance sheets count. Two checks over one month
 * find employees whose day is counted by two lines, and lines with more attendance days than their
 * membership rows allow; each has a notice text. ApprovedSheetDays holds the counted days by
 * employee and day, so that LineDays can leave out of another line the days already taken. The
 * double-count check and ApprovedSheetDays use the day runs stored with a sheet where there are
 * any, and membership rows otherwise. Lines without stored runs wait in stored_ until
 * placeStoredLines turns them into days; before that, takes and sheetOf do not see them.
 */
#include "attendance/ApprovedDays.h"

#include "attendance/AttendanceSetup.h"
#include "platform/Database.h"
#include "platform/TextList.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <set>

namespace {

// One membership row of the employee. Both ends are inclusive, and an invalid start or end leaves
// that side open, so a row without dates covers every day.
struct Row {
    qint64 id = 0;
    qint64 unitId = 0;
    QString postCode;
    bool mainPost = true;
    QDate start, end;
    bool covers(const QDate& d) const
    {
        if (start.isValid() && end.isValid() && end < start)
            return false;  // ends before it starts: holds no day
        return (!start.isValid() || d >= start) && (!end.isValid() || d <= end);
    }
};

// One line of an approved sheet. memberId 0 means the line names no membership row, and its rows
// are then found by unit and post.
struct Line {
    qint64 lineId = 0;
    QString number;
    QString sheet;  // as named
    qint64 unitId = 0;
    AttendancePeriod period;
    QString postCode;
    qint64 memberId = 0;
};

// What the double-count check gathers per employee before it compares days: the approved lines of
// the month and all his membership rows, of whatever date.
struct Person {
    QString name;
    Employment employment;
    std::vector<Line> lines;
    std::vector<Row> rows;
};

// The staff with more than one line on approved sheets of the month; binds the month.
const QString kStaffOnTwoLines = QStringLiteral(
    "(SELECT l2.员工编号 FROM 考勤表详细 l2 JOIN 考勤表 s2 ON s2.考勤表编号 = l2.考勤表编号 WHERE s2.考勤年月 = ? "
    "AND s2.审批日期 IS NOT NULL AND s2.审批通过 = 1 GROUP BY l2.员工编号 HAVING COUNT(*) > 1)");

// Joins neighbouring days into runs. The days must be ascending: the 3rd, 4th, 5th and 9th of
// March 2024 give "2024-03-03至2024-03-05、2024-03-09".
QString RunsText(const std::vector<QDate>& days)
{
    QStringList runs;
    const auto text = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    for (size_t i = 0; i < days.size();) {
        size_t j = i;
        // j stops at the last day that follows its predecessor by exactly one, so a lone day
        // leaves j equal to i and is written without 至.
        while (j + 1 < days.size() && days[j].daysTo(days[j + 1]) == 1)
            ++j;
        runs << (i == j ? text(days[i]) : text(days[i]) + QStringLiteral("至") + text(days[j]));
        i = j + 1;
    }
    return runs.join(QStringLiteral("、"));
}

} // namespace

// Gathers lines, rows and recorded runs in three reads, then walks each employee's days in memory.
// Whether two lines clash on a day is decided by PostStanding::excludes from their posts and
// main-post flags, so two lines that do not exclude each other may share a day unreported.
std::vector<DaysCountedTwice> ApprovedDaysCountedTwice(Database& db, const QString& month)
{
    std::map<QString, Person> people;
    QSet<QString> recordedSheets;  // sheets keeping their counted days by line, even none
    // The month is bound twice, for the outer query and for the subselect. The subselect counts
    // lines, not sheets, so two lines on one sheet also bring an employee in. The unit and staff
    // file are left-joined so that a line stays in the check when either is missing.
    db.scan(QStringLiteral("SELECT l.员工编号, s.考勤表编号, s.考勤ID, s.考勤年月, u.考勤截止日期, u.考勤类型名称, l.岗位编号, l.成员ID, "
                           "e.姓名, e.入职日期, e.离职日期, l.详细ID, s.计入日期已记 FROM 考勤表 s JOIN 考勤表详细 l ON l.考勤表编号 = s.考勤表编号 "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID LEFT JOIN 员工档案 e ON e.工号 = l.员工编号 "
                           "WHERE s.考勤年月 = ? AND s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND l.员工编号 IN ") +
                kStaffOnTwoLines + QStringLiteral(" ORDER BY l.员工编号, s.考勤表编号, l.详细ID"),
            {month, month}, [&](const SqlRowView& r) {
                Person& p = people[r.text(0)];
                p.name = r.text(8).trimmed();
                p.employment = Employment{r.date(9), r.date(10)};
                const QString m = r.text(3);
                // The flag matters for a line without runs: on a flagged sheet it counts no day,
                // while on a sheet not known as recorded the membership rows decide.
                if (r.integer(12) == 1)
                    recordedSheets.insert(r.text(1));
                p.lines.push_back(Line{r.integer(11), r.text(1), QStringLiteral("%1（%2）").arg(r.text(1), r.text(5).trimmed()), r.integer(2),
                                       AttendancePeriodOf(m.left(4).toInt(), m.mid(4, 2).toInt(), static_cast<int>(r.integer(4))),
                                       r.text(6), r.integer(7)});
            });
    if (people.empty())
        return {};
    db.scan(QStringLiteral("SELECT 员工编号, ID, 考勤ID, 岗位编号, 岗位情况, 设置日期, 终止日期 FROM 员工考勤部门设置 WHERE 员工编号 IN ") +
                kStaffOnTwoLines,
            {month}, [&](const SqlRowView& r) {
                const auto p = people.find(r.text(0));
                if (p != people.end())
                    p->second.rows.push_back(Row{r.integer(1), r.integer(2), r.text(3), IsMainPostKind(r.text(4)),
                                                 r.date(5), r.date(6)});
            });

    // The days recorded at submission, line by line, where they were: what those lines count, whatever the
    // rows say now.
    QHash<qint64, DaySet> recorded;  // by 详细ID
    db.scan(QStringLiteral("SELECT d.考勤表编号, d.详细ID, d.起始日期, d.终止日期 FROM 考勤表计入日期 d JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 "
                           "WHERE s.考勤年月 = ? AND s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND d.员工编号 IN ") +
                kStaffOnTwoLines,
            {month, month}, [&](const SqlRowView& r) {
                // A sheet that has runs is treated as recorded even when its flag is not set.
                recordedSheets.insert(r.text(0));
                // The run's own ends are passed as the window too, so nothing is cut off here; the
                // line's period is tested later, day by day.
                AddRunDays(recorded[r.integer(1)], r.date(2), r.date(3), r.date(2), r.date(3));
            });

    std::vector<DaysCountedTwice> out;
    for (const auto& [staffNo, p] : people) {
        // Per line the rows behind it: its own, or for a line without one those of its unit and post.
        std::vector<std::vector<const Row*>> rowsOf(p.lines.size());
        for (size_t i = 0; i < p.lines.size(); ++i)
            for (const Row& row : p.rows)
                if (p.lines[i].memberId != 0 ? row.id == p.lines[i].memberId
                                             : row.unitId == p.lines[i].unitId && row.postCode == p.lines[i].postCode)
                    rowsOf[i].push_back(&row);
        std::set<QDate> twice;
        std::set<QString> sheets;
        QDate first, last;
        // Sheets of one month can have different cut-off days, so the walk spans from the earliest
        // period start to the latest end, and each line is tested against its own period.
        for (const Line& l : p.lines) {
            if (!first.isValid() || l.period.first < first)
                first = l.period.first;
            if (!last.isValid() || l.period.last > last)
                last = l.period.last;
        }
        // The isValid test ends the loop for an invalid start: an invalid QDate sorts before valid
        // ones and addDays leaves it invalid, so the comparison alone would hold for ever.
        for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) {
            if (!p.employment.contains(d))
                continue;
            // The lines counting the day, with their post and whether it is a main post.
            std::vector<std::pair<size_t, bool>> counting;
            for (size_t i = 0; i < p.lines.size(); ++i) {
                if (!p.lines[i].period.contains(d))
                    continue;
                // On a recorded sheet the runs alone decide whether the line counts the day. The
                // membership rows are looked at only for the kind of post.
                if (recordedSheets.contains(p.lines[i].number)) {
                    const auto own = recorded.constFind(p.lines[i].lineId);
                    if (own == recorded.cend() || !own->count(d))
                        continue;
                    // Stays true when no row covers the day any longer, for example after the row
                    // was moved: the recorded day still counts, as a main post's.
                    bool mainPost = true;
                    for (const Row* row : rowsOf[i])
                        if (row->covers(d)) {
                            mainPost = row->mainPost;
                            break;
                        }
                    counting.emplace_back(i, mainPost);
                    continue;
                }
                // The first covering row is enough. Without the break, two rows of the same unit
                // and post would enter one line twice, and it could be reported as clashing with
                // itself.
                for (const Row* row : rowsOf[i])
                    if (row->covers(d)) {
                        counting.emplace_back(i, row->mainPost);
                        break;
                    }
            }
            bool doubled = false;
            // Compares each pair once; with three lines counting the day these are 0-1, 0-2 and
            // 1-2. The sheets gather over all the employee's days, so the result names them
            // together and not day by day.
            for (size_t a = 0; a < counting.size(); ++a)
                for (size_t b = a + 1; b < counting.size(); ++b) {
                    const PostStanding sa{p.lines[counting[a].first].postCode, counting[a].second};
                    if (sa.excludes({p.lines[counting[b].first].postCode, counting[b].second})) {
                        doubled = true;
                        sheets.insert(p.lines[counting[a].first].sheet);
                        sheets.insert(p.lines[counting[b].first].sheet);
                    }
                }
            if (doubled)
                twice.insert(d);
        }
        if (twice.empty())
            continue;
        // The set hands the days over ascending and without repeats, as RunsText needs them.
        DaysCountedTwice found{staffNo, p.name, std::vector<QDate>(twice.begin(), twice.end()), {}};
        for (const QString& s : sheets)
            found.sheets << s;
        out.push_back(std::move(found));
    }
    return out;
}

// Gives an empty text when nothing was found. At most 20 employees are listed: with 25 the 21st
// line reads "……共 25 名员工", with exactly 20 no count is added.
QString DaysCountedTwiceNotice(const std::vector<DaysCountedTwice>& found)
{
    if (found.empty())
        return {};
    QStringList lines;
    for (const DaysCountedTwice& f : found) {
        if (lines.size() == 20) {
            lines << QStringLiteral("……共 %1 名员工").arg(found.size());
            break;
        }
        lines << QStringLiteral("%1 %2：%3，考勤表 %4").arg(f.staffNo, f.name, RunsText(f.days), f.sheets.join(QStringLiteral("、")));
    }
    return QStringLiteral("以下员工的同一天由两张审批通过的考勤表计算，工资单将按两张考勤表计算这些天，请核对：\n") + lines.join(u'\n');
}

// Compares the stored 出勤天数 of each approved line with the most days its membership rows can give
// in the period. Lines counted by hours (按工时) and lines without attendance are left out by the
// query.
std::vector<LineOverItsDays> ApprovedLinesOverTheirDays(Database& db, const QString& month)
{
    struct Candidate {
        LineOverItsDays found;
        qint64 memberId = 0;
        qint64 unitId = 0;
        AttendancePeriod period;
    };
    std::vector<Candidate> lines;
    QStringList staff;
    QDate first, last;
    db.scan(QStringLiteral("SELECT l.员工编号, e.姓名, l.岗位编号, s.考勤表编号, u.考勤类型名称, l.出勤天数, l.成员ID, s.考勤ID, s.考勤年月, "
                           "u.考勤截止日期 FROM 考勤表 s JOIN 考勤表详细 l ON l.考勤表编号 = s.考勤表编号 "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID LEFT JOIN 员工档案 e ON e.工号 = l.员工编号 "
                           "WHERE s.考勤年月 = ? AND s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND COALESCE(l.按工时, 0) = 0 "
                           "AND l.出勤天数 > 0 ORDER BY l.员工编号, s.考勤表编号, l.详细ID"),
            {month}, [&](const SqlRowView& r) {
                const QString m = r.text(8);
                Candidate c{{r.text(0), r.text(1).trimmed(), r.text(2), QStringLiteral("%1（%2）").arg(r.text(3), r.text(4).trimmed()),
                             r.number(5), 0},
                            r.integer(6), r.integer(7),
                            AttendancePeriodOf(m.left(4).toInt(), m.mid(4, 2).toInt(), static_cast<int>(r.integer(9)))};
                // A line whose period cannot be worked out is skipped, which also keeps the day
                // loop below from starting at an invalid date.
                if (!c.period.first.isValid())
                    return;
                // The window grows to span the periods of all candidates, so that ownership, rest
                // days and schedules are each read once for everyone.
                first = first.isValid() ? std::min(first, c.period.first) : c.period.first;
                last = last.isValid() ? std::max(last, c.period.last) : c.period.last;
                staff << c.found.staffNo;
                lines.push_back(std::move(c));
            });
    if (lines.empty())
        return {};
    staff.removeDuplicates();
    const DayOwnership owners = LoadDayOwnership(db, staff, first, last);
    // Rest days of the calendar months the periods touch.
    QSet<qint64> restDays;  // julian days
    // 年月 is compared as the number year * 100 + month: a window from 26 February to 25 March 2024
    // reads 202402 to 202403. Rows that form no real date are dropped.
    db.scan(QStringLiteral("SELECT 年月, 日期 FROM 年度假期设置 WHERE 年月 >= ? AND 年月 <= ?"),
            {first.year() * 100 + first.month(), last.year() * 100 + last.month()}, [&](const SqlRowView& r) {
                const int ym = static_cast<int>(r.integer(0));
                const QDate d(ym / 100, ym % 100, static_cast<int>(r.integer(1)));
                if (d.isValid())
                    restDays.insert(d.toJulianDay());
            });
    QSet<QString> scheduled;  // "staff|yyyyMMdd"
    // The dates are compared as yyyyMMdd text, whose order is that of the calendar. An entry with
    // 休假 unset counts as a working day.
    db.scan(QStringLiteral("SELECT 工号, 日期 FROM 员工工作时间表 WHERE 工号 ") + TextListMatch(db) +
                QStringLiteral(" AND 日期 >= ? AND 日期 <= ? AND COALESCE(休假, 0) = 0"),
            {TextListValue(db, staff), first.toString(QStringLiteral("yyyyMMdd")), last.toString(QStringLiteral("yyyyMMdd"))},
            [&](const SqlRowView& r) { scheduled.insert(r.text(0) + u'|' + r.text(1)); });
    std::vector<LineOverItsDays> out;
    for (Candidate& c : lines) {
        // Two counts run over the days a membership row covers: days that are no rest day, and
        // scheduled working days where the row is not on day shift. A day without a covering row
        // adds to neither.
        int calendar = 0, bySchedule = 0;
        for (QDate d = c.period.first; d <= c.period.last; d = d.addDays(1)) {
            const AttendanceMember* row = owners.rowCovering(c.memberId, c.unitId, c.found.staffNo, c.found.postCode, d);
            if (!row)
                continue;
            calendar += restDays.contains(d.toJulianDay()) ? 0 : 1;
            bySchedule += !row->dayShift && scheduled.contains(c.found.staffNo + u'|' + d.toString(QStringLiteral("yyyyMMdd"))) ? 1 : 0;
        }
        // The larger count is the limit, in the line's favour: with 21 calendar and 23 scheduled
        // days, 23 days of attendance pass and 23.5 are reported. The small margin absorbs
        // rounding in the stored figure.
        c.found.days = std::max(calendar, bySchedule);
        if (c.found.attendance > c.found.days + 1e-6)
            out.push_back(std::move(c.found));
    }
    return out;
}

// The same limit of 20 as in DaysCountedTwiceNotice, but the closing count is of sheet lines, so
// an employee with two such lines counts twice.
QString LinesOverTheirDaysNotice(const std::vector<LineOverItsDays>& found)
{
    if (found.empty())
        return {};
    QStringList lines;
    for (const LineOverItsDays& f : found) {
        if (lines.size() == 20) {
            lines << QStringLiteral("……共 %1 行").arg(found.size());
            break;
        }
        lines << QStringLiteral("%1 %2：出勤天数 %3，其考勤部门设置记录本期最多 %4 天，考勤表 %5，岗位 %6")
                     .arg(f.staffNo, f.name, QString::number(f.attendance), QString::number(f.days), f.sheet, f.postCode);
    }
    return QStringLiteral("以下审批通过的考勤表明细所计的出勤天数多于其考勤部门设置记录可计的天数，工资单将按所计天数计算，请核对：\n") +
           lines.join(u'\n');
}

namespace {

// Fixed-width text, so that comparing it as text in SQL keeps time order: "202312" comes before
// "202401".
QString MonthOf(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMM"));
}

// Approved sheets but the one bound (an empty number, which no sheet has, for none).
const QString kApproved = QStringLiteral(" s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND s.考勤表编号 <> ?");

} // namespace

// Keeps one entry per post, sheet and kind of post, so overlapping runs do not pile up. The same
// post on two sheets keeps both entries.
void ApprovedSheetDays::add(const QString& staffNo, const QDate& day, const QString& postCode, const QString& sheet,
                            bool mainPost)
{
    std::vector<Counted>& on = days_[staffNo][day];
    for (const Counted& c : on)
        if (c.postCode == postCode && c.sheet == sheet && c.mainPost == mainPost)
            return;
    on.push_back(Counted{postCode, sheet, mainPost});
}

// True when at least one line counted on that day excludes the given post. An employee or day not
// held gives false.
bool ApprovedSheetDays::takes(const QString& staffNo, const QDate& day, const QString& postCode, bool mainPost) const
{
    const auto person = days_.constFind(staffNo);
    if (person == days_.cend())
        return false;
    const auto on = person->find(day);
    if (on == person->end())
        return false;
    const PostStanding line{postCode, mainPost};
    for (const Counted& c : on->second)
        if (line.excludes({c.postCode, c.mainPost}))
            return true;
    return false;
}

// Names the sheet entered first for the day, whichever post it was for, or nothing when the day is
// not held. Other sheets counting the same day are not named.
QString ApprovedSheetDays::sheetOf(const QString& staffNo, const QDate& day) const
{
    const auto person = days_.constFind(staffNo);
    if (person == days_.cend())
        return {};
    const auto on = person->find(day);
    return on == person->end() || on->second.empty() ? QString() : on->second.front().sheet;
}

// The employees whose membership rows placeStoredLines needs; the caller loads the DayOwnership it
// passes there for them.
QStringList ApprovedSheetDays::storedLineStaff() const
{
    QStringList out;
    for (const StoredLine& l : stored_)
        out << l.staffNo;
    out.removeDuplicates();
    return out;
}

// Turns the waiting lines into days, cut to the window that was read. The owners must cover the
// waiting staff over that window, since a day for which rowCovering finds no row is not entered.
// The list is emptied, so a second call adds nothing.
void ApprovedSheetDays::placeStoredLines(const DayOwnership& owners)
{
    for (const StoredLine& l : stored_) {
        std::vector<QDate> days;
        for (QDate d = std::max(first_, l.period.first); d.isValid() && d <= std::min(last_, l.period.last); d = d.addDays(1))
            days.push_back(d);
        // Without the days recorded, what its row covers: a later move into them does not take them away.
        for (const QDate& d : days)
            if (const AttendanceMember* row = owners.rowCovering(l.memberId, l.unitId, l.staffNo, l.postCode, d))
                add(l.staffNo, d, l.postCode, l.sheet, IsMainPostKind(row->postKind));
    }
    stored_.clear();
}

// Reads approved sheets in two ways: days from stored runs go straight in, and lines of sheets
// with neither flag nor runs are put in stored_ for placeStoredLines. A flagged sheet without runs
// adds nothing by either way. exceptSheet leaves one sheet out, so that its own days do not count
// against it.
ApprovedSheetDays ReadApprovedSheetDays(Database& db, const QDate& first, const QDate& last, const QString& exceptSheet,
                                        const std::function<QString(QVariantList&)>& staffMatch)
{
    ApprovedSheetDays out;
    out.first_ = first;
    out.last_ = last;
    if (!first.isValid() || !last.isValid() || last < first)
        return out;
    // Bound as text even when empty: a Null would match no sheet at all.
    const QString except = exceptSheet.isNull() ? QStringLiteral("") : exceptSheet;
    // The order follows the question marks: the excepted sheet in kApproved, then the window's end
    // against the run's start and the window's start against its end, which together find every
    // overlapping run. staffMatch appends its own value last.
    QVariantList params{except, last, first};
    // A line without its membership row counts as a main post's.
    QString sql = QStringLiteral("SELECT d.员工编号, d.起始日期, d.终止日期, d.岗位编号, s.考勤表编号, u.考勤类型名称, m.岗位情况 "
                                 "FROM 考勤表计入日期 d JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 "
                                 "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID LEFT JOIN 员工考勤部门设置 m ON m.ID = d.成员ID WHERE") +
                  kApproved + QStringLiteral(" AND d.起始日期 <= ? AND d.终止日期 >= ? AND d.员工编号 ");
    // staffMatch is called once per query because it both returns the condition and appends its
    // value to that query's parameters.
    sql += staffMatch(params);
    db.scan(sql, params, [&](const SqlRowView& r) {
        const QString sheet = QStringLiteral("%1（%2）").arg(r.text(4), r.text(5).trimmed());
        const bool mainPost = IsMainPostKind(r.text(6));
        // A run may reach beyond the window, and only the shared days are entered: a run from the
        // 1st to the 31st read for the 10th to the 12th gives three days.
        for (QDate d = std::max(r.date(1), first); d.isValid() && d <= std::min(r.date(2), last); d = d.addDays(1))
            out.add(r.text(0), d, r.text(3), sheet, mainPost);
    });
    // A period ends in its own month and may start in the month before.
    QVariantList lineParams{except, MonthOf(first), MonthOf(last.addMonths(1))};
    QString lines = QStringLiteral("SELECT l.员工编号, l.岗位编号, l.成员ID, s.考勤ID, s.考勤年月, u.考勤截止日期, s.考勤表编号, "
                                   "u.考勤类型名称 FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 "
                                   "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE") +
                    kApproved +
                    QStringLiteral(" AND s.考勤年月 >= ? AND s.考勤年月 <= ? AND s.计入日期已记 IS NULL AND NOT EXISTS (SELECT 1 FROM 考勤表计入日期 c "
                                   "WHERE c.考勤表编号 = s.考勤表编号) AND l.员工编号 ");
    lines += staffMatch(lineParams);
    db.scan(lines, lineParams, [&](const SqlRowView& r) {
        const QString month = r.text(4);
        out.stored_.push_back(ApprovedSheetDays::StoredLine{
            r.text(0), r.text(1), QStringLiteral("%1（%2）").arg(r.text(6), r.text(7).trimmed()), r.integer(3), r.integer(2),
            AttendancePeriodOf(month.left(4).toInt(), month.mid(4, 2).toInt(), static_cast<int>(r.integer(5)))});
    });
    return out;
}

ApprovedSheetDays LoadApprovedSheetDays(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last,
                                        const QString& exceptSheet)
{
    // The invalid dates make the reader return an empty result before it calls staffMatch, which
    // is an empty function here and would throw.
    if (staffNos.isEmpty())
        return ReadApprovedSheetDays(db, {}, {}, exceptSheet, {});
    ApprovedSheetDays out = ReadApprovedSheetDays(db, first, last, exceptSheet, [&](QVariantList& p) {
        p << TextListValue(db, staffNos);
        return TextListMatch(db);
    });
    // Membership rows are loaded only when some lines wait for them, and then only for those
    // employees. The result is complete once they are placed.
    const QStringList stored = out.storedLineStaff();
    if (!stored.isEmpty())
        out.placeStoredLines(LoadDayOwnership(db, stored, first, last));
    return out;
}

// Adds the days shared by the run and the window, both ends inclusive. A run lacking either end
// adds nothing, and days already in the set stay single.
void AddRunDays(DaySet& out, const QDate& runFirst, const QDate& runLast, const QDate& first, const QDate& last)
{
    if (!runFirst.isValid() || !runLast.isValid())
        return;
    for (QDate d = std::max(runFirst, first); d.isValid() && d <= std::min(runLast, last); d = d.addDays(1))
        out.insert(d);
}

// The days a line may count: those on which a membership row covers it and no approved line
// excludes its post. The kind of post comes from the row covering that very day, so a change from
// main to side post within the period is followed day by day. The waiting lines of `approved` must
// have been placed first, or their days would be counted again.
DaySet LineDays(const DayOwnership& owners, const ApprovedSheetDays& approved, qint64 memberId, qint64 unitId,
                const QString& staffNo, const QString& postCode, const std::vector<QDate>& days)
{
    DaySet out;
    for (const QDate& d : days)
        if (const AttendanceMember* row = owners.rowCovering(memberId, unitId, staffNo, postCode, d))
            if (!approved.takes(staffNo, d, postCode, IsMainPostKind(row->postKind)))
                out.insert(d);
    return out;
}
