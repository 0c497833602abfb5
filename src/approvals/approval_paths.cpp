/*
 * Maintains the tables of approval steps, the headers of named contract and resignation paths, and
 * the links from staff categories to contract paths. Five step tables with different column names
 * share one set of functions: columnsOf picks the names, stepSql writes them into a statement
 * template and keyValue binds the path in the type its key column holds. The writes run in a
 * transaction and compare the stored rows with what the screen had shown, so a list gone stale
 * ends in an AppError instead of an overwrite. Steps in force are numbered 1..n within a path, and
 * renumber restores that after a deletion or a move. Unique indexes catch what two workstations do
 * at once, and their violations become retries or messages.
 */
#include "approvals/ApprovalPaths.h"

#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QSet>

namespace {

// The columns of one step table; the names are fixed, never user input.
struct StepColumns {
    QString table;
    QString number;
    // Holds the path a step belongs to, in one of three forms: a position category, a path code or
    // a header ID. The form decides how requirePath looks the path up and how keyValue binds it.
    QString key;
    QString dept;
    QString post;
    bool endColumn;  // steps with a 终止日期 are ended and left out of the numbering
    bool stamped;    // 起始日期 is today's date at every write, 备注 is empty text
    bool keyIsId;    // the path is the header's ID
};

// Hands out references to function-local statics, so a caller may keep the result for as long as
// it likes, also inside the lambda that AppendPathStep retries.
const StepColumns& columnsOf(StepTable t)
{
    // The initialisers are positional: table, number, key, department, post, then endColumn,
    // stamped and keyIsId. Two neighbouring names swapped here would still compile and would send
    // values to the wrong column.
    static const StepColumns change{QStringLiteral("员工信息修改审批路径"), QStringLiteral("序号"), QStringLiteral("岗位类别"),
                                    QStringLiteral("部门编号"), QStringLiteral("岗位编号"), false, false, false};
    static const StepColumns regular{QStringLiteral("员工转正审批路径"), QStringLiteral("序号"), QStringLiteral("岗位类别"),
                                     QStringLiteral("部门编号"), QStringLiteral("岗位编号"), false, false, false};
    static const StepColumns hire{QStringLiteral("员工录用审批路径"), QStringLiteral("序号"), QStringLiteral("岗位类别"),
                                  QStringLiteral("部门编号"), QStringLiteral("岗位编号"), false, false, false};
    // Contract steps can be ended but are not stamped, so an insert or change leaves 起始日期 and 备注
    // out of the statement.
    static const StepColumns contract{QStringLiteral("员工合同信息审批路径"), QStringLiteral("审批环节序号"),
                                      QStringLiteral("审批路径代号"), QStringLiteral("部门代号"), QStringLiteral("岗位代号"),
                                      true, false, false};
    static const StepColumns resign{QStringLiteral("员工离职审批路径"), QStringLiteral("审批环节序号"), QStringLiteral("路径设置ID"),
                                    QStringLiteral("部门代号"), QStringLiteral("岗位代号"), true, true, true};
    switch (t) {
    case StepTable::RecordChange: return change;
    case StepTable::Regularisation: return regular;
    case StepTable::Hire: return hire;
    case StepTable::Contract: return contract;
    case StepTable::Resignation: return resign;
    }
    return change;
}

// The statement with {T} {N} {K} {D} {P} replaced by the table's names, and {CUR} by the current-step
// condition (empty when the table has no ended steps).
QString stepSql(const StepColumns& c, QString sql, const QString& alias = {})
{
    // The alias qualifies 终止日期 in the {CUR} condition alone; a template that joins several tables
    // must write its own prefix before {N}, {K} and the others.
    const QString a = alias.isEmpty() ? QString() : alias + u'.';
    sql.replace(QStringLiteral("{T}"), c.table).replace(QStringLiteral("{N}"), c.number).replace(QStringLiteral("{K}"), c.key).replace(QStringLiteral("{D}"), c.dept).replace(QStringLiteral("{P}"), c.post);
    // {CUR} expands to a condition that begins with AND, so it has to follow an existing WHERE
    // condition. For a table without ended steps it vanishes, and "WHERE {K} = ?{CUR}" becomes
    // just the key test.
    sql.replace(QStringLiteral("{CUR}"), c.endColumn ? QStringLiteral(" AND ") + a + QStringLiteral("终止日期 IS NULL") : QString());
    return sql;
}

// Turns the text form of a path back into the value its key column stores. A resignation path "12"
// is bound as the integer 12, while a category or path code stays text and keeps leading zeros.
QVariant keyValue(const StepColumns& c, const QString& path)
{
    return c.keyIsId ? QVariant(path.toLongLong()) : QVariant(path);
}

// Retries a transaction that lost a race for a step number against another workstation.
template <class F>
auto retryOnClash(F&& f)
{
    // Attempts 0 to 4 give five runs at most; a unique violation in the fifth is reported as a
    // changed path. Other database errors leave at once. The callable has to open its own
    // transaction, as AppendPathStep does, so that each run reads the numbers afresh.
    for (int attempt = 0;; ++attempt) {
        try {
            return f();
        } catch (const DbError& e) {
            if (!e.isUniqueViolation())
                throw;
            if (attempt >= 4)
                throw AppError(kPathChangedMessage);
        }
    }
}

// Accepts the pair only when the post belongs to that department and neither has an end date. Both
// the append and the change call it inside their transaction, since the choice was made from a
// list read earlier.
void requireApprover(Database& db, const QString& dept, const QString& post)
{
    const int open = db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new p INNER JOIN 职能部门new d "
                                              "ON d.职能部门编号 = p.职能部门代号 WHERE p.岗位代号 = ? AND d.职能部门编号 = ? "
                                              "AND p.终止日期 IS NULL AND d.终止日期 IS NULL"),
                                {post, dept})
                         .toInt();
    if (open == 0)
        throw AppError(kApproverGoneMessage);
}

// The path must still be there (another workstation may have deleted it).
void requirePath(Database& db, StepTable t, const QString& path)
{
    QVariant found;
    // Each kind of path lives somewhere else: contract paths are found by code whatever their end
    // date, resignation paths by ID and only while in force, and the remaining tables by position
    // category.
    switch (t) {
    case StepTable::Contract:
        found = db.scalar(QStringLiteral("SELECT ID FROM 员工合同信息审批路径设置 WHERE 审批路径代号 = ?"), {path});
        break;
    case StepTable::Resignation:
        found = db.scalar(QStringLiteral("SELECT ID FROM 员工离职审批路径设置 WHERE ID = ? AND 终止日期 IS NULL"),
                          {path.toLongLong()});
        break;
    default:
        // The default category stands for items without a post and is accepted without a lookup in
        // 岗位类别.
        if (path == kDefaultPathCategory)
            return;
        found = db.scalar(QStringLiteral("SELECT ID FROM 岗位类别 WHERE 岗位类别编号 = ?"), {path});
        break;
    }
    if (found.isNull())
        throw AppError(kPathChangedMessage);
}

// A step cut down to what renumbering needs: the row to update and the number it holds now, which
// tells whether it has to be written at all.
struct NumberedStep {
    qint64 id;
    int number;
};

// Reads the steps in force in path order with the lock clause appended, for callers that are about
// to renumber them. The ID breaks ties, so equal numbers still come out in a fixed order.
std::vector<NumberedStep> currentSteps(Database& db, const StepColumns& c, const QString& path)
{
    std::vector<NumberedStep> out;
    for (const SqlRow& r : db.rows(stepSql(c, QStringLiteral("SELECT ID, {N} AS 环节 FROM {T} WHERE {K} = ?{CUR} "
                                                             "ORDER BY {N}, ID")) +
                                       db.forUpdate(),
                                   {keyValue(c, path)}))
        out.push_back({r.integer(u"ID"), static_cast<int>(r.integer(u"环节"))});
    return out;
}

// Gives the steps, in this order, the numbers 1..n. The unique index on the numbers holds after every
// statement, so the steps that change pass through a negative number first.
void renumber(Database& db, const StepColumns& c, const std::vector<NumberedStep>& ordered)
{
    const QString set = stepSql(c, QStringLiteral("UPDATE {T} SET {N} = ? WHERE ID = ?"));
    // Only steps whose number differs from their place are written. With numbers 1, 3, 4 left
    // after a deletion, the first row is skipped and the other two are listed to become 2 and 3.
    std::vector<std::pair<qint64, int>> changes;
    for (size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i].number != static_cast<int>(i) + 1)
            changes.emplace_back(ordered[i].id, static_cast<int>(i) + 1);
    SqlStatement update(db, set);
    // Two passes are needed for a swap: turning 2 into 3 directly would collide with the row that
    // still holds 3. The first pass parks the rows at -2 and -3, which no step in force uses, and
    // the second writes 2 and 3. Both passes must run in the caller's transaction, or negative
    // numbers could remain.
    for (const auto& [id, number] : changes)
        update.exec({-number, id});
    for (const auto& [id, number] : changes)
        update.exec({number, id});
}

QString categoryConflictText(const QString& entry)
{
    return entry + QStringLiteral(" 已经有设置，一个员工类别只能设置一次");
}

NamedPath namedPathOf(const SqlRow& r)
{
    NamedPath p;
    p.id = r.integer(u"ID");
    p.code = r.text(u"审批路径代号");
    p.name = r.text(u"审批路径名称");
    // The contract queries select no category columns, so these are read only when present. The
    // fields then stay empty for contract paths in the loaded and the reloaded copy alike, which
    // keeps the comparison in requireAsOpened valid.
    if (r.has(u"员工类别代号"))
        p.categoryCode = r.text(u"员工类别代号");
    if (r.has(u"类别名称"))
        p.categoryName = r.text(u"类别名称");
    p.singleLevel = r.integer(u"单级流转") != 0;
    p.start = r.date(u"起始日期");
    p.end = r.date(u"终止日期");
    p.remark = r.text(u"备注");
    return p;
}

// Checks run in the order code, name, category, and the first gap is the one reported. A category
// is demanded for resignation paths only, because contract paths are tied to categories through
// their own link table.
void requireFields(NamedPathKind kind, const NamedPath& p)
{
    if (p.code.isEmpty())
        throw AppError(QStringLiteral("路径代号不能为空!"));
    if (p.name.isEmpty())
        throw AppError(QStringLiteral("路径名称不能为空!"));
    if (kind == NamedPathKind::Resignation && p.categoryCode.isEmpty())
        throw AppError(QStringLiteral("员工类别不能为空!"));
}

// Used by the lookup made before a write and by the handlers of a unique violation, so the user
// reads the same text whichever of them finds the clash.
const QString kCodeTaken = QStringLiteral("审批路径代号已经存在,请重新设置!");

// A resignation path in force per category, and unique codes among paths in force; excludedId is the
// path being edited (0 when adding).
void checkResignationPath(Database& db, const NamedPath& p, qint64 excludedId)
{
    // The category is tested before the code, so a path that clashes on both is reported for its
    // category. Ended paths do not count, which lets a new path take over the category and the
    // code of one that has ended.
    const QVariant sameCategory = db.scalar(QStringLiteral("SELECT ID FROM 员工离职审批路径设置 WHERE 员工类别代号 = ? "
                                                           "AND 终止日期 IS NULL AND ID <> ?"),
                                            {p.categoryCode, excludedId});
    if (!sameCategory.isNull())
        throw AppError(QStringLiteral("已经存员工类别代号为 ") + p.categoryCode + QStringLiteral("的审批路径，不能重复设置！"),
                       Dialogs::ExeTitle());
    const QVariant sameCode = db.scalar(QStringLiteral("SELECT ID FROM 员工离职审批路径设置 WHERE 审批路径代号 = ? "
                                                       "AND 终止日期 IS NULL AND ID <> ?"),
                                        {p.code, excludedId});
    if (!sameCode.isNull())
        throw AppError(kCodeTaken);
}

} // namespace

StepTable StepTableOfFlow(ApprovalFlow flow)
{
    switch (flow) {
    case ApprovalFlow::Hire: return StepTable::Hire;
    case ApprovalFlow::RecordChange: return StepTable::RecordChange;
    case ApprovalFlow::Regularisation: return StepTable::Regularisation;
    }
    return StepTable::RecordChange;
}

// Loads a path's steps for display, joined with the names of department, post and holder. The
// joins are LEFT JOINs so that a step whose department or post no longer exists still appears and
// can be flagged. With currentOnly false, ended steps are included in tables that have them.
std::vector<PathStep> LoadPathSteps(Database& db, StepTable table, const QString& path, bool currentOnly)
{
    const StepColumns& c = columnsOf(table);
    QString sql = stepSql(c, QStringLiteral(
        "SELECT s.ID, s.{N} AS 环节, s.{D} AS 部门, s.{P} AS 岗位, d.职能部门编号 AS 部门在, d.职能部门名称, "
        "d.终止日期 AS 部门终止, p.岗位代号 AS 岗位在, p.岗位名称, p.终止日期 AS 岗位终止, p.工号 AS 岗位工号, e.姓名%1 "
        "FROM {T} s LEFT JOIN 职能部门new d ON d.职能部门编号 = s.{D} LEFT JOIN 岗位信息new p ON p.岗位代号 = s.{P} "
        "LEFT JOIN 员工档案 e ON e.工号 = p.工号 WHERE s.{K} = ?%2 ORDER BY s.{N}, s.ID"));
    // Both parts are filled only for tables with an end column, since 终止日期 does not exist in the
    // others. Replacing the two markers in one call comes after stepSql, which leaves %1 and %2
    // alone.
    sql = sql.arg(c.endColumn ? QStringLiteral(", s.终止日期 AS 环节终止") : QString(),
                  c.endColumn && currentOnly ? QStringLiteral(" AND s.终止日期 IS NULL") : QString());
    std::vector<PathStep> out;
    db.forEach(sql, {keyValue(c, path)}, [&](const SqlRow& r) {
        PathStep s;
        s.id = r.integer(u"ID");
        s.number = static_cast<int>(r.integer(u"环节"));
        s.deptCode = r.text(u"部门");
        s.postCode = r.text(u"岗位");
        s.deptName = r.text(u"职能部门名称");
        s.postName = r.text(u"岗位名称").trimmed();
        s.holderName = r.text(u"姓名");
        // The post carries a staff number, but no name was found for it in 员工档案. That is how a
        // post held for someone without a staff record yet is told from a vacant one, whose 工号 is
        // empty.
        s.reserved = s.holderName.isEmpty() && !r.text(u"岗位工号").isEmpty();
        // A department or post counts as missing both when the join found no row and when the row
        // has an end date; requireApprover would refuse either for a new step.
        s.deptMissing = r.isNull(u"部门在") || !r.isNull(u"部门终止");
        s.postMissing = r.isNull(u"岗位在") || !r.isNull(u"岗位终止");
        // The test of endColumn must come first, because 环节终止 is in the result only for tables
        // that have the column.
        s.ended = c.endColumn && !r.isNull(u"环节终止");
        out.push_back(std::move(s));
    });
    return out;
}

// Ended steps are skipped even if their approver is gone, as they no longer take part in the path.
// Three steps with vanished approvers, one of them ended, give 2.
int CountGoneApprovers(const std::vector<PathStep>& steps)
{
    int n = 0;
    for (const PathStep& s : steps)
        n += s.approverGone() && !s.ended ? 1 : 0;
    return n;
}

// One above the highest number among the steps in force, so ended steps do not push it up: steps
// in force 1 to 3 beside an ended 4 give 4. The result is only a proposal until the insert
// succeeds, because nothing here locks the path.
int NextStepNumber(Database& db, StepTable table, const QString& path)
{
    const StepColumns& c = columnsOf(table);
    return static_cast<int>(IntegerOf(db.scalar(stepSql(c, QStringLiteral("SELECT MAX({N}) FROM {T} WHERE {K} = ?{CUR}")),
                                                {keyValue(c, path)}))) +
           1;
}

// Adds a step at the end of the path and returns its ID. If two workstations both compute number
// 4, the unique index refuses the second insert, and retryOnClash runs the whole body again, which
// checks path and approver once more and then finds 5.
qint64 AppendPathStep(Database& db, StepTable table, const QString& path, const QString& dept, const QString& post,
                      const QDate& today)
{
    const StepColumns& c = columnsOf(table);
    return retryOnClash([&] {
        Transaction t(db);
        requirePath(db, table, path);
        requireApprover(db, dept, post);
        const int number = NextStepNumber(db, table, path);
        // The stamped form binds today's date and writes an empty 备注 as a literal. The value order
        // must match the column list: key, number, department, post, then the date.
        const qint64 id =
            c.stamped ? db.insert(stepSql(c, QStringLiteral("INSERT INTO {T} ({K}, {N}, {D}, {P}, 起始日期, 备注) "
                                                           "VALUES (?, ?, ?, ?, ?, '')")),
                                  {keyValue(c, path), number, dept, post, today})
                      : db.insert(stepSql(c, QStringLiteral("INSERT INTO {T} ({K}, {N}, {D}, {P}) VALUES (?, ?, ?, ?)")),
                                  {keyValue(c, path), number, dept, post});
        t.commit();
        return id;
    });
}

// Replaces the approver of a step and keeps its number, so no renumbering and no retry is needed.
// The comparison with the opened step is part of the UPDATE itself, which leaves no gap between
// check and write.
void ChangePathStep(Database& db, StepTable table, const QString& path, const PathStep& opened, const QString& dept,
                    const QString& post, const QDate& today)
{
    const StepColumns& c = columnsOf(table);
    Transaction t(db);
    requireApprover(db, dept, post);
    // Only while the step still names the approver the list showed.
    const QString asOpened = QStringLiteral(" AND COALESCE({D}, '') = ? AND COALESCE({P}, '') = ?");
    const int changed =
        c.stamped ? db.exec(stepSql(c, QStringLiteral("UPDATE {T} SET {D} = ?, {P} = ?, 起始日期 = ? WHERE ID = ? AND {K} = ?{CUR}") + asOpened),
                            {dept, post, today, opened.id, keyValue(c, path), opened.deptCode, opened.postCode})
                  : db.exec(stepSql(c, QStringLiteral("UPDATE {T} SET {D} = ?, {P} = ? WHERE ID = ? AND {K} = ?{CUR}") + asOpened),
                            {dept, post, opened.id, keyValue(c, path), opened.deptCode, opened.postCode});
    // No row matched, so a second query finds out why: if the step is still there in force,
    // another approver was named on it meanwhile; otherwise the step has gone or ended and the
    // list itself is out of date.
    if (changed != 1) {
        const bool stillThere = !db.scalar(stepSql(c, QStringLiteral("SELECT ID FROM {T} WHERE ID = ? AND {K} = ?{CUR}")),
                                           {opened.id, keyValue(c, path)})
                                     .isNull();
        throw AppError(stillThere ? kStepChangedMessage : kPathChangedMessage);
    }
    t.commit();
}

// Removes a step and closes the gap in the numbers. The lookup has no {CUR} condition, so an ended
// step can be deleted as well as one in force.
void DeletePathStep(Database& db, StepTable table, const QString& path, const PathStep& opened)
{
    const StepColumns& c = columnsOf(table);
    const qint64 stepId = opened.id;
    Transaction t(db);
    const std::optional<SqlRow> step =
        db.row(stepSql(c, QStringLiteral("SELECT {N} AS 环节, COALESCE({D}, '') AS 部门, COALESCE({P}, '') AS 岗位 "
                                         "FROM {T} WHERE ID = ? AND {K} = ?")) + db.forUpdate(),
               {stepId, keyValue(c, path)});
    if (!step)
        throw AppError(kPathChangedMessage);
    // Only the step as the list showed it: another workstation may have named another approver since.
    if (step->text(u"部门") != opened.deptCode || step->text(u"岗位") != opened.postCode)
        throw AppError(kStepChangedMessage);
    // The number is kept from before the deletion, because the shift of the ended steps below
    // compares against it.
    const QVariant number = step->value(u"环节");
    db.exec(stepSql(c, QStringLiteral("DELETE FROM {T} WHERE ID = ?")), {stepId});
    // Ended steps above the deleted one move down with the rest; no index covers them.
    if (c.endColumn)
        db.exec(stepSql(c, QStringLiteral("UPDATE {T} SET {N} = {N} - 1 WHERE {K} = ? AND {N} > ? AND 终止日期 IS NOT NULL")),
                {keyValue(c, path), number});
    // Steps in force are read again after the deletion and numbered 1..n. Deleting 2 from 1, 2, 3
    // leaves 1 and 3, and the 3 becomes 2. If the deleted step was an ended one, these numbers
    // already fit and nothing is written.
    renumber(db, c, currentSteps(db, c, path));
    t.commit();
}

// Swaps a step with the one beside it. The caller names the neighbour it saw, so a move is refused
// when another workstation has reordered the path, even if both steps still exist.
void MovePathStep(Database& db, StepTable table, const QString& path, qint64 stepId, qint64 neighbourId, bool up)
{
    const StepColumns& c = columnsOf(table);
    Transaction t(db);
    std::vector<NumberedStep> steps = currentSteps(db, c, path);
    size_t i = 0;
    while (i < steps.size() && steps[i].id != stepId)
        ++i;
    // For the first step moved up, this unsigned subtraction wraps round to a huge index. The
    // tests in the next condition are ordered so that a step not found or already first is refused
    // before steps[j] is read.
    const size_t j = up ? i - 1 : i + 1;
    if (i == steps.size() || (up && i == 0) || (!up && j >= steps.size()) || steps[j].id != neighbourId)
        throw AppError(kPathChangedMessage);
    std::swap(steps[i], steps[j]);
    renumber(db, c, steps);
    t.commit();
}

// Counts the items with an undecided step whose post leads to this category. DISTINCT makes an
// item with several open steps count once. An item whose post code has no row in 岗位信息new gets a
// NULL category and is counted under none.
int PendingItemsOfCategory(Database& db, ApprovalFlow flow, const QString& category)
{
    // An item without a post follows the '999' path.
    QString count;
    switch (flow) {
    case ApprovalFlow::Hire:
        count = QStringLiteral("SELECT COUNT(DISTINCT s.TempID) FROM 员工录用审批 s INNER JOIN 员工档案Temp i ON i.ID = s.TempID "
                               "LEFT JOIN 岗位信息new p ON p.岗位代号 = i.岗位编号 WHERE s.审批日期 IS NULL AND "
                               "CASE WHEN TRIM(COALESCE(i.岗位编号, '')) = '' THEN ? ELSE p.岗位类别代号 END = ?");
        break;
    case ApprovalFlow::RecordChange:
        count = QStringLiteral("SELECT COUNT(DISTINCT s.TempID) FROM 员工档案信息修改审批 s INNER JOIN 员工档案Temp i ON i.ID = s.TempID "
                               "LEFT JOIN 岗位信息new p ON p.岗位代号 = i.岗位编号 WHERE s.审批日期 IS NULL AND "
                               "CASE WHEN TRIM(COALESCE(i.岗位编号, '')) = '' THEN ? ELSE p.岗位类别代号 END = ?");
        break;
    case ApprovalFlow::Regularisation:
        count = QStringLiteral("SELECT COUNT(DISTINCT s.TempID) FROM 员工转正审批 s INNER JOIN 员工档案 i ON i.ID = s.TempID "
                               "LEFT JOIN 岗位信息new p ON p.岗位代号 = i.岗位编号 WHERE s.审批日期 IS NULL AND "
                               "CASE WHEN TRIM(COALESCE(i.岗位编号, '')) = '' THEN ? ELSE p.岗位类别代号 END = ?");
        break;
    }
    // The first value is what the CASE yields for an item without a post, the second the category
    // asked for. Asking for the default category therefore counts the items with a blank post.
    return db.scalar(count, {kDefaultPathCategory, category}).toInt();
}

// ---- Named paths

StepTable StepTableOfKind(NamedPathKind kind)
{
    return kind == NamedPathKind::Contract ? StepTable::Contract : StepTable::Resignation;
}

// Gives the key under which the steps of a path are stored: the code for a contract path, the ID
// as text for a resignation path. keyValue turns that text back into an integer, so an ID of 12
// travels as "12".
QString StepKeyOf(NamedPathKind kind, const NamedPath& path)
{
    return kind == NamedPathKind::Contract ? path.code : QString::number(path.id);
}

std::vector<NamedPath> LoadNamedPaths(Database& db, NamedPathKind kind, bool withEnded)
{
    std::vector<NamedPath> out;
    QString sql;
    // withEnded has an effect on contract paths only; the resignation list holds paths in force
    // either way. Sorting by length before text puts code 9 ahead of 10, which plain text order
    // would reverse.
    if (kind == NamedPathKind::Contract)
        sql = QStringLiteral("SELECT ID, 审批路径代号, 审批路径名称, 单级流转, 起始日期, 终止日期, 备注 FROM 员工合同信息审批路径设置 ") +
              (withEnded ? QString() : QStringLiteral("WHERE 终止日期 IS NULL ")) +
              QStringLiteral("ORDER BY LENGTH(审批路径代号), 审批路径代号");
    else
        sql = QStringLiteral("SELECT h.ID, h.审批路径代号, h.审批路径名称, h.员工类别代号, c.类别名称, h.单级流转, h.起始日期, "
                             "h.终止日期, h.备注 FROM 员工离职审批路径设置 h INNER JOIN 员工类别 c ON h.员工类别代号 = c.类别编号 "
                             "WHERE h.终止日期 IS NULL ORDER BY LENGTH(c.类别编号), c.类别编号, h.ID");
    db.forEach(sql, {}, [&](const SqlRow& r) { out.push_back(namedPathOf(r)); });
    return out;
}

std::optional<NamedPath> LoadNamedPath(Database& db, NamedPathKind kind, qint64 id)
{
    // Reads one path by ID, whether ended or not. The category comes by LEFT JOIN here, so a
    // resignation path whose category row is missing can still be loaded, though the INNER JOIN of
    // the list leaves it out.
    const QString sql =
        kind == NamedPathKind::Contract
            ? QStringLiteral("SELECT ID, 审批路径代号, 审批路径名称, 单级流转, 起始日期, 终止日期, 备注 FROM 员工合同信息审批路径设置 "
                             "WHERE ID = ?")
            : QStringLiteral("SELECT h.ID, h.审批路径代号, h.审批路径名称, h.员工类别代号, c.类别名称, h.单级流转, h.起始日期, "
                             "h.终止日期, h.备注 FROM 员工离职审批路径设置 h LEFT JOIN 员工类别 c ON h.员工类别代号 = c.类别编号 "
                             "WHERE h.ID = ?");
    const std::optional<SqlRow> r = db.row(sql, {id});
    if (!r)
        return std::nullopt;
    return namedPathOf(*r);
}

// Creates a path that starts today and returns its ID. The lookups give the usual refusals a clear
// message; the unique index decides when two workstations add the same code at the same moment.
qint64 AddNamedPath(Database& db, NamedPathKind kind, const NamedPath& p, const QDate& today)
{
    requireFields(kind, p);
    try {
        Transaction t(db);
        qint64 id = 0;
        if (kind == NamedPathKind::Contract) {
            // A contract code must be new among all contract paths, ended ones included, because
            // steps and category links refer to the path by its code.
            if (!db.scalar(QStringLiteral("SELECT ID FROM 员工合同信息审批路径设置 WHERE 审批路径代号 = ?"), {p.code}).isNull())
                throw AppError(kCodeTaken);
            id = db.insert(QStringLiteral("INSERT INTO 员工合同信息审批路径设置 (审批路径代号, 审批路径名称, 单级流转, 起始日期, 备注) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {p.code, p.name, p.singleLevel ? 1 : 0, today, p.remark.isNull() ? QStringLiteral("") : p.remark});
        } else {
            checkResignationPath(db, p, 0);
            id = db.insert(QStringLiteral("INSERT INTO 员工离职审批路径设置 (审批路径代号, 审批路径名称, 员工类别代号, 单级流转, 起始日期, 备注) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {p.code, p.name, p.categoryCode, p.singleLevel ? 1 : 0, today,
                            p.remark.isNull() ? QStringLiteral("") : p.remark});
        }
        t.commit();
        return id;
    } catch (const DbError& e) {
        // Another workstation added the same code (or category) meanwhile.
        if (e.isUniqueViolation())
            throw AppError(kCodeTaken);
        throw;
    }
}

namespace {

// Locks the path's row and refuses when it no longer reads as the screen showed it.
void requireAsOpened(Database& db, NamedPathKind kind, const NamedPath& opened)
{
    // The lock is taken before the values are read, so what is compared stays the same until the
    // caller commits. It uses a query on the header table alone, which keeps the joined category
    // row out of the lock.
    const QString lock = kind == NamedPathKind::Contract ? QStringLiteral("SELECT ID FROM 员工合同信息审批路径设置 WHERE ID = ?")
                                                         : QStringLiteral("SELECT ID FROM 员工离职审批路径设置 WHERE ID = ?");
    if (db.scalar(lock + db.forUpdate(), {opened.id}).isNull())
        throw AppError(kPathChangedMessage);
    const std::optional<NamedPath> now = LoadNamedPath(db, kind, opened.id);
    // Compares the stored fields of the header, not the category name, which belongs to another
    // table. QString treats a null and an empty text as equal, so that difference in the remark
    // does not cause a refusal.
    if (!now || now->code != opened.code || now->name != opened.name || now->categoryCode != opened.categoryCode ||
        now->singleLevel != opened.singleLevel || now->start != opened.start || now->end != opened.end ||
        now->remark != opened.remark)
        throw AppError(kPathChangedMessage);
}

} // namespace

// Saves an edited path if it still reads as opened. A contract path keeps its code and start date,
// while a resignation path may change its code and category and gets today as its new start date.
void UpdateNamedPath(Database& db, NamedPathKind kind, const NamedPath& opened, const NamedPath& p, const QDate& today)
{
    const qint64 id = opened.id;
    if (kind == NamedPathKind::Contract) {
        // Only the name is checked for a contract path, because the code in p is not written. An
        // empty remark is stored as NULL here, whereas the resignation branch stores empty text.
        if (p.name.isEmpty())
            throw AppError(QStringLiteral("路径名称不能为空!"));
        Transaction t(db);
        requireAsOpened(db, kind, opened);
        // The code never changes: steps and category links refer to it.
        const int changed = db.exec(QStringLiteral("UPDATE 员工合同信息审批路径设置 SET 审批路径名称 = ?, 单级流转 = ?, 备注 = ? "
                                                   "WHERE ID = ?"),
                                    {p.name, p.singleLevel ? 1 : 0, p.remark.isEmpty() ? QVariant() : QVariant(p.remark), id});
        if (changed != 1)
            throw AppError(kPathChangedMessage);
        t.commit();
        return;
    }
    requireFields(kind, p);
    try {
        Transaction t(db);
        requireAsOpened(db, kind, opened);
        // Its own ID is excluded, otherwise a path saved with unchanged code and category would
        // clash with itself.
        checkResignationPath(db, p, id);
        const int changed = db.exec(QStringLiteral("UPDATE 员工离职审批路径设置 SET 审批路径代号 = ?, 审批路径名称 = ?, 员工类别代号 = ?, "
                                                   "单级流转 = ?, 起始日期 = ?, 备注 = ? WHERE ID = ? AND 终止日期 IS NULL"),
                                    {p.code, p.name, p.categoryCode, p.singleLevel ? 1 : 0, today,
                                     p.remark.isNull() ? QStringLiteral("") : p.remark, id});
        if (changed != 1)
            throw AppError(kPathChangedMessage);
        t.commit();
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(kCodeTaken);
        throw;
    }
}

// Ended steps count too, so a path that has only those left still cannot be deleted. Contract
// steps carry the path's code, hence the join to get from the ID to them; resignation steps carry
// the ID itself.
bool NamedPathHasSteps(Database& db, NamedPathKind kind, qint64 id)
{
    const QString sql = kind == NamedPathKind::Contract
                            ? QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径 s INNER JOIN 员工合同信息审批路径设置 h "
                                             "ON h.审批路径代号 = s.审批路径代号 WHERE h.ID = ?")
                            : QStringLiteral("SELECT COUNT(*) FROM 员工离职审批路径 WHERE 路径设置ID = ?");
    return db.scalar(sql, {id}).toInt() > 0;
}

void DeleteNamedPath(Database& db, NamedPathKind kind, qint64 id)
{
    Transaction t(db);
    // The path is loaded for its code as well as to prove it exists: the category links of a
    // contract path are stored under the code, not the ID.
    const std::optional<NamedPath> path = LoadNamedPath(db, kind, id);
    if (!path)
        throw AppError(kPathChangedMessage);
    if (NamedPathHasSteps(db, kind, id))
        throw AppError(kind == NamedPathKind::Contract ? QStringLiteral("员工合同信息审批路径已经关联,不能删除！")
                                                       : QStringLiteral("员工离职审批路径已经关联,不能删除！"),
                       Dialogs::ExeTitle());
    if (kind == NamedPathKind::Contract) {
        // The links would otherwise keep their categories from every other path.
        db.exec(QStringLiteral("DELETE FROM 员工合同信息审批路径对应员工类别 WHERE 审批路径代号 = ?"), {path->code});
        db.exec(QStringLiteral("DELETE FROM 员工合同信息审批路径设置 WHERE ID = ?"), {id});
    } else {
        db.exec(QStringLiteral("DELETE FROM 员工离职审批路径设置 WHERE ID = ?"), {id});
    }
    t.commit();
}

// Returns a row for each staff category, with an empty pathCode when no contract path has it.
// SetContractPathCategories relies on the unlinked ones being present, since that is where it
// finds the links to add.
std::vector<CategoryLink> ContractCategoryLinks(Database& db)
{
    std::vector<CategoryLink> out;
    db.forEach(QStringLiteral("SELECT c.类别编号, c.类别名称, l.审批路径代号 FROM 员工类别 c LEFT JOIN 员工合同信息审批路径对应员工类别 l "
                              "ON l.员工类别代号 = c.类别编号 ORDER BY LENGTH(c.类别编号), c.类别编号"),
               {}, [&](const SqlRow& r) {
                   out.push_back({r.text(u"类别编号"), r.text(u"类别编号") + u' ' + r.text(u"类别名称"), r.text(u"审批路径代号")});
               });
    return out;
}

// Makes the path's categories equal to chosen, provided they are still those in listed, which the
// screen showed. With A on this path, B free and C on another, choosing B unlinks A and links B;
// choosing B and C is refused because of C, and nothing changes.
void SetContractPathCategories(Database& db, const QString& pathCode, const QStringList& chosen, const QStringList& listed)
{
    try {
        Transaction t(db);
        // The path's lock orders two saves of its categories.
        if (db.scalar(QStringLiteral("SELECT ID FROM 员工合同信息审批路径设置 WHERE 审批路径代号 = ?") + db.forUpdate(), {pathCode})
                .isNull())
            throw AppError(kPathChangedMessage);
        const std::vector<CategoryLink> links = ContractCategoryLinks(db);
        // Compared as sets, so the order in which the screen listed the categories does not
        // matter.
        QSet<QString> linkedNow;
        for (const CategoryLink& l : links)
            if (l.pathCode == pathCode)
                linkedNow.insert(l.categoryCode);
        if (linkedNow != QSet<QString>(listed.begin(), listed.end()))
            throw AppError(kPathCategoriesChangedMessage);
        const QSet<QString> wanted(chosen.begin(), chosen.end());
        // Every refusal is found before anything is written.
        QStringList conflicts;
        for (const CategoryLink& l : links)
            if (wanted.contains(l.categoryCode) && !l.pathCode.isEmpty() && l.pathCode != pathCode)
                conflicts << categoryConflictText(l.categoryText);
        if (!conflicts.isEmpty())
            throw AppError(conflicts.join(u'\n'));
        // Walks the categories read above, not the chosen codes, so a code without a category row
        // is ignored. A category already linked here and still wanted matches neither branch and
        // keeps its row.
        for (const CategoryLink& l : links) {
            if (l.pathCode == pathCode && !wanted.contains(l.categoryCode))
                db.exec(QStringLiteral("DELETE FROM 员工合同信息审批路径对应员工类别 WHERE 员工类别代号 = ? AND 审批路径代号 = ?"),
                        {l.categoryCode, pathCode});
            else if (l.pathCode.isEmpty() && wanted.contains(l.categoryCode))
                db.exec(QStringLiteral("INSERT INTO 员工合同信息审批路径对应员工类别 (审批路径代号, 员工类别代号) VALUES (?, ?)"),
                        {pathCode, l.categoryCode});
        }
        t.commit();
    } catch (const DbError& e) {
        // Another workstation linked one of the categories meanwhile.
        if (e.isUniqueViolation())
            throw AppError(kPathChangedMessage);
        throw;
    }
}
