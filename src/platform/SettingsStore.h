// The per-user settings store (INI file), read only: application "禾川2011".
#pragma once

#include <QString>

namespace SettingsStore {

// GetSetting(application, section, key): a missing key reads as the empty string.
QString Get(const QString& section, const QString& key);
bool HasSection(const QString& section);
// The INI file in use: $HR_SETTINGS_FILE, else the user's config folder.
QString FilePath();

} // namespace SettingsStore
