// Controls the report screens build alike.
#pragma once

#include "reports/ReportTexts.h"

#include <QDate>
#include <QString>

#include <exception>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QWidget;
class frmToExcel;

namespace ReportUi {

FlexGrid* MakeGrid(QWidget* parent, const char* name, const QString& format);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text);
// A caption that acts on a click (the screens' clickable labels): a flat button.
QPushButton* MakeLinkLabel(QWidget* parent, const char* name, const QString& text);
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text);
QTreeWidget* MakeTree(QWidget* parent, const char* name);
QDateEdit* MakeDateEdit(QWidget* parent, const char* name);
// Seven panels: 部门, the user's department, 岗位, the user's post, an empty one, date and time.
QStatusBar* MakeStatusBar(QWidget* form);
// Hands the grid to a new export dialog (title and sheet proposed, the subtitle set) and shows it, modal
// when asked.
frmToExcel* ShowExport(QWidget* form, FlexGrid& grid, const QString& sheet, const QString& title,
                       const QString& subtitle = {}, bool modal = false);
// A failure of a handler: its description, information icon, the executable's name as title.
void ShowFailure(const std::exception& e);
// A click on the grid hooks the mouse wheel to it; losing the focus unhooks it.
void WheelOnClick(FlexGrid* grid);
// Deletes the saved column scheme chosen in the list after the question; true when it was deleted.
bool DeleteChosenScheme(QListWidget* list);

} // namespace ReportUi
