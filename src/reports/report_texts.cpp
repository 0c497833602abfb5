/*
 * Formats report dates as yyyy-MM-dd, with an invalid date giving empty text.
 */
#include "reports/ReportTexts.h"

namespace ReportUi {

QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace ReportUi
