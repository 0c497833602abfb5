// Smaller aids of the payslip screen: its approval trail grid, the structure code of a structure name,
// the whole organisation as a tree of department nodes, and the cell formulas of the sheet.
#pragma once

#include "payroll/PayStructures.h"
#include "payroll/PayrollApproval.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class Database;
class FlexGrid;
class PayslipSheetLayout;
class QTreeWidget;

// The trail grid's columns: "序", "审批人", "日期", "审批意见", "审批结果" and an untitled sixth.
void FormatPayslipTrailGrid(FlexGrid& grid);
// One row per step: its own number, the approver text; date, opinion and "同意"/"不同意" once decided,
// the row made high enough for the opinion in column 3's width. Replaces what the grid held.
void FillPayslipTrailGrid(FlexGrid& grid, const std::vector<TrailRow>& trail);
// How many text lines an opinion takes in a column of that width (twips): one per line of the text, and
// for a line wider than the column (with 90 twips of margin) that width over the column's, rounded up.
int OpinionLineCount(const QString& opinion, int columnTwips, const QFontMetrics& metrics);

// The 结构编号 of the first structure named `name`; empty when none is.
QString 获取工资结构编号(const std::vector<PayStructure>& structures, const QString& name);

// Adds the open departments under their current superiors, siblings by 显示协调位置, as nodes keyed
// "$" + code with the text "code name". Keys the tree holds already are not added again, nor anything
// below them; a department whose superior is ended, missing or on a loop of superiors gets no node.
void LoadDepartmentTree(QTreeWidget* tree, Database& db);

// Cell formulas of the sheet: "[code]" stands for the cell of that item on the line. Definitions belong to
// a column c when they hold "C" + c + "E"; their expression lies between the first and the second "E",
// their precision after the first "E" of the matching precision text. An item the header row does not
// list, a definition that comes back to itself, an unclosed "[" or a format that is none throw AppError.
struct SheetCellFormulas {
    std::map<int, QString> rowItemLists;  // per header row: ",code1,code2,...", element k the item of column k + 4
    QStringList definitions;
    QStringList precisionTexts;

    // The formula's value for the line in grid row `row`; 0 when the finished expression is not valid.
    double 输入计算(const FlexGrid& grid, const PayslipSheetLayout& layout, const QString& text, int row) const;
    // A definition's value, formatted by its precision; "0" when the expression is not valid.
    QString 输入解析(const FlexGrid& grid, const QString& definition, int row, int headerRow,
                     const QString& precisionText) const;
    // "expression{...}format": the expression's value in that format, cells holding formulas evaluated in
    // turn; "0" when the expression is not valid.
    QString 解析(const FlexGrid& grid, const QString& cellText, int row, int headerRow) const;
};
