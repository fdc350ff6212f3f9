#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "benchsupport.h"
#include "datagen.h"
#include "maintenance/backup.h"
#include "maintenance/dbtools.h"
#include "testenv.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <benchmark/benchmark.h>

// Backup and restore of a filled database, each beside its floor: the same
// tool with the same options run by hand (arguments on its command line,
// output or input redirected to the file, nothing else).
namespace {
int g_filled = -1;

QString folder() { return TestEnv::programDir() + QStringLiteral("/backup/"); }
QString ourFile() { return folder() + QStringLiteral("DIzi_bench.bak"); }
QString floorFile() { return folder() + QStringLiteral("floor.bak"); }

void ensure(int n)
{
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    DataGen::fill(n);
    QDir().mkpath(folder());
    g_filled = n;
}

QStringList byHand()
{
    return {QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=%1").arg(TestEnv::port()),
            QStringLiteral("--user=root"), QStringLiteral("--default-character-set=utf8mb4")};
}

// The tool run the plainest way; false when it failed.
bool runByHand(const QString &program, const QStringList &args, const QString &in, const QString &out)
{
    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    if (!out.isEmpty())
        p.setStandardOutputFile(out, QIODevice::Truncate);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void dumpByHand()
{
    if (!runByHand(DbTools::dumpProgram(),
                   byHand() << QStringLiteral("--single-transaction") << QStringLiteral("--hex-blob")
                            << QStringLiteral("--no-tablespaces") << QStringLiteral("persondata41"),
                   {}, floorFile()))
        qFatal("mariadb-dump failed");
}
}

// What the backup screen runs after its question: the dump with its progress
// shown on a bar, the temporary file put in place.
static void BM_Backup(benchmark::State &state)
{
    ensure(int(state.range(0)));
    QProgressBar bar;
    QString message;
    for (auto _ : state)
        if (!Backup::makeDump(ourFile(), 100000, &bar, &message))
            state.SkipWithError(qPrintable(message));
    state.counters["MB"] = double(QFileInfo(ourFile()).size()) / 1e6;
}

static void BM_BackupByHand(benchmark::State &state)
{
    ensure(int(state.range(0)));
    for (auto _ : state)
        dumpByHand();
    state.counters["MB"] = double(QFileInfo(floorFile()).size()) / 1e6;
}

// The restore screen's tool run (after its safety copy, which is one backup).
static void BM_Restore(benchmark::State &state)
{
    ensure(int(state.range(0)));
    dumpByHand();
    for (auto _ : state) {
        const DbTools::Result r =
            DbTools::restore(DbTools::current(), floorFile(), 0, [](qint64 done, qint64) { benchmark::DoNotOptimize(done); });
        if (!r.ok)
            state.SkipWithError(qPrintable(r.error));
    }
}

static void BM_RestoreByHand(benchmark::State &state)
{
    ensure(int(state.range(0)));
    dumpByHand();
    for (auto _ : state)
        if (!runByHand(DbTools::clientProgram(), byHand() << QStringLiteral("persondata41"), floorFile(), {}))
            state.SkipWithError("mariadb failed");
}

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            // Grouped by size, so each database is filled once.
            for (int n : {10000, 100000}) {
                auto reg = [n](const char *name, void (*fn)(benchmark::State &)) {
                    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
                };
                reg("BM_Backup", BM_Backup);
                reg("BM_BackupByHand", BM_BackupByHand);
                reg("BM_Restore", BM_Restore);
                reg("BM_RestoreByHand", BM_RestoreByHand);
            }
            return -1;
        });
}
