// Text boxes refuse control characters the user pastes or drops in (NUL and the other C0 codes; a
// multi-line box keeps tab and line breaks): they are taken out at once and the user is told which
// field held them. The application object watches every line edit and text edit when it is polished.
#pragma once

#include <QString>

class QWidget;

// Starts watching the widget when it is a text box (or a date or time box, whose click picks the part
// under the pointer); other widgets are left alone.
void WatchTextBox(QWidget* widget);

// The name of the field a box is for, as the user sees it: the label beside it (its buddy, or the
// label before it in its layout), else its placeholder text, else its objectName.
QString FieldNameOf(const QWidget* box);

// Whether a character is refused in a text box.
bool IsRefusedInTextBox(QChar c, bool multiLine);
