// The roster of a payslip type covering a 20,000-staff company ($HR_BENCH_ROSTER_STAFF staff when set):
// reading its roster, new and departed lists for a month beside bare SELECTs of the same rows (x_select,
// target within 3x), and adding all holders as new members beside the engine's fastest load of the same
// rows in the same run (COPY through libpq on PostgreSQL, a prepared insert through the SQLite C API on
// SQLite; x_load, target within 2x on both engines). "statements" are the addition's, and projected_s its
// time with 0.5 ms added per statement, as a round trip on an office network costs.
// Measured on a shared machine, the addition in 9-10 statements whatever the number of holders: 5,000
// staff SQLite x_load 1.11, PostgreSQL 1.79; 20,000 staff SQLite 1.41 (0.26 s / 0.18 s), PostgreSQL 1.66
// (0.38 s / 0.23 s).
#include "company_generator.h"
#include "engine_load.h"
#include "payroll_generator.h"

#include "payroll/PayrollRoster.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "shell/CurrentUser.h"

#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

const int kStaff = BenchStaff("HR_BENCH_ROSTER_STAFF", 20000);

struct RosterWorld {
    PayrollStats stats;
    ClerkUser clerk;
};

const RosterWorld& world()
{
    static const RosterWorld w = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats company = GenerateCompany(*db, CompanyShape{kStaff, std::max(1, kStaff / 20), 6, 1});
        PayrollShape shape;
        shape.payItems = false;
        shape.storedPayslip = false;
        RosterWorld out{GeneratePayroll(*db, company, shape), {}};
        // The clerk post of the type.
        const SqlRow clerk = *db->row(QStringLiteral("SELECT 部门编号, 岗位编号 FROM 工资事务处理人设置 WHERE 工资单类型编号 = ?"),
                                      {out.stats.typeCode});
        out.clerk = {clerk.text(u"部门编号"), clerk.text(u"岗位编号"), QString()};
        db->exec(QStringLiteral("ANALYZE"));
        SetMainConnection(std::move(db));
        return out;
    }();
    return w;
}

const PayMonth kMay = PayMonth::Of(QDate(2024, 5, 1));

void Consume(const SqlRow& r)
{
    for (int c = 0; c < r.count(); ++c)
        benchmark::DoNotOptimize(r.value(c));
}

void BM_PayrollRosterLists(benchmark::State& state)
{
    const RosterWorld& w = world();
    Database& db = MainConnection();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const RosterLists lists = LoadRosterLists(db, w.stats.typeCode, kMay);
        const double listed = t.nsecsElapsed() / 1e9;
        t.restart();
        std::int64_t rows = 0;
        db.forEach(QStringLiteral("SELECT R.对应ID, R.员工编号, E.姓名, E.员工类别, R.员工类别, R.工资结构, R.去年平均工资, R.日工资, R.岗位编号, "
                                  "P.岗位名称, R.部门编号, P.职能部门代号, D.职能部门名称, R.岗位情况, P.岗位类别代号, H.离岗日期 "
                                  "FROM 工资单类型对应员工 R INNER JOIN 员工档案 E ON E.工号 = R.员工编号 "
                                  "INNER JOIN 岗位信息new P ON P.岗位代号 = R.岗位编号 "
                                  "INNER JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号 "
                                  "INNER JOIN 岗位员工new H ON H.岗位员工ID = R.岗位员工ID WHERE R.工资单类型编号 = ?"),
                   {w.stats.typeCode}, [&](const SqlRow& r) {
                       Consume(r);
                       ++rows;
                   });
        // The holdings the new-employee list looks at.
        db.forEach(QStringLiteral("SELECT H.岗位员工ID, E.工号, E.姓名, E.员工类别, P.岗位名称, H.主要岗位, P.职能部门代号, P.岗位代号, "
                                  "E.劳务代理公司, E.银行账号L, E.划账金额, P.岗位类别代号 FROM 岗位员工new H "
                                  "INNER JOIN 员工档案 E ON E.工号 = H.员工代号 INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                                  "WHERE H.离岗日期 IS NULL"),
                   {}, [&](const SqlRow& r) {
                       Consume(r);
                       ++rows;
                   });
        const double bare = t.nsecsElapsed() / 1e9;
        state.counters["roster"] = static_cast<double>(lists.roster.size());
        state.counters["new"] = static_cast<double>(lists.newcomers.size());
        state.counters["departed"] = static_cast<double>(lists.departed.size());
        state.counters["select_rows"] = static_cast<double>(rows);
        state.counters["lists_s"] = listed;
        state.counters["select_s"] = bare;
        state.counters["x_select"] = listed / bare;
    }
}
BENCHMARK(BM_PayrollRosterLists)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PayrollRosterAddAll(benchmark::State& state)
{
    const RosterWorld& w = world();
    Database& db = MainConnection();
    const QString type = w.stats.typeCode;
    const QDate today(2024, 5, 15);
    // Every membership ended last month: each holder is new again in May.
    db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 终止日期 = ? WHERE 工资单类型编号 = ?"), {QDate(2024, 4, 30), type});
    const qint64 before = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(对应ID) FROM 工资单类型对应员工")));
    const std::vector<NewEmployee> fresh = LoadNewEmployees(db, type, kMay, NewEmployeeOrder::Department);
    auto removeAdded = [&] {
        db.exec(QStringLiteral("DELETE FROM 工资单类型对应员工 WHERE 对应ID > ?"), {before});
    };
    for (auto _ : state) {
        QElapsedTimer t;
        const qint64 statementsBefore = db.statementCount();
        t.start();
        const std::vector<qint64> ids = AddToRoster(db, {type, QDate(2024, 5, 1), false}, fresh, w.clerk, today);
        const double added = t.nsecsElapsed() / 1e9;
        const qint64 statements = db.statementCount() - statementsBefore;
        state.PauseTiming();
        std::int64_t written = 0;
        for (qint64 id : ids)
            written += id != 0;
        removeAdded();
        state.ResumeTiming();
        const LoadClock loading;  // the COPY text written before it is sent does not count
        {
            Transaction tx(db);
            EngineLoad load(db, QStringLiteral("工资单类型对应员工"),
                            QStringLiteral("工资单类型编号 部门编号 岗位编号 员工编号 员工类别 开始日期 岗位情况 单位名称 对方账号 划账金额 "
                                           "岗位员工ID 计税")
                                .split(u' '));
            for (const NewEmployee& e : fresh) {
                load.text(type).text(e.deptCode).text(e.postCode).text(e.staffNo).text(e.category).text(QStringLiteral("2024-05-01"));
                load.text(e.postKind).null().null().null().integer(e.holdingId).integer(0).endRow();
            }
            load.finish();
            tx.commit();
        }
        const double raw = loading.seconds();
        state.PauseTiming();
        removeAdded();
        state.ResumeTiming();
        state.counters["added"] = static_cast<double>(written);
        state.counters["add_s"] = added;
        state.counters["statements"] = static_cast<double>(statements);
        state.counters["projected_s"] = added + kRoundTripSeconds * double(statements);
        state.counters["load_s"] = raw;
        state.counters["load_projected_s"] = raw + kRoundTripSeconds * 3;  // BEGIN, the load, COMMIT
        state.counters["x_load"] = added / raw;
    }
    db.exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 终止日期 = NULL WHERE 工资单类型编号 = ?"), {type});
}
BENCHMARK(BM_PayrollRosterAddAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
