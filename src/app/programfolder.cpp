/*
 * Copies shipped files into a program folder for prepare(). copyShipped walks the shipped tree and
 * copies missing files, plus program-owned files whose size or time differ. Each copy is made
 * owner-writable and given the source's modification time, so the next comparison finds the two
 * equal.
 */
#include "app/programfolder.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "ground/appconfig.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
// Shipped files nobody edits: kept equal to the shipped ones.
bool programOwned(const QString &relative)
{
    return relative.startsWith(QLatin1String("help/")) || relative == QLatin1String("regioncode.dat");
}

bool differs(const QFileInfo &a, const QFileInfo &b)
{
    return a.size() != b.size() || a.lastModified() != b.lastModified();
}

bool copyShipped(const QString &from, const QString &to, QString *error)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = QDir(to).filePath(rel);
        const QFileInfo have(dst);
        if (have.exists()) {
            // An existing file is kept unless it is program-owned and different; a user-edited
            // file outside help/ is never replaced.
            if (!programOwned(rel) || !differs(QFileInfo(src), have))
                continue;
            QFile::remove(dst);
        }
        QDir().mkpath(have.absolutePath());
        QFile in(src);
        if (!in.copy(dst)) {
            *error = dst + QStringLiteral("：") + in.errorString();
            return false;
        }
        // The copy belongs to whoever uses the folder, whatever the shipped file's mode.
        QFile::setPermissions(dst, QFile::permissions(dst) | QFile::ReadOwner | QFile::WriteOwner);
        QFile out(dst);
        if (out.open(QIODevice::ReadWrite)) {
            // Copying the source's modification time lets differs() find the files equal on the
            // next start.
            out.setFileTime(QFileInfo(src).lastModified(), QFileDevice::FileModificationTime);
            out.close();
        }
    }
    return true;
}
}

bool ProgramFolder::prepare(const QString &folder, const QString &shipped, QString *error)
{
    // A null error pointer is redirected to a local string, so every later write is valid.
    QString ignored;
    if (!error)
        error = &ignored;
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        *error = folder;
        return false;
    }
    for (const char *sub : {"mysql", "report", "pic", "backup", "Excel"})
        if (!dir.mkpath(QString::fromLatin1(sub))) {
            *error = dir.filePath(QString::fromLatin1(sub));
            return false;
        }
    if (!copyShipped(shipped, folder, error))
        return false;
    // The server's configuration names this folder's places before any
    // server starts, also one started by hand or as a service.
    if (!LocalDbService(folder).writePlaces(AppConfig::number(QStringLiteral("Server/DefaultPort")), error))
        return false;
    const QString local = dir.filePath(QStringLiteral("persontemp.mdb"));
    // Created only when missing; a failed creation removes any partial file.
    if (!QFileInfo::exists(local) && !Schema::createLocalFile(local, error)) {
        QFile::remove(local);
        return false;
    }
    return true;
}
