// Login logic of frmLogin: the connection from the settings store, the password check, the user's
// current posts, the built-in super user and the launcher's command-line hand-over.
#pragma once

#include "platform/Connections.h"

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

// The outcome of a login's password check. MustChange: the password matched, but it is the initial one
// or a legacy plain value, and a new one must be chosen before the login goes on.
enum class LoginCheck { Wrong, Right, MustChange };

// Whether the password (trimmed of blanks) matches the stored one of the staff number. An empty
// password, an account without a stored password, a name or password holding hidden or broken
// characters and a staff number reserved for the super user never match. Every check of a name and
// password without such characters verifies exactly one hash, whether the number exists or not.
LoginCheck CheckLoginPassword(Database& db, const QString& userName, const QString& password);
// The message for a user name or password that may not reach any query (control or format characters,
// halves of surrogate pairs); empty when both may.
QString LoginTextProblem(const QString& userName, const QString& password);
// Stores the hash of the new password (trimmed of blanks) of the staff number. Throws AppError with
// the message to show when it is empty, differs from its confirmation, is the initial password or holds
// hidden or broken characters.
void ChangeLoginPassword(Database& db, const QString& userName, const QString& newPassword,
                         const QString& confirmation);

// The built-in super user: name and password are settings (section "Shell", keys "SuperUser" and
// "SuperPassword"; the password setting may hold a libsodium hash), compared exactly. An absent key
// takes the default; a key present but empty, or a settings file that cannot be read, disables the
// super user.
QString SuperUserName();  // empty when disabled
// Whether the user name is exactly the super user's: such a login is checked by IsSuperUserLogin alone.
bool IsSuperUserName(const QString& userName);
// For his name, verifies exactly one hash whatever the password setting holds.
bool IsSuperUserLogin(const QString& userName, const QString& password);

// Whether the staff number looks like the super user's ("超级用户" or SuperUserName()): compared after
// compatibility folding (full-width letters), without format characters and white space, case aside.
// No staff record may take it.
bool IsReservedStaffNumber(const QString& staffNo);
// Every place that creates a staff number calls this first: throws AppError for a reserved number or
// one holding hidden or broken characters, which no login could use.
void RefuseReservedStaffNumber(const QString& staffNo);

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

// What the program says when the settings file cannot be read (or reached): the file, the line and what
// follows (no database, no super user); nullopt when it reads.
std::optional<QString> SettingsProblemMessage();
// The connection string the settings store names: the embedded database without a server ("Svr").
// Throws AppError (SettingsProblemMessage) when the settings file cannot be read.
QString SettingsConnectionString();
// Sets ConnectionString() (from the settings store when connection is empty) and opens MainConnection;
// on failure shows "数据库连接失败!" after the connection's own message, or the settings file's problem
// (also logged), and returns false.
bool ConnectDatabase(const QString& connection);
// The same for the login's 登录: a database refused until its owner acts says so alone (its message names
// what he must do) and leaves the login to try again.
MainConnectionOutcome ConnectDatabaseForLogin(const QString& connection);
