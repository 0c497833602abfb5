// A small organisation made in code for the organisation tests.
#pragma once

#include "organisation/OrgCommon.h"
#include "support/DbFixture.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <functional>

class OrgTest : public DbTest {
protected:
    static Stamp stamp() { return Stamp{QStringLiteral("T001"), QDateTime(QDate(2024, 5, 1), QTime(9, 0))}; }
    static QDateTime at(int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

    void deptCategory(const QString& code, const QString& name);
    void postCategory(const QString& code, const QString& name, const QString& remark = {});
    void employeeCategory(const QString& code, const QString& name, const QString& ruleCode = {});
    // A department with one open link (superior empty: a root), set up on 2020-01-01.
    void dept(const QString& code, const QString& superior = {}, qint64 position = 0, int quota = -1,
              const QString& category = QStringLiteral("01"));
    // An extra superior link.
    void link(const QString& code, const QString& superior, const QDateTime& start, const QDateTime& end = {});
    void post(const QString& code, const QString& dept, const QString& category = QStringLiteral("01"),
              const QString& name = QStringLiteral("文员"), bool head = false);
    void employee(const QString& staffNo, const QString& category = QStringLiteral("正式工"));
    // An open holding with the mirrors set as the holding service keeps them.
    void hold(const QString& staffNo, const QString& post, bool main, const QDate& start = QDate(2021, 1, 1));
    // The employee's one open post moved to `post` as his main post on 2024-03-01, on the connection given
    // (another workstation's), by the holding service.
    void moveInto(Database& on, const QString& staffNo, const QString& post);

    int count(const QString& sql, const SqlParams& params = {});
    QString text(const QString& sql, const SqlParams& params = {});

};
