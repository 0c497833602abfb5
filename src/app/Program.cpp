// Start-up only: the application object, the fonts, the menu commands, then the login.
#include "Program.h"

#include "Screens.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/startup/GuardedApplication.h"
#include "platform/startup/TimeZone.h"
#include "shell/CommandLine.h"
#include "shell/screens/Screens.h"

#include "platform/startup/StartupTuning.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QTextStream>

namespace {

// The connections are closed while the application object still exists: once main() has returned, the
// database driver's own globals may be gone before the connections' slots are destroyed.
struct ConnectionsClosedAtEnd {
    ~ConnectionsClosedAtEnd()
    {
        SetMainConnection(nullptr);
        CloseDeviceDatabases();
    }
};

} // namespace

int RunProgram(int& argc, char** argv, const std::function<void()>& started)
{
    FixProcessTimeZone();
    TuneAllocator();
    if (argc > 1 && IsCommandLineTool({QString::fromLocal8Bit(argv[1])})) {
        QCoreApplication tool(argc, argv);
        const ConnectionsClosedAtEnd closeConnections;
        QCoreApplication::setApplicationName(QStringLiteral("yuntai"));
        QTextStream in(stdin), out(stdout), err(stderr);
        return RunCommandLineTool(QCoreApplication::arguments().mid(1), in, out, err);
    }

    GuardedApplication app(argc, argv);
    const ConnectionsClosedAtEnd closeConnections;
    QApplication::setApplicationName(QStringLiteral("yuntai"));
    InstallQtChineseTranslation();
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));

    RegisterShellScreens();
    RegisterAllScreens();

    // The launcher hands its user over as one text; the shell may have split it at blanks.
    StartProgram(QApplication::arguments().mid(1).join(u' '));
    if (ProgramEnding())
        return 0;
    if (started)
        started();
    return app.exec();
}
