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

// How one query is read, decided once from the query and the engine: the keys its statement carries
// (those asked for, then those only read) and the way its rows are summed.
struct PivotPlan {
    explicit PivotPlan(const PayslipPivotQuery& query) : q(query) {}

    const PayslipPivotQuery& q;
    // A long list (every department ticked) is read for the company and kept by code here.
    bool bound = true;
    QSet<QString> kept;
    std::vector<PayslipKey> keys;
    size_t shownKeys = 0;
    // The column the kept departments are compared with: a key already asked for, else one more.
    int keptColumn = -1;
    unsigned joins = kNoJoin;
    bool byMonth = false;  // a column per month, not per item
    qsizetype n = 0;       // the value columns
    // Joins by a code that is one of the keys.
    unsigned byKey = 0;
    // The item rows summed here as they come, the joins by a key read apart.
    bool sumHere = false;
    // The item sums made in an inner statement, the columns picked from them outside.
    bool itemSums = false;
    bool caseColumns = false;
    bool itemRows = false;
    // The joins made outside the inner statement (grouped), or read apart (summed here).
    unsigned outside = 0;
    // One month summed here: the keys of the line and its payslip, read once per line as rows of their own.
    std::vector<int> lineKeys;
    bool wrapped = false;  // an inner statement (g) with the joins outside it
    // The staff record looked up once per line (summed here over the company).
    bool staffByLine = false;

    bool linesApart() const { return !lineKeys.empty(); }
    bool isLineKey(int k) const { return std::find(lineKeys.begin(), lineKeys.end(), k) != lineKeys.end(); }
    int keyCount() const { return static_cast<int>(keys.size()); }
    // The columns after the keys: the values, the line count and totals, the line's ID.
    int countColumn() const { return keyCount() + (caseColumns ? static_cast<int>(n) : 2); }
    int lineColumn() const { return countColumn() + (q.lineCount ? 1 + (q.lineTotals ? 2 : 0) : 0); }
    // Whether a join goes by a code that is one of the keys.
    bool joinsByKey(const Lookup& l) const
    {
        return std::any_of(keys.begin(), keys.end(), [&](PayslipKey k) {
            return keyColumn(k).join == kNoJoin && qstrcmp(keyColumn(k).expr, l.code) == 0;
        });
    }
};

PivotPlan planPivot(Database& db, const PayslipPivotQuery& q)
{
    PivotPlan p(q);
    p.bound = q.departments.size() <= kMaxBoundDepartments;
    if (!p.bound)
        p.kept = QSet<QString>(q.departments.begin(), q.departments.end());
    p.keys = q.keys;
    p.shownKeys = p.keys.size();
    if (!p.bound) {
        const PayslipKey kept = q.departmentOf == PayslipDepartmentOf::Line ? PayslipKey::LineDepartment : PayslipKey::ItemDepartment;
        const auto found = std::find(p.keys.begin(), p.keys.end(), kept);
        p.keptColumn = static_cast<int>(found - p.keys.begin());
        if (found == p.keys.end())
            p.keys.push_back(kept);
    }
    p.joins = q.staffRecord || q.staffCategories ? kStaffJoin : kNoJoin;
    if (q.postRecord)
        p.joins |= kPostJoin;
    for (PayslipKey k : p.keys)
        p.joins |= keyColumn(k).join;
    p.byMonth = !q.monthColumns.isEmpty();
    p.n = p.byMonth ? q.monthColumns.size() : static_cast<qsizetype>(q.items.size());
    const bool coarseKeys = std::all_of(p.keys.begin(), p.keys.end(), [](PayslipKey k) {
        return k == PayslipKey::ItemDepartment || k == PayslipKey::ItemDepartmentName ||
               k == PayslipKey::LineDepartment || k == PayslipKey::LineDepartmentName || k == PayslipKey::Month;
    });
    // One month's item rows are summed here on every engine: grouped per line, or summed by CASE columns, the
    // engine's work was several times the read of the rows, and grouped per department the engine, taking the
    // lines' department for the item rows' as rare, sorted them. Every join is then made by a key, the codes
    // it goes by told apart as keys not shown, and read once per code.
    const bool oneMonth = !p.byMonth && q.method != PivotMethod::ItemRows && q.fromMonth == q.toMonth &&
                          !(p.joins & kMainPostJoin);
    if (oneMonth)
        for (const Lookup& l : kLookups) {
            if (!(p.joins & l.join) || p.joinsByKey(l))
                continue;
            for (size_t k = 0; k < kKeyColumns.size(); ++k)
                if (kKeyColumns[k].join == kNoJoin && qstrcmp(kKeyColumns[k].expr, l.code) == 0) {
                    p.keys.push_back(static_cast<PayslipKey>(k));
                    break;
                }
        }
    // Joins by a code that is one of the keys: a looked-up column depends on its code alone, so such a join
    // gives the same groups and sums made once per group as once per item row.
    bool apart = true;  // every such join can be read apart
    for (const Lookup& l : kLookups)
        if ((p.joins & l.join) && p.joinsByKey(l)) {
            p.byKey |= l.join;
            apart = apart && l.table;
        }
    // Groups with many item rows per item (departments and months alone, or a range of months) are summed per
    // item, whichever grouped method is asked for: one CASE comparison per column and item row makes the
    // engine's work several times the read's. Where GROUP BY sorts, sorting millions of rows costs the same
    // again, so there the item rows are summed here as they come (a line's rows one after another) and the
    // joins by a key read apart once per code. Groups about as many as the item rows are left to the method.
    const bool manyRows = !p.byMonth && q.method != PivotMethod::ItemRows && (coarseKeys || q.fromMonth != q.toMonth);
    p.sumHere = apart && ((manyRows && GroupsBySorting(db)) || oneMonth);
    PivotMethod method = q.method;
    if (p.sumHere)
        method = PivotMethod::ItemRows;
    else if (manyRows && !coarseKeys)
        method = PivotMethod::GroupByItem;
    // Over departments and months (few groups) the item sums are made in an inner statement and the columns
    // pick from them in the same statement: a row per group comes back, not one per group and item. Where the
    // engine groups by hashing, so are the groups of many item rows each (a year by employee): a row per
    // employee comes in one exchange, where a row per employee and item through a cursor kept the grouping
    // from the server's parallel workers.
    p.itemSums = !p.byMonth && p.n > 0 && method != PivotMethod::ItemRows &&
                 (coarseKeys || (manyRows && !p.sumHere && !GroupsBySorting(db)));
    p.caseColumns = p.byMonth || p.itemSums || method == PivotMethod::CaseColumns;
    p.itemRows = !p.caseColumns && method == PivotMethod::ItemRows;

    // Grouped runs sum the payslip rows per code in an inner statement (g) and make the joins by a key once
    // per group outside it; summed here, those joins are read apart after the rows.
    p.outside = p.itemRows && !p.sumHere ? 0u : p.byKey;
    // One month summed here: the keys of the line and its payslip come once per line, as rows of their own in
    // the same statement, and the item rows carry only the line's ID and their own keys (the line's columns
    // read again on each of its sixty item rows made SQLite's statement nearly twice the plain read).
    if (p.sumHere && oneMonth)
        for (int k = 0; k < p.keyCount(); ++k) {
            const PayslipKey key = p.keys[static_cast<size_t>(k)];
            if (!(keyColumn(key).join & p.outside) && !ofItemRow(key))
                p.lineKeys.push_back(k);
        }
    p.wrapped = (p.outside != 0 && !p.sumHere) || p.itemSums;
    // Summed here over the company, a staff record wanted only to be there is looked up once per line, by the
    // line's staff number, and apart for the rare item row of another staff number: joined to every item row
    // it made the engine's read half as long again.
    p.staffByLine = p.sumHere && !p.bound && (p.joins & kStaffJoin) && !(p.outside & kStaffJoin) && !q.staffCategories &&
                    std::none_of(p.keys.begin(), p.keys.end(), [](PayslipKey k) { return keyColumn(k).join & kStaffJoin; });
    return p;
}

// The columns a row of its own carries after the value columns: Null in the line count and totals.
void addNullCounts(const PayslipPivotQuery& q, QStringList& columns)
{
    if (q.lineCount)
        columns << QStringLiteral("NULL");
    if (q.lineCount && q.lineTotals)
        columns << QStringLiteral("NULL") << QStringLiteral("NULL");
}

// The ticked departments compared with `column`, when they are bound.
void addDepartmentFilter(const PivotPlan& p, const QString& column, QString& sql, SqlParams& params)
{
    if (!p.bound)
        return;
    sql += QStringLiteral(" AND %1 IN (%2)").arg(column, BoundList(p.q.departments.size()));
    for (const QString& d : p.q.departments)
        params << d;
}

// The statement over the item rows: the keys, the value columns, the joins and conditions, grouped or not.
QString itemRowsStatement(const PivotPlan& p, SqlParams& params)
{
    const PayslipPivotQuery& q = p.q;
    // The grouped columns of the inner statement; without a wrap, the key columns themselves.
    QStringList grouped;
    QStringList inner;
    auto innerColumn = [&](const QString& expr) {
        if (!p.wrapped)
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
    for (size_t i = 0; i < p.keys.size(); ++i) {
        const PayslipKey k = p.keys[i];
        const QString expr = QString::fromUtf8(keyColumn(k).expr);
        if (keyColumn(k).join & p.outside)
            keyExprs << (p.sumHere ? QStringLiteral("NULL") : expr);
        else if (p.isLineKey(static_cast<int>(i)))
            keyExprs << QStringLiteral("NULL");
        else
            keyExprs << innerColumn(expr);
    }
    if (!p.wrapped)
        grouped = keyExprs;
    QString innerJoins, outerJoins;
    for (const Lookup& l : kLookups) {
        if (!(p.joins & l.join) || (p.staffByLine && l.join == kStaffJoin))
            continue;
        const QString code = QString::fromUtf8(l.code);
        if (!(p.outside & l.join))
            innerJoins += QString::fromUtf8(l.on).arg(code);
        else if (!p.sumHere)
            outerJoins += QString::fromUtf8(l.on).arg(innerColumn(code));
    }

    QStringList values;  // the value columns as the inner statement writes them, and as read outside
    QStringList valuesOutside;
    const qsizetype n = p.n;
    if (p.byMonth) {
        for (qsizetype i = 0; i < n; ++i) {
            values << QStringLiteral("SUM(CASE WHEN S.年月 = ? THEN 工资单项目明细.金额 ELSE 0 END) AS m%1").arg(i + 1);
            valuesOutside << QStringLiteral("g.m%1").arg(i + 1);
            params << q.monthColumns[i];
        }
    } else if (p.itemSums) {
        values << QStringLiteral("工资单项目明细.工资项目编号 AS 项目") << QStringLiteral("SUM(工资单项目明细.金额) AS 金额");
        for (qsizetype i = 0; i < n; ++i)
            valuesOutside << QStringLiteral("SUM(CASE WHEN g.项目 = ? THEN g.金额 ELSE 0 END) AS c%1").arg(i + 1);
        params += PivotParams(q.items);
    } else if (p.caseColumns) {
        if (n > 0)
            values << PivotColumns(PivotSource::PayslipItems, n);
        for (qsizetype i = 0; i < n; ++i)
            valuesOutside << QStringLiteral("g.c%1").arg(i + 1);
        params += PivotParams(q.items);
    } else {
        values << QStringLiteral("工资单项目明细.工资项目编号 AS 项目")
               << (p.itemRows ? QStringLiteral("工资单项目明细.金额") : QStringLiteral("SUM(工资单项目明细.金额) AS 金额"));
        valuesOutside << QStringLiteral("g.项目") << QStringLiteral("g.金额");
    }
    QStringList select = keyExprs;
    select << (p.wrapped ? valuesOutside : values);
    addNullCounts(q, select);
    // Summed here, the line of each item row last: within a line only the item row's own keys can differ.
    if (p.sumHere)
        select << QStringLiteral("L.明细ID");
    if (p.wrapped)
        inner << values;
    // CROSS JOIN keeps SQLite's order of tables as written: the line's staff record before its item rows.
    const QString from = p.staffByLine ? QStringLiteral(" FROM 工资单 S CROSS JOIN 工资单明细 L ON L.工资单编号 = S.工资单编号"
                                                        " LEFT JOIN 员工档案 E ON E.工号 = L.员工编号"
                                                        " CROSS JOIN 工资单项目明细 ON 工资单项目明细.明细ID = L.明细ID")
                                       : QStringLiteral(" FROM 工资单项目明细 INNER JOIN 工资单明细 L ON L.明细ID = 工资单项目明细.明细ID"
                                                        " INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号");
    QString sql = QStringLiteral("SELECT ") + (p.wrapped ? inner : select).join(QStringLiteral(", ")) + from + innerJoins;
    sql += QStringLiteral(" WHERE S.年月 >= ? AND S.年月 <= ? AND ") + countedPayslips(QStringLiteral("S"), q.approval);
    params << q.fromMonth << q.toMonth;
    if (p.staffByLine)
        sql += QStringLiteral(" AND (工资单项目明细.员工编号 = L.员工编号 AND E.工号 IS NOT NULL OR 工资单项目明细.员工编号 <> L.员工编号"
                              " AND EXISTS (SELECT 1 FROM 员工档案 E3 WHERE E3.工号 = 工资单项目明细.员工编号))");
    addCardFilter(q, QStringLiteral("L"), sql, params);
    if (!(p.outside & kStaffJoin) && q.staffCategories)
        sql += QStringLiteral(" AND ") + categoryCondition(q, QStringLiteral("E"), params);
    if (q.itemCondition) {
        sql += QStringLiteral(" AND 工资单项目明细.工资项目编号 IN (%1)").arg(BoundList(static_cast<qsizetype>(q.items.size())));
        for (const PayItemColumn& item : q.items)
            params << item.code;
    }
    addDepartmentFilter(p, departmentColumn(q.departmentOf), sql, params);
    if (q.departmentOf == PayslipDepartmentOf::ItemAndLine)
        sql += QStringLiteral(" AND L.部门编号 = 工资单项目明细.部门编号");
    QStringList groupBy = grouped;
    if (!p.caseColumns || p.itemSums)
        groupBy << QStringLiteral("工资单项目明细.工资项目编号");
    if (!groupBy.isEmpty() && !p.itemRows)
        sql += QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", "));
    if (p.wrapped) {
        sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + sql +
              QStringLiteral(") g") + outerJoins;
        if ((p.outside & kStaffJoin) && q.staffCategories)
            sql += QStringLiteral(" WHERE ") + categoryCondition(q, QStringLiteral("E"), params);
        if (p.itemSums)
            sql += QStringLiteral(" GROUP BY ") + keyExprs.join(QStringLiteral(", "));
    }
    return sql;
}

// The line counts as rows of their own in the same statement (a join of the counts made one engine read
// every month's item rows): the department first and last, Null elsewhere, the count last.
QString lineCountRows(const PivotPlan& p, SqlParams& params)
{
    const PayslipPivotQuery& q = p.q;
    QStringList countSelect{QStringLiteral("L2.部门编号")};
    for (size_t k = 1; k < p.keys.size(); ++k)
        countSelect << (static_cast<int>(k) == p.keptColumn ? QStringLiteral("L2.部门编号") : QStringLiteral("NULL"));
    const qsizetype valueColumns = p.caseColumns ? p.n : 2;
    for (qsizetype i = 0; i < valueColumns; ++i)
        countSelect << QStringLiteral("NULL");
    countSelect << QStringLiteral("COUNT(L2.员工编号)");
    if (q.lineTotals)
        countSelect << QStringLiteral("SUM(L2.应发金额)") << QStringLiteral("SUM(L2.实发金额)");
    if (p.sumHere)
        countSelect << QStringLiteral("NULL");
    QString sql = QStringLiteral(" UNION ALL SELECT ") + countSelect.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM 工资单明细 L2 INNER JOIN 工资单 S2 ON S2.工资单编号 = L2.工资单编号");
    if (q.staffCategories)
        sql += QStringLiteral(" INNER JOIN 员工档案 E2 ON E2.工号 = L2.员工编号");
    sql += QStringLiteral(" WHERE S2.年月 >= ? AND S2.年月 <= ? AND ") + countedPayslips(QStringLiteral("S2"), q.approval);
    params << q.fromMonth << q.toMonth;
    addCardFilter(q, QStringLiteral("L2"), sql, params);
    if (q.staffCategories)
        sql += QStringLiteral(" AND ") + categoryCondition(q, QStringLiteral("E2"), params);
    addDepartmentFilter(p, QStringLiteral("L2.部门编号"), sql, params);
    return sql + QStringLiteral(" GROUP BY L2.部门编号");
}

// Summed here, each join by a key reads its table as rows of its own: the code in its key's column, what
// it gives in theirs, no item code and the join's number as the amount.
QString lookupRows(const PivotPlan& p, const std::vector<LookupApart>& apartRows, SqlParams& params)
{
    QString sql;
    for (size_t i = 0; i < apartRows.size(); ++i) {
        const LookupApart& l = apartRows[i];
        QStringList branch;
        for (size_t k = 0; k < p.keys.size(); ++k)
            branch << (k == l.codeKey ? QString::fromUtf8(l.lookup->key)
                                      : keyColumn(p.keys[k]).join == l.lookup->join ? QString::fromUtf8(keyColumn(p.keys[k]).expr)
                                                                                    : QStringLiteral("NULL"));
        branch << QStringLiteral("NULL") << QString::number(i);
        addNullCounts(p.q, branch);
        if (p.sumHere)
            branch << QStringLiteral("NULL");
        sql += QStringLiteral(" UNION ALL SELECT ") + branch.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               QString::fromUtf8(l.lookup->table);
        if (l.lookup->join == kStaffJoin && p.q.staffCategories)
            sql += QStringLiteral(" WHERE ") + categoryCondition(p.q, QStringLiteral("E"), params);
    }
    return sql;
}

// The lines' own keys: a row per line of the months, in the line keys' columns, no item code, `mark` (the
// number after the joins') as the amount and the line's ID last.
QString lineRows(const PivotPlan& p, int mark, SqlParams& params)
{
    const PayslipPivotQuery& q = p.q;
    QStringList branch;
    for (size_t k = 0; k < p.keys.size(); ++k)
        branch << (p.isLineKey(static_cast<int>(k)) ? QString::fromUtf8(keyColumn(p.keys[k]).expr) : QStringLiteral("NULL"));
    branch << QStringLiteral("NULL") << QString::number(mark);
    addNullCounts(q, branch);
    branch << QStringLiteral("L.明细ID");
    QString sql = QStringLiteral(" UNION ALL SELECT ") + branch.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM 工资单明细 L INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号"
                                 " WHERE S.年月 >= ? AND S.年月 <= ? AND ") +
                  countedPayslips(QStringLiteral("S"), q.approval);
    params << q.fromMonth << q.toMonth;
    addCardFilter(q, QStringLiteral("L"), sql, params);
    // The item rows' condition on the line's department, where there is one.
    if (q.departmentOf != PayslipDepartmentOf::Item)
        addDepartmentFilter(p, QStringLiteral("L.部门编号"), sql, params);
    return sql;
}

// The rows of the statement summed into groups as they come: item rows into their group's columns, the line
// counts, the rows read apart (joins by a key, the lines' keys) kept for afterwards.
class PivotSums {
public:
    PivotSums(const PivotPlan& plan, std::vector<LookupApart>& apartRows)
        : p_(plan), apartRows_(apartRows), linesMark_(static_cast<int>(apartRows.size())),
          keptOnLines_(!plan.bound && plan.isLineKey(plan.keptColumn)),
          groupKeys_(plan.sumHere ? plan.keys.size() : plan.shownKeys), countColumn_(plan.countColumn()),
          lineColumn_(plan.lineColumn()), codes_(columnsOfItem_), lastTexts_(plan.keys.size())
    {
        if (!p_.byMonth)
            for (int i = 0; i < static_cast<int>(p_.n); ++i)
                columnsOfItem_[p_.q.items[static_cast<size_t>(i)].code].push_back(i);
        for (int k = 0; k < p_.keyCount(); ++k)
            if ((!p_.sumHere || !(keyColumn(p_.keys[static_cast<size_t>(k)]).join & p_.outside)) && !p_.isLineKey(k))
                readKeys_.push_back(k);
        for (int k : readKeys_)
            if (ofItemRow(p_.keys[static_cast<size_t>(k)]))
                itemKeys_.push_back(k);
    }

    int linesMark() const { return linesMark_; }

    template <class Row>
    void take(const Row& r)
    {
        if (p_.q.lineCount && !r.isNull(countColumn_)) {
            takeCount(r);
            return;
        }
        // The item code, read once; Null on the rows read apart.
        const QStringView code = p_.caseColumns ? QStringView() : r.textIn(p_.keyCount(), codeBuffer_);
        if ((p_.linesApart() || !apartRows_.empty()) && code.isNull()) {
            takeApart(r);
            return;
        }
        findGroup(r);
        if (!lastGroup_)
            return;
        PayslipPivotRow& row = out_[*lastGroup_];
        int next = p_.keyCount();
        if (p_.caseColumns) {
            for (qsizetype i = 0; i < p_.n; ++i)
                row.amounts[static_cast<size_t>(i)] += r.number(next++);
        } else if (const std::vector<int>* cols = codes_.columns(code)) {
            const double amount = r.number(next + 1);
            for (int c : *cols)
                row.amounts[static_cast<size_t>(c)] += amount;
        }
    }

    // The groups, with the lines' keys and the joins read apart filled in and the line counts given.
    std::vector<PayslipPivotRow> finish()
    {
        if (p_.linesApart()) {
            // Groups whose line was not read go; the others close up in place.
            size_t onLines = 0;
            for (size_t g = 0; g < out_.size(); ++g) {
                const auto it = lineAt_.constFind(groupLines_[g]);
                if (it == lineAt_.cend())
                    continue;
                for (size_t j = 0; j < p_.lineKeys.size(); ++j)
                    out_[g].keys[static_cast<size_t>(p_.lineKeys[j])] = lineValues_[*it + j];
                if (onLines != g)
                    out_[onLines] = std::move(out_[g]);
                ++onLines;
            }
            out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(onLines), out_.end());
        }
        if (p_.sumHere)
            out_ = withLookups(apartRows_, p_.shownKeys, std::move(out_));
        if (p_.q.lineCount)
            for (PayslipPivotRow& row : out_) {
                const LineSums sums = lineCounts_.value(TextOf(row.keys.front()));
                row.lines = sums.lines;
                row.gross = sums.gross;
                row.net = sums.net;
            }
        return std::move(out_);
    }

private:
    template <class Row>
    void takeCount(const Row& r)
    {
        hasLast_ = false;
        if (!p_.bound && !p_.kept.contains(r.text(p_.keptColumn)))
            return;
        LineSums& sums = lineCounts_[r.text(0)];
        sums.lines += r.integer(countColumn_);
        if (p_.q.lineTotals) {
            sums.gross += r.number(countColumn_ + 1);
            sums.net += r.number(countColumn_ + 2);
        }
    }

    // A row read apart: a line's keys, or what a join by a key found for a code.
    template <class Row>
    void takeApart(const Row& r)
    {
        const qint64 mark = r.integer(p_.keyCount() + 1);
        hasLast_ = false;
        if (mark == linesMark_) {
            if (keptOnLines_ && !p_.kept.contains(r.text(p_.keptColumn)))
                return;
            lineAt_.insert(r.integer(lineColumn_), lineValues_.size());
            for (int k : p_.lineKeys)
                lineValues_.push_back(r.value(k));
            return;
        }
        LookupApart& l = apartRows_[static_cast<size_t>(mark)];
        l.found.insert(r.text(static_cast<int>(l.codeKey)), l.values.size());
        for (size_t k : l.given)
            l.values.push_back(r.value(static_cast<int>(k)));
    }

    // Rows of one group mostly come one after another (a line's item rows): a row whose keys read as those of
    // the row before goes where that one went, without looking up its group or its department again.
    template <class Row>
    void findGroup(const Row& r)
    {
        bool same = hasLast_;
        // Another item row of the line before: only its own keys are read again.
        const qint64 line = p_.sumHere ? r.integer(lineColumn_) : -1;
        const bool sameLine = same && p_.sumHere && line == lastLine_;
        lastLine_ = line;
        // With the lines apart, another line is another group, whatever its item rows' keys.
        if (p_.linesApart() && !sameLine)
            same = false;
        for (int k : sameLine ? itemKeys_ : readKeys_) {
            QString& last = lastTexts_[static_cast<size_t>(k)];
            const QStringView t = r.textIn(k, keyBuffer_);
            if (!sameText(t, last)) {
                same = false;
                last = t.toString();
            }
        }
        if (same)
            return;
        hasLast_ = true;
        lastGroup_.reset();
        if (!p_.bound && !keptOnLines_ && !p_.kept.contains(lastTexts_[static_cast<size_t>(p_.keptColumn)]))
            return;
        // The keys' texts, each closed by a separator: those not read are Null on the item rows.
        groupId_.clear();
        if (p_.linesApart()) {
            groupId_ += QString::number(line);
            groupId_ += QChar(0x1f);
        }
        for (size_t k = 0; k < groupKeys_; ++k) {
            groupId_ += lastTexts_[k];
            groupId_ += QChar(0x1f);
        }
        auto it = groups_.constFind(groupId_);
        if (it == groups_.cend()) {
            std::vector<QVariant> rowKeys;
            rowKeys.reserve(groupKeys_);
            for (size_t k = 0; k < groupKeys_; ++k)
                rowKeys.push_back(r.value(static_cast<int>(k)));
            it = groups_.insert(groupId_, out_.size());
            out_.push_back({std::move(rowKeys), std::vector<double>(static_cast<size_t>(p_.n), 0.0), 0});
            if (p_.linesApart())
                groupLines_.push_back(line);
        }
        lastGroup_ = *it;
    }

    struct LineSums {
        qint64 lines = 0;
        double gross = 0;
        double net = 0;
    };

    const PivotPlan& p_;
    std::vector<LookupApart>& apartRows_;
    const int linesMark_;
    // The kept departments compared on the lines' rows when the column is a line's.
    const bool keptOnLines_;
    // Summed here, groups are told apart by every key (the looked-up ones are not read yet) and meet under the
    // shown keys afterwards.
    const size_t groupKeys_;
    const int countColumn_;
    const int lineColumn_;
    QHash<QString, std::vector<int>> columnsOfItem_;
    ItemCodes codes_;
    std::vector<int> readKeys_;  // the keys the item rows carry (not those read apart, Null there)
    std::vector<int> itemKeys_;  // the keys of the item row itself; the others are its line's or its payslip's
    std::vector<PayslipPivotRow> out_;
    QHash<QString, size_t> groups_;
    QHash<QString, LineSums> lineCounts_;
    // The lines' keys by line ID: where they start in lineValues_, a block for all lines.
    QHash<qint64, size_t> lineAt_;
    std::vector<QVariant> lineValues_;
    std::vector<qint64> groupLines_;  // with the lines apart, the line of each group
    std::vector<QString> lastTexts_;
    qint64 lastLine_ = -1;
    QString keyBuffer_;  // a key's text as the row holds it, compared before it is copied
    QString codeBuffer_;
    QString groupId_;
    bool hasLast_ = false;
    std::optional<size_t> lastGroup_;  // none: the row before was of a department not kept
};

} // namespace

QString PayMonthText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMM"));
}

std::vector<PayslipPivotRow> ReadPayslipPivot(Database& db, const PayslipPivotQuery& q)
{
    if (q.departments.isEmpty())
        return {};
    const PivotPlan plan = planPivot(db, q);
    SqlParams params;
    QString sql = itemRowsStatement(plan, params);
    if (q.lineCount)
        sql += lineCountRows(plan, params);
    std::vector<LookupApart> apartRows = plan.sumHere ? lookupsApart(plan.keys, plan.outside) : std::vector<LookupApart>();
    sql += lookupRows(plan, apartRows, params);
    PivotSums sums(plan, apartRows);
    if (plan.linesApart())
        sql += lineRows(plan, sums.linesMark(), params);
    // A row per group of departments and months is taken in one exchange: read through a cursor, the
    // statement could not be run by the engine's parallel workers.
    if (plan.itemSums)
        for (const SqlRow& row : db.rows(sql, params))
            sums.take(HeldRow(row));
    else
        db.scan(sql, params, [&](const SqlRowView& r) { sums.take(r); });
    return sums.finish();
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
