// Screen tests find a form's controls by their object names and press its buttons.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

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

// Runs `act` on the modal dialog that `open` shows, once it is up; a dialog the actions left open is closed,
// so the test never hangs.
inline void WithModal(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        acted = true;
        act(dialog);
        if (dialog->isVisible())
            dialog->close();
    });
    open();
    EXPECT_TRUE(acted);
}
