/*
 * Sets up and tears down what every benchmark program shares, and offers three helpers for use
 * between those two steps. The helpers are a resident-memory reading, a local-mode floor
 * connection and a switch for the change log's triggers. main must run first, since the helpers
 * rely on the server TestEnv starts.
 */
#include "benchsupport.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "floorclient.h"
#include "ground/msgbox.h"
#include "testenv.h"
#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>

int Bench::main(int argc, char **argv, const std::function<int(int &, char **)> &setUp,
                const std::function<void()> &tearDown)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UiHooks::enable(true);
    if (!TestEnv::start(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(TestEnv::lastError()));
        return 1;
    }
    // setUp sees the command line first; only a negative result lets Google Benchmark take its own
    // flags from what is left.
    int rc = setUp(argc, argv);
    if (rc < 0) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        rc = 0;
    }
    if (tearDown)
        tearDown();
    TestEnv::stop();
    return rc;
}

double Bench::residentMb()
{
    // What the process holds: heap freed by the generator and the floor
    // client goes back to the system first.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

bool Bench::connectLocal(FloorClient &c)
{
    return c.connect("localhost", TestEnv::port(), LocalDbService::localAccount().toStdString(), "persondata41",
                     LocalDbService(TestEnv::programDir()).socketPath().toStdString());
}

void Bench::setChangeLog(bool on)
{
    QString error;
    if (on) {
        if (!Audit::ensure(TestEnv::admin(), &error))
            qFatal("%s", qPrintable(error));
        return;
    }
    if (!Audit::dropTriggers(TestEnv::admin(), Schema::databaseName(), &error))
        qFatal("%s", qPrintable(error));
}
