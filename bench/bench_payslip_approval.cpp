// The approvers' display of a stored payslip of 20,000 lines x 30 items (load, grouping by structure,
// the grid of the desk), beside a bare SELECT of the same rows in the same run.
// x_select = display / select (target: within 3x).
#include "company_generator.h"
#include "payroll_generator.h"

#include "payroll/screens/PayslipApprovalScreens.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"

#include <QElapsedTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

// Times a form's response to a click on its first tree node against a plain join over the same
// slip, and reports the ratio. The world() function builds the database on its first call,
// installs it as the main connection and sets the current user, so the benchmark calls it before
// taking MainConnection() or creating the form. Each pass then uses one timer twice, first for the
// click and grid refresh, then for the join.
struct PayslipWorld {
    PayrollStats stats;
};

const PayslipWorld& world()
{
    static const PayslipWorld w = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats company = GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        PayrollShape shape;
        shape.payItems = false;  // the display reads the stored payslip only
        PayslipWorld out{GeneratePayroll(*db, company, shape)};
        // Has to come before the move below, which leaves db empty.
        db->exec(QStringLiteral("ANALYZE"));
        SetMainConnection(std::move(db));
        QStringList user = CurrentUserStrings();
        user[2] = out.stats.approverDept;
        user[4] = out.stats.approverPost;
        SetCurrentUserStrings(user);
        return out;
    }();
    return w;
}

void BM_PayslipApprovalDisplay(benchmark::State& state)
{
    const PayslipWorld& w = world();
    Database& db = MainConnection();
    frm工资单审批 form;
    form.Form_Activate();
    // Fetched once and reused by each pass, so it stays valid only while the tree keeps this item.
    QTreeWidgetItem* node = form.TreeView1->topLevelItem(0);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        emit form.TreeView1->itemClicked(node, 0);
        form.MSFlexGrid1->Refresh();
        const double display = t.nsecsElapsed() / 1e9;
        t.restart();
        std::int64_t cells = 0;
        db.forEach(QStringLiteral("SELECT L.明细ID, L.对应ID, L.部门编号, L.岗位编号, L.员工编号, L.姓名, L.工资结构, L.应发金额, "
                                  "L.实发金额, L.实际入卡金额, L.划账金额, L.卡号, L.单位名称, L.对方账号, I.工资项目编号, "
                                  "I.工资项目名称, I.显示项, I.金额, I.精度 FROM 工资单明细 L "
                                  "INNER JOIN 工资单项目明细 I ON I.明细ID = L.明细ID WHERE L.工资单编号 = ?"),
                   {w.stats.slipNo}, [&](const SqlRow& r) {
                       // Reads every column so that the compiler cannot drop the fetch.
                       for (int c = 0; c < r.count(); ++c)
                           benchmark::DoNotOptimize(r.value(c));
                       // Counts joined rows, not columns: 2 lines of 30 items add 60.
                       ++cells;
                   });
        const double bare = t.nsecsElapsed() / 1e9;
        state.counters["lines"] = form.MSFlexGrid1->Rows();
        state.counters["item_rows"] = static_cast<double>(cells);
        state.counters["display_s"] = display;
        state.counters["select_s"] = bare;
        // Each pass overwrites the counters, so the last one is reported; 0.6 s against 0.2 s
        // gives 3.
        state.counters["x_select"] = display / bare;
    }
}
BENCHMARK(BM_PayslipApprovalDisplay)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
