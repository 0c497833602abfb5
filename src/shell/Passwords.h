// Login passwords (员工档案.帐号密码) are stored as salted libsodium hashes.
#pragma once

#include <QString>

// A new salted hash of the password.
QString HashPassword(const QString& password);
// Whether a stored value is such a hash (anything else is a legacy plain value).
bool IsPasswordHash(const QString& stored);
// Whether the password matches the stored hash.
bool VerifyPasswordHash(const QString& storedHash, const QString& password);
// A hash of a random password, made once with the parameters of every new hash: a login with no hash to
// check verifies against it, so that it takes as long as a wrong password.
const QString& DummyPasswordHash();
// How many hashes VerifyPasswordHash has checked since the program started.
qint64 PasswordVerifications();

// The password every new staff record starts with: setting [Staff] InitialPassword, default "123".
QString InitialStaffPassword();
