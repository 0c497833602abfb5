#pragma once

#include "platform/Database.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// A column a test names in statement text: only one its table has, as the engine lists it, so that a name
// from a column list can never carry anything but a name.
inline QString KnownColumn(Database& db, const QString& table, const QString& column)
{
    if (!db.columns(table).contains(column, Qt::CaseInsensitive))
        throw std::invalid_argument(QStringLiteral("%1 has no column %2").arg(table, column).toStdString());
    return column;
}
