// The staff browser's two hire buttons open the hire screen: 新员工录用 for a new hire, 修改 of the
// pending list for the staged item of its current row.
#include "staff/screens/browser_screen_fixture.h"

#include "hiring/screens/HireScreen.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/TreeHelpers.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Sets up a department with two posts and an HR user, then presses the browser's buttons and looks
// at the hire screen that opens. The user holds P-A himself, which leaves P-B as the single vacant
// post of 0102.
class HireOpeners : public BrowserScreenFixture {
protected:
    void SetUp() override
    {
        BrowserScreenFixture::SetUp();
        // Must run before a button is pressed, as it is what makes the hiring screens known to the
        // browser.
        RegisterHiringScreens();
        headOffice();
        post("P-A", "0102", "操作工");
        post("P-B", "0102", "检验员");
        person("1001", "张三");
        hold("P-A", "1001");
        hrRight("0102", "P-A");
        logIn("1001", "0102", "P-A");
    }
};

TEST_F(HireOpeners, BothBrowserButtonsOpenTheHireScreen)
{
    // Inserted before openForm(), so the item is there when the pending list is read.
    const qint64 id = db().insert("INSERT INTO 员工档案Temp (类型, 工号, 姓名, 员工类别, 提交部门, 部门) "
                                  "VALUES ('员工录用', 'LS-000009', '待录', '正式工', '0102', '生产部')");
    openForm();
    ASSERT_EQ(form->rights(), BrowserRights::Hr);
    auto* tree = w<QTreeWidget>("TreeView1");
    QTreeWidgetItem* node = FindNodeByKey(tree, QStringLiteral("$0102"));
    ASSERT_TRUE(node);
    tree->setCurrentItem(node);
    // setCurrentItem alone sends no itemClicked, so the click on the department is sent by hand.
    emit tree->itemClicked(node, 0);
    ASSERT_TRUE(enabled("Command11"));
    button("Command11")->click();
    ASSERT_TRUE(IsLoaded<frm员工录用信息>());
    frm员工录用信息* hire = DefaultInstance<frm员工录用信息>();
    EXPECT_EQ(hire->mode(), QStringLiteral("人事新增"));
    EXPECT_EQ(hire->findChild<QComboBox*>(QStringLiteral("Combo1"))->count(), 1) << "the vacant post of 0102";
    EXPECT_TRUE(hire->isVisible());

    button("Command12")->click();
    clickRow("MSFlexGrid2", 1);
    ASSERT_TRUE(enabled("Command14"));
    button("Command14")->click();
    // The second button reuses the open screen and switches it from 人事新增 to 人事修改.
    EXPECT_EQ(DefaultInstance<frm员工录用信息>(), hire);
    EXPECT_EQ(hire->mode(), QStringLiteral("人事修改"));
    EXPECT_EQ(hire->stagedId(), id);
    EXPECT_EQ(hire->provisionalNumber(), QStringLiteral("LS-000009"));
}

}  // namespace
