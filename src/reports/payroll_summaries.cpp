/*
 * Turns a payroll run into finished report tables. Each report builds a pivot query from the run,
 * reads grouped rows, orders them by ticked department or by month, and formats them under line
 * numbers with a closing total line. A key's position in `q.keys` is its index everywhere later:
 * in the sort, in the cell lambdas and in PivotKeyText, so reordering keys means changing all of
 * these. A run that yields no rows gives an empty table, without a total.
 */
#include "reports/PayrollSummaries.h"

#include "platform/Database.h"
#include "platform/TypedText.h"
#include "reports/PayslipPivot.h"
#include "reports/ReportTexts.h"

#include <QHash>

#include <algorithm>

namespace {

// Without `range` both bounds are the run's first month and `run.to` is ignored: a run from
// January to March 2024 reads 202401 to 202401, with it 202401 to 202403. A method set on the run
// wins over `faster`.
PayslipPivotQuery pivotQuery(const PayrollRun& run, bool range, PivotMethod faster = PivotMethod::GroupByItem)
{
    PayslipPivotQuery q;
    q.fromMonth = PayMonthText(run.from);
    q.toMonth = PayMonthText(range ? run.to : run.from);
    q.departments = run.departments;
    q.items = run.items;
    q.method = run.method.value_or(faster);
    return q;
}

// A row per month of the run's range, on the items' departments.
PayslipPivotQuery monthQuery(const PayrollRun& run)
{
    PayslipPivotQuery q = pivotQuery(run, true);
    q.departmentOf = PayslipDepartmentOf::Item;
    q.keys = {PayslipKey::Month};
    // The staff join is an inner one, so item rows whose staff number has no staff record drop out
    // of the sums, although no staff column is shown.
    q.staffRecord = true;
    return q;
}

std::vector<PayslipPivotRow> monthRows(Database& db, const PayslipPivotQuery& q)
{
    std::vector<PayslipPivotRow> rows = ReadPayslipPivot(db, q);
    // Months are yyyyMM texts, so text order is date order: 202312 comes before 202401.
    std::sort(rows.begin(), rows.end(),
              [](const PayslipPivotRow& a, const PayslipPivotRow& b) { return PivotKeyText(a, 0) < PivotKeyText(b, 0); });
    return rows;
}

} // namespace

std::vector<QStringList> DepartmentPayLines(Database& db, const PayrollRun& run)
{
    PayslipPivotQuery q = pivotQuery(run, false);
    q.departmentOf = PayslipDepartmentOf::ItemAndLine;
    // The department code must stay first: line counts are matched to rows by the first key, and
    // the sort takes a row's place from it.
    q.keys = {PayslipKey::LineDepartment, PayslipKey::LineDepartmentName};
    q.lineCount = true;
    std::vector<PayslipPivotRow> rows = ReadPayslipPivot(db, q);
    SortPayReportRows(rows, run.departments);
    qint64 heads = 0;
    for (const PayslipPivotRow& r : rows)
        heads += r.lines;
    // The total head needs one cell more than the lambda returns, because each line gets a number
    // cell in front; here three against two.
    return PayReportLines(
        rows, run.items.size(),
        [](const PayslipPivotRow& r) { return QStringList{PivotKeyText(r, 1), QString::number(r.lines)}; },
        {QString(), QStringLiteral("合计"), QString::number(heads)}, FixedText(0, 2));
}

std::vector<QStringList> EmployeePayLines(Database& db, const PayrollRun& run)
{
    PayslipPivotQuery q = pivotQuery(run, true);
    q.departmentOf = PayslipDepartmentOf::Item;
    q.keys = {PayslipKey::ItemDepartment, PayslipKey::ItemDepartmentName, PayslipKey::ItemStaffNo, PayslipKey::StaffName};
    q.staffRecord = true;
    std::vector<PayslipPivotRow> rows = ReadPayslipPivot(db, q);
    SortPayReportRows(rows, run.departments, {2, 3});
    return PayReportLines(
        rows, run.items.size(),
        [](const PayslipPivotRow& r) { return QStringList{PivotKeyText(r, 1), PivotKeyText(r, 2), PivotKeyText(r, 3)}; },
        {QString(), QStringLiteral("合计"), QString(), QString()}, FixedText(0, 2));
}

std::vector<QStringList> MonthPayLines(Database& db, const PayrollRun& run)
{
    const PayslipPivotQuery q = monthQuery(run);
    const std::vector<PayslipPivotRow> rows = monthRows(db, q);
    return PayReportLines(
        rows, run.items.size(), [](const PayslipPivotRow& r) { return QStringList{PivotKeyText(r, 0)}; },
        {QString(), QStringLiteral("合计")}, FixedText(0, 2));
}

std::vector<QStringList> GrossNetMonthLines(Database& db, const PayrollRun& run)
{
    const PayslipPivotQuery q = monthQuery(run);
    const std::vector<PayslipPivotRow> rows = monthRows(db, q);
    QHash<QString, std::pair<double, double>> pay;
    for (const PayslipLineTotals& t : ReadPayslipLineTotals(db, q.fromMonth, q.toMonth, run.departments, q.approval))
        pay.insert(t.month, {t.gross, t.net});
    std::vector<QStringList> lines;
    // Two more than the items, for gross and net; AddPayReportAmounts adds by position and does
    // not check the size.
    std::vector<double> totals(run.items.size() + 2, 0.0);
    for (const PayslipPivotRow& r : rows) {
        QStringList line{QString(), PivotKeyText(r, 0)};
        std::vector<double> amounts = r.amounts;
        const auto it = pay.constFind(PivotKeyText(r, 0));
        // A month whose lines lie outside the ticked departments shows its pay cells empty.
        amounts.push_back(it == pay.cend() ? 0 : it->first);
        amounts.push_back(it == pay.cend() ? 0 : it->second);
        AddPayReportAmounts(line, amounts, totals);
        // The zeros pushed above keep the columns aligned and the totals unchanged; only the two
        // texts are blanked.
        if (it == pay.cend()) {
            line[line.size() - 2].clear();
            line[line.size() - 1].clear();
        }
        lines.push_back(line);
    }
    // Numbering comes before the total is appended, which takes the next number itself: after
    // three months it is 4.
    NumberPayReportLines(lines);
    if (!lines.empty()) {
        QStringList total{QString::number(lines.size() + 1), QStringLiteral("合计")};
        for (double t : totals)
            total << FixedText(t, 2);
        lines.push_back(total);
    }
    return lines;
}

std::vector<QStringList> TaxablePayLines(Database& db, const PayrollRun& run)
{
    // Twelve keys a group: one summed column per item beats a row per item here.
    PayslipPivotQuery q = pivotQuery(run, false, PivotMethod::CaseColumns);
    // Departments are filtered by the line's own, not the item row's. The joins behind the name,
    // post and staff columns are inner, so a line lacking one of those records gives no row.
    q.departmentOf = PayslipDepartmentOf::Line;
    // The line's staff number, department, name and post; the rest from the staff record.
    q.keys = {PayslipKey::LineDepartment, PayslipKey::LineStaffNo,    PayslipKey::LineDepartmentName,
              PayslipKey::LineName,       PayslipKey::StaffSex,       PayslipKey::StaffJoined,
              PayslipKey::LinePostName,   PayslipKey::StaffDocument,  PayslipKey::StaffIdNumber,
              PayslipKey::StaffEducation, PayslipKey::StaffHousehold, PayslipKey::StaffMobile};
    std::vector<PayslipPivotRow> rows = ReadPayslipPivot(db, q);
    // Within a department: staff number, then post name, then name.
    SortPayReportRows(rows, run.departments, {1, 6, 3});
    // The size has to match the cells before the first amount, here the number cell and eleven key
    // cells, or the totals shift against their columns.
    QStringList totalHead(kTaxableFirstItemCol);
    totalHead[1] = QStringLiteral("合计");
    return PayReportLines(
        rows, run.items.size(),
        [](const PayslipPivotRow& r) {
            // Sized once: grown cell by cell, each line's list was reallocated several times.
            QStringList cells;
            cells.reserve(static_cast<qsizetype>(r.keys.size()) - 1);
            // Starts at 1 because the department code only serves the sort; key 5 is the joining
            // date, the one cell formatted as a date.
            for (size_t k = 1; k < r.keys.size(); ++k)
                cells << (k == 5 ? ReportUi::DateText(DateOf(r.keys[k])) : PivotKeyText(r, k));
            return cells;
        },
        totalHead, QString());
}
