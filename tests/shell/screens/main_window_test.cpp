// MDIForm1: the menu tree, menu rights, HrAuditRight, menu commands, log-off, exit and the About box.
#include "ShellScreenTest.h"

#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/Rights.h"
#include "shell/screens/Screens.h"
#include "shell/screens/about_box.h"
#include "shell/screens/main_window.h"

#include "platform/DesktopServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {

// A screen for the menu commands of these tests.
class SampleScreen : public QWidget {
public:
    // The counter is static, so it adds up the constructions of all instances; a test that opens
    // the screen twice and still finds 1 knows that the same instance was used again.
    SampleScreen() { ++loads; }
    static inline int loads = 0;
};

// A screen that will not close.
class StubbornScreen : public QWidget {
protected:
    // An ignored close event makes close() fail and leaves the widget open, which is what the exit
    // test needs to hold the main window up.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// Fixture for tests that log a user in with open() and then read the menu through the object names
// of its actions, so an item renamed in the window must be renamed in these tests too.
class MainWindowTest : public ShellScreenTest {
protected:
    void SetUp() override
    {
        ShellScreenTest::SetUp();
        seedStaff();
        // A static outlives the fixture, so without this reset a test would count the screens
        // opened by an earlier one.
        SampleScreen::loads = 0;
    }
    // The main window as the login opens it, for the given current user.
    MDIForm1* open(const QStringList& user)
    {
        // Just a list with the super user's number as its one entry takes the super user's login;
        // a longer list starting with that number would be set as an ordinary user's strings.
        if (user == QStringList{SuperUserStaffNo()})
            UseSuperUserLogin();
        else
            SetCurrentUserStrings(user);
        // The user must be set before the window is shown, as the tests read the rights of that
        // user's post straight after open().
        ShowMainWindow();
        return DefaultInstance<MDIForm1>();
    }
    // The items that can be chosen (hidden items never can: Qt keeps them disabled).
    static QStringList enabledItems(const MDIForm1& w)
    {
        QStringList out;
        // The search goes through the whole object tree, so top menus and their items land in one
        // flat list. An action's enabled state is its own: an item counts here even when the menu
        // above it is disabled.
        for (const QAction* a : w.findChildren<QAction*>())
            if (!a->objectName().isEmpty() && a->isEnabled() && !out.contains(a->objectName()))
                out << a->objectName();
        // The tree order means nothing to the tests; both sides of a comparison are sorted so that
        // they compare as sets.
        out.sort();
        return out;
    }
    static void expectEveryVisibleItemEnabled(const MDIForm1& w)
    {
        // Hidden actions are skipped because Qt reports them as disabled whatever their rights.
        // EXPECT, not ASSERT, lets one run name every item that fails.
        for (const QAction* a : w.findChildren<QAction*>())
            if (a->isVisible()) {
                EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
            }
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    // The post is the fifth entry and decides which grants apply; the fourth stays empty. The
    // defaults give post P1 in department D1.
    static QStringList user1001(const char* post = "P1", const char* dept = "D1")
    {
        return {QStringLiteral("1001"), QStringLiteral("张三"), QString::fromLatin1(dept), QString(),
                QString::fromLatin1(post)};
    }
    // The kept items but the hidden 其它模块.
    const QStringList kept = sorted({QStringLiteral("注销"), QStringLiteral("退出系统"), QStringLiteral("退出"),
                                     QStringLiteral("关于"), QStringLiteral("关于软件"), QStringLiteral("联系我们")});
};

// Rebuilds each menu of the window as one string in the notation below and compares it with the
// table, so a missing, added, moved or wrongly hidden item shows up as a text difference.
TEST_F(MainWindowTest, MenuTreeAsSpecified)
{
    // Item names joined by "|"; "-" a separator, "*" hidden.
    const std::pair<const char*, const char*> menus[] = {
        {"芸台", "职能部门信息|部门岗位信息|员工岗位查询|-|员工档案信息|-|员工信息审核|员工合同审批|-|人事统计信息|"
                 "人事自定义统计*|人事信息查询|人事提醒信息|员工变动情况|-"},
        {"排班管理", "按人员排班|-|按班组排班|-|班组设置|班组人员设置|班次设置"},
        {"考勤管理", "考勤记录*|考勤表|考勤表审批|月工时考勤表*|对应考勤项目设置*|-|排班及考勤情况查看|考勤数据读取*|-|员工年假设置"},
        {"工资管理", "工资审批|奖金及补贴单审批|-|工资单|工资发放|-|工资支付|-|奖金补贴处理|-|员工工资福利待遇设定|-|"
                     "工资项目设置|工资项目对应考勤项目设置|工资项目对应财务科目设置|-|工资结构设置|工资单类型设置|"
                     "个人所得税设置|银行入卡文件格式设置"},
        {"统计信息", "人事成本统计|人事动态信息统计|新进人员汇总表|离职人员汇总表|岗位变动汇总表|-|计税工资统计|"
                     "员工工资按年月统计*|-|工资项目按年月统计|工资月表按部门统计|工资月表按员工统计|"
                     "工资月表按发放类型统计|工资月表按员工性质统计|-|员工调薪统计|员工工资年统计表"},
        {"芸台设置", "人事参数设置|员工类别设置|部门类别设置|岗位类别设置|工号编号规则设置|-|员工信息修改审核路径设置|"
                     "员工转正审批路径设置|员工录用审批路径设置|员工合同审批路径设置|员工离职审批路径设置|-|考勤项目设置|"
                     "考勤部门设置|员工考勤部门设置|-|年度假期设置|常日班上下班时间设置|迟到早退期限设置|-*|按工时考勤设置*"},
        {"其它模块*", ""},
        {"退出", "退出系统|注销"},
        {"关于", "关于软件|联系我们"},
    };
    MDIForm1* w = open({SuperUserStaffNo()});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("芸台"));
    const QList<QAction*> tops = w->menuBar()->actions();
    // This has to be an ASSERT: the loop indexes the table by the menu bar's position, and a bar
    // with more entries would read past its end.
    ASSERT_EQ(tops.size(), static_cast<qsizetype>(std::size(menus)));
    for (qsizetype i = 0; i < tops.size(); ++i) {
        const QString top = QString::fromUtf8(menus[i].first);
        QString shownTop = tops[i]->text() + (tops[i]->isVisible() ? QString() : QStringLiteral("*"));
        EXPECT_EQ(shownTop, top);
        EXPECT_EQ(tops[i]->objectName(), tops[i]->text());
        QStringList items;
        // An entry without a QMenu leaves the list empty, which joins to the same empty text as a
        // menu without items; 其它模块 expects that.
        if (QMenu* menu = tops[i]->menu()) {
            for (const QAction* a : menu->actions()) {
                const QString text = a->isSeparator() ? QStringLiteral("-") : a->text();
                if (!a->isSeparator()) {
                    EXPECT_EQ(a->objectName(), a->text());
                }
                // Separators get the star as well, so a hidden one reads "-*", as before 按工时考勤设置.
                items << text + (a->isVisible() ? QString() : QStringLiteral("*"));
            }
        }
        EXPECT_EQ(items.join(u'|'), QString::fromUtf8(menus[i].second)) << menus[i].first;
    }
}

TEST_F(MainWindowTest, APostSeesExactlyItsGrantedItems)
{
    AddMenuGrant(db(), QStringLiteral("G1"), QStringLiteral("P1"), QStringLiteral("芸台"), 1);
    AddMenuGrant(db(), QStringLiteral("G1"), QStringLiteral("P1"), QStringLiteral("员工档案信息"), 1);
    AddMenuGrant(db(), QStringLiteral("G1"), QStringLiteral("P1"), QStringLiteral("考勤表"), 1);  // 考勤管理 not granted
    AddMenuGrant(db(), QStringLiteral("G2"), QStringLiteral("P1"), QStringLiteral("员工档案信息"), 0);  // 0 and 1: enabled
    // No other row grants 注销, so this 0 takes away an item that needs no grant; that is why it
    // leaves the expected list below.
    AddMenuGrant(db(), QStringLiteral("G2"), QStringLiteral("P1"), QStringLiteral("注销"), 0);        // a kept item disabled
    // A grant naming no menu item must be passed over silently, which the check for no messages at
    // the end confirms.
    AddMenuGrant(db(), QStringLiteral("G2"), QStringLiteral("P1"), QStringLiteral("不存在的菜单"), 1);
    // The value is 1 as in the granted rows, yet the trailing 0 keeps 工资单 out of the expected
    // list.
    AddMenuGrant(db(), QStringLiteral("G3"), QStringLiteral("P1"), QStringLiteral("工资单"), 1, 0);   // 授权 0
    AddMenuGrant(db(), QStringLiteral("G4"), QStringLiteral("P2"), QStringLiteral("工资管理"), 1);    // another post

    MDIForm1* w = open(user1001());
    QStringList expected = kept;
    expected.removeOne(QStringLiteral("注销"));
    // Appending breaks the order of the sorted kept list, so it is sorted again before the
    // comparison.
    expected << QStringLiteral("芸台") << QStringLiteral("员工档案信息") << QStringLiteral("考勤表");
    EXPECT_EQ(enabledItems(*w), sorted(expected));
    EXPECT_FALSE(w->menuItem(QStringLiteral("考勤管理"))->isEnabled());  // so 考勤表 cannot be reached
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(MainWindowTest, APostWithoutGrantsKeepsOnlyTheKeptItems)
{
    MDIForm1* w = open(user1001("P3"));
    EXPECT_EQ(enabledItems(*w), kept);
}

TEST_F(MainWindowTest, SuperUserGetsEveryItemButHiddenOnesStayHidden)
{
    MDIForm1* w = open({SuperUserStaffNo()});
    expectEveryVisibleItemEnabled(*w);
    // These are the names starred in the menu tree test; the two lists must change together.
    for (const char* hidden : {"人事自定义统计", "其它模块", "考勤记录", "月工时考勤表", "对应考勤项目设置", "考勤数据读取",
                               "员工工资按年月统计", "按工时考勤设置"})
        EXPECT_FALSE(w->menuItem(QString::fromUtf8(hidden))->isVisible()) << hidden;
}

TEST_F(MainWindowTest, AnUnreadableGrantIsReported)
{
    AddMenuGrant(db(), QStringLiteral("G1"), QStringLiteral("P1"), QStringLiteral("员工档案信息"), 1);
    // The NULL stands in another group's way too: the valid G1 row for 员工档案信息 is not applied
    // either, so one message appears and just the kept items remain enabled.
    db().exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('G1', '工资单', NULL)"));
    MDIForm1* w = open(user1001());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("错误描述："))) << dialogs().lastMessage().toStdString();
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("提示"));
    EXPECT_EQ(enabledItems(*w), kept);
}

TEST_F(MainWindowTest, MenuCommandsOpenOneInstanceWithTheHourglass)
{
    QList<Qt::CursorShape> cursors;
    for (const char* name : {"员工变动情况", "人事信息查询"})
        SetMenuCommand(QString::fromUtf8(name), [&cursors] {
            // No override cursor is recorded as an arrow. The lambda writes to a local of this
            // test by reference, so the command must not run after the test has returned.
            cursors << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor);
            OpenChildScreen<SampleScreen>();
        });
    MDIForm1* w = open({SuperUserStaffNo()});
    w->menuItem(QStringLiteral("员工变动情况"))->trigger();
    // The title marks this instance; finding it on the active subwindow after the second command
    // proves that the screen was reused, not rebuilt.
    DefaultInstance<SampleScreen>()->setWindowTitle(QStringLiteral("状态"));
    w->menuItem(QStringLiteral("人事信息查询"))->trigger();
    EXPECT_EQ(cursors, (QList<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor}));
    // The hourglass must be taken off again after the command, or it would stay over the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(SampleScreen::loads, 1);
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w->mdiArea()->activeSubWindow()->widget()->windowTitle(), QStringLiteral("状态"));

    // An item without a command and a disabled item do nothing.
    w->menuItem(QStringLiteral("班次设置"))->trigger();
    w->menuItem(QStringLiteral("员工变动情况"))->setEnabled(false);
    w->menuItem(QStringLiteral("员工变动情况"))->trigger();
    EXPECT_EQ(cursors.size(), 2);
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
}

// A screen without a status bar of its own notes a save in the main window's.
TEST_F(MainWindowTest, ScreensWithoutAStatusBarNoteInTheMainWindows)
{
    MDIForm1* w = open({SuperUserStaffNo()});
    auto* bar = w->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    ASSERT_TRUE(bar);
    // QMainWindow::statusBar() creates a bar when none is set, so the same pointer shows that
    // StatusBar1 is really the window's own.
    EXPECT_EQ(bar, w->statusBar());
    OpenChildScreen<SampleScreen>();
    ShowStatusNote(DefaultInstance<SampleScreen>(), QStringLiteral("已保存"));
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("已保存"));
}

TEST_F(MainWindowTest, LogOffClosesScreensAndAppliesTheNewPostsRights)
{
    // The right is tied to D1 and P1, which user 1001 has; 1002 comes in with P3, so the same call
    // must turn false after the log-off.
    AddSpecialRight(db(), kRightHr, QStringLiteral("D1"), QStringLiteral("P1"));
    AddMenuGrant(db(), QStringLiteral("G1"), QStringLiteral("P1"), QStringLiteral("芸台"), 1);
    AddMenuGrant(db(), QStringLiteral("G2"), QStringLiteral("P3"), QStringLiteral("排班管理"), 1);
    MDIForm1* w = open(user1001());
    EXPECT_TRUE(HrAuditRight());
    OpenChildScreen<SampleScreen>();
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);

    // The answer must be queued before the trigger, because the login runs inside the log-off and
    // the next lines already expect the new user.
    answerNextLogin(QStringLiteral("1002"), QStringLiteral("pw1002"));
    w->menuItem(QStringLiteral("注销"))->trigger();
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(CurrentPostCode(), QStringLiteral("P3"));
    EXPECT_FALSE(HrAuditRight());
    EXPECT_TRUE(w->menuItem(QStringLiteral("排班管理"))->isEnabled());
    EXPECT_FALSE(w->menuItem(QStringLiteral("芸台"))->isEnabled());
    EXPECT_EQ(DefaultInstance<MDIForm1>(), w);  // no second main window
    EXPECT_EQ(programEnds(), 0);

    // Back to the first user on his part-time post, then to the super user.
    answerNextLogin(QStringLiteral("1001"), QStringLiteral("pw1001"), 1);
    w->LogOff();
    EXPECT_EQ(CurrentPostCode(), QStringLiteral("P2"));
    EXPECT_EQ(enabledItems(*w), kept);
    answerNextLogin(QStringLiteral("hc"), QStringLiteral("harbourlemon5837"));
    w->LogOff();
    EXPECT_EQ(CurrentStaffNo(), QStringLiteral("超级用户"));
    EXPECT_EQ(CurrentPostCode(), QString());
    expectEveryVisibleItemEnabled(*w);
}

// The keys are on the main window again once the next user is in, not on no window at all.
TEST_F(MainWindowTest, AfterALogOffTheKeysAreOnTheMainWindow)
{
    MDIForm1* w = open(user1001());
    w->show();
    w->activateWindow();
    // Without this the final check would prove nothing, as the window might never have been
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    answerNextLogin(QStringLiteral("1002"), QStringLiteral("pw1002"));
    w->LogOff();
    ASSERT_EQ(CurrentPostCode(), QStringLiteral("P3"));
    // Activation arrives through the event loop, so the test waits up to two seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000));
}

TEST_F(MainWindowTest, LeavingTheLogOffLoginEndsTheProgram)
{
    MDIForm1* w = open(user1001());
    // The one queued answer fails and gives the error message; the login then ends without a user,
    // which must count as exactly one program end.
    answerNextLogin(QStringLiteral("1001"), QStringLiteral("wrong"));  // stays open, then cancelled
    w->LogOff();
    EXPECT_EQ(programEnds(), 1);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("用户名或密码不正确,请重新输入!"));
}

TEST_F(MainWindowTest, ExitStopsAtAScreenThatWillNotClose)
{
    MDIForm1* w = open({SuperUserStaffNo()});
    w->show();
    auto* stubborn = new StubbornScreen;
    ShowAsChildWindow(stubborn);
    w->menuItem(QStringLiteral("退出系统"))->trigger();
    EXPECT_TRUE(w->isVisible());
    // The test frees the widget itself in the next line, so closing must not delete it as well.
    // With it gone, the same exit command goes through.
    stubborn->setAttribute(Qt::WA_DeleteOnClose, false);
    delete stubborn;
    w->menuItem(QStringLiteral("退出系统"))->trigger();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, AboutBoxAndContact)
{
    RegisterShellScreens();
    auto opener = std::make_unique<RecordingOpener>();
    // The opener's ownership moves on in the next line; this plain pointer is for reading the
    // records and must not be used once another opener is set.
    RecordingOpener* recorded = opener.get();
    DesktopServices::SetOpener(std::move(opener));
    MDIForm1* w = open(user1001("P3"));  // both items are kept for every post

    w->menuItem(QStringLiteral("联系我们"))->trigger();
    EXPECT_TRUE(recorded->urls.isEmpty());  // no home page configured

    w->menuItem(QStringLiteral("关于软件"))->trigger();
    ASSERT_TRUE(IsLoaded<frmAbout>());
    frmAbout* about = DefaultInstance<frmAbout>();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于禾川系统2011版"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Label7"))->text(), QStringLiteral("芸册1.0.0"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("版本"));
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);

    about->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("此时系统信息不可用"));
    EXPECT_TRUE(recorded->programs.isEmpty());

    // Written while the About box is open: the next click must already use the new values, without
    // reopening the box.
    settingsStore().write(QStringLiteral("[Shell]\nSysInfo=/usr/bin/hardinfo\nHomePage=https://vendor.invalid/\n"));
    // Clearing the old message keeps it from passing for a new one in the checks that follow.
    dialogs().clear();
    about->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->click();
    EXPECT_EQ(recorded->programs, QStringList{QStringLiteral("/usr/bin/hardinfo")});
    EXPECT_TRUE(dialogs().messages().isEmpty());
    recorded->result = false;  // a program that cannot be started
    about->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->click();
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("此时系统信息不可用"));
    w->menuItem(QStringLiteral("联系我们"))->trigger();
    EXPECT_EQ(recorded->urls, QStringList{QStringLiteral("https://vendor.invalid/")});

    about->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    // A deferred delete waits for the event loop, which is not running here, so it is carried out
    // by hand before the box is checked to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsLoaded<frmAbout>());
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    // The opener is shared by the whole process, so the recording one must not stay for later
    // tests.
    DesktopServices::SetOpener(nullptr);
}

TEST(Banner, RepeatsItsStripOnlyWhenWideEnough)
{
    // The widths sit on both sides of each limit: positions start at 9150 in steps of 300, and
    // each needs a width more than 4000 beyond it. So 13150 gives none, 13151 gives 9150, and
    // 13451 adds 9450.
    const std::pair<int, std::vector<int>> cases[] = {
        {8000, {}},
        {13150, {}},
        {13151, {9150}},
        {13450, {9150}},
        {13451, {9150, 9450}},
    };
    for (const auto& [width, strips] : cases)
        EXPECT_EQ(BannerStripPositions(width), strips) << width;
}

} // namespace
