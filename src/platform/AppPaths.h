// Where the program keeps its files: never beside the executable.
#pragma once

#include <QString>

namespace AppPaths {

// The data folder ($HR_DATA_DIR, else the user's data folder); created on first use.
QString DataFolder();
// The embedded database file.
QString EmbeddedDatabaseFile();
// A private folder for files extracted to be opened; removed when the program ends.
QString PrivateTempFolder();

} // namespace AppPaths
