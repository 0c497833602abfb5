// A list of texts bound as one value, so that "column IN (...)" over thousands of staff numbers is one
// statement with one marker instead of one statement per few hundred markers.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// "(SELECT ...)" holding one marker, for after IN; bind TextListValue of the texts for it.
QString TextListSubquery(const Database& db);
// The texts as the single value TextListSubquery's marker takes.
QVariant TextListValue(const QStringList& texts);
