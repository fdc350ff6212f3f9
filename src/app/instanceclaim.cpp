/*
 * Takes an exclusive, non-blocking flock on a lock file in the program folder, creating both if
 * needed: Mine on success, Taken when another holder blocks it, Unknown on any other failure.
 */
#include "app/instanceclaim.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceClaim::Claim InstanceClaim::claim(const QString &programDir)
{
    if (!QDir().mkpath(programDir))
        return Claim::Unknown;
    const QByteArray path = QFile::encodeName(QDir(programDir).filePath(QStringLiteral(".running.lock")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Claim::Unknown;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Claim::Mine;  // the descriptor stays open: the lock ends with the program
    // Read before close, which could change errno.
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return taken ? Claim::Taken : Claim::Unknown;
}
