// Matching a month of 20,000 staff (620,000 days): schedule of day, night and rest days, every tenth
// line on fixed day-shift hours, 0-4 punches a day with repeats within a minute and hand entries.
// $HR_BENCH_MATCHING_STAFF staff when set. Counters: x_load = the matching run (inputs read, days matched,
// results stored and put in the sheet) / the engine's fastest load of the same result rows in one transaction
// (COPY through libpq on PostgreSQL, as psql's \copy; a prepared insert through the SQLite C API on SQLite;
// target: within 2x on both engines), each side into the results table emptied as new (TRUNCATE and a
// CHECKPOINT first on PostgreSQL: a load into the run's deleted rows had measured 4.5-6.0 s where the
// emptied table took 3.2-3.7 s); x_rerun = the run again over stored results (updates) / load; x_select = loading
// the sheet's results into its lines / a bare SELECT of the same rows. "statements" are the run's, and
// projected_s the run's time with 0.5 ms added per round trip to the server ("round_trips"), as an office
// network costs. x_load_first = a clerk's first run of the month into a results table that holds earlier
// months (March's and April's days, none of May's, the table as loaded: no room left by rows deleted) /
// the same load into that table in the same state (first_match_s, first_load_s).
// "statements" count every statement of the run (reads, the transaction, the writes); the reads take up to
// 5,000 staff each, so they stay the same up to that size and grow by one per read past each 5,000.
// The run again finds every result unchanged and rewrites none (only changed rows are written).
// Measured on a shared, loaded machine, 20,000 staff (620,000 days), two runs each: PostgreSQL run 5.0-5.6 s /
// COPY 3.5-4.2 s (x_load 1.21-1.61), rerun 4.7-5.4 s (x_rerun 1.13-1.55), 20 statements; SQLite run 5.0-5.4 s /
// load 4.2-4.3 s (x_load 1.20-1.28), rerun 4.6-4.7 s, 22 statements. The run keeps what it wrote in the sheet
// instead of reading it back; on PostgreSQL the reads go through libpq, not the driver's per-value conversion.
// Later runs on a quiet machine, with every statement one round trip (23): PostgreSQL run 5.2-7.1 s against
// COPY 2.7-4.4 s, x_load 1.61-2.17 (five runs, median 2.02); SQLite x_load 1.20-1.22.
// With the punches read in their index's order (ordered by the text of the time they were sorted apart, 80 ms
// a read) and no day items read after a first run (a period that held no results has none), 18 statements
// and 21 round trips: PostgreSQL 4.5-5.1 s against COPY 2.8-3.2 s, x_load 1.61 in two runs; SQLite 1.13.
// The load's texts (dates and times) are made before its timer starts: it times the engine's load alone,
// as psql's \copy of a file of the same rows does (formatting 2.5 million times inside it had doubled it).
// Shared 8-core machine, load average 16-19, 20,000 staff: PostgreSQL run 17.4 s against COPY 7.1 s,
// x_load 2.45 (psql \copy of the same rows into the emptied, vacuumed table: 5.7 s); SQLite run 10.4 s
// against 4.5 s, x_load 2.32 (with the dates formatted inside the timer: 7.4 s against 7.3 s, 1.00).
// Local times compared on the wall clock over a month without a change of offset (the zone's rules were
// asked twice per comparison), whole minutes in the status texts written directly, one input per employee:
// load average 11-15, SQLite x_load 2.00, 2.34 before, 1.45, 1.48 after (run 5.9-8.5 s against 2.5-5.7 s);
// PostgreSQL run 12.6-14.2 s before, 11.0-13.2 s after, against COPY 5.1-8.1 s (x_load 1.75-2.53 either
// way: the server's part, the reads of the punches and the COPY, decides there). Statements unchanged.
// With the load into an emptied table as the run's (above), PostgreSQL run 7.7 s against COPY 3.2 s, x_load
// 2.41 (load average 9). From the server's statement log: each of the four reads of the punches sorted its
// 345,000 rows (0.37-0.9 s, the planner guessing a few hundred rows from the test of hand entries), the new
// IDs' statement built and sorted the text of all 620,000 numbers (0.4-0.8 s), the days were matched before
// the COPY began. Now the punches come in the index's order, the next batch of a read is asked for while
// the client goes through the one in hand, the new IDs come as one range known by its ends (0.2 s), and each
// day is matched as its row goes into the COPY, while the server stores the rows before it. Load average
// 4.5-7.4, two runs each: PostgreSQL run 4.8-5.0 s against COPY 2.9-3.4 s, x_load 1.41 and 1.72 (x_rerun
// 1.13, 1.47); SQLite run 3.9-4.5 s against 2.2-2.6 s, x_load 1.50 and 2.02 (its work is the same as before:
// the punches 0.8 s, matching and writing 3.0 s against the load's 2.1 s, in process); two runs later, load
// average 7-9, SQLite 2.01 and 2.07, and the matching of before in the same minutes 1.91 and 1.98: SQLite
// stands at about 2x here whichever, its punches and its matching in process now the most of it.
// Statements unchanged: 18 on PostgreSQL (20 on SQLite), 169 round trips, nearly all of them the reads'
// batches of 10,000 rows.
// Rerun unchanged, load average 15-22: SQLite x_load 1.75, 3.51, 2.56 (the run's CPU 5-6.5 s against its
// 8-12 s on the clock: the busy machine's share more than its work); PostgreSQL 2.10, 2.27, 2.57, where the
// server's log shows the run's COPY of its results with their IDs given (the client matching each day as
// its row goes in) 6.1 s against the baseline's COPY 4.5 s, and the IDs taken from the sequence 0.5 s.
// The days now matched off the database's thread: two workers match runs of 512 writes (the stored days
// first, then the new ones) at most 16 runs ahead of the writer and lay out each row's values, texts of the
// date and times included, so the connection's thread only writes; the days to write and the guard's list
// of them (35 MB of new vectors at this size, slow to touch on this machine) are laid out on another thread
// while the punches are read. Alternating, load average 1.0-3.0: SQLite before run 5.3 and 5.6 s against
// load 2.0 and 3.2 s, x_load 2.64 and 1.73; after run 3.0 and 3.1 s against 1.9 and 2.0 s, x_load 1.58 and
// 1.53 (of its 3.0 s: the punches read 0.66 s, the writes 2.1 s, the commit 0.2 s; the writer never waited
// for a match). What is left above the load is the reading of the punches and the binding of the rows.
// PostgreSQL, load average 1.1-1.6, two runs each: before run 3.9 and 5.2 s against COPY 2.2 and 2.6 s
// (x_load 1.80, 2.04), after 4.3 and 4.9 s against 2.3 and 2.2 s (1.87, 2.23): unchanged within its spread,
// the server's part deciding there. Statements unchanged.
// Each row now comes to the writer laid out as SQLite binds it (texts in UTF-8, values checked) by the
// thread that matched it, the run keeps no copy of every day (the sheet's days are matched again in place
// after the commit) and the threads follow the CPUs the process may use (one beside the writer on two
// cores). SQLite, alone on two cores (taskset), load average 10-16: 20,000 staff x_load 1.76 and 1.82 (run
// 3.35-3.37 s against 1.85-1.90 s), 50,000 staff 1.65 and 1.96, 2,000 staff 2.69 and 3.18 (0.54-0.57 s
// against 0.18-0.20 s); before, on the same cores, 3.37 and 1.79, 2.35, 4.42 and 2.91.
// At 2,000 staff the run had started from a table never written, growing the file and the connection's
// page cache (its first writes about 5 us a row, 3.4 us when repeated), while the load after it reused both:
// now both sides start from the table emptied after its rows were written once. SQLite, two cores of its
// own, load average 7-15, two runs each: 2,000 staff x_load 1.62 and 1.47, then 1.41 and 1.56 (run
// 0.27-0.36 s against 0.18-0.24 s); 20,000 staff 1.63 and 1.55 (3.4-3.5 s against 2.2 s); 50,000 staff
// 1.53 and 1.44 (8.8-9.2 s against 6.0-6.1 s).
// PostgreSQL then read the month's punches (1.38 million at 20,000 staff) in one statement as the server
// finds them, each employee's times sorted after: in the index's order the server's pass took 2.2 s in psql,
// 0.7-1.3 s without it, and the run's read 3.4-3.5 s in four statements became 1.5-2.1 s. The sheet's days
// are matched again after the commit on every core the process may use (0.36-0.46 s on two, 0.99-1.3 s on
// one). 20,000 staff, two runs beside SQLite's on cores of their own (load average 1.7-2.4): PostgreSQL
// x_load 1.32 and 1.44 (run 10.2 and 13.2 s against 7.8 and 9.2 s), before 1.53-2.76.
#include "company_generator.h"
#include "engine_load.h"

#include "timesheets/DayResults.h"
#include "timesheets/SheetModel.h"
#include "platform/Database.h"
#include "shell/CurrentUser.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

const int kStaff = BenchStaff("HR_BENCH_MATCHING_STAFF", 20000);
const QDate kFirst(2024, 5, 1);
const QDate kLast(2024, 5, 31);
const QDate kToday(2024, 6, 1);

QString staffNo(int s)
{
    return QStringLiteral("%1").arg(s + 1, 6, 10, QLatin1Char('0'));
}

double seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// Day kind of a staff member's day: 0-3 day shift, 4 night shift, 5-6 rest.
int kindOf(int s, int d)
{
    return (s + d) % 7;
}

// The schedule, then the punches and hand entries, each table by the engine's own load in the order the
// rows were once inserted one by one.
void fill(Database& db)
{
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO 常日班上下班时间设置 (上班时间, 下班时间) VALUES ('08:30:00', '17:30:00')"));
    const int days = int(kFirst.daysTo(kLast)) + 2;
    {
        EngineLoad day(db, QStringLiteral("员工工作时间表"), QStringLiteral("工号 日期 上班时间 下班时间 休假").split(u' '));
        for (int s = 0; s < kStaff; ++s) {
            if (s % 10 == 0)
                continue;
            const QString no = staffNo(s);
            for (int d = 0; d < days; ++d) {
                const QDate date = kFirst.addDays(d);
                const int kind = kindOf(s, d);
                const QString ymd = date.toString(QStringLiteral("yyyyMMdd"));
                day.text(no).text(ymd);
                if (kind <= 3)
                    day.text(ymd + QStringLiteral(" 08:00")).text(ymd + QStringLiteral(" 17:00")).integer(0);
                else if (kind == 4)
                    day.text(ymd + QStringLiteral(" 20:00")).text(date.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 08:00")).integer(0);
                else
                    day.null().null().integer(1);
                day.endRow();
            }
        }
        day.finish();
    }
    EngineLoad punch(db, QStringLiteral("考勤机数据"), QStringLiteral("CodeNo 时间 是否工号 考勤项目编号 考勤项目名称 数量").split(u' '));
    for (int s = 0; s < kStaff; ++s) {
        const QString no = staffNo(s);
        for (int d = 0; d < days; ++d) {
            const QDate date = kFirst.addDays(d);
            const int kind = kindOf(s, d);
            const int punches = (s * 3 + d) % 5;
            const QTime base = kind == 4 ? QTime(19, 50) : QTime(7, 50);
            for (int p = 0; p < punches; ++p) {
                const QDateTime at(date, base.addSecs(p * 3 * 3600 + ((s + d) % 20) * 60));
                punch.text(no).text(LoadMoment(at)).integer(1).null().null().null().endRow();
                if ((s + d + p) % 13 == 0)  // a repeat within the minute
                    punch.text(no).text(LoadMoment(at.addSecs(20))).integer(1).null().null().null().endRow();
            }
            if ((s + d) % 50 == 0)  // a hand entry
                punch.text(no).text(LoadMoment(QDateTime(date, QTime(0, 0)))).null().text(QStringLiteral("A1")).text(QStringLiteral("事假"))
                    .integer(1).endRow();
        }
    }
    punch.finish();
    t.commit();
}

// The results table empty and as new (no dead rows, no deleted index entries on PostgreSQL) and every
// page written out: the run and the load each start from this state.
void emptyResults(Database& db)
{
    if (db.engine() == SqlEngine::PostgreSQL) {
        db.exec(QStringLiteral("TRUNCATE 考勤机数据匹配信息"));
        db.exec(QStringLiteral("CHECKPOINT"));
    } else {
        db.exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));
    }
}

// A result row's texts, made before a load's timer starts: the load is the engine's alone, as psql's \copy
// of a file.
struct ResultTexts {
    QString staffNo, date, match, start, end, actualStart, actualEnd, overtimeKind;
    int status, night, punches;
    double overtimeHours;
};

// The sheet's matched days up to today as rows to load, `monthsBack` months earlier (a day the earlier
// month lacks left out).
std::vector<ResultTexts> resultTexts(const AttendanceSheet& s, int monthsBack)
{
    const auto time = [&](const QDateTime& v) { return v.isValid() ? LoadMoment(v.addMonths(-monthsBack)) : QString(); };
    const auto textOrNull = [](const QString& v) { return v.isEmpty() ? QString() : v; };
    std::vector<ResultTexts> texts;
    for (const SheetLine& l : s.lines)
        for (const DayRecord& d : l.days) {
            const QDate date = d.date.addMonths(-monthsBack);
            if (d.date < kToday && date.day() == d.date.day())
                texts.push_back({l.staffNo, LoadDate(date), textOrNull(d.matchText), time(d.scheduledStart), time(d.scheduledEnd),
                                 time(d.actualStart), time(d.actualEnd), textOrNull(d.overtimeKind), d.status,
                                 d.nightShift ? 1 : 0, d.punchCount, d.overtimeHours});
        }
    return texts;
}

// The rows by the engine's load in one transaction.
void loadResults(Database& db, const std::vector<ResultTexts>& texts)
{
    Transaction tr(db);
    EngineLoad load(db, QStringLiteral("考勤机数据匹配信息"),
                    QStringLiteral("工号 考勤日期 考勤情况 匹配情况 上班时间 下班时间 实际上班 实际下班 夜班 加班类型 加班时数 考勤次数").split(u' '));
    for (const ResultTexts& r : texts) {
        load.text(r.staffNo).text(r.date).integer(r.status).text(r.match).text(r.start).text(r.end);
        load.text(r.actualStart).text(r.actualEnd).integer(r.night).text(r.overtimeKind).number(r.overtimeHours);
        load.integer(r.punches).endRow();
    }
    load.finish();
    tr.commit();
}

// The results table as a clerk's first run of a month finds it: earlier months' rows, loaded into the
// emptied table, with nothing free in the file or the table beside them (SQLite's file compacted) and
// their statistics taken.
void holdEarlierMonths(Database& db, const std::vector<ResultTexts>& earlier)
{
    emptyResults(db);
    loadResults(db, earlier);
    if (db.engine() == SqlEngine::SQLite)
        db.exec(QStringLiteral("VACUUM"));
    db.exec(QStringLiteral("ANALYZE 考勤机数据匹配信息"));
    if (db.engine() == SqlEngine::PostgreSQL)
        db.exec(QStringLiteral("CHECKPOINT"));
}

AttendanceSheet sheet()
{
    AttendanceSheet s;
    s.year = 2024;
    s.month = 5;
    s.period = AttendancePeriod{kFirst, kLast};
    s.state = kSheetUnsubmitted;
    s.dayShiftStart = QTime(8, 30);
    s.dayShiftEnd = QTime(17, 30);
    s.tolerances.lateMinutes = 5;
    s.tolerances.earlyLeaveMinutes = 5;
    s.tolerances.earlyArrivalMinutes = 60;
    s.tolerances.lateDepartureMinutes = 60;
    for (int i = 0; i < kStaff; ++i) {
        SheetLine l;
        l.staffNo = staffNo(i);
        l.fixedHours = i % 10 == 0;
        s.lines.push_back(std::move(l));
    }
    return s;
}

void BM_Matching(benchmark::State& state)
{
    auto db = OpenBenchDatabase();
    for (const char* table : {"考勤机数据", "员工工作时间表", "考勤机数据匹配信息", "常日班上下班时间设置"})
        db->exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
    GenerateCompany(*db, CompanyShape{kStaff, 200, 4, 1});
    fill(*db);
    db->exec(QStringLiteral("ANALYZE"));

    UseSuperUserLogin();
    // Both sides start from the same state: on SQLite the results table emptied after its rows were written
    // once, their pages free in the file and held in the connection's page cache, as the load finds them
    // after the run (without this the run grew the file and the cache, and the load reused what it grew).
    // PostgreSQL's TRUNCATE gives each side a new empty file.
    if (db->engine() == SqlEngine::SQLite) {
        AttendanceSheet first = sheet();
        InitMonthRecords(*db, first);
        RunMatching(*db, first, CurrentClerkUser(), MatchScope::All, kToday);
    }
    for (auto _ : state) {
        state.PauseTiming();
        emptyResults(*db);
        state.ResumeTiming();
        AttendanceSheet s = sheet();
        QElapsedTimer t;
        t.start();
        InitMonthRecords(*db, s);
        const double init = seconds(t);
        t.restart();
        qint64 before = db->statementCount();
        const qint64 tripsBefore = db->roundTripCount();
        const MatchingRunStats run = RunMatching(*db, s, CurrentClerkUser(), MatchScope::All, kToday);
        const double match = seconds(t);
        const qint64 statements = db->statementCount() - before;
        const qint64 trips = db->roundTripCount() - tripsBefore;

        state.PauseTiming();
        t.restart();
        before = db->statementCount();
        RunMatching(*db, s, CurrentClerkUser(), MatchScope::All, kToday);
        const double rerun = seconds(t);
        const qint64 rerunStatements = db->statementCount() - before;

        t.restart();
        LoadDayResults(*db, s);
        const double load = seconds(t);
        t.restart();
        qint64 rows = 0;
        db->forEach(QStringLiteral("SELECT ID, 工号, 考勤日期, 考勤情况, 匹配情况, 实际上班, 实际下班, 已处理, 夜班, 加班类型, 加班时数, "
                                   "考勤次数 FROM 考勤机数据匹配信息 WHERE 考勤日期 >= ? AND 考勤日期 <= ?"),
                    {kFirst, kLast}, [&](const SqlRow&) { ++rows; });
        const double select = seconds(t);

        const std::vector<ResultTexts> texts = resultTexts(s, 0);
        emptyResults(*db);
        double insert = 0;  // the load
        {
            const LoadClock loading;  // the COPY text written before it is sent does not count
            loadResults(*db, texts);
            insert = loading.seconds();
        }

        // A clerk's first run of the month into the earlier months' results, and the load into the same.
        std::vector<ResultTexts> earlier = resultTexts(s, 2);
        for (ResultTexts& r : resultTexts(s, 1))
            earlier.push_back(std::move(r));
        holdEarlierMonths(*db, earlier);
        AttendanceSheet first = sheet();
        InitMonthRecords(*db, first);
        t.restart();
        RunMatching(*db, first, CurrentClerkUser(), MatchScope::All, kToday);
        const double firstMatch = seconds(t);
        holdEarlierMonths(*db, earlier);
        double firstInsert = 0;
        {
            const LoadClock loading;
            loadResults(*db, texts);
            firstInsert = loading.seconds();
        }
        db->exec(QStringLiteral("DELETE FROM 考勤机数据匹配信息"));

        state.counters["days"] = run.daysMatched;
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["init_s"] = init;
        state.counters["match_s"] = match;
        state.counters["rerun_s"] = rerun;
        state.counters["load_s"] = insert;
        state.counters["statements"] = static_cast<double>(statements);
        state.counters["rerun_statements"] = static_cast<double>(rerunStatements);
        state.counters["round_trips"] = static_cast<double>(trips);
        state.counters["projected_s"] = match + kRoundTripSeconds * double(trips);
        state.counters["results_load_s"] = load;
        state.counters["select_s"] = select;
        state.counters["x_load"] = match / insert;
        state.counters["first_match_s"] = firstMatch;
        state.counters["first_load_s"] = firstInsert;
        state.counters["x_load_first"] = firstMatch / firstInsert;
        state.counters["x_rerun"] = rerun / insert;
        state.counters["x_select"] = load / select;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Matching)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
