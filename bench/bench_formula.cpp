// The formula engine over 20,000 employees held in memory: 60 pay items (reference chains and diamonds
// across 元/角/分, IF texts on parameters and items with and/or and parentheses) and three attendance
// formulas each, beside the same arithmetic written directly in C++ with the same rounding helper.
// "x_direct" is the ratio of the two, best against best in one run (target: within 5x).
#include "formulas/FormulaEngine.h"
#include "platform/TypedText.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kEmployees = 20000;
constexpr int kBases = 20;
constexpr int kGroups = 10;  // four formula items each: 40, with the bases 60 items

const char* kPrecisions[] = {"分", "元", "角"};

QString Code(int i)
{
    return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
}

struct Employee {
    std::array<double, kBases> amounts;
    double years;
    double dailyWage;
    QString education;
    std::array<double, 3> quantities;  // A01, 0000, 1111
    ParamValues params;
};

std::vector<Employee> MakeEmployees()
{
    std::vector<Employee> out(kEmployees);
    for (int e = 0; e < kEmployees; ++e) {
        Employee& x = out[size_t(e)];
        for (int b = 0; b < kBases; ++b)
            x.amounts[size_t(b)] = 100 + (e * 37 + b * 101) % 5000 + 0.125 * (b % 4);
        x.years = e % 25;
        x.dailyWage = 100 + e % 300;
        x.education = e % 3 == 0 ? QStringLiteral("本科") : QStringLiteral("大专");
        x.quantities = {double(e % 5), double(18 + e % 6), double(160 + e % 30)};
        EmployeeParams p;
        p.工龄 = x.years;
        p.日工资 = x.dailyWage;
        p.学历 = x.education;
        x.params = ParamValues(p, 6);
    }
    return out;
}

// Items: bases 0..19; per group k at 20+4k: A = [b_k]*0.1+[b_k+1] (元), B = [A]*2+[b_k+2]/3 (角),
// C = [A]+[B] (分, a diamond over A), D = an IF text over parameters, C and B (分).
std::vector<PayItemDef> MakeItems()
{
    std::vector<PayItemDef> defs;
    for (int b = 0; b < kBases; ++b)
        defs.push_back({Code(b), QString(), QString::fromUtf8(kPrecisions[b % 3])});
    for (int k = 0; k < kGroups; ++k) {
        const int a = kBases + 4 * k;
        defs.push_back({Code(a), QStringLiteral("[%1]*0.1+[%2]").arg(Code(k), Code(k + 1)), "元"});
        defs.push_back({Code(a + 1), QStringLiteral("[%1]*2+[%2]/3").arg(Code(a), Code(k + 2)), "角"});
        defs.push_back({Code(a + 2), QStringLiteral("[%1]+[%2]").arg(Code(a), Code(a + 1)), "分"});
        defs.push_back({Code(a + 3),
                        QStringLiteral("if {工龄}>=10 and ([%1]>1000 or {学历}=!本科!) then\r\n[%1]*0.2\r\n"
                                       "elseif [%2]<500 then\r\n[%2]\r\nelse\r\n0\r\nend")
                            .arg(Code(a + 2), Code(a + 1)),
                        "分"});
    }
    return defs;
}

const char* kAttendance[] = {"[A01]*{日工资}", "if [0000]>=21 then\r\n{日工资}*2\r\nelse\r\n0\r\nend", "[1111]*{小时工资}*1.5"};

double EngineRun(FormulaEngine& engine, const PayItemLayout& layout, const std::vector<Employee>& staff)
{
    const int symbols[3] = {engine.Symbol("A01"), engine.Symbol("0000"), engine.Symbol("1111")};
    const CompiledFormula* attendance[3];
    for (int i = 0; i < 3; ++i)
        attendance[i] = &engine.Compile(FormulaKind::Attendance, QString::fromUtf8(kAttendance[i]));
    PayLineEvaluator line(layout, staff[0].params);
    AttendanceQuantities q;
    double total = 0;
    FormulaError error;
    for (const Employee& e : staff) {
        line.Reset(e.params);
        for (int b = 0; b < kBases; ++b)
            line.SetAmount(b, e.amounts[size_t(b)]);
        for (int i = 0; i < layout.size(); ++i) {
            double v = 0;
            if (line.Value(i, v, error))
                total += v;
        }
        q.Clear();
        for (int i = 0; i < 3; ++i)
            q.Set(symbols[i], e.quantities[size_t(i)]);
        for (const CompiledFormula* f : attendance) {
            double v = 0;
            if (EvaluateAttendanceFormula(*f, q, e.params, v, error))
                total += v;
        }
    }
    return total;
}

double DirectRun(const std::vector<Employee>& staff)
{
    int decimals[kBases];
    for (int b = 0; b < kBases; ++b)
        decimals[b] = b % 3 == 0 ? 2 : (b % 3 == 1 ? 0 : 1);
    const QString bachelor = QStringLiteral("本科");
    double total = 0;
    for (const Employee& e : staff) {
        const auto& m = e.amounts;
        for (int b = 0; b < kBases; ++b)
            total += m[size_t(b)];
        for (int k = 0; k < kGroups; ++k) {
            const double a = RoundHalfAway(m[size_t(k)], decimals[k]) * 0.1 + RoundHalfAway(m[size_t(k + 1)], decimals[k + 1]);
            const double b = RoundHalfAway(a, 0) * 2 + RoundHalfAway(m[size_t(k + 2)], decimals[k + 2]) / 3;
            const double c = RoundHalfAway(a, 0) + RoundHalfAway(b, 1);
            double d = 0;
            if (e.years >= 10 && (c > 1000 || e.education.compare(bachelor, Qt::CaseInsensitive) == 0))
                d = RoundHalfAway(c, 2) * 0.2;
            else if (b < 500)
                d = RoundHalfAway(b, 1);
            total += a + b + c + d;
        }
        const double daily = SingleValue(e.dailyWage);
        total += e.quantities[0] * daily;
        total += e.quantities[1] >= 21 ? daily * 2 : 0;
        total += e.quantities[2] * SingleValue(daily / 8) * 1.5;
    }
    return total;
}

// Results are stored here so that neither computation can be left out.
volatile double sink = 0;

void BM_FormulaEngine(benchmark::State& state)
{
    const std::vector<Employee> staff = MakeEmployees();
    FormulaEngine engine;
    const PayItemLayout layout(engine, MakeItems());
    double direct = 1e18;
    double directTotal = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        directTotal = DirectRun(staff);
        sink = directTotal;
        direct = std::min(direct, double(t.nsecsElapsed()));
    }
    // Best against best: other work on the machine slows single runs, not the best of many.
    double best = 1e18;
    double engineTotal = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        engineTotal = EngineRun(engine, layout, staff);
        sink = engineTotal;
        best = std::min(best, double(t.nsecsElapsed()));
    }
    state.counters["x_direct"] = best / direct;
    // Both ways must compute the same pay, or the ratio means nothing.
    state.counters["same"] = std::abs(engineTotal - directTotal) < 1e-6 * std::abs(directTotal) ? 1 : 0;
}
BENCHMARK(BM_FormulaEngine)->Unit(benchmark::kMillisecond);

} // namespace
