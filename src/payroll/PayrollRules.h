// The rules every payroll screen shares: which pay-item rows (工资福利待遇) and which roster rows
// (工资单类型对应员工) are in force for a pay month, the writing of a membership's first items from a
// structure's lines, the fixed split of agreed amounts ("公式计算"), the one-taxed-assignment rule and the
// salary adjustment record of contract-agreed items.
#pragma once

#include "payroll/PayItems.h"
#include "payroll/PayStructures.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class Database;

// A pay month: its "YYYYMM" text and its days as a half-open range [first, next).
struct PayMonth {
    QString text;
    QDate first;
    QDate next;

    static PayMonth Of(const QDate& day);
    // Six digits naming a real month; nullopt for anything else.
    static std::optional<PayMonth> FromText(const QString& yyyymm);
};

// A pay-item row is in force for M when its 执行年月 is not after M and its 终止日期 is empty or lies in a
// month after M.
bool PayItemInForce(const QString& startMonth, const QDate& end, const PayMonth& m);
// The same test as an SQL condition on the row alias `alias` (a fixed identifier of the caller); its
// values are appended to params in the order of their markers.
QString PayItemInForceSql(const QString& alias, const PayMonth& m, QVariantList& params);

// A roster row is in force (paid) for M when its 开始日期 is in M or before and its 终止日期 is empty or
// lies in M or after: an end inside M is still paid. A row that ends before it starts pays no day.
bool RosterRowInForce(const QDate& start, const QDate& end, const PayMonth& m);
QString RosterRowInForceSql(const QString& alias, const PayMonth& m, QVariantList& params);
// The SQL condition that the roster row `alias` (a table name or alias) does not end before it starts:
// such a row (left by moves of one month) holds no day, so no list, count or report takes it.
QString RosterRowHoldsDaysSql(const QString& alias);

// Writes one 工资福利待遇 row per line, in the lines' order with 顺序 1..n, for the membership, in force
// from `startMonth` and set on `setOn`. An empty formula is stored as Null, an empty precision as "分",
// a missing pay day as 0. One transaction (a savepoint inside the caller's).
void WriteMembershipItems(Database& db, qint64 membershipId, const QString& staffNo,
                          const std::vector<StructureLine>& lines, const QString& startMonth, const QDate& setOn);
// The rows WriteMembershipItems writes.
std::vector<PayItemRow> MembershipItemRows(qint64 membershipId, const QString& staffNo,
                                           const std::vector<StructureLine>& lines, const QString& startMonth,
                                           const QDate& setOn);

// The agreed items the split reads and writes, by name.
inline const QString kSubtotalItem = QStringLiteral("小计工资");
inline const QString kBaseItem = QStringLiteral("基本工资");
inline const QString kAdditionalItem = QStringLiteral("附加工资");
inline const QString kSeniorityItem = QStringLiteral("工龄工资");
inline const QString kPostPayItem = QStringLiteral("岗位（职务）工资");
inline const QString kBonusItem = QStringLiteral("奖金");
inline const QString kTotalPayItem = QStringLiteral("合计工资");

// Money as the split keeps it: four decimals.
double MoneyValue(double value);
// The part of the subtotal above the base paid as post pay (70 %) and as bonus (30 %).
double PostPayPart(double subtotal, double base);
double BonusPart(double subtotal, double base);
// 小计工资 + 附加工资 + 工龄工资.
double TotalPay(double subtotal, double additional, double seniority);

struct NamedAmount {
    QString name;
    double amount = 0;
};
struct SplitResult {
    double postPay = 0;
    double bonus = 0;
    double total = 0;
};
// The split over the amounts by item name: a nonzero amount of a named item counts (a later one of the
// same name replaces an earlier one); nullopt without a nonzero 小计工资.
std::optional<SplitResult> ComputeAgreedSplit(const std::vector<NamedAmount>& amounts);
// The new amount of a derived item, or nullopt for a name the split does not write.
std::optional<double> SplitAmountFor(const SplitResult& split, const QString& itemName);

// Memberships of the employees, other than `except`, that carry 计税 = 1, ended ones included.
struct TaxedMembership {
    QString staffNo;
    QString name;  // 员工档案.姓名, the staff number when there is no record
    qint64 membershipId = 0;
};
std::vector<TaxedMembership> MembershipsTaxedElsewhere(Database& db, const QStringList& staffNos,
                                                       const std::vector<qint64>& except = {});
// The question asked before moving the flag, naming the employees.
QString TaxMoveQuestion(const std::vector<TaxedMembership>& taxed);
// Inside the writer's transaction, after the question was answered Yes: 计税 = 0 on the employee's
// other memberships. Returns how many.
int ClearOtherTaxFlags(Database& db, const QString& staffNo, qint64 keptMembershipId);

// The salary adjustment record: one column per contract-agreed item the memberships ever held, one row
// per change (执行年月, 设置日期) that touched such an item, by month then date.
struct AdjustmentItem {
    QString code;
    QString name;
};
struct AdjustmentRow {
    QString month;                                // 执行年月 as stored
    QDate setOn;                                  // 设置日期
    QString dateCell;                             // "YYYY-MM-DD", a blank added when it equals the cell above
    QString monthCell;                            // the month, a blank added when it equals the cell above
    std::vector<std::optional<double>> amounts;   // per item; empty when the change did not hold it
};
struct SalaryAdjustmentRecord {
    std::vector<AdjustmentItem> items;
    std::vector<AdjustmentRow> rows;
};
SalaryAdjustmentRecord ReadSalaryAdjustmentRecord(Database& db, const std::vector<qint64>& membershipIds);
// The remark of one item of one change; nullopt when no such row exists.
std::optional<QString> AdjustmentRemark(Database& db, qint64 membershipId, const QString& month,
                                        const QString& itemCode, const QDate& setOn);
