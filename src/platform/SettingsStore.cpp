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
    const QVariant value = s.value(section + u'/' + key);
    // An unquoted value holding commas (a password, a hash) reads as a list: keep it whole.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

bool HasSection(const QString& section)
{
    QSettings s(FilePath(), QSettings::IniFormat);
    return s.childGroups().contains(section);
}

} // namespace SettingsStore
