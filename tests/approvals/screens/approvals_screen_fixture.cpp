/*
 * Selects a department's node and emits the click by hand, because setCurrentItem() alone does not
 * raise itemClicked; a missing tree or node is a fatal failure.
 */
#include "ApprovalsScreenFixture.h"

#include "organisation/screens/DepartmentTreeWidget.h"

#include <QTreeWidget>

void ClickDepartment(QWidget* form, const char* tree, const QString& code)
{
    auto* t = control<QTreeWidget>(form, tree);
    ASSERT_NE(t, nullptr);
    QTreeWidgetItem* node = FindDepartmentNode(t, code);
    ASSERT_NE(node, nullptr) << code.toStdString();
    t->setCurrentItem(node);
    emit t->itemClicked(node, 0);
}
