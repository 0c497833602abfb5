#include "attendance/Punches.h"

#include "platform/Database.h"

#include <algorithm>

namespace {

// Enough markers per statement for both engines' parameter limits.
constexpr qsizetype kChunk = 500;

QDateTime toMinute(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

} // namespace

QHash<QString, PunchTimes> ReadPunches(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last)
{
    QHash<QString, PunchTimes> out;
    if (staffNos.isEmpty() || !first.isValid() || !last.isValid() || last < first)
        return out;
    const QDateTime from(first, QTime(0, 0));
    const QDateTime to(last.addDays(1), QTime(0, 0));
    for (qsizetype at = 0; at < staffNos.size(); at += kChunk) {
        const QStringList part = staffNos.mid(at, kChunk);
        SqlParams params;
        for (const QString& s : part)
            params << s;
        params << from << to;
        const auto rows = db.rows(QStringLiteral("SELECT CodeNo, 时间 FROM 考勤机数据 WHERE CodeNo IN (") +
                                      BoundList(part.size()) +
                                      QStringLiteral(") AND 时间 >= ? AND 时间 < ? AND COALESCE(考勤项目名称, '') = '' "
                                                     "ORDER BY CodeNo, 时间"),
                                  params);
        for (const SqlRow& r : rows) {
            PunchTimes& times = out[r.text(u"CodeNo")];
            const QDateTime t = toMinute(r.dateTime(u"时间"));
            if (times.empty() || times.back() != t)
                times.push_back(t);
        }
    }
    return out;
}

PunchTimes ReadPunchesOf(Database& db, const QString& staffNo, const QDate& first, const QDate& last)
{
    return ReadPunches(db, QStringList{staffNo}, first, last).value(staffNo);
}
