#include "platform/screens/KeyboardDefaults.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <type_traits>

namespace {

bool pressButton(QPushButton* button, const QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // An auto-default or default button presses itself (in dialogs); a button not shown or disabled does nothing.
    if (button->autoDefault() || button->isDefault() || !button->isEnabled() || !button->isVisible())
        return false;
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
    const QModelIndex first = model->index(0, 0, view->rootIndex());
    if (first.isValid() && (first.flags() & Qt::ItemIsEnabled))
        view->setCurrentIndex(first);
}

constexpr char kClickKindProperty[] = "clickKind";

bool plain(const QKeyEvent* key)
{
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The click signals of one kind of item widget, for its current item.
template <typename View, typename Item>
struct ItemClicks {
    View* view;
    Item* current() const { return view->currentItem(); }
    // Whether the item shows a tick box (one with a check state set).
    bool ticks(const Item* item) const
    {
        if constexpr (std::is_same_v<View, QTreeWidget>)
            return item->data(std::max(0, view->currentColumn()), Qt::CheckStateRole).isValid();
        else
            return item->data(Qt::CheckStateRole).isValid();
    }
    void click(Item* item) const
    {
        if constexpr (std::is_same_v<View, QTreeWidget>)
            emit view->itemClicked(item, std::max(0, view->currentColumn()));
        else
            emit view->itemClicked(item);
    }
    void doubleClick(Item* item) const
    {
        if constexpr (std::is_same_v<View, QTreeWidget>)
            emit view->itemDoubleClicked(item, std::max(0, view->currentColumn()));
        else
            emit view->itemDoubleClicked(item);
    }
};

template <typename View, typename Item>
bool deliverToItems(View* view, QKeyEvent* key, const std::function<bool()>& deliver)
{
    const ItemClicks<View, Item> clicks{view};
    Item* before = clicks.current();
    const ClickKind kind = ClickKindOf(view);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool space = key->key() == Qt::Key_Space;
    if ((enter || space) && plain(key) && before) {
        // A tick box's item keeps Space for its box, as a click on the box only ticks it.
        if (space && clicks.ticks(before))
            return deliver();
        if (key->isAutoRepeat())
            return true;
        if (space)
            deliver();  // Space still selects, in a list that selects several
        QPointer<QAbstractItemView> alive(view);
        clicks.click(before);
        if (alive && (enter || kind == ClickKind::Chooses) && view->currentItem() == before)
            clicks.doubleClick(before);
        if (alive && enter && view->currentIndex().isValid())
            emit view->activated(view->currentIndex());
        return true;
    }
    const bool used = deliver();
    Item* after = clicks.current();
    if (kind == ClickKind::Chooses && after && after != before)
        clicks.click(after);
    return used;
}

} // namespace

void SetClickKind(QAbstractItemView* view, ClickKind kind)
{
    view->setProperty(kClickKindProperty, static_cast<int>(kind));
}

ClickKind ClickKindOf(const QAbstractItemView* view)
{
    const QVariant kind = view->property(kClickKindProperty);
    return kind.isValid() ? static_cast<ClickKind>(kind.toInt()) : ClickKind::Chooses;
}

bool DeliverWithClicks(QObject* receiver, QEvent* event, const std::function<bool()>& deliver)
{
    if (event->type() != QEvent::KeyPress)
        return deliver();
    auto* key = static_cast<QKeyEvent*>(event);
    if (auto* tree = qobject_cast<QTreeWidget*>(receiver))
        return deliverToItems<QTreeWidget, QTreeWidgetItem>(tree, key, deliver);
    if (auto* list = qobject_cast<QListWidget*>(receiver))
        return deliverToItems<QListWidget, QListWidgetItem>(list, key, deliver);
    return deliver();
}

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
