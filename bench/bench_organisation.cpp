// The department tree of 2,000 departments (depth 6) and the posts screen's lists of a department with
// 20,000 posts, each beside a bare SELECT of the same rows in the same run (target: within 3x; the tree's
// "x_select" counter is the ratio).
#include "company_generator.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/screens/PostScreens.h"
#include "organisation/Posts.h"
#include "platform/Connections.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

// Each benchmark makes its own data: with $HR_BENCH_PG every run shares (and empties) one database.
std::unique_ptr<Database> makeTreeDatabase()
{
    auto d = OpenBenchDatabase();
    GenerateCompany(*d, CompanyShape{0, 2000, 6, 1});
    d->exec(QStringLiteral("ANALYZE"));
    return d;
}

// One department with 20,000 posts.
std::unique_ptr<Database> makePostsDatabase()
{
    auto d = OpenBenchDatabase();
    GenerateCompany(*d, CompanyShape{20000, 1, 1, 1});
    d->exec(QStringLiteral("DELETE FROM 职能部门类别"));
    d->exec(QStringLiteral("DELETE FROM 岗位类别"));
    d->exec(QStringLiteral("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称, 起始日期) VALUES ('01', '职能部门', ?)"),
            {QDate(2020, 1, 1)});
    d->exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '管理类')"));
    d->exec(QStringLiteral("UPDATE 职能部门new SET 职能部门类别代号 = '01'"));
    // Statistics as a live database keeps them.
    d->exec(QStringLiteral("ANALYZE"));
    return d;
}

QString onlyDepartment(Database& db)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new")));
}

// A bare read takes every value of the row as text, as any reader does.
int rowText(const SqlRow& r)
{
    int n = 0;
    for (int i = 0; i < r.count(); ++i)
        n += static_cast<int>(TextOf(r.value(i)).size());
    return n;
}

int departmentsBareSelect(Database& db)
{
    int n = 0;
    db.forEach(QStringLiteral("SELECT d.职能部门编号, d.职能部门名称, d.显示协调位置, l.上级部门编号 FROM 职能部门new d "
                              "LEFT JOIN 上级部门new l ON l.职能部门编号 = d.职能部门编号 AND l.终止日期 IS NULL "
                              "WHERE d.终止日期 IS NULL"),
               {}, [&](const SqlRow& r) { n += rowText(r); });
    return n;
}

void BM_DepartmentsBareSelect(benchmark::State& state)
{
    const auto owned = makeTreeDatabase();
    Database& db = *owned;
    for (auto _ : state)
        benchmark::DoNotOptimize(departmentsBareSelect(db));
}
BENCHMARK(BM_DepartmentsBareSelect)->Unit(benchmark::kMillisecond);

// The tree's load against the bare read of the same rows, in the same run: "x_select" (target: 3).
void BM_DepartmentTreeBuild(benchmark::State& state)
{
    const auto owned = makeTreeDatabase();
    Database& db = *owned;
    double bare = 1e9;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(departmentsBareSelect(db));
        bare = std::min(bare, static_cast<double>(t.nsecsElapsed()));
    }
    // Best against best: other work on the machine slows single runs, not the best of many.
    double best = 1e12;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const DepartmentTree tree = DepartmentTree::Load(db, SiblingOrder::DisplayPosition);
        benchmark::DoNotOptimize(tree.entries().size());
        best = std::min(best, static_cast<double>(t.nsecsElapsed()));
    }
    state.counters["x_select"] = best / bare;
}
BENCHMARK(BM_DepartmentTreeBuild)->Unit(benchmark::kMillisecond);

void BM_DepartmentTreeFill(benchmark::State& state)
{
    const auto owned = makeTreeDatabase();
    Database& db = *owned;
    QTreeWidget control;
    for (auto _ : state) {
        FillDepartmentTree(&control, DepartmentTree::Load(db, SiblingOrder::DisplayPosition));
        benchmark::DoNotOptimize(control.topLevelItemCount());
    }
}
BENCHMARK(BM_DepartmentTreeFill)->Unit(benchmark::kMillisecond);

void BM_PostsBareSelect(benchmark::State& state)
{
    const auto owned = makePostsDatabase();
    Database& db = *owned;
    const QString dept = onlyDepartment(db);
    for (auto _ : state) {
        int n = 0;
        db.forEach(QStringLiteral("SELECT * FROM 岗位信息new WHERE 职能部门代号 = ? AND 终止日期 IS NULL"), {dept},
                   [&](const SqlRow& r) { n += rowText(r); });
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PostsBareSelect)->Unit(benchmark::kMillisecond);

void BM_PostListsLoad(benchmark::State& state)
{
    const auto owned = makePostsDatabase();
    Database& db = *owned;
    const QString dept = onlyDepartment(db);
    for (auto _ : state) {
        const std::vector<PostListRow> rows = LoadOpenPosts(db, dept);
        const std::vector<PostCount> counts = PostCategoryCounts(db, dept);
        benchmark::DoNotOptimize(rows.size() + counts.size());
    }
    state.counters["posts"] = static_cast<double>(LoadOpenPosts(db, dept).size());
}
BENCHMARK(BM_PostListsLoad)->Unit(benchmark::kMillisecond);

// The posts screen's whole reload: the lists read, the grid filled and striped, and every column fitted
// to its widest text (the fitting measures all 20,000 rows and takes most of the time).
void BM_PostGridReload(benchmark::State& state)
{
    // The screen works on the main connection: it gets a database of its own for this run.
    SetMainConnection(makePostsDatabase());
    {
        frm部门岗位设置 form;
        for (auto _ : state) {
            form.MSFlexGridReLoad();
            benchmark::DoNotOptimize(form.DeptCode.size());
        }
    }
    SetMainConnection(nullptr);
}
BENCHMARK(BM_PostGridReload)->Unit(benchmark::kMillisecond);

} // namespace
