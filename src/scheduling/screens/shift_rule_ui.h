// What the two rule screens share on screen: the department choice, the legend grid, the code tool tips.
#pragma once

#include <QDate>
#include <QString>

class Database;
class FlexGrid;
class QTreeWidget;
struct SchedulingScope;
struct ShiftLegend;

namespace RuleUi {

// Fills the department chooser for the scope: the whole tree (siblings by code) for the '排班设置' right,
// the unit's departments as a flat list for a clerk; empty otherwise.
void FillDepartmentChoice(QTreeWidget* tree, Database& db, const SchedulingScope& scope);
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

} // namespace RuleUi
