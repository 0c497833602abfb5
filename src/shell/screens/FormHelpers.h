// Shared form helpers: status notes, centring in the main window, focus colours, the flat form style, the Tag of
// VB forms and controls, key-press filters and the hourglass pointer.
#pragma once

#include <QString>

#include <functional>

class AppError;
class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

// A short note after a save that no message box confirms: shown for a few seconds in the form's own
// status bar StatusBar1, else in the main window's; nowhere when there is neither.
void ShowStatusNote(QWidget* form, const QString& note);
// How long a status note stays, in milliseconds.
inline constexpr int kStatusNoteMs = 5000;

// The Tag of a form or control (a dynamic property "Tag").
QString Tag(const QObject* object);
void SetTag(QObject* object, const QString& tag);

// Places the form in the middle of the main window's inner area; a larger form gets a negative left
// or top. A form not yet shown is centred when it is shown as a child window.
void CenterInMainWindow(QWidget* form);

// A panel shown over its form (or over the part of the form it belongs to): sized at its layout's
// size hint when it was given no size of its own, never below its layout's minimum nor beyond the
// form. Callers place it after sizing it.
void SizePanelForForm(QWidget* panel);
// Keeps a placed panel inside its form, then shows it in front.
void ShowPanelOver(QWidget* panel);

// Focus colour of edit boxes: &HFFFFF2 (a text box also gets its whole text selected), and back to
// the system's window-background colour.
void HighlightFocus(QWidget* control);
void ClearFocusHighlight(QWidget* control);
// Calls HighlightFocus when the control gains the focus and ClearFocusHighlight when it loses it.
void HighlightOnFocus(QWidget* control);
// The box's whole text is selected whenever it gains the focus, by the mouse too, so that what is
// typed replaces the value shown.
void SelectAllOnFocus(QLineEdit* box);

// The flat style: form background &HF9FEFF; every picture box (QLabel or plain QWidget child) whose
// Tag is not empty becomes a caption band showing that text.
void ApplyFormStyle(QWidget* form);

// The typed character's code of a key event as a key-press handler sees it (8 for Backspace, 13 for
// Enter); 0 for keys that type no character (arrows, function keys).
int KeyAsciiOf(const QKeyEvent* event);
// A key-press handler: called with the character code of every typed key before the control sees
// it; returning 0 drops the key, anything else lets it through.
void OnKeyPress(QWidget* control, std::function<int(int key)> handler);

// A failure as a message with its number shows it: the description, then the database's error code when
// it has one ("描述（错误号：23505）"); a failure without a number shows its description alone.
QString ErrorText(const AppError& error);
// "错误号：" + number + line break + "错误描述：" + description, information icon; the movement log's failure
// shows its own "number|description" text once, under its title.
void ShowNumberedError(const AppError& error, const QString& title);

// The hourglass pointer for the lifetime of the object.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};
