// Tree nodes with VB-style keys and tags, and the loading placeholder of trees filled level by level.
#pragma once

#include <QString>
#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;

// A node's key ("$" + department code, ...) and Tag live in these data roles of column 0.
inline constexpr int kNodeKeyRole = Qt::UserRole;
inline constexpr int kNodeTagRole = Qt::UserRole + 1;

QString NodeKey(const QTreeWidgetItem* node);
void SetNodeKey(QTreeWidgetItem* node, const QString& key);
QString NodeTag(const QTreeWidgetItem* node);
void SetNodeTag(QTreeWidgetItem* node, const QString& tag);
// The node with this key anywhere in the tree, or nullptr.
QTreeWidgetItem* FindNodeByKey(const QTreeWidget* tree, const QString& key);

// Gives the node one placeholder child ("正在读入...", Tag "null", key "null " + the node's key),
// replacing an earlier one, and collapses the node. Returns the empty text, or the error's description.
QString AddLoadingPlaceholder(QTreeWidget* tree, QTreeWidgetItem* parent);
// Whether the node has a child whose Tag is "null"; mode 1 removes it, mode 2 makes it visible,
// any other mode only looks.
bool FindLoadingPlaceholder(QTreeWidget* tree, QTreeWidgetItem* node, int mode);

// The width the tree needs to show the texts of all its nodes, collapsed ones too, uncut: their
// indentation, icons and texts, the frame and room for a vertical scroll bar.
int TreeTextWidth(const QTreeWidget* tree);
