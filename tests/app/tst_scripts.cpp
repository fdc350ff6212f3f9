#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The README's two commands: the run command builds the program and its
// folder only; the test command builds the tests, in the same build folder.
// Both run on a copy of the project whose package step does nothing, whose
// builds are dry runs and whose program and test runner only say they ran.
class TestScripts : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root;

    static bool writeScript(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(text);
        f.close();
        return f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    // Runs one of the copy's scripts; its whole output, or empty when it failed.
    QString run(const QString &script)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", m_root + "/bin:" + env.value("PATH"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("bash", {m_root + "/scripts/" + script});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("%s", p.readAll().constData());
            return {};
        }
        return QString::fromLocal8Bit(p.readAll());
    }
    // The sources a build output compiles.
    static QStringList compiled(const QString &out)
    {
        QStringList files;
        static const QRegularExpression re(QStringLiteral(" -c (\\S+\\.cpp)"));
        for (auto it = re.globalMatch(out); it.hasNext();)
            files << it.next().captured(1);
        return files;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/project";
        const QString src = QDir::cleanPath(QStringLiteral(HC_DIST_DIR) + "/..");
        QDir root;
        QVERIFY(root.mkpath(m_root + "/scripts"));
        QVERIFY(root.mkpath(m_root + "/bin"));
        QVERIFY(root.mkpath(m_root + "/build/program"));
        for (const char *entry : {"CMakeLists.txt", "src", "dist", "tests", "bench"})
            QVERIFY(QFile::link(src + "/" + entry, m_root + "/" + entry));
        for (const char *script : {"run.sh", "test.sh", "build.sh"})
            QVERIFY(QFile::copy(src + "/scripts/" + script, m_root + "/scripts/" + script));
        QVERIFY(writeScript(m_root + "/scripts/deps.sh", "#!/bin/sh\nexit 0\n"));
        const QString cmake = QStandardPaths::findExecutable("cmake");
        QVERIFY(!cmake.isEmpty());
        // Builds are dry runs: the build tool only prints what it would do,
        // going on past what a dry run cannot have made (generated sources
        // and the shared libraries stand there empty, the static ones are missing).
        QVERIFY(writeScript(m_root + "/bin/cmake",
                            QStringLiteral("#!/bin/sh\n"
                                           "case \" $* \" in *\" --build \"*)\n"
                                           "  for d in $(find build -type d -name '*_autogen.dir'); do\n"
                                           "    out=\"$(dirname \"$(dirname \"$d\")\")/$(basename \"$d\" .dir)\"\n"
                                           "    mkdir -p \"$out\" && touch \"$out/mocs_compilation.cpp\"\n"
                                           "  done\n"
                                           "  for lib in $(cd build && grep -ho -- '-o [^ ]*\\.so' CMakeFiles/*.dir/link.txt | cut -c4-); do\n"
                                           "    mkdir -p \"build/$(dirname \"$lib\")\" && touch \"build/$lib\"\n"
                                           "  done\n"
                                           "  %1 \"$@\" -- -n -k\n"
                                           "  exit 0 ;;\n"
                                           "esac\n"
                                           "exec %1 \"$@\"\n")
                                .arg(cmake)
                                .toLocal8Bit()));
        QVERIFY(writeScript(m_root + "/bin/ctest", "#!/bin/sh\necho tests-ran\n"));
        QVERIFY(writeScript(m_root + "/build/program/hcperson", "#!/bin/sh\necho program-started\n"));
    }

    void runBuildsTheProgramOnlyAndTestBuildsTheTests()
    {
        const QString runOut = run("run.sh");
        QVERIFY(runOut.contains("program-started"));
        const QStringList runBuilt = compiled(runOut);
        QVERIFY(runBuilt.contains(m_root + "/src/app/launcher.cpp"));
        QVERIFY(runBuilt.contains(m_root + "/src/app/stage.cpp"));
        QCOMPARE(runBuilt.filter(m_root + "/tests/"), QStringList());
        QVERIFY(QFileInfo::exists(m_root + "/build/CMakeCache.txt"));

        // The test command uses the same build folder and builds the tests.
        const QString testOut = run("test.sh");
        QVERIFY(testOut.contains("tests-ran"));
        QVERIFY(compiled(testOut).contains(m_root + "/tests/access/tst_access.cpp"));
    }

    // The setup installs the program's own server and tools, never Debian's
    // system-wide server (its service would run on port 3306) for the program;
    // the tests' list adds what the cluster test needs.
    void setupInstallsNoSystemServerForTheProgram()
    {
        const QString deps = QDir::cleanPath(QStringLiteral(HC_DIST_DIR) + "/../scripts/deps.sh");
        const auto list = [&](const QStringList &args) {
            QProcess p;
            p.start("bash", QStringList{deps, "--list"} + args);
            if (!p.waitForFinished(30000) || p.exitCode() != 0)
                return QStringList{"<failed>"};
            return QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        };
        const QStringList program = list({});
        for (const char *need : {"mariadb-server-core", "mariadb-client", "libqt6sql6-mysql", "fonts-noto-cjk"})
            QVERIFY2(program.contains(need), qPrintable(program.join(' ')));
        QVERIFY2(!program.contains("mariadb-server"), qPrintable(program.join(' ')));
        const QStringList tests = list({"--tests"});
        for (const QString &p : program)
            QVERIFY(tests.contains(p));
        for (const char *need : {"galera-4", "mariadb-backup", "xvfb", "xdotool"})
            QVERIFY2(tests.contains(need), qPrintable(tests.join(' ')));
        // The test command installs the tests' list.
        QFile test(QDir::cleanPath(QStringLiteral(HC_DIST_DIR) + "/../scripts/test.sh"));
        QVERIFY(test.open(QIODevice::ReadOnly));
        QVERIFY(test.readAll().contains("scripts/deps.sh --tests\n"));
    }
};

QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
