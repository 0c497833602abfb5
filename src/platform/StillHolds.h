// Saves over what a screen showed: the row is written only while its columns still hold the values read.
#pragma once

#include "platform/Database.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

// "a = ? AND COALESCE(b, '') = ? AND c IS NULL": the columns (fixed names of the caller's own) still hold
// the values read, bound into params. A text read compares with a stored Null read as empty text, a flag or
// whole number with a stored Null read as 0; a null or invalid date read asks for Null.
inline QString StillHolds(const QStringList& columns, const QVariantList& values, SqlParams& params)
{
    QStringList terms;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull() || (v.typeId() == QMetaType::QDate && !v.toDate().isValid())) {
            terms << columns[i] + QStringLiteral(" IS NULL");
        } else if (v.typeId() == QMetaType::QString) {
            terms << QStringLiteral("COALESCE(%1, '') = ?").arg(columns[i]);
            params << (v.toString().isNull() ? QStringLiteral("") : v.toString());  // a null text would bind Null
        } else if (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            terms << QStringLiteral("COALESCE(%1, 0) = ?").arg(columns[i]);
            params << v.toLongLong();
        } else {
            terms << columns[i] + QStringLiteral(" = ?");
            params << v;
        }
    }
    return terms.join(QStringLiteral(" AND "));
}
