// What the keyboard does on every window, whichever way its controls were made: the application object
// hands each event here first.
#pragma once

class QEvent;
class QObject;

// Enter or Return on a focused push button presses it, on screens as in dialogs (Qt leaves that to
// dialogs' default buttons); a tree or list reached with the keyboard and no item current makes its first
// item current, so the user sees where the arrow keys start. True when the event was used up.
bool ApplyKeyboardDefaults(QObject* receiver, QEvent* event);
