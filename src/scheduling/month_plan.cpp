/*
 * Keeps one category's team duty for a month as a grid of cells and moves it to and from the
 * database. TeamPlan::Load makes a row per team and time slot and marks the stored duty, and click
 * then toggles cells within the limits that refusal reports. A save locks the categories, compares
 * the stored duty with what the plan was loaded from, checks the cells again, and replaces the
 * staff's schedule rows and the duty rows in one transaction. ContinueLastMonth fills a plan in
 * memory from the rhythm of the month before and leaves saving to its caller.
 */
#include "scheduling/MonthPlan.h"

#include "scheduling/ClosedScheduleDays.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "scheduling/Memberships.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/Teams.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>

namespace {

QString twoDigits(int day)
{
    return QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
}

// Year in four digits and month in two with nothing between, so month 3 ends in 03 and twoDigits()
// of a day can follow directly.
QString monthText(int year, int month)
{
    return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

// The text identity of one duty cell. Load splits it at the bars and plannedDuty builds it from a
// prefix and a day, so the three must change together.
QString dutyKey(const QString& teamCode, qint64 slotId, const QString& day)
{
    return teamCode + u'|' + QString::number(slotId) + u'|' + day;
}

// The stored duty rows of the category's teams in the month.
std::set<QString> storedDutyOf(Database& db, const QString& categoryCode, const QDate& first, const QDate& last)
{
    std::set<QString> out;
    // The duty row is matched to its category through the team's code. Collecting into a set drops
    // row order, so two readings can be compared with ==.
    db.forEach(QStringLiteral("SELECT d.班组编号, d.时间段ID, d.日期 FROM 班组上岗设置 d INNER JOIN 班组设置 s "
                              "ON d.班组编号 = s.班组编号 WHERE s.班组类别编号 = ? AND d.日期 BETWEEN ? AND ?"),
               {categoryCode, ScheduleDayText(first), ScheduleDayText(last)}, [&](const SqlRow& r) {
                   out.insert(dutyKey(r.text(u"班组编号"), r.integer(u"时间段ID"), r.text(u"日期")));
               });
    return out;
}

} // namespace

// ---------------------------------------------------------------- the model

TeamPlan::TeamPlan(int year, int month, std::vector<PlanRow> rows) : year_(year), month_(month), rows_(std::move(rows))
{
}

int TeamPlan::days() const
{
    return QDate(year_, month_, 1).daysInMonth();
}

int TeamPlan::rowOf(qint64 teamId, qint64 slotId) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].teamId == teamId && rows_[i].slotId == slotId)
            return static_cast<int>(i);
    return -1;
}

bool TeamPlan::isPlanned(int row, int day) const
{
    const PlanRow& r = rows_.at(static_cast<size_t>(row));
    return planned_.count({r.teamId, r.slotId, day}) > 0;
}

// Returns why the team may not take this slot on this day, or an empty text. The cell's own row is
// left out, so click can ask before planning and plannedDays can ask again about cells already
// planned.
QString TeamPlan::refusal(int row, int day) const
{
    const PlanRow& r = rows_.at(static_cast<size_t>(row));
    const QDate d = date(day);
    // Both ends of the slot's period are usable days. A slot without a valid first day is refused
    // throughout, while an invalid last day means it has no end.
    if (!r.slotFrom.isValid() || d < r.slotFrom)
        return twoDigits(day) + QStringLiteral("日该时间段还未启用，你不能排班");
    if (r.slotTo.isValid() && r.slotTo < d)
        return twoDigits(day) + QStringLiteral("日该时间段已经撤销，你不能排班");
    // Starts at 1 for the cell itself. With a capacity of 2, one other team makes 2 and passes;
    // two other teams make 3 and are refused.
    int count = 1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (static_cast<int>(i) == row || !isPlanned(static_cast<int>(i), day))
            continue;
        if (rows_[i].teamId == r.teamId)
            return QStringLiteral("一天内班组只能设置一个时间段");
        if (rows_[i].slotId == r.slotId)
            ++count;
    }
    if (count > r.capacity)
        return QStringLiteral("同一时间段只能设置%1个班组").arg(r.capacity);
    return {};
}

// Toggles a cell. Clearing is never refused, so a plan that breaks a limit can still be taken
// apart. The text returned is the reason nothing was planned; it is empty after a change and also
// for a click outside the grid.
QString TeamPlan::click(int row, int day)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || day < 1 || day > days())
        return {};
    if (isPlanned(row, day)) {
        unplan(row, day);
        return {};
    }
    QString why = refusal(row, day);
    if (why.isEmpty())
        plan(row, day);
    return why;
}

// Does not ask refusal; that is left to the caller. Load relies on this to mark stored duty
// whatever the limits say now.
void TeamPlan::plan(int row, int day)
{
    const PlanRow& r = rows_.at(static_cast<size_t>(row));
    planned_.insert({r.teamId, r.slotId, day});
}

void TeamPlan::unplan(int row, int day)
{
    const PlanRow& r = rows_.at(static_cast<size_t>(row));
    planned_.erase({r.teamId, r.slotId, day});
}

// Day first, then row: plannedDays remembers only the last day of each person, which works only
// while the days come in rising order.
std::vector<std::pair<int, int>> TeamPlan::plannedCells() const
{
    std::vector<std::pair<int, int>> out;
    for (int day = 1; day <= days(); ++day)
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
            if (isPlanned(row, day))
                out.emplace_back(row, day);
    return out;
}

std::set<QString> TeamPlan::plannedDuty() const
{
    // Row by row in the order of their keys and day by day, so that each key goes in at the end of the set.
    std::vector<std::pair<QString, int>> prefixes;  // "team code|slot ID|", row
    prefixes.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        prefixes.emplace_back(dutyKey(rows_[i].teamCode, rows_[i].slotId, QString()), static_cast<int>(i));
    std::sort(prefixes.begin(), prefixes.end());
    std::vector<QString> dayTexts(static_cast<size_t>(days()) + 1);
    std::set<QString> out;
    for (const auto& [prefix, row] : prefixes) {
        for (int day = 1; day <= days(); ++day) {
            if (!isPlanned(row, day))
                continue;
            QString& dayText = dayTexts[static_cast<size_t>(day)];
            if (dayText.isNull())
                dayText = ScheduleDayText(date(day));
            out.emplace_hint(out.end(), prefix + dayText);
        }
    }
    return out;
}

// Pairs the category's teams with its slots, where both are in force for at least part of the
// month, then marks the stored duty. The limits are not applied here but when the plan is saved.
TeamPlan TeamPlan::Load(Database& db, const QString& categoryCode, int year, int month)
{
    const QDate first(year, month, 1);
    const QDate last(year, month, first.daysInMonth());
    std::vector<PlanRow> rows;
    qint64 lastSlot = 0;
    int band = 1;
    // The slot's start is compared with midnight after the last day, which takes in a slot
    // beginning at any hour of that day. Sorting by slot before team keeps a slot's teams
    // together, as the banding below needs.
    for (const SqlRow& r : db.rows(
             QStringLiteral("SELECT s.ID AS 班组ID, s.班组编号, s.班组名称, s.颜色, t.ID AS 时间段ID, t.上班时间, t.下班时间, t.间隔天数, "
                            "t.容量, t.起始日期 AS 时段起始, t.终止日期 AS 时段终止 FROM 班组设置 s INNER JOIN 班组时间段设置 t "
                            "ON s.班组类别编号 = t.班组类别编号 WHERE s.班组类别编号 = ? AND s.起始日期 <= ? "
                            "AND (s.终止日期 IS NULL OR s.终止日期 >= ?) AND t.起始日期 < ? AND (t.终止日期 IS NULL OR t.终止日期 >= ?) "
                            "ORDER BY t.起始日期, t.ID, t.上班时间, s.班组编号"),
             {categoryCode, last, first, last.addDays(1).startOfDay(), first.startOfDay()})) {
        PlanRow p;
        p.teamId = r.integer(u"班组ID");
        p.teamCode = r.text(u"班组编号");
        p.teamName = r.text(u"班组名称");
        p.colour = static_cast<std::uint32_t>(r.integer(u"颜色"));
        p.slotId = r.integer(u"时间段ID");
        p.onTime = ShortTimeText(r.text(u"上班时间"));
        p.offTime = ShortTimeText(r.text(u"下班时间"));
        p.dayOffset = static_cast<int>(r.integer(u"间隔天数"));
        // An empty, zero or negative capacity counts as 1, so that the slot can take at least one
        // team.
        p.capacity = r.isNull(u"容量") ? 1 : std::max<int>(1, static_cast<int>(r.integer(u"容量")));
        p.slotFrom = r.dateTime(u"时段起始").date();
        p.slotTo = r.dateTime(u"时段终止").date();
        // A new slot ID starts a new band. From the starting value 1 the first slot gets 0, the
        // second 1, the third 0, and the teams of one slot share it.
        if (p.slotId != lastSlot) {
            band = band + 1 == 2 ? 0 : 1;
            lastSlot = p.slotId;
        }
        p.band = band;
        rows.push_back(p);
    }
    TeamPlan plan(year, month, std::move(rows));
    QHash<QString, qint64> teamOfCode;
    for (const PlanRow& p : plan.rows_)
        teamOfCode.insert(p.teamCode, p.teamId);
    // Kept whole, with the keys that find no row below, because the save compares this set with
    // the table. Dropping those keys would make an untouched month look changed.
    plan.stored_ = storedDutyOf(db, categoryCode, first, last);
    for (const QString& key : plan.stored_) {
        const QStringList parts = key.split(u'|');
        // A team without a row this month gets ID -1, so rowOf finds nothing and the cell is not
        // marked.
        const int row = plan.rowOf(teamOfCode.value(parts[0], -1), parts[1].toLongLong());
        const int day = parts[2].right(2).toInt();
        if (row >= 0 && day >= 1 && day <= plan.days())
            plan.plan(row, day);
    }
    return plan;
}

// ---------------------------------------------------------------- the month save

void SaveMonth(Database& db, const QString& categoryCode, TeamPlan& plan, const ClosedDaysConsent& consent)
{
    SaveMonths(db, {{categoryCode, &plan}}, consent);
}

namespace {

// The schedule days of one category's plan, checked as a click checks a cell; the first offending
// cell's message is thrown.
std::vector<ScheduleDay> plannedDays(const TeamPlan& plan, const QHash<QString, std::vector<Membership>>& membersOf)
{
    // What a row's cells share is found once per row: its times, its team's members, and each member as a
    // small number, so that a member planned twice a day is found without hashing his number per cell.
    struct RowMembers {
        QTime start, end;
        // Points into membersOf, which must stay unchanged while this table is used; null when the
        // team has no memberships.
        const std::vector<Membership>* members = nullptr;
        std::vector<int> staff;  // per member: his number among the plan's staff
    };
    std::vector<RowMembers> rowMembers(plan.rows().size());
    QHash<QString, int> staffIndex;
    for (size_t i = 0; i < rowMembers.size(); ++i) {
        const PlanRow& r = plan.rows()[i];
        RowMembers& rm = rowMembers[i];
        rm.start = TimeOfDayOf(r.onTime);
        rm.end = TimeOfDayOf(r.offTime);
        const auto members = membersOf.constFind(r.teamCode);
        if (members == membersOf.cend())
            continue;
        rm.members = &*members;
        for (const Membership& m : *members) {
            auto at = staffIndex.constFind(m.staffNo);
            // The size is read before the insert, so people are numbered 0, 1, 2 without gaps and
            // the number can index plannedOn.
            if (at == staffIndex.cend())
                at = staffIndex.insert(m.staffNo, static_cast<int>(staffIndex.size()));
            rm.staff.push_back(*at);
        }
    }
    // Per staff number: the last day he was planned. The cells come day by day.
    std::vector<int> plannedOn(static_cast<size_t>(staffIndex.size()), 0);
    const std::vector<std::pair<int, int>> cells = plan.plannedCells();
    // An upper bound for the reserve: it also counts members whose membership does not cover the
    // day.
    size_t most = 0;
    for (const auto& [row, day] : cells)
        if (const auto* members = rowMembers[static_cast<size_t>(row)].members)
            most += members->size();
    std::vector<ScheduleDay> days;
    days.reserve(most);
    const QString month = monthText(plan.year(), plan.month());
    for (const auto& [row, day] : cells) {
        const PlanRow& r = plan.rows()[static_cast<size_t>(row)];
        // refusal() leaves the cell's own row out.
        const QString why = plan.refusal(row, day);
        if (!why.isEmpty())
            throw AppError(why);
        const RowMembers& rm = rowMembers[static_cast<size_t>(row)];
        ScheduleDay d;
        d.day = plan.date(day);
        d.start = rm.start;
        d.end = rm.end;
        d.dayOffset = r.dayOffset;
        d.teamCode = r.teamCode;
        bool anyone = false;
        if (rm.members) {
            for (size_t k = 0; k < rm.members->size(); ++k) {
                const Membership& m = (*rm.members)[k];
                if (!IsMemberOn(m, d.day))
                    continue;
                anyone = true;
                int& lastDay = plannedOn[static_cast<size_t>(rm.staff[k])];
                // If team A on day 5 has stored 5 for this person, team B on day 5 finds it and
                // the save stops; on day 6 the 5 is simply replaced. The starting 0 matches no
                // day.
                if (lastDay == day)
                    throw AppError(QStringLiteral("员工[%1]在%2%3日被排入两个班组，保存终止").arg(m.staffNo, month, twoDigits(day)));
                lastDay = day;
                d.staffNo = m.staffNo;
                days.push_back(d);
            }
        }
        if (!anyone)
            throw AppError(QStringLiteral("在") + month + twoDigits(day) + r.teamText() +
                           QStringLiteral("班组没有设置成员，保存终止"));
    }
    return days;
}

} // namespace

// Locks, compares, checks and then writes, in that order, so nothing is written until every
// category's stored duty matches and every plan passes plannedDays. A throw before the commit
// leaves the plans' own stored duty as it was.
static void SaveMonthsWrites(Database& db, const std::vector<CategoryMonth>& months)
{
    if (months.empty())
        return;
    const TeamPlan& head = *months.front().plan;
    const QDate first = head.date(1);
    const QDate last = head.date(head.days());
    QStringList codes;
    for (const CategoryMonth& m : months) {
        if (m.plan->year() != head.year() || m.plan->month() != head.month())
            throw AppError(QStringLiteral("一次只能保存同一个月的排班！"));
        codes << m.categoryCode;
    }
    QStringList locked = codes;
    locked.sort();
    locked.removeDuplicates();
    const QString inCodes = QStringLiteral("(%1)").arg(BoundList(locked.size()));
    SqlParams codeParams;
    for (const QString& c : locked)
        codeParams << c;

    Transaction t(db);
    // Two workstations saving one category take turns; the later one finds the month changed. Rows are
    // locked in code order, so that two saves of overlapping categories cannot wait on each other. The
    // stored duty, the teams and their members of every category are read after the lock, in the same
    // exchange: a team without members comes once, with no member.
    qsizetype found = 0;
    QHash<QString, std::set<QString>> storedOf;
    QHash<QString, QStringList> teamsOf;
    QHash<QString, std::vector<Membership>> membersOf;
    // Follows the question marks of the second query: the dates and codes for the duty half, then
    // the codes again for the team half.
    SqlParams readParams{ScheduleDayText(first), ScheduleDayText(last)};
    readParams << codeParams << codeParams;
    QString lastTeam, category, team;
    db.scanTogether(
        {{QStringLiteral("SELECT 班组类别编号 FROM 班组类别 WHERE 班组类别编号 IN ") + inCodes + QStringLiteral(" ORDER BY 班组类别编号") +
              db.forUpdate(),
          codeParams, [&](const SqlRowView&) { ++found; }},
         {QStringLiteral("SELECT 0 AS 类, s.班组类别编号, d.班组编号, d.时间段ID, d.日期, NULL AS 成员ID, NULL AS 工号, "
                         "NULL AS 起始日期, NULL AS 终止日期 FROM 班组上岗设置 d INNER JOIN 班组设置 s ON d.班组编号 = s.班组编号 "
                         "WHERE d.日期 BETWEEN ? AND ? AND s.班组类别编号 IN ") +
              inCodes +
              QStringLiteral(" UNION ALL SELECT 1, s.班组类别编号, s.班组编号, NULL, NULL, m.ID, m.工号, m.起始日期, m.终止日期 "
                             "FROM 班组设置 s LEFT JOIN 班组人员设置 m ON m.班组ID = s.ID WHERE s.班组类别编号 IN ") +
              inCodes + QStringLiteral(" ORDER BY 类, 班组编号, 工号"),
          readParams, [&](const SqlRowView& r) {
              // Codes repeat row after row: each read shares the text of the row before when it holds the same.
              category = r.text(1, category);
              team = r.text(2, team);
              // The first column tells the halves of the union apart: 0 is a stored duty row, 1 a
              // team with one of its memberships or none.
              if (r.integer(0) == 0) {
                  storedOf[category].insert(dutyKey(team, r.integer(3), r.text(4)));
                  return;
              }
              // This half is sorted by team code, so remembering one code is enough to list each
              // team once.
              if (team != lastTeam) {
                  teamsOf[category] << team;
                  lastTeam = team;
              }
              if (r.isNull(5))
                  return;
              Membership m;
              m.id = r.integer(5);
              m.teamCode = team;
              m.staffNo = r.text(6);
              m.start = r.date(7);
              m.end = r.date(8);
              membersOf[team].push_back(m);
          }}});
    if (found != locked.size())
        throw AppError(QStringLiteral("该班组类别已经不存在！"));
    // A category without duty has no entry, and value() then gives an empty set, which matches a
    // plan loaded from an empty month. Unlike operator[], value() adds no entry, so storedOf is
    // still empty below when nothing was stored.
    for (const CategoryMonth& m : months)
        if (storedOf.value(m.categoryCode) != m.plan->storedDuty())
            throw AppError(kMonthPlanChangedMessage);

    // Each group names all teams of the category, not just the planned ones, so a team whose cells
    // were all cleared is in the replaced range too.
    std::vector<TeamRangeDays> groups;
    groups.reserve(months.size());
    for (const CategoryMonth& m : months)
        groups.push_back({teamsOf.value(m.categoryCode), plannedDays(*m.plan, membersOf)});

    ScheduleWriter(db).replaceTeamRanges(groups, first, last);
    // The duty just read under the categories' lock is all there is: a month with none has nothing to delete.
    if (!storedOf.isEmpty()) {
        SqlParams teamDuty{ScheduleDayText(first), ScheduleDayText(last)};
        teamDuty << codeParams;
        db.exec(QStringLiteral("DELETE FROM 班组上岗设置 WHERE 日期 BETWEEN ? AND ? AND 班组编号 IN (SELECT 班组编号 FROM 班组设置 "
                               "WHERE 班组类别编号 IN ") +
                    inCodes + u')',
                teamDuty);
    }
    // The duty and the new schedule rows of a category's month go out with the commit, in one exchange.
    BulkInsert duty(db, QStringLiteral("班组上岗设置"), QStringLiteral("班组编号 时间段ID 日期 上班时间 下班时间").split(u' '),
                    BulkInsert::Send::Held);
    for (const CategoryMonth& m : months) {
        const TeamPlan& plan = *m.plan;
        for (const auto& [row, day] : plan.plannedCells()) {
            const PlanRow& r = plan.rows()[static_cast<size_t>(row)];
            duty.add({r.teamCode, r.slotId, ScheduleDayText(plan.date(day)), r.onTime, r.offTime});
        }
    }
    duty.finish();
    t.commit();
    // The table holds the new cells only now, and the next save of the same plans must be compared
    // with them.
    for (const CategoryMonth& m : months)
        m.plan->setStoredDuty(m.plan->plannedDuty());
}

// ---------------------------------------------------------------- continuing last month

namespace {

using Pattern = std::array<qint64, 3>;

// The day's pattern: its slot, the day before's and the day after's (days before 1 have none).
Pattern patternOf(const std::vector<qint64>& s, int d)
{
    // Days outside the month read as 0, the same as a free day, so callers need no bounds check.
    auto at = [&](int i) -> qint64 { return i >= 1 && i < static_cast<int>(s.size()) ? s[static_cast<size_t>(i)] : 0; };
    return {at(d), at(d - 1), at(d + 1)};
}

// Every pattern of the days 2 .. D-1 also occurs among the days start .. D-1.
bool contains(const std::vector<qint64>& s, int start)
{
    // Only these days have both neighbours inside the month; day 1 and day D would be judged by a
    // neighbour that merely reads as 0.
    const int D = static_cast<int>(s.size()) - 1;
    for (int i = 2; i <= D - 1; ++i) {
        bool found = false;
        for (int k = start; k <= D - 1 && !found; ++k)
            found = patternOf(s, k) == patternOf(s, i);
        if (!found)
            return false;
    }
    return true;
}

} // namespace

// Returns the shortest rotation that fits, or 0. Index i holds the slot of day i, with 0 for a
// free day. Neighbours are compared too, because one slot can stand at several places in a
// rotation: in A A 0 only the first A follows a free day.
int FindRotationLength(const std::vector<qint64>& daySlots)
{
    const int D = static_cast<int>(daySlots.size()) - 1;
    // Day m lies p days before D-1. Take 30 days running A B 0 from day 1: day 29 is B, after A
    // and before a free day. p = 1 and p = 2 compare it with days 28 and 27 and fail. p = 3 finds
    // the same pattern on day 26, day 25 matches day 28, and days 26 to 29 show every pattern, so
    // the result is 3.
    for (int p = 1; D - 1 - p >= 1; ++p) {
        const int m = D - 1 - p;
        // Two matching days may be chance. contains() also wants the days from m on to show every
        // pattern of the month, so a slot worked only early in the month rules this length out.
        if (patternOf(daySlots, m) == patternOf(daySlots, D - 1) && patternOf(daySlots, m - 1) == patternOf(daySlots, D - 2) &&
            contains(daySlots, m))
            return p;
    }
    return 0;
}

// Lays the last p days of the old month end to end over the new one. With 30 old days and p = 3
// the sources are days 28, 29, 30, then 28 again, so day 1 carries on from day 30. A p below 1
// gives only free days.
std::vector<qint64> RepeatRotation(const std::vector<qint64>& daySlots, int p, int days)
{
    const int D = static_cast<int>(daySlots.size()) - 1;
    std::vector<qint64> out(static_cast<size_t>(days) + 1, 0);
    if (p < 1)
        return out;
    for (int j = 1; j <= days; ++j) {
        const int s = D - p + 1 + ((j - 1) % p);
        if (s >= 1 && s <= D)
            out[static_cast<size_t>(j)] = daySlots[static_cast<size_t>(s)];
    }
    return out;
}

// Plans each team's rotation onward and returns how many days refusal kept out. Cells already
// planned stay and are not counted, nor are teams without a recognised rotation.
int ContinueLastMonth(Database& db, const QString& categoryCode, TeamPlan& plan)
{
    const QDate first = plan.date(1);
    const QDate prevFirst = first.addMonths(-1);
    const int D = prevFirst.daysInMonth();
    QSet<qint64> slotIds;
    // Teams take contested slots in code order, so that every run gives the same plan.
    std::map<QString, qint64> teamOfCode;
    for (const PlanRow& r : plan.rows()) {
        slotIds.insert(r.slotId);
        teamOfCode.emplace(r.teamCode, r.teamId);
    }
    QHash<QString, std::vector<qint64>> dutyOf;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT d.班组编号, d.时间段ID, d.日期 FROM 班组上岗设置 d INNER JOIN 班组设置 s "
                                                  "ON d.班组编号 = s.班组编号 WHERE s.班组类别编号 = ? AND d.日期 BETWEEN ? AND ? "
                                                  "ORDER BY d.日期, d.ID"),
                                   {categoryCode, ScheduleDayText(prevFirst), ScheduleDayText(prevFirst.addDays(D - 1))})) {
        const qint64 slot = r.integer(u"时间段ID");
        // Duty in a slot that has no row this month is read as a free day, also when the rotation
        // is looked for.
        if (!slotIds.contains(slot))
            continue;
        auto& s = dutyOf[r.text(u"班组编号")];
        if (s.empty())
            s.assign(static_cast<size_t>(D) + 1, 0);
        const int d = r.text(u"日期").right(2).toInt();
        // Rows come by day and then by ID, so of two rows for one team and day the higher ID
        // stays.
        if (d >= 1 && d <= D)
            s[static_cast<size_t>(d)] = slot;
    }
    int skipped = 0;
    for (const auto& [teamCode, teamId] : teamOfCode) {
        // A team with no duty last month gets all zeros; its rotation length is then 1 and the
        // repeated month is free, so nothing is planned.
        const std::vector<qint64> s = dutyOf.value(teamCode, std::vector<qint64>(static_cast<size_t>(D) + 1, 0));
        const int p = FindRotationLength(s);
        if (p == 0)
            continue;
        const std::vector<qint64> next = RepeatRotation(s, p, plan.days());
        for (int j = 1; j <= plan.days(); ++j) {
            const int row = next[static_cast<size_t>(j)] ? plan.rowOf(teamId, next[static_cast<size_t>(j)]) : -1;
            if (row < 0 || plan.isPlanned(row, j))
                continue;
            // Each cell planned here counts for the teams that follow: with a capacity of 1, the
            // second team wanting the slot that day is counted as skipped.
            if (plan.refusal(row, j).isEmpty())
                plan.plan(row, j);
            else
                ++skipped;
        }
    }
    return skipped;
}

// Judges the latest day with duty in the category, in whatever month it lies. The message is
// filled when there is no duty at all or when that day is incomplete; nextDay is set in the second
// case too.
LastDutyCheck CheckLastDuty(Database& db, const QString& categoryCode, const QString& categoryText)
{
    LastDutyCheck out;
    const QString lastDay = TextOf(db.scalar(QStringLiteral("SELECT MAX(d.日期) FROM 班组上岗设置 d INNER JOIN 班组设置 s "
                                                            "ON d.班组编号 = s.班组编号 WHERE s.班组类别编号 = ?"),
                                             {categoryCode}));
    if (lastDay.isEmpty()) {
        out.message = QStringLiteral("没有设置任何") + categoryText + QStringLiteral("类别的排班设置，您至少设置一个排班周期。");
        return out;
    }
    out.nextDay = ScheduleDayOf(lastDay).addDays(1);
    const QDate monthEnd(out.nextDay.year(), out.nextDay.month(), out.nextDay.daysInMonth());
    const qint64 liveSlots = IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 班组时间段设置 WHERE 班组类别编号 = ? "
                                                                "AND 起始日期 <= ? AND (终止日期 IS NULL OR 终止日期 > ?)"),
                                                 {categoryCode, out.nextDay.startOfDay(), monthEnd.startOfDay()}));
    const qint64 dutyRows = IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 班组上岗设置 d INNER JOIN 班组设置 s "
                                                               "ON d.班组编号 = s.班组编号 WHERE s.班组类别编号 = ? AND d.日期 = ?"),
                                                {categoryCode, lastDay}));
    // Only the counts are compared: with 3 live slots and 2 duty rows on the last day, the day is
    // incomplete.
    out.complete = liveSlots == dutyRows;
    if (!out.complete)
        out.message = QStringLiteral("由于最后设置的排班中还有时段没有设置班组，或在期间有新的\n"
                                     "时段设置，无法找寻排班规律，请至少设置一个排班周期。");
    return out;
}

void SaveMonths(Database& db, const std::vector<CategoryMonth>& months, const ClosedDaysConsent& consent)
{
    if (months.empty())
        return;
    const TeamPlan& head = *months.front().plan;
    // The range comes from the first plan alone, which is enough because SaveMonthsWrites throws
    // if another plan has a different month.
    GuardScheduleChange(db, head.date(1), head.date(head.days()), consent, [&] { SaveMonthsWrites(db, months); });
}
