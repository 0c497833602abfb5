/*
 * Maintains the rules that shape staff numbers, the detail rows under each rule and the ties
 * between employee categories and rules. The category code, not the rule's ID, joins the three.
 * Edits to a rule go through updateRule, which hands back a new revision; writes to details and
 * ties first lock the rule with holdRule, which turns away a stale copy. Refusals leave as
 * AppError before the commit is reached.
 */
#include "organisation/StaffNumberRules.h"

#include "organisation/StaffNumbers.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Revision.h"
#include "shell/TextChecks.h"

#include <algorithm>

namespace {

// The mask's length is the serial's digit count, so only zeros are accepted: "0000" makes serial 7
// print as 0007.
void checkMask(const QString& mask)
{
    // The loop below would let an empty mask through, having no character to object to.
    if (mask.isEmpty())
        throw AppError(QStringLiteral("请输入流水号位数  提示用0的数量表示"));
    for (QChar c : mask)
        if (c != u'0')
            throw AppError(QStringLiteral("请输入流水号位数  提示用0的数量表示"));
}

void checkComposition(int composition)
{
    if (composition < 0 || composition > 6)
        throw AppError(QStringLiteral("编码规则不正确!"));
}

// Compositions 0 and 1 use neither department nor position category, so one row with both Null
// serves the whole rule and holds its serial counters. Without it ProposeStaffNumber finds no
// detail and proposes nothing. An existing row keeps its counters.
void ensureSingleRow(Database& db, const QString& categoryCode)
{
    if (!db.row(QStringLiteral("SELECT ID FROM 员工工号编码规则 WHERE 类别代码 = ? AND 部门编号 IS NULL AND 岗位类别 IS NULL"),
                {categoryCode}))
        db.exec(QStringLiteral("INSERT INTO 员工工号编码规则 (类别代码) VALUES (?)"), {categoryCode});
}

// Writes the rule's columns while it still stands at the revision read; returns the new revision.
qint64 updateRule(Database& db, qint64 id, qint64 revision, const SavedColumns& columns)
{
    if (const auto saved = UpdateVersioned(db, {QStringLiteral("员工工号编码规则名称"), QStringLiteral("ID = ?"), {id}, revision},
                                           columns, QStringLiteral("编码规则")))
        return *saved;
    throw AppError(QStringLiteral("该编码规则已被删除，请重新打开本窗口!"));
}

// Locks the rule's row for a write on what hangs on it; refuses a rule deleted or changed since the screen
// read it. The rule first, as its own writers lock it, so that two writers never wait on each other.
void holdRule(Database& db, const StaffNumberRule& rule)
{
    // The lock lasts as long as the caller's transaction, so call this inside one, before touching
    // the rows it protects.
    const auto row = db.row(QStringLiteral("SELECT 类别码, 修订号 FROM 员工工号编码规则名称 WHERE ID = ?") + db.forUpdate(),
                            {rule.id});
    if (!row)
        throw AppError(QStringLiteral("该编码规则已被删除，请重新打开本窗口!"));
    if (row->revision() != rule.revision || row->text(u"类别码") != rule.categoryCode)
        throw AppError(ChangedByOtherMessage(QStringLiteral("编码规则")));
}

// Locks a detail row; refuses one deleted, or whose coded parts changed, since the screen read it.
void holdDetail(Database& db, const StaffNumberRule& rule, const StaffNumberDetail& opened, const QString& deleted)
{
    // The serial counters are not compared, so a number taken through TakeStaffNumber while the
    // screen is open does not count as a change.
    const auto row = db.row(QStringLiteral("SELECT 类别代码, 部门编号, 部门代码, 岗位类别, 岗位代码 FROM 员工工号编码规则 "
                                           "WHERE ID = ?") +
                                db.forUpdate(),
                            {opened.id});
    if (!row)
        throw AppError(deleted);
    if (row->text(u"类别代码") != rule.categoryCode || row->text(u"部门编号") != opened.dept
        || row->text(u"部门代码") != opened.deptNumberCode || row->text(u"岗位类别") != opened.postCategory
        || row->text(u"岗位代码") != opened.postNumberCode)
        throw AppError(kStaffNumberDetailsChangedMessage);
}

} // namespace

std::vector<StaffNumberRule> StaffNumberRules(Database& db)
{
    std::vector<StaffNumberRule> out;
    db.forEach(QStringLiteral("SELECT ID, 编码类别名称, 类别码, 编码规则, 流水号位数, 修订号 FROM 员工工号编码规则名称 "
                              "ORDER BY 类别码"),
               {}, [&](const SqlRow& r) {
                   StaffNumberRule rule;
                   rule.id = r.integer(u"ID");
                   rule.categoryCode = r.text(u"类别码");
                   rule.name = r.text(u"编码类别名称");
                   rule.composition = static_cast<int>(r.integer(u"编码规则"));
                   if (!r.isNull(u"流水号位数"))
                       rule.mask = r.text(u"流水号位数");
                   rule.revision = r.revision();
                   out.push_back(rule);
               });
    return out;
}

qint64 AddStaffNumberRule(Database& db, const StaffNumberRule& rule)
{
    checkMask(rule.mask);
    if (rule.name.isEmpty())
        throw AppError(QStringLiteral("请输入名称"));
    if (rule.categoryCode.trimmed().isEmpty())
        throw AppError(QStringLiteral("请输入类别代码"));
    // Also what was pasted past the key filter.
    if (!IsAllDigits(rule.categoryCode))
        throw AppError(kCategoryCodeDigitsOnly);
    checkComposition(rule.composition);
    try {
        Transaction t(db);
        // Two workstations adding the same code at once can both pass this check; the unique
        // violation caught below then gives the same message.
        if (db.row(QStringLiteral("SELECT ID FROM 员工工号编码规则名称 WHERE 类别码 = ?"), {rule.categoryCode}))
            throw AppError(QStringLiteral("类别代码%1已被其他编码规则使用,请重新输入!").arg(rule.categoryCode));
        const qint64 id = db.insert(QStringLiteral("INSERT INTO 员工工号编码规则名称 (类别码, 编码类别名称, 编码规则, 流水号位数) "
                                                   "VALUES (?, ?, ?, ?)"),
                                    {rule.categoryCode, rule.name, rule.composition, rule.mask});
        if (rule.composition <= 1)
            ensureSingleRow(db, rule.categoryCode);
        t.commit();
        return id;
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("类别代码%1已被其他编码规则使用,请重新输入!").arg(rule.categoryCode));
        throw;
    }
}

qint64 SaveStaffNumberRule(Database& db, qint64 id, qint64 revision, int composition, const QString& mask)
{
    checkMask(mask);
    checkComposition(composition);
    return updateRule(db, id, revision,
                      {SavedColumn::unshown(QStringLiteral("编码规则"), composition), SavedColumn::unshown(QStringLiteral("流水号位数"), mask)});
}

// The new composition is the parameter; the one inside `rule` is not read. Existing details stay,
// and a change to 0 or 1 adds the single row if it is lacking. Later writes need the returned
// revision.
qint64 ChangeStaffNumberComposition(Database& db, const StaffNumberRule& rule, int composition)
{
    checkComposition(composition);
    Transaction t(db);
    const qint64 revision = updateRule(db, rule.id, rule.revision, {SavedColumn::unshown(QStringLiteral("编码规则"), composition)});
    if (composition <= 1)
        ensureSingleRow(db, rule.categoryCode);
    t.commit();
    return revision;
}

// `listed` holds the details the caller knows of and gives up. A stored row missing from it, or
// differing in a coded part, stops the change, so a detail added or edited elsewhere is not lost
// unseen.
qint64 ChangeStaffNumberCompositionDeletingDetails(Database& db, const StaffNumberRule& rule, int composition,
                                                   const std::vector<StaffNumberDetail>& listed)
{
    checkComposition(composition);
    Transaction t(db);
    // The rule first: its row lock keeps out the detail writers, which take it too, while the rows are
    // compared with the list and go.
    const qint64 revision = updateRule(db, rule.id, rule.revision, {SavedColumn::unshown(QStringLiteral("编码规则"), composition)});
    for (const StaffNumberDetail& stored : StaffNumberDetails(db, rule.categoryCode)) {
        // The comparison runs one way. With rows 1, 2 and 3 stored but 1 and 2 listed, the change
        // is refused; with only 1 stored it goes on, since deleting row 2 then touches nothing.
        const bool asListed = std::any_of(listed.begin(), listed.end(), [&](const StaffNumberDetail& d) {
            return d.id == stored.id && d.dept == stored.dept && d.deptNumberCode == stored.deptNumberCode &&
                   d.postCategory == stored.postCategory && d.postNumberCode == stored.postNumberCode;
        });
        if (!asListed)
            throw AppError(kStaffNumberDetailsChangedMessage);
    }
    // ID 0 marks an entry not yet saved, so it has no row to delete.
    for (const StaffNumberDetail& d : listed)
        if (d.id != 0)
            db.exec(QStringLiteral("DELETE FROM 员工工号编码规则 WHERE ID = ? AND 类别代码 = ?"), {d.id, rule.categoryCode});
    // This must follow the deletes: a listed single row would otherwise be found here and then
    // removed, leaving the rule without one.
    if (composition <= 1)
        ensureSingleRow(db, rule.categoryCode);
    t.commit();
    return revision;
}

// Goes by ID alone, with no revision to match. The code is read under the row lock because ties
// and details are found by it, and the rule's own row goes last.
void DeleteStaffNumberRule(Database& db, qint64 id)
{
    Transaction t(db);
    const auto rule = db.row(QStringLiteral("SELECT 类别码 FROM 员工工号编码规则名称 WHERE ID = ?") + db.forUpdate(), {id});
    if (!rule)
        throw AppError(QStringLiteral("该编码规则已被删除!"));
    const QString code = rule->text(u"类别码");
    // Another rule with the same code cannot exist (unique), so the code names this rule's rows alone.
    if (!code.isEmpty()) {
        db.exec(StateUpdate(QStringLiteral("UPDATE 员工类别 SET 类别码 = NULL WHERE 类别码 = ?")), {code});
        db.exec(QStringLiteral("DELETE FROM 员工工号编码规则 WHERE 类别代码 = ?"), {code});
    }
    db.exec(QStringLiteral("DELETE FROM 员工工号编码规则名称 WHERE ID = ?"), {id});
    t.commit();
}

// Opens its own transaction. A unique violation is swallowed because the wanted row then exists;
// other database errors go on to the caller.
void EnsureSingleDetailRow(Database& db, const QString& categoryCode)
{
    try {
        Transaction t(db);
        ensureSingleRow(db, categoryCode);
        t.commit();
    } catch (const DbError& e) {
        // Made by another workstation at the same moment.
        if (!e.isUniqueViolation())
            throw;
    }
}

std::vector<StaffNumberDetail> StaffNumberDetails(Database& db, const QString& categoryCode)
{
    std::vector<StaffNumberDetail> out;
    db.forEach(QStringLiteral("SELECT ID, 部门编号, 部门代码, 岗位类别, 岗位代码 FROM 员工工号编码规则 WHERE 类别代码 = ? "
                              "ORDER BY 部门编号, 岗位类别, ID"),
               {categoryCode}, [&](const SqlRow& r) {
                   out.push_back(StaffNumberDetail{r.integer(u"ID"), r.text(u"部门编号"), r.text(u"部门代码"),
                                                   r.text(u"岗位类别"), r.text(u"岗位代码")});
               });
    return out;
}

// Returns the message to show, empty when nothing is missing. A key without its code counts as
// missing, and so does a code without its key. Composition 3 looks only at the department pair, 2
// only at the position category pair, 0 and 1 at neither.
QString MissingDetailParts(int composition, const StaffNumberDetail& d)
{
    const bool deptMissing =
        CompositionUsesDepartment(composition) && (d.dept.isEmpty() || d.deptNumberCode.isEmpty());
    const bool postMissing =
        CompositionUsesPostCategory(composition) && (d.postCategory.isEmpty() || d.postNumberCode.isEmpty());
    if (!deptMissing && !postMissing)
        return {};
    // Where the composition takes both, the message names both.
    if (CompositionUsesDepartment(composition) && CompositionUsesPostCategory(composition))
        return QStringLiteral("请设置部门代码及岗位代码");
    return deptMissing ? QStringLiteral("请设置部门代码") : QStringLiteral("请设置岗位代码");
}

// `opened` is the row as the screen read it, `d` what to store. With `opened.id` 0 a new detail is
// inserted, otherwise that row is updated; the row's ID comes back either way.
qint64 SaveStaffNumberDetail(Database& db, const StaffNumberRule& rule, const StaffNumberDetail& opened,
                             const StaffNumberDetail& d)
{
    const QString missing = MissingDetailParts(rule.composition, d);
    if (!missing.isEmpty())
        throw AppError(missing);
    const SqlParams values{TextOrNull(rule.categoryCode), TextOrNull(d.dept), TextOrNull(d.deptNumberCode),
                           TextOrNull(d.postCategory), TextOrNull(d.postNumberCode)};
    try {
        Transaction t(db);
        holdRule(db, rule);
        qint64 id = opened.id;
        if (id == 0) {
            id = db.insert(QStringLiteral("INSERT INTO 员工工号编码规则 (类别代码, 部门编号, 部门代码, 岗位类别, 岗位代码) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           values);
        } else {
            holdDetail(db, rule, opened, QStringLiteral("该编码规则明细已被删除，请重新选择编码类别!"));
            // The counters are left out, so serials run on after a code changes: with the counter
            // at 12, the next search still starts at 13.
            db.exec(QStringLiteral("UPDATE 员工工号编码规则 SET 类别代码 = ?, 部门编号 = ?, 部门代码 = ?, 岗位类别 = ?, "
                                   "岗位代码 = ? WHERE ID = ?"),
                    values + SqlParams{id});
        }
        t.commit();
        return id;
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("该部门或岗位类别已经设置过编码规则，不能重复设置!"));
        throw;
    }
}

// The detail's counters go with its row. Numbers already held in staff records stay, and
// firstFreeSerial steps over them if the same prefix is set up again.
void DeleteStaffNumberDetail(Database& db, const StaffNumberRule& rule, const StaffNumberDetail& opened)
{
    Transaction t(db);
    holdRule(db, rule);
    holdDetail(db, rule, opened, QStringLiteral("该编码规则明细已被删除!"));
    db.exec(QStringLiteral("DELETE FROM 员工工号编码规则 WHERE ID = ?"), {opened.id});
    t.commit();
}

// A Null code marks a category as free, the same condition AssignCategoryToRule tests again when
// it writes.
std::vector<CodeName> CategoriesWithoutRule(Database& db)
{
    return LoadCodeNames(db, QStringLiteral("SELECT 类别编号, 类别名称 FROM 员工类别 WHERE 类别码 IS NULL ORDER BY 类别编号"),
                         {}, u"类别编号", u"类别名称");
}

std::vector<CodeName> CategoriesOfRule(Database& db, const QString& categoryCode)
{
    return LoadCodeNames(db, QStringLiteral("SELECT 类别编号, 类别名称 FROM 员工类别 WHERE 类别码 = ? ORDER BY 类别编号"),
                         {categoryCode}, u"类别编号", u"类别名称");
}

void AssignCategoryToRule(Database& db, const QString& employeeCategory, const StaffNumberRule& rule)
{
    if (rule.categoryCode.isEmpty())
        throw AppError(QStringLiteral("请输入类别代码"));
    Transaction t(db);
    holdRule(db, rule);
    // The Null test in the update keeps a category from moving straight between rules; it has to
    // be detached first.
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 员工类别 SET 类别码 = ? WHERE 类别编号 = ? AND 类别码 IS NULL")),
                {rule.categoryCode, employeeCategory}) != 1)
        throw AppError(QStringLiteral("员工类别%1已被删除或已设置了编码规则!").arg(employeeCategory));
    t.commit();
}

void DetachCategoryFromRule(Database& db, const QString& employeeCategory, const StaffNumberRule& rule)
{
    Transaction t(db);
    holdRule(db, rule);
    // Only the tie this rule's screen listed goes; one another workstation untied or moved meanwhile stays.
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 员工类别 SET 类别码 = NULL WHERE 类别编号 = ? AND 类别码 = ?")),
                {employeeCategory, rule.categoryCode}) != 1) {
        // The update can miss for two reasons; this lookup tells a deleted category from one whose
        // tie has changed.
        if (!db.row(QStringLiteral("SELECT 类别编号 FROM 员工类别 WHERE 类别编号 = ?"), {employeeCategory}))
            throw AppError(QStringLiteral("员工类别%1已被删除!").arg(employeeCategory));
        throw AppError(ChangedByOtherMessage(QStringLiteral("员工类别")));
    }
    t.commit();
}
