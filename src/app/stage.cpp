// Stages the program folder beside the executable: copies what is shipped
// and creates the local settings file, never overwriting what a user has.
#include "app/programfolder.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: hcstage <program folder> <dist folder>\n");
        return 2;
    }
    QString error;
    if (!ProgramFolder::prepare(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
