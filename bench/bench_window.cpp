#include "benchsupport.h"
#include "data/hcdata.h"
#include "datagen.h"
#include "floorclient.h"
#include "grid/dbgrid.h"
#include "mainwindow/mainwindow.h"
#include "records/basesearch.h"
#include "reference/birthday.h"
#include "testenv.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

// What the clerk waits for in the main window, from the click to the last
// row in the grid and painted, each run beside its floor: the very statement
// the window sent (read back from the server's general log) through the C
// client, the whole result stored and every field touched. Program and floor
// alternate run by run.
namespace {
int g_filled = -1;
int g_paints = 0;  // grid paints during the timed clicks
FloorClient *g_floor = nullptr;
TfrmMain *g_window = nullptr;

void ensure(int n)
{
    if (g_filled == n)
        return;
    delete g_window;
    g_window = nullptr;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    DataGen::fill(n, qEnvironmentVariableIntValue("HC_BENCH_PHOTO_BYTES") ? qEnvironmentVariableIntValue("HC_BENCH_PHOTO_BYTES")
                                                                          : 30 * 1024);
    DM->exec("update baseset set IsBirth=1, ishetong=1, iszhen=1, isjia=1");
    g_filled = n;
    delete g_floor;
    g_floor = new FloorClient;
    if (!Bench::connectLocal(*g_floor))
        qFatal("%s", g_floor->error().c_str());
    // One window for the list benchmarks, shown with the reminders off.
    TestEnv::scriptLogin();
    DM->exec("update baseset set IsBirth=0, ishetong=0, iszhen=0, isjia=0");
    g_window = new TfrmMain;
    g_window->resize(1280, 800);
    g_window->show();
    while (!g_window->startupDone() || g_window->listReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    DM->exec("update baseset set IsBirth=1, ishetong=1, iszhen=1, isjia=1");
}

// The last statement of the list reader as the server logged it (the log is
// the server administrator's: the program's account may not switch it).
std::string loggedList(const std::function<void()> &click)
{
    QSqlQuery admin(TestEnv::admin());
    admin.exec("set global log_output='TABLE'");
    admin.exec("truncate table mysql.general_log");
    admin.exec("set global general_log=1");
    click();
    g_window->completeList();
    admin.exec("set global general_log=0");
    if (!admin.exec("select convert(argument using utf8mb4) from mysql.general_log where command_type='Query' "
                    "and argument like 'select `id`%' order by event_time desc limit 1") ||
        !admin.next())
        qFatal("the list statement is not in the general log");
    return admin.value(0).toString().toStdString();
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Whether the grid was painted since its rows last changed: the window
// paints in its event loop, and a paint forced on top would be counted twice.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(DBGridEh *grid) : m_grid(grid)
    {
        grid->viewport()->installEventFilter(this);
        GridModel *m = grid->gridModel();
        connect(m, &QAbstractItemModel::modelReset, this, [this] { m_stale = true; });
        connect(m, &QAbstractItemModel::rowsInserted, this, [this] { m_stale = true; });
    }
    // The event loop's turn, then a paint if it left the last rows unpainted.
    void settle()
    {
        QApplication::processEvents();
        if (m_stale)
            m_grid->viewport()->repaint();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            m_stale = false;
            ++g_paints;
        }
        return false;
    }

private:
    DBGridEh *m_grid;
    bool m_stale = true;
};

// One click timed to the last row painted; firstMs gets the time to the
// first rows painted.
double clickToLastRow(const std::function<void()> &click, double *firstMs)
{
    PaintWatch watch(g_window->grid());
    QElapsedTimer t;
    t.start();
    click();
    watch.settle();
    *firstMs = ms(t);
    if (!g_window->listReading())
        return *firstMs;  // the last row was painted with the first
    // Sleeps until the next block as the window's event loop does (a loop
    // that polls would take a core from the reading thread and the server).
    while (g_window->listReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.settle();
    return ms(t);
}

double floorOnce(const std::string &sql, long long *rows)
{
    QElapsedTimer t;
    t.start();
    *rows = g_floor->run(sql);
    if (*rows < 0)
        qFatal("%s", g_floor->error().c_str());
    return ms(t);
}

// Each run's times and the counters they give.
struct Tally {
    double ours = 0, floor = 0, first = 0, firstMax = 0;
    void add(benchmark::State &state, double oursMs, double floorMs, double firstMs)
    {
        state.SetIterationTime(oursMs / 1000);
        ours += oursMs;
        floor += floorMs;
        first += firstMs;
        firstMax = qMax(firstMax, firstMs);
    }
    void report(benchmark::State &state) const
    {
        const double n = double(state.iterations());
        state.counters["floor_ms"] = floor / n;
        state.counters["ratio"] = ours / floor;
        state.counters["first_rows_ms"] = first / n;
        state.counters["first_rows_max_ms"] = firstMax;
    }
};

void interleaved(benchmark::State &state, const std::function<void()> &prepare, const std::function<void()> &click)
{
    ensure(int(state.range(0)));
    prepare();
    const std::string sql = loggedList(click);
    g_paints = 0;
    Tally tally;
    long long rows = 0;
    int i = 0;
    for (auto _ : state) {
        double first = 0, ours = 0, floor = 0;
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        if (i % 2) {
            floor = floorOnce(sql, &rows);
            ours = clickToLastRow(click, &first);
        } else {
            ours = clickToLastRow(click, &first);
            floor = floorOnce(sql, &rows);
        }
        ++i;
        tally.add(state, ours, floor, first);
    }
    tally.report(state);
    state.counters["paints"] = double(g_paints) / double(state.iterations());
    g_paints = 0;
    // The floor of the first rows: the same statement read as it streams,
    // the median of three.
    std::vector<double> firstRow;
    for (int k = 0; k < 3; ++k) {
        long long streamed = 0;
        firstRow.push_back(g_floor->firstRow(sql, &streamed));
        if (firstRow.back() < 0)
            qFatal("%s", g_floor->error().c_str());
    }
    std::sort(firstRow.begin(), firstRow.end());
    state.counters["floor_first_row_ms"] = firstRow[1];
    state.counters["rows"] = double(g_window->grid()->gridModel()->rowCount());
    // What one paint of the grid costs (part of every figure above).
    QElapsedTimer paint;
    paint.start();
    for (int k = 0; k < 5; ++k)
        g_window->grid()->viewport()->repaint();
    state.counters["paint_ms"] = ms(paint) / 5;
    if (rows != g_window->grid()->gridModel()->rowCount())
        state.SkipWithError("the floor read another number of rows");
}

QToolButton *button(const char *name) { return g_window->findChild<QToolButton *>(QString::fromLatin1(name)); }

// "全部" on the toolbar. Resident memory with the whole list shown and
// scrolled to its end (the window of the list benchmarks only).
void BM_ShowAll(benchmark::State &state)
{
    interleaved(state, [] {}, [] { button("TBtn_ShowAll")->click(); });
    g_window->grid()->scrollToBottom();
    g_window->grid()->viewport()->repaint();
    state.counters["resident_MB"] = Bench::residentMb();
}

QTreeWidgetItem *treeItem(const QString &text)
{
    const auto items = g_window->tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.value(0);
}

// Choosing a tree node: the selection moved away unseen first.
void treeClick(const std::function<QTreeWidgetItem *()> &node, benchmark::State &state)
{
    interleaved(
        state,
        [] {
            QSignalBlocker b(g_window->tree());
            g_window->tree()->setCurrentItem(g_window->tree()->topLevelItem(0));
        },
        [node] { g_window->tree()->setCurrentItem(node()); });
}

void BM_TreeDepartment(benchmark::State &state)
{
    treeClick(
        [] {
            QTreeWidgetItem *top = treeItem(QStringLiteral("生产部 "));
            if (!top)
                qFatal("no department node");
            top->setExpanded(true);
            for (int i = 0; i < top->childCount(); ++i)
                if (top->child(i)->text(0).trimmed() == QStringLiteral("一车间"))
                    return top->child(i);
            qFatal("no sub-department node");
            return static_cast<QTreeWidgetItem *>(nullptr);
        },
        state);
}

void BM_TreeDictionary(benchmark::State &state)
{
    treeClick([] { return treeItem(QStringLiteral("工程师")); }, state);
}

// The quick search: the screen filled, then "查询(&S)".
void quickSearch(benchmark::State &state, int item, const QString &text, const QDate &from, const QDate &to)
{
    std::unique_ptr<Tfrmbasesearch> screen;
    interleaved(
        state,
        [&] {
            screen = std::make_unique<Tfrmbasesearch>(g_window);
            screen->findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(item);
            screen->findChild<QLineEdit *>("SearchStrEdt")->setText(text);
            screen->findChild<QDateEdit *>("DTP1")->setDate(from);
            screen->findChild<QDateEdit *>("DTP2")->setDate(to);
            screen->findChild<QRadioButton *>("Opt1")->setChecked(true);
        },
        [&] { screen->findChild<QPushButton *>("SearchBtn")->click(); });
}

void BM_QuickSearchName(benchmark::State &state) { quickSearch(state, 1, QStringLiteral("王伟"), {}, {}); }
void BM_QuickSearchBirthYear(benchmark::State &state)
{
    quickSearch(state, 4, {}, QDate(1975, 1, 1), QDate(1975, 12, 31));
}

// The first showing after login: window, column settings, tree, "全部" and
// the reminders. Timed to the whole list painted; the first rows counted
// from the show to the first rows in the grid; the floor is the list statement.
void BM_FirstShow(benchmark::State &state)
{
    ensure(int(state.range(0)));
    const std::string sql = loggedList([] { button("TBtn_ShowAll")->click(); });
    TestEnv::scriptLogin();
    Tally tally;
    double mb = 0;
    long long rows = 0;
    int i = 0;
    for (auto _ : state) {
        double floor = 0;
        if (i % 2)
            floor = floorOnce(sql, &rows);
        QElapsedTimer t;
        t.start();
        auto *w = new TfrmMain;
        PaintWatch watch(w->grid());
        double first = -1;
        QObject::connect(w->grid()->gridModel(), &QAbstractItemModel::modelReset, w, [&] {
            if (first < 0 && w->grid()->gridModel()->rowCount() > 0) {
                w->grid()->viewport()->repaint();
                first = ms(t);
            }
        });
        w->resize(1280, 800);
        w->show();
        while (!w->startupDone() || w->listReading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watch.settle();
        const double ours = ms(t);
        if (!(i % 2))
            floor = floorOnce(sql, &rows);
        ++i;
        tally.add(state, ours, floor, first);
        state.PauseTiming();
        mb = Bench::residentMb();
        if (frmBithSearch)
            delete frmBithSearch.data();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    tally.report(state);
    state.counters["resident_MB"] = mb;
    state.counters["rows"] = double(rows);
}
}

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            QList<int> sizes{10000, 100000};
            if (qEnvironmentVariableIsSet("HC_BENCH_SIZES")) {
                sizes.clear();
                for (const QString &s : qEnvironmentVariable("HC_BENCH_SIZES").split(','))
                    sizes << s.toInt();
            }
            // More runs of each (a profile of the window's part): HC_BENCH_ITERATIONS.
            const int runs = qMax(5, qEnvironmentVariableIntValue("HC_BENCH_ITERATIONS"));
            for (int n : sizes) {
                auto reg = [n, runs](const char *name, void (*fn)(benchmark::State &)) {
                    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(runs);
                };
                reg("BM_ShowAll", BM_ShowAll);
                reg("BM_TreeDepartment", BM_TreeDepartment);
                reg("BM_TreeDictionary", BM_TreeDictionary);
                reg("BM_QuickSearchName", BM_QuickSearchName);
                reg("BM_QuickSearchBirthYear", BM_QuickSearchBirthYear);
                reg("BM_FirstShow", BM_FirstShow);
            }
            return -1;
        },
        [] {
            delete g_window;
            g_window = nullptr;
            delete g_floor;
        });
}
