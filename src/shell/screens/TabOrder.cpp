/*
 * Links the listed controls pair by pair, each placed after the last focusable part inside the one
 * before it.
 */
#include "shell/screens/TabOrder.h"

#include <QWidget>

void SetTabOrder(std::initializer_list<QWidget*> chain)
{
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous) {
            QWidget* last = previous;
            // The walk stops at the first widget in the focus chain that lies outside the previous
            // control.
            for (QWidget* n = previous->nextInFocusChain(); previous->isAncestorOf(n); n = n->nextInFocusChain())
                if (n->focusPolicy() != Qt::NoFocus)
                    last = n;
            QWidget::setTabOrder(last, w);
        }
        previous = w;
    }
}
