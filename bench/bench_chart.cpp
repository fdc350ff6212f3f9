#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "benchsupport.h"
#include "datagen.h"
#include "output/dbchart.h"
#include "testenv.h"
#include <QApplication>
#include <QChart>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

// The thirteen statistics at 10,000 and 100,000 active employees: the
// grouping statement, the banding, the table and the chart (built, not
// shown), beside the floor: the plain grouping statement (count(column), no
// ORDER BY) sent as text through a forward-only QSqlQuery, every row read
// into memory.
namespace {
int g_filled = -1;

const char *const kFloorSql[Statistics::Count] = {
    "select Sex,count(Sex) as SumDept from baseinfo where sflz=0 group by Sex",
    "select Nation,count(Nation) as SumDept from baseinfo where sflz=0 group by Nation",
    "select Polity,count(Polity) as SumDept from baseinfo where sflz=0 group by Polity",
    "select Marriage,count(Marriage) as SumDept from baseinfo where sflz=0 group by Marriage",
    "select Literacy,count(Literacy) as SumDept from baseinfo where sflz=0 group by Literacy",
    "select Specialty,count(Specialty) as SumDept from baseinfo where sflz=0 group by Specialty",
    "select gl,count(gl) as SumDept from baseinfo where sflz=0 group by gl",
    "select Department,count(Department) as SumDept from baseinfo where sflz=0 group by Department",
    "select Technical,count(Technical) as SumDept from baseinfo where sflz=0 group by Technical",
    "select Business,count(Business) as SumDept from baseinfo where sflz=0 group by Business",
    "select WorkType,count(WorkType) as SumDept from baseinfo where sflz=0 group by WorkType",
    "select bdwgl,count(bdwgl) as SumDept from baseinfo where sflz=0 group by bdwgl",
    "select birthdate,count(date_format(CURDATE(),'%Y')-date_format(birthdate,'%Y')) as SumDept from baseinfo "
    "where sflz=0 group by birthdate",
};

// n active employees, about 8 % resigned ones besides them, and a few
// records without a specialty or a birth date.
void ensure(int n)
{
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    // n + n/12 records, every 13th of them resigned: n active.
    DataGen::fill(n + n / 12);
    DM->exec("update baseinfo set sflz=if(id % 13 = 0, 1, 0)");
    DM->exec("update baseinfo set Specialty=NULL, BirthDate=NULL where id % 50 = 7");
    DM->exec("analyze table baseinfo");
    g_filled = n;
}

void BM_Statistic(benchmark::State &state)
{
    ensure(int(state.range(0)));
    const int index = int(state.range(1));
    const QString title = Statistics::chartTitle(Statistics::listLabels().value(index));
    QTreeWidget table;
    table.setColumnCount(3);
    qint64 groups = 0, total = 0;
    for (auto _ : state) {
        const Statistics::Result r = Statistics::compute(index);
        Statistics::fillTable(&table, r);
        QChart *chart = Statistics::buildChart(r, title);
        benchmark::DoNotOptimize(chart);
        delete chart;
        groups = r.groups.size();
        total = r.total;
    }
    state.counters["groups"] = double(groups);
    state.counters["active"] = double(total);
}

// The statement and the grouping alone (no table, no chart).
void BM_Query(benchmark::State &state)
{
    ensure(int(state.range(0)));
    const int index = int(state.range(1));
    for (auto _ : state) {
        const Statistics::Result r = Statistics::compute(index);
        benchmark::DoNotOptimize(r.total);
    }
}

void BM_Floor(benchmark::State &state)
{
    ensure(int(state.range(0)));
    const QString sql = QString::fromLatin1(kFloorSql[state.range(1)]);
    std::vector<std::pair<QVariant, qint64>> rows;
    for (auto _ : state) {
        rows.clear();
        QSqlQuery q(DM->db());
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            state.SkipWithError("statement failed");
            break;
        }
        while (q.next())
            rows.emplace_back(q.value(0), q.value(1).toLongLong());
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
}
}  // namespace

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            // Grouped by size, so each database is filled once; ours and the floor side by side.
            for (int n : {10000, 100000}) {
                for (int i = 0; i < Statistics::Count; ++i) {
                    for (auto [name, fn] : {std::pair{"BM_Statistic", &BM_Statistic}, std::pair{"BM_Query", &BM_Query},
                                            std::pair{"BM_Floor", &BM_Floor}})
                        benchmark::RegisterBenchmark(name, fn)->Args({n, i})->Unit(benchmark::kMillisecond)->UseRealTime();
                }
            }
            return -1;
        });
}
