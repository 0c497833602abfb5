// The program's wiring: every screen built so far opens from its menu item on a fresh database.
#include "support/DbFixture.h"

#include "Screens.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QWidget>

namespace {

class MenuCommands : public DbTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        RegisterShellScreens();
        RegisterAllScreens();
        CurrentStaffNo() = SuperUserStaffNo();
    }

    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QApplication::processEvents();
        DbTest::TearDown();
    }
};

TEST_P(MenuCommands, OpenTheirScreenWithoutAnError)
{
    const QString item = QString::fromUtf8(GetParam());
    ASSERT_TRUE(HasMenuCommand(item)) << GetParam();
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    ASSERT_TRUE(RunMenuCommand(item));
    QApplication::processEvents();
    EXPECT_GT(static_cast<int>(QApplication::topLevelWidgets().size()), before) << GetParam();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << GetParam() << ": " << dialogs().lastMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Items, MenuCommands,
                         ::testing::Values("职能部门信息", "部门岗位信息", "员工岗位查询", "人事参数设置", "员工类别设置",
                                           "部门类别设置", "岗位类别设置", "工号编号规则设置", "员工档案信息",
                                           "员工信息修改审核路径设置", "员工转正审批路径设置", "员工录用审批路径设置",
                                           "员工合同审批路径设置", "员工离职审批路径设置", "员工合同审批"));

} // namespace
