/*
 * Reads how an employee's cost is split over his open posts, and saves a new split. LoadCostShares
 * matches the running split with the posts from OpenPostsOf; that result comes back to
 * SaveCostShares as opened. Saving checks the typed shares, locks the employee, loads again and
 * refuses if anything differs, and only then ends the old split and writes the new one.
 */
#include "movements/CostSharing.h"

#include "movements/PostMovements.h"
#include "platform/Database.h"
#include "platform/TypedText.h"

#include <QHash>
#include <QRegularExpression>

CostShares LoadCostShares(Database& db, const QString& staffNo, const QDate& today)
{
    QHash<QString, QString> shares;
    db.forEach(QStringLiteral("SELECT L.岗位编号, L.分摊系数 FROM 人事费用分摊明细表 L "
                              "INNER JOIN 人事费用分摊表 S ON S.ID = L.分摊ID "
                              "WHERE S.员工编号 = ? AND S.终止日期 IS NULL AND S.设置日期 <= ?"),
               {staffNo, today}, [&](const SqlRow& r) {
                   shares.insert(r.text(u"岗位编号"), r.isNull(u"分摊系数") ? QString() : PlainNumberText(r.number(u"分摊系数")));
               });
    CostShares out;
    for (const OpenPost& p : OpenPostsOf(db, staffNo)) {
        out.rows.push_back(CostShareRow{p.deptCode, p.deptName, p.post, p.postName, p.main, shares.value(p.post)});
        // What is left in the map after the loop are shares for posts the employee no longer
        // holds. They make canClose false, unless he has no open post at all.
        shares.remove(p.post);
    }
    out.canClose = out.rows.empty() || shares.isEmpty();
    return out;
}

std::optional<int> ShareInHundredths(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})(?:\\.(\\d{0,2}))?$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // Padding the decimals to two digits makes "12.5" 12 * 100 + 50 = 1250, and "7." 700. Integers
    // let 33.33 + 33.33 + 33.34 add up to exactly 10000.
    const int hundredths = m.captured(1).toInt() * 100 + m.captured(2).leftJustified(2, u'0').toInt();
    if (hundredths > 10000)
        return std::nullopt;
    return hundredths;
}

namespace {

// Row order counts, which OpenPostsOf keeps stable. Department and post names are left out, so a
// mere renaming does not refuse a save.
bool sameShares(const CostShares& a, const CostShares& b)
{
    if (a.canClose != b.canClose || a.rows.size() != b.rows.size())
        return false;
    for (size_t i = 0; i < a.rows.size(); ++i) {
        const CostShareRow& x = a.rows[i];
        const CostShareRow& y = b.rows[i];
        if (x.post != y.post || x.deptCode != y.deptCode || x.main != y.main || x.share != y.share)
            return false;
    }
    return true;
}

} // namespace

bool SaveCostShares(Database& db, const QString& staffNo, const CostShares& opened, const std::vector<CostShareLine>& lines,
                    const QDate& today)
{
    int total = 0;
    bool allEmpty = true;
    std::vector<int> values;
    for (const CostShareLine& l : lines) {
        const std::optional<int> v = ShareInHundredths(l.share);
        if (!v)
            throw AppError(kShareValueMessage);
        allEmpty = allEmpty && l.share.trimmed().isEmpty();
        values.push_back(*v);
        total += *v;
    }
    if (!allEmpty && total != 10000)
        throw AppError(kShareTotalMessage);
    Transaction t(db);
    // The employee's row is the lock two saves of his split queue on; then the split and posts are
    // compared with what the grid was filled from.
    db.scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?") + db.forUpdate(), {staffNo});
    if (!sameShares(LoadCostShares(db, staffNo, today), opened))
        throw AppError(kCostSharesChangedMessage);
    // The old split ends even when all shares are empty: clearing the grid means no split, and the
    // result is then false.
    db.exec(QStringLiteral("UPDATE 人事费用分摊表 SET 终止日期 = ? WHERE 员工编号 = ? AND 终止日期 IS NULL"), {today, staffNo});
    if (allEmpty) {
        t.commit();
        return false;
    }
    const qint64 header = db.insert(QStringLiteral("INSERT INTO 人事费用分摊表 (员工编号, 设置日期) VALUES (?, ?)"), {staffNo, today});
    SqlStatement insertLine(db, QStringLiteral("INSERT INTO 人事费用分摊明细表 (分摊ID, 部门编号, 岗位编号, 分摊系数) "
                                               "VALUES (?, ?, ?, ?)"));
    for (size_t i = 0; i < lines.size(); ++i)
        insertLine.exec({header, lines[i].deptCode, lines[i].post, values[i] / 100.0});
    t.commit();
    return true;
}
