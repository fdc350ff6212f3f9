// Stages the program folder beside the executable: copies what is shipped
// and creates the local settings file, never overwriting what exists.
#include "data/schema.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

static int copyMissing(const QString &from, const QString &to)
{
    int copied = 0;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = QDir(to).filePath(rel);
        if (QFileInfo::exists(dst))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (QFile::copy(src, dst))
            ++copied;
    }
    return copied;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: hcstage <program folder> <dist folder>\n");
        return 2;
    }
    const QString prog = QString::fromLocal8Bit(argv[1]);
    const QString dist = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(prog);
    for (const char *sub : {"mysql", "report", "pic", "backup", "Excel"})
        QDir(prog).mkpath(QString::fromLatin1(sub));
    copyMissing(dist, prog);
    const QString local = QDir(prog).filePath(QStringLiteral("persontemp.mdb"));
    if (!QFileInfo::exists(local)) {
        QString error;
        if (!Schema::createLocalFile(local, &error)) {
            std::fprintf(stderr, "persontemp.mdb: %s\n", qPrintable(error));
            QFile::remove(local);
            return 1;
        }
    }
    return 0;
}
