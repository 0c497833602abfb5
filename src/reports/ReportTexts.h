// Texts the reports show alike.
#pragma once

#include <QDate>
#include <QString>

namespace ReportUi {

// Dates as reports show them.
QString DateText(const QDate& date);

} // namespace ReportUi
