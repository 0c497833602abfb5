#include "organisation/OrgCommon.h"

#include "platform/AppError.h"
#include "platform/Database.h"

void RequireTransaction(Database& db, const char* what)
{
    if (db.transactionDepth() == 0)
        throw AppError(QStringLiteral("%1必须在事务中进行。").arg(QString::fromUtf8(what)));
}

bool CodeLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}
