// Small helpers the bonus screens share.
#pragma once

#include "platform/AppError.h"

#include <QDate>
#include <QString>

#include <exception>

namespace BonusUi {

// The text a screen shows for a failed operation.
inline QString ProblemText(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    return app ? app->message() : QString::fromUtf8(e.what());
}

inline QString DateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace BonusUi
