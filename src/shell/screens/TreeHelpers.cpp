/*
 * Stores keys and tags as item data and uses them to find nodes and to manage the placeholder
 * child of a node. The placeholder gets a key derived from its parent's and a fixed tag; replacing
 * it goes by the key, while looking for it goes by the tag alone. Lookups walk the items afresh,
 * so no index has to be kept in step with the tree.
 */
#include "shell/screens/TreeHelpers.h"

#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

const QString kPlaceholderTag = QStringLiteral("null");

} // namespace

QString NodeKey(const QTreeWidgetItem* node)
{
    return node->data(0, kNodeKeyRole).toString();
}

void SetNodeKey(QTreeWidgetItem* node, const QString& key)
{
    node->setData(0, kNodeKeyRole, key);
}

QString NodeTag(const QTreeWidgetItem* node)
{
    return node->data(0, kNodeTagRole).toString();
}

void SetNodeTag(QTreeWidgetItem* node, const QString& tag)
{
    node->setData(0, kNodeTagRole, tag);
}

QTreeWidgetItem* FindNodeByKey(const QTreeWidget* tree, const QString& key)
{
    // The iterator takes only a non-const tree; nothing is changed here. Parents come before their
    // children, and the first match wins if a key occurs twice.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        if (NodeKey(*it) == key)
            return *it;
    return nullptr;
}

QString AddLoadingPlaceholder(QTreeWidget*, QTreeWidgetItem* parent)
{
    if (!parent)
        return QStringLiteral("节点不存在");
    // Keys are unique per tree, so the parent's key alone names its placeholder.
    const QString key = QStringLiteral("null ") + NodeKey(parent);
    // Runs backwards because taking a child out moves the later ones down by one.
    for (int i = parent->childCount() - 1; i >= 0; --i)
        if (NodeKey(parent->child(i)) == key)
            delete parent->takeChild(i);
    auto* placeholder = new QTreeWidgetItem(parent, QStringList{QStringLiteral("正在读入...")});
    SetNodeKey(placeholder, key);
    SetNodeTag(placeholder, kPlaceholderTag);
    parent->setExpanded(false);
    return {};
}

bool FindLoadingPlaceholder(QTreeWidget* tree, QTreeWidgetItem* node, int mode)
{
    if (!node)
        return false;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (NodeTag(child) != kPlaceholderTag)
            continue;
        if (mode == 1) {
            // takeChild only detaches the item, so it must be deleted here. The shifted indexes do
            // no harm, as the loop is left right after.
            delete node->takeChild(i);
        } else if (mode == 2 && tree) {
            // Opens the node and each of its ancestors, since an item below a collapsed one cannot
            // be scrolled into view.
            for (QTreeWidgetItem* p = node; p; p = p->parent())
                p->setExpanded(true);
            tree->scrollToItem(child);
        }
        return true;
    }
    return false;
}

int TreeTextWidth(const QTreeWidget* tree)
{
    const QFontMetrics fm = tree->fontMetrics();
    const int icon = tree->iconSize().isValid() ? tree->iconSize().width() : 16;
    int widest = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        int depth = tree->rootIsDecorated() ? 1 : 0;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        const int iconWidth = (*it)->icon(0).isNull() ? 0 : icon + 4;
        // With a decorated root, an indentation of 20 and a 16-pixel icon, a child of a top-level
        // node whose text is 100 wide needs 2 * 20 + 20 + 100 + 12 = 172.
        widest = std::max(widest, depth * tree->indentation() + iconWidth + fm.horizontalAdvance((*it)->text(0)) + 12);
    }
    return widest + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width();
}
