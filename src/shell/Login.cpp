#include "Login.h"

#include "CurrentUser.h"
#include "Passwords.h"
#include "TextChecks.h"

#include "platform/AppPaths.h"
#include "platform/ConnectionString.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

namespace {

const QString kHandoverSeparator = QStringLiteral("【】");
const QString kStringSeparator = QStringLiteral("{}");

QString setting(const QString& section, const QString& key, const QString& fallback = {})
{
    const QString value = SettingsStore::Get(section, key);
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString LoginPost::text() const
{
    return strings.value(3) + u' ' + strings.value(5) +
           (mainPost ? QStringLiteral("(主要)") : QStringLiteral("(兼职)"));
}

std::vector<LoginPost> LoadLoginPosts(Database& db, const QString& userName)
{
    std::vector<LoginPost> posts;
    db.forEach(QStringLiteral(
                   "SELECT 员工档案.姓名, 职能部门类别.部门类别代号, 职能部门类别.部门类别名称, 岗位类别.岗位类别编号, "
                   "岗位类别.岗位类别名称, 职能部门new.职能部门编号, 职能部门new.职能部门名称, 岗位信息new.岗位代号, "
                   "岗位信息new.岗位名称, 岗位员工new.主要岗位 FROM 岗位员工new "
                   "INNER JOIN 岗位信息new ON 岗位员工new.岗位代号 = 岗位信息new.岗位代号 "
                   "INNER JOIN 职能部门new ON 岗位信息new.职能部门代号 = 职能部门new.职能部门编号 "
                   "INNER JOIN 岗位类别 ON 岗位信息new.岗位类别代号 = 岗位类别.岗位类别编号 "
                   "INNER JOIN 职能部门类别 ON 职能部门new.职能部门类别代号 = 职能部门类别.部门类别代号 "
                   "INNER JOIN 员工档案 ON 岗位员工new.员工代号 = 员工档案.工号 "
                   "WHERE 岗位员工new.员工代号 = ? AND 员工档案.离职日期 IS NULL AND 岗位员工new.离岗日期 IS NULL "
                   "ORDER BY 岗位员工new.主要岗位 DESC, 岗位信息new.岗位代号"),
               {userName}, [&](const SqlRow& r) {
                   LoginPost p;
                   p.strings = {userName,
                                r.text(u"姓名"),
                                r.text(u"职能部门编号"),
                                r.text(u"职能部门名称"),
                                r.text(u"岗位代号"),
                                r.text(u"岗位名称"),
                                r.text(u"部门类别代号"),
                                r.text(u"部门类别名称"),
                                r.text(u"岗位类别编号"),
                                r.text(u"岗位类别名称")};
                   p.mainPost = r.integer(u"主要岗位") != 0;
                   posts.push_back(std::move(p));
               });
    return posts;
}

void UseLoginPost(const LoginPost& post)
{
    QStringList trimmed;
    for (const QString& s : post.strings)
        trimmed << TrimBlanks(s);
    SetCurrentUserStrings(trimmed);
}

bool CheckLoginPassword(Database& db, const QString& userName, const QString& password)
{
    const QString typed = TrimBlanks(password);
    if (typed.isEmpty())
        return false;
    const auto row = db.row(QStringLiteral("SELECT 帐号密码 FROM 员工档案 WHERE 工号 = ?"), {userName});
    if (!row)
        return false;
    const QString stored = row->text(u"帐号密码");
    if (stored.isEmpty())
        return false;
    if (IsPasswordHash(stored))
        return VerifyPasswordHash(stored, typed);
    if (stored != typed)
        return false;
    // A plain value from before hashing: accepted this once and replaced by its hash.
    db.exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = ? WHERE 工号 = ? AND 帐号密码 = ?"),
            {HashPassword(typed), userName, stored});
    return true;
}

QString SuperUserName()
{
    return setting(QStringLiteral("Shell"), QStringLiteral("SuperUser"), QStringLiteral("hc"));
}

bool IsSuperUserLogin(const QString& userName, const QString& password)
{
    if (userName != SuperUserName() || password.isEmpty())
        return false;
    const QString expected =
        setting(QStringLiteral("Shell"), QStringLiteral("SuperPassword"), QStringLiteral("harbourlemon5837"));
    return IsPasswordHash(expected) ? VerifyPasswordHash(expected, password) : password == expected;
}

std::optional<Handover> ParseHandover(const QString& commandLine)
{
    const qsizetype split = commandLine.indexOf(kHandoverSeparator);
    if (split < 0)
        return std::nullopt;
    const QStringList pieces = commandLine.left(split).split(kStringSeparator);
    if (pieces.size() < 10)
        return std::nullopt;
    const QString rest = commandLine.mid(split + kHandoverSeparator.size());
    const qsizetype further = rest.indexOf(kHandoverSeparator);
    return Handover{pieces.mid(0, 10), further < 0 ? rest : rest.left(further)};
}

bool TakeOverHandover(Database& db, const QStringList& claimed)
{
    const QString staffNo = claimed.value(0);
    const QString postCode = TrimBlanks(claimed.value(4));
    if (TrimBlanks(staffNo).isEmpty() || TrimBlanks(staffNo) == SuperUserStaffNo() || postCode.isEmpty())
        return false;
    for (const LoginPost& p : LoadLoginPosts(db, staffNo)) {
        if (p.strings[4] != postCode)
            continue;
        UseLoginPost(p);
        return true;
    }
    return false;
}

QString SettingsConnectionString()
{
    const QString section = QStringLiteral("DBConfig");
    const QString svr = SettingsStore::Get(section, QStringLiteral("Svr"));
    if (svr.isEmpty())
        return BuildSqliteConnectionString(AppPaths::EmbeddedDatabaseFile());
    return BuildServerConnectionString(svr, SettingsStore::Get(section, QStringLiteral("UID")),
                                       SettingsStore::Get(section, QStringLiteral("PWD")),
                                       SettingsStore::Get(section, QStringLiteral("DBname")));
}

bool ConnectDatabase(const QString& connection)
{
    ConnectionString() = connection.isEmpty() ? SettingsConnectionString() : connection;
    if (OpenMainConnection())
        return true;
    Dialogs::Message(QStringLiteral("数据库连接失败!"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("连接提示"));
    return false;
}
