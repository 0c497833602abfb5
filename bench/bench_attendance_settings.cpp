// Membership of one attendance unit covering every department of a company of 20,000 staff.
// BM_AttendanceUnitChoose: the member list and both panes of a chosen unit against a bare SELECT of the
// same member rows, timed between the runs: "x_select" (target: within 3x), with each part's share in
// x_list, x_candidates and x_departed. Seen on a shared 8-core machine, three runs each: SQLite 2.25-2.48
// (median 2.26; 3.38-3.70 before the departed and candidate sets were taken once), PostgreSQL 2.51-2.68
// (median 2.61; 3.69-4.35 before). BM_AttendanceAddAll: adding all 20,000 candidates against a prepared
// INSERT of the same rows in one transaction: "x_insert" (target: 2x).
#include "company_generator.h"

#include "attendance/AttendanceSettings.h"
#include "platform/Database.h"

#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

struct UnitCompany {
    std::unique_ptr<Database> db;
    qint64 unit = 0;
};

UnitCompany makeUnitCompany()
{
    UnitCompany c;
    c.db = OpenBenchDatabase();
    Database& db = *c.db;
    GenerateCompany(db, CompanyShape{20000, 200, 4, 1});
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM 员工考勤部门设置"));
    db.exec(QStringLiteral("DELETE FROM 考勤范围设置"));
    db.exec(QStringLiteral("DELETE FROM 考勤岗位类别范围设置"));
    db.exec(QStringLiteral("DELETE FROM 考勤员工类别范围设置"));
    db.exec(QStringLiteral("DELETE FROM 考勤部门设置"));
    db.exec(QStringLiteral("DELETE FROM 员工类别 WHERE 类别编号 = 'BC1'"));
    db.exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('BC1', '正式工')"));
    c.unit = db.insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                      "考勤截止日期, 部门主管审批) VALUES ('ALL', '全公司', 'D', 'D 全公司', ?, 0, 0)"),
                       {QDate(2024, 1, 1)}, QStringLiteral("考勤ID"));
    db.exec(QStringLiteral("INSERT INTO 考勤范围设置 (考勤ID, 部门编号, 设置日期) SELECT ?, 职能部门编号, ? FROM 职能部门new"),
            {c.unit, QDate(2024, 1, 1)});
    db.exec(QStringLiteral("INSERT INTO 考勤岗位类别范围设置 (考勤ID, 岗位类别编号, 设置日期) VALUES (?, '01', ?)"),
            {c.unit, QDate(2024, 1, 1)});
    db.exec(QStringLiteral("INSERT INTO 考勤员工类别范围设置 (考勤ID, 员工类别编号, 设置日期) VALUES (?, 'BC1', ?)"),
            {c.unit, QDate(2024, 1, 1)});
    tx.commit();
    db.exec(QStringLiteral("ANALYZE"));
    return c;
}

// The same member rows with the texts the list shows, without its conditions.
size_t bareMemberSelect(Database& db, qint64 unit)
{
    size_t n = 0;
    db.forEach(QStringLiteral("SELECT m.ID, m.部门编号, m.岗位编号, m.员工编号, m.岗位情况, m.常日班, m.综合工时, m.工时标准, "
                              "m.设置日期, e.姓名, p.岗位名称, d.职能部门名称 FROM 员工考勤部门设置 m "
                              "JOIN 员工档案 e ON e.工号 = m.员工编号 JOIN 岗位信息new p ON p.岗位代号 = m.岗位编号 "
                              "JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 WHERE m.考勤ID = ?"),
               {unit}, [&](const SqlRow& r) { n += static_cast<size_t>(r.count()); });
    return n;
}

double rawInsert(Database& db, qint64 unit, const std::vector<CandidateRow>& rows)
{
    QElapsedTimer t;
    t.start();
    Transaction tx(db);
    SqlStatement insert(db, QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                           "VALUES (?, ?, ?, ?, ?, ?)"));
    for (const CandidateRow& c : rows)
        insert.exec({unit, c.deptCode, c.postCode, c.staffNo, c.mainPost ? kMainPost : kPartTimePost, QDate(2024, 5, 1)});
    tx.commit();
    return static_cast<double>(t.nsecsElapsed());
}

void BM_AttendanceUnitChoose(benchmark::State& state)
{
    UnitCompany c = makeUnitCompany();
    Database& db = *c.db;
    AddMembers(db, c.unit, LoadNewCandidates(db, c.unit, CandidateOrder::DepartmentPost), QDate(2024, 1, 1));
    db.exec(QStringLiteral("ANALYZE"));
    double bare = 1e12;
    const auto timeBare = [&] {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(bareMemberSelect(db, c.unit));
        bare = std::min(bare, static_cast<double>(t.nsecsElapsed()));
    };
    for (int i = 0; i < 5; ++i)
        timeBare();
    double best = 1e12;
    double parts[3] = {1e12, 1e12, 1e12};  // member list, candidates, departed
    size_t members = 0;
    for (auto _ : state) {
        // The bare SELECT again between runs: both sides see the same load of a shared machine.
        state.PauseTiming();
        timeBare();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        members = LoadMemberList(db, c.unit).size();
        const qint64 list = t.nsecsElapsed();
        benchmark::DoNotOptimize(LoadNewCandidates(db, c.unit, CandidateOrder::DepartmentPost).size());
        const qint64 candidates = t.nsecsElapsed();
        benchmark::DoNotOptimize(LoadDepartedMembers(db, c.unit).size());
        const qint64 all = t.nsecsElapsed();
        best = std::min(best, static_cast<double>(all));
        parts[0] = std::min(parts[0], static_cast<double>(list));
        parts[1] = std::min(parts[1], static_cast<double>(candidates - list));
        parts[2] = std::min(parts[2], static_cast<double>(all - candidates));
    }
    state.counters["members"] = static_cast<double>(members);
    state.counters["x_select"] = best / bare;
    // Each part's best against the same bare SELECT.
    state.counters["x_list"] = parts[0] / bare;
    state.counters["x_candidates"] = parts[1] / bare;
    state.counters["x_departed"] = parts[2] / bare;
}
BENCHMARK(BM_AttendanceUnitChoose)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AttendanceAddAll(benchmark::State& state)
{
    UnitCompany c = makeUnitCompany();
    Database& db = *c.db;
    const std::vector<CandidateRow> candidates = LoadNewCandidates(db, c.unit, CandidateOrder::DepartmentPost);
    double raw = 1e12;
    for (int i = 0; i < 3; ++i) {
        raw = std::min(raw, rawInsert(db, c.unit, candidates));
        db.exec(QStringLiteral("DELETE FROM 员工考勤部门设置"));
    }
    double best = 1e12;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(AddMembers(db, c.unit, candidates, QDate(2024, 5, 1)).size());
        best = std::min(best, static_cast<double>(t.nsecsElapsed()));
        state.PauseTiming();
        db.exec(QStringLiteral("DELETE FROM 员工考勤部门设置"));
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(candidates.size());
    state.counters["x_insert"] = best / raw;
}
BENCHMARK(BM_AttendanceAddAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
