#include "attendance/ApprovedDays.h"

#include "attendance/AttendanceSetup.h"
#include "platform/Database.h"

#include <QHash>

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
                p.lines.push_back(Line{QStringLiteral("%1（%2）").arg(r.text(1), r.text(5).trimmed()), r.integer(2),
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
            for (size_t i = 0; i < p.lines.size(); ++i) {
                if (!p.lines[i].period.contains(d))
                    continue;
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
