// The monthly sheet of a group of 2,000 employees (May 2024; $HR_BENCH_SHEET_STAFF when set): schedules of
// day, night and rest days, every tenth member on fixed day-shift hours, every twentieth counted in hours,
// weekends as holidays, and one settled result per scheduled day with one or two items. Counters: x_select
// = building the sheet / the faster, on the engine and in the run, of two bare reads of the rows it needs:
// the members and schedule with the engine's sums of the settled items per employee and code
// (select_sums_s), or with every settled item row as stored (select_raw_s), target within 2x on both
// engines; x_load = saving the new sheet / the engine's fastest load of the same lines (with their 成员ID),
// item rows and rows of the days each line's figures count (考勤表保存日期) in one transaction (COPY through libpq on PostgreSQL, a prepared insert through the SQLite C API on
// SQLite), target within 2x. "save_statements" are the save's, and save_projected_s its time with 0.5 ms
// added per round trip to the server ("save_round_trips"), as an office network costs; the build likewise.
// Measured on a shared, loaded 8-core machine, one run each: 5,000 staff (5,000 lines, 50,000 item rows)
// SQLite save 0.18 s / load 0.19 s (x_load 0.94), PostgreSQL save 0.18 s / COPY 0.40 s (x_load 0.45), 8 and
// 6 statements; 20,000 staff SQLite save 0.83 s / load 0.93 s (x_load 0.90), PostgreSQL 0.66 s / 0.78 s
// (x_load 0.85), the same statements. The build read in chunks of staff: 27 statements at 5,000, 84 at
// 20,000 (x_select 1.5-1.8 on SQLite, 3.0-3.9 on PostgreSQL); with the staff numbers bound as one value it
// runs 10 whatever the staff. x_read = building the sheet / the engine's own read of the statements it ran
// (bound and read forward only through libpq, or the SQLite C API); at 20,000 staff SQLite 4.47 (2.65 s over
// 0.59 s), PostgreSQL 2.02 (3.03 s over 1.50 s); with the day items read through the light row view and the
// employee's lines, schedule and memberships looked up once per change, SQLite 3.36 (2.10 s), PostgreSQL
// 1.89 (3.03 s over 1.60 s), one run each on a loaded machine. With texts read from SQLite as stored (UTF-8),
// 'yyyy-MM-dd' dates and schedule days parsed from the bytes, and each item code resolved once per sheet:
// SQLite 1.42-1.77 s over 0.58-0.77 s (x_read 2.3-2.5; 2.0-2.1 s, x_read 3.3-3.7 before, same runs),
// PostgreSQL 2.86 s over 1.80 s (1.59; 3.53 s, 1.73 before), 10 statements.
// The bare SELECTs of x_select are read through the engine's own interface (the SQLite C API, libpq taking
// each statement's whole result at once, as psql does), as the sqlite3 shell runs them but without its printing: at 20,000 staff on a shared
// machine (load average 16) 2.3 s on SQLite, where the program's own row reader took 3.1 s and the sqlite3
// shell 4.3-6.0 s printing the same 994,000 rows to /dev/null; SQLite build 7.3 s, x_select 3.15.
// The build now has the engine sum each employee's day items per code (per day only for an employee whose
// days go to two lines) and reads large results in batches on PostgreSQL, so x_select's bare SELECTs read
// what it needs: the members, the schedule and those sums, as psql or the sqlite3 shell runs the same
// statements (x_select_raw keeps the former read of every day item, 531,000 rows at 20,000 staff; it was
// SQLite 2.69-2.98 and PostgreSQL 3.07-4.84 in the runs before the change, load average 7).
// The bare PostgreSQL read took a result per row (single-row mode) before; taking the whole result, as psql
// does, measured at par with it, alternating in one process at 20,000 staff (0.86-1.20 s whole, 0.77-1.42 s
// per row), and psql (unaligned, to /dev/null) read the same three statements in 0.77 s, best of two, where
// the bare read took 0.73 s. The build then kept each line's days held as bits of the period and its day
// records without gaps (144 bytes, 168 before), reused its storage from line to line, looked the sums' staff
// numbers up by their text, and a cursor read asks for its next batch before handing over the last one's
// rows, so that the server reads while the program works. At 20,000 staff, load average 4.5-4.8, the former
// and the present build alternating, two runs each: SQLite build 1.48-1.60 s / 1.30-1.58 s, x_select
// 1.54-1.61 / 1.20-1.27, x_read 2.24-2.27 / 1.51-1.84; PostgreSQL 2.32-2.38 s / 1.85-2.42 s, x_select
// 3.48-3.73 (3.2-3.3 over the whole-result read) / 2.53-3.32, x_read 2.19-2.73 / 1.56-2.69; 11 statements
// and 74 round trips both. What PostgreSQL still spends beyond 2x is the server's: the members' statement
// (names, the other kind of sheet, sorted: 0.2-0.4 s where the bare one takes 0.03 s, its sort spilling to
// disk past the default work_mem) and the cursor reads of the schedule and the sums; and on both engines
// the first writes to fresh memory, 29,000 page faults a build (40,000 before), most of them the 620,000
// day records.
// The build then lays the day records out on a second thread while the engine sums the day items, where it
// waited on the server's sum with nothing to do (the thread finished first in both runs timed). Checked and
// left: the members' sort spills (3 MB on disk past the default work_mem) but took as long sorted in memory
// (16 MB) or ordered over a narrow row of its keys, the time being in the joins and the text comparisons;
// the sums, read through a cursor, run without the parallel workers the bare whole-result read gets, but
// reading them in one exchange (57 round trips instead of 74) measured no faster at load average 20.
// At 20,000 staff, the former and the present build alternating, two runs each: PostgreSQL x_select
// 2.26-2.28 / 1.72-1.87 (load average 10-13) and 1.83-2.26 / 1.51-2.16 (load 18-22); SQLite 2.00-2.27 /
// 1.24-1.90 (load 23-25); 11 statements and 74 round trips both.
// The server's statement log of a PostgreSQL build (20,000 staff, load 5-10) showed where it spent beyond the
// bare reads: the sums' cursor, which never runs in parallel where the bare whole read does, so that the
// ratio swung with the machine's free cores (0.83 s against 0.53 s); the schedule's cursor, the server's
// FETCH of a batch held up writing rows the program had not yet taken off the socket while it handled
// the batch before (0.63-1.0 s for 45 batches against 0.19-0.34 s whole); and the members' statement, its
// joins and sort (0.21-0.41 s against 0.02 s, the bare one reading no names). The build now takes the sums
// whole in one exchange (a row per employee and code), planned in parallel as the bare read is; works out
// the lines' figures on the second thread with the day records; and takes a cursor's next batch off the
// socket every 500 rows while it hands over the last (schedule 0.54 s). The bare members' read now joins
// the department, post and employee for the names a line shows, as the build must (0.04-0.08 s).
// 11 statements and 57 round trips (74 before). At 20,000 staff, two runs through scripts/bench-pg.sh
// (load average 1.3-1.7): PostgreSQL x_select 2.50 and 1.58 (build 1.95 and 1.63 s over 0.78 and 1.03 s;
// 2.16 in a run before, load 1.2-3.6), where the former build measured 1.83-2.88 (load 9-11, over the
// bare read without names); SQLite 1.17 and 1.09 (1.61 and 1.06 s over 1.38 and 0.98 s, load 1.3-3.5). Still near 2x at rest on
// PostgreSQL: the members' statement (0.23 s on the server), the schedule's cursor (0.5 s) and the sums'
// 165,000 rows handled after they came (0.2 s) run one after another on the one connection; sending the
// independent reads in one pipeline is the next step.
// The build now sends its four large reads together in one pipeline (Database::scanInTurn): the schedule,
// the members, their memberships in any unit (whose days are whose) and the sums, the staff of each named
// by the unit's memberships in force for the month rather than by the members read first, so that none
// waits on another; each comes whole, flushed by the server as soon as it is complete, and is handled
// while the server runs the next, the figures and day records on two threads, half the lines each,
// while the server sums. An employee whose days go to two lines has his items read by the day after
// (one statement more, only then). 11 statements and 8 round trips (57 before; one exchange for the four
// reads, seven for the small reads before them). The server's statement log showed why whole results
// need the flush: without one a read's tail stayed in the server's buffer until the next read's output
// pushed it out (the memberships waited 0.5 s on the sums). Not in the bare read: the memberships' read
// (20,000 rows with the employment dates, 0.03-0.06 s on the server), which the build must do.
// At 20,000 staff, each run alone among the machine's measurements (load average 4.9-6.8): PostgreSQL
// x_select 1.71 and 1.68 (build 1.50 and 2.15 s over 0.88 and 1.28 s), the former build 2.02 between them;
// SQLite 1.09 and 1.23; through the 0.5 ms proxy 2.03, the former 1.96 in the same minutes (load 4-6.5,
// another benchmark running beside it). Saves unchanged: x_load PostgreSQL 1.31 and 0.91, SQLite 1.11
// and 1.05.
// The baseline is now the faster of the two bare reads in the same run: on SQLite the raw read of every
// item row (its GROUP BY costs more than the rows it sums: 1.07-1.73 s against 0.89-1.20 s), on PostgreSQL
// mostly the sums (0.56-1.08 s against 0.64-1.24 s). Profiled at 20,000 staff (perf, the server's statement
// log): on PostgreSQL the build is the server's time, its pipelined statements one after another on the one
// connection, the program's own work (0.4 s of CPU on three threads) done while they run: the schedule's
// read 0.24-0.39 s against the bare 0.17-0.22 s (its semi-join to the unit's memberships in force, which the
// bare read lacks), the sums 0.51-0.65 s against the raw rows' 0.48 s (more memory turns the server's
// parallel sort into a slower single hash), the members and memberships 0.08-0.14 s. On SQLite the build is
// the engine's steps of the same reads. At 20,000 staff, two runs (load average 6.6-8.0), each alone
// among this machine's measurements: x_select SQLite 1.14 and 1.11 (build 1.07 and 1.04 s over 0.94 s),
// PostgreSQL 1.29 and 1.28 (0.91 and 0.94 s over 0.71 and 0.73 s); six runs before, at load 6.6-21.5:
// SQLite 0.98-1.24, PostgreSQL 1.32-1.56, and 2.02 at load 15-21.5 (build 2.18 s).
// The save read back every line (joined to the staff and posts) and item row it had just written, for the
// lines as stored that a later stale save compares (31% of its time on SQLite, x_load 1.91-2.00); it now
// fills them from the sheet and the ids the insert took, and the load writes the lines' 成员ID and the
// saved days too. At 20,000 staff, two runs each, load average 8.9-11: x_load SQLite 1.00 and 1.20 (save
// 1.62 and 2.87 s over 1.62 and 2.39 s), PostgreSQL 0.87 and 0.89 (2.39 and 2.92 s over 2.75 and 3.27 s).
#include "company_generator.h"
#include "engine_load.h"

#include "timesheets/AttendanceSheets.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "shell/CurrentUser.h"

#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

const int kStaff = BenchStaff("HR_BENCH_SHEET_STAFF", 2000);
const QDate kFirst(2024, 5, 1);
const QDate kLast(2024, 5, 31);

double seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

qint64 fill(Database& db)
{
    Transaction t(db);
    const qint64 unitId = db.insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                                   "考勤截止日期) VALUES ('B1', '基准组', 'D', '部门', ?, 0)"),
                                    {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    db.exec(QStringLiteral("INSERT INTO 常日班上下班时间设置 (上班时间, 下班时间) VALUES ('08:30:00', '17:30:00')"));
    db.exec(QStringLiteral("INSERT INTO 考勤上下班时间区间设置 (考勤部门编号, 项目, 值) VALUES ('D', '休息', 1)"));
    for (int c = 0; c < 3; ++c)
        db.exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别, 扣减, 调休单) VALUES (?, ?, ?, 0)"),
                {QStringLiteral("C%1").arg(c), QStringLiteral("类别%1").arg(c), c < 2 ? 1 : 0});
    const char* units[] = {"小时", "分钟", "半天", "天数", "次数"};
    for (int i = 0; i < 10; ++i)
        db.exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("I%1").arg(i), QStringLiteral("项目%1").arg(i), QString::fromUtf8(units[i % 5]),
                 QStringLiteral("C%1").arg(i % 3)});
    for (QDate d = kFirst; d <= kLast; d = d.addDays(1))
        if (d.dayOfWeek() >= 6)
            db.exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202405, ?, '双休日')"), {d.day()});
    db.exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202405, 1, '国定假日')"));

    std::vector<std::pair<QString, std::pair<QString, QString>>> holders;  // staff number, (post, department)
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT h.员工代号, h.岗位代号, p.职能部门代号 FROM 岗位员工new h "
                                                  "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 ORDER BY h.员工代号")))
        holders.push_back({r.text(u"员工代号"), {r.text(u"岗位代号"), r.text(u"职能部门代号")}});
    // Results and their items by bulk writes, so that a large company fills quickly on a server.
    qsizetype results = 0;
    for (size_t e = 0; e < holders.size(); ++e)
        for (QDate d = kFirst; d <= kLast; d = d.addDays(1))
            if ((static_cast<int>(e) + d.day()) % 7 < 5)
                ++results;
    const std::vector<qint64> resultIds = db.newIds(QStringLiteral("考勤机数据匹配信息"), QStringLiteral("ID"), results);
    {
        BulkInsert member(db, QStringLiteral("员工考勤部门设置"),
                          QStringLiteral("考勤ID 部门编号 岗位编号 员工编号 岗位情况 设置日期 常日班 综合工时 工时标准").split(u' '));
        for (size_t e = 0; e < holders.size(); ++e)
            member.add({unitId, holders[e].second.second, holders[e].second.first, holders[e].first, QStringLiteral("主要岗位"),
                        QDate(2020, 1, 1), e % 10 == 0 ? 1 : 0, e % 20 == 5 ? 1 : 0, 176});
        member.finish();
    }
    {
        BulkInsert day(db, QStringLiteral("员工工作时间表"), QStringLiteral("工号 日期 上班时间 下班时间 休假").split(u' '));
        for (size_t e = 0; e < holders.size(); ++e)
            for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
                const int kind = (static_cast<int>(e) + d.day()) % 7;
                const QString ymd = d.toString(QStringLiteral("yyyyMMdd"));
                if (kind >= 5)
                    day.add({holders[e].first, ymd, QVariant(), QVariant(), 1});
                else if (kind == 4)
                    day.add({holders[e].first, ymd, ymd + QStringLiteral(" 20:00"),
                             d.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 08:00"), 0});
                else
                    day.add({holders[e].first, ymd, ymd + QStringLiteral(" 08:00"), ymd + QStringLiteral(" 17:00"), 0});
            }
        day.finish();
    }
    {
        BulkInsert result(db, QStringLiteral("考勤机数据匹配信息"), QStringLiteral("ID 工号 考勤日期 考勤情况 已处理").split(u' '));
        size_t r = 0;
        for (size_t e = 0; e < holders.size(); ++e)
            for (QDate d = kFirst; d <= kLast; d = d.addDays(1))
                if ((static_cast<int>(e) + d.day()) % 7 < 5)
                    result.add({resultIds[r++], holders[e].first, d, 0, 1});
        result.finish();
    }
    {
        BulkInsert item(db, QStringLiteral("考勤机数据匹配信息详细"), QStringLiteral("匹配ID 考勤项目代号 数量").split(u' '));
        size_t r = 0;
        for (size_t e = 0; e < holders.size(); ++e)
            for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
                const int kind = (static_cast<int>(e) + d.day()) % 7;
                if (kind >= 5)
                    continue;
                const qint64 id = resultIds[r++];
                item.add({id, (static_cast<int>(e) + d.day()) % 3 == 0 ? QStringLiteral("I%1").arg(d.day() % 10) : QStringLiteral("00"), 1});
                if (kind == 4)
                    item.add({id, QStringLiteral("YB"), 1});
            }
        item.finish();
    }
    t.commit();
    return unitId;
}

void BM_AttendanceSheet(benchmark::State& state)
{
    auto db = OpenBenchDatabase();
    for (const char* table : {"考勤表保存日期", "考勤记录", "考勤表详细", "考勤表", "考勤机数据匹配信息详细", "考勤机数据匹配信息", "员工工作时间表", "员工考勤部门设置",
                              "考勤部门设置", "考勤项目", "考勤类别", "年度假期设置", "常日班上下班时间设置"})
        db->exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
    GenerateCompany(*db, CompanyShape{kStaff, 50, 3, 1});
    const qint64 unitId = fill(*db);
    db->exec(QStringLiteral("ANALYZE"));
    UseSuperUserLogin();

    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 before = db->statementCount();
        qint64 tripsBefore = db->roundTripCount();
        std::vector<RunStatement> reads;
        AttendanceSheet s;
        {
            ReadCapture capture;
            s = BuildMonthSheet(*db, unitId, 2024, 5, false);
            reads = capture.reads();
        }
        const double create = seconds(t);
        const qint64 buildStatements = db->statementCount() - before;
        const qint64 buildTrips = db->roundTripCount() - tripsBefore;

        state.PauseTiming();
        // Bare SELECTs of the rows the build reads, through the engine's own interface (the SQLite C API,
        // libpq), as sqlite3 or psql runs them.
        // The members with the names a line shows (department, post, employee and card), as the build must.
        const RunStatement members{QStringLiteral("SELECT m.ID, m.部门编号, m.岗位编号, m.员工编号, m.岗位情况, m.设置日期, m.终止日期, "
                                                  "m.常日班, m.综合工时, m.工时标准, d.职能部门名称, p.岗位名称, e.姓名, e.员工卡号 "
                                                  "FROM 员工考勤部门设置 m JOIN 职能部门new d ON d.职能部门编号 = m.部门编号 "
                                                  "JOIN 岗位信息new p ON p.岗位代号 = m.岗位编号 JOIN 员工档案 e ON e.工号 = m.员工编号 "
                                                  "WHERE m.考勤ID = ?"),
                                   {unitId}};
        const RunStatement schedule{QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间 FROM 员工工作时间表 WHERE 休假 = 0 "
                                                   "AND 日期 >= ? AND 日期 <= ?"),
                                    {QStringLiteral("20240501"), QStringLiteral("20240531")}};
        // The day items summed per employee and code, those that add to nothing (00, 99, DD) left out.
        const RunStatement sums{QStringLiteral("SELECT m.工号, d.考勤项目代号, SUM(d.数量) FROM 考勤机数据匹配信息详细 d "
                                               "JOIN 考勤机数据匹配信息 m ON m.ID = d.匹配ID WHERE m.考勤日期 >= ? AND m.考勤日期 <= ? "
                                               "AND d.考勤项目代号 NOT IN (?, ?, ?) GROUP BY m.工号, d.考勤项目代号"),
                                {kFirst, kLast, QStringLiteral("00"), QStringLiteral("99"), QStringLiteral("DD")}};
        const RunStatement dayItems{QStringLiteral("SELECT m.工号, m.考勤日期, d.考勤项目代号, d.数量 FROM 考勤机数据匹配信息详细 d "
                                                   "JOIN 考勤机数据匹配信息 m ON m.ID = d.匹配ID WHERE m.考勤日期 >= ? AND m.考勤日期 <= ?"),
                                    {kFirst, kLast}};
        t.restart();
        const qint64 rows = EngineRead(*db, {members, schedule, sums});
        const double select = seconds(t);
        t.restart();
        const qint64 rawRows = EngineRead(*db, {members, schedule, dayItems});
        const double selectRaw = seconds(t);
        // The engine's own read of the statements the build ran.
        t.restart();
        EngineRead(*db, reads);
        const double engineRead = seconds(t);

        t.restart();
        before = db->statementCount();
        tripsBefore = db->roundTripCount();
        SaveNewAttendanceSheet(*db, s, ClerkUser{QStringLiteral("D"), {}, SuperUserStaffNo(), true, QStringLiteral("基准")}, GetServerDate(*db).date());
        const double save = seconds(t);
        const qint64 saveStatements = db->statementCount() - before;
        const qint64 saveTrips = db->roundTripCount() - tripsBefore;
        const int items = static_cast<int>(s.items.size());
        // The days each line's figures count, as the save recorded them: the load writes the same rows.
        struct SavedDays {
            qint64 lineId;
            QString from, to;
        };
        std::vector<SavedDays> savedDays;
        db->scan(QStringLiteral("SELECT 详细ID, 起始日期, 终止日期 FROM 考勤表保存日期 ORDER BY 详细ID, 起始日期"), {},
                 [&](const SqlRowView& r) { savedDays.push_back({r.integer(0), LoadDate(r.date(1)), LoadDate(r.date(2))}); });
        db->exec(QStringLiteral("DELETE FROM 考勤表保存日期"));
        db->exec(QStringLiteral("DELETE FROM 考勤记录"));
        db->exec(QStringLiteral("DELETE FROM 考勤表详细"));

        const LoadClock loading;  // the COPY text written before it is sent does not count
        {
            Transaction tr(*db);
            {
                EngineLoad line(*db, QStringLiteral("考勤表详细"),
                                QStringLiteral("详细ID 考勤表编号 员工编号 部门编号 岗位编号 出勤天数 常日班 工作日天数 实际出勤小时 夜班天数 "
                                               "按工时 有排班 成员ID")
                                    .split(u' '));
                for (const SheetLine& l : s.lines) {
                    line.integer(l.lineId).text(s.sheetNumber).text(l.staffNo).text(l.deptCode).text(l.postCode)
                        .number(l.attendance()).integer(l.fixedHours ? 1 : 0).number(l.standardColumn()).number(l.lineBaseHours)
                        .number(l.nightColumn()).integer(l.countsHours ? 1 : 0).integer(l.scheduled ? 1 : 0);
                    (l.memberId != 0 ? line.integer(l.memberId) : line.null()).endRow();
                }
                line.finish();
            }
            {
                EngineLoad saved(*db, QStringLiteral("考勤表保存日期"), QStringLiteral("详细ID 起始日期 终止日期").split(u' '));
                for (const SavedDays& d : savedDays)
                    saved.integer(d.lineId).text(d.from).text(d.to).endRow();
                saved.finish();
            }
            EngineLoad record(*db, QStringLiteral("考勤记录"), QStringLiteral("详细ID 考勤项目编号 考勤项目 数量").split(u' '));
            for (const SheetLine& l : s.lines)
                for (const SheetItem& i : s.items) {
                    const auto q = l.quantities.items.find(i.code);
                    record.integer(l.lineId).text(i.code).text(i.name).number(q == l.quantities.items.end() ? 0.0 : q->second).endRow();
                }
            record.finish();
            tr.commit();
        }
        const double insert = loading.seconds();
        db->exec(QStringLiteral("DELETE FROM 考勤表保存日期"));
        db->exec(QStringLiteral("DELETE FROM 考勤记录"));
        db->exec(QStringLiteral("DELETE FROM 考勤表详细"));
        db->exec(QStringLiteral("DELETE FROM 考勤表"));

        state.counters["lines"] = static_cast<double>(s.lines.size());
        state.counters["item_rows"] = static_cast<double>(s.lines.size()) * items;
        state.counters["saved_day_rows"] = static_cast<double>(savedDays.size());
        state.counters["rows_read"] = static_cast<double>(rows);
        state.counters["create_s"] = create;
        state.counters["save_s"] = save;
        state.counters["load_s"] = insert;
        state.counters["build_statements"] = static_cast<double>(buildStatements);
        state.counters["build_round_trips"] = static_cast<double>(buildTrips);
        state.counters["build_projected_s"] = create + kRoundTripSeconds * double(buildTrips);
        state.counters["save_statements"] = static_cast<double>(saveStatements);
        state.counters["save_round_trips"] = static_cast<double>(saveTrips);
        state.counters["save_projected_s"] = save + kRoundTripSeconds * double(saveTrips);
        // The baseline is the faster of the two reads on this engine, in this run.
        state.counters["select_sums_s"] = select;
        state.counters["rows_read_raw"] = static_cast<double>(rawRows);
        state.counters["select_raw_s"] = selectRaw;
        state.counters["select_s"] = std::min(select, selectRaw);
        state.counters["x_select"] = create / std::min(select, selectRaw);
        state.counters["engine_read_s"] = engineRead;
        state.counters["x_read"] = create / engineRead;
        state.counters["x_load"] = save / insert;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AttendanceSheet)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
