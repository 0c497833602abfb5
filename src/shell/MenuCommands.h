// What the main window's menu items open. Each folder registers the screens of its items in its
// Register<Folder>Screens(); an item without a registered command says "该功能尚未提供" when chosen,
// until a later folder registers its screen.
#pragma once

#include <QString>

#include <functional>
#include <vector>

// open shows the screen (usually OpenChildScreen<frmX> from screens/DefaultInstance.h). The main window shows
// the hourglass around it for the items that ask for one.
void SetMenuCommand(const QString& menuItemName, std::function<void()> open);
bool HasMenuCommand(const QString& menuItemName);
// Runs the item's command; false when it has none.
bool RunMenuCommand(const QString& menuItemName);

// A screen no menu item opens: its opening procedure is registered under the screen's name (and its
// caption). With the setting [Shell] ShowHiddenScreens=true the main window also shows the hidden menu
// items and adds an item for each such screen, named by its caption, at the end of its top-level menu.
struct UnreachableScreen {
    QString topMenu;
    QString screenName;
    QString caption;
};
void RegisterUnreachableScreen(const QString& topMenu, const QString& screenName, const QString& caption,
                               std::function<void()> open);
const std::vector<UnreachableScreen>& UnreachableScreens();
bool ShowHiddenScreens();

// The notice of a command whose screen is not part of the program yet. Buttons that open another
// folder's screen through a hook show it while the hook is unset.
inline const QString kNotYetAvailable = QStringLiteral("该功能尚未提供");
void ShowNotYetAvailable();
