#include "app/dbgrid.h"
#include "data/hcdata.h"
#include "datagen.h"
#include "mainwindow/main.h"
#include "reference/birthday.h"
#include "app/msgbox.h"
#include "testenv.h"
#include <QApplication>
#include <benchmark/benchmark.h>

// The main list: opening it, the tree's selections, "全部", the start-up
// query sequence and sorting a column of the loaded rows.
namespace {
int g_filled = -1;

void ensure(int n)
{
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    DataGen::fill(n);
    DM->exec("update baseset set IsBirth=1, ishetong=1, iszhen=1, isjia=1");
    g_filled = n;
}

void load(benchmark::State &state, const QString &sql, const QVariantList &binds = {})
{
    ensure(int(state.range(0)));
    GridModel model;
    for (auto _ : state) {
        QSqlQuery q = DM->run(sql, binds);
        model.load(q);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
}

static void BM_OpenMainList(benchmark::State &s) { load(s, "select * from baseinfo where sflz=0 order by id"); }
static void BM_TreeDepartment(benchmark::State &s)
{
    load(s, "select * from baseinfo where Department like ? and sflz=0 order by id", {"%生产部/一车间%"});
}
static void BM_TreeDictionary(benchmark::State &s)
{
    load(s, "select * from baseinfo where `Technical`=? and sflz=0 order by id", {DM ? QString("工程师") : QString()});
}

static void BM_ShowAllInWindow(benchmark::State &state)
{
    ensure(int(state.range(0)));
    TfrmMain w;
    for (auto _ : state)
        w.ShowAll();
}

static void BM_StartupSequence(benchmark::State &state)
{
    ensure(int(state.range(0)));
    TfrmMain::loginRunner = [](QWidget *) {
        CurrentOperator = QStringLiteral("管理员");
        LoginDone = true;
        return true;
    };
    for (auto _ : state) {
        TfrmMain w;
        w.FormShow();
        state.PauseTiming();
        if (frmBithSearch)
            delete frmBithSearch.data();
        state.ResumeTiming();
    }
}

static void BM_SortByName(benchmark::State &state)
{
    ensure(int(state.range(0)));
    GridModel model;
    QSqlQuery q = DM->run("select * from baseinfo where sflz=0 order by id");
    model.load(q);
    bool asc = true;
    for (auto _ : state) {
        model.sortBy({{QStringLiteral("Name"), asc ? Qt::AscendingOrder : Qt::DescendingOrder}});
        asc = !asc;
    }
}

static void BM_SortByBirthDate(benchmark::State &state)
{
    ensure(int(state.range(0)));
    GridModel model;
    QSqlQuery q = DM->run("select * from baseinfo where sflz=0 order by id");
    model.load(q);
    bool asc = true;
    for (auto _ : state) {
        model.sortBy({{QStringLiteral("BirthDate"), asc ? Qt::AscendingOrder : Qt::DescendingOrder}});
        asc = !asc;
    }
}

#define SIZES ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)
BENCHMARK(BM_OpenMainList) SIZES;
BENCHMARK(BM_TreeDepartment) SIZES;
BENCHMARK(BM_TreeDictionary) SIZES;
BENCHMARK(BM_ShowAllInWindow) SIZES;
BENCHMARK(BM_StartupSequence) SIZES;
BENCHMARK(BM_SortByName) SIZES;
BENCHMARK(BM_SortByBirthDate) SIZES;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UiHooks::enable(true);
    if (!TestEnv::start()) {
        std::fprintf(stderr, "%s\n", qPrintable(TestEnv::lastError()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TestEnv::stop();
    return 0;
}
