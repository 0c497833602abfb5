/*
 * Loads a department's hand entries for a week and saves them one day at a time. Each row of a
 * save brings both the entries the user saw and the new ones; the seen ones are compared with the
 * database under lock, so another clerk's change refuses the save rather than being overwritten.
 * Hand entries share a table with the clock's punches and are told apart by a non-empty 考勤项目名称.
 * The other functions supply what the register offers to choose from: items, departments, teams
 * and the members of a unit on a day.
 */
#include "attendance/WeeklyRegister.h"

#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"
#include "platform/Database.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace {

// Staff numbers per IN list, to bound the markers in one statement.
constexpr qsizetype kChunk = 500;

// Members of the unit in the department on a day, joined to their staff record as e, post as p.
const QString kMembersOnDay = QStringLiteral(
    "FROM 员工考勤部门设置 m JOIN 员工档案 e ON e.工号 = m.员工编号 JOIN 岗位信息new p ON p.岗位代号 = m.岗位编号 "
    "WHERE m.考勤ID = ? AND m.部门编号 = ? AND m.设置日期 <= ? AND (m.终止日期 IS NULL OR m.终止日期 > ?)");

// Ids and order count here: an entry deleted and entered again with the same content is a change
// someone else made. changesDay leaves the ids out.
bool sameEntries(const std::vector<HandEntry>& a, const std::vector<HandEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const HandEntry& x, const HandEntry& y) {
        return x.id == y.id && x.itemCode == y.itemCode && x.itemName == y.itemName && x.quantity == y.quantity &&
               x.note == y.note;
    });
}

// Refuses when an employee's entries of the day are no longer those the week showed. The employees are
// locked first, so that of two saves from one reading the later one reads the other's entries.
void requireEntriesAsShown(Database& db, const QDate& day, const std::vector<RegisterDayRow>& rows)
{
    QStringList staffNos;
    for (const RegisterDayRow& r : rows)
        staffNos << r.staffNo;
    for (qsizetype at = 0; at < staffNos.size(); at += kChunk) {
        const QStringList part = staffNos.mid(at, kChunk);
        // Run only for the row locks, so the rows read are dropped. It has to come before
        // ReadHandEntries; entries read first could change before the lock was held.
        db.forEach(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 IN (") + BoundList(part.size()) + u')' + db.forUpdate(),
                   SqlParams(part.begin(), part.end()), [](const SqlRow&) {});
    }
    const auto now = ReadHandEntries(db, staffNos, day, day);
    for (const RegisterDayRow& r : rows) {
        const auto it = now.constFind(r.staffNo);
        // The read covers a single day, so the first element of the employee's map is that day. No
        // element means no entries, which matches an empty shown list.
        const std::vector<HandEntry> stored = it == now.cend() || it->empty() ? std::vector<HandEntry>{} : it->begin()->second;
        if (!sameEntries(stored, r.shown))
            throw AppError(kRegisterChangedMessage);
    }
}

// The day's entries as a save stores them: none stands for the one "正常" row.
std::vector<HandEntry> storedForm(const std::vector<HandEntry>& entries)
{
    // Must stay in step with the inserts in SaveRegisterDay: the same 正常 row for an empty day and
    // the same name for an entry without one. Otherwise changesDay would misjudge what a save
    // alters.
    if (entries.empty())
        return {HandEntry{0, {}, QStringLiteral("正常"), 1, {}}};
    std::vector<HandEntry> out;
    for (const HandEntry& e : entries)
        out.push_back({0, e.itemCode, e.itemName.isEmpty() ? QStringLiteral("正常") : e.itemName, e.quantity, e.note});
    return out;
}

// Whether the save changes what the day holds (ids aside): an employee given what he had, or the "正常" row
// over a day without entries, changes nothing.
bool changesDay(const RegisterDayRow& r)
{
    // Both sides take the stored form first, so an empty list equals a single 正常 of quantity 1
    // without code or note. The same entries in another order count as a change.
    const std::vector<HandEntry> stored = storedForm(r.shown);
    const std::vector<HandEntry> written = storedForm(r.entries);
    return !std::equal(stored.begin(), stored.end(), written.begin(), written.end(), [](const HandEntry& x, const HandEntry& y) {
        return x.itemCode == y.itemCode && x.itemName == y.itemName && x.quantity == y.quantity && x.note == y.note;
    });
}

// Expects the query to name its columns 员工编号 and 姓名, as the member queries below do.
std::vector<StaffNameRow> staffRows(const std::vector<SqlRow>& rows)
{
    std::vector<StaffNameRow> out;
    for (const SqlRow& r : rows)
        out.push_back({r.text(u"员工编号").trimmed(), r.text(u"姓名").trimmed()});
    return out;
}

} // namespace

// The three fixed choices come first and have no code, so an entry made from them is known by its
// name alone.
std::vector<RegisterItem> RegisterItems(Database& db)
{
    std::vector<RegisterItem> out;
    for (const char16_t* fixed : {u"公休", u"休息", u"正常"})
        out.push_back({QString(), QString::fromUtf16(fixed), QStringLiteral("次")});
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT i.考勤项目编号, i.考勤项目, i.考勤方式 FROM 考勤项目 i "
                                                  "JOIN 考勤类别 c ON c.考勤类别编号 = i.考勤类别 "
                                                  "ORDER BY c.考勤类别编号, i.考勤项目编号")))
        out.push_back({r.text(u"考勤项目编号"), r.text(u"考勤项目"), r.text(u"考勤方式")});
    return out;
}

// A post that keeps several units gets the first one UnitsKeptByPost returns; nullopt means it
// keeps none.
std::optional<qint64> RegisterUnitOf(Database& db, const QString& deptCode, const QString& postCode, const QDate& today)
{
    const auto units = UnitsKeptByPost(db, deptCode, postCode, today);
    if (units.empty())
        return std::nullopt;
    return units.front().id;
}

// Only scope rows without an end date count, so a department whose scope has any end date set,
// even a later one, is left out.
std::vector<std::pair<QString, QString>> UnitScopeDepartments(Database& db, qint64 unitId)
{
    std::vector<std::pair<QString, QString>> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT DISTINCT d.职能部门编号, d.职能部门名称 FROM 考勤范围设置 s "
                                                  "JOIN 职能部门new d ON d.职能部门编号 = s.部门编号 "
                                                  "WHERE s.考勤ID = ? AND s.终止日期 IS NULL ORDER BY d.职能部门编号"),
                                   {unitId}))
        out.emplace_back(r.text(u"职能部门编号"), r.text(u"职能部门名称"));
    return out;
}

// Weeks start on Sunday. Qt numbers Monday 1 to Sunday 7, so Wednesday goes back 3 days, while 7 %
// 7 leaves a Sunday where it is.
QDate WeekStartOf(const QDate& day)
{
    return day.addDays(-(day.dayOfWeek() % 7));
}

// The staff are the department's members for the given month, but the entries cover all seven
// days, even where the week runs into another month.
std::vector<RegisterEmployee> LoadRegisterWeek(Database& db, qint64 unitId, const QString& deptCode, const QDate& weekStart,
                                               int year, int month)
{
    std::map<QString, RegisterEmployee> byStaff;
    // Keyed by staff number, so an employee with two memberships in the department still gets one
    // row.
    for (const AttendanceMember& m : MembersInForce(db, unitId, year, month))
        if (m.deptCode == deptCode)
            byStaff[m.staffNo].staffNo = m.staffNo;
    QStringList staffNos;
    for (const auto& [no, e] : byStaff)
        staffNos << no;
    for (qsizetype at = 0; at < staffNos.size(); at += kChunk) {
        const QStringList part = staffNos.mid(at, kChunk);
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 工号, 姓名 FROM 员工档案 WHERE 工号 IN (") + BoundList(part.size()) + u')',
                                       SqlParams(part.begin(), part.end())))
            byStaff[r.text(u"工号")].name = r.text(u"姓名").trimmed();
    }
    const auto entries = ReadHandEntries(db, staffNos, weekStart, weekStart.addDays(6));
    std::vector<RegisterEmployee> out;
    for (auto& [no, e] : byStaff) {
        const auto it = entries.constFind(no);
        if (it != entries.cend())
            for (const auto& [day, list] : *it) {
                const qint64 d = weekStart.daysTo(day);
                // Guards the fixed array of seven days: daysTo gives 0 for the week's first day
                // and 6 for its last.
                if (d >= 0 && d < 7)
                    e.days[static_cast<size_t>(d)] = list;
            }
        out.push_back(std::move(e));
    }
    // Shorter numbers go first, so numbers without leading zeros sort by value: 99 comes before
    // 100, which plain text order would reverse.
    std::stable_sort(out.begin(), out.end(), [](const RegisterEmployee& a, const RegisterEmployee& b) {
        return a.staffNo.size() != b.staffNo.size() ? a.staffNo.size() < b.staffNo.size() : a.staffNo < b.staffNo;
    });
    return out;
}

// The month is matched as six digits, so March 2024 is 202403. A sheet locks it while undecided
// and also after a refusal; one approved and passed does not match here, and SaveRegisterDay
// leaves such days to RequireDaysOpen.
bool RegisterMonthLocked(Database& db, qint64 unitId, const QString& deptCode, int year, int month)
{
    const QString ym = QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
    return db.row(QStringLiteral("SELECT 1 FROM 考勤表 WHERE 考勤ID = ? AND 考勤部门编号 = ? AND 考勤年月 = ? "
                                 "AND (审批日期 IS NULL OR 审批通过 = 0 OR 审批通过 IS NULL)"),
                  {unitId, deptCode, ym})
        .has_value();
}

// Every check comes before the first DELETE, so a refusal leaves the day's entries as they were.
// All rows are stored in one transaction.
void SaveRegisterDay(Database& db, const RegisterSaveContext& ctx, const QDate& day, const std::vector<RegisterDayRow>& rows,
                     const QDate& today)
{
    if (rows.empty())
        return;
    Transaction t(db);
    // The counted-days lock before the employees' rows, in the order submissions take them.
    LockClosedDays(db, day, day);
    // A super user is spared only this test of the unit; the month lock, the comparison of entries
    // and the closed days still apply to him.
    if (!ctx.superUser) {
        bool keeps = false;
        for (const AttendanceUnitRow& u : UnitsKeptByPost(db, ctx.clerkDeptCode, ctx.clerkPostCode, today))
            keeps = keeps || u.id == ctx.unitId;
        if (!keeps)
            throw AppError(kNotAClerkMessage);
    }
    if (RegisterMonthLocked(db, ctx.unitId, ctx.deptCode, day.year(), day.month()))
        throw AppError(kRegisterLockedMessage);
    // Has to precede changesDay, which judges by the shown entries and is right only once they are
    // known to match the stored ones.
    requireEntriesAsShown(db, day, rows);
    // Hand entries are the day's attendance: none changes on a day a closed sheet counts.
    std::vector<StaffDate> changed;
    // Only employees whose day really changes are tested, so a row saved as it was does not refuse
    // the others because a closed sheet counts his day.
    for (const RegisterDayRow& r : rows)
        if (changesDay(r))
            changed.push_back({r.staffNo, day});
    RequireDaysOpen(db, changed);
    // Hand entries are stored at midnight of their day, which is also the lower bound of the
    // DELETE, so the next save finds and replaces them. The upper bound is the next midnight and
    // is excluded.
    const QDateTime from(day, QTime(0, 0));
    const QDateTime to(day.addDays(1), QTime(0, 0));
    // The name test spares the clock's punches of the same day, whose item name is null or empty.
    SqlStatement remove(db, QStringLiteral("DELETE FROM 考勤机数据 WHERE CodeNo = ? AND 时间 >= ? AND 时间 < ? "
                                           "AND COALESCE(考勤项目名称, '') <> ''"));
    SqlStatement insert(db, QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 考勤项目编号, 考勤项目名称, 数量, 备注, CZYDH, "
                                           "updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const RegisterDayRow& r : rows) {
        // Entries are deleted and inserted anew, even unchanged ones. Since ids are compared on a
        // save, the week should be read again before the day is saved once more.
        remove.exec({r.staffNo, from, to});
        // An empty day still gets a row, so a day saved as normal can be told from one never
        // entered.
        if (r.entries.empty()) {
            insert.exec({r.staffNo, from, QVariant(), QStringLiteral("正常"), 1, QVariant(), ctx.operatorStaffNo, today});
            continue;
        }
        for (const HandEntry& e : r.entries)
            insert.exec({r.staffNo, from, e.itemCode, e.itemName.isEmpty() ? QStringLiteral("正常") : e.itemName, e.quantity,
                         e.note, ctx.operatorStaffNo, today});
    }
    t.commit();
}

std::vector<StaffNameRow> MembersOfPostCategories(Database& db, qint64 unitId, const QString& deptCode,
                                                  const QStringList& categories, const QDate& day)
{
    // PostgreSQL rejects an IN list without values, and no category can match no one anyway.
    if (categories.isEmpty())
        return {};
    // The order follows the markers: kMembersOnDay takes unit, department and the day twice, then
    // come the categories. Its end date is exclusive: a membership ended on the 10th last counts
    // on the 9th.
    SqlParams params{unitId, deptCode, day, day};
    for (const QString& c : categories)
        params << c;
    return staffRows(db.rows(QStringLiteral("SELECT DISTINCT m.员工编号, e.姓名 ") + kMembersOnDay +
                                 QStringLiteral(" AND p.岗位类别代号 IN (") + BoundList(categories.size()) +
                                 QStringLiteral(") ORDER BY m.员工编号"),
                             params));
}

// The categories are read on their own first, so one without teams is still returned, with an
// empty list.
std::vector<RegisterTeamCategory> DepartmentTeams(Database& db, const QString& deptCode)
{
    std::vector<RegisterTeamCategory> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 班组类别编号, 班组类别名称 FROM 班组类别 WHERE 部门编号 = ? ORDER BY 班组类别编号"),
                                   {deptCode}))
        out.push_back({r.text(u"班组类别编号"), r.text(u"班组类别名称"), {}});
    // Teams arrive sorted by 班组编号 and are appended to the category with their code, so they keep
    // that order inside each category.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT t.ID, t.班组编号, t.班组名称, t.班组类别编号 FROM 班组设置 t "
                                                  "JOIN 班组类别 c ON c.班组类别编号 = t.班组类别编号 "
                                                  "WHERE c.部门编号 = ? ORDER BY t.班组编号, t.ID"),
                                   {deptCode}))
        for (RegisterTeamCategory& c : out)
            if (c.code == r.text(u"班组类别编号"))
                c.teams.push_back({r.integer(u"ID"), r.text(u"班组编号"), r.text(u"班组名称")});
    return out;
}

// Both the unit membership and the team membership must hold on the day, each with an exclusive
// end date; hence the day is bound four times, twice on either side of the team's id.
std::vector<StaffNameRow> TeamMembersOn(Database& db, qint64 unitId, const QString& deptCode, qint64 teamId, const QDate& day)
{
    return staffRows(db.rows(QStringLiteral("SELECT DISTINCT m.员工编号, e.姓名 ") + kMembersOnDay +
                                 QStringLiteral(" AND EXISTS (SELECT 1 FROM 班组人员设置 t WHERE t.工号 = m.员工编号 AND t.班组ID = ? "
                                                "AND t.起始日期 <= ? AND (t.终止日期 IS NULL OR t.终止日期 > ?)) ORDER BY m.员工编号"),
                             {unitId, deptCode, day, day, teamId, day, day}));
}

// Only teams whose category belongs to this department count, so a member who is in another
// department's team is still listed. That is why the department is bound a second time, at the
// end.
std::vector<StaffNameRow> MembersWithoutTeam(Database& db, qint64 unitId, const QString& deptCode, const QDate& day)
{
    return staffRows(db.rows(QStringLiteral("SELECT DISTINCT m.员工编号, e.姓名 ") + kMembersOnDay +
                                 QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM 班组人员设置 t JOIN 班组设置 s ON s.ID = t.班组ID "
                                                "JOIN 班组类别 c ON c.班组类别编号 = s.班组类别编号 "
                                                "WHERE t.工号 = m.员工编号 AND t.终止日期 IS NULL AND c.部门编号 = ?) ORDER BY m.员工编号"),
                             {unitId, deptCode, day, day, deptCode}));
}
