#include "attendance/AttendanceUnits.h"

#include "platform/Database.h"
#include "platform/Revision.h"

std::optional<qint64> AttendanceUnitOfDepartment(Database& db, const QString& deptCode)
{
    // An ended unit keeps its scope rows in force; it is nobody's unit any more.
    const QVariant unit = db.scalar(QStringLiteral("SELECT s.考勤ID FROM 考勤范围设置 s WHERE s.部门编号 = ? AND s.终止日期 IS NULL "
                                                   "AND NOT EXISTS (SELECT 1 FROM 考勤部门设置 u WHERE u.考勤ID = s.考勤ID "
                                                   "AND u.终止日期 IS NOT NULL) "
                                                   "ORDER BY s.设置日期 DESC, s.考勤范围ID DESC") +
                                        db.limit(1),
                                    {deptCode});
    if (unit.isNull())
        return std::nullopt;
    return IntegerOf(unit);
}

QDate MembershipEndDate(const QDate& date, bool stillThisMonth)
{
    const QDate first(date.year(), date.month(), 1);
    return stillThisMonth ? first.addMonths(1).addDays(-1) : first.addDays(-1);
}

int 终止员工考勤(Database& db, const QString& postCode, const QString& staffNo, const QDate& end)
{
    const QString post = postCode.isNull() ? QStringLiteral("") : postCode;
    // A row that would end before it starts never holds a day: it goes rather than be ended.
    const int dropped = db.exec(QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE 岗位编号 = ? AND 员工编号 = ? "
                                               "AND 终止日期 IS NULL AND 设置日期 > ?"),
                                {post, staffNo, end});
    return dropped + db.exec(StateUpdate(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE 岗位编号 = ? AND 员工编号 = ? "
                                                        "AND 终止日期 IS NULL")),
                             {end, post, staffNo});
}
