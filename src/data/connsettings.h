#pragma once
#include <QHash>
#include <QList>
#include <QString>

// One database server: a computer's name or IP address and a port.
struct ServerAddress {
    QString host;
    int port = 3310;
    QString text() const;  // "host:port"
    bool operator==(const ServerAddress &o) const { return host.compare(o.host, Qt::CaseInsensitive) == 0 && port == o.port; }
};

// Dedaduruzove.ini: section Ser_PersonSet with Server, dk, Stage, each
// value enciphered on its own. Further servers, tried in order after the
// first, are kept in one more key (Backup) that older readers pass over.
struct ConnSettings {
    QString server;
    QString port;
    QString stage;
    // Further servers: "host" or "host:port", separated by commas or semicolons.
    QString backup;
    // The network account's password of this installation (empty: the one
    // built in before each installation had its own).
    QString password;
    // The certificate fingerprint of each server seen at the first
    // connection: "host:port=AB:CD:..." entries separated by ";".
    QString certs;

    static QString fileName() { return QStringLiteral("Dedaduruzove.ini"); }
    static QString filePath();  // in the program folder
    static bool exists();
    // Reads dk, Server, Stage, then Backup, Pwd and Cert (missing keys read as empty text).
    static ConnSettings read(const QString &path);
    // Writes Server, dk, Stage in that order, then Backup, Pwd and Cert when
    // they hold something (or the file had them); returns false with an error
    // text on failure.
    static bool write(const QString &path, const ConnSettings &s, QString *error = nullptr);

    // Stage as an integer; false when it is not one (error gets the conversion message).
    bool stageNumber(int *value, QString *error) const;
    // dk as a port number (1 to 65535); false with the same kind of message otherwise.
    bool portNumber(int *value, QString *error) const;
    // The further servers; an entry without a port takes defaultPort. False
    // with a message naming the entry when one cannot be read.
    bool backupServers(int defaultPort, QList<ServerAddress> *out, QString *error) const;
    // The message for a value that does not read as the number it must be.
    static QString notANumberText(const QString &value);

    // A list of servers as typed: entries separated by commas, semicolons
    // (also full-width) or spaces; "host", "host:port" or "[v6-address]:port".
    static bool parseServers(const QString &text, int defaultPort, QList<ServerAddress> *out, QString *error);
    // The list written back in the form parseServers() reads ("a:3310; b:3311").
    static QString serversText(const QList<ServerAddress> &list);

    // The fingerprints of certs by server ("host:port", lower case).
    QHash<QString, QString> fingerprints() const;
    static QString fingerprintsText(const QHash<QString, QString> &fps);
    static QString fingerprintKey(const ServerAddress &a) { return a.text().toLower(); }
};
