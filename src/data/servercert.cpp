/*
 * Makes sure this folder's server has a certificate and key before it starts. An existing pair is
 * kept and only narrowed to owner read/write. Otherwise openssl, looked up on the search path and
 * then in /usr/bin, writes a new self-signed pair into ".part" files. These are renamed into place
 * only when the tool exited cleanly and both files are non-empty.
 */
#include "data/servertls.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

// Apart from the workstation's side (servertls.cpp): made before the server
// starts, with the program's first libraries only.
namespace {
// One permission set for both files: readable and writable by the owner, nothing for group or
// others.
constexpr QFile::Permissions kOwnerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
}

bool ServerTls::ensureCertificate(const QString &certPath, const QString &keyPath, QString *error)
{
    // Both files present: reused, with their permissions narrowed again. One file alone counts as
    // missing, and a new pair replaces it.
    if (QFileInfo::exists(certPath) && QFileInfo::exists(keyPath)) {
        QFile::setPermissions(certPath, kOwnerReadWrite);
        QFile::setPermissions(keyPath, kOwnerReadWrite);
        return true;
    }
    // The search path comes first, then /usr/bin on its own, for an environment whose PATH lacks
    // it.
    QString tool = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(QStringLiteral("openssl"), {QStringLiteral("/usr/bin")});
    if (tool.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有找到证书工具 openssl，无法为数据库服务建立加密证书，请重新安装软件解决！");
        return false;
    }
    // Made under other names and put in place together, so a half-made pair is never used.
    const QString certPart = certPath + QStringLiteral(".part");
    const QString keyPart = keyPath + QStringLiteral(".part");
    // Leftovers of an earlier failed attempt are removed, so the size checks below see only this
    // run's output.
    QFile::remove(certPart);
    QFile::remove(keyPart);
    // The key file exists owner-only before openssl writes into it.
    {
        QFile k(keyPart);
        // The key file is created empty and narrowed here; the block closes it before openssl
        // opens it to write the key.
        if (!k.open(QIODevice::WriteOnly) || !k.setPermissions(kOwnerReadWrite)) {
            if (error)
                *error = QStringLiteral("无法写入证书文件：%1").arg(k.errorString());
            return false;
        }
    }
    // Twelve hex characters of a fresh UUID make each certificate's subject name different from
    // the last one's.
    const QString subject = QStringLiteral("/CN=hcperson-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Self-signed EC certificate on curve P-256. The key is left unencrypted (-nodes) so the
    // server can load it unattended, and it is valid for 36500 days.
    p.start(tool, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPart, QStringLiteral("-out"), certPart, QStringLiteral("-days"),
                   QStringLiteral("36500"), QStringLiteral("-subj"), subject});
    // Success needs every one of these: a start within 30 s, an end within 60 s, a normal exit
    // with code 0, and both files non-empty. With the channels merged, the last 800 characters of
    // either output go into the error.
    const bool ran = p.waitForStarted(30000) && p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                     p.exitCode() == 0 && QFileInfo(certPart).size() > 0 && QFileInfo(keyPart).size() > 0;
    if (!ran) {
        QFile::remove(certPart);
        QFile::remove(keyPart);
        if (error)
            *error = QStringLiteral("无法为数据库服务建立加密证书：\n") + QString::fromLocal8Bit(p.readAll()).right(800);
        return false;
    }
    // Narrowed again, since openssl may have written the certificate with default permissions.
    QFile::setPermissions(certPart, kOwnerReadWrite);
    QFile::setPermissions(keyPart, kOwnerReadWrite);
    // The old files go first because QFile::rename does not overwrite an existing target.
    QFile::remove(certPath);
    QFile::remove(keyPath);
    // The key moves before the certificate. If the second rename fails, the certificate path stays
    // empty, and the next call treats the pair as missing and makes it again.
    if (!QFile::rename(keyPart, keyPath) || !QFile::rename(certPart, certPath)) {
        if (error)
            *error = QStringLiteral("无法写入证书文件：%1").arg(certPath);
        return false;
    }
    return true;
}
