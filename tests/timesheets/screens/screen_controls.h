// A screen's control found by its name; a missing one fails the test that asked for it.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

template <class T>
T* control(QWidget* f, const char* name)
{
    auto* c = f->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
