// The screen tests' helpers over hr_approval_fixture.h: controls found by their names.
#pragma once

#include "hr_approval_fixture.h"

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

// Runs `act` on the modal dialog that `open` shows, once it is up; a dialog left open is closed.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act);
