// A list of texts bound as one value, so that "column IN (...)" over thousands of staff numbers is one
// statement with one marker instead of one statement per few hundred markers.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class Database;

// "(SELECT ...)" holding one marker, for after IN; bind TextListValue of the texts for it.
QString TextListSubquery(const Database& db);
// The texts as the single value TextListSubquery's marker takes.
QVariant TextListValue(const QStringList& texts);
// What follows IN for the texts, its values appended to params: "(?,…)" for a list of up to `bound` texts,
// whose length the planner then knows, TextListSubquery beyond; "(?)" bound to Null, matching nothing,
// for none.
QString TextListIn(const Database& db, const QStringList& texts, QVariantList& params, qsizetype bound = 500);
