#pragma once
// The data module: the connection to the personnel database, the shared
// query operations, the local settings file and the run-time values shared
// by every screen.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

class LocalDbService;
class QLineEdit;

// Shared run-time values.
extern QString CurrentOperator;
extern bool LoginDone;
extern bool LeaveReleased;
extern QString SelectedKey;
extern bool IsLocalServer;
extern QString ServerHost;
extern QString MySqlDir;

class QSqlError;

// A failed statement. message() carries the driver's own text; code() the
// server's error number (0 when the failure did not come from the server).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, int code = 0);
    explicit DbError(const QSqlError &error);
    QString message() const { return m_message; }
    int code() const { return m_code; }
    // A conflicting commit (1213, also a cluster's certification failure) or
    // a lock wait that timed out (1205): the work may be tried again.
    bool isConflict() const { return m_code == 1213 || m_code == 1205; }
    // A unique key refused the row (1062); key() names it when the server did.
    bool isDuplicateKey() const { return m_code == 1062; }
    QString key() const;

private:
    QString m_message;
    int m_code = 0;
};

// Runs a save; when it fails with a conflict (isConflict()) and no caller's
// transaction is open, runs it once more. work must start its own
// transaction and check again inside it.
void RetryOnConflict(const std::function<void()> &work);

// Connection parameters of the personnel database.
struct ConnParams {
    bool local = true;
    QString host;
    int port = 3310;
    // Local mode: root from this machine; network mode: the shared account.
    static ConnParams make(bool local, const QString &host, const QString &port);
};

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // Start-up: prepares and starts the local server, connects from the
    // settings file or through the connection dialog. False: the program ends.
    // progress receives the start-up's status lines.
    bool create(const std::function<void(const QString &)> &progress = {});
    // Asked when there is no settings file: sets up the connection; false
    // when the operator ends instead. Set by the start-up.
    static std::function<bool()> askConnection;

    // The connection to persondata41.
    QSqlDatabase db() const;
    bool isConnected() const;
    bool connectTo(const ConnParams &p, QString *error);
    void disconnect();

    // Statements with bound values ("?" placeholders); throw DbError.
    // Outside a transaction a lost connection is made again once (restarting
    // this folder's server in local mode) and the statement repeated.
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

    // Makes the lost connection again; false when that fails too.
    bool reconnect();
    bool inTransaction() const { return m_transactions > 0; }

private:
    friend class DbTransaction;
    bool prepareServer(const std::function<void(const QString &)> &progress, int port, QString *error);
    QString localSocket() const;
    bool runOnce(QSqlQuery &q, const QString &sql, const QVariantList &binds) const;
    std::unique_ptr<LocalDbService> m_service;
    ConnParams m_params;
    bool m_hasParams = false;
    int m_transactions = 0;
    mutable QHash<QString, int> m_columnLengths;
};

extern TDM *DM;

// A box whose text is stored in table.column is marked with that column's
// length; saving refuses a longer text by name (ColumnFit::check), nothing is cut.
void FitToColumn(QLineEdit *edit, const QString &table, const QString &column);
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
};

// A statement read on a connection of its own in a worker thread, so the
// window stays usable meanwhile. read runs in the worker with the executed
// statement; finished runs afterwards in the main thread.
class ApartRead {
public:
    static std::shared_ptr<ApartRead> start(const QString &sql, const QVariantList &binds,
                                            std::function<void(QSqlQuery &)> read, std::function<void()> finished);
    // Blocks until the worker is done.
    void wait();
    // After the worker is done: the failure, empty when the rows were read.
    QString error() const { return m_error; }

private:
    ApartRead() = default;
    struct Sync;
    std::shared_ptr<Sync> m_sync;
    QString m_error;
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

// Hourglass while alive; restored also when an exception leaves the scope.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
};
