// What the capture screens share: the status bar's panels, the refusal box and the clock's error texts.
#pragma once

#include "shell/screens/StatusBars.h"

#include <QString>

class AppError;
class QStatusBar;

namespace CaptureUi {

// "部门" and "岗位" in panels 1 and 3, the user's department and post in panels 2 and 4, each followed
// by one blank.
void ShowUserPanels(QStatusBar* bar);
// A refusal of the logic in an information box with the executable's name as title; a database
// failure as its description.
void ShowFailure(const AppError& error);

} // namespace CaptureUi
