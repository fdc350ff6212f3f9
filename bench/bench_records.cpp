#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "benchsupport.h"
#include "datagen.h"
#include "delayproxy.h"
#include "floorclient.h"
#include "ground/appconfig.h"
#include "data/personquery.h"
#include "records/recordrules.h"
#include "testenv.h"
#include <QApplication>
#include <benchmark/benchmark.h>

// The record screens' work against a filled database: the number proposal,
// saving a new record, a number change with its cascade over the linked
// tables, the quick and the advanced search, deleting 100 selected records.
// The record statements also run beside their floor (the same statements
// through the C client, one round trip each), through the local socket and
// through TCP with 1 ms added to every round trip.
namespace {
int g_filled = -1;
int g_serial = 0;
bool g_delayed = false;
std::unique_ptr<DelayProxy> g_proxy;
constexpr int kDelayMicros = 1000;

// The program's connection as the super user's account: the local socket,
// or TCP through the delaying proxy.
void route(bool delayed)
{
    if (g_delayed == delayed)
        return;
    ConnParams p = ConnParams::make(true, QString(), QString::number(TestEnv::port()));
    if (delayed) {
        if (!g_proxy)
            g_proxy = std::make_unique<DelayProxy>(TestEnv::port(), kDelayMicros);
        p = ConnParams::make(false, QStringLiteral("127.0.0.1"), QString::number(g_proxy->port()));
    }
    p = TestEnv::asSuperUser(p);
    QString error;
    if (!DM->connectTo(p, &error))
        qFatal("%s", qPrintable(error));
    g_delayed = delayed;
}

bool connectFloor(FloorClient &c)
{
    if (g_delayed) {
        QString account, key;
        return TestEnv::superUserKey(&account, &key) &&
               c.connect("127.0.0.1", g_proxy->port(), account.toStdString(), "persondata41", {}, key.toStdString());
    }
    return Bench::connectLocal(c);
}

void ensure(int n, bool delayed = false)
{
    route(false);
    if (g_filled != n) {
        if (!TestEnv::freshDatabase())
            qFatal("%s", qPrintable(TestEnv::lastError()));
        DataGen::fill(n);
        DM->exec("update baseset set isadd=1, id_length=6");
        g_filled = n;
        g_serial = 0;
    }
    route(delayed);
}

// What the registration screen collects for a typical employee.
QVariantMap recordValues(const QString &bid)
{
    return {{"BID", bid},
            {"Name", QStringLiteral("王建国")},
            {"Sex", QStringLiteral("男")},
            {"BirthDate", QDate(1985, 6, 15)},
            {"Nation", QStringLiteral("汉族")},
            {"Polity", QStringLiteral("群众")},
            {"Marriage", QStringLiteral("已婚")},
            {"Literacy", QStringLiteral("本科")},
            {"Department", QStringLiteral("生产部/一车间/甲班")},
            {"Technical", QStringLiteral("工程师")},
            {"WorkType", QStringLiteral("技术工")},
            {"JobDate", QDate(2007, 7, 1)},
            {"EmployDate", QDate(2010, 3, 1)},
            {"gl", 17},
            {"bdwgl", 14},
            {"hkgk", QStringLiteral("否")},
            {"Mobile", QStringLiteral("13912345678")},
            {"CodeID", QStringLiteral("110101198506150011")},
            {"Address", QStringLiteral("某省某市某区某路1号")},
            {"regdate", QDate(2024, 1, 2)},
            {"reguser", QStringLiteral("管理员")},
            {"grjl", QStringLiteral("2003年至2007年就读于某大学。")},
            {"gzjl", QStringLiteral("2007年参加工作。")}};
}

void loadSearch(benchmark::State &state, const PersonQuery &c)
{
    ensure(int(state.range(0)));
    GridModel model;
    for (auto _ : state) {
        QSqlQuery q = DM->run(c.sql(), c.binds());
        model.load(q);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
}

static void BM_ProposeNumber(benchmark::State &state)
{
    ensure(int(state.range(0)), state.range(1) != 0);
    QString n;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = RecordRules::proposeNextNumber());
    if (n.isEmpty())
        state.SkipWithError("no number proposed");
}

// The registration screen's save: the duplicate check, then the insert.
static void BM_SaveNewRecord(benchmark::State &state)
{
    ensure(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        // Numbers the proposal can continue from.
        const QString bid = QStringLiteral("9%1").arg(++g_serial, 6, 10, QLatin1Char('0'));
        if (RecordRules::numberTaken(bid))
            state.SkipWithError("number taken");
        benchmark::DoNotOptimize(RecordRules::insertRecord(recordValues(bid), {}));
    }
}

// The edit screen's save with a changed number: the duplicate check, the
// cascade over the linked tables and the update, in one transaction. The
// number goes back and forth between two values.
static void BM_ChangeNumber(benchmark::State &state)
{
    const int n = int(state.range(0));
    ensure(n, state.range(1) != 0);
    QSqlQuery q = DM->run("select id, BID from baseinfo where sflz=0 order by id limit 1 offset ?", {n / 2});
    if (!q.next()) {
        state.SkipWithError("no record");
        return;
    }
    const int id = q.value(0).toInt();
    QString from = q.value(1).toString(), to = QStringLiteral("C") + from;
    for (auto _ : state) {
        if (RecordRules::numberTaken(to, id))
            state.SkipWithError("number taken");
        RecordRules::updateRecord(id, from, recordValues(to), {});
        std::swap(from, to);
    }
    state.counters["linked"] = DM->scalar("select count(*) from ldht where BID=?", {from}).toInt()
        + DM->scalar("select count(*) from qingjia where BID=?", {from}).toInt()
        + DM->scalar("select count(*) from zhengjian where BID=?", {from}).toInt();
}

// The edit screen's save of a record with two fields changed, with the
// change log's triggers (second argument 1) and without them (0); through
// the socket (third argument 0) or TCP with 1 ms per round trip (1).
static void BM_SaveRecordLog(benchmark::State &state)
{
    ensure(int(state.range(0)));
    Bench::setChangeLog(state.range(1) != 0);
    route(state.range(2) != 0);
    QSqlQuery q = DM->run("select id, BID from baseinfo where sflz=0 order by id limit 1 offset ?", {int(state.range(0) / 3)});
    if (!q.next()) {
        state.SkipWithError("no record");
        return;
    }
    const int id = q.value(0).toInt();
    const QString bid = q.value(1).toString();
    QVariantMap values = recordValues(bid);
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        values["Mobile"] = QStringLiteral("1391234%1").arg(turn % 10000, 4, 10, QLatin1Char('0'));
        values["Address"] = QStringLiteral("某省某市某区某路%1号").arg(turn);
        RecordRules::updateRecord(id, bid, values, {});
    }
    route(false);
    Bench::setChangeLog(true);
}

// --- the floors of the record statements ---------------------------------------

namespace {
// A value as the floor writes it into a statement.
std::string literal(FloorClient &c, const QVariant &v)
{
    if (v.isNull())
        return "NULL";
    if (v.typeId() == QMetaType::QDate)
        return "'" + v.toDate().toString(Qt::ISODate).toStdString() + "'";
    if (v.typeId() == QMetaType::Int)
        return std::to_string(v.toInt());
    return c.quote(v.toString().toStdString());
}

void floorRun(benchmark::State &state, FloorClient &c, const std::string &sql)
{
    if (c.run(sql) < 0)
        state.SkipWithError(c.error().c_str());
}

bool floorSetUp(benchmark::State &state, FloorClient &c)
{
    ensure(int(state.range(0)), state.range(1) != 0);
    if (connectFloor(c))
        return true;
    state.SkipWithError(c.error().c_str());
    return false;
}
}

static void BM_Floor_ProposeNumber(benchmark::State &state)
{
    FloorClient c;
    if (!floorSetUp(state, c))
        return;
    for (auto _ : state)
        floorRun(state, c,
                 "select s.isadd, s.id_length, b.id is not null, b.BID from baseset s left join "
                 "(select id, BID from baseinfo where sflz=0 order by id desc limit 1) b on true order by s.id limit 1");
}

static void BM_Floor_SaveNewRecord(benchmark::State &state)
{
    FloorClient c;
    if (!floorSetUp(state, c))
        return;
    for (auto _ : state) {
        const QString bid = QStringLiteral("8%1").arg(++g_serial, 6, 10, QLatin1Char('0'));
        const QVariantMap v = recordValues(bid);
        std::string cols = "p_type,photo", vals = "NULL,NULL";
        for (auto it = v.begin(); it != v.end(); ++it) {
            cols += "," + it.key().toStdString();
            vals += "," + literal(c, it.value());
        }
        floorRun(state, c, "select count(*) as PerCount from baseinfo where BID=" + c.quote(bid.toStdString()) +
                               " and sflz=0 and id<>0");
        floorRun(state, c, "insert into baseinfo (" + cols + ") values (" + vals + ")");
    }
}

// One statement per round trip: the check, the transaction, each linked
// table, the record.
static void BM_Floor_ChangeNumber(benchmark::State &state)
{
    FloorClient c;
    if (!floorSetUp(state, c))
        return;
    const int n = int(state.range(0));
    QSqlQuery q = DM->run("select id, BID from baseinfo where sflz=0 order by id limit 1 offset ?", {n / 2 + 1});
    if (!q.next()) {
        state.SkipWithError("no record");
        return;
    }
    const std::string id = std::to_string(q.value(0).toInt());
    std::string from = c.quote(q.value(1).toString().toStdString());
    std::string to = c.quote("C" + q.value(1).toString().toStdString());
    for (auto _ : state) {
        const QVariantMap v = recordValues(QString());
        std::string sets = "p_type=NULL,photo=NULL";
        for (auto it = v.begin(); it != v.end(); ++it)
            sets += "," + it.key().toStdString() + "=" + (it.key() == "BID" ? to : literal(c, it.value()));
        floorRun(state, c, "select count(*) as PerCount from baseinfo where BID=" + to + " and sflz=0 and id<>" + id);
        floorRun(state, c, "start transaction");
        for (const QString &t : RecordRules::linkedTables())
            floorRun(state, c, "update " + t.toStdString() + " set BID=" + to + ", pid=" + id + " where BID=" + from +
                                   " and (pid is null or pid=" + id + ")");
        floorRun(state, c, "update baseinfo set " + sets + " where id=" + id);
        floorRun(state, c, "commit");
        std::swap(from, to);
    }
}

static void BM_QuickSearchName(benchmark::State &state)
{
    PersonQuery c;
    c.contains("Name", QStringLiteral("王伟"));
    loadSearch(state, c);
}

static void BM_QuickSearchBirthDate(benchmark::State &state)
{
    PersonQuery c;
    c.between("BirthDate", QDate(1975, 1, 1), QDate(1975, 12, 31));
    loadSearch(state, c);
}

static void BM_AdvancedSearch(benchmark::State &state)
{
    PersonQuery c;
    c.contains("Sex", QStringLiteral("男"))
        .contains("Department", QStringLiteral("生产部"))
        .contains("Technical", QStringLiteral("工程师"))
        .between("BirthDate", QDate(1970, 1, 1), QDate(1989, 12, 31));
    loadSearch(state, c);
}

// Deleting 100 selected records: the check that they still exist, then the
// deletion with their linked rows. Each round takes the next 100 from the
// middle of the list.
static void BM_Delete100(benchmark::State &state)
{
    const int n = int(state.range(0));
    ensure(n);
    for (auto _ : state) {
        state.PauseTiming();
        QList<RecordRules::RecordKey> keys;
        QSqlQuery q = DM->run("select id, BID from baseinfo where sflz=0 and id>? order by id limit 100", {n / 3});
        while (q.next())
            keys.append({q.value(0).toInt(), q.value(1).toString()});
        state.ResumeTiming();
        if (RecordRules::deleteRecordsChecked(keys, {}) >= 0)
            state.SkipWithError("record missing");
    }
}

// The floor: the same set-wise statements with the values written in, sent
// through the C client as one batch in a transaction.
static void BM_Floor_Delete100(benchmark::State &state)
{
    const int n = int(state.range(0));
    ensure(n);
    FloorClient c;
    if (!Bench::connectLocal(c))
        state.SkipWithError(c.error().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        std::string ids, pairs, bids;
        QSqlQuery q = DM->run("select id, BID from baseinfo where sflz=0 and id>? order by id limit 100", {n / 3});
        while (q.next()) {
            const std::string id = std::to_string(q.value(0).toInt()), bid = c.quote(q.value(1).toString().toStdString());
            ids += (ids.empty() ? "" : ",") + id;
            pairs += std::string(pairs.empty() ? "" : ",") + "(" + id + "," + bid + ")";
            bids += (bids.empty() ? "" : ",") + bid;
        }
        const std::string keys = "id in (" + ids + ") and (id, BID) in (" + pairs + ")";
        std::string sql = "begin; select id from baseinfo where " + keys + " for update; delete from baseinfo where " + keys + ";";
        for (const QString &t : RecordRules::linkedTables())
            sql += "delete from " + t.toStdString() + " where pid in (" + ids + ");delete from " + t.toStdString() +
                   " where pid is null and BID in (" + bids + ") and not exists (select 1 from baseinfo b where b.BID=" +
                   t.toStdString() + ".BID);";
        sql += "commit";
        state.ResumeTiming();
        if (c.run(sql) < 0)
            state.SkipWithError(c.error().c_str());
    }
}

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            // Grouped by size, so each database is filled once.
            for (int n : {10000, 100000}) {
                auto reg = [n](const char *name, void (*fn)(benchmark::State &), int iterations) {
                    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(iterations);
                };
                // The record statements and their floors, through the socket (0) and
                // through TCP with 1 ms per round trip (1).
                for (int delayed : {0, 1}) {
                    auto rec = [n, delayed](const char *name, void (*fn)(benchmark::State &), int iterations) {
                        benchmark::RegisterBenchmark(name, fn)->Args({n, delayed})->Unit(benchmark::kMillisecond)->Iterations(iterations);
                    };
                    rec("BM_ProposeNumber", BM_ProposeNumber, 50);
                    rec("BM_Floor_ProposeNumber", BM_Floor_ProposeNumber, 50);
                    rec("BM_SaveNewRecord", BM_SaveNewRecord, 20);
                    rec("BM_Floor_SaveNewRecord", BM_Floor_SaveNewRecord, 20);
                    rec("BM_ChangeNumber", BM_ChangeNumber, 20);
                    rec("BM_Floor_ChangeNumber", BM_Floor_ChangeNumber, 20);
                }
                // A record's save without (0) and with (1) the change log, alternating.
                for (int delayed : {0, 1})
                    for (int round = 0; round < 3; ++round)
                        for (int log : {0, 1})
                            benchmark::RegisterBenchmark("BM_SaveRecordLog", BM_SaveRecordLog)
                                ->Args({n, log, delayed})
                                ->Unit(benchmark::kMillisecond)
                                ->Iterations(200);
                reg("BM_QuickSearchName", BM_QuickSearchName, 5);
                reg("BM_QuickSearchBirthDate", BM_QuickSearchBirthDate, 5);
                reg("BM_AdvancedSearch", BM_AdvancedSearch, 5);
                reg("BM_Delete100", BM_Delete100, 3);
                reg("BM_Floor_Delete100", BM_Floor_Delete100, 3);
            }
            return -1;
        },
        [] {
            route(false);
            g_proxy.reset();
        });
}
