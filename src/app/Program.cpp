// Start-up only: the application object, the fonts, the menu commands, then the login.
#include "Program.h"

#include "Screens.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/GuardedApplication.h"
#include "platform/startup/TimeZone.h"
#include "shell/CommandLine.h"
#include "shell/screens/Screens.h"

#include "platform/startup/StartupTuning.h"

#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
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

// The program's own window icon: its first character on a coloured tile, drawn at the sizes window
// managers ask for.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap tile(size, size);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x6f, 0x4a));
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font = QApplication::font();
        font.setPixelSize(size * 3 / 4);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("芸"));
        p.end();
        icon.addPixmap(tile);
    }
    return icon;
}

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
    // Window managers and untitled windows show the program's Chinese name, not the executable's.
    QApplication::setApplicationDisplayName(Dialogs::AppTitle());
    InstallQtChineseTranslation();
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    QApplication::setWindowIcon(ProgramIcon());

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
