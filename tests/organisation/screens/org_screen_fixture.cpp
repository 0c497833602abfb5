/*
 * Runs each screen test at a fixed time with a known signed-in user, and lets tests pick a
 * department in a form's tree as a click would.
 */
#include "OrgScreenFixture.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/Connections.h"
#include "shell/CurrentUser.h"

#include <QTimer>
#include <QTreeWidget>

void OrgScreenTest::SetUp()
{
    OrgTest::SetUp();
    SetClockForTests(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    SetCurrentUserStrings({QStringLiteral("T001"), QStringLiteral("测试员"), QStringLiteral("D1"), QStringLiteral("部门D1"),
                           QStringLiteral("0001"), QStringLiteral("文员")});
}

void OrgScreenTest::TearDown()
{
    ClearCurrentUser();
    OrgTest::TearDown();
}

void ClickDepartment(QWidget* form, const QString& code)
{
    auto* tree = control<QTreeWidget>(form, "TreeView1");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* node = FindDepartmentNode(tree, code);
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);
    // setCurrentItem does not emit itemClicked, so slots on that signal need it sent here.
    emit tree->itemClicked(node, 0);
}
