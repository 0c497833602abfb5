// What the approver reads behind a submitted sheet: the day items behind a sheet cell, the slips issued
// and offset in the period, and the attachments of an employee's days. Read only.
#pragma once

#include "attendance/AttendanceSetup.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

class Database;

// One day's settlement with an item (the drill-down of a sheet cell).
struct ItemDayRow {
    QDate day;
    QString code;
    QString quantity;   // as stored, empty when none
    double amount = 0;  // the quantity as a number, 0 when none
    QString remark;
};
// The employee's days in the period settled with the item, by day.
std::vector<ItemDayRow> ItemDaysOfEmployee(Database& db, const QString& staffNo, const QString& itemCode,
                                           const AttendancePeriod& period);

// A slip issued for an overtime day of the period (voided ones too), by day.
struct IssuedSlipRow {
    QString number;
    QDate day;
    double hours = 0;
    QString reason;
    QString issuer;
};
std::vector<IssuedSlipRow> SlipsIssuedInPeriod(Database& db, const QString& staffNo, const AttendancePeriod& period);

// A slip the employee used on an offset day (DD item) of the period, one row per slip, by day.
struct OffsetSlipRow {
    QDate day;
    double offsetHours = 0;  // the day's DD quantity
    QString number;
    QDate issuedOn;
    double hours = 0;        // the slip's hours
};
struct OffsetsInPeriod {
    std::vector<OffsetSlipRow> rows;
    double offsetTotal = 0;  // each day's DD quantity once
    double slipTotal = 0;
};
// Only the employee's own slips are listed (the offset days are his, and so are the slips).
OffsetsInPeriod SlipsOffsetInPeriod(Database& db, const QString& staffNo, const AttendancePeriod& period);

// An attachment of one of the employee's day results in the period, by day.
struct PeriodAttachment {
    qint64 id = 0;
    QDate day;
    QString name;
};
std::vector<PeriodAttachment> AttachmentsInPeriod(Database& db, const QString& staffNo, const AttendancePeriod& period);
