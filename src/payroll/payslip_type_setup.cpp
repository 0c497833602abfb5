/*
 * Maintains payslip types, the scopes that say whom a type covers, and the approval path of each
 * type. Types and path steps are edited against the values the screen showed, and scopes against
 * the lists as opened, so a change made by someone else in between raises an error instead of
 * being overwritten. Open steps of a path are renumbered from 1 before a step is added or moved
 * and after one is deleted. Ending a type sets 终止日期 and keeps its row.
 */
#include "payroll/PayslipTypeSetup.h"

#include "platform/Database.h"
#include "platform/Revision.h"

namespace {

const QString kStepGoneMessage = QStringLiteral("该审批环节已被其他用户修改或删除，请刷新后再试！");

// The row must come from a query that selects all six columns read here.
PayslipType TypeOf(const SqlRow& r)
{
    return {r.integer(u"ID"), r.text(u"类型编号"), r.text(u"类型名称"), r.text(u"说明"), r.date(u"开始日期"),
            r.date(u"终止日期")};
}

// Throws the changed message when the row is gone, so callers always get a real type back.
PayslipType ReadType(Database& db, qint64 id)
{
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT ID, 类型编号, 类型名称, 说明, 开始日期, 终止日期 FROM 工资单类型 WHERE ID = ?"), {id});
    if (!r)
        throw AppError(kPayslipTypeChangedMessage);
    return TypeOf(*r);
}

QVariant NullWhenEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Numbers the steps in force 1..n in their present order.
void RenumberPathSteps(Database& db, const QString& typeCode)
{
    // ID settles ties, so steps numbered 2, 2 and 5 become 1, 2 and 3 in a fixed order. Ended
    // steps are left out and keep their old numbers.
    const auto rows = db.rows(QStringLiteral("SELECT ID FROM 工资审批路径 WHERE 工资单类别编号 = ? AND 终止日期 IS NULL "
                                             "ORDER BY 审批环节序号, ID"),
                              {typeCode});
    SqlStatement set(db, QStringLiteral("UPDATE 工资审批路径 SET 审批环节序号 = ? WHERE ID = ?"));
    int n = 0;
    for (const SqlRow& r : rows)
        set.exec({++n, r.integer(u"ID")});
}

// Codes of blanks only are refused too, but trimming is just for the test; callers store the text
// as given.
void RequireStepPlace(const QString& deptCode, const QString& postCode)
{
    if (deptCode.trimmed().isEmpty())
        throw AppError(QStringLiteral("请先选择部门"));
    if (postCode.trimmed().isEmpty())
        throw AppError(QStringLiteral("请选择审批岗位"));
}

} // namespace

std::vector<PayslipType> PayslipTypesInForce(Database& db)
{
    std::vector<PayslipType> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 类型编号, 类型名称, 说明, 开始日期, 终止日期 FROM 工资单类型 "
                                                  "WHERE 终止日期 IS NULL ORDER BY 类型编号")))
        out.push_back(TypeOf(r));
    return out;
}

PayslipType AddPayslipType(Database& db, const QString& code, const QString& name, const QString& remark,
                           const QDate& start)
{
    if (code.isEmpty())
        throw AppError(QStringLiteral("请输入编号"));
    if (name.isEmpty())
        throw AppError(QStringLiteral("请输入名称"));
    const QString clash = code + QStringLiteral("类型编号已经存在，请输入新的编号");
    Transaction tx(db);
    // Ended types are counted as well, so the code of an ended type can't be used again.
    if (IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单类型 WHERE 类型编号 = ?"), {code})) > 0)
        throw AppError(clash);
    qint64 id = 0;
    try {
        id = db.insert(QStringLiteral("INSERT INTO 工资单类型 (类型编号, 类型名称, 说明, 开始日期) VALUES (?, ?, ?, ?)"),
                       {code, name, NullWhenEmpty(remark), start});
    } catch (const DbError& e) {
        // Another user can add the same code between the count and the insert. The unique
        // violation then gives the same message as the count would.
        if (e.isUniqueViolation())
            throw AppError(clash);
        throw;
    }
    tx.commit();
    // Read back from the table, so the caller holds the values as stored, which a later update
    // compares against.
    return ReadType(db, id);
}

PayslipType UpdatePayslipType(Database& db, const PayslipType& opened, const QString& name, const QString& remark,
                              const QDate& start)
{
    if (name.isEmpty())
        throw AppError(QStringLiteral("请输入名称"));
    // The values the screen showed are the version it saves over.
    Transaction tx(db);
    // A result other than 1 means the row no longer matches what was shown or the type has been
    // ended. The code itself is not among the columns that can change.
    if (UpdateShownRow(db, QStringLiteral("工资单类型"),
                       {SavedColumn::shown(QStringLiteral("类型名称"), name, opened.name),
                        SavedColumn::shown(QStringLiteral("说明"), NullWhenEmpty(remark), opened.remark),
                        SavedColumn::shown(QStringLiteral("开始日期"), start, opened.start)},
                       QStringLiteral("ID = ? AND 终止日期 IS NULL"), {opened.id}) != 1)
        throw AppError(kPayslipTypeChangedMessage);
    tx.commit();
    return ReadType(db, opened.id);
}

QString PayslipTypeEndedMessage(const QString& code)
{
    return code + QStringLiteral("工资单类型已经被终止！");
}

void EndPayslipType(Database& db, qint64 id, const QDate& today)
{
    // The condition on 终止日期 keeps the first end date: ending a type twice changes no row and
    // raises an error.
    if (db.exec(QStringLiteral("UPDATE 工资单类型 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL"), {today, id}) != 1) {
        // Tells the two failures apart: no code found means the row is gone, otherwise the type
        // was already ended and the message names it.
        const QVariant code = db.scalar(QStringLiteral("SELECT 类型编号 FROM 工资单类型 WHERE ID = ?"), {id});
        throw AppError(code.isNull() ? kPayslipTypeChangedMessage : PayslipTypeEndedMessage(TextOf(code)));
    }
}

// Only builds the text; whether the type is in use is for the caller to find out.
QString PayslipTypeDeleteRefusal(const QString& code)
{
    return code + QStringLiteral("工资单类型已经被使用，不能被删除，但您可以终止它");
}

// Departments come back in the order they were inserted, the two category lists by code. The
// department table calls its type column 工资单类型, the other two 工资单类别, so the queries can't simply
// be copied from one another.
PayslipTypeScope ReadPayslipTypeScope(Database& db, const QString& typeCode)
{
    PayslipTypeScope s;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 部门编号 FROM 工资单类型对应部门范围 WHERE 工资单类型 = ? ORDER BY ID"), {typeCode}))
        s.departments << r.text(u"部门编号");
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 员工类别编号 FROM 工资单类型对应员工类别范围 WHERE 工资单类别 = ? "
                                                  "ORDER BY 员工类别编号"),
                                   {typeCode}))
        s.staffCategories << r.text(u"员工类别编号");
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 岗位类别编号 FROM 工资单类型对应岗位类别范围 WHERE 工资单类别 = ? "
                                                  "ORDER BY 岗位类别编号"),
                                   {typeCode}))
        s.postCategories << r.text(u"岗位类别编号");
    return s;
}

void SavePayslipTypeScope(Database& db, const QString& typeCode, const PayslipTypeScope& opened,
                          const PayslipTypeScope& scope)
{
    Transaction tx(db);
    // The type's rows stand for its scopes: two saves of them take turns.
    if (db.rows(QStringLiteral("SELECT ID FROM 工资单类型 WHERE 类型编号 = ?") + db.forUpdate(), {typeCode}).empty())
        throw AppError(kPayslipTypeChangedMessage);
    // Sorts a copy, so order does not count as a change: B, A in the table still matches A, B as
    // opened.
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    // Read after the lock is taken, so another save of the same scopes can't slip in between this
    // comparison and the rewrite below.
    const PayslipTypeScope stored = ReadPayslipTypeScope(db, typeCode);
    if (sorted(stored.departments) != sorted(opened.departments) ||
        sorted(stored.staffCategories) != sorted(opened.staffCategories) ||
        sorted(stored.postCategories) != sorted(opened.postCategories))
        throw AppError(kPayslipTypeScopeChangedMessage);
    // All three lists are deleted and written anew, so the scope passed in must be complete; an
    // empty list leaves the type without entries of that kind.
    db.exec(QStringLiteral("DELETE FROM 工资单类型对应部门范围 WHERE 工资单类型 = ?"), {typeCode});
    db.exec(QStringLiteral("DELETE FROM 工资单类型对应员工类别范围 WHERE 工资单类别 = ?"), {typeCode});
    db.exec(QStringLiteral("DELETE FROM 工资单类型对应岗位类别范围 WHERE 工资单类别 = ?"), {typeCode});
    SqlStatement dept(db, QStringLiteral("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES (?, ?)"));
    // Repeated codes are written once, at their first place: A, B, A stores A, B. The same list is
    // cleared and used again for the two category tables.
    QStringList seen;
    for (const QString& d : scope.departments)
        if (!seen.contains(d)) {
            seen << d;
            dept.exec({typeCode, d});
        }
    SqlStatement staff(db, QStringLiteral("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES (?, ?)"));
    seen.clear();
    for (const QString& c : scope.staffCategories)
        if (!seen.contains(c)) {
            seen << c;
            staff.exec({typeCode, c});
        }
    SqlStatement post(db, QStringLiteral("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES (?, ?)"));
    seen.clear();
    for (const QString& c : scope.postCategories)
        if (!seen.contains(c)) {
            seen << c;
            post.exec({typeCode, c});
        }
    tx.commit();
}

std::vector<PayrollPathStep> PayrollPathSteps(Database& db, const QString& typeCode)
{
    std::vector<PayrollPathStep> out;
    // Left joins keep a step whose department or post no longer exists. It is then listed with its
    // stored codes and marked broken instead of vanishing from the path.
    const auto rows = db.rows(QStringLiteral("SELECT W.ID, W.审批环节序号, W.部门代号, W.岗位代号, D.职能部门名称, D.职能部门编号 AS 现部门, "
                                             "P.岗位名称, P.岗位代号 AS 现岗位 FROM 工资审批路径 W "
                                             "LEFT JOIN 职能部门new D ON D.职能部门编号 = W.部门代号 "
                                             "LEFT JOIN 岗位信息new P ON P.岗位代号 = W.岗位代号 "
                                             "WHERE W.工资单类别编号 = ? AND W.终止日期 IS NULL ORDER BY W.审批环节序号, W.ID"),
                              {typeCode});
    for (const SqlRow& r : rows) {
        PayrollPathStep s;
        s.id = r.integer(u"ID");
        s.number = static_cast<int>(r.integer(u"审批环节序号"));
        s.deptCode = r.text(u"部门代号");
        s.deptName = r.text(u"职能部门名称");
        s.postCode = r.text(u"岗位代号");
        s.postName = r.text(u"岗位名称");
        // The joined codes are tested rather than the names, so a department or post that exists
        // without a name is not taken for a missing one.
        s.broken = r.isNull(u"现部门") || r.isNull(u"现岗位");
        out.push_back(s);
    }
    return out;
}

qint64 AddPayrollPathStep(Database& db, const QString& typeCode, const QString& deptCode, const QString& postCode,
                          const QDate& today)
{
    RequireStepPlace(deptCode, postCode);
    Transaction tx(db);
    // Closes gaps first, so the maximum read next equals the number of open steps: with three of
    // them the new step becomes number 4.
    RenumberPathSteps(db, typeCode);
    const qint64 last = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(审批环节序号) FROM 工资审批路径 WHERE 工资单类别编号 = ? "
                                                           "AND 终止日期 IS NULL"),
                                            {typeCode}));
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 工资审批路径 (工资单类别编号, 审批环节序号, 部门代号, 岗位代号, 起始日期) "
                                               "VALUES (?, ?, ?, ?, ?)"),
                                {typeCode, last + 1, deptCode, postCode, today});
    tx.commit();
    return id;
}

void ChangePayrollPathStep(Database& db, const PayrollPathStep& opened, const QString& deptCode, const QString& postCode)
{
    RequireStepPlace(deptCode, postCode);
    Transaction tx(db);
    // Changes the place only; the step keeps its number in the path.
    if (UpdateShownRow(db, QStringLiteral("工资审批路径"),
                       {SavedColumn::shown(QStringLiteral("部门代号"), deptCode, opened.deptCode),
                        SavedColumn::shown(QStringLiteral("岗位代号"), postCode, opened.postCode)},
                       QStringLiteral("ID = ? AND 终止日期 IS NULL"), {opened.id}) != 1) {
        // Looks again to choose the message: a step still open was changed by someone else,
        // otherwise it has been deleted or ended.
        const bool there = !db.scalar(QStringLiteral("SELECT ID FROM 工资审批路径 WHERE ID = ? AND 终止日期 IS NULL"),
                                      {opened.id}).isNull();
        throw AppError(there ? kPayrollPathStepChangedMessage : kStepGoneMessage);
    }
    tx.commit();
}

void DeletePayrollPathStep(Database& db, const QString& typeCode, qint64 id)
{
    Transaction tx(db);
    // The type code must match too, so an id from another type's path deletes nothing and is
    // reported as gone.
    if (db.exec(QStringLiteral("DELETE FROM 工资审批路径 WHERE ID = ? AND 工资单类别编号 = ?"), {id, typeCode}) != 1)
        throw AppError(kStepGoneMessage);
    // Closes the gap in the same transaction: deleting step 2 of 1, 2, 3 leaves 1, 2.
    RenumberPathSteps(db, typeCode);
    tx.commit();
}

// Returns true when the step changed places, and false when it is already at that end of the path.
// In the false case nothing is committed, not even the renumbering.
bool MovePayrollPathStep(Database& db, const QString& typeCode, qint64 id, bool up)
{
    Transaction tx(db);
    // Gives every open step a number of its own. Swapping two equal numbers would change nothing.
    RenumberPathSteps(db, typeCode);
    const auto rows = db.rows(QStringLiteral("SELECT ID, 审批环节序号 FROM 工资审批路径 WHERE 工资单类别编号 = ? AND 终止日期 IS NULL "
                                             "ORDER BY 审批环节序号"),
                              {typeCode});
    int at = -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[static_cast<size_t>(i)].integer(u"ID") == id)
            at = i;
    // The step was deleted, ended or belongs to another type.
    if (at < 0)
        throw AppError(kStepGoneMessage);
    const int other = up ? at - 1 : at + 1;
    if (other < 0 || other >= static_cast<int>(rows.size()))
        return false;
    const SqlRow& a = rows[static_cast<size_t>(at)];
    const SqlRow& b = rows[static_cast<size_t>(other)];
    // Both numbers come from the rows read before the updates, so the second update still has the
    // old number of the first row. Moving step 3 up writes 2 to it, then 3 to its neighbour; in
    // between, both hold 2.
    db.exec(QStringLiteral("UPDATE 工资审批路径 SET 审批环节序号 = ? WHERE ID = ?"), {b.integer(u"审批环节序号"), a.integer(u"ID")});
    db.exec(QStringLiteral("UPDATE 工资审批路径 SET 审批环节序号 = ? WHERE ID = ?"), {a.integer(u"审批环节序号"), b.integer(u"ID")});
    tx.commit();
    return true;
}

// Counts payslips of the type that were submitted and have no 审批日期 yet.
int PayslipsInApproval(Database& db, const QString& typeCode)
{
    return static_cast<int>(IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单 WHERE 工资单类别编号 = ? "
                                                               "AND 提交审批日期 IS NOT NULL AND 审批日期 IS NULL"),
                                                {typeCode})));
}
