// A small company made in code for the report tests, with the clock fixed on 2026-03-15.
#pragma once

#include "support/DbFixture.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

class ReportsTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static QDate today() { return QDate(2026, 3, 15); }
    void setToday(const QDate& d);

    // A department under superior (empty: a root), named 部门 + code unless a name is given.
    void dept(const QString& code, const QString& superior = {}, const QString& name = {}, int quota = -1);
    void postCategory(const QString& code, const QString& name);
    // A post of the department, category 01 (named 管理类) unless told otherwise, named 岗位 + code.
    void post(const QString& code, const QString& dept, const QString& category = QStringLiteral("01"));
    // A staff record named 员工 + number, category 正式工, with the given columns as well.
    void employee(const QString& staffNo, const QVariantMap& fields = {});
    // A holding; an open one is mirrored into the post's holder and, for a main post, the record's post.
    void hold(const QString& staffNo, const QString& post, bool main, const QDate& start, const QDate& end = {});
    void setting(const QString& name, const QVariant& value);
    // The '人事' right of a post.
    void hrRight(const QString& dept, const QString& post);
    // Logs in on the post of the department (not the super user).
    void loginAs(const QString& dept, const QString& post);
};
