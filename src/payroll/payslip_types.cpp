/*
 * Finds the payslip type that covers a post on a date, and ends an employee's open payslip-type
 * rows. The category code PayslipTypeOfPost takes is of the kind EmployeeCategoryCode reads.
 */
#include "payroll/PayslipTypes.h"

#include "payroll/PayslipTypeLookup.h"
#include "platform/Database.h"

QString EmployeeCategoryCode(Database& db, const QString& staffNo)
{
    // The category is joined by name, so duplicates can match; the ordering makes the lowest code
    // win.
    return TextOf(db.scalar(QStringLiteral("SELECT C.类别编号 FROM 员工档案 E INNER JOIN 员工类别 C ON E.员工类别 = C.类别名称 "
                                           "WHERE E.工号 = ? ORDER BY C.类别编号") +
                                db.limit(1),
                            {staffNo}));
}

std::optional<QString> PayslipTypeOfPost(Database& db, const QString& postCode, const QString& categoryCode,
                                         const QDate& onDate)
{
    const std::optional<SqlRow> post =
        db.row(QStringLiteral("SELECT 岗位类别代号, 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {postCode});
    if (!post || post->text(u"岗位类别代号").isEmpty())
        return std::nullopt;
    // Arguments follow placeholder order: the date, then the three the scope condition takes. The
    // end date is exclusive: a type ending on 31 May is not found for 31 May.
    const QVariant type = db.scalar(QStringLiteral("SELECT T.类型编号 FROM 工资单类型 T WHERE (T.终止日期 IS NULL OR T.终止日期 > ?) AND ") +
                                        PayslipTypeScopeSql(QStringLiteral("T")) + QStringLiteral(" ORDER BY T.类型编号") +
                                        db.limit(1),
                                    {onDate, post->text(u"职能部门代号"), post->text(u"岗位类别代号"), categoryCode});
    if (type.isNull())
        return std::nullopt;
    return TextOf(type);
}

int 终止员工福利待遇(Database& db, const QString& postCode, const QString& staffNo, const QDate& end)
{
    // Rows already ended keep their date. A null post code becomes an empty string, since
    // comparing with NULL would match no row.
    return db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 终止日期 = ? WHERE 岗位编号 = ? AND 员工编号 = ? "
                                  "AND 终止日期 IS NULL"),
                   {end, postCode.isNull() ? QStringLiteral("") : postCode, staffNo});
}
