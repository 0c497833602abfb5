// The upgrade steps over an office of N staff with twelve months of sheets (one line per member and month;
// one member in ten moved away and back, so two rows and two lines of one post):
// - BM_PlaceStoredLines times the step that places stored sheet lines on their membership rows (its
//   statements as the upgrade runs them, rolled back after) against one plain UPDATE of the same lines:
//   "x_update" (target: linear, the same ratio at 2,000 and 20,000 staff). Seen on SQLite on a shared
//   machine, one run: 0.40 s for 24,200 lines (x_update 11.6), 4.55 s for 242,000 (12.7); before its
//   lookups had indexes of their own, each line read every line of its sheet.
// - BM_EveryUpgradeStep runs every step, in the upgrade's order, over a database made by the base scripts
//   alone and filled as an office fills it (half the staff in one unit, the rest in units of 20; sheets
//   approved for eleven months, the twelfth open; approval steps, schedules for one in ten, holidays; a
//   roster with pay items, twelve payslips with their lines and items), and reports each step's seconds
//   ("s_<folder><step>"): a step linear in the rows it reads takes about ten times as long at 20,000 staff
//   as at 2,000. Each step's time is also printed on standard error.
#include "company_generator.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/SchemaLoader.h"
#include "SchemaFolders.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

void fillSheets(Database& db, int staff)
{
    Transaction tx(db);
    const qint64 unit = db.insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称) "
                                                 "VALUES ('K1', '日考勤', 'D1', '一车间')"),
                                  {}, QStringLiteral("考勤ID"));
    db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "SELECT ?, 'P1', CAST(100000 + i AS VARCHAR(20)), ? FROM n"),
            {staff, unit, QDate(2025, 1, 1)});
    db.exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE CAST(员工编号 AS INTEGER) % 10 = 0"), {QDate(2025, 6, 10)});
    db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期) SELECT 考勤ID, 岗位编号, 员工编号, ? "
                           "FROM 员工考勤部门设置 WHERE 终止日期 IS NOT NULL"),
            {QDate(2025, 6, 20)});
    for (int month = 1; month <= 12; ++month)
        db.exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) VALUES (?, ?, 'D1', ?, ?, 0)"),
                {QStringLiteral("%1").arg(month, 8, 10, QChar(u'0')), unit, QStringLiteral("2025%1").arg(month, 2, 10, QChar(u'0')), month});
    db.exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号, 出勤天数) SELECT s.考勤表编号, m.员工编号, m.岗位编号, 20 "
                           "FROM 考勤表 s JOIN 员工考勤部门设置 m ON m.考勤ID = s.考勤ID "
                           "WHERE s.考勤年月 >= REPLACE(SUBSTR(CAST(m.设置日期 AS VARCHAR(10)), 1, 7), '-', '') "
                           "AND (m.终止日期 IS NULL OR s.考勤年月 <= REPLACE(SUBSTR(CAST(m.终止日期 AS VARCHAR(10)), 1, 7), '-', ''))"));
    tx.commit();
    db.exec(QStringLiteral("ANALYZE"));
}

// An office of `staff` as the base scripts hold it, before any step (only their columns are written).
void fillOffice(Database& db, int staff)
{
    Transaction tx(db);
    db.execBatch({QStringLiteral("CREATE TABLE bench_n (i INTEGER PRIMARY KEY)"),
                  QStringLiteral("CREATE TABLE bench_m (m INTEGER PRIMARY KEY, ym VARCHAR(6) NOT NULL)"),
                  QStringLiteral("CREATE TABLE bench_d (ymd VARCHAR(8) PRIMARY KEY, weekend INTEGER NOT NULL)"),
                  QStringLiteral("CREATE TABLE bench_item (code VARCHAR(4) PRIMARY KEY, seq INTEGER NOT NULL, taxed INTEGER NOT NULL)"),
                  QStringLiteral("CREATE TABLE bench_unit_of (i INTEGER PRIMARY KEY, unit VARCHAR(10) NOT NULL)")});
    db.exec(QStringLiteral("INSERT INTO bench_n (i) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "SELECT i FROM n"),
            {staff});
    SqlStatement month(db, QStringLiteral("INSERT INTO bench_m (m, ym) VALUES (?, ?)"));
    for (int m = 1; m <= 12; ++m)
        month.exec({m, QStringLiteral("2025%1").arg(m, 2, 10, QChar(u'0'))});
    SqlStatement day(db, QStringLiteral("INSERT INTO bench_d (ymd, weekend) VALUES (?, ?)"));
    for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1))
        day.exec({d.toString(QStringLiteral("yyyyMMdd")), d.dayOfWeek() >= 6 ? 1 : 0});
    db.exec(QStringLiteral("INSERT INTO bench_item (code, seq, taxed) VALUES ('0001', 1, 1), ('0002', 2, 0), ('0003', 3, 1)"));
    SqlStatement holiday(db, QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (?, ?, '法定假日')"));
    for (const QDate d : {QDate(2025, 1, 1), QDate(2025, 5, 1), QDate(2025, 5, 2), QDate(2025, 10, 1), QDate(2025, 10, 2)})
        holiday.exec({d.year() * 100 + d.month(), d.day()});

    const int half = staff / 2;
    db.exec(QStringLiteral("INSERT INTO bench_unit_of (i, unit) SELECT i, CASE WHEN i <= ? THEN 'U0' "
                           "ELSE 'U' || CAST(1 + (i - ? - 1) / 20 AS VARCHAR(10)) END FROM bench_n"),
            {half, half});
    db.exec(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称) "
                           "SELECT DISTINCT unit, '日考勤', unit, unit FROM bench_unit_of"));
    db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 入职日期) SELECT CAST(100000 + i AS VARCHAR(20)), "
                           "'员工' || CAST(i AS VARCHAR(20)), '正式', ? FROM bench_n"),
            {QDate(2020, 1, 1)});
    db.exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE CAST(工号 AS INTEGER) % 50 = 0"), {QDate(2025, 9, 15)});

    // Memberships: one in ten moved away in June and back; one in a thousand with a row that holds no day;
    // one in ten on shifts (a schedule for every day), the rest on day work.
    db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 常日班) "
                           "SELECT u.考勤ID, 'P1', CAST(100000 + b.i AS VARCHAR(20)), ?, CASE WHEN b.i % 10 = 5 THEN 0 ELSE 1 END "
                           "FROM bench_unit_of b JOIN 考勤部门设置 u ON u.考勤部门编号 = b.unit"),
            {QDate(2025, 1, 1)});
    db.exec(QStringLiteral("UPDATE 员工考勤部门设置 SET 终止日期 = ? WHERE CAST(员工编号 AS INTEGER) % 10 = 0"), {QDate(2025, 6, 10)});
    db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 常日班) SELECT 考勤ID, 岗位编号, 员工编号, ?, 1 "
                           "FROM 员工考勤部门设置 WHERE 终止日期 IS NOT NULL"),
            {QDate(2025, 6, 20)});
    db.exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期, 常日班) "
                           "SELECT 考勤ID, 'P2', 员工编号, ?, ?, 1 FROM 员工考勤部门设置 WHERE CAST(员工编号 AS INTEGER) % 1000 = 1 AND 终止日期 IS NULL"),
            {QDate(2025, 3, 10), QDate(2025, 3, 5)});
    db.exec(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假) SELECT CAST(100000 + b.i AS VARCHAR(20)), d.ymd, "
                           "d.ymd || '080000', d.ymd || '170000', d.weekend FROM bench_n b CROSS JOIN bench_d d WHERE b.i % 10 = 5"));

    // Sheets: every unit and month; eleven months approved, the twelfth submitted in half the units and
    // open in the others; one unit in fifty with a second open sheet of that month.
    db.exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) "
                           "SELECT CAST(10000000 + u.考勤ID * 100 + m.m AS VARCHAR(8)), u.考勤ID, u.考勤部门编号, m.ym, u.考勤ID * 100 + m.m, 0 "
                           "FROM 考勤部门设置 u CROSS JOIN bench_m m"));
    db.exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) "
                           "SELECT CAST(20000000 + 考勤ID * 100 + 12 AS VARCHAR(8)), 考勤ID, 考勤部门编号, 考勤年月, 流水号 + 50, 0 "
                           "FROM 考勤表 WHERE 考勤年月 = '202512' AND 考勤ID % 50 = 0"));
    db.exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ?, 审批日期 = ?, 审批通过 = 1 WHERE 考勤年月 <= '202511'"),
            {QDateTime(QDate(2025, 12, 3), QTime(9, 0)), QDateTime(QDate(2025, 12, 5), QTime(10, 0))});
    db.exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ? WHERE 考勤年月 = '202512' AND 考勤ID % 2 = 0 AND 考勤表编号 < '20000000'"),
            {QDateTime(QDate(2026, 1, 3), QTime(9, 0))});
    db.exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号, 出勤天数, 常日班, 工作日天数) "
                           "SELECT s.考勤表编号, m.员工编号, m.岗位编号, 20, m.常日班, 21 "
                           "FROM 考勤表 s JOIN 员工考勤部门设置 m ON m.考勤ID = s.考勤ID "
                           "WHERE s.考勤年月 >= REPLACE(SUBSTR(CAST(m.设置日期 AS VARCHAR(10)), 1, 7), '-', '') "
                           "AND (m.终止日期 IS NULL OR s.考勤年月 <= REPLACE(SUBSTR(CAST(m.终止日期 AS VARCHAR(10)), 1, 7), '-', ''))"));
    db.exec(QStringLiteral("INSERT INTO 考勤表审批 (考勤表编号, 审批环节序号, 部门代号, 岗位代号) "
                           "SELECT 考勤表编号, 1, 'D1', 'PA' FROM 考勤表 WHERE 提交日期 IS NOT NULL"));
    db.exec(QStringLiteral("UPDATE 考勤表审批 SET 审批日期 = ?, 同意 = 1, 审批人 = 'A1' "
                           "WHERE 考勤表编号 IN (SELECT 考勤表编号 FROM 考勤表 WHERE 审批日期 IS NOT NULL AND NOT (考勤年月 = '202511' AND 考勤ID % 100 = 0))"),
            {QDate(2025, 12, 5)});

    // Pay: a roster row per employee with three pay items (one in a thousand also a row that pays no day),
    // twelve payslips, eleven approved, the taxable items of ten taxed.
    db.exec(QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期) "
                           "SELECT 'T1', 'D1', 'P1', CAST(100000 + i AS VARCHAR(20)), '正式', ? FROM bench_n"),
            {QDate(2020, 1, 1)});
    db.exec(QStringLiteral("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 终止日期) "
                           "SELECT 'T1', 'D1', 'P2', CAST(100000 + i AS VARCHAR(20)), '正式', ?, ? FROM bench_n WHERE i % 1000 = 1"),
            {QDate(2025, 3, 10), QDate(2025, 3, 5)});
    db.exec(QStringLiteral("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 设置日期, 计税项) "
                           "SELECT r.对应ID, r.员工编号, c.code, '项目' || c.code, 1000, '202001', ?, c.taxed "
                           "FROM 工资单类型对应员工 r CROSS JOIN bench_item c"),
            {QDate(2020, 1, 1)});
    db.exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号) SELECT 'G' || ym, 'T1', ym, 10, m FROM bench_m"));
    db.exec(QStringLiteral("UPDATE 工资单 SET 提交审批日期 = ?, 审批日期 = ?, 审批通过 = 1 WHERE 年月 <= '202511'"),
            {QDate(2025, 12, 8), QDateTime(QDate(2025, 12, 9), QTime(10, 0))});
    db.exec(QStringLiteral("INSERT INTO 工资单明细 (工资单编号, 对应ID, 部门编号, 岗位编号, 员工编号, 应发金额) "
                           "SELECT g.工资单编号, r.对应ID, r.部门编号, r.岗位编号, r.员工编号, 3000 "
                           "FROM 工资单 g CROSS JOIN 工资单类型对应员工 r WHERE r.终止日期 IS NULL"));
    db.exec(QStringLiteral("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 部门编号, 岗位编号, 员工编号, 工资项目编号, 金额, 计税项, 扣项, 显示项, 应发项, 参数项, 序) "
                           "SELECT l.明细ID, l.工资单编号, l.部门编号, l.岗位编号, l.员工编号, c.code, 1000, c.taxed, 0, 1, 1, 0, c.seq "
                           "FROM 工资单明细 l CROSS JOIN bench_item c"));
    db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = ? WHERE 计税项 = 1 AND 工资单编号 <= 'G202510'"), {QDate(2025, 11, 10)});
    db.execBatch({QStringLiteral("DROP TABLE bench_unit_of"), QStringLiteral("DROP TABLE bench_item"), QStringLiteral("DROP TABLE bench_d"),
                  QStringLiteral("DROP TABLE bench_m"), QStringLiteral("DROP TABLE bench_n")});
    tx.commit();
    // A server's autovacuum has its statistics; SQLite's program never gathers any.
    if (db.engine() == SqlEngine::PostgreSQL)
        db.exec(QStringLiteral("ANALYZE"));
}

void BM_PlaceStoredLines(benchmark::State& state)
{
    const int staff = static_cast<int>(state.range(0));
    auto db = OpenBenchDatabase();
    fillSheets(*db, staff);
    const auto steps = SchemaLoader::Steps(QStringLiteral("attendance"));
    const auto place = std::find_if(steps.begin(), steps.end(), [](const SchemaLoader::Step& s) { return s.name.contains(u"place-stored-lines"); });
    if (place == steps.end()) {
        state.SkipWithError("no step places stored lines");
        return;
    }
    const QDateTime now = GetServerDate(*db);
    const qint64 lines = db->scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")).toLongLong();
    double best = 0, bare = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        double step = 0;
        {
            Transaction tx(*db);
            t.start();
            benchmark::DoNotOptimize(SchemaLoader::RunStep(*db, *place, now));
            step = static_cast<double>(t.nsecsElapsed()) / 1e9;
            best = best == 0 ? step : std::min(best, step);
        }
        {
            Transaction tx(*db);
            t.start();
            db->exec(QStringLiteral("UPDATE 考勤表详细 SET 成员ID = 详细ID WHERE 成员ID IS NULL"));
            const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
            bare = bare == 0 ? s : std::min(bare, s);
        }
        state.SetIterationTime(step);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["x_update"] = best / bare;
}
BENCHMARK(BM_PlaceStoredLines)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_EveryUpgradeStep(benchmark::State& state)
{
    const int staff = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = OpenBenchDatabase(false);
        fillOffice(*db, staff);
        const qint64 lines = db->scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细")).toLongLong();
        state.counters["lines"] = static_cast<double>(lines);
        const QDateTime now = GetServerDate(*db);
        state.ResumeTiming();
        double total = 0;
        for (std::string_view f : kSchemaFolders) {
            const QString folder = QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
            for (const SchemaLoader::Step& step : SchemaLoader::Steps(folder)) {
                QElapsedTimer t;
                t.start();
                Transaction tx(*db);
                benchmark::DoNotOptimize(SchemaLoader::RunStep(*db, step, now));
                tx.commit();
                const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
                total += seconds;
                state.counters["s_" + folder.toStdString() + std::to_string(step.number)] = seconds;
                std::fprintf(stderr, "%d staff, %lld lines: %s/%s %.3f s\n", staff, static_cast<long long>(lines),
                             folder.toUtf8().constData(), step.name.toUtf8().constData(), seconds);
            }
        }
        state.counters["s_all"] = total;
    }
}
BENCHMARK(BM_EveryUpgradeStep)->Arg(2000)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
