// The one reader of clock punches (考勤机数据): rows whose CodeNo is the staff number, hand entries
// (考勤项目名称 set) left out, one time per minute.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Database;

// Punch times of one employee, ascending, seconds cut off, each minute once.
using PunchTimes = std::vector<QDateTime>;

// The punches of the staff numbers from the first day's 00:00 to the end of the last day, by staff
// number. A staff number without punches is absent from the result.
QHash<QString, PunchTimes> ReadPunches(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last);

// The same rows one at a time, for readers that need less than the times: fn(staff number, day, time cut
// to the minute), in no order, a minute punched twice given twice.
void ForEachPunch(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last,
                  const std::function<void(const QString& staffNo, const QDate& day, const QTime& minute)>& fn);

// The punches of one employee over the days, as above.
PunchTimes ReadPunchesOf(Database& db, const QString& staffNo, const QDate& first, const QDate& last);
