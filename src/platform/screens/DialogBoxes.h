// The program's real dialog boxes behind the Dialogs facade (Qt's message, input and file dialogs).
#pragma once

#include "platform/Connections.h"

#include <QPointer>
#include <QWidget>

namespace Dialogs {

// Makes the real dialog boxes the program's own backend (the application object does it on start-up).
void InstallDialogBoxes();
// Runs an upgrade (given a way to tell its steps) in a thread of its own while a progress dialog, shown
// once it has taken 2 s, names the step under way; rethrows what the upgrade throws. Installed with the
// dialog boxes as the program's upgrade runner.
void RunUpgradeWithProgress(const std::function<void(const StepProgressFn& progress)>& upgrade);
// The widget real dialogs are parented to (the main window once it exists).
void SetParentWidget(QWidget* parent);

// Gives the focus back to the window and control that had it when a dialog opened, once it closes, so
// that no key meant for them reaches a window beneath (or none, where no window manager steps in).
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

} // namespace Dialogs
