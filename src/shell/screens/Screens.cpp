/*
 * Start-up creates the login form, and the ending goes through a flag and a replaceable handler
 * that the functions here share. EndProgram raises the flag, then calls the handler if one is set,
 * or else leaves the Qt event loop.
 */
#include "shell/screens/Screens.h"

#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"
#include "shell/screens/about_box.h"
#include "shell/screens/login_form.h"
#include "shell/screens/main_window.h"

#include "platform/DesktopServices.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>

namespace {

// A static inside the function is built on first use, so the order of static initialisation across
// files does not matter.
bool& endingFlag()
{
    static bool ending = false;
    return ending;
}

std::function<void()>& endHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void RegisterShellScreens()
{
    SetMenuCommand(QStringLiteral("关于软件"), [] { OpenAboutBox(); });
    SetMenuCommand(QStringLiteral("联系我们"), [] {
        // The vendor's home page is a setting; without one, or without a browser, nothing happens.
        const QString page = SettingsStore::Get(QStringLiteral("Shell"), QStringLiteral("HomePage"));
        if (!page.isEmpty())
            DesktopServices::OpenUrl(page);
    });
}

void StartProgram(const QString& commandLine)
{
    frmLogin* login = DefaultInstance<frmLogin>();
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->Load(commandLine);
}

void ShowMainWindow()
{
    MDIForm1* main = DefaultInstance<MDIForm1>();
    main->showMaximized();
    main->raise();
    main->activateWindow();
}

void EndProgram()
{
    // Raised before the handler runs, so code called during the ending already sees
    // ProgramEnding() as true.
    endingFlag() = true;
    if (endHandler())
        endHandler()();
    else
        QCoreApplication::exit(0);
}

bool ProgramEnding()
{
    return endingFlag();
}

void SetEndProgramHandlerForTests(std::function<void()> handler)
{
    endHandler() = std::move(handler);
    endingFlag() = false;
}
