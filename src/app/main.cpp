// Start-up only: the application object, the fonts, the menu commands, then the login.
#include "Screens.h"

#include "platform/TimeZone.h"
#include "shell/CommandLine.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    FixProcessTimeZone();
    if (argc > 1 && IsCommandLineTool({QString::fromLocal8Bit(argv[1])})) {
        QCoreApplication tool(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("yuntai"));
        QTextStream in(stdin), out(stdout), err(stderr);
        return RunCommandLineTool(QCoreApplication::arguments().mid(1), in, out, err);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yuntai"));
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));

    RegisterShellScreens();
    RegisterAllScreens();

    // The launcher hands its user over as one text; the shell may have split it at blanks.
    StartProgram(QApplication::arguments().mid(1).join(u' '));
    if (ProgramEnding())
        return 0;
    return app.exec();
}
