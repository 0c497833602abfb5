// A stored payslip as its approvers read it: lines grouped by pay structure, each group under its own
// header row with its items' names, amounts by the item's precision, the card and transfer data and a
// totals row per group.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class Database;

struct ApprovalPayslipItem {
    QString code;
    QString name;
    bool shown = false;  // 显示项: auxiliary items are those with 0
    double amount = 0;
    QString precision;
};

struct ApprovalPayslipLine {
    qint64 lineId = 0;
    qint64 membershipId = 0;
    QString deptText;  // the department's name, or its code when it is gone
    QString postText;
    QString staffNo;
    QString name;
    QString structure;
    double gross = 0;
    double net = 0;
    double itemsNet = 0;  // the items' sum below 0 that net pay shows as 0, else 0
    double cardActual = 0;
    double transfer = 0;
    QString cardNo;
    QString agency;
    QString account;
    std::vector<ApprovalPayslipItem> items;  // by item code
};

struct ApprovalPayslip {
    QString remark;
    std::vector<ApprovalPayslipLine> lines;  // in the order of 明细ID
};
ApprovalPayslip LoadApprovalPayslip(Database& db, const QString& slipNo);

// The grid of the payslip: columns 0-4 "序", "部门", "岗位", "员工编号", "姓名", then the item columns,
// then "应发", "实发", "入卡金额", "卡号", "劳务代理公司", "银行账号", "划账金额" and the hidden 对应ID.
struct ApprovalPayslipGrid {
    enum class RowKind { Header, Data, Total };
    int cols = 5;
    int itemCols = 0;                 // the widest group's item count
    std::vector<QStringList> cells;   // every row has `cols` texts
    std::vector<RowKind> kinds;
    std::vector<qint64> rowData;      // a data row's line index; -1 otherwise
    // The 实发 cells of lines whose items sum below 0 (row, column), and per line its employee and
    // NegativeNetText, for the approver to see.
    std::vector<std::pair<int, int>> negativeNetCells;
    QStringList negativeNetTexts;
};
inline const QString kTotalRowText = QStringLiteral("合计");
// With `hideAuxiliary` only items with 显示项 = 1 get columns. An item's amount goes under its code's
// column of the line's group.
ApprovalPayslipGrid LayOutApprovalPayslip(const ApprovalPayslip& slip, bool hideAuxiliary);
// The amount as the item's precision shows it: "元" whole units, "角" one decimal, else two.
QString ItemAmountText(double amount, const QString& precision);
