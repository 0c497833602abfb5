// What the path screens share: their tree and grid, the status bar, failure reports.
#pragma once

#include "shell/screens/ScreenMessages.h"

#include <QString>

#include <functional>

class FlexGrid;
class QStatusBar;
class QTreeWidget;
class QWidget;

namespace PathUi {

QTreeWidget* Tree(QWidget* parent, const QString& name);
// A grid with its header row only; the last column (the ID) is hidden; rows are selected whole.
FlexGrid* Grid(QWidget* parent, const QString& name, const QString& format);
// Runs a handler: a refusal shows its sentence (information icon, its own title or `title`); a database
// failure shows "错误号：…" under errorTitle. Returns false when it failed.
bool Guarded(const std::function<void()>& handler, const QString& title, const QString& errorTitle);
// Validation and refusal messages: the sentence, OK, information icon.
using ScreenUi::Inform;

} // namespace PathUi
