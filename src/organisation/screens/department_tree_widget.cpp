#include "organisation/screens/DepartmentTreeWidget.h"

#include "shell/screens/TreeHelpers.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

QTreeWidgetItem* MakeDepartmentNode(const QString& code, const QString& name, const DepartmentTreeStyle& style)
{
    auto* node = new QTreeWidgetItem(QStringList{code + u' ' + name});
    SetNodeKey(node, u'$' + code);
    if (!style.icon.isNull())
        node->setIcon(0, style.icon);
    if (style.checkable)
        node->setCheckState(0, Qt::Unchecked);
    return node;
}

void FillDepartmentTree(QTreeWidget* control, const DepartmentTree& tree, const DepartmentTreeStyle& style)
{
    control->clear();
    const auto& entries = tree.entries();
    std::vector<QTreeWidgetItem*> nodes(entries.size(), nullptr);
    std::vector<QList<QTreeWidgetItem*>> children(entries.size());
    QList<QTreeWidgetItem*> roots;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DepartmentLink& link = tree.linkOf(static_cast<int>(i));
        nodes[i] = MakeDepartmentNode(link.code, link.name, style);
        const int parent = entries[i].parent;
        (parent < 0 ? roots : children[static_cast<size_t>(parent)]) << nodes[i];
    }
    // Each parent takes its children in one go, and the roots go into the control last.
    for (size_t i = 0; i < entries.size(); ++i)
        if (!children[i].isEmpty())
            nodes[i]->addChildren(children[i]);
    control->addTopLevelItems(roots);
    // No node is current until the screen chooses one: otherwise the view makes the first node current
    // when it takes the focus, a frame on a department whose data nothing loaded.
    control->setCurrentItem(nullptr);
}

QString DepartmentCodeOf(const QTreeWidgetItem* node)
{
    return node ? NodeKey(node).mid(1) : QString();
}

QTreeWidgetItem* FindDepartmentNode(const QTreeWidget* control, const QString& code)
{
    return FindNodeByKey(control, u'$' + code);
}

void TickChildNodes(QTreeWidgetItem* node, Qt::CheckState state)
{
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        child->setCheckState(0, state);
        TickChildNodes(child, state);
    }
}

void CascadeTicks(QTreeWidget* control, std::function<bool()> when)
{
    QObject::connect(control, &QTreeWidget::itemChanged, control, [control, when](QTreeWidgetItem* node, int column) {
        if (column != 0 || node->childCount() == 0 || (when && !when()))
            return;
        // Quiet while cascading: each descendant would otherwise cascade its own subtree again.
        const QSignalBlocker quiet(control);
        TickChildNodes(node, node->checkState(0));
    });
}

QStringList TickedDepartmentCodes(const QTreeWidget* control)
{
    QStringList codes;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(control)); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            codes << DepartmentCodeOf(*it);
    return codes;
}
