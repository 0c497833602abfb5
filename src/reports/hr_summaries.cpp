/*
 * Produces four personnel summaries from the database: monthly costs, new hires, leavers and post
 * movements. Each reader takes a query object, returns an empty result when a required choice is
 * absent, and otherwise binds its values in the order of the question marks in its statement.
 * Short department lists go into the SQL; long ones are applied row by row after the read. Costs,
 * and new hires picked by pay start, come from several statements joined in memory. CostGrids and
 * NewHireRows then turn those results into text rows with totals.
 */
#include "reports/HrSummaries.h"

#include "payroll/PayrollRules.h"
#include "platform/Database.h"
#include "platform/TypedText.h"
#include "reports/ReportTexts.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// Up to this many ticked departments go into the statement as bound values; beyond it the rows are read
// for every department and kept in memory by code, so that the statement stays the same size.
constexpr qsizetype kBoundDepartmentsMax = 100;

// Holds one of two forms of the same filter: sql with params, or kept. The caller adds sql and
// params to its statement and also calls keeps() on each row, so it need not know which form it
// got.
struct BoundDepartments {
    QString sql;
    SqlParams params;
    QSet<QString> kept;  // filled only when filtering after the read

    // An empty kept means the statement has already filtered, not that no department is wanted. An
    // empty department list must therefore be turned away before this type is used.
    bool keeps(const QString& code) const { return kept.isEmpty() || kept.contains(code); }
};

// column is one of the fixed department columns below.
BoundDepartments boundDepartments(const QString& column, const QStringList& codes)
{
    BoundDepartments f;
    // 100 codes are still bound; 101 leave sql and params empty and fill kept.
    if (codes.size() > kBoundDepartmentsMax) {
        f.kept = QSet<QString>(codes.begin(), codes.end());
        return f;
    }
    f.sql = QStringLiteral(" AND %1 IN (%2)").arg(column, BoundList(codes.size()));
    for (const QString& c : codes)
        f.params << c;
    return f;
}

// Adds text and values in one step so that they stay in the same order. Values for question marks
// that stand earlier in the statement must already be in params when this is called.
void appendBoundList(QString& sql, SqlParams& params, const QString& column, const QStringList& values)
{
    sql += QStringLiteral(" AND %1 IN (%2)").arg(column, BoundList(values.size()));
    for (const QString& v : values)
        params << v;
}

// Amounts repeat a lot (the same allowance for many employees): each distinct value is formatted once.
class AmountTexts {
public:
    // The reference points into the hash, and a later call that inserts a value can invalidate it,
    // so the text has to be copied before the next call.
    const QString& plain(double v)
    {
        auto it = texts_.constFind(v);
        if (it == texts_.cend())
            it = texts_.insert(v, PlainNumberText(v));
        return *it;
    }

private:
    QHash<double, QString> texts_;
};

QDate monthStartOf(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

} // namespace

std::optional<QDate> ParseCostMonth(const QString& text)
{
    if (text.size() != 6)
        return std::nullopt;
    // The digits are checked one by one because toInt() also accepts a sign: "2024+1" would
    // otherwise pass as January.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int year = text.left(4).toInt();
    const int month = text.mid(4).toInt();
    const QDate d(year, month, 1);
    // "202402" gives 1 February 2024, while "202413" and "000001" give nullopt.
    if (year < 1 || month < 1 || month > 12 || !d.isValid())
        return std::nullopt;
    return d;
}

// ---- Personnel costs ----

CostReport ReadPersonnelCosts(Database& db, const CostQuery& query)
{
    CostReport report;
    if (query.departments.isEmpty())
        return report;
    // Three statements whatever the departments and items: the item names, the staff names and the month's
    // cost rows, summed here per department, employee and item.
    std::vector<PayItemColumn> known;
    // Position of each item code in known. Cells refer to items by this position until the columns
    // are settled.
    QHash<QString, int> knownIndex;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 项目编号, 项目名称 FROM 工资项目"))) {
        knownIndex.insert(r.text(u"项目编号"), static_cast<int>(known.size()));
        known.push_back({r.text(u"项目编号"), r.text(u"项目名称")});
    }
    QHash<QString, QString> names;
    db.forEach(QStringLiteral("SELECT 工号, 姓名 FROM 员工档案"), {},
               [&names](const SqlRow& r) { names.insert(r.text(u"工号"), r.text(u"姓名")); });
    QHash<QString, QString> postNames;
    db.forEach(QStringLiteral("SELECT 岗位代号, 岗位名称 FROM 岗位信息new"), {},
               [&postNames](const SqlRow& r) { postNames.insert(r.text(u"岗位代号"), r.text(u"岗位名称")); });

    // query.month may be any day of the month; the range below starts at its first day.
    const QDate from = monthStartOf(query.month);
    QString sql = QStringLiteral("SELECT 人事费用.部门编号, 人事费用.员工编号, 人事费用.项目, 人事费用.金额, 人事费用.岗位编号 "
                                 "FROM 人事费用");
    // Each join is added only when its filter is set, since an inner join would otherwise drop
    // costs whose post or employee finds no partner row.
    if (query.postCategories)
        sql += QStringLiteral(" INNER JOIN 岗位信息new ON 岗位信息new.岗位代号 = 人事费用.岗位编号"
                              " INNER JOIN 岗位类别 ON 岗位类别.岗位类别编号 = 岗位信息new.岗位类别代号");
    if (query.employeeCategories)
        sql += QStringLiteral(" INNER JOIN 员工档案 ON 员工档案.工号 = 人事费用.员工编号");
    sql += QStringLiteral(" WHERE 人事费用.日期 >= ? AND 人事费用.日期 < ?");
    // The range leaves out its end: for December 2024 it runs from 2024-12-01 00:00 up to, but not
    // including, 2025-01-01 00:00, so times on the last day still count.
    SqlParams params{QDateTime(from, QTime(0, 0)), QDateTime(from.addMonths(1), QTime(0, 0))};
    // Departments stand before the two category lists, both in the text and in params. Moving one
    // clause means moving its values too.
    const BoundDepartments depts = boundDepartments(QStringLiteral("人事费用.部门编号"), query.departments);
    sql += depts.sql;
    params += depts.params;
    if (query.postCategories)
        appendBoundList(sql, params, QStringLiteral("岗位类别.岗位类别名称"), *query.postCategories);
    if (query.employeeCategories)
        appendBoundList(sql, params, QStringLiteral("员工档案.员工类别"), *query.employeeCategories);

    // One cost row, held until the whole result is read, because only then is it known which items
    // get a column.
    struct Cell {
        int line;
        int item;  // index into known
        double amount;
    };
    std::vector<Cell> cells;
    std::vector<char> used(known.size(), 0);
    // First one line per department, post name and employee; adjacent lines of one employee merge below.
    std::vector<CostLine> byPost;
    // Runs parallel to byPost: postOf[i] is the post name of byPost[i], which the sort needs but
    // the line does not carry.
    std::vector<QString> postOf;
    QHash<QString, int> lineOf;
    db.forEach(sql, params, [&](const SqlRow& r) {
        const QString dept = TextOf(r.value(0));
        if (!depts.keeps(dept))
            return;
        const QString staffNo = TextOf(r.value(1));
        const auto name = names.constFind(staffNo);
        if (name == names.cend())
            return;  // costs of someone without a staff record are not reported
        // A post code without a row gives an empty name, so the cost is kept. Posts of one
        // department that share a name fall under the same key.
        const QString postName = postNames.value(TextOf(r.value(4)));
        // The separator keeps different triples apart: without it, department 1 with post 23 and
        // department 12 with post 3 would give the same key for an employee.
        const QString key = dept + u'\x1f' + postName + u'\x1f' + staffNo;
        auto line = lineOf.constFind(key);
        if (line == lineOf.cend()) {
            // The hash stores an index and not a pointer, since byPost relocates its elements as
            // it grows. The line is created before the item is looked up, so it exists even when
            // no amount follows.
            line = lineOf.insert(key, static_cast<int>(byPost.size()));
            byPost.push_back({dept, staffNo, *name, {}});
            postOf.push_back(postName);
        }
        const auto item = knownIndex.constFind(TextOf(r.value(2)));
        if (item == knownIndex.cend())
            return;  // an unknown item gives no column, but its employee keeps his line
        // The item is marked whatever the amount is, so one whose rows are all 0 still gets a
        // column.
        used[static_cast<size_t>(*item)] = 1;
        cells.push_back({*line, *item, NumberOf(r.value(3))});
    });

    // Columns: the month's known items, by code.
    std::vector<int> order;
    for (size_t i = 0; i < known.size(); ++i)
        if (used[i])
            order.push_back(static_cast<int>(i));
    std::sort(order.begin(), order.end(), [&known](int a, int b) { return known[static_cast<size_t>(a)].code < known[static_cast<size_t>(b)].code; });
    // Maps a position in known to a position in report.items. With three known items, of which 2
    // and 0 are used in that code order, it holds 1, -1, 0. No cell meets a -1, because storing a
    // cell also marked its item as used.
    std::vector<int> column(known.size(), -1);
    for (size_t k = 0; k < order.size(); ++k) {
        column[static_cast<size_t>(order[k])] = static_cast<int>(k);
        report.items.push_back(known[static_cast<size_t>(order[k])]);
    }
    // nullopt stands for no cost row, which CostGrids prints as a blank; amounts that add up to 0
    // print as a number.
    for (CostLine& l : byPost)
        l.amounts.assign(report.items.size(), std::nullopt);
    for (const Cell& c : cells) {
        std::optional<double>& slot =
            byPost[static_cast<size_t>(c.line)].amounts[static_cast<size_t>(column[static_cast<size_t>(c.item)])];
        // Several cost rows for one line and item add up here, an empty slot counting as 0.
        slot = slot.value_or(0) + c.amount;
    }
    // Indices are sorted instead of the lines, because the comparison also needs postOf, which
    // must stay aligned with byPost. Two lines cannot agree in department, post name and staff
    // number at once, so the order is fully determined.
    std::vector<size_t> sorted(byPost.size());
    std::iota(sorted.begin(), sorted.end(), size_t{0});
    std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
        const CostLine& x = byPost[a];
        const CostLine& y = byPost[b];
        if (x.dept != y.dept)
            return x.dept < y.dept;
        if (postOf[a] != postOf[b])
            return postOf[a] < postOf[b];
        return x.staffNo < y.staffNo;
    });
    // An employee's posts next to each other share one line, their amounts of one item added.
    for (size_t i : sorted) {
        CostLine& l = byPost[i];
        // Only neighbours merge. If post A has E1 and E2 and post B has E1, the order is E1, E2,
        // E1 and E1 keeps two lines; without E2 the two E1 lines become one.
        if (!report.lines.empty() && report.lines.back().dept == l.dept && report.lines.back().staffNo == l.staffNo) {
            CostLine& last = report.lines.back();
            for (size_t k = 0; k < l.amounts.size(); ++k)
                if (l.amounts[k])
                    last.amounts[k] = last.amounts[k].value_or(0) + *l.amounts[k];
            continue;
        }
        // Each index occurs once in sorted and l is not read again, so the line can be moved out
        // of byPost.
        report.lines.push_back(std::move(l));
    }
    return report;
}

// Lines of one department must stand next to each other, as ReadPersonnelCosts returns them; a
// department met again later would get a second summary row.
CostGridTexts CostGrids(const CostReport& report, const std::function<QString(const QString&)>& deptText)
{
    CostGridTexts out;
    const size_t n = report.items.size();
    // detailTotals grows line by line and summaryTotals department by department, both from the
    // same amounts. The sums use the unrounded values, so a printed total can differ in its last
    // digit from the sum of the printed amounts.
    std::vector<double> deptSums(n, 0), detailTotals(n, 0), summaryTotals(n, 0);
    int deptCount = 0;
    int headTotal = 0;
    QString dept;
    QString text;
    // Writes the summary row of the department just finished, adds its figures to the grand totals
    // and resets the count and sums. A count of 0 means no department is open, so the call made
    // for the first line does nothing.
    auto closeDepartment = [&] {
        if (deptCount == 0)
            return;
        QStringList line{QString::number(out.summary.size() + 1), text, QString::number(deptCount)};
        for (size_t i = 0; i < n; ++i) {
            line << FixedText(deptSums[i], 2);
            summaryTotals[i] += deptSums[i];
        }
        out.summary.push_back(line);
        headTotal += deptCount;
        deptCount = 0;
        std::fill(deptSums.begin(), deptSums.end(), 0.0);
    };
    for (const CostLine& l : report.lines) {
        // The count test opens the first department even when its code is empty and so equals the
        // initial dept.
        if (l.dept != dept || deptCount == 0) {
            closeDepartment();
            dept = l.dept;
            text = deptText(dept);
        }
        ++deptCount;
        QStringList line{QString::number(out.detail.size() + 1), text, l.staffNo, l.name};
        for (size_t i = 0; i < n; ++i) {
            if (!l.amounts[i]) {
                line << QString();
                continue;
            }
            line << FixedText(*l.amounts[i], 2);
            deptSums[i] += *l.amounts[i];
            detailTotals[i] += *l.amounts[i];
        }
        out.detail.push_back(line);
    }
    // The loop closes a department when the next one begins, so the last one has to be closed
    // here, before the total rows are formed.
    closeDepartment();

    // The leading cells match the rows above, three in the summary and four in the detail, so the
    // totals fall under their items. Both total rows are added even when the report has no lines.
    QStringList summaryTotal{QString(), QStringLiteral("合计"), QString::number(headTotal)};
    QStringList detailTotal{QString(), QString(), QString(), QStringLiteral("合计")};
    for (size_t i = 0; i < n; ++i) {
        summaryTotal << FixedText(summaryTotals[i], 2);
        detailTotal << FixedText(detailTotals[i], 2);
    }
    out.summary.push_back(summaryTotal);
    out.detail.push_back(detailTotal);
    return out;
}

// ---- New hires ----

namespace {

// The department code is selected under the alias 部门编号 because the readers pass it to keeps(); the
// line itself does not carry it.
const QString kNewHireColumns = QStringLiteral(
    "职能部门new.职能部门编号 AS 部门编号, 职能部门new.职能部门名称, 岗位信息new.岗位名称, 员工档案.工号, 员工档案.姓名, "
    "员工档案.员工类别, 员工档案.入职日期, 员工档案.身份证号码");
const QString kNewHireTables = QStringLiteral(
    " FROM 职能部门new INNER JOIN 岗位信息new ON 职能部门new.职能部门编号 = 岗位信息new.职能部门代号"
    " INNER JOIN 岗位员工new ON 岗位信息new.岗位代号 = 岗位员工new.岗位代号"
    " INNER JOIN 员工档案 ON 员工档案.工号 = 岗位员工new.员工代号");

// 开始日期 is selected by the pay-start statement alone, so it is read only when payStart is set. The
// amounts start empty, and readByPayStart sizes them.
NewHireLine newHireLine(const SqlRow& r, bool payStart)
{
    return {r.text(u"职能部门名称"), r.text(u"岗位名称"), r.text(u"工号"), r.text(u"姓名"), r.text(u"员工类别"),
            r.date(u"入职日期"), payStart ? r.date(u"开始日期") : QDate(), r.text(u"身份证号码"), {}};
}

// Pay start: the lines in one statement, the current item rows of their roster rows in a second, summed per
// line and ticked item here. The ticked items never narrow the rows.
std::vector<NewHireLine> readByPayStart(Database& db, const NewHireQuery& query, const BoundDepartments& depts)
{
    // The end day is included: 1 to 31 January becomes >= 1 January and < 1 February. Both
    // statements use these two values together with the text in current, so they select roster
    // rows by the same dates.
    const SqlParams range{query.payStart->first, query.payStart->second.addDays(1)};
    const QString current = QStringLiteral(
        " 工资单类型对应员工.开始日期 >= ? AND 工资单类型对应员工.开始日期 < ? AND 工资单类型对应员工.终止日期 IS NULL");
    std::vector<NewHireLine> lines;
    QHash<QString, int> lineOf;            // the eight texts -> line: equal lines are one
    // Leads from a roster row's ID to the lines it feeds. One line can be fed by several roster
    // rows, whose amounts then add up in it.
    QHash<qint64, QList<int>> linesOfRoster;
    const size_t n = query.items.size();
    db.forEach(QStringLiteral("SELECT ") + kNewHireColumns +
                   QStringLiteral(", 工资单类型对应员工.开始日期, 工资单类型对应员工.对应ID AS 名册ID") + kNewHireTables +
                   QStringLiteral(" INNER JOIN 工资单类型对应员工 ON 岗位员工new.岗位代号 = 工资单类型对应员工.岗位编号"
                                  " AND 员工档案.工号 = 工资单类型对应员工.员工编号 WHERE 岗位员工new.主要岗位 = 1 AND") +
                   current + depts.sql +
                   QStringLiteral(" ORDER BY 职能部门new.职能部门名称, 岗位信息new.岗位名称, 员工档案.工号"),
               range + depts.params, [&](const SqlRow& r) {
                   if (!depts.keeps(r.text(u"部门编号")))
                       return;
                   NewHireLine l = newHireLine(r, true);
                   // Dates enter the key as ISO text, and the separator keeps neighbouring fields
                   // from running together.
                   const QString key = QStringList{l.deptName, l.postName, l.staffNo, l.name, l.category,
                                                   l.joined.toString(Qt::ISODate), l.payStart.toString(Qt::ISODate), l.idNumber}
                                           .join(QChar(0x1f));
                   auto it = lineOf.constFind(key);
                   if (it == lineOf.cend()) {
                       it = lineOf.insert(key, static_cast<int>(lines.size()));
                       l.amounts.assign(n, 0);
                       lines.push_back(std::move(l));
                   }
                   QList<int>& of = linesOfRoster[r.integer(u"名册ID")];
                   // The join can return one roster row more than once for the same line; noting
                   // the line once keeps its amounts from being added twice.
                   if (!of.contains(*it))
                       of << *it;
               });
    QHash<QString, int> column;
    // If a code is ticked twice, its first position takes the amounts and the later one stays 0.
    for (size_t i = 0; i < n; ++i)
        if (!column.contains(query.items[i].code))
            column.insert(query.items[i].code, static_cast<int>(i));
    std::vector<char> withItems(lines.size(), 0);
    // This statement has no department filter. Item rows of rosters that the first statement did
    // not keep find no entry in linesOfRoster and are passed over.
    db.forEach(QStringLiteral("SELECT 工资福利待遇.对应ID, 工资福利待遇.项目编号, 工资福利待遇.金额 FROM 工资单类型对应员工"
                              " INNER JOIN 工资福利待遇 ON 工资福利待遇.对应ID = 工资单类型对应员工.对应ID"
                              " WHERE 工资福利待遇.终止日期 IS NULL AND") +
                   current,
               range, [&](const SqlRow& r) {
                   const auto of = linesOfRoster.constFind(IntegerOf(r.value(0)));
                   if (of == linesOfRoster.cend())
                       return;
                   const auto col = column.constFind(TextOf(r.value(1)));
                   for (int line : *of) {
                       // Set before the test for a ticked item, so an employee whose current items
                       // are all unticked still gets a line, with zeros.
                       withItems[static_cast<size_t>(line)] = 1;
                       if (col != column.cend())
                           lines[static_cast<size_t>(line)].amounts[static_cast<size_t>(*col)] += NumberOf(r.value(2));
                   }
               });
    // A roster row without a current item row gives no line.
    std::vector<NewHireLine> out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        if (withItems[i])
            out.push_back(std::move(lines[i]));
    return out;
}

} // namespace

std::vector<NewHireLine> ReadNewHires(Database& db, const NewHireQuery& query)
{
    std::vector<NewHireLine> out;
    const bool payStart = query.payStart.has_value();
    // Pay start needs ticked items, the joining date does not. When both ranges are given, pay
    // start is used and joined is ignored.
    if (query.departments.isEmpty() || (!payStart && !query.joined) || (payStart && query.items.empty()))
        return out;
    const BoundDepartments depts = boundDepartments(QStringLiteral("职能部门new.职能部门编号"), query.departments);
    if (payStart)
        return readByPayStart(db, query, depts);
    SqlParams params{query.joined->first, query.joined->second.addDays(1)};
    params += depts.params;
    // Ordering by length first puts code 2 before code 10, which plain text order would reverse.
    db.forEach(QStringLiteral("SELECT ") + kNewHireColumns + kNewHireTables +
                   QStringLiteral(" WHERE 岗位员工new.主要岗位 = 1 AND 员工档案.入职日期 >= ? AND 员工档案.入职日期 < ?") + depts.sql +
                   QStringLiteral(" ORDER BY LENGTH(职能部门new.职能部门编号), 职能部门new.职能部门编号, 员工档案.工号"),
               params, [&](const SqlRow& r) {
                   if (depts.keeps(r.text(u"部门编号")))
                       out.push_back(newHireLine(r, false));
               });
    return out;
}

std::vector<QStringList> NewHireRows(const std::vector<NewHireLine>& lines, size_t items, bool withTotal)
{
    std::vector<QStringList> rows;
    rows.reserve(lines.size() + 1);
    AmountTexts texts;
    std::vector<double> totals(items, 0);
    for (const NewHireLine& l : lines) {
        QStringList row{QString::number(rows.size() + 1), l.deptName, l.postName, l.staffNo, l.name, l.category,
                        ReportUi::DateText(l.joined), ReportUi::DateText(l.payStart), l.idNumber};
        row.reserve(static_cast<qsizetype>(9 + items));
        // Lines read by joining date carry no amounts, so their rows end after the nine fixed
        // cells. The second bound keeps the loop inside a shorter amounts vector.
        for (size_t i = 0; i < items && i < l.amounts.size(); ++i) {
            row << texts.plain(l.amounts[i]);
            totals[i] += l.amounts[i];
        }
        rows.push_back(row);
    }
    if (withTotal && !lines.empty()) {
        // Nine cells stand for the nine fixed columns, so each total falls under its item. An
        // empty list gets no total row.
        QStringList total(9, QString());
        total[1] = QStringLiteral("合计");
        for (double t : totals)
            total << PlainNumberText(t);
        rows.push_back(total);
    }
    return rows;
}

// ---- Leavers ----

std::vector<LeaverLine> ReadLeavers(Database& db, const LeaverQuery& query)
{
    std::vector<LeaverLine> out;
    // At least one of the two ranges is required; when both are given, a row has to meet both.
    if (query.departments.isEmpty() || (!query.leftMonths && !query.payStop))
        return out;
    const BoundDepartments depts = boundDepartments(QStringLiteral("职能部门new.职能部门编号"), query.departments);
    // The placeholder keeps 终止日期 in the result either way, as the real column when the pay roster
    // is joined and as NULL otherwise, so the rows below are read in one form.
    QString sql = QStringLiteral(
        "SELECT 职能部门new.职能部门编号 AS 部门编号, 职能部门new.职能部门名称, 岗位信息new.岗位名称, 员工档案.工号, 员工档案.姓名, "
        "员工档案.员工类别, 员工档案.离职日期, %1 AS 终止日期, 员工档案.离职原因"
        " FROM 职能部门new INNER JOIN 岗位信息new ON 职能部门new.职能部门编号 = 岗位信息new.职能部门代号"
        " INNER JOIN 岗位员工new ON 岗位信息new.岗位代号 = 岗位员工new.岗位代号"
        " INNER JOIN 员工档案 ON 员工档案.工号 = 岗位员工new.员工代号")
                      .arg(query.payStop ? QStringLiteral("工资单类型对应员工.终止日期") : QStringLiteral("NULL"));
    // With this join an employee with two matching pay roster rows gives two lines.
    if (query.payStop)
        sql += QStringLiteral(" INNER JOIN 工资单类型对应员工 ON 岗位员工new.岗位代号 = 工资单类型对应员工.岗位编号"
                              " AND 员工档案.工号 = 工资单类型对应员工.员工编号");
    sql += QStringLiteral(" WHERE 岗位员工new.主要岗位 = 1");
    SqlParams params;
    if (query.leftMonths) {
        // Whole months, as a date range.
        sql += QStringLiteral(" AND 员工档案.离职日期 >= ? AND 员工档案.离职日期 < ?");
        // The days given are ignored: 15 January to 10 March becomes >= 1 January and < 1 April.
        params << monthStartOf(query.leftMonths->first) << monthStartOf(query.leftMonths->second).addMonths(1);
    }
    if (query.payStop) {
        // The text from RosterRowHoldsDaysSql gets no values here, so just the two dates are bound
        // for this clause.
        sql += QStringLiteral(" AND 工资单类型对应员工.终止日期 >= ? AND 工资单类型对应员工.终止日期 < ? AND ") +
               RosterRowHoldsDaysSql(QStringLiteral("工资单类型对应员工"));
        params << query.payStop->first << query.payStop->second.addDays(1);
    }
    sql += depts.sql + QStringLiteral(" ORDER BY 职能部门new.职能部门编号, 员工档案.工号, 岗位员工new.入岗日期");
    // The department values go in last because depts.sql stands after the date clauses.
    params += depts.params;
    db.forEach(sql, params, [&](const SqlRow& r) {
        if (!depts.keeps(r.text(u"部门编号")))
            return;
        out.push_back({r.text(u"职能部门名称"), r.text(u"岗位名称"), r.text(u"工号"), r.text(u"姓名"), r.text(u"员工类别"),
                       r.date(u"离职日期"), r.date(u"终止日期"), r.text(u"离职原因")});
    });
    return out;
}

// ---- Post movements ----

QStringList MovementKinds()
{
    return {QStringLiteral("入岗"), QStringLiteral("兼职入岗"), QStringLiteral("调岗"),
            QStringLiteral("主职调整"), QStringLiteral("离岗"), QStringLiteral("兼职离岗")};
}

// Lists a movement when its old or its new department is ticked. Posts and departments are outer
// joined, so a movement that lacks an old or a new post still appears. The note's subquery sorts
// the newest holding first and is limited to one row, since a subquery used as a column may yield
// no more than one.
std::vector<PostMovementLine> ReadMovements(Database& db, const PostMovementQuery& query)
{
    std::vector<PostMovementLine> out;
    if (query.departments.isEmpty() || query.kinds.isEmpty())
        return out;
    // The note is that of the employee's own holding of the new post in force on the movement's date.
    QString sql = QStringLiteral(
        "SELECT m.工号, 员工档案.姓名, op.职能部门代号 AS 原部门编号, od.职能部门名称 AS 原部门, op.岗位名称 AS 原岗位, "
        "np.职能部门代号 AS 新部门编号, nd.职能部门名称 AS 新部门, np.岗位名称 AS 新岗位名称, m.日期, m.类别, "
        "(SELECT h.入岗说明 FROM 岗位员工new h WHERE h.岗位代号 = m.新岗位 AND h.员工代号 = m.工号"
        " AND h.入岗日期 <= m.日期 AND (h.离岗日期 IS NULL OR h.离岗日期 >= m.日期)"
        " ORDER BY h.入岗日期 DESC, h.岗位员工ID DESC%1) AS 备注"
        " FROM 员工岗位调动信息 m INNER JOIN 员工档案 ON 员工档案.工号 = m.工号"
        " LEFT JOIN 岗位信息new op ON op.岗位代号 = m.原岗位 LEFT JOIN 职能部门new od ON od.职能部门编号 = op.职能部门代号"
        " LEFT JOIN 岗位信息new np ON np.岗位代号 = m.新岗位 LEFT JOIN 职能部门new nd ON nd.职能部门编号 = np.职能部门代号"
        " WHERE m.日期 >= ? AND m.日期 < ?")
                      .arg(db.limit(1));
    // The values run in the order of the clauses: the two dates, the kinds, then the departments.
    // The end day is included by comparing with the day after it.
    SqlParams params{query.from, query.to.addDays(1)};
    appendBoundList(sql, params, QStringLiteral("m.类别"), query.kinds);
    QSet<QString> kept;
    // boundDepartments filters on one column, but here two columns count, so the same limit is
    // applied by hand.
    if (query.departments.size() > kBoundDepartmentsMax) {
        kept = QSet<QString>(query.departments.begin(), query.departments.end());
    } else {
        const QString list = BoundList(query.departments.size());
        sql += QStringLiteral(" AND (op.职能部门代号 IN (%1) OR np.职能部门代号 IN (%1))").arg(list);
        // The code list stands twice in the clause, once for the old post and once for the new, so
        // it is bound twice: 3 departments give 6 values.
        for (int pass = 0; pass < 2; ++pass)
            for (const QString& c : query.departments)
                params << c;
    }
    // Movements of the same date are ordered by ID, which keeps their sequence the same from one
    // run to the next.
    sql += QStringLiteral(" ORDER BY m.日期, m.ID");
    db.forEach(sql, params, [&](const SqlRow& r) {
        // A row is dropped only when neither side is in kept, the same either-or rule as in the
        // bound clause.
        if (!kept.isEmpty() && !kept.contains(r.text(u"原部门编号")) && !kept.contains(r.text(u"新部门编号")))
            return;
        out.push_back({r.text(u"工号"), r.text(u"姓名"), r.text(u"原部门"), r.text(u"原岗位"), r.text(u"新部门"),
                       r.text(u"新岗位名称"), r.date(u"日期"), r.text(u"类别"), r.text(u"备注")});
    });
    return out;
}
