/*
 * Small helpers shared by the organisation code: a transaction check, a loader for code and name
 * lists, and the order of codes.
 */
#include "organisation/OrgCommon.h"

#include "platform/AppError.h"
#include "platform/Database.h"

void RequireTransaction(Database& db, const char* what)
{
    if (db.transactionDepth() == 0)
        throw AppError(QStringLiteral("%1必须在事务中进行。").arg(QString::fromUtf8(what)));
}

std::vector<CodeName> LoadCodeNames(Database& db, const QString& sql, const QVariantList& params, QStringView code,
                                    QStringView name, QStringView position)
{
    std::vector<CodeName> out;
    db.forEach(sql, params, [&](const SqlRow& r) {
        // Without a position column each entry gets position 0.
        out.push_back(CodeName{r.text(code), r.text(name), position.isEmpty() ? 0 : r.integer(position)});
    });
    return out;
}

bool CodeLess(const QString& a, const QString& b)
{
    // Length decides first, so numeric codes without leading zeros sort by value: "9" before "10".
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}
