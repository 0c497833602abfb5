// The command-line tools: setting up a database without the GUI, and hashing the super user's password.
#include "ShellTestData.h"

#include "shell/CommandLine.h"
#include "shell/Passwords.h"

#include "platform/Database.h"
#include "platform/SchemaLoader.h"
#include "support/DbFixture.h"

#include <QTextStream>

namespace {

// Runs the command-line tools in-process: run feeds a tool its arguments and typed input, and a
// ToolRun brings back the exit code with both output streams. The database tests point the
// settings store at a chosen database first, because the tool takes its connection from there.
// Success is code 0 with the result on out, failure is code 1, and progress and errors go to err.
struct ToolRun {
    int code = 0;
    QString out, err;
};

// The input is taken by value because QTextStream needs a modifiable string to read from. The two
// output streams write straight into the strings of the result.
ToolRun run(const QStringList& arguments, QString input = {})
{
    ToolRun r;
    QTextStream in(&input), out(&r.out), err(&r.err);
    r.code = RunCommandLineTool(arguments, in, out, err);
    return r;
}

class CommandLineTest : public DbTest {};

TEST_F(CommandLineTest, InitDatabaseCreatesThenFindsItCurrent)
{
    const ConnectionSettings empty = TestDb::CreateEmpty();
    {
        SettingsPointingAt store(empty);
        const ToolRun first = run({QStringLiteral("--init-database")});
        EXPECT_EQ(first.code, 0) << first.err.toStdString();
        EXPECT_EQ(first.out.trimmed(), QStringLiteral("数据库已创建。"));
        const ToolRun second = run({QStringLiteral("--init-database")});
        EXPECT_EQ(second.code, 0);
        EXPECT_EQ(second.out.trimmed(), QStringLiteral("数据库结构已是最新，无需更新。"));
        auto d = Database::open(empty);
        EXPECT_EQ(SchemaLoader::CheckSchema(*d), SchemaLoader::SchemaState::Current);
        EXPECT_GT(d->scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置表")).toInt(), 0);
    }
    TestDb::Drop(empty);
}

// The owner's update prints what the steps changed (and, on SQLite, where the copy went).
TEST_F(CommandLineTest, InitDatabasePrintsWhatTheUpgradeChanged)
{
    const auto previous = SchemaLoader::SetStepSource(nullptr);
    SchemaLoader::SetStepSource([](const QString& folder) {
        auto steps = SchemaLoader::StepsIn(QStringLiteral(":/sql/%1/schema").arg(folder));
        // The extra step is numbered one past the last real payroll step, so it is the only one
        // pending on an up-to-date database. That is why the progress line further down reads 1/1.
        if (folder == u"payroll")
            steps.push_back({static_cast<int>(steps.size()) + 1, QStringLiteral("test-step.sql"),
                             QStringLiteral("@REPORT@ SELECT '清空设置' AS 内容, 名称 AS 说明 FROM 系统设置表 WHERE 名称 = '起征基数';\n"
                                            "UPDATE 系统设置表 SET 值 = '' WHERE 名称 = '起征基数';\n")});
        return steps;
    });
    SettingsPointingAt store(settings());
    const ToolRun r = run({QStringLiteral("--init-database")});
    // The previous step source is put back before the checks, so later tests do not see the extra
    // step.
    SchemaLoader::SetStepSource(previous);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("数据库结构已更新。"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("清空设置：起征基数"))) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("正在运行升级步骤 1/1：payroll/test-step.sql\n"));
    EXPECT_EQ(r.out.contains(QStringLiteral("升级前的数据库已复制到")), TestDb::Engine() == SqlEngine::SQLite) << r.out.toStdString();
}

TEST_F(CommandLineTest, InitDatabaseReportsAFailure)
{
    SettingsPointingAt store(settings());
    store.pointAtNothing();
    const ToolRun r = run({QStringLiteral("--init-database")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("错误："))) << r.err.toStdString();
    // The prefix 错误： is three characters long, so a longer text means that a reason follows it.
    EXPECT_GT(r.err.trimmed().size(), 3);
}

TEST(CommandLine, HashPasswordPrintsAHashOfTheTypedLine)
{
    EXPECT_TRUE(IsCommandLineTool({QStringLiteral("--hash-password")}));
    EXPECT_TRUE(IsCommandLineTool({QStringLiteral("--init-database")}));
    // A launcher's hand-over string and an empty argument list must not be taken for a tool, or
    // the program would not go on to its login.
    EXPECT_FALSE(IsCommandLineTool({QStringLiteral("1001{}张三")}));
    EXPECT_FALSE(IsCommandLineTool({}));

    const ToolRun r = run({QStringLiteral("--hash-password")}, QStringLiteral("s;#1 x\n"));
    EXPECT_EQ(r.code, 0);
    const QString hash = r.out.trimmed();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    // The hash is checked against the line without its newline, while the semicolon, the hash sign
    // and the inner blank all count as part of the password.
    EXPECT_TRUE(VerifyPasswordHash(hash, QStringLiteral("s;#1 x")));
    // Refused are the end of input, an empty line, a tab and a zero-width space. Out stays empty,
    // so a script that captures it cannot mistake an error text for a hash.
    for (const QString& bad : {QString(), QStringLiteral("\n"), QStringLiteral("a\tb\n"), QStringLiteral("a\u200Bb\n")}) {
        const ToolRun refused = run({QStringLiteral("--hash-password")}, bad);
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.out.isEmpty());
    }
}

} // namespace
