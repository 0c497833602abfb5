// The staff query on the whole company (20,000 staff, 1,000 departments, leavers, the payroll generator's
// memberships and pay items): the default layout, a scheme of ten staff columns and five pay items, and the
// leavers, each filled into its grid, beside a bare SELECT of the same rows and columns (with pay items: and their
// open pay rows) in the same run. "x_select" is the ratio of the best runs (target: within 3x), "x_select_cpu"
// the same in CPU time, steadier on a shared machine.
// The default layout over the company, filled straight into the grid, two runs in one process on a loaded
// machine (x_select / x_select_cpu): SQLite 1.13-1.31 / 1.26-1.29, the first run of a process 3.4-5.5 /
// 3.7-4.2 (it touches the memory of 1.76 million fresh texts); PostgreSQL 1.94 / 2.14, first run 4.34 / 5.34
// (before: SQLite 6.48, PostgreSQL 15.67, and 15-19 / 69 wall on the same loaded machine).
#include "company_generator.h"
#include "payroll_generator.h"

#include "organisation/DepartmentTree.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "reports/StaffQuery.h"
#include "reports/screens/StaffQueryGrid.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

const QDate kQueryToday(2026, 3, 15);
struct QueryCompany {
    Database* db = nullptr;
    QStringList departments;
    QStringList payItems;  // the first five, by code
};

// An ended main holding for every leaver (the company's leavers have none).
void generateLeaverHoldings(Database& db)
{
    Transaction t(db);
    const auto posts = db.rows(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new ORDER BY 岗位代号"));
    SqlStatement left(db, QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, 1, ?, ?)"));
    size_t n = 0;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 工号, 离职日期 FROM 员工档案 WHERE 离职日期 IS NOT NULL ORDER BY 工号")))
        left.exec({posts[n++ % posts.size()].text(u"岗位代号"), r.text(u"工号"), QDate(2010, 1, 1), r.date(u"离职日期")});
    t.commit();
}

QueryCompany& queryCompany()
{
    static QueryCompany c = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats stats = GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        db->exec(QStringLiteral("DELETE FROM 员工合同信息"));
        db->exec(QStringLiteral("DELETE FROM 操作证New"));
        GenerateHrHistory(*db);
        generateLeaverHoldings(*db);
        PayrollShape pay;
        pay.itemsPerStructure = 10;
        pay.storedPayslip = false;
        GeneratePayroll(*db, stats, pay);
        QueryCompany out;
        for (const SqlRow& r : db->rows(QStringLiteral("SELECT 项目名称 FROM 工资项目 ORDER BY 项目编号")))
            if (out.payItems.size() < 5)
                out.payItems << r.text(u"项目名称");
        const DepartmentTree tree = DepartmentTree::Load(*db, SiblingOrder::LengthThenCode);
        for (const DepartmentTreeEntry& e : tree.entries())
            out.departments << tree.links()[static_cast<size_t>(e.link)].code;
        static std::unique_ptr<Database> owned;
        owned = std::move(db);
        out.db = owned.get();
        return out;
    }();
    return c;
}

qint64 bareRead(Database& db, const QString& sql, const SqlParams& params)
{
    qint64 rows = 0;
    db.forEach(sql, params, [&](const SqlRow& r) {
        for (int c = 0; c < r.count(); ++c)
            benchmark::DoNotOptimize(r.value(c));
        ++rows;
    });
    return rows;
}

QueryRequest companyRequest()
{
    const QueryCompany& c = queryCompany();
    QueryRequest r;
    r.conditions.push_back(MakeDepartmentCondition(c.departments, c.departments));
    r.scope = ReportScope::Company();
    r.today = kQueryToday;
    return r;
}

// The same columns as the layout, with no typed model in between.
QString bareColumns(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << FindQueryField(n)->expr;
    return out.join(QStringLiteral(", "));
}

QStringList defaultNames()
{
    QStringList out;
    for (const LayoutColumn& c : DefaultLayout())
        out << c.field;
    return out;
}

const QString kBareCurrent = QStringLiteral(
    " FROM 员工档案 E JOIN 岗位信息new P ON E.岗位编号 = P.岗位代号 JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号"
    " JOIN 岗位类别 C ON P.岗位类别代号 = C.岗位类别编号");

double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void compare(benchmark::State& state, const QString& bareSql, const QueryRequest& request, SqlParams params = {})
{
    Database& db = *queryCompany().db;
    const QStringList& codes = queryCompany().departments;
    for (const QString& code : codes)
        params << code;
    const QString sql = bareSql + QStringLiteral(" AND D.职能部门编号 IN (") + BoundList(codes.size()) + u')';
    double bare = 1e12, bareCpu = 1e12;
    qint64 bareRows = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        const double cpu = threadCpuNs();
        t.start();
        bareRows = bareRead(db, sql, params);
        bare = std::min(bare, static_cast<double>(t.nsecsElapsed()));
        bareCpu = std::min(bareCpu, threadCpuNs() - cpu);
    }
    QWidget form;
    double best = 1e12, bestCpu = 1e12;
    int rows = 0;
    for (auto _ : state) {
        FlexGrid grid(&form);
        QElapsedTimer t;
        const double cpu = threadCpuNs();
        t.start();
        // As the screen lists a run.
        grid.setRows(1);
        grid.setFormatString(request.layout.columns.isEmpty()
                                 ? DefaultLayoutFormat()
                                 : QStringLiteral("<序号|") + (request.layout.columns + request.layout.payItems).join(u'|'));
        ListStaffQuery(grid, db, request);
        grid.Refresh();
        rows = grid.Rows() - grid.FixedRows();
        best = std::min(best, static_cast<double>(t.nsecsElapsed()));
        bestCpu = std::min(bestCpu, threadCpuNs() - cpu);
    }
    state.counters["rows"] = rows;
    state.counters["bare_rows"] = static_cast<double>(bareRows);
    state.counters["x_select"] = best / bare;
    state.counters["x_select_cpu"] = bestCpu / bareCpu;
}

void BM_HrQuery_DefaultLayoutCompany(benchmark::State& state)
{
    compare(state, QStringLiteral("SELECT E.工号, ") + bareColumns(defaultNames()) + kBareCurrent + QStringLiteral(" WHERE 1 = 1"),
            companyRequest());
}
BENCHMARK(BM_HrQuery_DefaultLayoutCompany)->Unit(benchmark::kMillisecond);

void BM_HrQuery_SchemeWithPayItems(benchmark::State& state)
{
    const QStringList columns{QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门名称"), QStringLiteral("岗位名称"),
                              QStringLiteral("性别"), QStringLiteral("出生日期"), QStringLiteral("入职日期"), QStringLiteral("学历"),
                              QStringLiteral("员工类别"), QStringLiteral("岗位薪金")};
    QueryRequest request = companyRequest();
    request.layout.columns = columns;
    request.layout.payItems = queryCompany().payItems;
    // The staff columns with each open pay row of the open memberships.
    compare(state,
            QStringLiteral("SELECT ") + bareColumns(columns) + QStringLiteral(", M.卡号, W.项目名称, W.金额") + kBareCurrent +
                QStringLiteral(" LEFT JOIN 工资单类型对应员工 M ON M.员工编号 = E.工号 AND M.终止日期 IS NULL"
                               " LEFT JOIN 工资福利待遇 W ON W.对应ID = M.对应ID AND W.终止日期 IS NULL AND W.项目名称 IN (?,?,?,?,?)"
                               " WHERE 1 = 1"),
            request, SqlParams(request.layout.payItems.begin(), request.layout.payItems.end()));
}
BENCHMARK(BM_HrQuery_SchemeWithPayItems)->Unit(benchmark::kMillisecond);

void BM_HrQuery_Leavers(benchmark::State& state)
{
    QueryRequest request = companyRequest();
    request.leavers = true;
    compare(state,
            QStringLiteral("SELECT E.工号, ") + bareColumns(defaultNames()) +
                QStringLiteral(" FROM 岗位员工new H JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号"
                               " JOIN 岗位类别 C ON C.岗位类别编号 = P.岗位类别代号 JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号"
                               " JOIN 员工档案 E ON H.员工代号 = E.工号 WHERE E.离职日期 IS NOT NULL AND H.主要岗位 = 1"
                               " AND H.离岗日期 = (SELECT MAX(H2.离岗日期) FROM 岗位员工new H2 WHERE H2.员工代号 = H.员工代号"
                               " AND H2.主要岗位 = 1)"),
            request);
}
BENCHMARK(BM_HrQuery_Leavers)->Unit(benchmark::kMillisecond);

} // namespace
