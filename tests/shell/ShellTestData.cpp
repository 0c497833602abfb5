/*
 * Fills a test database with organisation, staff and rights rows, and redirects the program's
 * settings to a temporary folder. The row helpers are plain inserts tied together only by their
 * codes, so the organisation is seeded before holdings or grants that name its posts. Employees
 * with a readable password go through a hash cache shared by the whole process and end in the same
 * insert as those with a ready stored value. SettingsPointingAt changes environment variables of
 * the whole process and puts them back when it is destroyed, and all its writers replace the same
 * INI file.
 */
#include "ShellTestData.h"

#include "platform/Database.h"
#include "shell/Passwords.h"

#include <QHash>

#include <QFile>

// Rows go in from the referenced to the referring side: department category, departments, position
// category, posts. The serial number is raised once per post, so P1, P2 and P3 get 1, 2 and 3.
void SeedOrganisation(Database& db)
{
    db.exec(QStringLiteral("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称, 起始日期) VALUES ('01', '职能类', ?)"),
            {QDate(2020, 1, 1)});
    for (const auto& [code, name] : {std::pair{u"D1", u"人事部"}, std::pair{u"D2", u"财务部"}})
        db.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) VALUES (?, ?, '01')"),
                {QString::fromUtf16(code), QString::fromUtf16(name)});
    db.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('C1', '管理岗')"));
    int serial = 0;
    for (const auto& [code, name, dept] : {std::tuple{u"P1", u"人事经理", u"D1"}, std::tuple{u"P2", u"会计", u"D2"},
                                           std::tuple{u"P3", u"文员", u"D1"}})
        db.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号) "
                               "VALUES (?, ?, ?, ?, 'C1')"),
                {QString::fromUtf16(code), ++serial, QString::fromUtf16(name), QString::fromUtf16(dept)});
}

void AddEmployee(Database& db, const QString& staffNo, const QString& name, const QString& password, const QDate& left)
{
    // Hashing is slow on purpose: each password is hashed once per test process.
    static QHash<QString, QString> hashes;
    // An empty password is not hashed and reaches the table as an empty text. Employees given the
    // same password share one stored hash.
    if (!password.isEmpty() && !hashes.contains(password))
        hashes.insert(password, HashPassword(password));
    AddEmployeeWithStoredPassword(db, staffNo, name, password.isEmpty() ? password : hashes.value(password), left);
}

void AddEmployeeWithStoredPassword(Database& db, const QString& staffNo, const QString& name, const QString& stored,
                                   const QDate& left)
{
    // An invalid leaving date is stored as NULL, meaning the employee has not left.
    db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码, 员工类别, 离职日期) VALUES (?, ?, ?, '正式工', ?)"),
            {staffNo, name, stored, left.isValid() ? QVariant(left) : QVariant()});
}

void AddHolding(Database& db, const QString& staffNo, const QString& postCode, bool mainPost, const QDate& ended)
{
    // The starting date is the same for each holding, 1 March 2021, so an end date passed in
    // should be later. Without one the column is NULL and the holding is still open.
    db.exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, ?, ?, ?)"),
            {postCode, staffNo, mainPost ? 1 : 0, QDate(2021, 3, 1), ended.isValid() ? QVariant(ended) : QVariant()});
}

void AddSpecialRight(Database& db, const QString& kind, const QString& deptCode, const QString& postCode)
{
    db.exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"), {kind, deptCode, postCode});
}

void AddMenuGrant(Database& db, const QString& group, const QString& postCode, const QString& formName, int popedom,
                  int granted)
{
    // The grant row is written once per group and post, so further calls for that pair add only
    // item rows and their granted value has no effect. Calling with F1 and then F2 leaves one
    // grant and two items.
    if (!db.row(QStringLiteral("SELECT id FROM 岗位权限设置 WHERE 组代号 = ? AND 岗位代号 = ?"), {group, postCode}))
        db.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, ?)"), {group, postCode, granted});
    db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, ?)"),
            {group, formName, popedom});
}

SettingsPointingAt::SettingsPointingAt(const ConnectionSettings& db, const QString& extraIni) : db_(db)
{
    // The flags are kept beside the values because qgetenv returns an empty array both for an
    // unset variable and for an empty one. They must be read before the qputenv calls below
    // overwrite them.
    hadSettings_ = qEnvironmentVariableIsSet("HR_SETTINGS_FILE");
    oldSettings_ = qgetenv("HR_SETTINGS_FILE");
    hadData_ = qEnvironmentVariableIsSet("HR_DATA_DIR");
    oldData_ = qgetenv("HR_DATA_DIR");
    qputenv("HR_SETTINGS_FILE", (dir_.path() + QStringLiteral("/settings.ini")).toUtf8());
    qputenv("HR_DATA_DIR", dir_.path().toUtf8());
    // The embedded database is the data folder's yuntai.db: let it be the test's file.
    if (db_.engine == SqlEngine::SQLite)
        QFile::link(db_.file, dir_.path() + QStringLiteral("/yuntai.db"));
    write(extraIni);
}

SettingsPointingAt::~SettingsPointingAt()
{
    // A variable that was not set before is removed again, not left empty. This runs before the
    // members are destroyed, so the variables stop naming the temporary folder before it is
    // deleted.
    if (hadSettings_)
        qputenv("HR_SETTINGS_FILE", oldSettings_);
    else
        qunsetenv("HR_SETTINGS_FILE");
    if (hadData_)
        qputenv("HR_DATA_DIR", oldData_);
    else
        qunsetenv("HR_DATA_DIR");
}

void SettingsPointingAt::write(const QString& extraIni)
{
    // The section header is written for both engines, so an extraIni that starts without a header
    // of its own adds keys to [DBConfig]. User, password and database are filled in by one arg
    // call, so a %1 inside a password is not taken for a placeholder.
    QString text = QStringLiteral("[DBConfig]\n");
    if (db_.engine == SqlEngine::PostgreSQL)
        text += QStringLiteral("Svr=%1:%2\nUID=%3\nPWD=%4\nDBname=%5\n")
                    .arg(db_.host)
                    .arg(db_.port)
                    .arg(db_.user, db_.password, db_.database);
    text += extraIni;
    QFile f(dir_.path() + QStringLiteral("/settings.ini"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

void SettingsPointingAt::pointAtNothing()
{
    // This replaces the whole file, extraIni included, until write is called again.
    writeBytes("[DBConfig]\nSvr=127.0.0.1:1\nUID=nobody\nPWD=\nDBname=none\n");
}

void SettingsPointingAt::writeBytes(const QByteArray& bytes)
{
    QFile f(path());
    // Without the Text flag the bytes reach the file unchanged, so a test can also store content
    // that is not valid UTF-8.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QString SettingsPointingAt::path() const
{
    return dir_.path() + QStringLiteral("/settings.ini");
}
