#include "access/password.h"
#include "app/appconfig.h"
#include "data/hcdata.h"
#include <QByteArray>
#include <sodium.h>

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("密码组件初始化失败！"));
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
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()), opsLimit(), memLimit()) != 0)
        throw DbError(QStringLiteral("内存不足，无法保存密码！"));
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
           stored.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool verifyPassword(const QString &stored, const QString &typed)
{
    if (!isHash(stored))
        return false;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

void upgradeStoredPasswords()
{
    struct Row {
        int id;
        QString pass;
    };
    QList<Row> rows;
    QSqlQuery q = DM->run(QStringLiteral("select id, userpass from operator order by id"));
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString()});
    for (const Row &r : rows) {
        if (isHash(r.pass))
            continue;
        // Only the row still holding that clear value is changed, so a
        // password changed meanwhile by another workstation stays as it is.
        DM->exec(QStringLiteral("update operator set userpass=? where id=? and userpass collate utf8mb4_bin=?"),
                 {hashPassword(r.pass), r.id, r.pass});
    }
}

bool OperatorPasswords::verify(const QString &name, const QString &typed)
{
    QSqlQuery q = DM->run(QStringLiteral("select id, userpass from operator where username=?"), {name});
    if (!q.next())
        return false;
    QString stored = q.value(1).toString();
    if (!isHash(stored)) {
        const int id = q.value(0).toInt();
        const QString hash = hashPassword(stored);
        DM->exec(QStringLiteral("update operator set userpass=? where id=? and userpass collate utf8mb4_bin=?"), {hash, id, stored});
        stored = DM->scalar(QStringLiteral("select userpass from operator where id=?"), {id}).toString();
    }
    return verifyPassword(stored, typed);
}

void OperatorPasswords::store(const QString &name, const QString &password)
{
    DM->exec(QStringLiteral("update operator set userpass=? where username=?"), {hashPassword(password), name});
}
