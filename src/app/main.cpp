// Start-up only: the application object, the fonts, then the first screen.
#include "platform/AppError.h"
#include "platform/ConnectionString.h"
#include "platform/Connections.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yuntai"));

    // Without a server in the settings store the program works on its embedded database.
    const QString svr = SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Svr"));
    if (svr.isEmpty())
        ConnectionString() = BuildSqliteConnectionString(AppPaths::EmbeddedDatabaseFile());
    else
        ConnectionString() = BuildServerConnectionString(
            svr, SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("UID")),
            SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("PWD")),
            SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("DBname")));
    if (!OpenMainConnection())
        return 1;

    QMainWindow window;
    window.setObjectName(QStringLiteral("MDIForm1"));
    window.setWindowTitle(QStringLiteral("芸台"));
    window.setCentralWidget(new QLabel(QStringLiteral("芸台"), &window));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
