/*
 * Builds the conditional sums that turn pay item rows into report columns, and reads the items to
 * choose from. PivotColumns writes one placeholder per column and PivotParams supplies the codes
 * to bind to them, so the two must work from the same item list.
 */
#include "reports/PayItemColumns.h"

#include "platform/Database.h"

#include <algorithm>
#include <array>

namespace {

struct PivotColumnPair {
    const char* code;
    const char* amount;
};

// The only identifiers a pivot puts into statement text.
constexpr std::array<PivotColumnPair, 3> kPivotColumns{{
    {"工资福利待遇.项目编号", "工资福利待遇.金额"},
    {"工资单项目明细.工资项目编号", "工资单项目明细.金额"},
    {"人事费用.项目", "人事费用.金额"},
}};

} // namespace

QString PivotColumns(PivotSource source, qsizetype n)
{
    // The enumerator's value is the row index, so the table must keep the order of PivotSource;
    // at() throws for a value beyond it.
    const PivotColumnPair& c = kPivotColumns.at(static_cast<size_t>(source));
    QStringList parts;
    // For n = 2 the aliases are c1 and c2; for n = 0 the result is an empty string.
    for (qsizetype i = 1; i <= n; ++i)
        parts << QStringLiteral("SUM(CASE WHEN %1 = ? THEN %2 ELSE 0 END) AS c%3")
                     .arg(QString::fromUtf8(c.code), QString::fromUtf8(c.amount))
                     .arg(i);
    return parts.join(QStringLiteral(", "));
}

QVariantList PivotParams(const std::vector<PayItemColumn>& items)
{
    QVariantList params;
    for (const PayItemColumn& item : items)
        params << item.code;
    return params;
}

std::vector<PayItemEntry> ReadPayItemTree(Database& db)
{
    std::vector<PayItemEntry> out;
    for (const SqlRow& r : db.rows(QStringLiteral(
             "SELECT 工资分类.分类编号 AS 分类, 工资分类.分类名称, 工资项目.项目编号, 工资项目.项目名称 "
             "FROM 工资项目 LEFT JOIN 工资分类 ON 工资分类.分类编号 = 工资项目.分类编号")))
        out.push_back({r.text(u"分类").trimmed(), r.text(u"分类名称").trimmed(), r.text(u"项目编号").trimmed(),
                       r.text(u"项目名称").trimmed()});
    // Sorted here: the engines place Null categories differently.
    std::sort(out.begin(), out.end(), [](const PayItemEntry& a, const PayItemEntry& b) {
        const bool ta = a.categoryCode.isEmpty(), tb = b.categoryCode.isEmpty();
        if (ta != tb)
            return ta;
        if (a.categoryCode != b.categoryCode)
            return a.categoryCode < b.categoryCode;
        // Shorter codes go first, so 9 comes before 10, which plain text order would reverse.
        if (a.code.size() != b.code.size())
            return a.code.size() < b.code.size();
        return a.code < b.code;
    });
    return out;
}

// Items whose 顺序 is Null are left out; equal 顺序 values fall back to code order.
std::vector<PayItemColumn> ReadPayItemList(Database& db)
{
    std::vector<PayItemColumn> out;
    for (const SqlRow& r : db.rows(QStringLiteral(
             "SELECT 项目编号, 项目名称 FROM 工资项目 WHERE 顺序 IS NOT NULL ORDER BY 顺序, 项目编号")))
        out.push_back({r.text(u"项目编号").trimmed(), r.text(u"项目名称").trimmed()});
    return out;
}
