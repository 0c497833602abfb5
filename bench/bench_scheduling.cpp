// The month save of every team category of a company of 20,000 staff, all planned every day of a 31-day
// month (620,000 schedule rows), beside a prepared INSERT of the same rows in one transaction, same run.
// Counters: x_insert = save / insert (target: within 2x on both engines); x_resave = the re-save of the
// filled month / insert.
#include "company_generator.h"

#include "platform/Database.h"
#include "scheduling/MonthPlan.h"
#include "scheduling/ScheduleWriter.h"

#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

struct Company {
    std::unique_ptr<Database> db;
    std::vector<std::pair<QString, TeamPlan>> plans;  // one per category, every team planned every day
};

Company makeCompany()
{
    Company c;
    c.db = OpenBenchDatabase();
    GenerateCompany(*c.db, CompanyShape{20000, 200, 4, 1});
    GenerateTeams(*c.db, TeamShape{});
    c.db->exec(QStringLiteral("ANALYZE"));
    for (const SqlRow& r : c.db->rows(QStringLiteral("SELECT 班组类别编号 FROM 班组类别 ORDER BY 班组类别编号"))) {
        const QString code = r.text(u"班组类别编号");
        TeamPlan plan = TeamPlan::Load(*c.db, code, 2024, 5);
        // The k-th team takes the (k mod slots)-th slot, every day; capacities allow it.
        std::vector<qint64> slotIds, teamIds;
        for (const PlanRow& p : plan.rows()) {
            if (std::find(slotIds.begin(), slotIds.end(), p.slotId) == slotIds.end())
                slotIds.push_back(p.slotId);
            if (std::find(teamIds.begin(), teamIds.end(), p.teamId) == teamIds.end())
                teamIds.push_back(p.teamId);
        }
        for (size_t k = 0; k < teamIds.size(); ++k) {
            const int row = plan.rowOf(teamIds[k], slotIds[k % slotIds.size()]);
            for (int d = 1; d <= plan.days(); ++d)
                plan.plan(row, d);
        }
        c.plans.emplace_back(code, std::move(plan));
    }
    return c;
}

// The categories' saves run inside one outer transaction (each save a savepoint), so that the save and
// the bare insert pay one commit each and the ratio measures the save's own work.
double saveAll(Company& c)
{
    QElapsedTimer t;
    t.start();
    Transaction tr(*c.db);
    for (const auto& [code, plan] : c.plans)
        SaveMonth(*c.db, code, plan);
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

// The same schedule rows through one prepared INSERT in one transaction.
double bareInsert(Company& c, std::int64_t& rows)
{
    std::vector<ScheduleDay> days;
    for (const SqlRow& r : c.db->rows(QStringLiteral("SELECT s.工号, s.日期, s.上班时间, s.下班时间, s.班组编号 FROM 员工工作时间表 s")))
        days.push_back({r.text(u"工号"), ScheduleDayOf(r.text(u"日期")), ParseScheduleTime(r.text(u"上班时间"))->time(),
                        ParseScheduleTime(r.text(u"下班时间"))->time(), 0, r.text(u"班组编号"), {}, {}});
    c.db->exec(QStringLiteral("DELETE FROM 员工工作时间表"));
    rows = static_cast<std::int64_t>(days.size());
    QElapsedTimer t;
    t.start();
    Transaction tr(*c.db);
    SqlStatement insert(*c.db, QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 班组编号, 班组类别编号, 班次代号, 休假) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const ScheduleDay& d : days)
        insert.exec({d.staffNo, ScheduleDayText(d.day), d.startText(), d.endText(), d.teamCode, QVariant(), QVariant(), 0});
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

void BM_TeamMonthSave(benchmark::State& state)
{
    Company c = makeCompany();
    for (auto _ : state) {
        state.PauseTiming();
        c.db->exec(QStringLiteral("DELETE FROM 员工工作时间表"));
        c.db->exec(QStringLiteral("DELETE FROM 班组上岗设置"));
        state.ResumeTiming();
        const double save = saveAll(c);
        state.PauseTiming();
        const double resave = saveAll(c);
        std::int64_t rows = 0;
        const double insert = bareInsert(c, rows);
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["save_s"] = save;
        state.counters["resave_s"] = resave;
        state.counters["insert_s"] = insert;
        state.counters["x_insert"] = save / insert;
        state.counters["x_resave"] = resave / insert;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TeamMonthSave)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
