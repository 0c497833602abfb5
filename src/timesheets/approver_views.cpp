/*
 * Reads what one employee's attendance period holds: the matched days of one item, the slips
 * issued, the slips set against days off and the files attached. Each function runs one SELECT
 * bound to the staff number and to the period's first and last day, both included, and copies the
 * rows out in query order. They write nothing and share no state, so they can be called in any
 * order. An employee without rows gets an empty result.
 */
#include "timesheets/ApproverViews.h"

#include "platform/Database.h"

#include <set>

std::vector<ItemDayRow> ItemDaysOfEmployee(Database& db, const QString& staffNo, const QString& itemCode,
                                           const AttendancePeriod& period)
{
    std::vector<ItemDayRow> out;
    const auto rows = db.rows(QStringLiteral("SELECT R.考勤日期, I.考勤项目代号, I.数量, I.情况说明 FROM 考勤机数据匹配信息 R "
                                             "INNER JOIN 考勤机数据匹配信息详细 I ON I.匹配ID = R.ID "
                                             "WHERE R.工号 = ? AND I.考勤项目代号 = ? AND R.考勤日期 >= ? AND R.考勤日期 <= ? "
                                             "ORDER BY R.考勤日期, I.ID"),
                              {staffNo.trimmed(), itemCode, period.first, period.last});
    for (const SqlRow& r : rows) {
        ItemDayRow d;
        d.day = r.date(u"考勤日期");
        d.code = r.text(u"考勤项目代号");
        // A null quantity becomes empty text here, so a reader of the row can tell it from a
        // quantity of 0.
        d.quantity = r.isNull(u"数量") ? QString() : QString::number(r.number(u"数量"));
        d.amount = r.number(u"数量");
        d.remark = r.text(u"情况说明");
        out.push_back(d);
    }
    return out;
}

std::vector<IssuedSlipRow> SlipsIssuedInPeriod(Database& db, const QString& staffNo, const AttendancePeriod& period)
{
    std::vector<IssuedSlipRow> out;
    const auto rows = db.rows(QStringLiteral("SELECT 调休单编号, 日期, 加班数量, 加班原因, 签发人 FROM 员工调休单 "
                                             "WHERE 工号 = ? AND 日期 >= ? AND 日期 <= ? ORDER BY 日期, 调休单编号"),
                              {staffNo, period.first, period.last});
    for (const SqlRow& r : rows)
        out.push_back({r.text(u"调休单编号"), r.date(u"日期"), r.number(u"加班数量"), r.text(u"加班原因"), r.text(u"签发人")});
    return out;
}

OffsetsInPeriod SlipsOffsetInPeriod(Database& db, const QString& staffNo, const AttendancePeriod& period)
{
    OffsetsInPeriod out;
    // Slips meet matched days by employee and date, so a day covered by two slips comes back as
    // two rows that repeat the day's quantity.
    const auto rows = db.rows(QStringLiteral("SELECT R.ID, R.考勤日期, I.数量, S.调休单编号, S.签发日期, S.加班数量 "
                                             "FROM 考勤机数据匹配信息 R INNER JOIN 考勤机数据匹配信息详细 I ON I.匹配ID = R.ID "
                                             "INNER JOIN 员工调休单 S ON S.工号 = R.工号 AND S.调休日期 = R.考勤日期 "
                                             "WHERE R.工号 = ? AND I.考勤项目代号 = 'DD' AND R.考勤日期 >= ? AND R.考勤日期 <= ? "
                                             "ORDER BY R.考勤日期, S.调休单编号"),
                              {staffNo, period.first, period.last});
    // Matched rows whose hours are already in offsetTotal. A day of 8 hours covered by two slips
    // of 4 gives two rows: offsetTotal takes the 8 once, at the first row, and slipTotal adds 4
    // and 4.
    std::set<qint64> days;
    for (const SqlRow& r : rows) {
        OffsetSlipRow o;
        o.day = r.date(u"考勤日期");
        o.offsetHours = r.number(u"数量");
        o.number = r.text(u"调休单编号");
        o.issuedOn = r.dateTime(u"签发日期").date();
        o.hours = r.number(u"加班数量");
        if (days.insert(r.integer(u"ID")).second)
            out.offsetTotal += o.offsetHours;
        out.slipTotal += o.hours;
        out.rows.push_back(o);
    }
    return out;
}

std::vector<PeriodAttachment> AttachmentsInPeriod(Database& db, const QString& staffNo, const AttendancePeriod& period)
{
    std::vector<PeriodAttachment> out;
    const auto rows = db.rows(QStringLiteral("SELECT F.ID, R.考勤日期, F.文件名 FROM 考勤机数据匹配信息附件 F "
                                             "INNER JOIN 考勤机数据匹配信息 R ON R.ID = F.匹配ID "
                                             "WHERE R.工号 = ? AND R.考勤日期 >= ? AND R.考勤日期 <= ? ORDER BY R.考勤日期, F.ID"),
                              {staffNo, period.first, period.last});
    // The values follow the field order of PeriodAttachment, so reordering its fields needs the
    // same change here.
    for (const SqlRow& r : rows)
        out.push_back({r.integer(u"ID"), r.date(u"考勤日期"), r.text(u"文件名")});
    return out;
}
