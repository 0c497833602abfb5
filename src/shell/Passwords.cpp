/*
 * Turns login passwords into salted Argon2 text and checks typed passwords against it through
 * libsodium. Hashing and checking both pass through one initialisation guard first. Each check
 * also raises a process-wide counter, whatever its outcome.
 */
#include "shell/Passwords.h"

#include "platform/AppError.h"
#include "platform/SettingsStore.h"

#include <sodium.h>

#include <atomic>

namespace {

std::atomic<qint64> verifiedHashes{0};

void initSodium()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. The result is kept: after a failure every later call throws without trying again.
    static const int ready = sodium_init();
    if (ready < 0)
        throw AppError(QStringLiteral("密码模块无法初始化"));
}

} // namespace

QString HashPassword(const QString& password)
{
    initSodium();
    const QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output text carries algorithm, salt and cost limits, so verification needs no other data
    // and changed limits leave older hashes usable.
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw AppError(QStringLiteral("内存不足，无法计算密码"));
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(u"$argon2");
}

bool VerifyPasswordHash(const QString& storedHash, const QString& password)
{
    initSodium();
    ++verifiedHashes;
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray plain = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                    static_cast<unsigned long long>(plain.size())) == 0;
}

const QString& DummyPasswordHash()
{
    static const QString hash = [] {
        initSodium();
        QByteArray random(24, '\0');
        randombytes_buf(random.data(), static_cast<size_t>(random.size()));
        // 24 random bytes become 32 Base64 characters, plain ASCII that the UTF-8 conversion
        // leaves unchanged.
        return HashPassword(QString::fromLatin1(random.toBase64()));
    }();
    return hash;
}

qint64 PasswordVerifications()
{
    return verifiedHashes.load();
}

QString InitialStaffPassword()
{
    const QString value = SettingsStore::Get(QStringLiteral("Staff"), QStringLiteral("InitialPassword"));
    return value.isEmpty() ? QStringLiteral("123") : value;
}
