#include "access/password.h"
#include "data/hcdata.h"
#include "ground/passwordhash.h"

QString storedHash(const QString &password)
{
    const QString hash = hashPassword(password);
    if (hash.isEmpty())
        throw DbError(QStringLiteral("内存不足，无法保存密码！"));
    return hash;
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
                 {storedHash(r.pass), r.id, r.pass});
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
        const QString hash = storedHash(stored);
        DM->exec(QStringLiteral("update operator set userpass=? where id=? and userpass collate utf8mb4_bin=?"), {hash, id, stored});
        stored = DM->scalar(QStringLiteral("select userpass from operator where id=?"), {id}).toString();
    }
    return verifyPassword(stored, typed);
}

void OperatorPasswords::store(const QString &name, const QString &password)
{
    DM->exec(QStringLiteral("update operator set userpass=? where username=?"), {storedHash(password), name});
}
