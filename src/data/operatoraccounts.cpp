/*
 * Maps each operator of the personnel database to a server account named "hco_" plus its id, whose
 * own role "hcr_" plus the id gathers shared roles: "hc_base" and one "hc_" role per right column
 * of the operator table. A static grant map says what each shared role may do. `statements` turns
 * that map and the right columns found by `rightColumns` into SQL that creates a locked definer
 * account, the login-state table, the shared roles and definer-rights procedures, then sets each
 * role's grants. Those procedures do every later change of accounts, passwords and rights. `enrol`
 * relies on them to bring existing operators into the scheme, using `derive` and `nativeHash` to
 * turn a password into the stored hash.
 */
#include "data/operatoraccounts.h"
#include "data/schema.h"
#include "ground/appconfig.h"
#include "ground/passwordhash.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The personnel tables every operator reads: the list, its captions and
// columns, the dictionaries and settings the screens fill their boxes from.
const char *const kReadByAll[] = {"baseinfo", "operator", "zdsz", "fieldshow", "nation_set", "marriage_set",
                                  "polity_set", "literacy_set", "specialty_set", "technical_set", "business_set",
                                  "worktype_set", "ligang_set", "department_set", "baseset", "ybqh",
                                  "schema_version"};
// Tables tied to a record by its number: changing a number or deleting a
// record reaches into each of them.
const char *const kLinked[] = {"dfgl", "fzda", "gangwei", "gongshang", "gongzi", "ldht",
                               "lzda", "peixun", "personchang", "qingjia", "zhengjian"};
// Emptied by the data initialisation.
const char *const kInitialised[] = {"address", "baseinfo", "daily", "dfgl", "fzda", "gangwei", "gongshang",
                                    "gongzi", "ldht", "lzda", "peixun", "personchang", "qingjia", "zhengjian"};

// The procedures of the login, callable before it (the network account) and after.
const char *const kLoginProcedures[] = {"hc_operator_names", "hc_login_info", "hc_login_failed"};

// Each entry names a right (its role is "hc_" plus the right), the privilege text pasted into a
// GRANT, and an object that `onObject` later qualifies with the database name. A right may appear
// many times; `statements` revokes each role once before granting, so the list is the whole of
// what a role holds.
QList<OperatorAccounts::Grant> buildGrants()
{
    using G = OperatorAccounts::Grant;
    QList<G> g;
    for (const char *t : kReadByAll)
        g << G{"base", "SELECT", t};
    // Unlike the other tables read by all, postal codes and the settings row's left_width column
    // can also be written with no right at all.
    g << G{"base", "INSERT, UPDATE, DELETE", "ybqh"}  // postal codes: a tool without a right
      << G{"base", "INSERT (left_width), UPDATE (left_width)", "baseset"};
    // Bare procedure names: `statements` prefixes "PROCEDURE " to an EXECUTE grant whose object
    // has no space, so these become procedure grants.
    for (const char *p : kLoginProcedures)
        g << G{"base", "EXECUTE", p};
    // These objects already carry their kind; "FUNCTION hc_password_matches" must keep its prefix
    // because the routine is a function, and the space in it stops `statements` from adding
    // "PROCEDURE ".
    g << G{"base", "EXECUTE", "PROCEDURE hc_login_ok"} << G{"base", "EXECUTE", "PROCEDURE hc_change_password"}
      << G{"base", "EXECUTE", "FUNCTION hc_password_matches"};

    // 系统管理
    g << G{"addordeloper", "EXECUTE", "PROCEDURE hc_add_operator"}
      << G{"addordeloper", "EXECUTE", "PROCEDURE hc_delete_operator"}
      << G{"addordeloper", "EXECUTE", "PROCEDURE hc_operator_locks"}
      << G{"addordeloper", "EXECUTE", "PROCEDURE hc_unlock_operator"}
      << G{"addordeloper", "EXECUTE", "PROCEDURE hc_reset_password"}
      << G{"quanxianset", "EXECUTE", "PROCEDURE hc_set_rights"}
      << G{"qitaset", "EXECUTE", "PROCEDURE hc_set_network_password"}
      << G{"infoset", "INSERT, UPDATE", "baseset"}
      << G{"qitaset", "INSERT, UPDATE", "baseset"}
      << G{"zidingyiset", "UPDATE", "zdsz"} << G{"zidingyiset", "UPDATE", "fieldshow"}
      << G{"birthalert", "UPDATE (IsBirth, AlerDays)", "baseset"}
      << G{"grid_set", "UPDATE", "fieldshow"} << G{"grid_save", "UPDATE", "fieldshow"};

    // 基本设置: a dictionary, and renaming a value renames it in the records
    struct Dict {
        // recordColumn is a column-limited UPDATE on baseinfo, or null when the records need no
        // renaming.
        const char *right, *table, *recordColumn;
    };
    static const Dict dicts[] = {
        {"nationset", "nation_set", "UPDATE (Nation)"},        {"marrset", "marriage_set", "UPDATE (Marriage)"},
        {"zhengset", "polity_set", "UPDATE (Polity)"},         {"wengset", "literacy_set", "UPDATE (Literacy)"},
        {"zhuanyeset", "specialty_set", "UPDATE (Specialty)"}, {"lizhiset", "ligang_set", nullptr},
        {"techset", "technical_set", "UPDATE (Technical)"},    {"bussset", "business_set", "UPDATE (Business)"},
        {"workset", "worktype_set", "UPDATE (WorkType)"},
    };
    // Each dictionary right gets full write on its own table and, when recordColumn is set, the
    // matching column UPDATE on baseinfo; "lizhiset" has none, so it gets the first grant only.
    for (const Dict &d : dicts) {
        g << G{d.right, "INSERT, UPDATE, DELETE", d.table};
        if (d.recordColumn)
            g << G{d.right, d.recordColumn, "baseinfo"};
    }
    // Departments: ids are numbered from a mark in the settings row.
    g << G{"depaset", "INSERT, UPDATE, DELETE", "department_set"} << G{"depaset", "UPDATE (Department)", "baseinfo"}
      << G{"depaset", "INSERT, UPDATE (dept_seq)", "baseset"};

    // 档案管理
    g << G{"addnew", "INSERT", "baseinfo"} << G{"modify", "UPDATE", "baseinfo"}
      << G{"isdelete", "DELETE", "baseinfo"} << G{"fromexcel", "INSERT", "baseinfo"}
      << G{"jisuangl", "UPDATE (gl, bdwgl)", "baseinfo"};
    // Renumbering or deleting a record touches every linked table, so each of the three rights
    // that do so may read the linking columns there and change or delete rows.
    for (const char *t : kLinked) {
        // Only BID and pid may be updated, and SELECT is limited to id, BID and pid, which is
        // enough to find and relink rows.
        g << G{"modify", "SELECT (id, BID, pid), UPDATE (BID, pid)", t};
        g << G{"isdelete", "SELECT (id, BID, pid), DELETE", t};
        g << G{"lizhihistory_delete", "SELECT (id, BID, pid), DELETE", t};
    }
    // A record kind: prefix is the right's stem, table the one its four rights act on.
    struct Kind {
        const char *prefix, *table;
    };
    static const Kind kinds[] = {{"hetong", "ldht"},     {"pexun", "peixun"},       {"zhengjian", "zhengjian"},
                                 {"gangwei", "gangwei"}, {"gongzi", "gongzi"},      {"gongshang", "gongshang"},
                                 {"qingjia", "qingjia"}, {"dangfei", "dfgl"}};
    // Grant keeps the right as a const char*, so the built names need storage that outlives this
    // call; `grants()` calls this once and the static list keeps every name alive.
    static QList<QByteArray> names;  // the rights' names live as long as the table
    for (const Kind &k : kinds) {
        const QByteArray p(k.prefix);
        // Four names per kind, appended in this order, which the indexes below depend on.
        for (const char *suffix : {"", "_add", "_edit", "_delete"})
            names << p + suffix;
        // The four names just appended sit at the end; for "hetong" they are hetong, hetong_add,
        // hetong_edit and hetong_delete, granting SELECT, INSERT, UPDATE and DELETE on ldht.
        const int at = int(names.size()) - 4;
        g << G{names[at].constData(), "SELECT", k.table} << G{names[at + 1].constData(), "INSERT", k.table}
          << G{names[at + 2].constData(), "UPDATE", k.table} << G{names[at + 3].constData(), "DELETE", k.table};
    }
    // Closing a leave entry needs UPDATE on qingjia without the qingjia_edit right.
    g << G{"qingjia_xiaojia", "UPDATE", "qingjia"};
    // Party dues keep the last payment in the record.
    for (const char *r : {"dangfei_add", "dangfei_edit", "dangfei_delete"})
        g << G{r, "UPDATE (df_scjfsj, df_ljjfcs)", "baseinfo"} << G{r, "SELECT, UPDATE", "dfgl"};

    // 档案变动
    g << G{"diaodong", "UPDATE (Department, WorkType, Technical, Business)", "baseinfo"}
      << G{"diaodong", "INSERT", "personchang"} << G{"diaodongsearch", "SELECT", "personchang"}
      << G{"diaodongsearch_delete", "DELETE", "personchang"}
      << G{"lizhi", "UPDATE (sflz)", "baseinfo"} << G{"lizhi", "INSERT", "lzda"}
      << G{"lizhisearch", "SELECT", "lzda"} << G{"lizhisearch_delete", "DELETE", "lzda"}
      << G{"lizhihistory_delete", "DELETE", "baseinfo"}
      << G{"fuzhi", "UPDATE (BID, sflz, Department, WorkType, Technical, Business)", "baseinfo"}
      << G{"fuzhi", "SELECT, DELETE", "lzda"} << G{"fuzhi", "INSERT", "fzda"}
      << G{"fuzhisearch", "SELECT", "fzda"} << G{"fuzhisearch_delete", "DELETE", "fzda"};

    // 数据维护
    g << G{"databuckup", "SELECT, LOCK TABLES, SHOW VIEW", "*"}
      << G{"datarestore", "EXECUTE", "PROCEDURE hc_swap_restore"}
      << G{"datarestore", "EXECUTE", "PROCEDURE hc_enrol_all"}
      << G{"datarestore", "EXECUTE", "PROCEDURE hc_restore_begin"}
      << G{"datarestore", "EXECUTE", "PROCEDURE hc_restore_end"};
    // Data initialisation empties each listed table, so its right needs DELETE on every one and
    // nothing else.
    for (const char *t : kInitialised)
        g << G{"datastart", "DELETE", t};

    // 常用工具
    g << G{"tongxunlu", "SELECT, INSERT, UPDATE, DELETE", "address"}
      << G{"richangjishi", "SELECT, INSERT, UPDATE, DELETE", "daily"};
    return g;
}

// Writes the ON target of a GRANT: "*" gives every object of the database, "PROCEDURE x" and
// "FUNCTION x" keep the kind and quote the name, and anything else is a quoted table. The offsets
// 10 and 9 are the lengths of "PROCEDURE " and "FUNCTION ".
QString onObject(const QString &db, const QString &object)
{
    if (object == QLatin1String("*"))
        return QStringLiteral("`%1`.*").arg(db);
    if (object.startsWith(QLatin1String("PROCEDURE ")))
        return QStringLiteral("PROCEDURE `%1`.`%2`").arg(db, object.mid(10));
    if (object.startsWith(QLatin1String("FUNCTION ")))
        return QStringLiteral("FUNCTION `%1`.`%2`").arg(db, object.mid(9));
    return QStringLiteral("`%1`.`%2`").arg(db, object);
}

// The locked account that `statements` creates with every privilege; routines it defines run with
// its rights when marked SQL SECURITY DEFINER.
QString definer() { return QStringLiteral("DEFINER='hcadmin'@'localhost'"); }

// A procedure of the personnel database run with the definer's rights.
QString procedure(const QString &name, const QString &params, const QString &body)
{
    // The body goes between BEGIN and END as given, so it must start with its DECLAREs.
    return QStringLiteral("CREATE %1 PROCEDURE `%2`.`%3`(%4) SQL SECURITY DEFINER\nBEGIN\n%5\nEND")
        .arg(definer(), Schema::databaseName(), name, params, body);
}

// SQL text naming the account of the operator whose id is the expression e.
QString account(const QString &e) { return QStringLiteral("CONCAT('''hco_', %1, '''@''%''')").arg(e); }

// Builds DROP and CREATE pairs for every routine, in the order they are added. A routine may call
// only ones added before it, because creation runs in this order. hc_caller_is_super is true for
// the super user's account and for any account that is not an operator's except "dbremote".
// hc_password_matches answers only the operator itself or such a super caller, so it cannot be
// used to test other operators' passwords.
QStringList procedureStatements(const QStringList &rightColumns)
{
    const QString db = Schema::databaseName();
    QStringList out;
    // Routines are dropped first so that each run replaces an older body; "{db}" in a body becomes
    // the database name. A function's body text must bring its own RETURNS clause and SQL
    // SECURITY, while a procedure goes through `procedure`.
    auto add = [&](const QString &name, const QString &params, QString body, bool function = false) {
        body.replace(QLatin1String("{db}"), db);
        out << QStringLiteral("DROP %1 IF EXISTS `%2`.`%3`").arg(function ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"), db, name);
        if (function)
            out << QStringLiteral("CREATE %1 FUNCTION `%2`.`%3`(%4) %5").arg(definer(), db, name, params, body);
        else
            out << procedure(name, params, body);
    };
    // Runs one statement built in a procedure.
    add(QStringLiteral("hc_exec"), QStringLiteral("IN p_sql TEXT"),
        QStringLiteral("  SET @hc_sql = p_sql;\n  PREPARE hc_stmt FROM @hc_sql;\n  SET @hc_sql = NULL;\n"
                       "  EXECUTE hc_stmt;\n  DEALLOCATE PREPARE hc_stmt;"));
    // The operator the calling account belongs to; NULL for other accounts.
    add(QStringLiteral("hc_caller_id"), {},
        QStringLiteral("RETURNS INT SQL SECURITY DEFINER READS SQL DATA\nBEGIN\n"
                       "  DECLARE u VARCHAR(200) DEFAULT SUBSTRING_INDEX(USER(), '@', 1);\n"
                       "  IF u REGEXP '^hco_[0-9]+$' THEN RETURN CAST(SUBSTRING(u, 5) AS UNSIGNED); END IF;\n"
                       "  RETURN NULL;\nEND"),
        true);
    // Who may manage every operator: the super user, or an administrator of
    // the server itself (never the network account).
    add(QStringLiteral("hc_caller_is_super"), {},
        QStringLiteral("RETURNS INT SQL SECURITY DEFINER READS SQL DATA\nBEGIN\n"
                       "  DECLARE c INT DEFAULT `{db}`.hc_caller_id();\n"
                       "  IF c IS NULL THEN RETURN SUBSTRING_INDEX(USER(), '@', 1) <> 'dbremote'; END IF;\n"
                       "  RETURN c = (SELECT id FROM `{db}`.operator WHERE username = '管理员');\nEND"),
        true);
    // Whether an operator's account has the password hash: asked by that
    // operator itself or an administrator of the server; no login is counted.
    add(QStringLiteral("hc_password_matches"), QStringLiteral("p_name VARCHAR(100), p_hash VARCHAR(64)"),
        QStringLiteral("RETURNS INT SQL SECURITY DEFINER READS SQL DATA\nBEGIN\n"
                       "  DECLARE v_id INT DEFAULT (SELECT id FROM `{db}`.operator WHERE username = p_name);\n"
                       "  DECLARE c INT DEFAULT `{db}`.hc_caller_id();\n"
                       "  IF v_id IS NULL OR NOT (c <=> v_id OR (c IS NULL AND `{db}`.hc_caller_is_super())) THEN RETURN 0; END IF;\n"
                       "  RETURN (SELECT COUNT(*) FROM mysql.global_priv WHERE Host = '%' AND\n"
                       "    User = CONVERT(CONCAT('hco_', v_id) USING utf8mb3) AND\n"
                       "    JSON_VALUE(Priv, '$.authentication_string') = p_hash COLLATE utf8mb4_bin);\nEND"),
        true);
    // Read before login through the network account, which gets EXECUTE on the login procedures
    // only.
    add(QStringLiteral("hc_operator_names"), {}, QStringLiteral("  SELECT username FROM `{db}`.operator ORDER BY id;"));
    // Returns the account name, the stored key prefix, whether one is known, and the lock flag
    // read from the account's JSON privileges. The state row counts only while its username still
    // matches the operator's, so a renamed operator reads as unknown.
    add(QStringLiteral("hc_login_info"), QStringLiteral("IN p_name VARCHAR(100)"),
        QStringLiteral(
            "  SELECT CONCAT('hco_', o.id) AS account, s.kdf AS kdf, s.kdf IS NOT NULL AS known,\n"
            "    COALESCE(JSON_VALUE(g.Priv, '$.account_locked') IN ('true', '1'), 0) AS locked\n"
            "  FROM `{db}`.operator o\n"
            "  LEFT JOIN `{db}`.hc_login_state s ON s.operator_id = o.id AND s.username = o.username\n"
            "  LEFT JOIN mysql.global_priv g ON g.User = CONVERT(CONCAT('hco_', o.id) USING utf8mb3) AND g.Host = '%'\n"
            "  WHERE o.username = p_name;"));
    // A wrong password typed in the program; blocked: the server already
    // refuses the account. The account is locked at the server's limit.
    add(QStringLiteral("hc_login_failed"), QStringLiteral("IN p_name VARCHAR(100), IN p_blocked TINYINT"),
        QStringLiteral(
            "  DECLARE v_id INT DEFAULT (SELECT id FROM `{db}`.operator WHERE username = p_name);\n"
            "  DECLARE v_max BIGINT DEFAULT IF(@@GLOBAL.max_password_errors > 1000, 5, @@GLOBAL.max_password_errors);\n"
            "  IF v_id IS NOT NULL THEN\n"
            "    UPDATE `{db}`.hc_login_state SET failures = failures + 1 WHERE operator_id = v_id;\n"
            "    IF p_blocked OR (SELECT failures FROM `{db}`.hc_login_state WHERE operator_id = v_id) >= v_max THEN\n"
            "      CALL `{db}`.hc_exec(CONCAT('ALTER USER ', %1, ' ACCOUNT LOCK'));\n"
            "    END IF;\n"
            "  END IF;")
            .arg(account(QStringLiteral("v_id"))));
    // Clears the caller's failure count; hc_login_failed counts up and locks the account at the
    // server's max_password_errors, or at 5 when that setting is above 1000. A caller that is not
    // an operator has a NULL id, which matches no row, so nothing changes.
    add(QStringLiteral("hc_login_ok"), {},
        QStringLiteral("  UPDATE `{db}`.hc_login_state SET failures = 0 WHERE operator_id = `{db}`.hc_caller_id();"));
    // Sets an operator's account password (and unlocks it).
    add(QStringLiteral("hc_set_account"),
        QStringLiteral("IN p_id INT, IN p_name VARCHAR(100), IN p_kdf VARCHAR(255), IN p_hash VARCHAR(64)"),
        QStringLiteral(
            "  IF p_hash IS NULL OR p_hash NOT REGEXP '^[*][0-9A-F]{40}$' THEN\n"
            "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'invalid password hash';\n"
            "  END IF;\n"
            "  CALL `{db}`.hc_exec(CONCAT('CREATE USER IF NOT EXISTS ', %1, ' IDENTIFIED BY PASSWORD ', QUOTE(p_hash)));\n"
            "  CALL `{db}`.hc_exec(CONCAT('ALTER USER ', %1, ' IDENTIFIED BY PASSWORD ', QUOTE(p_hash), ' ACCOUNT UNLOCK'));\n"
            "  DELETE FROM `{db}`.hc_login_state WHERE operator_id = p_id;\n"
            "  INSERT INTO `{db}`.hc_login_state (operator_id, username, kdf, failures) VALUES (p_id, p_name, p_kdf, 0);")
            .arg(account(QStringLiteral("p_id"))));
    // The roles of an operator's account, from its right columns.
    QString sync = QStringLiteral("  DECLARE v_role VARCHAR(40) DEFAULT CONCAT('hcr_', p_id);\n"
                                  "  CALL `{db}`.hc_exec(CONCAT('DROP ROLE IF EXISTS ', v_role));\n"
                                  "  CALL `{db}`.hc_exec(CONCAT('CREATE ROLE ', v_role));\n"
                                  "  CALL `{db}`.hc_exec(CONCAT('GRANT hc_base TO ', v_role));\n");
    // Each right column becomes a runtime test of that operator's flag. Column names come from
    // `rightColumns`, which keeps only plain identifiers, so they can be pasted into the SQL.
    for (const QString &c : rightColumns)
        sync += QStringLiteral("  IF (SELECT `%1` FROM `{db}`.operator WHERE id = p_id) THEN "
                               "CALL `{db}`.hc_exec(CONCAT('GRANT %2 TO ', v_role)); END IF;\n")
                    .arg(c, OperatorAccounts::roleOf(c));
    // Granting the role and making it the default lets the operator's rights apply at login
    // without a SET ROLE.
    sync += QStringLiteral("  CALL `{db}`.hc_exec(CONCAT('GRANT ', v_role, ' TO ', %1));\n"
                           "  CALL `{db}`.hc_exec(CONCAT('SET DEFAULT ROLE ', v_role, ' FOR ', %1));")
                .arg(account(QStringLiteral("p_id")));
    // Dropping and recreating "hcr_" plus the id each time means a right switched off disappears
    // from the account.
    add(QStringLiteral("hc_sync_roles"), QStringLiteral("IN p_id INT"), sync);

    // SQLSTATE 45000 raises a user error with the message, which stops the procedure there.
    const QString refuse = QStringLiteral("SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '%1';");
    // Contains a DECLARE, so bodies start with it; `superOnly` and other statements follow it.
    const QString findId = QStringLiteral("  DECLARE v_id INT DEFAULT (SELECT id FROM `{db}`.operator WHERE username = p_name);\n"
                                          "  IF v_id IS NULL THEN %1 END IF;\n")
                               .arg(refuse.arg(QStringLiteral("no such operator")));
    // The new row gets an empty userpass, so the password lives only in the account and the state
    // row; the right columns keep the table's defaults until `hc_set_rights`.
    add(QStringLiteral("hc_add_operator"), QStringLiteral("IN p_name VARCHAR(100), IN p_kdf VARCHAR(255), IN p_hash VARCHAR(64)"),
        QStringLiteral("  DECLARE v_id INT;\n"
                       "  INSERT INTO `{db}`.operator (username, userpass) VALUES (p_name, '');\n"
                       "  SET v_id = LAST_INSERT_ID();\n"
                       "  CALL `{db}`.hc_set_account(v_id, p_name, p_kdf, p_hash);\n"
                       "  CALL `{db}`.hc_sync_roles(v_id);"));
    // Refuses the super user and the caller's own operator. The null-safe <=> treats a caller that
    // is not an operator (NULL id) as different, so a server administrator may delete any other
    // operator.
    add(QStringLiteral("hc_delete_operator"), QStringLiteral("IN p_name VARCHAR(100)"),
        findId + QStringLiteral("  IF TRIM(p_name) = '管理员' OR v_id <=> `{db}`.hc_caller_id() THEN %1 END IF;\n"
                                "  DELETE FROM `{db}`.operator WHERE id = v_id;\n"
                                "  DELETE FROM `{db}`.hc_login_state WHERE operator_id = v_id;\n"
                                "  CALL `{db}`.hc_exec(CONCAT('DROP USER IF EXISTS ', %2));\n"
                                "  CALL `{db}`.hc_exec(CONCAT('DROP ROLE IF EXISTS hcr_', v_id));")
                     .arg(refuse.arg(QStringLiteral("this operator cannot be deleted")), account(QStringLiteral("v_id"))));
    // Each right column becomes 1 or 0 by whether its name is in the comma list; "addnew,modify"
    // sets those two to 1 and every other right column to 0.
    QStringList sets;
    for (const QString &c : rightColumns)
        sets << QStringLiteral("`%1` = FIND_IN_SET('%1', p_on) > 0").arg(c);
    // A NULL list becomes empty, which switches every right off; the roles are rebuilt from the
    // new flags.
    add(QStringLiteral("hc_set_rights"), QStringLiteral("IN p_name VARCHAR(100), IN p_on TEXT"),
        findId + QStringLiteral("  IF TRIM(p_name) = '管理员' THEN %1 END IF;\n"
                                "  SET p_on = COALESCE(p_on, '');\n"
                                "  UPDATE `{db}`.operator SET %2 WHERE id = v_id;\n"
                                "  CALL `{db}`.hc_sync_roles(v_id);")
                     .arg(refuse.arg(QStringLiteral("the super user keeps every right")), sets.join(QStringLiteral(",\n    "))));
    // An operator account may change only its own password; a caller that is not an operator
    // passes this check.
    add(QStringLiteral("hc_change_password"), QStringLiteral("IN p_name VARCHAR(100), IN p_kdf VARCHAR(255), IN p_hash VARCHAR(64)"),
        findId + QStringLiteral("  IF `{db}`.hc_caller_id() IS NOT NULL AND `{db}`.hc_caller_id() <> v_id THEN %1 END IF;\n"
                                "  CALL `{db}`.hc_set_account(v_id, p_name, p_kdf, p_hash);")
                     .arg(refuse.arg(QStringLiteral("only the operator changes its own password"))));
    // Placed after `findId` in bodies, since a procedure's DECLAREs must come before other
    // statements.
    const QString superOnly = QStringLiteral("  IF NOT `{db}`.hc_caller_is_super() THEN %1 END IF;\n")
                                  .arg(refuse.arg(QStringLiteral("only the super user may do this")));
    add(QStringLiteral("hc_reset_password"), QStringLiteral("IN p_name VARCHAR(100), IN p_kdf VARCHAR(255), IN p_hash VARCHAR(64)"),
        findId + superOnly + QStringLiteral("  CALL `{db}`.hc_set_account(v_id, p_name, p_kdf, p_hash);\n"
                                            "  CALL `{db}`.hc_exec('FLUSH PRIVILEGES');"));
    // The count goes back to 0, but only an operator with a known key prefix is unlocked, so one
    // whose password was forgotten stays locked until reset.
    add(QStringLiteral("hc_unlock_operator"), QStringLiteral("IN p_name VARCHAR(100)"),
        findId + superOnly +
            QStringLiteral("  UPDATE `{db}`.hc_login_state SET failures = 0 WHERE operator_id = v_id;\n"
                           "  IF (SELECT kdf IS NOT NULL FROM `{db}`.hc_login_state WHERE operator_id = v_id) THEN\n"
                           "    CALL `{db}`.hc_exec(CONCAT('ALTER USER ', %1, ' ACCOUNT UNLOCK'));\n"
                           "  END IF;\n"
                           "  CALL `{db}`.hc_exec('FLUSH PRIVILEGES');")
                .arg(account(QStringLiteral("v_id"))));
    // By hand on the server computer: the operator's password is forgotten
    // (the super user's becomes the initial one at the next start).
    add(QStringLiteral("hc_forget_password"), QStringLiteral("IN p_name VARCHAR(100)"),
        findId + superOnly +
            QStringLiteral("  UPDATE `{db}`.hc_login_state SET kdf = NULL, failures = 0 WHERE operator_id = v_id;\n"
                           "  CALL `{db}`.hc_exec(CONCAT('ALTER USER ', %1, ' ACCOUNT LOCK'));")
                .arg(account(QStringLiteral("v_id"))));
    // The network account's password (其它参数设置 on the server computer).
    add(QStringLiteral("hc_set_network_password"), QStringLiteral("IN p_hash VARCHAR(64)"),
        superOnly +
            QStringLiteral("  IF p_hash IS NULL OR p_hash NOT REGEXP '^[*][0-9A-F]{40}$' THEN\n"
                           "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'invalid password hash';\n"
                           "  END IF;\n"
                           "  CALL `{db}`.hc_exec(CONCAT('ALTER USER ''dbremote''@''%'' IDENTIFIED BY PASSWORD ', QUOTE(p_hash)));"));
    // Lists every operator with its lock flag; an operator without an account reads 0 through the
    // COALESCE.
    add(QStringLiteral("hc_operator_locks"), {},
        QStringLiteral("  SELECT o.username, COALESCE(JSON_VALUE(g.Priv, '$.account_locked') IN ('true', '1'), 0) AS locked\n"
                       "  FROM `{db}`.operator o\n"
                       "  LEFT JOIN mysql.global_priv g ON g.User = CONVERT(CONCAT('hco_', o.id) USING utf8mb3) AND g.Host = '%'\n"
                       "  ORDER BY o.id;"));
    // Every operator an account; a password hash still in operator becomes
    // the account's and leaves the table. full: every operator's roles anew.
    add(QStringLiteral("hc_enrol_all"), QStringLiteral("IN p_full TINYINT"),
        QStringLiteral(
            "  DECLARE v_done INT DEFAULT 0;\n"
            "  DECLARE v_id INT;\n"
            "  DECLARE v_name VARCHAR(100);\n"
            "  DECLARE v_pass VARCHAR(255);\n"
            "  DECLARE v_secret VARCHAR(255);\n"
            "  DECLARE v_known INT;\n"
            "  DECLARE cur CURSOR FOR SELECT id, username, userpass FROM `{db}`.operator ORDER BY id;\n"
            "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_done = 1;\n"
            "  BEGIN\n"
            "    DECLARE v_gone VARCHAR(80);\n"
            "    DECLARE v_gdone INT DEFAULT 0;\n"
            "    DECLARE gone CURSOR FOR SELECT User FROM mysql.global_priv WHERE Host = '%' AND User REGEXP '^hco_[0-9]+$'\n"
            "      AND CAST(SUBSTRING(User, 5) AS UNSIGNED) NOT IN (SELECT id FROM `{db}`.operator);\n"
            "    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_gdone = 1;\n"
            "    OPEN gone;\n"
            "    drop_gone: LOOP\n"
            "      FETCH gone INTO v_gone;\n"
            "      IF v_gdone THEN LEAVE drop_gone; END IF;\n"
            "      CALL `{db}`.hc_exec(CONCAT('DROP USER IF EXISTS ''', v_gone, '''@''%''')); \n"
            "      CALL `{db}`.hc_exec(CONCAT('DROP ROLE IF EXISTS hcr_', SUBSTRING(v_gone, 5)));\n"
            "      SET v_gdone = 0;\n"
            "    END LOOP;\n"
            "    CLOSE gone;\n"
            "  END;\n"
            "  DELETE FROM `{db}`.hc_login_state WHERE operator_id NOT IN (SELECT id FROM `{db}`.operator);\n"
            "  OPEN cur;\n"
            "  each_operator: LOOP\n"
            "    FETCH cur INTO v_id, v_name, v_pass;\n"
            "    IF v_done THEN LEAVE each_operator; END IF;\n"
            "    SET v_known = (SELECT COUNT(*) FROM `{db}`.hc_login_state WHERE operator_id = v_id AND username = v_name)\n"
            "      + (SELECT COUNT(*) FROM mysql.global_priv WHERE User = CONVERT(CONCAT('hco_', v_id) USING utf8mb3) AND Host = '%');\n"
            "    IF v_pass LIKE '$argon2%' AND LENGTH(v_pass) - LENGTH(REPLACE(v_pass, '$', '')) >= 5 THEN\n"
            "      SET v_secret = SUBSTRING_INDEX(v_pass, '$', -1);\n"
            "      CALL `{db}`.hc_set_account(v_id, v_name, LEFT(v_pass, LENGTH(v_pass) - LENGTH(v_secret) - 1), PASSWORD(v_secret));\n"
            "      UPDATE `{db}`.operator SET userpass = '' WHERE id = v_id;\n"
            "      CALL `{db}`.hc_sync_roles(v_id);\n"
            "    ELSEIF v_pass <> '' AND v_pass NOT LIKE '$argon2%' THEN\n"
            "      CALL `{db}`.hc_set_account(v_id, v_name, '', PASSWORD(v_pass));\n"
            "      UPDATE `{db}`.operator SET userpass = '' WHERE id = v_id;\n"
            "      CALL `{db}`.hc_sync_roles(v_id);\n"
            "    ELSEIF v_known < 2 THEN\n"
            "      CALL `{db}`.hc_exec(CONCAT('CREATE USER IF NOT EXISTS ', %1, ' ACCOUNT LOCK'));\n"
            "      CALL `{db}`.hc_exec(CONCAT('ALTER USER ', %1, ' ACCOUNT LOCK'));\n"
            "      DELETE FROM `{db}`.hc_login_state WHERE operator_id = v_id;\n"
            "      INSERT INTO `{db}`.hc_login_state (operator_id, username, kdf) VALUES (v_id, v_name, NULL);\n"
            "      CALL `{db}`.hc_sync_roles(v_id);\n"
            "    ELSEIF p_full THEN\n"
            "      CALL `{db}`.hc_sync_roles(v_id);\n"
            "    END IF;\n"
            "    SET v_done = 0;\n"
            "  END LOOP;\n"
            "  CLOSE cur;")
            .arg(account(QStringLiteral("v_id"))));
    return out;
}
}

// Built once on first use and held for the program's life; `statements` reads it twice per call.
const QList<OperatorAccounts::Grant> &OperatorAccounts::grants()
{
    static const QList<Grant> g = buildGrants();
    return g;
}

// Same name the SQL builds with CONCAT('hco_', id): 7 gives "hco_7".
QString OperatorAccounts::accountName(int operatorId) { return QStringLiteral("hco_%1").arg(operatorId); }
// A shared right role, such as "hc_modify" for "modify"; the per-operator roles use the "hcr_"
// prefix instead.
QString OperatorAccounts::roleOf(const QString &right) { return QStringLiteral("hc_") + right; }

// Finds the right columns as every operator column except id, username and userpass, in table
// order. A name that is not a plain identifier is skipped because the names are pasted into SQL.
// No match gives an empty list and true; on a failed query out is left untouched.
bool OperatorAccounts::rightColumns(QSqlDatabase db, QStringList *out, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = 'operator' "
                             "AND COLUMN_NAME NOT IN ('id', 'username', 'userpass') ORDER BY ORDINAL_POSITION"));
    q.addBindValue(Schema::databaseName());
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    out->clear();
    while (q.next()) {
        const QString c = q.value(0).toString();
        if (ident.match(c).hasMatch())
            *out << c;
    }
    return true;
}

// Order matters: the definer account and state table come first, then each shared role with admin
// option for the definer, so its procedures can grant them. The procedures are created before the
// grants that name them. Each mapped role is emptied before it is granted its map, and the network
// account gets only the login procedures.
QStringList OperatorAccounts::statements(const QStringList &rightColumns)
{
    const QString db = Schema::databaseName();
    QStringList out{
        // The definer of the procedures: nobody logs in as it.
        QStringLiteral("CREATE USER IF NOT EXISTS 'hcadmin'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("ALTER USER 'hcadmin'@'localhost' IDENTIFIED VIA unix_socket ACCOUNT LOCK"),
        QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'hcadmin'@'localhost' WITH GRANT OPTION"),
        // Per operator: the salt and work factors of its key, wrong passwords in a row.
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1`.`hc_login_state` (operator_id INT NOT NULL PRIMARY KEY, "
                       "username VARCHAR(100) NOT NULL, kdf VARCHAR(255) NULL, failures INT NOT NULL DEFAULT 0) "
                       "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE %2")
            .arg(db, Schema::collation()),
    };
    // "hc_base" plus one role per right column; a right of the map that is not a column has no
    // role created here.
    QStringList roles{roleOf(QStringLiteral("base"))};
    for (const QString &c : rightColumns)
        roles << roleOf(c);
    for (const QString &r : roles)
        out << QStringLiteral("CREATE ROLE IF NOT EXISTS `%1`").arg(r)
            << QStringLiteral("GRANT `%1` TO 'hcadmin'@'localhost' WITH ADMIN OPTION").arg(r);
    out << procedureStatements(rightColumns);
    // Every role of the map holds exactly what the map says.
    QStringList mapped;
    // `mapped` makes each role revoked once, though rights such as "base" appear in many grants.
    for (const Grant &g : grants()) {
        const QString r = roleOf(QString::fromLatin1(g.right));
        if (!mapped.contains(r)) {
            mapped << r;
            out << QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM `%1`").arg(r);
        }
    }
    // A bare name under EXECUTE becomes a procedure: {"base", "EXECUTE", "hc_login_info"} gives
    // GRANT EXECUTE ON PROCEDURE on that routine in the database TO `hc_base`.
    for (const Grant &g : grants()) {
        QString object = QString::fromLatin1(g.object);
        if (QString::fromLatin1(g.privileges) == QLatin1String("EXECUTE") && !object.contains(QLatin1Char(' ')))
            object.prepend(QLatin1String("PROCEDURE "));
        out << QStringLiteral("GRANT %1 ON %2 TO `%3`")
                   .arg(QString::fromLatin1(g.privileges), onObject(db, object), roleOf(QString::fromLatin1(g.right)));
    }
    // The network account reaches the login and nothing else.
    for (const char *p : kLoginProcedures)
        out << QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.`%2` TO 'dbremote'@'%'").arg(db, QString::fromLatin1(p));
    return out;
}

// Without full, first counts whether any work exists; none returns at once. hc_enrol_all drops
// accounts and roles of removed operators, then handles each row of the operator table. A stored
// value starting "$argon2" with at least five "$" has its last part become the account password
// and the rest the key prefix. Any other non-empty value becomes the password with an empty
// prefix. An operator lacking either the state row or the account gets a locked account and a NULL
// prefix. Otherwise full alone rebuilds its roles.
bool OperatorAccounts::enrol(QSqlDatabase admin, bool full, QString *error)
{
    const QString db = Schema::databaseName();
    QSqlQuery q(admin);
    // Anything to do: an operator without account or with a password still in the table.
    if (!full) {
        // Work exists when a password is still in the table, an operator has no account, or the
        // super user has no known key prefix.
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM `%1`.operator o WHERE userpass <> '' OR NOT EXISTS "
                                 "(SELECT 1 FROM mysql.global_priv g WHERE g.Host = '%' AND "
                                 "g.User = CONVERT(CONCAT('hco_', o.id) USING utf8mb3)) OR "
                                 "(o.username = '管理员' AND EXISTS (SELECT 1 FROM `%1`.hc_login_state s "
                                 "WHERE s.operator_id = o.id AND s.kdf IS NULL))").arg(db));
        if (!q.exec() || !q.next()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        if (q.value(0).toInt() == 0)
            return true;
    }
    // full is bound as 1 or 0 for the procedure's TINYINT.
    q.prepare(QStringLiteral("CALL `%1`.hc_enrol_all(?)").arg(db));
    q.addBindValue(full ? 1 : 0);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // The super user without a known password starts again from the initial one.
    q = QSqlQuery(admin);
    // Run after the procedure, so a super user just given a locked account with a NULL prefix is
    // found here.
    q.prepare(QStringLiteral("SELECT o.id FROM `%1`.operator o JOIN `%1`.hc_login_state s ON s.operator_id = o.id "
                             "WHERE o.username = '管理员' AND s.kdf IS NULL").arg(db));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Only the first match is handled; a username names one operator in the procedures' lookups.
    if (q.next()) {
        const int id = q.value(0).toInt();
        const QString prefix = newPrefix();
        // A fresh prefix and the program's initial password give the secret whose hash becomes the
        // account password, so the next login uses the initial password.
        const QString secret = derive(prefix, AppConfig::initialAdminPassword());
        // An empty secret is taken as the key derivation's failure and reported as lack of memory.
        if (secret.isEmpty()) {
            if (error)
                *error = QStringLiteral("内存不足，无法保存密码！");
            return false;
        }
        QSqlQuery set(admin);
        // hc_set_account also unlocks the account and resets its failure count.
        set.prepare(QStringLiteral("CALL `%1`.hc_set_account(?, '管理员', ?, ?)").arg(db));
        set.addBindValue(id);
        set.addBindValue(prefix);
        set.addBindValue(nativeHash(secret));
        if (!set.exec()) {
            if (error)
                *error = set.lastError().text();
            return false;
        }
    }
    return true;
}

QString OperatorAccounts::newPrefix() { return newKeyPrefix(); }

// An empty prefix matches hc_enrol_all, which stores '' for passwords kept in clear; the password
// then serves as the secret, as PASSWORD(v_pass) did there.
QString OperatorAccounts::derive(const QString &prefix, const QString &password)
{
    // An empty prefix: a password kept in clear by an older database.
    return prefix.isEmpty() ? password : deriveKey(prefix, password);
}

// The server's native password hash: "*" then SHA-1 of SHA-1 of the UTF-8 secret in uppercase hex.
// Twenty bytes give 40 hex digits, 41 characters in all, which is the form hc_set_account checks
// for.
QString OperatorAccounts::nativeHash(const QString &secret)
{
    const QByteArray once = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("*") + QString::fromLatin1(QCryptographicHash::hash(once, QCryptographicHash::Sha1).toHex().toUpper());
}
