#include "data/schema.h"
#include "data/operatoraccounts.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "ground/appconfig.h"
#include "ground/resources.h"
#include "ground/passwordhash.h"
#include "data/localservice.h"
#include "data/restoreaccess.h"
#include "ground/paths.h"
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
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
        *error = DbError(q.lastError()).message() + QStringLiteral("\n") + sql.left(300);
    return ok;
}

// database: the scripts name the personnel database; another (a restore's
// staging database) takes its place in them.
bool runScript(QSqlDatabase db, const QString &resource, QString *error, const QString &database = {})
{
    QString text = Schema::resourceText(resource);
    if (!database.isEmpty() && database != Schema::databaseName())
        text.replace(QLatin1Char('`') + Schema::databaseName() + QLatin1Char('`'), QLatin1Char('`') + database + QLatin1Char('`'));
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

bool accountExists(QSqlDatabase db, const QString &user, bool *exists, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User=?"));
    q.addBindValue(user);
    if (!q.exec() || !q.next()) {
        if (error)
            *error = DbError(q.lastError()).message();
        return false;
    }
    *exists = q.value(0).toInt() > 0;
    return true;
}

// The program's tables as a list of SQL strings ('a', 'b', ...); names from the delivered schema.
QString tableList(const QString &prefix = {})
{
    QStringList out;
    for (const QString &t : Schema::tables())
        out << QLatin1Char('\'') + prefix + t + QLatin1Char('\'');
    return out.join(QStringLiteral(", "));
}

// The swap of a restore, run with the rights of a locked account that only
// it uses: the network account may call it but cannot rename or drop a table
// of the personnel database itself. Every program table must be in the
// staging database; the current ones move there as "hcold_" in the same
// statement (one RENAME TABLE: all or nothing). A table with triggers cannot
// move to another database: the change log's triggers are dropped before and
// made again on the tables swapped in, also when the rename fails.
QString swapProcedure()
{
    const QString live = Schema::databaseName();
    const QString stage = Schema::stagingDatabase();
    QStringList in;
    for (const QString &t : Schema::tables())
        in << QStringLiteral("`%1`.`%2` TO `%3`.`%2`").arg(stage, t, live);
    return QStringLiteral(
               "CREATE DEFINER='hcswap'@'localhost' PROCEDURE `%1`.`hc_swap_restore`() SQL SECURITY DEFINER\n"
               "BEGIN\n"
               "  DECLARE staged INT;\n"
               "  DECLARE done INT DEFAULT 0;\n"
               "  DECLARE s TEXT;\n"
               "  DECLARE c CURSOR FOR SELECT CONCAT('DROP TRIGGER `', trigger_schema, '`.`', trigger_name, '`')\n"
               "    FROM information_schema.triggers WHERE trigger_schema IN ('%1', '%2') AND event_object_table IN (%3);\n"
               "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;\n"
               "  SELECT COUNT(*) INTO staged FROM information_schema.tables\n"
               "   WHERE table_schema = '%2' AND table_name IN (%3);\n"
               "  IF staged <> %4 THEN\n"
               "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'The staging database lacks tables of the program';\n"
               "  END IF;\n"
               "  SET @hc_swap = NULL;\n"
               "  SELECT GROUP_CONCAT(CONCAT('`%1`.`', table_name, '` TO `%2`.`hcold_', table_name, '`') SEPARATOR ', ')\n"
               "    INTO @hc_swap FROM information_schema.tables WHERE table_schema = '%1' AND table_name IN (%3);\n"
               "  SET @hc_swap = CONCAT('RENAME TABLE ', IF(@hc_swap IS NULL, '', CONCAT(@hc_swap, ', ')), '%5');\n"
               "  OPEN c;\n"
               "  unhook: LOOP\n"
               "    FETCH c INTO s;\n"
               "    IF done THEN\n"
               "      LEAVE unhook;\n"
               "    END IF;\n"
               "    SET @hc_unhook = s;\n"
               "    PREPARE hc_unhook FROM @hc_unhook;\n"
               "    EXECUTE hc_unhook;\n"
               "    DEALLOCATE PREPARE hc_unhook;\n"
               "  END LOOP;\n"
               "  CLOSE c;\n"
               "  SET @hc_unhook = NULL;\n"
               "  BEGIN\n"
               "    DECLARE EXIT HANDLER FOR SQLEXCEPTION\n"
               "    BEGIN\n"
               "      SET @hc_swap = NULL;\n"
               "      CALL `%6`.`hc_make_triggers`();\n"
               "      RESIGNAL;\n"
               "    END;\n"
               "    PREPARE hc_swap FROM @hc_swap;\n"
               "    EXECUTE hc_swap;\n"
               "    DEALLOCATE PREPARE hc_swap;\n"
               "  END;\n"
               "  SET @hc_swap = NULL;\n"
               "  CALL `%6`.`hc_make_triggers`();\n"
               "END")
        .arg(live, stage, tableList())
        .arg(Schema::tables().size())
        .arg(in.join(QStringLiteral(", ")), Audit::logDatabase());
}

// The statements that set the program's accounts (the network account's
// password hash only where it is made).
QStringList accountStatements(const QString &passwordHash, const QStringList &rightColumns)
{
    const QString dbName = Schema::databaseName();
    const QString staging = QString(Schema::stagingDatabase()).replace(QLatin1Char('_'), QLatin1String("\\_"));
    const QString me = quoted(LocalDbService::localAccount());
    return QStringList{
        // Local mode: the OS account that runs the program, through the
        // socket only; root of the database likewise only for OS root.
        QStringLiteral("CREATE USER IF NOT EXISTS %1@'localhost' IDENTIFIED VIA unix_socket").arg(me),
        QStringLiteral("ALTER USER %1@'localhost' IDENTIFIED VIA unix_socket").arg(me),
        QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO %1@'localhost' WITH GRANT OPTION").arg(me),
        QStringLiteral("ALTER USER 'root'@'localhost' IDENTIFIED VIA unix_socket"),
        // Network mode: the shared account of the other workstations, over
        // TLS only. Its password is set here only when it is made; later
        // only the super user changes it (every server of a cluster shares it).
        QStringLiteral("CREATE USER IF NOT EXISTS 'dbremote'@'%' IDENTIFIED BY PASSWORD '%1'").arg(passwordHash),
        QStringLiteral("ALTER USER 'dbremote'@'%' REQUIRE SSL"),
        QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'dbremote'@'%'"),
        // It opens no data: the login's procedures alone (OperatorAccounts).
        // The account whose rights the swap of a restore runs with; nobody logs in as it.
        QStringLiteral("CREATE USER IF NOT EXISTS 'hcswap'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("ALTER USER 'hcswap'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'hcswap'@'localhost'"),
        QStringLiteral("GRANT SELECT, INSERT, CREATE, DROP, ALTER ON `%1`.* TO 'hcswap'@'localhost'").arg(dbName),
        QStringLiteral("GRANT SELECT, INSERT, CREATE, DROP, ALTER ON `%1`.* TO 'hcswap'@'localhost'").arg(staging),
        QStringLiteral("DROP PROCEDURE IF EXISTS `%1`.`hc_swap_restore`").arg(dbName),
        swapProcedure(),
        // The server checks the right to run it for its definer too.
        QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.`hc_swap_restore` TO 'hcswap'@'localhost'").arg(dbName),
    } + RestoreAccess::statements() + Audit::accountStatements() + OperatorAccounts::statements(rightColumns);
}

// Every account's rights and every stored procedure as the server holds
// them (one checksum per privilege table), with the statements above: a
// start that finds them as the last run of those statements left them has
// nothing to set.
bool accountsSum(QSqlDatabase db, const QStringList &rightColumns, QByteArray *sum, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("CHECKSUM TABLE mysql.global_priv, mysql.db, mysql.tables_priv, mysql.columns_priv, "
                               "mysql.procs_priv, mysql.proxies_priv, mysql.roles_mapping, mysql.proc EXTENDED"))) {
        if (error)
            *error = DbError(q.lastError()).message();
        return false;
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(accountStatements(QStringLiteral("*"), rightColumns).join(QLatin1Char('\n')).toUtf8());
    while (q.next()) {
        if (q.isNull(1)) {  // a table the server could not read
            if (error)
                *error = QStringLiteral("无法读取权限表 %1").arg(q.value(0).toString());
            return false;
        }
        h.addData(q.value(0).toString().toUtf8() + ' ' + q.value(1).toString().toUtf8() + '\n');
    }
    *sum = h.result().toHex();
    return true;
}

bool ensureAccounts(QSqlDatabase db, QString *error)
{
    // The statements rewrite the privilege tables: skipped while the tables
    // are as they left them at the last start.
    LocalDbService service(AppPaths::programDir());
    QFile last(service.privateDir() + QStringLiteral("/accounts.sum"));
    QByteArray sum;
    QStringList rights;
    if (!OperatorAccounts::rightColumns(db, &rights, error) || !accountsSum(db, rights, &sum, error))
        return false;
    // Wrong passwords in a row before the server refuses an account.
    const int maxErrors = qMax(1, AppConfig::number(QStringLiteral("Security/MaxPasswordErrors")));
    if (!run(db, QStringLiteral("SET GLOBAL max_password_errors = %1").arg(maxErrors), error))
        return false;
    if (last.open(QIODevice::ReadOnly) && last.readAll() == sum)
        return OperatorAccounts::enrol(db, false, error);
    last.close();
    // The network account's password: this installation's own, made at the
    // first start. An installation from before keeps the one it had (the
    // setting) until the super user changes it.
    QString password = service.networkPassword();
    bool remoteExists = false;
    if (!accountExists(db, QStringLiteral("dbremote"), &remoteExists, error))
        return false;
    if (password.isEmpty()) {
        password = remoteExists ? AppConfig::databasePassword() : LocalDbService::newNetworkPassword();
        if (!service.setNetworkPassword(password, error))
            return false;
    }
    QStringList sql = accountStatements(nativeHash(password), rights);
    // Older data folders: root and anonymous accounts without a password,
    // reachable over the network.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT User, Host FROM mysql.user WHERE User='' OR "
                                  "((User='root' OR User=?) AND Host<>'localhost')"))) {
        if (error)
            *error = DbError(q.lastError()).message();
        return false;
    }
    q.addBindValue(LocalDbService::localAccount());
    if (!q.exec()) {
        if (error)
            *error = DbError(q.lastError()).message();
        return false;
    }
    while (q.next())
        sql << QStringLiteral("DROP USER %1@%2").arg(quoted(q.value(0).toString()), quoted(q.value(1).toString()));
    for (const QString &s : sql)
        if (!run(db, s, error))
            return false;
    if (!OperatorAccounts::enrol(db, false, error))
        return false;
    // Not kept, the statements run again at the next start.
    QSaveFile keep(last.fileName());
    if (accountsSum(db, rights, &sum, nullptr) && keep.open(QIODevice::WriteOnly) && keep.write(sum) == sum.size())
        keep.commit();
    return true;
}

bool databaseExists(QSqlDatabase db, bool *exists, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?"));
    q.addBindValue(Schema::databaseName());
    if (!q.exec() || !q.next()) {
        if (error)
            *error = DbError(q.lastError()).message();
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

bool upgrade(QSqlDatabase db, QString *error, const QString &name = Schema::databaseName())
{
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
            *error = DbError(q.lastError()).message();
        return false;
    }
    int version = q.next() ? q.value(0).toInt() : 0;
    // The steps may change columns the change log's triggers name.
    if (version < Schema::currentVersion() && !Audit::dropTriggers(db, name, error))
        return false;
    while (version < Schema::currentVersion()) {
        const int next = version + 1;
        // Version 1 creates what is missing (CREATE ... IF NOT EXISTS keeps
        // what exists); later steps change the database in place.
        const QString res = next == 1 ? QStringLiteral(":/schema/schema.sql")
                                      : QStringLiteral(":/schema/upgrade_%1.sql").arg(next);
        if (!runScript(db, res, error, name))
            return false;
        if (!run(db, QStringLiteral("DELETE FROM schema_version"), error) ||
            !run(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), error, {next}))
            return false;
        version = next;
    }
    return Audit::upgrade(db, name, error);
}
}

QString Schema::databaseName() { return QStringLiteral("persondata41"); }
QString Schema::stagingDatabase() { return databaseName() + QStringLiteral("_restore"); }

QStringList Schema::tables()
{
    static const QStringList tables = [] {
        QStringList out;
        static const QRegularExpression re(QStringLiteral("CREATE TABLE IF NOT EXISTS `(\\w+)`"));
        auto it = re.globalMatch(resourceText(QStringLiteral(":/schema/schema.sql")));
        while (it.hasNext())
            out << it.next().captured(1).toLower();
        return out;
    }();
    return tables;
}
int Schema::currentVersion() { return 6; }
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
    return upgrade(admin, error) && (RestoreAccess::clearLeftovers(admin), true) && Audit::ensure(admin, error) &&
           ensureAccounts(admin, error);
}

bool Schema::upgradeData(QSqlDatabase db, QString *error) { return upgrade(db, error); }

bool Schema::upgradeStaged(QSqlDatabase db, QString *error)
{
    // The connection goes back to the personnel database whatever happened.
    const bool ok = upgrade(db, error, stagingDatabase());
    QSqlQuery q(db);
    q.exec(QStringLiteral("USE `%1`").arg(databaseName()));
    return ok;
}

bool Schema::recreate(QSqlDatabase admin, QString *error)
{
    return run(admin, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(databaseName()), error) &&
           createFilled(admin, error) && upgrade(admin, error) && Audit::ensure(admin, error) &&
           ensureAccounts(admin, error);
}

bool Schema::setNetworkPassword(QSqlDatabase db, const QString &password, QString *error)
{
    // The server's procedure: the super user alone, and only the hash goes over the wire.
    return run(db, QStringLiteral("CALL `%1`.hc_set_network_password(?)").arg(databaseName()), error, {nativeHash(password)});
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
