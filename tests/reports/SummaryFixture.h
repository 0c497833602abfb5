// The summary reports' company: departments 1 > 11 (111, 112), 1 > 12 (121); posts P11 and P13 in 11,
// P12 in 12, P111 in 111, P121 in 121; staff 0001, 0002, 0010, 0011; pay items written on demand.
#pragma once

#include "ReportsFixture.h"

#include <QDateTime>

class SummaryTest : public ReportsTest {
protected:
    void SetUp() override;

    // A pay item; category empty gives an item without a 工资分类 row; order < 0 leaves 顺序 Null.
    void payItem(const QString& code, const QString& name, const QString& category = {}, int order = -1);
    void payCategory(const QString& code, const QString& name);
    void cost(const QString& staffNo, const QString& dept, const QString& post, const QString& item, double amount,
              const QDateTime& at);
    // A roster row of the employee and post; returns its 对应ID.
    qint64 roster(const QString& staffNo, const QString& post, const QDate& start, const QDate& end = {});
    // A pay item row of a roster row; ended when end is given.
    void rosterItem(qint64 rosterId, const QString& staffNo, const QString& item, double amount, const QDate& end = {});
    void right(const QString& kind, const QString& dept, const QString& post);
};
