// The monthly sheet of a group of 2,000 employees (May 2024): schedules of day, night and rest days, every
// tenth member on fixed day-shift hours, every twentieth counted in hours, weekends as holidays, and one
// settled result per scheduled day with one or two items. Counters: x_select = building the sheet / bare
// SELECTs of the rows it reads (members, schedule, settled items), target within 3x on both engines;
// x_insert = saving the new sheet / a prepared INSERT of the same lines and item rows, reported beside it.
// Measured on a loaded 8-core machine (two runs each): SQLite create 0.24-0.28 s / selects 0.19-0.20 s,
// x_select 1.2-1.5, save 0.17 s, x_insert 0.8; PostgreSQL create 0.35-0.60 s / selects 0.18-0.26 s, x_select
// 2.0-2.3, save 2.1-2.3 s, x_insert 1.2-1.3. The schedule is read once for the figures and the day records;
// a group's day items are read through its memberships in one statement rather than by lists of numbers.
#include "company_generator.h"

#include "attendance/AttendanceSheets.h"
#include "platform/Database.h"
#include "shell/CurrentUser.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kStaff = 2000;
const QDate kFirst(2024, 5, 1);
const QDate kLast(2024, 5, 31);

double seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

qint64 fill(Database& db)
{
    Transaction t(db);
    const qint64 unitId = db.insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 开始日期, "
                                                   "考勤截止日期) VALUES ('B1', '基准组', 'D', '部门', ?, 0)"),
                                    {QDate(2020, 1, 1)}, QStringLiteral("考勤ID"));
    db.exec(QStringLiteral("INSERT INTO 常日班上下班时间设置 (上班时间, 下班时间) VALUES ('08:30:00', '17:30:00')"));
    for (int c = 0; c < 3; ++c)
        db.exec(QStringLiteral("INSERT INTO 考勤类别 (考勤类别编号, 类别, 扣减, 调休单) VALUES (?, ?, ?, 0)"),
                {QStringLiteral("C%1").arg(c), QStringLiteral("类别%1").arg(c), c < 2 ? 1 : 0});
    const char* units[] = {"小时", "分钟", "半天", "天数", "次数"};
    for (int i = 0; i < 10; ++i)
        db.exec(QStringLiteral("INSERT INTO 考勤项目 (考勤项目编号, 考勤项目, 考勤方式, 考勤类别) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("I%1").arg(i), QStringLiteral("项目%1").arg(i), QString::fromUtf8(units[i % 5]),
                 QStringLiteral("C%1").arg(i % 3)});
    for (QDate d = kFirst; d <= kLast; d = d.addDays(1))
        if (d.dayOfWeek() >= 6)
            db.exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202405, ?, '双休日')"), {d.day()});
    db.exec(QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (202405, 1, '国定假日')"));

    std::vector<std::pair<QString, std::pair<QString, QString>>> holders;  // staff number, (post, department)
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT h.员工代号, h.岗位代号, p.职能部门代号 FROM 岗位员工new h "
                                                  "JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 ORDER BY h.员工代号")))
        holders.push_back({r.text(u"员工代号"), {r.text(u"岗位代号"), r.text(u"职能部门代号")}});
    SqlStatement member(db, QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期, 常日班, "
                                           "综合工时, 工时标准) VALUES (?, ?, ?, ?, '主要岗位', ?, ?, ?, 176)"));
    SqlStatement day(db, QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假) VALUES (?, ?, ?, ?, ?)"));
    SqlStatement result(db, QStringLiteral("INSERT INTO 考勤机数据匹配信息 (工号, 考勤日期, 考勤情况, 已处理) VALUES (?, ?, 0, 1) RETURNING ID"));
    SqlStatement item(db, QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量) VALUES (?, ?, ?)"));
    for (size_t e = 0; e < holders.size(); ++e) {
        const QString& no = holders[e].first;
        member.exec({unitId, holders[e].second.second, holders[e].second.first, no, QDate(2020, 1, 1), e % 10 == 0 ? 1 : 0,
                     e % 20 == 5 ? 1 : 0});
        for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
            const int kind = (static_cast<int>(e) + d.day()) % 7;
            const QString ymd = d.toString(QStringLiteral("yyyyMMdd"));
            if (kind >= 5) {
                day.exec({no, ymd, QVariant(), QVariant(), 1});
                continue;
            }
            if (kind == 4)
                day.exec({no, ymd, ymd + QStringLiteral(" 20:00"), d.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 08:00"), 0});
            else
                day.exec({no, ymd, ymd + QStringLiteral(" 08:00"), ymd + QStringLiteral(" 17:00"), 0});
            const qint64 id = result.rows({no, d}).front().integer(u"ID");
            item.exec({id, (static_cast<int>(e) + d.day()) % 3 == 0 ? QStringLiteral("I%1").arg(d.day() % 10) : QStringLiteral("00"), 1});
            if (kind == 4)
                item.exec({id, QStringLiteral("YB"), 1});
        }
    }
    t.commit();
    return unitId;
}

void BM_AttendanceSheet(benchmark::State& state)
{
    auto db = OpenBenchDatabase();
    for (const char* table : {"考勤记录", "考勤表详细", "考勤表", "考勤机数据匹配信息详细", "考勤机数据匹配信息", "员工工作时间表", "员工考勤部门设置",
                              "考勤部门设置", "考勤项目", "考勤类别", "年度假期设置", "常日班上下班时间设置"})
        db->exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
    GenerateCompany(*db, CompanyShape{kStaff, 50, 3, 1});
    const qint64 unitId = fill(*db);
    db->exec(QStringLiteral("ANALYZE"));
    UseSuperUserLogin();

    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        AttendanceSheet s = BuildMonthSheet(*db, unitId, 2024, 5, ShiftTolerances{0, 0, 1, 0, 0}, false);
        const double create = seconds(t);

        state.PauseTiming();
        qint64 rows = 0;
        t.restart();
        db->forEach(QStringLiteral("SELECT m.ID, m.部门编号, m.岗位编号, m.员工编号, m.岗位情况, m.设置日期, m.终止日期, m.常日班, m.综合工时, "
                                   "m.工时标准 FROM 员工考勤部门设置 m WHERE m.考勤ID = ?"),
                    {unitId}, [&](const SqlRow&) { ++rows; });
        db->forEach(QStringLiteral("SELECT 工号, 日期, 上班时间, 下班时间 FROM 员工工作时间表 WHERE 休假 = 0 AND 日期 >= ? AND 日期 <= ?"),
                    {QStringLiteral("20240501"), QStringLiteral("20240531")}, [&](const SqlRow&) { ++rows; });
        db->forEach(QStringLiteral("SELECT m.工号, m.考勤日期, d.考勤项目代号, d.数量 FROM 考勤机数据匹配信息详细 d "
                                   "JOIN 考勤机数据匹配信息 m ON m.ID = d.匹配ID WHERE m.考勤日期 >= ? AND m.考勤日期 <= ?"),
                    {db->bindable(kFirst), db->bindable(kLast)}, [&](const SqlRow&) { ++rows; });
        const double select = seconds(t);

        t.restart();
        SaveNewAttendanceSheet(*db, s, QStringLiteral("D"), QStringLiteral("基准"));
        const double save = seconds(t);
        const int items = static_cast<int>(s.items.size());
        db->exec(QStringLiteral("DELETE FROM 考勤记录"));
        db->exec(QStringLiteral("DELETE FROM 考勤表详细"));
        db->exec(QStringLiteral("DELETE FROM 考勤表"));

        t.restart();
        {
            Transaction tr(*db);
            SqlStatement line(*db, QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 出勤天数, 常日班, "
                                                  "工作日天数, 实际出勤小时, 夜班天数, 按工时, 有排班) "
                                                  "VALUES ('00000001', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING 详细ID"));
            SqlStatement record(*db, QStringLiteral("INSERT INTO 考勤记录 (详细ID, 考勤项目编号, 考勤项目, 数量) VALUES (?, ?, ?, ?)"));
            for (const SheetLine& l : s.lines) {
                const qint64 id = line.rows({l.staffNo, l.deptCode, l.postCode, l.attendance(), 0, l.standardColumn(),
                                             l.lineBaseHours, l.nightColumn(), 0, 1})
                                      .front()
                                      .integer(u"详细ID");
                for (const SheetItem& i : s.items)
                    record.exec({id, i.code, i.name, 0.0});
            }
            tr.commit();
        }
        const double insert = seconds(t);
        db->exec(QStringLiteral("DELETE FROM 考勤记录"));
        db->exec(QStringLiteral("DELETE FROM 考勤表详细"));

        state.counters["lines"] = static_cast<double>(s.lines.size());
        state.counters["item_rows"] = static_cast<double>(s.lines.size()) * items;
        state.counters["rows_read"] = static_cast<double>(rows);
        state.counters["create_s"] = create;
        state.counters["select_s"] = select;
        state.counters["save_s"] = save;
        state.counters["insert_s"] = insert;
        state.counters["x_select"] = create / select;
        state.counters["x_insert"] = save / insert;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AttendanceSheet)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
