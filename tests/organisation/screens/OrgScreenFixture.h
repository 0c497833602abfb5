// The screen tests' helpers over OrgFixture.h: controls found by their names.
#pragma once

#include "OrgFixture.h"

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
