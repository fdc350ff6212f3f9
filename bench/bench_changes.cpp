#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "changes/diaodong.h"
#include "changes/fuzhi.h"
#include "changes/lizhi.h"
#include "changes/lizhi_history.h"
#include "data/hcdata.h"
#include "benchsupport.h"
#include "datagen.h"
#include "floorclient.h"
#include "testenv.h"
#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

// The change lists: transfers, resignations, reinstatements and the archive
// of resigned staff, each opened (FormShow: its list statement into the grid)
// beside its floor, the same statement read whole through the C client.
namespace {
int g_filled = -1;
FloorClient *g_floor = nullptr;
bool g_photos = true;

void ensure(int n)
{
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    // 10 % resigned; every employee with a photograph, which the archive reads with the rest of the record.
    DataGen::fill(n, g_photos ? 30 * 1024 : 0, 10);
    DataGen::fillChanges();
    g_filled = n;
    delete g_floor;
    g_floor = new FloorClient;
    if (!Bench::connectLocal(*g_floor))
        qFatal("%s", g_floor->error().c_str());
}

// Opening the list (or "刷新"): FormShow on a list screen made once.
template <class List>
void openList(benchmark::State &state)
{
    ensure(int(state.range(0)));
    auto w = std::make_unique<List>();
    w->FormShow();  // the first run reads the column lengths and captions once, as a session does
    const double before = Bench::residentMb();
    for (auto _ : state) {
        w->FormShow();
        benchmark::DoNotOptimize(w->grid()->gridModel()->rowCount());
    }
    state.counters["rows"] = w->grid()->gridModel()->rowCount();
    state.counters["list_MB"] = Bench::residentMb() - before;
    if (w->grid()->gridModel()->rowCount() == 0)
        state.SkipWithError("empty list");
}

// The floor: the list's statement as the screen sends it, read whole into the client.
void floorList(benchmark::State &state, const Sub::Kind &kind)
{
    ensure(int(state.range(0)));
    const std::string sql = Sub::listSql(kind).toStdString();
    long long rows = 0;
    for (auto _ : state) {
        rows = g_floor->run(sql);
        if (rows < 0)
            state.SkipWithError(g_floor->error().c_str());
    }
    state.counters["rows"] = double(rows);
}
}  // namespace

static void BM_TransferList(benchmark::State &s) { openList<Tfrmdiaodongsearch>(s); }
static void BM_Floor_TransferList(benchmark::State &s) { floorList(s, SubKinds::diaodong()); }
static void BM_ResignationList(benchmark::State &s) { openList<Tfrmlizhisearch>(s); }
static void BM_Floor_ResignationList(benchmark::State &s) { floorList(s, SubKinds::lizhi()); }
static void BM_ReinstatementList(benchmark::State &s) { openList<Tfrmfuzhisearch>(s); }
static void BM_Floor_ReinstatementList(benchmark::State &s) { floorList(s, SubKinds::fuzhi()); }
static void BM_Archive(benchmark::State &s) { openList<Tfrmlizhi_history>(s); }
static void BM_Floor_Archive(benchmark::State &s) { floorList(s, SubKinds::lizhiHistory()); }

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &argc, char **argv) {
            // "--no-photos": employees without photographs.
            for (int i = 1; i < argc; ++i)
                if (qstrcmp(argv[i], "--no-photos") == 0) {
                    g_photos = false;
                    for (int j = i; j < argc - 1; ++j)
                        argv[j] = argv[j + 1];
                    --argc;
                    break;
                }
            CurrentOperator = QStringLiteral("管理员");
            // Grouped by size, so each database is filled once.
            for (int n : {10000, 100000}) {
                auto reg = [n](const char *name, void (*fn)(benchmark::State &)) {
                    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
                };
                reg("BM_TransferList", BM_TransferList);
                reg("BM_Floor_TransferList", BM_Floor_TransferList);
                reg("BM_ResignationList", BM_ResignationList);
                reg("BM_Floor_ResignationList", BM_Floor_ResignationList);
                reg("BM_ReinstatementList", BM_ReinstatementList);
                reg("BM_Floor_ReinstatementList", BM_Floor_ReinstatementList);
                reg("BM_Archive", BM_Archive);
                reg("BM_Floor_Archive", BM_Floor_Archive);
            }
            return -1;
        },
        [] {
            delete g_floor;
        });
}
