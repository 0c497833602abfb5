// Each screen has one default instance, created on first use; the main window shows screens as child
// windows of its MDI area.
#pragma once

#include <QPointer>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

// The main window's MDI area (set by the main window; nullptr when there is none, as in most tests).
QMdiArea* MainWindowArea();
void SetMainWindowArea(QMdiArea* area);

// The single instance of a screen, created when first asked for. A screen that was closed and deleted
// (child windows are deleted on close) is created anew, so its load runs again.
template <class T>
QPointer<T>& DefaultInstanceSlot()
{
    static QPointer<T> instance;
    return instance;
}

template <class T>
T* DefaultInstance()
{
    QPointer<T>& slot = DefaultInstanceSlot<T>();
    if (!slot)
        slot = new T();
    return slot.data();
}

// Whether the default instance exists (is loaded).
template <class T>
bool IsLoaded()
{
    return !DefaultInstanceSlot<T>().isNull();
}

// Shows a form as a child window of the main window (not modal), shows it again when hidden, and
// brings it to the front. The form and its child window are deleted when closed. Without a main
// window the form is shown as a window of its own. Returns the child window (nullptr without one).
QMdiSubWindow* ShowAsChildWindow(QWidget* form);
// Shows a form as a window of its own (not modal), deleted when closed, and brings it to the front.
void ShowAsOwnWindow(QWidget* form);

// Closes a screen: its child window when it has one, else the form itself.
void CloseScreen(QWidget* form);

// The common menu command: the default instance as a child window, brought to the front.
template <class T>
void OpenChildScreen()
{
    ShowAsChildWindow(DefaultInstance<T>());
}

template <class T>
void OpenOwnWindowScreen()
{
    ShowAsOwnWindow(DefaultInstance<T>());
}
