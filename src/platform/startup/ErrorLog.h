// The program's log file: details a user cannot act on (driver texts, unexpected errors) are kept here
// for the administrator instead of being shown.
#pragma once

#include <QString>

// "yuntai.log" in the data folder.
QString ErrorLogFile();
// Appends one dated line. The file is kept small: past its limit it is moved to "yuntai.log.1" (the
// previous one dropped) and started anew. Never throws; a log that cannot be written is skipped.
void WriteErrorLog(const QString& text);
