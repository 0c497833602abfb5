// The pay item catalogue: categories (工资分类), items (工资项目) and the display order (工资项目.顺序).
// Every writer runs in one transaction and checks, inside it, the rows it relies on.
#pragma once

#include "platform/Revision.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

// The fixed tax category: never a row of 工资分类; its one item carries 分类编号 "GDS".
inline const QString kTaxCategoryCode = QStringLiteral("GDS");

struct PayCategory {
    QString code;
    QString name;
    QString remark;
    bool bonus = false;
};

struct PayItem {
    qint64 id = 0;
    QString code;
    QString name;
    QString category;
    QString remark;
    bool companyPaid = false;
    std::optional<int> attribute;  // 对应属性 0..3; none: not written
    bool editable = false;
    bool personnelCost = false;
    bool contractual = false;
    std::optional<int> order;
};

// The reason a code cannot be a category or item code (empty, blanks, token marks), or empty when fine.
QString PayCodeProblem(const QString& code);

std::vector<PayCategory> ReadPayCategories(Database& db);  // by code
std::optional<PayCategory> ReadPayCategory(Database& db, const QString& code);
std::vector<PayItem> ReadPayItems(Database& db);  // items with a category, by ID
std::optional<PayItem> ReadPayItem(Database& db, const QString& code);

// Refuses an empty code or name, a taken code (any case), the reserved "GDS".
void AddPayCategory(Database& db, const PayCategory& category);
// What a save is told when another workstation changed the category or item since the screen read it.
inline const QString kPayCategoryChangedMessage = ChangedByOtherMessage(QStringLiteral("工资分类"));
inline const QString kPayItemDefinitionChangedMessage = ChangedByOtherMessage(QStringLiteral("工资项目"));
// Name, remark and flag of the category `opened` (as read) as `category` gives them; refuses an empty name,
// a category gone meanwhile, and one that no longer holds what was read (kPayCategoryChangedMessage).
void UpdatePayCategory(Database& db, const PayCategory& opened, const PayCategory& category);
// Refuses a category that holds items, and one gone meanwhile.
void DeletePayCategory(Database& db, const QString& code);

// Refuses an empty name, a bad or taken code (any case), a category gone meanwhile, a second tax item.
qint64 AddPayItem(Database& db, const PayItem& item);
// Everything but code and category of the item `opened` (as read) as `item` gives them; refuses an empty
// name, an item gone, and one that no longer holds what was read (kPayItemDefinitionChangedMessage).
void UpdatePayItem(Database& db, const PayItem& opened, const PayItem& item);
// Where the item is still named, or empty when it may go: employees' pay items, structure lines,
// attendance formulas, payslips, kept corrections, accounting rules, bonus lines, the tax setting.
QString PayItemUse(Database& db, const QString& code);
// Refuses an item in use ("该项目被使用不能被删除！") or gone meanwhile.
void DeletePayItem(Database& db, const QString& code);

// The items in display order.
std::vector<PayItem> ReadDisplayOrder(Database& db);
inline const QString kDisplayOrderChangedMessage = ChangedByOtherMessage(QStringLiteral("显示顺序"));
// Stores 顺序 1..n for the codes and clears it for every other item, in one transaction, over the order
// `shown` (the codes as ReadDisplayOrder read them); an empty list writes nothing; a code twice is refused,
// and an order no longer the one read (kDisplayOrderChangedMessage).
void SaveDisplayOrder(Database& db, const QStringList& shown, const QStringList& codes);
