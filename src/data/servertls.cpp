#include "data/servertls.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslSocket>

namespace {
// The client library's wording of a failed connect, so callers that look for
// the error numbers find them.
QString socketFailure(const QString &host, const QAbstractSocket &s)
{
    switch (s.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Can't connect to server on '%1' (111)").arg(host);
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Can't connect to server on '%1' (101)").arg(host);
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Unknown server host '%1' (-2)").arg(host);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Can't connect to server on '%1' (110)").arg(host);
    default:
        return QStringLiteral("Can't connect to server on '%1': %2").arg(host, s.errorString());
    }
}

// One packet of the protocol: 3 bytes length, 1 byte sequence, payload.
bool readPacket(QSslSocket &s, const QDeadlineTimer &deadline, QByteArray *payload)
{
    auto need = [&](qint64 n) {
        while (s.bytesAvailable() < n) {
            if (deadline.hasExpired() || !s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
        }
        return true;
    };
    if (!need(4))
        return false;
    const QByteArray head = s.read(4);
    const qint64 len = quint8(head[0]) | (quint8(head[1]) << 8) | (quint8(head[2]) << 16);
    if (len > (1 << 16) || !need(len))
        return false;
    *payload = s.read(len);
    return true;
}

void putLe(QByteArray &b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
}

ServerTls::Peer ServerTls::fetch(const QString &host, int port, int timeoutMs)
{
    Peer peer;
    const QDeadlineTimer deadline(timeoutMs);
    QSslSocket s;
    s.connectToHost(host, quint16(port));
    if (!s.waitForConnected(timeoutMs)) {
        peer.error = socketFailure(host, s);
        return peer;
    }
    QByteArray hello;
    if (!readPacket(s, deadline, &hello) || hello.isEmpty()) {
        peer.error = QStringLiteral("Lost connection to server at 'handshake: reading initial communication packet' (110)");
        return peer;
    }
    if (quint8(hello[0]) == 0xFF) {
        // The server refused at once (a host blocked, too many connections): its own text.
        peer.error = QString::fromUtf8(hello.mid(hello.size() > 9 && hello[3] == '#' ? 9 : 3));
        return peer;
    }
    // Protocol 10: version, server text up to NUL, thread id (4), scramble (8),
    // filler (1), lower capability flags (2).
    const qsizetype nul = hello.indexOf('\0', 1);
    if (quint8(hello[0]) != 10 || nul < 0 || hello.size() < nul + 16) {
        peer.error = QStringLiteral("Unknown server handshake");
        return peer;
    }
    const quint16 caps = quint8(hello[nul + 14]) | (quint8(hello[nul + 15]) << 8);
    constexpr quint32 kProtocol41 = 0x200, kSsl = 0x800, kSecureConnection = 0x8000, kLongPassword = 0x1;
    peer.offersTls = (caps & kSsl) != 0;
    if (!peer.offersTls)
        return peer;
    // The request to switch to TLS, before any login data.
    QByteArray request;
    putLe(request, kLongPassword | kProtocol41 | kSsl | kSecureConnection, 4);
    putLe(request, 1u << 24, 4);
    request.append(char(45));  // utf8mb4
    request.append(QByteArray(23, '\0'));
    QByteArray packet;
    putLe(packet, quint32(request.size()), 3);
    packet.append(char(1));
    packet.append(request);
    s.write(packet);
    // The request goes out in the clear before the TLS handshake starts.
    while (s.bytesToWrite() > 0 && s.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
    }
    // Whoever signed it: the program compares the fingerprint itself.
    s.setPeerVerifyMode(QSslSocket::QueryPeer);
    s.ignoreSslErrors();
    s.startClientEncryption();
    if (!s.waitForEncrypted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        peer.error = QStringLiteral("TLS/SSL error: %1").arg(s.errorString());
        return peer;
    }
    peer.pem = s.peerCertificate().toPem();
    peer.fingerprint = fingerprint(peer.pem);
    s.abort();
    return peer;
}

QString ServerTls::fingerprint(const QByteArray &pem)
{
    const QSslCertificate cert(pem, QSsl::Pem);
    if (cert.isNull())
        return {};
    return QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString ServerTls::readable(const QString &fingerprint)
{
    // 32 bytes: two lines of 16.
    const QStringList bytes = fingerprint.split(QLatin1Char(':'));
    if (bytes.size() <= 16)
        return fingerprint;
    return bytes.mid(0, 16).join(QLatin1Char(':')) + QLatin1Char('\n') + bytes.mid(16).join(QLatin1Char(':'));
}
