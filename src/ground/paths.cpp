/*
 * Resolves where the program's files live. The install folder is the running program's folder.
 * When it holds a dist folder, the writable per-user hcperson folder under the data location is
 * used instead. setProgramDir overrides both for every later call.
 */
#include "ground/paths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
}

QString AppPaths::installDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists: the folder of the running program file.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString AppPaths::shippedDir() { return QDir(installDir()).filePath(QStringLiteral("dist")); }

bool AppPaths::isInstalled() { return QFileInfo(shippedDir()).isDir(); }

QString AppPaths::userDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data location, ~/.local/share is used as the base.
    return QDir(base.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : base)
        .filePath(QStringLiteral("hcperson"));
}

QString AppPaths::programDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    // Decided once: the program file does not move while it runs.
    static const bool installed = isInstalled();
    return installed ? userDir() : installDir();
}

void AppPaths::setProgramDir(const QString &dir)
{
    // Stored as an absolute path, so a relative dir is resolved against the current folder at the
    // time of this call.
    overrideDir() = QDir(dir).absolutePath();
}

QString AppPaths::file(const QString &relative)
{
    return QDir(programDir()).filePath(relative);
}
