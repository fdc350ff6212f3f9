/*
 * Turns SIGTERM, SIGINT and SIGHUP into a flag and a byte written to one end of a socket pair.
 * Once the application exists, a notifier on the other end reads the byte and exits the event
 * loop. installQuitSignals calls catchQuitSignals itself, and a second call of either returns
 * early.
 */
#include "app/quitsignals.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1};
volatile sig_atomic_t g_quit = 0;
QSocketNotifier *g_notifier = nullptr;

void onSignal(int)
{
    g_quit = 1;
    const char c = 1;
    // write is async-signal-safe; the byte waits in the socket until it is read.
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &c, 1);
}
}

void catchQuitSignals()
{
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

void installQuitSignals()
{
    catchQuitSignals();
    if (g_notifier || g_fds[1] < 0 || !QCoreApplication::instance())
        return;
    g_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] {
        char c;
        [[maybe_unused]] ssize_t r = ::read(g_fds[1], &c, 1);
        QCoreApplication::exit(0);
    });
}

bool quitRequested() { return g_quit != 0; }
