/*
 * Loads, edits, deletes and ends teams and the categories that group them, and decides whether a
 * clerk may work on a department. Rows are turned into structs by small mappers. Inserts look for
 * a duplicate code inside a transaction, while edits pass the revision the caller loaded to
 * UpdateVersioned. Refusals leave as AppError carrying the text for the user. A team without
 * member rows can be deleted; terminating one keeps its row and sets an end date. The loading and
 * writing functions do not consult the rights checks, so callers run those separately.
 */
#include "scheduling/Teams.h"

#include "scheduling/ClosedScheduleDays.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TypedText.h"
#include "scheduling/ScheduleWriter.h"
#include "shell/ClerkUser.h"
#include "shell/Rights.h"

#include <algorithm>

namespace {

// Turns empty text into SQL NULL, so a blank remark is stored as no value rather than as an empty
// string.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

TeamCategory categoryOf(const SqlRow& r)
{
    return {r.text(u"班组类别编号"), r.text(u"班组类别名称"), r.text(u"部门编号"), r.text(u"说明"), r.revision()};
}

Team teamOf(const SqlRow& r)
{
    Team t;
    t.id = r.integer(u"ID");
    t.code = r.text(u"班组编号");
    t.name = r.text(u"班组名称");
    t.categoryCode = r.text(u"班组类别编号");
    t.hours = r.number(u"工作时间长度");
    t.headCount = static_cast<int>(r.integer(u"人数"));
    // A NULL colour leaves the optional empty, which keeps "no colour" apart from a stored 0.
    // AddTeam and UpdateTeam write the empty optional back as NULL.
    if (!r.isNull(u"颜色"))
        t.colour = static_cast<std::uint32_t>(r.integer(u"颜色"));
    t.start = r.date(u"起始日期");
    t.end = r.date(u"终止日期");
    t.remark = r.text(u"备注");
    t.revision = r.revision();
    return t;
}

// Shared by LoadCurrentTeams and LoadAllTeams. With currentOnly, a team counts as current only
// while its end date is NULL, so one whose end date lies in the future is already left out;
// LoadTeamsCurrentOn is the variant that compares dates.
std::vector<Team> loadTeams(Database& db, const QStringList& categoryCodes, bool currentOnly)
{
    std::vector<Team> out;
    // Without codes the query would contain an empty IN list, which is not valid standard SQL, so
    // the answer is given without asking the database.
    if (categoryCodes.isEmpty())
        return out;
    SqlParams p;
    for (const QString& c : categoryCodes)
        p << c;
    QString sql = QStringLiteral("SELECT * FROM 班组设置 WHERE 班组类别编号 IN (%1)").arg(BoundList(p.size()));
    if (currentOnly)
        sql += QStringLiteral(" AND 终止日期 IS NULL");
    for (const SqlRow& r : db.rows(sql + QStringLiteral(" ORDER BY 班组编号"), p))
        out.push_back(teamOf(r));
    return out;
}

// Orders shorter codes first and compares characters only at equal length, so numeric codes
// without leading zeros sort by value: "2" comes before "10", although plain text order would put
// "10" first.
bool codeLess(const QString& a, const QString& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

} // namespace

// Trims the ends and refuses a space left inside: " A1 " becomes "A1", while "A 1" throws. An
// empty code passes through, so a caller that needs one must test for it, as AddCategory does.
QString CheckedCode(const QString& typed)
{
    const QString code = typed.trimmed();
    if (code.contains(u' '))
        throw AppError(QStringLiteral("编号不能包含空格！"));
    return code;
}

std::vector<TeamCategory> LoadDepartmentCategories(Database& db, const QString& deptCode)
{
    std::vector<TeamCategory> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 班组类别 WHERE 部门编号 = ? ORDER BY 班组类别编号"), {deptCode}))
        out.push_back(categoryOf(r));
    return out;
}

std::vector<TeamCategory> LoadSchedulingCategories(Database& db, const QString& deptCode, bool everyDepartment)
{
    std::vector<TeamCategory> out;
    const auto rows = everyDepartment ? db.rows(QStringLiteral("SELECT * FROM 班组类别"))
                                      : db.rows(QStringLiteral("SELECT * FROM 班组类别 WHERE 部门编号 = ?"), {deptCode});
    for (const SqlRow& r : rows)
        out.push_back(categoryOf(r));
    // Sorted here rather than in SQL because codeLess puts length before text.
    std::sort(out.begin(), out.end(), [](const TeamCategory& a, const TeamCategory& b) { return codeLess(a.code, b.code); });
    return out;
}

std::optional<TeamCategory> LoadCategory(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 班组类别 WHERE 班组类别编号 = ?"), {code});
    if (!r)
        return std::nullopt;
    return categoryOf(*r);
}

void AddCategory(Database& db, const TeamCategory& category)
{
    if (category.deptCode.isEmpty())
        throw AppError(QStringLiteral("请选择部门！"));
    const QString code = CheckedCode(category.code);
    if (code.isEmpty())
        throw AppError(QStringLiteral("请输入编号！"));
    if (category.name.trimmed().isEmpty())
        throw AppError(QStringLiteral("请输入名称！"));
    Transaction t(db);
    // Gives the ordinary duplicate its message before anything is written. Another session can
    // still insert the same code after this look, so the unique violation caught below is turned
    // into the same message; other database errors are passed on unchanged.
    if (LoadCategory(db, code))
        throw AppError(QStringLiteral("编号已存在，请重新输入！"));
    try {
        db.exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号, 说明) VALUES (?, ?, ?, ?)"),
                {code, category.name.trimmed(), category.deptCode, textOrNull(category.remark.trimmed())});
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("编号已存在，请重新输入！"));
        throw;
    }
    t.commit();
}

// Changes only the name and remark; the code merely selects the row, and the department stays as
// it was. An empty result from UpdateVersioned is reported as a category that no longer exists.
// Otherwise its value is returned, for the caller to hold as the revision for the next edit.
qint64 UpdateCategory(Database& db, const QString& code, qint64 openedRevision, const QString& name, const QString& remark)
{
    if (name.trimmed().isEmpty())
        throw AppError(QStringLiteral("请输入名称！"));
    const auto saved = UpdateVersioned(db, {QStringLiteral("班组类别"), QStringLiteral("班组类别编号 = ?"), {code}, openedRevision},
                                       {SavedColumn::unshown(QStringLiteral("班组类别名称"), name.trimmed()),
                                        SavedColumn::unshown(QStringLiteral("说明"), textOrNull(remark.trimmed()))},
                                       QStringLiteral("班组类别"));
    if (!saved)
        throw AppError(QStringLiteral("该班组类别已经不存在！"));
    return *saved;
}

void DeleteCategory(Database& db, const QString& code)
{
    Transaction t(db);
    // One member row in any team of the category blocks the deletion, even if that membership has
    // ended, because the query does not look at end dates.
    if (db.row(QStringLiteral("SELECT m.ID FROM 班组人员设置 m INNER JOIN 班组设置 s ON m.班组ID = s.ID WHERE s.班组类别编号 = ?") +
                   db.limit(1),
               {code}))
        throw AppError(QStringLiteral("该班组已经添加过人员，无法删除！"));
    // Teams go before their category, so no team is left pointing at a category that has been
    // removed. Both deletes share the transaction with the check above.
    db.exec(QStringLiteral("DELETE FROM 班组设置 WHERE 班组类别编号 = ?"), {code});
    db.exec(QStringLiteral("DELETE FROM 班组类别 WHERE 班组类别编号 = ?"), {code});
    t.commit();
}

std::vector<Team> LoadCurrentTeams(Database& db, const QStringList& categoryCodes)
{
    return loadTeams(db, categoryCodes, true);
}

std::vector<Team> LoadAllTeams(Database& db, const QStringList& categoryCodes)
{
    return loadTeams(db, categoryCodes, false);
}

std::optional<Team> LoadTeam(Database& db, qint64 id)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 班组设置 WHERE ID = ?"), {id});
    if (!r)
        return std::nullopt;
    return teamOf(*r);
}

// The start day is included and the end day is not: a team running from the 1st with end date the
// 10th is found for the 9th but not for the 10th. This matches TerminateTeamWrites, which clears
// duty rows from the end day onwards.
std::vector<Team> LoadTeamsCurrentOn(Database& db, const QString& categoryCode, const QDate& day)
{
    std::vector<Team> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 班组设置 WHERE 班组类别编号 = ? AND 起始日期 <= ? "
                                                  "AND (终止日期 IS NULL OR 终止日期 > ?) ORDER BY 班组编号"),
                                   {categoryCode, day, day}))
        out.push_back(teamOf(r));
    return out;
}

// Checks run in a fixed order and the first failure is returned, so the user sees one message at a
// time. A default-constructed result means that everything passed.
TeamInputCheck CheckTeamInput(const QString& code, const QString& name, const QString& hours, const QString& count,
                              bool colourChosen)
{
    if (code.isEmpty())
        return {QStringLiteral("请输入组编号"), 0};
    if (name.trimmed().isEmpty())
        return {QStringLiteral("请输入组名称！"), 5};
    if (hours.trimmed().isEmpty() || !ParseTypedNumber(hours))
        return {QStringLiteral("请输入工作时间长度！"), 6};
    if (count.trimmed().isEmpty())
        return {QStringLiteral("请输入人数！"), 7};
    // The point is tested separately because a number such as "3.0" would parse, yet a head count
    // has to be typed as a whole number.
    if (!ParseTypedNumber(count) || count.contains(u'.'))
        return {QStringLiteral("请输入整数！"), 7};
    if (!colourChosen)
        return {QStringLiteral("请选择颜色！"), 0};
    return {};
}

qint64 AddTeam(Database& db, const Team& team)
{
    const QString code = CheckedCode(team.code);
    const QString taken = QStringLiteral("已经有一个编号为") + code + QStringLiteral("的班组，请输入其他班组编号");
    Transaction t(db);
    if (db.row(QStringLiteral("SELECT ID FROM 班组设置 WHERE 班组编号 = ?"), {code}))
        throw AppError(taken);
    qint64 id = 0;
    try {
        id = db.insert(QStringLiteral("INSERT INTO 班组设置 (班组编号, 班组名称, 班组类别编号, 工作时间长度, 人数, 颜色, 起始日期, 备注) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {code, team.name.trimmed(), team.categoryCode, team.hours, team.headCount,
                        team.colour ? QVariant(static_cast<qint64>(*team.colour)) : QVariant(), team.start,
                        textOrNull(team.remark.trimmed())});
    } catch (const DbError& e) {
        // Covers a team with the same code inserted by another session after the SELECT above, and
        // reuses the message prepared before the transaction.
        if (e.isUniqueViolation())
            throw AppError(taken);
        throw;
    }
    t.commit();
    return id;
}

// Leaves the team's code, category and end date alone. The code matters beyond this row, since
// duty rows in 班组上岗设置 are found by team code and not by ID.
qint64 UpdateTeam(Database& db, const Team& team)
{
    const auto saved = UpdateVersioned(
        db, {QStringLiteral("班组设置"), QStringLiteral("ID = ?"), {team.id}, team.revision},
        {SavedColumn::unshown(QStringLiteral("班组名称"), team.name.trimmed()), SavedColumn::unshown(QStringLiteral("工作时间长度"), team.hours),
         SavedColumn::unshown(QStringLiteral("人数"), team.headCount),
         SavedColumn::unshown(QStringLiteral("颜色"), team.colour ? QVariant(static_cast<qint64>(*team.colour)) : QVariant()),
         SavedColumn::unshown(QStringLiteral("起始日期"), team.start),
         SavedColumn::unshown(QStringLiteral("备注"), textOrNull(team.remark.trimmed()))},
        QStringLiteral("班组"));
    if (!saved)
        throw AppError(QStringLiteral("该班组已经不存在！"));
    return *saved;
}

// Does the whole termination in one transaction, so schedule, memberships, duty rows and the
// team's end date change together. Call it through TerminateTeam, which wraps it in the guard for
// schedule changes.
static void TerminateTeamWrites(Database& db, qint64 teamId, const QDate& day)
{
    Transaction t(db);
    const auto team = LoadTeam(db, teamId);
    if (!team)
        throw AppError(QStringLiteral("该班组已经不存在！"));
    ScheduleWriter writer(db);
    std::vector<StaffTeam> members;
    // Must run before the memberships are ended below: it picks members by their NULL end date,
    // and after that update it would find nobody.
    for (const SqlRow& m : db.rows(QStringLiteral("SELECT 工号 FROM 班组人员设置 WHERE 班组ID = ? AND 终止日期 IS NULL"), {teamId}))
        members.push_back({m.text(u"工号"), team->code});
    writer.removeTeamDays(members, day);
    writer.removeAllTeamDays(team->code, day);
    // Only open memberships get the end date, so people who left the team earlier keep their own.
    db.exec(QStringLiteral("UPDATE 班组人员设置 SET 终止日期 = ? WHERE 班组ID = ? AND 终止日期 IS NULL"), {day, teamId});
    db.exec(QStringLiteral("DELETE FROM 班组上岗设置 WHERE 班组编号 = ? AND 日期 >= ?"), {team->code, ScheduleDayText(day)});
    db.exec(StateUpdate(QStringLiteral("UPDATE 班组设置 SET 终止日期 = ? WHERE ID = ?")), {day, teamId});
    t.commit();
}

// For teams without any member row, ended memberships included. A team that has had members is
// closed with TerminateTeam instead, which keeps its row for those memberships to refer to.
void DeleteTeam(Database& db, qint64 teamId)
{
    Transaction t(db);
    if (db.row(QStringLiteral("SELECT ID FROM 班组人员设置 WHERE 班组ID = ?") + db.limit(1), {teamId}))
        throw AppError(QStringLiteral("该班组已经添加过人员，无法删除！"));
    db.exec(QStringLiteral("DELETE FROM 班组设置 WHERE ID = ?"), {teamId});
    t.commit();
}

QString DepartmentOfCategory(Database& db, const QString& categoryCode)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 部门编号 FROM 班组类别 WHERE 班组类别编号 = ?"), {categoryCode}));
}

// A clerk's own department passes at once without a query; for another department the clerk's post
// must hold the scheduling right. The two functions below follow the same pattern with their own
// right and a different lookup function.
bool MayScheduleDepartment(Database& db, const ClerkUser& clerk, const QString& deptCode)
{
    return deptCode == clerk.deptCode || ClerkPostHasRight(db, kRightScheduling, clerk);
}

bool MayKeepTeamsOf(Database& db, const ClerkUser& clerk, const QString& deptCode)
{
    return deptCode == clerk.deptCode || ClerkPostCodeHasRight(db, kRightHr, clerk);
}

bool MayKeepMembersOf(Database& db, const ClerkUser& clerk, const QString& deptCode)
{
    return deptCode == clerk.deptCode || ClerkPostCodeHasRight(db, kRightTeamMembers, clerk);
}

// Takes a category code, not a department code as the next two do, and looks up the department
// that owns the category first.
void RequireScheduleRight(Database& db, const ClerkUser& clerk, const QString& categoryCode)
{
    if (!MayScheduleDepartment(db, clerk, DepartmentOfCategory(db, categoryCode)))
        throw AppError(QStringLiteral("您没有该部门的排班权限！"));
}

void RequireTeamRight(Database& db, const ClerkUser& clerk, const QString& deptCode)
{
    if (!MayKeepTeamsOf(db, clerk, deptCode))
        throw AppError(QStringLiteral("您没有该部门的班组设置权限！"));
}

void RequireMemberRight(Database& db, const ClerkUser& clerk, const QString& deptCode)
{
    if (!MayKeepMembersOf(db, clerk, deptCode))
        throw AppError(QStringLiteral("您没有该部门的班组人员设置权限！"));
}

// Hands the writes to GuardScheduleChange as a callback, along with the day and the caller's
// consent. TerminateTeamWrites does not look at closed days itself, so calling it directly would
// bypass that step.
void TerminateTeam(Database& db, qint64 teamId, const QDate& day, const ClosedDaysConsent& consent)
{
    GuardScheduleChange(db, day, {}, consent, [&] { TerminateTeamWrites(db, teamId, day); });
}
