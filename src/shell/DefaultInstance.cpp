/*
 * Shows forms inside the registered MDI area, or as top-level windows while there is none, and
 * closes them again. The form's parent is the link: addSubWindow wraps the form in a
 * QMdiSubWindow, and later calls find that wrapper as the parent. No other record of a form is
 * kept.
 */
#include "DefaultInstance.h"

#include "FormHelpers.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// QPointer becomes null when the area is destroyed, so later forms open as windows of their own.
QPointer<QMdiArea>& areaSlot()
{
    static QPointer<QMdiArea> area;
    return area;
}

QMdiSubWindow* subWindowOf(QWidget* form)
{
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

} // namespace

QMdiArea* MainWindowArea()
{
    return areaSlot().data();
}

void SetMainWindowArea(QMdiArea* area)
{
    areaSlot() = area;
}

QMdiSubWindow* ShowAsChildWindow(QWidget* form)
{
    QMdiArea* area = MainWindowArea();
    if (!area) {
        ShowAsOwnWindow(form);
        return nullptr;
    }
    QMdiSubWindow* sub = subWindowOf(form);
    if (!sub) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        sub = area->addSubWindow(form);
        // Closing the child window deletes it together with the form inside, which empties the
        // form's default-instance slot.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A form that asked to be centred before it had a child window gets centred now.
        if (form->property("centreInMainWindow").toBool()) {
            sub->adjustSize();
            CenterInMainWindow(form);
        }
    }
    form->show();
    sub->show();
    sub->raise();
    area->setActiveSubWindow(sub);
    return sub;
}

void ShowAsOwnWindow(QWidget* form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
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
