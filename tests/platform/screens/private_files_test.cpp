// Files with personal data are their owner's alone: the data folder, the database with its journal,
// the log and the program's own files in it; an existing folder is narrowed at start, and a settings
// file others can read is reported, not changed.
#include "support/DbFixture.h"

#include "platform/AppPaths.h"
#include "platform/Connections.h"
#include "platform/SafeFile.h"
#include "platform/screens/Printer.h"
#include "platform/SettingsStore.h"
#include "platform/xlsx/ExcelWorkbook.h"
#include "platform/startup/ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The mode bits as stat gives them; -1 when there is no such file.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        oldDataDir_ = qgetenv("HR_DATA_DIR");
        oldSettings_ = qgetenv("HR_SETTINGS_FILE");
        data_ = root_.path() + QStringLiteral("/数据");
        qputenv("HR_DATA_DIR", data_.toUtf8());
        qputenv("HR_SETTINGS_FILE", (root_.path() + QStringLiteral("/settings.ini")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("HR_DATA_DIR", oldDataDir_);
        qputenv("HR_SETTINGS_FILE", oldSettings_);
    }
    static void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }
    QString log() const
    {
        QFile f(data_ + QStringLiteral("/yuntai.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir root_;
    QString data_;
    QByteArray oldDataDir_, oldSettings_;
};

TEST_F(PrivateFilesTest, EveryFileTheProgramCreatesInANewDataFolderIsPrivate)
{
    EXPECT_EQ(AppPaths::DataFolder(), data_);
    EXPECT_EQ(modeOf(data_), 0700);
    WriteErrorLog(QStringLiteral("一行"));
    {
        auto db = OpenEmbeddedDatabase(AppPaths::EmbeddedDatabaseFile());
        // Inside a transaction the journal is on disk beside the database.
        Transaction t(*db);
        db->exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES (?, ?)"), {QStringLiteral("x"), QStringLiteral("1")});
        QStringList files = QDir(data_).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(files.contains(QStringLiteral("yuntai.db-journal")) || files.contains(QStringLiteral("yuntai.db-wal")))
            << files.join(u' ').toStdString();
        for (const QString& name : files)
            EXPECT_EQ(modeOf(data_ + u'/' + name), 0600) << name.toStdString();
        t.commit();
    }
    WriteWholeFile(data_ + QStringLiteral("/timeclock-simulated.json"), "{}");
    const QStringList expected = {QStringLiteral("yuntai.log"), QStringLiteral("yuntai.db"),
                                  QStringLiteral("timeclock-simulated.json")};
    for (const QString& name : expected)
        EXPECT_EQ(modeOf(data_ + u'/' + name), 0600) << name.toStdString();
    // A file saved elsewhere is private too.
    const QString exported = root_.path() + QStringLiteral("/导出.json");
    WriteWholeFile(exported, "{}");
    EXPECT_EQ(modeOf(exported), 0600);
}

// Under umask 000 every file the program creates, inside the private temporary folder or where the user
// saves it (attachments, exports, PDFs, the bank file's writer), is 0600; a file it replaces keeps the
// rights its owner gave it.
TEST_F(PrivateFilesTest, FilesTheProgramCreatesArePrivateWhateverTheUmask)
{
    struct Umask {
        mode_t old = ::umask(0);
        ~Umask() { ::umask(old); }
    } open;
    const QString out = root_.path() + QStringLiteral("/导出");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString attachment = SaveFieldToFile(QByteArray("合同附件的内容"), QStringLiteral("合同.pdf"));
    const QString bank = out + QStringLiteral("/bank.txt");
    WriteWholeFile(bank, "6201 100.00\r\n");
    const QString book = out + QStringLiteral("/名册.xlsx");
    {
        ExcelWorkbook workbook(book);
        workbook.addSheet(QStringLiteral("工资"));
        workbook.writeString(0, 0, QStringLiteral("工资"));
        workbook.save();
    }
    const QString pdf = out + QStringLiteral("/工资表.pdf");
    {
        Printer printer(pdf);
        printer.Print(QStringLiteral("工资发放明细"));
        printer.EndDoc();
    }
    const QString kept = out + QStringLiteral("/shared.txt");
    writeFile(kept, "old", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    WriteWholeFile(kept, "new");

    ASSERT_FALSE(attachment.isEmpty());
    EXPECT_TRUE(attachment.startsWith(AppPaths::PrivateTempFolder()));
    for (const QString& path : {attachment, bank, book, pdf})
        EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
    EXPECT_EQ(modeOf(kept), 0644);
}

// Under umask 000 every folder the program creates (the data folder and those above it, the documents
// folder a kept printout or a workbook goes to) is 0700 from the start; one already there keeps its rights.
TEST_F(PrivateFilesTest, FoldersTheProgramCreatesArePrivateWhateverTheUmask)
{
    struct Umask {
        mode_t old = ::umask(0);
        ~Umask() { ::umask(old); }
    } open;
    const QString shared = root_.path() + QStringLiteral("/共享");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(modeOf(shared), 0777);
    const QString documents = shared + QStringLiteral("/Documents/奖金补贴单");
    ASSERT_TRUE(AppPaths::MakePrivateFolder(documents));
    ASSERT_TRUE(AppPaths::MakePrivateFolder(documents));  // there already: nothing to do
    const QString deep = root_.path() + QStringLiteral("/深/数据");
    qputenv("HR_DATA_DIR", deep.toUtf8());
    EXPECT_EQ(AppPaths::DataFolder(), deep);
    const std::pair<QString, int> cases[] = {
        {shared, 0777},
        {shared + QStringLiteral("/Documents"), 0700},
        {documents, 0700},
        {root_.path() + QStringLiteral("/深"), 0700},
        {deep, 0700},
    };
    for (const auto& [path, mode] : cases)
        EXPECT_EQ(modeOf(path), mode) << path.toStdString();
    // A file where a folder should be: no folder, and said so.
    const QString file = root_.path() + QStringLiteral("/文件");
    writeFile(file, "x", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(AppPaths::MakePrivateFolder(file));
    EXPECT_FALSE(AppPaths::MakePrivateFolder(file + QStringLiteral("/下面")));
}

TEST_F(PrivateFilesTest, AnExistingDataFolderOpenToOthersIsNarrowedAtStart)
{
    ASSERT_TRUE(QDir().mkpath(data_ + QStringLiteral("/附件")));
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto openFolder = open | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    writeFile(data_ + QStringLiteral("/yuntai.db"), {}, open);
    writeFile(data_ + QStringLiteral("/yuntai.log.1"), "old", open | QFileDevice::WriteOther);
    writeFile(data_ + QStringLiteral("/附件/a.pdf"), "%PDF", open);
    ASSERT_TRUE(QFile::setPermissions(data_ + QStringLiteral("/附件"), openFolder));
    ASSERT_TRUE(QFile::setPermissions(data_, openFolder));
    AppPaths::DataFolder();
    const std::pair<QString, int> cases[] = {
        {data_, 0700},
        {data_ + QStringLiteral("/附件"), 0700},
        {data_ + QStringLiteral("/yuntai.db"), 0600},
        {data_ + QStringLiteral("/yuntai.log.1"), 0600},
        {data_ + QStringLiteral("/附件/a.pdf"), 0600},
    };
    for (const auto& [path, mode] : cases)
        EXPECT_EQ(modeOf(path), mode) << path.toStdString();
}

TEST_F(PrivateFilesTest, ASettingsFileOthersCanReadIsReportedOnceAndLeftAsItIs)
{
    const QString settings = SettingsStore::FilePath();
    writeFile(settings, "[DBConfig]\nSvr=db\nPWD=geheim\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("PWD")), QStringLiteral("geheim"));
    EXPECT_FALSE(log().contains(QStringLiteral("设置文件")));

    ASSERT_TRUE(QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
    SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("PWD"));
    SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("UID"));
    EXPECT_EQ(log().count(QStringLiteral("可被其他用户读取")), 1) << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("geheim")));
    EXPECT_EQ(modeOf(settings), 0644);
}

} // namespace
