// Organisation, staff, holdings and rights rows for the shell's tests, and a settings store that points
// the login's reconnect at the test database.
#pragma once

#include "platform/ConnectionString.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

class Database;

// Departments D1 人事部 and D2 财务部 (category 01 职能类), position category C1 管理岗,
// posts P1 人事经理 and P3 文员 in D1, P2 会计 in D2.
void SeedOrganisation(Database& db);
// The password is stored hashed, as the program stores it.
void AddEmployee(Database& db, const QString& staffNo, const QString& name, const QString& password,
                 const QDate& left = {});
// The stored value as given (a legacy plain password, an empty one).
void AddEmployeeWithStoredPassword(Database& db, const QString& staffNo, const QString& name, const QString& stored,
                                   const QDate& left = {});
void AddHolding(Database& db, const QString& staffNo, const QString& postCode, bool mainPost,
                const QDate& ended = {});
void AddSpecialRight(Database& db, const QString& kind, const QString& deptCode, const QString& postCode);
// One grant row of group to post and one item row of that group.
void AddMenuGrant(Database& db, const QString& group, const QString& postCode, const QString& formName,
                  int popedom, int granted = 1);

// While alive, the settings store (HR_SETTINGS_FILE) and the data folder (HR_DATA_DIR) name the test
// database, so that ConnectDatabase("") reaches it; extraIni is appended to the INI file.
class SettingsPointingAt {
public:
    explicit SettingsPointingAt(const ConnectionSettings& db, const QString& extraIni = {});
    ~SettingsPointingAt();
    SettingsPointingAt(const SettingsPointingAt&) = delete;
    SettingsPointingAt& operator=(const SettingsPointingAt&) = delete;
    // Rewrites the INI file: the [DBConfig] part for the database, then extraIni.
    void write(const QString& extraIni);
    // A [DBConfig] section naming a server where nothing listens.
    void pointAtNothing();
    // The file holds these bytes alone.
    void writeBytes(const QByteArray& bytes);
    QString path() const;

private:
    QTemporaryDir dir_;
    ConnectionSettings db_;
    QByteArray oldSettings_, oldData_;
    bool hadSettings_ = false, hadData_ = false;
};
