// Screens without a menu item: opened by their names, and shown in the menu only when the setting asks.
#include "all_screens_fixture.h"

#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"
#include "shell/screens/Screens.h"
#include "shell/screens/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each test writes its own settings file, points HR_SETTINGS_FILE at it and only then asks for the
// main window, so the window starts with that file in place. The variable belongs to the whole
// process, so the fixture records it before the base set-up and puts it back after the base
// tear-down. One test checks the menu without the setting, the other opens each listed screen from
// the menu and measures it against the window's area.
class HiddenScreens : public AllScreensTest {
protected:
    void SetUp() override
    {
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so
        // whether it was set is kept separately.
        old_ = qgetenv("HR_SETTINGS_FILE");
        hadOld_ = qEnvironmentVariableIsSet("HR_SETTINGS_FILE");
        AllScreensTest::SetUp();
    }
    void TearDown() override
    {
        AllScreensTest::TearDown();
        if (hadOld_)
            qputenv("HR_SETTINGS_FILE", old_);
        else
            qunsetenv("HR_SETTINGS_FILE");
    }
    MDIForm1* open(const QString& shellSection)
    {
        // The text goes in as raw lines under [Shell]; an empty string leaves just the header.
        // Closing the file flushes it, which has to happen before the window is requested.
        const QString path = dir_.path() + QStringLiteral("/settings.ini");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((QStringLiteral("[Shell]\n") + shellSection).toUtf8());
        f.close();
        qputenv("HR_SETTINGS_FILE", path.toUtf8());
        MDIForm1* w = DefaultInstance<MDIForm1>();
        w->resize(1024, 768);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    QTemporaryDir dir_;
    QByteArray old_;
    bool hadOld_ = false;
};

TEST_F(HiddenScreens, MenuStaysAsDrawnByDefault)
{
    MDIForm1* w = open(QString());
    // The first item is missing from the menu altogether, while the second has an action that is
    // merely invisible.
    EXPECT_EQ(w->menuItem(QStringLiteral("按人员排班设置")), nullptr);
    EXPECT_FALSE(w->menuItem(QStringLiteral("考勤记录"))->isVisible());
    EXPECT_TRUE(HasMenuCommand(QStringLiteral("frm按人员排班设置")));
}

TEST_F(HiddenScreens, SettingShowsThemAtTheEndOfTheirMenu)
{
    MDIForm1* w = open(QStringLiteral("ShowHiddenScreens=true\n"));
    EXPECT_TRUE(w->menuItem(QStringLiteral("考勤记录"))->isVisible());
    // Stops here if the list shrinks, since a loop over an empty list would pass without checking
    // a screen.
    ASSERT_GE(UnreachableScreens().size(), 9u);
    for (const UnreachableScreen& screen : UnreachableScreens()) {
        const std::string caption = screen.caption.toStdString();
        dialogs().clear();
        QAction* item = w->menuItem(screen.caption);
        ASSERT_NE(item, nullptr) << caption;
        EXPECT_TRUE(item->isVisible()) << caption;
        item->trigger();
        QApplication::processEvents();
        QMdiSubWindow* frame = w->mdiArea()->activeSubWindow();
        ASSERT_NE(frame, nullptr) << caption;
        const QSize room = w->mdiArea()->viewport()->size();
        EXPECT_LE(frame->widget()->minimumSizeHint().width(), room.width()) << caption;
        EXPECT_LE(frame->widget()->minimumSizeHint().height(), room.height()) << caption;
        // Some say at once what is missing on an empty database (no clock set up, not a clerk): no check here.
    }
}

} // namespace
