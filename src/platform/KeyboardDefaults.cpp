/*
 * Gives buttons and item views their keyboard behaviour from an event seen before its receiver
 * handles it. A key press on a push button may be used up by clicking the button, while a focus
 * arrival only sets a view's current item and still goes on to the view.
 */
#include "platform/KeyboardDefaults.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

namespace {

bool pressButton(QPushButton* button, const QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The keypad's Enter carries KeypadModifier, so that flag is masked out; Ctrl+Enter and
    // Shift+Return are still left alone.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // An auto-default or default button presses itself (in dialogs); a button not shown or disabled does nothing.
    if (button->autoDefault() || button->isDefault() || !button->isEnabled() || !button->isVisible())
        return false;
    // A held key is used up without another click, so one press clicks once.
    if (key->isAutoRepeat())
        return true;
    button->click();
    return true;
}

void showCurrent(QAbstractItemView* view, const QFocusEvent* focus)
{
    const Qt::FocusReason reason = focus->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
        return;
    if (!qobject_cast<QTreeView*>(view) && !qobject_cast<QListView*>(view))
        return;
    QAbstractItemModel* model = view->model();
    if (!model || view->currentIndex().isValid())
        return;
    // With no rows the index is invalid and the view keeps no current item.
    const QModelIndex first = model->index(0, 0, view->rootIndex());
    if (first.isValid() && (first.flags() & Qt::ItemIsEnabled))
        view->setCurrentIndex(first);
}

} // namespace

bool ApplyKeyboardDefaults(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (auto* button = qobject_cast<QPushButton*>(receiver))
            return pressButton(button, static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::FocusIn:
        if (auto* view = qobject_cast<QAbstractItemView*>(receiver))
            showCurrent(view, static_cast<QFocusEvent*>(event));
        return false;
    default:
        return false;
    }
}
