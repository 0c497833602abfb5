#include "shell/screens/DefaultInstance.h"

#include "shell/screens/FormHelpers.h"

#include <QEvent>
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

// Activation of a screen shown as a window of its own.
class OwnWindowActivation : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            if (auto* form = qobject_cast<QWidget*>(watched); form && !subWindowOf(form))
                runActivation(form);
        return QObject::eventFilter(watched, event);
    }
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
    areaSlot() = area;
    lastActivated() = nullptr;
    if (area)
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow* sub) { childWindowActivated(sub); });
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
    sub->raise();
    area->setActiveSubWindow(sub);
    return sub;
}

void ShowAsOwnWindow(QWidget* form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (!form->property("ownWindowActivation").toBool()) {
        form->setProperty("ownWindowActivation", true);
        form->installEventFilter(new OwnWindowActivation(form));
    }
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
