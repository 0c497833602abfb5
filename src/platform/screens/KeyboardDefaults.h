// What the keyboard does on every window, whichever way its controls were made: the application object
// hands each event here first.
#pragma once

#include <functional>
#include <vector>

class QAbstractItemView;
class QEvent;
class QObject;
class QWidget;

// Enter or Return on a focused push or tool button presses it, on screens as in dialogs (Qt leaves that to
// dialogs' default buttons); a tree or list reached with the keyboard and no item current takes its first
// where its click acts or edits (a picker, a list of ticks), and keeps none where a click only chooses (the
// first arrow takes the first item), since only the screen knows the record it shows; a focused button
// that disables itself leaves the focus on the control the clerk last worked in, never on the next button; a
// dialog window that closes gives the activation and the focus back to the control that had it when the
// dialog was shown. True when the event was used up.
bool ApplyKeyboardDefaults(QObject* receiver, QEvent* event);

// What a click on a grid, tree or list does, so that keys do the same without doing more. A click that
// only chooses (shows the record of the row or node) follows the current item as the arrow keys move it;
// one that acts (ticks, moves, deletes, opens a dialog) waits for Space; one that lays an editor over the
// cell waits for F2, Space or typing. Enter does what a double-click does (its click, then the
// double-click) on all of them.
enum class ClickKind { Chooses, Acts, Edits };
void SetClickKind(QAbstractItemView* view, ClickKind kind);
ClickKind ClickKindOf(const QAbstractItemView* view);

// Delivers a key press to a tree or list widget through `deliver` (the normal delivery) and raises the
// click and double-click signals the key stands for (see ClickKind); other events are only delivered.
bool DeliverWithClicks(QObject* receiver, QEvent* event, const std::function<bool()>& deliver);

// A panel laid over a screen's controls takes the keys while it is shown: it takes the focus, its own
// controls come first in the Tab order (then whatever stays enabled beside it), Esc runs `close` (what its
// close button does), and once it is hidden the focus goes back to the control that had it when it opened.
// Controls shown with it but laid apart (a list's button bar) come next in its Tab round.
void TakeKeysWhileShown(QWidget* panel, std::function<void()> close, std::vector<QWidget*> alongside = {});

// Whether the widget takes the keys while shown (made so by one of the two calls here).
bool TakesKeysWhileShown(const QWidget* panel);

// A list dropped down under a ▼ button, or a picker tree laid over a screen: it takes the keys while
// shown as a panel does (the focus in it, Esc closes it without choosing, the focus back to the ▼ when
// nothing else took it); arrows only move, Enter or Space does what a click on the item does.
void TakeKeysAsDropDown(QAbstractItemView* view, std::function<void()> close);
