// What the capture screens share: the status bar's panels, the refusal box and the clock's error texts.
#pragma once

#include <QString>

class AppError;
class QStatusBar;
class QWidget;

namespace CaptureUi {

// A status bar of n panels, QLabels named Panel1..Panel<n>.
QStatusBar* MakeStatusBar(QWidget* form, int panels);
// Panel i (from 1) of the form's status bar.
void SetPanel(QStatusBar* bar, int i, const QString& text);
QString Panel(QStatusBar* bar, int i);
// The user's department and post in panels 2 and 4, followed by one blank.
void ShowUserPanels(QStatusBar* bar);
// A refusal of the logic in an information box with the executable's name as title; a database
// failure as its description.
void ShowFailure(const AppError& error);

} // namespace CaptureUi
