/*
 * Encodes the message as UTF-8 once, so the pointer from what() stays valid as long as the
 * exception object.
 */
#include "platform/AppError.h"

AppError::AppError(QString message, QString title)
    : message_(std::move(message)), title_(std::move(title)), utf8_(message_.toUtf8())
{
}
