// The four reminder lists: coming retirements, contract ends, certificate reviews and probation ends,
// each against a threshold kept in 系统设置表, over the staff whose current main post lies in the
// chosen departments.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

enum class ReminderKind { Retirement, ContractExpiry, CertificateReview, ProbationEnd };

// The kind's name: its 系统设置表 名称 and its node text ("退休人员提醒", ...).
QString ReminderName(ReminderKind kind);
// The grid layout of the kind's list (column 0 "序").
QString ReminderFormat(ReminderKind kind);
// The unit shown after the threshold: "个月退休" or "天内到期".
QString ReminderUnit(ReminderKind kind);

// The threshold stored under the name: the number its value begins with, rounded half to even; a
// missing row, Null or a value that is not a number gives 0.
int ReminderThreshold(Database& db, const QString& name);

// What a contract row opens.
struct ReminderContractKey {
    qint64 recordId = 0;  // 员工档案.ID
    QString contractNo;
    QString staffNo;
    QString name;
    QString category;
};

struct ReminderList {
    int threshold = 0;
    std::vector<QStringList> rows;            // column texts from 1 on (column 0, the number, is not included)
    std::vector<ReminderContractKey> keys;    // contract list only: one per row
};

// The list of the departments (codes in tree order) as of today: rows grouped by department in that
// order, then by staff number. One statement for all departments.
ReminderList ListReminders(Database& db, ReminderKind kind, const QStringList& deptCodes, const QDate& today);
// The same with a given threshold (the number of months or days).
ReminderList ListReminders(Database& db, ReminderKind kind, const QStringList& deptCodes, const QDate& today,
                           int threshold);
