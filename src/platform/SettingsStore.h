// The per-user settings store (INI file), read only: application "禾川2011".
#pragma once

#include <QString>

#include <optional>

namespace SettingsStore {

// GetSetting(application, section, key): a missing key, or a file that cannot be read, reads as the
// empty string.
QString Get(const QString& section, const QString& key);
// The value as written, std::nullopt when the key is absent (or there is no file). Throws AppError when
// the file exists but cannot be read, so that a setting with a default never silently takes it.
std::optional<QString> Find(const QString& section, const QString& key);
bool HasSection(const QString& section);
// Why the file cannot be read (naming the file and, for its contents, the line); nullopt when it reads,
// or there is none. A file whose lookup fails for any reason but "no such file" is unreadable, not absent.
std::optional<QString> Problem();
// The INI file in use: $HR_SETTINGS_FILE, else the user's config folder.
QString FilePath();

} // namespace SettingsStore
