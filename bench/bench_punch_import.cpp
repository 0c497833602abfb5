// A clock-record file of 20,000 staff x 31 days x 4 punches (2,480,000 lines; $HR_BENCH_PUNCH_STAFF staff
// when set) read, checked and imported into an empty period, beside the engine's fastest load of the same
// rows in one transaction, same run (COPY through libpq on PostgreSQL, a prepared insert through the SQLite
// C API on SQLite). Counters: x_load = import / load (target: within 2x on both engines); x_reimport = the
// import again over the filled period / load; x_upload = the clock upload of the same punches (card codes
// turned into staff numbers, stamped in the local buffer) / load. "*_statements" are those each runs on
// the server's connection, and "*_projected_s" its time with 0.5 ms added per round trip to the server
// ("*_round_trips"), as an office network costs. Measured on a shared machine, 5,000 staff (620,000 punches), one run each:
// SQLite import 4.4 s / load 3.9 s (x_load 1.13), upload x 1.90; PostgreSQL import 3.1 s / COPY 2.9 s
// (x_load 1.08), re-import x 1.27, upload x 2.20; 12, 11 and 21 statements whatever the staff.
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

const int kStaff = BenchStaff("HR_BENCH_PUNCH_STAFF", 20000);
constexpr int kDays = 31;
constexpr int kPunches = 4;
const QDate kFirst(2024, 5, 1);
const QDate kLast(2024, 5, 31);

QDateTime punchTime(int staff, int day, int p)
{
    return QDateTime(kFirst.addDays(day), QTime(7 + p * 3, (staff + p) % 60, (staff * 7) % 60));
}

QString cardOf(int staff)
{
    return QStringLiteral("%1").arg(staff + 1, 8, 16, QLatin1Char('0')).toUpper();
}

// The staff codes as a clock writes them: without leading zeros, so the check pads them.
void writeFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int s = 0; s < kStaff; ++s) {
        const QByteArray head = QByteArray::number(s + 1) + ",员工" + QByteArray::number(s) + ",";
        for (int d = 0; d < kDays; ++d)
            for (int p = 0; p < kPunches; ++p)
                chunk += head + punchTime(s, d, p).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + '\n';
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

double seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

void BM_PunchImport(benchmark::State& state)
{
    auto db = OpenBenchDatabase();
    db->exec(QStringLiteral("DELETE FROM 考勤机数据"));
    db->exec(QStringLiteral("DELETE FROM 员工考勤卡信息"));
    GenerateCompany(*db, CompanyShape{kStaff, 200, 4, 1});
    {
        Transaction t(*db);
        SqlStatement card(*db, QStringLiteral("INSERT INTO 员工考勤卡信息 (工号, CodeNo, 开始日期) VALUES (?, ?, ?)"));
        for (int s = 0; s < kStaff; ++s)
            card.exec({QStringLiteral("%1").arg(s + 1, 6, 10, QLatin1Char('0')), cardOf(s), QDate(2020, 1, 1)});
        t.commit();
    }
    db->exec(QStringLiteral("ANALYZE"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.txt"));
    writeFile(path);

    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 before = db->statementCount();
        qint64 tripsBefore = db->roundTripCount();
        ClockRecords records = ReadClockRecordFile(path, kFirst, kLast, ReadOrder::ByStaffNo);
        CheckReadCodes(*db, records.codes);
        const ImportCounts counts = ImportClockRecords(*db, records, kFirst, kLast, std::nullopt);
        const double import = seconds(t);
        const qint64 importStatements = db->statementCount() - before;
        const qint64 importTrips = db->roundTripCount() - tripsBefore;

        state.PauseTiming();
        t.restart();
        before = db->statementCount();
        ImportClockRecords(*db, records, kFirst, kLast, std::nullopt);
        const double reimport = seconds(t);
        const qint64 reimportStatements = db->statementCount() - before;

        db->exec(QStringLiteral("DELETE FROM 考勤机数据"));
        t.restart();
        {
            Transaction tr(*db);
            EngineLoad load(*db, QStringLiteral("考勤机数据"), {QStringLiteral("CodeNo"), QStringLiteral("时间"), QStringLiteral("是否工号")});
            for (const ReadPunch& p : records.punches)
                load.text(records.codes[static_cast<size_t>(p.code)].staffNo)
                    .text(p.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .integer(1)
                    .endRow();
            load.finish();
            tr.commit();
        }
        const double insert = seconds(t);
        db->exec(QStringLiteral("DELETE FROM 考勤机数据"));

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
            for (int s = 0; s < kStaff; ++s)
                for (int d = 0; d < kDays; ++d)
                    for (int p = 0; p < kPunches; ++p) {
                        const QString time = punchTime(s, d, p).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                        add.exec({++id, cardOf(s), time});
                        buffered.push_back({id, cardOf(s), time});
                    }
            tr.commit();
        }
        t.restart();
        before = db->statementCount();
        tripsBefore = db->roundTripCount();
        const UploadResult up = UploadPunches(*db, *local, 1, buffered, QDateTime::currentDateTime());
        const double upload = seconds(t);
        const qint64 uploadStatements = db->statementCount() - before;
        const qint64 uploadTrips = db->roundTripCount() - tripsBefore;
        db->exec(QStringLiteral("DELETE FROM 考勤机数据"));

        state.counters["rows"] = counts.inserted;
        state.counters["uploaded"] = up.stored;
        state.counters["import_s"] = import;
        state.counters["reimport_s"] = reimport;
        state.counters["load_s"] = insert;
        state.counters["upload_s"] = upload;
        state.counters["import_statements"] = double(importStatements);
        state.counters["reimport_statements"] = double(reimportStatements);
        state.counters["upload_statements"] = double(uploadStatements);
        state.counters["import_round_trips"] = double(importTrips);
        state.counters["upload_round_trips"] = double(uploadTrips);
        state.counters["import_projected_s"] = import + kRoundTripSeconds * double(importTrips);
        state.counters["upload_projected_s"] = upload + kRoundTripSeconds * double(uploadTrips);
        state.counters["x_load"] = import / insert;
        state.counters["x_reimport"] = reimport / insert;
        state.counters["x_upload"] = upload / insert;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PunchImport)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
