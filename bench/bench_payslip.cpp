// A month's payslip of 20,000 employees x 60 items ($HR_BENCH_PAYSLIP_STAFF employees when set): built
// (parameters, approved attendance, roster lines and items, kept corrections, formulas), taxed and saved as
// the payslip screen does it (新建工资单, 计算所得税, 保存工资单: the whole sheet held), beside the
// engine's fastest load of the same lines and item rows in the same run (COPY through libpq on PostgreSQL,
// as psql's \copy; a prepared insert through the SQLite C API on SQLite, as the sqlite3 shell's .import).
// x_load = build_and_save_s / load (target: within 2x on both engines). "statements" are those of the build
// and save; projected_s adds 0.5 ms per round trip to the server ("round_trips"), as a round trip on an
// office network costs (load_projected_s the same for the load). peak_mb is the process's peak through the
// build and save, counted from just before them (target: under 300 MB at 50,000 staff); base_mb what the
// process held then (the generated company's own memory is not the build's). Then the screen's steps on the
// stored payslip, which hold the sheet shown: opening it (sheet_mb: what the process holds more with it,
// the period's parameters and attendance in it; open_peak_mb), its rebuild ("重新获取数据", the sheet
// shown as stored let go while the new one is built; rebuild_build_peak_mb, rebuilt_rss_mb what is held
// after it), the rebuild's save and an in-place save of every amount (rebuild_save_peak_mb,
// inplace_peak_mb), each step's peak counted from its start; rebuild_peak_mb the highest of them.
// The figures below down to "the build and save alone" were of a build that saved a batch of lines at a
// time, which no screen runs (the batch build was removed for that); before it, and now again, the whole
// sheet is built, taxed, then saved. 50,000
// staff (3 million item rows), the shared machine at load 11-17, before and after side by side: SQLite peak
// 452 MB in three runs -> 289 MB in two (from a base of 110 MB, the connection's 64 MB page cache in it),
// build and save 38.9-39.7 s -> 31.3-40.2 s, x_load 1.40-1.72 -> 1.22-1.56; PostgreSQL peak 494 MB -> 257-258
// MB (base 32 MB), build and save 50.2-56.2 s -> 55.8-57.6 s, x_load 1.92-2.04 -> 2.03-2.39 (the COPY load
// varying from 23.4 to 28.3 s; each batch past the first is one more read of items by a range of 对应ID).
// Statements 28 (SQLite) and 26 (PostgreSQL) up to 20,000 lines, one read and one COPY more for each
// further batch (32 and 30 at 50,000). The rebuild and in-place save that follow held the shown sheet twice:
// 594-675 MB. With the stored sheet let go during the rebuild, SQLite's scratch rows and statement journals
// of the in-place save in files, and the reads' per-item lists in blocks rather than beside every line's
// items, 50,000 staff, one run before and three after (SQLite; two PostgreSQL) on the same busy machine:
// SQLite rebuild peak 568 -> 440-441 MB, held after the rebuild and through both saves 536-626 -> 361-365 MB
// (base 110 MB, the held sheet 172-173 MB); PostgreSQL rebuild 598 -> 490 MB, held and saves 560 -> 289-291
// MB (base 31-32 MB, sheet 165-169 MB). The build and save alone stays 286-288 MB (SQLite), 259-265 MB (PG).
// An item 40 -> 24 bytes (its texts a number into the process's texts, its flags bits, the stored amount in
// whole fen), the roster read's places in one word and its items staged and put on their rows once each
// row's count is known (on PostgreSQL the items come apart from their rows and each row's list grew a little
// at a time), the last period's reads let go before the next are read;
// 50,000 staff, three runs before and two after on the shared machine (load 5-24, before and after side by
// side): SQLite sheet 172-173 -> 112 MB, open 362-363 -> 301 MB, rebuild build step 441 -> 328-336 MB,
// saves 361-365 -> 293-298 MB, build and save 286 -> 262-264 MB (base 109-110 MB; x_load 1.05 -> 1.66,
// x_rebuild 1.87 -> 2.00, x_rebuild_save 1.55 -> 1.56, x_inplace 0.52 -> 0.61 in the pair run at once at
// load 5-10); PostgreSQL sheet 167 -> 117 MB, open 296 -> 239-240 MB, rebuild build step 486-492 -> 323 MB,
// saves 285-291 -> 220 MB, build and save 264-265 -> 215 MB (base 31 MB; x_load 1.99 -> 2.28, x_rebuild 1.95
// -> 1.78, x_rebuild_save 1.08 -> 1.10, x_inplace 0.99 -> 1.14 in the pair run at once at load 20-24).
// Measured on a shared machine (load average near 10), 20,000 staff, one run each: SQLite build 7.2 s,
// save 7.6 s, load 7.2 s, x_load 2.04; PostgreSQL build 6.4 s, save 5.9 s (44.6 s and 44,006 statements
// when each line was an insert and each 50 item rows another), COPY load 7.3 s, x_load 1.70, 25 statements
// (projected 12.4 s). 5,000 staff: x_load 1.60 SQLite, 1.95 PostgreSQL.
// The in-place save with every amount changed counts alone against the load (x_inplace; target within 2x).
// The rebuild's save now writes the lines of unchanged employee and structure over the stored ones (their
// changed amounts only, after one read of the stored item rows) and deletes and inserts the rest; its
// figures below were of the save that deleted every line and loaded the rows again. Here every line is
// kept: rebuild_save_s with the stored amounts unchanged, rebuild_changed_save_s (x_rebuild_changed_save
// against the reload, x_rebuild_changed_save_vs_load against the load) a rebuild over the in-place save's
// amounts, every amount written again; at 20,000 staff, two runs each (load average 8.9-15.9): SQLite
// x_rebuild_save 0.18 and 0.17 (4.9 and 3.7 s), x_rebuild_changed_save 0.59 and 0.48, PostgreSQL 0.28 and
// 0.25 (8.3 and 7.9 s), 0.67 and 0.50. The rebuild deleting every line and loading them again: its baseline (reload_s) is the engine's own way of doing that, on the table as the rebuild
// found it (one payslip just written) and in one transaction: the same two DELETE statements (through
// libpq; the SQLite C API), then the load above of the lines and items under new IDs. x_rebuild_save = the
// rebuild's save / reload, x_rebuild the same with its build (targets within 2x); x_rebuild_save_vs_load
// and x_rebuild_vs_load keep the figures against the load into emptied tables that were reported before.
// The rebuild's statements (26 on SQLite, 24 on PostgreSQL), timed one by one on SQLite at 20,000 staff:
// its build reads the period's parameters, attendance, roster lines and items and the month's taxed sums
// (2.0-2.2 s, no read of the stored payslip); its save deletes the 1.2 million item rows by the payslip's
// index in stored order (3.4-4.3 s, the same statement as the baseline's, most of it the four indexes'
// entries and the rollback journal's copy of every page), the lines (0.04 s), then writes lines and items
// (5.5-9.7 s) and commits (0.5 s): nothing beyond the engine's delete and load. (Deleting with SQLite's
// secure delete FAST rather than the library's default ON, in the sqlite3 shell with the program's page
// cache, three runs each: 4.1-5.5 s against 4.4-6.4 s, within the noise.) 20,000 staff, the shared machine
// at load 7-10, two runs each:
// SQLite x_rebuild 1.28, 1.29, x_rebuild_save 1.04, 1.08 (reload 14.8 s, 10.3 s; the old counters
// x_rebuild_vs_load 2.64, 2.02, x_rebuild_save_vs_load 2.12, 1.70; a run of the binary before between them:
// x_rebuild 2.25, x_rebuild_save 1.81 against the load); PostgreSQL (scripts/bench-pg.sh) x_rebuild 1.13,
// 0.75, x_rebuild_save 0.85, 0.52 (reload 13.4 s, 16.7 s; x_rebuild_vs_load 1.59, 0.94,
// x_rebuild_save_vs_load 1.20, 0.65). The baseline checked once against the engines' own tools on the same
// rows: the sqlite3 shell's DELETE and .import of CSV files in one transaction 12.2-14.5 s in three runs
// (DELETE 3.8-4.7 s), the bench's reload 10.3-14.8 s; psql's DELETE and \copy 22.8 s and 23.2 s (DELETE
// 8.5-8.6 s just after a CHECKPOINT, every page's first change a full-page image), the bench's 13.4-19.7 s.
// 50,000 staff on SQLite, memory as before: peak_mb 262 MB, rebuild_peak_mb 318 MB (base 110 MB).
// With a sheet or period let go handing its pages back before the next is read, the parameters converted as
// read, the lines' room taken once, each run of items put on its line as it ends, lines that come apart
// sorted from their own runs and item lists in blocks of their own: 50,000 staff, one run each (load 3-6),
// before -> after: SQLite peak_mb 305 -> 291 MB, rebuild_build_peak_mb 365 -> 299.6 MB, open_peak_mb 409 ->
// 274 MB; PostgreSQL 315 -> 242, 340 -> 255, 344 -> 216 MB.
// The in-place save updates all 1.2 million item rows through one joined UPDATE; on PostgreSQL each was a
// new row version in four indexes (24-38 s). The item pages now keep room (fillfactor 45) for a new version
// beside the old, written in no index, and the join's hash table is held in memory in one piece so that
// the rows come in stored order (in 16 pieces each page was fetched again: 16 s against 7 s alone in psql).
// 20,000 staff, server with real settings (scripts/bench-pg.sh), two runs side by side on one server, with
// the room and without: in place 14.5 s (x_inplace 1.10) against 35.2 s (2.86); the room costs the first
// save 22.0 s against 18.5 s and the load 13.2 s against 12.3 s; rebuild save 20.2 s (x_rebuild_save 1.53,
// x_rebuild 1.96) against 18.7 s. Another run beside a SQLite one: in place 11.8 s (0.84), rebuild save
// 23.0 s (1.65). SQLite, 20,000 staff, two runs: in place 5.0 s and 16.6 s (x_inplace 0.49, 0.65), rebuild
// save 16.5 s and 53.5 s (x_rebuild_save 1.61, 2.10) against a first save of 15.5 s and 37.7 s and a load
// of 10.2 s and 25.5 s, the second run beside a full build: the rebuild deletes and writes every page
// again, each first copied to the rollback journal. (The rebuild figure reported before held its build.)
// Since the roster items are read by position and each line's items ordered in the program rather than by
// the server (the sort of 1.2 million wide rows was over a second of SQLite's time), 20,000 staff, before
// and after in the same conditions: SQLite build 5.5-7.1 s -> 2.7-3.1 s, x_load 2.05-2.59 -> 1.43-1.50;
// PostgreSQL build 6.1-6.5 s -> 4.9-5.2 s, x_load 1.78-2.13 -> 1.80-2.42, where the save on the shared
// server varied from 6.2 s to 9.7 s from one run to the next.
// A membership's parameters held as 13 numbers and the 6 texts rather than a number, a text and a flag for
// each (560 bytes a set, 28 MB at 50,000): 50,000 staff, one run each, load average 1-2, before -> after:
// SQLite rebuild_build_peak_mb 299.5 -> 286.2, peak_mb 291.4 -> 278.7, open_peak_mb 273.9 -> 260.9;
// PostgreSQL 255 -> 242, 242 -> 229, 216 -> 209 MB.
#include "company_generator.h"
#include "engine_load.h"
#include "payroll_generator.h"

#include "payslips/PayslipComputation.h"
#include "payslips/PayslipSave.h"
#include "payroll/TaxSettings.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 60;

int Staff()
{
    return BenchStaff("HR_BENCH_PAYSLIP_STAFF", 20000);
}

struct PayslipWorld {
    PayrollStats stats;
    ClerkUser clerk;
};

QString Code(int i)
{
    return QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

const PayslipWorld& world()
{
    static const PayslipWorld w = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats company = GenerateCompany(*db, CompanyShape{Staff(), std::max(1, Staff() / 20), 6, 1});
        PayrollShape shape;
        shape.structures = 3;
        shape.itemsPerStructure = kItems;
        shape.storedPayslip = false;
        PayslipWorld out{GeneratePayroll(*db, company, shape), {}};
        Transaction t(*db);
        for (const char* table : {"所得税设置", "工资项目对应考勤项目", "考勤表", "考勤表详细", "考勤记录", "奖金单详细", "工资修改值",
                                  "工资入卡划账信息修改"})
            db->exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
        // Formulas: five arithmetic over items, five IF over parameters and 月份; 0060 the tax item, 0059 and
        // 0058 deductions, 0050-0057 fed by attendance.
        const char* const formulas[] = {
            "[0001]*0.1", "[0002]+[0003]", "([0004]-[0005])/2", "[0011]*1.5", "[0001]+[0012]",
            "if {工龄} >= 10 then\r\n[0001]*0.05\r\nelse\r\n[0001]*0.02\r\nend",
            "if {月份} = 5 then\r\n300\r\nelse\r\n0\r\nend",
            "if {司龄} > 24 and {年龄} < 60 then\r\n[0002]*0.1\r\nelseif {日工资} > 0 then\r\n50\r\nelse\r\n10\r\nend",
            "if {年龄} >= 0 then\r\n[0016]+1\r\nend",
            "if [0001] > 1000 then\r\n[0001]*0.01\r\nelse\r\n0\r\nend",
        };
        for (int f = 0; f < 10; ++f)
            db->exec(QStringLiteral("UPDATE 工资福利待遇 SET 公式 = ? WHERE 项目编号 = ?"), {QString::fromUtf8(formulas[f]), Code(20 + f)});
        db->exec(QStringLiteral("UPDATE 工资福利待遇 SET 扣项 = 1, 应发项 = 0, 计税项 = 0, 金额 = 0 WHERE 项目编号 = ?"), {Code(59)});
        db->exec(QStringLiteral("UPDATE 工资福利待遇 SET 扣项 = 1, 应发项 = 0 WHERE 项目编号 IN (?, ?)"), {Code(57), Code(58)});
        db->exec(QStringLiteral("UPDATE 工资单类型对应员工 SET 日工资 = 150"));
        WriteSystemSetting(*db, kTaxItemSetting, Code(59));
        WriteSystemSetting(*db, kTaxThresholdSetting, QStringLiteral("5000"));
        const double brackets[][4] = {{0, 3000, 3, 0}, {3000, 12000, 10, 210}, {12000, 25000, 20, 1410}, {25000, 1e9, 25, 2660}};
        for (const auto& b : brackets)
            db->exec(QStringLiteral("INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (?, ?, ?, ?)"),
                     {b[0], b[1], b[2], b[3]});
        // Four attendance mappings per structure.
        for (int s = 1; s <= 3; ++s)
            for (int m = 0; m < 4; ++m)
                db->exec(QStringLiteral("INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 设定公式, 精度) VALUES (?, ?, ?, ?, '分')"),
                         {QStringLiteral("JG%1").arg(s, 2, 10, QLatin1Char('0')), Code(49 + m), QStringLiteral("Q%1").arg(m),
                          m == 3 ? QStringLiteral("if [0000] > 20 then\r\n{日工资}*0.2\r\nelse\r\n{日工资}*0.1\r\nend")
                                 : QStringLiteral("{日工资}*0.5")});
        // One approved sheet, five quantities per employee.
        db->exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 审批日期, 审批通过, 流水号, 按小时) VALUES ('K0000001', 1, '202405', ?, 1, 1, 0)"),
                 {QDateTime(QDate(2024, 5, 31), QTime(9, 0))});
        // Its lines, quantities and bonus lines by the engine's own load, the lines' ids given.
        struct Holder {
            QString staffNo, dept, post;
        };
        std::vector<Holder> roster;
        for (const SqlRow& r : db->rows(QStringLiteral("SELECT 员工编号, 部门编号, 岗位编号 FROM 工资单类型对应员工 WHERE 工资单类型编号 = ?"),
                                        {out.stats.typeCode}))
            roster.push_back({r.text(u"员工编号"), r.text(u"部门编号"), r.text(u"岗位编号")});
        const std::vector<qint64> lineIds = db->newIds(QStringLiteral("考勤表详细"), QStringLiteral("详细ID"), qsizetype(roster.size()));
        {
            EngineLoad line(*db, QStringLiteral("考勤表详细"),
                            QStringLiteral("详细ID 考勤表编号 员工编号 部门编号 岗位编号 出勤天数 实际出勤小时").split(u' '));
            for (size_t n = 0; n < roster.size(); ++n)
                line.integer(lineIds[n]).text(QStringLiteral("K0000001")).text(roster[n].staffNo).text(roster[n].dept)
                    .text(roster[n].post).integer(21).integer(168).endRow();
            line.finish();
        }
        {
            EngineLoad qty(*db, QStringLiteral("考勤记录"), QStringLiteral("详细ID 考勤项目编号 数量").split(u' '));
            for (size_t n = 0; n < roster.size(); ++n)
                for (int q = 0; q < 5; ++q)
                    qty.integer(lineIds[n]).text(QStringLiteral("Q%1").arg(q)).integer((int(n) + q) % 4).endRow();
            qty.finish();
        }
        {
            EngineLoad bonus(*db, QStringLiteral("奖金单详细"), QStringLiteral("奖金单编号 员工编号 日期 金额 计算所得税 全年分摊").split(u' '));
            for (size_t n = 0; n < roster.size(); n += 5)
                bonus.text(QStringLiteral("B1")).text(roster[n].staffNo).text(LoadDate(QDate(2024, 5, 3))).integer(500).integer(1).integer(0).endRow();
            bonus.finish();
        }
        const auto clerk = db->row(QStringLiteral("SELECT 部门编号, 岗位编号, 员工编号 FROM 工资事务处理人设置 WHERE 工资单类型编号 = ?"),
                                   {out.stats.typeCode});
        out.clerk = {clerk->text(u"部门编号"), clerk->text(u"岗位编号"), clerk->text(u"员工编号")};
        t.commit();
        db->exec(QStringLiteral("ANALYZE"));
        SetMainConnection(std::move(db));
        SetClockForTests(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        return out;
    }();
    return w;
}

// A figure of /proc/self/status in MB: "VmHWM:" the peak, "VmRSS:" now.
double StatusMb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// The process's resident memory, read every millisecond by a thread of its own: the highest since the
// watch was last restarted. The kernel's own high-water mark (VmHWM) is left alone, so that an outside
// /usr/bin/time -v still reads the whole run's peak.
class PeakWatch {
public:
    static PeakWatch& instance()
    {
        static PeakWatch watch;
        return watch;
    }
    ~PeakWatch()
    {
        stop_ = true;
        thread_.join();
    }
    void restart() { peak_ = rssPages(); }
    double peakMb() const { return std::max(peak_.load(), rssPages()) * pageMb_; }

private:
    PeakWatch() : thread_([this] {
        while (!stop_) {
            const long now = rssPages();
            long seen = peak_.load();
            while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    })
    {
    }
    static long rssPages()
    {
        long size = 0, resident = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &size, &resident) != 2)
                resident = 0;
            std::fclose(f);
        }
        return resident;
    }
    const double pageMb_ = double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    std::atomic<long> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// From here on the peak counts anew, freed heap handed back first.
void ResetPeakMemory()
{
    malloc_trim(0);
    PeakWatch::instance().restart();
}

double PeakMemoryMb()
{
    return PeakWatch::instance().peakMb();
}

void ClearPayslips(Database& db)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM 工资单项目明细"));
    db.exec(QStringLiteral("DELETE FROM 工资单明细"));
    db.exec(QStringLiteral("DELETE FROM 工资单"));
    t.commit();
    // The dead rows gone, so each write that follows starts from the same tables as the first. On SQLite
    // the freed pages go too: the build and save writes into a file that must grow, and a load into
    // pages left free by the save before it was 25-40% faster than the same load growing the file.
    if (db.engine() == SqlEngine::PostgreSQL)
        db.exec(QStringLiteral("VACUUM 工资单项目明细, 工资单明细, 工资单"));
    else if (IntegerOf(db.scalar(QStringLiteral("PRAGMA freelist_count"))) > 0)
        db.exec(QStringLiteral("VACUUM"));
}

// One statement with one text value run through the engine's own interface (libpq; the SQLite C API), as
// its shell runs it; the rows it changed.
std::int64_t EngineExec(Database& db, const QString& sql, const QString& value)
{
    const QVariant h = db.handle().driver()->handle();
    const QByteArray text = sql.toUtf8();
    const QByteArray bound = value.toUtf8();
    if (db.engine() == SqlEngine::PostgreSQL) {
        pg_conn* pg = *static_cast<pg_conn* const*>(h.constData());
        qsizetype markers = 0;
        const QByteArray numbered = Numbered(sql, markers);
        const char* values[] = {bound.constData()};
        PGresult* r = PQexecParams(pg, numbered.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::int64_t rows = ok ? std::atoll(PQcmdTuples(r)) : 0;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(pg));
        return rows;
    }
    sqlite3* lite = *static_cast<sqlite3* const*>(h.constData());
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(lite, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(lite));
    sqlite3_bind_text(stmt, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(lite));
    return sqlite3_changes64(lite);
}

// The sheet's lines and item rows written as the save writes them, by the engine's own fastest load, the
// lines numbered from firstId on; the number of item rows. With replace, the stored payslip of the same
// number goes first, by the statements the engine needs for it (its item rows, then its lines), in the
// same transaction: the engine's own rebuild.
std::int64_t LoadRaw(Database& db, const PayslipSheet& sheet, const QString& slipNo, qint64 firstId, bool replace)
{
    const auto OrNull = [](const QString& s) { return s.isEmpty() ? QString() : s; };
    std::int64_t itemRows = 0;
    Transaction tx(db);
    if (replace) {
        EngineExec(db, QStringLiteral("DELETE FROM 工资单项目明细 WHERE 工资单编号 = ?"), slipNo);
        EngineExec(db, QStringLiteral("DELETE FROM 工资单明细 WHERE 工资单编号 = ?"), slipNo);
    }
    {
        EngineLoad line(db, QStringLiteral("工资单明细"),
                        QStringLiteral("明细ID 工资单编号 工资结构 对应ID 部门编号 岗位编号 员工编号 姓名 应发金额 实发金额 入卡金额 实际入卡金额 "
                                       "卡号 全部入卡 单位名称 对方账号 划账金额")
                            .split(u' '));
        qint64 id = firstId;
        for (const PayslipRow& r : sheet.rows) {
            line.integer(id++).text(slipNo).text(r.工资结构).integer(r.对应ID).text(r.部门编号).text(r.岗位编号).text(r.员工编号).text(r.姓名);
            line.number(r.应发金额).number(r.实发金额).number(r.入卡金额).number(r.实际入卡金额).text(OrNull(r.卡号)).integer(r.全部入卡 ? 1 : 0);
            line.text(OrNull(r.单位名称)).text(OrNull(r.对方账号)).number(r.划账金额).endRow();
        }
        line.finish();
    }
    EngineLoad item(db, QStringLiteral("工资单项目明细"),
                    QStringLiteral("明细ID 工资单编号 部门编号 岗位编号 员工编号 工资项目编号 工资项目名称 基础金额 金额 计税项 扣项 显示项 "
                                   "应发项 参数项 公式 精度 序")
                        .split(u' '));
    qint64 id = firstId;
    for (const PayslipRow& r : sheet.rows) {
        int j = 0;
        for (const PayslipItem& it : r.items) {
            item.integer(id).text(slipNo).text(r.部门编号).text(r.岗位编号).text(r.员工编号).text(it.项目编号()).text(it.项目名称());
            item.number(it.基础金额).number(it.金额).integer(it.计税项).integer(it.扣项).integer(it.显示项).integer(it.应发项);
            item.integer(it.参数项).text(OrNull(it.公式())).text(it.精度()).integer(j++).endRow();
            ++itemRows;
        }
        ++id;
    }
    item.finish();
    tx.commit();
    return itemRows;
}

void BM_PayslipBuildTaxSave(benchmark::State& state)
{
    const PayslipWorld& w = world();
    Database& db = MainConnection();
    const PayslipPeriod period = *PayslipPeriod::Of(w.stats.typeCode, 2024, 5, 10);
    for (auto _ : state) {
        ClearPayslips(db);
        // Read once, as the screen reads it per action, before what is measured.
        const QDate today = GetServerDate(db).date();
        // The peak counts from here: the generated company's own memory is not the build's.
        ResetPeakMemory();
        const double baseMb = PeakMemoryMb();
        QElapsedTimer t;
        t.start();
        PayslipCalculator calc(db);
        PayslipBuildRequest request;
        request.period = period;
        request.today = today;
        request.keepCorrections = [] { return true; };
        std::int64_t statements = db.statementCount();
        const std::int64_t tripsBefore = db.roundTripCount();
        // The screen's three steps on a new sheet.
        const PayslipBuildResult built = calc.Build(request);
        const PayslipTaxResult taxed = calc.ApplyTax();
        const bool saved = taxed.problems.empty() && SavePayslip(db, calc.sheet(), w.clerk, today);
        const double buildAndSave = t.nsecsElapsed() / 1e9;
        const std::int64_t buildAndSaveStatements = db.statementCount() - statements;
        const std::int64_t trips = db.roundTripCount() - tripsBefore;
        const double peakMb = PeakMemoryMb();
        if (!saved) {
            state.SkipWithError("not saved");
            return;
        }
        const QString slipNo = calc.sheet().slipNo;
        // The stored payslip opened as the screen opens it; what the process holds more after it is the
        // held sheet's own size. Each step's peak from here counts from the step's start.
        ResetPeakMemory();
        const double beforeOpenMb = StatusMb("VmRSS:");
        calc.Open(slipNo, today);
        malloc_trim(0);
        const double sheetMb = StatusMb("VmRSS:") - beforeOpenMb;
        const double openPeakMb = PeakMemoryMb();

        // A rebuild of the stored payslip in the same calculator, as the screen does (the old sheet stays
        // until the new one is computed), then an in-place save.
        ResetPeakMemory();
        t.restart();
        request.rebuildSlipNo = calc.sheet().slipNo;
        request.rebuildRevision = calc.sheet().revision;
        request.storedShown = calc.sheet().slipNo;  // as stored: let go during the build, as the screen does
        statements = db.statementCount();
        calc.Build(request);
        calc.ApplyTax();
        const double rebuildBuild = t.nsecsElapsed() / 1e9;
        const double rebuildBuildPeakMb = PeakMemoryMb();
        ResetPeakMemory();
        const double rebuiltMb = StatusMb("VmRSS:");  // what the process holds with the rebuilt sheet
        t.restart();
        SavePayslip(db, calc.sheet(), w.clerk, today);
        const double rebuildSave = t.nsecsElapsed() / 1e9;
        const double rebuildSavePeakMb = PeakMemoryMb();
        const std::int64_t rebuildStatements = db.statementCount() - statements;
        for (PayslipRow& r : calc.sheet().rows)  // every amount changed: the in-place save writes them all
            for (PayslipItem& it : r.items)
                it.金额 += 1;
        ResetPeakMemory();
        t.restart();
        statements = db.statementCount();
        SavePayslip(db, calc.sheet(), w.clerk, today);
        const double inPlace = t.nsecsElapsed() / 1e9;
        const double inPlacePeakMb = PeakMemoryMb();
        const std::int64_t inPlaceStatements = db.statementCount() - statements;
        // Rebuilt again over the amounts just changed: every line kept, every amount written back.
        request.rebuildRevision = calc.sheet().revision;
        calc.Build(request);
        calc.ApplyTax();
        t.restart();
        SavePayslip(db, calc.sheet(), w.clerk, today);
        const double rebuildChangedSave = t.nsecsElapsed() / 1e9;

        // The baseline: the same lines and item rows by the engine's own fastest load, into tables as empty
        // as the save had them.
        ClearPayslips(db);
        const QString rawNo = QStringLiteral("RAW");
        const qint64 lineCount = qint64(calc.sheet().rows.size());
        const LoadClock loading;  // the COPY text written before it is sent does not count
        const std::int64_t itemRows = LoadRaw(db, calc.sheet(), rawNo, 1, false);
        const double load = loading.seconds();
        // The rebuild's baseline, on the table as the rebuild found it (one payslip just written): the
        // stored payslip's rows deleted and the new ones, under new line IDs, loaded in one transaction.
        const LoadClock reloading;
        LoadRaw(db, calc.sheet(), rawNo, lineCount + 1, true);
        const double reload = reloading.seconds();

        state.counters["lines"] = static_cast<double>(calc.sheet().rows.size());
        state.counters["item_rows"] = static_cast<double>(itemRows);
        state.counters["problems"] = static_cast<double>(built.problems.size() + taxed.problems.size());
        state.counters["rebuild_build_s"] = rebuildBuild;
        state.counters["rebuild_save_s"] = rebuildSave;
        state.counters["inplace_save_s"] = inPlace;
        // Each save alone against the load (targets: within 2x), and the rebuild counted as the first save
        // is (build and save).
        state.counters["reload_s"] = reload;
        state.counters["x_rebuild_save"] = rebuildSave / reload;
        state.counters["x_rebuild"] = (rebuildBuild + rebuildSave) / reload;
        state.counters["x_rebuild_save_vs_load"] = rebuildSave / load;
        state.counters["x_rebuild_vs_load"] = (rebuildBuild + rebuildSave) / load;
        state.counters["x_inplace"] = inPlace / load;
        state.counters["rebuild_changed_save_s"] = rebuildChangedSave;
        state.counters["x_rebuild_changed_save"] = rebuildChangedSave / reload;
        state.counters["x_rebuild_changed_save_vs_load"] = rebuildChangedSave / load;
        state.counters["rebuild_statements"] = static_cast<double>(rebuildStatements);
        state.counters["inplace_save_statements"] = static_cast<double>(inPlaceStatements);
        state.counters["build_and_save_s"] = buildAndSave;
        state.counters["statements"] = static_cast<double>(buildAndSaveStatements);
        state.counters["round_trips"] = static_cast<double>(trips);
        state.counters["projected_s"] = buildAndSave + kRoundTripSeconds * double(trips);
        state.counters["load_s"] = load;
        state.counters["load_projected_s"] = load + kRoundTripSeconds * 6;  // BEGIN, two COPYs (start, end), COMMIT
        state.counters["x_load"] = buildAndSave / load;
        state.counters["base_mb"] = baseMb;
        state.counters["peak_mb"] = peakMb;
        // The screen's steps: opening the stored payslip, the rebuild, its save and the in-place save.
        state.counters["sheet_mb"] = sheetMb;
        state.counters["open_peak_mb"] = openPeakMb;
        state.counters["rebuild_build_peak_mb"] = rebuildBuildPeakMb;
        state.counters["rebuilt_rss_mb"] = rebuiltMb;
        state.counters["rebuild_save_peak_mb"] = rebuildSavePeakMb;
        state.counters["inplace_peak_mb"] = inPlacePeakMb;
        state.counters["rebuild_peak_mb"] = std::max({openPeakMb, rebuildBuildPeakMb, rebuildSavePeakMb, inPlacePeakMb});
    }
    ClearPayslips(db);
}
BENCHMARK(BM_PayslipBuildTaxSave)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The payslip screen on the stored 20,000-line payslip, offscreen: opening it from the tree (one read of
// its lines, the sheet and the compact view laid out) beside the least read of the same lines and item
// rows in the same run: each table's rows of the payslip by its index, without a join or an order, read as
// the engine's shell reads them (psql each statement's whole result at once, its default; sqlite3 through
// the C API; the figures below were against one SELECT joining the items to their lines in their order, read
// through a cursor 10,000 rows a fetch on PostgreSQL, the earliest against the program's own reader of
// rows); x_select
// = open / select (target: within 2x). The open and each baseline are the best of $HR_BENCH_SCREEN_ROUNDS
// rounds (3), the payslip opened again after each round's baselines (the commit's change let go, as the
// clerk answers): one run of a read this size varied by half on a shared machine, the baselines as much as
// the open. Then, in the first round only, one cell commit, which rewrites its
// line, its block's subtotal and the totals without reading the rest of the grid; x_commit = commit time
// over the open time per line (a rescan of every line would make it about the line count). peak_mb is
// the process's peak through the open and the commit, read before the baselines run and without resetting
// the kernel's mark (a watch thread samples the resident size; target: under 300 MB at 50,000 staff).
// 50,000 staff, one run each (load 3-6), with the sheet and period held before let go first and the
// memory changes of the build above: SQLite 331-340 -> 290.5 MB, PostgreSQL 287 -> 240 MB.
// Measured on a shared machine, runs interleaved with the version before the items shared their texts and
// the compact view the sheet's (five runs SQLite, three PostgreSQL; min / median): SQLite x_select 0.43 /
// 0.59 (before 0.57 / 0.75), peak 397 MB from a base of 107 MB in every run (before 511 MB), the memory in
// use after the commit the same, so it is the sheet and both grids; a commit 10.9 / 30.3 ms with the
// database on disk, where each commit's fsyncs under other processes' writes vary it from 3.6 to 35.7 ms
// before, and 1.1 ms (before 1.4 ms) with it on a memory file system. PostgreSQL x_select 1.49 / 1.70
// (before 1.75 / 2.05), a commit 3.2 / 3.3 ms (before 2.5 / 8.6 ms), peak 284 MB from a base of 31 MB
// (before 446 MB).
// The grids now read a line's texts from the held sheet when they show them and hold none of their own:
// 50,000 staff, one run before and two or three after on the same busy machine: peak SQLite 750 -> 379-385
// MB (base 184 -> 119 MB), PostgreSQL 597 -> 344 MB (base 31-34 MB); 20,000 staff SQLite 364 -> 220 MB.
// x_select 0.56 -> 0.43-0.55 (SQLite, 50,000), 1.17 -> 0.95 (PostgreSQL).
// x_read = the program's read of the stored payslip (LoadStoredPayslip) / the engine's own read of the same
// statements (bound and read forward only through libpq in single-row mode, or the SQLite C API), 3
// statements; x_open_read the whole
// open over the engine's read of every statement it ran (15; 16 with the payslip's head read first). 5,000 staff, one run each: SQLite x_read 3.28
// (0.91 s) with each column found by name in a row of values, 1.88 (0.53 s) read by position; PostgreSQL
// 3.13 (1.42 s), 1.82 (1.14 s); x_open_read SQLite 4.50 then 3.22, PostgreSQL 3.50 then 2.67. 20,000 staff
// (1.2 million items), one run each: SQLite x_read 1.68, x_open_read 3.45 (open 5.56 s, a fifth of it pow
// in rounding and a tenth hashing item codes); with powers of ten from a table and item texts compared with
// the line before's, x_read 1.27, x_open_read 1.84 (2.71 s). PostgreSQL x_read 1.92 then 1.74, x_open_read
// 4.16 (7.60 s) then 2.11 (4.64 s). With x_select's bare SELECT read as psql and sqlite3 read it, 20,000
// staff, load average 5-14, two runs each: SQLite x_select 1.12-2.35, x_open_read 1.99-2.14; PostgreSQL
// x_select 1.36-1.51, x_open_read 3.41-3.91.
// With the approved attendance, the roster parameters and the taxed roster rows read by position through
// the engine's own interface (before, through the driver's rows by name), whole-number parameters taken
// without a text round trip, precisions read without a copy and the lines' sums laid out without a list
// per line: 20,000 staff, the old and new program run alternately on the same busy machine (load average
// 18-23), 15 statements, all of them replayed by the baseline (open_reads), before -> after: SQLite
// x_open_read 1.93, 2.07, 2.08 -> 1.66, 1.50, 1.54 and 2.35 in a run alone after them (open 2.65-3.57 s ->
// 1.95-2.96 s, the last 2.91 s against a read of 1.24 s; at load 10-12
// 1.90, 1.69 -> 1.58, 0.86); PostgreSQL x_open_read 1.13, 0.89 -> 0.40, 0.78 (open 3.36-4.63 s ->
// 3.50-4.08 s; at load 6-9 before 1.24, and 0.85 under perf: the 3.41-3.91 above not seen again). The engine's read of the same statements varied most (SQLite
// 1.0-2.1 s, PostgreSQL 2.5-8.7 s, its whole result held at once), so take a ratio from several runs. In
// perf profiles of the open on SQLite the calculator's preparation (parameters, attendance, roster reads)
// went from 43% of the open's CPU samples to 27% and the two grids' layout from 9% to 6%; the stored
// payslip's reader is now 64% (the items a third of all: four texts, seven integers and two amounts each),
// and the engine's own steps 37% of all.
// With each item row's texts compared by their stored bytes and each texts' decimals found once in the
// sums, best of three rounds, 20,000 staff, load 1.0-1.1: SQLite x_select 1.68, 1.72 and 1.98 (open 2.9-4.0
// s), x_open_read 1.19-1.74; the code before beside it 1.94 and 2.17 (open 4.0-4.2 s). PostgreSQL x_select
// 1.89 (open 4.7 s), x_open_read 1.47; before 2.07 (5.2 s). Timed statement by statement in a run of the code before (SQLite), the open
// is the lines 0.28 s (the engine's read 0.08 s), the items 2.9 s (1.9 s), the calculator's preparation
// 0.65 s (0.40 s: the parameters and the approved attendance) and the two grids' layout 0.3 s.
// With the calculator's preparation read on a second connection beside the items (a payslip of 2,000 lines
// or more), 20,000 staff, six rounds of one run alternating the two ways, beside / in turn: SQLite open
// 3.16, 3.38, 3.93 s / 4.75, 5.55, 4.60 s (the preparation 1.3-1.6 s on its own connection, 1.1-1.4 s after
// the items); PostgreSQL, the server on the same two cores, 6.74, 6.22, 6.61 s / 6.79, 7.04, 7.07 s, the
// items' read slower beside it (5.8-6.3 s against 5.1-5.6 s). open_engine_read replays the open's
// statements, the helper's among them, one after another on one connection. Peak at 50,000 staff on SQLite,
// one run each: 278 MB in turn, 296 MB beside (342 MB with the helper's connection at the main one's 64 MB
// page cache, 300 MB with SQLite's 2 MB before what its reads held on the way was handed back): the items'
// scratch and the period's data are held at once. 290.6 MB with the items' 序 held a byte each while read.
#include "psql_read.h"

#include "payroll/PayslipRow.h"
#include "payslips/screens/PayslipScreen.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/TreeHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

void BM_PayslipScreenOpen(benchmark::State& state)
{
    const PayslipWorld& w = world();
    Database& db = MainConnection();
    ClearPayslips(db);
    QString slipNo;
    {
        const QDate today = GetServerDate(db).date();
        PayslipCalculator calc(db);
        PayslipBuildRequest request;
        request.period = *PayslipPeriod::Of(w.stats.typeCode, 2024, 5, 10);
        request.today = today;
        request.keepCorrections = [] { return true; };
        calc.Build(request);
        calc.ApplyTax();
        SavePayslip(db, calc.sheet(), w.clerk, today);
        slipNo = calc.sheet().slipNo;
    }
    db.exec(QStringLiteral("UPDATE 工资项目 SET 允许修改 = 1 WHERE 项目编号 = ?"), {Code(0)});
    // Statistics as a database holding months of payslips has them: planned on those of the emptied tables,
    // the bare SELECT below joined every line to every item row (over 15 minutes on PostgreSQL).
    db.exec(QStringLiteral("ANALYZE"));
    SetCurrentUserStrings({w.clerk.staffNo, QString(), w.clerk.deptCode, QString(), w.clerk.postCode, QString()});
    // The build and save above are the other benchmark's: the peak reported is the screen's process from here.
    ResetPeakMemory();
    state.counters["base_mb"] = PeakMemoryMb();
    const int rounds = BenchStaff("HR_BENCH_SCREEN_ROUNDS", 3);
    for (auto _ : state) {
        frm工资单 form;
        form.Form_Activate();
        form.Text1_0->setText(QStringLiteral("2024"));
        form.Text1_1->setText(QStringLiteral("05"));
        form.Text1_2->setText(QStringLiteral("10"));
        form.Combo1->setCurrentIndex(form.Combo1->findText(w.stats.typeCode, Qt::MatchStartsWith));
        form.Combo1_Click();
        form.Check2->setChecked(false);
        QTreeWidgetItem* node = FindNodeByKey(form.TreeView1, QStringLiteral("G") + slipNo);
        if (!node) {
            state.SkipWithError("no payslip node");
            return;
        }

        // The screen's own path first, its peak read around it alone: the open from the tree and one cell
        // commit. The baselines come after. Then the open again and the baselines again, the best of each
        // kept: on a shared machine one run of a read this size varies by half.
        double open = 0, select = 0, read = 0, readBase = 0, openBase = 0, commit = 0, lines = 0, screenPeakMb = 0,
               screenRssMb = 0;
        std::int64_t openStatements = 0, readStatements = 0, records = 0;
        qint64 readRows = 0;
        std::vector<RunStatement> openReads;
        FlexGrid* g = form.MSFlexGrid1;
        const auto best = [](double& kept, double now) { kept = kept == 0 ? now : std::min(kept, now); };
        // Opened again, the sheet changed by the commit is let go, as the clerk answers the screen's question.
        auto recorder = std::make_unique<DialogRecorder>();
        DialogRecorder& dialogs = *recorder;
        std::unique_ptr<DialogBackend> backend = Dialogs::SetBackend(std::move(recorder));
        for (int round = 0; round < rounds; ++round) {
            if (round == 0)
                ResetPeakMemory();
            else if (round == 1)
                dialogs.answer(MsgResult::Yes);  // asked once: the sheet opened again is unchanged
            QElapsedTimer t;
            t.start();
            std::int64_t statements = db.statementCount();
            std::vector<RunStatement> reads;
            {
                ReadCapture capture;
                form.TreeView1->setCurrentItem(node);
                emit form.TreeView1->itemClicked(node, 0);
                reads = capture.reads();
            }
            best(open, t.nsecsElapsed() / 1e9);
            openStatements = db.statementCount() - statements;
            openReads = reads;

            if (round == 0) {
                form.Check2->setChecked(true);
                g->setRow(g->Rows() / 2);
                g->setCol(5);
                emit g->Click();
                t.restart();
                form.Text4->setText(QStringLiteral("1234.5"));
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                QApplication::sendEvent(form.Text4, &enter);
                commit = t.nsecsElapsed() / 1e9;
                lines = static_cast<double>(form.sheet().rows.size());
                screenPeakMb = PeakMemoryMb();
                screenRssMb = StatusMb("VmRSS:");
                form.Check2->setChecked(false);
            }

            // The baselines: the least read of the lines and item rows as psql reads them (each table's rows
            // once, as stored, each whole result at once), the program's read of the stored payslip alone
            // beside the engine's read of its statements, and the engine's read of the open's statements.
            t.restart();
            records = PsqlRead(db,
                               QStringLiteral("SELECT 明细ID, 工资结构, 对应ID, 部门编号, 岗位编号, 员工编号, 姓名, 应发金额, 实发金额, 入卡金额, "
                                              "实际入卡金额, 卡号, 全部入卡, 单位名称, 对方账号, 划账金额 FROM 工资单明细 WHERE 工资单编号 = ?"),
                               {slipNo}) +
                      PsqlRead(db,
                               QStringLiteral("SELECT 明细ID, 工资项目编号, 工资项目名称, 基础金额, 金额, 计税项, 扣项, 显示项, 应发项, 参数项, 公式, 精度, 序 "
                                              "FROM 工资单项目明细 WHERE 工资单编号 = ?"),
                               {slipNo});
            best(select, t.nsecsElapsed() / 1e9);
            t.restart();
            statements = db.statementCount();
            {
                ReadCapture capture;
                benchmark::DoNotOptimize(LoadStoredPayslip(db, slipNo).rows.size());
                reads = capture.reads();
            }
            best(read, t.nsecsElapsed() / 1e9);
            readStatements = db.statementCount() - statements;
            t.restart();
            readRows = EngineRead(db, reads);
            best(readBase, t.nsecsElapsed() / 1e9);
            t.restart();
            EngineRead(db, openReads);
            best(openBase, t.nsecsElapsed() / 1e9);
        }
        const QStringList asked = dialogs.messages();
        Dialogs::SetBackend(std::move(backend));
        if (asked.size() != (rounds > 1 ? 1 : 0) || form.sheet().slipNo != slipNo) {
            state.SkipWithError("the payslip was not opened again in every round");
            return;
        }

        state.counters["rounds"] = rounds;
        state.counters["lines"] = lines;
        state.counters["records"] = static_cast<double>(records);
        state.counters["grid_rows"] = g->Rows();
        state.counters["select_s"] = select;
        state.counters["open_s"] = open;
        state.counters["x_select"] = open / select;
        state.counters["read_s"] = read;
        state.counters["read_statements"] = static_cast<double>(readStatements);
        state.counters["read_rows"] = static_cast<double>(readRows);
        state.counters["engine_read_s"] = readBase;
        state.counters["x_read"] = read / readBase;
        state.counters["open_statements"] = static_cast<double>(openStatements);
        state.counters["open_engine_read_s"] = openBase;
        state.counters["x_open_read"] = open / openBase;
        // Every statement of the open replayed by the baseline, the helper connection's too: open_reads =
        // open_statements (this connection's) + the helper's.
        state.counters["open_reads"] = static_cast<double>(openReads.size());
        state.counters["commit_ms"] = commit * 1000;
        state.counters["x_commit"] = commit / (open / std::max(lines, 1.0));
        state.counters["peak_mb"] = screenPeakMb;
        state.counters["rss_mb"] = screenRssMb;
    }
    ClearPayslips(db);
}
BENCHMARK(BM_PayslipScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
