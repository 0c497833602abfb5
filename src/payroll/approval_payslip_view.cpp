#include "payroll/ApprovalPayslipView.h"

#include "payroll/PayPrecision.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QHash>

#include <algorithm>

ApprovalPayslip LoadApprovalPayslip(Database& db, const QString& slipNo)
{
    ApprovalPayslip slip;
    slip.remark = TextOf(db.scalar(QStringLiteral("SELECT 说明 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}));
    const QString sql = QStringLiteral(
        "SELECT L.明细ID, L.对应ID, L.部门编号, L.岗位编号, L.员工编号, L.姓名, L.工资结构, L.应发金额, L.实发金额, L.实际入卡金额, "
        "L.划账金额, L.卡号, L.单位名称, L.对方账号, D.职能部门名称, P.岗位名称, "
        "I.工资项目编号, I.工资项目名称, I.显示项, I.金额, I.精度 "
        "FROM 工资单明细 L INNER JOIN 工资单项目明细 I ON I.明细ID = L.明细ID "
        "LEFT JOIN 职能部门new D ON D.职能部门编号 = L.部门编号 "
        "LEFT JOIN 岗位信息new P ON P.岗位代号 = L.岗位编号 "
        "WHERE L.工资单编号 = ? ORDER BY L.明细ID, I.工资项目编号");
    qint64 current = -1;
    db.forEach(sql, {slipNo}, [&](const SqlRow& r) {
        const qint64 lineId = r.integer(u"明细ID");
        if (lineId != current) {
            current = lineId;
            ApprovalPayslipLine l;
            l.lineId = lineId;
            l.membershipId = r.integer(u"对应ID");
            l.deptText = r.isNull(u"职能部门名称") ? r.text(u"部门编号") : r.text(u"职能部门名称");
            l.postText = r.isNull(u"岗位名称") ? r.text(u"岗位编号") : r.text(u"岗位名称");
            l.staffNo = r.text(u"员工编号");
            l.name = r.text(u"姓名");
            l.structure = r.text(u"工资结构");
            l.gross = r.number(u"应发金额");
            l.net = r.number(u"实发金额");
            l.cardActual = r.number(u"实际入卡金额");
            l.transfer = r.number(u"划账金额");
            l.cardNo = r.text(u"卡号");
            l.agency = r.text(u"单位名称");
            l.account = r.text(u"对方账号");
            slip.lines.push_back(std::move(l));
        }
        slip.lines.back().items.push_back({r.text(u"工资项目编号"), r.text(u"工资项目名称"), r.integer(u"显示项") == 1,
                                           r.number(u"金额"), r.text(u"精度")});
    });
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
