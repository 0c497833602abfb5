// A month's day sheet of half the company (May 2024; 2,000 staff, $HR_BENCH_SUBMISSION_STAFF when set: 10,000
// lines at 20,000) submitted and then agreed at its one approval step, each against the engine's own load
// of the rows the submission writes: the lines' counted runs of days and the schedule rows it marks, loaded
// into a table of the schedule's columns and indexes (COPY through libpq, a prepared insert through the
// SQLite C API). Counters x_load (submission / load) and x_agree (同意 / load), target within 2x; their statements
// and round trips. While the submission runs, another connection moves an employee of the other unit to a
// new post dated in July, started move_delay_s after the submission: move_wait_s is how long it took, target
// under 1 s on PostgreSQL (SQLite lets one writer in at a time: no move there, -1). At 20,000 staff, two runs
// on each engine (load average 11-15): PostgreSQL x_load 0.41-0.48, x_agree 0.09-0.10, move_wait_s
// 0.08-0.14; SQLite x_load 0.58-0.99, x_agree 0.17-0.24.
#include "company_generator.h"
#include "engine_load.h"

#include "timesheets/AttendanceSheets.h"
#include "timesheets/SheetApproval.h"
#include "movements/PostMovements.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "shell/CurrentUser.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

const int kStaff = BenchStaff("HR_BENCH_SUBMISSION_STAFF", 2000);
const QDate kFirst(2024, 5, 1);
const QDate kLast(2024, 5, 31);
constexpr double kMoveDelay = 0.3;

struct Holder {
    QString staffNo;
    QString post;
    QString dept;
};

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

qint64 addUnit(Database& db, const QString& code, const QString& dept)
{
    return db.insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, 考勤截止日期) "
                                    "VALUES (?, ?, ?, '部门', ?, 0)"),
                     {code, QStringLiteral("组") + code, dept, QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
}

// Two units, each half the staff, every member scheduled every day of May (a day, night or rest day), the
// first unit's approval path one step; returns the units.
std::pair<qint64, qint64> fill(Database& db, const std::vector<Holder>& holders)
{
    Transaction t(db);
    const qint64 a = addUnit(db, QStringLiteral("A"), holders.front().dept);
    const qint64 b = addUnit(db, QStringLiteral("B"), holders.back().dept);
    db.exec(QStringLiteral("INSERT INTO 常日班上下班时间设置 (上班时间, 下班时间) VALUES ('08:30:00', '17:30:00')"));
    for (QDate d = kFirst; d <= kLast; d = d.addDays(1))
        if (d.dayOfWeek() >= 6)
            db.exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202405, ?, '双休日')"), {d.day()});
    db.exec(QStringLiteral("INSERT INTO 考勤表审批路径设置 (考勤ID, 序号, 部门编号, 岗位编号) VALUES (?, 1, ?, ?)"),
            {a, holders.front().dept, holders.front().post});
    {
        BulkInsert member(db, QStringLiteral("员工考勤部门设置"),
                          QStringLiteral("考勤ID 部门编号 岗位编号 员工编号 岗位情况 设置日期 常日班 综合工时 工时标准").split(u' '));
        for (size_t e = 0; e < holders.size(); ++e)
            member.add({e < holders.size() / 2 ? a : b, holders[e].dept, holders[e].post, holders[e].staffNo,
                        QStringLiteral("主要岗位"), QDate(2020, 1, 1), e % 10 == 0 ? 1 : 0, 0, 176});
        member.finish();
    }
    {
        BulkInsert day(db, QStringLiteral("员工工作时间表"), QStringLiteral("工号 日期 上班时间 下班时间 休假 审批").split(u' '));
        for (size_t e = 0; e < holders.size(); ++e)
            for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
                const int kind = (static_cast<int>(e) + d.day()) % 7;
                const QString ymd = d.toString(QStringLiteral("yyyyMMdd"));
                if (kind >= 5)
                    day.add({holders[e].staffNo, ymd, QVariant(), QVariant(), 1, 0});
                else if (kind == 4)
                    day.add({holders[e].staffNo, ymd, ymd + QStringLiteral(" 20:00"),
                             d.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 08:00"), 0, 0});
                else
                    day.add({holders[e].staffNo, ymd, ymd + QStringLiteral(" 08:00"), ymd + QStringLiteral(" 17:00"), 0, 0});
            }
        day.finish();
    }
    t.commit();
    return {a, b};
}

// The engine's own load of the rows a submission writes: the lines' counted runs into 考勤表计入日期 (emptied
// first) and the marked schedule rows into an empty table of the schedule's columns and indexes.
double engineLoad(Database& db, const std::vector<SqlRow>& counted, const std::vector<SqlRow>& marked)
{
    db.exec(QStringLiteral("DROP TABLE IF EXISTS 基准工作时间表"));
    db.exec(QStringLiteral("CREATE TABLE 基准工作时间表 (ID INTEGER PRIMARY KEY, 工号 VARCHAR(50) NOT NULL, 日期 VARCHAR(8) NOT NULL, "
                           "上班时间 VARCHAR(14), 下班时间 VARCHAR(14), 班组编号 VARCHAR(50), 班次代号 VARCHAR(50), "
                           "休假 INTEGER NOT NULL, 审批 INTEGER)"));
    db.exec(QStringLiteral("CREATE UNIQUE INDEX uq_bench_work_day ON 基准工作时间表 (工号, 日期)"));
    db.exec(QStringLiteral("CREATE INDEX ix_bench_work_team_day ON 基准工作时间表 (班组编号, 日期)"));
    db.exec(QStringLiteral("CREATE INDEX ix_bench_work_shift ON 基准工作时间表 (班次代号)"));
    db.exec(QStringLiteral("DELETE FROM 考勤表计入日期"));
    const LoadClock clock;
    {
        Transaction tr(db);
        {
            EngineLoad runs(db, QStringLiteral("考勤表计入日期"), QStringLiteral("考勤表编号 详细ID 成员ID 员工编号 岗位编号 起始日期 终止日期").split(u' '));
            for (const SqlRow& r : counted)
                runs.text(r.text(u"考勤表编号")).integer(r.integer(u"详细ID")).integer(r.integer(u"成员ID")).text(r.text(u"员工编号"))
                    .text(r.text(u"岗位编号")).text(LoadDate(r.date(u"起始日期"))).text(LoadDate(r.date(u"终止日期"))).endRow();
            runs.finish();
        }
        EngineLoad days(db, QStringLiteral("基准工作时间表"), QStringLiteral("ID 工号 日期 上班时间 下班时间 班组编号 班次代号 休假 审批").split(u' '));
        for (const SqlRow& r : marked)
            days.integer(r.integer(u"ID")).text(r.text(u"工号")).text(r.text(u"日期")).text(r.text(u"上班时间")).text(r.text(u"下班时间"))
                .text(r.text(u"班组编号")).text(r.text(u"班次代号")).integer(r.integer(u"休假")).integer(1).endRow();
        days.finish();
        tr.commit();
    }
    return clock.seconds();
}

void BM_SheetSubmission(benchmark::State& state)
{
    auto db = OpenBenchDatabase();
    GenerateCompany(*db, CompanyShape{kStaff, 50, 3, 1});
    std::vector<Holder> holders;
    for (const SqlRow& r : db->rows(QStringLiteral("SELECT h.员工代号, h.岗位代号, p.职能部门代号 FROM 岗位员工new h "
                                                   "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 ORDER BY h.员工代号")))
        holders.push_back({r.text(u"员工代号"), r.text(u"岗位代号"), r.text(u"职能部门代号")});
    const auto [unitA, unitB] = fill(*db, holders);
    // The moved employee's new post: a vacant one of his department.
    const Holder moved = holders.back();
    db->exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号) VALUES ('MOVE1', 1, '调入岗', ?)"), {moved.dept});
    db->exec(QStringLiteral("ANALYZE"));
    UseSuperUserLogin();
    const ClerkUser clerk{holders.front().dept, {}, SuperUserStaffNo(), true, QStringLiteral("基准")};
    const QDate today(2024, 6, 3);
    AttendanceSheet sheet = BuildMonthSheet(*db, unitA, 2024, 5, false);
    SaveNewAttendanceSheet(*db, sheet, clerk, today);
    (void)unitB;

    for (auto _ : state) {
        // The move, on a connection of its own, started during the submission.
        std::atomic<bool> started{false};
        double moveWait = -1;
        QString moveFault;
        // SQLite lets one writer in at a time: no move there.
        const bool moves = db->keyLocksApart();
        std::thread mover([&] {
            if (!moves)
                return;
            while (!started.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(int(kMoveDelay * 1000)));
            try {
                auto other = Database::open(db->settings());
                PostingOrder order;
                order.staffNo = moved.staffNo;
                order.formPost = moved.post;
                order.newPost = QStringLiteral("MOVE1");
                order.date = QDate(2024, 7, 15);
                QElapsedTimer m;
                m.start();
                TransferPost(*other, order, TransferKind::Main, Stamp{SuperUserStaffNo(), QDateTime(today, QTime(9, 0))}, true);
                moveWait = seconds(m);
            } catch (const AppError& e) {
                moveFault = e.message();
            }
        });
        QElapsedTimer t;
        qint64 before = db->statementCount();
        qint64 trips = db->roundTripCount();
        t.start();
        started = true;
        SubmitAttendanceSheet(*db, sheet.sheetId, clerk, QDateTime(today, QTime(9, 0)));
        const double submit = seconds(t);
        const qint64 submitStatements = db->statementCount() - before;
        const qint64 submitTrips = db->roundTripCount() - trips;
        mover.join();
        if (!moveFault.isEmpty()) {
            state.SkipWithError(moveFault.toStdString().c_str());
            return;
        }

        const qint64 step = db->scalar(QStringLiteral("SELECT ID FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"),
                                       {sheet.sheetNumber}).toLongLong();
        SheetStepDecision d;
        d.sheetId = sheet.sheetId;
        d.stepRowId = step;
        d.deptCode = holders.front().dept;
        d.postCode = holders.front().post;
        d.approverName = QStringLiteral("审批者");
        d.on = today;
        d.agreed = true;
        before = db->statementCount();
        trips = db->roundTripCount();
        t.restart();
        const SheetDecisionOutcome outcome = DecideAttendanceSheetStep(*db, d);
        const double agree = seconds(t);
        const qint64 agreeStatements = db->statementCount() - before;
        const qint64 agreeTrips = db->roundTripCount() - trips;

        state.PauseTiming();
        const std::vector<SqlRow> counted = db->rows(QStringLiteral("SELECT * FROM 考勤表计入日期 WHERE 考勤表编号 = ?"), {sheet.sheetNumber});
        const std::vector<SqlRow> marked = db->rows(QStringLiteral("SELECT * FROM 员工工作时间表 WHERE 审批 = 1"));
        const double load = engineLoad(*db, counted, marked);
        state.counters["lines"] = double(sheet.lines.size());
        state.counters["counted_runs"] = double(counted.size());
        state.counters["marked_days"] = double(marked.size());
        state.counters["approved"] = outcome == SheetDecisionOutcome::Approved ? 1 : 0;
        state.counters["submit_s"] = submit;
        state.counters["agree_s"] = agree;
        state.counters["load_s"] = load;
        state.counters["x_load"] = submit / load;
        state.counters["x_agree"] = agree / load;
        state.counters["submit_statements"] = double(submitStatements);
        state.counters["submit_round_trips"] = double(submitTrips);
        state.counters["submit_projected_s"] = submit + kRoundTripSeconds * double(submitTrips);
        state.counters["agree_statements"] = double(agreeStatements);
        state.counters["agree_round_trips"] = double(agreeTrips);
        state.counters["move_delay_s"] = kMoveDelay;
        state.counters["move_wait_s"] = moveWait;
        // Whether the move began before the submission ended, so that it could have waited on it.
        state.counters["move_during_submission"] = moves && submit > kMoveDelay ? 1 : 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SheetSubmission)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
