// bench_startup: the program's start beside its floor, run by run.
//   ours:  the program started in a copy of the program folder (settings file
//          present, local mode, status lines without their pauses) until its
//          login window is on the screen; found by xdotool under Xvfb.
//   floor: the same folder's database server started by hand with the same
//          my.ini until the first connection through its socket succeeds.
// Each run ends with a clean shutdown of the server, so both start it cold.
// Usage: bench_startup [runs]   (needs Xvfb and xdotool)
#include "data/localservice.h"
#include "testenv.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <mysql.h>
#include <vector>

namespace {
const char *const kDisplay = ":95";

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
    std::exit(1);
}

QProcessEnvironment displayEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", kDisplay);
    env.remove("QT_QPA_PLATFORM");
    return env;
}

bool loginShown()
{
    QProcess x;
    x.setProcessEnvironment(displayEnv());
    x.start("xdotool", {"search", "--onlyvisible", "--name", "^登陆$"});
    x.waitForFinished(5000);
    return x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
}

bool serverGone(const LocalDbService &s, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (s.runningPid() != 0) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The program to its login window, in ms; the program and its server ended after.
double programRun(const QString &folder, const LocalDbService &s)
{
    QProcess p;
    p.setProcessEnvironment(displayEnv());
    p.setProgram(folder + "/hcperson");
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start();
    while (!loginShown()) {
        if (p.state() == QProcess::NotRunning || t.elapsed() > 180000)
            fail("the program ended or showed no login window; see " + s.errorLogPath());
        QThread::msleep(2);
    }
    const double ms = t.nsecsElapsed() / 1e6;
    p.terminate();
    if (!p.waitForFinished(60000) || !serverGone(s, 60000))
        fail("the program did not end with its server");
    return ms;
}

// The server to its first connection, in ms; the server shut down after.
double floorRun(const LocalDbService &s)
{
    QStringList args{"--defaults-file=" + s.configPath()};
    if (LocalDbService::runningAsRoot())
        args << "--user=root";
    QDir().mkpath(s.socketDir());
    const QString server = QStandardPaths::findExecutable("mariadbd", {"/usr/sbin", "/usr/bin"});
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(server, args);
    const QByteArray socket = s.socketPath().toLocal8Bit();
    const QByteArray user = LocalDbService::localAccount().toLocal8Bit();
    double ms = -1;
    while (ms < 0) {
        MYSQL *c = mysql_init(nullptr);
        if (mysql_real_connect(c, "localhost", user.constData(), nullptr, nullptr, 0, socket.constData(), 0))
            ms = t.nsecsElapsed() / 1e6;
        mysql_close(c);
        if (ms < 0) {
            if (p.state() == QProcess::NotRunning || t.elapsed() > 180000)
                fail("the server did not start; see " + s.errorLogPath());
            QThread::msleep(1);
        }
    }
    p.terminate();
    if (!p.waitForFinished(60000) || !serverGone(s, 60000))
        fail("the server did not shut down");
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty())
        fail("Xvfb and xdotool are needed");
    mysql_library_init(0, nullptr, nullptr);

    // A copy of the built program folder with its own port and settings.
    const QString work = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("startup-program");
    QDir(work).removeRecursively();
    if (QProcess::execute("cp", {"-a", HC_PROGRAM_DIR, work}) != 0)
        fail("cannot copy " + QString(HC_PROGRAM_DIR));
    QString error;
    if (TestEnv::localModeFolder(work, &error) == 0)
        fail(error);

    QProcess xvfb;
    xvfb.start("Xvfb", {kDisplay, "-screen", "0", "1366x768x24"});
    if (!xvfb.waitForStarted())
        fail("Xvfb did not start");
    QThread::msleep(1000);

    const LocalDbService service(work);
    // The first start makes the data folder and the database: not timed.
    const double first = programRun(work, service);
    std::printf("first start (data folder made): %.0f ms\n", first);

    std::vector<double> ours, floor;
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            floor.push_back(floorRun(service));
            ours.push_back(programRun(work, service));
        } else {
            ours.push_back(programRun(work, service));
            floor.push_back(floorRun(service));
        }
        std::printf("run %d: program to its login window %.0f ms, server to its first connection %.0f ms\n", i + 1,
                    ours.back(), floor.back());
        std::fflush(stdout);
    }
    const double o = median(ours), f = median(floor);
    std::printf("median: program %.0f ms, server %.0f ms, ratio %.2f\n", o, f, f > 0 ? o / f : 0);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    mysql_library_end();
    return 0;
}
