#include "ground/paths.h"
#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
}

QString AppPaths::programDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    return QCoreApplication::applicationDirPath();
}

void AppPaths::setProgramDir(const QString &dir)
{
    overrideDir() = QDir(dir).absolutePath();
}

QString AppPaths::file(const QString &relative)
{
    return QDir(programDir()).filePath(relative);
}
