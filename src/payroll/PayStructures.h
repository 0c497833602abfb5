// Pay structures (工资结构) and their lines (工资结构明细). A structure is named in the rosters by its text
// "结构编号 结构名称"; whether it is in use is decided by the code alone (the text before the first blank),
// so renaming a structure keeps it in use. Every writer is one transaction that re-checks the use inside.
#pragma once

#include "platform/Revision.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Database;

// A payslip line holds at most this many pay items.
constexpr int kMaxStructureLines = 201;

struct PayStructure {
    qint64 id = 0;
    QString code;
    QString name;
    QString remark;
    std::optional<double> minimumWage;
    QDate voided;  // 终止日期; null while in force

    bool isVoided() const { return voided.isValid(); }
    QString Text() const { return code + u' ' + name; }
    bool operator==(const PayStructure&) const = default;
};

struct StructureLine {
    qint64 id = 0;
    QString code;
    QString name;
    bool shown = false;      // 显示项
    bool gross = false;      // 应发项
    bool taxed = false;      // 计税项
    bool deduction = false;  // 扣项
    bool parameter = false;  // 参数项
    double amount = 0;
    std::optional<int> payDay;
    QString formula;
    QString precision;  // empty reads 分
    int order = 0;
    bool operator==(const StructureLine&) const = default;
};

// In-force structures, or all of them; in the order they were made.
std::vector<PayStructure> ReadPayStructures(Database& db, bool includeVoided);
std::optional<PayStructure> ReadPayStructure(Database& db, qint64 id);
// A roster row names the structure (its code before the first blank), ended rows included.
bool PayStructureInUse(Database& db, const QString& structureCode);

// Checks as the header panel does ("请输入工资结构编号", "请输入工资结构名称", "最低标准非法", a code with
// blanks, "X 工资结构编号已经存在，请输入新的工资结构编号"); returns the new ID.
qint64 AddPayStructure(Database& db, const QString& code, const QString& name, const QString& remark,
                       const QString& minimumWage);
// What a save is told when another workstation changed the structure, or its lines, since they were read.
inline const QString kPayStructureChangedMessage = ChangedByOtherMessage(QStringLiteral("工资结构"));
inline const QString kStructureLinesChangedMessage =
    ChangedByOtherMessage(QStringLiteral("工资结构的工资项目"));
// Name, remark and minimum wage of the structure `opened` (as read); refuses what the add refuses, a
// structure gone meanwhile and one that no longer holds what was read (kPayStructureChangedMessage).
// Returns the structure as stored.
PayStructure UpdatePayStructure(Database& db, const PayStructure& opened, const QString& name, const QString& remark,
                                const QString& minimumWage);
// Sets 终止日期 to `today`; refuses a structure gone or already voided.
void VoidPayStructure(Database& db, qint64 id, const QDate& today);
// Deletes the structure with its lines and its attendance formulas; refuses one in use.
void DeletePayStructure(Database& db, qint64 id);

std::vector<StructureLine> ReadStructureLines(Database& db, qint64 structureId);  // by 顺序
struct PayItemName {
    QString code;
    QString name;
};
// The pay items the structure lacks, by code.
std::vector<PayItemName> ItemsNotInStructure(Database& db, qint64 structureId);

// Adds the item as the last line (flags and amount 0); refuses a structure in use or voided, an item the
// structure holds already, more than kMaxStructureLines lines. Returns the line's ID.
qint64 AddStructureLine(Database& db, qint64 structureId, const QString& itemCode);
// Removes the line and numbers the others 1..n again; refuses a structure in use and a line gone.
void RemoveStructureLine(Database& db, qint64 structureId, qint64 lineId);

// A line as the grid shows it, texts as typed.
struct StructureLineEdit {
    qint64 id = 0;
    QString code;  // for messages
    bool shown = false, gross = false, taxed = false, deduction = false, parameter = false;
    QString amount;
    QString payDay;
    QString formula;
    QString precision;
};
// Stores every line with 顺序 1..n in the given order, in one transaction, over the lines `opened` (as
// ReadStructureLines read them). A bad amount or a missing or bad pay day (1-31) is refused naming the line;
// lines that are no longer those read (changed, added, removed or pasted meanwhile) are refused with
// kStructureLinesChangedMessage; nothing is stored then. Returns the lines as stored.
std::vector<StructureLine> SaveStructureLines(Database& db, qint64 structureId, const std::vector<StructureLine>& opened,
                                              const std::vector<StructureLineEdit>& lines);

// Copies the source's lines (精度 and 顺序 too) into the target in one transaction. Refuses the same
// structure, a target in use; `replace` must be true when the target has lines (they go).
void PasteStructureLines(Database& db, qint64 sourceId, qint64 targetId, bool replace);
int StructureLineCount(Database& db, qint64 structureId);
