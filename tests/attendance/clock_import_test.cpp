// Clock-record files: the reader, the check against staff numbers, and the import.
#include "capture_fixture.h"

#include "attendance/ClockImport.h"
#include "attendance/DayHolders.h"
#include "attendance/HandEntries.h"
#include "attendance/Punches.h"

#include "platform/Database.h"
#include "platform/TextLines.h"
#include "support/GeneratedFile.h"

#include <QFile>
#include <QStringEncoder>

#include <array>
#include <atomic>
#include <optional>
#include <thread>

namespace {

class ClockImportTest : public CaptureTest {
protected:
    QString file(const QByteArray& text)
    {
        const QString path = dataDir.filePath(QStringLiteral("records%1.txt").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    ClockRecords read(const QByteArray& text, ReadOrder order = ReadOrder::ByStaffNo)
    {
        return ReadClockRecordFile(file(text), first, last, order);
    }
    const QDate first{2024, 3, 1};
    const QDate last{2024, 3, 31};
    int files = 0;
};

TEST_F(ClockImportTest, BadLinesStopTheReadingWithTheirNumber)
{
    struct Case {
        const char* text;
        const char* start;
    };
    const Case cases[] = {
        {"123,甲,2024-03-01 08:00:00\n123 甲 2024-03-01 08:00:00\n", "第2行："},
        {"123,甲\n", "第1行："},
        {"\n\n,甲,2024-03-01 08:00:00\n", "第3行："},
        {"123,甲,2024-02-30 08:00:00\n", "第1行："},
        {"123,甲,2024-03-01 25:00:00\n", "第1行："},
        {"123,甲,2024-03-01\n", "第1行："},
        {"123,甲,20240301 08:00:00\n", "第1行："},
    };
    for (const Case& c : cases) {
        try {
            read(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.start))) << c.text << " -> " << e.message().toStdString();
        }
    }
}

// Files from other programs end their lines in "\r\n", "\n" or a lone "\r" (classic Mac): each line is
// one punch whichever they use.
TEST_F(ClockImportTest, EveryKindOfLineEndGivesOnePunchPerLine)
{
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const QByteArray e(end);
        const ClockRecords r = read("123,甲,2024-03-01 08:00:00" + e + "200,乙,2024-03-01 08:05:00" + e + "123,甲,2024-03-01 17:00:00" + e);
        ASSERT_EQ(r.codes.size(), 2u) << e.toHex().toStdString();
        ASSERT_EQ(r.punches.size(), 3u) << e.toHex().toStdString();
        EXPECT_EQ(r.punches[1].time, QDateTime(QDate(2024, 3, 1), QTime(17, 0)));
        EXPECT_EQ(r.codes[static_cast<size_t>(r.punches[1].code)].Code, QStringLiteral("123"));
    }
}

// A hostile file: a line longer than any record is refused by its number, and a bad field is quoted with
// at most 40 characters, however long it is.
TEST_F(ClockImportTest, LongLinesAreRefusedByNumberAndBadFieldsQuotedShort)
{
    const auto refusal = [&](const QByteArray& text) {
        try {
            read(text);
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    };
    const QByteArray good = "123,甲,2024-03-01 08:00:00\r\n";
    const QString longLine = refusal(good + "123,甲," + QByteArray(10 * 1024 * 1024, '9') + "\r\n");
    EXPECT_TRUE(longLine.startsWith(QStringLiteral("第2行："))) << longLine.left(80).toStdString();
    EXPECT_LT(longLine.size(), 80);
    const QString badTime = refusal(good + good + "123,甲,2024-03-01 " + QByteArray(5000, 'x') + "\r\n");
    EXPECT_TRUE(badTime.startsWith(QStringLiteral("第3行：时间“2024-03-01 xxxx"))) << badTime.left(80).toStdString();
    EXPECT_TRUE(badTime.contains(QStringLiteral("…”"))) << badTime.toStdString();
    EXPECT_LT(badTime.size(), kQuotedFieldLimit + 60);
}

// A file many times larger than what it brings is read as it comes: only the period's punches (and their
// codes) are kept, and the file is never asked for more than a chunk at a time.
TEST_F(ClockImportTest, AFileWhosePunchesLieElsewhereIsReadAsAStreamAndKeepsNothing)
{
    const QByteArray line = "000123,甲,2023-12-31 08:00:00\r\n";
    GeneratedFile file(line, 400'000);
    const ClockRecords r = ReadClockRecords(file, first, last, ReadOrder::ByStaffNo);
    EXPECT_EQ(r.outside, 400'000);
    EXPECT_TRUE(r.punches.empty());
    EXPECT_TRUE(r.codes.empty());
    EXPECT_LE(file.largestRead, 64 * 1024);
}

TEST_F(ClockImportTest, TheReaderKeepsThePeriodSortsAndCountsWhatItLeftOut)
{
    const ClockRecords r = read("\xEF\xBB\xBF"
                                "1001,乙,2024-03-02 17:00:00\r\n"
                                "123,甲,2024-03-02 08:00\r\n"
                                "1001,乙,2024-03-01 08:00:00\r\n"
                                "123,甲,2024-02-29 23:59:59\r\n"
                                "123,甲,2024-04-01 00:00:00\r\n"
                                "9,Smith, John,2024-03-31 23:59:59\n");
    ASSERT_EQ(r.codes.size(), 3u);
    EXPECT_EQ(r.codes[0].Code, QStringLiteral("1001"));
    EXPECT_EQ(r.codes[2].Name, QStringLiteral("Smith, John"));
    EXPECT_EQ(r.outside, 2);
    ASSERT_EQ(r.punches.size(), 4u);
    // By staff code: shorter codes first, then each code's times.
    EXPECT_EQ(r.codes[static_cast<size_t>(r.punches[0].code)].Code, QStringLiteral("9"));
    EXPECT_EQ(r.codes[static_cast<size_t>(r.punches[1].code)].Code, QStringLiteral("123"));
    EXPECT_EQ(r.punches[2].time, QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    const ClockRecords byTime = read("1001,乙,2024-03-02 17:00:00\n123,甲,2024-03-02 08:00:00\n", ReadOrder::ByTime);
    EXPECT_EQ(byTime.codes[static_cast<size_t>(byTime.punches[0].code)].Code, QStringLiteral("123"));

    // Codes of one length by their text; punches at one time by time keep the file's order.
    const QByteArray same = "B7,丙,2024-03-02 08:00:00\nA9,丁,2024-03-02 08:00:00\n"
                            "B7,丙,2024-03-01 08:00:00\nA9,丁,2024-03-01 09:00:00\n";
    QStringList seen;
    for (const ReadOrder order : {ReadOrder::ByStaffNo, ReadOrder::ByTime}) {
        const ClockRecords r2 = read(same, order);
        for (const ReadPunch& p : r2.punches)
            seen << r2.codes[static_cast<size_t>(p.code)].Code + p.time.toString(QStringLiteral(" d/H"));
    }
    EXPECT_EQ(seen.join(u','), QStringLiteral("A9 1/9,A9 2/8,B7 1/8,B7 2/8,B7 1/8,A9 1/9,B7 2/8,A9 2/8"));
}

// Files from Chinese office PCs are often GBK with CRLF; a byte-order mark says the encoding; a file that
// reads cleanly in neither UTF-8 nor GB18030 is refused with the line concerned.
TEST_F(ClockImportTest, TheReaderTakesUtf8Gb18030AndMarkedFilesAndRefusesOthersByLine)
{
    const QString text = QStringLiteral("10005,张三,2024-03-02 07:56:00\r\n10006,李四丰,2024-03-02 17:03\r\n");
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray readable[] = {text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), gb(text), utf16(text)};
    for (const QByteArray& bytes : readable) {
        const ClockRecords r = read(bytes);
        ASSERT_EQ(r.codes.size(), 2u) << bytes.toHex().toStdString();
        EXPECT_EQ(r.codes[0].Code, QStringLiteral("10005"));
        EXPECT_EQ(r.codes[0].Name, QStringLiteral("张三"));
        EXPECT_EQ(r.codes[1].Name, QStringLiteral("李四丰"));
        EXPECT_EQ(r.punches.size(), 2u);
    }
    // Line 3 holds bytes that are neither UTF-8 nor GB18030 (a lone lead byte before a line end).
    const QByteArray broken = gb(text) + QByteArray("10007,\x81,2024-03-02 08:00\r\n");
    try {
        read(broken);
        ADD_FAILURE() << "read a broken file";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("第3行："))) << e.message().toStdString();
    }
}

TEST_F(ClockImportTest, TheCheckMatchesCodesAsGivenOrInSixDigitFormToStaffAndFormalNumbers)
{
    staff("000123", "甲");
    staff("12345", "乙");
    staff("000200", "丙", {}, QStringLiteral("000777"));
    staff("1001", "丁");
    staff("000300", "戊", {}, QStringLiteral("55"));
    struct Case {
        const char* code;
        bool matched;
        bool isStaffNo;
        const char* staffNo;
    };
    const Case cases[] = {
        {"123", true, true, "000123"},    // six-digit form
        {"12345", true, true, "12345"},   // as given
        {"1001", true, true, "1001"},     // a short staff number as given
        {"001001", false, false, ""},     // six digits match only as they are
        {"777", true, false, "000200"},   // formal number, six-digit form
        {"55", true, false, "000300"},    // formal number as given
        {"888", false, false, ""},
    };
    std::vector<ReadCode> codes;
    for (const Case& k : cases)
        codes.push_back({QString::fromUtf8(k.code), QString(), false, false, {}});
    const CheckCounts c = CheckReadCodes(db(), codes);
    EXPECT_EQ(c.matched, 5);
    EXPECT_EQ(c.unmatched, 2);
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].Matched, cases[i].matched) << cases[i].code;
        EXPECT_EQ(codes[i].IsStaffNo, cases[i].isStaffNo) << cases[i].code;
        EXPECT_EQ(codes[i].staffNo, QString::fromUtf8(cases[i].staffNo)) << cases[i].code;
    }
}

TEST_F(ClockImportTest, AnImportReplacesOnlyEarlierImportsOverWholeDaysAndIsAllOrNothing)
{
    staff("000123", "甲");
    staff("000200", "丙", {}, QStringLiteral("000777"));
    const auto put = [&](const char* code, const QDateTime& t, const QVariant& isStaffNo, const QVariant& item = {}) {
        db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号, 考勤项目名称) VALUES (?, ?, ?, ?)"),
                  {QString::fromUtf8(code), t, isStaffNo, item});
    };
    put("000123", QDateTime(QDate(2024, 3, 31), QTime(23, 30)), 1);          // earlier import, last day's evening
    put("000123", QDateTime(QDate(2024, 4, 1), QTime(8, 0)), 1);             // outside: stays
    put("000123", QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QVariant());    // clock upload: stays
    put("000123", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QVariant(), QStringLiteral("事假"));  // hand entry: stays
    put("000200", QDateTime(QDate(2024, 3, 6), QTime(8, 0)), 0);             // earlier import via 正式工号

    ClockRecords r = read("123,甲,2024-03-04 08:00:00\n123,甲,2024-03-04 17:00:00\n777,丙,2024-03-04 08:01:00\n999,无,2024-03-04 08:00:00\n");
    CheckReadCodes(db(), r.codes);

    refuseInsertsOf(QStringLiteral("000200"));
    EXPECT_THROW(ImportClockRecords(db(), r, first, last, std::nullopt, {}), AppError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")), 5);  // nothing deleted either
    db().execBatch({QStringLiteral("DROP TRIGGER refuse_punch") + (db().engine() == SqlEngine::SQLite ? QString() : QStringLiteral(" ON 考勤机数据"))});

    const ImportCounts c = ImportClockRecords(db(), r, first, last, std::nullopt, {});
    EXPECT_EQ(c.inserted, 3);
    EXPECT_EQ(c.replaced, 2);
    EXPECT_EQ(c.notMatched, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE 是否工号 = 0 AND CodeNo = '000200'")), 1);
    EXPECT_EQ(ReadPunchesOf(db(), "000123", first, QDate(2024, 4, 1)).size(), 4u);  // 2 imported, upload, April
    EXPECT_EQ(ReadHandEntriesOf(db(), "000123", QDate(2024, 3, 5)).size(), 1u);

    // Imported again: the same rows, not twice as many.
    ImportClockRecords(db(), r, first, last, std::nullopt, {});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")), 6);

    // A clerk's import takes the unit's members only; with nobody importable nothing changes.
    const ImportCounts limited = ImportClockRecords(db(), r, first, last, QSet<QString>{QStringLiteral("000200")}, {});
    EXPECT_EQ(limited.inserted, 1);
    EXPECT_EQ(limited.notMember, 2);
    const ImportCounts none = ImportClockRecords(db(), r, first, last, QSet<QString>{}, {});
    EXPECT_EQ(none.inserted, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")), 6);
}

// Two files of one period, imported one after the other: each replaces earlier imports of its own staff
// over its own days only, and says beforehand how many stored rows that is.
TEST_F(ClockImportTest, EachFileReplacesOnlyItsOwnStaffOverItsOwnDays)
{
    staff("000123", "甲");
    staff("000200", "丙");
    const auto import = [&](const QByteArray& text, int expectReplaced) {
        ClockRecords r = read(text);
        CheckReadCodes(db(), r.codes);
        const auto days = ClockRecordDays(r);
        EXPECT_TRUE(days.has_value());
        if (!days)
            return;
        EXPECT_EQ(ImportedPunchesToReplace(db(), r, days->first, days->second, std::nullopt), expectReplaced);
        EXPECT_EQ(ImportClockRecords(db(), r, days->first, days->second, std::nullopt, {}).replaced, expectReplaced);
    };
    const QByteArray firstHalf = "123,甲,2024-03-02 08:00\n123,甲,2024-03-15 17:00\n200,丙,2024-03-10 08:00\n";
    const QByteArray secondHalf = "123,甲,2024-03-16 08:00\n123,甲,2024-03-30 17:00\n";
    import(firstHalf, 0);
    import(secondHalf, 0);
    EXPECT_EQ(ReadPunchesOf(db(), "000123", first, last).size(), 4u);
    EXPECT_EQ(ReadPunchesOf(db(), "000200", first, last).size(), 1u);
    // The first file again replaces its own three rows and nothing of the second.
    import(firstHalf, 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")), 5);
    // A file of 丙 alone over the whole period leaves 甲 alone.
    import("200,丙,2024-03-01 08:00\n200,丙,2024-03-31 17:00\n", 1);
    EXPECT_EQ(ReadPunchesOf(db(), "000123", first, last).size(), 4u);
    EXPECT_EQ(ReadPunchesOf(db(), "000200", first, last).size(), 2u);
    EXPECT_FALSE(ClockRecordDays(ClockRecords()).has_value());
}

TEST_F(ClockImportTest, ALargeImportStoresEveryPunchOnceUnderItsStaffNumber)
{
    staff("000123", "甲");
    staff("000200", "丙", {}, QStringLiteral("000777"));
    // Two punches first: the large import after it runs as many statements.
    ClockRecords small = read("123,甲,2024-03-01 08:00:00\n777,丙,2024-03-01 08:01:00\n");
    CheckReadCodes(db(), small.codes);
    qint64 before = db().statementCount();
    EXPECT_EQ(ImportClockRecords(db(), small, first, last, std::nullopt, {}).inserted, 2);
    const qint64 smallStatements = db().statementCount() - before;
    QByteArray text;
    for (int i = 0; i < 701; ++i) {
        const QDateTime t(QDate(2024, 3, 1).addDays(i / 30), QTime(8 + i % 30 / 3, i % 60));
        text += (i % 2 ? "777,丙," : "123,甲,") + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + '\n';
    }
    ClockRecords r = read(text);
    CheckReadCodes(db(), r.codes);
    before = db().statementCount();
    const ImportCounts large = ImportClockRecords(db(), r, first, last, std::nullopt, {});
    EXPECT_EQ(db().statementCount() - before, smallStatements);
    EXPECT_EQ(large.inserted, 701);
    EXPECT_EQ(large.replaced, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = '000123' AND 是否工号 = 1")), 351);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = '000200' AND 是否工号 = 0")), 350);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = '000123' AND 时间 = ?"),
                    {QDateTime(QDate(2024, 3, 24), QTime(11, 40))}),
              1);  // the 701st punch
}

// Staff numbers reach the server as data: one with a backslash, quotes and a tab replaces its own rows
// only, not those of the number without the backslash; two imports in one transaction each replace their
// own staff, the second not the first's.
TEST_F(ClockImportTest, ImportsInOneTransactionReplaceExactlyTheirOwnStaffNumbers)
{
    const QString odd = QStringLiteral("A\\B'C\"D\t1");
    const QString near = QStringLiteral("AB'C\"D\t1");
    staff(QStringLiteral("000123"), QStringLiteral("甲"));
    staff(odd, QStringLiteral("乙"), {}, QStringLiteral("000888"));
    staff(near, QStringLiteral("丙"), {}, QStringLiteral("000999"));
    for (const QString& no : {QStringLiteral("000123"), odd, near})
        db().exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号) VALUES (?, ?, 0)"),
                  {no, QDateTime(QDate(2024, 3, 2), QTime(8, 0))});
    ClockRecords first123 = read("123,甲,2024-03-04 08:00:00\n123,甲,2024-03-04 17:00:00\n");
    ClockRecords firstOdd = read("888,乙,2024-03-05 08:00:00\n");
    CheckReadCodes(db(), first123.codes);
    CheckReadCodes(db(), firstOdd.codes);
    ASSERT_EQ(firstOdd.codes.front().staffNo, odd);
    {
        Transaction t(db());
        EXPECT_EQ(ImportClockRecords(db(), first123, first, last, std::nullopt, {}).replaced, 1);
        EXPECT_EQ(ImportClockRecords(db(), firstOdd, first, last, std::nullopt, {}).replaced, 1);
        t.commit();
    }
    const auto rowsOf = [&](const QString& no) {
        return count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = ?"), {no});
    };
    EXPECT_EQ(rowsOf(QStringLiteral("000123")), 2);
    EXPECT_EQ(rowsOf(odd), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = ? AND 时间 = ?"),
                    {odd, QDateTime(QDate(2024, 3, 5), QTime(8, 0))}),
              1);
    EXPECT_EQ(rowsOf(near), 1);
}

// Punches stored for days of a sheet already submitted or approved do not reach it: the import says how
// many, naming the sheets, and that they must be refused and matched again. A refused or unsubmitted sheet,
// a day outside the sheet's period and a day the employee is no member of are not counted.
TEST_F(ClockImportTest, AnImportSaysWhichPunchesLieOnDaysOfSubmittedOrApprovedSheets)
{
    for (const char* no : {"000123", "000200", "000300"})
        staff(QString::fromLatin1(no), QStringLiteral("某"));
    const qint64 a = unit("A", "D1", 25), b = unit("B", "D2"), c = unit("C", "D3");
    member(a, "D1", "P1", "000123");
    member(b, "D2", "P2", "000200", QDate(2024, 3, 5));
    member(c, "D3", "P3", "000300");
    const auto sheet = [&](const char* number, qint64 unitId, const char* staffNo, const char* postCode, const QVariant& submitted,
                           const QVariant& decided = {}, const QVariant& passed = {}) {
        db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 审批日期, 审批通过, 流水号, 按小时) "
                                 "VALUES (?, ?, '202403', ?, ?, ?, 1, 0)"),
                  {QString::fromLatin1(number), unitId, submitted, decided, passed});
        db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号) VALUES (?, ?, ?)"),
                  {QString::fromLatin1(number), QString::fromLatin1(staffNo), QString::fromLatin1(postCode)});
    };
    const QDateTime on(QDate(2024, 3, 28), QTime(9, 0));
    sheet("24030001", a, "000123", "P1", on);                  // submitted, in approval; period 26 Feb - 25 Mar
    sheet("24030002", b, "000200", "P2", on, on, 1);           // approved, but 000200 is a member from 5 Mar
    sheet("24030003", c, "000300", "P3", on, on, 0);           // refused
    ClockRecords r = read("123,甲,2024-03-04 08:00:00\n123,甲,2024-03-04 17:00:00\n123,甲,2024-03-26 08:00:00\n"
                          "200,乙,2024-03-04 08:00:00\n200,乙,2024-03-05 08:00:00\n300,丙,2024-03-04 08:00:00\n");
    CheckReadCodes(db(), r.codes);
    const QStringList closedSheets{QStringLiteral("24030001（A组 202403）"), QStringLiteral("24030002（B组 202403）")};
    const auto punches = [&] { return count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据")); };
    // Without the clerk's 是 to those sheets nothing is written; a consent naming only one is none.
    const auto refusal = [&](const ClockRecords& file, const ClosedDaysConsent& consent) -> std::optional<ClosedDays> {
        try {
            ImportClockRecords(db(), file, first, last, std::nullopt, consent);
        } catch (const ClosedDaysRefused& e) {
            return e.closed();
        }
        return std::nullopt;
    };
    for (const ClosedDaysConsent& consent : {ClosedDaysConsent{}, ClosedDaysConsent{closedSheets.mid(1)}}) {
        const std::optional<ClosedDays> refused = refusal(r, consent);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->sheets, closedSheets);
        EXPECT_EQ(refused->approved, closedSheets.mid(1));
        EXPECT_EQ(refused->staffNo, QStringLiteral("000123 某、000200 某"));
        EXPECT_EQ(refused->from, QDate(2024, 3, 4));
        EXPECT_EQ(punches(), 0);
    }
    ImportCounts counts = ImportClockRecords(db(), r, first, last, std::nullopt, ClosedDaysConsent{closedSheets});
    EXPECT_EQ(counts.inserted, 6);
    EXPECT_EQ(counts.onClosedSheets, 3);
    EXPECT_EQ(counts.closedSheets,
              QStringList({QStringLiteral("24030001（A组 202403）"), QStringLiteral("24030002（B组 202403）")}));
    const QString notice = ClosedSheetsNotice(counts);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("其中3条考勤记录所在日期属于已提交或已审批的考勤表：24030001（A组 202403）、24030002"))) << notice.toStdString();
    // The submitted sheet is to be refused and built again; the approved one keeps its days.
    EXPECT_TRUE(notice.contains(QStringLiteral("\n已提交的24030001（A组 202403）须审批不同意后重新生成该月的考勤表"))) << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QStringLiteral("\n已审批的24030002（B组 202403）保持不变，这些日期仍按其计算。"))) << notice.toStdString();

    // A file of the same days without 甲's 17:00 of the 4th: the row it removes from the closed day is named
    // too; a punch stored again as it was is no removal.
    ClockRecords fewer = read("123,甲,2024-03-04 08:00:00\n123,甲,2024-03-26 08:00:00\n");
    CheckReadCodes(db(), fewer.codes);
    const std::optional<ClosedDays> removal = refusal(fewer, {});
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->sheets, closedSheets.mid(0, 1));
    EXPECT_EQ(removal->from, QDate(2024, 3, 4));
    EXPECT_EQ(punches(), 6);
    counts = ImportClockRecords(db(), fewer, first, last, std::nullopt, ClosedDaysConsent{closedSheets.mid(0, 1)});
    EXPECT_EQ(counts.replaced, 3);
    EXPECT_EQ(counts.onClosedSheets, 1);
    EXPECT_EQ(counts.replacedOnClosedSheets, 1);
    EXPECT_TRUE(ClosedSheetsNotice(counts).startsWith(
        QStringLiteral("其中1条考勤记录和1条被删除的原有考勤记录所在日期属于已提交或已审批的考勤表：24030001（A组 202403）。")))
        << ClosedSheetsNotice(counts).toStdString();

    // The submitted sheet gone on past may not be agreed any more; the approved one keeps nothing.
    EXPECT_THROW(RefuseSheetChangedSinceSubmission(db(), QStringLiteral("24030001")), AppError);
    EXPECT_NO_THROW(RefuseSheetChangedSinceSubmission(db(), QStringLiteral("24030002")));
    // The same file again changes no punch of a closed day: nothing to ask.
    EXPECT_EQ(ImportClockRecords(db(), fewer, first, last, std::nullopt, {}).inserted, 2);

    // Once the sheets are refused, the same import is said plainly.
    db().exec(QStringLiteral("UPDATE 考勤表 SET 审批日期 = ?, 审批通过 = 0"), {on});
    counts = ImportClockRecords(db(), r, first, last, std::nullopt, {});
    EXPECT_EQ(counts.onClosedSheets, 0);
    EXPECT_TRUE(counts.closedSheets.isEmpty());
    EXPECT_EQ(ClosedSheetsNotice(counts), QString());
}

// Two workstations import overlapping files of the same staff at the same moment: the second waits for the
// first, and the punches end as one import after the other gives them, each once.
TEST_F(ClockImportTest, TwoWorkstationsImportingOverlappingFilesAtOnceStoreEachPunchOnce)
{
    staff(QStringLiteral("E1"), QStringLiteral("甲"));
    staff(QStringLiteral("E2"), QStringLiteral("乙"));
    const auto fileOf = [](int fromDay, int toDay) {
        QByteArray text;
        for (int d = fromDay; d <= toDay; ++d)
            for (const char* code : {"E1", "E2"})
                for (const char* time : {"08:00:00", "17:00:00"})
                    text += QByteArray(code) + ",某," + QDate(2024, 3, d).toString(Qt::ISODate).toLatin1() + ' ' + time + '\n';
        return text;
    };
    std::array<ClockRecords, 2> files = {read(fileOf(1, 10)), read(fileOf(5, 15))};
    for (ClockRecords& f : files)
        CheckReadCodes(db(), f.codes);
    const auto contents = [&] {
        QStringList rows;
        db().scan(QStringLiteral("SELECT CodeNo, 时间, 是否工号 FROM 考勤机数据 ORDER BY CodeNo, 时间"), {}, [&](const SqlRowView& r) {
            rows << r.text(0) + u' ' + r.dateTime(1).toString(Qt::ISODate) + u' ' + r.text(2);
        });
        return rows;
    };
    const auto importFile = [&](Database& on, int w) {
        const auto days = ClockRecordDays(files[static_cast<size_t>(w)]);
        return ImportClockRecords(on, files[static_cast<size_t>(w)], days->first, days->second, std::nullopt, {}).inserted;
    };
    importFile(db(), 0);
    importFile(db(), 1);
    const QStringList serial = contents();
    ASSERT_EQ(serial.size(), 60);
    ASSERT_EQ(QSet<QString>(serial.begin(), serial.end()).size(), 60);

    const ConnectionSettings s = settings();
    for (int round = 0; round < 10; ++round) {
        db().exec(QStringLiteral("DELETE FROM 考勤机数据"));
        std::array<QString, 2> failures;
        std::array<int, 2> inserted = {0, 0};
        std::atomic<int> ready = 0;
        auto run = [&](int w) {
            try {
                auto own = Database::open(s);
                ++ready;
                while (ready.load() < 2)
                    std::this_thread::yield();
                inserted[static_cast<size_t>(w)] = importFile(*own, w);
            } catch (const AppError& e) {
                failures[static_cast<size_t>(w)] = e.message();
            }
        };
        std::thread one(run, 0), two(run, 1);
        one.join();
        two.join();
        EXPECT_TRUE(failures[0].isEmpty() && failures[1].isEmpty())
            << "round " << round << ": " << failures[0].toStdString() << " / " << failures[1].toStdString();
        EXPECT_EQ(inserted[0] + inserted[1], 84) << "round " << round;
        EXPECT_EQ(contents(), serial) << "round " << round;
    }
}

TEST_F(ClockImportTest, MembersOfTheUnitForTheMonth)
{
    const qint64 u = unit("A", "D1");
    member(u, "D1", "P1", "000001", QDate(2024, 3, 20));
    member(u, "D1", "P1", "000002", QDate(2024, 4, 2));
    const QSet<QString> m = UnitMemberStaffNos(db(), u, 2024, 3);
    EXPECT_EQ(m, QSet<QString>{QStringLiteral("000001")});
}

} // namespace
