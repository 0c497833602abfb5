// The post-movement log 员工岗位调动信息: one row per start or end of a post holding, append-only.
#pragma once

#include "platform/AppError.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class Database;

// The six kinds of movement (类别).
inline const QString kMoveTakePost = QStringLiteral("入岗");
inline const QString kMoveTakePartTimePost = QStringLiteral("兼职入岗");
inline const QString kMoveTransfer = QStringLiteral("调岗");
inline const QString kMoveChangeMainPost = QStringLiteral("主职调整");
inline const QString kMoveLeavePost = QStringLiteral("离岗");
inline const QString kMoveLeavePartTimePost = QStringLiteral("兼职离岗");

// A failure of the log's own write: its message is the whole "<number>|<description>" text, shown as it is
// under its own title, never framed again.
class PostMovementLogError : public AppError {
public:
    using AppError::AppError;
};

// Appends one row. Call it inside the Transaction that changes the holding, with the holding's own date
// (入岗日期 for a start), so a movement never exists without its log row or the reverse. An empty post
// code is stored as Null; `operatorNo` is the clerk's staff number (CzyDH) and `at` (UpdateDate) the
// server's time his screen read for the action. On failure throws AppError; a failed write
// PostMovementLogError ("<number>|<description>", the application's title) and the caller's transaction
// rolls back.
void LogPostMovement(Database& db, const QString& staffNo, const QString& kind, const QString& formerPost,
                     const QString& newPost, const QDate& date, const QString& operatorNo, const QDateTime& at);
