#pragma once
#include <QString>
#include <QStringList>

class IniFile;

// The MariaDB server of this program folder: configuration, data directory,
// socket and pid file all live inside the program folder; the machine's
// system-wide service is never used.
class LocalDbService {
public:
    explicit LocalDbService(const QString &programDir);

    QString serverFolder() const;  // the "mysql" folder beside the program
    QString configPath() const;    // mysql/my.ini
    QString dataDir() const;       // data
    // The socket lies in a folder only the running account can enter.
    QString socketDir() const;
    QString socketPath() const;
    QString pidPath() const;
    QString errorLogPath() const;
    // The only folder the server may read or write files in (secure_file_priv).
    QString filesDir() const;
    QString tmpDir() const;
    // Owner-only folder of the server's certificate, its key and the network
    // account's password.
    QString privateDir() const;
    QString certPath() const;
    QString keyPath() const;

    // The password of the network account of this installation, made once at
    // the server's first start; empty while none is kept (the file is
    // enciphered like the connection settings).
    QString networkPassword() const;
    bool setNetworkPassword(const QString &password, QString *error);
    // A new random password for the network account.
    static QString newNetworkPassword();

    // Writes the mysqld keys of the configuration (other lines stay).
    bool writeConfig(int port, const QStringList &extraKeys, QString *error);
    // Writes the folder's own places (data, socket, pid file, log, port
    // unless one is set) into the configuration, so that a server started
    // by hand or as a service never uses the machine's system-wide ones.
    bool writePlaces(int defaultPort, QString *error);
    // The configuration makes the server a Galera cluster node.
    bool isClusterNode() const;
    bool isInitialised() const;
    // Creates the system tables of an empty data directory.
    bool initialise(QString *error);
    // Pid of this folder's running server, or 0.
    qint64 runningPid() const;
    // Starts the server unless this folder's server already runs; extraArgs
    // follow the configuration (e.g. --wsrep-new-cluster).
    bool start(QString *error, const QStringList &extraArgs = {});
    // Waits until the server accepts connections, at most timeoutMs.
    bool waitReady(int timeoutMs, QString *error);
    // Shuts down this folder's server, whether this object started it or
    // found it running, and waits for it to end.
    bool stop(int timeoutMs = 120000);
    bool startedByUs() const { return m_startedPid != 0; }
    // What the server logged since this object last started it.
    QString startLog() const;
    // The program is done with the server: stops it when this object started
    // it, unless it is a cluster node (the others need it); a server found
    // running (a service's) goes on. False when it did not stop in time.
    bool release(int timeoutMs = 120000);

    // Name of a root connection through the socket (created on demand).
    QString adminConnectionName() const;
    bool openAdmin(QString *error);
    void closeAdmin();

    static bool runningAsRoot();
    // The database account of local mode: the OS account that runs the
    // program, authenticated by the server's socket ("root" for OS root).
    static QString localAccount();

private:
    bool makePrivateDir(const QString &path, QString *error) const;
    bool makeFolders(QString *error) const;
    void setPlaces(IniFile &ini) const;
    QString m_dir;
    qint64 m_startedPid = 0;
    qint64 m_logOffset = 0;  // size of the error log before this start
};
