/*
 * Carries out the hcperson-cluster commands for one program folder, each through a LocalDbService
 * built on that folder. setup writes the Galera keys into the server configuration. found
 * bootstraps a new cluster on this node, and join starts the node as a member that copies from the
 * others. start, stop and status run or report the server. found and join require a node that
 * setup has configured and a stopped server, then prepare the configuration and data folder. Every
 * start goes through startAndWait: start, wait until ready, wait until synced, close the admin
 * connection.
 */
#include "data/clustersetup.h"
#include "data/clusternode.h"
#include "data/inifile.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "ground/appconfig.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {
// Path of the Galera provider library; setup checks that it exists and galeraKeys writes it as
// wsrep_provider.
constexpr const char *kProvider = "/usr/lib/galera/libgalera_smm.so";
// A joining node may copy the whole database first.
constexpr int kJoinTimeoutMs = 30 * 60 * 1000;
// The configuration section from which the server port is read.
const QString kSection = QStringLiteral("mysqld");

QString withPort(const QString &address, int port)
{
    return address.contains(QLatin1Char(':')) ? address : address + QLatin1Char(':') + QString::number(port);
}

bool configured(const LocalDbService &s, QString *error)
{
    // found, join and start refuse to act until setup has made the folder a cluster node.
    if (s.isClusterNode())
        return true;
    if (error)
        *error = QStringLiteral("%1 还不是集群节点：请先执行 hcperson-cluster setup。").arg(s.configPath());
    return false;
}

int configuredPort(const LocalDbService &s)
{
    IniFile ini(s.configPath());
    ini.load();
    // A missing or non-positive port in the mysqld section falls back to the Server/DefaultPort
    // setting.
    const int port = ini.value(kSection, QStringLiteral("port")).toInt();
    return port > 0 ? port : AppConfig::number(QStringLiteral("Server/DefaultPort"));
}

// The folder's own keys (certificate, places) and a data folder.
bool prepared(LocalDbService &s, QStringList *done, QString *error)
{
    // Rewrites the configuration with the port it already has and an empty list of extra keys.
    if (!s.writeConfig(configuredPort(s), {}, error))
        return false;
    // Initialisation runs only on a folder without data, and only that case is added to done.
    if (!s.isInitialised()) {
        if (!s.initialise(error))
            return false;
        *done << QStringLiteral("已建立数据文件夹 %1").arg(s.dataDir());
    }
    return true;
}

bool notRunning(const LocalDbService &s, QString *error)
{
    if (s.runningPid() == 0)
        return true;
    if (error)
        *error = QStringLiteral("本文件夹的数据库服务器正在运行（进程 %1）。").arg(s.runningPid());
    return false;
}

bool run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Success needs the process to finish within 120 s, exit normally and return code 0. A program
    // that cannot be started fails the wait.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return ok;
}

// The enabled systemd unit that runs the folder's server (hcperson-service), if any.
QString serviceUnit(const LocalDbService &s)
{
    const QString script = QCoreApplication::applicationDirPath() + QStringLiteral("/hcperson-service");
    // There is no unit when systemd is not running (no /run/systemd/system directory) or when the
    // hcperson-service script beside the program is missing or not executable; the server is then
    // started directly.
    if (!QFileInfo(QStringLiteral("/run/systemd/system")).isDir() || !QFileInfo(script).isExecutable())
        return {};
    QString unit;
    // The script's name sub-command, given the folder that contains the server folder, prints the
    // unit name. The unit counts only when systemctl is-enabled succeeds for it.
    if (!run(script, {QStringLiteral("name"), QFileInfo(s.serverFolder()).path()}, &unit) || unit.isEmpty() ||
        !run(QStringLiteral("systemctl"), {QStringLiteral("is-enabled"), QStringLiteral("--quiet"), unit}))
        return {};
    return unit;
}

// Started by the folder's service when it has one, else by this program
// (and left running when it ends).
bool startServer(LocalDbService &s, bool newCluster, QStringList *done, QString *error)
{
    const QString unit = serviceUnit(s);
    if (unit.isEmpty())
        return s.start(error, newCluster ? QStringList{QStringLiteral("--wsrep-new-cluster")} : QStringList{});
    const QString flag = QStringLiteral("HCPERSON_NEW_CLUSTER=1");
    // Under a service, the bootstrap request travels as the HCPERSON_NEW_CLUSTER manager
    // environment variable. It is set just before the restart and unset just after, and the
    // results of setting and unsetting it are not checked.
    if (newCluster)
        run(QStringLiteral("systemctl"), {QStringLiteral("set-environment"), flag});
    // A service trying again and again to find a cluster is told to start now.
    const bool ok = run(QStringLiteral("systemctl"), {QStringLiteral("restart"), QStringLiteral("--no-block"), unit});
    if (newCluster)
        run(QStringLiteral("systemctl"), {QStringLiteral("unset-environment"), QStringLiteral("HCPERSON_NEW_CLUSTER")});
    if (!ok) {
        *error = QStringLiteral("无法通过系统服务 %1 启动数据库服务器。").arg(unit);
        return false;
    }
    *done << QStringLiteral("已通过系统服务 %1 启动数据库服务器").arg(unit);
    return true;
}

// Started, answering and a synced member; a failed start says what to do.
bool startAndWait(LocalDbService &s, bool newCluster, QStringList *done, QString *error)
{
    // The saved state is read before the start, because a start that finds no cluster forgets the
    // position in grastate.dat, and the advice needs the earlier values.
    const ClusterNode::SavedState saved = ClusterNode::savedState(s.dataDir());
    if (!startServer(s, newCluster, done, error) || !s.waitReady(kJoinTimeoutMs, error)) {
        // The driver's connection goes before the program ends.
        s.closeAdmin();
        // error is replaced by the advice only when the start log shows that no cluster was found;
        // any other failure keeps the message from start or waitReady.
        if (ClusterNode::foundNoCluster(s.startLog()))
            *error = ClusterNode::noClusterAdvice(saved, QFileInfo(s.serverFolder()).path());
        return false;
    }
    // The admin connection is looked up by name and not opened again; the 30-minute limit also
    // covers the sync wait.
    const bool synced = ClusterNode::waitSynced(QSqlDatabase::database(s.adminConnectionName(), false), kJoinTimeoutMs,
                                                {}, error);
    if (synced) {
        QSqlQuery q(QSqlDatabase::database(s.adminConnectionName(), false));
        // The cluster size line is added only when its query succeeds; a failure there does not
        // change the result.
        if (q.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE 'wsrep_cluster_size'")) && q.next())
            *done << QStringLiteral("数据库服务器已运行（进程 %1），与其他服务器同步，集群现有 %2 台数据库服务器。")
                         .arg(s.runningPid())
                         .arg(q.value(1).toString());
    }
    // The admin connection is closed on the success path as well as the failure path.
    s.closeAdmin();
    return synced;
}

// Rewrites grastate.dat line by line and keeps lines it does not know. It sets uuid when one is
// given, sets seqno, and always sets safe_to_bootstrap to 1.
bool writeState(const QString &path, const QString &uuid, qint64 seqno, QString *error)
{
    QFile in(path);
    QStringList lines;
    if (in.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    in.close();
    // A missing, empty or whitespace-only file is replaced by a template with seqno -1 and
    // safe_to_bootstrap 0, which the loop below then overwrites.
    if (lines.join(QString()).trimmed().isEmpty())
        lines = {QStringLiteral("# GALERA saved state"), QStringLiteral("version: 2.1"), QStringLiteral("uuid:    "),
                 QStringLiteral("seqno:   -1"), QStringLiteral("safe_to_bootstrap: 0"), QString()};
    bool safe = false;
    for (QString &l : lines) {
        // An empty uuid leaves the existing uuid line as it is.
        if (l.startsWith(QLatin1String("uuid:")) && !uuid.isEmpty())
            l = QStringLiteral("uuid:    ") + uuid;
        else if (l.startsWith(QLatin1String("seqno:")))
            l = QStringLiteral("seqno:   ") + QString::number(seqno);
        else if (l.startsWith(QLatin1String("safe_to_bootstrap:"))) {
            l = QStringLiteral("safe_to_bootstrap: 1");
            safe = true;
        }
    }
    // Without a safe_to_bootstrap line, one is inserted before a trailing empty line so the file
    // still ends with a newline. For example, the list [..., "seqno: 5", ""] gets the new line at
    // index size-1.
    if (!safe)
        lines.insert(lines.size() - (lines.last().isEmpty() ? 1 : 0), QStringLiteral("safe_to_bootstrap: 1"));
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old state file in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("无法写入 %1：%2").arg(path, out.errorString());
        return false;
    }
    // After writing, the file is readable and writable by its owner only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}
}

QStringList ClusterSetup::galeraKeys(const Options &o)
{
    QStringList members;
    for (const QString &m : o.members)
        if (!m.trimmed().isEmpty())
            members << withPort(m.trimmed(), o.gcommPort);
    const QString node = o.node.trimmed();
    return {
        QStringLiteral("binlog_format=ROW"),
        QStringLiteral("default_storage_engine=InnoDB"),
        QStringLiteral("innodb_autoinc_lock_mode=2"),
        QStringLiteral("wsrep_on=ON"),
        QStringLiteral("wsrep_provider=") + QLatin1String(kProvider),
        QStringLiteral("wsrep_cluster_name=hcperson"),
        QStringLiteral("wsrep_cluster_address=gcomm://") + members.join(QLatin1Char(',')),
        QStringLiteral("wsrep_node_address=") + node,
        // A computer switched off is given up after 1.5 s (Galera's default is
        // 5 s; the keepalive must come at least three times meanwhile); the
        // cluster's last members come back together after a power cut
        // (pc.recovery).
        QStringLiteral("wsrep_provider_options=\"gmcast.listen_addr=tcp://%1:%2;ist.recv_addr=%1:%3;"
                       "evs.keepalive_period=PT0.4S;evs.inactive_check_period=PT0.25S;evs.suspect_timeout=PT1.5S;"
                       "pc.recovery=TRUE;gcache.size=256M\"")
            .arg(node)
            .arg(o.gcommPort)
            .arg(o.istPort),
        QStringLiteral("wsrep_sst_method=mariabackup"),
        QStringLiteral("wsrep_sst_receive_address=%1:%2").arg(node).arg(o.sstPort),
        // A read waits until this node has applied what others committed before.
        QStringLiteral("wsrep_sync_wait=1"),
    };
}

bool ClusterSetup::setup(const QString &folder, const Options &o, QStringList *done, QString *error)
{
    // An empty node address or fewer than two members is refused before anything is written.
    if (o.node.trimmed().isEmpty() || o.members.size() < 2) {
        *error = QStringLiteral("请给出本机地址（--node）和全部数据库电脑的地址（--members）。");
        return false;
    }
    if (!QFile::exists(QLatin1String(kProvider))) {
        *error = QStringLiteral("没有安装 galera-4（%1），请先安装 galera-4、mariadb-backup 和 mariadb-server。").arg(kProvider);
        return false;
    }
    LocalDbService s(folder);
    // An explicit port wins; otherwise the port already configured is used, or the default.
    const int port = o.port > 0 ? o.port : configuredPort(s);
    // setup only writes the configuration; it neither starts the server nor touches the data
    // folder.
    if (!s.writeConfig(port, galeraKeys(o), error))
        return false;
    *done << QStringLiteral("已写入 %1：本机 %2，数据库端口 %3，集群成员 %4").arg(s.configPath(), o.node).arg(port).arg(
        o.members.join(QStringLiteral(", ")));
    return true;
}

QString ClusterSetup::recoverPosition(const QString &folder, QString *error)
{
    LocalDbService s(folder);
    // mariadbd is looked up on PATH first, then in /usr/sbin.
    QString server = QStandardPaths::findExecutable(QStringLiteral("mariadbd"));
    if (server.isEmpty())
        server = QStandardPaths::findExecutable(QStringLiteral("mariadbd"), {QStringLiteral("/usr/sbin")});
    const QString log = s.errorLogPath();
    // The error log's current size is taken first, so that only what this recovery run appends is
    // read back.
    const qint64 offset = QFileInfo(log).size();
    QStringList args{QStringLiteral("--defaults-file=") + s.configPath(), QStringLiteral("--wsrep-recover")};
    // When running as root, the server has to be told explicitly to run as root.
    if (LocalDbService::runningAsRoot())
        args << QStringLiteral("--user=root");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(server, args);
    // The wait's result is not checked; whatever output and log text exist after at most 300 s are
    // searched.
    p.waitForFinished(300000);
    QString text = QString::fromLocal8Bit(p.readAll());
    QFile f(log);
    if (f.open(QIODevice::ReadOnly)) {
        f.seek(offset);
        text += QString::fromUtf8(f.readAll());
    }
    // Matches a 36-character uuid of hex digits and dashes, a colon, and a seqno that may be
    // negative. The first match in the output, then in the log, wins; for example "Recovered
    // position: <uuid>:42" gives "<uuid>:42".
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Recovered position:\\s*([0-9a-f-]{36}):(-?\\d+)")).match(text);
    if (!m.hasMatch()) {
        if (error)
            *error = QStringLiteral("无法读出本机数据库的位置（--wsrep-recover）：\n") + text.right(800);
        return {};
    }
    return m.captured(1) + QLatin1Char(':') + m.captured(2);
}

bool ClusterSetup::found(const QString &folder, QStringList *done, QString *error)
{
    LocalDbService s(folder);
    // The checks run in order and stop at the first failure: the node is configured, then its
    // server is stopped, then the configuration and data folder are prepared.
    if (!configured(s, error) || !notRunning(s, error) || !prepared(s, done, error))
        return false;
    const ClusterNode::SavedState saved = ClusterNode::savedState(s.dataDir());
    QString uuid = saved.uuid;
    qint64 seqno = saved.seqno;
    // Only an existing grastate.dat is rewritten; a data folder without one is bootstrapped as it
    // is.
    if (saved.exists) {
        // The position is read from the data themselves when the state file
        // lost it (a server that did not stop cleanly, a failed start).
        if (seqno < 0) {
            // Recovery starts the server binary itself, so it must run here, while the server is
            // known to be stopped.
            const QString position = recoverPosition(folder, error);
            if (position.isEmpty())
                return false;
            uuid = position.section(QLatin1Char(':'), 0, 0);
            seqno = position.section(QLatin1Char(':'), 1).toLongLong();
            *done << QStringLiteral("已读出本机数据库的位置：%1").arg(seqno);
        }
        // A cluster that came back by itself after a power cut may have begun a
        // history without a name: the cluster is founded anew on these data
        // (the others then get a full copy).
        if (QString(uuid).remove(QLatin1Char('0')).remove(QLatin1Char('-')).isEmpty())
            seqno = -1;
        // safe_to_bootstrap: 1 is written so that the server accepts --wsrep-new-cluster on these
        // data.
        if (!writeState(s.dataDir() + QStringLiteral("/grastate.dat"), uuid, seqno, error))
            return false;
        *done << QStringLiteral("已在 %1/grastate.dat 中写入 safe_to_bootstrap: 1（位置 %2）").arg(s.dataDir()).arg(seqno);
    }
    // true asks startAndWait to found a new cluster.
    if (!startAndWait(s, true, done, error))
        return false;
    // The database, its accounts and the network password, as at the program's first start.
    bool made = s.openAdmin(error) && Schema::ensure(QSqlDatabase::database(s.adminConnectionName(), false), error);
    // The connection is closed whether or not ensure succeeded.
    s.closeAdmin();
    if (!made)
        return false;
    *done << QStringLiteral("数据库 %1 已就绪").arg(Schema::databaseName());
    *done << QStringLiteral("已在本机建立集群。其他两台电脑执行 hcperson-cluster join 加入（先复制本机的 %1）。")
                 .arg(s.privateDir() + QStringLiteral("/network.key"));
    return true;
}

bool ClusterSetup::join(const QString &folder, const QString &keyFile, QStringList *done, QString *error)
{
    LocalDbService s(folder);
    if (!configured(s, error) || !notRunning(s, error))
        return false;
    const QString key = s.privateDir() + QStringLiteral("/network.key");
    if (!keyFile.isEmpty()) {
        // The private folder is created and limited to its owner before the key goes in.
        QDir().mkpath(s.privateDir());
        QFile::setPermissions(s.privateDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The copy is skipped when keyFile already is the target file (same canonical path);
        // otherwise the remove below would delete the very file to be copied.
        if (QFileInfo(keyFile).canonicalFilePath() != QFileInfo(key).canonicalFilePath()) {
            // QFile::copy does not overwrite an existing file, hence the remove first.
            QFile::remove(key);
            if (!QFile::copy(keyFile, key)) {
                *error = QStringLiteral("无法复制网络密码文件 %1 到 %2").arg(keyFile, key);
                return false;
            }
        }
        QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
        *done << QStringLiteral("已复制网络密码文件到 %1").arg(key);
    } else if (!QFile::exists(key)) {
        *error = QStringLiteral("请用 --key 给出第一台电脑的 mysql/tls/network.key。");
        return false;
    }
    // prepared runs only once the network key is in place.
    if (!prepared(s, done, error))
        return false;
    *done << QStringLiteral("正在加入集群，从其他数据库服务器复制全部数据…");
    // false makes the node join the running cluster; the 30-minute limit leaves time for a full
    // copy.
    return startAndWait(s, false, done, error);
}

bool ClusterSetup::start(const QString &folder, QStringList *done, QString *error)
{
    LocalDbService s(folder);
    if (!configured(s, error))
        return false;
    // A server that is already running is reported and counted as success, without checking
    // whether it is synced.
    if (s.runningPid() != 0) {
        *done << QStringLiteral("数据库服务器已在运行（进程 %1）。").arg(s.runningPid());
        return true;
    }
    return startAndWait(s, false, done, error);
}

bool ClusterSetup::stop(const QString &folder, QStringList *done, QString *error)
{
    LocalDbService s(folder);
    const qint64 pid = s.runningPid();
    if (pid == 0) {
        *done << QStringLiteral("数据库服务器没有在运行。");
        return true;
    }
    // A failed stop keeps the pid read beforehand for the message.
    if (!s.stop()) {
        *error = QStringLiteral("数据库服务器（进程 %1）没有在规定时间内停止。").arg(pid);
        return false;
    }
    *done << QStringLiteral("数据库服务器已停止（进程 %1）。").arg(pid);
    return true;
}

QStringList ClusterSetup::status(const QString &folder)
{
    LocalDbService s(folder);
    QStringList out;
    const ClusterNode::SavedState saved = ClusterNode::savedState(s.dataDir());
    const qint64 pid = s.runningPid();
    out << QStringLiteral("集群节点：%1").arg(s.isClusterNode() ? QStringLiteral("是") : QStringLiteral("否"));
    if (pid != 0) {
        out << QStringLiteral("数据库服务器：运行中（进程 %1）").arg(pid);
        QString error;
        if (s.openAdmin(&error)) {
            QSqlQuery q(QSqlDatabase::database(s.adminConnectionName(), false));
            // Status names are lowercased for the report. If the admin connection fails, the
            // report simply lacks these lines.
            if (q.exec(QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_local_state_comment', "
                                      "'wsrep_cluster_size', 'wsrep_cluster_status', 'wsrep_last_committed')")))
                while (q.next())
                    out << q.value(0).toString().toLower() + QStringLiteral("：") + q.value(1).toString();
        }
        s.closeAdmin();
        return out;
    }
    out << QStringLiteral("数据库服务器：没有运行");
    qint64 seqno = saved.seqno;
    // When the server is stopped and the position is unknown, an initialised folder's position is
    // recovered from the data for the report. This may wait up to 300 s, and a failure shows -1.
    if (saved.exists && seqno < 0 && s.isInitialised()) {
        QString error;
        const QString position = recoverPosition(folder, &error);
        seqno = position.isEmpty() ? -1 : position.section(QLatin1Char(':'), 1).toLongLong();
    }
    out << QStringLiteral("位置（seqno）：%1").arg(seqno);
    out << QStringLiteral("最后停止（safe_to_bootstrap）：%1").arg(saved.safeToBootstrap ? 1 : 0);
    return out;
}
