/*
 * Keeps the record of who belongs to which team and from when, and brings the employees' schedule
 * days in line with it. Joining adds open memberships and copies the team's saved duty to the new
 * members; leaving ends memberships and removes the team's days; a swap splits two memberships
 * into periods and exchanges the schedule rows. A membership is open while 终止日期 is null, and a
 * date there is the first day outside the team. The operations that touch schedule days pass a
 * static function ending in Writes to GuardScheduleChange, which surrounds it with the outer
 * transaction and the closed-day check.
 */
#include "scheduling/Memberships.h"

#include "scheduling/ClosedScheduleDays.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/TextList.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/Teams.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// The inner joins drop a membership whose team, employee or post has no record. Callers append
// their own WHERE and ORDER BY, so the text must end with a space.
const QString kMemberSelect = QStringLiteral(
    "SELECT m.ID, m.班组ID, m.工号, m.岗位编号, m.班长, m.起始日期, m.终止日期, m.备注, s.班组编号, e.姓名, p.岗位名称 "
    "FROM 班组人员设置 m INNER JOIN 班组设置 s ON m.班组ID = s.ID "
    "INNER JOIN 员工档案 e ON m.工号 = e.工号 INNER JOIN 岗位信息new p ON m.岗位编号 = p.岗位代号 ");

// Reads its columns by name, so each query feeding it has to supply all eleven, if need be as
// empty texts as LoadCategoryMembers does.
Membership membershipOf(const SqlRow& r)
{
    Membership m;
    m.id = r.integer(u"ID");
    m.teamId = r.integer(u"班组ID");
    m.teamCode = r.text(u"班组编号");
    m.staffNo = r.text(u"工号");
    m.name = r.text(u"姓名");
    m.postCode = r.text(u"岗位编号");
    m.postName = r.text(u"岗位名称").trimmed();
    m.leader = r.integer(u"班长") == 1;
    m.start = r.date(u"起始日期");
    m.end = r.date(u"终止日期");
    m.remark = r.text(u"备注");
    return m;
}

QString dashDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Falls back to the staff number, so that a message still identifies the employee when no name is
// found.
QString nameOf(Database& db, const QString& staffNo)
{
    const QString name = TextOf(db.scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {staffNo}));
    return name.isEmpty() ? staffNo : name;
}

// The team's saved duty from the day on, as schedule days without an employee.
std::vector<ScheduleDay> dutyFrom(Database& db, const QString& teamCode, const QDate& start)
{
    std::vector<ScheduleDay> days;
    QSet<QString> seen;
    db.forEach(QStringLiteral("SELECT d.日期, d.上班时间, d.下班时间, t.间隔天数 FROM 班组上岗设置 d "
                              "LEFT JOIN 班组时间段设置 t ON d.时间段ID = t.ID WHERE d.班组编号 = ? AND d.日期 >= ? ORDER BY d.日期"),
               {teamCode, ScheduleDayText(start)}, [&](const SqlRow& r) {
                   const QString dayText = r.text(u"日期");
                   // A day with several rows yields one schedule day, taken from the first row
                   // read.
                   if (seen.contains(dayText))
                       return;
                   seen.insert(dayText);
                   ScheduleDay d;
                   d.day = ScheduleDayOf(dayText);
                   d.start = TimeOfDayOf(r.text(u"上班时间"));
                   d.end = TimeOfDayOf(r.text(u"下班时间"));
                   // Without a 间隔天数 the offset follows from the times: 20:00 to 08:00 ends on the
                   // next day and gives 1, 08:00 to 17:00 gives 0. Equal times count as a full
                   // turn of the clock and give 1.
                   d.dayOffset = r.isNull(u"间隔天数") ? (d.end <= d.start ? 1 : 0) : static_cast<int>(r.integer(u"间隔天数"));
                   d.teamCode = teamCode;
                   // A row without a readable day or start time gives no schedule day.
                   if (d.day.isValid() && d.start.isValid())
                       days.push_back(d);
               });
    return days;
}

// The duty days for each employee in turn.
std::vector<ScheduleDay> dutyOf(const std::vector<ScheduleDay>& duty, const QStringList& staffNos)
{
    // The result holds all days of the first employee, then all of the second: 30 duty days for 3
    // employees make 90 entries. The staff number is filled in on the copy, so `duty` can be
    // reused for the next one.
    std::vector<ScheduleDay> days;
    days.reserve(duty.size() * static_cast<size_t>(staffNos.size()));
    for (const QString& no : staffNos)
        for (const ScheduleDay& d : duty) {
            days.push_back(d);
            days.back().staffNo = no;
        }
    return days;
}

// Membership IDs per IN list: one statement per thousand.
constexpr qsizetype kIdChunk = 1000;

} // namespace

// The start counts and the end does not: a membership from 1 to 10 May covers the 1st to the 9th.
// An invalid end means still open, and an invalid start is never a member. The queries here follow
// the same rule with 终止日期 > ?.
bool IsMemberOn(const Membership& m, const QDate& day)
{
    return m.start.isValid() && m.start <= day && (!m.end.isValid() || day < m.end);
}

// Unless openOnly is set, ended memberships come too, so one employee can appear several times, in
// order of start date.
std::vector<Membership> LoadTeamMembers(Database& db, qint64 teamId, bool openOnly)
{
    std::vector<Membership> out;
    QString sql = kMemberSelect + QStringLiteral("WHERE m.班组ID = ?");
    if (openOnly)
        sql += QStringLiteral(" AND m.终止日期 IS NULL");
    for (const SqlRow& r : db.rows(sql + QStringLiteral(" ORDER BY m.工号, m.起始日期, m.ID"), {teamId}))
        out.push_back(membershipOf(r));
    return out;
}

std::vector<Membership> LoadCategoryMembers(Database& db, const QString& categoryCode)
{
    return LoadCategoryMembers(db, QStringList{categoryCode});
}

// Leaves name and post name empty and does not join their tables, so a membership lacking an
// employee or post record is still returned, unlike with kMemberSelect. An empty list returns
// early because it would leave IN without values.
std::vector<Membership> LoadCategoryMembers(Database& db, const QStringList& categoryCodes)
{
    std::vector<Membership> out;
    if (categoryCodes.isEmpty())
        return out;
    SqlParams p;
    for (const QString& c : categoryCodes)
        p << c;
    db.forEach(QStringLiteral("SELECT m.ID, m.班组ID, m.工号, m.岗位编号, m.班长, m.起始日期, m.终止日期, m.备注, "
                              "s.班组编号, '' AS 姓名, '' AS 岗位名称 FROM 班组人员设置 m "
                              "INNER JOIN 班组设置 s ON m.班组ID = s.ID WHERE s.班组类别编号 IN (%1) "
                              "ORDER BY m.班组ID, m.工号")
                   .arg(BoundList(p.size())),
               p, [&](const SqlRow& r) { out.push_back(membershipOf(r)); });
    return out;
}

std::vector<Membership> LoadOpenMembersOf(Database& db, const std::vector<qint64>& teamIds)
{
    std::vector<Membership> out;
    if (teamIds.empty())
        return out;
    QStringList marks;
    SqlParams p;
    for (qint64 id : teamIds) {
        marks << QStringLiteral("?");
        p << id;
    }
    QSet<QString> seen;
    // Sorting by team code decides which team counts as the first for an employee in several; the
    // order of teamIds has no influence.
    for (const SqlRow& r : db.rows(kMemberSelect + QStringLiteral("WHERE m.终止日期 IS NULL AND m.班组ID IN (%1) "
                                                                  "ORDER BY s.班组编号, m.工号")
                                                       .arg(marks.join(u',')),
                                   p)) {
        Membership m = membershipOf(r);
        // One offer per person: the first team lists him.
        if (seen.contains(m.staffNo))
            continue;
        seen.insert(m.staffNo);
        out.push_back(m);
    }
    return out;
}

QString AvailableEmployee::text() const
{
    return staffNo + u' ' + name + u'\t' + QStringLiteral(" 【") + postName +
           (mainPost ? QStringLiteral("{主职}") : QStringLiteral("{兼职}")) + QStringLiteral("】");
}

// An employee is offered once for each post he still holds in the department, main post first. He
// is left out while a membership in one of the department's teams is open or ends after `day`; one
// ending on `day` itself leaves him free, since that day is already outside the team.
std::vector<AvailableEmployee> LoadAvailableEmployees(Database& db, const QString& deptCode, const QDate& day)
{
    std::vector<AvailableEmployee> out;
    for (const SqlRow& r : db.rows(
             QStringLiteral("SELECT h.员工代号, e.姓名, h.岗位代号, p.岗位名称, h.主要岗位 FROM 岗位员工new h "
                            "INNER JOIN 员工档案 e ON h.员工代号 = e.工号 INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                            "WHERE h.离岗日期 IS NULL AND p.职能部门代号 = ? AND NOT EXISTS (SELECT 1 FROM 班组人员设置 m "
                            "INNER JOIN 班组设置 s ON m.班组ID = s.ID INNER JOIN 班组类别 c ON s.班组类别编号 = c.班组类别编号 "
                            "WHERE m.工号 = h.员工代号 AND c.部门编号 = ? AND (m.终止日期 IS NULL OR m.终止日期 > ?)) "
                            "ORDER BY h.员工代号, h.主要岗位 DESC, h.岗位代号"),
             {deptCode, deptCode, day}))
        out.push_back({r.text(u"员工代号"), r.text(u"姓名"), r.text(u"岗位代号"), r.text(u"岗位名称").trimmed(),
                       r.integer(u"主要岗位") != 0});
    return out;
}

// Works in a fixed order: lock the employees, look for existing memberships, then write
// memberships and schedule days. The check is only reliable behind the lock, as another join could
// otherwise commit between the check and the insert.
static void JoinTeamWrites(Database& db, qint64 teamId, const std::vector<Joiner>& joiners, const QDate& start)
{
    if (joiners.empty())
        throw AppError(QStringLiteral("请选择员工"));
    Transaction t(db);
    const auto team = LoadTeam(db, teamId);
    if (!team)
        throw AppError(QStringLiteral("该班组已经不存在！"));
    // An employee may be in one team per department at a time, so the check below covers all teams
    // of this department and not just the one being joined.
    const QString dept = DepartmentOfCategory(db, team->categoryCode);
    // Two workstations joining one employee take turns: his record is locked before the check, in
    // staff-number order so that two joins of overlapping lists cannot wait on each other.
    QStringList staff;
    for (const Joiner& j : joiners)
        staff << j.staffNo;
    staff.removeDuplicates();
    const QVariant staffList = TextListValue(db, staff);
    db.rows(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 ") + TextListMatch(db) + QStringLiteral(" ORDER BY 工号") +
                db.forUpdate(),
            {staffList});
    QHash<QString, QString> takenBy;
    db.forEach(QStringLiteral("SELECT m.工号, s.班组编号 FROM 班组人员设置 m INNER JOIN 班组设置 s ON m.班组ID = s.ID "
                              "INNER JOIN 班组类别 c ON s.班组类别编号 = c.班组类别编号 WHERE m.工号 ") +
                   TextListMatch(db) + QStringLiteral(" AND c.部门编号 = ? AND (m.终止日期 IS NULL OR m.终止日期 > ?)"),
               {staffList, dept, start}, [&](const SqlRow& r) {
                   // The first team found is kept for the message. The query does not look at the
                   // start date, so a membership that begins after `start` blocks the join as
                   // well, while one ending exactly on `start` does not.
                   if (!takenBy.contains(r.text(u"工号")))
                       takenBy.insert(r.text(u"工号"), r.text(u"班组编号"));
               });
    // The joiners go in turn: the first one in a team of the department is refused, and so is one named a
    // second time (his first naming has just joined him to this team).
    QStringList joining;
    QSet<QString> joined;
    std::optional<std::pair<QString, QString>> refused;  // staff number, team
    // Stops at the first refusal: with A free, B taken and C free, `joining` holds only A and
    // `refused` names B with his team.
    for (const Joiner& j : joiners) {
        if (takenBy.contains(j.staffNo)) {
            refused = {j.staffNo, takenBy.value(j.staffNo)};
            break;
        }
        if (joined.contains(j.staffNo)) {
            refused = {j.staffNo, team->code};
            break;
        }
        joined.insert(j.staffNo);
        joining << j.staffNo;
    }
    ScheduleWriter writer(db);
    // Built before the refusal is raised because both paths use it: after a refusal it holds the
    // days of the joiners ahead of the refused one, otherwise those of all joiners.
    const std::vector<ScheduleDay> days = dutyOf(dutyFrom(db, team->code, start), joining);
    if (refused) {
        // A day under approval of a joiner before him is met first; the transaction rolls back either way.
        writer.writeDays(days);
        throw AppError(QStringLiteral("员工[%1]在该日期已经是班组[%2]的成员，无法加入！")
                           .arg(nameOf(db, refused->first), refused->second));
    }
    {
        BulkInsert members(db, QStringLiteral("班组人员设置"), QStringLiteral("班组ID 工号 岗位编号 班长 起始日期").split(u' '));
        // Past the refusal each joiner is listed once and free. The rows get no 终止日期, which makes
        // them open memberships, and nobody starts as leader.
        for (const Joiner& j : joiners)
            members.add({teamId, j.staffNo, j.postCode, 0, start});
        members.finish();
    }
    writer.writeDays(days);
    t.commit();
}

// Only writes schedule days: it neither checks nor adds a membership. It opens no transaction
// itself and relies on the one GuardScheduleChange holds.
static void CopyTeamDutyWrites(Database& db, qint64 teamId, const QString& staffNo, const QDate& start)
{
    const auto team = LoadTeam(db, teamId);
    if (!team)
        throw AppError(QStringLiteral("该班组已经不存在！"));
    ScheduleWriter(db).writeDays(dutyOf(dutyFrom(db, team->code, start), {staffNo}));
}

static void LeaveTeamWrites(Database& db, const std::vector<qint64>& membershipIds, const QDate& end)
{
    Transaction t(db);
    ScheduleWriter writer(db);
    QHash<qint64, StaffTeam> open;
    // IDs go in lists of at most 1000, so 2500 take three statements. `open` collects all hits
    // first, because the order of the rows read is not the order given.
    for (size_t i = 0; i < membershipIds.size(); i += kIdChunk) {
        const size_t n = std::min(membershipIds.size() - i, static_cast<size_t>(kIdChunk));
        SqlParams p;
        for (size_t k = i; k < i + n; ++k)
            p << membershipIds[k];
        db.forEach(QStringLiteral("SELECT m.ID, m.工号, m.终止日期, s.班组编号 FROM 班组人员设置 m "
                                  "INNER JOIN 班组设置 s ON m.班组ID = s.ID WHERE m.ID IN (%1)")
                       .arg(BoundList(p.size())),
                   p, [&](const SqlRow& r) {
                       if (r.isNull(u"终止日期"))
                           open.insert(r.integer(u"ID"), {r.text(u"工号"), r.text(u"班组编号")});
                   });
    }
    // The open ones in the order given, each once; ended or missing ones are skipped.
    std::vector<qint64> leaving;
    // Runs parallel to `leaving`: the schedule days are removed by staff number and team code, the
    // memberships are ended by ID.
    std::vector<StaffTeam> staffTeams;
    QSet<qint64> seen;
    for (qint64 id : membershipIds) {
        if (!open.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        leaving.push_back(id);
        staffTeams.push_back(open.value(id));
    }
    // `end` is the first day outside the team and is the same date written to 终止日期 below, so
    // schedule and membership stop together.
    writer.removeTeamDays(staffTeams, end);
    for (size_t i = 0; i < leaving.size(); i += kIdChunk) {
        const size_t n = std::min(leaving.size() - i, static_cast<size_t>(kIdChunk));
        // The end date comes first because its placeholder stands before the IN list. The null
        // test in the statement keeps an end date already set from being overwritten.
        SqlParams p{end};
        for (size_t k = i; k < i + n; ++k)
            p << leaving[k];
        db.exec(QStringLiteral("UPDATE 班组人员设置 SET 终止日期 = ? WHERE 终止日期 IS NULL AND ID IN (%1)")
                    .arg(BoundList(static_cast<qsizetype>(n))),
                p);
    }
    t.commit();
}

// Flips the flag only if it still is what the user saw. The row is locked while read, so of two
// toggles from the same reading the second meets the changed flag and is refused instead of
// flipping it back. No schedule day changes, hence no GuardScheduleChange.
bool ToggleLeader(Database& db, qint64 membershipId, bool shownLeader)
{
    Transaction t(db);
    const auto m = db.row(QStringLiteral("SELECT 班长, 终止日期 FROM 班组人员设置 WHERE ID = ?") + db.forUpdate(), {membershipId});
    // A deleted membership and an ended one get the same message.
    if (!m || !m->isNull(u"终止日期"))
        throw AppError(QStringLiteral("该成员已经离开班组！"));
    if ((m->integer(u"班长") == 1) != shownLeader)
        throw AppError(kLeaderChangedMessage);
    const bool leader = !shownLeader;
    db.exec(QStringLiteral("UPDATE 班组人员设置 SET 班长 = ? WHERE ID = ?"), {leader ? 1 : 0, membershipId});
    t.commit();
    return leader;
}

static void SwapMembersWrites(Database& db, const SwapRequest& r)
{
    if (r.partnerNo.isEmpty())
        throw AppError(QStringLiteral("请选择对调的员工"));
    if (r.to < r.from)
        throw AppError(QStringLiteral("结束日期不能早于开始日期！"));
    Transaction t(db);
    const auto teamA = LoadTeam(db, r.teamId);
    const auto teamB = LoadTeam(db, r.partnerTeamId);
    if (!teamA || !teamB)
        throw AppError(QStringLiteral("该班组已经不存在！"));
    // Requires an open membership of this employee, post and team that began no later than the
    // swap; a swap starting on the joining day itself is allowed.
    auto openStart = [&](const QString& staffNo, const QString& post, qint64 teamId) {
        const auto row = db.row(QStringLiteral("SELECT MAX(起始日期) AS 起始日期 FROM 班组人员设置 WHERE 工号 = ? AND 岗位编号 = ? "
                                               "AND 班组ID = ? AND 终止日期 IS NULL"),
                                {staffNo, post, teamId});
        // MAX yields a row even when nothing matches, with a null date in it, so the validity of
        // the date and not the presence of a row tells whether a membership is open.
        const QDate start = row ? row->date(u"起始日期") : QDate();
        if (!start.isValid())
            throw AppError(QStringLiteral("员工[%1]已经不在该班组中，无法对调！").arg(nameOf(db, staffNo)));
        if (r.from < start)
            throw AppError(QStringLiteral("开始日期不能早于员工[%1]的加入日期！").arg(nameOf(db, staffNo)));
    };
    openStart(r.staffNo, r.postCode, r.teamId);
    openStart(r.partnerNo, r.partnerPost, r.partnerTeamId);

    const QString range = QStringLiteral("自") + dashDate(r.from) + QStringLiteral("起至") + dashDate(r.to) + QStringLiteral("与");
    // The first day back in the own team. For a swap from 1 to 5 May this is 6 May: the old
    // membership ends on the 1st, the temporary one runs from the 1st with end date the 6th, and
    // the new open one starts on the 6th.
    const QDate back = r.to.addDays(1);
    // The update must come before the inserts: the last one adds an open membership with the same
    // employee, post and team, which the update's condition would match as well. Both new rows
    // carry 班长 0, so a leader does not keep the flag through a swap.
    auto move = [&](const QString& staffNo, const QString& post, qint64 own, qint64 other, const QString& remark) {
        db.exec(QStringLiteral("UPDATE 班组人员设置 SET 终止日期 = ?, 备注 = ? WHERE 工号 = ? AND 岗位编号 = ? AND 班组ID = ? "
                               "AND 终止日期 IS NULL"),
                {r.from, remark, staffNo, post, own});
        db.exec(QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 班长, 起始日期, 终止日期, 备注) VALUES (?, ?, ?, 0, ?, ?, ?)"),
                {other, staffNo, post, r.from, back, QStringLiteral("对调")});
        db.exec(QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 班长, 起始日期, 备注) VALUES (?, ?, ?, 0, ?, ?)"),
                {own, staffNo, post, back, QStringLiteral("对调结束")});
    };
    move(r.staffNo, r.postCode, r.teamId, r.partnerTeamId, range + r.partnerName + QStringLiteral("对调"));
    move(r.partnerNo, r.partnerPost, r.partnerTeamId, r.teamId, range + r.staffNo + QStringLiteral("对调"));
    // The schedule rows take the last day itself, r.to, whereas the memberships store the day
    // after it.
    ScheduleWriter(db).swapRows(r.staffNo, teamA->code, r.partnerNo, teamB->code, r.from, r.to);
    t.commit();
}

void JoinTeam(Database& db, qint64 teamId, const std::vector<Joiner>& joiners, const QDate& start,
              const ClosedDaysConsent& consent)
{
    // The empty end date makes the guard compare all days from `start` on, since the copied duty
    // has no upper limit.
    GuardScheduleChange(db, start, {}, consent, [&] { JoinTeamWrites(db, teamId, joiners, start); });
}

void CopyTeamDuty(Database& db, qint64 teamId, const QString& staffNo, const QDate& start, const ClosedDaysConsent& consent)
{
    GuardScheduleChange(db, start, {}, consent, [&] { CopyTeamDutyWrites(db, teamId, staffNo, start); });
}

void LeaveTeam(Database& db, const std::vector<qint64>& membershipIds, const QDate& end, const ClosedDaysConsent& consent)
{
    // Removal also has no last day, so the comparison is open-ended from the first day outside the
    // team.
    GuardScheduleChange(db, end, {}, consent, [&] { LeaveTeamWrites(db, membershipIds, end); });
}

void SwapMembers(Database& db, const SwapRequest& r, const ClosedDaysConsent& consent)
{
    // The compared range reaches one day past the swap, to the day on which both are back in their
    // own teams.
    GuardScheduleChange(db, r.from, r.to.addDays(1), consent, [&] { SwapMembersWrites(db, r); });
}
