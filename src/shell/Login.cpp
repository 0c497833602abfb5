#include "shell/Login.h"

#include "shell/CurrentUser.h"
#include "shell/Passwords.h"
#include "shell/TextChecks.h"

#include "platform/AppPaths.h"
#include "platform/ConnectionString.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"
#include "platform/startup/ErrorLog.h"

namespace {

const QString kHandoverSeparator = QStringLiteral("【】");
const QString kStringSeparator = QStringLiteral("{}");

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

LoginCheck CheckLoginPassword(Database& db, const QString& userName, const QString& password)
{
    // Refused whatever the name, before any query.
    if (!LoginTextProblem(userName, password).isEmpty())
        return LoginCheck::Wrong;
    // Made at the first try of any number, so that the first try's time tells nothing either.
    const QString& dummy = DummyPasswordHash();
    const QString typed = TrimBlanks(password);
    QString stored;
    if (!typed.isEmpty() && !IsReservedStaffNumber(userName))
        if (const auto row = db.row(QStringLiteral("SELECT 帐号密码 FROM 员工档案 WHERE 工号 = ?"), {userName}))
            stored = row->text(u"帐号密码");
    if (!IsPasswordHash(stored)) {
        // No such number, a reserved one, an empty or a plain stored password: one hash is verified all
        // the same, so that the time taken tells nothing about the number.
        VerifyPasswordHash(dummy, typed);
        // A plain value from before hashing: the new password chosen now replaces it by a hash.
        return !typed.isEmpty() && stored == typed ? LoginCheck::MustChange : LoginCheck::Wrong;
    }
    if (!VerifyPasswordHash(stored, typed))
        return LoginCheck::Wrong;
    // The initial password is known to everyone who knows the staff number.
    return typed == TrimBlanks(InitialStaffPassword()) ? LoginCheck::MustChange : LoginCheck::Right;
}

QString LoginTextProblem(const QString& userName, const QString& password)
{
    if (HasHiddenOrBrokenCharacters(userName) || HasHiddenOrBrokenCharacters(password))
        return QStringLiteral("用户名或密码中含有无效字符，请重新输入!");
    return {};
}

void ChangeLoginPassword(Database& db, const QString& userName, const QString& newPassword,
                         const QString& confirmation)
{
    if (HasHiddenOrBrokenCharacters(newPassword) || HasHiddenOrBrokenCharacters(confirmation))
        throw AppError(QStringLiteral("密码中含有无效字符，请重新输入!"));
    const QString chosen = TrimBlanks(newPassword);
    if (chosen.isEmpty())
        throw AppError(QStringLiteral("新密码不能为空!"));
    if (chosen != TrimBlanks(confirmation))
        throw AppError(QStringLiteral("两次输入的新密码不一致!"));
    if (chosen == TrimBlanks(InitialStaffPassword()))
        throw AppError(QStringLiteral("新密码不能与初始密码相同!"));
    const QString hash = HashPassword(chosen);
    if (db.exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = ? WHERE 工号 = ?"), {hash, userName}) != 1)
        throw AppError(QStringLiteral("未找到员工档案，密码未修改。"));
}

namespace {

const QString kDefaultSuperUser = QStringLiteral("hc");
const QString kDefaultSuperPassword = QStringLiteral("harbourlemon5837");

// A setting of the super user: the default when absent, nullopt (disabled) when the file cannot be read.
std::optional<QString> superUserSetting(const QString& key, const QString& fallback)
{
    try {
        return SettingsStore::Find(QStringLiteral("Shell"), key).value_or(fallback);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

} // namespace

QString SuperUserName()
{
    return superUserSetting(QStringLiteral("SuperUser"), kDefaultSuperUser).value_or(QString());
}

bool IsSuperUserName(const QString& userName)
{
    const QString name = SuperUserName();
    return !name.isEmpty() && userName == name;
}

bool IsSuperUserLogin(const QString& userName, const QString& password)
{
    if (!IsSuperUserName(userName) || !LoginTextProblem(userName, password).isEmpty())
        return false;
    // Made at the first try of any name, so that the first try shows no name by its speed either.
    const QString& dummy = DummyPasswordHash();
    const std::optional<QString> expected = superUserSetting(QStringLiteral("SuperPassword"), kDefaultSuperPassword);
    if (expected && IsPasswordHash(*expected))
        return VerifyPasswordHash(*expected, password) && !password.isEmpty();
    // A plain or no password setting takes as long as a hash, so that the name does not show by its speed.
    VerifyPasswordHash(dummy, password);
    return expected && !expected->isEmpty() && !password.isEmpty() && password == *expected;
}

namespace {

// The name as it looks: compatibility forms folded (full-width letters, the ideographic blank), invisible
// characters and all white space dropped.
QString visibleForm(const QString& text)
{
    QList<uint> codes = text.normalized(QString::NormalizationForm_KC).toUcs4();
    codes.removeIf([](uint code) { return IsInvisibleCharacter(code) || QChar::isSpace(code); });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
}

} // namespace

bool IsReservedStaffNumber(const QString& staffNo)
{
    const QString number = visibleForm(staffNo);
    if (number.isEmpty())
        return false;
    for (const QString& reserved : {SuperUserStaffNo(), SuperUserName()})
        if (!reserved.isEmpty() && number.compare(visibleForm(reserved), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RefuseReservedStaffNumber(const QString& staffNo)
{
    if (HasHiddenOrBrokenCharacters(staffNo))
        throw AppError(QStringLiteral("员工编号中含有无效字符，请重新输入!"));
    if (IsReservedStaffNumber(staffNo))
        throw AppError(QStringLiteral("员工编号“%1”为系统保留，请输入新的编号").arg(staffNo.trimmed()));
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
    if (TrimBlanks(staffNo).isEmpty() || IsReservedStaffNumber(staffNo) || postCode.isEmpty())
        return false;
    for (const LoginPost& p : LoadLoginPosts(db, staffNo)) {
        if (p.strings[4] != postCode)
            continue;
        UseLoginPost(p);
        return true;
    }
    return false;
}

std::optional<QString> SettingsProblemMessage()
{
    const std::optional<QString> problem = SettingsStore::Problem();
    if (!problem)
        return std::nullopt;
    return *problem + QStringLiteral("。\n设置文件不能读取时，程序不连接任何数据库（也不改用本机数据库），超级用户停用。"
                                     "请改正该文件后重新启动程序。");
}

QString SettingsConnectionString()
{
    // An unreadable file may name a server: never guess the embedded database instead.
    if (const std::optional<QString> problem = SettingsProblemMessage())
        throw AppError(*problem);
    const QString section = QStringLiteral("DBConfig");
    const QString svr = SettingsStore::Get(section, QStringLiteral("Svr"));
    // Blanks name no server (the store refuses them beside a server's user, password or database).
    if (svr.trimmed().isEmpty())
        return BuildSqliteConnectionString(AppPaths::EmbeddedDatabaseFile());
    return BuildServerConnectionString(svr, SettingsStore::Get(section, QStringLiteral("UID")),
                                       SettingsStore::Get(section, QStringLiteral("PWD")),
                                       SettingsStore::Get(section, QStringLiteral("DBname")));
}

bool ConnectDatabase(const QString& connection)
{
    return ConnectDatabaseForLogin(connection) == MainConnectionOutcome::Opened;
}

MainConnectionOutcome ConnectDatabaseForLogin(const QString& connection)
{
    try {
        SetConnectionString(connection.isEmpty() ? SettingsConnectionString() : connection);
    } catch (const AppError& e) {
        WriteErrorLog(e.message());
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("连接提示"));
        return MainConnectionOutcome::Failed;
    }
    const MainConnectionOutcome outcome = OpenMainConnectionOutcome();
    if (outcome == MainConnectionOutcome::Failed)
        Dialogs::Message(QStringLiteral("数据库连接失败!"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("连接提示"));
    return outcome;
}
