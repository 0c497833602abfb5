// The payroll reports' benchmark company, made once per run and shared by the payroll report benchmarks:
// 20,000 staff (1,000 departments) x 60 items x 12 approved payslips of 2024 (14.4 million item rows).
#pragma once

#include "reports/screens/PayItemPicker.h"

#include <QDate>
#include <QStringList>

#include <memory>
#include <vector>

class Database;
class FlexGrid;
class QWidget;

struct PayReportCompany {
    Database* db = nullptr;
    QStringList departments;  // in tree order
    std::vector<PayItemColumn> items;
};

PayReportCompany& PayReportData();
// The calling thread's CPU time.
double ThreadCpuNs();
// A bare read of the approved item rows of the months with their line's department and staff number, as
// the engine's shell reads them (psql through a cursor, 10,000 rows a fetch; sqlite3 through the C API).
qint64 BarePayslipRead(Database& db, const QDate& from, const QDate& to);
// Shows report lines as the screens do: a grid filled from them, striping and sizing off (kept by the caller,
// so its teardown stays outside the timed part).
std::unique_ptr<FlexGrid> ShowPayReportLines(const std::vector<QStringList>& texts, QWidget* form);
