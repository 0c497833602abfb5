// Tab pressed round a screen as a keyboard user does: the names of the controls the focus reaches.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The name a focused widget is known by: its own, or that of the nearest named control it is part of
// (a drop-down's editor, a tab widget's strip, a date box's editor).
inline QString FocusName(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_")))
            return w->objectName();
    return {};
}

// Puts the focus on `start` and presses Tab until `steps` further controls are reached: the start's name,
// then each control reached. Parts of one control (a date box's sections) count once; a control that keeps
// the focus ends the walk after a few presses.
inline QStringList TabWalk(QWidget* start, int steps)
{
    QWidget* window = start->window();
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QStringList out{FocusName(window->focusWidget())};
    int samePresses = 0;
    while (out.size() <= steps && window->focusWidget() && samePresses < 6) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        const QString name = FocusName(window->focusWidget());
        if (name == out.back()) {
            ++samePresses;
            continue;
        }
        samePresses = 0;
        out << name;
    }
    return out;
}
