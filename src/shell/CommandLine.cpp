/*
 * Runs the tools that are started by a command line argument: one creates or upgrades the
 * database, the other hashes a password. IsCommandLineTool recognises them by the first argument
 * and RunCommandLineTool carries them out, returning 0 on success and 1 otherwise. Results go to
 * `out`, while prompts, progress and errors go to `err`, so redirected output holds only the
 * result.
 */
#include "shell/CommandLine.h"

#include "shell/Login.h"
#include "shell/Passwords.h"
#include "shell/TextChecks.h"

#include "platform/ConnectionString.h"
#include "platform/Database.h"
#include "platform/SchemaLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

namespace {

const QString kInitDatabase = QStringLiteral("--init-database");
const QString kHashPassword = QStringLiteral("--hash-password");

int initDatabase(QTextStream& out, QTextStream& err)
{
    const ConnectionSettings settings = ParseConnectionString(SettingsConnectionString());
    // SQLite creates a missing database file but not its folder, so the folder has to exist before
    // the database is opened.
    if (settings.engine == SqlEngine::SQLite)
        QDir().mkpath(QFileInfo(settings.file).absolutePath());
    auto db = Database::open(settings);
    SchemaLoader::UpgradeReport report;
    // Where a long upgrade stands, as it goes.
    const auto progress = [&err](const QString& step, int number, int count) {
        // Qt::endl also flushes, so each step appears as it starts and not at the end.
        err << QStringLiteral("正在运行升级步骤 %1/%2：%3").arg(number).arg(count).arg(step) << Qt::endl;
    };
    switch (SchemaLoader::UpdateSchema(*db, &report, progress)) {
    case SchemaLoader::SchemaChange::Created:
        out << QStringLiteral("数据库已创建。") << Qt::endl;
        break;
    case SchemaLoader::SchemaChange::Updated:
        out << QStringLiteral("数据库结构已更新。") << Qt::endl;
        break;
    case SchemaLoader::SchemaChange::None:
        out << QStringLiteral("数据库结构已是最新，无需更新。") << Qt::endl;
        break;
    }
    if (!report.isEmpty())
        out << SchemaLoader::UpgradeReportText(report, static_cast<int>(report.lines.size())) << Qt::endl;
    return 0;
}

// Typed at a terminal, the password is not echoed.
QString readPassword(QTextStream& in, QTextStream& err)
{
    // Echo can be switched off only when the stream really reads standard input from a terminal.
    // With a pipe or a text buffer the line is read without a prompt.
    const auto* file = qobject_cast<const QFile*>(in.device());
    const bool terminal = file && file->handle() == STDIN_FILENO && isatty(STDIN_FILENO);
    termios saved{};
    // The settings must have been read successfully, as they are what gets restored afterwards.
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        err << QStringLiteral("请输入密码：") << Qt::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        const QString line = in.readLine();
        // Without this the terminal would stay without echo after the program ends.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed either, so the line break is written here.
        err << Qt::endl;
        return line;
    }
    return in.readLine();
}

int hashPassword(QTextStream& in, QTextStream& out, QTextStream& err)
{
    const QString password = readPassword(in, err);
    // End of input also arrives here as an empty password and is refused.
    if (password.isEmpty() || HasHiddenOrBrokenCharacters(password)) {
        err << QStringLiteral("密码不能为空，也不能含有控制字符或格式字符。") << Qt::endl;
        return 1;
    }
    out << HashPassword(password) << Qt::endl;
    return 0;
}

} // namespace

bool IsCommandLineTool(const QStringList& arguments)
{
    // The list must start with the tool's argument, not with the program name.
    return !arguments.isEmpty() && (arguments.first() == kInitDatabase || arguments.first() == kHashPassword);
}

int RunCommandLineTool(const QStringList& arguments, QTextStream& in, QTextStream& out, QTextStream& err)
{
    try {
        // value(0) yields an empty string for an empty list, which then ends as an unknown
        // argument.
        if (arguments.value(0) == kInitDatabase)
            return initDatabase(out, err);
        if (arguments.value(0) == kHashPassword)
            return hashPassword(in, out, err);
        err << QStringLiteral("未知的参数：%1").arg(arguments.value(0)) << Qt::endl;
    } catch (const AppError& e) {
        err << QStringLiteral("错误：") << e.message() << Qt::endl;
    }
    // Reached after an unknown argument and after a caught AppError alike.
    return 1;
}
