/*
 * Checks that the server computer's database can run as a systemd service: the script and the
 * packaged template produce units that systemd-analyze accepts, and the unit's ExecStart command
 * starts this folder's server. initTestCase prepares one temporary program folder, a free port and
 * an initialised data folder, which both tests share. The second test then connects through the
 * data module, which must find the server already running, leave it running, and let the service's
 * own stop end it with exit code 0.
 */
#include "app/loginnetset.h"
#include "app/programfolder.h"
#include "data/connsettings.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "testenv.h"
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The server computer's database as a systemd service (scripts/hcperson-service
// and the package's unit): the units pass systemd's own check, and the command
// they run starts the folder's server, which the program uses and leaves running.
class TestService : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_folder;
    int m_port = 0;

    static QString script() { return QDir::cleanPath(QStringLiteral(HC_DIST_DIR "/../scripts/hcperson-service")); }
    // Runs a program to completion with stdout and stderr merged, waiting up to two minutes.
    static QString run(const QString &program, const QStringList &args, int *code = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(120000);
        if (code)
            *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromLocal8Bit(p.readAll());
    }
    // systemd's check of a unit file; empty when it passes.
    static QString verify(const QString &path)
    {
        int code = -1;
        const QString out = run(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), path}, &code);
        // Exit code 0 is not enough: any output naming the unit's file counts as a problem, so
        // warnings also fail the check, with the exit code appended to the text.
        return code == 0 && !out.contains(QFileInfo(path).fileName()) ? QString() : out + QStringLiteral("(exit %1)").arg(code);
    }

private slots:
    void initTestCase()
    {
        // Message boxes go to the test hooks and the start-up pause is zero, so nothing waits on a
        // user.
        UiHooks::enable(true);
        AppConfig::set(QStringLiteral("Startup/StatusPauseMs"), 0);
        m_folder = m_dir.path() + QStringLiteral("/program");
        QString error;
        QVERIFY2(ProgramFolder::prepare(m_folder, QStringLiteral(HC_DIST_DIR), &error), qPrintable(error));
        // The port is written into the server's configuration here and is checked against @@port
        // later.
        m_port = TestEnv::freePort();
        // As after the program's first start on the server computer.
        LocalDbService s(m_folder);
        // Writes the folder's server configuration for the chosen port and creates its data
        // folder, so the unit's command has a ready server to start.
        QVERIFY2(s.writeConfig(m_port, {"innodb_buffer_pool_size=64M", "skip-log-bin"}, &error) && s.initialise(&error),
                 qPrintable(error));
    }

    void unitsPassSystemdsCheck()
    {
        // Skipped rather than failed on machines without systemd's tools.
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
            QSKIP("systemd-analyze is not installed");
        int code = -1;
        const QString name = run(script(), {QStringLiteral("name"), m_folder}, &code).trimmed();
        QCOMPARE(code, 0);
        // The script names the unit after the folder, with the fixed prefix and suffix required
        // here.
        QVERIFY2(name.startsWith("hcperson-db-") && name.endsWith(".service"), qPrintable(name));
        const QString unit = run(script(), {QStringLiteral("unit"), m_folder}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(unit.contains("User=" + LocalDbService::localAccount()), qPrintable(unit));
        QVERIFY2(unit.contains("WantedBy=multi-user.target"), qPrintable(unit));
        QTemporaryDir units;
        // The unit is written under the name the script gave, because systemd-analyze judges a
        // unit by its file name.
        QFile f(units.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(unit.toUtf8());
        f.close();
        QString problems = verify(f.fileName());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        // The package's unit, with its command where this checkout has it.
        QFile shipped(QDir::cleanPath(QStringLiteral(HC_DIST_DIR "/../packaging/hcperson-db@.service")));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(shipped.readAll());
        // The exact line, newline included, must exist, so that the replacement below rewrites the
        // command and nothing else.
        QVERIFY(text.contains("ExecStart=/opt/hcperson/hcperson-service run\n"));
        // Points the template's command at this checkout's script, so the command systemd checks
        // exists.
        text.replace("/opt/hcperson/hcperson-service", script());
        QFile templ(units.filePath("hcperson-db@.service"));
        QVERIFY(templ.open(QIODevice::WriteOnly));
        templ.write(text.toUtf8());
        templ.close();
        // Verifies the instance named after the local account; no such file is written, so
        // systemd-analyze must resolve it through the template written beside it.
        problems = verify(units.filePath("hcperson-db@" + LocalDbService::localAccount() + ".service"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The unit's own command line starts the folder's server; the program
    // uses it and leaves it running; the service's stop ends it cleanly.
    void unitsCommandRunsTheFoldersServer()
    {
        int code = -1;
        const QString unit = run(script(), {QStringLiteral("unit"), m_folder}, &code);
        // Takes the quoted program and quoted folder from the unit's ExecStart line;
        // MultilineOption lets ^ and $ match that single line.
        const QRegularExpressionMatch m = QRegularExpression("^ExecStart=\"([^\"]+)\" run \"([^\"]+)\"$",
                                                             QRegularExpression::MultilineOption).match(unit);
        QVERIFY2(m.hasMatch(), qPrintable(unit));
        QProcess service;
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(m.captured(1), {"run", m.captured(2)});
        LocalDbService s(m_folder);
        QString error;
        // On failure the service's own output is added to the error.
        QVERIFY2(s.waitReady(120000, &error), qPrintable(error + service.readAll()));
        // The folder's server pid equals the started process's pid, so the command must become the
        // server itself rather than start it as a child.
        QCOMPARE(s.runningPid(), service.processId());
        {
            QSqlQuery q(QSqlDatabase::database(s.adminConnectionName(), false));
            QVERIFY(q.exec("select @@datadir, @@port") && q.next());
            // The server's data directory is the folder's data folder, reported with a trailing
            // slash.
            QCOMPARE(q.value(0).toString(), m_folder + "/data/");
            QCOMPARE(q.value(1).toInt(), m_port);
        }
        s.closeAdmin();

        AppPaths::setProgramDir(m_folder);
        // Settings for local mode (stage 1) on the service's port, in the folder the data module
        // now reads.
        QVERIFY(ConnSettings::write(ConnSettings::filePath(), {"127.0.0.1", QString::number(m_port), "1", {}, {}, {}}));
        {
            TDM dm;
            QVERIFY2(StartDataModule(dm, nullptr), qPrintable(TestEnv::messages().join('\n')));
            // The data module found the server running and did not start it, so it must not stop
            // it when it is destroyed.
            QVERIFY(!dm.service()->startedByUs());
            QCOMPARE(dm.scalar("select count(*) from nation_set").toInt(), 56);
        }
        QCOMPARE(s.runningPid(), service.processId());
        QVERIFY(service.state() == QProcess::Running);

        // terminate() sends SIGTERM, as a service stop does, and the server must still exit
        // normally with code 0 and leave no running pid.
        service.terminate();
        QVERIFY(service.waitForFinished(120000));
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(s.runningPid(), 0);
    }
};

QTEST_MAIN(TestService)
#include "tst_service.moc"
