// The attendance formulas of pay items (工资项目对应考勤项目): per structure and pay item, the attendance
// items that feed it, each with a formula and a precision. The payslip reads them with the formula engine.
#pragma once

#include "platform/Revision.h"

#include <QString>
#include <QStringList>

#include <vector>

class Database;
class FormulaEngine;

// The two fixed entries ahead of the attendance items: days and hours attended.
inline const QString kAttendedDaysCode = QStringLiteral("0000");
inline const QString kAttendedHoursCode = QStringLiteral("1111");

struct AttendanceItemEntry {
    QString code;
    QString name;
};
// "0000 出勤天数", "1111 出勤工时", then the attendance items as stored.
std::vector<AttendanceItemEntry> AttendanceItemsForPay(Database& db);

struct AttendancePayRow {
    qint64 id = 0;
    QString attendanceCode;
    QString formula;
    QString precision;
    bool operator==(const AttendancePayRow&) const = default;
};
std::vector<AttendancePayRow> ReadAttendancePayRows(Database& db, const QString& structureCode, const QString& itemCode);

// The screen's own checks with its messages ("请输入设定公式", "then后面不应该有内容", "end后面不应该有内容",
// "if …… end 不完整，请核对", the personnel-parameter message outside IF texts), keywords read as whole words
// as the engine reads them; then the engine's compile against the attendance items. Empty when fine.
QString CheckAttendancePayFormula(FormulaEngine& engine, const QStringList& attendanceCodes, const QString& formula);

// Adds a row; refuses a structure no longer in force and an unknown pay item. Returns its ID.
qint64 AddAttendancePayRow(Database& db, const QString& structureCode, const QString& itemCode,
                           const QString& attendanceCode, const QString& formula, const QString& precision);
// What a save is told when another workstation changed the row since the screen read it.
inline const QString kAttendancePayRowChangedMessage = ChangedByOtherMessage(QStringLiteral("对应考勤项目"));
// Formula and precision of the row `opened` (as read); refuses a row gone meanwhile and one that no longer
// holds what was read (kAttendancePayRowChangedMessage).
void UpdateAttendancePayRow(Database& db, const AttendancePayRow& opened, const QString& formula, const QString& precision);
void DeleteAttendancePayRow(Database& db, qint64 id);
