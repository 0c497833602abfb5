// The program's real dialog boxes behind the Dialogs facade (Qt's message, input and file dialogs).
#pragma once

class QWidget;

namespace Dialogs {

// Makes the real dialog boxes the program's own backend (the application object does it on start-up).
void InstallDialogBoxes();
// The widget real dialogs are parented to (the main window once it exists).
void SetParentWidget(QWidget* parent);

} // namespace Dialogs
