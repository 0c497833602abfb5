// What the keyboard does on every window, whichever way its controls were made: the application object
// hands each event here first.
#pragma once

#include <functional>

class QAbstractItemView;
class QEvent;
class QObject;

// Enter or Return on a focused push button presses it, on screens as in dialogs (Qt leaves that to
// dialogs' default buttons); a tree or list reached with the keyboard and no item current makes its first
// item current, so the user sees where the arrow keys start. True when the event was used up.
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
