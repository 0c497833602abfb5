/*
 * Validates a post movement and appends it as one row, turning a failed insert into the log's own
 * error type so that callers can tell it from a refused argument.
 */
#include "shell/MovementLog.h"

#include "platform/Database.h"
#include "platform/Dialogs.h"

namespace {

QVariant postOrNull(const QString& code)
{
    return code.isEmpty() ? QVariant() : QVariant(code);
}

bool knownKind(const QString& kind)
{
    // Exact text match; a new kind constant has to be added here too, or LogPostMovement refuses
    // it before any write.
    for (const QString* k : {&kMoveTakePost, &kMoveTakePartTimePost, &kMoveTransfer, &kMoveChangeMainPost,
                             &kMoveLeavePost, &kMoveLeavePartTimePost})
        if (*k == kind)
            return true;
    return false;
}

} // namespace

void LogPostMovement(Database& db, const QString& staffNo, const QString& kind, const QString& formerPost,
                     const QString& newPost, const QDate& date, const QString& operatorNo, const QDateTime& at)
{
    if (!knownKind(kind))
        throw AppError(QStringLiteral("0|调动类别无效：") + kind, Dialogs::AppTitle());
    if (!date.isValid())
        throw AppError(QStringLiteral("0|调动日期无效"), Dialogs::AppTitle());
    try {
        // The values follow the column list, where UpdateDate stands before CzyDH, the reverse of
        // the parameter order.
        db.exec(QStringLiteral("INSERT INTO 员工岗位调动信息 (工号, 类别, 原岗位, 新岗位, 日期, UpdateDate, CzyDH) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {staffNo, kind, postOrNull(formerPost), postOrNull(newPost), date, at, operatorNo});
    } catch (const DbError& e) {
        throw PostMovementLogError(e.nativeCode() + u'|' + e.message(), Dialogs::AppTitle());
    }
}
