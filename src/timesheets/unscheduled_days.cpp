#include "timesheets/UnscheduledDays.h"

#include "timesheets/SheetModel.h"

#include "platform/Database.h"
#include "platform/TextList.h"
#include "scheduling/ScheduleWriter.h"

#include <set>

namespace {

struct HeldPost {
    QDate from;  // 入岗日期
    QDate to;    // 离岗日期: the first day no longer held; invalid while open
    QString deptName;
    bool holds(const QDate& d) const { return (!from.isValid() || d >= from) && (!to.isValid() || d < to); }
};

QString DayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

std::vector<UnscheduledDays> FindUnscheduledDays(Database& db, const AttendanceSheet& sheet, const QDate& lastDay)
{
    std::vector<UnscheduledDays> out;
    QStringList staff;
    // A line without any schedule row in the month (a day-shift worker moved onto a scheduled post) too.
    for (const SheetLine& l : sheet.lines)
        if (!l.fixedHours)
            staff << l.staffNo;
    staff.removeDuplicates();
    const QDate last = std::min(lastDay, sheet.period.last);
    if (staff.isEmpty() || last < sheet.period.first)
        return out;

    // Any row counts, a rest day's too: the day was scheduled.
    QHash<QString, std::set<QDate>> rowDays;
    SqlParams p{TextListValue(db, staff), ScheduleDayText(sheet.period.first), ScheduleDayText(last)};
    db.scan(QStringLiteral("SELECT 工号, 日期 FROM 员工工作时间表 WHERE 工号 ") + TextListMatch(db) +
                QStringLiteral(" AND 日期 >= ? AND 日期 <= ?"),
            p, [&](const SqlRowView& r) {
                rowDays[r.text(0)].insert(QDate::fromString(r.text(1), QStringLiteral("yyyyMMdd")));
            });

    // A team's saved month plans each day of its members: a cell left unplanned is a rest day, not a day
    // to schedule. The months a team has any duty in, and who was in which team when.
    QSet<QString> teamMonths;  // "team|yyyyMM"
    db.scan(QStringLiteral("SELECT DISTINCT 班组编号, 日期 FROM 班组上岗设置 WHERE 日期 >= ? AND 日期 <= ?"),
            {ScheduleDayText(QDate(sheet.period.first.year(), sheet.period.first.month(), 1)), ScheduleDayText(last)},
            [&](const SqlRowView& r) { teamMonths.insert(r.text(0) + u'|' + r.text(1).left(6)); });
    struct TeamSpell {
        QString team;
        QDate from, to;  // to: the first day out, invalid while open
    };
    QHash<QString, std::vector<TeamSpell>> spellsOf;
    if (!teamMonths.isEmpty())
        db.scan(QStringLiteral("SELECT m.工号, s.班组编号, m.起始日期, m.终止日期 FROM 班组人员设置 m "
                               "JOIN 班组设置 s ON s.ID = m.班组ID WHERE m.工号 ") +
                    TextListMatch(db),
                {TextListValue(db, staff)},
                [&](const SqlRowView& r) { spellsOf[r.text(0)].push_back({r.text(1), r.date(2), r.date(3)}); });
    const auto teamPlanned = [&](const QString& staffNo, const QDate& d) {
        const QString month = d.toString(QStringLiteral("yyyyMM"));
        for (const TeamSpell& t : spellsOf.value(staffNo))
            if (t.from.isValid() && t.from <= d && (!t.to.isValid() || d < t.to) && teamMonths.contains(t.team + u'|' + month))
                return true;
        return false;
    };

    QSet<QString> seen;
    std::vector<const SheetLine*> lines;
    for (const SheetLine& l : sheet.lines) {
        if (l.fixedHours || seen.contains(l.staffNo))
            continue;
        seen.insert(l.staffNo);
        lines.clear();
        for (const SheetLine& other : sheet.lines)
            if (other.staffNo == l.staffNo && !other.fixedHours)
                lines.push_back(&other);
        const std::set<QDate>& rows = rowDays[l.staffNo];
        for (QDate d = sheet.period.first; d <= last; d = d.addDays(1)) {
            // A rest day of the calendar without a row is a rest day as matched: nothing to tell.
            if (sheet.holidays.count(d))
                continue;
            const bool held = std::any_of(lines.begin(), lines.end(), [&](const SheetLine* x) { return x->memberOn(d); });
            if (!held || rows.count(d) || teamPlanned(l.staffNo, d))
                continue;
            if (!out.empty() && out.back().staffNo == l.staffNo && out.back().last == d.addDays(-1))
                out.back().last = d;
            else
                out.push_back(UnscheduledDays{l.staffNo, l.name, d, d, {}});
        }
    }
    if (out.empty())
        return out;

    QStringList named;
    for (const UnscheduledDays& u : out)
        named << u.staffNo;
    named.removeDuplicates();
    QHash<QString, std::vector<HeldPost>> postsOf;
    SqlParams q{TextListValue(db, named)};
    db.scan(QStringLiteral("SELECT h.员工代号, h.入岗日期, h.离岗日期, d.职能部门名称 FROM 岗位员工new h "
                           "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 LEFT JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                           "WHERE h.员工代号 ") +
                TextListMatch(db) + QStringLiteral(" ORDER BY h.岗位员工ID"),
            q, [&](const SqlRowView& r) { postsOf[r.text(0)].push_back(HeldPost{r.date(1), r.date(2), r.text(3)}); });
    // A run split where the post held changes: each part names its own department.
    std::vector<UnscheduledDays> split;
    for (const UnscheduledDays& u : out) {
        const std::vector<HeldPost>& posts = postsOf[u.staffNo];
        const auto deptOn = [&](const QDate& d) {
            for (const HeldPost& h : posts)
                if (h.holds(d))
                    return h.deptName;
            return QString();
        };
        for (QDate d = u.first; d <= u.last; d = d.addDays(1)) {
            const QString dept = deptOn(d);
            if (d != u.first && split.back().deptName == dept)
                split.back().last = d;
            else
                split.push_back(UnscheduledDays{u.staffNo, u.name, d, d, dept});
        }
    }
    return split;
}

QString UnscheduledDaysQuestion(const std::vector<UnscheduledDays>& runs)
{
    // A box that fits the screen: the first runs, then how many more.
    constexpr size_t kShown = 20;
    QString text = QStringLiteral("以下员工在本考勤表中的日期没有排班，匹配时将按休息日处理：");
    for (size_t i = 0; i < runs.size() && i < kShown; ++i) {
        const UnscheduledDays& u = runs[i];
        const QString days = u.first == u.last ? DayText(u.first) : DayText(u.first) + QStringLiteral("至") + DayText(u.last);
        text += QStringLiteral("\n%1 %2：%3").arg(u.staffNo, u.name, days);
        text += u.deptName.isEmpty() ? QStringLiteral("（当时没有在岗岗位）")
                                     : QStringLiteral("（请在[%1]的按人员排班中排班）").arg(u.deptName);
    }
    if (runs.size() > kShown)
        text += QStringLiteral("\n……另有%1处").arg(runs.size() - kShown);
    return text + QStringLiteral("\n\n是否继续匹配？");
}
