#pragma once
#include <QByteArray>
#include <QString>

// Encrypted workstation connections: the certificate of this folder's server
// and what a workstation sees of a server's certificate.
namespace ServerTls {

// Makes the server's certificate and key (files readable by the owner only)
// in dir unless both are there; openssl makes them.
bool ensureCertificate(const QString &certPath, const QString &keyPath, QString *error);

// A server's certificate as the workstation sees it before logging in.
struct Peer {
    QByteArray pem;          // the certificate, empty when none was seen
    QString fingerprint;     // SHA-256 of it, "AB:CD:..."
    bool offersTls = false;  // the server offered an encrypted connection
    // Why nothing was seen: a text in the client library's words for network
    // failures ("... (111)"), so the dialog's mapping of them holds.
    QString error;
};
// Opens the protocol's handshake with host:port, asks for encryption and
// reads the certificate the server presents; logs in as nobody.
Peer fetch(const QString &host, int port, int timeoutMs);

// SHA-256 fingerprint of a PEM certificate ("AB:CD:..."), empty when it is none.
QString fingerprint(const QByteArray &pem);
// A fingerprint written in groups over lines, for messages.
QString readable(const QString &fingerprint);
}
