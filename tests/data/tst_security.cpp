/*
 * Qt Test cases that check how the local database server is locked down and kept in shape. They
 * cover who may log in and from where, the permissions on the server's folders, and the rights of
 * the dbremote account. They also cover repairing accounts changed outside the program, comparing
 * characters outside the basic plane, upgrading a version-1 database, and reconnecting after a
 * killed session or server process. initTestCase starts the environment and switches TestEnv to
 * the administrator's connection, and init gives every test a fresh database. admin() opens the
 * service's administrator connection on demand, while tryOpen makes a throwaway connection only to
 * see whether a login is accepted.
 */
#include "ground/appconfig.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "reference/departstore.h"
#include "testenv.h"
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QSqlError>
#include <QStandardPaths>
#include <QtTest>
#include <csignal>

// Who may reach the folder's server, what the network account may do, names
// outside the basic plane, the upgrade of an older database in place, and a
// connection lost while the program sits idle.
class TestSecurity : public QObject {
    Q_OBJECT

    LocalDbService *service() const { return DM->service(); }
    // openAdmin's result and error are ignored; a failed open shows up as failing queries on the
    // returned connection, which is fetched without opening it again.
    QSqlDatabase admin() const
    {
        QString e;
        service()->openAdmin(&e);
        return QSqlDatabase::database(service()->adminConnectionName(), false);
    }
    // The inner scope destroys d before removeDatabase, as Qt requires, so no handle to the named
    // connection is still alive when it is removed.
    static bool tryOpen(const QString &name, const QString &host, int port, const QString &user,
                        const QString &password, QString *error = nullptr, const QString &options = {})
    {
        bool ok;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            d.setHostName(host);
            d.setPort(port);
            d.setUserName(user);
            d.setPassword(password);
            d.setConnectOptions(options);
            ok = d.open();
            // error is filled only on failure, and only when the caller passed somewhere to put
            // it.
            if (!ok && error)
                *error = d.lastError().text();
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    void init() { QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError())); }
    void cleanupTestCase() { TestEnv::stop(); }

    void localRootOnlyForThisAccount()
    {
        // The program itself is in through the socket.
        QVERIFY(DM->isConnected());
        // One operator row in the fresh database shows the program's statements reach real data.
        QCOMPARE(DM->scalar("select count(*) from operator").toInt(), 1);
        // root without a password over the network is refused, also from this machine.
        QString error;
        // root with an empty password over TCP to the local address must be refused with access
        // denied.
        QVERIFY(!tryOpen("tcp_root", "127.0.0.1", TestEnv::port(), "root", "", &error));
        QVERIFY2(error.contains("denied", Qt::CaseInsensitive), qPrintable(error));
        // No root or anonymous account may exist for any host other than localhost, so root can
        // log in only through the socket.
        QCOMPARE(DM->scalar("select count(*) from mysql.user where user in ('root', '') and host <> 'localhost'")
                     .toInt(),
                 0);
        // Socket folder and data folder are closed to every other account.
        const auto others = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup |
                            QFile::WriteGroup | QFile::ExeGroup;
        // Masking with the group and other bits must leave no permission at all on either folder.
        QCOMPARE(QFileInfo(service()->socketDir()).permissions() & others, QFile::Permissions());
        QCOMPARE(QFileInfo(service()->dataDir()).permissions() & others, QFile::Permissions());
        // Files are written only into the program's own folder.
        const QString outside = QDir::tempPath() + "/hc_outfile_" + QString::number(QCoreApplication::applicationPid());
        // Writing outside the folder set in secure_file_priv throws, and the file must not appear;
        // the process id keeps the path unique.
        QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("select 'x' into outfile '" + outside + "'"));
        QVERIFY(!QFile::exists(outside));
        // canonicalFilePath resolves symbolic links on both sides before comparing.
        QCOMPARE(QFileInfo(DM->scalar("select @@secure_file_priv").toString()).canonicalFilePath(),
                 QFileInfo(service()->filesDir()).canonicalFilePath());
    }

    void socketRefusedToAnotherAccount()
    {
        // Switching the client to another account with setpriv needs root; the test is skipped
        // without root, setpriv or the client.
        if (!LocalDbService::runningAsRoot())
            QSKIP("needs root to run the client as another account");
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        const QString client = QStandardPaths::findExecutable("mariadb");
        if (setpriv.isEmpty() || client.isEmpty())
            QSKIP("setpriv or the mariadb client is missing");
        // Runs the command-line client as nobody:nogroup, with no supplementary groups and no
        // option files, as root over the given socket. It returns true only on a normal exit with
        // status 0, and out receives the merged output either way.
        auto asNobody = [&](const QString &socket, QString *out) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups", client, "--no-defaults",
                              "--socket=" + socket, "-uroot", "-e", "select 1"});
            p.waitForFinished(30000);
            *out = QString::fromLocal8Bit(p.readAll());
            return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QString out;
        // With the folders as they are, their permissions alone keep nobody out.
        QVERIFY2(!asNobody(service()->socketPath(), &out), qPrintable(out));
        // Even with every folder on the way open, the server itself refuses
        // another account as root.
        const QStringList path{TestEnv::programDir(), service()->serverFolder(), service()->socketDir()};
        QList<QFile::Permissions> before;
        // Adds execute for group and others on each folder along the socket's path, remembering
        // the old permissions.
        for (const QString &d : path) {
            before << QFileInfo(d).permissions();
            QFile::setPermissions(d, before.last() | QFile::ExeOther | QFile::ExeGroup);
        }
        const bool in = asNobody(service()->socketPath(), &out);
        // Permissions are restored before any check, so a failing verify cannot leave the folders
        // open.
        for (int i = 0; i < path.size(); ++i)
            QFile::setPermissions(path[i], before[i]);
        QVERIFY2(!in, qPrintable(out));
        // With the path open, the refusal must come from the server as access denied, not from the
        // file system.
        QVERIFY2(out.contains("denied", Qt::CaseInsensitive), qPrintable(out));
    }

    void networkAccountOnlyOnPersonnelDatabase()
    {
        const QString name = "remote_probe";
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QMYSQL", name);
            d.setHostName("127.0.0.1");
            d.setPort(TestEnv::port());
            d.setDatabaseName(Schema::databaseName());
            d.setUserName("dbremote");
            // dbremote logs in with the configured database password, over TLS with the service's
            // certificate.
            d.setPassword(AppConfig::databasePassword());
            // Workstations reach the server only encrypted.
            d.setConnectOptions("SSL_CA=" + service()->certPath());
            QVERIFY2(d.open(), qPrintable(d.lastError().text()));
            QSqlQuery q(d);
            // No data at all: the login's procedures alone.
            QVERIFY(!q.exec("select count(*) from nation_set"));
            QVERIFY(!q.exec("insert into nation_set (nation) values ('测试族')"));
            // The login procedure is allowed and lists the single operator of the fresh database.
            QVERIFY(q.exec("call hc_operator_names()") && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("管理员"));
            // finish releases the result set before the same query object runs the next statement.
            q.finish();
            // No global rights: no freezing every write, no watching other sessions.
            QVERIFY(!q.exec("flush tables with read lock"));
            QVERIFY(!q.exec("select count(*) from mysql.user"));
            QVERIFY(q.exec("show grants"));
            QStringList grants;
            while (q.next())
                grants << q.value(0).toString();
            // Six grant lines in all: the global usage line first, and two that come TO PUBLIC.
            // The loop below then requires exactly one execute grant for each of the three login
            // procedures.
            QVERIFY2(grants.size() == 6 && grants.filter("TO PUBLIC").size() == 2 && grants[0].startsWith("GRANT USAGE ON *.*"), qPrintable(grants.join('\n')));
            for (const char *p : {"hc_operator_names", "hc_login_info", "hc_login_failed"})
                QVERIFY2(grants.filter(QStringLiteral("EXECUTE ON PROCEDURE `persondata41`.`%1`").arg(p)).size() == 1,
                         qPrintable(grants.join('\n')));
            // Without a global right to watch other sessions, the process list shows only this
            // session's own row.
            QVERIFY(q.exec("select count(*) from information_schema.processlist") && q.next());
            QCOMPARE(q.value(0).toInt(), 1);  // only its own session
            d.close();
        }
        // Runs after the scope has ended, so no QSqlDatabase for the name still exists.
        QSqlDatabase::removeDatabase(name);
    }

    // The accounts are set again at a start only when they changed since
    // the last one set them; a change behind the program's back is undone.
    void accountsSetAgainWhenChanged_data()
    {
        // change is a statement run as administrator behind the program's back. check returns 1
        // while the change is in effect and 0 once ensure has put it back.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("check");  // counts what the change left (0 once undone)
        QTest::newRow("global right") << "GRANT PROCESS ON *.* TO 'dbremote'@'%'"
                                      << "select count(*) from mysql.global_priv where User='dbremote' and json_value(Priv, '$.access') & 256";
        QTest::newRow("another database") << "GRANT SELECT ON mysql.* TO 'dbremote'@'%'"
                                          << "select count(*) from mysql.db where User='dbremote' and Db='mysql'";
        QTest::newRow("TLS not required") << "ALTER USER 'dbremote'@'%' REQUIRE NONE"
                                          << "select count(*) from mysql.global_priv where User='dbremote' and "
                                             "coalesce(json_value(Priv, '$.ssl_type'), 0) = 0";
        // check is 1 minus the count, so it reads 1 while the procedure is missing and 0 once it
        // has been made again.
        QTest::newRow("swap procedure dropped")
            << "DROP PROCEDURE `persondata41`.`hc_swap_restore`"
            << "select 1 - count(*) from mysql.proc where db='persondata41' and name='hc_swap_restore'";
        // A LIKE over the JSON text finds the account whose privileges do not mark it locked.
        QTest::newRow("swap account unlocked")
            << "ALTER USER 'hcswap'@'localhost' ACCOUNT UNLOCK"
            << "select count(*) from mysql.global_priv where User='hcswap' and "
               "Priv not like '%\"account_locked\":true%'";
    }
    void accountsSetAgainWhenChanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, check);
        QString error;
        // A first ensure brings the accounts to the program's state and writes the sum file in the
        // private folder.
        QVERIFY2(Schema::ensure(admin(), &error), qPrintable(error));
        const QString sum = service()->privateDir() + "/accounts.sum";
        QVERIFY(QFile::exists(sum));
        // Unchanged: nothing is set (the procedure is not made again, the sum not written).
        QSqlQuery q(admin());
        const QString made = "select created from mysql.proc where db='persondata41' and name='hc_swap_restore'";
        QVERIFY(q.exec(made) && q.next());
        // Records the procedure's creation time and the sum file's modification time, so a second
        // ensure can be shown to change neither.
        const QDateTime created = q.value(0).toDateTime();
        const QDateTime written = QFileInfo(sum).lastModified();
        // Waits over a second, so a rewrite or a re-created procedure would carry a later time
        // even where times are kept to the second.
        QThread::msleep(1100);
        QVERIFY2(Schema::ensure(admin(), &error), qPrintable(error));
        QCOMPARE(QFileInfo(sum).lastModified(), written);
        QVERIFY(q.exec(made) && q.next());
        QCOMPARE(q.value(0).toDateTime(), created);

        // Applies the change, then check confirms it took effect before ensure runs.
        QVERIFY2(q.exec(change), qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(check) && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), 1);
        // ensure must notice the accounts no longer match and set them again.
        QVERIFY2(Schema::ensure(admin(), &error), qPrintable(error));
        QVERIFY(q.exec(check) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void namesOutsideTheBasicPlaneStayApart()
    {
        // Two names that differ only in their first character, each outside the basic plane and so
        // a surrogate pair in QString; the server must keep them apart.
        const QString a = QStringLiteral("𠮷野家"), b = QStringLiteral("𡈽野家");
        // Personnel numbers and names.
        DM->exec("insert into baseinfo (BID, Name, sflz) values (?, ?, 0)", {a, a});
        DM->exec("insert into baseinfo (BID, Name, sflz) values (?, ?, 0)", {b, b});
        // Exactly one row matches a, so b did not compare equal to it.
        QCOMPARE(DM->scalar("select count(*) from baseinfo where Name=?", {a}).toInt(), 1);
        QCOMPARE(DM->scalar("select BID from baseinfo where Name=?", {b}).toString(), b);
        // Operators.
        DM->exec("insert into operator (username, userpass) values (?, '')", {a});
        DM->exec("insert into operator (username, userpass) values (?, '')", {b});
        // Departments: a new top-level name must not occur anywhere, yet these are two names.
        QCOMPARE(DepartStore::add(0, DepartStore::rootText(), a), DepartStore::Result::Done);
        QCOMPARE(DepartStore::add(0, DepartStore::rootText(), b), DepartStore::Result::Done);
        QCOMPARE(DepartStore::add(0, DepartStore::rootText(), b), DepartStore::Result::Duplicate);
        // Still without regard to case.
        DM->exec("insert into worktype_set (worktype) values ('Abc')");
        QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("insert into worktype_set (worktype) values ('ABC')"));
    }

    // The server's messages quote Chinese values; they reach the operator
    // readable, from text and from prepared statements alike.
    void serverMessagesKeepChineseText()
    {
        // Seeds the row whose number both paths then repeat.
        DM->exec("insert into baseinfo (BID, Name, sflz) values ('张001', 'a', 0)");
        for (bool prepared : {false, true}) {
            try {
                if (prepared)
                    DM->run("insert into baseinfo (BID, Name, sflz) values (?, 'b', 0)", {QStringLiteral("张001")});
                else
                    DM->exec("insert into baseinfo (BID, Name, sflz) values ('张001', 'b', 0)");
                QFAIL("duplicate number accepted");
            } catch (const DbError &e) {
                // The quoted value must come back as the same Chinese text in both the plain and
                // the prepared statement.
                QVERIFY2(e.message().contains(QStringLiteral("'张001'")), qPrintable(e.message()));
            }
        }
    }

    void olderDatabaseUpgradedInPlace()
    {
        // A database of version 1: the old collation, root without a password
        // over the network, the network account with global rights.
        QSqlDatabase a = admin();
        QSqlQuery q(a);
        QVERIFY(q.exec("use persondata41"));
        // Under the older collation this row compares equal to a different character outside the
        // basic plane, as the count of 1 below shows.
        DM->exec("insert into nation_set (nation) values ('𠮷族')");
        for (const char *t : {"nation_set", "baseinfo", "department_set"})
            QVERIFY2(q.exec(QString("alter table %1 convert to character set utf8mb4 collate utf8mb4_unicode_ci")
                                .arg(t)),
                     qPrintable(q.lastError().text()));
        QVERIFY(q.exec("alter database persondata41 collate utf8mb4_unicode_ci"));
        // Marking the database as version 1 makes ensure run the upgrade steps.
        QVERIFY(q.exec("update schema_version set version=1"));
        // Adds a network root without a password and gives dbremote global rights, both of which
        // the upgrade must take away.
        QVERIFY(q.exec("create user 'root'@'127.0.0.1'"));
        QVERIFY(q.exec("grant all on *.* to 'root'@'127.0.0.1'"));
        QVERIFY(q.exec("grant process, reload on *.* to 'dbremote'@'%'"));
        QVERIFY(q.exec("select count(*) from nation_set where nation='𡈽族'") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);  // the fault: they compare equal

        QString error;
        // After the in-place upgrade, every table uses utf8mb4_unicode_520_ci and the version is
        // current. The 𡈽族 lookup also finds nothing, network root is gone, and dbremote has lost
        // PROCESS.
        QVERIFY2(Schema::ensure(a, &error), qPrintable(error));
        QVERIFY(q.exec("select count(*) from information_schema.tables where table_schema='persondata41' "
                       "and table_collation<>'utf8mb4_unicode_520_ci'") &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec("select max(version) from schema_version") && q.next());
        QCOMPARE(q.value(0).toInt(), Schema::currentVersion());
        QVERIFY(q.exec("select count(*) from nation_set where nation='𡈽族'") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec("select count(*) from mysql.user where user='root' and host='127.0.0.1'") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // Only the first grant line is read, the global one, where PROCESS would appear.
        QVERIFY(q.exec("show grants for 'dbremote'@'%'") && q.next());
        QVERIFY2(!q.value(0).toString().contains("PROCESS"), qPrintable(q.value(0).toString()));
        service()->closeAdmin();
    }

    void lostConnectionMadeAgainOutsideTransactions()
    {
        // Kills the program's session by its connection_id from the administrator connection and
        // then closes that connection, so only the program's session is lost.
        auto killProgramConnection = [this] {
            const int id = DM->scalar("select connection_id()").toInt();
            QSqlQuery q(admin());
            QVERIFY(q.exec(QString("kill %1").arg(id)));
            service()->closeAdmin();
        };
        // Idle: the next statement finds the connection gone and makes it again.
        killProgramConnection();
        // Outside a transaction, the next statement reconnects and runs; 56 is the fresh count.
        QCOMPARE(DM->scalar("select count(*) from nation_set").toInt(), 56);
        // Inside a transaction the save fails whole.
        {
            DbTransaction tx;
            DM->exec("insert into nation_set (nation) values ('甲族')");
            // Killed between the two inserts of one transaction: the second insert must throw
            // rather than reconnect, since a reconnect would silently drop the first insert.
            killProgramConnection();
            QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("insert into nation_set (nation) values ('乙族')"));
        }
        // Neither row was stored; the transaction ended with its scope, without a commit.
        QCOMPARE(DM->scalar("select count(*) from nation_set where nation in ('甲族', '乙族')").toInt(), 0);
        // A transaction begun after an idle loss starts on a new connection.
        killProgramConnection();
        {
            // The transaction begins on a connection killed while idle, so it must start on a new
            // connection and commit.
            DbTransaction tx;
            DM->exec("insert into nation_set (nation) values ('丙族')");
            tx.commit();
        }
        QCOMPARE(DM->scalar("select count(*) from nation_set where nation='丙族'").toInt(), 1);
    }

    void serverGoneIsStartedAgain()
    {
        // Kills the server process outright; runningPid returns to 0 within 30 seconds once the
        // process is gone.
        const qint64 pid = service()->runningPid();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(service()->runningPid() == 0, 30000);
        // The next statement must start the server again and reconnect, and the new process id
        // shows it is a fresh process.
        QCOMPARE(DM->scalar("select count(*) from nation_set").toInt(), 56);
        QVERIFY(service()->runningPid() > 0);
        QVERIFY(service()->runningPid() != pid);
    }
};

QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
