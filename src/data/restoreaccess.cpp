#include "data/restoreaccess.h"
#include "data/schema.h"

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
