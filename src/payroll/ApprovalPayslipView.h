// A stored payslip as its approvers read it: lines grouped by pay structure, each group under its own
// header row with its items' names, amounts by the item's precision, the card and transfer data and a
// totals row per group.
#pragma once

#include "payroll/PayslipRow.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class Database;

struct ApprovalPayslip {
    QString remark;
    std::vector<PayslipRow> lines;  // in the order of 明细ID, items in 序 order
};
ApprovalPayslip LoadApprovalPayslip(Database& db, const QString& slipNo);

// The grid of the payslip: the lead columns, the item columns (by item code), the trailing columns of
// PayslipLineColumn (入卡金额 what the card gets) and the hidden 对应ID.
struct ApprovalPayslipGrid {
    enum class RowKind { Header, Data, Total };
    int cols = kPayslipLeadColumns;
    int itemCols = 0;                 // the widest group's item count
    std::vector<QStringList> cells;   // every row has `cols` texts
    std::vector<RowKind> kinds;
    std::vector<qint64> rowData;      // a data row's line index; -1 otherwise
    int Col(PayslipLineColumn c) const { return PayslipLineCol(itemCols, c); }
    // The 实发 cells of lines whose items sum below 0 (row, column), and per line its employee and
    // NegativeNetText, for the approver to see.
    std::vector<std::pair<int, int>> negativeNetCells;
    QStringList negativeNetTexts;
};
inline const QString kTotalRowText = QStringLiteral("合计");
// With `hideAuxiliary` only items with 显示项 = 1 get columns. An item's amount goes under its code's
// column of the line's group.
ApprovalPayslipGrid LayOutApprovalPayslip(const ApprovalPayslip& slip, bool hideAuxiliary);
