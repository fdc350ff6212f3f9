// bench_floor: runs a statement or a batch through the floor client and prints
// the time of each run in milliseconds (the result kept in memory, nothing
// printed). Usage: bench_floor <port | socket> <file with SQL | -e SQL> [runs]
// A socket (a path, e.g. a program folder's mysql/run/mysqld.sock) is used
// as the account running this, the way the program connects in local mode;
// a port as root over TCP.
#include "floorclient.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <pwd.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <port | socket> <file | -e SQL> [runs]\n", argv[0]);
        return 2;
    }
    std::string sql;
    int next = 2;
    if (std::string(argv[2]) == "-e" && argc > 3) {
        sql = argv[3];
        next = 4;
    } else {
        std::ifstream f(argv[2]);
        std::stringstream ss;
        ss << f.rdbuf();
        sql = ss.str();
        next = 3;
    }
    const int runs = argc > next ? std::atoi(argv[next]) : 1;
    FloorClient c;
    const std::string where = argv[1];
    const bool socket = where.find('/') != std::string::npos;
    const passwd *pw = ::getpwuid(::geteuid());
    const std::string self = pw && pw->pw_name ? pw->pw_name : "root";
    if (!(socket ? c.connect("localhost", 0, self, "persondata41", where)
                 : c.connect("127.0.0.1", std::atoi(where.c_str()), "root", "persondata41"))) {
        std::fprintf(stderr, "%s\n", c.error().c_str());
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const long long rows = c.run(sql);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (rows < 0) {
            std::fprintf(stderr, "%s\n", c.error().c_str());
            return 1;
        }
        std::printf("%.3f ms, %lld rows\n", ms, rows);
    }
    return 0;
}
