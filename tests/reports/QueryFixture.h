// The staff query's company: 人事部 D1 (the '人事' right of its post H1), 生产部 D2 above 一车间 D3, 销售部 D4,
// one employee in post in each, and the leaver L1, who left his main post P5 in D2.
#pragma once

#include "ReportsFixture.h"

#include "reports/StaffQuery.h"

class QueryTest : public ReportsTest {
protected:
    void SetUp() override;

    // A request over the departments, company scope, today().
    QueryRequest request(const QStringList& depts = {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3"),
                                                     QStringLiteral("D4")});
    // The staff numbers of a default-layout result, or of column col of another one.
    static QStringList staffNos(const QueryResult& r, int col = 3);

    void payItem(const QString& code, const QString& name);
    // An open (or ended) payroll membership; returns its 对应ID.
    qint64 membership(const QString& staffNo, const QString& card, const QDate& start, const QDate& end = {});
    void payRow(qint64 membership, const QString& staffNo, const QString& item, double amount, bool ended = false);
    // A hiring type whose clerk is the post, covering the departments.
    void hiringType(const QString& type, const QString& clerkPost, const QStringList& depts, bool ended = false);
};
