// Start-up only: the application object, the fonts, the menu commands, then the login.
#include "Screens.h"

#include "shell/Screens.h"

#include "platform/StartupTuning.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

int main(int argc, char* argv[])
{
    TuneAllocator();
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
