// The date printed on printouts and exported sheets.
#pragma once

#include <QDate>

// Today from the program's clock on the main connection (the server's, or the one tests set); the
// workstation's own date without a connection.
QDate OutputToday();
