/*
 * Keeps the clerks assigned to payslip types and answers who may handle which type on a given day.
 * Two small builders supply the SQL conditions for matching a user and for being in force, and
 * both permission queries combine them, except for the super user, who bypasses the clerk table.
 * Each builder appends its values to one shared list, so calls must follow the order of the
 * placeholders. Ending and deleting touch only rows without an end date and share one way of
 * explaining a write that changed nothing.
 */
#include "payroll/PayrollClerks.h"

#include "platform/Database.h"

namespace {

// The clerk rows' condition for a match kind; its values are appended to params.
QString MatchCondition(ClerkMatch match, const ClerkUser& user, QVariantList& params)
{
    switch (match) {
    case ClerkMatch::Post:
        params << user.deptCode << user.postCode;
        return QStringLiteral("K.部门编号 = ? AND K.岗位编号 = ?");
    case ClerkMatch::PostAndStaff:
        params << user.deptCode << user.postCode << user.staffNo;
        return QStringLiteral("K.部门编号 = ? AND K.岗位编号 = ? AND K.员工编号 = ?");
    case ClerkMatch::Staff:
        params << user.staffNo;
        return QStringLiteral("K.员工编号 = ?");
    }
    // Reached only by a value outside the enum: it matches no clerk and adds no values.
    return QStringLiteral("1 = 0");
}

// The start day counts and the end day does not: a clerk from 1 May to 10 May is in force from the
// 1st through the 9th. Today is appended twice, once per placeholder.
QString InForceCondition(const QDate& today, QVariantList& params)
{
    params << today << today;
    return QStringLiteral("K.开始日期 <= ? AND (K.终止日期 IS NULL OR K.终止日期 > ?)");
}

// Why a write to the clerk in force `id` changed no row.
AppError ClerkNotInForce(Database& db, qint64 id)
{
    // Looks the row up again after the failed write: no row means it was deleted, a row still
    // there means it already has an end date.
    return AppError(db.scalar(QStringLiteral("SELECT ID FROM 工资事务处理人设置 WHERE ID = ?"), {id}).isNull()
                        ? kPayrollClerkGoneMessage
                        : kPayrollClerkChangedMessage);
}

} // namespace

// Ended types are returned too, with their end date, so a caller wanting only current ones must
// filter.
std::vector<PayslipTypeRef> PayslipTypesOfClerk(Database& db, ClerkMatch match, const ClerkUser& user,
                                                const QDate& today)
{
    // The conditions append their values in the order they stand in the text.
    QVariantList params;
    QString sql = QStringLiteral("SELECT T.类型编号, T.类型名称, T.终止日期 FROM 工资单类型 T");
    if (!user.superUser) {
        const QString matched = MatchCondition(match, user, params);
        const QString inForce = InForceCondition(today, params);
        // EXISTS rather than a join, so a type with several matching clerk rows is listed once.
        sql += QStringLiteral(" WHERE EXISTS (SELECT 1 FROM 工资事务处理人设置 K WHERE K.工资单类型编号 = T.类型编号 AND ") +
               matched + QStringLiteral(" AND ") + inForce + u')';
    }
    sql += QStringLiteral(" ORDER BY T.类型编号");
    std::vector<PayslipTypeRef> out;
    for (const SqlRow& r : db.rows(sql, params))
        out.push_back({r.text(u"类型编号"), r.text(u"类型名称"), r.date(u"终止日期")});
    return out;
}

bool IsPayrollClerk(Database& db, const QString& typeCode, ClerkMatch match, const ClerkUser& user,
                    const QDate& today)
{
    if (user.superUser)
        return true;
    QVariantList params{typeCode};
    // Kept as two statements because the operands of + may be evaluated in either order, which
    // could swap the bound values. The type code goes in first, as its placeholder leads the text.
    const QString matched = MatchCondition(match, user, params);
    const QString inForce = InForceCondition(today, params);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM 工资事务处理人设置 K WHERE K.工资单类型编号 = ? AND ") + matched +
                        QStringLiteral(" AND ") + inForce;
    return IntegerOf(db.scalar(sql, params)) > 0;
}

// Open here means without an end date, which differs from being in force: a clerk starting next
// month is listed, one with an end date still ahead is not. The left joins keep clerks whose
// department, post or staff record is not found.
std::vector<PayrollClerk> OpenClerksOfType(Database& db, const QString& typeCode)
{
    std::vector<PayrollClerk> out;
    const auto rows = db.rows(QStringLiteral("SELECT K.ID, K.部门编号, K.岗位编号, K.员工编号, K.开始日期, K.终止日期, "
                                             "D.职能部门名称, P.岗位名称, E.姓名 FROM 工资事务处理人设置 K "
                                             "LEFT JOIN 职能部门new D ON D.职能部门编号 = K.部门编号 "
                                             "LEFT JOIN 岗位信息new P ON P.岗位代号 = K.岗位编号 "
                                             "LEFT JOIN 员工档案 E ON E.工号 = K.员工编号 "
                                             "WHERE K.工资单类型编号 = ? AND K.终止日期 IS NULL ORDER BY K.ID"),
                              {typeCode});
    for (const SqlRow& r : rows) {
        PayrollClerk c;
        c.id = r.integer(u"ID");
        c.deptCode = r.text(u"部门编号");
        c.deptName = r.text(u"职能部门名称");
        c.postCode = r.text(u"岗位编号");
        c.postName = r.text(u"岗位名称");
        c.staffNo = r.text(u"员工编号");
        c.staffName = r.text(u"姓名");
        c.start = r.date(u"开始日期");
        c.end = r.date(u"终止日期");
        out.push_back(c);
    }
    return out;
}

// The checks run in a fixed order and the first failure is the one reported. The new row gets no
// end date, so it counts as open.
qint64 AddPayrollClerk(Database& db, const QString& typeCode, const QString& deptCode, const QString& postCode,
                       const QString& staffNo, const QDate& start)
{
    if (deptCode.trimmed().isEmpty())
        throw AppError(QStringLiteral("请确定处理部门"));
    if (postCode.trimmed().isEmpty())
        throw AppError(QStringLiteral("请确定处理的岗位"));
    if (staffNo.trimmed().isEmpty())
        throw AppError(QStringLiteral("请确定人员"));
    if (!start.isValid())
        throw AppError(QStringLiteral("请确定开始日期"));
    return db.insert(QStringLiteral("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {typeCode, deptCode, postCode, staffNo, start});
}

// Since the end day itself is excluded, a clerk ended today loses the type today, not tomorrow.
void EndPayrollClerk(Database& db, qint64 id, const QDate& today)
{
    if (db.exec(QStringLiteral("UPDATE 工资事务处理人设置 SET 终止日期 = ? WHERE ID = ? AND 终止日期 IS NULL"), {today, id}) != 1)
        throw ClerkNotInForce(db, id);
}

void DeletePayrollClerk(Database& db, qint64 id)
{
    // A row that already has an end date is not deleted; the caller gets the changed message
    // instead.
    if (db.exec(QStringLiteral("DELETE FROM 工资事务处理人设置 WHERE ID = ? AND 终止日期 IS NULL"), {id}) != 1)
        throw ClerkNotInForce(db, id);
}
