// HR statistics and reminders on the whole company (20,000 staff, 1,000 departments, with ended
// holdings, leavers, contracts and certificates): each statistic with every department ticked, filled
// into its grid, beside a bare SELECT of the rows it shows in the same run. "x_select" is the ratio of
// the best runs (target: within 3x).
#include "company_generator.h"

#include "organisation/DepartmentTree.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "reports/HeadCounts.h"
#include "reports/Reminders.h"
#include "reports/screens/ReportGrid.h"
#include "reports/StaffMovements.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

// A fixed day in place of the real one, so that the reminder windows and the rows they select
// don't shift with the date of the run.
const QDate kToday(2026, 3, 15);

struct HrCompany {
    Database* db = nullptr;
    QStringList departments;  // in tree order
};

// The data is built once, on the first call, and shared by the benchmarks below. They reach this
// call before their timed loop starts, so the long build stays out of both sides of the ratio.
HrCompany& company()
{
    static HrCompany c = [] {
        auto db = OpenBenchDatabase();
        GenerateCompany(*db, CompanyShape{20000, 1000, 6, 1});
        // Both tables are emptied before GenerateHrHistory runs, so that no contract or
        // certificate already present gets mixed into the history.
        db->exec(QStringLiteral("DELETE FROM 员工合同信息"));
        db->exec(QStringLiteral("DELETE FROM 操作证New"));
        GenerateHrHistory(*db);
        // The thresholds, whether or not the reference rows exist.
        for (const char* name : {"合同到期提醒", "证件到期提醒", "转正提醒", "退休人员提醒"}) {
            const QString n = QString::fromUtf8(name);
            // Deleting before inserting leaves one row per name whatever was there before.
            // Retirement gets 3 and the others 30, and the bare SELECTs below must use the same
            // reach: June is three months after kToday's March, and the other windows end at
            // kToday.addDays(30).
            db->exec(QStringLiteral("DELETE FROM 系统设置表 WHERE 名称 = ?"), {n});
            db->exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)"),
                     {n, n == u"退休人员提醒" ? QStringLiteral("3") : QStringLiteral("30")});
        }
        HrCompany out;
        const DepartmentTree tree = DepartmentTree::Load(*db, SiblingOrder::Code);
        for (const DepartmentTreeEntry& e : tree.entries())
            out.departments << tree.links()[static_cast<size_t>(e.link)].code;
        // Kept here rather than as the main connection, which other benchmark files replace.
        static std::unique_ptr<Database> owned;
        // HrCompany holds a plain pointer, so the static owner has to keep the connection open
        // after the lambda returns.
        owned = std::move(db);
        out.db = owned.get();
        return out;
    }();
    return c;
}

// Each value is fetched and passed to DoNotOptimize, so the baseline pays for reading every column
// and not just for stepping through the rows. The count returned becomes "bare_rows".
qint64 bareRead(Database& db, const QString& sql, const SqlParams& params = {})
{
    qint64 rows = 0;
    db.forEach(sql, params, [&](const SqlRow& r) {
        for (int c = 0; c < r.count(); ++c)
            benchmark::DoNotOptimize(r.value(c));
        ++rows;
    });
    return rows;
}

// Best of the work against best of the bare read, both in this run.
void compare(benchmark::State& state, const QString& bareSql, const SqlParams& bareParams,
             const std::function<int(FlexGrid&, QWidget&)>& work)
{
    Database& db = *company().db;
    // In nanoseconds, this is 1,000 seconds: high enough for the first run to replace it, after
    // which std::min keeps the fastest.
    double bare = 1e12;
    qint64 bareRows = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        bareRows = bareRead(db, bareSql, bareParams);
        bare = std::min(bare, static_cast<double>(t.nsecsElapsed()));
    }
    QWidget form;
    double best = 1e12;
    int rows = 0;
    for (auto _ : state) {
        // Each iteration fills a new grid, so no run profits from cells left by the one before.
        // The grid is destroyed at the end of the iteration, before the form that is its parent.
        FlexGrid grid(&form);
        QElapsedTimer t;
        t.start();
        rows = work(grid, form);
        // The refresh is inside the measured time, so work that the grid puts off until then is
        // counted too.
        grid.Refresh();
        best = std::min(best, static_cast<double>(t.nsecsElapsed()));
    }
    state.counters["rows"] = rows;
    state.counters["bare_rows"] = static_cast<double>(bareRows);
    // A best fill of 300 ms against a best bare read of 100 ms gives 3.0, the edge of the target.
    // A change to either side's query alters what this ratio means, so they must keep covering the
    // same data.
    state.counters["x_select"] = best / bare;
}

// The grid is cut to its heading row before the format and the rows go in. Striping starts at the
// first column that isn't fixed, so with fixedCols = 4 it begins at column 4, counted from 0.
void fill(FlexGrid& grid, QWidget& form, const QString& format, int fixedCols, const std::vector<QStringList>& rows)
{
    grid.setRows(1);
    grid.setFormatString(format);
    grid.setFixedCols(fixedCols);
    ReportGridStyle style;
    style.stripeColor = BlueStripeColor();
    style.stripeFirstCol = fixedCols;
    style.sizeFirstCol = 2;
    FillReportGrid(grid, rows, style, &form);
}

const QString kStaffColumns = QStringLiteral(
    "E.工号, E.正式工号, E.临时工号, E.姓名, E.身份证号码, E.性别, E.出生日期, E.民族, E.籍贯, E.家庭地址, E.手机号码,"
    " E.婚姻状况, E.政治面貌, E.学历, E.技能等级, E.职称, E.参加工作日期, E.入职日期, E.员工类别, E.工种, E.合同类型,"
    " E.岗位薪金, E.岗位编号, E.离职日期");

void BM_HrStatistics_InPostAllDepartments(benchmark::State& state)
{
    const HrCompany& c = company();
    // The bare SELECT needs no department filter, because the counted side is given every
    // department of the tree. Open holdings are those with no 离岗日期.
    compare(state,
            QStringLiteral("SELECT ") + kStaffColumns +
                QStringLiteral(", D.职能部门编号, D.职能部门名称, P.岗位名称 FROM 岗位员工new H INNER JOIN 员工档案 E ON E.工号 = H.员工代号"
                               " INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 INNER JOIN 职能部门new D ON D.职能部门编号 = P.职能部门代号"
                               " WHERE H.离岗日期 IS NULL"),
            {}, [&](FlexGrid& grid, QWidget& form) {
                const HeadCountResult r = CountInPost(*c.db, c.departments, false, {}, kToday);
                fill(grid, form, RosterFormat(), 4, r.roster);
                return static_cast<int>(r.roster.size());
            });
}
BENCHMARK(BM_HrStatistics_InPostAllDepartments)->Unit(benchmark::kMillisecond);

void BM_HrStatistics_Leavers(benchmark::State& state)
{
    company();
    // Leavers are read from the staff table alone: no current post, but a leaving date. An inner
    // join to the posts would drop them all.
    compare(state,
            QStringLiteral("SELECT ") + kStaffColumns +
                QStringLiteral(" FROM 员工档案 E WHERE E.岗位编号 IS NULL AND E.离职日期 IS NOT NULL"),
            {}, [&](FlexGrid& grid, QWidget& form) {
                const HeadCountResult r = CountWithoutPost(*company().db, Population::Leavers, {}, kToday);
                fill(grid, form, RosterFormat(), 4, r.roster);
                return static_cast<int>(r.roster.size());
            });
}
BENCHMARK(BM_HrStatistics_Leavers)->Unit(benchmark::kMillisecond);

void BM_HrStatistics_MovementsAllDepartments(benchmark::State& state)
{
    const HrCompany& c = company();
    // The baseline reads every holding, open or ended, with no limit on dates. "rows" counts the
    // movement lines while "bare_rows" counts holdings, so the two counters need not agree here.
    compare(state,
            QStringLiteral("SELECT P.职能部门代号, H.入岗日期, H.离岗日期 FROM 岗位员工new H "
                           "INNER JOIN 岗位信息new P ON H.岗位代号 = P.岗位代号"),
            {}, [&](FlexGrid& grid, QWidget& form) {
                const std::vector<MovementLine> lines =
                    CountMovements(*c.db, c.departments, QDate(2026, 1, 1), kToday);
                std::vector<QStringList> rows;
                rows.reserve(lines.size());
                for (const MovementLine& l : lines)
                    rows.push_back({QString::number(rows.size() + 1), l.deptName, l.quota, l.initial, l.added, l.left,
                                    l.current, l.deptCode});
                // The format ends in "|", which gives an eighth column without a heading. It takes
                // deptCode, the last of the eight values in each row.
                fill(grid, form, QStringLiteral("^序|<部门名称|^编制|^初始人数|^新增人数|^离开人数|^当前人数|"), 1, rows);
                return static_cast<int>(rows.size());
            });
}
BENCHMARK(BM_HrStatistics_MovementsAllDepartments)->Unit(benchmark::kMillisecond);

// The shared body of the reminder benchmarks. ListReminders does the measured work and its rows
// get a running number in front, starting at 1, to fill the one fixed column. The caller's bareSql
// has to select the same staff as the kind, since nothing here checks it.
void reminder(benchmark::State& state, ReminderKind kind, const QString& bareSql, const SqlParams& bareParams)
{
    const HrCompany& c = company();
    compare(state, bareSql, bareParams, [&](FlexGrid& grid, QWidget& form) {
        const ReminderList list = ListReminders(*c.db, kind, c.departments, kToday);
        std::vector<QStringList> rows;
        rows.reserve(list.rows.size());
        for (const QStringList& r : list.rows)
            rows.push_back(QStringList{QString::number(rows.size() + 1)} + r);
        fill(grid, form, ReminderFormat(kind), 1, rows);
        return static_cast<int>(rows.size());
    });
}

// The inner joins go through the current post, so staff without one don't appear in any reminder
// baseline.
const QString kReminderFrom = QStringLiteral(
    " FROM 员工档案 E INNER JOIN 岗位信息new P ON E.岗位编号 = P.岗位代号 INNER JOIN 职能部门new D ON P.职能部门代号 = D.职能部门编号");

void BM_HrReminders_Retirement(benchmark::State& state)
{
    // From this month come the birth dates that the placeholders take in order: 1966-06-01 to
    // 1966-06-30 for men (60 years), then 1976-06-01 to 1976-06-30 for the rest (50 years). Adding
    // a month and taking off a day gives the month's last day whatever its length.
    const QDate month(2026, 6, 1);
    reminder(state, ReminderKind::Retirement,
             QStringLiteral("SELECT D.职能部门名称, E.工号, E.姓名, E.性别, P.岗位名称, E.员工类别, E.工种, E.入职日期, E.出生日期") +
                 kReminderFrom +
                 QStringLiteral(" WHERE (E.性别 = '男' AND E.出生日期 >= ? AND E.出生日期 <= ?) OR (E.性别 <> '男' AND E.出生日期 >= ? "
                                "AND E.出生日期 <= ?)"),
             {month.addYears(-60), month.addYears(-60).addMonths(1).addDays(-1), month.addYears(-50),
              month.addYears(-50).addMonths(1).addDays(-1)});
}
BENCHMARK(BM_HrReminders_Retirement)->Unit(benchmark::kMillisecond);

void BM_HrReminders_Contracts(benchmark::State& state)
{
    // There is no lower bound on the end date, so contracts already past it count along with those
    // ending up to 2026-04-14. Contracts that were broken off (合同中止日期 set) or not passed are left
    // out.
    reminder(state, ReminderKind::ContractExpiry,
             QStringLiteral("SELECT D.职能部门名称, E.工号, E.姓名, E.性别, E.出生日期, P.岗位名称, E.员工类别, E.工种, E.入职日期,"
                            " K.劳动合同类型, K.合同起始日期, K.合同终止日期, K.合同编号") +
                 kReminderFrom +
                 QStringLiteral(" INNER JOIN 员工合同信息 K ON K.员工编号 = E.工号 WHERE K.通过 = 1 AND K.合同中止日期 IS NULL "
                                "AND K.合同终止日期 <= ?"),
             {kToday.addDays(30)});
}
BENCHMARK(BM_HrReminders_Contracts)->Unit(benchmark::kMillisecond);

void BM_HrReminders_Certificates(benchmark::State& state)
{
    // The window starts the day after kToday and includes both ends: 2026-03-16 to 2026-04-14.
    reminder(state, ReminderKind::CertificateReview,
             QStringLiteral("SELECT D.职能部门名称, E.工号, E.姓名, P.岗位名称, E.员工类别, E.工种, E.入职日期, B.操作证, B.审证日期,"
                            " B.有效期限") +
                 kReminderFrom +
                 QStringLiteral(" INNER JOIN 操作证New B ON B.工号 = E.工号 WHERE B.审证日期 >= ? AND B.审证日期 <= ?"),
             {kToday.addDays(1), kToday.addDays(30)});
}
BENCHMARK(BM_HrReminders_Certificates)->Unit(benchmark::kMillisecond);

void BM_HrReminders_Probation(benchmark::State& state)
{
    // The same window as for certificates, but staff who already have a 转正日期 are left out even
    // when their probation end falls inside it.
    reminder(state, ReminderKind::ProbationEnd,
             QStringLiteral("SELECT D.职能部门名称, E.工号, E.姓名, P.岗位名称, E.工种, E.入职日期, E.试用期截止日期, E.员工类别") +
                 kReminderFrom + QStringLiteral(" WHERE E.试用期截止日期 >= ? AND E.试用期截止日期 <= ? AND E.转正日期 IS NULL"),
             {kToday.addDays(1), kToday.addDays(30)});
}
BENCHMARK(BM_HrReminders_Probation)->Unit(benchmark::kMillisecond);

} // namespace
