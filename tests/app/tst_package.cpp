/*
 * Builds the Debian package from the current build with scripts/package.sh and installs it. It
 * then starts the installed program on a private Xvfb display, drives the first login with
 * xdotool, and removes the package again. initTestCase sets m_skip or starts the display.
 * installStartLoginRemove runs its steps in order, each relying on the one before. cleanupTestCase
 * ends the program, removes a package left installed and stops Xvfb, and does nothing when the run
 * was skipped. localTitle reads the SQLite settings file to check the company name the program
 * saved.
 */
#include "data/schema.h"
#include "testenv.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// The Debian package as a user meets it: built from the program already
// built, installed with its dependencies, started from the menu's command on
// a display, the first login (the initial password replaced, the company
// named), then removed; the account's program folder stays.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set in initTestCase to ":N" and passed as DISPLAY to xdotool and the program.
    QString m_display;
    QProcess m_xvfb;
    // Kept as a member so cleanupTestCase can still end the program when a check fails midway.
    QProcess m_program;
    // Non-empty when the test is skipped; the text is the reason, and cleanupTestCase reads it.
    QString m_skip;

    static QString userFolder(const QString &home) { return home + "/.local/share/hcperson"; }

    // Runs a command to its end; its output, or a null string when it failed.
    static QString run(const QString &program, const QStringList &args, int timeoutMs = 600000,
                       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        // The default timeout is 600000 ms, ten minutes, which leaves room for building and
        // installing.
        const bool done = p.waitForFinished(timeoutMs);
        const QString out = QString::fromLocal8Bit(p.readAll());
        if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(' ')), qPrintable(out));
            return {};
        }
        // Success with no output gives an empty but non-null string, so callers can test isNull()
        // for failure alone.
        return out.isNull() ? QStringLiteral("") : out;
    }
    static bool installed()
    {
        QProcess p;
        p.start("dpkg-query", {"-W", "-f=${Status}", "hcperson"});
        p.waitForFinished();
        // Any other status, or no output, gives false.
        return p.readAll().contains("install ok installed");
    }
    QString xdo(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        return run("xdotool", args, 20000, env);
    }
    // The first visible window whose title matches; empty after timeoutMs or
    // when the program ended.
    QString waitWindow(const QString &title, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        // The loop also stops when the program has ended, so a crash does not wait out the full
        // timeout.
        while (!deadline.hasExpired() && m_program.state() == QProcess::Running) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", m_display);
            p.setProcessEnvironment(env);
            // --name takes a regular expression, which is why callers anchor titles with ^ and $.
            p.start("xdotool", {"search", "--onlyvisible", "--name", title});
            p.waitForFinished();
            const QStringList ids = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            if (!ids.isEmpty())
                return ids.last();
            QTest::qWait(250);
        }
        return {};
    }
    // Puts the keyboard on the window and types: text, then the keys.
    void typeInto(const QString &window, const QString &text, const QStringList &keys)
    {
        xdo({"windowfocus", window});
        // The pauses let focus and keystrokes arrive before the next xdotool command.
        QTest::qWait(300);
        if (!text.isEmpty())
            xdo({"type", "--delay", "30", text});
        for (const QString &k : keys) {
            xdo({"key", k});
            QTest::qWait(200);
        }
    }
    static QString localTitle(const QString &file)
    {
        QString title = "<unreadable>";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pkg");
            db.setDatabaseName(file);
            QSqlQuery q(db);
            // Any failure leaves "<unreadable>", which never equals an expected company name.
            if (db.open() && q.exec("select Title from baseset") && q.next())
                title = q.value(0).toString();
            q.finish();
            db.close();
        }
        // The inner block lets db and q go out of scope first, because removeDatabase expects no
        // handles to the connection to remain.
        QSqlDatabase::removeDatabase("pkg");
        return title;
    }

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            m_skip = "needs root: it installs and removes the Debian package hcperson";
        // Checking m_skip stops the search at the first missing tool, so that tool's name is the
        // one reported.
        for (const char *tool : {"dpkg", "dpkg-deb", "dpkg-shlibdeps", "apt-get", "Xvfb", "xdotool"})
            if (m_skip.isEmpty() && QStandardPaths::findExecutable(tool).isEmpty())
                m_skip = QString("needs %1 (scripts/deps.sh installs it)").arg(tool);
        if (m_skip.isEmpty() && installed())
            m_skip = "hcperson is installed on this machine already; the test would replace and remove it";
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY(m_dir.isValid());
        // A display of its own.
        int n = 150;
        // Starts at display 150 and moves past any number with a socket or lock file; if X150
        // exists, :151 is tried next.
        while (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
            ++n;
        m_display = QString(":%1").arg(n);
        m_xvfb.start("Xvfb", {m_display, "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        QVERIFY(m_xvfb.waitForStarted());
        // The socket file shows that the server is up before anything is drawn on it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)), 10000);
    }

    void cleanupTestCase()
    {
        if (!m_skip.isEmpty())
            return;
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            // If terminate has not ended the program within 60 seconds, it is killed.
            if (!m_program.waitForFinished(60000))
                m_program.kill();
        }
        // A package left installed by a failed check is removed here.
        if (installed())
            run("dpkg", {"-r", "hcperson"});
        m_xvfb.terminate();
        m_xvfb.waitForFinished();
    }

    void installStartLoginRemove()
    {
        // Built from this build folder's program.
        const QString source = QDir::cleanPath(QStringLiteral(HC_DIST_DIR) + "/..");
        const QString build = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
        const QString out = m_dir.filePath("out");
        const QString built = run("bash", {source + "/scripts/package.sh", build, out}).trimmed();
        QVERIFY(!built.isNull());
        // The last line of the script's output is taken as the path of the .deb.
        const QString deb = built.section('\n', -1);
        QVERIFY2(QFileInfo(deb).fileName().contains(QRegularExpression("^hcperson_[0-9.]+_amd64\\.deb$")), qPrintable(deb));
        const QString depends = run("dpkg-deb", {"-f", deb, "Depends"});
        for (const char *need : {"mariadb-server-core", "mariadb-client", "libqt6sql6-mysql", "libqt6sql6-sqlite", "libqt6widgets6", "fonts-noto-cjk"})
            QVERIFY2(depends.contains(need), qPrintable(depends));
        // The pattern ends at a comma, a space or the end of the field, so "mariadb-server-core"
        // does not match but a bare "mariadb-server" dependency would.
        QVERIFY2(!depends.contains(QRegularExpression("mariadb-server(,|\\s|$)")), qPrintable(depends));

        // Installed, with what it depends on.
        if (run("dpkg", {"-i", deb}).isNull())
            QVERIFY(!run("apt-get", {"install", "-f", "-y", "-q"}).isNull());
        QVERIFY(installed());
        QVERIFY(QFileInfo("/opt/hcperson/hcperson").isExecutable());
        QFile desktop("/usr/share/applications/hcperson.desktop");
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(desktop.readAll());
        for (const char *line : {"Name=Personnel Archive", "Name[zh_CN]=衡川人事档案管理系统", "Exec=/opt/hcperson/hcperson",
                                 "Icon=hcperson", "Type=Application"})
            QVERIFY2(entry.contains(QString::fromUtf8(line) + '\n'), line);
        QVERIFY(QFile::exists("/usr/share/icons/hicolor/256x256/apps/hcperson.png"));
        QVERIFY(QFile::exists("/usr/share/icons/hicolor/scalable/apps/hcperson.svg"));

        // A user whose program folder holds only the connection (local server
        // on a free port), quick starts and an older settings file.
        const QString home = m_dir.filePath("home");
        const QString folder = userFolder(home);
        QVERIFY(QDir().mkpath(folder));
        QString error;
        QVERIFY2(TestEnv::localModeFolder(folder, &error) > 0, qPrintable(error));
        // A settings file of an earlier version, still with its made-up company name.
        QVERIFY2(Schema::createLocalFile(folder + "/persontemp.mdb", &error), qPrintable(error));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
            db.setDatabaseName(folder + "/persontemp.mdb");
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("update baseset set Title='衡川科技有限公司'"));
            // Sets the file's SQLite user_version to 0.
            QVERIFY(q.exec("pragma user_version=0"));
            db.close();
        }
        QSqlDatabase::removeDatabase("older");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without QT_QPA_PLATFORM from the runner, the program uses DISPLAY. Removing
        // XDG_DATA_HOME and setting HOME puts the program's data under home/.local/share, the
        // folder userFolder returns.
        env.remove("QT_QPA_PLATFORM");
        env.remove("XDG_DATA_HOME");
        env.insert("HOME", home);
        env.insert("DISPLAY", m_display);
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.setWorkingDirectory(home);
        m_program.start("/usr/bin/hcperson", {});
        QVERIFY(m_program.waitForStarted());

        // The first login: the initial password, replaced at once.
        const QString login = waitWindow("^登陆$", 240000);
        QVERIFY2(!login.isEmpty(), m_program.readAll().constData());
        // These files must already exist when the login window appears.
        QVERIFY(QFileInfo(folder + "/persontemp.mdb").isFile());
        QVERIFY(QFileInfo(folder + "/report/baseinfo.rmf").isFile());
        QVERIFY(QFileInfo(folder + "/mysql/my.ini").isFile());
        typeInto(login, "123", {"Return"});
        const QString change = waitWindow("^修改口令$", 30000);
        QVERIFY2(!change.isEmpty(), m_program.readAll().constData());
        // Empty text and no keys only give the window focus. The new password is then typed twice,
        // with Return after each.
        typeInto(change, "", {});
        xdo({"type", "--delay", "30", "Pkg2026"});
        xdo({"key", "Return"});
        xdo({"type", "--delay", "30", "Pkg2026"});
        xdo({"key", "Return"});
        QTest::qWait(200);
        xdo({"key", "space"});
        const QString done = waitWindow("^提示$", 30000);
        QVERIFY2(!done.isEmpty(), m_program.readAll().constData());
        typeInto(done, "", {"Return"});
        // The super user names the company: the made-up name counts as none.
        const QString company = waitWindow("^单位名称$", 30000);
        QVERIFY2(!company.isEmpty(), m_program.readAll().constData());
        typeInto(company, "Package Test Co", {"Return"});
        QVERIFY2(!waitWindow("^衡川人事档案管理系统 +V", 60000).isEmpty(), m_program.readAll().constData());
        QTest::qWait(1000);

        // Ended the normal way: the folder's server is shut down.
        m_program.terminate();
        QVERIFY(m_program.waitForFinished(120000));
        // The company name typed above must now be saved in the settings file.
        QCOMPARE(localTitle(folder + "/persontemp.mdb"), QStringLiteral("Package Test Co"));
        QVERIFY(QFileInfo(folder + "/data/persondata41").isDir());

        // Removed: the program, its menu entry and icon go, the data stay.
        QVERIFY(!run("dpkg", {"-r", "hcperson"}).isNull());
        QVERIFY(!installed());
        QVERIFY(!QFile::exists("/opt/hcperson/hcperson"));
        QVERIFY(!QFile::exists("/usr/share/applications/hcperson.desktop"));
        // The data folder and settings file must outlive dpkg -r.
        QVERIFY(QFileInfo(folder + "/data/persondata41").isDir());
        QCOMPARE(localTitle(folder + "/persontemp.mdb"), QStringLiteral("Package Test Co"));
        QVERIFY(QFile::exists(folder + "/Dedaduruzove.ini"));
    }
};

// QTEST_GUILESS_MAIN makes no GUI application in the test itself; the program under test runs as
// its own process.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
