// Choosing pay items for a report: the items under their categories (items without a 工资分类 row under
// one "GDS 个人调节税" node, first) and the flat list of items that have an order, and the summed columns
// a report selects for the ticked items. Item names become grid headers only, never SQL aliases.
#pragma once

#include "reports/PayItemColumns.h"
#include "shell/screens/Form.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class Database;
class QTreeWidgetItem;
class QCheckBox;
class QTreeWidget;

// Node keys: "F" + category code, "FGDS" for the tax group, "X" + item code (item data kNodeKeyRole).
void FillPayItemTree(QTreeWidget* control, const std::vector<PayItemEntry>& entries);
void FillPayItemList(QTreeWidget* control, const std::vector<PayItemColumn>& items);
// The ticked item nodes in node order; category and group nodes add nothing.
std::vector<PayItemColumn> TickedPayItems(const QTreeWidget* control);

// The two views with their 全选 (Check2) and view switch (Check3): the tree (TreeView2, ticking a category
// ticks its items) or, while Check3 is ticked, the ordered list (TreeView3, refilled each time).
class PayItemPicker : public Form<> {
public:
    PayItemPicker(QWidget* parent, const QString& switchCaption);

    // Fills the tree; the list is filled when first shown.
    void load(Database& db);
    // The ticked items of the view in use.
    std::vector<PayItemColumn> tickedItems() const;

    QTreeWidget* tree() const { return tree_; }
    QTreeWidget* list() const { return list_; }

    // One chosen item in place of ticks: the views show no tick boxes (全选 goes), a click on an item node
    // of either view chooses it, a click on a category or group node leaves the choice as it was.
    void chooseOne(std::function<void(const PayItemColumn&)> chosen);

private:
    void selectAll(bool on);
    void switchView(bool toList);
    void nodeClicked(QTreeWidgetItem* node);
    void dropTickBoxes(QTreeWidget* view);

    QTreeWidget* tree_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QCheckBox* all_ = nullptr;
    QCheckBox* switch_ = nullptr;
    Database* db_ = nullptr;
    std::function<void(const PayItemColumn&)> chosen_;
};
