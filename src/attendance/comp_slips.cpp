/*
 * Defines when a slip is open and loads one employee's open slips, latest day first and by ID
 * within a day.
 */
#include "attendance/CompSlips.h"

#include "platform/Database.h"

// A NULL 作废 fails "= 0", so such a row is not open.
QString OpenSlipCondition()
{
    return QStringLiteral("核销时间 IS NULL AND 调休日期 IS NULL AND 作废 = 0");
}

std::vector<CompSlip> LoadOpenSlips(Database& db, const QString& staffNo)
{
    std::vector<CompSlip> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 员工调休单 WHERE 工号 = ? AND ") + OpenSlipCondition() +
                                       QStringLiteral(" ORDER BY 日期 DESC, ID"),
                                   {staffNo})) {
        CompSlip s;
        s.id = r.integer(u"ID");
        s.number = r.text(u"调休单编号");
        s.staffNo = r.text(u"工号");
        s.day = r.date(u"日期");
        s.start = r.dateTime(u"上班时间");
        s.end = r.dateTime(u"下班时间");
        s.usedOn = r.date(u"调休日期");
        s.writtenOff = r.dateTime(u"核销时间");
        // A non-zero value voids the slip, while doubling on the next line needs exactly 1.
        s.voided = r.integer(u"作废") != 0;
        s.doubled = r.integer(u"双倍") == 1;
        s.reason = r.text(u"加班原因");
        s.issuedAt = r.dateTime(u"签发日期");
        s.issuer = r.text(u"签发人");
        s.hours = r.number(u"加班数量");
        out.push_back(s);
    }
    return out;
}
