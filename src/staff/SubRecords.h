// The writes of sub-record lists: rows of a table that belong to one owner (an employee by his staff
// number, a staged hire by its TempID, a candidate by his number). Each row is written at once, on its
// own, stamped with the operator and the server's time where the table keeps them.
#pragma once

#include "platform/AppError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
struct ClerkUser;

namespace SubRecords {

// What a save stamps on the row besides the values.
enum class Stamp {
    None,             // the table keeps no operator or time
    OperatorAndTime,  // CzyDH and Updatedate (date and time)
    OperatorAndDate,  // CzyDH and Updatedate (the date only)
};

// A sub-record table; names are fixed in code, never taken from input.
struct Table {
    QString name;
    QString ownerColumn;  // 工号, 员工编号, TempID
    QStringList columns;  // the data columns, in the order of the values written
    Stamp stamp = Stamp::OperatorAndTime;
};

// Said when the row to change or delete is no longer there (deleted meanwhile, or not the owner's).
inline const QString kRowGone = QStringLiteral("该信息已被删除或不属于当前员工，请重新选择！");
class RowGone : public AppError {
public:
    RowGone() : AppError(kRowGone) {}
};

// Inserts one row for the owner; returns its ID.
qint64 InsertRow(Database& db, const ClerkUser& clerk, const Table& table, const QVariant& owner, const QVariantList& values);
// Rewrites the values of the owner's row id; throws RowGone when the owner has no such row.
void UpdateRow(Database& db, const ClerkUser& clerk, const Table& table, qint64 id, const QVariant& owner, const QVariantList& values);
// Deletes the owner's row id; throws RowGone when the owner has no such row.
void DeleteRow(Database& db, const Table& table, qint64 id, const QVariant& owner);

// The staff sub-record tables as the record screen writes them.
const Table& RelationsTable();     // 社会关系new
const Table& EducationTable();     // 教育经历new
const Table& WorkHistoryTable();   // 工作经历new
const Table& CertificatesTable();  // 操作证New
const Table& RewardsTable();       // 奖惩记录

}  // namespace SubRecords
