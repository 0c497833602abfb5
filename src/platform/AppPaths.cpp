#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace AppPaths {

QString DataFolder()
{
    QString dir = qEnvironmentVariable("HR_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/禾川2011");
    QDir().mkpath(dir);
    return dir;
}

QString EmbeddedDatabaseFile()
{
    return DataFolder() + QStringLiteral("/yuntai.db");
}

QString PrivateTempFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/yuntai-XXXXXX"));
    return dir.path();
}

} // namespace AppPaths
