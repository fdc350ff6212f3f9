#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/schema.h"
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
struct Column {
    QString name;
    bool blob = false;    // logged by size, not by content
    bool secret = false;  // logged as changed, never by value
    bool longValue = false;  // text or blob: compared on its own, never copied to be compared
};

// Columns whose values the log never holds.
bool isSecret(const QString &table, const QString &column)
{
    return table == QLatin1String("operator") && column.compare(QLatin1String("userpass"), Qt::CaseInsensitive) == 0;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A statement with results; false (error set) when it failed.
bool runQuery(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error)
{
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    ok = ok && q.exec();
    return ok || fail(error, q.lastError().text());
}

bool exec(QSqlDatabase db, const QString &sql, QString *error, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    if (runQuery(q, sql, binds, error))
        return true;
    if (error)
        *error += QStringLiteral("\n") + sql.left(300);
    return false;
}

QString live() { return Schema::databaseName(); }
QString logDb() { return Audit::logDatabase(); }
QString qualifiedLog() { return QStringLiteral("`%1`.`%2`").arg(logDb(), Audit::logTable()); }

// The session's account and the workstation it came from; an operator's
// account hco_<id> is named by that operator's name.
QString accountExpr() { return QStringLiteral("SUBSTRING_INDEX(USER(), '@', 1)"); }
QString hostExpr() { return QStringLiteral("SUBSTRING_INDEX(USER(), '@', -1)"); }
// The name of an operator's account; read when the log is read for the
// triggers' rows (a look-up in every row would slow every bulk change), kept
// in the row for the program's own entries.
QString operatorExpr()
{
    return QStringLiteral("COALESCE((SELECT o.username FROM `%1`.`operator` o WHERE %2 REGEXP '^hco_[0-9]{1,9}$' "
                          "AND o.id = CAST(SUBSTRING(%2, 5) AS UNSIGNED)), %2)")
        .arg(live(), accountExpr());
}

// INSERT of one log row; the other values are SQL expressions. named: the
// operator's name is written (the program's entries), else left to reading.
QString logInsert(const QString &kind, const QString &table, const QString &rowId, const QString &pid,
                  const QString &bid, const QString &name, const QString &detail, bool named = true)
{
    return QStringLiteral("INSERT INTO %1 (at, account, operator, host, kind, tbl, row_id, pid, bid, pname, detail) "
                          "VALUES (NOW(6), %2, %3, %4, %5, %6, %7, %8, %9, %10, %11)")
        .arg(qualifiedLog(), accountExpr(), named ? operatorExpr() : QStringLiteral("NULL"), hostExpr(), kind, table,
             rowId, pid, bid)
        .arg(name, detail);
}

QString quotedText(const QString &s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// A column's value as the log keeps it, from the row OLD or NEW.
QString valueOf(const Column &c, const QString &row)
{
    const QString v = QStringLiteral("%1.`%2`").arg(row, c.name);
    if (c.blob)
        return QStringLiteral("JSON_OBJECT('bytes', LENGTH(%1))").arg(v);
    if (c.secret)
        return QStringLiteral("IF(%1 IS NULL OR %1 = '', %1, '***')").arg(v);
    return v;
}

QString wholeRow(const QList<Column> &cols, const QString &row)
{
    QStringList parts;
    for (const Column &c : cols)
        parts << quotedText(c.name) << valueOf(c, row);
    return QStringLiteral("JSON_OBJECT(%1)").arg(parts.join(QStringLiteral(", ")));
}

// One changed column as "name":[old,new], NULL when it did not change. Text
// compares by its bytes, so a change of letter case counts.
QString changedPair(const Column &c)
{
    const QString o = QStringLiteral("OLD.`%1`").arg(c.name), n = QStringLiteral("NEW.`%1`").arg(c.name);
    const QString same =
        c.blob ? QStringLiteral("%1 <=> %2").arg(o, n) : QStringLiteral("BINARY %1 <=> BINARY %2").arg(o, n);
    return QStringLiteral("IF(%1, NULL, CONCAT('\"%2\":', JSON_ARRAY(%3, %4)))")
        .arg(same, c.name, valueOf(c, QStringLiteral("OLD")), valueOf(c, QStringLiteral("NEW")));
}

// Statements that append the changed columns to d as "name":[old,new] pairs,
// comma separated, in column order. The server prepares every expression of a
// statement each row, whether it is needed or not: short columns are first
// compared eight at a time (their quoted values joined as bytes, which tells
// NULL from 'NULL' and one split from another), and only a group that changed
// builds its pairs; long text and blobs are compared by themselves.
QString changedPairs(const QList<Column> &cols)
{
    auto append = [](const QStringList &pairs) {
        return QStringLiteral("SET d = CONCAT_WS(',', d, %1);").arg(pairs.join(QStringLiteral(", ")));
    };
    QStringList out;
    QList<Column> shortCols;
    for (const Column &c : cols)
        if (!c.longValue)
            shortCols << c;
    for (qsizetype i = 0; i < shortCols.size(); i += 8) {
        QStringList quotedOld, quotedNew, pairs;
        for (const Column &c : shortCols.mid(i, 8)) {
            quotedOld << QStringLiteral("QUOTE(OLD.`%1`)").arg(c.name);
            quotedNew << QStringLiteral("QUOTE(NEW.`%1`)").arg(c.name);
            pairs << changedPair(c);
        }
        out << QStringLiteral("IF BINARY CONCAT(%1) <> BINARY CONCAT(%2) THEN %3 END IF;")
                   .arg(quotedOld.join(QStringLiteral(", ")), quotedNew.join(QStringLiteral(", ")), append(pairs));
    }
    QStringList longPairs;
    for (const Column &c : cols)
        if (c.longValue)
            longPairs << changedPair(c);
    if (!longPairs.isEmpty())
        out << append(longPairs);
    return out.join(QStringLiteral("\n  "));
}

// Which person a row belongs to: baseinfo is the person; the tables linked by
// personnel number carry the person's record id in pid.
struct PersonExprs {
    QString pid = QStringLiteral("NULL"), bid = QStringLiteral("NULL"), name = QStringLiteral("NULL");
};

PersonExprs personOf(const QString &table, const QList<Column> &cols, const QString &row, bool hasPid)
{
    PersonExprs p;
    auto has = [&](const char *name) {
        for (const Column &c : cols)
            if (c.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (table == QLatin1String("baseinfo")) {
        p.pid = row + QStringLiteral(".`id`");
        p.bid = row + QStringLiteral(".`BID`");
        p.name = row + QStringLiteral(".`Name`");
    } else if (has("BID")) {
        p.bid = row + QStringLiteral(".`BID`");
        if (hasPid) {
            p.pid = row + QStringLiteral(".`pid`");
            p.name = QStringLiteral("(SELECT b.Name FROM `%1`.`baseinfo` b WHERE b.id = %2.`pid`)").arg(live(), row);
        }
    }
    return p;
}

QString triggerName(const QString &table, QChar event) { return QStringLiteral("hca_%1_%2").arg(table, event); }

// Body (after FOR EACH ROW) of the trigger for one event of a table. The
// server prepares every expression of a statement it runs, each row: the
// branches are statements of their own, so a row pays only for its own.
QString triggerBody(const QString &table, const QList<Column> &cols, bool hasId, bool hasPid, QChar event)
{
    const QString row = event == QLatin1Char('d') ? QStringLiteral("OLD") : QStringLiteral("NEW");
    const PersonExprs p = personOf(table, cols, row, hasPid);
    const QString rowId = hasId ? row + QStringLiteral(".`id`") : QStringLiteral("NULL");
    auto insert = [&](const char *kind, const QString &detail) {
        return logInsert(quotedText(QString::fromLatin1(kind)), quotedText(table), rowId, p.pid, p.bid, p.name, detail,
                         false);
    };
    if (event == QLatin1Char('u'))
        return QStringLiteral("BEGIN\n  DECLARE d LONGTEXT DEFAULT NULL;\n  %1\n  IF d <> '' THEN\n    %2;\n  END IF;\nEND")
            .arg(changedPairs(cols), insert("update", QStringLiteral("CONCAT('{', d, '}')")));
    if (event == QLatin1Char('d'))
        return insert("delete", wholeRow(cols, row));
    // A bulk insert (the Excel import) logs each row by its keys: its values
    // are in the table, and every later change and its deletion are logged
    // with the old values, so nothing of them is lost; a session that sets
    // the marker itself only makes its entries shorter.
    return QStringLiteral("BEGIN\n  IF @hc_bulk IS NULL THEN\n    %1;\n  ELSE\n    %2;\n  END IF;\nEND")
        .arg(insert("insert", wholeRow(cols, row)), insert("insert", QStringLiteral("'{\"bulk\": 1}'")));
}

QString triggerStatement(const QString &table, QChar event, const QString &body)
{
    const QString when = event == QLatin1Char('i')   ? QStringLiteral("INSERT")
                         : event == QLatin1Char('u') ? QStringLiteral("UPDATE")
                                                     : QStringLiteral("DELETE");
    return QStringLiteral("CREATE OR REPLACE DEFINER='hcaudit'@'localhost' TRIGGER `%1`.`%2` AFTER %3 ON `%1`.`%4` "
                          "FOR EACH ROW %5")
        .arg(live(), triggerName(table, event), when, table, body);
}

struct Trigger {
    QString name, table, body, statement;
};

bool buildTriggers(QSqlDatabase db, QList<Trigger> *out, QString *error)
{
    QSqlQuery q(db);
    if (!runQuery(q,
                  QStringLiteral("SELECT LOWER(table_name), column_name, data_type, is_generated "
                                 "FROM information_schema.columns WHERE table_schema = ? "
                                 "ORDER BY table_name, ordinal_position"),
                  {live()}, error))
        return false;
    QHash<QString, QList<Column>> columns;
    QHash<QString, bool> hasPid, hasId;
    while (q.next()) {
        const QString table = q.value(0).toString();
        const QString name = q.value(1).toString();
        if (name.compare(QLatin1String("pid"), Qt::CaseInsensitive) == 0)
            hasPid[table] = true;
        if (name == QLatin1String("id"))
            hasId[table] = true;
        if (q.value(3).toString() == QLatin1String("ALWAYS"))  // derived from the others
            continue;
        Column c;
        c.name = name;
        const QString type = q.value(2).toString();
        c.blob = type.endsWith(QLatin1String("blob"));
        c.longValue = c.blob || type.endsWith(QLatin1String("text"));
        c.secret = isSecret(table, name);
        columns[table] << c;
    }
    for (const QString &table : Schema::tables()) {
        if (!columns.contains(table))
            return fail(error, QStringLiteral("数据库缺少表 %1").arg(table));
        for (QChar e : {QLatin1Char('i'), QLatin1Char('u'), QLatin1Char('d')}) {
            Trigger t;
            t.name = triggerName(table, e);
            t.table = table;
            t.body = triggerBody(table, columns[table], hasId.value(table), hasPid.value(table), e);
            t.statement = triggerStatement(table, e, t.body);
            out->append(t);
        }
    }
    return true;
}

QString staging()
{
    return QString(Schema::stagingDatabase()).replace(QLatin1Char('_'), QLatin1String("\\_"));
}

// The kinds the program may write through hc_log_event.
QStringList eventKinds()
{
    QStringList out;
    for (Audit::Kind k : {Audit::Kind::Login, Audit::Kind::Logout, Audit::Kind::Export, Audit::Kind::Print,
                          Audit::Kind::Import, Audit::Kind::Restore, Audit::Kind::Init})
        out << quotedText(Audit::kindName(k));
    return out;
}

QString eventProcedure()
{
    return QStringLiteral(
               "CREATE DEFINER='hcaudit'@'localhost' PROCEDURE `%1`.`hc_log_event`(IN k VARCHAR(20), IN person INT, "
               "IN d LONGTEXT) SQL SECURITY DEFINER\n"
               "BEGIN\n"
               "  IF k IS NULL OR k NOT IN (%2) THEN\n"
               "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Unknown kind of log entry';\n"
               "  END IF;\n"
               "  %3;\n"
               "END")
        .arg(logDb(), eventKinds().join(QStringLiteral(", ")),
             logInsert(QStringLiteral("k"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                       QStringLiteral("NULLIF(person, 0)"),
                       QStringLiteral("(SELECT b.BID FROM `%1`.`baseinfo` b WHERE b.id = person)").arg(live()),
                       QStringLiteral("(SELECT b.Name FROM `%1`.`baseinfo` b WHERE b.id = person)").arg(live()),
                       QStringLiteral("IF(d IS NULL OR JSON_VALID(d), d, JSON_QUOTE(d))")));
}

QString loginFailedProcedure()
{
    return QStringLiteral("CREATE DEFINER='hcaudit'@'localhost' PROCEDURE `%1`.`hc_log_login_failed`("
                          "IN username VARCHAR(100)) SQL SECURITY DEFINER\n"
                          "BEGIN\n"
                          "  %2;\n"
                          "END")
        .arg(logDb(), logInsert(QStringLiteral("'login_failed'"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                QStringLiteral("JSON_OBJECT('username', username)")));
}

// The only way rows leave the log: older than the setting, never younger
// than three years; the purge writes its own row.
QString purgeProcedure()
{
    return QStringLiteral(
               "CREATE DEFINER='hcpurge'@'localhost' PROCEDURE `%1`.`hc_purge_log`(OUT n BIGINT) SQL SECURITY DEFINER\n"
               "BEGIN\n"
               "  DECLARE months INT DEFAULT 36;\n"
               "  DECLARE cutoff DATETIME(6);\n"
               "  DECLARE purged BIGINT DEFAULT 0;\n"
               "  SET months = GREATEST(36, COALESCE((SELECT MAX(retain_months) FROM `%1`.`logsetting`), 36));\n"
               "  SET cutoff = NOW(6) - INTERVAL months MONTH;\n"
               "  DELETE FROM %2 WHERE at < cutoff;\n"
               "  SET purged = ROW_COUNT();\n"
               "  IF purged > 0 THEN\n"
               "    %3;\n"
               "  END IF;\n"
               "  SET n = purged;\n"
               "END")
        .arg(logDb(), qualifiedLog(),
             logInsert(QStringLiteral("'purge'"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                       QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                       QStringLiteral("JSON_OBJECT('rows', purged + 0, 'before', DATE_FORMAT(cutoff, '%Y-%m-%d %H:%i:%s'), "
                                      "'months', months + 0)")));
}

// Makes the triggers from the statements ensure() stored: the restore's swap
// calls it for the tables it brings in (a trigger cannot move between
// databases with its table).
QString makeTriggersProcedure()
{
    return QStringLiteral(
               "CREATE DEFINER='hcaudit'@'localhost' PROCEDURE `%1`.`hc_make_triggers`() SQL SECURITY DEFINER\n"
               "BEGIN\n"
               "  DECLARE done INT DEFAULT 0;\n"
               "  DECLARE s LONGTEXT;\n"
               "  DECLARE c CURSOR FOR SELECT stmt FROM `%1`.`%2` ORDER BY name;\n"
               "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;\n"
               "  OPEN c;\n"
               "  make: LOOP\n"
               "    FETCH c INTO s;\n"
               "    IF done THEN\n"
               "      LEAVE make;\n"
               "    END IF;\n"
               "    SET @hc_trigger = s;\n"
               "    PREPARE hc_trigger FROM @hc_trigger;\n"
               "    EXECUTE hc_trigger;\n"
               "    DEALLOCATE PREPARE hc_trigger;\n"
               "  END LOOP;\n"
               "  CLOSE c;\n"
               "  SET @hc_trigger = NULL;\n"
               "END")
        .arg(logDb(), Audit::triggerTable());
}
}

QString Audit::logDatabase() { return Schema::databaseName() + QStringLiteral("_log"); }
QString Audit::logTable() { return QStringLiteral("changelog"); }
QString Audit::triggerTable() { return QStringLiteral("hc_triggers"); }
QString Audit::readerRole() { return QStringLiteral("hc_oplog"); }
QString Audit::readView() { return QStringLiteral("oplog"); }

QString Audit::kindName(Kind k)
{
    switch (k) {
    case Kind::Login: return QStringLiteral("login");
    case Kind::Logout: return QStringLiteral("logout");
    case Kind::Export: return QStringLiteral("export");
    case Kind::Print: return QStringLiteral("print");
    case Kind::Import: return QStringLiteral("import");
    case Kind::Restore: return QStringLiteral("restore");
    case Kind::Init: return QStringLiteral("init");
    }
    return {};
}

QStringList Audit::triggerStatements(QSqlDatabase db, QString *error)
{
    QList<Trigger> triggers;
    QStringList out;
    if (buildTriggers(db, &triggers, error))
        for (const Trigger &t : triggers)
            out << t.statement;
    return out;
}

bool Audit::ensure(QSqlDatabase admin, QString *error)
{
    const QString collation = Schema::collation();
    const QStringList tables{
        QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` CHARACTER SET utf8mb4 COLLATE %2").arg(logDb(), collation),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n"
                       "  `id` BIGINT NOT NULL AUTO_INCREMENT,\n"
                       "  `at` DATETIME(6) NOT NULL,\n"
                       "  `account` VARCHAR(200) NOT NULL DEFAULT '',\n"
                       "  `operator` VARCHAR(200) NULL,\n"
                       "  `host` VARCHAR(255) NOT NULL DEFAULT '',\n"
                       "  `kind` VARCHAR(20) NOT NULL,\n"
                       "  `tbl` VARCHAR(64) NULL,\n"
                       "  `row_id` BIGINT NULL,\n"
                       "  `pid` INT NULL,\n"
                       "  `bid` VARCHAR(50) NULL,\n"
                       "  `pname` VARCHAR(100) NULL,\n"
                       "  `detail` LONGTEXT NULL,\n"  // JSON written by the server itself: not checked again

                       "  PRIMARY KEY (id),\n"
                       "  KEY idx_changelog_at (at),\n"
                       "  KEY idx_changelog_pid (pid, at)\n"
                       ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=%2")
            .arg(qualifiedLog(), collation),
        // What readers read: the operator's name of an account hco_<id> from the operator table.
        QStringLiteral("CREATE OR REPLACE SQL SECURITY INVOKER VIEW `%1`.`%2` AS SELECT l.id, l.at, l.account, "
                       "COALESCE(l.operator, o.username, l.account) AS operator, l.host, l.kind, l.tbl, l.row_id, "
                       "l.pid, l.bid, l.pname, l.detail FROM %3 l LEFT JOIN `%4`.`operator` o ON o.id = "
                       "IF(l.account REGEXP '^hco_[0-9]{1,9}$', CAST(SUBSTRING(l.account, 5) AS UNSIGNED), NULL)")
            .arg(logDb(), Audit::readView(), qualifiedLog(), live()),
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1`.`logsetting` (\n"
                       "  `id` INT NOT NULL,\n"
                       "  `retain_months` INT NOT NULL DEFAULT 36,\n"
                       "  PRIMARY KEY (id)\n"
                       ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=%2")
            .arg(logDb(), collation),
        QStringLiteral("INSERT IGNORE INTO `%1`.`logsetting` (id, retain_months) VALUES (1, 36)").arg(logDb()),
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1`.`%2` (\n"
                       "  `name` VARCHAR(64) NOT NULL,\n"
                       "  `stmt` LONGTEXT NOT NULL,\n"
                       "  PRIMARY KEY (name)\n"
                       ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=%3")
            .arg(logDb(), triggerTable(), collation),
    };
    for (const QString &s : tables)
        if (!exec(admin, s, error))
            return false;

    QList<Trigger> triggers;
    if (!buildTriggers(admin, &triggers, error))
        return false;
    // What the server and the statement table hold now: only what differs is written.
    QHash<QString, QString> present, stored;
    {
        QSqlQuery q(admin);
        if (!runQuery(q,
                      QStringLiteral("SELECT trigger_name, action_statement, definer FROM information_schema.triggers "
                                     "WHERE trigger_schema = ?"),
                      {live()}, error))
            return false;
        while (q.next())
            present.insert(q.value(0).toString(),
                           q.value(2).toString() == QLatin1String("hcaudit@localhost") ? q.value(1).toString()
                                                                                          : QString());
        QSqlQuery s(admin);
        if (!runQuery(s, QStringLiteral("SELECT name, stmt FROM `%1`.`%2`").arg(logDb(), triggerTable()), {}, error))
            return false;
        while (s.next())
            stored.insert(s.value(0).toString(), s.value(1).toString());
    }
    for (const Trigger &t : triggers) {
        if (stored.value(t.name) != t.statement &&
            !exec(admin,
                  QStringLiteral("REPLACE INTO `%1`.`%2` (name, stmt) VALUES (?, ?)").arg(logDb(), triggerTable()),
                  error, {t.name, t.statement}))
            return false;
        if (present.value(t.name) != t.body && !exec(admin, t.statement, error))
            return false;
        stored.remove(t.name);
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (!exec(admin, QStringLiteral("DELETE FROM `%1`.`%2` WHERE name = ?").arg(logDb(), triggerTable()), error,
                  {it.key()}))
            return false;
    // Entries past their time go at each start of the server's computer (not
    // at the very first: the procedure is made with the accounts, after this).
    purge(admin);
    return true;
}

QStringList Audit::accountStatements()
{
    const QString log = logDb();
    const QString db = live();
    const QString role = readerRole();
    QStringList out{
        // The triggers' and the event procedures' account: reads the rows it
        // logs, writes the log; nobody logs in as it.
        QStringLiteral("CREATE USER IF NOT EXISTS 'hcaudit'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("ALTER USER 'hcaudit'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'hcaudit'@'localhost'"),
        QStringLiteral("GRANT SELECT, TRIGGER ON `%1`.* TO 'hcaudit'@'localhost'").arg(db),
        QStringLiteral("GRANT INSERT ON `%1`.`%2` TO 'hcaudit'@'localhost'").arg(log, logTable()),
        QStringLiteral("GRANT SELECT ON `%1`.`%2` TO 'hcaudit'@'localhost'").arg(log, triggerTable()),
        // The purge's account: the one that deletes from the log.
        QStringLiteral("CREATE USER IF NOT EXISTS 'hcpurge'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("ALTER USER 'hcpurge'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'hcpurge'@'localhost'"),
        QStringLiteral("GRANT SELECT, INSERT, DELETE ON `%1`.`%2` TO 'hcpurge'@'localhost'").arg(log, logTable()),
        QStringLiteral("GRANT SELECT ON `%1`.`logsetting` TO 'hcpurge'@'localhost'").arg(log),
        QStringLiteral("GRANT SELECT ON `%1`.`operator` TO 'hcpurge'@'localhost'").arg(db),
        // Readers of the log.
        QStringLiteral("CREATE ROLE IF NOT EXISTS %1").arg(role),
        QStringLiteral("GRANT SELECT ON `%1`.`%2` TO %3").arg(log, logTable(), role),
        QStringLiteral("GRANT SELECT ON `%1`.`logsetting` TO %2").arg(log, role),
        QStringLiteral("GRANT SELECT ON `%1`.`%2` TO %3").arg(log, readView(), role),
        QStringLiteral("GRANT SELECT (id, username) ON `%1`.`operator` TO %2").arg(db, role),
        // The restore's swap drops the triggers of the tables it moves.
        QStringLiteral("GRANT TRIGGER ON `%1`.* TO 'hcswap'@'localhost'").arg(db),
        QStringLiteral("GRANT TRIGGER ON `%1`.* TO 'hcswap'@'localhost'").arg(staging()),
    };
    const QStringList procedures{QStringLiteral("hc_log_event"), QStringLiteral("hc_log_login_failed"),
                                 QStringLiteral("hc_purge_log"), QStringLiteral("hc_make_triggers")};
    for (const QString &p : procedures)
        out << QStringLiteral("DROP PROCEDURE IF EXISTS `%1`.`%2`").arg(log, p);
    out << eventProcedure() << loginFailedProcedure() << purgeProcedure() << makeTriggersProcedure();
    auto execute = [&](const QString &proc, const QString &to) {
        out << QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.`%2` TO %3").arg(log, proc, to);
    };
    // The server checks the right to run a procedure for its definer too.
    execute(QStringLiteral("hc_log_event"), QStringLiteral("'hcaudit'@'localhost'"));
    execute(QStringLiteral("hc_log_login_failed"), QStringLiteral("'hcaudit'@'localhost'"));
    execute(QStringLiteral("hc_make_triggers"), QStringLiteral("'hcaudit'@'localhost'"));
    execute(QStringLiteral("hc_purge_log"), QStringLiteral("'hcpurge'@'localhost'"));
    // Every account (the login's bootstrap account too) writes what the
    // program records; only readers of the log purge it.
    execute(QStringLiteral("hc_log_event"), QStringLiteral("PUBLIC"));
    execute(QStringLiteral("hc_log_login_failed"), QStringLiteral("PUBLIC"));
    execute(QStringLiteral("hc_purge_log"), role);
    execute(QStringLiteral("hc_make_triggers"), QStringLiteral("'hcswap'@'localhost'"));
    return out;
}

bool Audit::dropTriggers(QSqlDatabase db, const QString &database, QString *error)
{
    QSqlQuery q(db);
    if (!runQuery(q,
                  QStringLiteral("SELECT trigger_name FROM information_schema.triggers WHERE trigger_schema = ? "
                                 "AND trigger_name LIKE 'hca\\_%'"),
                  {database}, error))
        return false;
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    for (const QString &n : names)
        if (!exec(db, QStringLiteral("DROP TRIGGER IF EXISTS `%1`.`%2`").arg(database, n), error))
            return false;
    return true;
}

bool Audit::upgrade(QSqlDatabase db, const QString &database, QString *error)
{
    QSqlQuery q(db);
    if (!runQuery(q,
                  QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? "
                                 "AND table_name = 'operator' AND column_name = 'oplog'"),
                  {database}, error) ||
        !q.next())
        return false;
    if (q.value(0).toInt() > 0)
        return true;
    // The right of the log's screen: the super user has every right.
    return exec(db,
                  QStringLiteral("ALTER TABLE `%1`.`operator` ADD COLUMN IF NOT EXISTS `oplog` TINYINT(1) NOT NULL "
                                 "DEFAULT 0 AFTER `grid_save`")
                  .arg(database),
                  error) &&
           exec(db, QStringLiteral("UPDATE `%1`.`operator` SET `oplog` = 1 WHERE username = ?").arg(database), error,
                  {QStringLiteral("管理员")});
}

Audit::BulkInsert::BulkInsert() { DM->exec(QStringLiteral("SET @hc_bulk = 1")); }

Audit::BulkInsert::~BulkInsert()
{
    try {
        DM->exec(QStringLiteral("SET @hc_bulk = NULL"));
    } catch (const DbError &) {
        // a lost connection takes the session's marker with it
    }
}

                  bool Audit::event(QSqlDatabase db, Kind kind, const QJsonObject &detail, int person, QString *error)
{
    return exec(db, QStringLiteral("CALL `%1`.`hc_log_event`(?, ?, ?)").arg(logDb()), error,
                {kindName(kind), person,
                 QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact))});
}

bool Audit::event(Kind kind, const QJsonObject &detail, int person, QString *error)
{
    try {
        DM->exec(QStringLiteral("CALL `%1`.`hc_log_event`(?, ?, ?)").arg(logDb()),
                 {kindName(kind), person, QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact))});
        return true;
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
}

bool Audit::loginFailed(QSqlDatabase db, const QString &username, QString *error)
{
    return exec(db, QStringLiteral("CALL `%1`.`hc_log_login_failed`(?)").arg(logDb()), error, {username.left(100)});
}

int Audit::purge(QSqlDatabase db, QString *error)
{
    if (!exec(db, QStringLiteral("CALL `%1`.`hc_purge_log`(@hc_purged)").arg(logDb()), error))
        return -1;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT @hc_purged")) || !q.next()) {
        fail(error, q.lastError().text());
        return -1;
    }
    return q.value(0).toInt();
}
