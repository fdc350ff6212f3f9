/*
 * Runs a loopback TCP forwarder. The constructor listens on a kernel-chosen port and starts an
 * accept thread. For each client, that thread opens its own connection to the target and starts
 * two pump threads: one delayed toward the target and one undelayed back. Only the accept thread
 * adds to the socket and thread lists, and the destructor stops it before touching them.
 */
#include "delayproxy.h"
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
void noDelay(int s)
{
    int one = 1;
    // Without it, small writes could wait to be coalesced, adding delay of their own.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool writeAll(int s, const char *p, ssize_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns writing to a closed peer into an error instead of SIGPIPE.
        const ssize_t w = ::send(s, p, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}
}

DelayProxy::DelayProxy(int targetPort, int delayMicros) : m_target(targetPort), m_delay(delayMicros)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick; if bind or listen fails, m_port stays 0 and no thread starts.
    a.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
        return;
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

DelayProxy::~DelayProxy()
{
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    // shutdown wakes pumps blocked in recv so they can be joined; closing only afterwards keeps a
    // descriptor from being reused while a pump holds it.
    for (int s : m_sockets)
        ::shutdown(s, SHUT_RDWR);
    for (std::thread &t : m_pumps)
        t.join();
    for (int s : m_sockets)
        ::close(s);
    if (m_listen >= 0)
        ::close(m_listen);
}

void DelayProxy::acceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The timeout bounds how long the destructor waits for m_stop to be seen.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(m_target));
        if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(client);
            ::close(server);
            continue;
        }
        noDelay(client);
        noDelay(server);
        m_sockets.push_back(client);
        m_sockets.push_back(server);
        m_pumps.emplace_back(pump, client, server, m_delay);
        m_pumps.emplace_back(pump, server, client, 0);
    }
}

void DelayProxy::pump(int from, int to, int delayMicros)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(from, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        // Paid once per received chunk of up to 64 KiB, not per byte.
        if (delayMicros > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
        if (!writeAll(to, buf, n))
            break;
    }
    ::shutdown(to, SHUT_WR);
}
