// Files written whole or not at all: a write that fails past a size (as on a nearly full disk) leaves the
// earlier file as it was and reports the file by name, for every writer of the platform.
#include "opener_fixture.h"
#include "support/DbFixture.h"
#include "support/FileSizeLimit.h"

#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/AttachmentStore.h"
#include "platform/Connections.h"
#include "platform/DesktopServices.h"
#include "platform/xlsx/ExcelWorkbook.h"
#include "platform/screens/Printer.h"
#include "platform/SafeFile.h"
#include "platform/clock/SimulatedTimeClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

constexpr rlim_t kLimit = 4096;
const QString kTooLarge = QStringLiteral("文件超过了允许的大小");

QByteArray Bytes(int size, int seed = 0)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + (i * 7 + seed) % 26);
    return b;
}

// Bytes that do not compress.
QByteArray Noise(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The folder's entries besides the ones named: a failed write leaves no temporary file behind.
QStringList Others(const QString& folder, const QStringList& known)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!known.contains(name))
            out << name;
    return out;
}

TEST(SafeFileTest, AFailedWriteKeepsTheEarlierFileAndNamesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("银行.txt"));
    const QByteArray earlier = Bytes(3000, 1);
    // Below Qt's write buffer and above it: the buffered tail must fail as surely as a direct write.
    for (int size : {int(kLimit) + 1, 13514, 200000}) {
        Put(path, earlier);
        QString message;
        {
            FileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.active());
            message = messageOf([&] { WriteWholeFile(path, Bytes(size)); });
        }
        EXPECT_EQ(message, QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), kTooLarge)) << size;
        EXPECT_EQ(Contents(path), earlier) << size;
        EXPECT_EQ(Others(dir.path(), {QStringLiteral("银行.txt")}), QStringList()) << size;
    }
    // Streamed writes: the file is complete only at commit, and never when a write failed.
    {
        FileSizeLimit limit(kLimit);
        SafeFile file(path);
        file.write(Bytes(2000));
        EXPECT_EQ(Contents(path), earlier);
        file.write(Bytes(2000));
        EXPECT_FALSE(messageOf([&] { file.write(Bytes(2000)); }).isEmpty());
        EXPECT_FALSE(messageOf([&] { file.commit(); }).isEmpty());
    }
    EXPECT_EQ(Contents(path), earlier);
    {
        SafeFile file(path);
        file.write(Bytes(5000));
        // Dropped without commit: the earlier file stays.
    }
    EXPECT_EQ(Contents(path), earlier);
    WriteWholeFile(path, Bytes(int(kLimit) + 1));
    EXPECT_EQ(Contents(path), Bytes(int(kLimit) + 1));
    EXPECT_EQ(messageOf([&] { WriteWholeFile(dir.filePath(QStringLiteral("无/x.txt")), "x"); }),
              QStringLiteral("无法写入文件“%1”：文件夹不存在").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("无/x.txt")))));
}

using SafeWritersTest = OpenerTest;

TEST_F(SafeWritersTest, AttachmentsSavedOrExtractedAreWholeOrNotReplaced)
{
    // A program saved where the user chooses.
    const QString target = dir.filePath(QStringLiteral("tool.exe"));
    Put(target, "earlier");
    dialogs().answerFile(target);
    {
        FileSizeLimit limit(kLimit);
        EXPECT_EQ(OpenAttachment(QStringLiteral("tool.exe"), Bytes(10000)), AttachmentOpening::Failed);
    }
    EXPECT_EQ(Contents(target), "earlier");
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(target), kTooLarge));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("下载文件出错!"));

    // A document extracted into the private folder to be opened.
    const QString name = QStringLiteral("合同-%1.pdf").arg(QCoreApplication::applicationPid());
    ASSERT_EQ(OpenAttachment(name, Bytes(100, 2)), AttachmentOpening::Opened);
    const QString extracted = opener->files.last();
    EXPECT_EQ(extracted, AppPaths::PrivateTempFolder() + u'/' + name);
    {
        FileSizeLimit limit(kLimit);
        EXPECT_NE(OpenAttachment(name, Bytes(10000)), AttachmentOpening::Opened);
    }
    EXPECT_EQ(opener->files.size(), 1);
    EXPECT_EQ(Contents(extracted), Bytes(100, 2));
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(extracted), kTooLarge));
    QFile::remove(extracted);
}

TEST_F(SafeWritersTest, TheClocksStateFileKeepsTheLastWholeState)
{
    const QString state = dir.filePath(QStringLiteral("clock.json"));
    {
        SimulatedTimeClock clock(state);
        clock.close();
    }
    const QByteArray earlier = Contents(state);
    ASSERT_FALSE(QJsonDocument::fromJson(earlier).isNull());
    {
        SimulatedTimeClock clock(state);
        clock.generatePunches(1, 1, {QStringLiteral("0012AB34"), QStringLiteral("0012AB35")}, QDate(2024, 3, 1), 30, 4, 7);
        FileSizeLimit limit(kLimit);
        ASSERT_EQ(clock.open(1), ClockResult::Ok);
        clock.close();
        clock.close();
        EXPECT_EQ(Contents(state), earlier);
        // Shown once, naming the file, however often the state cannot be written.
        EXPECT_EQ(dialogs().messages(),
                  QStringList{QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(state), kTooLarge)});
    }
    // Written whole once the disk takes it.
    SimulatedTimeClock reopened(state);
    EXPECT_EQ(reopened.punches(1, 1).size(), 240u);
}

TEST_F(SafeWritersTest, AWorkbookThatCannotBeWrittenLeavesTheEarlierOne)
{
    const QString path = dir.filePath(QStringLiteral("名册.xlsx"));
    {
        ExcelWorkbook book(path);
        book.addSheet(QStringLiteral("旧表"));
        book.writeString(0, 0, QStringLiteral("旧数据"));
        book.save();
    }
    const QByteArray earlier = Contents(path);
    ASSERT_LT(earlier.size(), 3 * 4096);
    ASSERT_GT(earlier.size(), 1024);
    auto bigSheet = [](ExcelWorkbook& book) {
        book.addSheet(QStringLiteral("新表"));
        for (int r = 0; r < 2000; ++r)
            book.writeString(r, 0, QString::fromLatin1(Noise(45, quint32(r)).toBase64()));
    };
    // Edited in place: the copy fits, the edited workbook does not.
    QString message;
    {
        FileSizeLimit limit(3 * 4096);
        message = messageOf([&] {
            ExcelWorkbook book(path);
            bigSheet(book);
            book.save();
        });
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法保存Excel工作簿“%1”").arg(QDir::toNativeSeparators(path)))) << message.toStdString();
    EXPECT_TRUE(message.contains(kTooLarge)) << message.toStdString();
    EXPECT_EQ(Contents(path), earlier);
    // Not even the copy of the earlier workbook fits.
    {
        FileSizeLimit limit(1024);
        message = messageOf([&] { ExcelWorkbook book(path); });
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法保存Excel工作簿“%1”").arg(QDir::toNativeSeparators(path)))) << message.toStdString();
    EXPECT_EQ(Contents(path), earlier);
    // A new workbook: nothing is left at its name.
    const QString fresh = dir.filePath(QStringLiteral("新.xlsx"));
    {
        FileSizeLimit limit(3 * 4096);
        message = messageOf([&] {
            ExcelWorkbook book(fresh);
            bigSheet(book);
            book.save();
        });
    }
    EXPECT_TRUE(message.contains(kTooLarge)) << message.toStdString();
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(Others(dir.path(), {QStringLiteral("名册.xlsx")}), QStringList());
}

TEST_F(SafeWritersTest, APdfCutShortIsNotLeftBehind)
{
    const QString path = dir.filePath(QStringLiteral("打印.pdf"));
    auto print = [&](int pages) {
        Printer printer(path);
        for (int p = 0; p < pages; ++p) {
            if (p)
                printer.NewPage();
            for (int line = 0; line < 40; ++line)
                printer.Print(QStringLiteral("第%1页 第%2行 工资发放明细 %3").arg(p + 1).arg(line + 1).arg(QString::fromLatin1(Noise(24, quint32(p * 40 + line)).toHex())));
        }
        printer.EndDoc();
    };
    print(1);
    ASSERT_GT(QFile(path).size(), 0);
    QFile::remove(path);
    QString message;
    {
        FileSizeLimit limit(kLimit);
        message = messageOf([&] { print(5); });
    }
    EXPECT_EQ(message, QStringLiteral("无法写入文件“%1”：写入出错（文件不完整）").arg(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
