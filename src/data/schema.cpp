#include "data/schema.h"
#include "app/appconfig.h"
#include "app/resources.h"
#include "access/password.h"
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char *kInitialPasswordMarker = "':INITIAL_PASSWORD:'";

bool run(QSqlDatabase db, const QString &sql, QString *error, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    bool ok;
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok && error)
        *error = q.lastError().text() + QStringLiteral("\n") + sql.left(300);
    return ok;
}

bool runScript(QSqlDatabase db, const QString &resource, QString *error)
{
    const QString text = Schema::resourceText(resource);
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("缺少数据库脚本：") + resource;
        return false;
    }
    for (QString st : Schema::statements(text)) {
        QVariantList binds;
        if (st.contains(QLatin1String(kInitialPasswordMarker))) {
            st.replace(QLatin1String(kInitialPasswordMarker), QStringLiteral("?"));
            binds << hashPassword(AppConfig::initialAdminPassword());
        }
        if (!run(db, st, error, binds))
            return false;
    }
    return true;
}

// mysql_native_password form of a password: '*' + hex(SHA1(SHA1(p))).
QString nativeHash(const QString &password)
{
    const QByteArray once = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("*") +
           QString::fromLatin1(QCryptographicHash::hash(once, QCryptographicHash::Sha1).toHex().toUpper());
}

bool ensureAccounts(QSqlDatabase db, QString *error)
{
    const QString dbName = Schema::databaseName();
    const QStringList sql{
        // Local mode: root without a password, only from this machine.
        QStringLiteral("CREATE USER IF NOT EXISTS 'root'@'127.0.0.1'"),
        QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION"),
        QStringLiteral("CREATE USER IF NOT EXISTS 'root'@'::1'"),
        QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'root'@'::1' WITH GRANT OPTION"),
        // Network mode: the shared account of the other workstations.
        QStringLiteral("CREATE USER IF NOT EXISTS 'dbremote'@'%' IDENTIFIED BY PASSWORD '%1'")
            .arg(nativeHash(AppConfig::databasePassword())),
        QStringLiteral("ALTER USER 'dbremote'@'%' IDENTIFIED BY PASSWORD '%1'")
            .arg(nativeHash(AppConfig::databasePassword())),
        QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO 'dbremote'@'%'").arg(dbName),
        QStringLiteral("GRANT PROCESS, RELOAD ON *.* TO 'dbremote'@'%'"),
    };
    for (const QString &s : sql)
        if (!run(db, s, error))
            return false;
    return true;
}

bool databaseExists(QSqlDatabase db, bool *exists, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?"));
    q.addBindValue(Schema::databaseName());
    if (!q.exec() || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    *exists = q.value(0).toInt() > 0;
    return true;
}

bool createFilled(QSqlDatabase db, QString *error)
{
    const QString name = Schema::databaseName();
    return run(db,
               QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name),
               error) &&
           run(db, QStringLiteral("USE `%1`").arg(name), error) &&
           runScript(db, QStringLiteral(":/schema/schema.sql"), error) &&
           runScript(db, QStringLiteral(":/schema/firstrows.sql"), error);
}

bool upgrade(QSqlDatabase db, QString *error)
{
    const QString name = Schema::databaseName();
    if (!run(db, QStringLiteral("USE `%1`").arg(name), error))
        return false;
    // Databases from before the version table count as version 0.
    if (!run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INT NOT NULL) "
                                "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"),
             error))
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    int version = q.next() ? q.value(0).toInt() : 0;
    while (version < Schema::currentVersion()) {
        const int next = version + 1;
        // Upgrade scripts only add; CREATE ... IF NOT EXISTS keeps what exists.
        const QString res = next == 1 ? QStringLiteral(":/schema/schema.sql")
                                      : QStringLiteral(":/schema/upgrade_%1.sql").arg(next);
        if (!runScript(db, res, error))
            return false;
        if (!run(db, QStringLiteral("DELETE FROM schema_version"), error) ||
            !run(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), error, {next}))
            return false;
        version = next;
    }
    return true;
}
}

QString Schema::databaseName() { return QStringLiteral("persondata41"); }
int Schema::currentVersion() { return 2; }

QString Schema::resourceText(const QString &name)
{
    ensureResources();
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList Schema::statements(const QString &script)
{
    QStringList out;
    QString cur;
    for (const QString &rawLine : script.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        cur += rawLine + QLatin1Char('\n');
        if (line.endsWith(QLatin1Char(';'))) {
            cur = cur.trimmed();
            cur.chop(1);
            out << cur;
            cur.clear();
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

bool Schema::ensure(QSqlDatabase admin, QString *error)
{
    bool exists = false;
    if (!databaseExists(admin, &exists, error))
        return false;
    if (!exists && !createFilled(admin, error))
        return false;
    return upgrade(admin, error) && ensureAccounts(admin, error);
}

bool Schema::recreate(QSqlDatabase admin, QString *error)
{
    return run(admin, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(databaseName()), error) &&
           createFilled(admin, error) && upgrade(admin, error) && ensureAccounts(admin, error);
}

bool Schema::createLocalFile(const QString &path, QString *error)
{
    const QString conn = QStringLiteral("hc_create_local");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
            ok = false;
        } else {
            db.transaction();
            for (const QString &st : statements(resourceText(QStringLiteral(":/schema/local.sql"))))
                if (!(ok = run(db, st, error)))
                    break;
            ok ? db.commit() : db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}
