// The screen tests' helpers over ContractsFixture.h: controls found by their names.
#pragma once

#include "ContractsFixture.h"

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
