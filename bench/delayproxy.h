#pragma once
#include <atomic>
#include <thread>
#include <vector>

// A local TCP forwarder that holds every chunk from the client for a fixed
// delay before passing it on: each request/response round trip through it
// costs that much more, as over a network. Answers flow back undelayed.
class DelayProxy {
public:
    DelayProxy(int targetPort, int delayMicros);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    // The port it listens on (127.0.0.1), 0 when it could not start.
    int port() const { return m_port; }

private:
    void acceptLoop();
    static void pump(int from, int to, int delayMicros);

    int m_target;
    int m_delay;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_pumps;
    std::vector<int> m_sockets;
};
