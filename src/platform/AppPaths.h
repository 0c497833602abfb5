// Where the program keeps its files: never beside the executable.
#pragma once

#include <QString>

namespace AppPaths {

// The data folder ($HR_DATA_DIR, else the user's data folder); created on first use, private to its
// owner (0700). At its first use in a run, whatever inside it others could read is narrowed.
QString DataFolder();
// Takes every right of group and others from a file or folder (it holds salaries and passwords).
void MakePrivate(const QString& path);
// Creates the folder and every missing one above it, each readable by its owner alone (0700) from the
// start, whatever the umask; folders already there keep the rights their owner gave them. False when it
// could not be made.
bool MakePrivateFolder(const QString& path);
// The embedded database file.
QString EmbeddedDatabaseFile();
// A private folder for files extracted to be opened; removed when the program ends.
QString PrivateTempFolder();

} // namespace AppPaths
