#include "data/schema.h"
#include "ground/appconfig.h"
#include "ground/resources.h"
#include "ground/passwordhash.h"
#include "data/localservice.h"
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
            const QString hash = hashPassword(AppConfig::initialAdminPassword());
            if (hash.isEmpty()) {
                if (error)
                    *error = QStringLiteral("内存不足，无法保存密码！");
                return false;
            }
            binds << hash;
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

// An account name or host as a quoted SQL string (account statements take no bound values).
QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

bool ensureAccounts(QSqlDatabase db, QString *error)
{
    const QString dbName = Schema::databaseName();
    const QString me = quoted(LocalDbService::localAccount());
    QStringList sql{
        // Local mode: the OS account that runs the program, through the
        // socket only; root of the database likewise only for OS root.
        QStringLiteral("CREATE USER IF NOT EXISTS %1@'localhost' IDENTIFIED VIA unix_socket").arg(me),
        QStringLiteral("ALTER USER %1@'localhost' IDENTIFIED VIA unix_socket").arg(me),
        QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO %1@'localhost' WITH GRANT OPTION").arg(me),
        QStringLiteral("ALTER USER 'root'@'localhost' IDENTIFIED VIA unix_socket"),
        // Network mode: the shared account of the other workstations, with
        // rights on the personnel database only.
        QStringLiteral("CREATE USER IF NOT EXISTS 'dbremote'@'%' IDENTIFIED BY PASSWORD '%1'")
            .arg(nativeHash(AppConfig::databasePassword())),
        QStringLiteral("ALTER USER 'dbremote'@'%' IDENTIFIED BY PASSWORD '%1'")
            .arg(nativeHash(AppConfig::databasePassword())),
        QStringLiteral("REVOKE ALL PRIVILEGES ON *.* FROM 'dbremote'@'%'"),
        QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO 'dbremote'@'%'").arg(dbName),
        // The staging database of a restore, and only what loading, checking
        // and swapping tables need (the escaped "_" is no wildcard).
        QStringLiteral("GRANT SELECT, INSERT, CREATE, DROP, ALTER, INDEX, LOCK TABLES ON `%1\\_restore`.* "
                       "TO 'dbremote'@'%'")
            .arg(dbName),
    };
    // Older data folders: root and anonymous accounts without a password,
    // reachable over the network.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT User, Host FROM mysql.user WHERE User='' OR "
                                  "((User='root' OR User=?) AND Host<>'localhost')"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    q.addBindValue(LocalDbService::localAccount());
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        sql << QStringLiteral("DROP USER %1@%2").arg(quoted(q.value(0).toString()), quoted(q.value(1).toString()));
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
               QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE %2").arg(name, Schema::collation()),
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
        // Version 1 creates what is missing (CREATE ... IF NOT EXISTS keeps
        // what exists); later steps change the database in place.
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
int Schema::currentVersion() { return 5; }
QString Schema::collation() { return QStringLiteral("utf8mb4_unicode_520_ci"); }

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

bool Schema::upgradeData(QSqlDatabase db, QString *error) { return upgrade(db, error); }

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
