// bench_startup: the program's start beside its floor, run by run.
//   ours:  the program started in a copy of the program folder (settings file
//          present, local mode, status lines without their pauses) until its
//          login window is mapped on the Xvfb screen (the X server's own
//          map event, waited for without polling).
//   floor: the same folder's database server started by hand with the same
//          my.ini until the first connection through its socket succeeds.
// Each run ends with a clean shutdown of the server, so both start it cold.
// Usage: bench_startup [runs]   (needs Xvfb)
#include "data/localservice.h"
#include "testenv.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <functional>
#include <poll.h>
#include <xcb/xcb.h>
#include <csignal>
#include <cstdio>
#include <mysql.h>
#include <vector>

namespace {
const char *const kDisplay = ":95";

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
    std::exit(1);
}

QProcessEnvironment displayEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", kDisplay);
    env.remove("QT_QPA_PLATFORM");
    return env;
}

// Waits, without polling, for a top-level window named title to be mapped on
// the display: the X server tells of each map as it happens.
class MapWatch {
public:
    explicit MapWatch(const char *display)
    {
        m_conn = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(m_conn))
            fail("cannot connect to the X display");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        m_utf8 = atom("UTF8_STRING");
        m_netName = atom("_NET_WM_NAME");
        xcb_flush(m_conn);
    }
    ~MapWatch() { xcb_disconnect(m_conn); }
    // Events that came before now are dropped.
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn))
            free(e);
    }
    // True once a window named title is mapped; false when alive() says stop.
    bool waitFor(const QByteArray &title, const std::function<bool()> &alive)
    {
        const int fd = xcb_get_file_descriptor(m_conn);
        for (;;) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
                const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t w = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(e)->window : 0;
                free(e);
                if (mapped && name(w) == title)
                    return true;
            }
            if (!alive())
                return false;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 100);
        }
    }

private:
    xcb_connection_t *m_conn;
    xcb_window_t m_root;
    xcb_atom_t m_utf8 = 0, m_netName = 0;

    xcb_atom_t atom(const char *n)
    {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(n)), n), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    QByteArray name(xcb_window_t w)
    {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, m_netName, m_utf8, 0, 256), nullptr);
        QByteArray out;
        if (r)
            out = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        free(r);
        return out;
    }
};

bool serverGone(const LocalDbService &s, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (s.runningPid() != 0) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The program to its login window, in ms; the program and its server ended after.
double programRun(const QString &folder, const LocalDbService &s, MapWatch &watch)
{
    QProcess p;
    p.setProcessEnvironment(displayEnv());
    p.setProgram(folder + "/hcperson");
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    watch.drain();
    QElapsedTimer t;
    t.start();
    p.start();
    const bool shown = watch.waitFor(QByteArray("登陆"), [&] {
        return p.state() != QProcess::NotRunning && t.elapsed() < 180000;
    });
    if (!shown)
        fail("the program ended or showed no login window; see " + s.errorLogPath());
    const double ms = t.nsecsElapsed() / 1e6;
    p.terminate();
    if (!p.waitForFinished(60000) || !serverGone(s, 60000))
        fail("the program did not end with its server");
    return ms;
}

// The server to its first connection, in ms; the server shut down after.
double floorRun(const LocalDbService &s)
{
    QStringList args{"--defaults-file=" + s.configPath()};
    if (LocalDbService::runningAsRoot())
        args << "--user=root";
    QDir().mkpath(s.socketDir());
    const QString server = QStandardPaths::findExecutable("mariadbd", {"/usr/sbin", "/usr/bin"});
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(server, args);
    const QByteArray socket = s.socketPath().toLocal8Bit();
    const QByteArray user = LocalDbService::localAccount().toLocal8Bit();
    double ms = -1;
    while (ms < 0) {
        MYSQL *c = mysql_init(nullptr);
        if (mysql_real_connect(c, "localhost", user.constData(), nullptr, nullptr, 0, socket.constData(), 0))
            ms = t.nsecsElapsed() / 1e6;
        mysql_close(c);
        if (ms < 0) {
            if (p.state() == QProcess::NotRunning || t.elapsed() > 180000)
                fail("the server did not start; see " + s.errorLogPath());
            QThread::msleep(1);
        }
    }
    p.terminate();
    if (!p.waitForFinished(60000) || !serverGone(s, 60000))
        fail("the server did not shut down");
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        fail("Xvfb is needed");
    mysql_library_init(0, nullptr, nullptr);

    // A copy of the built program folder with its own port and settings.
    const QString work = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("startup-program");
    QDir(work).removeRecursively();
    if (QProcess::execute("cp", {"-a", HC_PROGRAM_DIR, work}) != 0)
        fail("cannot copy " + QString(HC_PROGRAM_DIR));
    QString error;
    if (TestEnv::localModeFolder(work, &error) == 0)
        fail(error);

    QProcess xvfb;
    xvfb.start("Xvfb", {kDisplay, "-screen", "0", "1366x768x24"});
    if (!xvfb.waitForStarted())
        fail("Xvfb did not start");
    QThread::msleep(1000);

    const LocalDbService service(work);
    MapWatch watch(kDisplay);
    // The first start makes the data folder and the database: not timed.
    const double first = programRun(work, service, watch);
    std::printf("first start (data folder made): %.0f ms\n", first);

    std::vector<double> ours, floor;
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            floor.push_back(floorRun(service));
            ours.push_back(programRun(work, service, watch));
        } else {
            ours.push_back(programRun(work, service, watch));
            floor.push_back(floorRun(service));
        }
        std::printf("run %d: program to its login window %.0f ms, server to its first connection %.0f ms\n", i + 1,
                    ours.back(), floor.back());
        std::fflush(stdout);
    }
    const double o = median(ours), f = median(floor);
    std::printf("median: program %.0f ms, server %.0f ms, ratio %.2f\n", o, f, f > 0 ? o / f : 0);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    mysql_library_end();
    return 0;
}
