// The bank-card file read back byte for byte, its refusals, and the layout editor's checks.
#include "payroll/payroll_fixture.h"

#include "payout/BankCardFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Builds bank files in memory from a layout and employee rows, writes them to disk, and checks and
// saves layouts in the database. This complete layout is the common starting point: tests copy it,
// change a few fields and compare the outcome. BuildBankFiles turns layout, rows, date and path
// into paths with GBK bytes, and WriteBankFiles takes such a list plus the paths agreed to be
// replaced. CheckBankLayout returns one objection at a time until none is left, and SaveBankLayout
// stores the result.
BankLayout Example()
{
    BankLayout l;
    l.bank = "工行";
    l.saved = true;
    l.headerTemplate = "总数,金额,日期";
    l.headerSeparator = ",";
    l.oneFile = true;
    l.headerFirst = true;
    l.headerAmountPicture = "0";
    l.datePicture = "yyyy年mm月dd日";
    l.dataTemplate = "卡号,姓名,金额";
    l.dataSeparator = ",";
    l.dataAmountPicture = "0.00";
    l.dataKeepsDecimals = true;
    l.dataSuffix = ".txt";
    l.countPicture = "0";
    return l;
}

// Number, name, card, amount in hundredths and ID number: 100000 is written as 1000.00. The second
// row has no ID number, which shows up as an empty last field when the template asks for one.
const std::vector<BankCardRow> kRows = {{"001", "员工甲", "K1", 100000, "110101"}, {"002", "员工乙", "K2", 23450, ""}};
// A fixed day keeps the expected header text the same whenever the tests run.
const QDate kToday(2022, 2, 15);

QString Text(const QByteArray& gbk)
{
    QStringDecoder d("GBK");
    return d.decode(gbk);
}

TEST(BankCardFileBuild, WorkedExampleAndVariants)
{
    // The header counts 2 rows and adds 100000 + 23450 = 123450, left in hundredths because the
    // layout does not keep decimals there. The data lines keep them, so 23450 becomes 234.50.
    const QString l1 = "2,123450,2022年02月15日\r\n", l2 = "K1,员工甲,1000.00\r\n", l3 = "K2,员工乙,234.50\r\n";
    auto one = BuildBankFiles(Example(), kRows, kToday, "/data/工资/202202");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].path, "/data/工资/202202.txt");
    EXPECT_EQ(one[0].bytes, QStringEncoder("GBK").encode(l1 + l2 + l3));
    // Compared as text too: had a character been lost in encoding, both sides of the byte
    // comparison could have lost it alike.
    EXPECT_EQ(Text(one[0].bytes), l1 + l2 + l3);

    struct Variant {
        const char* what;
        std::function<void(BankLayout&)> change;
        // Path and decoded text of the files expected, in the order they are returned, the header
        // file first when it is separate.
        std::vector<std::pair<QString, QString>> files;
    };
    // A template is cut at its separator, and a piece is replaced only if it matches a field name
    // exactly; anything else is written as it stands. So RMB repeats on each row, and a name with
    // a blank before it is printed literally. With an empty separator the whole header template is
    // a single piece, which matches no field.
    const std::vector<Variant> variants = {
        {"header last", [](BankLayout& l) { l.headerFirst = false; }, {{"/data/工资/202202.txt", l2 + l3 + l1}}},
        {"two files", [](BankLayout& l) { l.oneFile = false; l.headerSuffix = ".hdr"; },
         {{"/data/工资/D202202.hdr", l1}, {"/data/工资/202202.txt", l2 + l3}}},
        {"name first", [](BankLayout& l) { l.dataTemplate = "姓名,卡号"; },
         {{"/data/工资/202202.txt", l1 + "员工甲,K1\r\n员工乙,K2\r\n"}}},
        {"fixed text", [](BankLayout& l) { l.dataTemplate = "卡号,RMB,金额,身份证"; },
         {{"/data/工资/202202.txt", l1 + "K1,RMB,1000.00,110101\r\nK2,RMB,234.50,\r\n"}}},
        {"blank beside separator", [](BankLayout& l) { l.dataTemplate = "卡号, 姓名"; },
         {{"/data/工资/202202.txt", l1 + "K1, 姓名\r\nK2, 姓名\r\n"}}},
        {"trailing separator", [](BankLayout& l) { l.dataTemplate = "卡号,"; },
         {{"/data/工资/202202.txt", l1 + "K1,\r\nK2,\r\n"}}},
        {"x100 with 0, count alone", [](BankLayout& l) { l.dataKeepsDecimals = false; l.dataAmountPicture = "0";
                                              // Without decimals the picture 0 writes 100000 as it
                                              // is, and the count picture 000000 pads 2 to 000002.
                                              l.dataTemplate = "金额"; l.headerTemplate = "总数"; l.countPicture = "000000"; },
         {{"/data/工资/202202.txt", "000002\r\n100000\r\n23450\r\n"}}},
        {"empty header separator", [](BankLayout& l) { l.headerSeparator.clear(); l.headerTemplate = "总数金额"; },
         {{"/data/工资/202202.txt", "总数金额\r\n" + l2 + l3}}},
        {"header amount kept", [](BankLayout& l) { l.headerKeepsDecimals = true; l.headerAmountPicture = "0.00";
                                        // The first piece is no field name and stays literal,
                                        // while the total 123450, with decimals kept, becomes
                                        // 1234.50.
                                        l.headerTemplate = "银行代号,金额"; },
         {{"/data/工资/202202.txt", "银行代号,1234.50\r\n" + l2 + l3}}},
        {"empty date picture", [](BankLayout& l) { l.datePicture.clear(); l.headerTemplate = "日期"; },
         {{"/data/工资/202202.txt", "2022-02-15\r\n" + l2 + l3}}},
        {"no header", [](BankLayout& l) { l.headerTemplate.clear(); }, {{"/data/工资/202202.txt", l2 + l3}}},
        {"no header, two files", [](BankLayout& l) { l.headerTemplate.clear(); l.oneFile = false; },
         {{"/data/工资/202202.txt", l2 + l3}}},
    };
    for (const Variant& v : variants) {
        // A fresh copy for each variant, so that no change carries over into the next.
        BankLayout l = Example();
        v.change(l);
        const auto files = BuildBankFiles(l, kRows, kToday, "/data/工资/202202");
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(files.size(), v.files.size()) << v.what;
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].path, v.files[i].first) << v.what;
            EXPECT_EQ(Text(files[i].bytes), v.files[i].second) << v.what;
        }
    }
}

TEST(BankCardFileBuild, PathsAndEmptyList)
{
    BankLayout l = Example();
    l.oneFile = false;
    l.headerSuffix = ".hdr";
    // A path ending in a slash has an empty file name, leaving only the D prefix and the suffixes.
    // With no rows the header still states a count and total of zero, and the data file is still
    // listed, with no bytes.
    auto files = BuildBankFiles(l, {}, kToday, "/out/");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "/out/D.hdr");
    EXPECT_EQ(files[1].path, "/out/.txt");
    EXPECT_EQ(Text(files[0].bytes), "0,0,2022年02月15日\r\n");
    EXPECT_TRUE(files[1].bytes.isEmpty());
    // The suffix is added even when the name already ends in it.
    EXPECT_EQ(BuildBankFiles(Example(), kRows, kToday, "bank.txt")[0].path, "bank.txt.txt");
    // Backslashes separate folders as well, and the folder part keeps its last separator so that a
    // file name can follow directly.
    EXPECT_EQ(SplitOutputPath("D:\\工资\\202202"), (std::pair<QString, QString>{"D:\\工资\\", "202202"}));
}

TEST(BankCardFileBuild, Refusals)
{
    struct Case {
        const char* what;
        std::function<void(BankLayout&)> change;
        std::vector<BankCardRow> rows;
        // Only a part of the message, enough to show which setting or employee it names.
        const char* message;
    };
    // A layout never saved and one without a data template get the same answer. Hangul has no
    // place in GBK, so the last row must be refused by employee number and name.
    const std::vector<Case> cases = {
        {"never saved", [](BankLayout& l) { l.saved = false; }, kRows, "尚未设置"},
        {"no data template", [](BankLayout& l) { l.dataTemplate.clear(); }, kRows, "尚未设置"},
        {"bad amount picture", [](BankLayout& l) { l.dataAmountPicture = "0,00"; }, kRows, "金额格式“0,00”"},
        {"bad count picture", [](BankLayout& l) { l.countPicture = "N"; }, kRows, "总数格式“N”"},
        {"bad date picture", [](BankLayout& l) { l.datePicture = "hh"; }, kRows, "日期格式“hh”"},
        {"not in GBK", [](BankLayout&) {}, {{"007", "김철수", "K7", 100, ""}}, "员工007 김철수"},
    };
    for (const Case& c : cases) {
        BankLayout l = Example();
        c.change(l);
        const QString m = messageOf([&] { BuildBankFiles(l, c.rows, kToday, "/tmp/x"); });
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.message))) << c.what << " " << m.toStdString();
    }
}

TEST(BankCardFileBuild, StoredTextsThatWouldAddLinesOrFieldsAreRefusedByEmployee)
{
    struct Case {
        const char* what;
        std::function<void(BankLayout&)> change;
        BankCardRow row;
        const char* field;  // empty: accepted
    };
    // Built from a character, since a C string literal would be read only up to the NUL.
    const QString nul(QChar(0));
    // The separators of both header and data are forbidden in the fields, even though the rows
    // never appear in the header. A blank is refused only when it is itself a separator, and a
    // line break in the ID number matters only when the template uses that field.
    const std::vector<Case> cases = {
        {"pasted CR LF in the card", [](BankLayout&) {}, {"003", "员工丙", "6222\r\n", 100, ""}, "卡号"},
        {"LF in the name", [](BankLayout&) {}, {"003", "员工\n丙", "6222", 100, ""}, "姓名"},
        {"NUL in the ID number", [](BankLayout& l) { l.dataTemplate = "卡号,身份证"; },
         {"003", "员工丙", "6222", 100, "1101" + nul + "01"}, "身份证号码"},
        {"data separator in the card", [](BankLayout&) {}, {"003", "员工丙", "62,22", 100, ""}, "卡号"},
        {"header separator in the name", [](BankLayout& l) { l.headerSeparator = "|"; l.headerTemplate = "总数|金额"; },
         {"003", "员工|丙", "6222", 100, ""}, "姓名"},
        {"blank separator, blank in the name", [](BankLayout& l) { l.dataSeparator = " "; l.dataTemplate = "卡号 姓名 金额"; },
         {"003", "Ann Lee", "6222", 100, ""}, "姓名"},
        {"blank kept when no field is cut by it", [](BankLayout&) {}, {"003", "Ann Lee", "6222", 100, ""}, ""},
        {"unused field not looked at", [](BankLayout&) {}, {"003", "员工丙", "6222", 100, "1101\n01"}, ""},
    };
    for (const Case& c : cases) {
        BankLayout l = Example();
        c.change(l);
        // Two acceptable rows come first, so the message has to single out employee 003 rather
        // than the first row.
        std::vector<BankCardRow> rows = kRows;
        rows.push_back(c.row);
        const QString m = messageOf([&] { BuildBankFiles(l, rows, kToday, "/tmp/x"); });
        const QString field = QString::fromUtf8(c.field);
        // The message is compared whole; an empty one means the row was accepted.
        EXPECT_EQ(m, field.isEmpty() ? QString()
                                     : QStringLiteral("员工003 %1的%2中有回车、换行、空字符或银行文件的分隔符，不能生成银行文件，请先修改")
                                           .arg(c.row.name, field))
            << c.what;
    }
}

class BankCardFileWrite : public UiTest {};

TEST_F(BankCardFileWrite, AFileThatCannotBeWrittenWholeLeavesBothEarlierFiles)
{
    QTemporaryDir dir;
    const QString hdr = dir.filePath("Dpay.hdr"), dat = dir.filePath("pay.txt");
    for (const QString& path : {hdr, dat}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The path is part of the contents, so the two earlier files differ and a mix-up between
        // them would show.
        f.write("earlier " + path.toUtf8());
    }
    // The size of the short file once reported "written": below the write buffer, above the disk's room.
    const std::vector<BankFileOutput> files = {{hdr, "H\r\n"}, {dat, QByteArray(13514, '6')}};
    QString message;
    {
        // The limit lies between the two sizes: the 3 bytes of header fit, the 13514 bytes of data
        // do not. The failure therefore comes with the second file, when the first must not have
        // been replaced either. The block ends the limit before the files are looked at.
        FileSizeLimit limit(12288);
        ASSERT_TRUE(limit.active());
        // Both paths are already agreed to, so the call goes on to writing instead of returning a
        // path to ask about.
        message = messageOf([&] { WriteBankFiles(files, {hdr, dat}); });
    }
    EXPECT_EQ(message, QStringLiteral("无法写入文件“%1”：文件超过了允许的大小").arg(QDir::toNativeSeparators(dat)));
    for (const QString& path : {hdr, dat}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "earlier " + path.toUtf8());
    }
    // Hidden files are counted as well, so a temporary file left behind would make more than two.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The bank file holds card numbers and amounts: its owner's alone, whatever the umask.
TEST_F(BankCardFileWrite, TheFilesAreTheirOwnersAloneWhateverTheUmask)
{
    QTemporaryDir dir;
    const QString hdr = dir.filePath("Dpay.hdr"), dat = dir.filePath("pay.txt");
    // A umask of 0 takes no permissions away, so the mode found below is the one the writer itself
    // asked for. It is restored before the first ASSERT can leave the test.
    const mode_t old = ::umask(0);
    // No value returned means everything was written; a path would mean a file still needs
    // agreement.
    const bool written = !WriteBankFiles({{hdr, "H\r\n"}, {dat, "6201 100.00\r\n"}}, {});
    ::umask(old);
    ASSERT_TRUE(written);
    for (const QString& path : {hdr, dat}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for group and others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
    }
}

// Each file already there is named in turn until the clerk agreed to replace it; until all are agreed
// nothing is written.
TEST_F(BankCardFileWrite, AnExistingFileIsReplacedOnlyOnceAgreed)
{
    QTemporaryDir dir;
    const QString hdr = dir.filePath("Dpay.hdr"), dat = dir.filePath("pay.txt");
    QFile f(hdr);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old header");
    f.close();
    QFile g(dat);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("old data");
    g.close();
    const std::vector<BankFileOutput> files = {{hdr, "H\r\n"}, {dat, "D\r\n"}};
    // Reads both files in one go, joined by a bar; if either cannot be opened the result is empty
    // and matches none of the expected texts.
    const auto stored = [&] {
        QFile a(hdr), b(dat);
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) ? a.readAll() + '|' + b.readAll() : QByteArray();
    };
    EXPECT_EQ(WriteBankFiles(files, {}), hdr);
    EXPECT_EQ(stored(), "old header|old data");
    EXPECT_EQ(WriteBankFiles(files, {hdr}), dat);
    EXPECT_EQ(stored(), "old header|old data");
    // The order of the file list decides which path is named, not the order of agreement: with
    // only the data file agreed, the header file is asked about again.
    EXPECT_EQ(WriteBankFiles(files, {dat}), hdr);
    EXPECT_EQ(stored(), "old header|old data");
    EXPECT_EQ(WriteBankFiles(files, {hdr, dat}), std::nullopt);
    EXPECT_EQ(stored(), "H\r\n|D\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // A folder that does not exist: refused, nothing written.
    EXPECT_FALSE(messageOf([&] { WriteBankFiles({{dir.filePath("none/x.txt"), "x"}}, {}); }).isEmpty());
}

class BankLayoutDb : public PayrollTest {};

TEST_F(BankLayoutDb, EditorSaveSequence)
{
    const qint64 id = AddBank(db(), "工行");
    // A bank just added already has a layout to read, with its name filled in but marked as not
    // saved.
    auto fresh = ReadBankLayout(db(), id);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->saved);
    EXPECT_EQ(fresh->bank, "工行");

    struct Case {
        const char* what;
        std::function<void(BankLayout&)> change;
        // The clerk's answers in the order the questions come; a refusal takes none.
        std::vector<MsgResult> answers;
        QStringList shown;
        bool saves;
    };
    // Which fields are required depends on the others: a header suffix only with two files, an
    // amount picture only when decimals are not kept, and the header settings only when there is a
    // header template.
    const std::vector<Case> cases = {
        {"header complete", [](BankLayout&) {}, {}, {}, true},
        {"no separator, No", [](BankLayout& l) { l.headerSeparator.clear(); }, {MsgResult::No}, {"确定文件中无分隔符"}, false},
        {"two files without header suffix", [](BankLayout& l) { l.oneFile = false; }, {MsgResult::Yes},
         {"确定头文件无后缀名"}, true},
        {"one file without header suffix", [](BankLayout& l) { l.oneFile = true; }, {}, {}, true},
        {"header amount missing", [](BankLayout& l) { l.headerAmountPicture.clear(); }, {}, {"请输入头文件金额格式"}, false},
        {"header amount kept", [](BankLayout& l) { l.headerAmountPicture.clear(); l.headerKeepsDecimals = true; }, {}, {}, true},
        {"default date", [](BankLayout& l) { l.datePicture.clear(); }, {MsgResult::Yes}, {"确定日期格式采用计算机默认格式"}, true},
        {"no data template", [](BankLayout& l) { l.dataTemplate.clear(); }, {}, {"请输入数据金额格式"}, false},
        {"no data amount", [](BankLayout& l) { l.dataAmountPicture.clear(); l.dataKeepsDecimals = false; }, {},
         {"请输入数据金额格式"}, false},
        {"no data suffix, No", [](BankLayout& l) { l.dataSuffix.clear(); }, {MsgResult::No}, {"确定数据文件无后缀名"}, false},
        {"no header needs only data", [](BankLayout& l) { l.headerTemplate.clear(); l.headerSeparator.clear();
                                              l.headerAmountPicture.clear(); l.datePicture.clear(); l.dataSuffix.clear(); },
         {MsgResult::Yes}, {"确定数据文件无后缀名"}, true},
        {"bad picture", [](BankLayout& l) { l.dataAmountPicture = "0.00元"; }, {}, {"金额格式“0.00元”无法使用：数字格式只能由“0”、“#”和一个“.”组成"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankLayout l = Example();
        // The example belongs to no bank, so the id ties it to the one added above.
        l.id = id;
        c.change(l);
        // The editor's round: each question answered from the case, a refusal or a No ending it.
        QStringList shown, agreed;
        std::size_t answered = 0;
        bool saves = true;
        // Agreed texts are passed back in, so a question answered Yes is not returned again and
        // the next objection comes up; the loop ends when there is none.
        while (const auto check = CheckBankLayout(l, agreed)) {
            shown << check->text;
            // The order of the tests matters: an answer is used up only for a question and only
            // while one is left, so the count below also shows answers nobody asked for.
            if (!check->question || answered == c.answers.size() || c.answers[answered++] != MsgResult::Yes) {
                saves = false;
                break;
            }
            agreed << check->text;
        }
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(answered, c.answers.size()) << "every answer asked for";
        // The writer refuses what the editor refuses, whatever was agreed.
        const bool refused = !shown.isEmpty() && !CheckBankLayout(l, agreed)->question;
        const QString writerSays = messageOf([&] { SaveBankLayout(db(), l); });
        // The writer asks no questions: a layout the clerk answered No to still saves here without
        // a message, while a bad picture is refused with the same text the editor showed.
        EXPECT_EQ(writerSays, refused ? shown.back() : QString());
    }
    // The cases above saved their variants under this same id, so the plain example is stored last
    // to give the comparison a known state.
    BankLayout l = Example();
    l.id = id;
    SaveBankLayout(db(), l);
    const auto stored = ReadBankLayout(db(), id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->saved);
    EXPECT_EQ(stored->datePicture, l.datePicture);
    EXPECT_TRUE(stored->headerFirst);
    // Comparing the files built from both layouts covers the stored settings that shape this
    // output, without naming them one by one.
    EXPECT_EQ(BuildBankFiles(*stored, kRows, kToday, "/x/a")[0].bytes, BuildBankFiles(l, kRows, kToday, "/x/a")[0].bytes);
    // With the table emptied, the save has no row left for this id and must say so instead of
    // appearing to succeed.
    db().exec("DELETE FROM 银行入卡文件格式");
    EXPECT_EQ(messageOf([&] { SaveBankLayout(db(), l); }), "该银行已被其他用户删除，未能保存");
}

} // namespace
