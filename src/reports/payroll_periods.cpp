#include "reports/PayrollPeriods.h"

#include "platform/Database.h"
#include "platform/TypedText.h"
#include "reports/PayslipPivot.h"
#include "reports/ReportScope.h"
#include "reports/screen_parts.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The payslip lines a monthly run counts: of its month, its departments, its payment kind or categories,
// with a staff record and an existing post for the item sums.
PayslipPivotQuery monthlyQuery(const MonthlyPayRun& run, const QStringList& departments)
{
    PayslipPivotQuery q;
    q.fromMonth = PayMonthText(run.month);
    q.toMonth = q.fromMonth;
    q.departments = departments;
    q.departmentOf = PayslipDepartmentOf::Line;
    q.items = run.items;
    q.staffRecord = true;
    q.postRecord = true;
    q.cardFlag = run.cardFlag;
    q.staffCategories = run.categories;
    return q;
}

} // namespace

MonthlyPaySummary MonthlyPaySummaryLines(Database& db, const MonthlyPayRun& run)
{
    PayslipPivotQuery q = monthlyQuery(run, run.departments);
    q.keys = {PayslipKey::LineDepartment, PayslipKey::LineDepartmentName};
    q.lineCount = true;
    const bool byCategory = run.categories.has_value();
    q.lineTotals = byCategory;
    std::vector<PayslipPivotRow> rows = ReadPayslipPivot(db, q);
    SortPayReportRows(rows, run.departments);
    MonthlyPaySummary out;
    std::vector<double> totals(run.items.size() + (byCategory ? 2 : 0), 0.0);
    qint64 heads = 0;
    for (const PayslipPivotRow& r : rows) {
        QStringList line{QString(), PivotKeyText(r, 1), QString::number(r.lines)};
        heads += r.lines;
        std::vector<double> amounts = r.amounts;
        if (byCategory) {
            amounts.push_back(r.gross);
            amounts.push_back(r.net);
        }
        AddPayReportAmounts(line, amounts, totals);
        line << QString();
        out.lines.push_back(line);
        out.lineDepartments << PivotKeyText(r, 0);
    }
    NumberPayReportLines(out.lines);
    if (!out.lines.empty()) {
        QStringList total{QString(), QStringLiteral("合计"), QString::number(heads)};
        for (double t : totals)
            total << FixedText(t, 2);
        total << QString();
        out.lines.push_back(total);
    }
    return out;
}

std::vector<QStringList> MonthlyPayDetailLines(Database& db, const MonthlyPayRun& run, const QStringList& departments)
{
    PayslipPivotQuery q = monthlyQuery(run, departments);
    const bool byCard = !run.categories.has_value();
    q.keys = {PayslipKey::LineDepartment, PayslipKey::LineDepartmentName, PayslipKey::ItemStaffNo, PayslipKey::StaffName};
    if (byCard)
        q.keys.push_back(PayslipKey::LineCard);
    // A line per employee and month: grouping in the database would only sort the item rows.
    q.method = PivotMethod::ItemRows;
    std::vector<PayslipPivotRow> rows = ReadPayslipPivot(db, q);
    // By department name (its code keeps two of one name apart), then staff number and card, or name.
    const std::vector<size_t> order = byCard ? std::vector<size_t>{1, 0, 2, 4} : std::vector<size_t>{1, 0, 3, 2};
    std::sort(rows.begin(), rows.end(), [&](const PayslipPivotRow& a, const PayslipPivotRow& b) {
        for (size_t k : order)
            if (PivotKeyText(a, k) != PivotKeyText(b, k))
                return PivotKeyText(a, k) < PivotKeyText(b, k);
        return false;
    });
    std::vector<QStringList> lines;
    std::vector<double> totals(run.items.size(), 0.0);
    for (const PayslipPivotRow& r : rows) {
        QStringList line{QString()};
        for (size_t k = 1; k < r.keys.size(); ++k)
            line << PivotKeyText(r, k);
        AddPayReportAmounts(line, r.amounts, totals);
        line << QString();
        lines.push_back(line);
    }
    NumberPayReportLines(lines);
    if (!lines.empty()) {
        QStringList total{QString(), QStringLiteral("合计"), QString(), QString()};
        if (byCard)
            total << QString();
        for (double t : totals)
            total << FixedText(t, 2);
        total << QString();
        lines.push_back(total);
    }
    return lines;
}

QStringList MonthsBetween(const QDate& from, const QDate& to)
{
    QStringList out;
    QDate m(from.year(), from.month(), 1);
    const QDate last(to.year(), to.month(), 1);
    for (; m <= last; m = m.addMonths(1))
        out << PayMonthText(m);
    return out;
}

QString MonthColumnLabel(const QString& month)
{
    static const char* const names[] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                        "七月", "八月", "九月", "十月", "十一月", "十二月"};
    const int m = month.right(2).toInt();
    if (m < 1 || m > 12)
        return QStringLiteral("小计");
    return QString::fromUtf8(names[m - 1]) + QStringLiteral("小计");
}

std::vector<QStringList> YearlyPayLines(Database& db, const YearlyPayRun& run)
{
    const QStringList months = MonthsBetween(run.from, run.to);
    if (months.isEmpty())
        return {};
    PayslipPivotQuery q;
    q.fromMonth = months.front();
    q.toMonth = months.back();
    q.departments = run.departments;
    q.departmentOf = PayslipDepartmentOf::Line;
    q.items = {run.item};
    q.itemCondition = true;
    q.monthColumns = months;
    q.staffRecord = true;
    q.keys = {PayslipKey::LineDepartment, PayslipKey::LineStaffNo,  PayslipKey::StaffName,
              PayslipKey::LineDepartmentName, PayslipKey::MainPostName, PayslipKey::StaffCategory,
              PayslipKey::StaffJoined,    PayslipKey::StaffLeft,    PayslipKey::StaffLeaveKind,
              PayslipKey::StaffRegular,   PayslipKey::StaffIdNumber, PayslipKey::LineCard};
    std::vector<PayslipPivotRow> rows = ReadPayslipPivot(db, q);
    SortPayReportRows(rows, run.departments, {1, 11, 4});
    static const QSet<size_t> dateKeys{6, 7, 9};
    std::vector<QStringList> lines;
    std::vector<double> totals(months.size() + 1, 0.0);
    for (const PayslipPivotRow& r : rows) {
        QStringList line{QString()};
        for (size_t k = 1; k < r.keys.size(); ++k)
            line << (dateKeys.contains(k) ? ReportUi::DateText(DateOf(r.keys[k])) : PivotKeyText(r, k));
        std::vector<double> amounts = r.amounts;
        double sum = 0;
        for (double a : r.amounts)
            sum += a;
        amounts.push_back(sum);
        AddPayReportAmounts(line, amounts, totals);
        lines.push_back(line);
    }
    NumberPayReportLines(lines);
    if (!lines.empty()) {
        QStringList total(kYearlyFirstAmountCol);
        total[0] = QString::number(lines.size() + 1);
        total[1] = QStringLiteral("合计");
        for (double t : totals)
            total << FixedText(t, 2);
        lines.push_back(total);
    }
    return lines;
}

namespace {

// "yyyy-MM-dd" of a stored day, as ReportUi::DateText gives it; a run formats two per line of a company-wide
// raise, so a text already in that form is kept and a date is written out without a format string.
QString dayText(const QVariant& v)
{
    const QDate d = DateOf(v);
    if (!d.isValid())
        return {};
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        bool iso = s.size() == 10;
        for (int i = 0; i < s.size() && iso; ++i)
            iso = (i == 4 || i == 7) ? s[i] == u'-' : (s[i] >= u'0' && s[i] <= u'9');
        if (iso)
            return s;
    }
    const int y = d.year(), m = d.month(), day = d.day();
    if (y < 1000 || y > 9999)
        return ReportUi::DateText(d);
    const char16_t text[10] = {char16_t(u'0' + y / 1000),     char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),       u'-',                          char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),       u'-',                          char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

} // namespace

std::vector<QStringList> PayRaiseLines(Database& db, const PayRaiseRun& run)
{
    if (run.departments.isEmpty())
        return {};
    const QString month = PayMonthText(run.month);
    // The earlier amount of the same membership and item: of the item's rows before the month, the latest
    // month, then the latest setting, then the highest row; one seek of an index in that order per row.
    // 执行年月 is the bound month on every row, so it is not read back.
    QString sql = QStringLiteral(
        "SELECT M.部门编号, W.员工编号, E.姓名, D.职能部门名称, P.岗位名称, M.员工类别, E.入职日期, W.设置日期,"
        " W.金额, W.备注, W.对应ID, W.ID,"
        " (SELECT B.金额 FROM 工资福利待遇 B WHERE B.对应ID = W.对应ID AND B.项目编号 = W.项目编号 AND B.员工编号 = W.员工编号"
        " AND B.执行年月 < W.执行年月 ORDER BY B.执行年月 DESC, B.设置日期 DESC, B.ID DESC LIMIT 1) AS 调薪前"
        " FROM 工资福利待遇 W INNER JOIN 工资单类型对应员工 M ON M.对应ID = W.对应ID"
        " INNER JOIN 职能部门new D ON D.职能部门编号 = M.部门编号"
        " INNER JOIN 岗位信息new P ON P.岗位代号 = M.岗位编号"
        " INNER JOIN 员工档案 E ON E.工号 = M.员工编号"
        " WHERE W.项目编号 = ? AND W.执行年月 = ?");
    SqlParams params{run.item.code, month};
    const bool bound = run.departments.size() <= kMaxBoundDepartments;
    if (bound) {
        sql += QStringLiteral(" AND M.部门编号 IN (%1)").arg(BoundList(run.departments.size()));
        for (const QString& d : run.departments)
            params << d;
    }
    const QHash<QString, int> order = PayReportDepartmentOrder(run.departments);
    struct Raise {
        int dept;
        QString staffNo;
        qint64 membership;
        qint64 id;
        QStringList line;
        double before;
        double after;
    };
    std::vector<Raise> raises;
    bool found = false;
    // By column position, in the order of the select list.
    enum { kDept, kStaffNo, kName, kDeptName, kPostName, kCategory, kJoined, kSet, kAfter, kNote, kMembership, kId, kBefore };
    db.forEach(sql, params, [&](const SqlRow& r) {
        const auto dept = order.constFind(TextOf(r.value(kDept)));
        if (dept == order.cend())
            return;
        found = true;
        const QVariant& before = r.value(kBefore);
        const QVariant& after = r.value(kAfter);
        if (before.isNull() || after.isNull())
            return;
        const double b = NumberOf(before), a = NumberOf(after);
        if (std::abs(a - b) < 0.00005)
            return;
        const QString staffNo = TextOf(r.value(kStaffNo));
        QStringList line;
        line.reserve(12);
        line << QString() << staffNo << TextOf(r.value(kName)) << TextOf(r.value(kDeptName)) << TextOf(r.value(kPostName))
             << TextOf(r.value(kCategory)) << dayText(r.value(kJoined)) << dayText(r.value(kSet)) << month
             << FixedText(b, 2) << FixedText(a, 2) << TextOf(r.value(kNote));
        raises.push_back({*dept, staffNo, IntegerOf(r.value(kMembership)), IntegerOf(r.value(kId)), std::move(line), b, a});
    });
    // Sorted by position, so the lines themselves move once.
    std::vector<Raise*> sorted;
    sorted.reserve(raises.size());
    for (Raise& r : raises)
        sorted.push_back(&r);
    std::sort(sorted.begin(), sorted.end(), [](const Raise* x, const Raise* y) {
        if (x->dept != y->dept)
            return x->dept < y->dept;
        if (const int c = x->staffNo.compare(y->staffNo))
            return c < 0;
        if (x->membership != y->membership)
            return x->membership < y->membership;
        return x->id < y->id;
    });
    std::vector<QStringList> lines;
    lines.reserve(sorted.size() + 1);
    double before = 0, after = 0;
    for (Raise* r : sorted) {
        before += r->before;
        after += r->after;
        lines.push_back(std::move(r->line));
    }
    NumberPayReportLines(lines);
    if (found) {
        QStringList total(12);
        total[0] = QString::number(lines.size() + 1);
        total[1] = QStringLiteral("合计");
        total[kRaiseBeforeCol] = FixedText(before, 2);
        total[kRaiseAfterCol] = FixedText(after, 2);
        lines.push_back(total);
    }
    return lines;
}
