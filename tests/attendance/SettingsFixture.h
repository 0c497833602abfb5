// A small organisation for the attendance settings tests: departments, posts, categories, staff and
// their holdings, made in code.
#pragma once

#include "support/DbFixture.h"

#include <QDate>

class SettingsTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void dept(const QString& code, const QString& superior = {}, int position = 0, bool ended = false);
    void post(const QString& code, const QString& dept, const QString& category = QStringLiteral("G1"),
              const QString& holder = {});
    void postCategory(const QString& code);
    void staffCategory(const QString& code, const QString& name);
    void employee(const QString& staffNo, const QString& category = QStringLiteral("正式工"), bool left = false);
    // A live holding; the post's holder and the staff record's post follow a main holding.
    void hold(const QString& staffNo, const QString& post, bool main = true);
    qint64 unit(const QString& code, const QString& dept = QStringLiteral("D1"));
    void scope(qint64 unitId, const QString& dept);
    void categoryScope(qint64 unitId, const QString& postCategory, const QString& staffCategory);
    qint64 member(qint64 unitId, const QString& staffNo, const QString& post, const QString& kind,
                  const QDate& start = QDate(2024, 1, 1));
    void hrRight(const QString& dept, const QString& post);

    int count(const QString& sql, const SqlParams& params = {});
    QString text(const QString& sql, const SqlParams& params = {});
    static QString messageOf(const std::function<void()>& action);
};
