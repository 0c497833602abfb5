// Login passwords (员工档案.帐号密码) are stored as salted libsodium hashes.
#pragma once

#include <QString>

// A new salted hash of the password.
QString HashPassword(const QString& password);
// Whether a stored value is such a hash (anything else is a legacy plain value).
bool IsPasswordHash(const QString& stored);
// Whether the password matches the stored hash.
bool VerifyPasswordHash(const QString& storedHash, const QString& password);

// The password every new staff record starts with: setting [Staff] InitialPassword, default "123".
QString InitialStaffPassword();
