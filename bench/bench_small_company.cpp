// Small work is instant: a company of 10 employees (one payslip type, 3 structures of 30 items), the
// payslip screen driven as a clerk does (open, choose the type, build, tax, save) and the same build and
// save through the logic alone, each action timed on its own (target: every action under 0.3 s).
// Nothing here grows with the company, so what it measures is the fixed cost of an action: statements,
// statistics, scratch tables, commits (each an fsync on SQLite's disk file), schema reads.
// $HR_BENCH_SMALL_COMPANY_STAFF makes the company larger while the payslip type keeps its 10 members:
// an action whose time then grows reads more than its own work.
// Measured on a shared machine (8 cores, load average near 10.5), three runs SQLite, one PostgreSQL
// (scripts/bench-pg.sh): every action 0.4-108 ms, the slowest the screen's creation (63-108 ms, no
// statement); build and tax through the logic 4-6 ms (17 statements, no commit), its save 22-33 ms (11
// statements, one commit: four fdatasyncs, about 20 ms of it; 3-4 ms with synchronous = OFF); through the
// screen build 48-63 ms (15 statements), save 30-41 ms. PostgreSQL: slowest 71 ms; with a 2,000-staff
// company and the same 10-line payslip, slowest 46 ms.
#include "company_generator.h"
#include "engine_load.h"
#include "payroll_generator.h"

#include "payslips/PayslipComputation.h"
#include "payslips/PayslipSave.h"
#include "payslips/screens/PayslipScreen.h"
#include "payroll/TaxSettings.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/CurrentUser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSmallStaff = 10;

struct SmallWorld {
    PayrollStats stats;
    ClerkUser clerk;
};

const SmallWorld& smallWorld()
{
    static const SmallWorld w = [] {
        auto db = OpenBenchDatabase();
        const int staff = BenchStaff("HR_BENCH_SMALL_COMPANY_STAFF", kSmallStaff);
        const CompanyStats company = GenerateCompany(*db, CompanyShape{staff, std::max(2, staff / 20), staff > kSmallStaff ? 6 : 2, 1});
        PayrollShape shape;
        shape.structures = 3;
        shape.storedPayslip = false;
        SmallWorld out{GeneratePayroll(*db, company, shape), {}};
        // In a larger company the payslip type still holds 10: what an action costs beyond them grows
        // with the company, not with the work.
        if (staff > kSmallStaff) {
            db->exec(QStringLiteral("DELETE FROM 工资单类型对应员工 WHERE 对应ID NOT IN (SELECT 对应ID FROM 工资单类型对应员工 ORDER BY 对应ID") +
                     db->limit(kSmallStaff) + u')');
            db->exec(QStringLiteral("ANALYZE"));
        }
        // The last item is the tax, over four brackets.
        db->exec(QStringLiteral("DELETE FROM 所得税设置"));
        db->exec(QStringLiteral("UPDATE 工资福利待遇 SET 扣项 = 1, 应发项 = 0, 计税项 = 0, 金额 = 0 WHERE 项目编号 = '0030'"));
        WriteSystemSetting(*db, kTaxItemSetting, QStringLiteral("0030"));
        WriteSystemSetting(*db, kTaxThresholdSetting, QStringLiteral("5000"));
        const double brackets[][4] = {{0, 3000, 3, 0}, {3000, 12000, 10, 210}, {12000, 25000, 20, 1410}, {25000, 1e9, 25, 2660}};
        for (const auto& b : brackets)
            db->exec(QStringLiteral("INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (?, ?, ?, ?)"),
                     {b[0], b[1], b[2], b[3]});
        const auto clerk = db->row(QStringLiteral("SELECT 部门编号, 岗位编号, 员工编号 FROM 工资事务处理人设置 WHERE 工资单类型编号 = ?"),
                                   {out.stats.typeCode});
        out.clerk = {clerk->text(u"部门编号"), clerk->text(u"岗位编号"), clerk->text(u"员工编号")};
        SetMainConnection(std::move(db));
        SetClockForTests(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        return out;
    }();
    return w;
}

void ClearSmallPayslips(Database& db)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM 工资单项目明细"));
    db.exec(QStringLiteral("DELETE FROM 工资单明细"));
    db.exec(QStringLiteral("DELETE FROM 工资单"));
    t.commit();
}

// Seconds and statements of one action.
template <typename F>
double Timed(benchmark::State& state, const char* name, F&& action)
{
    Database& db = MainConnection();
    const std::int64_t before = db.statementCount();
    QElapsedTimer t;
    t.start();
    action();
    const double s = t.nsecsElapsed() / 1e9;
    state.counters[std::string(name) + "_s"] = s;
    state.counters[std::string(name) + "_statements"] = static_cast<double>(db.statementCount() - before);
    return s;
}

void BM_SmallCompanyPayslip(benchmark::State& state)
{
    const SmallWorld& w = smallWorld();
    Database& db = MainConnection();
    const PayslipPeriod period = *PayslipPeriod::Of(w.stats.typeCode, 2024, 5, 10);
    auto recorder = std::make_unique<DialogRecorder>();
    DialogRecorder* dialogs = recorder.get();
    auto previous = Dialogs::SetBackend(std::move(recorder));
    SetCurrentUserStrings({w.clerk.staffNo, QString(), w.clerk.deptCode, QString(), w.clerk.postCode, QString()});
    for (auto _ : state) {
        ClearSmallPayslips(db);
        double slowest = 0;
        const QDate today = GetServerDate(db).date();
        PayslipCalculator calc(db);
        PayslipBuildRequest request;
        request.period = period;
        request.today = today;
        request.keepCorrections = [] { return true; };
        slowest = std::max(slowest, Timed(state, "build", [&] {
            calc.Build(request);
            calc.ApplyTax();
        }));
        slowest = std::max(slowest, Timed(state, "save", [&] { SavePayslip(db, calc.sheet(), w.clerk, today); }));
        ClearSmallPayslips(db);

        // The same through the screen.
        std::unique_ptr<frm工资单> shown;
        slowest = std::max(slowest, Timed(state, "screen_create", [&] {
            shown = std::make_unique<frm工资单>();
            shown->show();
            QCoreApplication::processEvents();
        }));
        frm工资单& form = *shown;
        slowest = std::max(slowest, Timed(state, "screen_open", [&] {
            form.Form_Activate();
            form.Text1_0->setText(QStringLiteral("2024"));
            form.Text1_1->setText(QStringLiteral("05"));
            form.Text1_2->setText(QStringLiteral("10"));
            form.Combo1->setCurrentIndex(form.Combo1->findText(w.stats.typeCode, Qt::MatchStartsWith));
            form.Combo1_Click();
        }));
        for (int i = 0; i < 4; ++i)
            dialogs->answer(MsgResult::Yes);
        slowest = std::max(slowest, Timed(state, "screen_build", [&] {
            form.Command1->click();
            form.grab();
        }));
        slowest = std::max(slowest, Timed(state, "screen_tax", [&] { form.Command9->click(); }));
        slowest = std::max(slowest, Timed(state, "screen_save", [&] { form.Command2->click(); }));
        slowest = std::max(slowest, Timed(state, "screen_rebuild", [&] {
            form.Command1->click();
            form.grab();
        }));
        slowest = std::max(slowest, Timed(state, "screen_resave", [&] { form.Command2->click(); }));
        state.counters["lines"] = static_cast<double>(form.sheet().rows.size());
        state.counters["messages"] = static_cast<double>(dialogs->shown().size());
        state.counters["slowest_s"] = slowest;
        dialogs->clear();
    }
    ClearSmallPayslips(db);
    Dialogs::SetBackend(std::move(previous));
}
BENCHMARK(BM_SmallCompanyPayslip)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
