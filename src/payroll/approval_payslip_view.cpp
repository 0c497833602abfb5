/*
 * Turns a stored payslip into the text grid the approvers read. Lines are cut into runs of
 * neighbours with the same 工资结构, and a run becomes a header row, its data rows and a total row. A
 * first pass collects the item columns of the runs, because narrower runs are padded to the widest
 * one so that the trailing columns line up. cells, kinds and rowData grow together: one index
 * means the same row in all three.
 */
#include "payroll/ApprovalPayslipView.h"

#include "payroll/PayslipLineColumns.h"
#include "payroll/PayslipRow.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QHash>

#include <algorithm>

ApprovalPayslip LoadApprovalPayslip(Database& db, const QString& slipNo)
{
    StoredPayslip stored = LoadStoredPayslip(db, slipNo);
    return {stored.说明, std::move(stored.rows)};
}

namespace {

// The approvers' columns run by item code.
std::vector<const PayslipItem*> ItemsByCode(const PayslipRow& line)
{
    std::vector<const PayslipItem*> items;
    items.reserve(line.items.size());
    for (const PayslipItem& item : line.items)
        items.push_back(&item);
    // Codes compare as text, so "10" comes before "9"; the stable sort keeps items of equal code
    // in stored order.
    std::stable_sort(items.begin(), items.end(),
                     [](const PayslipItem* a, const PayslipItem* b) { return a->项目编号() < b->项目编号(); });
    return items;
}

// Covers the lines from first up to, but not including, end; codes[c] and names[c] describe the
// same column.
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
        // Only neighbours are joined: structures A, A, B, A make three groups, and A gets a second
        // header and total.
        if (groups.empty() || slip.lines[i].工资结构 != slip.lines[groups.back().first].工资结构)
            groups.push_back({i, i, {}, {}});
        Group& g = groups.back();
        g.end = i + 1;
        for (const PayslipItem* item : ItemsByCode(slip.lines[i])) {
            const QString& code = item->项目编号();
            // A code gets its column from the first line that shows it, and later lines add new
            // ones at the right: codes 01, 03 and then 01, 02 give 01, 03, 02.
            if (code.isEmpty() || (hideAuxiliary && !item->显示项) || g.codes.contains(code))
                continue;
            g.codes << code;
            g.names << item->项目名称();
        }
    }
    for (const Group& g : groups)
        grid.itemCols = std::max(grid.itemCols, static_cast<int>(g.codes.size()));
    if (groups.empty()) {
        grid.cells.push_back(PayslipLeadHeads());
        grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Header);
        grid.rowData.push_back(-1);
        return grid;
    }
    grid.cols = kPayslipLeadColumns + grid.itemCols + kPayslipTrailColumns;
    const auto trail = PayslipTrailFields();
    const int firstTrail = kPayslipLeadColumns + grid.itemCols;
    grid.cells.reserve(slip.lines.size() + 2 * groups.size());
    int serial = 0;
    for (const Group& g : groups) {
        QStringList header = PayslipLeadHeads();
        header.reserve(grid.cols);
        for (int c = 0; c < grid.itemCols; ++c)
            header << (c < g.names.size() ? g.names[c] : QString());
        for (const PayslipLineField* f : trail)
            header << f->Head();
        grid.cells.push_back(header);
        grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Header);
        grid.rowData.push_back(-1);

        QHash<QString, int> columnOf;
        for (int c = 0; c < g.codes.size(); ++c)
            columnOf.insert(g.codes[c], kPayslipLeadColumns + c);
        std::vector<double> sums(static_cast<size_t>(grid.cols), 0.0);
        for (size_t i = g.first; i < g.end; ++i) {
            const PayslipRow& l = slip.lines[i];
            QStringList row;
            row.reserve(grid.cols);
            row << QString::number(++serial) << l.DeptText() << l.PostText() << l.员工编号 << l.姓名;
            // Blanks hold the item places, so the trailing texts appended below start at
            // firstTrail.
            for (int c = 0; c < grid.itemCols; ++c)
                row << QString();
            for (const PayslipItem& item : l.items) {
                const auto it = columnOf.constFind(item.项目编号());
                if (it == columnOf.constEnd())
                    continue;
                row[*it] = FixedText(item.金额, item.decimals());
                // The rounded amount is added, so that the total agrees with the cells above it:
                // at one decimal, 10.26 on two lines adds 10.3 twice and totals 20.60, not 20.52.
                sums[static_cast<size_t>(*it)] += RoundHalfAway(item.金额, item.decimals());
            }
            for (size_t k = 0; k < trail.size(); ++k) {
                row << trail[k]->Text(l);
                if (trail[k]->summed)
                    sums[static_cast<size_t>(firstTrail) + k] += trail[k]->amount(l);
            }
            // Rounding first keeps a floating-point remainder such as -0.004 from being reported
            // as negative pay. The row index is the present size of cells, so this must run before
            // the row is pushed.
            if (const double itemsNet = SignedNetOfItems(l); RoundHalfAway(itemsNet, 2) < 0) {
                grid.negativeNetCells.emplace_back(static_cast<int>(grid.cells.size()), grid.Col(PayslipLineColumn::Net));
                grid.negativeNetTexts << QStringLiteral("%1 %2：%3").arg(l.员工编号, l.姓名, NegativeNetText(itemsNet));
            }
            grid.cells.push_back(std::move(row));
            grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Data);
            grid.rowData.push_back(static_cast<qint64>(i));
        }
        QStringList total;
        total.reserve(grid.cols);
        for (int c = 0; c < grid.cols; ++c)
            total << QString();
        total[1] = kTotalRowText;
        // Stops at the group's own codes: padding columns stay blank instead of showing 0.00.
        for (int c = kPayslipLeadColumns; c < kPayslipLeadColumns + static_cast<int>(g.codes.size()); ++c)
            total[c] = FixedText(sums[static_cast<size_t>(c)], 2);
        for (size_t k = 0; k < trail.size(); ++k)
            if (trail[k]->summed)
                total[firstTrail + static_cast<int>(k)] = FixedText(sums[static_cast<size_t>(firstTrail) + k], 2);
        grid.cells.push_back(std::move(total));
        grid.kinds.push_back(ApprovalPayslipGrid::RowKind::Total);
        grid.rowData.push_back(-1);
    }
    return grid;
}
