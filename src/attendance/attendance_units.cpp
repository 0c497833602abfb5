#include "attendance/AttendanceUnits.h"

#include "platform/Database.h"

std::optional<qint64> AttendanceUnitOfDepartment(Database& db, const QString& deptCode)
{
    const QVariant unit = db.scalar(QStringLiteral("SELECT 考勤ID FROM 考勤范围设置 WHERE 部门编号 = ? AND 终止日期 IS NULL "
                                                   "ORDER BY 设置日期 DESC, 考勤范围ID DESC") +
                                        db.limit(1),
                                    {deptCode});
    if (unit.isNull())
        return std::nullopt;
    return IntegerOf(unit);
}

QDate MembershipEndDate(const QDate& date, bool stillThisMonth)
{
    return stillThisMonth ? date : date.addMonths(-1);
}

int 终止员工考勤(Database& db, const QString& postCode, const QString& staffNo, const QDate& end)
{
    return db.exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 岗位编号 = ? AND 员工编号 = ? "
                                  "AND 终止日期 IS NULL"),
                   {end, postCode.isNull() ? QStringLiteral("") : postCode, staffNo});
}
