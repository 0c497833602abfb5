// The shell's entry points: start-up, the main window, the end of the program, the shell's menu items.
#pragma once

#include <QString>

#include <functional>

// Registers the commands of the shell's own menu items (关于软件, 联系我们).
void RegisterShellScreens();

// Start-up: loads frmLogin, which takes the launcher's hand-over from the command line (the program's
// arguments joined by blanks) or shows the login dialog.
void StartProgram(const QString& commandLine);

// Shows the main window (created and loaded on first use) and brings it to the front.
void ShowMainWindow();

// Ends the program: leaves every event loop so that main() returns.
void EndProgram();
bool ProgramEnding();
// Tests replace the ending (nullptr restores it) and reset ProgramEnding().
void SetEndProgramHandlerForTests(std::function<void()> handler);
