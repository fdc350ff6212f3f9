#include "grid/dbgrid.h"
#include "data/clock.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "benchsupport.h"
#include "datagen.h"
#include "floorclient.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/reminders.h"
#include "reference/birthday.h"
#include "ground/msgbox.h"
#include "testenv.h"
#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

// The main list: opening it, the tree's selections, "全部", the start-up
// query sequence and sorting a column of the loaded rows.
namespace {
int g_filled = -1;
QString g_listSql;  // the main list's statement as the program sends it
FloorClient *g_floor = nullptr;

void ensure(int n)
{
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    DataGen::fill(n, 30 * 1024);
    DM->exec("update baseset set IsBirth=1, ishetong=1, iszhen=1, isjia=1");
    g_filled = n;
    TfrmMain w;
    w.LoadGridView();
    g_listSql = "select " + w.listColumns() + " from baseinfo where sflz=0 order by id";
    delete g_floor;
    g_floor = new FloorClient;
    if (!Bench::connectLocal(*g_floor))
        qFatal("%s", g_floor->error().c_str());
}

void load(benchmark::State &state, const QString &sql, const QVariantList &binds = {})
{
    ensure(int(state.range(0)));
    GridModel model;
    const double before = Bench::residentMb();
    for (auto _ : state) {
        QSqlQuery q = DM->run(sql, binds);
        model.load(q);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
    state.counters["list_MB"] = Bench::residentMb() - before;  // what the loaded rows hold
}
}

// The statement the program sends ("全部"): the shown columns, key, number and name.
static void BM_OpenMainList(benchmark::State &state)
{
    ensure(int(state.range(0)));
    load(state, g_listSql);
}

// The floor: the same statement through the C client, the result kept in memory.
static void floorRun(benchmark::State &state, const std::string &sql)
{
    long long rows = 0;
    for (auto _ : state) {
        rows = g_floor->run(sql);
        if (rows < 0)
            state.SkipWithError(g_floor->error().c_str());
    }
    state.counters["rows"] = double(rows);
}
static void BM_Floor_OpenMainList(benchmark::State &state)
{
    ensure(int(state.range(0)));
    floorRun(state, g_listSql.toStdString());
}
static void BM_Floor_TreeDepartment(benchmark::State &state)
{
    ensure(int(state.range(0)));
    QString sql = g_listSql;
    sql.replace("where sflz=0", "where Department like '%生产部/一车间%' and sflz=0");
    floorRun(state, sql.toStdString());
}
static void BM_Floor_TreeDictionary(benchmark::State &state)
{
    ensure(int(state.range(0)));
    QString sql = g_listSql;
    sql.replace("where sflz=0", "where `Technical`='工程师' and sflz=0");
    floorRun(state, sql.toStdString());
}

// The first showing after login: a new main window, its column settings, the
// list of every active record and the first paint. Resident memory after it.
// What a user waits for after logging in: the main window shown, its
// start-up (column settings, tree, "全部", reminders) and the first paint.
// The login itself is scripted: without it the window's start-up would wait
// for the login dialog, which nobody answers here.
static void BM_FirstShow(benchmark::State &state)
{
    ensure(int(state.range(0)));
    TestEnv::scriptLogin();
    double mb = 0, before = Bench::residentMb(), wholeMs = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto *w = new TfrmMain;
        w->resize(1024, 700);
        w->show();  // the start-up runs from the event loop, as after a login
        QApplication::processEvents();
        w->grid()->viewport()->repaint();
        state.PauseTiming();
        // Not timed: the rest of the list, read apart, until it is shown.
        while (w->listReading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        w->grid()->viewport()->repaint();
        wholeMs += double(clock.nsecsElapsed()) / 1e6;
        mb = Bench::residentMb();
        rows = w->grid()->gridModel()->rowCount();
        if (frmBithSearch)
            delete frmBithSearch.data();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["whole_list_ms"] = wholeMs / double(state.iterations());
    state.counters["resident_MB"] = mb;
    state.counters["window_MB"] = mb - before;  // what the shown window holds beyond the process before it
}
// The start-up's reminder statements, each part's mean time as a counter.
static void BM_StartupReminders(benchmark::State &state)
{
    ensure(int(state.range(0)));
    const QDate today = Clock::today();
    double ms[5] = {};
    auto part = [&ms](int i, const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        ms[i] += double(t.nsecsElapsed()) / 1e6;
    };
    for (auto _ : state) {
        const Birthday::Window w = Birthday::window(today, today.addDays(7));
        part(0, [&] { benchmark::DoNotOptimize(Birthday::count(w)); });
        part(1, [&] {
            QSqlQuery q = DM->run(QStringLiteral("select BID,Name,Sex,BirthDate,Department from baseinfo where id in "
                                                 "(select id from baseinfo where ") +
                                      w.condition() + QStringLiteral(" and sflz=0) order by id"),
                                  w.binds());
            while (q.next()) {
            }
        });
        part(2, [&] { benchmark::DoNotOptimize(Reminders::contractCounts(today, 30)); });
        part(3, [&] { benchmark::DoNotOptimize(Reminders::certificateCounts(today, 30)); });
        part(4, [&] { benchmark::DoNotOptimize(Reminders::leaveCount(today, 7)); });
    }
    const char *names[] = {"birthday_count_ms", "birthday_list_ms", "contracts_ms", "certificates_ms", "leave_ms"};
    for (int i = 0; i < 5; ++i)
        state.counters[names[i]] = ms[i] / double(state.iterations());
}

// The list through the plain text protocol (no prepare), for comparison.
static void BM_OpenMainListText(benchmark::State &state)
{
    ensure(int(state.range(0)));
    GridModel model;
    for (auto _ : state) {
        QSqlQuery q(DM->db());
        q.setForwardOnly(true);
        if (!q.exec(g_listSql))
            state.SkipWithError("query failed");
        model.load(q);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}

// The driver's share: the statement and walking the rows, no values read.
static void BM_MainListFetchOnly(benchmark::State &state)
{
    ensure(int(state.range(0)));
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q = DM->run(g_listSql);
        rows = 0;
        while (q.next())
            ++rows;
    }
    state.counters["rows"] = rows;
}

static void BM_TreeDepartment(benchmark::State &s)
{
    ensure(int(s.range(0)));
    QString sql = g_listSql;
    load(s, sql.replace("where sflz=0", "where Department like ? and sflz=0"), {"%生产部/一车间%"});
}
static void BM_TreeDictionary(benchmark::State &s)
{
    ensure(int(s.range(0)));
    QString sql = g_listSql;
    load(s, sql.replace("where sflz=0", "where `Technical`=? and sflz=0"), {QString("工程师")});
}

static void BM_ShowAllInWindow(benchmark::State &state)
{
    ensure(int(state.range(0)));
    TfrmMain w;
    w.LoadGridView();
    for (auto _ : state) {
        w.ShowAll();
        w.completeList();  // the whole list, also when its rest is read apart
    }
}

static void BM_StartupSequence(benchmark::State &state)
{
    ensure(int(state.range(0)));
    TestEnv::scriptLogin();
    for (auto _ : state) {
        TfrmMain w;
        w.FormShow();
        w.completeList();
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
    QSqlQuery q = DM->run(g_listSql);
    model.load(q);
    bool asc = true;
    for (auto _ : state) {
        model.sortBy({{QStringLiteral("Name"), asc ? Qt::AscendingOrder : Qt::DescendingOrder}});
        asc = !asc;
    }
    // The keyed sort must give the order of QString::localeAwareCompare.
    const bool lastAsc = !asc;
    for (int r = 1; r < model.rowCount(); ++r) {
        const int c = QString::localeAwareCompare(model.value(r - 1, "Name").toString(), model.value(r, "Name").toString());
        if (lastAsc ? c > 0 : c < 0) {
            state.SkipWithError("rows out of order");
            break;
        }
    }
}

static void BM_SortByBirthDate(benchmark::State &state)
{
    ensure(int(state.range(0)));
    GridModel model;
    QSqlQuery q = DM->run(g_listSql);
    model.load(q);
    bool asc = true;
    for (auto _ : state) {
        model.sortBy({{QStringLiteral("BirthDate"), asc ? Qt::AscendingOrder : Qt::DescendingOrder}});
        asc = !asc;
    }
}

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            // Grouped by size, so each database is filled once.
            for (int n : {10000, 100000}) {
                auto reg = [n](const char *name, void (*fn)(benchmark::State &)) {
                    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
                };
                reg("BM_OpenMainList", BM_OpenMainList);
                reg("BM_Floor_OpenMainList", BM_Floor_OpenMainList);
                reg("BM_FirstShow", BM_FirstShow);
                reg("BM_StartupReminders", BM_StartupReminders);
                reg("BM_OpenMainListText", BM_OpenMainListText);
                reg("BM_MainListFetchOnly", BM_MainListFetchOnly);
                reg("BM_TreeDepartment", BM_TreeDepartment);
                reg("BM_Floor_TreeDepartment", BM_Floor_TreeDepartment);
                reg("BM_TreeDictionary", BM_TreeDictionary);
                reg("BM_Floor_TreeDictionary", BM_Floor_TreeDictionary);
                reg("BM_ShowAllInWindow", BM_ShowAllInWindow);
                reg("BM_StartupSequence", BM_StartupSequence);
                reg("BM_SortByName", BM_SortByName);
                reg("BM_SortByBirthDate", BM_SortByBirthDate);
            }
            return -1;
        },
        [] {
            delete g_floor;
        });
}
