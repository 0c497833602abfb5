// A 20,000-row card list written as a bank-card file (header, pictures, GBK, CR LF, a file that appears
// complete) beside a plain write of the same lines in the same run. x_write = bank file / plain (target:
// within 3x).
#include "payout/BankCardFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the rows and the layout once, outside the loop, so each pass times only the two writers
// over identical input. Nothing pauses the benchmark's own clock, so its reported time covers both
// writes and the file removal; only the counters separate them.
void BM_BankCardFile(benchmark::State& state)
{
    std::vector<BankCardRow> rows;
    // Padding keeps the widths fixed: i = 7 gives E000007, a 16-digit card number, an 18-digit
    // identity number and 100049 cents.
    for (int i = 0; i < 20000; ++i)
        rows.push_back({QStringLiteral("E%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i),
                        QStringLiteral("62220000%1").arg(i, 8, 10, QLatin1Char('0')), 100000 + i * 7,
                        QStringLiteral("1101011980%1").arg(i, 8, 10, QLatin1Char('0'))});
    BankLayout l;
    l.bank = QStringLiteral("工行");
    l.saved = true;
    l.headerTemplate = QStringLiteral("BANK01,总数,金额,日期");
    l.headerSeparator = QStringLiteral(",");
    l.oneFile = true;
    l.headerFirst = true;
    l.headerAmountPicture = QStringLiteral("0");
    l.datePicture = QStringLiteral("yyyymmdd");
    l.dataTemplate = QStringLiteral("卡号,姓名,金额,身份证");
    l.dataSeparator = QStringLiteral(",");
    l.dataAmountPicture = QStringLiteral("0.00");
    l.dataKeepsDecimals = true;
    l.dataSuffix = QStringLiteral(".txt");
    l.countPicture = QStringLiteral("000000");
    QTemporaryDir dir;
    for (auto _ : state) {
        // Clears the previous pass's result before the clock starts, so no pass has to replace an
        // existing file.
        QFile::remove(dir.filePath(QStringLiteral("pay.txt")));
        QElapsedTimer t;
        t.start();
        const auto files = BuildBankFiles(l, rows, QDate(2024, 5, 31), dir.filePath(QStringLiteral("pay")));
        WriteBankFiles(files, {});
        const double bank = t.nsecsElapsed() / 1e9;
        t.restart();
        {
            QByteArray out;
            QStringEncoder gbk("GBK");
            for (const BankCardRow& r : rows)
                out += gbk.encode(r.cardNo + u',' + r.name + u',' + QString::number(double(r.cents) / 100.0, 'f', 2) + u',' +
                                  r.idCard + QStringLiteral("\r\n"));
            // The file closes at the end of this block, so flushing its buffer falls inside the
            // plain time read just after.
            QFile f(dir.filePath(QStringLiteral("plain.txt")));
            f.open(QIODevice::WriteOnly);
            f.write(out);
        }
        const double plain = t.nsecsElapsed() / 1e9;
        // Counters are assigned, not summed, so the last pass's figures are the ones reported.
        state.counters["rows"] = double(rows.size());
        state.counters["bank_s"] = bank;
        state.counters["plain_s"] = plain;
        state.counters["x_write"] = bank / plain;
    }
}
BENCHMARK(BM_BankCardFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
