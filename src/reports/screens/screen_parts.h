// Controls and aids the report screens share.
#pragma once

#include "reports/ColumnSchemes.h"
#include "reports/ReportTexts.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class DepartmentTree;
class FlexGrid;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QWidget;
class frmToExcel;

namespace ReportUi {

// A caption that acts on a click (the screens' clickable labels): a flat button with the pointing hand.
QPushButton* MakeLinkLabel(QWidget* parent, const char* name, const QString& text);
// Hands the grid to a new export dialog (title and sheet proposed, the subtitle set) and shows it, modal
// when asked.
frmToExcel* ShowExport(QWidget* form, FlexGrid& grid, const QString& sheet, const QString& title,
                       const QString& subtitle = {}, bool modal = false);
// A failure of a handler: its description, information icon, the executable's name as title.
void ShowFailure(const std::exception& e);
// A floating panel takes the keys while shown (the focus, Tab round its controls first, the focus back to
// its opener when it goes); Esc on it or beside it does what its cancel does.
void CancelOnEscape(QWidget* panel, std::function<void()> cancel);
// A click on the grid hooks the mouse wheel to it; losing the focus unhooks it.
void WheelOnClick(FlexGrid* grid);
// The texts of the selected rows, in list order.
QStringList SelectedTexts(const QListWidget* list);
// The department tree with a tick box and the folder picture on every node.
void FillTickTree(QTreeWidget* control, const DepartmentTree& tree);
// "选择全部": a click ticks every node of the tree and the caption becomes "全部不选", which unticks them all.
QPushButton* MakeTickAllButton(QWidget* parent, const char* name, QTreeWidget* tree);
// The conditions panel "Picture2", framed and opaque, laid over the form when shown.
QFrame* MakeConditionPanel(QWidget* form);
// A list item of a saved column scheme, carrying the scheme as listed; the scheme an item shows.
void SetSchemeItem(QListWidget* list, const SchemeEntry& scheme);
SchemeEntry ListedScheme(const QListWidgetItem* item);
// The listed scheme of the name, if any.
std::optional<SchemeEntry> ListedSchemeNamed(const QListWidget* list, const QString& name);
// Deletes the saved column scheme chosen in the list after the question; true when it was deleted.
bool DeleteChosenScheme(QListWidget* list);

} // namespace ReportUi
