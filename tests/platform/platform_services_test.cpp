/*
 * Checks how settings files are read, how the device and main databases are opened, and how files
 * and links are passed to the desktop. A typical test writes a file into a temporary folder,
 * points HR_SETTINGS_FILE or HR_DATA_DIR at it through an EnvGuard, calls the code under test and
 * compares results, recorded dialogs or the log. The environment, the main connection and the
 * desktop opener are process-wide state, so tests that replace them put them back or release them.
 * A guard is declared after the folder it points to, so the variable is restored before the folder
 * is deleted.
 */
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

#include <unistd.h>

#include <exception>
#include <thread>
#include <vector>

namespace {

// Sets an environment variable for one scope and restores it on every way out, including the early
// return of a failed ASSERT. Guards on one variable may nest or follow one another, since they are
// undone in reverse order.
class EnvGuard {
public:
    // The old value and the "was set" flag are read in the initializer list, before the body
    // overwrites the variable; read later, they would describe the new value.
    EnvGuard(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~EnvGuard()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing. The
        // flag tells them apart, so an unset variable is removed again rather than left behind
        // empty.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the guard; the callers here pass
    // string literals.
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Replaces the whole file, so a table of cases can reuse one path without remains of a longer
// earlier case. The function must return void because ASSERT_TRUE leaves it with a plain return.
// The stream closes, and so flushes, when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(SettingsStore, ReadsTheDbConfigSectionAndMissingKeysAreEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/禾川2011.ini");
    // The escaped bytes are the UTF-8 form of the text expected for DBname below, so this also
    // pins the encoding the file is read in. The quoted password shows that the quotes go and the
    // semicolon stays.
    writeFile(file, "[DBConfig]\nSvr=db.local:5433\nUID=hr\nPWD=\"p;w\"\nDBname=\xe4\xba\xba\xe4\xba\x8b\n");
    EnvGuard env("HR_SETTINGS_FILE", file);
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QStringLiteral("db.local:5433"));
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("PWD")), QStringLiteral("p;w"));
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("DBname")), QStringLiteral("人事"));
    // Get answers a missing key and a missing section alike, with an empty string; telling missing
    // from empty takes Find.
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Edition")), QString());
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("Other"), QStringLiteral("Svr")), QString());
    EXPECT_TRUE(SettingsStore::HasSection(QStringLiteral("DBConfig")));
}

// Values are read the way they are written: ';' and '#' belong to an unquoted value, quotes are removed.
TEST(SettingsStore, ValuesAsWritten)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/禾川2011.ini");
    // Starts with a UTF-8 byte order mark and uses CRLF line ends: neither may leak into a section
    // name or a value. The last section is written in small letters but looked up as DBConfig.
    writeFile(file, "\xef\xbb\xbf; a comment line\r\n# another\r\n[Shell]\r\nSemicolon=ab;cd\r\nHash=ab#cd\r\n"
                    "Quoted=\"x;y \\\"z\\\" \"\r\nEmpty=\r\nBlank=   \r\nSpaced = v a l \r\nComma=a,b,c\r\n"
                    "[dbconfig]\r\nSvr=db\r\nPWD=\"p;w#1\"\r\n");
    EnvGuard env("HR_SETTINGS_FILE", file);
    const struct {
        const char* section;
        const char* key;
        // nullopt means the key is not there, an empty string that it is there without a value.
        // "Empty=" and "Blank=   " must both be found and empty, while "Missing" must not be
        // found. "Spaced = v a l " loses its outer blanks and keeps the inner ones; the blank
        // before the closing quote of "Quoted" survives.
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
        // Presence is compared first, so a mismatch is reported there and neither side is
        // dereferenced when it holds nothing.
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
    writeFile(notText, "[Shell]\nSuperPassword=\xff\xfe\x80\n");
    // The guard lives for one round, so the variable is back to its old value before the next path
    // is set.
    for (const QString& path : {notText, dir.path()}) {  // bytes that are no text; a folder
        EnvGuard env("HR_SETTINGS_FILE", path);
        EXPECT_THROW(SettingsStore::Find(QStringLiteral("Shell"), QStringLiteral("SuperPassword")), AppError);
        EXPECT_EQ(SettingsStore::Get(QStringLiteral("Shell"), QStringLiteral("SuperPassword")), QString());
    }
    // The folder exists but this file was never written, so Find returns nothing instead of
    // throwing: the counterpart to the two paths above.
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
    // The path stays the same while its content changes from case to case, so every lookup has to
    // reflect the file as it is now; a result kept from an earlier case would fail the test.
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
        writeFile(file, c.ini);
        // Values are compared after blanks and quotes are removed, so a;b and "a;b" are the same,
        // and SVR is the same key as Svr. Equal names in different sections do not clash.
        if (c.badLine == 0) {
            EXPECT_EQ(SettingsStore::Problem(), std::nullopt);
            EXPECT_EQ(SettingsStore::Find(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QStringLiteral("a;b"));
            continue;
        }
        EXPECT_THROW(SettingsStore::Find(QStringLiteral("DBConfig"), QStringLiteral("Svr")), AppError);
        EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QString());
        // If no problem is reported, the empty text fails the checks below instead of
        // dereferencing an empty optional.
        const QString said = SettingsStore::Problem().value_or(QString());
        EXPECT_TRUE(said.startsWith(QStringLiteral("第%1行：").arg(c.badLine))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("第%1行给出另一个值").arg(c.firstLine))) << said.toStdString();
        EXPECT_TRUE(said.contains(file)) << said.toStdString();
        // Both server addresses in the cases start with 10.9, so this one fragment catches either
        // value in the message.
        EXPECT_FALSE(said.contains(QStringLiteral("10.9"))) << said.toStdString();
    }
}

TEST(SettingsStore, NoFileReadsEmpty)
{
    EnvGuard env("HR_SETTINGS_FILE", QStringLiteral("/nonexistent/禾川2011.ini"));
    EXPECT_EQ(SettingsStore::Get(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QString());
}

// Only "no such file" is no file. A path the lookup cannot follow (a folder not entered, a file where a
// folder should be, a loop, a name too long) may hide a file: it is unreadable, said naming the path.
// The cases fail for the super user too, as tests run as root; a locked folder is added where they do not.
TEST(SettingsStore, APathThatCannotBeFollowedIsUnreadableNotAbsent)
{
    QTemporaryDir dir;
    const QString plain = dir.path() + QStringLiteral("/plain.ini");
    writeFile(plain, "[Shell]\nSuperPassword=\n");
    // The link's target is its own path, so resolving it never reaches a file and the lookup fails
    // with a link error, not with "no such file".
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/loop"), dir.path() + QStringLiteral("/loop")));
    struct Case {
        const char* label;
        QString path;
        bool absent;
        const char* reason;
    };
    // A vector, not an array, because one more case may be added at run time. The long name has
    // 300 letters, beyond the 255 bytes that common file systems allow for one name.
    std::vector<Case> cases = {
        {"a file in a folder that has none", dir.path() + QStringLiteral("/none.ini"), true, ""},
        {"a folder that is not there", dir.path() + QStringLiteral("/gone/deeper/禾川2011.ini"), true, ""},
        {"a file where a folder should be", plain + QStringLiteral("/禾川2011.ini"), false, "不是文件夹"},
        {"a link to itself", dir.path() + QStringLiteral("/loop"), false, "符号链接"},
        {"a name too long", dir.path() + u'/' + QString(300, u'x'), false, "过长"},
    };
    // Declared outside the condition so that it outlives the loop and its permissions can be given
    // back at the end.
    QTemporaryDir locked;
    if (geteuid() != 0) {
        // The copy has to come before the permissions are cut. With read permission alone the
        // folder can be listed but nothing in it reached, so whether the file exists cannot be
        // learnt.
        QFile::copy(plain, locked.path() + QStringLiteral("/禾川2011.ini"));
        ASSERT_TRUE(QFile::setPermissions(locked.path(), QFileDevice::ReadOwner));
        cases.push_back({"a folder the user may not enter", locked.path() + QStringLiteral("/禾川2011.ini"), false, "权限"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EnvGuard env("HR_SETTINGS_FILE", c.path);
        if (c.absent) {
            EXPECT_EQ(SettingsStore::Problem(), std::nullopt);
            EXPECT_EQ(SettingsStore::Find(QStringLiteral("Shell"), QStringLiteral("SuperPassword")), std::nullopt);
            continue;
        }
        EXPECT_THROW(SettingsStore::Find(QStringLiteral("Shell"), QStringLiteral("SuperPassword")), AppError);
        // HasSection answers false for an unreadable file where Find throws, so false alone does
        // not prove that the section is absent.
        EXPECT_FALSE(SettingsStore::HasSection(QStringLiteral("Shell")));
        const QString said = SettingsStore::Problem().value_or(QString());
        EXPECT_TRUE(said.contains(c.path) && said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
    }
    // Without write and enter permission an ordinary user could not remove the copied file, and
    // the temporary folder would be left behind.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A server's user, password or database with no server address names a server the file lost: the file is
// refused naming the line, never read as the embedded database's. Blanks, quoted or not, are no address.
TEST(SettingsStore, AServersUserWithoutAServerIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/禾川2011.ini");
    EnvGuard env("HR_SETTINGS_FILE", file);
    const struct {
        const char* label;
        QByteArray ini;
        int badLine;  // 0: the file reads
        const char* key;
    } cases[] = {
        {"an empty address", "[DBConfig]\nSvr=\nUID=hr\n", 2, "UID"},
        {"quotes", "[DBConfig]\nDBname=hr\nSvr=\"\"\n", 3, "DBname"},
        {"blanks in quotes", "[DBConfig]\nSvr=\"   \"\nPWD=secret\n", 2, "PWD"},
        {"the ideographic blank", "[DBConfig]\nSvr=\"\xe3\x80\x80\"\nUID=hr\n", 2, "UID"},
        {"no address line", "; x\n[DBConfig]\nPWD=secret\n", 3, "PWD"},
        {"the section's name in other letters", "[dbconfig]\nSvr= \t\n[DBConfig]\nuid=hr\n", 2, "UID"},
        {"the embedded database's keys left empty", "[DBConfig]\nSvr=\nUID=\nPWD=\"\"\nDBname= \n", 0, ""},
        {"a server", "[DBConfig]\nSvr=db:5432\nUID=hr\n", 0, ""},
        {"a user in another section", "[Shell]\nUID=hr\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(file, c.ini);
        const std::optional<QString> said = SettingsStore::Problem();
        // Empty user, password and database keys name no server, so such a file still reads, as
        // does a UID outside DBConfig.
        if (c.badLine == 0) {
            EXPECT_EQ(said, std::nullopt);
            continue;
        }
        // Stops the test here if nothing was reported, because the checks below dereference the
        // result.
        ASSERT_TRUE(said.has_value());
        EXPECT_TRUE(said->startsWith(QStringLiteral("第%1行：").arg(c.badLine))) << said->toStdString();
        EXPECT_TRUE(said->contains(QStringLiteral("“%1”").arg(QString::fromUtf8(c.key))) && said->contains(file))
            << said->toStdString();
        EXPECT_FALSE(said->contains(QStringLiteral("secret")));
        EXPECT_THROW(SettingsStore::Find(QStringLiteral("DBConfig"), QStringLiteral("Svr")), AppError);
    }
}

// An empty subclass: the tests get a suite name of their own and keep the set-up of UiTest.
class DeviceDatabases : public UiTest {};

TEST_F(DeviceDatabases, AreTwoSqliteFilesInTheDataFolderWithTheirTables)
{
    QTemporaryDir dir;
    EnvGuard env("HR_DATA_DIR", dir.path());
    ASSERT_TRUE(OpenDeviceDatabases());
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Attendance.mdf")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Attendance.Ldf")));
    EXPECT_TRUE(DeviceDataConnection().tableExists(QStringLiteral("AttData")));
    // Each table belongs to one of the two files; finding Parameters here would mean that both
    // connections lead to the same database.
    EXPECT_FALSE(DeviceDataConnection().tableExists(QStringLiteral("Parameters")));
    EXPECT_TRUE(DeviceSettingsConnection().tableExists(QStringLiteral("Parameters")));
    // Opening again keeps what was stored.
    DeviceSettingsConnection().exec(QStringLiteral("INSERT INTO Parameters (ComNo, EquipmentNo) VALUES (?, ?)"), {3, 1});
    // Opened again without closing first, so the call must cope with open connections and must not
    // recreate the tables: the 3 stored above has to come back.
    ASSERT_TRUE(OpenDeviceDatabases());
    EXPECT_EQ(DeviceSettingsConnection().scalar(QStringLiteral("SELECT ComNo FROM Parameters")).toInt(), 3);
    // Closed before the temporary folder, declared first and so destroyed last, removes the files.
    CloseDeviceDatabases();
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(DeviceDatabases, FailureShowsTheMessageAndReturnsFalse)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.path() + QStringLiteral("/file");
    {
        // The inner scope closes the file, leaving an empty plain file where the data folder is
        // expected. Nothing can be created beneath it, whatever the user's permissions.
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EnvGuard env("HR_DATA_DIR", notAFolder);
    EXPECT_FALSE(OpenDeviceDatabases());
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("无法连接数据库，请核对数据库文件是否正常"));
    // After a failed opening the accessor throws; it does not hand out a half-open connection.
    EXPECT_THROW(DeviceDataConnection(), AppError);
}

class MainConnectionTest : public UiTest {};

TEST_F(MainConnectionTest, EmbeddedDatabaseIsCreatedWithTheSchemaOnFirstOpen)
{
    QTemporaryDir dir;
    // The folder in this path does not exist yet, so opening has to create it as well as the file
    // and the schema.
    SetConnectionString(BuildSqliteConnectionString(dir.path() + QStringLiteral("/新库/yuntai.db")));
    ASSERT_TRUE(OpenMainConnection());
    EXPECT_TRUE(MainConnection().tableExists(QStringLiteral("员工档案")));
    EXPECT_EQ(MainConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM 证件类型")).toInt(), 3);
    // A second open neither fails nor loads the reference rows twice.
    ASSERT_TRUE(OpenMainConnection());
    EXPECT_EQ(MainConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM 证件类型")).toInt(), 3);
    // The main connection is shared by the process and would outlive this test, so it is dropped
    // while the database's folder still exists.
    SetMainConnection(nullptr);
}

// The embedded database of the first release is upgraded by the first start of this one, which says where
// the copy went and what the steps changed, and logs it; the next start says nothing.
TEST_F(MainConnectionTest, TheStartThatUpgradesTheEmbeddedDatabaseSaysWhatItDid)
{
    QTemporaryDir dir;
    // The data folder, which holds the log, is kept apart from the database's folder; the copy is
    // then expected beside the database, not among the data files.
    EnvGuard env("HR_DATA_DIR", dir.path() + QStringLiteral("/data"));
    const QString file = dir.path() + QStringLiteral("/yuntai.db");
    {
        // With an empty list of steps UpdateSchema builds just the base schema, which gives a
        // database that still has every step ahead of it. SetStepSource returns the source it
        // replaces, kept here to be put back.
        const auto embedded = SchemaLoader::SetStepSource([](const QString&) { return std::vector<SchemaLoader::Step>{}; });
        ConnectionSettings s;
        s.file = file;
        auto first = Database::open(s);
        SchemaLoader::UpdateSchema(*first);
        // Restored before the main connection opens; with the empty list still in place there
        // would be nothing to upgrade and nothing to tell.
        SchemaLoader::SetStepSource(embedded);
        // The membership starts on 2024-07-01 and ends on 2024-05-31, so it covers no day. An
        // upgrade step has to delete it and report it under the month of its start, 2024-07.
        first->exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) "
                                   "VALUES (1, 'P1', '1001', ?, ?)"),
                    {QDate(2024, 7, 1), QDate(2024, 5, 31)});
    }
    SetConnectionString(BuildSqliteConnectionString(file));
    // The screens' runner: the upgrade on a connection of its own in another thread, telling its steps.
    QStringList told;
    SetUpgradeRunner([&](const std::function<void(const StepProgressFn&)>& upgrade) {
        // An exception that leaves a std::thread's function ends the process, so it is caught in
        // the worker, carried over and thrown again in the calling thread.
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                upgrade([&](const QString& step, int number, int count) { told << QStringLiteral("%1/%2 %3").arg(number).arg(count).arg(step); });
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // Joining comes before failure and told are read: the worker writes both by reference, and
        // no lock guards them.
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    });
    ASSERT_TRUE(OpenMainConnection());
    ASSERT_FALSE(told.isEmpty());
    // The total in the first entry must equal the number of entries, so every announced step was
    // reported.
    EXPECT_EQ(told.first(), QStringLiteral("1/%1 organisation/001-revisions.sql").arg(told.size()));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    const QString said = dialogs().lastMessage();
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("数据库升级"));
    // Only the start of the copy's name is checked; what follows it is left open.
    EXPECT_TRUE(said.contains(QStringLiteral("升级前的数据库已复制到：") + dir.path() + QStringLiteral("/yuntai-before-upgrade-")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("删除不含任何一天的考勤成员记录（终止日期早于设置日期）：员工 1001，岗位 P1，月份 2024-07")))
        << said.toStdString();
    QFile log(ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("员工 1001，岗位 P1，月份 2024-07")));

    ASSERT_TRUE(OpenMainConnection());
    // The recorded dialogs are not cleared in between, so a count that is still 1 means the second
    // start showed nothing.
    EXPECT_EQ(dialogs().shown().size(), 1u);
    // Shows that the second start reported no step. With 5 steps, all 5 entries contain "/5 "; one
    // more entry would make the size 6, and the older ones do not contain "/6 ".
    EXPECT_EQ(told.size(), told.filter(QStringLiteral("/%1 ").arg(told.size())).size());
    SetMainConnection(nullptr);
}

TEST_F(MainConnectionTest, FailureIsShownUnderItsTitle)
{
    // The provider is not a known one, so the opening fails on the connection string itself,
    // without a server or a file being involved.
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
    // The whole text is compared, so nothing from the driver can have been appended to the
    // message.
    EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("错误信息：") + kCannotConnectMessage);
    QFile log(dir.path() + QStringLiteral("/yuntai.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("127.0.0.1:1/hr"))) << logged.toStdString();
    // QPSQL is the name of Qt's PostgreSQL driver, which marks the driver's own text in the log.
    // The address and database are logged with it, the password is not.
    EXPECT_TRUE(logged.contains(QStringLiteral("QPSQL"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("secret-pw")));
}

TEST(DesktopServicesTest, OpenerCanBeReplaced)
{
    auto recorder = std::make_unique<RecordingOpener>();
    // The plain pointer is taken before the move, which leaves recorder empty. Ownership goes to
    // DesktopServices, so r may be used only until the opener is replaced at the end.
    RecordingOpener* r = recorder.get();
    DesktopServices::SetOpener(std::move(recorder));
    // Success comes from the recorder, which notes the path; no such file has to exist and no
    // program is started.
    EXPECT_TRUE(DesktopServices::OpenFile(QStringLiteral("/tmp/a.xlsx")));
    EXPECT_TRUE(DesktopServices::OpenUrl(QStringLiteral("http://example.invalid/")));
    EXPECT_EQ(r->files, QStringList{QStringLiteral("/tmp/a.xlsx")});
    EXPECT_EQ(r->urls.size(), 1);
    DesktopServices::SetOpener(nullptr);
}

} // namespace
