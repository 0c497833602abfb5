// The pay items a report may sum, and the summed columns it selects for them. Item names become grid
// headers only, never SQL aliases.
#pragma once

#include <QString>
#include <QVariant>

#include <vector>

class Database;

struct PayItemColumn {
    QString code;
    QString name;
};

// The rows a pivot sums: a code column and an amount column of one table, from this fixed list.
enum class PivotSource {
    EmployeePayItems,  // 工资福利待遇.项目编号 / 金额
    PayslipItems,      // 工资单项目明细.工资项目编号 / 金额
    PersonnelCosts,    // 人事费用.项目 / 金额
};

// "SUM(CASE WHEN <code> = ? THEN <amount> ELSE 0 END) AS c1, ..." for n items (empty for 0); bind
// PivotParams of the same items in the same place.
QString PivotColumns(PivotSource source, qsizetype n);
QVariantList PivotParams(const std::vector<PayItemColumn>& items);

// One item with its category, as the tree shows it: a missing category row reads as the tax group.
struct PayItemEntry {
    QString categoryCode;  // empty when 工资分类 has no row for the item's category
    QString categoryName;
    QString code;
    QString name;
};

// Every item: the tax group's items first, then by category code, code length and code.
std::vector<PayItemEntry> ReadPayItemTree(Database& db);
// The items that have an order, in that order.
std::vector<PayItemColumn> ReadPayItemList(Database& db);
