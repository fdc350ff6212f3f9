#include "cluster.h"
#include "testenv.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "data/inifile.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "data/operatoraccounts.h"
#include "data/auditlog.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <csignal>
#include <memory>

namespace {
constexpr const char *kProvider = "/usr/lib/galera/libgalera_smm.so";
constexpr int kJoinTimeoutMs = 240000;

struct Node {
    std::unique_ptr<LocalDbService> service;
    int sql = 0;    // client port
    int gcomm = 0;  // group communication
    int ist = 0;    // incremental state transfer
    int sst = 0;    // full state transfer
};

struct Env {
    std::unique_ptr<QTemporaryDir> dir;
    std::array<Node, Cluster::kNodes> nodes;
    std::unique_ptr<TDM> dm;
    QString error;
    // The super user's account and key, read once a database is made (any thread uses them).
    QString superAccount, superKey;
};
Env &env()
{
    static Env e;
    return e;
}

QString nodeDir(int i) { return env().dir->path() + QStringLiteral("/node%1").arg(i + 1); }
QString workstationName(int i) { return QStringLiteral("hc_workstation_%1").arg(i + 1); }

// How a node's next start meets the cluster.
enum class Start {
    Found,  // founds a new cluster (empty member list)
    Join,   // joins and gets what it lacks from another node
};

// The lines a node's my.ini gets beside the program's own: the tests' fast
// server settings and what Galera needs.
QStringList nodeKeys(int i, Start start)
{
    const Env &e = env();
    QStringList members;
    for (const Node &n : e.nodes)
        members << QStringLiteral("127.0.0.1:%1").arg(n.gcomm);
    const Node &n = e.nodes[i];
    return {
        QStringLiteral("innodb_flush_log_at_trx_commit=2"),
        QStringLiteral("innodb_buffer_pool_size=64M"),
        QStringLiteral("skip-log-bin"),
        QStringLiteral("innodb_doublewrite=0"),
        QStringLiteral("bind-address=127.0.0.1"),
        QStringLiteral("binlog_format=ROW"),
        QStringLiteral("default_storage_engine=InnoDB"),
        QStringLiteral("innodb_autoinc_lock_mode=2"),
        QStringLiteral("wsrep_on=ON"),
        QStringLiteral("wsrep_provider=") + QLatin1String(kProvider),
        QStringLiteral("wsrep_cluster_name=hcperson"),
        QStringLiteral("wsrep_cluster_address=gcomm://") + (start == Start::Found ? QString() : members.join(QLatin1Char(','))),
        QStringLiteral("wsrep_node_address=127.0.0.1"),
        // A switched-off node is given up after 3 s instead of 5.
        QStringLiteral("wsrep_provider_options=\"gmcast.listen_addr=tcp://127.0.0.1:%1;ist.recv_addr=127.0.0.1:%2;"
                       "gcache.size=32M;evs.suspect_timeout=PT3S\"")
            .arg(n.gcomm)
            .arg(n.ist),
        QStringLiteral("wsrep_sst_method=mariabackup"),
        QStringLiteral("wsrep_sst_receive_address=127.0.0.1:%1").arg(n.sst),
        // A read waits until this node has applied what other nodes committed before.
        QStringLiteral("wsrep_sync_wait=1"),
    };
}

bool configure(int i, Start start)
{
    Env &e = env();
    LocalDbService &s = *e.nodes[i].service;
    if (!s.writeConfig(e.nodes[i].sql, nodeKeys(i, start), &e.error))
        return false;
    // The state-transfer script keeps no copies of its logs in /tmp.
    IniFile ini(s.configPath());
    ini.load();
    ini.setValue(QStringLiteral("sst"), QStringLiteral("sst-log-archive"), QStringLiteral("0"));
    if (!ini.save()) {
        e.error = ini.errorString();
        return false;
    }
    return true;
}

QSqlDatabase admin(int i)
{
    Env &e = env();
    LocalDbService &s = *e.nodes[i].service;
    if (!s.openAdmin(&e.error))
        return {};
    return QSqlDatabase::database(s.adminConnectionName(), false);
}

void pause(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(ms);
}

// Until node i is a synced member of a cluster of every running node.
bool waitSynced(int i, int timeoutMs)
{
    Env &e = env();
    int running = 0;
    for (int j = 0; j < Cluster::kNodes; ++j)
        running += Cluster::isRunning(j) ? 1 : 0;
    QDeadlineTimer deadline(timeoutMs);
    QString state, size;
    while (!deadline.hasExpired()) {
        state = Cluster::status(i, QStringLiteral("wsrep_local_state_comment"));
        size = Cluster::status(i, QStringLiteral("wsrep_cluster_size"));
        if (state == QLatin1String("Synced") && size.toInt() == running &&
            Cluster::status(i, QStringLiteral("wsrep_ready")) == QLatin1String("ON"))
            return true;
        if (!Cluster::isRunning(i))
            break;
        pause(100);
    }
    e.error = QStringLiteral("node %1 not in sync (state %2, cluster size %3)\n").arg(i + 1).arg(state, size) +
              e.error;
    return false;
}

bool distinctPorts()
{
    Env &e = env();
    QSet<int> used;
    for (Node &n : e.nodes)
        for (int *p : {&n.sql, &n.gcomm, &n.ist, &n.sst}) {
            int tries = 0;
            do
                *p = TestEnv::freePort();
            while ((*p == 0 || used.contains(*p)) && ++tries < 20);
            if (*p == 0 || used.contains(*p))
                return false;
            used.insert(*p);
        }
    return true;
}

void closeWorkstation(int i)
{
    if (QSqlDatabase::contains(workstationName(i))) {
        { QSqlDatabase::database(workstationName(i), false).close(); }
        QSqlDatabase::removeDatabase(workstationName(i));
    }
}

bool startNode(int i)
{
    Env &e = env();
    LocalDbService &s = *e.nodes[i].service;
    return s.start(&e.error) && s.waitReady(kJoinTimeoutMs, &e.error);
}
}

bool Cluster::start()
{
    Env &e = env();
    UiHooks::enable(true);
    AppConfig::set(QStringLiteral("Startup/StatusPauseMs"), 0);
    AppConfig::set(QStringLiteral("Security/PasswordHashOps"), 1);
    AppConfig::set(QStringLiteral("Security/PasswordHashMemKiB"), 8);
    if (!QFile::exists(QLatin1String(kProvider)) ||
        QStandardPaths::findExecutable(QStringLiteral("mariadb-backup")).isEmpty()) {
        e.error = QStringLiteral("galera-4 or mariadb-backup is not installed (scripts/deps.sh)");
        return false;
    }
    e.dir = std::make_unique<QTemporaryDir>();
    // The program folder of the workstation under test.
    AppPaths::setProgramDir(e.dir->path());
    if (!TestEnv::stageProgramFolder(e.dir->path()) || !distinctPorts()) {
        e.error = QStringLiteral("cannot stage the program folder or find free ports");
        return false;
    }
    // The network account keeps the setting's password (see TestEnv::start).
    if (!LocalDbService(e.dir->path()).setNetworkPassword(AppConfig::databasePassword(), &e.error))
        return false;
    for (int i = 0; i < kNodes; ++i) {
        if (!TestEnv::stageProgramFolder(nodeDir(i))) {
            e.error = QStringLiteral("cannot stage %1").arg(nodeDir(i));
            return false;
        }
        e.nodes[i].service = std::make_unique<LocalDbService>(nodeDir(i));
        if (!configure(i, i == 0 ? Start::Found : Start::Join))
            return false;
    }
    // The first node founds the cluster and stops again; the others start
    // from copies of its data folder, so their first join only has to catch
    // up (a full transfer to each would take much longer).
    if (!e.nodes[0].service->initialise(&e.error) || !startNode(0) || !e.nodes[0].service->stop())
        return false;
    for (int i = 1; i < kNodes; ++i) {
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), e.nodes[0].service->dataDir(),
                                        e.nodes[i].service->dataDir()});
        if (!cp.waitForFinished(60000) || cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0) {
            e.error = QStringLiteral("cannot copy the data folder: ") + QString::fromLocal8Bit(cp.readAllStandardError());
            return false;
        }
    }
    if (!startNode(0) || !waitSynced(0, kJoinTimeoutMs))
        return false;
    for (int i = 1; i < kNodes; ++i)
        if (!e.nodes[i].service->start(&e.error))
            return false;
    for (int i = 1; i < kNodes; ++i)
        if (!e.nodes[i].service->waitReady(kJoinTimeoutMs, &e.error))
            return false;
    for (int i = 0; i < kNodes; ++i)
        if (!waitSynced(i, kJoinTimeoutMs))
            return false;
    // From now on every node, started again, joins the others and gets what
    // it missed by a state transfer.
    for (int i = 0; i < kNodes; ++i)
        if (!configure(i, Start::Join))
            return false;
    e.dm = std::make_unique<TDM>();
    return true;
}

bool Cluster::freshDatabase(int node)
{
    Env &e = env();
    UiHooks::reset();
    CurrentOperator.clear();
    LoginDone = false;
    LeaveReleased = false;
    SelectedKey.clear();
    e.dm->disconnect();
    for (int i = 0; i < kNodes; ++i) {
        closeWorkstation(i);
        // A node an earlier test left switched off comes back first.
        if (!isRunning(i) && !restart(i))
            return false;
    }
    QSqlDatabase db = admin(0);
    if (!db.isValid() || !Schema::recreate(db, &e.error))
        return false;
    // The program's node has applied the new database and its grants before
    // the program connects (a causal read waits for them).
    QSqlDatabase on = admin(node);
    QSqlQuery sync(on);
    if (!on.isValid() || !sync.exec(QStringLiteral("SET SESSION wsrep_sync_wait=1")) ||
        !sync.exec(QStringLiteral("SELECT COUNT(*) FROM mysql.db")) || !sync.exec(QStringLiteral("SET SESSION wsrep_sync_wait=0"))) {
        e.error = sync.lastError().text();
        return false;
    }
    IsLocalServer = false;
    ServerHost = QStringLiteral("127.0.0.1");
    if (!e.dm->connectTo(ConnParams::make(false, ServerHost, QString::number(port(node))), &e.error))
        return false;
    // Logged in: the program goes on as the super user's account.
    e.superAccount.clear();
    QString account, key;
    int code = 0;
    return superUserKey(&account, &key) && e.dm->switchAccount(account, key, &code, &e.error);
}

bool Cluster::superUserKey(QString *account, QString *key)
{
    Env &e = env();
    if (!e.superAccount.isEmpty()) {
        *account = e.superAccount;
        *key = e.superKey;
        return true;
    }
    if (!TestEnv::operatorKey(admin(0), QStringLiteral("管理员"), AppConfig::initialAdminPassword(), account, key)) {
        e.error = QStringLiteral("no account for the super user");
        return false;
    }
    e.superAccount = *account;
    e.superKey = *key;
    return true;
}

void Cluster::stop()
{
    Env &e = env();
    e.dm.reset();
    for (int i = 0; i < kNodes; ++i)
        closeWorkstation(i);
    // All nodes leave at once; each stop() then waits for its own.
    for (Node &n : e.nodes)
        if (n.service)
            if (const qint64 pid = n.service->runningPid())
                ::kill(static_cast<pid_t>(pid), SIGTERM);
    for (Node &n : e.nodes)
        if (n.service) {
            // A node stuck in a state transfer may not end by itself.
            if (!n.service->stop(30000))
                if (const qint64 pid = n.service->runningPid())
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
            n.service.reset();
        }
    e.dir.reset();
}

QString Cluster::lastError() { return env().error; }
int Cluster::port(int node) { return env().nodes[node].sql; }
QString Cluster::address(int node) { return QStringLiteral("127.0.0.1:%1").arg(port(node)); }

QSqlDatabase Cluster::workstation(int node)
{
    const QString name = workstationName(node);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        QSqlDatabase::removeDatabase(name);
    }
    return open(node, name);
}

QSqlDatabase Cluster::open(int node, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port(node));
    db.setDatabaseName(Schema::databaseName());
    // A workstation logged in as the super user.
    QString account, key;
    superUserKey(&account, &key);
    db.setUserName(account);
    db.setPassword(key);
    // Workstations reach a server only encrypted.
    db.setConnectOptions(QStringLiteral("SSL_CA=") + env().nodes[node].service->certPath());
    if (!db.open())
        return db;
    QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4 COLLATE ") + Schema::collation());
    return db;
}

bool Cluster::isRunning(int node)
{
    const Node &n = env().nodes[node];
    return n.service && n.service->runningPid() != 0;
}

bool Cluster::kill(int node)
{
    Env &e = env();
    LocalDbService &s = *e.nodes[node].service;
    const qint64 pid = s.runningPid();
    if (pid == 0)
        return false;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QDeadlineTimer deadline(10000);
    while (s.runningPid() != 0 && !deadline.hasExpired())
        pause(20);
    closeWorkstation(node);
    s.closeAdmin();
    return s.runningPid() == 0;
}

bool Cluster::restart(int node)
{
    closeWorkstation(node);
    return startNode(node) && waitSynced(node, kJoinTimeoutMs);
}

bool Cluster::execAdmin(int node, const QString &sql, bool alone)
{
    QSqlDatabase db = admin(node);
    if (!db.isValid() || !db.isOpen())
        return false;
    QSqlQuery q(db);
    // A change on one node alone leaves no change-log entry there either:
    // the log's rows would differ between the nodes and break the cluster.
    const QString log = QStringLiteral("`%1`.`%2`").arg(Audit::logDatabase(), Audit::logTable());
    qlonglong last = 0;
    if (alone && q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1").arg(log)) && q.next())
        last = q.value(0).toLongLong();
    const bool ok = (!alone || q.exec(QStringLiteral("SET SESSION wsrep_on = 0")))
                    && q.exec(QStringLiteral("USE `%1`").arg(Schema::databaseName())) && q.exec(sql);
    if (!ok)
        env().error = q.lastError().text();
    if (alone) {
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM %1 WHERE id > %2").arg(log).arg(last));
        QSqlQuery(db).exec(QStringLiteral("SET SESSION wsrep_on = 1"));
    }
    return ok;
}

QString Cluster::status(int node, const QString &name)
{
    QSqlDatabase db = admin(node);
    if (!db.isValid() || !db.isOpen())
        return {};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = ?"));
    q.addBindValue(name.toUpper());
    if (!q.exec()) {
        env().error = q.lastError().text();
        // A connection from before the node was switched off.
        env().nodes[node].service->closeAdmin();
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}

QStringList Cluster::tableHashes(int node)
{
    // CHECKSUM TABLE may differ between nodes holding the same rows (it reads
    // the stored row format), so the rows themselves are hashed: every column,
    // the invisible ones too, in primary-key order.
    QStringList out;
    QSqlDatabase db = admin(node);
    auto quoted = [](const QString &name) { return QLatin1Char('`') + QString(name).replace(u'`', QLatin1String("``")) + QLatin1Char('`'); };
    auto names = [&](const QString &sql, const QString &table, QStringList *into) {
        QSqlQuery q(db);
        q.prepare(sql);
        q.addBindValue(Schema::databaseName());
        if (!table.isEmpty())
            q.addBindValue(table);
        if (!q.exec())
            return false;
        while (q.next())
            *into << q.value(0).toString();
        return true;
    };
    QStringList tables;
    if (!names(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                              "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME"),
               {}, &tables))
        return {QStringLiteral("error: ") + db.lastError().text()};
    for (const QString &table : tables) {
        // names from the server's own lists
        QStringList cols, key;
        if (!names(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? "
                                  "AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                   table, &cols)
            || !names(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = ? "
                                     "AND TABLE_NAME = ? AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION"),
                      table, &key))
            return {QStringLiteral("error: ") + db.lastError().text()};
        QStringList select, order;
        for (const QString &c : cols)
            select << quoted(c);
        for (const QString &c : key.isEmpty() ? cols : key)
            order << quoted(c);
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("SELECT %1 FROM %2.%3 ORDER BY %4")
                           .arg(select.join(u','), quoted(Schema::databaseName()), quoted(table), order.join(u','))))
            return {QStringLiteral("error: ") + rows.lastError().text()};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 count = 0;
        while (rows.next()) {
            ++count;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = rows.value(i);
                // each value length-prefixed, NULL apart from an empty text
                const QByteArray bytes = v.isNull() ? QByteArray()
                                         : v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                                                : v.toString().toUtf8();
                hash.addData(v.isNull() ? QByteArrayView("N") : QByteArrayView("V"));
                hash.addData(QByteArray::number(bytes.size()) + ':');
                hash.addData(bytes);
            }
        }
        out << table + QLatin1Char('|') + QString::number(count) + QLatin1Char('|') + QString::fromLatin1(hash.result().toHex());
    }
    return out;
}
