#include "shell/screens/DefaultInstance.h"

#include "shell/screens/FormHelpers.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

std::vector<DefaultInstanceSlotAccess>& slotList()
{
    static std::vector<DefaultInstanceSlotAccess> all;
    return all;
}

QPointer<QMdiArea>& areaSlot()
{
    static QPointer<QMdiArea> area;
    return area;
}

// The child window last activated: the area also reports its own activation (the main window
// coming back from another program) and the loss of every active child, which are no change of
// screen.
QPointer<QMdiSubWindow>& lastActivated()
{
    static QPointer<QMdiSubWindow> sub;
    return sub;
}

QMdiSubWindow* subWindowOf(QWidget* form)
{
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

// A window larger than the area is made as small as its form allows (forms scroll where they are
// long) and moved so that its title bar stays in reach.
void fitInArea(QMdiSubWindow* sub, const QMdiArea* area)
{
    const QSize room = area->viewport()->size();
    if (room.isEmpty() || sub->isMaximized())
        return;
    const QSize size = sub->size().boundedTo(room.expandedTo(sub->minimumSizeHint()));
    if (size != sub->size())
        sub->resize(size);
    const int x = std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width()));
    const int y = std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height()));
    if (x != sub->x() || y != sub->y())
        sub->move(x, y);
}

void runActivation(QWidget* form)
{
    if (auto* screen = dynamic_cast<ActivatedScreen*>(form))
        screen->Form_Activate();
}

void childWindowActivated(QMdiSubWindow* sub)
{
    if (!sub || sub == lastActivated())
        return;
    lastActivated() = sub;
    QWidget* form = sub->widget();
    if (!form)
        return;
    const auto maximise = [sub, form] {
        if (form->property("maximiseOnActivation").toBool() && !sub->isMaximized())
            sub->showMaximized();
    };
    maximise();
    runActivation(form);
    // Most screens ask for it in their activation, the first one included.
    maximise();
}

// The child window and control each child window was opened from. A child window that closes in front
// hands the activation and the focus back to them; the area would activate a window of its own choosing
// (the next one in creation order), and the focus would fall to whatever follows in the chain.
class OpenerReturn : public QObject {
public:
    explicit OpenerReturn(QMdiArea* area) : QObject(area), area_(area) { area->viewport()->installEventFilter(this); }

    struct Opener {
        QPointer<QMdiSubWindow> window;
        QPointer<QWidget> control;
    };

    // The child window in front and its control with the focus, read before another is shown (showing
    // one activates it).
    Opener inFront() const
    {
        QMdiSubWindow* from = area_->activeSubWindow();
        if (!from)
            return {};
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !from->isAncestorOf(focus))
            focus = from->widget() ? from->widget()->focusWidget() : nullptr;
        return {from, focus};
    }

    void noteOpener(QMdiSubWindow* opened, const Opener& opener)
    {
        if (!opener.window || opener.window == opened)
            return;
        // A frame deleted without closing (the area going away) leaves no note behind.
        if (!openers_.contains(opened))
            connect(opened, &QObject::destroyed, this, [this](QObject* gone) { openers_.remove(gone); });
        openers_.insert(opened, opener);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A closing child window tells the area so before the area picks the window to activate next:
        // the opener is activated first, so the area has nothing left to pick.
        if (event->type() == QEvent::ChildRemoved && watched == area_->viewport())
            handBack(static_cast<QChildEvent*>(event)->child());
        return QObject::eventFilter(watched, event);
    }

private:
    void handBack(QObject* child)
    {
        const auto found = openers_.constFind(child);
        if (found == openers_.constEnd())
            return;
        const Opener opener = *found;
        openers_.erase(found);
        auto* closing = qobject_cast<QMdiSubWindow*>(child);
        // A window closed behind the one in front changes nothing.
        QMdiSubWindow* active = area_->activeSubWindow();
        if (!closing || (active && active != closing))
            return;
        if (!opener.window || opener.window == closing || opener.window->isHidden() || opener.window->mdiArea() != area_)
            return;
        area_->setActiveSubWindow(opener.window);
        if (opener.control && opener.window->isAncestorOf(opener.control) && opener.control->isVisible() &&
            opener.control->isEnabled())
            opener.control->setFocus(Qt::OtherFocusReason);
    }

    QMdiArea* area_;
    QHash<QObject*, Opener> openers_;
};

QPointer<OpenerReturn>& openerReturn()
{
    static QPointer<OpenerReturn> returns;
    return returns;
}

// Activation of a screen shown as a window of its own; and, as for dialogs, the window and control it
// was opened from get the activation and the focus back when it closes while in front (or with no window
// active, where no window manager steps in).
class OwnWindowActivation : public QObject {
public:
    static constexpr const char* kName = "ownWindowActivation";
    explicit OwnWindowActivation(QWidget* form) : QObject(form), form_(form)
    {
        setObjectName(kName);
        form->installEventFilter(this);
    }
    static OwnWindowActivation* of(const QWidget* form)
    {
        return form->findChild<OwnWindowActivation*>(kName, Qt::FindDirectChildrenOnly);
    }

    void noteOpener()
    {
        QWidget* active = QApplication::activeWindow();
        if (!active || active == form_)
            return;
        QWidget* focus = QApplication::focusWidget();
        window_ = active;
        control_ = focus && focus->window() == active ? focus : active->focusWidget();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && !subWindowOf(form_)) {
            if (event->type() == QEvent::WindowActivate)
                runActivation(form_);
            else if (event->type() == QEvent::Hide && !event->spontaneous())
                handBack();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void handBack()
    {
        QWidget* active = QApplication::activeWindow();
        if (!window_ || !window_->isVisible() || (active && active != form_ && active->isVisible()))
            return;
        window_->activateWindow();
        if (control_ && control_->window() == window_ && control_->isVisible() && control_->isEnabled())
            control_->setFocus(Qt::OtherFocusReason);
    }

    QWidget* form_;
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
};

} // namespace

const std::vector<DefaultInstanceSlotAccess>& DefaultInstanceSlots()
{
    return slotList();
}

void ListDefaultInstanceSlot(DefaultInstanceSlotAccess access)
{
    slotList().push_back(access);
}

QMdiArea* MainWindowArea()
{
    return areaSlot().data();
}

void SetMainWindowArea(QMdiArea* area)
{
    if (areaSlot() == area)
        return;
    if (areaSlot())
        QObject::disconnect(areaSlot(), &QMdiArea::subWindowActivated, nullptr, nullptr);
    delete openerReturn().data();
    areaSlot() = area;
    lastActivated() = nullptr;
    if (area) {
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow* sub) { childWindowActivated(sub); });
        openerReturn() = new OpenerReturn(area);
    }
}

void MaximiseOnActivation(QWidget* form)
{
    form->setProperty("maximiseOnActivation", true);
}

QMdiSubWindow* ShowAsChildWindow(QWidget* form)
{
    QMdiArea* area = MainWindowArea();
    if (!area) {
        ShowAsOwnWindow(form);
        return nullptr;
    }
    const OpenerReturn::Opener opener = openerReturn() ? openerReturn()->inFront() : OpenerReturn::Opener{};
    QMdiSubWindow* sub = subWindowOf(form);
    const bool added = !sub;
    QSize own;
    if (!sub) {
        // The frame would take the form's size hint, which is far too small for a form laid out by
        // hand: the form opens at the size it gave itself, never below what its layout needs.
        own = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
        form->setAttribute(Qt::WA_DeleteOnClose);
        sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A form that closes itself takes its frame with it. Queued: when the frame itself is being
        // deleted (and deletes the form), the call is dropped with it.
        QObject::connect(form, &QObject::destroyed, sub, [sub] {
            QMetaObject::invokeMethod(sub, [sub] { sub->close(); }, Qt::QueuedConnection);
        });
    }
    form->show();
    sub->show();
    if (added) {
        const QSize wanted = own.expandedTo(form->minimumSizeHint());
        if (!sub->isMaximized() && wanted.isValid())
            sub->resize(sub->size() + (wanted - form->size()).expandedTo({0, 0}));
        // A form that asked to be centred before it had a child window gets centred now.
        if (form->property("centreInMainWindow").toBool())
            CenterInMainWindow(form);
        fitInArea(sub, area);
    }
    if (openerReturn())
        openerReturn()->noteOpener(sub, opener);
    sub->raise();
    area->setActiveSubWindow(sub);
    return sub;
}

void ShowAsOwnWindow(QWidget* form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    OwnWindowActivation* own = OwnWindowActivation::of(form);
    if (!own)
        own = new OwnWindowActivation(form);
    own->noteOpener();
    form->show();
    form->raise();
    form->activateWindow();
}

void CloseScreen(QWidget* form)
{
    if (QMdiSubWindow* sub = subWindowOf(form))
        sub->close();
    else
        form->close();
}
