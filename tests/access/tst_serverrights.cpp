/*
 * Checks what the database server itself lets each account do, rather than what the program
 * reports. initTestCase starts a test server with a fresh database and adds two operators: 试探,
 * whose rights each test sets through hc_set_rights, and 无权, which is left with none. Each test
 * then opens a separate login through connectAs and runs statements with tryStatement, which sorts
 * any failure into refused-for-a-privilege or some other error. rightsAreEnforcedByTheServer
 * builds its statements from OperatorAccounts::grants() through probes and probe, while the
 * data-driven tests list their statements by hand. The network-account test runs the mariadb
 * command-line client as a child process instead of using a Qt connection.
 */
#include "data/hcdata.h"
#include "data/operatoraccounts.h"
#include "ground/appconfig.h"
#include "ground/passwordhash.h"
#include "testenv.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

// What the server lets each account do, tried from outside the program:
// a client connection as an operator's account, the mariadb client as the
// network account.
class TestServerRights : public QObject {
    Q_OBJECT

    struct Outcome {
        // Set only when the server's native error code is in tryStatement's privilege list. Other
        // failures, such as an unknown column, leave it false but still fill error.
        bool refused = false;  // refused for want of a privilege
        QString error;
    };

    // A connection of its own as the operator's account.
    static QString connectAs(const QString &name, const QString &password)
    {
        // operatorKey derives the server account and key from the operator's name and password.
        // When it fails, the empty string returned tells callers that no connection exists.
        QString account, key;
        if (!TestEnv::operatorKey(TestEnv::admin(), name, password, &account, &key))
            return {};
        const QString conn = "plain_" + name;
        // Each operator has one named connection. Removing it first drops the earlier login, so a
        // reconnect after setRights is a new login made after the latest change of rights.
        QSqlDatabase::removeDatabase(conn);
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", conn);
        db.setHostName("127.0.0.1");
        db.setPort(TestEnv::port());
        // Unqualified table and routine names in the probe statements resolve in persondata41.
        db.setDatabaseName("persondata41");
        db.setUserName(account);
        db.setPassword(key);
        // A failed open is only logged; the empty return makes the caller's QVERIFY fail.
        if (!db.open()) {
            qWarning("connect as %s: %s", qPrintable(name), qPrintable(db.lastError().text()));
            return {};
        }
        // Callers get the connection's name, not a handle, and pass it to tryStatement.
        return conn;
    }

    static Outcome tryStatement(const QString &conn, const QString &sql)
    {
        // The false argument keeps Qt from reopening the connection; the login made by connectAs
        // is used as it is.
        QSqlQuery q(QSqlDatabase::database(conn, false));
        // A statement that succeeds gives a default Outcome: not refused and with an empty error.
        if (q.exec(sql))
            return {};
        // 1045 and 1698 are what GRANT answers an account without the grant option.
        static const QList<int> privilegeErrors{1044, 1045, 1142, 1143, 1227, 1370, 1410, 1698};
        // Only codes in the list count as refused. Any other failure, for example an unknown
        // table, gives refused=false. rightsAreEnforcedByTheServer then reports that statement as
        // allowed without the right.
        return {privilegeErrors.contains(q.lastError().nativeErrorCode().toInt()),
                q.lastError().nativeErrorCode() + QLatin1Char(' ') + q.lastError().text()};
    }

    // Binds are positional and are added in list order. A failure is only logged, so the test goes
    // on and fails later on its own checks.
    static void adminExec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(TestEnv::admin());
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (!q.exec())
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }

    static void setRights(const QString &name, const QStringList &rights)
    {
        // The rights reach the procedure as one comma-joined string; an empty list passes an empty
        // string.
        adminExec("call persondata41.hc_set_rights(?, ?)", {name, rights.join(',')});
    }

    static int paramCount(const QString &routine)
    {
        QSqlQuery q(TestEnv::admin());
        // Position 0 in information_schema.parameters is a function's return value, so only real
        // arguments are counted.
        q.prepare("select count(*) from information_schema.parameters where specific_schema='persondata41' "
                  "and specific_name=? and ordinal_position>0");
        q.addBindValue(routine);
        // Gives 0 when the query fails or the routine is not found, which makes the probe call the
        // routine with no arguments.
        return q.exec() && q.next() ? q.value(0).toInt() : 0;
    }

    // A statement that needs exactly the privilege and changes nothing.
    static QString probe(const OperatorAccounts::Grant &g, QString privilege)
    {
        const QString object = QString::fromLatin1(g.object);
        // Function grants are probed by calling the function, whatever the privilege. mid(9) drops
        // "FUNCTION ", so "FUNCTION f" with two parameters becomes "select f(NULL,NULL)".
        if (object.startsWith("FUNCTION "))
            return QStringLiteral("select %1(%2)").arg(object.mid(9), QStringList(paramCount(object.mid(9)), "NULL").join(','));
        if (privilege == "EXECUTE") {
            // mid(10) drops "PROCEDURE "; an object without that prefix is called by its name as
            // given.
            const QString p = object.startsWith("PROCEDURE ") ? object.mid(10) : object;
            return QStringLiteral("call %1(%2)").arg(p, QStringList(paramCount(p), "NULL").join(','));
        }
        // A grant on every table ("*") is probed on gongzi.
        const QString table = object == "*" ? QStringLiteral("gongzi") : object;
        // Splits a column privilege such as "SELECT (id, BID, pid)" into its name and its column
        // list. The optional second word lets a two-word privilege name match.
        static const QRegularExpression cols(QStringLiteral("^(\\w+(?: \\w+)?)\\s*\\(([^)]*)\\)$"));
        QString column;
        if (const auto m = cols.match(privilege); m.hasMatch()) {
            privilege = m.captured(1);
            // Only the first column is probed, so "SELECT (id, BID, pid)" gives privilege SELECT
            // and column id.
            column = m.captured(2).split(',').first().trimmed();
        }
        if (privilege == "SELECT")
            return QStringLiteral("select count(%1) from %2").arg(column.isEmpty() ? "*" : column, table);
        // "where 1=0" and an empty select mean the statement still needs the privilege but touches
        // no row. Without a column list, INSERT and UPDATE name column id.
        if (privilege == "INSERT")
            return QStringLiteral("insert into %1 (%2) select null from dual where 1=0").arg(table, column.isEmpty() ? "id" : column);
        if (privilege == "UPDATE")
            return QStringLiteral("update %1 set %2=null where 1=0").arg(table, column.isEmpty() ? "id" : column);
        if (privilege == "DELETE")
            return QStringLiteral("delete from %1 where 1=0").arg(table);
        // probes drops the empty result, so these privileges get no statement.
        return {};  // LOCK TABLES, SHOW VIEW: not tried one by one
    }

    static QStringList probes(const OperatorAccounts::Grant &g)
    {
        // "SELECT (id, BID, pid), DELETE" -> SELECT (id, BID, pid) | DELETE
        QStringList out;
        QString privileges = QString::fromLatin1(g.privileges);
        // Splits only at commas that are not followed by a ")" before the next "(", so commas
        // inside a column list stay with their privilege.
        static const QRegularExpression split(QStringLiteral(",(?![^(]*\\))"));
        for (const QString &p : privileges.split(split)) {
            const QString sql = probe(g, p.trimmed());
            if (!sql.isEmpty())
                out << sql;
        }
        return out;
    }

    // The mariadb client as the network account, over TLS; the output or the error.
    static bool networkClient(const QString &sql, QString *out)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password reaches the client through MYSQL_PWD rather than its arguments.
        env.insert("MYSQL_PWD", AppConfig::databasePassword());
        p.setProcessEnvironment(env);
        // The client's messages and its results both end up in out, so the caller can search
        // either for "denied".
        p.setProcessChannelMode(QProcess::MergedChannels);
        // --no-defaults keeps option files from changing the connection. --ssl asks for TLS, and
        // --batch prints plain tab-separated rows.
        p.start(QStandardPaths::findExecutable("mariadb"),
                {"--no-defaults", "-h", "127.0.0.1", "-P", QString::number(TestEnv::port()), "-u", "dbremote", "--ssl",
                 "--batch", "persondata41", "-e", sql});
        p.waitForFinished(30000);
        *out = QString::fromUtf8(p.readAll());
        // A normal exit with code 0 counts as success; a statement the server rejects makes the
        // client exit with a non-zero code.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        TestEnv::setAdminConnection(true);
        // Both hash cost settings are set before freshDatabase runs and before the operators below
        // are added.
        AppConfig::set(QStringLiteral("Security/PasswordHashOps"), 1);
        AppConfig::set(QStringLiteral("Security/PasswordHashMemKiB"), 8);
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        // Both operators share one new prefix and the password "pw", which connectAs later uses to
        // log in.
        const QString prefix = OperatorAccounts::newPrefix();
        for (const char *name : {"试探", "无权"})
            adminExec("call persondata41.hc_add_operator(?, ?, ?)",
                      {name, prefix, OperatorAccounts::nativeHash(OperatorAccounts::derive(prefix, "pw"))});
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // Each right that guards data, as the server sees it: granted, the
    // statements of its role go through; without it they are refused.
    void rightsAreEnforcedByTheServer()
    {
        QMap<QString, QList<OperatorAccounts::Grant>> byRight;
        // Grants are grouped by their right. QMap keeps the rights sorted, so the order of the
        // loop is fixed.
        for (const OperatorAccounts::Grant &g : OperatorAccounts::grants())
            byRight[QString::fromLatin1(g.right)] << g;
        // The operator without rights keeps one connection, which is reused for every probe.
        const QString none = connectAs("无权", "pw");
        QVERIFY(!none.isEmpty());
        QStringList problems;
        for (auto it = byRight.cbegin(); it != byRight.cend(); ++it) {
            // The base right is skipped, so its statements are never required to be refused for
            // the operator without rights.
            if (it.key() == "base")
                continue;
            // The probing operator holds only this one right. Reconnecting afterwards gives a
            // login made after the change.
            setRights("试探", {it.key()});
            const QString with = connectAs("试探", "pw");
            QVERIFY(!with.isEmpty());
            for (const OperatorAccounts::Grant &g : it.value())
                for (const QString &sql : probes(g)) {
                    const Outcome granted = tryStatement(with, sql);
                    if (granted.refused)
                        problems << QStringLiteral("%1 refused with the right: %2 (%3)").arg(it.key(), sql, granted.error);
                    // Any failure that is not a privilege error, or a success, counts here as
                    // allowed.
                    if (!tryStatement(none, sql).refused)
                        problems << QStringLiteral("%1 allowed without the right: %2").arg(it.key(), sql);
                }
        }
        // Problems are collected over all rights and reported together instead of stopping at the
        // first one.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void sensitiveTablesNeedTheirRights_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        // Each row gives the rights held by 试探, one statement, and whether the statement must run.
        QTest::newRow("wages, no right") << QStringList{} << "select * from gongzi" << false;
        QTest::newRow("wages, contracts right") << QStringList{"hetong"} << "select * from gongzi" << false;
        QTest::newRow("wages, wage list right") << QStringList{"gongzi"} << "select * from gongzi" << true;
        QTest::newRow("wages, add only") << QStringList{"gongzi_add"} << "select * from gongzi" << false;
        QTest::newRow("injuries, no right") << QStringList{"gongzi"} << "select * from gongshang" << false;
        QTest::newRow("delete a record, no right") << QStringList{"modify"} << "delete from baseinfo" << false;
        QTest::newRow("delete wages with the record right") << QStringList{"isdelete"} << "delete from gongzi where pid=0" << true;
        QTest::newRow("read wages with the record right") << QStringList{"isdelete"} << "select Gz1 from gongzi" << false;
        QTest::newRow("change a name with the transfer right") << QStringList{"diaodong"}
                                                              << "update baseinfo set Name='x' where 1=0" << false;
        QTest::newRow("own rights") << QStringList{"quanxianset"} << "update operator set isdelete=1 where 1=0" << false;
        QTest::newRow("the change of rights") << QStringList{"addordeloper"} << "call hc_set_rights('试探', 'isdelete')"
                                              << false;
        QTest::newRow("password hashes") << QStringList{"addordeloper", "quanxianset"} << "select * from mysql.global_priv"
                                         << false;
        QTest::newRow("accounts") << QStringList{"addordeloper"} << "create user evil@'%'" << false;
        QTest::newRow("grants") << QStringList{"quanxianset"} << "grant hc_gongzi to hcr_2" << false;
        QTest::newRow("login state") << QStringList{"addordeloper"} << "update hc_login_state set failures=0" << false;
    }
    void sensitiveTablesNeedTheirRights()
    {
        QFETCH(QStringList, rights);
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        setRights("试探", rights);
        const QString conn = connectAs("试探", "pw");
        QVERIFY(!conn.isEmpty());
        const Outcome o = tryStatement(conn, sql);
        // An allowed row must not be refused, and a forbidden row must fail with a privilege code,
        // not some other error.
        QVERIFY2(!o.refused == allowed, qPrintable(o.error));
        if (allowed)
            QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    }

    // The super user holds every right and still cannot make accounts or read hashes.
    void superUserHoldsNoAccountRights()
    {
        // Gives the super user a known password before enrol and the login below.
        adminExec("update persondata41.operator set userpass=? where username='管理员'", {hashPassword("admin-pw")});
        QVERIFY2(TestEnv::enrol(), qPrintable(TestEnv::lastError()));
        const QString conn = connectAs("管理员", "admin-pw");
        QVERIFY(!conn.isEmpty());
        // First proves the login works and can read wages, so the refusals that follow come from
        // missing privileges and not from a broken connection.
        QVERIFY(tryStatement(conn, "select count(*) from gongzi").error.isEmpty());
        // Each statement must be refused with a privilege code; failing for another reason does
        // not pass.
        for (const char *sql : {"create user evil@'%'", "grant all on *.* to hco_1", "select * from mysql.global_priv",
                                "drop table persondata41.baseinfo", "update hc_login_state set kdf=null",
                                "call hc_exec('create user evil')", "call hc_sync_roles(2)"})
            QVERIFY2(tryStatement(conn, sql).refused, sql);
    }

    void networkAccountReachesOnlyTheLogin_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("records") << "select count(*) from baseinfo" << false;
        QTest::newRow("wages") << "select * from gongzi" << false;
        QTest::newRow("operators") << "select * from operator" << false;
        QTest::newRow("keys") << "select * from hc_login_state" << false;
        QTest::newRow("hashes") << "select * from mysql.global_priv" << false;
        QTest::newRow("rights") << "update operator set isdelete=1" << false;
        QTest::newRow("delete") << "delete from baseinfo" << false;
        QTest::newRow("set rights") << "call hc_set_rights('试探', 'isdelete')" << false;
        QTest::newRow("add operator") << "call hc_add_operator('x', '', '*0000000000000000000000000000000000000000')" << false;
        QTest::newRow("reset password") << "call hc_reset_password('管理员', '', '*0000000000000000000000000000000000000000')"
                                        << false;
        QTest::newRow("match a hash") << "select hc_password_matches('管理员', '*00')" << false;
        QTest::newRow("staging") << "create table persondata41_restore.x (a int)" << false;
        // Only these two routine calls are expected to succeed for the network account.
        QTest::newRow("operator names") << "call hc_operator_names()" << true;
        QTest::newRow("login info") << "call hc_login_info('管理员')" << true;
    }
    void networkAccountReachesOnlyTheLogin()
    {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        if (QStandardPaths::findExecutable("mariadb").isEmpty())
            QSKIP("the mariadb client is missing");
        QString out;
        const bool ok = networkClient(sql, &out);
        QVERIFY2(ok == allowed, qPrintable(out));
        if (!allowed)
            QVERIFY2(out.contains("denied"), qPrintable(out));
        // What the login tells holds no password hash.
        if (allowed)
            QVERIFY2(!out.contains(QRegularExpression("\\*[0-9A-F]{40}")), qPrintable(out));
        if (sql.contains("hc_login_info"))
            QVERIFY2(out.contains("hco_1") && out.contains("$argon2id$"), qPrintable(out));
    }
};

QTEST_MAIN(TestServerRights)
#include "tst_serverrights.moc"
