#include "app/quitsignals.h"
#include "app/singleinstance.h"
#include "data/earlyserver.h"
#include "ground/paths.h"
#include <QDir>
#include <QFile>
#include <cstdio>
#include <dlfcn.h>

// Only what starts the server is loaded before main(); the windows, their
// libraries and the rest of the program are loaded while the server starts.
int main(int argc, char *argv[])
{
    catchQuitSignals();
    const SingleInstance::Claim claim = SingleInstance::claim(AppPaths::programDir());
    // The server of a folder used before starts while the program sets itself up.
    if (claim == SingleInstance::Claim::Mine)
        EarlyServer::start();
    const QByteArray library = QFile::encodeName(QDir(AppPaths::installDir()).filePath(QStringLiteral("lib/libhcui.so")));
    void *program = dlopen(library.constData(), RTLD_NOW | RTLD_GLOBAL);
    using Run = int (*)(int, char **, int);
    Run run = program ? reinterpret_cast<Run>(dlsym(program, "hcRunProgram")) : nullptr;
    if (!run) {
        std::fprintf(stderr, "%s\n", dlerror());
        EarlyServer::stop();
        return 1;
    }
    return run(argc, argv, int(claim));
}
