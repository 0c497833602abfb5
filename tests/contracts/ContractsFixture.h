// A small organisation for the contract tests: departments D1 (posts P1 held by E1, P2 held by E2) and D2
// (post P3 held by E3); employees of category 类别1 (code 1, linked to path L1 when a test sets one),
// 类别2 (no path) and 类别3 (linked to a path without steps); the contract types; the '人事' right on D1/P1.
#pragma once

#include "support/DbFixture.h"

#include "contracts/Contracts.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

class ContractsTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static QDate today() { return QDate(2024, 5, 1); }
    static QDateTime now() { return QDateTime(today(), QTime(9, 30, 15)); }

    // Path L1 of category 类别1: its steps as (number, post) with the post's department.
    void setPath(bool singleLevel, const std::vector<std::pair<int, QString>>& steps);
    // A contract of the employee, unsubmitted unless a state is given.
    qint64 contract(const QString& no, const QString& staffNo, const QDate& start = QDate(2024, 1, 1),
                    const QDate& end = QDate(2024, 12, 31));
    void approve(qint64 id, const QVariant& terminated = {});
    int count(const QString& sql, const SqlParams& params = {});
    QString status(qint64 id);
    Approver approver(const QString& post) const;
    // Logs in on the post (D1 for P1/P2, D2 for P3).
    void loginAs(const QString& post);

};
