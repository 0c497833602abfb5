#include "SettingsStore.h"

#include <QSettings>
#include <QStandardPaths>

namespace SettingsStore {

QString FilePath()
{
    const QString env = qEnvironmentVariable("HR_SETTINGS_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/禾川2011.ini");
}

QString Get(const QString& section, const QString& key)
{
    QSettings s(FilePath(), QSettings::IniFormat);
    return s.value(section + u'/' + key).toString();
}

bool HasSection(const QString& section)
{
    QSettings s(FilePath(), QSettings::IniFormat);
    return s.childGroups().contains(section);
}

} // namespace SettingsStore
