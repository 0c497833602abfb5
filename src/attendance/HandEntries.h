// The one reader of attendance entered by hand (考勤机数据 rows with 考勤项目名称 set, at 00:00 of their
// day, CodeNo the staff number). Punches are read through Punches.h only.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class Database;

struct HandEntry {
    qint64 id = 0;
    QString itemCode;   // empty for the fixed items and the normal-day row
    QString itemName;   // "正常" in the normal-day row
    double quantity = 0;
    QString note;
};

// Entries of one employee by day, each day's in the order they were stored.
using HandEntryDays = std::map<QDate, std::vector<HandEntry>>;

// The entries of the staff numbers on the days from first to last, by staff number; a staff number
// without entries is absent.
QHash<QString, HandEntryDays> ReadHandEntries(Database& db, const QStringList& staffNos, const QDate& first, const QDate& last);
// One employee's entries of one day.
std::vector<HandEntry> ReadHandEntriesOf(Database& db, const QString& staffNo, const QDate& day);
