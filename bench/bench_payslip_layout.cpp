// A stored payslip of 20,000 lines x 30 items opened for the payslip sheet: one read of its lines and
// items, then the sheet and the compact view laid out, beside a bare SELECT of the same rows in the same
// run. x_select = (read + both layouts) / select (target: within 3x). A cell commit refreshes its line, its
// block's subtotal and the totals only: x_refresh = one refreshed line / a whole layout (far below 1).
// Also the process's peak memory with both grids filled (target: under 500 MB).
#include "company_generator.h"
#include "payroll_generator.h"

#include "payroll/PayslipRow.h"
#include "payslips/screens/PayslipSheetLayout.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

const PayrollStats& world()
{
    static const PayrollStats stats = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats company = GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        PayrollShape shape;
        shape.payItems = false;  // the sheet reads the stored payslip only
        const PayrollStats out = GeneratePayroll(*db, company, shape);
        db->exec(QStringLiteral("ANALYZE"));
        SetMainConnection(std::move(db));
        return out;
    }();
    return stats;
}

double PeakMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

void BM_PayslipSheetOpen(benchmark::State& state)
{
    const PayrollStats& w = world();
    Database& db = MainConnection();
    FlexGrid sheet, compact;
    PayslipSheetLayout sheetLayout, compactLayout;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        StoredPayslip slip = LoadStoredPayslip(db, w.slipNo);
        SheetLayoutOptions options = SheetLayoutOptions::Sheet();
        sheetLayout.LayOut(sheet, slip.rows, options);
        compactLayout.LayOut(compact, slip.rows, SheetLayoutOptions::CompactOf(options));
        sheet.Refresh();
        compact.Refresh();
        const double open = t.nsecsElapsed() / 1e9;

        t.restart();
        std::int64_t cells = 0;
        db.forEach(QStringLiteral("SELECT L.明细ID, L.对应ID, L.部门编号, L.岗位编号, L.员工编号, L.姓名, L.工资结构, L.应发金额, "
                                  "L.实发金额, L.入卡金额, L.实际入卡金额, L.全部入卡, L.划账金额, L.卡号, L.单位名称, L.对方账号, "
                                  "I.工资项目编号, I.工资项目名称, I.显示项, I.应发项, I.扣项, I.计税项, I.参数项, I.基础金额, "
                                  "I.金额, I.公式, I.精度 FROM 工资单明细 L INNER JOIN 工资单项目明细 I ON I.明细ID = L.明细ID "
                                  "WHERE L.工资单编号 = ? ORDER BY L.明细ID, I.序"),
                   {w.slipNo}, [&](const SqlRow& r) {
                       for (int c = 0; c < r.count(); ++c)
                           benchmark::DoNotOptimize(r.value(c));
                       ++cells;
                   });
        const double bare = t.nsecsElapsed() / 1e9;

        // A cell commit in the middle of the sheet: the line changes, its row and the sums follow.
        const int line = static_cast<int>(slip.rows.size() / 2);
        const std::vector<qint64> sheetBefore = sheetLayout.LineSums(slip.rows[static_cast<size_t>(line)]);
        const std::vector<qint64> compactBefore = compactLayout.LineSums(slip.rows[static_cast<size_t>(line)]);
        slip.rows[static_cast<size_t>(line)].items.front().金额 += 12.5;
        slip.rows[static_cast<size_t>(line)].应发金额 += 12.5;
        t.restart();
        sheetLayout.RefreshLine(sheet, slip.rows, line, sheetBefore);
        compactLayout.RefreshLine(compact, slip.rows, line, compactBefore);
        const double refresh = t.nsecsElapsed() / 1e9;

        state.counters["lines"] = static_cast<double>(slip.rows.size());
        state.counters["grid_rows"] = sheet.Rows();
        state.counters["item_rows"] = static_cast<double>(cells);
        state.counters["open_s"] = open;
        state.counters["select_s"] = bare;
        state.counters["x_select"] = open / bare;
        state.counters["refresh_ms"] = refresh * 1e3;
        state.counters["x_refresh"] = refresh / open;
        state.counters["peak_mb"] = PeakMemoryMb();
    }
}
BENCHMARK(BM_PayslipSheetOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
