// The month save of every team category of a company of 20,000 staff ($HR_BENCH_SCHEDULE_STAFF when set),
// all planned every day of a 31-day month (620,000 schedule rows), beside the engine's fastest load of the
// same schedule and duty rows in the same run (COPY through libpq on PostgreSQL, as psql's \copy; a
// prepared insert through the SQLite C API on SQLite, as the sqlite3 shell's .import). The screen saves one
// category at a time (a fixed 5 statements and 3 round trips each), so the month of the company is 500 saves; the engine's
// fastest way to do that work is 500 loads, one per save,
// of the same rows (each save a savepoint of one outer transaction, each load in the same transaction).
// Counters: x_load = those saves / those loads (target: within 2x on both engines); x_load_together =
// every category in one save / one load of every row (target: within 2x); x_load_one = the 500 saves / one
// load of every row (what saving category by category costs against the month loaded at once, no target);
// x_resave = the re-save of the filled month / one load. "statements" are the saves'; projected_s adds
// 0.5 ms per round trip to the server ("round_trips") to the measured saves, as an office network costs
// (load_projected_s the same for the one load).
// The month before is stored, as in a company's database: the server plans the saves' reads by what the
// table holds (on a table emptied for the run it read the whole table for each of the first saves, about
// 0.6 s in all). Runs on a busy machine, 20,000 staff: SQLite saves 3.9 s against one load of 3.7 s (1.04),
// the month in one save 1.07, x_resave 0.56; PostgreSQL 500 saves of 5 statements and 9 round trips 5.5-9.0 s
// (the client busy 0.7-1.3 s of it) against 500 loads 1.24-1.68 and one load of every row 1.73-2.78 (3.1-3.3 s),
// the month in one save 1.14-1.31 (5 statements), x_resave 1.09. On PostgreSQL each of the 500 small saves
// waits for the server's insert of its rows, which one big COPY overlaps with the client's work, and 500 COPYs
// of 1,240 rows take the server 1.3-2 s more than one COPY of them all.
// A later run on a quiet machine: PostgreSQL 5.5 s against 500 loads 4.3 s (x_load 1.28) and one load 3.1 s
// (x_load_one 1.76), the month in one save 1.20; SQLite x_load 1.17, x_load_together 1.06.
// The month in one save found each employee's day by hashing its staff number's text (620,000 days) and
// copied every day into one list before writing, about 1 s of the client's time at 20,000 staff (its
// destruction more): now each day is a cell of a grid of staff by days and the days are written where they
// lie; the days' times are formatted from the day and the time of day, not through a local moment (a zone
// look-up each). Before and after alternating, load average 10-13: SQLite x_load_together 1.72, 2.34 ->
// 1.03, 1.67; PostgreSQL (load 17-24) 1.36, 1.19 -> 0.82, 1.27. Final runs, load average 15-28: SQLite
// x_load_together 1.09, 1.36, x_load 1.03, 1.08, x_load_one 1.03, 1.45; PostgreSQL x_load_together 0.96, 0.97, x_load 1.10, 1.28,
// x_load_one 1.67, 1.93. x_load_one on PostgreSQL stays near 2: each of the 500 saves sends its 5 statements (9
// round trips) and waits for the server's COPY of its 1,240 rows, and 500 COPYs cost the server more than
// one (the engine's own 500 loads take 1.2-1.5 times its one load); the saves against those loads, x_load,
// are within 1.1-1.7.
// From the server's statement log (20,000 staff) each save spent about 1.5 ms of the server's time beyond its
// COPYs, most of it planning its three reads afresh (the lock 0.18 ms, the duty, teams and members 0.57, the
// stored days 0.64), and waited for 9 round trips. Now the savepoint, the lock and the read of duty, teams and
// members go out in one exchange (libpq's pipeline mode; the read still runs after the lock and sees what it
// guards), the stored days in one more, and a savepoint's release goes with the next save's first exchange;
// the reads' texts are prepared once per connection, so that the server plans them once: 5 statements,
// 6 round trips a save (3,002 for the month, was 4,502). Before and after
// alternating, one at a time on the shared machine: PostgreSQL before (load average 1.2) x_load_one 1.59,
// x_load 1.30, save 8.1 s; after x_load_one 1.85 (load 6.8) and 1.52 (load 1.1), x_load 1.23, 1.21, save
// 8.8 s, 7.1 s, x_load_together 0.98, 1.03. SQLite, whose statements the change leaves as they were: x_load
// 1.03, 1.05, x_load_one 1.51, 1.18, x_load_together 1.38, 1.06 (load 1.3-1.6). Through the 0.5 ms proxy
// (scripts/bench-pg.sh -d 0.25, load 3.5): x_load_one 2.37 (3.25 before), x_load 1.23, save 12.2 s.
// Each save's new schedule rows and its duty then went by two COPYs (two round trips each) and its release
// with the next save. Now, on PostgreSQL, each is one INSERT ... SELECT FROM unnest of the rows bound as
// arrays (BulkInsert's held form, up to 5,000 rows; more go by COPY), held and sent with the save's
// release or COMMIT in one exchange, which the server plans once per connection; a failure of theirs
// fails that release or commit, and the save's savepoint or transaction is rolled back: 5 statements and
// 3 round trips a save (1,502 for the month, was 3,002; a save of its own 4 with its BEGIN). SQLite writes
// as before. The one load had been timed once, on whatever a checkpoint left: it took 3.5 s in one run and
// 5.3 s in another. Now each side starts from the month's rows deleted, VACUUM and a CHECKPOINT, and each
// (the 500 saves, the one load, the 500 loads) runs twice, the best of each counted. Before (the old code
// and bench, load 14.8): PostgreSQL x_load 1.49, x_load_one 2.16, save 8.2 s. After, each run alone among
// the machine's benchmarks (load 1.4-5.5): PostgreSQL x_load 1.39, 1.06, x_load_one 1.64, 1.73, save 7.7 s,
// 6.5 s against one load of 4.7 s, 3.7 s, x_load_together 1.13, 1.49; SQLite (unchanged code; its 500
// loads now best of two too) x_load 1.51, 1.11, x_load_one 1.17, 1.15, x_load_together 1.28, 1.11.
#include "company_generator.h"
#include "engine_load.h"

#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/MonthPlan.h"
#include "scheduling/ScheduleViewer.h"
#include "scheduling/ScheduleWriter.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {


int Staff()
{
    return BenchStaff("HR_BENCH_SCHEDULE_STAFF", 20000);
}

// The month's rows gone (the month before stays, as a company's tables hold earlier months), and on
// PostgreSQL their dead versions too and a checkpoint, so that each write that follows starts from the same
// tables as the first and none pays for a checkpoint another left under way (the first change of a page
// after a checkpoint logs the whole page).
void clearMonth(Database& db, bool all = false)
{
    const QString may = all ? QString() : QStringLiteral(" WHERE 日期 >= ?");
    const SqlParams from = all ? SqlParams{} : SqlParams{QStringLiteral("20240501")};
    db.exec(QStringLiteral("DELETE FROM 员工工作时间表") + may, from);
    db.exec(QStringLiteral("DELETE FROM 班组上岗设置") + may, from);
    if (db.engine() == SqlEngine::PostgreSQL) {
        db.exec(QStringLiteral("VACUUM 员工工作时间表, 班组上岗设置"));
        db.exec(QStringLiteral("CHECKPOINT"));
    }
}

// Every team of a category in the (k mod slots)-th slot, every day of the month; capacities allow it.
TeamPlan fullPlan(Database& db, const QString& category, int month)
{
    TeamPlan plan = TeamPlan::Load(db, category, 2024, month);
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
    return plan;
}

struct Company {
    std::unique_ptr<Database> db;
    std::vector<std::pair<QString, TeamPlan>> plans;  // one per category, every team planned every day
};

Company makeCompany()
{
    Company c;
    c.db = OpenBenchDatabase();
    GenerateCompany(*c.db, CompanyShape{Staff(), std::max(1, Staff() / 100), 4, 1});
    GenerateTeams(*c.db, TeamShape{});
    clearMonth(*c.db, true);
    QStringList categories;
    for (const SqlRow& r : c.db->rows(QStringLiteral("SELECT 班组类别编号 FROM 班组类别 ORDER BY 班组类别编号")))
        categories << r.text(u"班组类别编号");
    // April saved: the month the company's tables already hold.
    {
        std::vector<TeamPlan> april;
        std::vector<CategoryMonth> months;
        april.reserve(size_t(categories.size()));
        for (const QString& code : categories)
            april.push_back(fullPlan(*c.db, code, 4));
        for (qsizetype i = 0; i < categories.size(); ++i)
            months.push_back({categories[i], &april[size_t(i)]});
        SaveMonths(*c.db, months);
    }
    c.db->exec(QStringLiteral("ANALYZE"));
    for (const QString& code : categories)
        c.plans.emplace_back(code, fullPlan(*c.db, code, 5));
    return c;
}

// The month of every category: saved category by category as the screen saves them (each save a savepoint
// of one outer transaction, so that save and load pay one commit each), or all in one save.
double saveAll(Company& c, std::int64_t& statements, bool together, std::int64_t* trips = nullptr)
{
    std::vector<CategoryMonth> months;
    for (auto& [code, plan] : c.plans)
        months.push_back({code, &plan});
    const std::int64_t before = c.db->statementCount();
    const std::int64_t tripsBefore = c.db->roundTripCount();
    QElapsedTimer t;
    t.start();
    if (together) {
        SaveMonths(*c.db, months);
    } else {
        Transaction tr(*c.db);
        for (auto& [code, plan] : c.plans)
            SaveMonth(*c.db, code, plan);
        tr.commit();
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    statements = c.db->statementCount() - before;
    if (trips)
        *trips = c.db->roundTripCount() - tripsBefore;
    return seconds;
}

// The same schedule and duty rows, read back from the save, through the engine's own fastest load: all in
// one go, or category by category in the order of the saves (one load per save, as many as the screen makes).
double engineLoad(Company& c, std::int64_t& rows, bool perCategory)
{
    struct Row {
        QString staffNo, day, start, end, team;
    };
    struct Duty {
        QString team;
        qint64 slot;
        QString day, on, off;
    };
    std::vector<Row> days;
    for (const SqlRow& r : c.db->rows(QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间, 班组编号 FROM 员工工作时间表 "
                                                     "WHERE 日期 >= ?"),
                                      {QStringLiteral("20240501")}))
        days.push_back({r.text(u"工号"), r.text(u"日期"), r.text(u"上班时间"), r.text(u"下班时间"), r.text(u"班组编号")});
    std::vector<Duty> duty;
    for (const SqlRow& r : c.db->rows(QStringLiteral("SELECT 班组编号, 时间段ID, 日期, 上班时间, 下班时间 FROM 班组上岗设置 "
                                                     "WHERE 日期 >= ?"),
                                      {QStringLiteral("20240501")}))
        duty.push_back({r.text(u"班组编号"), r.integer(u"时间段ID"), r.text(u"日期"), r.text(u"上班时间"), r.text(u"下班时间")});
    clearMonth(*c.db);
    rows = static_cast<std::int64_t>(days.size());
    // Each save's rows: its category's teams.
    QHash<QString, int> saveOfTeam;
    if (perCategory) {
        QHash<QString, int> saveOfCategory;
        for (size_t i = 0; i < c.plans.size(); ++i)
            saveOfCategory.insert(c.plans[i].first, static_cast<int>(i));
        for (const SqlRow& r : c.db->rows(QStringLiteral("SELECT 班组编号, 班组类别编号 FROM 班组设置")))
            saveOfTeam.insert(r.text(u"班组编号"), saveOfCategory.value(r.text(u"班组类别编号"), 0));
    }
    std::vector<std::vector<const Row*>> daysOf(perCategory ? c.plans.size() : 1);
    std::vector<std::vector<const Duty*>> dutyOf(daysOf.size());
    for (const Row& d : days)
        daysOf[saveOfTeam.value(d.team, 0)].push_back(&d);
    for (const Duty& d : duty)
        dutyOf[saveOfTeam.value(d.team, 0)].push_back(&d);
    const LoadClock t;  // the COPY text written before it is sent does not count
    Transaction tr(*c.db);
    for (size_t i = 0; i < daysOf.size(); ++i) {
        if (!daysOf[i].empty()) {
            EngineLoad load(*c.db, QStringLiteral("员工工作时间表"),
                            QStringLiteral("工号 日期 上班时间 下班时间 班组编号 班组类别编号 班次代号 休假").split(u' '));
            for (const Row* d : daysOf[i])
                load.text(d->staffNo).text(d->day).text(d->start).text(d->end).text(d->team).null().null().integer(0).endRow();
            load.finish();
        }
        if (!dutyOf[i].empty()) {
            EngineLoad load(*c.db, QStringLiteral("班组上岗设置"),
                            QStringLiteral("班组编号 时间段ID 日期 上班时间 下班时间").split(u' '));
            for (const Duty* d : dutyOf[i])
                load.text(d->team).integer(d->slot).text(d->day).text(d->on).text(d->off).endRow();
            load.finish();
        }
    }
    tr.commit();
    return t.seconds();
}

void BM_TeamMonthSave(benchmark::State& state)
{
    Company c = makeCompany();
    for (auto _ : state) {
        state.PauseTiming();
        clearMonth(*c.db);
        const auto fresh = c.plans;  // as opened on the empty month
        state.ResumeTiming();
        std::int64_t statements = 0, resaveStatements = 0, togetherStatements = 0;
        std::int64_t trips = 0;
        const double save = saveAll(c, statements, false, &trips);
        state.PauseTiming();
        const double resave = saveAll(c, resaveStatements, false);
        clearMonth(*c.db);
        c.plans = fresh;
        const double together = saveAll(c, togetherStatements, true);
        std::int64_t rows = 0;
        double load = engineLoad(c, rows, false);
        // The load leaves the same rows behind: loaded again, save by save.
        double loadPerSave = engineLoad(c, rows, true);
        // Each side twice, the best of each, so that a stray pause of the shared machine decides neither.
        clearMonth(*c.db);
        c.plans = fresh;
        std::int64_t again = 0;
        const double save2 = saveAll(c, again, false);
        load = std::min(load, engineLoad(c, rows, false));
        loadPerSave = std::min(loadPerSave, engineLoad(c, rows, true));
        const double bestSave = std::min(save, save2);
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["save_s"] = bestSave;
        state.counters["resave_s"] = resave;
        state.counters["load_s"] = load;
        state.counters["statements"] = static_cast<double>(statements);
        state.counters["resave_statements"] = static_cast<double>(resaveStatements);
        state.counters["round_trips"] = static_cast<double>(trips);
        state.counters["projected_s"] = bestSave + kRoundTripSeconds * double(trips);
        state.counters["load_projected_s"] = load + kRoundTripSeconds * 6;  // BEGIN, two COPYs (start, end), COMMIT
        state.counters["load_per_save_s"] = loadPerSave;
        state.counters["x_load"] = bestSave / loadPerSave;
        state.counters["x_load_one"] = bestSave / load;
        state.counters["x_resave"] = resave / load;
        state.counters["together_s"] = together;
        state.counters["together_statements"] = static_cast<double>(togetherStatements);
        state.counters["x_load_together"] = together / load;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TeamMonthSave)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// Opening the per-person schedule editor on one department of 2,000 employees of a company of 20,000 staff
// for a 31-day range (62,000 schedule rows): the holdings, their days, the grid filled and coloured, beside a
// bare SELECT of the same holdings and rows in the same run. Counter x_select = open / select (target: within
// 3x on both engines).
#include "platform/screens/FlexGrid.h"
#include "scheduling/PersonSchedule.h"

namespace {

struct EditorCompany {
    std::unique_ptr<Database> db;
    QString dept;
    std::int64_t rows = 0;
};

EditorCompany makeEditorCompany()
{
    EditorCompany c;
    c.db = OpenBenchDatabase();
    GenerateCompany(*c.db, CompanyShape{20000, 10, 1, 1});
    if (c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位类别 WHERE 岗位类别编号 = '01'")).toInt() == 0)
        c.db->exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '操作')"));
    c.dept = TextOf(c.db->scalar(QStringLiteral("SELECT MIN(职能部门编号) FROM 职能部门new")));
    QStringList staff;
    for (const SqlRow& r : c.db->rows(QStringLiteral("SELECT h.员工代号 FROM 岗位员工new h INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                                                     "WHERE p.职能部门代号 = ?"),
                                      {c.dept}))
        staff << r.text(u"员工代号");
    // Day shifts, night shifts and rest days in turn, by the engine's own load.
    Transaction t(*c.db);
    EngineLoad insert(*c.db, QStringLiteral("员工工作时间表"), QStringLiteral("工号 日期 上班时间 下班时间 班次代号 休假").split(u' '));
    for (int e = 0; e < staff.size(); ++e) {
        for (int d = 0; d < 31; ++d) {
            const QDate day = QDate(2024, 5, 1).addDays(d);
            const int kind = (e + d) % 3;
            const QString text = ScheduleDayText(day);
            insert.text(staff[e]).text(text);
            if (kind == 2)
                insert.null().null().null().integer(1);
            else if (kind == 1)
                insert.text(text + QStringLiteral(" 22:00")).text(ScheduleDayText(day.addDays(1)) + QStringLiteral(" 06:00"))
                    .text(QStringLiteral("N")).integer(0);
            else
                insert.text(text + QStringLiteral(" 08:00")).text(text + QStringLiteral(" 17:00")).text(QStringLiteral("D")).integer(0);
            insert.endRow();
            ++c.rows;
        }
    }
    insert.finish();
    t.commit();
    c.db->exec(QStringLiteral("ANALYZE"));
    return c;
}

// The load and the grid as the editor draws them.
double openEditor(EditorCompany& c, std::int64_t& records)
{
    QElapsedTimer t;
    t.start();
    const ScheduleRecords load = LoadScheduleRecords(*c.db, c.dept, {QStringLiteral("01")}, QDate(2024, 5, 1), 31, false);
    FlexGrid grid;
    grid.setCols(3 + load.dayCount);
    grid.setRows(2 + static_cast<int>(load.records.size()));
    grid.setFixedRows(2);
    grid.setFixedCols(3);
    for (int i = 0; i < static_cast<int>(load.records.size()); ++i) {
        const EmployeeScheduleRecord& rec = load.records[static_cast<size_t>(i)];
        grid.setTextMatrix(i + 2, 0, QString::number(i + 1));
        grid.setTextMatrix(i + 2, 1, rec.工号);
        grid.setTextMatrix(i + 2, 2, rec.姓名);
        for (int d = 0; d < load.dayCount; ++d) {
            const ScheduleCell& cell = rec.days[static_cast<size_t>(d)];
            grid.setCellBackColorAt(i + 2, d + 3, CellColour(cell, load.day(d), false).value_or(FlexGrid::kNoColor));
            grid.setTextMatrix(i + 2, d + 3, CellText(cell));
        }
    }
    grid.Refresh();
    records = static_cast<std::int64_t>(load.records.size());
    return t.nsecsElapsed() / 1e9;
}

double bareSelect(EditorCompany& c, std::int64_t& rows)
{
    QElapsedTimer t;
    t.start();
    const QString holdings = QStringLiteral(" FROM 员工档案 e INNER JOIN 岗位员工new h ON e.工号 = h.员工代号 "
                                            "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 WHERE p.职能部门代号 = ?");
    QStringList names;
    c.db->forEach(QStringLiteral("SELECT e.工号, e.姓名, h.入岗日期, h.离岗日期") + holdings, {c.dept},
                  [&](const SqlRow& r) { names << r.text(u"姓名"); });
    rows = 0;
    c.db->forEach(QStringLiteral("SELECT s.ID, s.工号, s.日期, s.上班时间, s.下班时间, s.班次代号, s.休假 FROM 员工工作时间表 s "
                                 "WHERE s.日期 BETWEEN ? AND ? AND s.工号 IN (SELECT h.员工代号") + holdings + u')',
                  {QStringLiteral("20240501"), QStringLiteral("20240531"), c.dept}, [&](const SqlRow& r) {
                      benchmark::DoNotOptimize(r.text(u"上班时间"));
                      ++rows;
                  });
    benchmark::DoNotOptimize(names.size());
    return t.nsecsElapsed() / 1e9;
}

void BM_PersonScheduleOpen(benchmark::State& state)
{
    EditorCompany c = makeEditorCompany();
    for (auto _ : state) {
        std::int64_t records = 0, rows = 0;
        const double open = openEditor(c, records);
        state.PauseTiming();
        const double select = bareSelect(c, rows);
        state.counters["employees"] = static_cast<double>(records);
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["open_s"] = open;
        state.counters["select_s"] = select;
        state.counters["x_select"] = open / select;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PersonScheduleOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The schedule viewer's month of one department of 2,000 employees: a month of schedule rows (a quarter of
// the staff on the fixed day shift, the others scheduled, one in seven days a night shift) and four punches
// per working day. The viewer's load and its grid (colours and punch marks) beside bare SELECTs of the same
// holdings, schedule rows and punch rows, same run. Counter: x_select = viewer / bare selects (target:
// within 3x on both engines).
namespace {

struct ViewerCompany {
    std::unique_ptr<Database> db;
    QString dept;
};

ViewerCompany makeViewerCompany()
{
    ViewerCompany c;
    c.db = OpenBenchDatabase();
    Database& db = *c.db;
    for (const char* table : {"员工考勤部门设置", "考勤机数据", "员工工作时间表", "年度假期设置", "岗位类别"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
    GenerateCompany(db, CompanyShape{2000, 1, 1, 1});
    c.dept = db.scalar(QStringLiteral("SELECT MIN(职能部门编号) FROM 职能部门new")).toString();
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '生产')"));
    // Memberships, schedule days and punches, each table by the engine's own load.
    QStringList staff, posts;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 员工代号, 岗位代号 FROM 岗位员工new ORDER BY 员工代号"))) {
        staff << r.text(u"员工代号");
        posts << r.text(u"岗位代号");
    }
    const auto dayShift = [](qsizetype e) { return e % 4 == 0; };
    {
        EngineLoad member(db, QStringLiteral("员工考勤部门设置"), QStringLiteral("考勤ID 部门编号 岗位编号 员工编号 设置日期 常日班").split(u' '));
        for (qsizetype e = 0; e < staff.size(); ++e)
            member.integer(1).text(c.dept).text(posts[e]).text(staff[e]).text(LoadDate(QDate(2020, 1, 1))).integer(dayShift(e) ? 1 : 0).endRow();
        member.finish();
    }
    {
        EngineLoad day(db, QStringLiteral("员工工作时间表"), QStringLiteral("工号 日期 上班时间 下班时间 休假").split(u' '));
        for (qsizetype e = 0; e < staff.size(); ++e) {
            if (dayShift(e))
                continue;
            for (int d = 1; d <= 31; ++d) {
                const QDate date(2024, 5, d);
                const bool working = date.dayOfWeek() < 6;
                const bool night = (d + e + 1) % 7 == 0;
                day.text(staff[e]).text(ScheduleDayText(date));
                if (working) {
                    const QDateTime on(date, night ? QTime(22, 0) : QTime(8, 0));
                    const QDateTime off = night ? QDateTime(date.addDays(1), QTime(6, 0)) : QDateTime(date, QTime(17, 0));
                    day.text(ScheduleTimeText(on)).text(ScheduleTimeText(off)).integer(0);
                } else {
                    day.null().null().integer(1);
                }
                day.endRow();
            }
        }
        day.finish();
    }
    {
        EngineLoad punch(db, QStringLiteral("考勤机数据"), {QStringLiteral("CodeNo"), QStringLiteral("时间")});
        for (const QString& staffNo : staff)
            for (int d = 1; d <= 31; ++d) {
                const QDate date(2024, 5, d);
                if (date.dayOfWeek() >= 6)
                    continue;
                for (const QTime& at : {QTime(7, 55), QTime(12, 1), QTime(12, 58), QTime(17, 5)})
                    punch.text(staffNo).text(LoadMoment(QDateTime(date, at))).endRow();
            }
        punch.finish();
    }
    t.commit();
    db.exec(QStringLiteral("ANALYZE"));
    return c;
}

// The viewer's month and the grid it draws: a row per employee, each day coloured and marked.
double viewerMonth(ViewerCompany& c, FlexGrid& grid, std::int64_t& rows)
{
    QElapsedTimer t;
    t.start();
    const ViewerMonth m = LoadViewerMonth(*c.db, c.dept, 2024, 5, ViewerOrder::StaffNo, LoadViewerDayShift(*c.db));
    grid.setRows(1);
    grid.setCols(6 + m.days);
    grid.setRows(static_cast<int>(m.rows.size()) + 1);
    for (int i = 0; i < static_cast<int>(m.rows.size()); ++i) {
        const ViewerMonthRecord& r = m.rows[static_cast<size_t>(i)];
        grid.setTextMatrix(i + 1, 0, QString::number(i + 1));
        grid.setTextMatrix(i + 1, 1, r.postCategoryName);
        grid.setTextMatrix(i + 1, 2, r.postName);
        grid.setTextMatrix(i + 1, 3, r.staffNo);
        grid.setTextMatrix(i + 1, 4, r.name);
        for (int d = 1; d <= m.days; ++d) {
            const auto k = r.kinds[static_cast<size_t>(d)];
            if (k != ViewerDayKind::Unknown)
                grid.setCellBackColorAt(i + 1, d + 5, k == ViewerDayKind::NightWork ? 0x00C0C0C0u : 0x00C0E0FFu);
            if (r.punched[static_cast<size_t>(d)])
                grid.setTextMatrix(i + 1, d + 5, QStringLiteral("●"));
        }
    }
    rows = static_cast<std::int64_t>(m.rows.size());
    return t.nsecsElapsed() / 1e9;
}

// The same rows read bare: the holdings, the month's schedule rows and punches of the department.
double bareSelects(ViewerCompany& c, std::int64_t& read)
{
    QElapsedTimer t;
    t.start();
    read = 0;
    const QDate first(2024, 5, 1);
    auto count = [&](const QString& sql, const SqlParams& params) {
        c.db->forEach(sql, params, [&](const SqlRow& r) {
            read += r.count();
        });
    };
    count(QStringLiteral("SELECT h.员工代号, e.姓名, p.岗位名称, k.岗位类别名称, m.常日班 FROM 岗位员工new h "
                         "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 INNER JOIN 员工档案 e ON h.员工代号 = e.工号 "
                         "INNER JOIN 岗位类别 k ON p.岗位类别代号 = k.岗位类别编号 "
                         "INNER JOIN 员工考勤部门设置 m ON m.员工编号 = h.员工代号 WHERE p.职能部门代号 = ?"),
          {c.dept});
    count(QStringLiteral("SELECT s.工号, s.日期, s.上班时间, s.下班时间, s.休假 FROM 员工工作时间表 s "
                         "INNER JOIN 岗位员工new h ON h.员工代号 = s.工号 INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                         "WHERE p.职能部门代号 = ? AND s.日期 >= ? AND s.日期 <= ?"),
          {c.dept, QStringLiteral("20240501"), QStringLiteral("20240531")});
    count(QStringLiteral("SELECT d.CodeNo, d.时间 FROM 考勤机数据 d "
                         "INNER JOIN 岗位员工new h ON h.员工代号 = d.CodeNo INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                         "WHERE p.职能部门代号 = ? AND d.时间 >= ? AND d.时间 < ?"),
          {c.dept, first.startOfDay(), first.addMonths(1).startOfDay()});
    return t.nsecsElapsed() / 1e9;
}

void BM_ViewerMonth(benchmark::State& state)
{
    ViewerCompany c = makeViewerCompany();
    FlexGrid grid;
    for (auto _ : state) {
        std::int64_t rows = 0, read = 0;
        // Best of three each, side by side, so that a stray pause does not decide the ratio.
        double viewer = 1e9, bare = 1e9;
        for (int i = 0; i < 3; ++i) {
            viewer = std::min(viewer, viewerMonth(c, grid, rows));
            bare = std::min(bare, bareSelects(c, read));
        }
        state.counters["employees"] = static_cast<double>(rows);
        state.counters["values_read"] = static_cast<double>(read);
        state.counters["viewer_s"] = viewer;
        state.counters["select_s"] = bare;
        state.counters["x_select"] = viewer / bare;
    }
}
BENCHMARK(BM_ViewerMonth)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
