// The main connection and its clock, for the screens, the program's wiring and the tests: logic is handed
// the database and the date. The screens' libraries define HR_SCREEN_CODE and the logic libraries do not,
// so a logic file that takes the main connection or reads its clock does not compile.
#pragma once

#ifndef HR_SCREEN_CODE
#error "The main connection and its clock are for screens: hand the logic the database and the date."
#endif

#include "platform/Connections.h"

#include <QDateTime>

class Database;

// The one shared connection to the main database; throws AppError when it is not open.
Database& MainConnection();
bool HasMainConnection();
// GetServerDate(Database&) of the main connection.
QDateTime GetServerDate();
