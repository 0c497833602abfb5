#include "platform/screens/KeyboardDefaults.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QShortcut>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <type_traits>

namespace {

// Push and tool buttons; a check box or option button keeps Enter for the dialog's default button.
bool pressButton(QAbstractButton* button, const QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // An auto-default or default push button presses itself (in dialogs); a button not shown or disabled
    // does nothing. A tool button is never a dialog's default, so Enter on it would press the default one.
    if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
        return false;
    if (!button->isEnabled() || !button->isVisible())
        return false;
    if (key->isAutoRepeat())
        return true;
    button->click();
    return true;
}

// A tree or list reached by the keys with no item current, whose click acts or edits (a picker, a list of
// ticks), takes its first item, so that the focus is seen. One whose click only chooses keeps none, as does
// any given the focus by the screen itself: its first item is not the record the screen shows, and taking it
// would show that record (with what its listing tells) on a mere Tab; the first arrow takes it.
void takeFirstCurrent(QAbstractItemView* view, const QFocusEvent* focus)
{
    const Qt::FocusReason reason = focus->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (!qobject_cast<QTreeView*>(view) && !qobject_cast<QListView*>(view))
        return;
    QAbstractItemModel* model = view->model();
    if (!model || !view->selectionModel() || view->currentIndex().isValid())
        return;
    const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (!byKeys || ClickKindOf(view) == ClickKind::Chooses) {
        view->setCurrentIndex(QModelIndex());
        return;
    }
    QModelIndex first;
    for (int r = 0; r < model->rowCount(view->rootIndex()) && !first.isValid(); ++r) {
        const QModelIndex at = model->index(r, 0, view->rootIndex());
        if (model->flags(at) & Qt::ItemIsEnabled)
            first = at;
    }
    if (!first.isValid())
        return;
    // Chosen as an arrow would in a list of one choice; only framed where several are chosen one by one.
    if (view->selectionMode() == QAbstractItemView::SingleSelection)
        view->setCurrentIndex(first);
    else
        view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

// The screen a control is on: its window, or the child window of the main window that holds it.
QWidget* screenOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p))
            return p;
    return w;
}

// The control of a screen the clerk last worked in (anything but a push or tool button), kept on the screen
// as a child object: where the focus goes when the focused button disables itself.
class WorkNote : public QObject {
public:
    explicit WorkNote(QWidget* window) : QObject(window) { setObjectName(kName); }
    static WorkNote* of(const QWidget* window)
    {
        return static_cast<WorkNote*>(window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }
    static constexpr const char* kName = "focusWorkControl";
    QPointer<QWidget> control;
};

bool isButton(const QObject* o)
{
    return qobject_cast<const QPushButton*>(o) || qobject_cast<const QToolButton*>(o);
}

void noteWorkControl(QWidget* w)
{
    if (isButton(w) || w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
        return;
    QWidget* screen = screenOf(w);
    WorkNote* note = WorkNote::of(screen);
    if (!note)
        note = new WorkNote(screen);
    note->control = w;
}

// The button that lost the focus as it was disabled, until its EnabledChange arrives.
QPointer<QWidget>& disabledWhileFocused()
{
    static QPointer<QWidget> button;
    return button;
}

// Qt hands the focus of a disabled button to the next control, most often the next button (退出, another
// action), where one more Enter would act: it goes back to the control the clerk worked in instead, or to the
// next control after the button that is not a button.
void keepFocusOffButtons(QWidget* button)
{
    QWidget* screen = screenOf(button);
    QWidget* focus = button->window()->focusWidget();
    if (focus && focus != button && !isButton(focus))
        return;
    const auto usable = [screen](const QWidget* w) {
        return w && screen->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget* target = nullptr;
    if (WorkNote* note = WorkNote::of(screen); note && usable(note->control))
        target = note->control;
    for (QWidget* w = button->nextInFocusChain(); !target && w && w != button; w = w->nextInFocusChain())
        if (usable(w) && !isButton(w) && !w->isWindow() && (!w->parentWidget() || w->parentWidget()->focusProxy() != w))
            target = w;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// The control that had the focus when a dialog window was shown, kept on the dialog as a child object.
class OpenerNote : public QObject {
public:
    OpenerNote(QWidget* dialog, QWidget* opener) : QObject(dialog), opener(opener) { setObjectName(kName); }
    static OpenerNote* of(const QWidget* dialog)
    {
        return static_cast<OpenerNote*>(dialog->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }
    static constexpr const char* kName = "focusOpener";
    QPointer<QWidget> opener;
};

bool isDialogWindow(const QObject* receiver)
{
    const auto* dialog = qobject_cast<const QDialog*>(receiver);
    return dialog && dialog->isWindow() && !qobject_cast<const QProgressDialog*>(dialog);
}

void noteOpener(QWidget* dialog)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() == dialog)
        return;
    if (OpenerNote* note = OpenerNote::of(dialog))
        note->opener = focus;
    else
        new OpenerNote(dialog, focus);
}

// Qt makes the first push button after the focus a dialog's default when the dialog names none (even a
// button of a panel not yet shown), and then any button that takes the focus once, and Enter in any box
// presses it unseen. A dialog of ours has the default it names or none: without one its buttons are not
// taken as defaults, and Enter presses the focused button only. Qt's own dialogs name theirs.
void keepUnnamedDefault(QDialog* dialog)
{
    if (qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog) || qobject_cast<QInputDialog*>(dialog))
        return;
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    for (const QPushButton* b : buttons)
        if (b->isDefault())
            return;
    for (QPushButton* b : buttons)
        if (b->window() == dialog)
            b->setAutoDefault(false);
}

// A dialog that closes while it is the active window (or none is) gives the activation and the focus back
// to the control that opened it, never leaving them to the window system: a dialog that re-activated
// itself just before (a message closing over it) would otherwise leave no window active.
void handBackFocus(QWidget* dialog)
{
    OpenerNote* note = OpenerNote::of(dialog);
    QWidget* opener = note ? note->opener.data() : nullptr;
    if (!opener || !opener->window()->isVisible())
        return;
    QWidget* active = QApplication::activeWindow();
    if (active && active != dialog && active->isVisible())
        return;
    opener->window()->activateWindow();
    if (opener->isVisible() && opener->isEnabled())
        opener->setFocus(Qt::OtherFocusReason);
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
        if (auto* button = qobject_cast<QToolButton*>(receiver))
            return pressButton(button, static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::Show:
        if (!event->spontaneous() && isDialogWindow(receiver)) {
            noteOpener(static_cast<QWidget*>(receiver));
            keepUnnamedDefault(static_cast<QDialog*>(receiver));
        }
        return false;
    case QEvent::Hide:
        if (!event->spontaneous() && isDialogWindow(receiver))
            handBackFocus(static_cast<QWidget*>(receiver));
        return false;
    case QEvent::FocusIn:
        if (auto* view = qobject_cast<QAbstractItemView*>(receiver))
            takeFirstCurrent(view, static_cast<QFocusEvent*>(event));
        if (receiver->isWidgetType())
            noteWorkControl(static_cast<QWidget*>(receiver));
        return false;
    case QEvent::FocusOut:
        if (isButton(receiver) && !static_cast<QWidget*>(receiver)->isEnabled())
            disabledWhileFocused() = static_cast<QWidget*>(receiver);
        return false;
    case QEvent::EnabledChange:
        if (receiver == disabledWhileFocused().data()) {
            disabledWhileFocused() = nullptr;
            if (!static_cast<QWidget*>(receiver)->isEnabled())
                keepFocusOffButtons(static_cast<QWidget*>(receiver));
        }
        return false;
    default:
        return false;
    }
}

namespace {

class PanelKeys : public QObject {
public:
    static constexpr const char* kName = "panelKeys";
    PanelKeys(QWidget* panel, std::function<void()> close, std::vector<QWidget*> alongside)
        : QObject(panel), panel_(panel), alongside_(alongside.begin(), alongside.end())
    {
        setObjectName(kName);
        panel->installEventFilter(this);
        // Esc anywhere on the screen beside it closes the panel first, while it is shown.
        QWidget* screen = panel->parentWidget() ? panel->parentWidget() : panel;
        escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), screen, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        escape_->setEnabled(panel->isVisible());
        close_ = std::move(close);
        QObject::connect(escape_, &QShortcut::activated, panel, [this] { closeNow(); });
        // Two panels shown at once (one opened from the other): Esc closes the one holding the focus.
        QObject::connect(escape_, &QShortcut::activatedAmbiguously, panel, [this, screen] {
            const QWidget* focus = QApplication::focusWidget();
            for (QObject* o : screen->findChildren<QObject*>(kName)) {
                auto* other = static_cast<PanelKeys*>(o);
                if (other != this && other->panel_->isVisible() && other->within(focus)) {
                    other->closeNow();
                    return;
                }
            }
            closeNow();
        });
        QObject::connect(panel, &QObject::destroyed, escape_, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panel_ && !event->spontaneous()) {
            if (event->type() == QEvent::Show)
                shown();
            else if (event->type() == QEvent::Hide)
                hidden();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The panel or the control shown with it that holds w; nullptr when none does.
    QWidget* holder(const QWidget* w) const
    {
        if (w == panel_ || panel_->isAncestorOf(w))
            return panel_;
        for (const QPointer<QWidget>& a : alongside_)
            if (a && (w == a || a->isAncestorOf(w)))
                return a;
        return nullptr;
    }
    bool within(const QWidget* w) const { return holder(w) != nullptr; }

    // The controls Tab stops at in the panel and beside it (shown with it, perhaps a moment later), in
    // the window's present Tab order, the panel's own first.
    std::vector<QWidget*> stops() const
    {
        std::vector<QWidget*> found;
        QWidget* start = panel_->window();
        for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
            QWidget* in = holder(w);
            if (in && (w->focusPolicy() & Qt::TabFocus) && (w == in || w->isVisibleTo(in)) &&
                w->parentWidget()->focusProxy() != w)  // a spin box's own editor is reached as the box
                found.push_back(w);
        }
        std::stable_partition(found.begin(), found.end(), [this](QWidget* w) { return holder(w) == panel_; });
        return found;
    }

    void shown()
    {
        if (escape_)
            escape_->setEnabled(true);
        QWidget* focus = panel_->window()->focusWidget();
        opener_ = focus && !within(focus) ? focus : nullptr;
        const std::vector<QWidget*> own = stops();
        // Right after the control that opened it, one after the other, so Tab goes round the panel first.
        QWidget* previous = opener_;
        for (QWidget* w : own) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
        for (QWidget* w : own)
            if (holder(w) == panel_ && w->isEnabled()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
    }

    void hidden()
    {
        if (escape_)
            escape_->setEnabled(false);
        QWidget* focus = panel_->window()->focusWidget();
        if (!focus || within(focus))
            giveBack();
    }

    void closeNow()
    {
        close_();
        if (panel_->isHidden())
            giveBack();
    }

    void giveBack()
    {
        if (opener_ && opener_->isVisible() && opener_->isEnabled())
            opener_->setFocus(Qt::OtherFocusReason);
    }

    QWidget* panel_;
    std::vector<QPointer<QWidget>> alongside_;
    QPointer<QShortcut> escape_;  // the screen owns it and may go first
    std::function<void()> close_;
    QPointer<QWidget> opener_;
};

} // namespace

void TakeKeysWhileShown(QWidget* panel, std::function<void()> close, std::vector<QWidget*> alongside)
{
    if (!panel)
        return;
    new PanelKeys(panel, std::move(close), std::move(alongside));
}

bool TakesKeysWhileShown(const QWidget* panel)
{
    return panel && panel->findChild<QObject*>(PanelKeys::kName, Qt::FindDirectChildrenOnly);
}

void TakeKeysAsDropDown(QAbstractItemView* view, std::function<void()> close)
{
    SetClickKind(view, ClickKind::Acts);
    TakeKeysWhileShown(view, std::move(close));
}
