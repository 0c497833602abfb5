/*
 * Reads the attendance rows entered by hand, meaning those with an item name, for a set of staff
 * over whole days, and groups them by staff number and then by day. The one-person, one-day reader
 * runs through the same query, so both follow the same filter and order.
 */
#include "attendance/HandEntries.h"

#include "platform/Database.h"

namespace {

constexpr qsizetype kChunk = 500;

} // namespace

QHash<QString, HandEntryDays> ReadHandEntries(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last)
{
    QHash<QString, HandEntryDays> out;
    if (staffNos.isEmpty() || !first.isValid() || !last.isValid() || last < first)
        return out;
    const QDateTime from(first, QTime(0, 0));
    // The end is midnight after the last day and is tested with <, so for 31 March a row at
    // 23:59:59 counts and one at 00:00 on 1 April does not.
    const QDateTime to(last.addDays(1), QTime(0, 0));
    for (qsizetype at = 0; at < staffNos.size(); at += kChunk) {
        const QStringList part = staffNos.mid(at, kChunk);
        SqlParams params(part.begin(), part.end());
        // The two times follow the staff numbers because markers are filled in the order they
        // stand in the statement.
        params << from << to;
        const auto rows = db.rows(QStringLiteral("SELECT ID, CodeNo, 时间, 考勤项目编号, 考勤项目名称, 数量, 备注 FROM 考勤机数据 "
                                                 "WHERE CodeNo IN (") +
                                      BoundList(part.size()) +
                                      QStringLiteral(") AND 时间 >= ? AND 时间 < ? AND COALESCE(考勤项目名称, '') <> '' "
                                                     "ORDER BY CodeNo, 时间, ID"),
                                  params);
        for (const SqlRow& r : rows)
            out[r.text(u"CodeNo")][r.dateTime(u"时间").date()].push_back(
                {r.integer(u"ID"), r.text(u"考勤项目编号"), r.text(u"考勤项目名称"), r.number(u"数量"), r.text(u"备注")});
    }
    return out;
}

std::vector<HandEntry> ReadHandEntriesOf(Database& db, const QString& staffNo, const QDate& day)
{
    const auto all = ReadHandEntries(db, QStringList{staffNo}, day, day);
    const auto it = all.constFind(staffNo);
    if (it == all.cend())
        return {};
    const auto d = it->find(day);
    return d == it->end() ? std::vector<HandEntry>{} : d->second;
}
