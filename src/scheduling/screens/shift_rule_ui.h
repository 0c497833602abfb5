// What the two rule screens share on screen: the department choice, the legend grid, the code tool tips, saving.
#pragma once

#include <QDate>
#include <QString>

#include <initializer_list>

class Database;
class FlexGrid;
class QLineEdit;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct ScheduleSave;
struct SchedulingScope;
struct ShiftLegend;

namespace RuleUi {

// Fills the department chooser for the scope: the whole tree (siblings by code) for the '排班设置' right,
// the unit's departments as a flat list for a clerk; empty otherwise.
void FillDepartmentChoice(QTreeWidget* tree, Database& db, const SchedulingScope& scope);
// The user's scope, filled into the chooser. One who may schedule nothing is told so; the controls named are
// locked and the department box keeps his own department, the chooser's button hidden.
SchedulingScope LoadDepartmentChoice(Database& db, QTreeWidget* tree, QLineEdit* dept, QWidget* chooserButton,
                                     std::initializer_list<QWidget*> locked);
// The department clicked in the chooser goes into the box (its code as the box's tag); the chooser hides.
void TakeDepartment(const QTreeWidgetItem* node, QLineEdit* dept, QTreeWidget* tree);
// The user's department and post into panels 2 and 4, beside their captions.
void ShowUserInStatusBar(QStatusBar* bar);
// The rest row "01" and one row per legend row; the slot's ID is the row's data. With colourColumn the
// grid has the column "颜色" painted in the shift's colour (the carry-forward screen's layout).
void FillLegendGrid(FlexGrid* grid, const ShiftLegend& legend, bool colourColumn);
// Tool tips over the code cells (rows from firstRow, columns from firstCol): what the legend says of the
// code; nothing elsewhere.
void InstallCodeTips(FlexGrid* grid, int firstRow, int firstCol, const ShiftLegend* legend);
// "周日" .. "周六".
QString WeekdayName(const QDate& day);
// A refusal on these screens: information icon, title "提醒！".
void Remind(const QString& text);
// Saves the schedule after the approved-days check and a yes to the question; false when nothing was saved
// (a refusal is shown here).
bool SaveScheduleAfterAsking(const SchedulingScope& scope, const ShiftLegend& legend, const ScheduleSave& plan,
                             const QString& question);

} // namespace RuleUi
