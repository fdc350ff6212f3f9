#include "app/loginnetset.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "app/splash.h"
#include "data/connsettings.h"
#include "data/earlyserver.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "testenv.h"
#include <QTcpServer>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// Start-up of the data module against a real server of a temporary program
// folder: first start, second start, the settings dialog and the failures.
class TestStartup : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_port = 0;

    void writeSettings(const QString &server, const QString &port, const QString &stage)
    {
        QVERIFY(ConnSettings::write(ConnSettings::filePath(), {server, port, stage, {}, {}, {}}));
    }
    static QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }
    // The folder's server running apart, as the server computer a
    // workstation of the network connects to (the workstation starts none).
    struct ServerComputer {
        LocalDbService service;
        explicit ServerComputer(const QString &dir, int port) : service(dir)
        {
            QString error;
            if (!service.writeConfig(port, {}, &error) || !service.start(&error) || !service.waitReady(120000, &error))
                qWarning("server computer: %s", qPrintable(error));
            service.closeAdmin();
        }
        ~ServerComputer() { service.stop(); }
    };

private slots:
    void initTestCase()
    {
        UiHooks::enable(true);
        AppConfig::set(QStringLiteral("Startup/StatusPauseMs"), 0);
        AppPaths::setProgramDir(m_dir.path());
        m_port = TestEnv::freePort();
        AppConfig::set(QStringLiteral("Server/DefaultPort"), m_port);
        // The folder's network account keeps the setting's password (see TestEnv::start).
        QString error;
        QVERIFY2(LocalDbService(m_dir.path()).setNetworkPassword(AppConfig::databasePassword(), &error), qPrintable(error));
    }
    void init() { UiHooks::reset(); }
    void cleanup() { QFile::remove(ConnSettings::filePath()); }

    void missingLocalFileEndsAtOnce()
    {
        TDM dm;
        QVERIFY(!StartDataModule(dm, nullptr));
        QCOMPARE(TestEnv::messages(), QStringList{"错误|没有找到临时数据库文件，请重新安装软件解决！"});
        QVERIFY(!QFile::exists(m_dir.filePath("data")));
    }

    void firstStartInitialisesSecondKeepsData()
    {
        QVERIFY(TestEnv::stageProgramFolder(m_dir.path()));
        writeSettings("127.0.0.1", QString::number(m_port), "1");
        qint64 pid = 0;
        {
            TSplashForm splash;
            TDM dm;
            QVERIFY2(StartDataModule(dm, [&splash](const QString &t) { splash.SetStatusText(t); }), qPrintable(TestEnv::messages().join('\n')));
            QCOMPARE(splash.statusText(), QStringLiteral("MySql服务启动完成，准备启动软件..."));
            QVERIFY(IsLocalServer);
            QVERIFY(dm.service()->startedByUs());
            pid = dm.service()->runningPid();
            QVERIFY(pid > 0);
            QCOMPARE(dm.scalar("select count(*) from nation_set").toInt(), 56);
            QCOMPARE(dm.scalar("select username from operator order by id").toString(), QStringLiteral("管理员"));
            dm.exec("insert into nation_set (nation) values (?)", {QStringLiteral("测试族")});
            // A second data module finds this folder's server running and starts none.
            dm.disconnect();
        }
        // The server was shut down cleanly at the end.
        QVERIFY(!QFile::exists(m_dir.filePath("mysql/mysqld.pid")));
        QCOMPARE(LocalDbService(m_dir.path()).runningPid(), 0);
        {
            TDM dm;
            QVERIFY(StartDataModule(dm, nullptr));
            QCOMPARE(dm.scalar("select count(*) from nation_set").toInt(), 57);
            LocalDbService other(m_dir.path());
            QVERIFY(other.runningPid() > 0);
            QVERIFY(other.start(nullptr));
            QVERIFY(!other.startedByUs());
        }
    }

    void damagedSettingsEnd_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("stage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stage not a number") << QByteArray("Stage") << QByteArray("%%%") << "不是有效的整数。";
        QTest::newRow("bad base64 stage") << QByteArray("Stage") << QByteArray("abcd") << "不是有效的整数。";
        // An unreadable port would send the connection elsewhere.
        QTest::newRow("port not a number") << QByteArray("dk") << QByteArray("%%%") << "不是有效的整数。";
        QTest::newRow("empty port") << QByteArray("dk") << QByteArray("") << "不是有效的整数。";
    }
    void damagedSettingsEnd()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, stage);
        QFETCH(QString, expected);
        // A good file on this test's port, then one value damaged by hand.
        writeSettings("127.0.0.1", QString::number(m_port), "1");
        QFile f(ConnSettings::filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray content = f.readAll();
        f.close();
        const int at = content.indexOf("\n" + key + "=") + key.size() + 2;
        content.replace(at, content.indexOf('\r', at) - at, stage);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        TDM dm;
        QVERIFY(!StartDataModule(dm, nullptr));
        QCOMPARE(UiHooks::shown().size(), 1);
        QCOMPARE(UiHooks::shown()[0].title, QStringLiteral("错误"));
        QVERIFY2(UiHooks::shown()[0].text.contains(expected), qPrintable(UiHooks::shown()[0].text));
        QVERIFY(!dm.isConnected());
    }

    void damagedLocalFileEndsNamingIt()
    {
        const QString path = TDM::localFilePath();
        QVERIFY(QFile::copy(path, path + ".good"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, 'x'));
        }
        writeSettings("127.0.0.1", QString::number(m_port), "1");
        bool created;
        {
            TDM dm;
            created = StartDataModule(dm, nullptr);
        }
        QFile::remove(path);
        QVERIFY(QFile::rename(path + ".good", path));
        QVERIFY(!created);
        QCOMPARE(UiHooks::shown().size(), 1);
        QCOMPARE(UiHooks::shown()[0].title, QStringLiteral("错误"));
        QVERIFY2(UiHooks::shown()[0].text.contains("persontemp.mdb"), qPrintable(UiHooks::shown()[0].text));
        QVERIFY(!UiHooks::shown()[0].text.contains("file is not a database"));
    }

    // Servers running with this folder's configuration.
    int serversOfFolder()
    {
        const QByteArray mine = "--defaults-file=" + QFile::encodeName(LocalDbService(m_dir.path()).configPath());
        int n = 0;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile f("/proc/" + pid + "/cmdline");
            if (pid.toInt() > 0 && f.open(QIODevice::ReadOnly) && f.readAll().split('\0').contains(mine))
                ++n;
        }
        return n;
    }

    // The server started before the windows is the one the data module
    // connects to and stops at the end; one that fails is reported as before.
    void earlyStartTakenOver()
    {
        writeSettings("127.0.0.1", QString::number(m_port), "1");
        {
            EarlyServer::start();
            TDM dm;
            QVERIFY2(StartDataModule(dm, nullptr), qPrintable(TestEnv::messages().join('\n')));
            QVERIFY(dm.service()->startedByUs());
            QCOMPARE(serversOfFolder(), 1);
            QCOMPARE(dm.scalar("select count(*) from nation_set").toInt(), 57);
        }
        QCOMPARE(LocalDbService(m_dir.path()).runningPid(), 0);
        QCOMPARE(serversOfFolder(), 0);

        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        writeSettings("127.0.0.1", QString::number(taken.serverPort()), "1");
        EarlyServer::start();
        TDM dm;
        QVERIFY(!StartDataModule(dm, nullptr));
        QCOMPARE(UiHooks::shown().size(), 1);
        QVERIFY2(UiHooks::shown()[0].text.startsWith(QStringLiteral("数据库服务启动失败")), qPrintable(UiHooks::shown()[0].text));
    }

    // Stopped at several moments of its start (a quit while the program
    // starts): it ends each time instead of hanging in its start.
    void stoppedWhileStarting()
    {
        LocalDbService s(m_dir.path());
        QVERIFY(s.writeConfig(m_port, {}, nullptr));
        QString error;
        if (!s.isInitialised())
            QVERIFY2(s.initialise(&error), qPrintable(error));
        for (int afterMs : {0, 100, 150, 200, 250, 300}) {
            QVERIFY2(s.start(&error), qPrintable(error));
            QThread::msleep(afterMs);
            QElapsedTimer t;
            t.start();
            QVERIFY2(s.stop(30000), qPrintable(QStringLiteral("after %1 ms").arg(afterMs)));
            QVERIFY(t.elapsed() < 30000);
            QCOMPARE(s.runningPid(), 0);
        }
    }

    // The splash picture is drawn once, then loaded from the user's cache;
    // a damaged file is drawn and written again.
    void splashPictureKept()
    {
        QTemporaryDir cache;
        const QByteArray before = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        auto shown = [] {
            TSplashForm s;
            for (QLabel *l : s.findChildren<QLabel *>())
                if (!l->pixmap().isNull())
                    return l->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
            return QImage();
        };
        const QImage drawn = shown();
        QVERIFY(!drawn.isNull());
        QDirIterator it(cache.path(), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        const QString kept = it.next();
        QImage marked(drawn.size(), QImage::Format_RGB32);
        marked.fill(Qt::red);
        QVERIFY(marked.save(kept, "PNG"));
        QCOMPARE(shown(), marked);
        QFile damaged(kept);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a picture");
        damaged.close();
        QCOMPARE(shown(), drawn);
        QImage again;
        QVERIFY(again.load(kept, "PNG"));
        QCOMPARE(again.convertToFormat(QImage::Format_RGB32), drawn);
        before.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", before);
    }

    // A pid file left by a killed server whose pid a client tool got since
    // (a program named like the server): not taken for the server, and
    // stop() leaves it alone.
    void stalePidOfAClientTool()
    {
        LocalDbService s(m_dir.path());
        QVERIFY(s.writeConfig(m_port, {}, nullptr));
        const QString tool = m_dir.filePath("mariadb-tool");
        QVERIFY(QFile::copy("/bin/sleep", tool));
        QProcess other;
        other.start(tool, {"60"});
        QVERIFY(other.waitForStarted());
        // Started is told once the exec succeeded, before the new program's
        // command line is in place (an empty one counts as a server on its way out).
        QTRY_VERIFY([&] {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(other.processId()));
            return cmdline.open(QIODevice::ReadOnly) && !cmdline.readAll().isEmpty();
        }());
        QFile stale(s.pidPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(other.processId()));
        stale.close();
        QCOMPARE(s.runningPid(), 0);
        QVERIFY(s.stop(1000));
        QVERIFY(!other.waitForFinished(300));
        other.kill();
        other.waitForFinished();
        QFile::remove(s.pidPath());
        QFile::remove(tool);
    }

    // A server found running (a service's, or one left by a killed run) is
    // used and left running at the end; one the program started stops with
    // it, unless it is a cluster node, which the other nodes need.
    void onlyItsOwnServerStopsAtExit()
    {
        writeSettings("127.0.0.1", QString::number(m_port), "1");
        LocalDbService service(m_dir.path());
        QVERIFY(service.writeConfig(m_port, {}, nullptr));
        QString error;
        QVERIFY2(service.start(&error) && service.waitReady(120000, &error), qPrintable(error));
        service.closeAdmin();
        const qint64 pid = service.runningPid();
        QVERIFY(pid > 0);
        {
            TDM dm;
            QVERIFY2(StartDataModule(dm, nullptr), qPrintable(TestEnv::messages().join('\n')));
            QVERIFY(!dm.service()->startedByUs());
            QCOMPARE(dm.service()->runningPid(), pid);
        }
        QCOMPARE(LocalDbService(m_dir.path()).runningPid(), pid);
        QVERIFY(service.stop());

        // Started by the program, then made a cluster node (the keys are read at the next start).
        LocalDbService node(m_dir.path());
        QVERIFY2(node.start(&error) && node.waitReady(120000, &error), qPrintable(error));
        node.closeAdmin();
        QVERIFY(node.startedByUs());
        QVERIFY(!node.isClusterNode());
        QFile ini(node.configPath());
        const QByteArray before = [&] { QFile f(node.configPath()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("wsrep_on=ON\r\n");
        ini.close();
        QVERIFY(node.isClusterNode());
        QVERIFY(node.release());
        QVERIFY(node.runningPid() > 0);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(before);
        ini.close();
        QVERIFY(node.stop());
        QCOMPARE(node.runningPid(), 0);
    }

    // Two program folders on one machine: a stale pid file naming the other
    // folder's server is not taken for this one's (stop() would end it), and
    // temporary tables stay in the folder, where no other server clears them.
    void otherFoldersServerLeftAlone()
    {
        QTemporaryDir other;
        LocalDbService theirs(other.path());
        QVERIFY(theirs.writeConfig(TestEnv::freePort(), {}, nullptr));
        QString error;
        QVERIFY2(theirs.initialise(&error) && theirs.start(&error) && theirs.waitReady(120000, &error), qPrintable(error));
        theirs.closeAdmin();
        const qint64 pid = theirs.runningPid();
        QVERIFY(pid > 0);

        LocalDbService mine(m_dir.path());
        QVERIFY(mine.writeConfig(m_port, {}, nullptr));
        QFile stale(mine.pidPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(pid));
        stale.close();
        QCOMPARE(mine.runningPid(), 0);
        QVERIFY(mine.stop());
        QCOMPARE(theirs.runningPid(), pid);
        QFile::remove(mine.pidPath());

        QFile ini(mine.configPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(ini.readAll()).contains("tmpdir=" + mine.tmpDir()));
        QVERIFY(QFileInfo(mine.tmpDir()).isDir());
        QVERIFY(theirs.stop());
    }

    void failedStartShowsOnlyThisStart()
    {
        // Yesterday's lines stay in the log; the message holds today's cause alone.
        {
            QFile log(LocalDbService(m_dir.path()).errorLogPath());
            QVERIFY(log.open(QIODevice::Append));
            log.write("2000-01-01  0 [ERROR] OLD-RUN-LINE from an earlier start\n");
        }
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        writeSettings("127.0.0.1", QString::number(taken.serverPort()), "1");
        TDM dm;
        QVERIFY(!StartDataModule(dm, nullptr));
        QCOMPARE(UiHooks::shown().size(), 1);
        const QString text = UiHooks::shown()[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("数据库服务启动失败")), qPrintable(text));
        QVERIFY2(text.contains("already in use") || text.contains("Bind on TCP/IP port"), qPrintable(text));
        QVERIFY2(!text.contains("OLD-RUN-LINE"), qPrintable(text));
    }

    void networkWorkstationStartsNoServer()
    {
        // The shared server of the network on 127.0.0.2; the workstation's
        // folder has a data folder of its own from before and starts no server.
        QTcpServer probe;
        if (!probe.listen(QHostAddress("127.0.0.2"), 0))
            QSKIP("no second loopback address");
        const int port = probe.serverPort();
        probe.close();
        QTemporaryDir sharedDir;
        QVERIFY(TestEnv::stageProgramFolder(sharedDir.path()));
        LocalDbService shared(sharedDir.path());
        QString error;
        QVERIFY2(shared.writeConfig(port, {"bind-address=127.0.0.2", "skip-log-bin"}, &error) &&
                     shared.initialise(&error) && shared.start(&error) && shared.waitReady(120000, &error),
                 qPrintable(error));
        QVERIFY2(Schema::ensure(QSqlDatabase::database(shared.adminConnectionName(), false), &error),
                 qPrintable(error));
        shared.closeAdmin();
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, quint16(port)));

        writeSettings("127.0.0.2", QString::number(port), "0");
        const qint64 logBefore = QFileInfo(LocalDbService(m_dir.path()).errorLogPath()).size();
        {
            TDM dm;
            QVERIFY2(StartDataModule(dm, nullptr), qPrintable(TestEnv::messages().join('\n')));
            QVERIFY(!IsLocalServer);
            QVERIFY(dm.isConnected());
            // Before the login the network account reaches the operator list alone.
            QCOMPARE(dm.scalar("call hc_operator_names()").toString(), QStringLiteral("管理员"));
            QVERIFY(TestEnv::messages().isEmpty());
            // It tried to start no server of its own, also not before its windows.
            QVERIFY(!dm.service());
            QCOMPARE(QFileInfo(LocalDbService(m_dir.path()).errorLogPath()).size(), logBefore);
            EarlyServer::start();
            int early = 0;
            QVERIFY(!EarlyServer::take(&early));
            QCOMPARE(serversOfFolder(), 0);
        }
        // The same failure in local mode ends the program with the message.
        writeSettings("127.0.0.1", QString::number(port), "1");
        {
            TDM dm;
            QVERIFY(!StartDataModule(dm, nullptr));
            QCOMPARE(UiHooks::shown().size(), 1);
        }
        shared.stop();
    }

    void failedConnectionEnds()
    {
        writeSettings("no-such-host.invalid", QString::number(m_port), "0");
        TDM dm;
        QVERIFY(!StartDataModule(dm, nullptr));
        QCOMPARE(UiHooks::shown().size(), 1);
        QCOMPARE(UiHooks::shown()[0].icon, Msg::Icon::Error);
    }

    void dialogConnectsAndSaves()
    {
        TDM dm;
        TestEnv::whenModal([this](QWidget *w) {
            auto *server = w->findChild<QLineEdit *>("EdtServerName");
            auto *port = w->findChild<QLineEdit *>("EdtPort");
            QCOMPARE(w->windowTitle(), QStringLiteral("系统登陆设置"));
            QVERIFY(!button(w, "BtnSaveInI")->isEnabled());
            // Empty server name, then empty port.
            button(w, "BtnConnect")->click();
            server->setText("127.0.0.1");
            port->clear();
            button(w, "BtnConnect")->click();
            // A refused connection.
            port->setText(QString::number(TestEnv::freePort()));
            button(w, "BtnConnect")->click();
            QVERIFY(!button(w, "BtnSaveInI")->isEnabled());
            // Local mode on the real port.
            w->findChild<QCheckBox *>("CheckBox1")->click();
            QVERIFY(!server->isEnabled());
            port->setText(QString::number(m_port));
            button(w, "BtnConnect")->click();
            QVERIFY(button(w, "BtnSaveInI")->isEnabled());
            button(w, "BtnSaveInI")->click();
        });
        QVERIFY(!StartDataModule(dm, nullptr));  // saved: the program ends
        QCOMPARE(TestEnv::messages(),
                 (QStringList{"提醒|请填写服务器电脑名称或IP地址！", "提醒|请填写端口，默认是3310！",
                              "提示|无法连接到服务器，请检查MySql服务是否开启？",
                              "提醒|与服务器数据库连接成功，请保存设置！",
                              "提醒|数据库连接参数保存成功！请重新登陆软件。"}));
        const ConnSettings s = ConnSettings::read(ConnSettings::filePath());
        QCOMPARE(s.server, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.port, QString::number(m_port));
        QCOMPARE(s.stage, QStringLiteral("1"));
    }

    void dialogClosedAfterConnectingGoesOn()
    {
        TDM dm;
        TestEnv::whenModal([this](QWidget *w) {
            w->findChild<QCheckBox *>("CheckBox1")->click();
            w->findChild<QLineEdit *>("EdtPort")->setText(QString::number(m_port));
            button(w, "BtnConnect")->click();
            w->close();
        });
        QVERIFY(StartDataModule(dm, nullptr));
        QVERIFY(dm.isConnected());
        QVERIFY(!QFile::exists(ConnSettings::filePath()));
    }

    // Further servers typed in the dialog: a wrong entry is named, the
    // connection goes to the first server that answers, the file keeps the list.
    void dialogTakesFurtherServers()
    {
        TDM dm;
        TestEnv::whenModal([this](QWidget *w) {
            auto *backup = w->findChild<QLineEdit *>("EdtBackupServers");
            QVERIFY(backup);
            w->findChild<QLineEdit *>("EdtServerName")->setText("no-such-host.invalid");
            w->findChild<QLineEdit *>("EdtPort")->setText(QString::number(m_port));
            backup->setText("127.0.0.1:x");
            button(w, "BtnConnect")->click();
            QVERIFY(!button(w, "BtnSaveInI")->isEnabled());
            backup->setText("127.0.0.1");
            button(w, "BtnConnect")->click();
            QVERIFY(button(w, "BtnSaveInI")->isEnabled());
            button(w, "BtnSaveInI")->click();
        });
        QVERIFY(!StartDataModule(dm, nullptr));
        QCOMPARE(TestEnv::messages(),
                 (QStringList{"提醒|备用服务器“127.0.0.1:x”的写法不正确，请填写“服务器电脑名或IP”或“服务器电脑名或IP:端口”！",
                              "提醒|与服务器数据库连接成功，请保存设置！",
                              "提醒|数据库连接参数保存成功！请重新登陆软件。"}));
        const ConnSettings s = ConnSettings::read(ConnSettings::filePath());
        QCOMPARE(s.server, QStringLiteral("no-such-host.invalid"));
        QCOMPARE(s.port, QString::number(m_port));
        QCOMPARE(s.stage, QStringLiteral("0"));
        QCOMPARE(s.backup, QStringLiteral("127.0.0.1:%1").arg(m_port));
    }

    void startGoesOnWithTheFirstServerThatAnswers()
    {
        QVERIFY(ConnSettings::write(ConnSettings::filePath(),
                                    {"no-such-host.invalid", QString::number(m_port), "0", "127.0.0.1", {}, {}}));
        ServerComputer server(m_dir.path(), m_port);
        TDM dm;
        QVERIFY2(StartDataModule(dm, nullptr), qPrintable(TestEnv::messages().join('\n')));
        QVERIFY(!IsLocalServer);
        QCOMPARE(dm.currentServer(), QStringLiteral("127.0.0.1:%1").arg(m_port));
        QCOMPARE(dm.scalar("call hc_operator_names()").toString(), QStringLiteral("管理员"));
        QVERIFY(TestEnv::messages().isEmpty());
    }

    // A server that refuses this workstation says why and opens the dialog
    // with the settings as they are; nothing is written.
    void refusedWorkstationOpensTheDialog()
    {
        QVERIFY(TestEnv::stageProgramFolder(m_dir.path()));
        ConnSettings settings{"127.0.0.1", QString::number(m_port), "0", {}, {}, {}};
        settings.password = QStringLiteral("not-the-password");
        QVERIFY(ConnSettings::write(ConnSettings::filePath(), settings));
        QFile f(ConnSettings::filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        ServerComputer server(m_dir.path(), m_port);
        TDM dm;
        QString shownPassword;
        TestEnv::whenModal([&shownPassword](QWidget *w) {
            shownPassword = w->findChild<QLineEdit *>("EdtPassword")->text();
            button(w, "BtnExit")->click();
        });
        QVERIFY(!StartDataModule(dm, nullptr));
        QCOMPARE(shownPassword, settings.password);
        const QStringList shown = TestEnv::messages();
        QVERIFY2(shown.size() == 1 && shown[0].contains(TDM::wrongPasswordText(QStringLiteral("127.0.0.1:%1").arg(m_port))),
                 qPrintable(shown.join('\n')));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void dialogExitEnds()
    {
        TDM dm;
        TestEnv::whenModal([](QWidget *w) { button(w, "BtnExit")->click(); });
        QVERIFY(!StartDataModule(dm, nullptr));
        QVERIFY(!dm.isConnected());
    }

    void refusalTexts_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("expected");
        QTest::newRow("linux refused") << "Can't connect to server on '10.0.0.5' (111) QMYSQL: Unable to connect"
                                       << "无法连接到服务器，请检查MySql服务是否开启？";
        QTest::newRow("windows refused") << "Can't connect to MySQL server on 'x' (10061)"
                                         << "无法连接到服务器，请检查MySql服务是否开启？";
        QTest::newRow("linux unreachable") << "Can't connect to server on '10.9.9.9' (101)" << "网络暂时不通，请检查！";
        QTest::newRow("windows unreachable") << "Can't connect (10051)" << "网络暂时不通，请检查！";
        QTest::newRow("other") << "Access denied for user 'dbremote'@'10.0.0.111'" << "";
    }
    void refusalTexts()
    {
        QFETCH(QString, driver);
        QFETCH(QString, expected);
        QCOMPARE(Tfrmlogin_net_set_text(driver), expected);
    }

private:
    static QString Tfrmlogin_net_set_text(const QString &m);
};

QString TestStartup::Tfrmlogin_net_set_text(const QString &m) { return Tfrmlogin_net_set::knownFailureText(m); }

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
