// A clock-record file of 4,000 and of 20,000 staff x 31 days x 4 punches (496,000 and 2,480,000 lines; only
// $HR_BENCH_PUNCH_STAFF staff when set) read, checked and imported into May, in a table that already holds
// April's punches of every staff (uploaded from clocks, under staff number and card code) and the dead rows
// of an earlier import of May deleted, as a database in use does; beside the engine's fastest load of the
// same rows in one transaction, same run (COPY through libpq on PostgreSQL, as psql's \copy; a prepared
// insert through the SQLite C API on SQLite, as the sqlite3 shell's .import). Counters: x_load = import /
// load; x_reimport = the import again over the filled month / the engine's run of the import's DELETE
// statements and load of the same rows in one transaction, on the table as the import again found it
// (reload_s; the figures below were against the load into the emptied month, now x_reimport_vs_load);
// x_upload = the clock upload of the same punches (card codes turned into staff numbers,
// stamped in the local buffer) / load (target: each within 2x on both engines). "*_statements" are those
// each runs on the server's connection, and "*_projected_s" its time with 0.5 ms added per round trip to
// the server ("*_round_trips"), as an office network costs. Measured on a shared machine (other builds
// running, load average 20-34 on 8 cores: the client's own work is slowed most), several runs, PostgreSQL 15
// with fsync and synchronous_commit on, shared_buffers 256MB and max_wal_size 4GB:
//   20,000 staff: PostgreSQL x_load 1.50-1.60 (one run 3.10), x_reimport 0.98-1.16, x_upload 1.13-2.12
//                 (COPY 31.6-42.6 s; import 42 statements, upload 81: 40 card reads and 40 duplicate reads
//                 of 500 codes each, each under 0.3 s on the server; the rest is the client's own work and
//                 the local buffer's stamps); SQLite x_load 1.62, x_reimport 1.40, x_upload 0.74 (load 71.8 s).
//   10,000 staff: SQLite x_load 1.33, x_reimport 1.57, x_upload 1.06 (load 27.1 s).
//   4,000 staff:  PostgreSQL x_load 1.12-1.23, x_reimport 0.94-1.04, x_upload 1.38-1.53 (COPY 5.8-6.8 s);
//                 SQLite x_load 1.50-1.96, x_reimport 1.40-2.31, x_upload 1.07-1.17 (load 5.8-12.9 s).
// The load's times are made into texts before its timer starts: it times the engine's load alone, as
// psql's \copy of a file of the same rows does. Shared 8-core machine, load average 16-18, 20,000 staff:
// PostgreSQL import 37.7 s against COPY 35.2 s, x_load 1.07, x_reimport 1.33, x_upload 1.01 (COPY with
// the formatting inside the timer: 27.4 s in the run before, the machine as loaded); SQLite x_load 0.79,
// x_reimport 0.93, x_upload 0.65 (load 67.2 s).
#include "company_generator.h"
#include "engine_load.h"

#include "attendance/ClockCapture.h"
#include "attendance/ClockImport.h"
#include "platform/Database.h"
#include "platform/SchemaLoader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDays = 31;
constexpr int kPunches = 4;
const QDate kFirst(2024, 5, 1);
const QDate kLast(2024, 5, 31);
const QDate kHeldFirst(2024, 4, 1);  // the month the table holds already (30 days)

QDateTime punchTime(const QDate& first, int staff, int day, int p)
{
    return QDateTime(first.addDays(day), QTime(7 + p * 3, (staff + p) % 60, (staff * 7) % 60));
}

QString cardOf(int staff)
{
    return QStringLiteral("%1").arg(staff + 1, 8, 16, QLatin1Char('0')).toUpper();
}

QString staffNoOf(int staff)
{
    return QStringLiteral("%1").arg(staff + 1, 6, 10, QLatin1Char('0'));
}

// The staff codes as a clock writes them: without leading zeros, so the check pads them.
void writeFile(const QString& path, int staffCount)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int s = 0; s < staffCount; ++s) {
        const QByteArray head = QByteArray::number(s + 1) + ",员工" + QByteArray::number(s) + ",";
        for (int d = 0; d < kDays; ++d)
            for (int p = 0; p < kPunches; ++p)
                chunk += head + LoadMoment(punchTime(kFirst, s, d, p)).toLatin1() + '\n';
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

// What the runs wrote in May; April stays.
void deleteMay(Database& db)
{
    db.exec(QStringLiteral("DELETE FROM 考勤机数据 WHERE 时间 >= ?"), {QDateTime(kFirst, QTime(0, 0))});
}

double seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// April as the clocks uploaded it (staff number and card code), its statistics taken as the server's own
// vacuum takes them after so many new rows; then an import of May loaded and deleted, its dead rows left.
void holdAMonth(Database& db, int staffCount)
{
    {
        Transaction t(db);
        EngineLoad load(db, QStringLiteral("考勤机数据"),
                        {QStringLiteral("CodeNo"), QStringLiteral("时间"), QStringLiteral("考勤机编号"), QStringLiteral("考勤卡号")});
        for (int s = 0; s < staffCount; ++s)
            for (int d = 0; d < kHeldFirst.daysInMonth(); ++d)
                for (int p = 0; p < kPunches; ++p)
                    load.text(staffNoOf(s)).text(LoadMoment(punchTime(kHeldFirst, s, d, p))).integer(1).text(cardOf(s)).endRow();
        load.finish();
        t.commit();
    }
    db.exec(QStringLiteral("ANALYZE"));
    {
        Transaction t(db);
        EngineLoad load(db, QStringLiteral("考勤机数据"), {QStringLiteral("CodeNo"), QStringLiteral("时间"), QStringLiteral("是否工号")});
        for (int s = 0; s < staffCount; ++s)
            for (int d = 0; d < kDays; ++d)
                for (int p = 0; p < kPunches; ++p)
                    load.text(staffNoOf(s)).text(LoadMoment(punchTime(kFirst, s, d, p).addSecs(60))).integer(1).endRow();
        load.finish();
        t.commit();
    }
    deleteMay(db);
}

void BM_PunchImport(benchmark::State& state)
{
    const int staffCount = static_cast<int>(state.range(0));
    auto db = OpenBenchDatabase();
    db->exec(QStringLiteral("DELETE FROM 考勤机数据"));
    db->exec(QStringLiteral("DELETE FROM 员工考勤卡信息"));
    GenerateCompany(*db, CompanyShape{staffCount, 200, 4, 1});
    {
        Transaction t(*db);
        EngineLoad card(*db, QStringLiteral("员工考勤卡信息"), {QStringLiteral("工号"), QStringLiteral("CodeNo"), QStringLiteral("开始日期")});
        for (int s = 0; s < staffCount; ++s)
            card.text(staffNoOf(s)).text(cardOf(s)).text(LoadDate(QDate(2020, 1, 1))).endRow();
        card.finish();
        t.commit();
    }
    holdAMonth(*db, staffCount);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.txt"));
    writeFile(path, staffCount);

    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 before = db->statementCount();
        qint64 tripsBefore = db->roundTripCount();
        ClockRecords records = ReadClockRecordFile(path, kFirst, kLast, ReadOrder::ByStaffNo);
        CheckReadCodes(*db, records.codes);
        const ImportCounts counts = ImportClockRecords(*db, records, kFirst, kLast, std::nullopt, {});
        const double import = seconds(t);
        const qint64 importStatements = db->statementCount() - before;
        const qint64 importTrips = db->roundTripCount() - tripsBefore;

        state.PauseTiming();
        t.restart();
        before = db->statementCount();
        const ImportCounts again = ImportClockRecords(*db, records, kFirst, kLast, std::nullopt, {});
        const double reimport = seconds(t);
        const qint64 reimportStatements = db->statementCount() - before;

        deleteMay(*db);
        // The times' texts made before the timer: the load is the engine's alone, as psql's \copy of a file.
        std::vector<QString> times;
        times.reserve(records.punches.size());
        for (const ReadPunch& p : records.punches)
            times.push_back(LoadMoment(p.time));
        // The punches by the engine's load in one transaction, after the import's own DELETE statements of
        // May's imported punches when given (its staff numbers 500 a statement; one DELETE of the month
        // passes over every month's rows on SQLite, which has no index leading with the time).
        QStringList staffNos;
        for (const ReadCode& c : records.codes)
            staffNos << c.staffNo;
        auto engineLoad = [&](bool replacing) {
            const LoadClock loading;
            Transaction tr(*db);
            for (qsizetype at = 0; replacing && at < staffNos.size(); at += 500) {
                const QStringList part = staffNos.mid(at, 500);
                SqlParams params(part.begin(), part.end());
                params << QDateTime(kFirst, QTime(0, 0)) << QDateTime(kLast.addDays(1), QTime(0, 0));
                db->exec(QStringLiteral("DELETE FROM 考勤机数据 WHERE CodeNo IN (") + BoundList(part.size()) +
                             QStringLiteral(") AND 是否工号 IS NOT NULL AND 时间 >= ? AND 时间 < ?"),
                         params);
            }
            EngineLoad load(*db, QStringLiteral("考勤机数据"), {QStringLiteral("CodeNo"), QStringLiteral("时间"), QStringLiteral("是否工号")});
            for (size_t i = 0; i < records.punches.size(); ++i)
                load.text(records.codes[static_cast<size_t>(records.punches[i].code)].staffNo).text(times[i]).integer(1).endRow();
            load.finish();
            tr.commit();
            return loading.seconds();
        };
        const double insert = engineLoad(false);
        // The import again's baseline, on the table as it found it (May's punches there).
        const double reload = engineLoad(true);
        deleteMay(*db);

        // The same punches read from clocks: pending in a local buffer, uploaded under staff numbers.
        ConnectionSettings localSettings, settingsSettings;
        localSettings.file = dir.filePath(QStringLiteral("Attendance.mdf"));
        settingsSettings.file = dir.filePath(QStringLiteral("Attendance.Ldf"));
        QFile::remove(localSettings.file);
        auto local = Database::open(localSettings);
        auto settings = Database::open(settingsSettings);
        SchemaLoader::ApplyDeviceSchema(*local, *settings);
        std::vector<BufferedPunch> buffered;
        buffered.reserve(records.punches.size());
        {
            Transaction tr(*local);
            SqlStatement add(*local, QStringLiteral("INSERT INTO AttData (ID, CodeNo, Time) VALUES (?, ?, ?)"));
            qint64 id = 0;
            for (int s = 0; s < staffCount; ++s)
                for (int d = 0; d < kDays; ++d)
                    for (int p = 0; p < kPunches; ++p) {
                        const QString time = LoadMoment(punchTime(kFirst, s, d, p));
                        add.exec({++id, cardOf(s), time});
                        buffered.push_back({id, cardOf(s), time});
                    }
            tr.commit();
        }
        t.restart();
        before = db->statementCount();
        tripsBefore = db->roundTripCount();
        const UploadResult up = UploadPunches(*db, *local, 1, buffered, QDateTime::currentDateTime(), {});
        const double upload = seconds(t);
        const qint64 uploadStatements = db->statementCount() - before;
        const qint64 uploadTrips = db->roundTripCount() - tripsBefore;
        deleteMay(*db);

        state.counters["rows"] = counts.inserted;
        state.counters["replaced"] = again.replaced;
        state.counters["uploaded"] = up.stored;
        state.counters["import_s"] = import;
        state.counters["reimport_s"] = reimport;
        state.counters["load_s"] = insert;
        state.counters["reload_s"] = reload;
        state.counters["upload_s"] = upload;
        state.counters["import_statements"] = double(importStatements);
        state.counters["reimport_statements"] = double(reimportStatements);
        state.counters["upload_statements"] = double(uploadStatements);
        state.counters["import_round_trips"] = double(importTrips);
        state.counters["upload_round_trips"] = double(uploadTrips);
        state.counters["import_projected_s"] = import + kRoundTripSeconds * double(importTrips);
        state.counters["upload_projected_s"] = upload + kRoundTripSeconds * double(uploadTrips);
        state.counters["x_load"] = import / insert;
        state.counters["x_reimport"] = reimport / reload;
        state.counters["x_reimport_vs_load"] = reimport / insert;
        state.counters["x_upload"] = upload / insert;
        state.ResumeTiming();
    }
}

void PunchSizes(benchmark::internal::Benchmark* b)
{
    if (const int staff = BenchStaff("HR_BENCH_PUNCH_STAFF", 0); staff > 0) {
        b->Arg(staff);
        return;
    }
    b->Arg(4000)->Arg(20000);
}
BENCHMARK(BM_PunchImport)->Apply(PunchSizes)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
