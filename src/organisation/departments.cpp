/*
 * Reads and changes departments, their dated links to a superior, and the sites they manage. A
 * department row carries its own level and display position, while its place in the tree is in the
 * link table, so a move must write both. Links and cancelled departments are ended with a date,
 * and only deletion removes rows. Writes that span several tables run in one transaction, with
 * locks and checks ahead of the changes; a refusal is thrown as an AppError before the commit.
 * Cancelling reaches furthest, into posts, holdings and staff records.
 */
#include "organisation/Departments.h"

#include "organisation/DepartmentTree.h"
#include "organisation/PostHoldings.h"
#include "platform/AppError.h"
#include "platform/CountedDaysKeys.h"
#include "platform/Database.h"
#include "platform/GuardedWrites.h"
#include "platform/Revision.h"
#include "platform/TextList.h"
#include "shell/TextChecks.h"
#include "shell/ClerkUser.h"

#include <QHash>

namespace {

// Used when a statement limited to one department, usually an open one, did not find its row.
[[noreturn]] void goneOrCancelled()
{
    throw AppError(QStringLiteral("该部门已不存在或已撤消，请刷新后重试!"));
}

// The level of a department placed under the superior; the superior must be open.
int levelUnderOpenSuperior(Database& db, const QString& superior)
{
    // No superior means top level, which is level 0; a department under a superior of level 2 gets
    // 3.
    if (superior.isEmpty())
        return 0;
    const auto r = db.row(QStringLiteral("SELECT 级别 FROM 职能部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL"),
                          {superior});
    if (!r)
        throw AppError(QStringLiteral("所选上级部门已不存在或已撤消,请重新选择!"));
    return static_cast<int>(r->integer(u"级别")) + 1;
}

// Open departments whose tree superior is the department.
bool hasOpenChildren(Database& db, const QString& code)
{
    // Goes by the link LoadLinks keeps for each department, so children are judged just as the
    // tree shows them. A department linked to itself is not its own child.
    for (const DepartmentLink& l : DepartmentTree::LoadLinks(db))
        if (l.superior == code && l.code != code)
            return true;
    return false;
}

QString nodeText(Database& db, const QString& code)
{
    return code + u' ' + GetDeptName(db, code);
}

} // namespace

// Finds cancelled departments too; endDate tells them apart. The revision read here is the one
// UpdateDepartment needs back.
std::optional<DepartmentRecord> LoadDepartment(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 职能部门new WHERE 职能部门编号 = ?"), {code});
    if (!r)
        return std::nullopt;
    DepartmentRecord d;
    d.code = r->text(u"职能部门编号");
    d.name = r->text(u"职能部门名称");
    d.categoryCode = r->text(u"职能部门类别代号");
    d.level = static_cast<int>(r->integer(u"级别"));
    d.address = r->text(u"办公地点");
    d.phone = r->text(u"电话");
    // Keeps a quota that was never set apart from a quota of 0; the writers turn it back into
    // Null.
    d.quotaSet = !r->isNull(u"编制人数");
    d.quota = static_cast<int>(r->integer(u"编制人数"));
    d.startDate = r->date(u"起始日期");
    d.duties = r->text(u"主要职责");
    d.invoices = r->integer(u"发票领用") != 0;
    d.remark = r->text(u"备注");
    d.position = r->integer(u"显示协调位置");
    d.endDate = r->dateTime(u"终止日期");
    d.revision = r->revision();
    return d;
}

QString GetDeptName(Database& db, const QString& code)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {code}));
}

// No value means there is no open link at all; a top-level department has an open link whose
// superior is empty.
std::optional<QString> OpenSuperiorOf(Database& db, const QString& code)
{
    const auto r = db.row(QStringLiteral("SELECT 上级部门编号 FROM 上级部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL"),
                          {code});
    if (!r)
        return std::nullopt;
    return r->text(u"上级部门编号");
}

std::vector<CodeName> CurrentDepartments(Database& db, const QString& except)
{
    // The exception must not reach the query as Null: a comparison with Null is never true in SQL,
    // and the list would come back empty. Ordering by length and then code is the SQL form of
    // CodeLess.
    return LoadCodeNames(db,
                         QStringLiteral("SELECT 职能部门编号, 职能部门名称 FROM 职能部门new WHERE 终止日期 IS NULL "
                                        "AND 职能部门编号 <> ? ORDER BY LENGTH(职能部门编号), 职能部门编号"),
                         {NotNull(except)}, u"职能部门编号", u"职能部门名称");
}

std::vector<CodeName> DepartmentSiblings(Database& db, const QString& code, const QString& superior)
{
    // A top-level department has an empty or Null superior.
    const QString sql =
        superior.isEmpty()
            ? QStringLiteral("SELECT d.职能部门编号, d.职能部门名称, d.显示协调位置 FROM 上级部门new l "
                             "INNER JOIN 职能部门new d ON l.职能部门编号 = d.职能部门编号 "
                             "WHERE (l.上级部门编号 = '' OR l.上级部门编号 IS NULL) AND l.终止日期 IS NULL AND d.职能部门编号 <> ? "
                             "ORDER BY d.显示协调位置, LENGTH(d.职能部门编号), d.职能部门编号")
            : QStringLiteral("SELECT d.职能部门编号, d.职能部门名称, d.显示协调位置 FROM 上级部门new l "
                             "INNER JOIN 职能部门new d ON l.职能部门编号 = d.职能部门编号 "
                             "WHERE l.上级部门编号 = ? AND l.终止日期 IS NULL AND d.职能部门编号 <> ? "
                             "ORDER BY d.显示协调位置, LENGTH(d.职能部门编号), d.职能部门编号");
    // Only the query for a real superior has a placeholder for it, and it stands before the one
    // for the code.
    SqlParams params;
    if (!superior.isEmpty())
        params << superior;
    params << code;
    return LoadCodeNames(db, sql, params, u"职能部门编号", u"职能部门名称", u"显示协调位置");
}

// Unlike levelUnderOpenSuperior it accepts a cancelled superior, and it answers an unknown one
// with no value instead of throwing.
std::optional<int> LevelUnder(Database& db, const QString& superior)
{
    if (superior.isEmpty())
        return 0;
    const auto r = db.row(QStringLiteral("SELECT 级别 FROM 职能部门new WHERE 职能部门编号 = ?"), {superior});
    if (!r)
        return std::nullopt;
    return static_cast<int>(r->integer(u"级别")) + 1;
}

// Writes the department and its first link together, so a new department is never left without a
// place in the tree.
void AddDepartment(Database& db, const DepartmentRecord& d, const QString& superior, const Stamp& stamp)
{
    if (!HasNoSpace(d.code))
        throw AppError(QStringLiteral("部门编号中不允许有空格,请重新输入!"));
    if (superior == d.code)
        throw AppError(QStringLiteral("不能选择自身上级部门!"));
    try {
        Transaction t(db);
        // Neither lookup filters on the end date, so the code and the name of a cancelled
        // department stay taken.
        if (db.row(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new WHERE 职能部门编号 = ?"), {d.code}))
            throw AppError(QStringLiteral("部门代号重复,请重新选择!"));
        if (db.row(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new WHERE 职能部门名称 = ?"), {d.name}))
            throw AppError(QStringLiteral("部门名称已存在,请重新输入!"));
        // Read inside the transaction, because the level stored with the new row depends on a
        // superior that must still be open.
        const int level = levelUnderOpenSuperior(db, superior);
        // The newest department shares the last display position.
        const qint64 position = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(显示协调位置) FROM 职能部门new")));
        db.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 级别, 办公地点, 电话, "
                               "编制人数, 起始日期, 主要职责, 发票领用, 备注, 显示协调位置, CzyDH, Updatedate) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {d.code, d.name, d.categoryCode, level, d.address, d.phone, d.quotaSet ? QVariant(d.quota) : QVariant(),
                 d.startDate, d.duties, d.invoices ? 1 : 0, d.remark, position, stamp.operatorNo, stamp.at});
        // A top-level department gets a link too, with an empty superior; OpenSuperiorOf and
        // DepartmentSiblings find it through that row.
        db.exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期, 设置原因, 备注, CzyDH, Updatedate) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {d.code, NotNull(superior), d.startDate.startOfDay(), QStringLiteral("无"), QStringLiteral(""), stamp.operatorNo,
                 stamp.at});
        t.commit();
    } catch (const DbError& e) {
        // Two clerks adding the same code at once can both pass the lookup above; the insert that
        // comes second then fails on the unique key and gets the same message.
        if (e.isUniqueViolation())
            throw AppError(QStringLiteral("部门代号重复,请重新选择!"));
        throw;
    }
}

// Writes only the department's own details. Level, display position and superior are not among
// them: MoveDepartment and MoveDepartmentPosition change those.
qint64 UpdateDepartment(Database& db, const DepartmentRecord& d, const Stamp& stamp)
{
    const auto revision = UpdateVersioned(
        db, {QStringLiteral("职能部门new"), QStringLiteral("职能部门编号 = ? AND 终止日期 IS NULL"), {d.code}, d.revision},
        {SavedColumn::unshown(QStringLiteral("职能部门类别代号"), d.categoryCode),
         SavedColumn::unshown(QStringLiteral("职能部门名称"), d.name), SavedColumn::unshown(QStringLiteral("办公地点"), d.address),
         SavedColumn::unshown(QStringLiteral("电话"), d.phone),
         SavedColumn::unshown(QStringLiteral("编制人数"), d.quotaSet ? QVariant(d.quota) : QVariant()),
         SavedColumn::unshown(QStringLiteral("起始日期"), d.startDate), SavedColumn::unshown(QStringLiteral("主要职责"), d.duties),
         SavedColumn::unshown(QStringLiteral("发票领用"), d.invoices ? 1 : 0), SavedColumn::unshown(QStringLiteral("备注"), d.remark),
         SavedColumn::stamp(QStringLiteral("CzyDH"), stamp.operatorNo), SavedColumn::stamp(QStringLiteral("Updatedate"), stamp.at)},
        QStringLiteral("部门"));
    if (!revision)
        goneOrCancelled();
    return *revision;
}

// Ended posts count as well, since one post row of any age is enough to keep the department from
// being deleted.
bool DepartmentEverHadPosts(Database& db, const QString& code)
{
    return db.row(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new WHERE 职能部门代号 = ?") + db.limit(1), {code}).has_value();
}

// For departments that were never really used: one with children below it or any post in its
// history is refused, and CancelDepartment is the way to close it.
void DeleteDepartment(Database& db, const QString& code)
{
    Transaction t(db);
    // Comes before the checks, so that they and the deletes run with the holders already locked.
    PostHoldings::LockHoldersOfDepartment(db, code);
    if (hasOpenChildren(db, code))
        throw AppError(nodeText(db, code) + QStringLiteral("已经设置下级部门,不能删除该部门!"));
    if (DepartmentEverHadPosts(db, code))
        throw AppError(nodeText(db, code) + QStringLiteral("已经设置岗位,不能删除该部门!"));
    // Any count but 1 means that the department was cancelled or removed in the meantime; its
    // links are then left alone.
    if (db.exec(QStringLiteral("DELETE FROM 职能部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL"), {code}) != 1)
        goneOrCancelled();
    // All links go, the ended ones too, as there is no department left for them to describe.
    db.exec(QStringLiteral("DELETE FROM 上级部门new WHERE 职能部门编号 = ?"), {code});
    t.commit();
}

// Ends the current link, opens one to the new superior from the same moment, and renumbers the
// levels of the whole branch. An empty superior moves the department to the top level.
void MoveDepartment(Database& db, const QString& code, const QString& superior, const QString& reason,
                    const QDateTime& start, const Stamp& stamp)
{
    if (!start.isValid())
        throw AppError(QStringLiteral("设置日期必须填写!"));
    if (superior == code)
        throw AppError(QStringLiteral("不能选择自身上级部门!"));
    Transaction t(db);
    // Reads the row with the engine's row-lock clause, so that a second move of the same
    // department waits for this one where such locks exist.
    if (!db.row(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL") +
                    db.forUpdate(),
                {code}))
        goneOrCancelled();
    const int level = levelUnderOpenSuperior(db, superior);

    // Both maps show the tree before the move. That is enough: the walk below starts from the new
    // superior, and the branch under the department does not change.
    QHash<QString, QString> superiorOf;
    QHash<QString, std::vector<QString>> childrenOf;
    for (const DepartmentLink& l : DepartmentTree::LoadLinks(db)) {
        superiorOf.insert(l.code, l.superior);
        childrenOf[l.superior].push_back(l.code);
    }
    // Walking up from the new superior must not meet the department itself.
    QSet<QString> seen;
    // If 12 is to go under 123, and 123 is under 12, the walk meets 123 and then 12 and refuses. A
    // superior without a link ends the walk, and seen ends it when the stored links already form a
    // loop.
    for (QString s = superior; !s.isEmpty() && !seen.contains(s); s = superiorOf.value(s)) {
        if (s == code)
            throw AppError(QStringLiteral("不能把部门调整到它自己的下级部门之下!"));
        seen.insert(s);
    }
    // LoadLinks keeps the link with the latest start, so a new link starting before an older one
    // would lose to it and the move would not show in the tree. An equal start is allowed, because
    // the open link wins the tie.
    const QDateTime latest =
        DateTimeOf(db.scalar(QStringLiteral("SELECT MAX(起始日期) FROM 上级部门new WHERE 职能部门编号 = ?"), {code}));
    if (latest.isValid() && start < latest)
        throw AppError(QStringLiteral("起始时间不能早于现上级部门的起始时间(%1)!")
                           .arg(latest.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));

    // Must run before the insert: afterwards it would match the new open link as well and end it
    // at once.
    db.exec(QStringLiteral("UPDATE 上级部门new SET 终止日期 = ? WHERE 职能部门编号 = ? AND 终止日期 IS NULL"), {start, code});
    db.exec(QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期, 设置原因, 备注, CzyDH, Updatedate) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {code, NotNull(superior), start, reason, QStringLiteral(""), stamp.operatorNo, stamp.at});

    // The department and everything below it take their level from the new place.
    SqlStatement setLevel(db, StateUpdate(QStringLiteral("UPDATE 职能部门new SET 级别 = ? WHERE 职能部门编号 = ?")));
    // Each department passes its level plus one to its children: moved under a superior of level
    // 1, this one gets 2, its children 3 and theirs 4.
    std::vector<std::pair<QString, int>> pending{{code, level}};
    QSet<QString> done;
    while (!pending.empty()) {
        const auto [dept, lv] = pending.back();
        pending.pop_back();
        // Stops the loop from running forever if stored links lead back to a department already
        // numbered.
        if (done.contains(dept))
            continue;
        done.insert(dept);
        setLevel.exec({lv, dept});
        for (const QString& child : childrenOf.value(dept))
            if (child != code)
                pending.push_back({child, lv + 1});
    }
    t.commit();
}

// Makes room by shifting every department at or past the target up by one, then puts this one into
// the gap. With others at 3, 4 and 5, placing it before the one at 4 moves 4 and 5 to 5 and 6 and
// gives it 4; placing it after gives it 5.
void MoveDepartmentPosition(Database& db, const QString& code, qint64 siblingPosition, bool after)
{
    const qint64 target = after ? siblingPosition + 1 : siblingPosition;
    Transaction t(db);
    // Positions are one series over the whole table, so departments elsewhere in the tree shift
    // too and keep their relative order. This has to come first, or the moved department would
    // itself be pushed on from its new position.
    db.exec(StateUpdate(QStringLiteral("UPDATE 职能部门new SET 显示协调位置 = 显示协调位置 + 1 WHERE 显示协调位置 >= ?")), {target});
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 职能部门new SET 显示协调位置 = ? WHERE 职能部门编号 = ?")), {target, code}) != 1)
        goneOrCancelled();
    t.commit();
}

namespace {

// Without the sheets' guard: the sheets' own month keys from the first day changed to the month of the
// last sheet not yet decided, so that none of them is submitted or decided meanwhile, and the set of
// sheets shared, so that no new one comes in.
void lockSheetMonthsFrom(Database& db, const QDate& from)
{
    if (!db.keyLocksApart())
        return;
    // Taken before the last month is read, so that month still holds when its keys are locked.
    db.lockKeys(CountedDaysKeys::kSpace, {CountedDaysKeys::kSheetSet}, Database::KeyLock::Shared);
    const QString last = TextOf(db.scalar(QStringLiteral("SELECT MAX(考勤年月) FROM 考勤表 WHERE 审批日期 IS NULL AND 考勤年月 >= ?"),
                                          {from.toString(QStringLiteral("yyyyMM"))}));
    // With no undecided sheet from that month on, MAX gives Null, the text is not six characters
    // long and there are no months to lock.
    if (last.size() != 6)
        return;
    std::vector<qint32> keys;
    CountedDaysKeys::AddMonths(keys, from, QDate(last.left(4).toInt(), last.mid(4, 2).toInt(), 1));
    db.lockKeys(CountedDaysKeys::kSpace, std::move(keys));
}

// The fallback for when no guard is installed: throws if a leaver has a line on a closed sheet of
// a month that reaches past the cancellation day.
void refuseLeaversOnClosedSheets(Database& db, const QStringList& leaving, const QDate& day)
{
    if (leaving.isEmpty())
        return;
    QStringList sheets;
    // A sheet counts as closed once submitted, unless it was decided against. The month is taken
    // from the day after: cancelling on 31 March looks from April on, cancelling on 30 March still
    // includes March.
    db.scan(QStringLiteral("SELECT DISTINCT s.考勤表编号 FROM 考勤表 s JOIN 考勤表详细 l ON l.考勤表编号 = s.考勤表编号 "
                           "WHERE s.考勤年月 >= ? AND s.提交日期 IS NOT NULL AND (s.审批日期 IS NULL OR s.审批通过 = 1) "
                           "AND l.员工编号 ") +
                TextListMatch(db) + QStringLiteral(" ORDER BY s.考勤表编号"),
            {day.addDays(1).toString(QStringLiteral("yyyyMM")), TextListValue(db, leaving)},
            [&](const SqlRowView& r) { sheets << r.text(0); });
    if (!sheets.isEmpty())
        throw AppError(QStringLiteral("离职员工在撤消日期以后的考勤已在已提交或已审批的考勤表中：%1。\n请先审批不同意这些考勤表后再撤消部门。")
                           .arg(sheets.mid(0, 20).join(QStringLiteral("、"))));
}

} // namespace

// Closes a department in one transaction: locks, checks, the department row, the holdings of its
// posts, the posts, then the staff. With staffLeave, those whose main post was here also leave the
// company; without it they only lose the post.
void CancelDepartment(Database& db, const ClerkUser& clerk, const QString& code, const QDateTime& date,
                      const QString& reason, bool staffLeave, const QDateTime& now, const ClosedDaysConsent& consent)
{
    const Stamp stamp{clerk.staffNo, now};
    if (!date.isValid())
        throw AppError(QStringLiteral("撤消日期必须填写!"));
    const QDate day = date.date();
    Transaction t(db);
    // Staff who leave lose the days after the date: the submissions' lock first, as every writer of
    // members' days takes it.
    const DayHoldersGuard& guard = InstalledDayHoldersGuard();
    // The cancellation day itself is still worked, so the days affected begin with the next one.
    const QDate changed = day.addDays(1);
    if (staffLeave && guard.lock)
        guard.lock(db, changed);
    else if (staffLeave)
        lockSheetMonthsFrom(db, changed);
    if (hasOpenChildren(db, code))
        throw AppError(nodeText(db, code) + QStringLiteral("已经设置下级部门,不能删除该部门!"));
    // The end date is written only where there is none, so a second cancellation matches no row
    // and is refused instead of overwriting the first date and reason.
    if (db.exec(StateUpdate(QStringLiteral("UPDATE 职能部门new SET 终止日期 = ?, 终止原因 = ? WHERE 职能部门编号 = ? AND 终止日期 IS NULL")),
                {date, reason, code}) != 1)
        goneOrCancelled();

    // Staff whose main post is one of the department's, read before their holdings end.
    QStringList leaving;
    if (staffLeave)
        db.forEach(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 离职日期 IS NULL AND 岗位编号 IN "
                                  "(SELECT 岗位代号 FROM 岗位信息new WHERE 职能部门代号 = ?)"),
                   {code}, [&](const SqlRow& r) { leaving << r.text(u"工号"); });

    // Ends the holdings of everyone on the department's posts, staying or leaving, and covers
    // second posts as well as main ones.
    for (const PostHoldings::Holding& h : PostHoldings::OpenHoldingsOfDepartment(db, code))
        PostHoldings::EndHolding(db, h, day, QStringLiteral("因部门岗位被撤销"), stamp);

    db.exec(StateUpdate(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ?, 终止原因 = ? WHERE 职能部门代号 = ? AND 终止日期 IS NULL")),
            {date, QStringLiteral("因职能部门被撤销"), code});

    // Those who leave the company keep no post anywhere. Their days after the date go to no sheet line: the
    // attendance sheets' guard, installed from above this folder, compares them and refuses for the closed
    // sheets the clerk did not go on past; without it, the plain rule that no sheet submitted or approved
    // holds a leaver's month after the date.
    const auto leave = [&] {
        // Kept as a function so that an installed guard can run these writes itself, between its
        // own steps. It uses this call's locals by reference and so must not outlive it.
        for (const QString& staffNo : leaving) {
            PostHoldings::EndHoldingsOfEmployee(db, staffNo, day, QString(), stamp);
            // The condition leaves the date and reason of somebody who has already left untouched.
            db.exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ?, 离职原因 = ? WHERE 工号 = ? AND 离职日期 IS NULL"),
                    {day, QStringLiteral("部门撤销"), staffNo});
        }
    };
    if (guard.run && !leaving.isEmpty()) {
        guard.run(db, leaving, changed, consent, leave);
    } else {
        // Lives until the end of this branch, so it spans both the check and the writes of leave.
        const GuardedWrites leavers(db);
        // Has to precede leave, since it refuses the whole cancellation by throwing.
        refuseLeaversOnClosedSheets(db, leaving, day);
        leave();
    }
    // Clears the main post for stayers and leavers alike. It must stay behind the query that fills
    // leaving, which finds those people through this very column.
    db.exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = NULL WHERE 岗位编号 IN "
                           "(SELECT 岗位代号 FROM 岗位信息new WHERE 职能部门代号 = ?)"),
            {code});
    t.commit();
}

std::vector<CodeName> CurrentSites(Database& db)
{
    return LoadCodeNames(db,
                         QStringLiteral("SELECT GYD_DH, GYD_Name FROM 设置管理处 WHERE 终止日期 IS NULL "
                                        "ORDER BY LENGTH(GYD_DH), GYD_DH"),
                         {}, u"GYD_DH", u"GYD_Name");
}

// Ended assignments are skipped, so a site that was once managed and then released is not in the
// set.
QSet<QString> ManagedSites(Database& db, const QString& dept)
{
    QSet<QString> out;
    db.forEach(QStringLiteral("SELECT 管理处代号 FROM 职能部门对应管理项目设置 WHERE 职能部门编号 = ? AND 终止日期 IS NULL"),
               {dept}, [&](const SqlRow& r) { out.insert(r.text(u"管理处代号")); });
    return out;
}

// Brings the stored state to the wanted one and does nothing when they already agree. Releasing a
// site dates its row instead of deleting it, and managing it again later adds a new row, so
// earlier periods are kept.
void SaveManagedItem(Database& db, const QString& dept, const QString& site, bool managed, const QDate& today)
{
    try {
        Transaction t(db);
        // The open row, if there is one, means that the site is managed now; its ID makes the
        // update below end that row and no other.
        const auto open = db.row(QStringLiteral("SELECT ID FROM 职能部门对应管理项目设置 WHERE 职能部门编号 = ? "
                                                "AND 管理处代号 = ? AND 终止日期 IS NULL") +
                                     db.forUpdate(),
                                 {dept, site});
        if (managed && !open)
            db.exec(QStringLiteral("INSERT INTO 职能部门对应管理项目设置 (职能部门编号, 管理处代号, 设置日期) VALUES (?, ?, ?)"),
                    {dept, site, today});
        else if (!managed && open)
            db.exec(QStringLiteral("UPDATE 职能部门对应管理项目设置 SET 终止日期 = ? WHERE ID = ?"),
                    {today, open->integer(u"ID")});
        t.commit();
    } catch (const DbError& e) {
        // Another workstation recorded the same site at the same moment: the table already says so.
        if (!e.isUniqueViolation())
            throw;
    }
}
