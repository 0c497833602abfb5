// Ages, lengths of service and the dates the age and service bands compare with, all from the
// clock's date (GetServerDate): one rule for every report and the staff query.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The date n whole years before today: same month and day, 29 February becoming 28 February in a
// common year. A negative n moves forward.
QDate YearsBefore(const QDate& today, int n);
// Completed years from `from` to `asOf` (age, 工龄): the largest n with from <= YearsBefore(asOf, n).
// Someone born on 29 February completes a year on 1 March of a common year. -1 for an invalid date.
int CompletedYears(const QDate& from, const QDate& asOf);
// Completed months likewise (司龄 in months), months ending early when the day does not exist.
int CompletedMonths(const QDate& from, const QDate& asOf);

// The staff number a report shows: 正式工号, else 临时工号, else 工号 (Null or empty skipped), a number
// padded with zeros to six digits ("000123"), any other text as it is.
QString ReportStaffNumber(const QVariant& formalNo, const QVariant& provisionalNo, const QVariant& staffNo);
// listed / total as "33.33%"; empty when total is 0.
QString RatioText(int listed, int total);
// A stored date as reports show it ("2024-05-01"); empty for Null.
QString ReportDateText(const QVariant& value);
// A stored number as reports show it (no trailing zeros); empty for Null.
QString ReportNumberText(const QVariant& value);
