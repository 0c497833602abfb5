// An upgrade an office can go back from: a database at the previous release's steps is copied before
// anything in it changes; the copy (SQLite) or the dump (PostgreSQL), restored by the README's commands, is
// the database as it was; a copy that fails or is killed changes nothing; a start after an upgrade that
// stopped half way names the copy taken before it began and every line its steps said.
#include "support/DbFixture.h"

#include "platform/Connections.h"
#include "platform/GuardedWrites.h"
#include "platform/Revision.h"
#include "platform/SchemaLoader.h"
#include "platform/TextLines.h"
#include "SchemaFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The steps each folder had reached in the previous release; later steps are this release's.
const std::map<QString, int> kPreviousRelease{{QStringLiteral("organisation"), 0}, {QStringLiteral("scheduling"), 1},
                                              {QStringLiteral("attendance"), 5}, {QStringLiteral("payroll"), 3},
                                              {QStringLiteral("timesheets"), 0}};

std::vector<SchemaLoader::Step> embedded(const QString& folder)
{
    return SchemaLoader::StepsIn(QStringLiteral(":/sql/%1/schema").arg(folder));
}

// What a database holds, as the restore must bring it back: recorded digests and steps, tables with their
// columns, indexes, triggers and functions, and every row.
QStringList contentsOf(Database& d)
{
    QStringList out;
    const auto add = [&](const QString& sql) {
        for (const SqlRow& r : d.rows(sql)) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString();
            out << values.join(u'|');
        }
    };
    add(QStringLiteral("SELECT Folder, Digest FROM SchemaVersion ORDER BY Folder"));
    if (d.tableExists(QStringLiteral("SchemaStep")))
        add(QStringLiteral("SELECT Folder, Step FROM SchemaStep ORDER BY Folder"));
    if (d.engine() == SqlEngine::SQLite) {
        add(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
    } else {
        add(QStringLiteral("SELECT table_name, column_name, data_type, column_default, is_nullable FROM information_schema.columns "
                           "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"));
        add(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() ORDER BY indexname"));
        add(QStringLiteral("SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                           "WHERE NOT t.tgisinternal ORDER BY t.tgname, c.relname"));
        add(QStringLiteral("SELECT p.proname, pg_get_functiondef(p.oid) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                           "WHERE n.nspname = current_schema() ORDER BY p.proname"));
    }
    for (const QString& table : d.tables()) {
        QStringList rows;
        for (const SqlRow& r : d.rows(QStringLiteral("SELECT * FROM ") + table)) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
            rows << values.join(u'|');
        }
        rows.sort();
        out << table + QStringLiteral(": ") + rows.join(u'\n');
    }
    return out;
}

// Runs a shell command line with its arguments ($1, $2, ...), as an administrator types it.
void run(const QString& line, const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), line, QStringLiteral("sh")} + arguments);
    ASSERT_TRUE(p.waitForFinished(120000)) << line.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << line.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << line.toStdString() << "\n" << p.readAllStandardError().toStdString();
}

QString postgresBin()
{
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

class UpgradeFromPreviousRelease : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetClockForTests(QDateTime(QDate(2026, 3, 2), QTime(9, 15, 30)));
        old_ = TestDb::CreateEmpty();
        SchemaLoader::SetStepSource([](const QString& folder) {
            auto steps = embedded(folder);
            const auto it = kPreviousRelease.find(folder);
            steps.resize(std::min(steps.size(), static_cast<size_t>(it == kPreviousRelease.end() ? 0 : it->second)));
            return steps;
        });
        odb_ = Database::open(old_);
        SchemaLoader::UpdateSchema(*odb_);
        // That release knew no shared function definitions, nor any revision trigger.
        old().exec(QStringLiteral("DELETE FROM SchemaVersion WHERE Folder = 'functions'"));
        if (old().engine() == SqlEngine::PostgreSQL)
            old().exec(QStringLiteral("DROP FUNCTION hr_raise_revision() CASCADE"));
        else
            for (const VersionedTable& t : VersionedTableList())
                old().exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + t.trigger);
        SchemaLoader::SetStepSource(nullptr);
        // Three months of an office, in small: a unit, a member, a sheet with its line.
        const qint64 unit = old().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称) "
                                                        "VALUES ('K1', '日考勤', 'D1', '一车间')"),
                                         {}, QStringLiteral("考勤ID"));
        old().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('1001', '张三', '正式')"));
        old().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期) VALUES (?, 'P1', '1001', '2026-01-01')"),
                   {unit});
        old().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) "
                                  "VALUES ('00000001', ?, 'D1', '202602', 1, 0)"),
                   {unit});
        old().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号, 出勤天数) VALUES ('00000001', '1001', 'P1', 20)"));
        before_ = contentsOf(old());
    }
    void TearDown() override
    {
        SchemaLoader::SetStepSource(nullptr);
        odb_.reset();
        TestDb::Drop(old_);
        if (!old_.file.isEmpty())
            for (const QString& f : copies())
                QFile::remove(folder() + u'/' + f);
        DbTest::TearDown();
    }
    Database& old() { return *odb_; }
    QString folder() const { return QFileInfo(old_.file).absolutePath(); }
    // The files beside the SQLite database that belong to its upgrades.
    QStringList copies() const
    {
        return QDir(folder()).entryList({QFileInfo(old_.file).completeBaseName() + QStringLiteral("-before-upgrade-*")}, QDir::Files);
    }
    QString previousName() const
    {
        return QFileInfo(old_.file).completeBaseName() +
               QStringLiteral("-before-upgrade-organisation0-scheduling1-attendance5-timesheets0-payroll3.db");
    }
    // Runs body in a child process that a file written past `bytes` stops (SIGXFSZ) or, ignoring the
    // signal, sees fail; returns its wait status.
    int inChildWritingAtMost(off_t bytes, bool killed, const std::function<int()>& body)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!killed)
                std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(90);
            alarm(60);
            int code = 91;
            try {
                code = body();
            } catch (...) {
                code = 92;
            }
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    // Stops an upgrade between payroll's two steps of the test (by a failing step, or by a kill as the second
    // begins), starts again, and checks what the second start did and said.
    void stopHalfWayThenFinish(bool byKill);

    ConnectionSettings old_;
    std::unique_ptr<Database> odb_;
    QStringList before_;
};

// Upgraded by this release, then put back by the README's commands: the copy of the SQLite file, the dump
// of the server, each the database exactly as it was, which the previous release opens.
TEST_F(UpgradeFromPreviousRelease, TheCopyOrTheDumpRestoredIsTheDatabaseAsItWas)
{
    const QString dump = QDir::tempPath() + QStringLiteral("/%1-before-upgrade.dump").arg(old_.database);
    const QString bin = postgresBin();
    const QStringList server{old_.host, QString::number(old_.port), old_.user, old_.database, dump};
    if (old().engine() == SqlEngine::PostgreSQL) {
        ASSERT_FALSE(bin.isEmpty());
        run(bin + QStringLiteral("/pg_dump -Fc -h \"$1\" -p \"$2\" -U \"$3\" -f \"$5\" \"$4\""), server);
    }
    SchemaLoader::UpgradeReport report;
    ASSERT_EQ(SchemaLoader::UpdateSchema(old(), &report), SchemaLoader::SchemaChange::Updated);
    ASSERT_EQ(SchemaLoader::CheckSchema(old()), SchemaLoader::SchemaState::Current);
    EXPECT_NE(contentsOf(old()), before_);
    EXPECT_FALSE(old().tableExists(QStringLiteral("SchemaUpgrade")));
    odb_.reset();

    if (old_.engine == SqlEngine::SQLite) {
        ASSERT_EQ(copies(), QStringList{previousName()});
        EXPECT_EQ(report.copyFile, folder() + u'/' + previousName());
        run(QStringLiteral("cd \"$1\" && rm -f \"$2-journal\" && cp -p \"$3\" \"$2\""),
            {folder(), QFileInfo(old_.file).fileName(), previousName()});
    } else {
        EXPECT_EQ(report.copyFile, QString());
        run(bin + QStringLiteral("/dropdb -h \"$1\" -p \"$2\" -U \"$3\" \"$4\" && ") + bin +
                QStringLiteral("/createdb -h \"$1\" -p \"$2\" -U \"$3\" -T template0 \"$4\" && ") + bin +
                QStringLiteral("/pg_restore -h \"$1\" -p \"$2\" -U \"$3\" -d \"$4\" --single-transaction --exit-on-error \"$5\""),
            server);
        QFile::remove(dump);
    }
    odb_ = Database::open(old_);
    EXPECT_EQ(contentsOf(old()), before_);
    // And it upgrades again as the first time did.
    EXPECT_EQ(SchemaLoader::UpdateSchema(old()), SchemaLoader::SchemaChange::Updated);
}

// A full disk during the copy, a copy target that cannot be written, a read-only data folder: the start
// says why and that nothing changed, and nothing did; no file that looks like a copy is left.
TEST_F(UpgradeFromPreviousRelease, AFailedCopyChangesNothing)
{
    if (old().engine() != SqlEngine::SQLite)
        GTEST_SKIP() << "a server is copied by its administrator";
    const off_t size = QFileInfo(old_.file).size();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int status = inChildWritingAtMost(size / 2, false, [&] {
        auto d = Database::open(old_);
        const QByteArray said = messageOf([&] { SchemaLoader::UpdateSchema(*d); }).toUtf8();
        return write(pipeFds[1], said.constData(), static_cast<size_t>(said.size())) == said.size() ? 0 : 93;
    });
    ::close(pipeFds[1]);
    QByteArray said(4096, '\0');
    said.resize(std::max<ssize_t>(0, read(pipeFds[0], said.data(), static_cast<size_t>(said.size()))));
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const QString message = QString::fromUtf8(said);
    EXPECT_TRUE(message.startsWith(QStringLiteral("升级前无法复制数据库到“%1").arg(folder() + u'/' + previousName())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("数据库未升级，也未作任何改动"))) << message.toStdString();
    EXPECT_EQ(copies(), QStringList());
    EXPECT_EQ(contentsOf(old()), before_);

    // A copy target that cannot be written (a folder holds its name).
    ASSERT_TRUE(QDir(folder()).mkdir(previousName() + QStringLiteral(".part")));
    const QString blocked = messageOf([&] { SchemaLoader::UpdateSchema(old()); });
    QDir(folder()).rmdir(previousName() + QStringLiteral(".part"));
    EXPECT_EQ(blocked, QStringLiteral("升级前无法复制数据库到“%1”：同名的文件夹已存在。数据库未升级，也未作任何改动。")
                           .arg(folder() + u'/' + previousName()));
    EXPECT_EQ(contentsOf(old()), before_);

    // A data folder the program may not write (the super user writes any).
    if (geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString readOnly = messageOf([&] { SchemaLoader::UpdateSchema(old()); });
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(readOnly.contains(QStringLiteral("数据文件夹“%1”没有写入权限").arg(folder()))) << readOnly.toStdString();
        EXPECT_TRUE(readOnly.contains(QStringLiteral("日志"))) << readOnly.toStdString();
        EXPECT_EQ(contentsOf(old()), before_);
    }
    // The disk has room again: the copy is whole and named by what it holds.
    SchemaLoader::UpgradeReport report;
    EXPECT_EQ(SchemaLoader::UpdateSchema(old(), &report), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(copies(), QStringList{previousName()}) << copies().join(u' ').toStdString();
}

// The start is killed while VACUUM INTO writes the copy: the database is as it was and the half-written
// file does not pass for a copy; the next start writes the copy whole under its own name.
TEST_F(UpgradeFromPreviousRelease, AKillInsideTheCopyLeavesTheDatabaseAsItWas)
{
    if (old().engine() != SqlEngine::SQLite)
        GTEST_SKIP() << "a server is copied by its administrator";
    const int status = inChildWritingAtMost(QFileInfo(old_.file).size() / 2, true, [&] {
        auto d = Database::open(old_);
        SchemaLoader::UpdateSchema(*d);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // What the kill left (the partial file and SQLite's journal of it) is named as unfinished.
    EXPECT_TRUE(copies().contains(previousName() + QStringLiteral(".part"))) << copies().join(u' ').toStdString();
    for (const QString& left : copies())
        EXPECT_TRUE(left.startsWith(previousName() + QStringLiteral(".part"))) << left.toStdString();
    EXPECT_EQ(contentsOf(old()), before_);

    SchemaLoader::UpgradeReport report;
    EXPECT_EQ(SchemaLoader::UpdateSchema(old(), &report), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(copies(), QStringList{previousName()}) << copies().join(u' ').toStdString();
    EXPECT_EQ(report.copyFile, folder() + u'/' + previousName());
    ConnectionSettings kept;
    kept.file = report.copyFile;
    auto copy = Database::open(kept);
    EXPECT_EQ(contentsOf(*copy), before_);
}

// The program's steps and two more of payroll: one that marks every employee and says so, and a second
// that fails while `fails` is set (a table it names is missing), else marks them again.
void twoMoreSteps(const bool& fails)
{
    SchemaLoader::SetStepSource([&fails](const QString& folder) {
        auto steps = embedded(folder);
        if (folder == u"payroll") {
            const int n = static_cast<int>(steps.size());
            steps.push_back({n + 1, QStringLiteral("test-mark.sql"),
                             QStringLiteral("@REPORT@ SELECT '标记员工' AS 内容, 工号 || ' ' || 姓名 AS 员工 FROM 员工档案;\n"
                                            "UPDATE 员工档案 SET 姓名 = 姓名 || '*';\n")});
            steps.push_back({n + 2, QStringLiteral("test-second.sql"),
                             fails ? QStringLiteral("UPDATE 没有这个表 SET 甲 = 1;\n")
                                   : QStringLiteral("@REPORT@ SELECT '第二步' AS 内容 FROM 员工档案;\nUPDATE 员工档案 SET 姓名 = 姓名 || '#';\n")});
        }
        return steps;
    });
}

// An upgrade that stops after some of its steps (a kill inside the next one, or a step that fails): the
// next start finishes it, names the copy taken before its first change and reports the lines of every
// step, those committed before the stop included; nothing else is copied.
void UpgradeFromPreviousRelease::stopHalfWayThenFinish(bool byKill)
{
    bool fails = !byKill;
    twoMoreSteps(fails);
    SchemaLoader::UpgradeReport first;
    if (!byKill) {
        EXPECT_THROW(SchemaLoader::UpdateSchema(old(), &first), AppError);
    } else {
        // The child tells the lines said so far and where the copy went, then is killed as the step begins.
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const int status = inChildWritingAtMost(off_t(1) << 40, true, [&] {
            auto d = Database::open(old_);
            SchemaLoader::UpgradeReport said;
            SchemaLoader::UpdateSchema(*d, &said, [&](const QString& step, int, int) {
                if (!step.endsWith(QStringLiteral("test-second.sql")))
                    return;
                const QByteArray text = (QStringList{said.copyFile} + said.lines).join(u'\n').toUtf8();
                if (write(pipeFds[1], text.constData(), static_cast<size_t>(text.size())) == text.size())
                    raise(SIGKILL);
            });
            return 0;
        });
        ::close(pipeFds[1]);
        QByteArray text;
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const QStringList told = QString::fromUtf8(text).split(u'\n');
        first.copyFile = told.first();
        first.lines = told.mid(1);
    }
    EXPECT_EQ(old().scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = '1001'")).toString(), QStringLiteral("张三*"));
    ASSERT_TRUE(first.lines.contains(QStringLiteral("标记员工：员工 1001 张三"))) << first.lines.join(u'\n').toStdString();

    fails = false;
    SchemaLoader::UpgradeReport second;
    EXPECT_EQ(SchemaLoader::UpdateSchema(old(), &second), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(second.lines, first.lines + QStringList{QStringLiteral("第二步")});
    EXPECT_EQ(second.copyFile, first.copyFile);
    EXPECT_EQ(old().scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = '1001'")).toString(), QStringLiteral("张三*#"));
    EXPECT_FALSE(old().tableExists(QStringLiteral("SchemaUpgrade")));
    if (old().engine() == SqlEngine::SQLite) {
        EXPECT_EQ(first.copyFile, folder() + u'/' + previousName());
        EXPECT_EQ(copies(), QStringList{previousName()}) << copies().join(u' ').toStdString();
        ConnectionSettings kept;
        kept.file = first.copyFile;
        auto copy = Database::open(kept);
        EXPECT_EQ(contentsOf(*copy), before_);
    }
}

TEST_F(UpgradeFromPreviousRelease, AStartAfterAStepThatFailedNamesTheFirstCopyAndEveryLine)
{
    stopHalfWayThenFinish(false);
}

TEST_F(UpgradeFromPreviousRelease, AStartAfterAKillInsideAStepNamesTheFirstCopyAndEveryLine)
{
    stopHalfWayThenFinish(true);
}

// One definition of each shared function: no step defines one, a new database and an upgraded one hold
// the same, and a changed definition reaches a database that has the old one.
TEST_F(UpgradeFromPreviousRelease, SharedFunctionsAreDefinedOnceForNewAndUpgradedDatabases)
{
    static const QRegularExpression defines(QStringLiteral("CREATE\\s+(OR\\s+REPLACE\\s+)?FUNCTION"), QRegularExpression::CaseInsensitiveOption);
    for (std::string_view folder : kSchemaFolders)
        for (const SchemaLoader::Step& step : embedded(QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()))))
            EXPECT_FALSE(step.script.contains(defines)) << folder << "/" << step.name.toStdString();
    SchemaLoader::UpdateSchema(old());
    const QString definition = QStringLiteral("SELECT pg_get_functiondef('hr_raise_revision'::regproc)");
    if (old().engine() != SqlEngine::PostgreSQL) {
        EXPECT_EQ(SchemaLoader::CheckSchema(old()), SchemaLoader::SchemaState::Current);
        return;
    }
    const QString fresh = db().scalar(definition).toString();
    ASSERT_TRUE(fresh.contains(QStringLiteral("2147483647"))) << fresh.toStdString();
    EXPECT_EQ(old().scalar(definition).toString(), fresh);
    // A database holding another definition, recorded under another text, gets the program's.
    old().exec(QStringLiteral("CREATE OR REPLACE FUNCTION hr_raise_revision() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$"));
    old().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = 'old' WHERE Folder = 'functions'"));
    EXPECT_EQ(SchemaLoader::UpdateSchema(old()), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(old().scalar(definition).toString(), fresh);
}

// The triggers a database holds: name, table and definition.
QStringList triggersOf(Database& d)
{
    QStringList out;
    const QString sql = d.engine() == SqlEngine::SQLite
                            ? QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name")
                            : QStringLiteral("SELECT t.tgname, c.relname, pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                             "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT t.tgisinternal AND n.nspname = current_schema() "
                                             "ORDER BY t.tgname");
    for (const SqlRow& r : d.rows(sql))
        out << r.value(0).toString() + u'|' + r.value(1).toString() + u'|' + r.value(2).toString();
    return out;
}

// The revision triggers are written from the list of versioned tables alone: no script writes one by hand;
// a new database and an upgraded one hold the same, one per listed table under its listed name; a database
// that lost one, or holds another text, gets the list's again once the record of the functions is stale.
TEST_F(UpgradeFromPreviousRelease, RevisionTriggersComeFromTheListForNewAndUpgradedDatabases)
{
    static const QRegularExpression trigger(QStringLiteral("CREATE\\s+TRIGGER"), QRegularExpression::CaseInsensitiveOption);
    for (std::string_view f : kSchemaFolders) {
        const QString folder = QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
        EXPECT_FALSE(SchemaLoader::Script(folder, QStringLiteral("schema.sql")).contains(trigger)) << folder.toStdString();
        for (const SchemaLoader::Step& step : embedded(folder))
            EXPECT_FALSE(step.script.contains(trigger)) << folder.toStdString() << "/" << step.name.toStdString();
    }
    const QStringList fresh = triggersOf(db());
    ASSERT_EQ(fresh.size(), static_cast<qsizetype>(VersionedTableList().size())) << fresh.join(u'\n').toStdString();
    for (const VersionedTable& t : VersionedTableList())
        EXPECT_EQ(fresh.filter(QRegularExpression(QStringLiteral("^%1\\|%2\\|").arg(t.trigger, t.name), QRegularExpression::CaseInsensitiveOption)).size(), 1)
            << t.name.toStdString();

    EXPECT_EQ(SchemaLoader::UpdateSchema(old()), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(triggersOf(old()), fresh);
    const bool sqlite = old().engine() == SqlEngine::SQLite;
    old().exec(sqlite ? QStringLiteral("DROP TRIGGER rev_kqb") : QStringLiteral("DROP TRIGGER rev_kqb ON 考勤表"));
    old().exec(sqlite ? QStringLiteral("DROP TRIGGER rev_gzd") : QStringLiteral("DROP TRIGGER rev_gzd ON 工资单"));
    old().exec(sqlite ? QStringLiteral("CREATE TRIGGER rev_gzd AFTER UPDATE ON 工资单 FOR EACH ROW BEGIN SELECT 1; END")
                      : QStringLiteral("CREATE TRIGGER rev_gzd AFTER UPDATE ON 工资单 FOR EACH ROW EXECUTE FUNCTION hr_raise_revision()"));
    old().exec(QStringLiteral("UPDATE SchemaVersion SET Digest = 'old' WHERE Folder = 'functions'"));
    EXPECT_EQ(SchemaLoader::UpdateSchema(old()), SchemaLoader::SchemaChange::Updated);
    EXPECT_EQ(triggersOf(old()), fresh);
    EXPECT_EQ(SchemaLoader::CheckSchema(old()), SchemaLoader::SchemaState::Current);
}

// What the clerk reads: every field of a line cut as a message quotes one, however long the stored text;
// two lines the upgrade could not place, of one employee and post, told apart by their figures, with the
// dates they count and what to do with the open sheet that holds them.
TEST_F(UpgradeFromPreviousRelease, TheReportIsShortAndSaysWhatTheClerkMustDo)
{
    const qint64 unit = old().scalar(QStringLiteral("SELECT 考勤ID FROM 考勤部门设置")).toLongLong();
    old().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('1002', '李四', '正式')"));
    const QString member = QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期, 终止日期) VALUES (?, 'P1', '1002', ?, ?)");
    old().exec(member, {unit, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-10")});
    old().exec(member, {unit, QStringLiteral("2026-02-20"), QVariant()});
    for (int days : {8, 6})
        old().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号, 出勤天数) VALUES ('00000001', '1002', 'P1', ?)"), {days});
    const QString opinion(10000, u'意');
    old().exec(QStringLiteral("INSERT INTO 考勤表审批 (考勤表编号, 审批环节序号, 审批意见) VALUES ('00000001', 1, ?)"), {opinion});
    SchemaLoader::SetStepSource([](const QString& folder) {
        auto steps = embedded(folder);
        if (folder == u"payroll")
            steps.push_back({static_cast<int>(steps.size()) + 1, QStringLiteral("test-long.sql"),
                             QStringLiteral("@REPORT@ SELECT '长文本' AS 内容, 审批意见 AS 员工, 审批意见 AS 岗位, 审批意见 AS 月份, 审批意见 AS 说明 "
                                            "FROM 考勤表审批;\n")});
        return steps;
    });
    SchemaLoader::UpgradeReport report;
    ASSERT_EQ(SchemaLoader::UpdateSchema(old(), &report), SchemaLoader::SchemaChange::Updated);

    const QString cut = QString(kQuotedFieldLimit, u'意') + QStringLiteral("…");
    const QStringList longOnes = report.lines.filter(QStringLiteral("长文本"));
    ASSERT_EQ(longOnes.size(), 1);
    EXPECT_EQ(longOnes[0], QStringLiteral("长文本：员工 %1，岗位 %1，月份 %1，%1").arg(cut));

    const QStringList unplaced = report.lines.filter(QStringLiteral("员工 1002 李四"));
    ASSERT_EQ(unplaced.size(), 2) << report.lines.join(u'\n').toStdString();
    EXPECT_NE(unplaced[0], unplaced[1]);
    for (const QString& line : unplaced) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("考勤表 00000001 的明细未能对应到员工考勤部门设置，仍按其考勤部门和岗位计算天数；"
                                                   "该考勤表尚未提交，请重新生成：")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("，日期 2026-02-01 至 今"))) << line.toStdString();
    }
    EXPECT_TRUE(unplaced.filter(QStringLiteral("出勤天数 8")).size() == 1 && unplaced.filter(QStringLiteral("出勤天数 6")).size() == 1)
        << unplaced.join(u'\n').toStdString();
}

using StepReading = DbTest;

// A step's statement as the upgrade runs it, for a plan: the report mark taken off, the stamps bound.
std::pair<QString, SqlParams> planned(QString stmt)
{
    if (stmt.startsWith(QStringLiteral("@REPORT@")))
        stmt = stmt.mid(8).trimmed();
    SqlParams params;
    static const QRegularExpression stamp(QStringLiteral("@(NOW|TODAY)@"));
    for (auto it = stamp.globalMatch(stmt); it.hasNext(); it.next())
        params << QVariant(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    stmt.replace(stamp, QStringLiteral("?"));
    return {stmt, params};
}

const SchemaLoader::Step& embeddedStep(const QString& folder, const QString& name)
{
    static std::map<QString, std::vector<SchemaLoader::Step>> steps;
    if (!steps.count(folder))
        steps[folder] = embedded(folder);
    const auto& of = steps[folder];
    const auto it = std::find_if(of.begin(), of.end(), [&](const SchemaLoader::Step& s) { return s.name.contains(name); });
    if (it == of.end())
        throw std::runtime_error("no such step");
    return *it;
}

// The plan of a statement, one line per node: SQLite's EXPLAIN QUERY PLAN details, PostgreSQL's EXPLAIN text.
QStringList planOf(Database& d, const QString& stmt, const SqlParams& params)
{
    QStringList out;
    const bool sqlite = d.engine() == SqlEngine::SQLite;
    for (const SqlRow& r : d.rows((sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + stmt, params))
        out << r.value(sqlite ? 3 : 0).toString().trimmed();
    return out;
}

// Placing stored lines looks up, for each line, the sheet's lines and the unit's rows of its employee and
// post: by an index of all three, never by the sheet or the unit alone, whose rows are all the sheet's, so
// that a sheet of 20,000 lines costs 20,000 seeks rather than 20,000 times 20,000 rows. PostgreSQL plans
// with the statistics of a unit whose members all hold one post, and is asked for its index plan, as it
// would read tables as small as the test's whole; it may seek by the employee alone, whose rows are few.
TEST_F(StepReading, PlacingStoredLinesSeeksEachLinesRowsByEmployeeAndPost)
{
    const bool sqlite = db().engine() == SqlEngine::SQLite;
    const SchemaLoader::Step& place = embeddedStep(QStringLiteral("attendance"), QStringLiteral("place-stored-lines"));
    Transaction t(db());
    {
        const GuardedWrites fixtureRows(db());  // rows as a previous release left them
        const qint64 unit = db().insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称) "
                                                       "VALUES ('K1', '日考勤', 'D1', '一车间')"),
                                        {}, QStringLiteral("考勤ID"));
        db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时) VALUES ('00000001', ?, 'D1', '202602', 1, 0)"),
                  {unit});
        db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 岗位编号, 员工编号, 设置日期) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                 "SELECT i + 1 FROM n WHERE i < 300) SELECT ?, 'P1', CAST(1000 + i AS VARCHAR(20)), ? FROM n"),
                  {unit, QDate(2026, 1, 1)});
        db().exec(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 岗位编号, 出勤天数) SELECT '00000001', 员工编号, 岗位编号, 20 "
                                 "FROM 员工考勤部门设置"));
    }
    if (!sqlite) {
        db().exec(QStringLiteral("ANALYZE 考勤表详细"));
        db().exec(QStringLiteral("ANALYZE 员工考勤部门设置"));
        db().exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
    }
    int seeks = 0;
    QStringList plans;
    for (const QString& statement : SchemaLoader::Statements(place.script, db())) {
        const auto [stmt, params] = planned(statement);
        if (stmt.startsWith(QStringLiteral("UPDATE")) || stmt.startsWith(QStringLiteral("SELECT"))) {
            const QStringList plan = planOf(db(), stmt, params);
            plans << plan;
            for (qsizetype i = 0; i < plan.size(); ++i) {
                const QString& node = plan[i];
                if (sqlite) {
                    if (!node.startsWith(QStringLiteral("SEARCH x ")) && !node.startsWith(QStringLiteral("SEARCH m ")) &&
                        !node.startsWith(QStringLiteral("SCAN x")) && !node.startsWith(QStringLiteral("SCAN m")))
                        continue;
                    ++seeks;
                    EXPECT_TRUE(node.contains(QStringLiteral("员工编号=? AND 岗位编号=?"))) << node.toStdString();
                    continue;
                }
                // "Index Scan using … on 考勤表详细 x", its "Index Cond: (…)" (or a bitmap's "Recheck Cond") just below.
                static const QRegularExpression lookup(QStringLiteral(" on \"(考勤表详细\" x|员工考勤部门设置\" m)(_\\d+)? "));
                if (!node.contains(lookup))
                    continue;
                ++seeks;
                EXPECT_FALSE(node.contains(QStringLiteral("Seq Scan"))) << node.toStdString();
                QString cond;
                for (qsizetype j = i + 1; j < plan.size() && j <= i + 2 && cond.isEmpty(); ++j)
                    if (plan[j].startsWith(QStringLiteral("Index Cond:")) || plan[j].startsWith(QStringLiteral("Recheck Cond:")))
                        cond = plan[j];
                // By the line's employee at least (his few rows), never by the sheet, the unit or the post alone.
                EXPECT_TRUE(cond.contains(QStringLiteral("员工编号"))) << node.toStdString() << "\n" << cond.toStdString();
            }
        }
        db().exec(stmt, params);
    }
    EXPECT_GE(seeks, 4) << plans.join(u'\n').toStdString();
}

// The approved lines' report counts each line's days through the holidays' and the schedules' indexes, and
// never reads days generated for every line once per line (SQLite; PostgreSQL counts each line's own days).
TEST_F(StepReading, ApprovedLinesReportSeeksEachLinesHolidaysAndSchedule)
{
    if (db().engine() != SqlEngine::SQLite)
        GTEST_SKIP() << "PostgreSQL counts a series of each line's own days";
    const SchemaLoader::Step& step = embeddedStep(QStringLiteral("timesheets"), QStringLiteral("counted-days-per-line"));
    const QStringList statements = SchemaLoader::Statements(step.script, db());
    const auto report = std::find_if(statements.begin(), statements.end(),
                                     [](const QString& s) { return s.contains(QStringLiteral("多于其考勤部门设置记录可计的天数")); });
    ASSERT_NE(report, statements.end());
    const auto [stmt, params] = planned(*report);
    bool holidays = false, schedules = false;
    for (const QString& node : planOf(db(), stmt, params)) {
        EXPECT_FALSE(node.startsWith(QStringLiteral("CO-ROUTINE")) || node.startsWith(QStringLiteral("RECURSIVE"))) << node.toStdString();
        holidays = holidays || node.startsWith(QStringLiteral("SEARCH h USING COVERING INDEX uq_scheduling_holiday_day (年月>? AND 年月<?)"));
        schedules = schedules || node.startsWith(QStringLiteral("SEARCH w USING INDEX uq_scheduling_work_day (工号=? AND 日期>? AND 日期<?)"));
        EXPECT_FALSE(node.startsWith(QStringLiteral("SCAN h")) || node.startsWith(QStringLiteral("SCAN w"))) << node.toStdString();
    }
    EXPECT_TRUE(holidays && schedules);
}

// Closing second live sheets finds each sheet's rivals of its unit, month and kind through an index of its
// own, not by reading every live sheet once per sheet.
TEST_F(StepReading, OneLiveSheetSeeksEachSheetsRivals)
{
    const bool sqlite = db().engine() == SqlEngine::SQLite;
    const SchemaLoader::Step& step = embeddedStep(QStringLiteral("attendance"), QStringLiteral("one-live-sheet"));
    // The database is past the step: the unique index it ends with would stop the first statements' rows.
    Transaction t(db());
    db().exec(QStringLiteral("DROP INDEX uq_attendance_sheet_live"));
    if (!sqlite)
        db().exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
    bool seen = false;
    for (const QString& statement : SchemaLoader::Statements(step.script, db())) {
        const auto [stmt, params] = planned(statement);
        if (stmt.startsWith(QStringLiteral("CREATE TEMPORARY TABLE upgrade_closed_sheet"))) {
            const QString select = stmt.mid(stmt.indexOf(QStringLiteral("SELECT")));
            const QStringList plan = planOf(db(), select, params);
            seen = true;
            EXPECT_TRUE(plan.filter(QStringLiteral("ix_upgrade_live_sheet")).size() >= 1) << plan.join(u'\n').toStdString();
            for (const QString& node : plan)
                EXPECT_FALSE(node.startsWith(QStringLiteral("SCAN k")) || node.contains(QStringLiteral("Seq Scan on upgrade_live_sheet k")))
                    << node.toStdString();
        }
        db().exec(stmt, params);
    }
    EXPECT_TRUE(seen);
}

// Whether a step changes stored rows is read from the statements the engine runs.
TEST_F(StepReading, ChangesRowsReadsTheStatementsTheEngineRuns)
{
    const bool sqlite = db().engine() == SqlEngine::SQLite;
    const struct {
        const char* script;
        bool changes;
    } cases[] = {
        {"ALTER TABLE 员工档案 ADD COLUMN 甲 INTEGER;\n", false},
        {"@REPORT@ SELECT '说' AS 内容 FROM 员工档案;\n", false},
        {"-- UPDATE 员工档案 SET 姓名 = 'x';\nCREATE INDEX ix_a ON 员工档案 (姓名);\n", false},
        {"@SQLITE@UPDATE 员工档案 SET 姓名 = 'x';\n", sqlite},
        {"@POSTGRESQL@DELETE FROM 员工档案;\n", !sqlite},
        {"@SQLITE@CREATE INDEX ix_b ON 员工档案 (姓名);\n@POSTGRESQL@INSERT INTO 员工档案 (工号) VALUES ('9');\n", !sqlite},
        {"ALTER TABLE 员工档案 ADD COLUMN 乙 INTEGER;\n  update 员工档案 set 乙 = 1;\n", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemaLoader::ChangesRows({1, QStringLiteral("x.sql"), QString::fromUtf8(c.script)}, db()), c.changes) << c.script;
}

} // namespace
