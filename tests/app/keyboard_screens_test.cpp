// Every screen the menu opens, as a keyboard user meets it: no multi-line box keeps Tab.
#include "all_screens_fixture.h"

#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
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

// Walks the menu tree, triggers each item that has a command and an action, and searches the
// windows it opened for text boxes that swallow Tab. Offenders are collected as item name plus
// object name, so one failure lists them all.
class KeyboardOnScreens : public AllScreensTest {};

TEST_F(KeyboardOnScreens, NoMultiLineBoxKeepsTab)
{
    MDIForm1* main = showMainWindow({1024, 768});

    QStringList keeping;
    int screens = 0;
    for (const TopMenuDef& top : MainMenuTree())
        for (const MenuItemDef& def : top.items) {
            if (def.separator() || def.name == u"退出系统" || def.name == u"注销" || !HasMenuCommand(def.name))
                continue;
            // An entry of the tree need not have an action in the window; such entries are passed
            // over and not counted.
            QAction* item = main->menuItem(def.name);
            if (!item)
                continue;
            item->trigger();
            QApplication::processEvents();
            ++screens;
            for (QWidget* window : openWindows(main)) {
                // QPlainTextEdit and QTextEdit are unrelated siblings in Qt, so each needs its own
                // search. Both keep Tab by default.
                for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>())
                    if (!box->tabChangesFocus())
                        keeping << def.name + u' ' + box->objectName();
                for (QTextEdit* box : window->findChildren<QTextEdit*>())
                    if (!box->tabChangesFocus())
                        keeping << def.name + u' ' + box->objectName();
            }
            // Closed before the next item, or its boxes would be reported again under that item's
            // name.
            closeOpened(main);
        }
    // Without a minimum, a menu that opened nothing would leave the list empty and pass.
    EXPECT_GT(screens, 50);
    EXPECT_TRUE(keeping.isEmpty()) << keeping.join(u'\n').toStdString();
}

} // namespace
