#include "payroll/ApprovalPayslipView.h"

#include "formulas/PayPrecision.h"
#include "payroll/PayslipRow.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QHash>

#include <algorithm>

ApprovalPayslip LoadApprovalPayslip(Database& db, const QString& slipNo)
{
    StoredPayslip stored = LoadStoredPayslip(db, slipNo);
    ApprovalPayslip slip;
    slip.remark = stored.说明;
    slip.lines.reserve(stored.rows.size());
    for (PayslipRow& row : stored.rows) {
        ApprovalPayslipLine l;
        l.lineId = row.明细ID;
        l.membershipId = row.对应ID;
        l.deptText = row.部门名称.isEmpty() ? row.部门编号 : row.部门名称;
        l.postText = row.岗位名称.isEmpty() ? row.岗位编号 : row.岗位名称;
        l.staffNo = row.员工编号;
        l.name = row.姓名;
        l.structure = row.工资结构;
        l.gross = row.应发金额;
        l.net = row.实发金额;
        if (const double sum = SignedNetOfItems(row); RoundHalfAway(sum, 2) < 0)
            l.itemsNet = sum;
        l.cardActual = row.实际入卡金额;
        l.transfer = row.划账金额;
        l.cardNo = row.卡号;
        l.agency = row.单位名称;
        l.account = row.对方账号;
        l.items.reserve(row.items.size());
        for (const PayslipItem& item : row.items)
            l.items.push_back({item.项目编号(), item.项目名称(), item.显示项, item.金额, item.精度()});
        // The approvers' columns run by item code.
        std::stable_sort(l.items.begin(), l.items.end(),
                         [](const ApprovalPayslipItem& a, const ApprovalPayslipItem& b) { return a.code < b.code; });
        slip.lines.push_back(std::move(l));
    }
    return slip;
}

QString ItemAmountText(double amount, const QString& precision)
{
    return PrecisionText(amount, precision);
}

namespace {

const QStringList kLeadHeaders = {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("岗位"),
                                  QStringLiteral("员工编号"), QStringLiteral("姓名")};
const QStringList kTrailHeaders = {QStringLiteral("应发"), QStringLiteral("实发"), QStringLiteral("入卡金额"),
                                   QStringLiteral("卡号"), QStringLiteral("劳务代理公司"), QStringLiteral("银行账号"),
                                   QStringLiteral("划账金额"), QString()};
constexpr int kSummedTrailing = 3;  // 应发, 实发, 入卡金额

struct Group {
    size_t first = 0;
    size_t end = 0;
    QStringList codes;
    QStringList names;
};

} // namespace

ApprovalPayslipGrid LayOutApprovalPayslip(const ApprovalPayslip& slip, bool hideAuxiliary)
{
    ApprovalPayslipGrid grid;
    // Groups of consecutive lines of one structure; each group's columns are its shown item codes.
    std::vector<Group> groups;
    for (size_t i = 0; i < slip.lines.size(); ++i) {
        if (groups.empty() || slip.lines[i].structure != slip.lines[groups.back().first].structure)
            groups.push_back({i, i, {}, {}});
        Group& g = groups.back();
        g.end = i + 1;
        for (const ApprovalPayslipItem& item : slip.lines[i].items) {
            if (item.code.isEmpty() || (hideAuxiliary && !item.shown) || g.codes.contains(item.code))
                continue;
            g.codes << item.code;
            g.names << item.name;
        }
    }
    for (const Group& g : groups)
        grid.itemCols = std::max(grid.itemCols, static_cast<int>(g.codes.size()));
    if (groups.empty()) {
        grid.cells.push_back(kLeadHeaders);
        grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Header);
        grid.rowData.push_back(-1);
        return grid;
    }
    grid.cols = 5 + grid.itemCols + static_cast<int>(kTrailHeaders.size());
    const int trail = 5 + grid.itemCols;
    grid.cells.reserve(slip.lines.size() + 2 * groups.size());
    int serial = 0;
    for (const Group& g : groups) {
        QStringList header = kLeadHeaders;
        header.reserve(grid.cols);
        for (int c = 0; c < grid.itemCols; ++c)
            header << (c < g.names.size() ? g.names[c] : QString());
        header << kTrailHeaders;
        grid.cells.push_back(header);
        grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Header);
        grid.rowData.push_back(-1);

        QHash<QString, int> columnOf;
        for (int c = 0; c < g.codes.size(); ++c)
            columnOf.insert(g.codes[c], 5 + c);
        std::vector<double> sums(static_cast<size_t>(grid.cols), 0.0);
        for (size_t i = g.first; i < g.end; ++i) {
            const ApprovalPayslipLine& l = slip.lines[i];
            QStringList row;
            row.reserve(grid.cols);
            row << QString::number(++serial) << l.deptText << l.postText << l.staffNo << l.name;
            for (int c = 0; c < grid.itemCols; ++c)
                row << QString();
            for (const ApprovalPayslipItem& item : l.items) {
                const auto it = columnOf.constFind(item.code);
                if (it == columnOf.constEnd())
                    continue;
                row[*it] = ItemAmountText(item.amount, item.precision);
                sums[static_cast<size_t>(*it)] += RoundToPrecision(item.amount, item.precision);
            }
            row << PlainNumberText(l.gross) << PlainNumberText(l.net) << PlainNumberText(l.cardActual) << l.cardNo
                << l.agency << l.account << PlainNumberText(l.transfer) << QString::number(l.membershipId);
            if (l.itemsNet < 0) {
                grid.negativeNetCells.emplace_back(static_cast<int>(grid.cells.size()), trail + 1);
                grid.negativeNetTexts << QStringLiteral("%1 %2：%3").arg(l.staffNo, l.name, NegativeNetText(l.itemsNet));
            }
            sums[static_cast<size_t>(trail)] += l.gross;
            sums[static_cast<size_t>(trail + 1)] += l.net;
            sums[static_cast<size_t>(trail + 2)] += l.cardActual;
            grid.cells.push_back(std::move(row));
            grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Data);
            grid.rowData.push_back(static_cast<qint64>(i));
        }
        QStringList total;
        total.reserve(grid.cols);
        for (int c = 0; c < grid.cols; ++c)
            total << QString();
        total[1] = kTotalRowText;
        for (int c = 5; c < 5 + static_cast<int>(g.codes.size()); ++c)
            total[c] = FixedText(sums[static_cast<size_t>(c)], 2);
        for (int c = trail; c < trail + kSummedTrailing; ++c)
            total[c] = FixedText(sums[static_cast<size_t>(c)], 2);
        grid.cells.push_back(std::move(total));
        grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Total);
        grid.rowData.push_back(-1);
    }
    return grid;
}
