#include "reports/PayslipPivot.h"

#include "platform/Database.h"
#include "platform/Grouping.h"
#include "platform/TypedText.h"
#include "reports/ReportScope.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

enum Join : unsigned {
    kNoJoin = 0,
    kStaffJoin = 1,
    kItemDeptJoin = 2,
    kLineDeptJoin = 4,
    kPostJoin = 8,
    kMainPostJoin = 16,
};

struct KeyColumn {
    const char* expr;
    unsigned join;
};

// In the order of PayslipKey.
constexpr std::array<KeyColumn, 24> kKeyColumns{{
    {"工资单项目明细.部门编号", kNoJoin},
    {"DI.职能部门名称", kItemDeptJoin},
    {"工资单项目明细.员工编号", kNoJoin},
    {"L.部门编号", kNoJoin},
    {"DL.职能部门名称", kLineDeptJoin},
    {"L.员工编号", kNoJoin},
    {"L.姓名", kNoJoin},
    {"L.岗位编号", kNoJoin},
    {"P.岗位名称", kPostJoin},
    {"S.年月", kNoJoin},
    {"E.姓名", kStaffJoin},
    {"E.性别", kStaffJoin},
    {"E.入职日期", kStaffJoin},
    {"E.证件名", kStaffJoin},
    {"E.身份证号码", kStaffJoin},
    {"E.学历", kStaffJoin},
    {"E.户口类型", kStaffJoin},
    {"E.手机号码", kStaffJoin},
    {"L.卡号", kNoJoin},
    {"E.员工类别", kStaffJoin},
    {"E.离职日期", kStaffJoin},
    {"E.离职类别", kStaffJoin},
    {"E.转正日期", kStaffJoin},
    {"MP.岗位名称", kMainPostJoin},
}};

// Each join: the code of the payslip rows it goes by (%1 in its text), in the order the joins are written;
// and the table it looks in with that table's own code column, for reading it apart (none: joined only).
struct Lookup {
    Join join;
    const char* code;
    const char* on;
    const char* table;
    const char* key;
};
constexpr std::array<Lookup, 5> kLookups{{
    {kStaffJoin, "工资单项目明细.员工编号", " INNER JOIN 员工档案 E ON E.工号 = %1", "员工档案 E", "E.工号"},
    {kItemDeptJoin, "工资单项目明细.部门编号", " INNER JOIN 职能部门new DI ON DI.职能部门编号 = %1", "职能部门new DI",
     "DI.职能部门编号"},
    {kLineDeptJoin, "L.部门编号", " INNER JOIN 职能部门new DL ON DL.职能部门编号 = %1", "职能部门new DL", "DL.职能部门编号"},
    {kPostJoin, "L.岗位编号", " INNER JOIN 岗位信息new P ON P.岗位代号 = %1", "岗位信息new P", "P.岗位代号"},
    // One main holding per employee: the open one, else the latest by 入岗日期, ties to the highest 岗位员工ID.
    {kMainPostJoin, "L.员工编号",
     " LEFT JOIN (SELECT 员工代号, 岗位代号, ROW_NUMBER() OVER (PARTITION BY 员工代号 ORDER BY"
     " CASE WHEN 离岗日期 IS NULL THEN 0 ELSE 1 END, 入岗日期 DESC, 岗位员工ID DESC) AS 顺位"
     " FROM 岗位员工new WHERE 主要岗位 = 1) MH ON MH.员工代号 = %1 AND MH.顺位 = 1"
     " LEFT JOIN 岗位信息new MP ON MP.岗位代号 = MH.岗位代号",
     nullptr, nullptr},
}};

// The payment-kind condition on the line joined as `line`.
void addCardFilter(const PayslipPivotQuery& q, const QString& line, QString& sql, SqlParams& params)
{
    if (q.cardFlag) {
        sql += QStringLiteral(" AND %1.全部入卡 = ?").arg(line);
        params << *q.cardFlag;
    }
}

// The staff-category condition on the staff record joined as `staff`; empty without one.
QString categoryCondition(const PayslipPivotQuery& q, const QString& staff, SqlParams& params)
{
    if (!q.staffCategories)
        return {};
    if (q.staffCategories->isEmpty())
        return QStringLiteral("1 = 0");
    for (const QString& c : *q.staffCategories)
        params << c;
    return QStringLiteral("%1.员工类别 IN (%2)").arg(staff, BoundList(q.staffCategories->size()));
}

const KeyColumn& keyColumn(PayslipKey key)
{
    return kKeyColumns.at(static_cast<size_t>(key));
}

// A column of the item row itself; the others are its line's, its payslip's or a join's.
bool ofItemRow(PayslipKey key)
{
    return qstrncmp(keyColumn(key).expr, "工资单项目明细.", qstrlen("工资单项目明细.")) == 0;
}

// The one place that says which payslips the reports count.
QString countedPayslips(const QString& alias, PayslipApproval)
{
    return alias + QStringLiteral(".审批通过 = 1 AND ") + alias + QStringLiteral(".作废日期 IS NULL");
}

QString departmentColumn(PayslipDepartmentOf of)
{
    return of == PayslipDepartmentOf::Line ? QStringLiteral("L.部门编号") : QStringLiteral("工资单项目明细.部门编号");
}

// Whether a text read from a row is the one held, Null apart from empty; compared here (short codes, per
// item row), not through a call to the library's memcmp.
bool sameText(QStringView read, const QString& held)
{
    if (read.size() != held.size() || read.isNull() != held.isNull())
        return false;
    const QChar* a = read.data();
    const QChar* b = held.constData();
    for (qsizetype i = 0; i < read.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The columns of each item code as the rows bring it: a line's rows come in the same order of items line
// after line, so the code that followed the one before is tried first and compared where the row holds it,
// not copied.
class ItemCodes {
public:
    explicit ItemCodes(const QHash<QString, std::vector<int>>& columns) : columns_(columns) {}

    // The columns of the code; null for an item not asked for.
    const std::vector<int>* columns(QStringView code)
    {
        int at = last_ >= 0 ? seen_[static_cast<size_t>(last_)].next : -1;
        if (at < 0 || !sameText(code, seen_[static_cast<size_t>(at)].code)) {
            const QString text = code.toString();
            auto it = slotOf_.constFind(text);
            if (it == slotOf_.cend()) {
                const auto cols = columns_.constFind(text);
                it = slotOf_.insert(text, static_cast<int>(seen_.size()));
                seen_.push_back({text, cols == columns_.cend() ? nullptr : &*cols, -1});
            }
            at = *it;
            if (last_ >= 0)
                seen_[static_cast<size_t>(last_)].next = at;
        }
        last_ = at;
        return seen_[static_cast<size_t>(at)].columns;
    }

private:
    struct Seen {
        QString code;
        const std::vector<int>* columns;
        int next;  // the code seen after it last time
    };
    const QHash<QString, std::vector<int>>& columns_;
    std::vector<Seen> seen_;
    QHash<QString, int> slotOf_;
    int last_ = -1;
};

// A row taken whole, read by position as the light view of a row is.
class HeldRow {
public:
    explicit HeldRow(const SqlRow& row) : row_(row) {}
    QVariant value(int i) const { return row_.value(i); }
    bool isNull(int i) const { return row_.value(i).isNull(); }
    QString text(int i) const { return TextOf(row_.value(i)); }
    QStringView textIn(int i, QString& buffer) const
    {
        buffer = text(i);
        return row_.value(i).isNull() ? QStringView() : QStringView(buffer);
    }
    qint64 integer(int i) const { return IntegerOf(row_.value(i)); }
    double number(int i) const { return NumberOf(row_.value(i)); }

private:
    const SqlRow& row_;
};

// A join by a key read apart, in the same statement, as rows of its own: the key holding the code it goes
// by, the keys it gives and what it found per code (where its values start in `values`, a block for all
// codes rather than one per code).
struct LookupApart {
    const Lookup* lookup;
    size_t codeKey;
    std::vector<size_t> given;
    QHash<QString, size_t> found;
    std::vector<QVariant> values;
};

std::vector<LookupApart> lookupsApart(const std::vector<PayslipKey>& keys, unsigned joins)
{
    std::vector<LookupApart> out;
    for (const Lookup& l : kLookups) {
        if (!(joins & l.join))
            continue;
        LookupApart a{&l, keys.size(), {}, {}, {}};
        for (size_t k = 0; k < keys.size(); ++k) {
            const KeyColumn& c = keyColumn(keys[k]);
            if (a.codeKey == keys.size() && c.join == kNoJoin && qstrcmp(c.expr, l.code) == 0)
                a.codeKey = k;
            if (c.join == l.join)
                a.given.push_back(k);
        }
        out.push_back(std::move(a));
    }
    return out;
}

// Rows summed from the item rows, told apart by every key, with the columns of the joins by a key filled in
// from what those found; a row whose code found nothing goes, as its item rows would not have joined. Rows
// alike in the shown keys then meet.
std::vector<PayslipPivotRow> withLookups(const std::vector<LookupApart>& lookups, size_t shownKeys,
                                         std::vector<PayslipPivotRow> rows)
{
    // Rows that go are marked, not copied out: a vector of the rows anew for each join was a large block each.
    std::vector<char> gone(rows.size(), 0);
    for (const LookupApart& l : lookups)
        for (size_t r = 0; r < rows.size(); ++r) {
            if (gone[r])
                continue;
            PayslipPivotRow& row = rows[r];
            const QVariant& code = row.keys[l.codeKey];
            const auto it = code.isNull() ? l.found.cend() : l.found.constFind(TextOf(code));
            if (it == l.found.cend()) {
                gone[r] = 1;
                continue;
            }
            for (size_t g = 0; g < l.given.size(); ++g)
                row.keys[l.given[g]] = l.values[*it + g];
        }
    // A group is found by a number made from its keys' texts and told apart text by text: a text of all its
    // keys made per row was an allocation each.
    const auto alike = [&](const PayslipPivotRow& a, const PayslipPivotRow& b) {
        for (size_t k = 0; k < shownKeys; ++k)
            if (TextOf(a.keys[k]) != TextOf(b.keys[k]))
                return false;
        return true;
    };
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<PayslipPivotRow> out;
    out.reserve(rows.size());
    std::vector<size_t> sameHash;  // per group, the next group whose keys hash alike
    sameHash.reserve(rows.size());
    QHash<size_t, size_t> firstOfHash;
    firstOfHash.reserve(static_cast<qsizetype>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        if (gone[r])
            continue;
        PayslipPivotRow& row = rows[r];
        row.keys.resize(shownKeys);
        size_t hash = 0;
        for (const QVariant& k : row.keys)
            hash = hash * 31 + qHash(TextOf(k));
        const auto first = firstOfHash.find(hash);
        size_t g = first == firstOfHash.end() ? kNone : *first;
        while (g != kNone && !alike(out[g], row))
            g = sameHash[g];
        if (g == kNone) {
            sameHash.push_back(first == firstOfHash.end() ? kNone : *first);
            firstOfHash.insert(hash, out.size());
            out.push_back(std::move(row));
            continue;
        }
        std::vector<double>& sums = out[g].amounts;
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += row.amounts[i];
    }
    return out;
}

} // namespace

QString PayMonthText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMM"));
}

std::vector<PayslipPivotRow> ReadPayslipPivot(Database& db, const PayslipPivotQuery& q)
{
    std::vector<PayslipPivotRow> out;
    if (q.departments.isEmpty())
        return out;
    // A long list (every department ticked) is read for the company and kept by code here.
    const bool bound = q.departments.size() <= kMaxBoundDepartments;
    const QSet<QString> kept = bound ? QSet<QString>() : QSet<QString>(q.departments.begin(), q.departments.end());

    std::vector<PayslipKey> keys = q.keys;
    const size_t shownKeys = keys.size();
    // The column the kept departments are compared with: a key already asked for, else one more.
    int keptColumn = -1;
    if (!bound) {
        const PayslipKey kept = q.departmentOf == PayslipDepartmentOf::Line ? PayslipKey::LineDepartment : PayslipKey::ItemDepartment;
        const auto found = std::find(keys.begin(), keys.end(), kept);
        keptColumn = static_cast<int>(found - keys.begin());
        if (found == keys.end())
            keys.push_back(kept);
    }
    unsigned joins = q.staffRecord || q.staffCategories ? kStaffJoin : kNoJoin;
    if (q.postRecord)
        joins |= kPostJoin;
    for (PayslipKey k : keys)
        joins |= keyColumn(k).join;
    const bool byMonth = !q.monthColumns.isEmpty();
    const qsizetype n = byMonth ? q.monthColumns.size() : static_cast<qsizetype>(q.items.size());
    const bool coarseKeys = std::all_of(keys.begin(), keys.end(), [](PayslipKey k) {
        return k == PayslipKey::ItemDepartment || k == PayslipKey::ItemDepartmentName ||
               k == PayslipKey::LineDepartment || k == PayslipKey::LineDepartmentName || k == PayslipKey::Month;
    });
    // One month's item rows are summed here on every engine: grouped per line, or summed by CASE columns, the
    // engine's work was several times the read of the rows, and grouped per department the engine, taking the
    // lines' department for the item rows' as rare, sorted them. Every join is then made by a key, the codes
    // it goes by told apart as keys not shown, and read once per code.
    const bool oneMonth = !byMonth && q.method != PivotMethod::ItemRows && q.fromMonth == q.toMonth &&
                          !(joins & kMainPostJoin);
    if (oneMonth)
        for (const Lookup& l : kLookups) {
            if (!(joins & l.join) || std::any_of(keys.begin(), keys.end(), [&](PayslipKey k) {
                    return keyColumn(k).join == kNoJoin && qstrcmp(keyColumn(k).expr, l.code) == 0;
                }))
                continue;
            for (size_t k = 0; k < kKeyColumns.size(); ++k)
                if (kKeyColumns[k].join == kNoJoin && qstrcmp(kKeyColumns[k].expr, l.code) == 0) {
                    keys.push_back(static_cast<PayslipKey>(k));
                    break;
                }
        }
    // Joins by a code that is one of the keys: a looked-up column depends on its code alone, so such a join
    // gives the same groups and sums made once per group as once per item row.
    unsigned byKey = 0;
    bool apart = true;  // every such join can be read apart
    for (const Lookup& l : kLookups)
        if ((joins & l.join) && std::any_of(keys.begin(), keys.end(), [&](PayslipKey k) {
                return keyColumn(k).join == kNoJoin && qstrcmp(keyColumn(k).expr, l.code) == 0;
            })) {
            byKey |= l.join;
            apart = apart && l.table;
        }
    // Groups with many item rows per item (departments and months alone, or a range of months) are summed per
    // item, whichever grouped method is asked for: one CASE comparison per column and item row makes the
    // engine's work several times the read's. Where GROUP BY sorts, sorting millions of rows costs the same
    // again, so there the item rows are summed here as they come (a line's rows one after another) and the
    // joins by a key read apart once per code. Groups about as many as the item rows are left to the method.
    const bool manyRows = !byMonth && q.method != PivotMethod::ItemRows && (coarseKeys || q.fromMonth != q.toMonth);
    const bool sumHere = apart && ((manyRows && GroupsBySorting(db)) || oneMonth);
    PivotMethod method = q.method;
    if (sumHere)
        method = PivotMethod::ItemRows;
    else if (manyRows && !coarseKeys)
        method = PivotMethod::GroupByItem;
    // Over departments and months (few groups) the item sums are made in an inner statement and the columns
    // pick from them in the same statement: a row per group comes back, not one per group and item. Where the
    // engine groups by hashing, so are the groups of many item rows each (a year by employee): a row per
    // employee comes in one exchange, where a row per employee and item through a cursor kept the grouping
    // from the server's parallel workers.
    const bool itemSums = !byMonth && n > 0 && method != PivotMethod::ItemRows &&
                          (coarseKeys || (manyRows && !sumHere && !GroupsBySorting(db)));
    const bool caseColumns = byMonth || itemSums || method == PivotMethod::CaseColumns;
    const bool itemRows = !caseColumns && method == PivotMethod::ItemRows;

    // Grouped runs sum the payslip rows per code in an inner statement (g) and make the joins by a key once
    // per group outside it; summed here, those joins are read apart after the rows.
    const unsigned outside = itemRows && !sumHere ? 0u : byKey;
    // One month summed here: the keys of the line and its payslip come once per line, as rows of their own in
    // the same statement, and the item rows carry only the line's ID and their own keys (the line's columns
    // read again on each of its sixty item rows made SQLite's statement nearly twice the plain read).
    std::vector<int> lineKeys;
    if (sumHere && oneMonth)
        for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
            const PayslipKey key = keys[static_cast<size_t>(k)];
            if (!(keyColumn(key).join & outside) && !ofItemRow(key))
                lineKeys.push_back(k);
        }
    const bool linesApart = !lineKeys.empty();
    const auto isLineKey = [&](int k) { return std::find(lineKeys.begin(), lineKeys.end(), k) != lineKeys.end(); };
    const bool wrapped = (outside != 0 && !sumHere) || itemSums;
    // The grouped columns of the inner statement; without a wrap, the key columns themselves.
    QStringList grouped;
    QStringList inner;
    auto innerColumn = [&](const QString& expr) {
        if (!wrapped)
            return expr;
        qsizetype i = grouped.indexOf(expr);
        if (i < 0) {
            i = grouped.size();
            grouped << expr;
            inner << expr + QStringLiteral(" AS b%1").arg(i);
        }
        return QStringLiteral("g.b%1").arg(i);
    };
    QStringList keyExprs;
    for (size_t i = 0; i < keys.size(); ++i) {
        const PayslipKey k = keys[i];
        const QString expr = QString::fromUtf8(keyColumn(k).expr);
        if (keyColumn(k).join & outside)
            keyExprs << (sumHere ? QStringLiteral("NULL") : expr);
        else if (isLineKey(static_cast<int>(i)))
            keyExprs << QStringLiteral("NULL");
        else
            keyExprs << innerColumn(expr);
    }
    if (!wrapped)
        grouped = keyExprs;
    // Summed here over the company, a staff record wanted only to be there is looked up once per line, by the
    // line's staff number, and apart for the rare item row of another staff number: joined to every item row
    // it made the engine's read half as long again.
    const bool staffByLine = sumHere && !bound && (joins & kStaffJoin) && !(outside & kStaffJoin) && !q.staffCategories &&
                             std::none_of(keys.begin(), keys.end(), [](PayslipKey k) { return keyColumn(k).join & kStaffJoin; });
    QString innerJoins, outerJoins;
    for (const Lookup& l : kLookups) {
        if (!(joins & l.join) || (staffByLine && l.join == kStaffJoin))
            continue;
        const QString code = QString::fromUtf8(l.code);
        if (!(outside & l.join))
            innerJoins += QString::fromUtf8(l.on).arg(code);
        else if (!sumHere)
            outerJoins += QString::fromUtf8(l.on).arg(innerColumn(code));
    }

    SqlParams params;
    QStringList values;  // the value columns as the inner statement writes them, and as read outside
    QStringList valuesOutside;
    if (byMonth) {
        for (qsizetype i = 0; i < n; ++i) {
            values << QStringLiteral("SUM(CASE WHEN S.年月 = ? THEN 工资单项目明细.金额 ELSE 0 END) AS m%1").arg(i + 1);
            valuesOutside << QStringLiteral("g.m%1").arg(i + 1);
            params << q.monthColumns[i];
        }
    } else if (itemSums) {
        values << QStringLiteral("工资单项目明细.工资项目编号 AS 项目") << QStringLiteral("SUM(工资单项目明细.金额) AS 金额");
        for (qsizetype i = 0; i < n; ++i)
            valuesOutside << QStringLiteral("SUM(CASE WHEN g.项目 = ? THEN g.金额 ELSE 0 END) AS c%1").arg(i + 1);
        params += PivotParams(q.items);
    } else if (caseColumns) {
        if (n > 0)
            values << PivotColumns(PivotSource::PayslipItems, n);
        for (qsizetype i = 0; i < n; ++i)
            valuesOutside << QStringLiteral("g.c%1").arg(i + 1);
        params += PivotParams(q.items);
    } else {
        values << QStringLiteral("工资单项目明细.工资项目编号 AS 项目")
               << (itemRows ? QStringLiteral("工资单项目明细.金额") : QStringLiteral("SUM(工资单项目明细.金额) AS 金额"));
        valuesOutside << QStringLiteral("g.项目") << QStringLiteral("g.金额");
    }
    QStringList select = keyExprs;
    select << (wrapped ? valuesOutside : values);
    if (q.lineCount)
        select << QStringLiteral("NULL AS 人数");
    if (q.lineCount && q.lineTotals)
        select << QStringLiteral("NULL AS 应发金额") << QStringLiteral("NULL AS 实发金额");
    // Summed here, the line of each item row last: within a line only the item row's own keys can differ.
    if (sumHere)
        select << QStringLiteral("L.明细ID");
    if (wrapped)
        inner << values;
    // CROSS JOIN keeps SQLite's order of tables as written: the line's staff record before its item rows.
    const QString from = staffByLine ? QStringLiteral(" FROM 工资单 S CROSS JOIN 工资单明细 L ON L.工资单编号 = S.工资单编号"
                                                      " LEFT JOIN 员工档案 E ON E.工号 = L.员工编号"
                                                      " CROSS JOIN 工资单项目明细 ON 工资单项目明细.明细ID = L.明细ID")
                                     : QStringLiteral(" FROM 工资单项目明细 INNER JOIN 工资单明细 L ON L.明细ID = 工资单项目明细.明细ID"
                                                      " INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号");
    QString sql = QStringLiteral("SELECT ") + (wrapped ? inner : select).join(QStringLiteral(", ")) + from + innerJoins;
    sql += QStringLiteral(" WHERE S.年月 >= ? AND S.年月 <= ? AND ") + countedPayslips(QStringLiteral("S"), q.approval);
    params << q.fromMonth << q.toMonth;
    if (staffByLine)
        sql += QStringLiteral(" AND (工资单项目明细.员工编号 = L.员工编号 AND E.工号 IS NOT NULL OR 工资单项目明细.员工编号 <> L.员工编号"
                              " AND EXISTS (SELECT 1 FROM 员工档案 E3 WHERE E3.工号 = 工资单项目明细.员工编号))");
    addCardFilter(q, QStringLiteral("L"), sql, params);
    if (!(outside & kStaffJoin) && q.staffCategories)
        sql += QStringLiteral(" AND ") + categoryCondition(q, QStringLiteral("E"), params);
    if (q.itemCondition) {
        sql += QStringLiteral(" AND 工资单项目明细.工资项目编号 IN (%1)").arg(BoundList(static_cast<qsizetype>(q.items.size())));
        for (const PayItemColumn& item : q.items)
            params << item.code;
    }
    if (bound) {
        sql += QStringLiteral(" AND %1 IN (%2)").arg(departmentColumn(q.departmentOf), BoundList(q.departments.size()));
        for (const QString& d : q.departments)
            params << d;
    }
    if (q.departmentOf == PayslipDepartmentOf::ItemAndLine)
        sql += QStringLiteral(" AND L.部门编号 = 工资单项目明细.部门编号");
    QStringList groupBy = grouped;
    if (!caseColumns || itemSums)
        groupBy << QStringLiteral("工资单项目明细.工资项目编号");
    if (!groupBy.isEmpty() && !itemRows)
        sql += QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", "));
    if (wrapped) {
        sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + sql +
              QStringLiteral(") g") + outerJoins;
        if ((outside & kStaffJoin) && q.staffCategories)
            sql += QStringLiteral(" WHERE ") + categoryCondition(q, QStringLiteral("E"), params);
        if (itemSums)
            sql += QStringLiteral(" GROUP BY ") + keyExprs.join(QStringLiteral(", "));
    }
    // The line counts come as rows of their own in the same statement (a join of the counts made one
    // engine read every month's item rows): the department first and last, Null elsewhere, the count last.
    if (q.lineCount) {
        QStringList countSelect{QStringLiteral("L2.部门编号")};
        for (size_t k = 1; k < keys.size(); ++k)
            countSelect << (static_cast<int>(k) == keptColumn ? QStringLiteral("L2.部门编号") : QStringLiteral("NULL"));
        const qsizetype valueColumns = caseColumns ? n : 2;
        for (qsizetype i = 0; i < valueColumns; ++i)
            countSelect << QStringLiteral("NULL");
        countSelect << QStringLiteral("COUNT(L2.员工编号)");
        if (q.lineTotals)
            countSelect << QStringLiteral("SUM(L2.应发金额)") << QStringLiteral("SUM(L2.实发金额)");
        if (sumHere)
            countSelect << QStringLiteral("NULL");
        sql += QStringLiteral(" UNION ALL SELECT ") + countSelect.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM 工资单明细 L2 INNER JOIN 工资单 S2 ON S2.工资单编号 = L2.工资单编号");
        if (q.staffCategories)
            sql += QStringLiteral(" INNER JOIN 员工档案 E2 ON E2.工号 = L2.员工编号");
        sql += QStringLiteral(" WHERE S2.年月 >= ? AND S2.年月 <= ? AND ") + countedPayslips(QStringLiteral("S2"), q.approval);
        params << q.fromMonth << q.toMonth;
        addCardFilter(q, QStringLiteral("L2"), sql, params);
        if (q.staffCategories)
            sql += QStringLiteral(" AND ") + categoryCondition(q, QStringLiteral("E2"), params);
        if (bound) {
            sql += QStringLiteral(" AND L2.部门编号 IN (%1)").arg(BoundList(q.departments.size()));
            for (const QString& d : q.departments)
                params << d;
        }
        sql += QStringLiteral(" GROUP BY L2.部门编号");
    }
    // Summed here, each join by a key reads its table as rows of its own: the code in its key's column, what
    // it gives in theirs, no item code and the join's number as the amount.
    std::vector<LookupApart> apartRows = sumHere ? lookupsApart(keys, outside) : std::vector<LookupApart>();
    for (size_t i = 0; i < apartRows.size(); ++i) {
        const LookupApart& l = apartRows[i];
        QStringList branch;
        for (size_t k = 0; k < keys.size(); ++k)
            branch << (k == l.codeKey ? QString::fromUtf8(l.lookup->key)
                                      : keyColumn(keys[k]).join == l.lookup->join ? QString::fromUtf8(keyColumn(keys[k]).expr)
                                                                                  : QStringLiteral("NULL"));
        branch << QStringLiteral("NULL") << QString::number(i);
        if (q.lineCount)
            branch << QStringLiteral("NULL");
        if (q.lineCount && q.lineTotals)
            branch << QStringLiteral("NULL") << QStringLiteral("NULL");
        if (sumHere)
            branch << QStringLiteral("NULL");
        sql += QStringLiteral(" UNION ALL SELECT ") + branch.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               QString::fromUtf8(l.lookup->table);
        if (l.lookup->join == kStaffJoin && q.staffCategories)
            sql += QStringLiteral(" WHERE ") + categoryCondition(q, QStringLiteral("E"), params);
    }
    // The lines' own keys: a row per line of the months, in the line keys' columns, no item code, the number
    // after the joins' as the amount and the line's ID last. An item row whose line is not among them goes.
    const int linesMark = static_cast<int>(apartRows.size());
    if (linesApart) {
        QStringList branch;
        for (size_t k = 0; k < keys.size(); ++k)
            branch << (isLineKey(static_cast<int>(k)) ? QString::fromUtf8(keyColumn(keys[k]).expr) : QStringLiteral("NULL"));
        branch << QStringLiteral("NULL") << QString::number(linesMark);
        if (q.lineCount)
            branch << QStringLiteral("NULL");
        if (q.lineCount && q.lineTotals)
            branch << QStringLiteral("NULL") << QStringLiteral("NULL");
        branch << QStringLiteral("L.明细ID");
        sql += QStringLiteral(" UNION ALL SELECT ") + branch.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM 工资单明细 L INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号"
                              " WHERE S.年月 >= ? AND S.年月 <= ? AND ") +
               countedPayslips(QStringLiteral("S"), q.approval);
        params << q.fromMonth << q.toMonth;
        addCardFilter(q, QStringLiteral("L"), sql, params);
        // The item rows' condition on the line's department, where there is one.
        if (bound && q.departmentOf != PayslipDepartmentOf::Item) {
            sql += QStringLiteral(" AND L.部门编号 IN (%1)").arg(BoundList(q.departments.size()));
            for (const QString& d : q.departments)
                params << d;
        }
    }
    // The kept departments compared on the lines' rows when the column is a line's.
    const bool keptOnLines = !bound && isLineKey(keptColumn);
    // The lines' keys by line ID: where they start in lineValues, a block for all lines.
    QHash<qint64, size_t> lineAt;
    std::vector<QVariant> lineValues;
    std::vector<qint64> groupLines;  // with the lines apart, the line of each group

    QHash<QString, std::vector<int>> columnsOfItem;
    if (!byMonth)
        for (int i = 0; i < static_cast<int>(n); ++i)
            columnsOfItem[q.items[static_cast<size_t>(i)].code].push_back(i);
    ItemCodes codes(columnsOfItem);
    QHash<QString, size_t> groups;
    const int keyCount = static_cast<int>(keys.size());
    // Summed here, groups are told apart by every key (the looked-up ones are not read yet) and meet under the
    // shown keys afterwards.
    const size_t groupKeys = sumHere ? keys.size() : shownKeys;
    const int countColumn = keyCount + (caseColumns ? static_cast<int>(n) : 2);
    struct LineSums {
        qint64 lines = 0;
        double gross = 0;
        double net = 0;
    };
    QHash<QString, LineSums> lineCounts;
    // Rows of one group mostly come one after another (a line's item rows): a row whose keys read as those of
    // the row before goes where that one went, without looking up its group or its department again.
    std::vector<QString> lastTexts(keys.size());
    std::vector<int> readKeys;  // the keys the item rows carry (not those read apart, Null there)
    for (int k = 0; k < keyCount; ++k)
        if ((!sumHere || !(keyColumn(keys[static_cast<size_t>(k)]).join & outside)) && !isLineKey(k))
            readKeys.push_back(k);
    // The keys of the item row itself; the others are its line's or its payslip's.
    std::vector<int> itemKeys;
    for (int k : readKeys)
        if (ofItemRow(keys[static_cast<size_t>(k)]))
            itemKeys.push_back(k);
    const int lineColumn = countColumn + (q.lineCount ? 1 + (q.lineTotals ? 2 : 0) : 0);
    qint64 lastLine = -1;
    QString keyBuffer;  // a key's text as the row holds it, compared before it is copied
    QString codeBuffer;
    QString groupId;
    bool hasLast = false;
    std::optional<size_t> lastGroup;  // none: the row before was of a department not kept
    const auto take = [&](const auto& r) {
        if (q.lineCount && !r.isNull(countColumn)) {
            if (!bound && !kept.contains(r.text(keptColumn)))
                return;
            LineSums& sums = lineCounts[r.text(0)];
            sums.lines += r.integer(countColumn);
            if (q.lineTotals) {
                sums.gross += r.number(countColumn + 1);
                sums.net += r.number(countColumn + 2);
            }
            hasLast = false;
            return;
        }
        // The item code, read once; Null on the rows read apart.
        const QStringView code = caseColumns ? QStringView() : r.textIn(keyCount, codeBuffer);
        if ((linesApart || !apartRows.empty()) && code.isNull()) {
            const qint64 mark = r.integer(keyCount + 1);
            hasLast = false;
            if (mark == linesMark) {
                if (keptOnLines && !kept.contains(r.text(keptColumn)))
                    return;
                lineAt.insert(r.integer(lineColumn), lineValues.size());
                for (int k : lineKeys)
                    lineValues.push_back(r.value(k));
                return;
            }
            LookupApart& l = apartRows[static_cast<size_t>(mark)];
            l.found.insert(r.text(static_cast<int>(l.codeKey)), l.values.size());
            for (size_t k : l.given)
                l.values.push_back(r.value(static_cast<int>(k)));
            return;
        }
        bool same = hasLast;
        // Another item row of the line before: only its own keys are read again.
        const qint64 line = sumHere ? r.integer(lineColumn) : -1;
        const bool sameLine = same && sumHere && line == lastLine;
        lastLine = line;
        // With the lines apart, another line is another group, whatever its item rows' keys.
        if (linesApart && !sameLine)
            same = false;
        for (int k : sameLine ? itemKeys : readKeys) {
            QString& last = lastTexts[static_cast<size_t>(k)];
            const QStringView t = r.textIn(k, keyBuffer);
            if (!sameText(t, last)) {
                same = false;
                last = t.toString();
            }
        }
        if (!same) {
            hasLast = true;
            lastGroup.reset();
            if (bound || keptOnLines || kept.contains(lastTexts[static_cast<size_t>(keptColumn)])) {
                // The keys' texts, each closed by a separator: those not read are Null on the item rows.
                groupId.clear();
                if (linesApart) {
                    groupId += QString::number(line);
                    groupId += QChar(0x1f);
                }
                for (size_t k = 0; k < groupKeys; ++k) {
                    groupId += lastTexts[k];
                    groupId += QChar(0x1f);
                }
                auto it = groups.constFind(groupId);
                if (it == groups.cend()) {
                    std::vector<QVariant> rowKeys;
                    rowKeys.reserve(groupKeys);
                    for (size_t k = 0; k < groupKeys; ++k)
                        rowKeys.push_back(r.value(static_cast<int>(k)));
                    it = groups.insert(groupId, out.size());
                    out.push_back({std::move(rowKeys), std::vector<double>(static_cast<size_t>(n), 0.0), 0});
                    if (linesApart)
                        groupLines.push_back(line);
                }
                lastGroup = *it;
            }
        }
        if (!lastGroup)
            return;
        PayslipPivotRow& row = out[*lastGroup];
        int next = keyCount;
        if (caseColumns) {
            for (qsizetype i = 0; i < n; ++i)
                row.amounts[static_cast<size_t>(i)] += r.number(next++);
        } else if (const std::vector<int>* cols = codes.columns(code)) {
            const double amount = r.number(next + 1);
            for (int c : *cols)
                row.amounts[static_cast<size_t>(c)] += amount;
        }
    };
    // A row per group of departments and months is taken in one exchange: read through a cursor, the
    // statement could not be run by the engine's parallel workers.
    if (itemSums)
        for (const SqlRow& row : db.rows(sql, params))
            take(HeldRow(row));
    else
        db.scan(sql, params, take);
    if (linesApart) {
        // Groups whose line was not read go; the others close up in place.
        size_t onLines = 0;
        for (size_t g = 0; g < out.size(); ++g) {
            const auto it = lineAt.constFind(groupLines[g]);
            if (it == lineAt.cend())
                continue;
            for (size_t j = 0; j < lineKeys.size(); ++j)
                out[g].keys[static_cast<size_t>(lineKeys[j])] = lineValues[*it + j];
            if (onLines != g)
                out[onLines] = std::move(out[g]);
            ++onLines;
        }
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(onLines), out.end());
    }
    if (sumHere)
        out = withLookups(apartRows, shownKeys, std::move(out));
    if (q.lineCount)
        for (PayslipPivotRow& row : out) {
            const LineSums sums = lineCounts.value(TextOf(row.keys.front()));
            row.lines = sums.lines;
            row.gross = sums.gross;
            row.net = sums.net;
        }
    return out;
}

std::vector<PayslipLineTotals> ReadPayslipLineTotals(Database& db, const QString& fromMonth, const QString& toMonth,
                                                     const QStringList& departments, PayslipApproval approval)
{
    std::vector<PayslipLineTotals> out;
    if (departments.isEmpty())
        return out;
    const bool bound = departments.size() <= kMaxBoundDepartments;
    SqlParams params{fromMonth, toMonth};
    QString sql = QStringLiteral("SELECT S.年月, L.部门编号, SUM(L.应发金额) AS 应发金额, SUM(L.实发金额) AS 实发金额 FROM 工资单明细 L"
                                 " INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号 WHERE S.年月 >= ? AND S.年月 <= ? AND ") +
                  countedPayslips(QStringLiteral("S"), approval);
    if (bound) {
        sql += QStringLiteral(" AND L.部门编号 IN (%1)").arg(BoundList(departments.size()));
        for (const QString& d : departments)
            params << d;
    }
    sql += QStringLiteral(" GROUP BY S.年月, L.部门编号");
    const QSet<QString> kept(departments.begin(), departments.end());
    QHash<QString, size_t> months;
    db.forEach(sql, params, [&](const SqlRow& r) {
        if (!kept.contains(r.text(u"部门编号")))
            return;
        const QString month = r.text(u"年月");
        auto it = months.constFind(month);
        if (it == months.cend()) {
            it = months.insert(month, out.size());
            out.push_back({month, 0, 0});
        }
        out[*it].gross += r.number(u"应发金额");
        out[*it].net += r.number(u"实发金额");
    });
    return out;
}

QHash<QString, int> PayReportDepartmentOrder(const QStringList& departments)
{
    QHash<QString, int> order;
    order.reserve(departments.size());
    for (int i = 0; i < departments.size(); ++i)
        order.insert(departments[i], i);
    return order;
}

void SortPayReportRows(std::vector<PayslipPivotRow>& rows, const QStringList& departments,
                       std::initializer_list<size_t> thenBy)
{
    const QHash<QString, int> order = PayReportDepartmentOrder(departments);
    // Each row's place and texts are taken once, not at every comparison (tens of thousands of lines), the
    // texts of all rows in one block.
    const size_t width = thenBy.size();
    std::vector<int> place(rows.size());
    std::vector<QString> texts;
    texts.reserve(rows.size() * width);
    for (size_t i = 0; i < rows.size(); ++i) {
        place[i] = order.value(PivotKeyText(rows[i], 0));
        for (size_t k : thenBy)
            texts.push_back(PivotKeyText(rows[i], k));
    }
    std::vector<size_t> sorted(rows.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
        if (place[a] != place[b])
            return place[a] < place[b];
        for (size_t k = 0; k < width; ++k)
            if (texts[a * width + k] != texts[b * width + k])
                return texts[a * width + k] < texts[b * width + k];
        return false;
    });
    std::vector<PayslipPivotRow> out;
    out.reserve(rows.size());
    for (size_t i : sorted)
        out.push_back(std::move(rows[i]));
    rows = std::move(out);
}

QString PivotKeyText(const PayslipPivotRow& row, size_t key)
{
    return TextOf(row.keys[key]);
}

void AddPayReportAmounts(QStringList& line, const std::vector<double>& amounts, std::vector<double>& totals)
{
    line.reserve(line.size() + static_cast<qsizetype>(amounts.size()));
    for (size_t i = 0; i < amounts.size(); ++i) {
        line << FixedText(amounts[i], 2);
        totals[i] += amounts[i];
    }
}

void NumberPayReportLines(std::vector<QStringList>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i][0] = QString::number(i + 1);
}

std::vector<QStringList> PayReportLines(const std::vector<PayslipPivotRow>& rows, size_t amountCount,
                                        const std::function<QStringList(const PayslipPivotRow&)>& keyCells,
                                        const QStringList& totalHead, const QString& totalTail)
{
    std::vector<QStringList> lines;
    lines.reserve(rows.size() + 1);
    std::vector<double> totals(amountCount, 0.0);
    // An amount met again shares the text made for it: a column of many lines repeats a few amounts (zeros,
    // fixed allowances), and each text made anew is an allocation. Kept to a few thousand amounts, in a table
    // of its own: a million cells looked up through a general hash took longer than the rest of the lines.
    constexpr size_t kSlots = 8192;  // twice the amounts kept, a power of two
    constexpr size_t kSharedAmounts = kSlots / 2;
    struct Shared {
        double amount = 0;
        QString text;  // null: a free slot
    };
    std::vector<Shared> shared(kSlots);
    size_t sharedCount = 0;
    const auto amountText = [&](double a) -> QString {
        quint64 bits = 0;
        const double key = a == 0 ? 0.0 : a;  // 0 and -0 meet, as they compare
        std::memcpy(&bits, &key, sizeof bits);
        for (size_t i = (bits * 0x9E3779B97F4A7C15ull) >> 51;; i = (i + 1) % kSlots) {
            Shared& slot = shared[i];
            if (slot.text.isNull()) {
                QString text = FixedText(a, 2);
                if (sharedCount < kSharedAmounts) {
                    slot = {a, text};
                    ++sharedCount;
                }
                return text;
            }
            if (slot.amount == a)
                return slot.text;
        }
    };
    for (const PayslipPivotRow& r : rows) {
        const QStringList cells = keyCells(r);
        // Each line in one allocation: tens of thousands of lines of sixty amounts.
        QStringList line;
        line.reserve(cells.size() + static_cast<qsizetype>(r.amounts.size()) + 2);
        line << QString() << cells;
        for (size_t i = 0; i < r.amounts.size(); ++i) {
            line << amountText(r.amounts[i]);
            totals[i] += r.amounts[i];
        }
        line << QString();
        lines.push_back(std::move(line));
    }
    NumberPayReportLines(lines);
    if (!lines.empty()) {
        QStringList total = totalHead;
        for (double t : totals)
            total << FixedText(t, 2);
        total << totalTail;
        lines.push_back(total);
    }
    return lines;
}
