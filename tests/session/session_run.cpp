// A whole session of the program on a new, empty data folder: start, log in as the super user, leave
// through 退出系统. Passes when the program ends with status 0 (a crash at the end fails it).
#include "Program.h"

#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "session: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

// Any message would wait for a click: it is printed and the run fails.
class FailingDialogs : public DialogRecorder {
public:
    MsgResult message(const MessageRequest& request) override
    {
        std::fprintf(stderr, "session: message shown: %s\n", qPrintable(request.text));
        fail("no message was expected");
    }
};

void leave()
{
    QWidget* main = topLevel("MDIForm1");
    if (!main)
        fail("the main window is not shown after the login");
    auto* exit = main->findChild<QAction*>(QStringLiteral("退出系统"));
    if (!exit)
        fail("no menu item 退出系统");
    exit->trigger();
}

void logIn()
{
    QWidget* login = topLevel("frmLogin");
    if (!login)
        fail("the login is not shown");
    auto* user = login->findChild<QLineEdit*>(QStringLiteral("TxtUser"));
    auto* password = login->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    auto* ok = login->findChild<QPushButton*>(QStringLiteral("cmdOk"));
    if (!user || !password || !ok)
        fail("the login's controls are missing");
    user->setText(QStringLiteral("hc"));
    password->setText(QStringLiteral("harbourlemon5837"));
    ok->click();
    QTimer::singleShot(0, leave);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    qputenv("HR_DATA_DIR", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("HR_SETTINGS_FILE", (dir.path() + QStringLiteral("/yuntai.ini")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the program's name: further arguments would be read as a launcher's hand-over.
    int programArgs = 1;
    Q_UNUSED(argc);
    const int status = RunProgram(programArgs, argv, [] {
        Dialogs::SetBackend(std::make_unique<FailingDialogs>());
        // A session that hangs fails instead of waiting for the test's time limit.
        QTimer::singleShot(120000, [] { fail("the session did not end"); });
        QTimer::singleShot(0, logIn);
    });
    std::fprintf(stderr, "session: the program returned %d\n", status);
    return status;
}
