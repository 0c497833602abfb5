// A list of texts bound as one value, so that "column IN (...)" over thousands of staff numbers is one
// statement with one marker instead of one statement per few hundred markers.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class Database;

// What follows a column to match it against the texts bound as one value (TextListValue) at its one marker:
// "IN (SELECT ...)" on SQLite; "= ANY(...)" of an array on PostgreSQL, a filter whatever the table's
// statistics say (a subquery of the texts may be joined row by row to a table the planner thinks empty).
QString TextListMatch(const Database& db);
// The texts as the single value TextListMatch's marker takes.
QVariant TextListValue(const Database& db, const QStringList& texts);
// What follows a column for the texts, their values appended to params: "IN (?,…)" for a list of up to
// `bound` texts, whose length the planner then knows, TextListMatch beyond; "IN (?)" bound to Null,
// matching nothing, for none.
QString TextListIn(const Database& db, const QStringList& texts, QVariantList& params, qsizetype bound = 500);
