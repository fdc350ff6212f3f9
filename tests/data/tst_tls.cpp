#include "app/loginnetset.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/connsettings.h"
#include "data/hcdata.h"
#include "data/listread.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "data/servertls.h"
#include "maintenance/dbtools.h"
#include "maintenance/restoredb.h"
#include "reference/qitacanshu.h"
#include "testenv.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Workstations over TCP on loopback: encrypted, checked against the
// certificate first seen, with this installation's own password and the
// narrow rights of the network account.
class TestTls : public QObject {
    Q_OBJECT

    LocalDbService *service() const { return DM->service(); }
    QString serverFingerprint() const
    {
        QFile f(service()->certPath());
        return f.open(QIODevice::ReadOnly) ? ServerTls::fingerprint(f.readAll()) : QString();
    }
    static ConnParams network(const QString &password = {}, const QHash<QString, QString> &fps = {})
    {
        ConnParams p = ConnParams::make(false, "127.0.0.1", QString::number(TestEnv::port()));
        p.password = password;
        p.fingerprints = fps;
        return p;
    }
    static ServerAddress here() { return {"127.0.0.1", TestEnv::port()}; }
    // A connection of its own as the network account; options as given.
    static QSqlDatabase remote(const QString &name, const QString &options, const QString &password)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QMYSQL", name);
        d.setHostName("127.0.0.1");
        d.setPort(TestEnv::port());
        d.setDatabaseName(Schema::databaseName());
        d.setUserName("dbremote");
        d.setPassword(password);
        d.setConnectOptions(options);
        d.open();
        return d;
    }
    static void drop(const QString &name)
    {
        { QSqlDatabase::database(name, false).close(); }
        QSqlDatabase::removeDatabase(name);
    }
    // The server of the test folder with a new certificate, as when its
    // folder was set up again.
    bool newCertificate()
    {
        QString error;
        const bool ok = service()->stop() && QFile::remove(service()->certPath()) &&
                        QFile::remove(service()->keyPath()) && service()->writeConfig(TestEnv::port(), {}, &error) &&
                        service()->start(&error) && service()->waitReady(120000, &error);
        service()->closeAdmin();
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init() { QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError())); }
    void cleanup() { QFile::remove(ConnSettings::filePath()); }
    void cleanupTestCase() { TestEnv::stop(); }

    // The server's own certificate, owner-only; the workstation's session is
    // encrypted and trusts the certificate it saw first.
    void workstationSessionEncrypted()
    {
        for (const QString &f : {service()->certPath(), service()->keyPath()})
            QCOMPARE(QFileInfo(f).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
        QString error;
        QVERIFY2(DM->connectTo(network(), &error), qPrintable(error));
        QCOMPARE(DM->db().userName(), QStringLiteral("dbremote"));
        QSqlQuery q = DM->run("show session status like 'Ssl_cipher'");
        QVERIFY(q.next());
        QVERIFY(!q.value(1).toString().isEmpty());
        QCOMPARE(DM->fingerprints().value(ConnSettings::fingerprintKey(here())), serverFingerprint());
        QVERIFY(DM->learnedFingerprints());
        // The connection the lists stream on is encrypted too.
        struct Sink : ListSink {
            QString *out;
            explicit Sink(QString *o) : out(o) {}
            void begin(const QList<ListColumn> &) override {}
            void row(const char *const *v, const unsigned long *len) override
            {
                if (v[1])
                    *out = QString::fromUtf8(v[1], int(len[1]));
            }
        };
        QString listCipher;
        auto list = ListRead::start("show session status like 'Ssl_cipher'", {},
                                    [&listCipher] { return std::make_unique<Sink>(&listCipher); }, [] {});
        QVERIFY(list);
        list->waitDone();
        QVERIFY2(list->error().isEmpty(), qPrintable(list->error()));
        QVERIFY(!listCipher.isEmpty());
    }

    // The password and the fingerprints stay with the connection settings,
    // enciphered, in a file only its owner reads; a file without them reads as before.
    void settingsKeepPasswordAndFingerprints()
    {
        ConnSettings s{"server-1", "3310", "0", {}, {}, {}};
        s.password = QStringLiteral("Abc23xyz");
        s.certs = ConnSettings::fingerprintsText({{"server-1:3310", serverFingerprint()}});
        QVERIFY(ConnSettings::write(ConnSettings::filePath(), s));
        const QByteArray raw = bytesOf(ConnSettings::filePath());
        QVERIFY(!raw.contains("Abc23xyz") && !raw.contains(serverFingerprint().left(11).toLatin1()));
        QCOMPARE(QFileInfo(ConnSettings::filePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        const ConnSettings back = ConnSettings::read(ConnSettings::filePath());
        QCOMPARE(back.password, s.password);
        QCOMPARE(back.fingerprints().value("server-1:3310"), serverFingerprint());
        QVERIFY(ConnSettings::write(ConnSettings::filePath(), {"server-1", "3310", "0", {}, {}, {}}));
        QVERIFY(ConnSettings::read(ConnSettings::filePath()).password.isEmpty());
        QVERIFY(ConnSettings::read(ConnSettings::filePath()).fingerprints().isEmpty());
    }

    // The right password without encryption, or encryption against another
    // certificate, gets nowhere.
    void unprotectedConnectionsRefused()
    {
        {
            QSqlDatabase d = remote("plain", "MYSQL_OPT_CONNECT_TIMEOUT=5", AppConfig::databasePassword());
            QVERIFY(!d.isOpen());
            QCOMPARE(d.lastError().nativeErrorCode(), QStringLiteral("1045"));
        }
        drop("plain");
        QTemporaryDir other;
        QString error;
        const QString cert = other.filePath("cert.pem"), key = other.filePath("key.pem");
        QVERIFY2(ServerTls::ensureCertificate(cert, key, &error), qPrintable(error));
        {
            QSqlDatabase d = remote("wrongca", "SSL_CA=" + cert, AppConfig::databasePassword());
            QVERIFY(!d.isOpen());
        }
        drop("wrongca");
        // The dump tool likewise refuses a server whose certificate is not the one given.
        QVERIFY(DM->connectTo(network(), &error));
        DbTools::Target t = DbTools::current();
        QVERIFY(!t.sslCa.isEmpty());
        t.sslCa = cert;
        const DbTools::Result r = DbTools::dump(t, other.filePath("DIzi.bak"), 60);
        QVERIFY(!r.ok);
        QVERIFY(!QFile::exists(other.filePath("DIzi.bak")));
    }

    // A server whose certificate changed is refused by name with both
    // fingerprints; nothing is written. The super user takes the new one
    // with the network password, which is checked on this workstation.
    void changedCertificateRefused()
    {
        QString error;
        QVERIFY(DM->connectTo(network(), &error));
        const QHash<QString, QString> first = DM->fingerprints();
        const QString old = serverFingerprint();
        ConnSettings s{"127.0.0.1", QString::number(TestEnv::port()), "0", {}, {}, {}};
        s.certs = ConnSettings::fingerprintsText(first);
        QVERIFY(ConnSettings::write(ConnSettings::filePath(), s));
        const QByteArray before = bytesOf(ConnSettings::filePath());
        auto countRows = [] {
            QSqlQuery q(TestEnv::admin());
            return q.exec("select count(*) from persondata41.nation_set") && q.next() ? q.value(0).toInt() : -1;
        };
        const int rows = countRows();
        DM->disconnect();

        QVERIFY(newCertificate());
        const QString now = serverFingerprint();
        QVERIFY(now != old && !now.isEmpty());
        QVERIFY(!DM->connectTo(network({}, first), &error));
        QCOMPARE(DM->lastRefusal(), TDM::Refusal::CertificateChanged);
        QVERIFY(!DM->isConnected());
        QVERIFY2(error.contains(ServerTls::readable(old)) && error.contains(ServerTls::readable(now)), qPrintable(error));

        // The dialog: the refusal, the question, a wrong password, then the right one.
        for (const QString &typed : {QStringLiteral("wrong"), AppConfig::databasePassword()}) {
            UiHooks::reset();
            UiHooks::answerNext(QMessageBox::Yes);
            Tfrmlogin_net_set dlg;
            QCOMPARE(dlg.findChild<QLineEdit *>("EdtServerName")->text(), QStringLiteral("127.0.0.1"));
            QTimer::singleShot(0, &dlg, [&dlg, typed] {
                TestEnv::whenModal([typed](QWidget *w) {
                    auto *ask = qobject_cast<QInputDialog *>(w);
                    if (!ask)
                        return;
                    ask->setTextValue(typed);
                    ask->accept();
                });
                dlg.findChild<QPushButton *>("BtnConnect")->click();
                dlg.close();
            });
            dlg.exec();
            const QStringList shown = TestEnv::messages();
            QVERIFY2(shown.size() >= 3 && shown[0].contains(ServerTls::readable(now)), qPrintable(shown.join('\n')));
            if (typed == QLatin1String("wrong")) {
                QCOMPARE(shown.last(), QStringLiteral("提示|网络密码不对，没有接受新证书！"));
                QVERIFY(!DM->isConnected());
                QVERIFY(!dlg.findChild<QPushButton *>("BtnSaveInI")->isEnabled());
            } else {
                QCOMPARE(shown.last(), QStringLiteral("提醒|与服务器数据库连接成功，请保存设置！"));
                QVERIFY(DM->isConnected());
                QCOMPARE(DM->fingerprints().value(ConnSettings::fingerprintKey(here())), now);
            }
        }
        // Only the dialog's save writes; until then file and database are as they were.
        QCOMPARE(bytesOf(ConnSettings::filePath()), before);
        QCOMPARE(countRows(), rows);
    }

    // A new installation makes its own password at the first start; the
    // password built in before does not open it.
    void newInstallationHasItsOwnPassword()
    {
        QTemporaryDir dir;
        QVERIFY(TestEnv::stageProgramFolder(dir.path()));
        LocalDbService fresh(dir.path());
        const int port = TestEnv::freePort();
        QString error;
        QVERIFY2(fresh.writeConfig(port, {"innodb_buffer_pool_size=32M", "skip-log-bin"}, &error) &&
                     fresh.initialise(&error) && fresh.start(&error) && fresh.waitReady(120000, &error) &&
                     fresh.openAdmin(&error),
                 qPrintable(error));
        const QString was = AppPaths::programDir();
        AppPaths::setProgramDir(dir.path());
        const bool made = Schema::ensure(QSqlDatabase::database(fresh.adminConnectionName(), false), &error);
        AppPaths::setProgramDir(was);
        fresh.closeAdmin();
        QVERIFY2(made, qPrintable(error));
        const QString password = fresh.networkPassword();
        QCOMPARE(password.size(), 16);
        QVERIFY(password != QLatin1String("758203"));
        QVERIFY(!bytesOf(dir.filePath("mysql/tls/network.key")).contains(password.toUtf8()));

        ConnParams p = ConnParams::make(false, "127.0.0.1", QString::number(port));
        p.password = "758203";
        QVERIFY(!DM->connectTo(p, &error));
        QCOMPARE(DM->lastRefusal(), TDM::Refusal::Password);
        QVERIFY2(error.startsWith(TDM::wrongPasswordText(QStringLiteral("127.0.0.1:%1").arg(port))), qPrintable(error));
        p.password = password;
        QVERIFY2(DM->connectTo(p, &error), qPrintable(error));
        DM->disconnect();
        QVERIFY(fresh.stop());
    }

    // No table of the personnel database is made, changed or dropped by the
    // network account, and the server's own database is closed to it.
    void networkAccountRights_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        // The network account reaches the login alone: no row of any table.
        QTest::newRow("select") << "select count(*) from baseinfo" << false;
        QTest::newRow("insert") << "insert into nation_set (nation) values ('测试族')" << false;
        QTest::newRow("update") << "update baseset set alerdays = alerdays" << false;
        QTest::newRow("delete") << "delete from daily" << false;
        QTest::newRow("the login's operator list") << "call persondata41.hc_operator_names()" << true;
        QTest::newRow("drop table") << "drop table baseinfo" << false;
        QTest::newRow("truncate") << "truncate table operator" << false;
        QTest::newRow("rename") << "rename table baseinfo to baseinfo_x" << false;
        QTest::newRow("alter") << "alter table baseinfo add column x int" << false;
        QTest::newRow("create") << "create table x (i int primary key)" << false;
        QTest::newRow("drop database") << "drop database persondata41" << false;
        QTest::newRow("mysql.user") << "select count(*) from mysql.user" << false;
        QTest::newRow("mysql.global_priv") << "select count(*) from mysql.global_priv" << false;
        QTest::newRow("swap outside a restore") << "call persondata41.hc_swap_restore()" << false;
    }
    void networkAccountRights()
    {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        QString error;
        QVERIFY(DM->connectTo(network(), &error));
        QSqlQuery q(DM->db());
        QVERIFY2(q.exec(sql) == allowed, qPrintable(q.lastError().text()));
        if (!allowed) {
            QSqlQuery still(TestEnv::admin());
            QVERIFY(still.exec("select count(*) from information_schema.tables where table_schema='persondata41' "
                               "and table_name='baseinfo'") && still.next());
            QCOMPARE(still.value(0).toInt(), 1);
        }
    }

    // Backup and restore from a workstation: the round trip over the encrypted connection.
    void backupAndRestoreFromWorkstation()
    {
        QString error;
        // Logged in as the super user: its rights of backup and restore.
        QVERIFY(DM->connectTo(TestEnv::asSuperUser(network()), &error));
        DM->exec("insert into daily (DailyDate, DailyTitle) values ('2026-01-02', '备份前')");
        QTemporaryDir dir;
        const QString file = dir.filePath("DIzi20260102.bak");
        const DbTools::Result dumped = DbTools::dump(DbTools::current(), file, 120);
        QVERIFY2(dumped.ok, qPrintable(dumped.error));
        DM->exec("delete from daily");
        DM->exec("insert into nation_set (nation) values ('备份后')");
        const RestoreDb::Outcome out = RestoreDb::run(file, 120);
        QVERIFY2(out.ok, qPrintable(out.error));
        QCOMPARE(DM->db().userName(), QStringLiteral("hco_1"));
        QCOMPARE(DM->scalar("select count(*) from daily where DailyTitle='备份前'").toInt(), 1);
        QCOMPARE(DM->scalar("select count(*) from nation_set where nation='备份后'").toInt(), 0);
        QCOMPARE(DM->scalar("select count(*) from information_schema.schemata where schema_name=?",
                            {Schema::stagingDatabase()})
                     .toInt(),
                 0);
    }

    // On the server computer the super user alone sees the network password
    // and the certificate's fingerprint; a new password shuts out the old one.
    void superUserSeesAndChangesThePassword()
    {
        CurrentOperator = QStringLiteral("张三");
        {
            Tfrmqitacanshu other;
            QVERIFY(!other.findChild<QLineEdit *>("NetPasswordEdt"));
        }
        CurrentOperator = QStringLiteral("管理员");
        Tfrmqitacanshu dlg;
        auto *shown = dlg.findChild<QLineEdit *>("NetPasswordEdt");
        QVERIFY(shown);
        QCOMPARE(shown->text(), AppConfig::databasePassword());
        QCOMPARE(dlg.findChild<QLabel *>("CertFpLbl")->text(), ServerTls::readable(serverFingerprint()));
        UiHooks::answerNext(QMessageBox::Yes);
        dlg.findChild<QPushButton *>("NetPasswordBtn")->click();
        const QString changed = shown->text();
        QVERIFY(changed != AppConfig::databasePassword() && changed.size() == 16);
        QCOMPARE(service()->networkPassword(), changed);
        QString error;
        QVERIFY(!DM->connectTo(network(AppConfig::databasePassword()), &error));
        QCOMPARE(DM->lastRefusal(), TDM::Refusal::Password);
        QVERIFY2(DM->connectTo(network(changed), &error), qPrintable(error));
        // The network account cannot change it itself. Back to the password the other tests use.
        QVERIFY(!Schema::setNetworkPassword(DM->db(), AppConfig::databasePassword(), &error));
        QVERIFY(service()->openAdmin(&error));
        QVERIFY(Schema::setNetworkPassword(QSqlDatabase::database(service()->adminConnectionName(), false),
                                           AppConfig::databasePassword(), &error));
        service()->closeAdmin();
        QVERIFY(service()->setNetworkPassword(AppConfig::databasePassword(), &error));
    }

    // The dialog proposes the port this folder's server uses, and in local
    // mode reaches this folder's server through its socket.
    void dialogProposesThisFoldersPort()
    {
        AppConfig::set("Server/DefaultPort", 3310);
        Tfrmlogin_net_set dlg;
        auto *port = dlg.findChild<QLineEdit *>("EdtPort");
        QCOMPARE(port->text(), QString::number(TestEnv::port()));
        port->clear();
        QFocusEvent left(QEvent::FocusOut);
        QApplication::sendEvent(port, &left);
        QCOMPARE(port->text(), QString::number(TestEnv::port()));
        dlg.findChild<QCheckBox *>("CheckBox1")->click();
        QVERIFY(!dlg.findChild<QLineEdit *>("EdtPassword")->isEnabled());
        dlg.findChild<QPushButton *>("BtnConnect")->click();
        QCOMPARE(TestEnv::messages().last(), QStringLiteral("提醒|与服务器数据库连接成功，请保存设置！"));
        QVERIFY(DM->db().connectOptions().contains(service()->socketPath()));
    }
};

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
