// Compensatory-time slips (员工调休单): the one rule of an open slip, and the open slips of an employee.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

class Database;

// A slip is open while it has not been taken as time off (调休日期), not been written off (核销时间) and
// not been made void (作废 = 0). The condition over the columns of 员工调休单, for every reader.
QString OpenSlipCondition();

struct CompSlip {
    qint64 id = 0;
    QString number;       // 调休单编号
    QString staffNo;
    QDate day;            // 日期, the overtime day
    QDateTime start;      // 上班时间, invalid when the slip has none
    QDateTime end;
    QDate usedOn;         // 调休日期
    QDateTime writtenOff; // 核销时间
    bool voided = false;
    bool doubled = false; // 双倍: a national holiday
    QString reason;
    QDateTime issuedAt;
    QString issuer;
    double hours = 0;     // 加班数量

    bool isOpen() const { return !usedOn.isValid() && !writtenOff.isValid() && !voided; }
};

// The employee's open slips, newest overtime day first.
std::vector<CompSlip> LoadOpenSlips(Database& db, const QString& staffNo);
