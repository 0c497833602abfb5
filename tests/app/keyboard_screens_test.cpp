// Every screen the menu opens, as a keyboard user meets it: no multi-line box keeps Tab.
#include "all_screens_fixture.h"

#include "shell/CurrentUser.h"
#include "shell/DefaultInstance.h"
#include "shell/MenuCommands.h"
#include "shell/MenuTree.h"
#include "shell/screens/Screens.h"
#include "shell/screens/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

class KeyboardOnScreens : public AllScreensTest {
protected:

    // The windows a screen opened: its child window and any window of its own.
    static QList<QWidget*> openWindows(MDIForm1* main)
    {
        QList<QWidget*> out;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            out << sub;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible())
                out << w;
        return out;
    }
};

TEST_F(KeyboardOnScreens, NoMultiLineBoxKeepsTab)
{
    MDIForm1* main = DefaultInstance<MDIForm1>();
    main->resize(1024, 768);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    // A dialog a screen opens on its own is looked at and closed.
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    closer.start();

    QStringList keeping;
    int screens = 0;
    for (const TopMenuDef& top : MainMenuTree())
        for (const MenuItemDef& def : top.items) {
            if (def.separator() || def.name == u"退出系统" || def.name == u"注销" || !HasMenuCommand(def.name))
                continue;
            QAction* item = main->menuItem(def.name);
            if (!item)
                continue;
            item->trigger();
            QApplication::processEvents();
            ++screens;
            for (QWidget* window : openWindows(main)) {
                for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>())
                    if (!box->tabChangesFocus())
                        keeping << def.name + u' ' + box->objectName();
                for (QTextEdit* box : window->findChildren<QTextEdit*>())
                    if (!box->tabChangesFocus())
                        keeping << def.name + u' ' + box->objectName();
            }
            main->mdiArea()->closeAllSubWindows();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != main && w->isVisible())
                    w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    EXPECT_GT(screens, 50);
    EXPECT_TRUE(keeping.isEmpty()) << keeping.join(u'\n').toStdString();
}

} // namespace
