#include "app/loginnetset.h"
#include "data/clusternode.h"
#include "data/connsettings.h"
#include "data/hcdata.h"
#include "data/inifile.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "testenv.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <array>
#include <csignal>

// Three program folders on loopback made a cluster with exactly the commands
// an office types (hcperson-cluster), the program starting on a joining node,
// and the cluster coming back after a power cut and after an orderly stop.
class TestClusterSetup : public QObject {
    Q_OBJECT
    static constexpr int kNodes = 3;
    QTemporaryDir m_dir;
    struct Ports {
        int sql = 0, gcomm = 0, ist = 0, sst = 0;
    };
    std::array<Ports, kNodes> m_ports;
    QString m_skip;

    QString folder(int i) const { return m_dir.path() + QStringLiteral("/node%1").arg(i + 1); }

    struct Ran {
        int code = -1;
        QString out;
    };
    static QString tool() { return QStringLiteral(HC_PROGRAM_DIR "/hcperson-cluster"); }
    static Ran finish(QProcess &p, int timeoutMs)
    {
        Ran r;
        // It may have ended already while the program under test waited.
        if ((p.state() == QProcess::NotRunning || p.waitForFinished(timeoutMs)) && p.exitStatus() == QProcess::NormalExit)
            r.code = p.exitCode();
        r.out = QString::fromLocal8Bit(p.readAll());
        if (r.code < 0)
            r.out += QStringLiteral("\n(ended by signal or still running: %1)").arg(p.errorString());
        return r;
    }
    static Ran cluster(const QStringList &args, int timeoutMs = 600000)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool(), args);
        return finish(p, timeoutMs);
    }

    // A status variable of node i, on its own socket.
    QString status(int i, const QString &name)
    {
        LocalDbService s(folder(i));
        QString value;
        if (s.openAdmin(nullptr)) {
            QSqlQuery q(QSqlDatabase::database(s.adminConnectionName(), false));
            if (q.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE '%1'").arg(name)) && q.next())
                value = q.value(1).toString();
        }
        s.closeAdmin();
        return value;
    }
    QVariant scalar(int i, const QString &sql, const QVariantList &binds = {})
    {
        LocalDbService s(folder(i));
        QVariant v;
        if (s.openAdmin(nullptr)) {
            QSqlQuery q(QSqlDatabase::database(s.adminConnectionName(), false));
            q.prepare(sql);
            for (const QVariant &b : binds)
                q.addBindValue(b);
            if (q.exec() && q.next())
                v = q.value(0);
            else
                qWarning("%s", qPrintable(q.lastError().text()));
        }
        s.closeAdmin();
        return v;
    }
    bool allSynced()
    {
        for (int i = 0; i < kNodes; ++i)
            if (status(i, "wsrep_local_state_comment") != "Synced" || status(i, "wsrep_cluster_size") != "3")
                return false;
        return true;
    }
    int nations(int i) { return scalar(i, "select count(*) from persondata41.nation_set").toInt(); }

    // The program started on node i's folder as its server computer: true
    // when it connected; the message it showed otherwise.
    bool programStart(int i, QString *shown)
    {
        AppPaths::setProgramDir(folder(i));
        ConnSettings::write(ConnSettings::filePath(), {"127.0.0.1", QString::number(m_ports[i].sql), "1", {}, {}, {}});
        UiHooks::reset();
        bool ok = false;
        {
            TDM dm;
            ok = StartDataModule(dm, nullptr) && dm.scalar("select count(*) from nation_set").toInt() > 0;
        }
        *shown = TestEnv::messages().join('\n');
        return ok;
    }

    void killAll()
    {
        for (int i = 0; i < kNodes; ++i)
            if (const qint64 pid = LocalDbService(folder(i)).runningPid())
                ::kill(pid_t(pid), SIGKILL);
        for (int i = 0; i < kNodes; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(LocalDbService(folder(i)).runningPid(), qint64(0), 20000);
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists("/usr/lib/galera/libgalera_smm.so") || QStandardPaths::findExecutable("mariadb-backup").isEmpty())
            QSKIP("needs galera-4 and mariadb-backup (scripts/deps.sh --tests)");
        QVERIFY(QFileInfo(tool()).isExecutable());
        UiHooks::enable(true);
        AppConfig::set(QStringLiteral("Startup/StatusPauseMs"), 0);
        QSet<int> used;
        for (Ports &p : m_ports)
            for (int *port : {&p.sql, &p.gcomm, &p.ist, &p.sst}) {
                do
                    *port = TestEnv::freePort();
                while (used.contains(*port));
                used.insert(*port);
            }
        for (int i = 0; i < kNodes; ++i) {
            QVERIFY(TestEnv::stageProgramFolder(folder(i)));
            // A small office's server: less memory, fewer flushes.
            IniFile ini(folder(i) + "/mysql/my.ini");
            QVERIFY(ini.load());
            ini.setValue("mysqld", "innodb_buffer_pool_size", "64M");
            ini.setValue("mysqld", "innodb_flush_log_at_trx_commit", "2");
            ini.setValue("mysqld", "skip-log-bin", {});
            ini.setValue("sst", "sst-log-archive", "0");
            QVERIFY(ini.save());
        }
    }

    void cleanupTestCase()
    {
        for (int i = 0; i < kNodes; ++i)
            if (QFileInfo(folder(i)).isDir())
                cluster({"stop", folder(i)}, 120000);
        killAll();
    }

    // setup on each, found on the first, join on the others: a cluster of
    // three whose my.ini are complete, with the first one's network key.
    void setupFoundJoin()
    {
        QStringList members;
        for (const Ports &p : m_ports)
            members << QStringLiteral("127.0.0.1:%1").arg(p.gcomm);
        for (int i = 0; i < kNodes; ++i) {
            const Ran r = cluster({"setup", "--node", "127.0.0.1", "--members", members.join(','), "--port",
                                   QString::number(m_ports[i].sql), "--gcomm-port", QString::number(m_ports[i].gcomm),
                                   "--ist-port", QString::number(m_ports[i].ist), "--sst-port",
                                   QString::number(m_ports[i].sst), folder(i)});
            QVERIFY2(r.code == 0, qPrintable(r.out));
            QVERIFY2(r.out.contains(folder(i) + "/mysql/my.ini"), qPrintable(r.out));
            IniFile ini(folder(i) + "/mysql/my.ini");
            QVERIFY(ini.load());
            auto key = [&ini](const char *k) { return ini.value("mysqld", k); };
            QCOMPARE(key("datadir"), folder(i) + "/data");
            QCOMPARE(key("port"), QString::number(m_ports[i].sql));
            QCOMPARE(key("pid-file"), folder(i) + "/mysql/mysqld.pid");
            QCOMPARE(key("socket"), LocalDbService(folder(i)).socketPath());
            QCOMPARE(key("wsrep_on"), "ON");
            QCOMPARE(key("wsrep_sync_wait"), "1");
            QCOMPARE(key("wsrep_cluster_address"), "gcomm://" + members.join(','));
            for (const char *option : {"evs.suspect_timeout=PT1.5S", "pc.recovery=TRUE"})
                QVERIFY2(key("wsrep_provider_options").contains(option), qPrintable(key("wsrep_provider_options")));
        }
        Ran r = cluster({"found", folder(0)});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        QVERIFY2(r.out.contains("已在本机建立集群"), qPrintable(r.out));
        const QString key = folder(0) + "/mysql/tls/network.key";
        QVERIFY(QFile::exists(key));
        for (int i = 1; i < kNodes; ++i) {
            r = cluster({"join", "--key", key, folder(i)});
            QVERIFY2(r.code == 0, qPrintable(r.out));
            QVERIFY2(r.out.contains("已复制网络密码文件"), qPrintable(r.out));
        }
        QTRY_VERIFY_WITH_TIMEOUT(allSynced(), 60000);
        QCOMPARE(LocalDbService(folder(2)).networkPassword(), LocalDbService(folder(0)).networkPassword());
        for (int i = 0; i < kNodes; ++i)
            QCOMPARE(nations(i), 56);
    }

    // The program on a node that was stopped and must catch up: it waits
    // until the node is synced and starts every time; the node goes on
    // running when the program ends.
    void joiningNodesProgramStarts()
    {
        for (int round = 0; round < 10; ++round) {
            const qint64 pid = LocalDbService(folder(2)).runningPid();
            if (pid != 0)
                QVERIFY(LocalDbService(folder(2)).stop());
            const QString nation = QStringLiteral("第%1族").arg(round);
            QVERIFY(scalar(0, "select count(*) from persondata41.nation_set").isValid());
            {
                LocalDbService s(folder(0));
                QVERIFY(s.openAdmin(nullptr));
                QSqlQuery q(QSqlDatabase::database(s.adminConnectionName(), false));
                q.prepare("insert into persondata41.nation_set (nation) values (?)");
                q.addBindValue(nation);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                s.closeAdmin();
            }
            QString shown;
            QVERIFY2(programStart(2, &shown), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(shown)));
            QCOMPARE(scalar(2, "select count(*) from persondata41.nation_set where nation=?", {nation}).toInt(), 1);
            QVERIFY(LocalDbService(folder(2)).runningPid() != 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allSynced(), 60000);
    }

    // A power cut: every server killed. Started again in any order, they
    // make the cluster again by themselves, nothing lost.
    void allKilledComeBackInAnyOrder()
    {
        const int before = nations(0);
        killAll();
        std::array<int, kNodes> order{0, 1, 2};
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        std::array<QProcess, kNodes> starts;
        for (int i : order) {
            starts[i].setProcessChannelMode(QProcess::MergedChannels);
            starts[i].start(tool(), {"start", folder(i)});
            QTest::qWait(QRandomGenerator::global()->bounded(2000));
        }
        for (int i = 0; i < kNodes; ++i) {
            const Ran r = finish(starts[i], 240000);
            QVERIFY2(r.code == 0, qPrintable(QStringLiteral("node %1: %2").arg(i + 1).arg(r.out)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(allSynced(), 60000);
        for (int i = 0; i < kNodes; ++i)
            QCOMPARE(nations(i), before);
    }

    // All three stopped on purpose: no node founds a cluster alone. The one
    // that stopped last says so and names the command; another says to start
    // that one first; never the server's own lines. Founding there brings
    // the cluster back, the others join and catch up.
    void orderlyStopSaysWhatToDo()
    {
        const int before = nations(0);
        for (int i : {1, 2, 0}) {
            const Ran r = cluster({"stop", folder(i)});
            QVERIFY2(r.code == 0, qPrintable(r.out));
        }
        QVERIFY(ClusterNode::savedState(folder(0) + "/data").safeToBootstrap);
        QVERIFY(!ClusterNode::savedState(folder(1) + "/data").safeToBootstrap);

        // Both tried at the same time: each waits in vain for the others.
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start(tool(), {"start", folder(1)});
        QString shown;
        QVERIFY(!programStart(0, &shown));
        QVERIFY2(shown.contains("本机是最后停止的"), qPrintable(shown));
        QVERIFY2(shown.contains("hcperson-cluster found " + folder(0)), qPrintable(shown));
        const Ran r = finish(other, 240000);
        QVERIFY2(r.code == 1, qPrintable(r.out));
        QVERIFY2(r.out.contains("本机不是最后停止的") && r.out.contains("hcperson-cluster status " + folder(1)),
                 qPrintable(r.out));
        for (const QString &text : {shown, r.out})
            QVERIFY2(!text.contains("primary view") && !text.contains("WSREP") && !text.contains("[ERROR]"),
                     qPrintable(text));

        Ran found = cluster({"found", folder(0)});
        QVERIFY2(found.code == 0, qPrintable(found.out));
        for (int i : {1, 2}) {
            const Ran again = cluster({"start", folder(i)});
            QVERIFY2(again.code == 0, qPrintable(again.out));
        }
        QTRY_VERIFY_WITH_TIMEOUT(allSynced(), 60000);
        for (int i = 0; i < kNodes; ++i)
            QCOMPARE(nations(i), before);

        // After a power cut the position is read from the data (--wsrep-recover).
        killAll();
        const Ran st = cluster({"status", folder(0)});
        QVERIFY2(st.code == 0, qPrintable(st.out));
        const QRegularExpressionMatch m = QRegularExpression("seqno）：(-?\\d+)").match(st.out);
        QVERIFY2(m.hasMatch() && m.captured(1).toLongLong() >= 0, qPrintable(st.out));
    }
};

QTEST_MAIN(TestClusterSetup)
#include "tst_clustersetup.moc"
