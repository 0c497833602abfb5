#include "platform/Revision.h"

#include "platform/AppError.h"
#include "platform/StillHolds.h"

#include <algorithm>

namespace {

// "a = ?, b = ?", the values bound into params.
QString setClause(const SavedColumns& columns, SqlParams& params)
{
    if (columns.empty())
        return QStringLiteral("修订号 = 修订号");  // the trigger raises it
    QStringList terms;
    for (const SavedColumn& c : columns) {
        terms << c.name + QStringLiteral(" = ?");
        params << c.value;
    }
    return terms.join(QStringLiteral(", "));
}

// The shown columns still hold what the editor opened; empty when none is shown.
QString shownStillHold(const SavedColumns& columns, SqlParams& params)
{
    QStringList names;
    QVariantList opened;
    for (const SavedColumn& c : columns) {
        if (c.kind == SavedColumn::Kind::Shown) {
            names << c.name;
            opened << c.opened;
        }
    }
    return names.isEmpty() ? QString() : StillHolds(names, opened, params);
}

}  // namespace

int UpdateShownRow(Database& db, const QString& table, const SavedColumns& columns, const QString& key,
                   const SqlParams& keyParams)
{
    SqlParams params;
    const QString set = setClause(columns, params);
    params += keyParams;
    QString where = u'(' + key + u')';
    const QString holds = shownStillHold(columns, params);
    if (!holds.isEmpty())
        where += QStringLiteral(" AND ") + holds;
    return db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + set + QStringLiteral(" WHERE ") + where,
                   params);
}

std::optional<qint64> UpdateVersioned(Database& db, const VersionedRow& row, const SavedColumns& columns,
                                      const QString& what)
{
    SqlParams params;
    const QString set = setClause(columns, params);
    params += row.keyParams;
    params << row.revision;
    const QString key = u'(' + row.key + u')';
    QString where = key + QStringLiteral(" AND (修订号 = ?");
    // The UPDATE takes the row's lock and weighs its WHERE on the row as it then stands (PostgreSQL reads it
    // again after waiting for a rival; SQLite writes one at a time), so the comparison holds at the write.
    const bool everyOpenedKnown = std::none_of(columns.begin(), columns.end(), [](const SavedColumn& c) {
        return c.kind == SavedColumn::Kind::Unshown;
    });
    if (everyOpenedKnown) {
        const QString holds = shownStillHold(columns, params);
        if (!holds.isEmpty())
            where += QStringLiteral(" OR (") + holds + u')';
    }
    where += u')';
    Transaction t(db);
    if (db.exec(QStringLiteral("UPDATE ") + row.table + QStringLiteral(" SET ") + set + QStringLiteral(" WHERE ") + where,
                params) == 0) {
        if (db.scalar(QStringLiteral("SELECT 修订号 FROM ") + row.table + QStringLiteral(" WHERE ") + key, row.keyParams)
                .isNull())
            return std::nullopt;
        throw AppError(ChangedByOtherMessage(what));
    }
    const qint64 revision =
        IntegerOf(db.scalar(QStringLiteral("SELECT 修订号 FROM ") + row.table + QStringLiteral(" WHERE ") + key, row.keyParams));
    t.commit();
    return revision;
}
