// The screen tests' helpers over ApprovalsFixture.h: controls found by their names.
#pragma once

#include "ApprovalsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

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

// Clicks the department's node in the named tree.
void ClickDepartment(QWidget* form, const char* tree, const QString& code);
