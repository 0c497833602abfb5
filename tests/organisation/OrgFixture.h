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

    int count(const QString& sql, const SqlParams& params = {});
    QString text(const QString& sql, const SqlParams& params = {});

};

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

// Screens are found by their controls' names.
template <class T>
T* control(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromUtf8(name));
    if (!w)
        ADD_FAILURE() << "no control " << name;
    return w;
}

inline void click(QWidget* form, const char* name)
{
    if (auto* b = control<QAbstractButton>(form, name))
        b->click();
}

// Selects the department's node in the form's tree "TreeView1" and clicks it.
void ClickDepartment(QWidget* form, const QString& code);

// Runs `act` on the modal dialog that `open` shows, once it is up; the dialog must close itself.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act);

class OrgScreenTest : public OrgTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
