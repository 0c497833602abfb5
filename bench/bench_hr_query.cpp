// The staff query on the whole company (20,000 staff, 1,000 departments, leavers, five pay items per
// employee): the default layout, a scheme of ten staff columns and five pay items, and the leavers, each
// filled into its grid, beside a bare SELECT of the same rows and columns (with pay items: and their
// open pay rows) in the same run. "x_select" is the ratio of the best runs (target: within 3x).
#include "company_generator.h"

#include "organisation/DepartmentTree.h"
#include "platform/Database.h"
#include "platform/FlexGrid.h"
#include "reports/ReportGrid.h"
#include "reports/StaffQuery.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

const QDate kQueryToday(2026, 3, 15);
const QStringList kPayItems{QStringLiteral("基本工资"), QStringLiteral("岗位工资"), QStringLiteral("绩效工资"),
                            QStringLiteral("交通补贴"), QStringLiteral("餐费补贴")};

struct QueryCompany {
    Database* db = nullptr;
    QStringList departments;
};

// An ended main holding for every leaver; an open membership with the five items for every employee in post,
// an ended one for every leaver.
void generateLeaversAndPay(Database& db)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM 工资福利待遇"));
    db.exec(QStringLiteral("DELETE FROM 工资单类型对应员工"));
    db.exec(QStringLiteral("DELETE FROM 工资项目"));
    for (int i = 0; i < kPayItems.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO 工资项目 (项目编号, 项目名称) VALUES (?, ?)"),
                {QStringLiteral("%1").arg(i + 1, 2, 10, QChar(u'0')), kPayItems[i]});
    const QString member = QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期, 终止日期, 卡号) "
                                          "VALUES ('T1', '-', '-', ?, ?, ?, ?)");
    SqlStatement item(db, QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月) "
                                         "VALUES (?, ?, ?, ?, ?, '202601')"));
    // The leavers' last main posts, ended on their leaving day.
    const auto posts = db.rows(QStringLiteral("SELECT 岗位代号 FROM 岗位信息new ORDER BY 岗位代号"));
    SqlStatement left(db, QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, 1, ?, ?)"));
    int n = 0;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 工号, 离职日期 FROM 员工档案 WHERE 离职日期 IS NOT NULL ORDER BY 工号")))
        left.exec({posts[static_cast<size_t>(n++) % posts.size()].text(u"岗位代号"), r.text(u"工号"), QDate(2010, 1, 1),
                   r.date(u"离职日期")});
    const auto staff = db.rows(QStringLiteral("SELECT 工号, 岗位编号, 离职日期 FROM 员工档案 ORDER BY 工号"));
    for (const SqlRow& r : staff) {
        const QString no = r.text(u"工号");
        const bool left = !r.isNull(u"离职日期");
        if (r.isNull(u"岗位编号") && !left)
            continue;
        const qint64 id = db.insert(member, {no, QDate(2024, 1, 1), left ? QVariant(r.date(u"离职日期")) : QVariant(),
                                             QStringLiteral("C") + no},
                                    QStringLiteral("对应ID"));
        for (int i = 0; i < kPayItems.size(); ++i)
            item.exec({id, no, QStringLiteral("%1").arg(i + 1, 2, 10, QChar(u'0')), kPayItems[i], 1000.0 + 10 * i});
    }
    t.commit();
}

QueryCompany& queryCompany()
{
    static QueryCompany c = [] {
        auto db = OpenBenchDatabase();
        GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        db->exec(QStringLiteral("DELETE FROM 员工合同信息"));
        db->exec(QStringLiteral("DELETE FROM 操作证New"));
        GenerateHrHistory(*db);
        generateLeaversAndPay(*db);
        QueryCompany out;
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

void compare(benchmark::State& state, const QString& bareSql, const QueryRequest& request)
{
    Database& db = *queryCompany().db;
    SqlParams params;
    for (const QString& code : queryCompany().departments)
        params << code;
    const QString sql = bareSql + QStringLiteral(" AND D.职能部门编号 IN (") + BoundList(params.size()) + u')';
    double bare = 1e12;
    qint64 bareRows = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        bareRows = bareRead(db, sql, params);
        bare = std::min(bare, static_cast<double>(t.nsecsElapsed()));
    }
    QWidget form;
    double best = 1e12;
    int rows = 0;
    for (auto _ : state) {
        FlexGrid grid(&form);
        QElapsedTimer t;
        t.start();
        const QueryResult result = RunStaffQuery(db, request);
        std::vector<QStringList> texts;
        texts.reserve(result.rows.size());
        for (const QStringList& r : result.rows)
            texts.push_back(QStringList{QString::number(texts.size() + 1)} + r);
        grid.setRows(1);
        grid.setFormatString(request.layout.columns.isEmpty() ? DefaultLayoutFormat()
                                                              : QStringLiteral("<序号|") + result.headers.join(u'|'));
        ReportGridStyle style;
        style.stripeFirstCol = grid.Cols();
        style.sizeFirstCol = -1;
        FillReportGrid(grid, texts, style, &form);
        grid.Refresh();
        rows = static_cast<int>(texts.size());
        best = std::min(best, static_cast<double>(t.nsecsElapsed()));
    }
    state.counters["rows"] = rows;
    state.counters["bare_rows"] = static_cast<double>(bareRows);
    state.counters["x_select"] = best / bare;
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
    request.layout.payItems = kPayItems;
    // The staff columns with each open pay row of the open memberships.
    compare(state,
            QStringLiteral("SELECT ") + bareColumns(columns) + QStringLiteral(", M.卡号, W.项目名称, W.金额") + kBareCurrent +
                QStringLiteral(" LEFT JOIN 工资单类型对应员工 M ON M.员工编号 = E.工号 AND M.终止日期 IS NULL"
                               " LEFT JOIN 工资福利待遇 W ON W.对应ID = M.对应ID AND W.终止日期 IS NULL WHERE 1 = 1"),
            request);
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
