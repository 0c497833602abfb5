// A small department with teams, slots and members, made in code for the scheduling tests.
#pragma once

#include "support/DbFixture.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <functional>

class SchedTest : public DbTest {
public:
    // The server's time a screen would hand the writers.
    static QDateTime fixedNow() { return QDateTime(QDate(2024, 5, 1), QTime(9, 0)); }

protected:
    void SetUp() override;
    void TearDown() override;

    void dept(const QString& code);
    void post(const QString& code, const QString& dept);
    void employee(const QString& staffNo);
    void hold(const QString& staffNo, const QString& post, bool main = true);
    void category(const QString& code, const QString& dept = QStringLiteral("D1"));
    qint64 team(const QString& code, const QString& category = QStringLiteral("C1"), qint64 colour = 255);
    qint64 slot(const QString& category, const QString& on, const QString& off, int offset, QVariant capacity = 2,
                const QDate& from = QDate(2024, 1, 1), const QDate& to = {});
    qint64 member(qint64 teamId, const QString& staffNo, const QDate& start, const QDate& end = {},
                  const QString& post = QStringLiteral("P1"));
    // A schedule row as another writer left it.
    qint64 scheduleRow(const QString& staffNo, const QString& day, const QString& team = {}, int approved = 0);
    // The unit 一组 over D1 with its May 2024 sheet 24050001 submitted; returns the unit.
    qint64 submittedMay();
    // The employee a member of the unit on the post since 2021 and a line of its May sheet.
    void onSubmittedMay(qint64 unit, const QString& staffNo, const QString& post);

    int count(const QString& sql, const SqlParams& params = {});
    QString text(const QString& sql, const SqlParams& params = {});
};
