// The date printed on printouts and exported sheets.
#pragma once

#include <QDate>

// Today from the program's clock (the database server's, or the one tests set); the workstation's
// own date when no database is open.
QDate OutputToday();
