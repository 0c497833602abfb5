// The status bar of each screen as opened by its command: its panels in order, the user's names where the
// screen shows them, 岗位 beside 部门 and the date and time at the right end.
#include "all_screens_fixture.h"

#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/main_window.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QStatusBar>
#include <QTime>

namespace {

const QString kDate = QStringLiteral("<date>");
const QString kTime = QStringLiteral("<time>");

class StatusBarsOnScreens : public AllScreensTest {
protected:
    void SetUp() override
    {
        AllScreensTest::SetUp();
        SetCurrentUserStrings({SuperUserStaffNo(), QStringLiteral("管理员"), QStringLiteral("01"), QStringLiteral("人事部"),
                               QStringLiteral("P1"), QStringLiteral("人事主管")});
    }

    // The status bar of the window the command opened.
    static QStatusBar* openedBar(MDIForm1* main)
    {
        for (QWidget* w : openWindows(main))
            if (auto* bar = w->findChild<QStatusBar*>(QStringLiteral("StatusBar1")))
                return bar;
        return nullptr;
    }

    // The panels' texts, the date and the time written as kDate and kTime.
    static QStringList panels(const QStatusBar* bar)
    {
        QStringList out;
        for (int i = 1; bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i), Qt::FindDirectChildrenOnly); ++i) {
            const QString t = StatusPanelText(bar, i);
            if (QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid())
                out << kDate;
            else if (QTime::fromString(t, QStringLiteral("HH:mm")).isValid())
                out << kTime;
            else
                out << t;
        }
        return out;
    }

    static QLabel* panel(const QStatusBar* bar, int i)
    {
        return bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i), Qt::FindDirectChildrenOnly);
    }
};

TEST_F(StatusBarsOnScreens, EachScreenShowsThePanelsItIsDrawnWith)
{
    MDIForm1* main = showMainWindow({1280, 1024});

    const QString dept = QStringLiteral("人事部");
    const QString post = QStringLiteral("人事主管");
    const QString d = QStringLiteral("部门");
    const QString p = QStringLiteral("岗位");
    const struct {
        const char* command;
        QStringList panels;
    } cases[] = {
        {"员工合同审批", {d, dept + u' ', p, post + u' ', kDate, kTime}},
        {"员工年假设置", {d, p, kDate, kTime}},
        {"月工时考勤表", {d, p, kDate, kTime}},
        {"考勤表审批", {d, p, kDate, kTime}},
        {"考勤部门设置", {d, p, kDate, kTime}},
        {"按工时考勤设置", {d, dept + u' ', p, post + u' ', kDate, kTime}},
        // its last panel names the current row's holding, empty while no row is current
        {"按人员排班", {d, u' ' + dept, p, u' ' + post, QString()}},
        {"frm按人员排班设置", {d, u' ' + dept, p, u' ' + post, kDate, kTime}},
        {"frm按人员排班结转", {d, u' ' + dept, p, u' ' + post, QString(), kDate, kTime}},
        {"排班及考勤情况查看", {QStringLiteral("员工排班及出勤情况"), QStringLiteral("就绪")}},
        {"班次设置", {d, u' ' + dept, p, u' ' + post + QStringLiteral(" 管理员"), QString(), kDate, kTime}},
        {"员工档案信息", {d, u' ' + dept, p, u' ' + post, QString(), kDate, kTime}},
        {"frm招聘员工信息", {d, u' ' + dept, p, u' ' + post, QString(), kDate, kTime}},
        {"工资单", {}},
        {"考勤表", {}},
        {"工资发放", {}},
        {"工资支付", {}},
        {"人事动态信息统计", {d, QString(), p, QString(), QString(), kDate, kTime}},
        {"新进人员汇总表", {d, QString(), p, QString(), QString(), kDate, kTime}},
        {"工资月表按部门统计", {d, QString(), p, QString(), QString(), kDate, kTime}},
        {"员工调薪统计", {d, QString(), p, QString(), QString()}},
        {"frm考勤卡发放", {d, dept + u' ', p, post + u' ', QString(), kDate, kTime}},
        {"考勤数据读取", {d, dept + u' ', p, post + u' ', QStringLiteral("状态"), QString()}},
    };
    for (const auto& c : cases) {
        const QString command = QString::fromUtf8(c.command);
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(RunMenuCommand(command));
        QApplication::processEvents();
        QStatusBar* bar = openedBar(main);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(panels(bar), c.panels);
        if (c.panels.size() >= 3 && c.panels[0] == d) {
            // 岗位 stands beside the department, not pushed along by a wide panel.
            QLabel* deptPanel = panel(bar, c.panels[1] == p ? 1 : 2);
            EXPECT_LE(panel(bar, c.panels[1] == p ? 2 : 3)->x(), deptPanel->geometry().right() + 24);
        }
        if (!c.panels.isEmpty() && c.panels.last() == kTime) {
            // The date and time stand at the right end.
            const QLabel* time = panel(bar, static_cast<int>(c.panels.size()));
            EXPECT_GE(time->geometry().right(), bar->width() - 40);
        }
        closeOpened(main);
    }
}

} // namespace
