/*
 * Registers benchmarks for the six sub-record list screens at 10,000 and 100,000 employees: list
 * refresh, a fuzzy name search and the first reminder, each beside a bare QSqlQuery read. ensure
 * rebuilds and refills the database only when the requested size differs from the last one filled.
 * Each Member pairs a screen's list and search factories with its Kind, whose listSql the floors
 * reuse so both sides send the same statement. Every case ends by storing, as its rows counter,
 * the row count from its last run.
 */
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "benchsupport.h"
#include "datagen.h"
#include "subrecords/gangwei.h"
#include "subrecords/gongshang.h"
#include "subrecords/gongzi.h"
#include "subrecords/ldht.h"
#include "subrecords/peixun.h"
#include "subrecords/zhengjian.h"
#include "testenv.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

// The sub-record list screens against a filled database (one row of each
// kind per employee): opening the list (the relabel, the list statement and
// the grid load), a fuzzy name search through the search screen, and a
// reminder. Each next to its floor: the same statement, prepared and bound
// the same way, read forward-only by QSqlQuery with every value copied into
// a plain vector.
namespace {
// -1 marks that nothing is filled yet; no real size equals it, so the first ensure always fills.
int g_filled = -1;

void ensure(int n)
{
    // A repeat call for the current size keeps the filled database, so only a change of size pays
    // for freshDatabase and fill.
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    DataGen::fill(n);
    g_filled = n;
}

// kind is a function returning a reference rather than a stored Kind, so each use reads the Kind
// afresh. The two factories return raw pointers that the callers own.
struct Member {
    const char *name;
    const Sub::Kind &(*kind)();
    std::function<TSubListForm *()> list;
    std::function<TSubSearchForm *(TSubListForm *)> search;
};

template <class L, class S>
Member member(const char *name, const Sub::Kind &(*kind)())
{
    // The search form is built over its list form, which is why searchName reads the row count
    // from the list form's grid after searching.
    return {name, kind, [] { return new L; }, [](TSubListForm *l) { return new S(l); }};
}

const std::vector<Member> &members()
{
    // A function-local static, built once on first call and shared by the registrations for both
    // sizes.
    static const std::vector<Member> m = {
        member<Tfrmldht, Tfrmldht_search>("ldht", SubKinds::ldht),
        member<Tfrmgongzi, Tfrmgongzi_search>("gongzi", SubKinds::gongzi),
        member<Tfrmpeixun, Tfrmpeixun_search>("peixun", SubKinds::peixun),
        member<Tfrmzhengjian, Tfrmzhengjian_search>("zhengjian", SubKinds::zhengjian),
        member<Tfrmgangwei, Tfrmgangwei_search>("gangwei", SubKinds::gangwei),
        member<Tfrmgongshang, Tfrmgongshang_search>("gongshang", SubKinds::gongshang),
    };
    return m;
}

const QString kName = QStringLiteral("王伟");

// The floor: the statement read into memory by the plainest client code.
size_t fetchAll(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(DM->db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        qFatal("%s", qPrintable(q.lastError().text()));
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    const int cols = q.record().count();
    std::vector<QVariant> values;
    while (q.next())
        for (int i = 0; i < cols; ++i)
            values.push_back(q.value(i));
    // Rows are counted as values over columns: 12 values over 3 columns gives 4. qMax keeps the
    // divisor at least 1; with no columns nothing is pushed, so the count is 0.
    return values.size() / size_t(qMax(cols, 1));
}

void openList(benchmark::State &state, const Member &m)
{
    ensure(int(state.range(0)));
    std::unique_ptr<TSubListForm> f(m.list());
    for (auto _ : state)
        f->RefreshBtnClick();
    // The grid's rows after the last refresh, to compare against the floor's count.
    state.counters["rows"] = f->grid()->gridModel()->rowCount();
}

void openListFloor(benchmark::State &state, const Member &m)
{
    ensure(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = fetchAll(Sub::listSql(m.kind()), {}));
    state.counters["rows"] = double(rows);
}

void searchName(benchmark::State &state, const Member &m)
{
    ensure(int(state.range(0)));
    std::unique_ptr<TSubListForm> f(m.list());
    std::unique_ptr<TSubSearchForm> s(m.search(f.get()));
    s->TiaoJianCmb->setCurrentText(QStringLiteral("姓名"));
    // Opt1 with SearchStrEdt gives the fuzzy match the floor writes as like with % on both sides
    // of the name.
    s->Opt1->setChecked(true);
    s->SearchStrEdt->setText(kName);
    for (auto _ : state)
        s->SearchBtnClick();
    state.counters["rows"] = f->grid()->gridModel()->rowCount();
}

void searchNameFloor(benchmark::State &state, const Member &m)
{
    ensure(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = fetchAll(Sub::listSql(m.kind(), QStringLiteral("baseinfo.Name like ?")),
                                                 {QStringLiteral("%") + kName + QStringLiteral("%")}));
    state.counters["rows"] = double(rows);
}

// The first reminder of the kind: the days from the settings row, the list.
void reminder(benchmark::State &state, const Member &m)
{
    ensure(int(state.range(0)));
    std::unique_ptr<TSubListForm> f(m.list());
    for (auto _ : state) {
        f->RunReminder(0);
        UiHooks::reset();
    }
    state.counters["rows"] = f->grid()->gridModel()->rowCount();
}

void reminderFloor(benchmark::State &state, const Member &m)
{
    ensure(int(state.range(0)));
    const Sub::Kind &k = m.kind();
    // The dates run from today across the kind's alert days; the between below includes both ends.
    const Sub::Window w = Sub::window(QDate::currentDate(), Sub::alertDays(k.alertDays));
    // Only the first reminder column is tested, matching RunReminder(0).
    const QString sql = Sub::listSql(k, QStringLiteral("(") + k.reminders[0].column + QStringLiteral(" between ? and ?)"));
    size_t rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = fetchAll(sql, {w.from, w.to}));
    state.counters["rows"] = double(rows);
}
}  // namespace

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            // Grouped by size, so each database is filled once; each case beside its floor.
            for (int n : {10000, 100000}) {
                auto reg = [n](const std::string &name, void (*fn)(benchmark::State &, const Member &), const Member &m) {
                    // Three runs each, reported in milliseconds; the size passed as Arg is what
                    // ensure reads back through state.range(0).
                    benchmark::RegisterBenchmark(name.c_str(), fn, m)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
                };
                for (const Member &m : members()) {
                    reg(std::string("OpenList/") + m.name, openList, m);
                    reg(std::string("OpenList/") + m.name + "/floor", openListFloor, m);
                }
                for (const Member &m : members()) {
                    reg(std::string("SearchName/") + m.name, searchName, m);
                    reg(std::string("SearchName/") + m.name + "/floor", searchNameFloor, m);
                }
                for (const Member &m : members())
                    if (!m.kind().reminders.isEmpty()) {
                        reg(std::string("Reminder/") + m.name, reminder, m);
                        reg(std::string("Reminder/") + m.name + "/floor", reminderFloor, m);
                    }
            }
            return -1;
        });
}
