#include "attendance/Punches.h"

#include "platform/Database.h"
#include "platform/TextList.h"

#include <algorithm>

namespace {

// SQLite seeks each employee's punches by the index, in its order, a large department's staff in one
// statement, well within its marker limit (32766). PostgreSQL passes over the month's punches once per
// statement: there the staff go in one, bound as one array, and the rows come as the server finds them
// (taken in the index's order, a month's punches of 20,000 staff cost the server twice a pass over them).
constexpr qsizetype kChunk = 5000;

// Two ASCII digits at i, or -1.
int twoDigits(QStringView s, qsizetype i)
{
    const char16_t a = s[i].unicode(), b = s[i + 1].unicode();
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a - u'0') * 10 + (b - u'0');
}

// The day and minute of a stored time read as text, 'yyyy-MM-dd HH:mm:ss' on both engines, read here by
// hand: a month's punches are hundreds of thousands of rows. Anything else goes through the general conversion.
void dayAndMinute(QStringView s, QDate& day, QTime& minute)
{
    if (s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' ' && s[13] == u':' && s[16] == u':') {
        const int c = twoDigits(s, 0), y = twoDigits(s, 2), mo = twoDigits(s, 5), d = twoDigits(s, 8);
        const int h = twoDigits(s, 11), mi = twoDigits(s, 14), sec = twoDigits(s, 17);
        if (c >= 0 && y >= 0 && mo >= 0 && d >= 0 && QDate::isValid(c * 100 + y, mo, d) && QTime::isValid(h, mi, sec)) {
            day = QDate(c * 100 + y, mo, d);
            minute = QTime(h, mi);
            return;
        }
    }
    const QDateTime t = DateTimeOf(s.isNull() ? QVariant() : QVariant(s.toString()));
    day = t.date();
    minute = QTime(t.time().hour(), t.time().minute());
}

} // namespace

void ForEachPunch(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last,
                  const std::function<void(const QString& staffNo, const QDate& day, const QTime& minute)>& fn)
{
    if (staffNos.isEmpty() || !first.isValid() || !last.isValid() || last < first)
        return;
    const QDateTime from(first, QTime(0, 0));
    const QDateTime to(last.addDays(1), QTime(0, 0));
    const bool oneArray = db.engine() == SqlEngine::PostgreSQL;
    const qsizetype chunk = oneArray ? staffNos.size() : kChunk;
    for (qsizetype at = 0; at < staffNos.size(); at += chunk) {
        const QStringList part = staffNos.mid(at, chunk);
        SqlParams params;
        const QString staffMatch = TextListIn(db, part, params, oneArray ? 0 : kChunk);
        params << from << to;
        QDate day;
        QTime minute;
        QString staffNo, text;
        // The time as text on both engines: read by hand below, never through the driver's conversion. No
        // hand entry is written as two tests the planner counts from the column's statistics: a test of an
        // expression it guesses at a few hundred rows. SQLite's order names the stored column: the bare name
        // would be the text column, sorted apart from the index.
        db.scan(QStringLiteral("SELECT CodeNo, CAST(时间 AS VARCHAR) FROM 考勤机数据 WHERE CodeNo ") + staffMatch +
                    QStringLiteral(" AND 时间 >= ? AND 时间 < ? AND (考勤项目名称 IS NULL OR 考勤项目名称 = '')") +
                    (oneArray ? QString() : QStringLiteral(" ORDER BY CodeNo, 考勤机数据.时间")),
                params, [&](const SqlRowView& r) {
                    dayAndMinute(r.textIn(1, text), day, minute);
                    staffNo = r.text(0, staffNo);
                    fn(staffNo, day, minute);
                });
    }
}

QHash<QString, PunchTimes> ReadPunches(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last)
{
    QHash<QString, PunchTimes> out;
    QString current;
    PunchTimes* times = nullptr;
    // A month holds a few tens of thousands of distinct minutes: each local time is worked out once.
    QHash<qint64, QDateTime> moments;
    bool inOrder = true;
    ForEachPunch(db, staffNos, first, last, [&](const QString& staffNo, const QDate& day, const QTime& minute) {
        if (!times || staffNo != current) {
            current = staffNo;
            times = &out[staffNo];
        }
        const qint64 key = day.toJulianDay() * 1440 + minute.msecsSinceStartOfDay() / 60000;
        auto at = moments.constFind(key);
        if (at == moments.cend())
            at = moments.insert(key, QDateTime(day, minute));
        const QDateTime& t = *at;
        if (times->empty() || times->back() < t)
            times->push_back(t);
        else if (times->back() != t) {
            times->push_back(t);
            inOrder = false;
        }
    });
    if (!inOrder)
        for (PunchTimes& t : out) {
            if (std::is_sorted(t.begin(), t.end()))
                continue;
            std::sort(t.begin(), t.end());
            t.erase(std::unique(t.begin(), t.end()), t.end());
        }
    return out;
}

PunchTimes ReadPunchesOf(Database& db, const QString& staffNo, const QDate& first, const QDate& last)
{
    return ReadPunches(db, QStringList{staffNo}, first, last).value(staffNo);
}
