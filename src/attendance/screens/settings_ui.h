// What the attendance settings screens share: grids, messages and the guard around handlers.
#pragma once

#include "shell/screens/ScreenMessages.h"

#include <QDate>
#include <QString>
#include <QStringList>

class FlexGrid;
class QWidget;

namespace SettingsUi {

// A grid with one fixed row and one fixed column; the headers centred, the last column hidden when
// hideLast.
FlexGrid* Grid(QWidget* parent, const char* name, const QStringList& headers, bool hideLast);
// The header stops at the last column: the room beyond it is left blank like the cells' own, not drawn
// as one more, empty header box.
void EndHeaderAtLastColumn(FlexGrid* grid);
// Cuts the grid back to its header row.
void ClearGrid(FlexGrid* grid);
// Appends a data row of texts (column 0 takes its number) and returns its index.
int AppendRow(FlexGrid* grid, const QStringList& cells);
// Removes a data row and numbers the rows from it on again.
void RemoveRow(FlexGrid* grid, int row);

// The text before the first blank.
QString CodePart(const QString& text);

using ScreenUi::Guarded;
using ScreenUi::InformExe;
using ScreenUi::Plain;
using ScreenUi::Today;

} // namespace SettingsUi
