#include "data/hcdata.h"
#include "data/rowedit.h"
#include "benchsupport.h"
#include "datagen.h"
#include "delayproxy.h"
#include "floorclient.h"
#include "ground/appconfig.h"
#include "records/recordrules.h"
#include "testenv.h"
#include <QSqlRecord>
#include <benchmark/benchmark.h>

// The editing screen's save of one changed field (the phone number): the
// save that writes only what changed, with its check and conflict retry,
// beside the whole-row update it replaced and beside the floor of each
// (the same statement through the C client). Through the local socket (0)
// and through TCP with 1 ms added to every round trip (1).
namespace {
constexpr int kEmployees = 10000;
constexpr int kDelayMicros = 1000;
bool g_filled = false;
bool g_delayed = false;
std::unique_ptr<DelayProxy> g_proxy;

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
    QString error;
    if (!DM->connectTo(p, &error))
        qFatal("%s", qPrintable(error));
    g_delayed = delayed;
}

void ensure(bool delayed)
{
    route(false);
    if (!g_filled) {
        if (!TestEnv::freshDatabase())
            qFatal("%s", qPrintable(TestEnv::lastError()));
        DataGen::fill(kEmployees);
        g_filled = true;
    }
    route(delayed);
}

// The record in the middle of the list as the editing screen reads it: its
// id and the columns the screen writes.
struct Shown {
    int id = 0;
    QVariantMap values;
};
Shown readRecord()
{
    static const QStringList screenColumns = {
        "BID", "Name", "cym", "Sex", "BirthDate", "NativePlace", "Nation", "Polity", "PolityDate", "Marriage",
        "Literacy", "School", "Specialty", "bysj", "Hukou", "CodeID", "JobDate", "gl", "Phone1", "Mobile", "Email",
        "Interest", "Address", "dah", "regdate", "reguser", "Department", "Technical", "TechnicalDate", "Business",
        "BusinessDate", "WorkType", "EmployDate", "bdwgl", "hkgk", "hkgksj", "hkqcsj", "zzdjqk", "jhsyqk", "ndkhqk",
        "Gongzi", "Yanglao", "Yiliao", "Zhufang", "grjl", "jtcy", "xljy", "jckh", "gzjl", "p_type", "photo"};
    Shown s;
    QSqlQuery q = DM->run("select * from baseinfo where sflz=0 order by id limit 1 offset ?", {kEmployees / 2});
    if (!q.next())
        return s;
    const QSqlRecord r = q.record();
    s.id = q.value("id").toInt();
    for (const QString &c : screenColumns)
        for (int i = 0; i < r.count(); ++i)
            if (r.fieldName(i).compare(c, Qt::CaseInsensitive) == 0)
                s.values.insert(c, q.value(i));
    return s;
}

QString phone(int i) { return QStringLiteral("0571-%1").arg(88000000 + i); }

// Statements this connection has sent so far (the reading itself counts one).
long long questions()
{
    return DM->scalar("select variable_value from information_schema.session_status where variable_name='QUESTIONS'")
        .toLongLong();
}
void countStatements(benchmark::State &state, long long before)
{
    if (state.iterations() > 0)
        state.counters["statements"] = double(questions() - before - 1) / double(state.iterations());
}
}

// Before: the whole row written back as the screen read it, one update.
static void BM_SavePlainRow(benchmark::State &state)
{
    ensure(state.range(0) != 0);
    Shown s = readRecord();
    if (s.id == 0) {
        state.SkipWithError("no record");
        return;
    }
    const QString bid = s.values.value("BID").toString();
    s.values.remove("p_type");
    s.values.remove("photo");
    int i = 0;
    const long long before = questions();
    for (auto _ : state) {
        s.values.insert("Phone1", phone(++i));
        RetryOnConflict([&] { RecordRules::updateRecord(s.id, bid, s.values, {}); });
    }
    countStatements(state, before);
}

// Now: only the changed column, the check in the update's where clause, the
// conflict retry around it; the original follows each save.
static void BM_SaveChangedFields(benchmark::State &state)
{
    ensure(state.range(0) != 0);
    Shown s = readRecord();
    if (s.id == 0) {
        state.SkipWithError("no record");
        return;
    }
    RowEdit row(QStringLiteral("baseinfo"));
    row.setOriginal(s.id, s.values, s.values);
    QVariantMap screen = s.values;
    RowEdit::Screen sc;
    sc.collect = [&screen] { return screen; };
    int i = 0;
    const long long before = questions();
    for (auto _ : state) {
        screen.insert("Phone1", phone(++i));
        if (RecordRules::updateChanged(row, sc, {}) != RowEdit::Outcome::Saved)
            state.SkipWithError("not saved");
    }
    countStatements(state, before);
}

namespace {
bool floorSetUp(benchmark::State &state, FloorClient &c)
{
    ensure(state.range(0) != 0);
    const bool ok = g_delayed ? c.connect("127.0.0.1", g_proxy->port(), "dbremote", "persondata41", {},
                                          AppConfig::databasePassword().toStdString())
                              : Bench::connectLocal(c);
    if (!ok)
        state.SkipWithError(c.error().c_str());
    return ok;
}
std::string literal(FloorClient &c, const QVariant &v)
{
    if (v.isNull())
        return "NULL";
    if (v.typeId() == QMetaType::QDate)
        return "'" + v.toDate().toString(Qt::ISODate).toStdString() + "'";
    return c.quote(v.toString().toStdString());
}
}

// The floor of the plain save: the whole row in one update.
static void BM_Floor_SavePlainRow(benchmark::State &state)
{
    FloorClient c;
    if (!floorSetUp(state, c))
        return;
    Shown s = readRecord();
    int i = 0;
    for (auto _ : state) {
        s.values.insert("Phone1", phone(++i));
        std::string sets = "p_type=NULL,photo=NULL";
        for (auto it = s.values.begin(); it != s.values.end(); ++it)
            if (it.key() != "p_type" && it.key() != "photo")
                sets += "," + it.key().toStdString() + "=" + literal(c, it.value());
        if (c.run("update baseinfo set " + sets + " where id=" + std::to_string(s.id)) < 0)
            state.SkipWithError(c.error().c_str());
    }
}

// The floor of the new save: the one checked update of the changed column.
static void BM_Floor_SaveChangedFields(benchmark::State &state)
{
    FloorClient c;
    if (!floorSetUp(state, c))
        return;
    Shown s = readRecord();
    QString was = DM->scalar("select Phone1 from baseinfo where id=?", {s.id}).toString();
    int i = 0;
    for (auto _ : state) {
        const QString now = phone(++i);
        if (c.run("update baseinfo set Phone1=" + c.quote(now.toStdString()) + " where id=" + std::to_string(s.id) +
                  " and Phone1<=>" + c.quote(was.toStdString())) < 0)
            state.SkipWithError(c.error().c_str());
        was = now;
    }
}

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            for (int delayed : {0, 1}) {
                auto reg = [delayed](const char *name, void (*fn)(benchmark::State &)) {
                    benchmark::RegisterBenchmark(name, fn)->Arg(delayed)->Unit(benchmark::kMillisecond)->Iterations(100);
                };
                reg("BM_SavePlainRow", BM_SavePlainRow);
                reg("BM_Floor_SavePlainRow", BM_Floor_SavePlainRow);
                reg("BM_SaveChangedFields", BM_SaveChangedFields);
                reg("BM_Floor_SaveChangedFields", BM_Floor_SaveChangedFields);
            }
            return -1;
        },
        [] {
            route(false);
            g_proxy.reset();
        });
}
