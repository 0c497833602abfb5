/*
 * Finds the payslip type that applies to an employee on a post. PayslipTypeForEmployeePost first
 * reads the placement, then looks for a type whose department, post category and staff category
 * lists all contain the values found there.
 */
#include "payroll/PayslipTypeLookup.h"

#include "platform/Database.h"

// The alias goes into the SQL as text, so it must come from code. Callers bind three values in
// this order: department, post category, staff category. A type with an empty list in one of the
// tables covers nobody.
QString PayslipTypeScopeSql(const QString& typeAlias)
{
    return QStringLiteral("(EXISTS (SELECT 1 FROM 工资单类型对应部门范围 SB WHERE SB.工资单类型 = %1.类型编号 AND SB.部门编号 = ?) "
                          "AND EXISTS (SELECT 1 FROM 工资单类型对应岗位类别范围 SA WHERE SA.工资单类别 = %1.类型编号 AND SA.岗位类别编号 = ?) "
                          "AND EXISTS (SELECT 1 FROM 工资单类型对应员工类别范围 SC WHERE SC.工资单类别 = %1.类型编号 AND SC.员工类别编号 = ?))")
        .arg(typeAlias);
}

bool PayslipTypeCovers(Database& db, const QString& typeCode, const QString& deptCode,
                       const QString& postCategoryCode, const QString& staffCategoryCode)
{
    // The type code is bound first because its placeholder precedes the scope condition. 终止日期 is
    // not tested, so an ended type can still cover a placement.
    return IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单类型 T WHERE T.类型编号 = ? AND ") +
                                   PayslipTypeScopeSql(QStringLiteral("T")),
                               {typeCode, deptCode, postCategoryCode, staffCategoryCode})) > 0;
}

std::optional<PayslipTypeRef> PayslipTypeInScope(Database& db, const QString& deptCode,
                                                 const QString& postCategoryCode, const QString& staffCategoryCode)
{
    // Only types in force count. When several cover the placement the lowest code wins: of A1 and
    // A2, A1 is returned.
    const std::optional<SqlRow> r =
        db.row(QStringLiteral("SELECT T.类型编号, T.类型名称 FROM 工资单类型 T WHERE T.终止日期 IS NULL AND ") +
                   PayslipTypeScopeSql(QStringLiteral("T")) + QStringLiteral(" ORDER BY T.类型编号") + db.limit(1),
               {deptCode, postCategoryCode, staffCategoryCode});
    if (!r)
        return std::nullopt;
    return PayslipTypeRef{r->text(u"类型编号"), r->text(u"类型名称"), QDate()};
}

std::optional<EmployeePlacement> EmployeePlacementOnPost(Database& db, const QString& staffNo, const QString& postCode)
{
    // Both the post and the holding must be open. The left join keeps an employee whose category
    // name has no match, and if several holdings fit, the one with the smallest 岗位员工ID is used.
    const std::optional<SqlRow> r = db.row(
        QStringLiteral("SELECT P.职能部门代号, P.岗位代号, P.岗位类别代号, H.岗位员工ID, H.主要岗位, C.类别编号 "
                       "FROM 岗位员工new H INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                       "INNER JOIN 员工档案 E ON E.工号 = H.员工代号 "
                       "LEFT JOIN 员工类别 C ON C.类别名称 = E.员工类别 "
                       "WHERE H.员工代号 = ? AND H.岗位代号 = ? AND P.终止日期 IS NULL AND H.离岗日期 IS NULL "
                       "ORDER BY H.岗位员工ID") +
            db.limit(1),
        {staffNo.trimmed(), postCode});
    if (!r)
        return std::nullopt;
    EmployeePlacement p;
    p.deptCode = r->text(u"职能部门代号");
    p.postCode = r->text(u"岗位代号");
    p.postCategoryCode = r->text(u"岗位类别代号");
    p.staffCategoryCode = r->text(u"类别编号");
    p.holdingId = r->integer(u"岗位员工ID");
    p.mainPost = r->integer(u"主要岗位") != 0;
    return p;
}

std::optional<PayslipTypeRef> PayslipTypeForEmployeePost(Database& db, const QString& staffNo, const QString& postCode)
{
    const std::optional<EmployeePlacement> p = EmployeePlacementOnPost(db, staffNo, postCode);
    if (!p)
        return std::nullopt;
    return PayslipTypeInScope(db, p->deptCode, p->postCategoryCode, p->staffCategoryCode);
}
