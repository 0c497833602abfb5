// Rule scheduling on a company of 20,000 staff ($HR_BENCH_SCHEDULE_STAFF when set) in 10 departments, every
// employee on shift A every day of a 31-day month (620,000 schedule rows), same run:
// - BM_CarriedMonthSave: the carried month of every department saved, beside the engine's fastest load of
//   the same rows (COPY through libpq on PostgreSQL, as psql's \copy; a prepared insert through the SQLite
//   C API on SQLite, as the sqlite3 shell's .import; one transaction). x_load = saves / load (target: within
//   2x on both engines); "statements" are the saves', projected_s adds 0.5 ms per round trip to the server
//   ("round_trips") to the measured saves, as an office network costs (load_projected_s the same for the
//   load). Measured on a shared machine, two runs each, 20,000 staff: SQLite save 5.3-5.6 s, load 4.1-5.3 s,
//   x_load 1.01-1.37; PostgreSQL save 5.4-6.1 s, COPY load 3.2 s, x_load 1.67-1.90, 40 statements (4 a
//   department, whatever its staff). The load's day texts are made before its timer starts (they were made
//   inside it then): load average 5-14, two runs each, SQLite x_load 1.12-2.38 (save 4.9-7.5 s), PostgreSQL
//   x_load 1.13-1.71 (save 5.7-11.8 s). The save formatted each day's times through a moment in the local
//   zone (two zone look-ups a row); now from the day and the time of day. Before and after alternating,
//   load average 17-18, SQLite x_load 2.72, 1.88 -> 1.56, 1.84; the save is then the engine's insert nearly
//   all (perf, 5,000 staff: 79% of its samples in sqlite3_step), x_load 1.22 there. Final runs, load
//   average 15-28: SQLite x_load 1.58, 1.10, PostgreSQL 1.26, 1.48. With savepoints sent with the next
//   statement (load average 2.3-2.5): PostgreSQL x_load 1.37 (40 statements, 71 round trips), SQLite 1.33.
//   The saves and the load had been timed once each, on whatever the other left (a checkpoint landing in
//   one side decided the ratio: PostgreSQL x_load 1.52 in one run, 2.03 in another), on a table analysed
//   empty. Now April is stored and analysed, as a company's table holds earlier months, and each side
//   starts from May's rows deleted, VACUUM and a CHECKPOINT, twice, the best of each counted. The server's
//   statement log (20,000 staff, load average 19) showed each save's approval read and delete reading
//   every row the saves before it had written (the plan of a table thought empty): up to 0.12 s and 0.1 s
//   for the last departments, about 1.1 s of a 15 s save; with April's statistics 5-20 ms each. The
//   save's holders and approval locks now go in one exchange, the locks' text the same whatever the staff
//   (planned once per connection): 40 statements, 42 round trips (was 71). perf on the client (5,000
//   staff): the save's own work (its days, the writer's texts and values) a few per cent of the samples;
//   the client waits for the server's COPY most of the time. Old code and bench against new, alternating,
//   load average 9-21: PostgreSQL x_load 1.57, 1.30 -> 1.28, 1.24 (save 8.2-8.7 s -> 6.9-7.5 s, load
//   5.4-6.3 s); SQLite 1.21, 1.67 -> 0.94, 0.86 (save 5.8-7.6 s -> 4.2-5.8 s, load 3.5-6.3 s -> 4.9-6.2 s).
// - BM_DepartmentMonth: the overview of one department (2,000 employees, 62,000 schedule rows) beside a
//   bare SELECT of its holdings, live rules and schedule rows. x_select = overview / select (target 3x).
#include "company_generator.h"
#include "engine_load.h"

#include "platform/Database.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/ShiftRules.h"

#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

const QDate kToday(2024, 5, 1);

int Staff()
{
    return BenchStaff("HR_BENCH_SCHEDULE_STAFF", 20000);
}

// The month's rows gone (the month before stays, as a company's table holds earlier months), and on
// PostgreSQL their dead versions too and a checkpoint, so that each write that follows starts from the same
// table as the first and none pays for a checkpoint another left under way (the first change of a page
// after a checkpoint logs the whole page).
void clearMonth(Database& db)
{
    db.exec(QStringLiteral("DELETE FROM 员工工作时间表 WHERE 日期 >= ?"), {QStringLiteral("20240501")});
    if (db.engine() == SqlEngine::PostgreSQL) {
        db.exec(QStringLiteral("VACUUM 员工工作时间表"));
        db.exec(QStringLiteral("CHECKPOINT"));
    }
}

struct World {
    std::unique_ptr<Database> db;
    std::vector<QString> departments;
    std::vector<ScheduleSave> saves;  // one per department, May 2024, A every day
    std::vector<ShiftLegend> legends;
};

SchedulingScope everyDepartment()
{
    SchedulingScope s;
    s.kind = SchedulingScope::Kind::AllDepartments;
    return s;
}

World makeWorld()
{
    World w;
    w.db = OpenBenchDatabase();
    Database& db = *w.db;
    for (const char* table : {"员工工作时间表", "班次规则设置", "班组时间段设置", "班次设置", "班组类别"})
        db.exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
    GenerateCompany(db, CompanyShape{Staff(), 10, 2, 1});
    {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 颜色, 起始日期) "
                               "VALUES ('A', '白班', '08:00:00', '16:00:00', 0, 1, 255, ?)"),
                {QDate(2024, 1, 1)});
        int k = 0;
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 职能部门编号 FROM 职能部门new ORDER BY 职能部门编号"))) {
            const QString dept = r.text(u"职能部门编号");
            const QString category = QStringLiteral("RC%1").arg(++k);
            db.exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号) VALUES (?, ?, ?)"),
                    {category, category, dept});
            db.exec(QStringLiteral("INSERT INTO 班组时间段设置 (班组类别编号, 班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) "
                                   "VALUES (?, 'A', '白班', '08:00', '16:00', 0, 1, ?)"),
                    {category, QDate(2024, 1, 1).startOfDay()});
            w.departments.push_back(dept);
        }
        db.exec(QStringLiteral("INSERT INTO 班次规则设置 (工号, 班次规则, 设置日期) SELECT 工号, 'A', ? FROM 员工档案"), {kToday});
        t.commit();
    }
    db.exec(QStringLiteral("DELETE FROM 员工工作时间表"));
    for (const QString& dept : w.departments) {
        const auto category = DepartmentTeamCategory(db, dept);
        w.legends.push_back(LoadShiftLegend(db, category->code, category->name, kToday));
        ScheduleSave save;
        save.deptCode = dept;
        save.categoryCode = category->code;
        save.first = QDate(2024, 5, 1);
        save.last = QDate(2024, 5, 31);
        for (const MonthLine& l : DepartmentMonth(db, dept, 2024, 5))
            save.lines.push_back({l.staffNo, l.name, QStringList(31, QStringLiteral("A"))});
        w.saves.push_back(std::move(save));
    }
    // April stored, as in a company's database: the server plans the saves' reads by what the table holds
    // (on a table analysed empty it read every row the saves before had written, for each save).
    {
        Transaction t(db);
        EngineLoad april(db, QStringLiteral("员工工作时间表"),
                         QStringLiteral("工号 日期 上班时间 下班时间 班次代号 休假").split(u' '));
        for (const ScheduleSave& s : w.saves)
            for (const ScheduleSaveLine& l : s.lines)
                for (QDate d(2024, 4, 1); d.month() == 4; d = d.addDays(1)) {
                    const QString day = ScheduleDayText(d);
                    april.text(l.staffNo).text(day).text(day + QStringLiteral(" 08:00")).text(day + QStringLiteral(" 16:00"));
                    april.text(QStringLiteral("A")).integer(0).endRow();
                }
        april.finish();
        t.commit();
    }
    db.exec(QStringLiteral("ANALYZE"));
    return w;
}

// The departments' saves inside one outer transaction (each save a savepoint), so that saves and the
// load pay one commit each.
double saveAll(World& w, std::int64_t& statements, std::int64_t& trips)
{
    const std::int64_t before = w.db->statementCount();
    const std::int64_t tripsBefore = w.db->roundTripCount();
    QElapsedTimer t;
    t.start();
    Transaction tr(*w.db);
    for (size_t i = 0; i < w.saves.size(); ++i)
        SaveScheduleRange(*w.db, everyDepartment(), w.legends[i], w.saves[i]);
    tr.commit();
    const double seconds = t.nsecsElapsed() / 1e9;
    statements = w.db->statementCount() - before;
    trips = w.db->roundTripCount() - tripsBefore;
    return seconds;
}

double engineLoad(World& w, std::int64_t& rows)
{
    clearMonth(*w.db);
    // The day and time texts made before the timer starts, as in a file that psql's \copy or the sqlite3
    // shell's .import would load: the load alone is timed.
    struct Day {
        QString day, on, off;
    };
    std::vector<std::vector<Day>> days;
    for (const ScheduleSave& s : w.saves) {
        days.emplace_back();
        for (QDate d = s.first; d <= s.last; d = d.addDays(1)) {
            const QString day = ScheduleDayText(d);
            days.back().push_back({day, day + QStringLiteral(" 08:00"), day + QStringLiteral(" 16:00")});
        }
    }
    QElapsedTimer t;
    t.start();
    Transaction tr(*w.db);
    EngineLoad load(*w.db, QStringLiteral("员工工作时间表"),
                    QStringLiteral("工号 日期 上班时间 下班时间 班组编号 班组类别编号 班次代号 休假").split(u' '));
    rows = 0;
    const QString shift = QStringLiteral("A");
    for (size_t i = 0; i < w.saves.size(); ++i) {
        const ScheduleSave& s = w.saves[i];
        for (const ScheduleSaveLine& l : s.lines)
            for (const Day& d : days[i]) {
                load.text(l.staffNo).text(d.day).text(d.on).text(d.off).null();
                load.text(s.categoryCode).text(shift).integer(0).endRow();
                ++rows;
            }
    }
    load.finish();
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

void BM_CarriedMonthSave(benchmark::State& state)
{
    World w = makeWorld();
    for (auto _ : state) {
        state.PauseTiming();
        // Each side twice from the same cleared table, the best of each, so that neither a stray pause of
        // the shared machine nor the other side's leftovers decide the ratio.
        double save = 1e9, load = 1e9;
        std::int64_t statements = 0, trips = 0, rows = 0;
        for (int run = 0; run < 2; ++run) {
            clearMonth(*w.db);
            save = std::min(save, saveAll(w, statements, trips));
            load = std::min(load, engineLoad(w, rows));
        }
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["save_s"] = save;
        state.counters["load_s"] = load;
        state.counters["statements"] = static_cast<double>(statements);
        state.counters["round_trips"] = static_cast<double>(trips);
        state.counters["projected_s"] = save + kRoundTripSeconds * double(trips);
        state.counters["load_projected_s"] = load + kRoundTripSeconds * 4;  // BEGIN, COPY (start, end), COMMIT
        state.counters["x_load"] = save / load;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CarriedMonthSave)->Unit(benchmark::kSecond)->Iterations(1);

void BM_DepartmentMonth(benchmark::State& state)
{
    World w = makeWorld();
    std::int64_t statements = 0, trips = 0;
    saveAll(w, statements, trips);
    w.db->exec(QStringLiteral("ANALYZE"));
    const QString dept = w.departments.front();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const std::vector<MonthLine> lines = DepartmentMonth(*w.db, dept, 2024, 5);
        const double overview = t.nsecsElapsed() / 1e9;
        t.restart();
        std::int64_t read = 0;
        const QString held = QStringLiteral("SELECT h.员工代号 FROM 岗位员工new h JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                                            "WHERE p.职能部门代号 = ?");
        for (const QString& sql : {held, QStringLiteral("SELECT 工号, 班次规则 FROM 班次规则设置 WHERE 终止日期 IS NULL AND 工号 IN (%1)").arg(held)})
            w.db->forEach(sql, {dept}, [&](const SqlRow&) { ++read; });
        w.db->forEach(QStringLiteral("SELECT 工号, 日期, 班次代号 FROM 员工工作时间表 WHERE 日期 BETWEEN ? AND ? "
                                     "AND 工号 IN (%1)").arg(held),
                      {QStringLiteral("20240501"), QStringLiteral("20240531"), dept}, [&](const SqlRow&) { ++read; });
        const double bare = t.nsecsElapsed() / 1e9;
        state.counters["employees"] = static_cast<double>(lines.size());
        state.counters["rows_read"] = static_cast<double>(read);
        state.counters["overview_s"] = overview;
        state.counters["select_s"] = bare;
        state.counters["x_select"] = overview / bare;
    }
}
BENCHMARK(BM_DepartmentMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
