// The program's wiring: every screen built so far opens from its menu item on a fresh database.
#include "support/DbFixture.h"

#include "Screens.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"
#include "shell/screens/Screens.h"
#include "staff/StaffBrowserLink.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/MenuTree.h"
#include "shell/screens/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace {

// Opens screens by their menu names against a fresh database, with the screens registered and a
// super user logged in before each test. The tests on this fixture run the command without a main
// window and expect a new top-level widget; the derived fixtures trigger the same items inside the
// main window and look at the frames in its area. The parameter is an item's name; the TEST_F
// cases share the fixture but have no parameter, so they must not call GetParam(). The command
// table is shared by the whole process, so a test that changes an entry must not leave a handler
// that refers to its own locals.
class MenuCommands : public DbTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        RegisterShellScreens();
        RegisterAllScreens();
        UseSuperUserLogin();
    }

    void TearDown() override
    {
        // The screens are closed while the database fixture is still up. topLevelWidgets() returns
        // a list of its own, so closing windows does not disturb the loop.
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
    // Asks for more widgets than before, not exactly one more, since a screen may bring further
    // top-level widgets. With 3 before, 4 or 5 both pass.
    EXPECT_GT(static_cast<int>(QApplication::topLevelWidgets().size()), before) << GetParam();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << GetParam() << ": " << dialogs().lastMessage().toStdString();
}

// 员工工资福利待遇设定 and 考勤项目设置 are left out because they show a message on a fresh database, which this
// test refuses; each has its own test below.
INSTANTIATE_TEST_SUITE_P(Items, MenuCommands,
                         ::testing::Values("职能部门信息", "部门岗位信息", "员工岗位查询", "人事参数设置", "员工类别设置",
                                           "部门类别设置", "岗位类别设置", "工号编号规则设置", "员工档案信息",
                                           "员工信息修改审核路径设置", "员工转正审批路径设置", "员工录用审批路径设置",
                                           "员工合同审批路径设置", "员工离职审批路径设置", "员工信息审核", "按班组排班", "班组设置", "班组人员设置", "班次设置",
                                           "员工合同审批", "frm招聘员工信息", "工资项目设置", "工资项目对应考勤项目设置", "个人所得税设置", "工资结构设置", "按人员排班",
                                           "常日班上下班时间设置", "年度假期设置", "迟到早退期限设置", "员工年假设置", "排班及考勤情况查看", "员工变动情况", "人事统计信息",
                                           "人事提醒信息",
                                           "考勤部门设置", "员工考勤部门设置", "按工时考勤设置", "对应考勤项目设置", "frm考勤期设置", "frm迟到早退期限设置",
                                           "考勤数据读取", "考勤记录", "考勤表",
                                           "工资单类型设置", "工资审批", "人事信息查询",
                                           "人事成本统计", "人事动态信息统计", "新进人员汇总表", "离职人员汇总表", "岗位变动汇总表",
                                           "工资月表按部门统计", "工资月表按员工统计", "工资项目按年月统计", "计税工资统计",
                                           "工资支付", "银行入卡文件格式设置", "工资项目对应财务科目设置",
                                           "奖金补贴处理", "奖金及补贴单审批",
                                           "考勤表审批",
                                           "工资月表按发放类型统计", "工资月表按员工性质统计", "员工工资年统计表", "员工调薪统计",
                                           "工资单"));

// On a fresh database the roster screen opens and warns that no income-tax item is set.
TEST_F(MenuCommands, PayrollRosterWarnsWithoutAnIncomeTaxItem)
{
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    ASSERT_TRUE(RunMenuCommand(QStringLiteral("员工工资福利待遇设定")));
    QApplication::processEvents();
    EXPECT_GT(static_cast<int>(QApplication::topLevelWidgets().size()), before);
    const QStringList shown = dialogs().messages();
    // Fatal on a wrong count, because the next check reads the first entry.
    ASSERT_EQ(shown.size(), 1) << shown.join(u',').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("您没有设置个人收入调节税对应的工资项目"))) << shown[0].toStdString();
}

// On a fresh database the item screen opens and asks for attendance categories first.
TEST_F(MenuCommands, AttendanceItemsAskForCategoriesFirst)
{
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    ASSERT_TRUE(RunMenuCommand(QStringLiteral("考勤项目设置")));
    QApplication::processEvents();
    EXPECT_GT(static_cast<int>(QApplication::topLevelWidgets().size()), before);
    const QStringList shown = dialogs().messages();
    // Comparing the whole list checks the wording and also that nothing else was shown.
    EXPECT_EQ(shown, QStringList{QStringLiteral("请设置考勤类别")}) << shown.join(u',').toStdString();
}

// The same items opened in the main window at 1024 x 768.
class ScreensInTheMainWindow : public MenuCommands {
protected:
    void SetUp() override
    {
        // The base set-up comes first so that the window is created with the commands registered
        // and the user logged in. If the window is never exposed, the fatal check keeps the test
        // body from running, but TearDown still does.
        MenuCommands::SetUp();
        main = DefaultInstance<MDIForm1>();
        main->resize(1024, 768);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    }
    void TearDown() override
    {
        // The main window goes with its area, so that later tests open their screens alone.
        delete main;
        settle();
        MenuCommands::TearDown();
    }
    // processEvents() called outside a running event loop does not carry out deleteLater(), so the
    // deferred deletions are sent explicitly. Several passes are made because destroying one
    // object can queue work for another.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    // Null until SetUp assigns it, so the delete in TearDown does nothing if set-up ended earlier.
    MDIForm1* main = nullptr;
};

TEST_P(ScreensInTheMainWindow, FitAndCloseWithoutAFrameLeftBehind)
{
    QAction* item = main->menuItem(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(item) << GetParam();
    item->trigger();
    QApplication::processEvents();
    QMdiArea* area = main->mdiArea();
    // The guarded pointer turns null when the frame is destroyed, which is how the end of the test
    // can ask whether it is gone.
    QPointer<QMdiSubWindow> frame = area->activeSubWindow();
    ASSERT_TRUE(frame) << GetParam();
    const QSize room = area->viewport()->size();
    EXPECT_LE(frame->width(), room.width()) << GetParam();
    EXPECT_LE(frame->height(), room.height()) << GetParam();
    EXPECT_GE(frame->x(), 0) << GetParam();
    EXPECT_GE(frame->y(), 0) << GetParam();
    // The frame can fit while its content needs more space than it got, so the content's own
    // minimum is checked as well.
    EXPECT_LE(frame->widget()->minimumSizeHint().width(), room.width()) << GetParam();
    EXPECT_LE(frame->widget()->minimumSizeHint().height(), room.height()) << GetParam();

    // A screen that asks before closing (工资项目设置 without a tax item) is told No: close anyway.
    dialogs().answer(MsgResult::No);
    // Closing is asked of the inner screen, not of the frame; the test is that the frame goes with
    // it.
    CloseScreen(frame->widget());
    settle();
    EXPECT_TRUE(frame.isNull()) << GetParam();
    QStringList left;
    // A frame that outlived its screen has no widget to name, so it is listed as empty.
    for (QMdiSubWindow* sub : area->subWindowList())
        left << (sub->widget() ? sub->widget()->objectName() : QStringLiteral("(empty frame)"));
    EXPECT_TRUE(left.isEmpty()) << GetParam() << ": " << left.join(u',').toStdString();
}

// This test ignores messages, so the two items that warn on a fresh database are included.
// 常日班上下班时间设置 is not, since it opens outside the area and would leave no active frame.
INSTANTIATE_TEST_SUITE_P(Items, ScreensInTheMainWindow,
                         ::testing::Values("职能部门信息", "部门岗位信息", "员工岗位查询", "人事参数设置", "员工类别设置",
                                           "部门类别设置", "岗位类别设置", "工号编号规则设置", "员工档案信息",
                                           "员工信息修改审核路径设置", "员工转正审批路径设置", "员工录用审批路径设置",
                                           "员工合同审批路径设置", "员工离职审批路径设置", "员工信息审核", "按班组排班", "班组设置", "班组人员设置", "班次设置",
                                           "员工合同审批", "工资项目设置", "工资项目对应考勤项目设置", "个人所得税设置", "工资结构设置", "按人员排班", "年度假期设置",
                                           "迟到早退期限设置", "员工年假设置", "排班及考勤情况查看",
                                           "员工变动情况", "人事统计信息", "人事提醒信息",
                                           "考勤部门设置", "员工考勤部门设置", "考勤项目设置", "按工时考勤设置", "对应考勤项目设置",
                                           "考勤数据读取", "考勤记录", "考勤表",
                                           "工资单类型设置", "工资审批", "人事信息查询",
                                           "人事成本统计", "人事动态信息统计", "新进人员汇总表", "离职人员汇总表", "岗位变动汇总表",
                                           "员工工资福利待遇设定",
                                           "工资月表按部门统计", "工资月表按员工统计", "工资项目按年月统计", "计税工资统计",
                                           "工资支付", "银行入卡文件格式设置", "工资项目对应财务科目设置", "工资发放",
                                           "奖金补贴处理", "奖金及补贴单审批",
                                           "考勤表审批",
                                           "工资月表按发放类型统计", "工资月表按员工性质统计", "员工工资年统计表", "员工调薪统计",
                                           "工资单",
                                           "月工时考勤表"));

// Screens that maximise themselves open maximised; screens laid out by hand open at the size they
// gave themselves (as much of it as the area holds), not as a strip of their top controls.
TEST_F(ScreensInTheMainWindow, OpenMaximisedOrAtTheirOwnSize)
{
    QMdiArea* area = main->mdiArea();
    const QSize room = area->viewport()->size();
    // The flag says whether the screen is expected to open maximised.
    const std::pair<const char*, bool> screens[] = {{"考勤表", true},       {"工资发放", true},     {"工资结构设置", true},
                                                    {"考勤表审批", false}, {"月工时考勤表", false}, {"按班组排班", false}};
    for (const auto& [name, maximised] : screens) {
        main->menuItem(QString::fromUtf8(name))->trigger();
        QApplication::processEvents();
        QPointer<QMdiSubWindow> frame = area->activeSubWindow();
        ASSERT_TRUE(frame) << name;
        EXPECT_EQ(frame->isMaximized(), maximised) << name;
        // The bounds give way when the area is smaller: with a viewport 690 high, 690 is enough
        // instead of 700.
        EXPECT_GE(frame->width(), std::min(1000, room.width())) << name;
        EXPECT_GE(frame->height(), std::min(700, room.height())) << name;
        EXPECT_GE(frame->widget()->height(), frame->widget()->minimumSizeHint().height()) << name;
        CloseScreen(frame->widget());
        // The old frame has to be gone before the next item is triggered, so that the active frame
        // is the new screen's.
        settle();
    }
}

// The day-shift hours open as a small window of their own, outside the main window's area.
TEST_F(ScreensInTheMainWindow, DayShiftHoursOpenAsAWindowOfTheirOwn)
{
    main->menuItem(QStringLiteral("常日班上下班时间设置"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    QPointer<QWidget> form;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("frm常日班上下班时间设置"))
            form = w;
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_LE(form->width(), 1024);
    CloseScreen(form);
    settle();
    // Closing must destroy the form, not just hide it.
    EXPECT_TRUE(form.isNull());
}

// Goes through the menu tree instead of a parameter and changes the command table, under a fixture
// name of its own.
class ItemsWithoutAScreen : public ScreensInTheMainWindow {};

TEST_F(ItemsWithoutAScreen, SayTheFunctionIsNotAvailableYet)
{
    // Every visible item either opens something or says so; none does nothing.
    for (const TopMenuDef& top : MainMenuTree()) {
        for (const MenuItemDef& def : top.items) {
            // Leaves out separators, hidden entries, items that have a command, and the two that
            // log out or quit. What remains must have an action in the window, because it is
            // triggered without a null check.
            if (def.separator() || def.hidden || HasMenuCommand(def.name) || def.name == u"注销" ||
                def.name == u"退出系统")
                continue;
            // Cleared for each item, or the previous item's message would satisfy the check.
            dialogs().clear();
            main->menuItem(def.name)->trigger();
            EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该功能尚未提供")) << def.name.toStdString();
        }
    }
    // An item whose screen is not registered says so.
    SetMenuCommand(QStringLiteral("考勤表"), nullptr);
    dialogs().clear();
    main->menuItem(QStringLiteral("考勤表"))->trigger();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("该功能尚未提供"));
    // A screen registered later simply takes over.
    int opened = 0;
    SetMenuCommand(QStringLiteral("考勤表"), [&] { ++opened; });
    dialogs().clear();
    main->menuItem(QStringLiteral("考勤表"))->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dialogs().messages().isEmpty());
    // The handler holds a reference to the local counter, so it must be removed before the test
    // returns. A null command counts as none, as the next line confirms.
    SetMenuCommand(QStringLiteral("考勤表"), nullptr);
    EXPECT_FALSE(HasMenuCommand(QStringLiteral("考勤表")));
}

// The staff browser's buttons reach the screens of other folders through the openers they install.
TEST(ProgramWiring, BrowserHireButtonsHaveTheirScreen)
{
    // Needs neither database nor login: it checks that registration installed the opener and does
    // not call it.
    RegisterAllScreens();
    EXPECT_TRUE(BrowserOpeners().hireEntry);
}

} // namespace
