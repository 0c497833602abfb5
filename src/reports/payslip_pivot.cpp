#include "reports/PayslipPivot.h"

#include "platform/Database.h"
#include "reports/ReportScope.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

enum Join : unsigned {
    kNoJoin = 0,
    kStaffJoin = 1,
    kItemDeptJoin = 2,
    kLineDeptJoin = 4,
    kPostJoin = 8,
};

struct KeyColumn {
    const char* expr;
    unsigned join;
};

// In the order of PayslipKey. A key with a join is a name looked up by a code of the payslip rows.
constexpr std::array<KeyColumn, 18> kKeyColumns{{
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
}};

const KeyColumn& keyColumn(PayslipKey key)
{
    return kKeyColumns.at(static_cast<size_t>(key));
}

// Each lookup: the code of the payslip rows it goes by, and its join on a grouped code.
struct Lookup {
    Join join;
    const char* code;
    const char* on;  // %1: the grouped code
};
constexpr std::array<Lookup, 4> kLookups{{
    {kStaffJoin, "工资单项目明细.员工编号", " INNER JOIN 员工档案 E ON E.工号 = %1"},
    {kItemDeptJoin, "工资单项目明细.部门编号", " INNER JOIN 职能部门new DI ON DI.职能部门编号 = %1"},
    {kLineDeptJoin, "L.部门编号", " INNER JOIN 职能部门new DL ON DL.职能部门编号 = %1"},
    {kPostJoin, "L.岗位编号", " INNER JOIN 岗位信息new P ON P.岗位代号 = %1"},
}};

// The one place that says which payslips the reports count.
QString countedPayslips(const QString& alias, PayslipApproval approval)
{
    const QString notVoided = alias + QStringLiteral(".作废日期 IS NULL");
    if (approval == PayslipApproval::Any)
        return notVoided;
    return alias + QStringLiteral(".审批通过 = 1 AND ") + notVoided;
}

QString departmentColumn(PayslipDepartmentOf of)
{
    return of == PayslipDepartmentOf::Line ? QStringLiteral("L.部门编号") : QStringLiteral("工资单项目明细.部门编号");
}

QString groupText(const std::vector<QVariant>& keys)
{
    QString out;
    for (const QVariant& k : keys) {
        out += TextOf(k);
        out += QChar(0x1f);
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
    if (!bound)
        keys.push_back(q.departmentOf == PayslipDepartmentOf::Line ? PayslipKey::LineDepartment : PayslipKey::ItemDepartment);
    unsigned joins = q.staffRecord ? kStaffJoin : kNoJoin;
    for (PayslipKey k : keys)
        joins |= keyColumn(k).join;
    // The payslip rows are summed per code (g.b0, g.b1, ...); names are looked up once per group afterwards,
    // not once per item row. A name depends on its code alone, so the groups are the same.
    QStringList codes;
    auto grouped = [&codes](const QString& code) {
        qsizetype i = codes.indexOf(code);
        if (i < 0) {
            i = codes.size();
            codes << code;
        }
        return QStringLiteral("g.b%1").arg(i);
    };
    QStringList keyExprs;
    for (PayslipKey k : keys)
        keyExprs << (keyColumn(k).join == kNoJoin ? grouped(QString::fromUtf8(keyColumn(k).expr)) : QString::fromUtf8(keyColumn(k).expr));
    QString lookups;
    for (const Lookup& l : kLookups)
        if (joins & l.join)
            lookups += QString::fromUtf8(l.on).arg(grouped(QString::fromUtf8(l.code)));
    const qsizetype n = static_cast<qsizetype>(q.items.size());
    const bool caseColumns = q.method == PivotMethod::CaseColumns;

    SqlParams params;
    QStringList inner;
    for (qsizetype i = 0; i < codes.size(); ++i)
        inner << codes[i] + QStringLiteral(" AS b%1").arg(i);
    QStringList select = keyExprs;
    if (caseColumns) {
        if (n > 0) {
            inner << PivotColumns(PivotSource::PayslipItems, n);
            for (qsizetype i = 1; i <= n; ++i)
                select << QStringLiteral("g.c%1").arg(i);
        }
        params += PivotParams(q.items);
    } else {
        inner << QStringLiteral("工资单项目明细.工资项目编号 AS 项目") << QStringLiteral("SUM(工资单项目明细.金额) AS 金额");
        select << QStringLiteral("g.项目") << QStringLiteral("g.金额");
    }
    if (q.lineCount)
        select << QStringLiteral("NULL AS 人数");
    QString sql = QStringLiteral("SELECT ") + inner.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM 工资单项目明细 INNER JOIN 工资单明细 L ON L.明细ID = 工资单项目明细.明细ID"
                                 " INNER JOIN 工资单 S ON S.工资单编号 = L.工资单编号");
    sql += QStringLiteral(" WHERE S.年月 >= ? AND S.年月 <= ? AND ") + countedPayslips(QStringLiteral("S"), q.approval);
    params << q.fromMonth << q.toMonth;
    if (bound) {
        sql += QStringLiteral(" AND %1 IN (%2)").arg(departmentColumn(q.departmentOf), BoundList(q.departments.size()));
        for (const QString& d : q.departments)
            params << d;
    }
    if (q.departmentOf == PayslipDepartmentOf::ItemAndLine)
        sql += QStringLiteral(" AND L.部门编号 = 工资单项目明细.部门编号");
    QStringList groupBy = codes;
    if (!caseColumns)
        groupBy << QStringLiteral("工资单项目明细.工资项目编号");
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", "));
    sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + sql + QStringLiteral(") g") + lookups;
    // The line counts come as rows of their own in the same statement (a join of the counts made one
    // engine read every month's item rows): the department first and last, Null elsewhere, the count last.
    if (q.lineCount) {
        QStringList countSelect{QStringLiteral("L2.部门编号")};
        for (size_t k = 1; k < keys.size(); ++k)
            countSelect << (!bound && k + 1 == keys.size() ? QStringLiteral("L2.部门编号") : QStringLiteral("NULL"));
        const qsizetype valueColumns = caseColumns ? n : 2;
        for (qsizetype i = 0; i < valueColumns; ++i)
            countSelect << QStringLiteral("NULL");
        countSelect << QStringLiteral("COUNT(L2.员工编号)");
        sql += QStringLiteral(" UNION ALL SELECT ") + countSelect.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM 工资单明细 L2 INNER JOIN 工资单 S2 ON S2.工资单编号 = L2.工资单编号"
                              " WHERE S2.年月 >= ? AND S2.年月 <= ? AND ") +
               countedPayslips(QStringLiteral("S2"), q.approval);
        params << q.fromMonth << q.toMonth;
        if (bound) {
            sql += QStringLiteral(" AND L2.部门编号 IN (%1)").arg(BoundList(q.departments.size()));
            for (const QString& d : q.departments)
                params << d;
        }
        sql += QStringLiteral(" GROUP BY L2.部门编号");
    }

    QHash<QString, std::vector<int>> columnsOfItem;
    for (int i = 0; i < static_cast<int>(n); ++i)
        columnsOfItem[q.items[static_cast<size_t>(i)].code].push_back(i);
    QHash<QString, size_t> groups;
    const int keyCount = static_cast<int>(keys.size());
    const int countColumn = keyCount + (caseColumns ? static_cast<int>(n) : 2);
    QHash<QString, qint64> lineCounts;
    // Rows of one group mostly come one after another: the group of the row before is tried first.
    size_t last = 0;
    bool hasLast = false;
    auto sameKeys = [&](const SqlRow& r, const PayslipPivotRow& g) {
        for (size_t k = 0; k < shownKeys; ++k) {
            const QVariant& a = r.value(static_cast<int>(k));
            const QVariant& b = g.keys[k];
            if (a.typeId() != b.typeId() || a.isNull() != b.isNull() || a != b)
                return false;
        }
        return true;
    };
    db.forEach(sql, params, [&](const SqlRow& r) {
        if (!bound && !kept.contains(r.value(keyCount - 1).toString()))
            return;
        if (q.lineCount && !r.value(countColumn).isNull()) {
            lineCounts[r.value(0).toString()] += IntegerOf(r.value(countColumn));
            return;
        }
        if (!hasLast || !sameKeys(r, out[last])) {
            std::vector<QVariant> rowKeys;
            rowKeys.reserve(shownKeys);
            for (size_t k = 0; k < shownKeys; ++k)
                rowKeys.push_back(r.value(static_cast<int>(k)));
            const QString id = groupText(rowKeys);
            auto it = groups.constFind(id);
            if (it == groups.cend()) {
                it = groups.insert(id, out.size());
                out.push_back({std::move(rowKeys), std::vector<double>(static_cast<size_t>(n), 0.0), 0});
            }
            last = *it;
            hasLast = true;
        }
        PayslipPivotRow& row = out[last];
        int next = keyCount;
        if (caseColumns) {
            for (qsizetype i = 0; i < n; ++i)
                row.amounts[static_cast<size_t>(i)] += NumberOf(r.value(next++));
        } else {
            const auto cols = columnsOfItem.constFind(r.value(next).toString());
            const double amount = NumberOf(r.value(next + 1));
            next += 2;
            if (cols != columnsOfItem.cend())
                for (int c : *cols)
                    row.amounts[static_cast<size_t>(c)] += amount;
        }
    });
    if (q.lineCount)
        for (PayslipPivotRow& row : out)
            row.lines = lineCounts.value(TextOf(row.keys.front()));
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
