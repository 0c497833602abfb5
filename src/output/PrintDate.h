// The date printed on printouts and exported sheets.
#pragma once

#include <QDate>

class Database;

// Today from the program's clock on the database (the server's, or the one tests set); the workstation's
// own date without a database.
QDate OutputToday(Database* db);
