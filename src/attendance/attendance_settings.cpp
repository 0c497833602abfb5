/*
 * Maintains the setup data behind attendance: units with their scope, clerks and approval path,
 * then items, categories, cut-off and period days, hours-based pairs, quantity mappings and
 * late/early limits. The load functions give a screen plain rows, and many of the save functions
 * take back what that screen showed, as a revision, a map of row keys or the old row, and refuse
 * when the stored data has moved on. A refusal is an AppError thrown by refuse. Writers that need
 * several statements open a Transaction, lock, check, write and commit last, so a refusal leaves
 * before the commit. Units, scope rows, clerks and hours pairs can be closed with an end date, and
 * a row with a null 终止日期 is the live one.
 */
#include "attendance/AttendanceSettings.h"

#include "platform/Database.h"
#include "platform/Revision.h"
#include "platform/TypedText.h"

#include <algorithm>

namespace {

QString trimmed(const QString& s)
{
    return s.trimmed();
}

// The noreturn mark matters to callers: they dereference a row right after `if (!row)
// refuse(...)`, and UpdateQuantityMapping ends in a refusal with no return statement after it.
[[noreturn]] void refuse(const QString& message)
{
    throw AppError(message);
}

// Looks for the plain space and the tab anywhere in the code, not just at its ends, so "A 1" is
// refused and not shortened.
void requireNoBlank(const QString& code)
{
    if (code.contains(u' ') || code.contains(u'\t'))
        refuse(QStringLiteral("编号中不能含有空格！"));
}

// Renumbers the unit's steps 1..n in the order given; through negative numbers, since the unique index
// on (考勤ID, 序号) is checked row by row.
void numberSteps(Database& db, const std::vector<qint64>& ordered)
{
    // Two steps with IDs 7 and 9 go to -1 and -2 first, then to 1 and 2. Writing the positive
    // numbers directly would give a moved step a number its neighbour still holds. The caller's
    // transaction must cover both passes, or the negative numbers could be left stored.
    SqlStatement set(db, QStringLiteral("UPDATE 考勤表审批路径设置 SET 序号 = ? WHERE ID = ?"));
    for (size_t i = 0; i < ordered.size(); ++i)
        set.exec({-static_cast<int>(i + 1), ordered[i]});
    for (size_t i = 0; i < ordered.size(); ++i)
        set.exec({static_cast<int>(i + 1), ordered[i]});
}

// The unit's step IDs in path order, with ID settling equal numbers. The rows are read for update,
// so the caller opens its transaction first and the order stays put until numberSteps has written
// it back.
std::vector<qint64> storedSteps(Database& db, qint64 unitId)
{
    std::vector<qint64> ids;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID FROM 考勤表审批路径设置 WHERE 考勤ID = ? ORDER BY 序号, ID") +
                                       db.forUpdate(),
                                   {unitId}))
        ids.push_back(r.integer(u"ID"));
    return ids;
}

// The name is found through the staff number kept on the post itself (岗位信息new.工号), not through the
// holdings table. The inner join yields no row when the post names nobody on file.
QString holderOfPost(Database& db, const QString& postCode)
{
    return TextOf(db.scalar(QStringLiteral("SELECT e.姓名 FROM 岗位信息new p JOIN 员工档案 e ON e.工号 = p.工号 "
                                           "WHERE p.岗位代号 = ?"),
                            {postCode}));
}

} // namespace

// Surrounding blanks are dropped before parsing, so " 25 " gives 25. Empty text, "3.5" and "abc"
// fail in toInt and get the same message as 32 or -1. Zero is a valid answer.
int ParseCutOffDay(const QString& text)
{
    const QString t = trimmed(text);
    bool ok = false;
    const int day = t.toInt(&ok);
    if (!ok || day < 0 || day > 31)
        refuse(QStringLiteral("只能输入0-31范围内的数据"));
    return day;
}

// ---------------------------------------------------------------- units

std::vector<UnitListRow> LoadUnitList(Database& db, bool withEnded)
{
    std::vector<UnitListRow> out;
    // Sorted by code and then ID, because an ended unit may share its code with a later one and
    // the two should keep a fixed order when withEnded lists both.
    const QString sql = QStringLiteral("SELECT 考勤ID, 考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, 终止日期, 考勤截止日期, "
                                       "修订号 FROM 考勤部门设置") +
                        (withEnded ? QString() : QStringLiteral(" WHERE 终止日期 IS NULL")) +
                        QStringLiteral(" ORDER BY 考勤类型编号, 考勤ID");
    for (const SqlRow& r : db.rows(sql)) {
        UnitListRow u;
        u.id = r.integer(u"考勤ID");
        u.code = r.text(u"考勤类型编号");
        u.name = r.text(u"考勤类型名称").trimmed();
        u.deptCode = r.text(u"考勤部门编号");
        u.deptText = r.text(u"部门名称").trimmed();
        u.start = r.date(u"开始日期");
        u.end = r.date(u"终止日期");
        u.cutOffDay = static_cast<int>(r.integer(u"考勤截止日期"));
        u.revision = r.revision();
        out.push_back(u);
    }
    return out;
}

bool UnitHeadApproves(Database& db, qint64 unitId)
{
    return IntegerOf(db.scalar(QStringLiteral("SELECT 部门主管审批 FROM 考勤部门设置 WHERE 考勤ID = ?"), {unitId})) != 0;
}

// The code must be unique among live units only, so the number of an ended unit can be used again.
// The look-up gives the usual refusal, and the insert's unique violation covers a unit stored
// between the look-up and the insert.
qint64 CreateAttendanceUnit(Database& db, const UnitFields& f)
{
    requireNoBlank(f.code);
    if (f.deptCode.isEmpty() || f.deptCode == kNoPostEntry)
        refuse(QStringLiteral("请选择考勤部门！"));
    Transaction tx(db);
    if (!db.scalar(QStringLiteral("SELECT 考勤ID FROM 考勤部门设置 WHERE 考勤类型编号 = ? AND 终止日期 IS NULL"), {f.code})
             .isNull())
        refuse(QStringLiteral("已存在相同编号的考勤类型，请重新输入！"));
    qint64 id = 0;
    try {
        id = db.insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                      "考勤截止日期, 部门主管审批) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {f.code, f.name, f.deptCode, f.deptText, f.start, f.cutOffDay, f.headApproves ? 1 : 0},
                       QStringLiteral("考勤ID"));
    } catch (const DbError& e) {
        if (e.isUniqueViolation())  // another workstation took the number meanwhile
            refuse(QStringLiteral("已存在相同编号的考勤类型，请重新输入！"));
        // Other database errors are not about the number and go on to the caller unchanged.
        throw;
    }
    tx.commit();
    return id;
}

// The unit's code is not among the saved columns, so f.code is ignored here and the number given
// at creation stays. The revision read when the form was opened guards the write.
void UpdateAttendanceUnit(Database& db, qint64 unitId, qint64 openedRevision, const UnitFields& f)
{
    if (f.deptCode.isEmpty() || f.deptCode == kNoPostEntry)
        refuse(QStringLiteral("请选择考勤部门！"));
    Transaction tx(db);
    // The condition on 终止日期 leaves an ended unit untouched: it matches no row, as a missing one
    // does, and both lead to the not-found refusal below.
    const auto saved = UpdateVersioned(
        db, {QStringLiteral("考勤部门设置"), QStringLiteral("考勤ID = ? AND 终止日期 IS NULL"), {unitId}, openedRevision},
        {SavedColumn::unshown(QStringLiteral("考勤类型名称"), f.name), SavedColumn::unshown(QStringLiteral("考勤部门编号"), f.deptCode),
         SavedColumn::unshown(QStringLiteral("部门名称"), f.deptText), SavedColumn::unshown(QStringLiteral("开始日期"), f.start),
         SavedColumn::unshown(QStringLiteral("考勤截止日期"), f.cutOffDay),
         SavedColumn::unshown(QStringLiteral("部门主管审批"), f.headApproves ? 1 : 0)},
        QStringLiteral("考勤类型"));
    if (!saved)
        refuse(QStringLiteral("未找到相同编号的考勤类型，无法进行修改！"));
    tx.commit();
}

// Returns false when no live unit has this ID. Because the update asks for a null 终止日期, ending a
// unit a second time keeps the first end date.
bool EndAttendanceUnit(Database& db, qint64 unitId, const QDate& day)
{
    return db.exec(StateUpdate(QStringLiteral("UPDATE 考勤部门设置 SET 终止日期 = ? WHERE 考勤ID = ? AND 终止日期 IS NULL")), {day, unitId}) >
           0;
}

// Maps each listed unit's ID to the revision shown for it. All units share one transaction, and
// the first that fails its check stops the run before the commit, so the new day is stored for the
// whole list or for none. The day is written as given; ParseCutOffDay is what limits typed text to
// 0-31.
void SetUnitsCutOffDay(Database& db, const QHash<qint64, qint64>& shownRevisions, int day)
{
    Transaction tx(db);
    for (auto it = shownRevisions.cbegin(); it != shownRevisions.cend(); ++it)
        if (!UpdateVersioned(db, {QStringLiteral("考勤部门设置"), QStringLiteral("考勤ID = ?"), {it.key()}, it.value()},
                             {SavedColumn::unshown(QStringLiteral("考勤截止日期"), day)}, QStringLiteral("考勤类型")))
            refuse(kUnitChangedMessage);
    tx.commit();
}

// ---------------------------------------------------------------- scope

namespace {

// One scope table's fixed statements.
struct ScopeTable {
    // The aliases k and c let scopeRows read three tables whose key and code columns have
    // different names.
    QString select;  // k: the row's key, c: the code, the unit's live rows
    QString end;
    QString insert;
    // Must agree with the markers in `insert`: five values are bound when true, three when false.
    bool stamped;  // czydh and updatedate
};
// LoadUnitScope and SaveUnitScope pick these by position: 0 is departments, 1 post categories, 2
// staff categories. Reordering the entries would store one kind of code in another kind's table.
const ScopeTable kScopeTables[] = {
    {QStringLiteral("SELECT 考勤范围ID AS k, 部门编号 AS c FROM 考勤范围设置 WHERE 考勤ID = ? AND 终止日期 IS NULL "
                    "ORDER BY 考勤范围ID"),
     QStringLiteral("UPDATE 考勤范围设置 SET 终止日期 = ? WHERE 考勤范围ID = ? AND 终止日期 IS NULL"),
     QStringLiteral("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期) VALUES (?, ?, ?)"), false},
    {QStringLiteral("SELECT ID AS k, 岗位类别编号 AS c FROM 考勤岗位类别范围设置 WHERE 考勤ID = ? AND 终止日期 IS NULL "
                    "ORDER BY ID"),
     QStringLiteral("UPDATE 考勤岗位类别范围设置 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL"),
     QStringLiteral("INSERT INTO 考勤岗位类别范围设置 (考勤ID, 岗位类别编号, 设置日期, czydh, updatedate) "
                    "VALUES (?, ?, ?, ?, ?)"),
     true},
    {QStringLiteral("SELECT ID AS k, 员工类别编号 AS c FROM 考勤员工类别范围设置 WHERE 考勤ID = ? AND 终止日期 IS NULL "
                    "ORDER BY ID"),
     QStringLiteral("UPDATE 考勤员工类别范围设置 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL"),
     QStringLiteral("INSERT INTO 考勤员工类别范围设置 (考勤ID, 员工类别编号, 设置日期, czydh, updatedate) "
                    "VALUES (?, ?, ?, ?, ?)"),
     true},
};

// Maps each live code to its row key. Should a code have two live rows, say keys 4 and 9, the
// select's order makes the lower key 4 the one kept. Loading and saving both follow this rule, so
// their maps can be compared. Locking needs the caller's open transaction.
QHash<QString, qint64> scopeRows(Database& db, const ScopeTable& t, qint64 unitId, bool lock)
{
    QHash<QString, qint64> out;
    for (const SqlRow& r : db.rows(t.select + (lock ? db.forUpdate() : QString()), {unitId}))
        if (!out.contains(r.text(u"c")))
            out.insert(r.text(u"c"), r.integer(u"k"));
    return out;
}

// Brings one scope table from the rows in force to the chosen codes, touching only what differs,
// and returns the number of rows written. With A and B in force and B and C chosen, A is ended, C
// is inserted, B keeps its row and start date, and the result is 2.
int writeScopeDifference(Database& db, const ScopeTable& t, qint64 unitId, const QHash<QString, qint64>& opened,
                         const QSet<QString>* shown, const QSet<QString>& chosen, const QDate& today,
                         const QString& operatorNo)
{
    const QHash<QString, qint64> inForce = scopeRows(db, t, unitId, true);
    // Keys are compared along with codes: a code ended and set again since the screen opened has a
    // new key, and so counts as changed even though the list of codes looks the same.
    if (inForce != opened)
        refuse(kScopeChangedMessage);
    int written = 0;
    SqlStatement end(db, t.end);
    // A code in force but not chosen is ended only if the screen offered it. One missing from
    // `shown` could not have been unticked by the user, so it stays in force. A null `shown` means
    // that every code counts as offered.
    for (auto it = inForce.cbegin(); it != inForce.cend(); ++it)
        if (!chosen.contains(it.key()) && (!shown || shown->contains(it.key())))
            written += end.exec({today, it.value()});
    SqlStatement add(db, t.insert);
    // A QSet has no fixed iteration order; sorting makes the inserts, and so the order of the new
    // rows, the same on each run.
    QStringList codes(chosen.cbegin(), chosen.cend());
    codes.sort();
    for (const QString& code : codes) {
        if (inForce.contains(code))
            continue;
        if (t.stamped)
            add.exec({unitId, code, today, operatorNo, today.startOfDay()});
        else
            add.exec({unitId, code, today});
        ++written;
    }
    return written;
}

// For fixed statements without bound values that name their two columns c and n.
std::vector<CodeName> codeNames(Database& db, const QString& sql)
{
    std::vector<CodeName> out;
    for (const SqlRow& r : db.rows(sql))
        out.push_back({r.text(u"c"), r.text(u"n")});
    return out;
}

} // namespace

UnitScope LoadUnitScope(Database& db, qint64 unitId)
{
    // Read without locks. The caller hands these maps back as ScopeChoice::opened, and
    // SaveUnitScope compares them with the rows it then reads under lock.
    return {scopeRows(db, kScopeTables[0], unitId, false), scopeRows(db, kScopeTables[1], unitId, false),
            scopeRows(db, kScopeTables[2], unitId, false)};
}

// Stores the three scope lists as one change and returns the rows ended and added over all of
// them. A mismatch in the last table also discards what was written for the first two, since the
// commit follows all three.
int SaveUnitScope(Database& db, qint64 unitId, const ScopeChoice& choice, const QDate& today,
                  const QString& operatorNo)
{
    if (unitId <= 0)
        refuse(QStringLiteral("未选择相应的考勤类型！"));
    Transaction tx(db);
    // Two saves of one unit's scope take turns on the unit's row: the later one reads the rows in force
    // after the other's commit, also where the scope had none to lock.
    db.scalar(QStringLiteral("SELECT 考勤ID FROM 考勤部门设置 WHERE 考勤ID = ?") + db.forUpdate(), {unitId});
    // Only departments carry a list of what the screen showed. The two category calls pass
    // nullptr, so a category in force that was not chosen is ended.
    int written = writeScopeDifference(db, kScopeTables[0], unitId, choice.opened.departments, &choice.shownDepartments,
                                       choice.departments, today, operatorNo);
    written += writeScopeDifference(db, kScopeTables[1], unitId, choice.opened.postCategories, nullptr,
                                    choice.postCategories, today, operatorNo);
    written += writeScopeDifference(db, kScopeTables[2], unitId, choice.opened.staffCategories, nullptr,
                                    choice.staffCategories, today, operatorNo);
    tx.commit();
    return written;
}

// Departments of this unit that another live unit also has in its live scope. DISTINCT is needed
// because a department shared with two other units would otherwise come twice. The kNoPostEntry
// code is left out, as it does not count as an overlap.
QStringList OverlappingDepartments(Database& db, qint64 unitId)
{
    QStringList out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT DISTINCT s.部门编号 AS c FROM 考勤范围设置 s "
                                                  "JOIN 考勤范围设置 o ON o.部门编号 = s.部门编号 AND o.考勤ID <> s.考勤ID "
                                                  "AND o.终止日期 IS NULL "
                                                  "JOIN 考勤部门设置 u ON u.考勤ID = o.考勤ID AND u.终止日期 IS NULL "
                                                  "WHERE s.考勤ID = ? AND s.终止日期 IS NULL AND s.部门编号 <> ? ORDER BY c"),
                                   {unitId, kNoPostEntry}))
        out << r.text(u"c");
    return out;
}

std::vector<CodeName> PostCategories(Database& db)
{
    return codeNames(db, QStringLiteral("SELECT 岗位类别编号 AS c, 岗位类别名称 AS n FROM 岗位类别 ORDER BY 岗位类别编号"));
}

std::vector<CodeName> StaffCategories(Database& db)
{
    return codeNames(db, QStringLiteral("SELECT 类别编号 AS c, 类别名称 AS n FROM 员工类别 ORDER BY 类别编号"));
}

// ---------------------------------------------------------------- clerks

std::vector<PostChoice> LivePostsOfDepartment(Database& db, const QString& deptCode)
{
    // The left join keeps posts that nobody holds in the list, so a vacant post can still be
    // chosen.
    std::vector<PostChoice> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT p.岗位代号, p.岗位名称, e.姓名 FROM 岗位信息new p "
                                                  "LEFT JOIN 员工档案 e ON e.工号 = p.工号 "
                                                  "WHERE p.职能部门代号 = ? AND p.终止日期 IS NULL ORDER BY p.岗位代号"),
                                   {deptCode}))
        out.push_back({r.text(u"岗位代号"), r.text(u"岗位名称"), r.text(u"姓名")});
    return out;
}

// An ended post stays readable with a mark after its name, as in "P01 文员(已终止)".
QString ClerkRow::postText() const
{
    return postCode + u' ' + postName + (postEnded ? QStringLiteral("(已终止)") : QString());
}

// Compares the name stored with the clerk row against the post's present holder. No holder gives
// the vacant text with the old name, a different holder gives both names, and an equal one gives
// the name alone.
QString ClerkRow::nameText() const
{
    if (!holder)
        return QStringLiteral("当前无员工 原：") + storedName;
    if (*holder != storedName)
        return QStringLiteral("当前：") + *holder + QStringLiteral(" 原：") + storedName;
    return storedName;
}

std::vector<ClerkRow> LoadClerks(Database& db, qint64 unitId, bool withEnded)
{
    std::vector<ClerkRow> out;
    // The post is joined without asking whether it has ended, so a clerk whose post was closed
    // still appears, with postEnded set.
    const QString sql = QStringLiteral("SELECT c.ID, c.岗位编号, c.姓名, c.开始日期, c.终止日期, p.岗位名称, p.终止日期 AS 岗位终止, "
                                       "p.工号 AS 持有人, e.姓名 AS 当前姓名 FROM 考勤人员设置 c "
                                       "JOIN 岗位信息new p ON p.岗位代号 = c.岗位编号 "
                                       "LEFT JOIN 员工档案 e ON e.工号 = p.工号 WHERE c.考勤ID = ?") +
                        (withEnded ? QString() : QStringLiteral(" AND c.终止日期 IS NULL")) +
                        QStringLiteral(" ORDER BY c.开始日期, c.岗位编号, c.ID");
    for (const SqlRow& r : db.rows(sql, {unitId})) {
        ClerkRow c;
        c.id = r.integer(u"ID");
        c.postCode = r.text(u"岗位编号");
        c.postName = r.text(u"岗位名称");
        c.postEnded = !r.isNull(u"岗位终止");
        c.storedName = r.text(u"姓名");
        // The holder stays unset unless the post names a staff number and that number has an
        // employee record with a name. This is what nameText reports as a vacant post.
        if (!r.text(u"持有人").isEmpty() && !r.isNull(u"当前姓名"))
            c.holder = r.text(u"当前姓名");
        c.start = r.date(u"开始日期");
        c.end = r.date(u"终止日期");
        out.push_back(c);
    }
    return out;
}

// The holder's name is copied into the row at this moment. Later changes of holder do not alter
// it, which is what lets nameText show the old name beside the present one.
qint64 AddClerk(Database& db, qint64 unitId, const QString& postCode, const QDate& start)
{
    if (unitId <= 0)
        refuse(QStringLiteral("未选择相应的考勤类型！"));
    if (postCode.isEmpty())
        refuse(QStringLiteral("请选择岗位"));
    return db.insert(QStringLiteral("INSERT INTO 考勤人员设置 (考勤ID, 岗位编号, 姓名, 开始日期) VALUES (?, ?, ?, ?)"),
                     {unitId, postCode, holderOfPost(db, postCode), start});
}

// The row is locked, compared with what the screen showed and then written, so nothing can change
// between the check and the update. Post, start and end dates are compared; the stored name is
// not.
void UpdateClerk(Database& db, const ClerkRow& shown, const QString& postCode, const QDate& start)
{
    if (postCode.isEmpty())
        refuse(QStringLiteral("请选择岗位"));
    const qint64 clerkId = shown.id;
    Transaction tx(db);
    const auto row = db.row(QStringLiteral("SELECT 岗位编号, 姓名, 开始日期, 终止日期 FROM 考勤人员设置 WHERE ID = ?") + db.forUpdate(),
                            {clerkId});
    if (!row)
        refuse(QStringLiteral("该考勤人员已被删除！"));
    if (row->text(u"岗位编号") != shown.postCode || row->date(u"开始日期") != shown.start ||
        row->date(u"终止日期") != shown.end)
        refuse(kClerkChangedMessage);
    // With the post unchanged the stored name is kept, even if someone else holds the post by now,
    // so correcting only the start date does not lose who was set. A new post takes its present
    // holder's name.
    const QString name = row->text(u"岗位编号") == postCode ? row->text(u"姓名") : holderOfPost(db, postCode);
    db.exec(QStringLiteral("UPDATE 考勤人员设置 SET 岗位编号 = ?, 姓名 = ?, 开始日期 = ? WHERE ID = ?"),
            {postCode, name, start, clerkId});
    tx.commit();
}

void EndClerk(Database& db, qint64 clerkId, const QDate& day)
{
    db.exec(QStringLiteral("UPDATE 考勤人员设置 SET 终止日期 = ? WHERE ID = ?"), {day, clerkId});
}

void DeleteClerk(Database& db, qint64 clerkId)
{
    db.exec(QStringLiteral("DELETE FROM 考勤人员设置 WHERE ID = ?"), {clerkId});
}

// ---------------------------------------------------------------- approval path

QString UnitApprovalStep::deptText() const
{
    // The code comes from the step itself, so it can be shown even when the department's row is
    // gone.
    return deptCode + u' ' + (deptGone ? QStringLiteral("(已不存在)") : deptName);
}

// A post that is gone has neither name nor holder to show. For one that exists, the brackets
// appear only when somebody holds it, as in "P01 主任(张三)" against "P01 主任".
QString UnitApprovalStep::postText() const
{
    if (postGone)
        return postCode + QStringLiteral(" (已不存在)");
    return postCode + u' ' + postName + (holder.isEmpty() ? QString() : u'(' + holder + u')');
}

std::vector<UnitApprovalStep> LoadApprovalPath(Database& db, qint64 unitId)
{
    std::vector<UnitApprovalStep> out;
    // Left joins keep steps whose department or post no longer exists; an inner join would
    // silently shorten the path. The aliases 部门 and 岗位 are the joined tables' own codes, null when
    // nothing matched, while s.部门编号 and s.岗位编号 are the codes stored with the step.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT s.ID, s.序号, s.部门编号, s.岗位编号, d.职能部门编号 AS 部门, d.职能部门名称, "
                                                  "p.岗位代号 AS 岗位, p.岗位名称, e.姓名 FROM 考勤表审批路径设置 s "
                                                  "LEFT JOIN 职能部门new d ON d.职能部门编号 = s.部门编号 "
                                                  "LEFT JOIN 岗位信息new p ON p.岗位代号 = s.岗位编号 "
                                                  "LEFT JOIN 员工档案 e ON e.工号 = p.工号 "
                                                  "WHERE s.考勤ID = ? ORDER BY s.序号, s.ID"),
                                   {unitId})) {
        UnitApprovalStep s;
        s.id = r.integer(u"ID");
        s.number = static_cast<int>(r.integer(u"序号"));
        s.deptCode = r.text(u"部门编号");
        s.postCode = r.text(u"岗位编号");
        s.deptName = r.text(u"职能部门名称");
        s.postName = r.text(u"岗位名称");
        s.holder = r.text(u"姓名");
        s.deptGone = r.isNull(u"部门");
        // Gone means that the post has no row at all. A post that has only ended still joins and
        // is shown by name.
        s.postGone = r.isNull(u"岗位");
        out.push_back(s);
    }
    return out;
}

// Appends the step to the end of the path. Stored numbers 1 and 3 become 1 and 2, and the new step
// gets 3, which is free only because the renumbering came first.
qint64 AddApprovalStep(Database& db, qint64 unitId, const QString& deptCode, const QString& postCode)
{
    if (unitId <= 0)
        refuse(QStringLiteral("未选择相应的考勤类型！"));
    Transaction tx(db);
    const std::vector<qint64> steps = storedSteps(db, unitId);
    numberSteps(db, steps);  // closes any gap another workstation left
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)"),
                                {unitId, static_cast<int>(steps.size() + 1), deptCode, postCode});
    tx.commit();
    return id;
}

void UpdateApprovalStep(Database& db, const UnitApprovalStep& shown, const QString& deptCode, const QString& postCode)
{
    Transaction tx(db);
    // No row written can mean that the step was deleted or that its department or post differs
    // from what was shown. The look-up by ID decides which message the user gets.
    if (UpdateShownRow(db, QStringLiteral("考勤表审批路径设置"),
                       {SavedColumn::shown(QStringLiteral("部门编号"), deptCode, shown.deptCode),
                        SavedColumn::shown(QStringLiteral("岗位编号"), postCode, shown.postCode)},
                       QStringLiteral("ID = ?"), {shown.id}) == 0) {
        if (db.scalar(QStringLiteral("SELECT ID FROM 考勤表审批路径设置 WHERE ID = ?"), {shown.id}).isNull())
            refuse(QStringLiteral("该审批环节已被删除！"));
        refuse(kApprovalStepChangedMessage);
    }
    tx.commit();
}

void DeleteApprovalStep(Database& db, qint64 unitId, qint64 stepId)
{
    Transaction tx(db);
    // The unit is part of the condition, so a step ID belonging to another unit deletes nothing.
    // The delete has to come before storedSteps reads the path: without step 2 of 1, 2, 3 the rest
    // read as 1, 3 and are numbered 1, 2.
    db.exec(QStringLiteral("DELETE FROM 考勤表审批路径设置 WHERE ID = ? AND 考勤ID = ?"), {stepId, unitId});
    numberSteps(db, storedSteps(db, unitId));
    tx.commit();
}

// Swaps the step with its neighbour and renumbers the path. A negative direction moves it towards
// the start, any other value towards the end. Returns false when there is no neighbour on that
// side, and refuses when the step is no longer in the unit's path.
bool MoveApprovalStep(Database& db, qint64 unitId, qint64 stepId, int direction)
{
    Transaction tx(db);
    std::vector<qint64> steps = storedSteps(db, unitId);
    const auto it = std::find(steps.begin(), steps.end(), stepId);
    if (it == steps.end())
        refuse(QStringLiteral("该审批环节已被删除！"));
    // In the path 5, 8, 9, moving step 8 with direction -1 gives pos 1 and other 0, so the order
    // becomes 8, 5, 9. Moving step 5 the same way gives other -1, which is turned away before the
    // swap.
    const auto pos = it - steps.begin();
    const auto other = pos + (direction < 0 ? -1 : 1);
    if (other < 0 || other >= static_cast<qsizetype>(steps.size()))
        return false;
    std::swap(steps[static_cast<size_t>(pos)], steps[static_cast<size_t>(other)]);
    numberSteps(db, steps);
    tx.commit();
    return true;
}

// ---------------------------------------------------------------- items and categories

std::vector<AttendanceItem> LoadAttendanceItems(Database& db)
{
    std::vector<AttendanceItem> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 考勤项目编号, 考勤项目, 考勤方式, 考勤类别, 备注 FROM 考勤项目 "
                                                  "ORDER BY 考勤项目编号")))
        out.push_back({r.text(u"考勤项目编号"), r.text(u"考勤项目"), r.text(u"考勤方式"), r.text(u"考勤类别"), r.text(u"备注")});
    return out;
}

std::vector<AttendanceCategory> LoadAttendanceCategories(Database& db)
{
    std::vector<AttendanceCategory> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 考勤类别编号, 类别, 备注, 扣减, 调休单 FROM 考勤类别 ORDER BY 考勤类别编号")))
        out.push_back({r.text(u"考勤类别编号"), r.text(u"类别"), r.text(u"备注"), r.integer(u"扣减") != 0,
                       r.integer(u"调休单") != 0});
    return out;
}

namespace {

// An empty remark is stored as NULL, so the column does not mix NULL and empty text for "no
// remark".
QVariant remarkValue(const QString& remark)
{
    return remark.isEmpty() ? QVariant() : QVariant(remark);
}

// `find` is the caller's fixed statement finding the code whatever its case in `table`.
// Under the table's lock: the index holds codes exactly, the program whatever their case, so two
// workstations adding "a1" and "A1" at once must take turns.
bool codeTaken(Database& db, const QString& table, const QString& find, const QString& code)
{
    // The lock has to last from this look-up to the caller's insert, so callers open their
    // transaction before calling and commit after inserting.
    db.lockTable(table);
    return !db.scalar(find, {code}).isNull();
}

// Runs a guarded update of one row; when it writes nothing, tells a row gone (`exists` finds no `key`)
// from a row another workstation changed.
void updateShown(Database& db, const QString& table, const SavedColumns& columns, const QString& key, const QVariant& keyValue,
                 const QString& goneMessage, const QString& changedMessage)
{
    // Table and key names are joined into the statement as text and must be fixed identifiers from
    // the code; only keyValue is bound. The existence query runs solely after an update that wrote
    // nothing.
    if (UpdateShownRow(db, table, columns, key + QStringLiteral(" = ?"), {keyValue}) == 0)
        refuse(db.scalar(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?"), {keyValue})
                       .isNull()
                   ? goneMessage
                   : changedMessage);
}

} // namespace

// Codes that differ only in case count as the same, so "a1" is refused when "A1" exists. The code
// is stored as typed.
void AddAttendanceItem(Database& db, const AttendanceItem& item)
{
    requireNoBlank(item.code);
    Transaction tx(db);
    if (codeTaken(db, QStringLiteral("考勤项目"),
                  QStringLiteral("SELECT 1 FROM 考勤项目 WHERE LOWER(考勤项目编号) = LOWER(?)"), item.code))
        refuse(QStringLiteral("考勤项目编号不能重复，请输入新的编号"));
    db.exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别, 备注) VALUES (?, ?, ?, ?, ?)"),
            {item.code, item.name, item.measure, item.category, remarkValue(item.remark)});
    tx.commit();
}

// The row is found by shown.code and the code is not among the saved columns, so a different
// item.code has no effect.
void UpdateAttendanceItem(Database& db, const AttendanceItem& shown, const AttendanceItem& item)
{
    updateShown(db, QStringLiteral("考勤项目"),
                {SavedColumn::shown(QStringLiteral("考勤项目"), item.name, shown.name),
                 SavedColumn::shown(QStringLiteral("考勤方式"), item.measure, shown.measure),
                 SavedColumn::shown(QStringLiteral("考勤类别"), item.category, shown.category),
                 SavedColumn::shown(QStringLiteral("备注"), remarkValue(item.remark), shown.remark)},
                QStringLiteral("考勤项目编号"), shown.code, QStringLiteral("该考勤项目已被删除，无法修改！"), kItemChangedMessage);
}

void DeleteAttendanceItem(Database& db, const QString& code)
{
    // Tables that refer to an item by its code. Some call the column 考勤项目编号, others 考勤项目代号. A
    // further table that stores item codes needs its own statement here, or its items could be
    // deleted while in use.
    static const QString uses[] = {
        QStringLiteral("SELECT 1 FROM 考勤机数据 WHERE 考勤项目编号 = ?"),
        QStringLiteral("SELECT 1 FROM 考勤机数据匹配信息详细 WHERE 考勤项目代号 = ?"),
        QStringLiteral("SELECT 1 FROM 考勤机数据匹配信息 WHERE 考勤项目代号 = ?"),
        QStringLiteral("SELECT 1 FROM 考勤记录 WHERE 考勤项目编号 = ?"),
        QStringLiteral("SELECT 1 FROM 工时项目对应考勤项目设置 WHERE 考勤项目编号 = ?"),
        QStringLiteral("SELECT 1 FROM 工资项目对应考勤项目 WHERE 考勤项目编号 = ?"),
    };
    Transaction tx(db);
    for (const QString& use : uses)
        if (!db.scalar(use + db.limit(1), {code}).isNull())
            refuse(QStringLiteral("该考勤项目已经使用，不能删除！"));
    // Zero rows deleted means that the item went before this call, and the user is told so instead
    // of seeing a success.
    if (db.exec(QStringLiteral("DELETE FROM 考勤项目 WHERE 考勤项目编号 = ?"), {code}) == 0)
        refuse(QStringLiteral("该考勤项目已被删除！"));
    tx.commit();
}

void AddAttendanceCategory(Database& db, const AttendanceCategory& c)
{
    requireNoBlank(c.code);
    Transaction tx(db);
    if (codeTaken(db, QStringLiteral("考勤类别"),
                  QStringLiteral("SELECT 1 FROM 考勤类别 WHERE LOWER(考勤类别编号) = LOWER(?)"), c.code))
        refuse(c.code + QStringLiteral("已经存在，请输入新的编号"));
    db.exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别, 扣减, 调休单, 备注) VALUES (?, ?, ?, ?, ?)"),
            {c.code, c.name, c.deducts ? 1 : 0, c.slips ? 1 : 0, remarkValue(c.remark)});
    tx.commit();
}

void UpdateAttendanceCategory(Database& db, const AttendanceCategory& shown, const AttendanceCategory& c)
{
    updateShown(db, QStringLiteral("考勤类别"),
                {SavedColumn::shown(QStringLiteral("类别"), c.name, shown.name),
                 SavedColumn::shown(QStringLiteral("扣减"), c.deducts ? 1 : 0, shown.deducts),
                 SavedColumn::shown(QStringLiteral("调休单"), c.slips ? 1 : 0, shown.slips),
                 SavedColumn::shown(QStringLiteral("备注"), remarkValue(c.remark), shown.remark)},
                QStringLiteral("考勤类别编号"), shown.code, QStringLiteral("该考勤类别已被删除，无法修改！"), kAttendanceCategoryChangedMessage);
}

// A category goes only when no item is filed under it, because LoadQuantityMappings joins items to
// their category and would drop the mappings of an orphaned item. The name serves only the
// message.
void DeleteAttendanceCategory(Database& db, const QString& code, const QString& name)
{
    Transaction tx(db);
    if (!db.scalar(QStringLiteral("SELECT 1 FROM 考勤项目 WHERE 考勤类别 = ?") + db.limit(1), {code}).isNull())
        refuse(name + QStringLiteral("已经设置了对应考勤项目，不能删除！"));
    if (db.exec(QStringLiteral("DELETE FROM 考勤类别 WHERE 考勤类别编号 = ?"), {code}) == 0)
        refuse(QStringLiteral("该考勤类别已被删除！"));
    tx.commit();
}

int LoadSystemCutOffDay(Database& db)
{
    // The row with the lowest ID is the setting, and SaveSystemCutOffDay picks its row by the same
    // order, so both work on the same one.
    return static_cast<int>(IntegerOf(db.scalar(QStringLiteral("SELECT 日期 FROM 考勤截止日期设置 ORDER BY ID") + db.limit(1))));
}

void SaveSystemCutOffDay(Database& db, int shownDay, int day)
{
    if (day < 0 || day > 31)
        refuse(QStringLiteral("只能输入0-31范围内的数据"));
    Transaction tx(db);
    // The table may still be empty: its lock keeps a second first row out.
    db.lockTable(QStringLiteral("考勤截止日期设置"));
    const auto first = db.row(QStringLiteral("SELECT ID, 日期 FROM 考勤截止日期设置 ORDER BY ID") + db.limit(1));
    // An empty table counts as day 0. With nothing stored and 0 shown, the save goes on and
    // inserts the first row; with 20 stored and 25 shown it is refused.
    if ((first ? first->integer(u"日期") : 0) != shownDay)
        refuse(kCutOffDayChangedMessage);
    if (!first)
        db.exec(QStringLiteral("INSERT INTO 考勤截止日期设置 (日期) VALUES (?)"), {day});
    else
        db.exec(QStringLiteral("UPDATE 考勤截止日期设置 SET 日期 = ? WHERE ID = ?"), {day, first->integer(u"ID")});
    tx.commit();
}

// ---------------------------------------------------------------- hours-based settings

std::vector<HoursSetting> LoadHoursSettings(Database& db, const QString& deptCode)
{
    std::vector<HoursSetting> out;
    SqlParams params;
    QString sql = QStringLiteral("SELECT h.职能部门编号, d.职能部门名称, h.岗位类别编号, c.岗位类别名称, h.设置日期 FROM 工时考勤设置 h "
                                 "JOIN 职能部门new d ON d.职能部门编号 = h.职能部门编号 "
                                 "JOIN 岗位类别 c ON c.岗位类别编号 = h.岗位类别编号 WHERE h.终止日期 IS NULL");
    // An empty department code means no filter: the live pairs of all departments are listed.
    if (!deptCode.isEmpty()) {
        sql += QStringLiteral(" AND h.职能部门编号 = ?");
        params << deptCode;
    }
    sql += QStringLiteral(" ORDER BY h.职能部门编号, h.岗位类别编号");
    for (const SqlRow& r : db.rows(sql, params))
        out.push_back({r.text(u"职能部门编号"), r.text(u"职能部门名称"), r.text(u"岗位类别编号"), r.text(u"岗位类别名称"),
                       r.date(u"设置日期")});
    return out;
}

// Adds one live pair for each category, all in one transaction: a single pair already live refuses
// the whole list. A code given twice is refused too, since the check sees the row added a moment
// before.
void AddHoursSettings(Database& db, const QString& deptCode, const QStringList& categoryCodes, const QDate& start,
                      const QString& operatorNo)
{
    Transaction tx(db);
    // The department's row lock orders two workstations adding its pairs at once: the second sees the
    // first's pairs below instead of meeting the unique index.
    db.row(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new WHERE 职能部门编号 = ?") + db.forUpdate(), {deptCode});
    SqlStatement live(db, QStringLiteral("SELECT 1 FROM 工时考勤设置 WHERE 职能部门编号 = ? AND 岗位类别编号 = ? AND 终止日期 IS NULL"));
    SqlStatement add(db, QStringLiteral("INSERT INTO 工时考勤设置 (职能部门编号, 岗位类别编号, 设置日期, CzyDH) VALUES (?, ?, ?, ?)"));
    for (const QString& code : categoryCodes) {
        // The screen lists the live pairs and refuses those itself: one live now came from elsewhere.
        if (!live.rows({deptCode, code}).empty())
            refuse(kHoursSettingSavedElsewhereMessage);
        add.exec({deptCode, code, start, operatorNo});
    }
    tx.commit();
}

// Returns false when the pair has no live row, and throws when there is one but it is not the one
// shown or the end date comes before its start. An end date equal to the start is accepted.
bool EndHoursSetting(Database& db, const QString& deptCode, const QString& categoryCode, const QDate& shownStart,
                     const QDate& end)
{
    Transaction tx(db);
    const auto row = db.row(QStringLiteral("SELECT ID, 设置日期 FROM 工时考勤设置 WHERE 职能部门编号 = ? AND 岗位类别编号 = ? "
                                           "AND 终止日期 IS NULL") +
                                db.forUpdate(),
                            {deptCode, categoryCode});
    if (!row)
        return false;
    // Ended and set again by another workstation since the list was read: not the pair the clerk chose.
    if (row->date(u"设置日期") != shownStart)
        refuse(kHoursSettingChangedMessage);
    if (end < row->date(u"设置日期"))
        refuse(QStringLiteral("终止日期不能早于设置日期！"));
    db.exec(QStringLiteral("UPDATE 工时考勤设置 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL"), {end, row->integer(u"ID")});
    tx.commit();
    return true;
}

// ---------------------------------------------------------------- quantity mappings

std::vector<QuantityMapping> LoadQuantityMappings(Database& db)
{
    std::vector<QuantityMapping> out;
    // Inner joins: a mapping is listed only while its item and that item's category both exist.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT m.工时项目名称, c.类别, i.考勤项目, m.备注, m.考勤项目编号 FROM 工时项目对应考勤项目设置 m "
                                                  "JOIN 考勤项目 i ON i.考勤项目编号 = m.考勤项目编号 "
                                                  "JOIN 考勤类别 c ON c.考勤类别编号 = i.考勤类别 ORDER BY m.ID")))
        out.push_back({r.text(u"工时项目名称"), r.text(u"类别"), r.text(u"考勤项目"), r.text(u"备注"), r.text(u"考勤项目编号")});
    return out;
}

// A quantity can be mapped once. A second mapping is refused by an exception, so a call that
// returns gives true.
bool AddQuantityMapping(Database& db, const QString& quantity, const QString& itemCode, const QString& remark,
                        const QString& operatorNo)
{
    Transaction tx(db);
    // Of two workstations mapping one quantity at once the second finds the first's row below.
    db.lockTable(QStringLiteral("工时项目对应考勤项目设置"));
    if (!db.scalar(QStringLiteral("SELECT ID FROM 工时项目对应考勤项目设置 WHERE 工时项目名称 = ?"), {quantity}).isNull())
        refuse(QStringLiteral("已存在相同项目名称，不能重复设置！"));
    db.exec(QStringLiteral("INSERT INTO 工时项目对应考勤项目设置 (工时项目名称, 考勤项目编号, 备注, CzyDH) VALUES (?, ?, ?, ?)"),
            {quantity, itemCode, remarkValue(remark), operatorNo});
    tx.commit();
    return true;
}

// Three outcomes: true when the row was written, false when the quantity's mapping is gone, and an
// exception when it exists but its item or remark is no longer what was shown.
bool UpdateQuantityMapping(Database& db, const QuantityMapping& shown, const QString& itemCode, const QString& remark,
                           const QString& operatorNo)
{
    // The operator's number goes in as a stamp with no shown value beside it, since
    // QuantityMapping does not carry one to compare.
    if (UpdateShownRow(db, QStringLiteral("工时项目对应考勤项目设置"),
                       {SavedColumn::shown(QStringLiteral("考勤项目编号"), itemCode, shown.itemCode),
                        SavedColumn::shown(QStringLiteral("备注"), remarkValue(remark), shown.remark),
                        SavedColumn::stamp(QStringLiteral("CzyDH"), operatorNo)},
                       QStringLiteral("工时项目名称 = ?"), {shown.quantity}) > 0)
        return true;
    if (db.scalar(QStringLiteral("SELECT ID FROM 工时项目对应考勤项目设置 WHERE 工时项目名称 = ?"), {shown.quantity}).isNull())
        return false;
    refuse(kMappingChangedMessage);
}

void DeleteQuantityMapping(Database& db, const QString& quantity)
{
    db.exec(QStringLiteral("DELETE FROM 工时项目对应考勤项目设置 WHERE 工时项目名称 = ?"), {quantity});
}

std::vector<CodeName> ItemsOfCategory(Database& db, const QString& categoryCode)
{
    std::vector<CodeName> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 考勤项目编号 AS c, 考勤项目 AS n FROM 考勤项目 WHERE 考勤类别 = ? "
                                                  "ORDER BY 考勤项目编号"),
                                   {categoryCode}))
        out.push_back({r.text(u"c"), r.text(u"n")});
    return out;
}

// ---------------------------------------------------------------- period and limits

std::optional<PeriodDays> LoadPeriodDays(Database& db)
{
    const auto row = db.row(QStringLiteral("SELECT 起始日期, 截止日期 FROM 考勤期设置 ORDER BY ID") + db.limit(1));
    // An empty table is reported as no value and not as zeros, because SavePeriodDays must tell
    // "nothing was set" from days that were shown.
    if (!row)
        return std::nullopt;
    return PeriodDays{static_cast<int>(row->integer(u"起始日期")), static_cast<int>(row->integer(u"截止日期"))};
}

void SavePeriodDays(Database& db, const std::optional<PeriodDays>& shown, const PeriodDays& days)
{
    // Each day is checked by itself and no order between them is required, so a first day of 26
    // with a last day of 25 passes.
    if (days.first < 1 || days.first > 31 || days.last < 1 || days.last > 31)
        refuse(QStringLiteral("日期只能是1-31之间的整数！"));
    Transaction tx(db);
    // The table may still be empty: its lock keeps a second first row out.
    db.lockTable(QStringLiteral("考勤期设置"));
    const auto first = db.row(QStringLiteral("SELECT ID, 起始日期, 截止日期 FROM 考勤期设置 ORDER BY ID") + db.limit(1));
    // Has to come before the next check, which reads shown->first whenever a row is stored. A
    // stored row with nothing shown means that the period was set after the screen opened.
    if (first && !shown)
        refuse(kPeriodSavedElsewhereMessage);
    // With a row stored, both days must equal those shown: 26 and 25 shown against 21 and 20
    // stored is refused. With none stored, having shown a period means that its row has since
    // gone, which is refused as well.
    if (first ? first->integer(u"起始日期") != shown->first || first->integer(u"截止日期") != shown->last : bool(shown))
        refuse(kPeriodChangedMessage);
    if (!first)
        db.exec(QStringLiteral("INSERT INTO 考勤期设置 (起始日期, 截止日期) VALUES (?, ?)"), {days.first, days.last});
    else
        db.exec(QStringLiteral("UPDATE 考勤期设置 SET 起始日期 = ?, 截止日期 = ? WHERE ID = ?"),
                {days.first, days.last, first->integer(u"ID")});
    tx.commit();
}

std::vector<LateEarlyLimit> LoadLateEarlyLimits(Database& db)
{
    std::vector<LateEarlyLimit> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 名称, 时限 FROM 迟到早退期限表 ORDER BY ID")))
        out.push_back({r.integer(u"ID"), r.text(u"名称"), static_cast<int>(r.integer(u"时限"))});
    return out;
}

// An ID of 0 in `shown` marks a new limit; any other ID edits that row. Returns the ID of the row
// written, which tells the caller the number of a new one.
qint64 SaveLateEarlyLimit(Database& db, const LateEarlyLimit& shown, const LateEarlyLimit& limit)
{
    if (limit.minutes < 0)
        refuse(QStringLiteral("时限不能为负数！"));
    Transaction tx(db);
    // Of two workstations adding one name at once the second finds the first's row below.
    db.lockTable(QStringLiteral("迟到早退期限表"));
    // Leaving out the row's own ID lets an edit keep its name while the minutes change. For a new
    // limit the excluded ID is 0, so the name is looked for among the stored limits.
    if (!db.scalar(QStringLiteral("SELECT ID FROM 迟到早退期限表 WHERE 名称 = ? AND ID <> ?"), {limit.name, shown.id}).isNull())
        refuse(QStringLiteral("选择的名称在列表中已存在！"));
    qint64 id = shown.id;
    if (id == 0) {
        id = db.insert(QStringLiteral("INSERT INTO 迟到早退期限表 (名称, 时限) VALUES (?, ?)"), {limit.name, limit.minutes});
    } else {
        // Throws when the row is gone or no longer matches `shown`, so the commit below is reached
        // only after a successful write.
        updateShown(db, QStringLiteral("迟到早退期限表"),
                    {SavedColumn::shown(QStringLiteral("名称"), limit.name, shown.name),
                     SavedColumn::shown(QStringLiteral("时限"), limit.minutes, shown.minutes)},
                    QStringLiteral("ID"), id, QStringLiteral("该记录已被删除！"), kLimitChangedMessage);
    }
    tx.commit();
    return id;
}
