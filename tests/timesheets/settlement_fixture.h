// A sheet's group kept by the logged-in clerk, and daily results made in code, for the settlement tests.
#pragma once

#include "support/DbFixture.h"

#include "timesheets/DaySettlement.h"

#include <QDate>

class SettlementTest : public DbTest {
protected:
    // The server's date a screen would hand the writers.
    static QDate today() { return QDate(2024, 3, 20); }
    void SetUp() override;
    void TearDown() override;

    // A stored daily result of the employee.
    qint64 result(const QString& staffNo, const QDate& day, const QString& matchText = QStringLiteral("平时加班2.00小时"),
                  double overtime = 2);
    qint64 item(qint64 resultId, const QString& code, double quantity = 1);
    qint64 openSlip(const QString& number, const QString& staffNo, double hours, const QDate& day = QDate(2024, 3, 1));
    QVariant slipUsedOn(const QString& number);
    int count(const QString& sql, const SqlParams& params = {});
    QStringList codesOf(qint64 resultId);
    void submitSheet();

    AttendanceSheet scope;
};
