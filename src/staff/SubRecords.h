// The writes of sub-record lists: rows of a table that belong to one owner (an employee by his staff
// number, a staged hire by its TempID, a candidate by his number). Each row is written at once, on its
// own, stamped with the operator and the server's time where the table keeps them.
#pragma once

#include "platform/AppError.h"
#include "platform/Revision.h"

#include <QDateTime>
#include <QHash>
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

// A table's statements, fixed texts written out in full with its columns in the order of `columns`:
//   list    SELECT ID, <columns> ... WHERE <owner> = ? ORDER BY ID
//   one     SELECT <columns> ... WHERE ID = ? AND <owner> = ?
//   insert  (<owner>, <columns>[, CzyDH, Updatedate])
//   update  SET <columns> = ?[, CzyDH = ?, Updatedate = ?] WHERE ID = ? AND <owner> = ?
//   remove  WHERE ID = ? AND <owner> = ?
struct Statements {
    QString list, one, insert, update, remove;
};

// A sub-record table; names and statements are fixed in code, never taken from input.
struct Table {
    QString name;
    QString ownerColumn;  // 工号, 员工编号, TempID
    QStringList columns;  // the data columns, in the order of the values written
    Stamp stamp = Stamp::OperatorAndTime;
    Statements sql;
};

// Said when the row to change or delete is no longer there (deleted meanwhile, or not the owner's).
inline const QString kRowGone = QStringLiteral("该信息已被删除或不属于当前员工，请重新选择！");
class RowGone : public AppError {
public:
    RowGone() : AppError(kRowGone) {}
};

// Said when the row to change no longer holds what the screen loaded: another workstation saved it since.
inline const QString kRowChanged = ChangedByOtherMessage(QStringLiteral("信息"));
class RowChanged : public AppError {
public:
    RowChanged() : AppError(kRowChanged) {}
};

// A row as stored: the values of the table's data columns, in their order. A screen keeps the rows it
// listed as the base of their later saves.
using StoredRow = QVariantList;

// The owner's rows by ID.
QHash<qint64, StoredRow> LoadRows(Database& db, const Table& table, const QVariant& owner);

// Inserts one row for the owner; returns its ID, and the row as stored into `stored` when given. A stamped
// table's rows carry the clerk and `now` (its day for a table stamped by date), the server's time the
// screen read for the save.
qint64 InsertRow(Database& db, const ClerkUser& clerk, const Table& table, const QVariant& owner, const QVariantList& values,
                 const QDateTime& now, StoredRow* stored = nullptr);
// Rewrites the values of the owner's row id, loaded as `loaded`; returns the row as stored, the base of a
// later save. Under the row's lock: RowGone when the owner has no such row, RowChanged when it no longer
// holds what was loaded (the stamps aside).
StoredRow UpdateRow(Database& db, const ClerkUser& clerk, const Table& table, qint64 id, const QVariant& owner,
                    const StoredRow& loaded, const QVariantList& values, const QDateTime& now);
// Deletes the owner's row id, loaded as `loaded`; under the row's lock as UpdateRow: RowGone, RowChanged.
void DeleteRow(Database& db, const Table& table, qint64 id, const QVariant& owner, const StoredRow& loaded);

// The staff sub-record tables as the record screen writes them.
const Table& RelationsTable();     // 社会关系new
const Table& EducationTable();     // 教育经历new
const Table& WorkHistoryTable();   // 工作经历new
const Table& CertificatesTable();  // 操作证New
const Table& RewardsTable();       // 奖惩记录

}  // namespace SubRecords
