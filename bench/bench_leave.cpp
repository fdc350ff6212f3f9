/*
 * Times the leave list, the dues list, and the return reminder's list and count, each beside a
 * floor that sends the same statement through the MariaDB C client. ensure rebuilds and fills the
 * database only when the requested size changes, and it sets the alert window that both sides
 * read. plain keeps one C connection for the whole run, which main's cleanup closes. withWindow
 * writes the reminder's date window into a statement, and floorRun sends it and walks the result.
 * main registers every benchmark for 10000 records and then for 100000, so each size is filled
 * once.
 */
#include "data/clock.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "benchsupport.h"
#include "datagen.h"
#include "mainwindow/reminders.h"
#include "subrecords/dangfei.h"
#include "subrecords/qingjia.h"
#include "testenv.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <mysql.h>

// The leave and dues lists and the return reminder (the list's button and the
// start-up count), each next to its floor: the same statement, values written
// in, sent by the MariaDB C client and its whole result fetched into memory
// (mysql_store_result) and walked field by field.
namespace {
// -1 matches no size, so the first ensure call always fills.
int g_filled = -1;
const int kAlertDays = 7;

void ensure(int n)
{
    // An unchanged size keeps the existing data. Because registration is grouped by size, only the
    // first benchmark at each size pays for the fill.
    if (g_filled == n)
        return;
    if (!TestEnv::freshDatabase())
        qFatal("%s", qPrintable(TestEnv::lastError()));
    DataGen::fill(n);
    // One dues payment per employee.
    DM->exec("insert into dfgl (BID, JF_StartDate, JF_EndDate, JF_Money, Pre_Jfsj, Ljjfcs, Bz) "
             "select BID, '2025-01-01', '2025-03-31', 12.5, NULL, 0, '一季度' from baseinfo");
    // This is the alert length in days that the program reads from settings. withWindow and the
    // count benchmark use the same constant, so the program and the floor cover the same dates.
    DM->exec("update baseset set alerjia=?", {kAlertDays});
    g_filled = n;
}

// The plain client's connection to the same server.
MYSQL *plain()
{
    // Opened on first use and shared by every floor benchmark. It stays open until main's cleanup
    // closes it.
    static MYSQL *c = nullptr;
    if (!c) {
        c = mysql_init(nullptr);
        mysql_options(c, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // Through the socket as the program's own account, as the program connects in local mode.
        const QByteArray socket = LocalDbService(TestEnv::programDir()).socketPath().toUtf8();
        const QByteArray user = LocalDbService::localAccount().toUtf8();
        if (!mysql_real_connect(c, "localhost", user.constData(), "", Schema::databaseName().toUtf8().constData(), 0,
                                socket.constData(), 0))
            qFatal("%s", mysql_error(c));
    }
    return c;
}

// Sends the statement, stores the whole result, touches every field; the rows.
long long floorRun(const QByteArray &sql)
{
    MYSQL *c = plain();
    if (mysql_real_query(c, sql.constData(), sql.size()) != 0)
        qFatal("%s", mysql_error(c));
    MYSQL_RES *r = mysql_store_result(c);
    long long rows = 0, bytes = 0;
    const unsigned fields = mysql_num_fields(r);
    // mysql_store_result has already pulled every row into memory, so this loop measures only the
    // client-side walk.
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const unsigned long *len = mysql_fetch_lengths(r);
        for (unsigned i = 0; i < fields; ++i)
            bytes += row[i] ? long(len[i]) : 0;
        ++rows;
    }
    mysql_free_result(r);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

QByteArray withWindow(QString sql)
{
    const Sub::Window w = Sub::window(Clock::today(), kAlertDays);
    // Each indexOf searches from the start. Once the first '?' is replaced by the quoted start
    // date, the second call finds the next '?' for the end date, so the two replaces must stay in
    // this order.
    sql.replace(sql.indexOf('?'), 1, "'" + w.from.toString(Qt::ISODate) + "'");
    sql.replace(sql.indexOf('?'), 1, "'" + w.to.toString(Qt::ISODate) + "'");
    return sql.toUtf8();
}

template <class Screen>
void list(benchmark::State &state)
{
    ensure(int(state.range(0)));
    // The screen is built once, outside the timed loop, so only loadList is measured.
    Screen f;
    for (auto _ : state)
        f.loadList();
    // The count comes from the grid after the last loadList call.
    state.counters["rows"] = f.grid()->gridModel()->rowCount();
}

template <class Screen>
void listFloor(benchmark::State &state, const Sub::Kind &k)
{
    ensure(int(state.range(0)));
    // The screen's own list statement is sent as plain text with no binds, so the floor and the
    // screen run the same query.
    const QByteArray sql = Sub::listSql(k).toUtf8();
    long long rows = 0;
    for (auto _ : state)
        rows = floorRun(sql);
    state.counters["rows"] = double(rows);
}
}

static void BM_LeaveList(benchmark::State &s) { list<Tfrmqingjia>(s); }
static void BM_LeaveListFloor(benchmark::State &s) { listFloor<Tfrmqingjia>(s, SubKinds::qingjia()); }
static void BM_DuesList(benchmark::State &s) { list<Tfrmdangfeimanage>(s); }
static void BM_DuesListFloor(benchmark::State &s) { listFloor<Tfrmdangfeimanage>(s, SubKinds::dangfei()); }

// "销假提醒": the settings row read, the reminder's list loaded into the grid.
static void BM_ReturnReminderList(benchmark::State &state)
{
    ensure(int(state.range(0)));
    Tfrmqingjia f;
    for (auto _ : state)
        f.XiaoJiaAlertBtnClick();
    state.counters["rows"] = f.grid()->gridModel()->rowCount();
}

static void BM_ReturnReminderListFloor(benchmark::State &state)
{
    ensure(int(state.range(0)));
    const Sub::Kind &k = SubKinds::qingjia();
    // The filter matches the reminder's condition: return date within the window and the record
    // still marked as not returned.
    const QByteArray sql = withWindow(Sub::listSql(k, QStringLiteral("(qingjia.Xjrq between ? and ?) and (qingjia.zt='未销假')")));
    long long rows = 0;
    for (auto _ : state) {
        // The button first reads the settings row, so the floor also pays that round trip before
        // the list.
        floorRun("select alerjia from baseset order by id limit 1");
        rows = floorRun(sql);
    }
    state.counters["rows"] = double(rows);
}

// The start-up count of returns falling due.
static void BM_ReturnReminderCount(benchmark::State &state)
{
    ensure(int(state.range(0)));
    int n = 0;
    for (auto _ : state)
        n = Reminders::leaveCount(Clock::today(), kAlertDays);
    state.counters["count"] = n;
}

static void BM_ReturnReminderCountFloor(benchmark::State &state)
{
    ensure(int(state.range(0)));
    const QByteArray sql = withWindow(QStringLiteral("select count(*) from qingjia,baseinfo where (qingjia.Xjrq between ? and ?) "
                                                     "and (qingjia.zt='未销假') and qingjia.BID=baseinfo.BID"));
    for (auto _ : state)
        floorRun(sql);
}

int main(int argc, char **argv)
{
    return Bench::main(
        argc, argv,
        [](int &, char **) {
            CurrentOperator = QStringLiteral("管理员");
            for (int n : {10000, 100000}) {
                auto reg = [n](const char *name, void (*fn)(benchmark::State &), int iterations) {
                    // Each benchmark gets a fixed iteration count instead of the library's
                    // adaptive one. The slower list benchmarks run fewer times.
                    benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(iterations);
                };
                reg("BM_LeaveList", BM_LeaveList, 3);
                reg("BM_LeaveListFloor", BM_LeaveListFloor, 3);
                reg("BM_DuesList", BM_DuesList, 3);
                reg("BM_DuesListFloor", BM_DuesListFloor, 3);
                reg("BM_ReturnReminderList", BM_ReturnReminderList, 5);
                reg("BM_ReturnReminderListFloor", BM_ReturnReminderListFloor, 5);
                reg("BM_ReturnReminderCount", BM_ReturnReminderCount, 20);
                reg("BM_ReturnReminderCountFloor", BM_ReturnReminderCountFloor, 20);
            }
            return -1;
        },
        [] {
            if (MYSQL *c = plain())
                mysql_close(c);
        });
}
