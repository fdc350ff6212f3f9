/*
 * Wraps libsodium's Argon2 calls. The library is initialized once and the result is cached. New
 * hashes and key prefixes take their work factors from the settings, while verification and key
 * derivation read the factors carried in the stored text. hashPassword and verifyPassword work on
 * the full crypto_pwhash_str form. newKeyPrefix writes that form without its hash, and deriveKey
 * turns a prefix and a password into a base64 key.
 */
#include "ground/passwordhash.h"
#include "ground/appconfig.h"
#include <QByteArray>
#include <QRegularExpression>
#include <QVariant>
#include <sodium.h>

namespace {
bool sodiumReady()
{
    // A failed initialization is remembered, so every later call returns empty or false without
    // trying again.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Work factors of new hashes: the interactive limits unless the settings
// name lower ones (tests). A hash carries its own factors, so verifying
// never depends on these.
unsigned long long opsLimit()
{
    const QVariant v = AppConfig::value(QStringLiteral("Security/PasswordHashOps"));
    const qulonglong n = v.isValid() ? v.toULongLong() : 0;
    // A missing or too-small setting gives the interactive limit.
    return n >= crypto_pwhash_OPSLIMIT_MIN ? n : crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

size_t memLimit()
{
    const QVariant v = AppConfig::value(QStringLiteral("Security/PasswordHashMemKiB"));
    const qulonglong kib = v.isValid() ? v.toULongLong() : 0;
    // For example, a setting of 8192 KiB gives 8388608 bytes.
    const qulonglong bytes = kib * 1024;
    return bytes >= crypto_pwhash_MEMLIMIT_MIN ? size_t(bytes) : size_t(crypto_pwhash_MEMLIMIT_INTERACTIVE);
}
}

QString hashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()), opsLimit(), memLimit()) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
           stored.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool verifyPassword(const QString &stored, const QString &typed)
{
    if (!isHash(stored) || !sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    // The stored text must fit the library's string buffer together with its terminating NUL; a
    // longer text is refused before the call.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

QString newKeyPrefix()
{
    if (!sodiumReady())
        return {};
    unsigned char salt[crypto_pwhash_SALTBYTES];
    // Each prefix gets a fresh random salt, so the same password under two prefixes derives
    // different keys.
    randombytes_buf(salt, sizeof salt);
    char b64[sodium_base64_ENCODED_LEN(crypto_pwhash_SALTBYTES, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(b64, sizeof b64, salt, sizeof salt, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    // Memory is written in KiB, as the m field of the Argon2 string form expects, with one lane
    // fixed as p=1.
    return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=1$%3")
        .arg(memLimit() / 1024)
        .arg(opsLimit())
        .arg(QString::fromLatin1(b64));
}

QString deriveKey(const QString &prefix, const QString &password)
{
    // The form crypto_pwhash_str writes, without its hash.
    static const QRegularExpression re(QStringLiteral("^\\$(argon2id|argon2i)\\$v=19\\$m=(\\d+),t=(\\d+),p=1\\$([A-Za-z0-9+/]+)$"));
    const QRegularExpressionMatch m = re.match(prefix);
    if (!m.hasMatch() || !sodiumReady())
        return {};
    // The algorithm named in the prefix is the one used, so an argon2i prefix derives with
    // argon2i.
    const int alg = m.captured(1) == QLatin1String("argon2id") ? crypto_pwhash_ALG_ARGON2ID13 : crypto_pwhash_ALG_ARGON2I13;
    const qulonglong memKiB = m.captured(2).toULongLong();
    const qulonglong ops = m.captured(3).toULongLong();
    const QByteArray saltText = m.captured(4).toLatin1();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    size_t saltLen = 0;
    // The salt must decode to exactly the salt size. Memory is capped at 2^22 KiB (4 GiB) and
    // passes at 64, so a prefix cannot demand unbounded work.
    if (sodium_base642bin(salt, sizeof salt, saltText.constData(), size_t(saltText.size()), nullptr, &saltLen, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        saltLen != sizeof salt || memKiB > (qulonglong(1) << 22) || ops > 64)
        return {};
    const QByteArray utf8 = password.toUtf8();
    // 32 bytes of key, written as 43 base64 characters without padding.
    unsigned char out[32];
    if (crypto_pwhash(out, sizeof out, utf8.constData(), size_t(utf8.size()), salt, ops, size_t(memKiB * 1024), alg) != 0)
        return {};
    char b64[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(b64, sizeof b64, out, sizeof out, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    return QString::fromLatin1(b64);
}
