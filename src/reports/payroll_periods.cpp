#include "reports/PayrollPeriods.h"

#include "payroll/PayrollRules.h"
#include "platform/Database.h"
#include "platform/TypedText.h"
#include "reports/PayslipPivot.h"
#include "reports/ReportScope.h"
#include "reports/ReportTexts.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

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
    QStringList totalHead{QString(), QStringLiteral("合计"), QString(), QString()};
    if (byCard)
        totalHead << QString();
    return PayReportLines(
        rows, run.items.size(),
        [](const PayslipPivotRow& r) {
            QStringList cells;
            for (size_t k = 1; k < r.keys.size(); ++k)
                cells << PivotKeyText(r, k);
            return cells;
        },
        totalHead, QString());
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
    if (v.typeId() == QMetaType::QString) {
        // Read as DateOf reads it, without its parse.
        const QString& s = *static_cast<const QString*>(v.constData());
        bool iso = s.size() == 10;
        for (int i = 0; i < s.size() && iso; ++i)
            iso = (i == 4 || i == 7) ? s[i] == u'-' : (s[i] >= u'0' && s[i] <= u'9');
        if (iso) {
            const auto digits = [&s](int from, int count) {
                int n = 0;
                for (int i = from; i < from + count; ++i)
                    n = n * 10 + (s[i].unicode() - u'0');
                return n;
            };
            return QDate::isValid(digits(0, 4), digits(5, 2), digits(8, 2)) ? s : QString();
        }
    }
    const QDate d = DateOf(v);
    if (!d.isValid())
        return {};
    const int y = d.year(), m = d.month(), day = d.day();
    if (y < 1000 || y > 9999)
        return ReportUi::DateText(d);
    const char16_t text[10] = {char16_t(u'0' + y / 1000),     char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),       u'-',                          char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),       u'-',                          char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

// The first eight UTF-16 units of a staff number, zero-padded: where two keys differ they order as the texts
// do (QString::compare), so most comparisons of a sort read no text; equal keys fall back to the texts.
struct StaffKey {
    std::uint64_t high = 0, low = 0;
    bool operator==(const StaffKey&) const = default;
    bool operator<(const StaffKey& o) const { return high != o.high ? high < o.high : low < o.low; }
};

StaffKey staffKeyOf(const QString& s)
{
    StaffKey k;
    for (qsizetype i = 0; i < 8; ++i) {
        const std::uint64_t unit = i < s.size() ? s[i].unicode() : 0;
        if (i < 4)
            k.high |= unit << (16 * (3 - i));
        else
            k.low |= unit << (16 * (7 - i));
    }
    return k;
}

} // namespace

std::vector<QStringList> PayRaiseLines(Database& db, const PayRaiseRun& run)
{
    if (run.departments.isEmpty())
        return {};
    const QString month = PayMonthText(run.month);
    // The earlier amount of the same membership and item: of the item's rows before the month, the latest
    // month, then the latest setting, then the highest row. SQLite seeks it per row along an index in that
    // order; PostgreSQL, whose index lacks the row's ID (a sort per row) and whose planner prices 20,000
    // seeks high enough to compile the statement first, takes the first row of each membership's earlier
    // rows sorted once in that order and joins it.
    // On SQLite the department names come as rows of their own after the lines (ID Null), one per
    // department instead of a lookup per line, and a line counts only where its department has one, as
    // the join did; PostgreSQL joins them by hash.
    // 执行年月 is the bound month on every row, so it is not read back.
    const bool lite = db.prefersRowSeeks();
    const QString earlier = lite ? QStringLiteral(
                                       " (SELECT B.金额 FROM 工资福利待遇 B WHERE B.对应ID = W.对应ID AND B.项目编号 = W.项目编号"
                                       " AND B.员工编号 = W.员工编号 AND B.执行年月 < W.执行年月"
                                       " ORDER BY B.执行年月 DESC, B.设置日期 DESC, B.ID DESC LIMIT 1)")
                                 : QStringLiteral(" X.金额");
    const QString joins =
        lite ? QString()
             : QStringLiteral(" INNER JOIN 职能部门new D ON D.职能部门编号 = M.部门编号"
                              " LEFT JOIN (SELECT DISTINCT ON (B.对应ID, B.员工编号) B.对应ID, B.员工编号, B.金额"
                              " FROM 工资福利待遇 B WHERE B.项目编号 = ? AND B.执行年月 < ?"
                              " ORDER BY B.对应ID, B.员工编号, B.执行年月 DESC, B.设置日期 DESC, B.ID DESC) X"
                              " ON X.对应ID = W.对应ID AND X.员工编号 = W.员工编号");
    QString sql = QStringLiteral(
                      "SELECT M.部门编号, W.员工编号, E.姓名, %1 AS 部门名称, P.岗位名称, M.员工类别, E.入职日期, W.设置日期,"
                      " W.金额, W.备注, W.对应ID, W.ID,%2 AS 调薪前"
                      " FROM 工资福利待遇 W INNER JOIN 工资单类型对应员工 M ON M.对应ID = W.对应ID"
                      " INNER JOIN 岗位信息new P ON P.岗位代号 = M.岗位编号"
                      " INNER JOIN 员工档案 E ON E.工号 = M.员工编号%3"
                      " WHERE W.项目编号 = ? AND W.执行年月 = ?")
                      .arg(lite ? QStringLiteral("NULL") : QStringLiteral("D.职能部门名称"), earlier, joins) +
                  QStringLiteral(" AND ") + RosterRowHoldsDaysSql(QStringLiteral("M"));
    SqlParams params;
    if (!lite)
        params << run.item.code << month;
    params << run.item.code << month;
    const bool bound = run.departments.size() <= kMaxBoundDepartments;
    if (bound) {
        sql += QStringLiteral(" AND M.部门编号 IN (%1)").arg(BoundList(run.departments.size()));
        for (const QString& d : run.departments)
            params << d;
    }
    if (lite) {
        sql += QStringLiteral(" UNION ALL SELECT 职能部门编号, NULL, NULL, 职能部门名称, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                              " NULL, NULL FROM 职能部门new");
        if (bound) {
            sql += QStringLiteral(" WHERE 职能部门编号 IN (%1)").arg(BoundList(run.departments.size()));
            for (const QString& d : run.departments)
                params << d;
        }
    }
    const QHash<QString, int> places = PayReportDepartmentOrder(run.departments);
    // A changed row's texts as read; its line is made after the sort, so the lines are built in their
    // final order and the number goes in with the rest.
    struct Raise {
        int dept;
        StaffKey key;
        qint64 membership;
        qint64 id;
        double before;
        double after;
        QString staffNo, name, deptName, postName, category, joined, set, note;
    };
    std::vector<Raise> raises;
    // Per department of the run: whether rows of the month were read, and (SQLite) its name when it exists.
    std::vector<char> read(static_cast<size_t>(run.departments.size()), 0);
    std::vector<std::optional<QString>> names(read.size());
    // By column position, in the order of the select list.
    enum { kDept, kStaffNo, kName, kDeptName, kPostName, kCategory, kJoined, kSet, kAfter, kNote, kMembership, kId, kBefore };
    db.forEach(sql, params, [&](const SqlRow& r) {
        const int dept = places.value(TextOf(r.value(kDept)), -1);
        if (dept < 0)
            return;
        const auto at = static_cast<size_t>(dept);
        if (lite && r.value(kId).isNull()) {
            names[at] = TextOf(r.value(kDeptName));
            return;
        }
        read[at] = 1;
        const QVariant& before = r.value(kBefore);
        const QVariant& after = r.value(kAfter);
        if (before.isNull() || after.isNull())
            return;
        const double b = NumberOf(before), a = NumberOf(after);
        if (std::abs(a - b) < 0.00005)
            return;
        QString staffNo = TextOf(r.value(kStaffNo));
        const StaffKey key = staffKeyOf(staffNo);
        raises.push_back({dept, key, IntegerOf(r.value(kMembership)), IntegerOf(r.value(kId)), b, a, std::move(staffNo),
                          TextOf(r.value(kName)), TextOf(r.value(kDeptName)), TextOf(r.value(kPostName)),
                          TextOf(r.value(kCategory)), dayText(r.value(kJoined)), dayText(r.value(kSet)),
                          TextOf(r.value(kNote))});
    });
    bool found = false;
    for (size_t d = 0; d < read.size(); ++d)
        found = found || (read[d] && (!lite || names[d]));
    if (lite) {
        // Lines of departments without a name row are left out, as the join left them out.
        std::erase_if(raises, [&](const Raise& r) { return !names[static_cast<size_t>(r.dept)]; });
        for (Raise& r : raises)
            r.deptName = *names[static_cast<size_t>(r.dept)];
    }
    std::vector<Raise*> sorted;
    sorted.reserve(raises.size());
    for (Raise& r : raises)
        sorted.push_back(&r);
    std::sort(sorted.begin(), sorted.end(), [](const Raise* x, const Raise* y) {
        if (x->dept != y->dept)
            return x->dept < y->dept;
        if (x->key != y->key)
            return x->key < y->key;
        if (const int c = x->staffNo.compare(y->staffNo))
            return c < 0;
        if (x->membership != y->membership)
            return x->membership < y->membership;
        return x->id < y->id;
    });
    // The texts move on into the lines: each is read once, so a copy would only count it up and down.
    std::vector<QStringList> lines;
    lines.reserve(sorted.size() + 1);
    double before = 0, after = 0;
    for (Raise* r : sorted) {
        before += r->before;
        after += r->after;
        QStringList line;
        line.reserve(12);
        line << QString::number(lines.size() + 1) << std::move(r->staffNo) << std::move(r->name) << std::move(r->deptName)
             << std::move(r->postName) << std::move(r->category) << std::move(r->joined) << std::move(r->set) << month
             << FixedText(r->before, 2) << FixedText(r->after, 2) << std::move(r->note);
        lines.push_back(std::move(line));
    }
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
