// Each screen has one default instance, created on first use; the main window shows screens as child
// windows of its MDI area.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QMdiArea;
class QMdiSubWindow;

// The main window's MDI area (set by the main window; nullptr when there is none, as in most tests).
// Setting it also routes the area's child-window activations to the screens (see ActivatedScreen).
QMdiArea* MainWindowArea();
void SetMainWindowArea(QMdiArea* area);

// A screen with work to do each time it becomes the active window, its first showing included.
// The shell calls Form_Activate when the screen's child window is activated in the main window's
// area (switching from another child window, or closing the one in front), or, for a screen shown
// as a window of its own, when that window is activated. Screens never hook activation themselves.
class ActivatedScreen {
public:
    virtual ~ActivatedScreen() = default;
    virtual void Form_Activate() = 0;
};

// The screen's child window is maximised at every activation.
void MaximiseOnActivation(QWidget* form);

// A default instance's slot seen as a widget, so that all of them can be gone through at once (the tests
// put each back as it was before every test).
struct DefaultInstanceSlotAccess {
    QWidget* (*get)();
    void (*set)(QWidget*);  // a widget of the slot's own screen class, or nullptr
};
// Every slot used so far in this process.
const std::vector<DefaultInstanceSlotAccess>& DefaultInstanceSlots();
void ListDefaultInstanceSlot(DefaultInstanceSlotAccess access);

// The single instance of a screen, created when first asked for. A screen that was closed and deleted
// (child windows are deleted on close) is created anew, so its load runs again.
template <class T>
QPointer<T>& DefaultInstanceSlot()
{
    static QPointer<T> instance;
    static const bool listed = (ListDefaultInstanceSlot({[]() -> QWidget* { return instance.data(); },
                                                         [](QWidget* w) { instance = static_cast<T*>(w); }}),
                                true);
    (void)listed;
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
// brings it to the front. The form and its child window are deleted when closed; closing it while it
// is in front activates the child window it was opened from (the one in front then), with the focus on
// the control that had it, where that window is still open. Without a main
// window the form is shown as a window of its own. Returns the child window (nullptr without one).
QMdiSubWindow* ShowAsChildWindow(QWidget* form);
// Shows a form as a window of its own (not modal), deleted when closed, and brings it to the front.
// Closing it while it is active (or no window is) gives the activation and the focus back to the window
// and control that had them when it was shown.
void ShowAsOwnWindow(QWidget* form);

// Closes a screen: its child window when it has one, else the form itself. Every exit button of a
// screen uses it, so that no empty frame stays behind.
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
