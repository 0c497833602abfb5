// Login logic of frmLogin: the connection from the settings store, the password check, the user's
// current posts, the built-in super user and the launcher's command-line hand-over.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

// The program's version, shown by the login ("V1.0版") and the About box ("芸册1.0.0").
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;

// One current post of the user: the ten current-user strings in their order (the user name as typed
// first), and whether it is his main post.
struct LoginPost {
    QStringList strings;
    bool mainPost = false;
    // Department name, a blank, post name and "(主要)" or "(兼职)".
    QString text() const;
};

// The posts the user holds now (open holding, not left), main post first.
std::vector<LoginPost> LoadLoginPosts(Database& db, const QString& userName);
// Makes the post the current user's: its ten strings, trimmed of blanks.
void UseLoginPost(const LoginPost& post);

// Whether the password (trimmed of blanks) matches the stored one of the staff number. An empty
// password or an account without a stored password never matches. A legacy plain value that matches
// is replaced by its hash.
bool CheckLoginPassword(Database& db, const QString& userName, const QString& password);

// The built-in super user: name and password are settings (section "Shell", keys "SuperUser" and
// "SuperPassword"; the password setting may hold a libsodium hash), compared exactly.
QString SuperUserName();
bool IsSuperUserLogin(const QString& userName, const QString& password);

// The command line of a launcher: ten strings joined by "{}", then "【】" and a connection string
// (empty: the settings store). Anything else is no hand-over.
struct Handover {
    QStringList strings;
    QString connection;
};
std::optional<Handover> ParseHandover(const QString& commandLine);

// Checks the claimed user against the database: the staff number exists, has not left and holds the
// claimed post now, and is never the super user's. On success the ten strings are set from the
// database (not from the command line) and true is returned.
bool TakeOverHandover(Database& db, const QStringList& claimed);

// The connection string the settings store names: the embedded database without a server ("Svr").
QString SettingsConnectionString();
// Sets ConnectionString() (from the settings store when connection is empty) and opens MainConnection;
// on failure shows "数据库连接失败!" after the connection's own message and returns false.
bool ConnectDatabase(const QString& connection);
