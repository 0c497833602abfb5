/*
 * Builds the account chooser from a flat list in which entries name their parent by index. The
 * mark for accounts that may not be chosen is stored on the node when the tree is filled and read
 * back when a choice is tested.
 */
#include "bonus/screens/AccountTree.h"

#include "shell/screens/TreeHelpers.h"

#include <QColor>
#include <QTreeWidget>

namespace Bonus {

namespace {

constexpr int kNotChoosableRole = Qt::UserRole + 1;

} // namespace

void FillAccountTree(QTreeWidget* control, const std::vector<AccountEntry>& accounts)
{
    control->clear();
    std::vector<QTreeWidgetItem*> nodes;
    nodes.reserve(accounts.size());
    for (const AccountEntry& a : accounts) {
        // nodes[i] belongs to accounts[i], so a parent must precede its children; -1 or an index
        // not yet reached puts the node at top level.
        QTreeWidgetItem* parent = a.parent >= 0 && a.parent < static_cast<int>(nodes.size()) ? nodes[a.parent] : nullptr;
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(control);
        node->setText(0, a.code + u' ' + a.name);
        node->setData(0, kNodeKeyRole, QString(u'K' + a.code));
        node->setData(0, kNotChoosableRole, !a.budget);
        if (!a.budget)
            node->setForeground(0, QColor(128, 128, 128));
        nodes.push_back(node);
    }
    control->collapseAll();
}

bool IsChoosableAccount(const QTreeWidget*, const QTreeWidgetItem* node)
{
    return node && !node->data(0, kNotChoosableRole).toBool();
}

} // namespace Bonus
