#include "datagen.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "testenv.h"
#include <QApplication>
#include <cstdio>

// Starts a private server, fills it with N employees and keeps it running
// until a line is read from stdin (the floor script times statements meanwhile).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 10000;
    if (!TestEnv::start() || !TestEnv::freshDatabase()) {
        std::fprintf(stderr, "%s\n", qPrintable(TestEnv::lastError()));
        return 1;
    }
    DataGen::fill(n);
    std::printf("%d %s\n", TestEnv::port(), qPrintable(DM->service() ? DM->service()->socketPath() : QString()));
    std::fflush(stdout);
    char buf[8];
    if (!std::fgets(buf, sizeof buf, stdin)) {
    }
    TestEnv::stop();
    return 0;
}
