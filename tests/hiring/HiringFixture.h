// A small company for the hiring tests: two departments, posts in the states a hire's post list tells
// apart (vacant, held, reserved for another hire, ended, without a category), a hiring path, two
// employee categories, an HR clerk logged in and the screen's lookup entries.
#pragma once

#include "hiring/HireRecords.h"
#include "support/DbFixture.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class HiringTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static QDate today() { return QDate(2024, 6, 15); }
    // The server's time a screen would hand the writers.
    static QDateTime now() { return QDateTime(today(), QTime(10, 0)); }
    static const char* validId() { return "110101199003074514"; }

    // HR clerk H001 on P0001 of D01, or department clerk D201 on P0101 of D02.
    void loginHr();
    void loginDepartment();

    // A staff record with the identity number; left on `left` when valid.
    qint64 employee(const QString& staffNo, const QString& name, const QString& idNumber, QDate left = QDate());
    // The page of a valid hire.
    static StaffRecord::RecordFields validFields();
    // A staged hire saved with the post (empty for none) by the logged-in user; returns its ID.
    qint64 stagedHire(const QString& post = QStringLiteral("P0002"), const QString& idNumber = QString::fromLatin1(validId()));
    // An approver returns the item's open step.
    void returnItem(qint64 stagedId);

    int count(const QString& sql, const SqlParams& params = {});
    QVariant value(const QString& sql, const SqlParams& params = {});
};
