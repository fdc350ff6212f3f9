#pragma once
// The data module: the connection to the personnel database, the shared
// query operations, the local settings file and the run-time values shared
// by every screen.
#include "data/connsettings.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

class LocalDbService;
namespace ClusterNode {
struct SavedState;
}
class QTemporaryDir;

// Shared run-time values.
extern QString CurrentOperator;
extern bool LoginDone;
extern bool LeaveReleased;
extern QString SelectedKey;
extern bool IsLocalServer;
extern QString ServerHost;
extern QString MySqlDir;

class QSqlError;

// A failed statement. code() is the server's (or client library's) error
// number, 0 for the program's own messages. For a server refusal message()
// says it in Chinese with the server's text as a detail line; serverText()
// is that text alone. The program's own messages (code 0) stay as they are.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, int code = 0, const QString &server = {});
    // server: the server of the connection ("host:port"), named when it was lost.
    explicit DbError(const QSqlError &error, const QString &server = {});
    // The connection is gone and could not be made again; detail is the
    // client's reason when there is one.
    static DbError lost(const QString &server, const QString &detail = {});

    QString message() const { return m_message; }
    QString serverText() const { return m_serverText; }
    int code() const { return m_code; }
    // A conflicting commit (1213, also a cluster's certification failure) or
    // a lock wait that timed out (1205): the work may be tried again.
    bool isConflict() const { return m_code == 1213 || m_code == 1205; }
    // A unique key refused the row (1062); key() names it when the server did,
    // duplicateValue() the refused value.
    bool isDuplicateKey() const { return m_code == 1062; }
    QString key() const;
    QString duplicateValue() const;
    // The server is gone, cannot be reached or cannot serve (a cluster node
    // out of the cluster): another try, perhaps on another server, may work.
    bool isConnectionLost() const { return isConnectionLost(m_code, m_serverText); }
    static bool isConnectionLost(int code, const QString &serverText);
    // The Chinese sentence for a server error number (no detail line).
    static QString describe(int code, const QString &serverText, const QString &server = {});

private:
    QString m_message;
    QString m_serverText;
    int m_code = 0;
};

// Runs a save; when it fails with a conflict (isConflict()) and no caller's
// transaction was open, rolls back what the first attempt left and runs it
// once more after a short pause. work must start its own transaction and
// check again inside it. A second conflict reaches the caller.
void RetryOnConflict(const std::function<void()> &work);

// Connection parameters of the personnel database.
struct ConnParams {
    bool local = true;
    QString host;
    int port = 3310;
    // Network mode: further servers, tried in order after host:port.
    QList<ServerAddress> backup;
    // Network mode: the network account's password (empty: the setting,
    // for workstations set up before each installation had its own).
    QString password;
    // Network mode: the certificate fingerprint trusted for each server
    // (ConnSettings::fingerprintKey); a server without one is trusted at
    // its first connection and added.
    QHash<QString, QString> fingerprints;
    // An operator's account and its password (derived from the operator's);
    // empty: before the login, the account of the mode (below).
    QString user;
    QString userPassword;
    // Local mode: root from this machine; network mode: the shared account.
    static ConnParams make(bool local, const QString &host, const QString &port,
                           const QList<ServerAddress> &backup = {});
    // From the connection settings file's values.
    static ConnParams fromSettings(const ConnSettings &s, bool local, const QList<ServerAddress> &backup);
    // The servers in the order they are tried (local mode: this machine alone).
    QList<ServerAddress> servers() const;
};

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // What the start-up ends with: the message to show first (an error box
    // with title, or the standard box of a failure's own message), then
    // connected, the program ends, or the connection dialog sets up the
    // connection (no settings file, or a server that refused this workstation).
    struct StartResult {
        enum class Next { Connected, End, AskConnection };
        enum class Message { None, Error, Failure };
        Next next = Next::End;
        Message message = Message::None;
        QString title;
        QString text;
    };
    // Start-up: prepares and starts the local server, connects from the
    // settings file. progress receives the start-up's status lines.
    StartResult create(const std::function<void(const QString &)> &progress = {});

    // The connection to persondata41.
    QSqlDatabase db() const;
    bool isConnected() const;
    // Connects to the first of p's servers that answers; error gets each
    // server's failure when none does.
    bool connectTo(const ConnParams &p, QString *error);
    void disconnect();
    // After a login: the connection goes on as the operator's account. On a
    // refusal the connection before stays; code is the server's error number.
    bool switchAccount(const QString &user, const QString &password, int *code, QString *error);
    // Whether the account logs in with the password, on a connection of its own.
    bool probeAccount(const QString &user, const QString &password, int *code, QString *error) const;
    // The account the connection runs as.
    QString accountName() const;
    // The password of the operator's account changed: a connection made
    // again (reconnect, a list's own connection) uses the new one.
    void accountPasswordChanged(const QString &user, const QString &password);
    // What the connection was made with (connectTo() makes it again).
    ConnParams params() const { return m_params; }
    // The server connected to, or the one last connected to ("host:port").
    QString currentServer() const;

    // Statements with bound values ("?" placeholders); throw DbError.
    // A connection that is closed or lost is made again before the statement
    // (outside a transaction; restarting this folder's server in local mode,
    // the first server of the list that answers in network mode); when that
    // fails the statement fails with the lost-connection message. The next
    // statement tries again.
    QSqlQuery run(const QString &sql, const QVariantList &binds = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &binds = {}) const;
    int exec(const QString &sql, const QVariantList &binds = {}) const;  // rows affected
    // A statement prepared once and run again with other values (loops over rows).
    QSqlQuery prepare(const QString &sql) const;
    static QSqlQuery &runPrepared(QSqlQuery &q, const QVariantList &binds);
    // A one-off statement with a small result in one round trip: the values
    // are written into the text by the client library's escaping (large
    // byte values still go bound). scalar() and exec() use it.
    QSqlQuery runAsText(const QString &sql, const QVariantList &binds = {}) const;
    // sql with the values written in as runAsText() sends it; empty when
    // they cannot be (a value too large to go as text).
    QString textWithValues(const QString &sql, const QVariantList &binds) const;

    LocalDbService *service() const { return m_service.get(); }
    // Takes over a running service (tests).
    void adoptService(std::unique_ptr<LocalDbService> service);
    // Stops the local server if this program started it.
    void shutdown();

    static QString connectionName() { return QStringLiteral("FDCon1"); }
    static QString localFilePath();  // persontemp.mdb
    // Empty when persontemp.mdb opens as the local settings database, else the message.
    static QString localFileFault();

    // Length in characters of a text column of the personnel database
    // (0 when it has none); read once per run.
    int columnLength(const QString &table, const QString &column) const;

    // Makes the lost connection again; false when that fails too
    // (lastConnectError() then says why).
    bool reconnect();
    // Local mode: this computer's server is no longer running (a statement
    // on the open connection would fail); reconnect() brings it back.
    bool localServerDown() const;
    QString lastConnectError() const { return m_connectError; }

    // Why the last network connection was refused by the server's side
    // (not a network failure); the settings dialog is opened for these.
    enum class Refusal { None, Password, CertificateChanged, NoTls };
    Refusal lastRefusal() const { return m_refusal; }
    // After CertificateChanged: the server and both fingerprints.
    struct CertificateChange {
        ServerAddress server;
        QString trusted;
        QString seen;
    };
    CertificateChange certificateChange() const { return m_certChange; }
    // The fingerprints the connection trusts now, with those first seen.
    QHash<QString, QString> fingerprints() const { return m_params.fingerprints; }
    // True once a server's certificate was trusted at its first connection
    // and is not yet in the settings file.
    bool learnedFingerprints() const { return m_learned; }
    // The server's certificate file the client library checks a network
    // connection against; empty for local mode.
    QString certificateFile(const ServerAddress &s) const { return m_caFiles.value(ConnSettings::fingerprintKey(s)); }
    QString networkPassword() const;
    // The messages for the three refusals.
    static QString wrongPasswordText(const QString &server);
    static QString noTlsText(const QString &server);
    static QString certificateChangedText(const QString &server, const QString &trusted, const QString &seen);
    bool inTransaction() const { return m_transactions > 0; }
    // Rolls back a transaction left open by work that failed; the
    // DbTransaction objects of it no longer act.
    void dropTransaction();

private:
    friend class DbTransaction;
    bool openOn(const ServerAddress &s, QString *error);
    // Before a statement: a closed connection is made again or the lost-connection error thrown.
    void ensureOpen() const;
    // The error for a failed statement; a lost connection without a reason says so.
    DbError failure(const QSqlError &e, const QString &sql = {}) const;
    bool prepareServer(const std::function<void(const QString &)> &progress, int port, QString *error);
    // A failed start of a cluster node that found no cluster: what to do instead of the server's lines.
    void explainFailedStart(const ClusterNode::SavedState &saved, QString *error) const;
    // Starts this computer's server again: one the program started at once,
    // one found running (a service's) after it had time to come back by itself.
    bool reviveLocalServer(QString *error);
    QString localSocket() const;
    bool runOnce(QSqlQuery &q, const QString &sql, const QVariantList &binds) const;
    // After a failed attempt (first: its error): a connection lost outside a
    // transaction is made again and again() runs once more, its result returned;
    // otherwise false. Throws the lost-connection error when it cannot be made.
    bool retryAfterLoss(const QSqlError &first, const std::function<bool()> &again) const;
    std::unique_ptr<LocalDbService> m_service;
    ConnParams m_params;
    ServerAddress m_current;
    QString m_connectError;
    bool m_hasParams = false;
    Refusal m_refusal = Refusal::None;
    CertificateChange m_certChange;
    bool m_learned = false;
    QHash<QString, QString> m_caFiles;
    std::shared_ptr<QTemporaryDir> m_certDir;
    // Writes fingerprints first trusted at this start into the settings file.
    void keepLearnedFingerprints();
    int m_transactions = 0;
    int m_lastOpenCode = 0;
    quint64 m_txGeneration = 0;
    mutable QHash<QString, int> m_columnLengths;
};

extern TDM *DM;

// Length of a text as the database counts it (characters, not UTF-16 units).
int StoredLength(const QString &text);

// A transaction on the personnel database, started unless one already runs;
// rolled back when it goes out of scope uncommitted.
class DbTransaction {
public:
    DbTransaction();
    ~DbTransaction();
    void commit();

private:
    bool m_own = false;
    bool m_done = false;
    quint64 m_generation = 0;
};

// The local settings file, connected only for the length of one use.
class TempDb {
public:
    TempDb();
    ~TempDb();
    QSqlDatabase db() const;
    bool isOpen() const;
    QSqlQuery run(const QString &sql, const QVariantList &binds = {}) const;  // throws DbError

private:
    QString m_name;
};
