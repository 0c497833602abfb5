// The payout of an approved payslip of 20,000 lines x 30 items: income-tax settlement over the untaxed
// lines of an earlier payslip and of bonus forms, then the confirmation with its personnel-cost postings
// (5 cost items, a tenth of the staff split 60/40), beside a raw prepared insert of the same tax and cost
// rows in one transaction, in the same run. x_insert = payout / raw insert (target: within 2x);
// load_s, tax_s, save_s and confirm_s split the payout's time.
// Figures on a shared 8-core machine under heavy load (each run the mean of two iterations; the raw side
// alone swung from 1.3 to 4.9 s): PostgreSQL 1.52 and 1.83 with rows read as SqlRow, 1.29 and 1.46 with
// the light row view. SQLite 2.30 to 5.58 (median 4.37, payout 6.3 to 13.9 s) with SqlRow, 1.98 to 5.11
// (median 3.43, payout 4.6 to 9.9 s) with the light row view. On SQLite the rest is SQL work the raw
// insert has none of: stamping 420k taxed item rows (0.8 s), the untaxed sums read twice (0.7 s), the
// 600k item rows read (0.7 s), the cost rows read in order (0.5 s) and two commits (0.5 s).
// On a quieter machine (one other benchmark running), SQLite 3.47 median of three (payout 3.6 s: load 0.6,
// tax 0.4, save 1.6, confirm 1.0; raw insert 1.04 s).
// Item texts that repeat from line to line shared instead of read anew: load 0.44-0.47 s (0.56-0.64 before,
// same session), SQLite x_insert 1.97, 3.66, 3.18 (raw insert 0.99 to 1.64 s beside another build); on a
// quieter machine 2.36, 3.36, 3.19 (payout 3.2 to 3.4 s, raw insert 1.0 to 1.45 s). PostgreSQL 1.15, 1.37, 1.18.
// Settlement on SQLite is bound by work the raw insert has none of: the stamp of the 420k counted item rows
// (0.64 s) and its commit (0.3 s), the untaxed rows read for the computation and again by the save's guard
// (0.24 s each inside SQLite itself), and the 600k item rows loaded. Checking the guard on the stamped rows
// instead (UPDATE ... RETURNING) measured the same: SQLite keeps every returned row before the first is read.
#include "company_generator.h"
#include "payroll_generator.h"

#include "payroll/Payout.h"
#include "payroll/TaxSettings.h"
#include "platform/Connections.h"
#include "platform/Database.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

struct PayoutWorld {
    PayrollStats stats;
    ClerkUser clerk;
};

const PayoutWorld& world()
{
    static const PayoutWorld w = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats company = GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        PayoutWorld out{GeneratePayroll(*db, company, PayrollShape{4, 30, false, true, QStringLiteral("202405")}), {}};
        Transaction t(*db);
        for (const char* table : {"人事费用", "人事费用分摊表", "人事费用分摊明细表", "奖金单详细", "员工个人所得税", "所得税设置"})
            db->exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
        db->exec(QStringLiteral("UPDATE 工资单 SET 审批日期 = ?, 审批通过 = 1"), {QDate(2024, 5, 25)});
        // Card amounts within the net pay the settlement leaves.
        db->exec(QStringLiteral("UPDATE 工资单明细 SET 入卡金额 = 10000"));
        db->exec(QStringLiteral("UPDATE 工资项目 SET 人事费用 = 1 WHERE 顺序 <= 5"));
        WriteSystemSetting(*db, kTaxItemSetting, QStringLiteral("0030"));
        WriteSystemSetting(*db, kTaxThresholdSetting, QStringLiteral("5000"));
        for (auto [s, e, r, d] : {std::tuple{0.0, 3000.0, 3.0, 0.0}, {3000.0, 12000.0, 10.0, 210.0},
                                  {12000.0, 25000.0, 20.0, 1410.0}, {25000.0, 35000.0, 25.0, 2660.0}})
            db->exec(QStringLiteral("INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (?, ?, ?, ?)"),
                     {s, e, r, d});
        // An earlier approved payslip with one untaxed taxable line per employee, and a bonus line each.
        db->exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号, 审批日期, 审批通过) "
                                "VALUES ('GZ20240401', 'T01', '202404', 10, 2, ?, 1)"),
                 {QDate(2024, 4, 25)});
        SqlStatement earlierItem(*db, QStringLiteral("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 员工编号, 工资项目编号, 金额, 计税项, 扣项, "
                                                     "显示项, 应发项, 参数项, 序) VALUES (?, 'GZ20240401', ?, '0001', 500, 1, 0, 1, 1, 0, 0)"));
        SqlStatement bonus(*db, QStringLiteral("INSERT INTO 奖金单详细 (奖金单编号, 员工编号, 日期, 金额, 计算所得税, 全年分摊) "
                                               "VALUES ('B1', ?, ?, 300, 1, 0)"));
        SqlStatement share(*db, QStringLiteral("INSERT INTO 人事费用分摊明细表 (分摊ID, 部门编号, 岗位编号, 分摊系数) VALUES (?, ?, ?, ?)"));
        int n = 0;
        for (const SqlRow& r : db->rows(QStringLiteral("SELECT 员工编号, 姓名, 部门编号, 岗位编号 FROM 工资单明细 WHERE 工资单编号 = ? ORDER BY 明细ID"),
                                        {out.stats.slipNo})) {
            const QString staff = r.text(u"员工编号");
            const qint64 id = db->insert(QStringLiteral("INSERT INTO 工资单明细 (工资单编号, 员工编号, 姓名, 实发金额) VALUES ('GZ20240401', ?, ?, 500)"),
                                         {staff, r.text(u"姓名")}, QStringLiteral("明细ID"));
            earlierItem.exec({id, staff});
            bonus.exec({staff, QDate(2024, 5, 3)});
            if (n++ % 10 == 0) {
                const qint64 h = db->insert(QStringLiteral("INSERT INTO 人事费用分摊表 (员工编号, 设置日期) VALUES (?, ?)"),
                                            {staff, QDate(2024, 1, 1)});
                share.exec({h, r.text(u"部门编号"), r.text(u"岗位编号"), 60});
                share.exec({h, r.text(u"部门编号"), r.text(u"岗位编号"), 40});
            }
        }
        const auto clerk = db->row(QStringLiteral("SELECT 部门编号, 岗位编号, 员工编号 FROM 工资事务处理人设置 WHERE 工资单类型编号 = 'T01'"));
        out.clerk = {clerk->text(u"部门编号"), clerk->text(u"岗位编号"), clerk->text(u"员工编号")};
        t.commit();
        db->exec(QStringLiteral("ANALYZE"));
        SetMainConnection(std::move(db));
        return out;
    }();
    return w;
}

// Back to the approved, unsettled state.
void Reset(Database& db, const QString& slipNo)
{
    Transaction t(db);
    db.exec(QStringLiteral("UPDATE 工资单 SET 所得税计算日期 = NULL, 提交财务日期 = NULL"));
    db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = NULL WHERE 计税日期 IS NOT NULL"));
    db.exec(QStringLiteral("UPDATE 奖金单详细 SET 计税日期 = NULL"));
    db.exec(QStringLiteral("DELETE FROM 员工个人所得税"));
    db.exec(QStringLiteral("DELETE FROM 人事费用"));
    t.commit();
    (void)slipNo;
}

void BM_PayoutSettleAndConfirm(benchmark::State& state)
{
    const PayoutWorld& w = world();
    Database& db = MainConnection();
    for (auto _ : state) {
        state.PauseTiming();
        Reset(db, w.stats.slipNo);
        state.ResumeTiming();
        const qint64 statementsBefore = db.statementCount();
        QElapsedTimer t;
        t.start();
        auto lines = LoadIssueLines(db, w.stats.slipNo);
        const double load = t.nsecsElapsed() / 1e9;
        const PayoutTaxRun run = ComputePayoutTax(db, w.stats.slipNo, lines);
        const double tax = t.nsecsElapsed() / 1e9;
        SavePayoutTax(db, run, w.stats.typeCode, w.clerk);
        const double save = t.nsecsElapsed() / 1e9;
        const int costs = ConfirmPayout(db, w.stats.slipNo, w.stats.typeCode, w.clerk);
        const double payout = t.nsecsElapsed() / 1e9;
        const qint64 statements = db.statementCount() - statementsBefore;

        // The same tax and cost rows, written raw.
        std::vector<std::pair<QString, double>> taxRows;
        for (const PayoutTaxLine& l : run.lines)
            if (l.carriesTax)
                taxRows.emplace_back(l.staffNo, l.tax.tax);
        std::vector<SqlRow> costRows = db.rows(QStringLiteral("SELECT 部门编号, 岗位编号, 员工编号, 项目, 金额, 预算科目 FROM 人事费用"));
        Reset(db, w.stats.slipNo);
        t.restart();
        {
            Transaction tx(db);
            SqlStatement tax(db, QStringLiteral("INSERT INTO 员工个人所得税 (员工编号, 月份, 工资单编号, 收入合计, 应纳税所得额, 税率, "
                                                "速算扣除数, 金额, 计算日期) VALUES (?, '202405', ?, 0, 0, 0, 0, ?, ?)"));
            for (const auto& [staff, amount] : taxRows)
                tax.exec({staff, w.stats.slipNo, amount, QDate(2024, 5, 31)});
            SqlStatement cost(db, QStringLiteral("INSERT INTO 人事费用 (部门编号, 岗位编号, 员工编号, 日期, 项目, 金额, 预算, 预算部门, "
                                                 "预算科目, 年月, 工资单号) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, '202405', ?)"));
            const QDateTime now(QDate(2024, 5, 31), QTime(9, 0));
            for (const SqlRow& r : costRows)
                cost.exec({r.value(0), r.value(1), r.value(2), now, r.value(3), r.value(4), r.value(0), r.value(5),
                           w.stats.slipNo});
            tx.commit();
        }
        const double raw = t.nsecsElapsed() / 1e9;
        state.counters["lines"] = double(lines.size());
        state.counters["cost_rows"] = costs;
        state.counters["payout_s"] = payout;
        state.counters["load_s"] = load;
        state.counters["tax_s"] = tax - load;
        state.counters["save_s"] = save - tax;
        state.counters["confirm_s"] = payout - save;
        state.counters["statements"] = double(statements);
        state.counters["insert_s"] = raw;
        state.counters["x_insert"] = payout / raw;
    }
}
BENCHMARK(BM_PayoutSettleAndConfirm)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
