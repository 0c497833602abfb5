/*
 * Shows a subject tree in a tree widget, building each root with its whole subtree before the
 * finished roots are added in one go.
 */
#include "payout/screens/SubjectTree.h"

#include "shell/screens/TreeHelpers.h"

#include <QTreeWidget>

#include <functional>

void FillSubjectTree(QTreeWidget* control, const SubjectTree& tree)
{
    control->clear();
    // Held in a std::function so that the lambda can call itself.
    std::function<QTreeWidgetItem*(int)> make = [&](int i) {
        const SubjectNode& n = tree.nodes[size_t(i)];
        auto* item = new QTreeWidgetItem(QStringList{n.text()});
        SetNodeKey(item, QStringLiteral("K") + n.code);
        for (int c : n.children)
            item->addChild(make(c));
        return item;
    };
    QList<QTreeWidgetItem*> top;
    for (int r : tree.roots)
        top.append(make(r));
    control->addTopLevelItems(top);
    control->collapseAll();
}
