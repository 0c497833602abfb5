// What the main window's menu items open. Each folder registers the screens of its items in its
// Register<Folder>Screens(); an item without a registered command stays in the menu and does nothing.
#pragma once

#include <QString>

#include <functional>

// open shows the screen (usually OpenChildScreen<frmX> from DefaultInstance.h). The main window shows
// the hourglass around it for the items that ask for one.
void SetMenuCommand(const QString& menuItemName, std::function<void()> open);
bool HasMenuCommand(const QString& menuItemName);
// Runs the item's command; false when it has none.
bool RunMenuCommand(const QString& menuItemName);
