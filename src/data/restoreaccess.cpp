#include "data/restoreaccess.h"
#include "data/hcdata.h"
#include "data/schema.h"
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char *kDefiner = "'hcrestoreadm'@'localhost'";

QString loaderAccounts()
{
    return QStringLiteral("'hcload'@'localhost', 'hcload'@'%'");
}

// A procedure that gives both loader accounts a new random password (only its
// hash reaches the statement and so the server's logs) and locks or unlocks them.
QString passwordProcedure(const QString &name, bool unlock)
{
    return QStringLiteral(
               "CREATE DEFINER=%1 PROCEDURE `%2`.`%3`() SQL SECURITY DEFINER\n"
               "BEGIN\n"
               "  DECLARE pw VARCHAR(64) DEFAULT HEX(RANDOM_BYTES(24));\n"
               "  DECLARE hash VARCHAR(64) DEFAULT PASSWORD(pw);\n"
               "  SET @hc_load = CONCAT('ALTER USER ''hcload''@''localhost'' IDENTIFIED BY PASSWORD ''', hash,\n"
               "    ''', ''hcload''@''%'' IDENTIFIED BY PASSWORD ''', hash, ''' ACCOUNT %4');\n"
               "  PREPARE hc_load FROM @hc_load;\n"
               "  EXECUTE hc_load;\n"
               "  DEALLOCATE PREPARE hc_load;\n"
               "  SET @hc_load = NULL;\n"
               "%5"
               "END")
        .arg(QLatin1String(kDefiner), Schema::databaseName(), name,
             unlock ? QStringLiteral("UNLOCK") : QStringLiteral("LOCK"),
             unlock ? QStringLiteral("  SELECT pw;\n") : QString());
}
}

QString RestoreAccess::loaderUser() { return QStringLiteral("hcload"); }
QString RestoreAccess::beginProcedure() { return QStringLiteral("hc_restore_begin"); }
QString RestoreAccess::endProcedure() { return QStringLiteral("hc_restore_end"); }

QStringList RestoreAccess::statements()
{
    const QString db = Schema::databaseName();
    // The escaped "_" is no wildcard.
    const QString staging = QString(Schema::stagingDatabase()).replace(QLatin1Char('_'), QLatin1String("\\_"));
    const QString definer = QLatin1String(kDefiner);
    QStringList out{
        QStringLiteral("CREATE USER IF NOT EXISTS 'hcload'@'localhost' ACCOUNT LOCK"),
        QStringLiteral("CREATE USER IF NOT EXISTS 'hcload'@'%' REQUIRE SSL ACCOUNT LOCK"),
        QStringLiteral("ALTER USER 'hcload'@'%' REQUIRE SSL"),
        QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1").arg(loaderAccounts()),
        // Loading a dump, bringing an older one up to date, dropping what is left.
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER, INDEX, LOCK TABLES ON `%1`.* TO %2")
            .arg(staging, loaderAccounts()),
        // Changes the loader's password and lock; nobody logs in as it.
        QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED VIA unix_socket ACCOUNT LOCK").arg(definer),
        QStringLiteral("ALTER USER %1 IDENTIFIED VIA unix_socket ACCOUNT LOCK").arg(definer),
        QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1").arg(definer),
        QStringLiteral("GRANT CREATE USER ON *.* TO %1").arg(definer),
    };
    for (const QString &p : {beginProcedure(), endProcedure()}) {
        out << QStringLiteral("DROP PROCEDURE IF EXISTS `%1`.`%2`").arg(db, p)
            << passwordProcedure(p, p == beginProcedure())
            // The server checks the right to run it for its definer too.
            << QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.`%2` TO %3").arg(db, p, definer);
    // Who may call them: the operators with the restore right (OperatorAccounts::grants()).
    }
    return out;
}

namespace {
// Held on the data module's connection for the whole restore, so two
// workstations never share the staging database; the server frees it when the
// connection ends.
const char *kLockName = "persondata41_restore";
}

QString RestoreAccess::lockName() { return QString::fromLatin1(kLockName); }

bool RestoreAccess::lock(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select get_lock(?, 0)"));
    q.addBindValue(QString::fromLatin1(kLockName));
    if (q.exec() && q.next())
        return q.value(0).toInt() == 1;
    // A cluster node has no named locks: go on without the guard.
    if (q.lastError().nativeErrorCode().toInt() == 1235)
        return true;
    throw DbError(q.lastError(), QString());
}

QString RestoreAccess::busyText()
{
    return QStringLiteral("另一台电脑正在恢复数据，请等它完成后再试！当前数据没有任何改变。");
}

QString RestoreAccess::callText(const QString &procedure)
{
    return QStringLiteral("call `%1`.`%2`()").arg(Schema::databaseName(), procedure);
}

bool RestoreAccess::clearLeftovers(QSqlDatabase admin, QString *error)
{
    auto fail = [error](const QSqlQuery &q) {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    try {
        if (!lock(admin)) {
            if (error)
                *error = busyText();
            return false;
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    // The loader's lock is touched only when a restore left it open: the
    // accounts are then as the last start left them.
    QSqlQuery q(admin);
    bool ok = q.exec(QStringLiteral("drop database if exists `%1`").arg(Schema::stagingDatabase())) &&
              q.exec(QStringLiteral("select count(*) from mysql.global_priv where User='%1' and "
                                    "coalesce(json_value(Priv, '$.account_locked'), '0') not in ('1', 'true')")
                         .arg(RestoreAccess::loaderUser())) &&
              q.next();
    if (ok && q.value(0).toInt() > 0)
        ok = q.exec(callText(RestoreAccess::endProcedure()));
    if (!ok)
        fail(q);
    q.exec(QStringLiteral("select release_lock('%1')").arg(QLatin1String(kLockName)));
    return ok;
}
