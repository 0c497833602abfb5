// The upgrade step that places stored sheet lines on their membership rows, over a unit of N staff with
// twelve months of sheets (one line per member and month; one member in ten moved away and back, so two
// rows and two lines of one post): BM_PlaceStoredLines times the step (its statements as the upgrade runs
// them, rolled back after) against one plain UPDATE of the same lines: "x_update" (target: linear, the
// same ratio at 2,000 and 20,000 staff). Seen on SQLite on a shared machine, one run: 0.40 s for 24,200
// lines (x_update 11.6), 4.55 s for 242,000 (12.7); before its lookups had indexes of their own, each line
// read every line of its sheet.
#include "company_generator.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/SchemaLoader.h"

#include <QElapsedTimer>

#include <algorithm>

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

} // namespace
