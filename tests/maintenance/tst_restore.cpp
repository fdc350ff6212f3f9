#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/systemtext.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "grid/dbgrid.h"
#include "mainwindow/mainwindow.h"
#include "maintenance/backup.h"
#include "maintenance/dbtools.h"
#include "maintenance/restore.h"
#include "maintenance/restoredb.h"
#include "output/importdata.h"
#include "testenv.h"
#include <QLineEdit>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <thread>

// A restore is all or nothing: the server, the tool or the program stopped
// at any moment leaves the data as they were or the backup's data whole. A
// file that is not a complete backup is refused before anything changes. The
// tools' and the system's English texts reach the clerk in Chinese.
class TestRestore : public QObject {
    Q_OBJECT
    // The program's ends after a restore, counted.
    struct CountEnds : Tfrmrestore::Ending {
        int n = 0;
        void endApplication() override { ++n; }
    } m_endings;
    int &m_ends = m_endings.n;

    using Snapshot = QMap<QString, QStringList>;

    static QStringList tablesOf(const QString &database)
    {
        QStringList out;
        QSqlQuery q = DM->run("select table_name from information_schema.tables where table_schema=? "
                              "order by table_name",
                              {database});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Every row of every table of the personnel database, every value written out.
    static Snapshot snapshot()
    {
        Snapshot s;
        for (const QString &t : tablesOf("persondata41")) {
            QSqlQuery q = DM->run(QStringLiteral("select * from `%1` order by 1").arg(t));
            QStringList rows;
            const int columns = q.record().count();
            while (q.next()) {
                QStringList vals;
                for (int i = 0; i < columns; ++i)
                    vals << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
                rows << vals.join(QLatin1Char('|'));
            }
            s.insert(t, rows);
        }
        return s;
    }
    // An ordered hash of every row of every table of the personnel database,
    // every column (also the invisible ones) with NULL told from text.
    static QByteArray dataHash()
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString &t : tablesOf("persondata41")) {
            QStringList cols;
            QSqlQuery c = DM->run("select column_name from information_schema.columns where table_schema='persondata41' "
                                  "and table_name=? order by ordinal_position",
                                  {t});
            while (c.next())
                cols << QLatin1Char('`') + c.value(0).toString() + QLatin1Char('`');
            QStringList order;
            for (int i = 1; i <= cols.size(); ++i)
                order << QString::number(i);
            QSqlQuery q = DM->run(QStringLiteral("select %1 from `%2` order by %3").arg(cols.join(','), t, order.join(',')));
            h.addData(t.toUtf8() + '\n');
            while (q.next()) {
                for (int i = 0; i < cols.size(); ++i) {
                    const QVariant v = q.value(i);
                    h.addData(v.isNull() ? QByteArray("\x01N") : QByteArray("\x02") + v.toString().toUtf8());
                }
                h.addData("\n");
            }
        }
        return h.result();
    }
    // The loader accounts are locked (none is missing).
    static bool loaderLocked()
    {
        return DM->scalar("select count(*) from mysql.global_priv where user='hcload' "
                          "and json_value(priv, '$.account_locked') in ('1', 'true')")
                   .toInt() == 2;
    }
    static bool stagingExists()
    {
        return DM->scalar("select count(*) from information_schema.schemata where schema_name=?",
                          {RestoreDb::stagingDatabase()})
                   .toInt() > 0;
    }
    // A backup of many records (the load takes a while), then the data
    // changed, so both states can be told apart.
    static QString backupThenChange(const QString &folder, Snapshot *backup, Snapshot *changed)
    {
        DM->exec("insert into baseinfo (BID,Name,sflz,grjl) select concat('P',seq), concat('人员',seq), 0, "
                 "repeat('简历内容', 500) from seq_1_to_400");
        DM->exec("insert into address (Name) values (?)", {QStringLiteral("备份时的通讯录")});
        *backup = snapshot();
        const QString file = folder + Backup::fileName(QDate::currentDate());
        QString message;
        if (!Backup::makeDump(file, 300, nullptr, &message))
            qWarning("%s", qPrintable(message));
        DM->exec("delete from baseinfo where BID > 'P7'");
        DM->exec("update address set Name=? ", {QStringLiteral("备份后改过的通讯录")});
        DM->exec("insert into ldht (BID,Cizhi) values ('P1',?)", {QStringLiteral("备份后新增")});
        *changed = snapshot();
        return file;
    }
    static void killServer()
    {
        LocalDbService *s = DM->service();
        const qint64 pid = s->runningPid();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        for (int i = 0; i < 1000 && s->runningPid() != 0; ++i)
            QThread::msleep(10);
        QCOMPARE(s->runningPid(), 0);
    }
    static bool isClientTool(qint64 pid)
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "mariadb";
    }
    static bool hasEnded(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray s = stat.readAll();
        return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
    }
    // main: the main window whose list shows the restored data, as the menu command opens it.
    static void restoreOnScreen(const QString &file, const QString &seconds = "300", TfrmMain *main = nullptr)
    {
        Tfrmrestore frm;
        if (main)
            QObject::connect(&frm, &Tfrmrestore::restored, main, &TfrmMain::RefreshList);
        UiHooks::pathNext(file);
        frm.SelectFileBtnClick();
        frm.Edttime->setText(seconds);
        frm.SureBtnClick();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
        Tfrmrestore::setEnding(&m_endings);
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        m_ends = 0;
        DbTools::setWatcher(nullptr);
        RestoreDb::stepHook = nullptr;
        UiHooks::onMessage(nullptr);
        QDir(Backup::defaultFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(Backup::defaultFolder()));
    }
    void cleanup()
    {
        DbTools::setWatcher(nullptr);
        RestoreDb::stepHook = nullptr;
        UiHooks::onMessage(nullptr);
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // The server, the restore tool or the program stopped at each moment of
    // a restore: the data are whole, as they were or as the backup holds them.
    void killedRestore_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("step");  // -1: during the load
        QTest::addColumn<bool>("restored");
        const int load = -1, loaded = int(RestoreDb::Step::Loaded), checked = int(RestoreDb::Step::Checked),
                  swapped = int(RestoreDb::Step::Swapped), swapping = 99;
        QTest::newRow("server during the load") << "server" << load << false;
        QTest::newRow("restore tool during the load") << "tool" << load << false;
        QTest::newRow("server after the load") << "server" << loaded << true;
        QTest::newRow("server before the swap") << "server" << checked << true;
        QTest::newRow("server during the swap") << "server" << swapping << true;
        QTest::newRow("server right after the swap") << "server" << swapped << true;
        QTest::newRow("program after the load") << "program" << loaded << false;
        QTest::newRow("program before the swap") << "program" << checked << false;
        QTest::newRow("program right after the swap") << "program" << swapped << true;
    }
    void killedRestore()
    {
        QFETCH(QString, what);
        QFETCH(int, step);
        QFETCH(bool, restored);
        QTemporaryDir dir;
        Snapshot backup, changed;
        const QString file = backupThenChange(dir.path() + "/", &backup, &changed);
        QVERIFY(backup != changed);

        bool acted = false;
        std::thread killer;
        QSqlDatabase::removeDatabase("holder");
        if (step == -1) {
            // Once the load has begun: the tool held still while the server is killed.
            DbTools::setWatcher([&](qint64 pid, const QString &) {
                if (acted || !isClientTool(pid) || tablesOf(RestoreDb::stagingDatabase()).isEmpty())
                    return;
                acted = true;
                if (what == "tool") {
                    ::kill(pid_t(pid), SIGKILL);
                    return;
                }
                ::kill(pid_t(pid), SIGSTOP);
                killServer();
                ::kill(pid_t(pid), SIGCONT);
            });
        } else {
            RestoreDb::stepHook = [&](RestoreDb::Step s) {
                const bool atSwap = step == 99 && s == RestoreDb::Step::Checked;
                if (acted || (int(s) != step && !atSwap))
                    return true;
                acted = true;
                if (what == "program")
                    return false;
                if (atSwap) {
                    // Another workstation's open transaction holds the swap;
                    // the server dies while the rename waits.
                    QSqlDatabase holder = QSqlDatabase::cloneDatabase(DM->db(), "holder");
                    if (holder.open()) {
                        QSqlQuery h(holder);
                        h.exec("start transaction");
                        h.exec("select count(*) from baseinfo");
                    }
                    const qint64 pid = DM->service()->runningPid();
                    const QString adminName = TestEnv::admin().connectionName();
                    killer = std::thread([pid, adminName] {
                        // Killed once the swap waits for the holder's lock, however
                        // long the machine takes to get there.
                        {
                            QSqlDatabase w = QSqlDatabase::cloneDatabase(adminName, "swapwatch");
                            if (w.open()) {
                                QSqlQuery q(w);
                                for (int i = 0; i < 400; ++i) {
                                    if (q.exec("select count(*) from information_schema.processlist "
                                               "where state like '%metadata lock%'") &&
                                        q.next() && q.value(0).toInt() > 0)
                                        break;
                                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                                }
                            }
                        }
                        QSqlDatabase::removeDatabase("swapwatch");
                        ::kill(pid_t(pid), SIGKILL);
                    });
                    return true;
                }
                killServer();
                return true;
            };
        }
        const RestoreDb::Outcome r = RestoreDb::run(file, 300);
        if (killer.joinable())
            killer.join();
        QSqlDatabase::removeDatabase("holder");
        DbTools::setWatcher(nullptr);
        RestoreDb::stepHook = nullptr;
        QVERIFY(acted);
        if (what != "program") {
            QVERIFY(r.unchanged);
            QCOMPARE(r.ok, restored);
        }
        if (what == "server" && step == -1)
            QVERIFY2(r.error.startsWith(QStringLiteral("数据恢复时与数据库服务器的连接中断")), qPrintable(r.error));
        QCOMPARE(loaderLocked(), what != "program");

        // The server comes back (the data module starts it again) with the data whole.
        const Snapshot after = snapshot();
        QCOMPARE(after.keys(), changed.keys());
        for (const QString &t : changed.keys())
            QCOMPARE(after.value(t), restored ? backup.value(t) : changed.value(t));
        QCOMPARE(stagingExists(), what == "program");

        // A leftover of a stopped restore neither breaks the start nor the next restore.
        if (what == "program") {
            QString error;
            DM->disconnect();
            QVERIFY(DM->service()->openAdmin(&error));
            QVERIFY2(Schema::ensure(QSqlDatabase::database(DM->service()->adminConnectionName(), false), &error),
                     qPrintable(error));
            DM->service()->closeAdmin();
            QVERIFY(DM->reconnect());
            // The start has cleared what the stopped restore left.
            QVERIFY(!stagingExists());
            QVERIFY(loaderLocked());
            QCOMPARE(snapshot(), step == int(RestoreDb::Step::Swapped) ? backup : changed);
            const RestoreDb::Outcome again = RestoreDb::run(file, 300);
            QVERIFY2(again.ok, qPrintable(again.error));
            QCOMPARE(snapshot(), backup);
            QVERIFY(!stagingExists());
        }
    }

    // The time box warns and offers to wait; stopping leaves the data as
    // they were, waiting restores them whole. The list shows the restored data.
    void timeBoxOnlyWarns_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::addColumn<bool>("endedMeanwhile");  // the load ends while the question is open
        QTest::newRow("stop") << false << false;
        QTest::newRow("stop after the load ended") << false << true;
        QTest::newRow("wait longer") << true << false;
    }
    void timeBoxOnlyWarns()
    {
        QFETCH(bool, wait);
        QFETCH(bool, endedMeanwhile);
        QTemporaryDir dir;
        Snapshot backup, changed;
        const QString file = backupThenChange(dir.path() + "/", &backup, &changed);
        TestEnv::scriptLogin();
        TfrmMain w;
        w.show();
        QVERIFY(w.FormShow());
        const int activeBefore = DM->scalar("select count(*) from baseinfo where sflz=0").toInt();
        QTRY_COMPARE(w.grid()->gridModel()->rowCount(), activeBefore);
        // The load is held until the question has been asked.
        qint64 tool = 0;
        DbTools::setWatcher([&](qint64 pid, const QString &) {
            if (tool == 0 && isClientTool(pid)) {
                tool = pid;
                ::kill(pid_t(pid), SIGSTOP);
            }
        });
        UiHooks::reset();
        UiHooks::onMessage([&](const UiHooks::Shown &s) {
            if (!tool || !s.text.contains("是否继续等待"))
                return;
            ::kill(pid_t(tool), SIGCONT);
            if (endedMeanwhile) {
                // The tool is fed the rest, loads everything and ends.
                for (int i = 0; i < 12000 && !hasEnded(tool); ++i) {
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    QThread::msleep(5);
                }
                QVERIFY(hasEnded(tool));
                // The program learns of the end while the question is open.
                for (int i = 0; i < 200; ++i) {
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    QThread::msleep(5);
                }
            }
        });
        UiHooks::answerNext(QMessageBox::Yes);
        // Waiting longer is asked again each time the time has passed.
        for (int i = 0; i < 100; ++i)
            UiHooks::answerNext(wait ? QMessageBox::Yes : QMessageBox::No);
        restoreOnScreen(file, "1", &w);
        QVERIFY(tool != 0);
        const QStringList m = TestEnv::messages();
        QVERIFY(m.size() >= 3);
        const QString question = QStringLiteral("提示|数据恢复已进行了1秒，还没有完成。\n\n在恢复完成之前，当前数据不会有任何改变。"
                                                "是否继续等待？\n（选择“否”将停止恢复，当前数据保持不变。）");
        QCOMPARE(m[1], question);
        // Asked again with the time waited so far.
        for (int i = 2; i < m.size() - 1; ++i)
            QCOMPARE(m[i], QString(question).replace("了1秒", QStringLiteral("了%1秒").arg(i)));
        if (wait) {
            QCOMPARE(m.last(), QStringLiteral("提示|数据恢复成功，请重新登陆软件！"));
            QCOMPARE(m_ends, 1);
            QCOMPARE(snapshot(), backup);
            const int active = DM->scalar("select count(*) from baseinfo where sflz=0").toInt();
            QVERIFY(active != activeBefore);
            QTRY_COMPARE(w.grid()->gridModel()->rowCount(), active);
        } else {
            QCOMPARE(m.size(), 3);
            QVERIFY2(m[2].startsWith("错误|数据恢复没有在规定时间内完成，已停止恢复，当前数据没有任何改变！"), qPrintable(m[2]));
            QVERIFY(loaderLocked());
            QCOMPARE(m_ends, 0);
            QCOMPARE(snapshot(), changed);
            QCOMPARE(w.grid()->gridModel()->rowCount(), activeBefore);
        }
        QVERIFY(!stagingExists());
    }

    // A file cut short is refused before anything changes: no safety copy,
    // no staging database, the data as they were.
    void incompleteFileRefused_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("says");
        const QString incomplete = QStringLiteral("〗不完整");
        QTest::newRow("cut at a statement") << "statement" << incomplete;
        QTest::newRow("cut mid-line") << "line" << incomplete;
        QTest::newRow("empty") << "empty" << incomplete;
        // Random bytes, and a picture that ends in the completion line.
        const QString notBackup = QStringLiteral("〗不是数据备份文件（内容不是文本");
        QTest::newRow("random bytes") << "random" << notBackup;
        QTest::newRow("binary with the last line") << "binary" << notBackup;
    }
    void incompleteFileRefused()
    {
        QFETCH(QString, cut);
        QFETCH(QString, says);
        QTemporaryDir dir;
        Snapshot backup, changed;
        const QString full = backupThenChange(dir.path() + "/", &backup, &changed);
        QFile in(full);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray text = in.readAll();
        in.close();
        QByteArray part;
        if (cut == "statement") {
            // Up to the end of a statement in the middle of the records.
            const qsizetype at = text.indexOf(";\n", text.indexOf("INSERT INTO `baseinfo`"));
            QVERIFY(at > 0);
            part = text.left(at + 2);
        } else if (cut == "line") {
            part = text.left(text.size() / 2);
        } else if (cut == "random" || cut == "binary") {
            QRandomGenerator rng(35);
            for (int i = 0; i < 20000; ++i)
                part.append(char(rng.bounded(256)));
            part[100] = '\0';
            if (cut == "binary")
                part.append("\n-- Dump completed on 2026-01-01 10:00:00\n");
        }
        const QString file = dir.path() + "/DIzi_cut.bak";
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(part);
        out.close();

        UiHooks::answerNext(QMessageBox::Yes);
        restoreOnScreen(file);
        const QStringList m = TestEnv::messages();
        QCOMPARE(m.size(), 1);
        QVERIFY2(m[0].startsWith("提示|") && m[0].contains(file + says), qPrintable(m[0]));
        QCOMPARE(UiHooks::shown().value(0).icon, Msg::Icon::Error);
        QCOMPARE(m_ends, 0);
        QVERIFY(QDir(Backup::defaultFolder()).isEmpty());
        QVERIFY(!stagingExists());
        QCOMPARE(snapshot(), changed);
    }

    // A backup holds data and nothing else: a crafted file runs no command,
    // makes no account, reads or writes no file and changes nothing of the
    // personnel database; the message names what was refused.
    void craftedBackupsRefused_data()
    {
        QTest::addColumn<QString>("where");  // "top": before the dump's first line; "tables": before its first table
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("says");
        const QString command = QStringLiteral("是执行程序或读写文件的命令");
        const QString live = QStringLiteral("要访问本次恢复以外的数据〖'persondata41'〗，已被拒绝。");
        const QString account = QStringLiteral("要创建账户、授予权限或读写服务器上的文件，已被拒绝。");
        QTest::newRow("shell line first") << "top" << QByteArray("\\! touch @X@\n") << command;
        QTest::newRow("system first") << "top" << QByteArray("system touch @X@\n") << command;
        QTest::newRow("sandbox line removed") << "nosandbox" << QByteArray("\\! touch @X@\n") << command;
        QTest::newRow("source") << "tables" << QByteArray("source @X@\n") << command;
        QTest::newRow("\\u") << "tables" << QByteArray("\\u persondata41\n") << live;
        QTest::newRow("connect") << "tables" << QByteArray("connect persondata41\n") << live;
        QTest::newRow("comment before USE") << "tables" << QByteArray("/* c */ USE persondata41;\n") << live;
        QTest::newRow("USE after a statement") << "tables" << QByteArray("SELECT 1; USE persondata41;\n") << live;
        QTest::newRow("USE line over 4096 bytes")
            << "tables" << QByteArray("USE persondata41; -- ") + QByteArray(5000, 'x') + "\n" << live;
        QTest::newRow("qualified names") << "tables"
                                         << QByteArray("DELETE FROM persondata41.baseinfo;\n")
                                         << QStringLiteral("要访问本次恢复以外的数据〖`persondata41`.`baseinfo`〗");
        QTest::newRow("create user")
            << "tables" << QByteArray("CREATE USER evil@'%' IDENTIFIED BY 'x';\nGRANT ALL ON *.* TO evil@'%' WITH GRANT OPTION;\n")
            << account;
        QTest::newRow("grant") << "tables" << QByteArray("GRANT ALL ON *.* TO 'hcload'@'%';\n") << account;
        QTest::newRow("server file") << "tables"
                                     << QByteArray("SELECT 1 INTO OUTFILE '@X@';\n") << account;
        QTest::newRow("local file") << "tables"
                                    << QByteArray("CREATE TABLE t (x TEXT);\nLOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE t;\n")
                                    << QStringLiteral("要读取本电脑上的文件，已被拒绝。");
    }
    void craftedBackupsRefused()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, lines);
        QFETCH(QString, says);
        QTemporaryDir dir;
        Snapshot backup, changed;
        const QString plain = backupThenChange(dir.path() + "/", &backup, &changed);
        const QString x = dir.path() + "/x";
        lines.replace("@X@", x.toUtf8());
        QFile in(plain);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        in.close();
        if (where == "nosandbox") {
            QVERIFY(text.startsWith("/*M!999999\\- enable the sandbox mode */"));
            text = text.mid(text.indexOf('\n') + 1);
        }
        const qsizetype at = where == "tables" ? text.indexOf("DROP TABLE IF EXISTS") : 0;
        QVERIFY(at >= 0);
        text.insert(at, lines);
        const QString file = dir.path() + "/DIzi_crafted.bak";
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        const QByteArray before = dataHash();
        const int accounts = DM->scalar("select count(*) from mysql.user").toInt();

        UiHooks::answerNext(QMessageBox::Yes);
        restoreOnScreen(file);
        const QStringList m = TestEnv::messages();
        QCOMPARE(m.size(), 2);
        QVERIFY2(m[1].startsWith(QStringLiteral("错误|数据恢复失败，当前数据没有任何改变！\n\n备份文件〖%1〗第").arg(file)),
                 qPrintable(m[1]));
        QVERIFY2(m[1].contains(says), qPrintable(m[1]));
        QCOMPARE(m_ends, 0);
        QVERIFY(!QFile::exists(x));
        QCOMPARE(DM->scalar("select count(*) from mysql.user").toInt(), accounts);
        QCOMPARE(DM->scalar("select count(*) from mysql.user where user='evil'").toInt(), 0);
        QCOMPARE(dataHash(), before);
        QCOMPARE(snapshot(), changed);
        QVERIFY(!stagingExists());
        QVERIFY(loaderLocked());
    }

    // The client's texts of a load that failed, for the clerk.
    void loadRefusals_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("says");
        const QString lost = QStringLiteral("数据恢复时与数据库服务器的连接中断（服务器已停止运行或网络中断）");
        QTest::newRow("TLS end") << "ERROR 2026 (HY000) at line 52: TLS/SSL error: unexpected eof while reading" << lost;
        QTest::newRow("TLS without code") << "ERROR: TLS/SSL error: Connection reset by peer" << lost;
        QTest::newRow("lost") << "ERROR 2013 (HY000) at line 7: Lost connection to server during query" << lost;
        QTest::newRow("gone") << "ERROR 2006 (HY000) at line 7: Server has gone away" << lost;
        QTest::newRow("sandbox") << "ERROR at line 3: Not allowed in the sandbox mode"
                                 << QStringLiteral("备份文件〖/b/DIzi.bak〗第3行是执行程序或读写文件的命令");
        QTest::newRow("syntax") << "ERROR 1064 (42000) at line 2: You have an error in your SQL syntax" << "";
    }
    void loadRefusals()
    {
        QFETCH(QString, tool);
        QFETCH(QString, says);
        const QString text = RestoreDb::loadRefusal(tool, "/b/DIzi.bak");
        if (says.isEmpty()) {
            QVERIFY(text.isEmpty());
            return;
        }
        QVERIFY2(text.startsWith(says), qPrintable(text));
        QVERIFY(text.endsWith("\n\n详细信息：" + tool));
    }

    // A complete dump that lacks the program's tables (another database's)
    // is loaded aside, found wanting and dropped; nothing changes.
    void foreignDumpRefused()
    {
        const Snapshot before = snapshot();
        QTemporaryDir dir;
        const QString file = dir.path() + "/DIzi_other.bak";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("DROP TABLE IF EXISTS `baseinfo`;\nCREATE TABLE `baseinfo` (id INT PRIMARY KEY);\n"
                "INSERT INTO `baseinfo` VALUES (1);\n-- Dump completed on 2026-01-01 10:00:00\n");
        f.close();
        const RestoreDb::Outcome r = RestoreDb::run(file, 300);
        QVERIFY(!r.ok && r.unchanged);
        QVERIFY2(r.error.startsWith("备份文件〖" + file + "〗中缺少数据表：operator、zdsz、fieldshow"), qPrintable(r.error));
        QVERIFY(!r.error.contains("baseinfo"));
        QCOMPARE(snapshot(), before);
        QVERIFY(!stagingExists());
    }

    // A dump made with its own database lines (as the tool writes with
    // --databases) still lands in the staging database, never half in the
    // personnel database.
    void dumpNamingItsDatabase()
    {
        QTemporaryDir dir;
        Snapshot backup, changed;
        const QString plain = backupThenChange(dir.path() + "/", &backup, &changed);
        QFile in(plain);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray body = in.readAll();
        const QString file = dir.path() + "/DIzi_databases.bak";
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("/*!40000 DROP DATABASE IF EXISTS `persondata41`*/;\n"
                  "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `persondata41` /*!40100 DEFAULT CHARACTER SET utf8mb4 */;\n"
                  "USE `persondata41`;\n");
        out.write(body);
        out.close();
        // Stopped half-way: the personnel database untouched.
        bool acted = false;
        DbTools::setWatcher([&](qint64 pid, const QString &) {
            if (!acted && isClientTool(pid) && !tablesOf(RestoreDb::stagingDatabase()).isEmpty()) {
                acted = true;
                ::kill(pid_t(pid), SIGKILL);
            }
        });
        RestoreDb::Outcome r = RestoreDb::run(file, 300);
        QVERIFY(acted && !r.ok);
        QCOMPARE(snapshot(), changed);
        DbTools::setWatcher(nullptr);
        r = RestoreDb::run(file, 300);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(snapshot(), backup);
    }

    // A backup of an older version comes back at today's version: its rows
    // get the person link and the program's saves find their columns.
    void olderBackupUpgraded()
    {
        DM->exec("insert into baseinfo (BID,Name,sflz) values ('P1',?,0)", {QStringLiteral("老备份")});
        QVERIFY(Audit::dropTriggers(DM->db(), Schema::databaseName(), nullptr));  // an older database has none
        DM->exec("alter table ldht drop index idx_ldht_pid, drop column pid");
        DM->exec("insert into ldht (BID,Cizhi) values ('P1',?)", {QStringLiteral("旧合同")});
        DM->exec("update schema_version set version=4");
        QTemporaryDir dir;
        const QString file = dir.path() + "/" + Backup::fileName(QDate::currentDate());
        QString message;
        QVERIFY2(Backup::makeDump(file, 300, nullptr, &message), qPrintable(message));
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        const RestoreDb::Outcome r = RestoreDb::run(file, 300);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(DM->scalar("select max(version) from schema_version").toInt(), Schema::currentVersion());
        QCOMPARE(DM->scalar("select count(*) from ldht l join baseinfo b on b.id=l.pid where b.BID='P1'").toInt(), 1);
    }

    // A workstation (network account) restores through the staging database;
    // a load that is stopped there leaves the data, the next one restores.
    void networkRestore()
    {
        QTemporaryDir dir;
        Snapshot backup, changed;
        const QString file = backupThenChange(dir.path() + "/", &backup, &changed);
        // The local account watches the staging database.
        QSqlDatabase::removeDatabase("watch");
        QSqlDatabase watch = QSqlDatabase::cloneDatabase(DM->db(), "watch");
        QVERIFY(watch.open());
        auto staged = [&watch] {
            QSqlQuery q(watch);
            q.exec("select count(*) from information_schema.tables where table_schema='persondata41_restore'");
            return q.next() ? q.value(0).toInt() : 0;
        };
        QString error;
        // A workstation logged in as the super user (its restore right).
        QVERIFY2(DM->connectTo(TestEnv::asSuperUser(ConnParams::make(false, "127.0.0.1", QString::number(TestEnv::port()))),
                               &error),
                 qPrintable(error));
        QCOMPARE(DM->db().userName(), QStringLiteral("hco_1"));
        bool acted = false;
        DbTools::setWatcher([&](qint64 pid, const QString &) {
            if (!acted && isClientTool(pid) && staged() > 0) {
                acted = true;
                ::kill(pid_t(pid), SIGKILL);
            }
        });
        RestoreDb::Outcome r = RestoreDb::run(file, 300);
        QVERIFY(acted && !r.ok && r.unchanged);
        QCOMPARE(snapshot(), changed);
        DbTools::setWatcher(nullptr);
        r = RestoreDb::run(file, 300);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(snapshot(), backup);
        QCOMPARE(staged(), 0);
        // The account reaches no other database, the staging database neither.
        QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("create database persondata41x"));
        QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("create database persondata41_restore"));
        watch.close();
        watch = QSqlDatabase();
        QSqlDatabase::removeDatabase("watch");
    }

    // The tools' and the system's texts in Chinese, the original only as detail.
    void systemTexts_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("disk full") << "mariadb-dump: Got errno 28 on write" << "/b/DIzi20260101.bak"
                                   << "磁盘空间已满，无法写入〖/b/DIzi20260101.bak〗";
        QTest::newRow("folder not writable") << "Permission denied" << "/b" << "〖/b〗不可写";
        QTest::newRow("damaged local file") << "file is not a database Unable to execute statement"
                                            << "/p/persontemp.mdb" << "文件〖/p/persontemp.mdb〗已损坏";
        QTest::newRow("port taken") << "[ERROR] Can't start server: Bind on TCP/IP port. Got error: 98: Address already in use\n"
                                       "[ERROR] Do you already have another server running on port: 3310 ?"
                                    << "" << "本机端口 3310 已被其他程序占用";
        QTest::newRow("server gone") << "MySQL server has gone away QMYSQL: Unable to execute query" << ""
                                     << "与数据库服务器的连接已断开";
        QTest::newRow("unknown") << "something else" << "" << "";
    }
    void systemTexts()
    {
        QFETCH(QString, original);
        QFETCH(QString, what);
        QFETCH(QString, chinese);
        const QString text = SystemText::explain(original, what);
        if (chinese.isEmpty()) {
            QCOMPARE(text, original);
            return;
        }
        QVERIFY2(text.startsWith(chinese), qPrintable(text));
        QVERIFY2(text.endsWith("\n\n详细信息：" + original.trimmed()), qPrintable(text));
    }

    // Where those texts come from: a damaged local file, a connection lost
    // during an import (a folder that cannot be written: tst_backup).
    void systemTextsReachTheClerk()
    {
        {
            const QString path = TDM::localFilePath();
            QVERIFY(QFile::rename(path, path + ".saved"));
            QFile junk(path);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(8192, 'j'));
            junk.close();
            UiHooks::reset();
            { Tfrmbackup frm; }
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(path + ".saved", path));
            const QString m = TestEnv::messages().value(0);
            QVERIFY2(m.startsWith("错误|文件〖" + path + "〗已损坏，不是有效的数据库文件！"), qPrintable(m));
        }
        {
            // The connection is cut after the first block of rows.
            WorkSheet sheet;
            sheet.set(1, 1, QStringLiteral("编号"));
            sheet.set(1, 2, QStringLiteral("姓名"));
            for (int r = 2; r <= 500; ++r) {
                sheet.set(r, 1, QStringLiteral("I%1").arg(r));
                sheet.set(r, 2, QStringLiteral("导入%1").arg(r));
            }
            const qint64 id = DM->scalar("select connection_id()").toLongLong();
            QString error;
            QVERIFY(DM->service()->openAdmin(&error));
            bool cut = false;
            const int n = ImportData::store(sheet, ImportData::recognise(sheet), &error, [&](int) {
                if (cut)
                    return;
                cut = true;
                QSqlQuery k(QSqlDatabase::database(DM->service()->adminConnectionName(), false));
                k.prepare("kill connection ?");
                k.addBindValue(id);
                QVERIFY2(k.exec(), qPrintable(k.lastError().text()));
            });
            DM->service()->closeAdmin();
            QVERIFY(cut);
            QCOMPARE(n, -1);
            QVERIFY2(error.startsWith("导入时与数据库服务器的连接已断开，没有导入任何数据"), qPrintable(error));
            QVERIFY(!error.contains("第"));
            QCOMPARE(DM->scalar("select count(*) from baseinfo where BID like 'I%'").toInt(), 0);
        }
    }

    // The local port taken by another program: the start says so in Chinese.
    void portTakenAtStart()
    {
        QTemporaryDir dir;
        QVERIFY(TestEnv::stageProgramFolder(dir.path()));
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::AnyIPv4, 0));
        const int port = other.serverPort();
        LocalDbService s(dir.path());
        QString error;
        QVERIFY2(s.writeConfig(port, {QStringLiteral("skip-log-bin"), QStringLiteral("innodb_buffer_pool_size=16M")},
                               &error),
                 qPrintable(error));
        QVERIFY2(s.initialise(&error), qPrintable(error));
        QVERIFY(s.start(&error));
        QVERIFY(!s.waitReady(120000, &error));
        s.stop();
        QVERIFY2(error.startsWith(QStringLiteral("数据库服务启动失败：\n本机端口 %1 已被其他程序占用").arg(port)),
                 qPrintable(error));
        QVERIFY2(error.contains("详细信息：") && error.contains("Address already in use"), qPrintable(error));
    }
};

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
