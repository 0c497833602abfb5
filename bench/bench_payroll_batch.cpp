// The roster screen's batch pay settings over a 20,000-member roster ($HR_BENCH_BATCH_STAFF when set) with
// a 30-line structure:
// - one item changed with history for every member, beside the engine's fastest load of the same successor
//   rows (COPY through libpq on PostgreSQL, a prepared insert through the SQLite C API on SQLite) plus one
//   set UPDATE closing the rows they follow, in the same run (x_load = run / that, target: within 2x on
//   both engines); "statements" are the run's, projected_s its time with 0.5 ms added per statement, as a
//   round trip on an office network costs;
// - the pay overview of the structure for a month, formula items included, beside a bare SELECT of the
//   same rows (x_select = overview / select, target: within 3x).
// Measured on the shared 8-core machine under load: x_select SQLite 1.77, PostgreSQL 2.31. The change with
// history, 6 statements whatever the roster: 5,000 members SQLite x_load 1.55 (0.21 s), PostgreSQL 1.08
// (0.30 s); 20,000 members SQLite 1.52 (0.97 s / 0.64 s), PostgreSQL 1.95 (1.02 s / 0.52 s).
#include "company_generator.h"
#include "engine_load.h"
#include "payroll_generator.h"

#include "payroll/BatchPaySettings.h"
#include "payroll/PayOverview.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"

#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

const int kStaff = BenchStaff("HR_BENCH_BATCH_STAFF", 20000);

struct BatchWorld {
    PayrollStats stats;
    std::vector<BatchMember> members;
    std::vector<StructureLine> lines;
    QString structureText;
};

BatchWorld& world()
{
    static BatchWorld w = [] {
        BatchWorld out;
        auto owned = OpenBenchDatabase();
        Database& db = *owned;
        const CompanyStats company = GenerateCompany(db, CompanyShape{kStaff, std::max(1, kStaff / 20), 6, 1});
        PayrollShape shape;
        shape.structures = 1;
        shape.storedPayslip = false;
        out.stats = GeneratePayroll(db, company, shape);
        // A few formula items, one of them built on another, as structures hold them.
        const qint64 structure = IntegerOf(db.scalar(QStringLiteral("SELECT MIN(ID) FROM 工资结构")));
        const std::vector<std::pair<QString, QString>> formulas = {
            {"0021", "[0001]+[0002]"}, {"0022", "[0021]*0.1"}, {"0023", "[0003]*2-[0004]"}, {"0024", "([0005]+[0006])/2"}};
        for (const auto& [code, formula] : formulas)
            db.exec(QStringLiteral("UPDATE 工资结构明细 SET 公式 = ? WHERE 结构ID = ? AND 项目编号 = ?"), {formula, structure, code});
        out.lines = OverviewColumns(db, structure);
        out.structureText = db.scalar(QStringLiteral("SELECT 结构编号 FROM 工资结构 WHERE ID = ?"), {structure}).toString() +
                            u' ' + db.scalar(QStringLiteral("SELECT 结构名称 FROM 工资结构 WHERE ID = ?"), {structure}).toString();
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 对应ID, 员工编号 FROM 工资单类型对应员工 ORDER BY 对应ID")))
            out.members.push_back({r.integer(u"对应ID"), r.text(u"员工编号"), QString(), 0, QString(), QDate()});
        db.exec(QStringLiteral("ANALYZE"));
        SetMainConnection(std::move(owned));  // the parameter builder reads the server's date through it
        return out;
    }();
    return w;
}

// The same change of another item by the engine's own means: one UPDATE closing its current rows and
// the load of their successors (the rows read beforehand, untimed).
double loadChange(Database& db, const QString& code, const QString& month, const QDate& end, const QDate& today)
{
    const std::vector<SqlRow> rows = db.rows(QStringLiteral("SELECT 对应ID, 员工编号, 项目编号, 项目名称, 金额, 发放日期, 打印, 计税项, "
                                                            "显示项, 应发项, 参数项, 公式, 说明, 扣项, 备注, 顺序, 精度 FROM 工资福利待遇 "
                                                            "WHERE 项目编号 = ? AND 终止日期 IS NULL"),
                                             {code});
    const QString set = LoadDate(today);
    const LoadClock t;  // the COPY text written before it is sent does not count
    Transaction tx(db);
    db.exec(QStringLiteral("UPDATE 工资福利待遇 SET 终止日期 = ? WHERE 项目编号 = ? AND 终止日期 IS NULL"), {end, code});
    EngineLoad load(db, QStringLiteral("工资福利待遇"),
                    QStringLiteral("对应ID 员工编号 项目编号 项目名称 金额 执行年月 设置日期 发放日期 打印 计税项 显示项 应发项 参数项 公式 "
                                   "说明 扣项 备注 顺序 精度")
                        .split(u' '));
    const auto text = [](const SqlRow& r, int c) { return r.value(c).isNull() ? QString() : TextOf(r.value(c)); };
    for (const SqlRow& r : rows) {
        load.integer(IntegerOf(r.value(0))).text(text(r, 1)).text(text(r, 2)).text(text(r, 3)).number(NumberOf(r.value(4)) + 1);
        load.text(month).text(set).integer(IntegerOf(r.value(5)));
        for (int c = 6; c <= 10; ++c)
            load.integer(IntegerOf(r.value(c)));
        load.text(text(r, 11)).text(text(r, 12)).integer(IntegerOf(r.value(13))).text(text(r, 14)).integer(IntegerOf(r.value(15)));
        load.text(text(r, 16)).endRow();
    }
    load.finish();
    tx.commit();
    return t.seconds();
}

void BM_SingleItemChangeWithHistory(benchmark::State& state)
{
    BatchWorld& w = world();
    Database& db = MainConnection();
    const QDate today(2024, 5, 15);
    int step = 0;
    for (auto _ : state) {
        // Each round starts one month later, so the rows it closes are the ones the last round wrote.
        const QDate first = QDate(2024, 6, 1).addMonths(step++);
        const QString month = first.toString(QStringLiteral("yyyyMM"));
        SingleItemAdjustment a;
        a.itemCode = QStringLiteral("0001");
        a.basis = AdjustBasis::FixedSum;
        a.fixedSum = 1;
        a.month = month;
        QElapsedTimer t;
        const qint64 before = db.statementCount();
        t.start();
        const BatchOutcome out = RunSingleItemAdjustment(db, w.members, a, today);
        const double run = t.nsecsElapsed() / 1e9;
        const qint64 statements = db.statementCount() - before;
        const double load = loadChange(db, QStringLiteral("0002"), month, first, today);
        state.counters["members"] = out.changed;
        state.counters["run_s"] = run;
        state.counters["statements"] = static_cast<double>(statements);
        state.counters["projected_s"] = run + kRoundTripSeconds * double(statements);
        state.counters["load_s"] = load;
        state.counters["load_projected_s"] = load + kRoundTripSeconds * 4;  // BEGIN, the UPDATE, the load, COMMIT
        state.counters["x_load"] = run / load;
    }
}
BENCHMARK(BM_SingleItemChangeWithHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PayOverview(benchmark::State& state)
{
    BatchWorld& w = world();
    Database& db = MainConnection();
    const QString month = QStringLiteral("202405");
    for (auto _ : state) {
        // Read once, as the screen reads it per action, before what is measured.
        const QDate today = GetServerDate(db).date();
        QElapsedTimer t;
        t.start();
        PayOverviewTable table(w.lines);
        table.Load(db, w.structureText, w.stats.typeCode, month, today);
        const double overview = t.nsecsElapsed() / 1e9;
        t.restart();
        std::int64_t rows = 0;
        db.forEach(QStringLiteral("SELECT f.对应ID, f.项目编号, f.金额, r.员工编号, r.部门编号, d.职能部门名称, s.姓名 "
                                  "FROM 工资单类型对应员工 r INNER JOIN 工资福利待遇 f ON f.对应ID = r.对应ID "
                                  "LEFT JOIN 员工档案 s ON s.工号 = r.员工编号 "
                                  "LEFT JOIN 职能部门new d ON d.职能部门编号 = r.部门编号 "
                                  "WHERE r.工资单类型编号 = ? AND r.工资结构 = ? AND f.执行年月 <= ? AND f.终止日期 IS NULL"),
                   {w.stats.typeCode, w.structureText, month}, [&](const SqlRow& r) {
                       for (int c = 0; c < r.count(); ++c)
                           benchmark::DoNotOptimize(r.value(c));
                       ++rows;
                   });
        const double bare = t.nsecsElapsed() / 1e9;
        state.counters["members"] = static_cast<double>(table.rows().size());
        state.counters["item_rows"] = static_cast<double>(rows);
        state.counters["errors"] = table.errors().size();
        state.counters["overview_s"] = overview;
        state.counters["select_s"] = bare;
        state.counters["x_select"] = overview / bare;
    }
}
BENCHMARK(BM_PayOverview)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
