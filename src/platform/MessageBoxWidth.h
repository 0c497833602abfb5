// Message boxes wide enough for their titles (a window manager cuts a title that its bar cannot hold) and
// no larger than the screen.
#pragma once

#include <QString>

class QMessageBox;

namespace Dialogs {

// The width a window manager's title bar needs to show the title whole, with its icon and buttons.
int TitleBarWidth(const QString& title);
// Keeps a message box (its title set) at least that wide.
void WidenForTitle(QMessageBox& box);
// Keeps a message box (its text set) within the screen: a long text scrolls inside it.
void KeepOnScreen(QMessageBox& box);

} // namespace Dialogs
