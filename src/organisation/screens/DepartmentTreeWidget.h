// Filling a tree control from the department tree: node key "$" + code (item data, kNodeKeyRole),
// text code, blank, name.
#pragma once

#include "organisation/DepartmentTree.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

struct DepartmentTreeStyle {
    bool checkable = false;  // every node gets an unticked tick box
    QIcon icon;              // the nodes' picture
};

// Empties the control and adds one node per department of the tree, in the tree's order; nothing is
// expanded.
void FillDepartmentTree(QTreeWidget* control, const DepartmentTree& tree, const DepartmentTreeStyle& style = {});
// The department code of a node: its key less the leading "$"; empty for nullptr.
QString DepartmentCodeOf(const QTreeWidgetItem* node);
// The node of a department, or nullptr.
QTreeWidgetItem* FindDepartmentNode(const QTreeWidget* control, const QString& code);
// A department's node: key "$" + code, text code, blank, name.
QTreeWidgetItem* MakeDepartmentNode(const QString& code, const QString& name, const DepartmentTreeStyle& style = {});

// Gives every descendant of the node the tick state (the node itself is left alone).
void TickChildNodes(QTreeWidgetItem* node, Qt::CheckState state);
// From now on, ticking or unticking a node of the control ticks or unticks its whole subtree; nodes
// above and beside it keep their state. With `when`, only while it answers true (a screen's switch).
void CascadeTicks(QTreeWidget* control, std::function<bool()> when = {});
// The department codes of the ticked nodes, in node order.
QStringList TickedDepartmentCodes(const QTreeWidget* control);
