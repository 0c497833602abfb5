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

struct Line {
    QString number;
    QString sheet;  // as named
    qint64 unitId = 0;
    AttendancePeriod period;
    QString postCode;
    qint64 memberId = 0;
};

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

QString RunsText(const std::vector<QDate>& days)
{
    QStringList runs;
    const auto text = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    for (size_t i = 0; i < days.size();) {
        size_t j = i;
        while (j + 1 < days.size() && days[j].daysTo(days[j + 1]) == 1)
            ++j;
        runs << (i == j ? text(days[i]) : text(days[i]) + QStringLiteral("至") + text(days[j]));
        i = j + 1;
    }
    return runs.join(QStringLiteral("、"));
}

} // namespace

std::vector<DaysCountedTwice> ApprovedDaysCountedTwice(Database& db, const QString& month)
{
    std::map<QString, Person> people;
    db.scan(QStringLiteral("SELECT l.员工编号, s.考勤表编号, s.考勤ID, s.考勤年月, u.考勤截止日期, u.考勤类型名称, l.岗位编号, l.成员ID, "
                           "e.姓名, e.入职日期, e.离职日期 FROM 考勤表 s JOIN 考勤表详细 l ON l.考勤表编号 = s.考勤表编号 "
                           "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID LEFT JOIN 员工档案 e ON e.工号 = l.员工编号 "
                           "WHERE s.考勤年月 = ? AND s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND l.员工编号 IN ") +
                kStaffOnTwoLines + QStringLiteral(" ORDER BY l.员工编号, s.考勤表编号, l.详细ID"),
            {month, month}, [&](const SqlRowView& r) {
                Person& p = people[r.text(0)];
                p.name = r.text(8).trimmed();
                p.employment = Employment{r.date(9), r.date(10)};
                const QString m = r.text(3);
                p.lines.push_back(Line{r.text(1), QStringLiteral("%1（%2）").arg(r.text(1), r.text(5).trimmed()), r.integer(2),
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
                    p->second.rows.push_back(Row{r.integer(1), r.integer(2), r.text(3), r.text(4) != QStringLiteral("兼职岗位"),
                                                 r.date(5), r.date(6)});
            });

    // The days recorded at submission, where they were: what those sheets count, whatever the rows say now.
    QSet<QString> recordedSheets;
    QSet<QString> recorded;  // "sheet|staff|post|julian day"
    const auto key = [](const QString& sheet, const QString& staffNo, const QString& post, const QDate& d) {
        return QStringLiteral("%1|%2|%3|%4").arg(sheet, staffNo, post).arg(d.toJulianDay());
    };
    db.scan(QStringLiteral("SELECT d.考勤表编号, d.员工编号, d.岗位编号, d.日期 FROM 考勤表计入日期 d JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 "
                           "WHERE s.考勤年月 = ? AND s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND d.员工编号 IN ") +
                kStaffOnTwoLines,
            {month, month}, [&](const SqlRowView& r) {
                recordedSheets.insert(r.text(0));
                recorded.insert(key(r.text(0), r.text(1), r.text(2), r.date(3)));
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
        for (const Line& l : p.lines) {
            if (!first.isValid() || l.period.first < first)
                first = l.period.first;
            if (!last.isValid() || l.period.last > last)
                last = l.period.last;
        }
        for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) {
            if (!p.employment.contains(d))
                continue;
            // The lines counting the day, with their post and whether it is a main post.
            std::vector<std::pair<size_t, bool>> counting;
            QSet<QString> recordedPosts;  // a recorded sheet's post counts a day once, however many lines
            for (size_t i = 0; i < p.lines.size(); ++i) {
                if (!p.lines[i].period.contains(d))
                    continue;
                if (recordedSheets.contains(p.lines[i].number)) {
                    if (!recorded.contains(key(p.lines[i].number, staffNo, p.lines[i].postCode, d)) ||
                        recordedPosts.contains(p.lines[i].number + u'|' + p.lines[i].postCode))
                        continue;
                    recordedPosts.insert(p.lines[i].number + u'|' + p.lines[i].postCode);
                    bool mainPost = true;
                    for (const Row* row : rowsOf[i])
                        if (row->covers(d)) {
                            mainPost = row->mainPost;
                            break;
                        }
                    counting.emplace_back(i, mainPost);
                    continue;
                }
                for (const Row* row : rowsOf[i])
                    if (row->covers(d)) {
                        counting.emplace_back(i, row->mainPost);
                        break;
                    }
            }
            bool doubled = false;
            for (size_t a = 0; a < counting.size(); ++a)
                for (size_t b = a + 1; b < counting.size(); ++b) {
                    const bool bothMain = counting[a].second && counting[b].second;
                    const bool samePost = p.lines[counting[a].first].postCode == p.lines[counting[b].first].postCode;
                    if (bothMain || samePost) {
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
        DaysCountedTwice found{staffNo, p.name, std::vector<QDate>(twice.begin(), twice.end()), {}};
        for (const QString& s : sheets)
            found.sheets << s;
        out.push_back(std::move(found));
    }
    return out;
}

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

namespace {

QString MonthOf(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMM"));
}

// Approved sheets but the one bound (an empty number, which no sheet has, for none).
const QString kApproved = QStringLiteral(" s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND s.考勤表编号 <> ?");

} // namespace

void ApprovedSheetDays::add(const QString& staffNo, const QDate& day, const QString& postCode, const QString& sheet)
{
    std::vector<Counted>& on = days_[staffNo][day];
    for (const Counted& c : on)
        if (c.postCode == postCode && c.sheet == sheet)
            return;
    on.push_back(Counted{postCode, sheet});
}

bool ApprovedSheetDays::takes(const QString& staffNo, const QDate& day, const QString& postCode, bool mainPost) const
{
    const auto person = days_.constFind(staffNo);
    if (person == days_.cend())
        return false;
    const auto on = person->find(day);
    if (on == person->end())
        return false;
    if (mainPost)
        return true;
    for (const Counted& c : on->second)
        if (c.postCode == postCode)
            return true;
    return false;
}

QString ApprovedSheetDays::sheetOf(const QString& staffNo, const QDate& day) const
{
    const auto person = days_.constFind(staffNo);
    if (person == days_.cend())
        return {};
    const auto on = person->find(day);
    return on == person->end() || on->second.empty() ? QString() : on->second.front().sheet;
}

QStringList ApprovedSheetDays::storedLineStaff() const
{
    QStringList out;
    for (const StoredLine& l : stored_)
        out << l.staffNo;
    out.removeDuplicates();
    return out;
}

void ApprovedSheetDays::placeStoredLines(const DayOwnership& owners)
{
    for (const StoredLine& l : stored_) {
        std::vector<QDate> days;
        for (QDate d = std::max(first_, l.period.first); d.isValid() && d <= std::min(last_, l.period.last); d = d.addDays(1))
            days.push_back(d);
        // Without the days recorded, what its row covers: a later move into them does not take them away.
        const DaySet held = owners.daysCovered(l.memberId, l.unitId, l.staffNo, l.postCode, days);
        for (const QDate& d : days)
            if (held.count(d))
                add(l.staffNo, d, l.postCode, l.sheet);
    }
    stored_.clear();
}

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
    QVariantList params{except, first, last};
    QString sql = QStringLiteral("SELECT d.员工编号, d.日期, d.岗位编号, s.考勤表编号, u.考勤类型名称 FROM 考勤表计入日期 d "
                                 "JOIN 考勤表 s ON s.考勤表编号 = d.考勤表编号 LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE") +
                  kApproved + QStringLiteral(" AND d.日期 >= ? AND d.日期 <= ? AND d.员工编号 ");
    sql += staffMatch(params);
    db.scan(sql, params, [&](const SqlRowView& r) {
        out.add(r.text(0), r.date(1), r.text(2), QStringLiteral("%1（%2）").arg(r.text(3), r.text(4).trimmed()));
    });
    // A period ends in its own month and may start in the month before.
    QVariantList lineParams{except, MonthOf(first), MonthOf(last.addMonths(1))};
    QString lines = QStringLiteral("SELECT l.员工编号, l.岗位编号, l.成员ID, s.考勤ID, s.考勤年月, u.考勤截止日期, s.考勤表编号, "
                                   "u.考勤类型名称 FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 "
                                   "LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID WHERE") +
                    kApproved +
                    QStringLiteral(" AND s.考勤年月 >= ? AND s.考勤年月 <= ? AND NOT EXISTS (SELECT 1 FROM 考勤表计入日期 c "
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
    if (staffNos.isEmpty())
        return ReadApprovedSheetDays(db, {}, {}, exceptSheet, {});
    ApprovedSheetDays out = ReadApprovedSheetDays(db, first, last, exceptSheet, [&](QVariantList& p) {
        p << TextListValue(db, staffNos);
        return TextListMatch(db);
    });
    const QStringList stored = out.storedLineStaff();
    if (!stored.isEmpty())
        out.placeStoredLines(LoadDayOwnership(db, stored, first, last));
    return out;
}
