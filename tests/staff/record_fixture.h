// A small company for the staff record tests: two departments (one cancelled), posts in every state a
// post list must tell apart, two employee categories (one HR-only) with a staff-number rule, a few
// lookup entries, and an HR clerk logged in on a post with the '人事' right.
#pragma once

#include "staff/record_catalogue.h"
#include "support/DbFixture.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class RecordTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static QDate today() { return QDate(2024, 6, 15); }
    // The server's time a screen would hand the writers.
    static QDateTime now() { return QDateTime(today(), QTime(10, 0)); }

    // Logs in the HR clerk H001 (post P0001 of D01, holding the '人事' right), or a department clerk
    // D201 on post P0101 of D02 without it.
    void loginHr();
    void loginDepartment();

    // A stored employee (with a main post when post is given); returns his 员工档案.ID.
    qint64 employee(const QString& staffNo, const QString& name, const QString& category = QStringLiteral("正式工"),
                    const QString& post = {});
    // The page of a valid new record: everything the save checks is filled.
    static StaffRecord::RecordFields validFields();

    int count(const QString& sql, const SqlParams& params = {});
    QVariant value(const QString& sql, const SqlParams& params = {});
};
