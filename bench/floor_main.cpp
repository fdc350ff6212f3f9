// bench_floor: runs a statement or a batch through the floor client and prints
// the time of each run in milliseconds (the result kept in memory, nothing
// printed). Usage: bench_floor <port> <file with SQL | -e SQL> [runs]
#include "floorclient.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <port> <file | -e SQL> [runs]\n", argv[0]);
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
    if (!c.connect("127.0.0.1", std::atoi(argv[1]), "root", "persondata41")) {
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
