/*
 * Qt Test cases that check how database failures reach the clerk and how the connection recovers
 * from them. Each test starts from a fresh database made in init. cleanup closes the
 * second-workstation connection that otherStation may have opened, so a row lock held there never
 * outlives its test. Server refusals are checked two ways: as DbError objects built by hand, and
 * as errors raised by statements run through DM against the real server. The caught helper turns a
 * thrown DbError into its message, so several failing actions can be compared. Later tests stop
 * and restart the local service, move between listed servers, and check how ConnSettings writes,
 * reads and parses server lists.
 */
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "data/connsettings.h"
#include "data/hcdata.h"
#include "data/operatoraccounts.h"
#include "data/inifile.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "data/settingscipher.h"
#include "testenv.h"
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

// What the clerk reads when the server refuses, the retry of a conflicting
// save, a connection that stays down for a while, and a list of servers.
class TestConnection : public QObject {
    Q_OBJECT

    LocalDbService *service() const { return DM->service(); }
    // A second workstation: its own connection to the same database.
    static QSqlDatabase otherStation()
    {
        const QString name = QStringLiteral("other_station");
        // An earlier call in the same test may already have registered this name, and then it is
        // reused. The false argument to database() keeps Qt from opening it implicitly, so the
        // open below happens with the settings applied.
        QSqlDatabase d = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        // Only a closed connection is configured and opened; an open one is returned as it is.
        if (!d.isOpen()) {
            d.setHostName(QStringLiteral("127.0.0.1"));
            d.setPort(TestEnv::port());
            d.setDatabaseName(Schema::databaseName());
            QString account, key;
            // Logs in with the super user's account and key from TestEnv, the same account
            // connectNetwork uses, so this session may lock nation_set rows.
            TestEnv::superUserKey(&account, &key);
            d.setUserName(account);
            d.setPassword(key);
            // Workstations reach the server only encrypted.
            d.setConnectOptions(QStringLiteral("SSL_CA=") + DM->service()->certPath());
            // The result of open is not checked here; callers check isOpen() and print
            // lastError().
            d.open();
        }
        return d;
    }
    // Port 0 means the test server's own port. Passing a free port instead makes the first address
    // one that nothing answers on, as firstServerThatAnswers does; backup lists the servers to try
    // after it.
    static bool connectNetwork(const QList<ServerAddress> &backup = {}, int port = 0)
    {
        QString error;
        // A workstation after its login: the super user's account.
        const bool ok = DM->connectTo(
            TestEnv::asSuperUser(ConnParams::make(false, "127.0.0.1", QString::number(port ? port : TestEnv::port()), backup)),
            &error);
        // The failure is printed so that the QVERIFY wrapping the call shows why it failed.
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }
    // Runs f and returns the message of the DbError it throws, or the marker text when nothing is
    // thrown. Tests compare against the marker to tell a success from a refusal; other exception
    // types pass on to the test framework.
    static QString caught(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const DbError &e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    // Every test function starts on a fresh database, so inserted rows or a renamed nation do not
    // leak into the next test; counts such as 56 nation rows rely on this.
    void init() { QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError())); }
    // Runs after each test. Closing the connection ends any transaction it still holds, so a lock
    // taken there cannot block the next test. The temporary returned by database() is gone before
    // removeDatabase runs, as Qt requires.
    void cleanup()
    {
        if (QSqlDatabase::contains("other_station")) {
            QSqlDatabase::database("other_station", false).close();
            QSqlDatabase::removeDatabase("other_station");
        }
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // Every server refusal in Chinese; the server's text follows as detail.
    void refusalsSaidInChinese_data()
    {
        // code is the server's error number, server its English text, and sentence a part the
        // translated message must contain.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("deadlock") << 1213 << "Deadlock found when trying to get lock; try restarting transaction"
                                  << "另一工作站正在同时修改相同的数据";
        QTest::newRow("lock wait") << 1205 << "Lock wait timeout exceeded; try restarting transaction"
                                   << "另一工作站正在同时修改相同的数据";
        QTest::newRow("read-only") << 1290
                                   << "The MariaDB server is running with the --read-only option so it cannot execute this statement"
                                   << "数据库服务器目前是只读的";
        QTest::newRow("read-only transaction") << 1836 << "Running in read-only mode" << "数据库服务器目前是只读的";
        QTest::newRow("gone away") << 2006 << "MySQL server has gone away" << "与数据库服务器（10.0.0.5:3310）的连接已断开";
        QTest::newRow("lost") << 2013 << "Lost connection to server during query" << "与数据库服务器（10.0.0.5:3310）的连接已断开";
        // These rows check only the tail they share with the lost-connection rows, without the
        // address.
        QTest::newRow("unreachable") << 2003 << "Can't connect to server on '10.0.0.5' (111)" << "的连接已断开";
        QTest::newRow("socket") << 2002 << "Can't connect to local server through socket" << "的连接已断开";
        QTest::newRow("inactive") << 4031 << "The client was disconnected by the server because of inactivity" << "的连接已断开";
        QTest::newRow("cluster node out") << 1047 << "WSREP has not yet prepared node for application use"
                                          << "暂时不能提供数据";
        QTest::newRow("access denied") << 1045 << "Access denied for user 'dbremote'@'10.0.0.9' (using password: YES)"
                                       << "数据库服务器拒绝了登录";
        // The table name is taken out of the server text: 'persondata41.ldht' yields ldht, without
        // the database prefix.
        QTest::newRow("table missing") << 1146 << "Table 'persondata41.ldht' doesn't exist" << "缺少数据表“ldht”";
        QTest::newRow("disk full") << 1021 << "Disk full (./persondata41/baseinfo); waiting for someone to free some space..."
                                   << "磁盘空间已满";
        QTest::newRow("engine out of space") << 1030 << "Got error 28 \"No space left on device\" from storage engine InnoDB"
                                             << "磁盘空间已满";
        // The repeated value is quoted out of the server text: Duplicate entry '张001' yields 张001.
        QTest::newRow("duplicate") << 1062 << "Duplicate entry '张001' for key 'uq_baseinfo_bid_active'"
                                   << "“张001”与数据库中已有的记录重复";
        QTest::newRow("too long") << 1406 << "Data too long for column 'Name' at row 1" << "“Name”填写的内容太长";
        // A number with no sentence of its own falls back to a general refusal that names the
        // number, 1364 here.
        QTest::newRow("other") << 1364 << "Field 'nation' doesn't have a default value" << "数据库服务器拒绝了这项操作（错误号 1364）";
    }
    void refusalsSaidInChinese()
    {
        QFETCH(int, code);
        QFETCH(QString, server);
        QFETCH(QString, sentence);
        // Built by hand with an address, so these rows need no server.
        const DbError e(server, code, QStringLiteral("10.0.0.5:3310"));
        QVERIFY2(e.message().contains(sentence), qPrintable(e.message()));
        // The message ends with a detail line carrying the server's text unchanged, after the
        // translated sentence.
        QVERIFY2(e.message().endsWith(QStringLiteral("\n详细信息：") + server), qPrintable(e.message()));
        QCOMPARE(e.serverText(), server);
        QCOMPARE(e.code(), code);
        // what() must give the same text as message(), so anything printing what() shows the same
        // words.
        QCOMPARE(QString::fromStdString(e.what()), e.message());
        // The program's own messages stay as they are.
        QCOMPARE(DbError(QStringLiteral("权限项目数目不符！")).message(), QStringLiteral("权限项目数目不符！"));
    }

    // Refusals of the real server carry their number and reach the clerk in
    // Chinese, also when the refusal comes at the commit.
    void realRefusalsCarryTheirNumber()
    {
        // Seeds the row whose BID the loop repeats; the unique key whose name contains bid_active
        // refuses the second insert.
        DM->exec("insert into baseinfo (BID, Name, sflz) values ('张001', 'a', 0)");
        // Both paths, run and exec with a bound value, must report the duplicate the same way.
        for (bool prepared : {false, true}) {
            try {
                if (prepared)
                    DM->run("insert into baseinfo (BID, Name, sflz) values (?, 'b', 0)", {QStringLiteral("张001")});
                else
                    DM->exec("insert into baseinfo (BID, Name, sflz) values (?, 'b', 0)", {QStringLiteral("张001")});
                // Reached only if the server accepted the duplicate.
                QFAIL("duplicate number accepted");
            } catch (const DbError &e) {
                QVERIFY(e.isDuplicateKey());
                // key() is the key name taken from the server text, for example
                // uq_baseinfo_bid_active.
                QVERIFY2(e.key().contains("bid_active"), qPrintable(e.key()));
                QCOMPARE(e.duplicateValue(), QStringLiteral("张001"));
                QVERIFY2(e.message().startsWith(QStringLiteral("“张001”与数据库中已有的记录重复，不能保存！\n详细信息：")),
                         qPrintable(e.message()));
                QVERIFY(e.serverText().contains("Duplicate entry"));
            }
        }
        // 300 characters exceed the Name column, so the server refuses with 1406, and caught
        // returns the translated message.
        const QString tooLong = caught([] {
            DM->exec("insert into baseinfo (BID, Name, sflz) values ('002', ?, 0)", {QString(300, u'长')});
        });
        QVERIFY2(tooLong.startsWith(QStringLiteral("“Name”填写的内容太长")) && tooLong.contains("Data too long"),
                 qPrintable(tooLong));

        // A lock another workstation holds: the wait times out (1205).
        QSqlDatabase other = otherStation();
        // A second session on the same database holds a row lock, so the program's update has to
        // wait for it.
        QVERIFY2(other.isOpen(), qPrintable(other.lastError().text()));
        QSqlQuery lock(other);
        QVERIFY(lock.exec("start transaction"));
        // FOR UPDATE inside an open transaction keeps the lock on row 1 until the rollback further
        // down.
        QVERIFY(lock.exec("select * from nation_set where id=1 for update"));
        // Shortens the lock wait to one second for this session only, so the 1205 timeout arrives
        // quickly.
        DM->exec("set session innodb_lock_wait_timeout=1");
        try {
            // The update runs inside a DbTransaction, so the timeout meets an open transaction;
            // the inTransaction check below requires that none is left open afterwards.
            DbTransaction tx;
            DM->exec("update nation_set set nation='改' where id=1");
            tx.commit();
            QFAIL("lock wait did not time out");
        } catch (const DbError &e) {
            QCOMPARE(e.code(), 1205);
            QVERIFY(e.isConflict());
            QVERIFY2(e.message().startsWith(QStringLiteral("另一工作站正在同时修改相同的数据")), qPrintable(e.message()));
            QVERIFY(e.message().contains("Lock wait timeout"));
        }
        // Releases the other station's lock.
        QVERIFY(lock.exec("rollback"));
        QVERIFY(!DM->inTransaction());
        // The local settings file's failures are not server numbers: shown as they are.
        TempDb t;
        try {
            // TempDb is the local settings database. Its errors carry code 0, and the message
            // equals the raw text, with no translated sentence and no detail line.
            t.run("select * from no_such_table");
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.code(), 0);
            QCOMPARE(e.message(), e.serverText());
        }
    }

    // A save that meets a held lock once succeeds on the second try, also when
    // the first attempt left its transaction open; one that meets it every
    // time ends with the Chinese message and nothing stored.
    void conflictingSaveTriedOnceMore_data()
    {
        // keepsTransaction makes save hold its DbTransaction in kept, outside the lambda, so a
        // failed attempt leaves it open when the exception leaves save. alwaysLocked keeps the
        // other station's lock through both attempts.
        QTest::addColumn<bool>("keepsTransaction");
        QTest::addColumn<bool>("alwaysLocked");
        QTest::newRow("once, scoped transaction") << false << false;
        QTest::newRow("once, transaction left open") << true << false;
        QTest::newRow("always") << false << true;
    }
    void conflictingSaveTriedOnceMore()
    {
        QFETCH(bool, keepsTransaction);
        QFETCH(bool, alwaysLocked);
        QSqlDatabase other = otherStation();
        QVERIFY2(other.isOpen(), qPrintable(other.lastError().text()));
        QSqlQuery lock(other);
        QVERIFY(lock.exec("start transaction"));
        QVERIFY(lock.exec("select * from nation_set where id=1 for update"));
        DM->exec("set session innodb_lock_wait_timeout=1");
        // Counts the calls RetryOnConflict makes to save. Every row expects exactly 2: either one
        // failure and a successful retry, or two failures and then giving up.
        int attempts = 0;
        std::optional<DbTransaction> kept;  // a save that holds its transaction beyond one attempt
        // Trace of the once rows: attempt 1 waits one second, gets 1205 and throws; attempt 2
        // first rolls back the other station, finds the row free, and appends 甲 to 汉族.
        auto save = [&] {
            ++attempts;
            // The other workstation finishes its save before the second try.
            if (attempts == 2 && !alwaysLocked)
                QVERIFY(lock.exec("rollback"));
            std::optional<DbTransaction> scoped;
            // With keepsTransaction, emplace on the second attempt destroys the first attempt's
            // still-open transaction before making a new one, and the retry must work in spite of
            // it.
            if (keepsTransaction)
                kept.emplace();
            else
                scoped.emplace();
            DM->exec("update nation_set set nation=concat(nation, '甲') where id=1");
            (keepsTransaction ? kept : scoped)->commit();
        };
        // RetryOnConflict runs save again after a conflict; if it gives up, its message comes back
        // through caught.
        const QString message = caught([&] { RetryOnConflict(save); });
        // Ends any transaction still held in kept before the lock is released and the state is
        // checked.
        kept.reset();
        // Releases the lock in the always row; in the other rows it was already rolled back inside
        // save, and this result is not checked.
        lock.exec("rollback");
        QCOMPARE(attempts, 2);
        QVERIFY(!DM->inTransaction());
        // The stored value shows how many updates were committed: 汉族 alone means none, 汉族甲 exactly
        // one.
        const QString stored = DM->scalar("select nation from nation_set where id=1").toString();
        if (alwaysLocked) {
            QVERIFY2(message.startsWith(QStringLiteral("另一工作站正在同时修改相同的数据，本次操作没有完成，请重试！\n详细信息：")),
                     qPrintable(message));
            QCOMPARE(stored, QStringLiteral("汉族"));
        } else {
            QCOMPARE(message, QStringLiteral("<no error>"));
            QCOMPARE(stored, QStringLiteral("汉族甲"));
        }
        // The connection goes on normally.
        DbTransaction tx;
        // Restores the original name inside a transaction, to show that neither outcome left the
        // connection unusable.
        DM->exec("update nation_set set nation='汉族' where id=1");
        tx.commit();
    }

    // The server is down for a while: every action says so clearly, none
    // shows an empty box, and once the server is back the next action works.
    void serverDownForAWhile()
    {
        QVERIFY(connectNetwork());
        // A fresh database has 56 nation rows; the same count after the restart shows the data is
        // back.
        QCOMPARE(DM->scalar("select count(*) from nation_set").toInt(), 56);
        // Stops the service under the open connection, so every action below meets a dead server.
        QVERIFY(service()->stop());
        const QString server = QStringLiteral("127.0.0.1:%1").arg(TestEnv::port());
        const QString lostText = QStringLiteral("与数据库服务器（%1）的连接已断开").arg(server);
        QStringList seen;
        // One action of each kind follows: scalar, run, prepare, a transaction and exec. Each must
        // throw a DbError whose message begins with the lost-connection sentence.
        seen << caught([] { DM->scalar("select count(*) from nation_set"); });
        seen << caught([] { DM->run("select * from nation_set where id=?", {1}); });
        seen << caught([] { DM->prepare("select * from nation_set where id=?"); });
        seen << caught([] {
            // The insert inside this transaction fails, and the transaction must still be ended,
            // as the inTransaction check below requires.
            DbTransaction tx;
            DM->exec("insert into nation_set (nation) values ('甲族')");
            tx.commit();
        });
        seen << caught([] { DM->exec("update nation_set set nation='乙' where id=2"); });
        for (const QString &m : seen)
            QVERIFY2(m.startsWith(lostText), qPrintable(m));
        QVERIFY(!DM->inTransaction());
        // The message box of a screen shows the same clear text.
        UiHooks::reset();
        Msg::failure(nullptr, seen.last());
        QCOMPARE(UiHooks::shown().size(), 1);
        QVERIFY(UiHooks::shown()[0].text.startsWith(lostText));

        QString error;
        // A restart can take long; waitReady allows up to 120 seconds.
        QVERIFY2(service()->start(&error) && service()->waitReady(120000, &error), qPrintable(error));
        service()->closeAdmin();
        // The first statement after the restart must reconnect by itself.
        QCOMPARE(DM->scalar("select count(*) from nation_set").toInt(), 56);
        DbTransaction tx;
        // A write inside a transaction shows the reconnected session accepts changes as well as
        // reads.
        DM->exec("insert into nation_set (nation) values ('丙族')");
        tx.commit();
        QCOMPARE(DM->scalar("select count(*) from nation_set where nation='丙族'").toInt(), 1);
    }

    // A list of servers: the first that answers is used, at the start and
    // when the connection is lost.
    void firstServerThatAnswers()
    {
        // Nothing listens on the first port.
        const int dead = TestEnv::freePort();
        // The primary address is a free port with no listener and the backup is the test server,
        // so connectTo must pass over the first and settle on the second.
        QVERIFY(connectNetwork({{"127.0.0.1", TestEnv::port()}}, dead));
        QCOMPARE(DM->currentServer(), QStringLiteral("127.0.0.1:%1").arg(TestEnv::port()));
        QCOMPARE(DM->scalar("select count(*) from nation_set").toInt(), 56);
        // db() reports the port actually in use, which is the backup's.
        QCOMPARE(DM->db().port(), TestEnv::port());
        // None answers: each server's failure is named.
        QString error;
        // Both addresses are free ports, so connecting fails and error describes each server's
        // failure.
        QVERIFY(!DM->connectTo(ConnParams::make(false, "127.0.0.1", QString::number(dead),
                                                {{"127.0.0.1", TestEnv::freePort()}}),
                               &error));
        // Two servers give two lines, hence one newline; the first line starts with the primary
        // address and a full-width colon.
        QCOMPARE(error.count(QLatin1Char('\n')), 1);
        QVERIFY2(error.startsWith(QStringLiteral("127.0.0.1:%1：").arg(dead)), qPrintable(error));
    }

    // Starts a second local server on a free port in a temporary program folder and gives it the
    // schema and the same super-user account. It then checks the switch away from the first server
    // and back to it.
    void lostServerGoesOnWithTheNext()
    {
        // A second server of the same database.
        QTemporaryDir dir;
        // dir is destroyed after second, because it was declared first, so the folder is removed
        // only once the second service object is gone.
        QVERIFY(TestEnv::stageProgramFolder(dir.path()));
        LocalDbService second(dir.path());
        const int port2 = TestEnv::freePort();
        QString error;
        // The binary log is off and the buffer pool small, to keep the second server light. The &&
        // chain stops at the first failing step, which fills error.
        QVERIFY2(second.writeConfig(port2, {"skip-log-bin", "innodb_buffer_pool_size=32M"}, &error) &&
                     second.initialise(&error) && second.start(&error) && second.waitReady(120000, &error),
                 qPrintable(error));
        // Creates the program's schema on the second server through its administrator connection.
        QVERIFY2(Schema::ensure(QSqlDatabase::database(second.adminConnectionName(), false), &error), qPrintable(error));
        {
            // The same accounts as the first server (as every node of a cluster has them).
            QSqlQuery kdf(TestEnv::admin());
            // Reads the kdf value stored for operator 1 on the first server, so the account set on
            // the second server uses the same one.
            QVERIFY(kdf.exec("select kdf from persondata41.hc_login_state where operator_id=1") && kdf.next());
            QString account, key;
            QVERIFY(TestEnv::superUserKey(&account, &key));
            QSqlQuery set(QSqlDatabase::database(second.adminConnectionName(), false));
            // Sets operator 1 on the second server from that value and the native hash of the
            // super user's key, so the login in connectNetwork also succeeds there.
            set.prepare("call persondata41.hc_set_account(1, '管理员', ?, ?)");
            set.addBindValue(kdf.value(0));
            set.addBindValue(OperatorAccounts::nativeHash(key));
            QVERIFY2(set.exec(), qPrintable(set.lastError().text()));
        }
        second.closeAdmin();

        // The first server is primary and the second its backup; the port check confirms the first
        // is chosen.
        QVERIFY(connectNetwork({{"127.0.0.1", port2}}));
        QCOMPARE(DM->db().port(), TestEnv::port());
        // This row exists only on the first server, so a later count tells which server answered.
        DM->exec("insert into nation_set (nation) values ('第一台')");
        QVERIFY(service()->stop());
        // The action that finds the first server gone goes on through the second.
        QCOMPARE(DM->scalar("select count(*) from nation_set where nation='第一台'").toInt(), 0);
        // The count of 0 just above shows the query ran on the second server, which lacks the row;
        // currentServer names it.
        QCOMPARE(DM->currentServer(), QStringLiteral("127.0.0.1:%1").arg(port2));
        // With the second server stopped and the first restarted, the next statement loses its
        // connection once more.
        second.stop();
        QVERIFY2(service()->start(&error) && service()->waitReady(120000, &error), qPrintable(error));
        service()->closeAdmin();
        // With the first server back, the next lost connection returns to it.
        QCOMPARE(DM->scalar("select count(*) from nation_set where nation='第一台'").toInt(), 1);
        // The count of 1 just above shows the query went back to the first server, the head of the
        // list.
        QCOMPARE(DM->currentServer(), QStringLiteral("127.0.0.1:%1").arg(TestEnv::port()));
    }

    // The list is kept in one more key: the three keys read by the reader of
    // one server stay as they were.
    void settingsFileKeepsTheFirstServerReadable()
    {
        // The fourth ConnSettings field is the backup list text, read back below as backup.
        const QString path = TestEnv::programDir() + "/list.ini";
        ConnSettings s{"10.0.0.5", "3310", "0", "10.0.0.6; 10.0.0.7:3311", {}, {}};
        QVERIFY(ConnSettings::write(path, s));
        IniFile ini(path);
        QVERIFY(ini.load());
        // Each value is stored encrypted; a cipher built from the settings passphrase decrypts it
        // for the comparison.
        const SettingsCipher cipher(AppConfig::settingsPassphrase());
        QCOMPARE(cipher.decryptUnicodeString(ini.value("Ser_PersonSet", "Server")), QStringLiteral("10.0.0.5"));
        QCOMPARE(cipher.decryptUnicodeString(ini.value("Ser_PersonSet", "dk")), QStringLiteral("3310"));
        QCOMPARE(cipher.decryptUnicodeString(ini.value("Ser_PersonSet", "Stage")), QStringLiteral("0"));
        // Reads the raw bytes to check the order of the keys and the line endings, not only their
        // values.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // The section header ends in a carriage return, so lines end in CRLF. Server, dk and Stage
        // come first in that order, with Backup after them.
        QCOMPARE(lines.value(0), QByteArray("[Ser_PersonSet]\r"));
        QVERIFY(lines.value(1).startsWith("Server="));
        QVERIFY(lines.value(2).startsWith("dk="));
        QVERIFY(lines.value(3).startsWith("Stage="));
        QVERIFY(lines.value(4).startsWith("Backup="));
        const ConnSettings back = ConnSettings::read(path);
        QList<ServerAddress> list;
        QVERIFY(back.backupServers(3310, &list, nullptr));
        QCOMPARE(ConnSettings::serversText(list), QStringLiteral("10.0.0.6:3310; 10.0.0.7:3311"));
        // Back to one server: the list is emptied.
        QVERIFY(ConnSettings::write(path, {"10.0.0.5", "3310", "0", {}, {}, {}}));
        QVERIFY(ConnSettings::read(path).backup.isEmpty());
    }

    void serverListsAsTyped_data()
    {
        // typed is the entered text. expected is the normalised list, an empty string for input
        // that is accepted but yields no servers, or <refused> when parsing must fail.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");  // empty: refused
        QTest::newRow("commas") << "a, b:3311" << "a:3310; b:3311";
        // Commas, semicolons and the full-width semicolon all separate entries; an entry without a
        // port gets 3310, and a trailing separator adds nothing.
        QTest::newRow("semicolons, full-width") << "10.0.0.6；10.0.0.7:3320;" << "10.0.0.6:3310; 10.0.0.7:3320";
        // Entries equal without regard to case, once the default port is applied, count once, and
        // the first spelling is kept.
        QTest::newRow("repeated") << "a;A:3310" << "a:3310";
        // IPv6 addresses come out in brackets, and fe80::1 gets the default port.
        QTest::newRow("v6") << "[::1]:3312, fe80::1" << "[::1]:3312; [fe80::1]:3310";
        QTest::newRow("empty") << " " << "";
        // 99999 is above the largest port number, 65535.
        QTest::newRow("bad port") << "a:99999" << "<refused>";
        QTest::newRow("no port") << "a:" << "<refused>";
        QTest::newRow("quote") << "a'b" << "<refused>";
    }
    void serverListsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QList<ServerAddress> list;
        QString error;
        // 3310 is the default port for entries that name none.
        const bool ok = ConnSettings::parseServers(typed, 3310, &list, &error);
        if (expected == "<refused>") {
            QVERIFY(!ok);
            // A refusal names the offending entry; its message starts with the backup-server
            // wording and an opening quote.
            QVERIFY2(error.startsWith(QStringLiteral("备用服务器“")), qPrintable(error));
        } else {
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(ConnSettings::serversText(list), expected);
        }
    }
};

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
