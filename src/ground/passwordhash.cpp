#include "ground/passwordhash.h"
#include "ground/appconfig.h"
#include <QByteArray>
#include <QVariant>
#include <sodium.h>

namespace {
bool sodiumReady()
{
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
    return n >= crypto_pwhash_OPSLIMIT_MIN ? n : crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

size_t memLimit()
{
    const QVariant v = AppConfig::value(QStringLiteral("Security/PasswordHashMemKiB"));
    const qulonglong kib = v.isValid() ? v.toULongLong() : 0;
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
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

