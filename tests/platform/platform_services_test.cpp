#include "support/DbFixture.h"

#include "platform/AppPaths.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/DesktopServices.h"
#include "platform/SchemaLoader.h"
#include "platform/SettingsStore.h"
#include "platform/startup/ErrorLog.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class EnvGuard {
public:
    EnvGuard(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~EnvGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(SettingsStore, ReadsTheDbConfigSectionAndMissingKeysAreEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/禾川2011.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DBConfig]\nSvr=db.local:5433\nUID=hr\nPWD=\"p;w\"\nDBname=\xe4\xba\xba\xe4\xba\x8b\n");
    }
    EnvGuard env("HR_SETTINGS_FILE", file);
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QStringLiteral("db.local:5433"));
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("PWD")), QStringLiteral("p;w"));
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("DBname")), QStringLiteral("人事"));
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Edition")), QString());
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("Other"), QStringLiteral("Svr")), QString());
    EXPECT_TRUE(SettingsStore::HasSection(QStringLiteral("DBConfig")));
}

// Values are read the way they are written: ';' and '#' belong to an unquoted value, quotes are removed.
TEST(SettingsStore, ValuesAsWritten)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/禾川2011.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xef\xbb\xbf; a comment line\r\n# another\r\n[Shell]\r\nSemicolon=ab;cd\r\nHash=ab#cd\r\n"
                "Quoted=\"x;y \\\"z\\\" \"\r\nEmpty=\r\nBlank=   \r\nSpaced = v a l \r\nComma=a,b,c\r\n"
                "[dbconfig]\r\nPWD=\"p;w#1\"\r\n");
    }
    EnvGuard env("HR_SETTINGS_FILE", file);
    const struct {
        const char* section;
        const char* key;
        std::optional<QString> value;
    } cases[] = {
        {"Shell", "Semicolon", QStringLiteral("ab;cd")},
        {"Shell", "Hash", QStringLiteral("ab#cd")},
        {"Shell", "Quoted", QStringLiteral("x;y \"z\" ")},
        {"Shell", "Empty", QString()},
        {"Shell", "Blank", QString()},
        {"Shell", "Spaced", QStringLiteral("v a l")},
        {"Shell", "Comma", QStringLiteral("a,b,c")},
        {"shell", "semicolon", QStringLiteral("ab;cd")},  // names without regard to case
        {"DBConfig", "PWD", QStringLiteral("p;w#1")},
        {"Shell", "Missing", std::nullopt},
        {"Nowhere", "Semicolon", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = SettingsStore::Find(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
        EXPECT_EQ(found.has_value(), c.value.has_value()) << c.key;
        if (found && c.value) {
            EXPECT_EQ(*found, *c.value) << c.key;
        }
    }
}

// A file that exists but cannot be read is an error for Find (settings with defaults must not take
// them), and reads empty for Get.
TEST(SettingsStore, AnUnreadableFileIsNotAMissingOne)
{
    QTemporaryDir dir;
    const QString notText = dir.path() + QStringLiteral("/bad.ini");
    {
        QFile f(notText);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Shell]\nSuperPassword=\xff\xfe\x80\n");
    }
    for (const QString& path : {notText, dir.path()}) {  // bytes that are no text; a folder
        EnvGuard env("HR_SETTINGS_FILE", path);
        EXPECT_THROW(SettingsStore::Find(QStringLiteral("Shell"), QStringLiteral("SuperPassword")), AppError);
        EXPECT_EQ(SettingsStore::Get(QStringLiteral("Shell"), QStringLiteral("SuperPassword")), QString());
    }
    EnvGuard env("HR_SETTINGS_FILE", dir.path() + QStringLiteral("/none.ini"));
    EXPECT_EQ(SettingsStore::Find(QStringLiteral("Shell"), QStringLiteral("SuperPassword")), std::nullopt);
}

// A key given twice in one section, also under two headers of it (two files joined, a hand edit): another
// value makes the file unreadable, naming both lines and never the values (they may be passwords); the
// same value again is harmless.
TEST(SettingsStore, AKeyGivenTwiceWithAnotherValueIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/禾川2011.ini");
    EnvGuard env("HR_SETTINGS_FILE", file);
    const struct {
        const char* label;
        QByteArray ini;
        int badLine, firstLine;  // 0: the file reads, and Svr reads "a;b"
    } cases[] = {
        {"two headers of one section", "[DBConfig]\nSvr=10.9.8.7:5432\n[Shell]\nSuperUser=hc\n[DBConfig]\nSvr=\n", 6, 2},
        {"under one header", "[DBConfig]\nSvr=10.9.8.7:5432\nUID=hr\nSvr=10.9.8.8\n", 4, 2},
        {"the header in other letters", "[DBConfig]\nSvr=a;b\n[dbconfig]\nsvr=c\n", 4, 2},
        {"before any header", "Svr=a\nSvr=b\n[DBConfig]\nSvr=a;b\n", 2, 1},
        {"the same value, once quoted", "[DBConfig]\nSvr=a;b\n[dbconfig]\nSVR = \"a;b\"\n", 0, 0},
        {"one key in two sections", "[Shell]\nSvr=x\n[DBConfig]\nSvr=a;b\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.ini);
        }
        if (c.badLine == 0) {
            EXPECT_EQ(SettingsStore::Problem(), std::nullopt);
            EXPECT_EQ(SettingsStore::Find(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QStringLiteral("a;b"));
            continue;
        }
        EXPECT_THROW(SettingsStore::Find(QStringLiteral("DBConfig"), QStringLiteral("Svr")), AppError);
        EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QString());
        const QString said = SettingsStore::Problem().value_or(QString());
        EXPECT_TRUE(said.startsWith(QStringLiteral("第%1行：").arg(c.badLine))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("第%1行给出另一个值").arg(c.firstLine))) << said.toStdString();
        EXPECT_TRUE(said.contains(file)) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("10.9"))) << said.toStdString();
    }
}

TEST(SettingsStore, NoFileReadsEmpty)
{
    EnvGuard env("HR_SETTINGS_FILE", QStringLiteral("/nonexistent/禾川2011.ini"));
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QString());
}

class DeviceDatabases : public UiTest {};

TEST_F(DeviceDatabases, AreTwoSqliteFilesInTheDataFolderWithTheirTables)
{
    QTemporaryDir dir;
    EnvGuard env("HR_DATA_DIR", dir.path());
    ASSERT_TRUE(OpenDeviceDatabases());
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Attendance.mdf")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Attendance.Ldf")));
    EXPECT_TRUE(DeviceDataConnection().tableExists(QStringLiteral("AttData")));
    EXPECT_FALSE(DeviceDataConnection().tableExists(QStringLiteral("Parameters")));
    EXPECT_TRUE(DeviceSettingsConnection().tableExists(QStringLiteral("Parameters")));
    // Opening again keeps what was stored.
    DeviceSettingsConnection().exec(QStringLiteral("INSERT INTO Parameters (ComNo, EquipmentNo) VALUES (?, ?)"), {3, 1});
    ASSERT_TRUE(OpenDeviceDatabases());
    EXPECT_EQ(DeviceSettingsConnection().scalar(QStringLiteral("SELECT ComNo FROM Parameters")).toInt(), 3);
    CloseDeviceDatabases();
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(DeviceDatabases, FailureShowsTheMessageAndReturnsFalse)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.path() + QStringLiteral("/file");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EnvGuard env("HR_DATA_DIR", notAFolder);
    EXPECT_FALSE(OpenDeviceDatabases());
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("无法连接数据库，请核对数据库文件是否正常"));
    EXPECT_THROW(DeviceDataConnection(), AppError);
}

class MainConnectionTest : public UiTest {};

TEST_F(MainConnectionTest, EmbeddedDatabaseIsCreatedWithTheSchemaOnFirstOpen)
{
    QTemporaryDir dir;
    SetConnectionString(BuildSqliteConnectionString(dir.path() + QStringLiteral("/新库/yuntai.db")));
    ASSERT_TRUE(OpenMainConnection());
    EXPECT_TRUE(MainConnection().tableExists(QStringLiteral("员工档案")));
    EXPECT_EQ(MainConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM 证件类型")).toInt(), 3);
    // A second open neither fails nor loads the reference rows twice.
    ASSERT_TRUE(OpenMainConnection());
    EXPECT_EQ(MainConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM 证件类型")).toInt(), 3);
    SetMainConnection(nullptr);
}

// The embedded database of the first release is upgraded by the first start of this one, which says where
// the copy went and what the steps changed, and logs it; the next start says nothing.
TEST_F(MainConnectionTest, TheStartThatUpgradesTheEmbeddedDatabaseSaysWhatItDid)
{
    QTemporaryDir dir;
    EnvGuard env("HR_DATA_DIR", dir.path() + QStringLiteral("/data"));
    const QString file = dir.path() + QStringLiteral("/yuntai.db");
    {
        const auto embedded = SchemaLoader::SetStepSource([](const QString&) { return std::vector<SchemaLoader::Step>{}; });
        ConnectionSettings s;
        s.file = file;
        auto first = Database::open(s);
        SchemaLoader::UpdateSchema(*first);
        SchemaLoader::SetStepSource(embedded);
        first->exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) "
                                   "VALUES (1, 'P1', '1001', ?, ?)"),
                    {QDate(2024, 7, 1), QDate(2024, 5, 31)});
    }
    SetConnectionString(BuildSqliteConnectionString(file));
    ASSERT_TRUE(OpenMainConnection());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    const QString said = dialogs().lastMessage();
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("数据库升级"));
    EXPECT_TRUE(said.contains(QStringLiteral("升级前的数据库已复制到：") + dir.path() + QStringLiteral("/yuntai-before-upgrade-")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("删除不含任何一天的考勤成员记录（终止日期早于设置日期）：员工 1001，岗位 P1，月份 2024-07")))
        << said.toStdString();
    QFile log(ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("员工 1001，岗位 P1，月份 2024-07")));

    ASSERT_TRUE(OpenMainConnection());
    EXPECT_EQ(dialogs().shown().size(), 1u);
    SetMainConnection(nullptr);
}

TEST_F(MainConnectionTest, FailureIsShownUnderItsTitle)
{
    SetConnectionString(QStringLiteral("Provider=Unknown;Data Source=x"));
    EXPECT_FALSE(OpenMainConnection());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().lastMessage().startsWith(QStringLiteral("错误信息：")));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("信息文本"));
    EXPECT_FALSE(HasMainConnection());
}

// A server that cannot be reached is told in Chinese; the driver's English text goes to the log only.
TEST_F(MainConnectionTest, AnUnreachableServerIsToldInChineseAndTheDriverTextIsLogged)
{
    QTemporaryDir dir;
    EnvGuard env("HR_DATA_DIR", dir.path());
    // Port 1 on this machine: nothing listens there.
    SetConnectionString(BuildServerConnectionString(QStringLiteral("127.0.0.1:1"), QStringLiteral("hr"),
                                                     QStringLiteral("secret-pw"), QStringLiteral("hr")));
    EXPECT_FALSE(OpenMainConnection());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("错误信息：") + kCannotConnectMessage);
    QFile log(dir.path() + QStringLiteral("/yuntai.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("127.0.0.1:1/hr"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("QPSQL"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("secret-pw")));
}

TEST(DesktopServicesTest, OpenerCanBeReplaced)
{
    auto recorder = std::make_unique<RecordingOpener>();
    RecordingOpener* r = recorder.get();
    DesktopServices::SetOpener(std::move(recorder));
    EXPECT_TRUE(DesktopServices::OpenFile(QStringLiteral("/tmp/a.xlsx")));
    EXPECT_TRUE(DesktopServices::OpenUrl(QStringLiteral("http://example.invalid/")));
    EXPECT_EQ(r->files, QStringList{QStringLiteral("/tmp/a.xlsx")});
    EXPECT_EQ(r->urls.size(), 1);
    DesktopServices::SetOpener(nullptr);
}

} // namespace
