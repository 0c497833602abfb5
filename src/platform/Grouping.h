// How the engine groups rows, for readers that choose where to sum.
#pragma once

class Database;

// Whether GROUP BY sorts every row it groups (SQLite) rather than hashing them (PostgreSQL): millions of
// rows in many groups are then better summed by the caller as they come.
bool GroupsBySorting(const Database& db);
